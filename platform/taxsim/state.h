#pragma once
// The stand-in's own state in a local SQLite file ("taxsim.db" in the state folder; no key, so a
// plain file): the asynchronous requests by serial, the post counters, the last request seen and
// the handlers' key-value entries, and the rows of the returns it accepted (indexed, so that the
// answers about earlier months are queries, never a re-reading of a return's text). Survives
// restarts. One connection behind a mutex: the server answers on several threads; a request's
// writes are one transaction (Transaction), durable once it commits.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace qwt::taxsim {

class SimState {
public:
    struct AsyncEntry {
        std::string serial;
        std::string channel;
        std::string code;
        std::string request;  // the original request as the channel stored it (JSON text)
        int polls = 0;        // feedback requests answered so far
    };

    // The amounts of a row the earlier months' answer carries, in the handlers' order.
    static constexpr int kAmounts = 10;

    // A return the stand-in took: its place (agent, business type, department, year, month), its
    // kind ("normal", "amendment", "invalidated") and whether it is its month's standing return.
    struct KeptReturn {
        std::string yblsh, djxh, ywlx, bmbh;
        int year = 0, month = 0;
        std::string kind = "normal";
        bool standing = false;
        std::int64_t rows = 0;
        std::int64_t income = 0;  // the rows' income, as Currency's raw value
        std::int64_t id = 0;      // the state's own number of it
    };
    // One payee's row: payee, income item, whether the item is withheld cumulatively (a later
    // month's row carries the year so far), the carried amounts (Currency raw values) and every
    // element of the row ("name\x1fvalue\x1e" each; XML text holds neither control character).
    struct KeptRow {
        std::string zrrdah, sdxm;
        bool cumulative = false;
        std::int64_t income = 0;  // the family's income element (Currency raw)
        std::int64_t amounts[kAmounts] = {};
        std::string cells;
    };
    // Its texts are the engine's own, valid until the next row.
    struct CarriedRow {
        std::string_view bmbh, zrrdah, sdxm;
        int month = 0;
        bool cumulative = false;
        std::int64_t amounts[kAmounts] = {};
    };

    // Holds the state for one request: every write until commit() is one transaction, rolled
    // back when it ends uncommitted or when any write of it failed.
    class Transaction {
    public:
        explicit Transaction(SimState& state);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // False (rolled back) when a write of it or the commit failed.
        bool commit();

    private:
        SimState& state_;
        std::unique_lock<std::recursive_mutex> lock_;
        bool open_ = false;
    };

    SimState() = default;
    ~SimState();
    SimState(const SimState&) = delete;
    SimState& operator=(const SimState&) = delete;

    // folder empty: a state in memory only. False (with error) when the file cannot be opened.
    bool open(const std::string& folder, std::string* error = nullptr);
    void close();

    void count(const std::string& channel, const std::string& code);
    // channel empty: over all channels.
    std::int64_t countOf(const std::string& code, const std::string& channel = {});
    // {"xml": n, ...} for the channels that saw the code, as a JSON text.
    std::string countsByChannel(const std::string& code);

    void setLast(const std::string& record);
    std::string last();  // empty when none

    // A new first request replaces an older entry of the same serial (its polls start again).
    void putAsync(const AsyncEntry& entry);
    bool getAsync(const std::string& serial, AsyncEntry& out);
    // Counts one more feedback request; the new number, or 0 when the serial is unknown.
    int nextPoll(const std::string& serial);

    std::string get(const std::string& key);
    void put(const std::string& key, const std::string& value);

    void reset();

    // The return's rows replace any kept before under its yblsh (not standing yet).
    bool keepReturn(const KeptReturn& ret, const std::vector<KeptRow>& rows);
    bool keptReturn(const std::string& yblsh, KeptReturn* out = nullptr);
    // The return becomes its month's standing one, or stops counting, with its kind.
    bool setStanding(const std::string& yblsh, bool standing, const std::string& kind);
    // The return's rows in their order: cells of each.
    void rowsOf(const std::string& yblsh, const std::function<void(const std::string& cells)>& each);
    // What the standing returns of months before month carry into it: of an item withheld
    // cumulatively the rows of its latest month, of any other item every row. The cumulative
    // items' rows first; within each kind a payee's rows of one item, month and department
    // come one after another.
    void carried(const std::string& djxh, const std::string& ywlx, int year, int month,
                 const std::function<void(const CarriedRow&)>& each);
    // Per payee of an item withheld cumulatively, in the order they first came: the months of the
    // year with a standing row and the sum of those rows' income; false when the engine failed
    // (a sum past its range among them).
    bool yearly(const std::string& djxh, const std::string& ywlx, int year,
                const std::function<void(const std::string& zrrdah, int months, std::int64_t income)>& each);
    // One payee's rows of the standing returns of an agent, months (yyyyMM) from to to.
    void personRows(const std::string& djxh, const std::string& zrrdah, int from, int to,
                    const std::function<void(const std::string& ywlx, int yyyymm, const std::string& cells)>& each);

private:
    bool exec(const char* sql);
    // Every write passes here: counts it for the fault switch and marks a failed one.
    void wrote(bool ok);
    bool nextOf(const KeptReturn& ret, bool standing);

    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    int depth_ = 0;            // open transactions (one per request)
    bool failed_ = false;      // a write of the open transaction failed
    long long writes_ = 0;     // writes so far, for the fault switch
    long long exitAt_ = 0;     // QWT_TAXSIM_EXIT_AT_WRITE: _exit before that write; 0 never
};

}  // namespace qwt::taxsim
