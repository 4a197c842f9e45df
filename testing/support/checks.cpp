#include "testing/support/checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "kernel/bo/declare/desk.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/sqltext.h"
#include "kernel/tests/support/files.h"
#include "testing/support/env.h"

namespace qwt::testsupport {

// The text must be a valid amount: the parse result is dereferenced unchecked.
Currency money(const char* text) { return *Currency::parse(text); }

nlohmann::json messages(IQWT_YKYJ_TaxItem* r) {
    std::string text;
    r->GetErrorMsg(text);
    // No messages come as an empty text, which the JSON parser would reject, so it becomes an
    // empty array.
    return text.empty() ? nlohmann::json::array() : nlohmann::json::parse(text);
}

std::vector<Entry> entries(IQWT_YKYJ_TaxItem* r) {
    std::vector<Entry> out;
    for (const auto& e : messages(r))
        out.push_back({e.value("PropName", ""), e.value("ErrorMsg", ""), e.value("Type", "")});
    return out;
}

std::vector<std::string> entryLines(IQWT_YKYJ_TaxItem* r) {
    std::vector<std::string> out;
    for (const auto& e : entries(r)) out.push_back(e.prop + "|" + e.type + "|" + e.message);
    return out;
}

std::string describe(const std::vector<Entry>& list) {
    std::string s;
    for (const auto& e : list) s += e.prop + ":" + e.message + " (" + e.type + ")\n";
    return s;
}

namespace {
// Runs a statement on the environment's database; the database's error when it did not run.
std::optional<std::string> run(const std::string& sql, const std::function<void(IDBCommand*)>& bind) {
    auto db = TestEnv::get().db();
    ComPtr<IDBCommand> cmd;
    if (db) db->NewCommand(0, cmd);
    if (!cmd) return std::string("no database command");
    if (bind) bind(cmd.get());
    if (cmd->ExecSQL(sql)) return std::nullopt;
    std::string err;
    cmd->GetLastError(err);
    return err;
}
// The same; a statement that does not run fails the test (false).
bool runChecked(const std::string& sql) {
    const auto error = run(sql, {});
    // A non-fatal check, so the constructor and destructor below go on to the next trigger after a
    // failure.
    EXPECT_FALSE(error) << sql << ": " << error.value_or("");
    return !error;
}
}  // namespace

void exec(const std::string& sql, const std::function<void(IDBCommand*)>& bind) {
    // FAIL ends only this function; a caller that must stop wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    if (const auto error = run(sql, bind)) FAIL() << sql << ": " << *error;
}

// An id limits the refusal to inserts of that id; updates and deletes then pass. Without one,
// inserts, updates and deletes are refused for every row.
RefusedWrites::RefusedWrites(const std::string& table, const std::string& nsrid) {
    std::vector<const char*> ops{"INSERT"};
    if (nsrid.empty()) ops = {"INSERT", "UPDATE", "DELETE"};
    for (const char* op : ops) {
        const std::string name = "QWT_TEST_REFUSE_" + std::string(op) + "_" + table;
        // A trigger's text takes no bound values: the id goes in quoted with its quotes doubled.
        const std::string when = nsrid.empty() ? std::string() : " WHEN NEW.NSRID = " + QuotedSQL(nsrid);
        // A temporary trigger belongs to the connection that creates it, so writes over another
        // connection are not refused. Names of created triggers alone are kept for the destructor
        // to drop.
        if (runChecked("CREATE TEMP TRIGGER " + name + " BEFORE " + op + " ON main." + table + when +
                       " BEGIN SELECT RAISE(ABORT, 'refused by test'); END"))
            triggers_.push_back(name);
    }
}

RefusedWrites::~RefusedWrites() {
    for (const auto& name : triggers_) runChecked("DROP TRIGGER IF EXISTS temp." + name);
}

void writeRule(const std::string& type, const std::string& rule) {
    exec("INSERT OR REPLACE INTO PZB_NEW (GZXX, LXID, Kjywrid, GXSJ) VALUES (?, ?, ?, ?)", [&](IDBCommand* cmd) {
        // The placeholders follow the column list: the rule text comes first and its type second,
        // unlike the parameters of this function.
        cmd->BindText(1, rule);
        cmd->BindText(2, type);
        cmd->BindInt64(3, TestEnv::AgentId);
        cmd->BindText(4, "2024-01-01");
    });
}

void removeRule(const std::string& type) {
    exec("DELETE FROM PZB_NEW WHERE LXID = ? AND Kjywrid = ?", [&](IDBCommand* cmd) {
        cmd->BindText(1, type);
        cmd->BindInt64(2, TestEnv::AgentId);
    });
}

void reloadParameters() {
    ComPtr<IZHCSCodeDict> dict;
    GetCodeDictService()->GetZHCSCodeDict(dict);
    ASSERT_TRUE(dict);
    dict->UpdateDict(1);
}

namespace {

std::string reliefDictionaryFile() {
    std::string configs;
    GetGlobalSubAppInfo()->GetConfigsPath(configs);
    return configs + "JMXXYH.dat";
}

std::string& shippedReliefDictionary() {
    static std::string bytes;  // the installation's file while a suite uses its own
    return bytes;
}

}  // namespace

void UseReliefDictionary(const std::string& json) {
    const std::string file = reliefDictionaryFile();
    if (shippedReliefDictionary().empty()) shippedReliefDictionary() = qwt::test::readFile(file);
    GetGlobalBaseFuncs()->EncryptBufferToFile(json, file, GetGlobalFileKey(), 0);
    GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict)->UpdateDict(1);
}

void RestoreReliefDictionary() {
    // Empty saved bytes mean nothing is swapped, so a repeated call does nothing. The bytes go
    // back as they were read, without encrypting again.
    if (shippedReliefDictionary().empty()) return;
    qwt::test::writeFile(reliefDictionaryFile(), shippedReliefDictionary());
    shippedReliefDictionary().clear();
    GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict)->UpdateDict(1);
}

void EnsureParameterRules() {
    // With an empty rule for each type the dictionary is expected to answer 5000, which is checked
    // below.
    for (const char* type : kParameterRuleTypes) ASSERT_NO_FATAL_FAILURE(writeRule(type, "{}"));
    ASSERT_NO_FATAL_FAILURE(reloadParameters());
    ComPtr<IZHCSCodeDict> dict;
    GetCodeDictService()->GetZHCSCodeDict(dict);
    ASSERT_EQ(dict->GetYZSFYKCS(), Currency::fromInt(5000));
}

// yearly goes into the JSON as it is, so it must be plain number text: "72000" yields
// "pjgz":"72000". The three rules cover 2019 and are loaded together by the one reload.
AnnualAverageWage::AnnualAverageWage(const char* yearly) {
    const std::string wages = std::string(R"({"ypjgzLb":[{"yxqq":"2019-01-01","yxqz":"2019-12-31","pjgz":"6000"}],)") +
                              R"("npjgzLb":[{"yxqq":"2019-01-01","yxqz":"2019-12-31","pjgz":")" + yearly + R"("}]})";
    writeRule("pjgzxxGz", wages);
    writeRule("gjjxxGz", R"({"gjjsxLb":[{"yxqq":"20190101","yxqz":"20191231","gjjsx":"3000"}]})");
    writeRule("njxxGz", R"({"njsxLb":[{"yxqq":"20190101","yxqz":"20191231","njsx":"1000"}]})");
    reloadParameters();
}

AnnualAverageWage::~AnnualAverageWage() {
    // Goes through the whole of kParameterRuleTypes, so empty rules written by
    // EnsureParameterRules are removed too.
    for (const char* type : kParameterRuleTypes) removeRule(type);
    reloadParameters();
}

ComPtr<IZHCSCodeDict> AnnualAverageWage::dict() {
    ComPtr<IZHCSCodeDict> d;
    GetCodeDictService()->GetZHCSCodeDict(d);
    return d;
}

// Takes the first stale finding; an empty result means there is none, or that its text is empty.
std::string StaleFindingText(const Desk& desk) {
    for (const auto& finding : desk.findings)
        if (finding.code == kDeskFindingStale) return finding.text;
    return {};
}

}  // namespace qwt::testsupport
