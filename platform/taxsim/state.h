#pragma once
// The stand-in's own state in a local SQLite file ("taxsim.db" in the state folder; no key, so a
// plain file): the asynchronous requests by serial, the post counters, the last request seen and
// the handlers' key-value entries. Survives restarts. One connection behind a mutex: the server
// answers on several threads.
#include <cstdint>
#include <mutex>
#include <string>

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

private:
    bool exec(const char* sql);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace qwt::taxsim
