#include "pay/views/tests/payviewsfixture.h"

#include <QDesktopServices>
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/servicefactory.h"

namespace qwt::pay::views::test {

using testsupport::TestEnv;
using testsupport::TestNet;

WebOpenRecorder& PayViewsTest::webOpens() {
    static auto* recorder = new WebOpenRecorder();  // lives for the process, as the handlers do
    return *recorder;
}

void PayViewsTest::SetUp() {
    ViewsTest::SetUp();
    static bool loaded = false;
    // The flag is set only after the last step, so a failed assertion leaves it false and the next
    // test tries the whole block again.
    if (!loaded) {
        ASSERT_TRUE(GetServiceFactory()->LoadModule(TestEnv::get().programFolder() + "paycore.so"));
        ComPtr<INetManager> json;
        TestEnv::get().globalVars()->GetGlobalNetManagerJson(json);
        ASSERT_TRUE(json && json->Init() == 0);
        // Qt calls the slot by its name and does not own the receiver. From here on, http and
        // https links passed to QDesktopServices::openUrl reach the recorder instead of a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &webOpens(), "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &webOpens(), "open");
        loaded = true;
    }
    TestNet::get().reset();
    webOpens().opened.clear();
    // A month the payment services take (the servers know no payment before 2019-09).
    GetGlobalSystemBusinessInfo()->GetSDYF(savedMonth_);
    GetGlobalSystemBusinessInfo()->SetSDYF(kPayMonth);
    // Rows left by an earlier test would otherwise show up in this one, since the database
    // outlives a single fixture.
    for (const char* sql : {"DELETE FROM JKZB", "DELETE FROM JKMX", "DELETE FROM SFXY", "DELETE FROM QWT_YKYJ_SBZB"})
        exec(sql);
}

void PayViewsTest::TearDown() {
    ViewsTest::TearDown();
    // GoogleTest runs TearDown even when SetUp stopped at a failed assertion. The saved month is
    // then still empty and must not be written back.
    if (!savedMonth_.empty()) GetGlobalSystemBusinessInfo()->SetSDYF(savedMonth_);
}

std::string PayViewsTest::Month() {
    std::string sdyf;
    GetGlobalSystemBusinessInfo()->GetSDYF(sdyf);
    return sdyf;
}

void PayViewsTest::exec(const std::string& sql) const {
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    cmd->ExecSQL(sql);  // a table paycore has not made yet has nothing to delete
}

ComPtr<IQWT_DeclareInfo> PayViewsTest::DeclareMonth(const std::string& sbxh, const char* tax) {
    ComPtr<IYKYJDeclareManager> declarations;
    categoryManager()->GetDeclareManager(declarations);
    ComPtr<IQWT_DeclareInfo> record;
    declarations->NewDeclareInfo(record);
    if (!record) {
        ADD_FAILURE() << "no declaration record";
        return {};
    }
    const std::string month = Month();
    record->SetKJYWRID(TestEnv::AgentId);
    record->SetSDYF(month);
    record->SetKJYF(month);
    // The month is part of this identifier, so 201909 gives SB0701_KJ0012_20190915000000000_0_01.
    record->SetWYSBH("SB0701_KJ0012_" + month + "15000000000_0_01");
    record->SetSBCS(1);
    record->SetSBRS(1);
    record->SetSBBZ(2);
    record->SetSBFKBZ(3);
    record->SetKKFKBZ(0);
    record->SetSBXH(sbxh);
    record->SetYBLSH("YB" + sbxh);
    record->SetSBLSH("LS" + sbxh);
    record->SetSYBZ(1);
    // Text that does not parse becomes a default Currency here, while the server entries below
    // carry the text as given.
    record->SetYBTSE(Currency::parse(tax).value_or(Currency()));
    EXPECT_EQ(declarations->SaveDeclareInfo(record.get()), 0);
    declarations->ResetDeclareInfo();
    // Expects the month as yyyyMM: 201909 becomes 2019-09-01 and 2019-09-28. Day 28 exists in
    // every month, so no calendar lookup is needed.
    const std::string first = month.substr(0, 4) + "-" + month.substr(4, 2) + "-01";
    const std::string last = month.substr(0, 4) + "-" + month.substr(4, 2) + "-28";
    // The stand-in knows the declaration as sent and accepted, so that its feedback settles it.
    EXPECT_TRUE(TestNet::get().putState("decl.YB" + sbxh,
                                      nlohmann::json{{"djxh", TestNet::Djxh}, {"yblsh", "YB" + sbxh}, {"sblsh", "LS" + sbxh},
                                                     {"sbxh", sbxh}, {"status", "accepted"}, {"result", "1"},
                                                     {"ybtse", tax}, {"skssqq", first}, {"skssqz", last}}
                                          .dump()));
    // These two entries are indexes that lead back to the main one. For sbxh 1001, both LS1001 and
    // 1001 resolve to YB1001, so the prefixes must match those set on the record.
    EXPECT_TRUE(TestNet::get().putState("decl.sblsh.LS" + sbxh, "YB" + sbxh));
    EXPECT_TRUE(TestNet::get().putState("decl.sbxh." + sbxh, "YB" + sbxh));
    EXPECT_TRUE(TestNet::get().putState("pay.decl." + sbxh,
                                      nlohmann::json{{"djxh", TestNet::Djxh}, {"ybtse", tax}, {"sdyf", month},
                                                     {"skssqq", first},
                                                     {"skssqz", last}}
                                          .dump()));
    return record;
}

// Loads the list anew through the manager and returns the first record whose month equals the
// current one, or null if the list is missing or nothing matches.
ComPtr<IQWT_DeclareInfo> PayViewsTest::StoredMonth() {
    ComPtr<IYKYJDeclareManager> declarations;
    categoryManager()->GetDeclareManager(declarations);
    ComPtr<IQWT_DeclareInfos> list;
    declarations->LoadDataList(0, list);
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_DeclareInfo> r;
        list->GetItem(i, r);
        std::string m;
        if (r) r->GetSDYF(m);
        if (m == Month()) return r;
    }
    return {};
}

void PayViewsTest::SetUserValue(const std::string& section, const std::string& key, const std::string& value) {
    GetGlobalUserConfig()->WriteString(section, key, value);
}

std::string PayViewsTest::UserValue(const std::string& section, const std::string& key) {
    std::string v;
    // A missing key reads as the empty default, so callers cannot tell it from a stored empty
    // value.
    GetGlobalUserConfig()->ReadString(section, key, "", v);
    return v;
}

}  // namespace qwt::pay::views::test
