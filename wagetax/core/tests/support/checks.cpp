/*
 * Lets tests read what the code under test reported and change the rules it works from. A record's
 * messages are parsed from their JSON text and turned into entries, lines or a readable list; log
 * output is read from the point where MarkLogStart was last called. Parameter rules are rows of
 * PZB_NEW, and a reload of the dictionary follows their change. The relief dictionary is a file
 * instead: it is swapped for a suite's own and must be put back with RestoreReliefDictionary.
 */
#include "wagetax/core/tests/support/checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "kernel/bo/declare/desk.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/files.h"
#include "wagetax/core/tests/support/wtenv.h"

namespace qwt::wagetax::test {

// Meant for literals that are amounts: there is no answer for a text that does not parse.
Currency money(const char* text) { return *Currency::parse(text); }

// A record without messages gives an empty text, which is not valid JSON and would make the parser
// throw; an empty array lets callers loop as usual.
nlohmann::json messages(IQWT_YKYJ_TaxItem* r) {
    std::string text;
    r->GetErrorMsg(text);
    return text.empty() ? nlohmann::json::array() : nlohmann::json::parse(text);
}

// A key missing from a message becomes an empty text instead of an exception, so incomplete
// messages still show up in comparisons.
std::vector<Entry> entries(IQWT_YKYJ_TaxItem* r) {
    std::vector<Entry> out;
    for (const auto& e : messages(r))
        out.push_back({e.value("PropName", ""), e.value("ErrorMsg", ""), e.value("Type", "")});
    return out;
}

// The order is property, type, message: property "SRE", type "1" and message "m" give "SRE|1|m".
// describe() puts the message before the type.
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
std::map<std::string, std::uintmax_t>& logStarts() {
    static std::map<std::string, std::uintmax_t> starts;
    return starts;
}
// Without a debugger the folder is empty; the directory iteration then reports through its error
// code and the loops run over nothing.
std::string logFolder() {
    ComPtr<IDebugger> debugger = GetDebugger();
    std::string folder;
    if (debugger) debugger->GetLogFolder(folder);
    return folder;
}
}  // namespace

// Marking again moves the start of files already known. A file created afterwards has no mark, so
// logText() reads it from its beginning.
void MarkLogStart() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logFolder(), ec))
        if (entry.is_regular_file(ec)) logStarts()[entry.path().string()] = entry.file_size(ec);
}

std::string logText() {
    // Every entry begins "yyyy-mm-dd hh:nn:ss.zzz <pid> [": the test processes that run at the
    // same time write the same files, and a case must not read another's errors as its own.
    const std::string own = " " + std::to_string(::getpid()) + " [";
    // The length test comes first because the others index up to position 23, the blank between
    // the milliseconds and the process id.
    auto header = [](const std::string& line) {
        return line.size() > 25 && line[4] == '-' && line[7] == '-' && line[10] == ' ' && line[13] == ':' &&
               line[19] == '.' && line[23] == ' ';
    };
    std::string all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logFolder(), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        auto start = logStarts().find(entry.path().string());
        if (start != logStarts().end()) in.seekg(static_cast<std::streamoff>(start->second));
        bool mine = false;  // a line that begins no entry belongs to the entry above it
        for (std::string line; std::getline(in, line);) {
            // The blank before the id and the " [" after it are part of the comparison, so process
            // 47 does not claim the entries of process 4711.
            if (header(line)) mine = line.compare(23, own.size(), own) == 0;
            if (mine) all += line + '\n';
        }
    }
    return all;
}

// Matches do not overlap: "aa" occurs twice in "aaaa". The text looked for must not be empty, or
// the search would not advance.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A fatal assertion here ends this function alone; callers that must stop as well wrap the call in
// ASSERT_NO_FATAL_FAILURE. Values are bound before the statement runs, with positions counted from
// 1.
void exec(const std::string& sql, const std::function<void(IDBCommand*)>& bind) {
    auto db = WtEnv::get().db();
    ASSERT_TRUE(db);
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    if (bind) bind(cmd.get());
    if (!cmd->ExecSQL(sql)) {
        std::string err;
        cmd->GetLastError(err);
        FAIL() << sql << ": " << err;
    }
}

// The rule text is the first column of the statement and the type the second, the reverse of the
// parameters, so the positions below must follow the statement.
void writeRule(const std::string& type, const std::string& rule) {
    exec("INSERT OR REPLACE INTO PZB_NEW (GZXX, LXID, Kjywrid, GXSJ) VALUES (?, ?, ?, ?)", [&](IDBCommand* cmd) {
        cmd->BindText(1, rule);
        cmd->BindText(2, type);
        cmd->BindInt64(3, WtEnv::AgentId);
        cmd->BindText(4, "2024-01-01");
    });
}

void removeRule(const std::string& type) {
    exec("DELETE FROM PZB_NEW WHERE LXID = ? AND Kjywrid = ?", [&](IDBCommand* cmd) {
        cmd->BindText(1, type);
        cmd->BindInt64(2, WtEnv::AgentId);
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

// An empty text also means that the installation's file is in place; both functions below decide
// by it.
std::string& shippedReliefDictionary() {
    static std::string bytes;  // the installation's file while a suite uses its own
    return bytes;
}

}  // namespace

void UseReliefDictionary(const std::string& json) {
    const std::string file = reliefDictionaryFile();
    // The file is saved on the first call only; a second call would otherwise save the suite's
    // dictionary as the installation's.
    if (shippedReliefDictionary().empty()) shippedReliefDictionary() = qwt::test::readFile(file);
    // The encryption works from file to file, so the plain text is written out briefly and removed
    // once the dictionary file exists.
    const std::string plain = WtEnv::get().programFolder() + "jmxxyh-suite.json";
    qwt::test::writeFile(plain, json);
    GetGlobalBaseFuncs()->CommonEncryptFile(plain, file, GetGlobalFileKey(), 0);
    std::filesystem::remove(plain);
    GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict)->UpdateDict(1);
}

void RestoreReliefDictionary() {
    if (shippedReliefDictionary().empty()) return;
    qwt::test::writeFile(reliefDictionaryFile(), shippedReliefDictionary());
    // Clearing after the write makes a second restore do nothing and lets the next suite save the
    // file afresh.
    shippedReliefDictionary().clear();
    GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict)->UpdateDict(1);
}

void EnsureParameterRules() {
    // Each type gets an empty object, and the check at the end expects the dictionary to answer
    // 5000 without any figures from the rules.
    for (const char* type : kParameterRuleTypes) ASSERT_NO_FATAL_FAILURE(writeRule(type, "{}"));
    ASSERT_NO_FATAL_FAILURE(reloadParameters());
    ComPtr<IZHCSCodeDict> dict;
    GetCodeDictService()->GetZHCSCodeDict(dict);
    ASSERT_EQ(dict->GetYZSFYKCS(), Currency::fromInt(5000));
}

AnnualAverageWage::AnnualAverageWage(const char* yearly) {
    // The yearly wage goes in as text: "72000" gives "pjgz":"72000". The dates here have hyphens,
    // while the two rules below write them as 20190101, so one form cannot be copied to the other.
    const std::string wages = std::string(R"({"ypjgzLb":[{"yxqq":"2019-01-01","yxqz":"2019-12-31","pjgz":"6000"}],)") +
                              R"("npjgzLb":[{"yxqq":"2019-01-01","yxqz":"2019-12-31","pjgz":")" + yearly + R"("}]})";
    writeRule("pjgzxxGz", wages);
    writeRule("gjjxxGz", R"({"gjjsxLb":[{"yxqq":"20190101","yxqz":"20191231","gjjsx":"3000"}]})");
    writeRule("njxxGz", R"({"njsxLb":[{"yxqq":"20190101","yxqz":"20191231","njsx":"1000"}]})");
    reloadParameters();
}

AnnualAverageWage::~AnnualAverageWage() {
    // The rows of all parameter rule types go, including "{}" rows that EnsureParameterRules wrote
    // earlier; a test that needs those calls it again.
    for (const char* type : kParameterRuleTypes) removeRule(type);
    reloadParameters();
}

ComPtr<IZHCSCodeDict> AnnualAverageWage::dict() {
    ComPtr<IZHCSCodeDict> d;
    GetCodeDictService()->GetZHCSCodeDict(d);
    return d;
}

std::string StaleFindingText(const Desk& desk) {
    // The first finding with the code wins; without one the text is empty.
    for (const auto& finding : desk.findings)
        if (finding.code == kDeskFindingStale) return finding.text;
    return {};
}

}  // namespace qwt::wagetax::test
