#pragma once
// What the record and manager tests share: amounts from text, the entries of a record's
// ErrorMsg, the log of the test host (logs.h), statements on the environment's database, writes
// to a table refused and the agent's parameter rules (table PZB_NEW) with the dictionaries that
// read them.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/intf/db.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/rtl/currency.h"
#include "testing/support/logs.h"

namespace qwt::testsupport {

// An amount written as text ("1234.56"); the text must be one.
Currency money(const char* text);

// A record's ErrorMsg as JSON: an empty array when there is none.
nlohmann::json messages(IQWT_YKYJ_TaxItem* r);

// One entry of a record's ErrorMsg.
struct Entry {
    std::string prop, message, type = "Error";
    bool operator==(const Entry&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Entry& e) {
        return os << "{" << e.prop << ", " << e.message << ", " << e.type << "}";
    }
};
inline Entry error(const std::string& prop, const std::string& message) { return {prop, message, "Error"}; }
inline Entry hint(const std::string& prop, const std::string& message) { return {prop, message, "Hint"}; }

// The entries of a record's ErrorMsg, in order.
std::vector<Entry> entries(IQWT_YKYJ_TaxItem* r);
// The same, each as "PropName|Type|ErrorMsg".
std::vector<std::string> entryLines(IQWT_YKYJ_TaxItem* r);
// Entries one a line, for a failure message.
std::string describe(const std::vector<Entry>& list);

// Sets the apportionment of a payee without domicile on a wage or equity-incentive record from a
// table row whose members sygs, jnts, jwts, jnzf and jwzf are texts.
template <class Record, class Row>
void setApportionment(Record& r, const Row& row) {
    r.SetSYGS(row.sygs);
    r.SetJNTS(money(row.jnts));
    r.SetJWTS(money(row.jwts));
    r.SetJNZF(money(row.jnzf));
    r.SetJWZF(money(row.jwzf));
}

// Runs a statement on the environment's database; fails the test with the database's error.
void exec(const std::string& sql, const std::function<void(IDBCommand*)>& bind = {});

// Makes writes to a table fail for the life of the object, as a full disk or a broken table would:
// the connection's own temporary triggers refuse them. Without a payee every insert, update and
// delete is refused; with one, only the inserts of his rows.
class RefusedWrites {
public:
    explicit RefusedWrites(const std::string& table, const std::string& nsrid = "");
    ~RefusedWrites();
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

private:
    std::vector<std::string> triggers_;
};

// The agent's parameter rule of one type, as a download writes it.
void writeRule(const std::string& type, const std::string& rule);
// Takes the agent's rule of one type out.
void removeRule(const std::string& type);
// The three rule types behind the comprehensive parameters.
inline constexpr const char* kParameterRuleTypes[] = {"pjgzxxGz", "gjjxxGz", "njxxGz"};
// Reloads the comprehensive-parameter dictionary from the rules.
void reloadParameters();

// A test suite's own relief dictionary: the JSON text enciphered over the installation's file and
// loaded; RestoreReliefDictionary puts the installation's file back and reloads it.
void UseReliefDictionary(const std::string& json);
void RestoreReliefDictionary();

// The comprehensive parameters load only once the agent's rules are in the database, as after
// the first download; without them the monthly deduction reads 0. Written for every test that
// needs them: other suites remove the same rules when they end.
void EnsureParameterRules();

// Local annual average wage of the test agent for 2019, put into the agent's rules and loaded by
// the comprehensive-parameter dictionary; taken out again at the end of the test.
class AnnualAverageWage {
public:
    explicit AnnualAverageWage(const char* yearly);
    ~AnnualAverageWage();
    AnnualAverageWage(const AnnualAverageWage&) = delete;
    AnnualAverageWage& operator=(const AnnualAverageWage&) = delete;
    static ComPtr<IZHCSCodeDict> dict();
};

// The text of a desk's stale-calculation finding (its refusal to send a return older than its
// records); empty when it has none.
std::string StaleFindingText(const Desk& desk);

}  // namespace qwt::testsupport
