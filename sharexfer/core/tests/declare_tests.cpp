// The declaration manager and its workflow against the stand-in of the tax servers: a return that
// reaches "申报成功", the lock after a network failure and its release after a refusal, the
// feedback and payment-result flag moves, the documents read again by python3, the amendment's
// round trip and the invalidation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/states.h"
#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declareinfo.h"
#include "kernel/db/declarestore.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/paydeclare.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/files.h"
#include "sharexfer/core/declare/declaremanager.h"
#include "sharexfer/core/declare/reportgen.h"
#include "sharexfer/core/tests/xsgenv.h"
#include "testing/support/invalidwalk.h"
#include "testing/support/lostwalk.h"
#include "testing/support/python.h"

namespace qwt::sharexfer::test {
namespace {

namespace fs = std::filesystem;

class XsgDeclareTest : public XsgTest {
protected:
    void SetUp() override {
        start(true);
        enrol({{"P1", "张三", "110101199003070011"}, {"P2", "Müller <&>", "110101199003070022"}});
        ASSERT_EQ(insert({record("P1", 1000, "12.345678"), record("P2", 2000, "10")}), 0) << lastError();
        declare_->ResetDeclareInfo();
        declare_->GetDeclareInfo(info_);
        ASSERT_TRUE(info_) << errorText();
    }
    std::string errorText(std::int32_t* code = nullptr) {
        ComPtr<IErrorInfo> e;
        declare_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        if (code) *code = e->GetErrorCode();
        return text;
    }
    std::map<std::string, std::string> stored() {
        const auto rows = QueryRows(TestEnv::get().db().get(),
                                    "SELECT * FROM QWT_FLSD_XSGZR_SBZB WHERE KJYWRID=12 ORDER BY SBCS DESC");
        return rows.empty() ? std::map<std::string, std::string>() : rows.front();
    }
    std::string status() {
        std::string text;
        info_->GetStatusText(text);
        return text;
    }
    // Declared, then the feedback until it is no longer pending.
    void declareAndAccept() {
        ASSERT_EQ(declare_->Declare(info_.get(), nullptr), 0) << errorText();
        ASSERT_EQ(declare_->FeedBack(info_.get(), nullptr), 0) << errorText();  // still processing
        EXPECT_TRUE(IsSendLocked(info_.get()));
        ASSERT_EQ(declare_->FeedBack(info_.get(), nullptr), 0) << errorText();
        ASSERT_TRUE(IsAccepted(info_));
    }

    // What python3's XML parser prints of the document with script (root and ns given), trimmed.
    static std::string pythonReads(const std::string& python, const std::string& doc, const char* script) {
        const fs::path dir = fs::temp_directory_path() / ("xsgdoc" + std::to_string(::getpid()));
        fs::create_directories(dir);
        { std::ofstream(dir / "doc.xml", std::ios::binary) << doc; }
        const std::string whole = std::string("import sys, xml.etree.ElementTree as ET\n"
                                              "ns = {'t': 'http://www.chinatax.gov.cn/dataspec/'}\n"
                                              "root = ET.parse(sys.argv[1]).getroot()\n") + script;
        const std::string out =
            testsupport::RunPythonScript(python, dir, whole.c_str(), "'" + (dir / "doc.xml").string() + "'");
        fs::remove_all(dir);
        return trim(out);
    }

    ComPtr<IQWT_DeclareInfo> info_;
};

TEST_F(XsgDeclareTest, AReturnReachesDeclaredSuccessfully) {
    EXPECT_FALSE(IsDeclared(info_));
    EXPECT_FALSE(IsFreshReturn(info_));  // filled: to be declared
    EXPECT_EQ(info_->GetSBRS(), 2);
    EXPECT_EQ(info_->GetSRE(), money("32345.68"));
    ASSERT_EQ(declare_->Declare(info_.get(), nullptr), 0) << errorText();
    EXPECT_EQ(stored()["SBBZ"], "2");
    EXPECT_EQ(stored()["SBFKBZ"], "5");
    EXPECT_EQ(TestNet::get().postCount("ND002"), 1);
    ASSERT_EQ(declare_->FeedBack(info_.get(), nullptr), 0) << errorText();
    ASSERT_EQ(declare_->FeedBack(info_.get(), nullptr), 0) << errorText();
    EXPECT_TRUE(IsAccepted(info_));
    EXPECT_EQ(status().rfind("申报成功", 0), 0u) << status();
    EXPECT_FALSE(stored()["SBLSH"].empty());
    // The tax is still to pay.
    ASSERT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), 0) << errorText();
    EXPECT_TRUE(NeedsPayment(info_.get()));
    EXPECT_EQ(status(), "申报成功,待缴款");
    // The payment core finds the family's declarations.
    ComPtr<IQWT_DeclareInfos> list;
    ASSERT_EQ(NewXSGPayFamily()->LoadDataList(0, list), 0);
    EXPECT_EQ(list->GetCount(), 1);
}

// The desk shows the return's one row as the record holds it; the send goes with payees only.
TEST_F(XsgDeclareTest, TheDeskAnswersTheReturnsRowFromItsRecord) {
    auto desk = queryAs<IQWT_DeclareDesk>(declare_.get());
    ASSERT_TRUE(desk);
    Desk found = desk->GetDesk({});
    EXPECT_EQ(found.root.caption, "限售股转让所得");
    EXPECT_EQ(found.root.persons, 2);
    EXPECT_EQ(found.root.sre, money("32345.68"));
    EXPECT_EQ(found.root.yingkjse, info_->GetYINGKJSE());
    EXPECT_TRUE(found.findings.empty());
    EXPECT_TRUE(found.MaySend());
    EXPECT_TRUE(desk->MayExport(nullptr));
    info_->SetSBRS(0);  // the month emptied
    found = desk->GetDesk({});
    EXPECT_EQ(found.root.persons, 0);
    EXPECT_FALSE(found.MaySend());
}

// A month holding a record of a payee who is not in normal state is not declared until it is
// mended; the refusal names the payee.
TEST_F(XsgDeclareTest, RecordsOfPayeesNotInNormalStateKeepTheMonthFromBeingDeclared) {
    EXPECT_TRUE(declare_->CanDeclare()) << errorText();
    enrol({{"P3", "王五", "110101199003070033", 1}});
    ASSERT_EQ(insert({record("P3", 10, "1")}), 0) << lastError();
    EXPECT_FALSE(declare_->CanDeclare());
    const std::string text = errorText();
    EXPECT_NE(text.find("存在以下非正常人员记录"), std::string::npos) << text;
    EXPECT_NE(text.find("姓名【王五】"), std::string::npos) << text;
    EXPECT_EQ(text.find("张三"), std::string::npos) << text;
}

TEST_F(XsgDeclareTest, ANetworkFailureKeepsTheLockAndARefusalReleasesIt) {
    ASSERT_TRUE(TestNet::get().putState("nd002.netfail", "1"));
    EXPECT_EQ(declare_->Declare(info_.get(), nullptr), -1);
    EXPECT_EQ(stored()["SBBZ"], "2");
    EXPECT_EQ(stored()["SBFKBZ"], "5");
    EXPECT_TRUE(declare_->IsDeclared() || IsDeclared(info_));
}

// A send whose operation-log line cannot be stored after it went still answers its success, and
// says that the line is missing.
TEST_F(XsgDeclareTest, ASendWhoseLogLineCannotBeStoredSaysSo) {
    Exec("ALTER TABLE RZB RENAME TO RZB_AWAY");
    struct Back {
        ~Back() { Exec("ALTER TABLE RZB_AWAY RENAME TO RZB"); }
    } back;
    ASSERT_EQ(declare_->Declare(info_.get(), nullptr), 0) << errorText();
    EXPECT_TRUE(IsSendLocked(info_.get()));
    EXPECT_NE(errorText().find("【发送申报】已完成，但操作日志未能写入"), std::string::npos) << errorText();
}

TEST_F(XsgDeclareTest, ABusinessRefusalReturnsTheRecordToDeclarable) {
    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", "申报表数据有误。"));
    EXPECT_EQ(declare_->Declare(info_.get(), nullptr), -1);
    EXPECT_EQ(stored()["SBBZ"], "1");
    EXPECT_EQ(stored()["SBFKBZ"], "0");
    EXPECT_EQ(errorText(), "申报表数据有误。");
}

TEST_F(XsgDeclareTest, FeedbackFlagMoves) {
    // A refusal gives the month back to be declared; a result still processing keeps it locked.
    struct Case {
        const char* result;
        bool refused;
    } cases[] = {{"0", true}, {"10043", true}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
        ASSERT_TRUE(TestNet::get().putState("nd003.result", c.result));
        declare_->ResetDeclareInfo();
        declare_->GetDeclareInfo(info_);
        ASSERT_TRUE(info_);
        ASSERT_EQ(declare_->Declare(info_.get(), nullptr), 0) << errorText();
        ASSERT_EQ(declare_->FeedBack(info_.get(), nullptr), 0) << errorText();
        EXPECT_EQ(IsRefusedBack(info_.get()), c.refused);
        EXPECT_EQ(IsDeclared(info_) && IsSendLocked(info_.get()), !c.refused);
        EXPECT_EQ(stored()["SBFKBZ"], std::to_string(info_->GetSBFKBZ()));
        if (!c.refused) {  // leave the month declarable for the next case
            info_->SetSBBZ(1);
            info_->SetSBFKBZ(0);
            ASSERT_EQ(declare_->SaveDeclareInfo(info_.get()), 0);
        }
    }
}

TEST_F(XsgDeclareTest, AnAcceptedReturnAskedAgainFollowsTheServersState) {
    declareAndAccept();
    // ND004: a state other than 0 and 3 changes nothing; 3 makes the month a fresh normal return.
    ASSERT_TRUE(TestNet::get().putState("nd004.sbjlzt", "1"));
    ASSERT_EQ(declare_->FeedBack(info_.get(), nullptr), 0) << errorText();
    EXPECT_EQ(TestNet::get().postCount("ND004"), 1);
    EXPECT_TRUE(IsAccepted(info_));
    ASSERT_TRUE(TestNet::get().putState("nd004.sbjlzt", "3"));
    ASSERT_EQ(declare_->FeedBack(info_.get(), nullptr), 0) << errorText();
    EXPECT_TRUE(IsFreshReturn(info_));
    EXPECT_FALSE(IsAmendment(info_));
    EXPECT_EQ(stored()["SBLSH"], "");
}

TEST_F(XsgDeclareTest, PaymentResultFlags) {
    declareAndAccept();
    struct Case {
        const char* name;
        const char* answer;
        PayStatus kkfkbz;
    } cases[] = {
        {"a refund", R"({"type":"SUCCESS","data":{"ybtye":"-1","spList":[]}})", PayNothing},
        {"paid", R"({"type":"SUCCESS","data":{"ybtye":"0","spList":[{"jsztDm":"A2"},{"jsztDm":"A2"}]}})", PayDone},
        {"nothing owed, no items", R"({"type":"SUCCESS","data":{"ybtye":"0","spList":[]}})", PayNothing},
        {"unclear", R"({"type":"SUCCESS","data":{"ybtye":"12.50","spList":[{"jsztDm":"A2"},{"jsztDm":"B9"}]}})",
         PayUnclear},
        {"paid, balance left", R"({"type":"SUCCESS","data":{"ybtye":"12.50","spList":[{"jsztDm":"A2"}]}})", PayNone},
        // A balance without any list reads as an empty list: still to pay.
        {"owed, no list", R"({"type":"SUCCESS","data":{"ybtye":"12.50"}})", PayNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestNet::get().putState("nm002.answer", c.answer));
        ASSERT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), 0) << errorText();
        EXPECT_EQ(info_->GetKKFKBZ(), c.kkfkbz);
        EXPECT_EQ(IsDeclarationPaid(info_.get()), c.kkfkbz == PayDone);
        EXPECT_EQ(NeedsPayment(info_.get()), c.kkfkbz == PayNone);
        EXPECT_EQ(stored()["KKFKBZ"], std::to_string(c.kkfkbz));
    }
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", R"({"type":"SUCCESS","data":null})"));
    EXPECT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "没有返回明细状态。");
}

TEST_F(XsgDeclareTest, APaymentStateIsKeptOnlyTogetherWithThePaymentTablesCode) {
    declareAndAccept();
    std::string wysbh;
    info_->GetWYSBH(wysbh);
    Exec("CREATE TABLE IF NOT EXISTS JKZB (KJYWRID INTEGER, WYSBH TEXT, KKFHDM TEXT, KKFHMC TEXT)");
    Exec("DELETE FROM JKZB WHERE KJYWRID=?", {std::int64_t{TestEnv::AgentId}});
    Exec("INSERT INTO JKZB (KJYWRID, WYSBH, KKFHDM, KKFHMC) VALUES (?, ?, '', '')",
         {std::int64_t{TestEnv::AgentId}, wysbh});
    // The payment table refuses the code: the declaration keeps its payment state.
    Exec("CREATE TEMP TRIGGER xsg_jkzb_refuses BEFORE UPDATE ON JKZB BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const char* paid = R"({"type":"SUCCESS","data":{"ybtye":"0","spList":[{"jsztDm":"A2"}]}})";
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", paid));
    const std::string before = stored()["KKFKBZ"];
    EXPECT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), -1);
    EXPECT_EQ(stored()["KKFKBZ"], before);
    EXPECT_FALSE(IsDeclarationPaid(info_.get()));
    Exec("DROP TRIGGER xsg_jkzb_refuses");
    ASSERT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), 0) << errorText();
    EXPECT_EQ(stored()["KKFKBZ"], std::to_string(PayDone));
    const auto jkzb = QueryRows(TestEnv::get().db().get(), "SELECT KKFHDM FROM JKZB WHERE KJYWRID=12");
    ASSERT_EQ(jkzb.size(), 1u);
    EXPECT_EQ(jkzb[0].at("KKFHDM"), "000");
    Exec("DELETE FROM JKZB WHERE KJYWRID=? AND WYSBH=?", {std::int64_t{TestEnv::AgentId}, wysbh});
}

TEST_F(XsgDeclareTest, AnAmendmentRevokedRestoresTheRecordsExactly) {
    declareAndAccept();
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", R"({"type":"SUCCESS","data":{"ybtye":"0","spList":[]}})"));
    ASSERT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), 0);
    const std::string all = "SELECT * FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12 ORDER BY WYID";
    const auto before = QueryRows(TestEnv::get().db().get(), all);
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    const std::string one = "1";
    values->Add("XSG_AMEND_SKIPTIP", &one, 1);
    ASSERT_EQ(declare_->StartAmend(info_.get(), nullptr), 0) << errorText();
    values->Delete("XSG_AMEND_SKIPTIP");
    EXPECT_TRUE(IsAmendment(info_));
    EXPECT_EQ(info_->GetSBCS(), 2);
    // Edit the amendment: one record changed, one deleted, one added.
    Exec("UPDATE QWT_FLSD_XSGZRSDB SET SRE = 1 WHERE KJYWRID=12 AND NSRID='P1'");
    Exec("DELETE FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12 AND NSRID='P2'");
    Exec("INSERT INTO QWT_FLSD_XSGZRSDB (KJYWRID, WYID, NSRID, SDYF, SDXM) VALUES (12, 'NEW', 'P1', ?, '0904')",
         {std::string(kMonth)});
    ASSERT_EQ(declare_->RevokeAmend(info_.get(), nullptr), 0) << errorText();
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), all), before);
    EXPECT_TRUE(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_XSGZRSDBBG WHERE KJYWRID=12").empty());
    EXPECT_FALSE(IsAmendment(info_));
    EXPECT_EQ(info_->GetSBCS(), 1);
    EXPECT_EQ(stored()["SBCS"], "1");
}

// An amendment whose records change: the desk sends it only with its records' totals (a record
// changed behind the return is refused until the return is summed again), the amended return is
// accepted with the new tax, and a revoke of a second amendment puts it back as it was declared.
TEST_F(XsgDeclareTest, AnAmendedReturnGoesOnlyWithItsRecordsTaxAndARevokePutsTheEarlierOneBack) {
    declareAndAccept();
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", R"({"type":"SUCCESS","data":{"ybtye":"0","spList":[]}})"));
    ASSERT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), 0);
    const Currency tax = info_->GetYNSE();
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    const std::string one = "1";
    values->Add("XSG_AMEND_SKIPTIP", &one, 1);
    ASSERT_EQ(declare_->StartAmend(info_.get(), nullptr), 0) << errorText();
    auto desk = queryAs<IQWT_DeclareDesk>(declare_.get());
    ASSERT_TRUE(desk);
    EXPECT_TRUE(desk->GetDesk({}).MaySend()) << "nothing changed yet";

    // A record changed behind the return: the desk refuses to send the return it holds.
    Exec("UPDATE QWT_FLSD_XSGZRSDB SET YNSE = YNSE + 100 WHERE KJYWRID=12 AND NSRID='P1'");
    Desk stale = desk->GetDesk({});
    EXPECT_FALSE(stale.MaySend());
    EXPECT_EQ(testsupport::StaleFindingText(stale), kDeskStaleTotalsText);

    // A record added through the manager sums the return again: it goes with the new tax.
    ASSERT_EQ(insert({record("P1", 3000, "10")}), 0) << lastError();
    declare_->ResetDeclareInfo();
    declare_->GetDeclareInfo(info_);
    Desk fresh = desk->GetDesk({});
    EXPECT_TRUE(fresh.MaySend());
    const Currency amended = info_->GetYNSE();
    EXPECT_GT(amended, tax + money("100"));
    EXPECT_EQ(fresh.root.ynse, amended);
    declareAndAccept();
    EXPECT_TRUE(IsAmendment(info_));

    // A second amendment changed and revoked: the accepted amendment is current again, whole.
    const std::string all = "SELECT * FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12 ORDER BY WYID";
    const auto before = QueryRows(TestEnv::get().db().get(), all);
    ASSERT_TRUE(TestNet::get().putState("nm002.answer", R"({"type":"SUCCESS","data":{"ybtye":"0","spList":[]}})"));
    ASSERT_EQ(declare_->GetTaxPaymentResult(info_.get(), nullptr), 0);
    ASSERT_EQ(declare_->StartAmend(info_.get(), nullptr), 0) << errorText();
    ASSERT_EQ(insert({record("P2", 5000, "10")}), 0) << lastError();
    ASSERT_EQ(declare_->RevokeAmend(info_.get(), nullptr), 0) << errorText();
    values->Delete("XSG_AMEND_SKIPTIP");
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), all), before);
    EXPECT_EQ(info_->GetSBCS(), 2);
    EXPECT_EQ(info_->GetYNSE(), amended);
    declare_->ResetDeclareInfo();
    ComPtr<IQWT_DeclareInfo> current;
    declare_->GetDeclareInfo(current);
    ASSERT_TRUE(current);
    EXPECT_TRUE(IsAccepted(current.get()));
    EXPECT_EQ(current->GetYNSE(), amended);
}

TEST_F(XsgDeclareTest, InvalidatingMakesAFreshAttemptOfTheMonth) {
    declareAndAccept();
    // Refused by the servers: the refusal is kept (ZFBZ 0) and the return stays accepted.
    ASSERT_TRUE(TestNet::get().putState("nd005.refuse", "该申报已缴款，不能作废。"));
    ASSERT_EQ(declare_->InvalidDeclare(info_.get(), nullptr), 0) << errorText();
    EXPECT_TRUE(IsInvalidationRefused(info_.get()));
    EXPECT_TRUE(IsAccepted(info_));
    EXPECT_EQ(stored()["SBFKXX"], "该申报已缴款，不能作废。");
    EXPECT_EQ(stored()["SBCS"], "1");
    ASSERT_TRUE(TestNet::get().putState("nd005.refuse", ""));
    ASSERT_EQ(declare_->InvalidDeclare(info_.get(), nullptr), 0) << errorText();
    EXPECT_NE(errorText().find("作废反馈信息：作废成功"), std::string::npos);
    EXPECT_EQ(info_->GetSBCS(), 2);
    EXPECT_TRUE(IsFreshReturn(info_));
    EXPECT_EQ(stored()["SBCS"], "2");
}

// A declared month is locked in the core, judged on the records' own month: with January
// declared and February worked on last, a January record can be neither changed nor deleted, and
// January takes no import; February beside it stays open, and so does January once its amendment
// is open.
TEST_F(XsgDeclareTest, ADeclaredMonthIsLockedWhicheverMonthWasWorkedOnLast) {
    ComPtr<IQWT_FLSD_XSGItems> january;
    ASSERT_EQ(mgr_->QueryObjects(nullptr, january, nullptr, nullptr), 0) << lastError();
    ASSERT_EQ(january->GetCount(), 2);
    declareAndAccept();
    const std::string rows = "SELECT WYID, SDYF, MGJSJG, SRE, YNSE FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12 ORDER BY WYID";

    TestEnv::get().setMonths("202002", "202002");
    ASSERT_EQ(insert({record("P1", 10, "3")}), 0) << lastError();
    EXPECT_FALSE(declare_->IsDeclared());  // February's return, whatever was loaded before
    const auto withFebruary = QueryRows(TestEnv::get().db().get(), rows);

    ComPtr<IQWT_FLSD_XSGItem> one;
    january->GetTaxItem(0, one);
    ASSERT_TRUE(one);
    one->SetPropValueByName("MGJSJG", "20");
    one->CalcTax_HS();
    ComPtr<IQWT_FLSD_XSGItems> list;
    mgr_->NewTaxItems(list);
    list->AddTaxItem(one.get());
    std::int32_t code = 0;
    EXPECT_EQ(mgr_->SaveObjects(list.get(), "SAVETYPE=UPDATE;", nullptr), -1);
    EXPECT_EQ(lastError(&code), "您本月[2020年01月]数据已经申报，不能修改明细数据！");
    EXPECT_EQ(code, 2002004);
    EXPECT_EQ(mgr_->DeleteObjects({TextOf(one.get(), "WYID")}, nullptr), -1);
    EXPECT_EQ(lastError(), "您本月[2020年01月]数据已经申报，不能删除数据！");
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), rows), withFebruary);

    TestEnv::get().setMonths(kMonth, kMonth);
    EXPECT_TRUE(declare_->IsDeclared());
    std::int32_t valid = 0, failed = 0;
    ComPtr<IItems> errors;
    EXPECT_EQ(mgr_->ImportObjects("/nonexistent/限售股.xlsx", valid, nullptr, "", errors, failed), -1);
    EXPECT_EQ(lastError(&code), "发放月份[202001]的数据已经正常申报，不能再重新生成数据！");
    EXPECT_EQ(code, 2002003);
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), rows), withFebruary);

    // The amendment opened: January's records take the change again.
    declare_->GetDeclareInfo(info_);
    ASSERT_TRUE(info_);
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    const std::string yes = "1";
    values->Add("XSG_AMEND_SKIPTIP", &yes, 1);
    ASSERT_EQ(declare_->StartAmend(info_.get(), nullptr), 0) << errorText();
    values->Delete("XSG_AMEND_SKIPTIP");
    EXPECT_EQ(mgr_->SaveObjects(list.get(), "SAVETYPE=UPDATE;", nullptr), 0) << lastError();
}

// The families' lost-send walk (support/lostwalk.h): the request dropped on the way.
TEST_F(XsgDeclareTest, ASendDroppedBeforeTheServersIsDeclaredAgainAfterTheFeedback) {
    testsupport::WalkLostSend(declare_.get(), testsupport::LoopRelay::Loss::Drop, [this](IQWT_DeclareInfo* r) {
        info_ = r;
        declareAndAccept();
    });
}

// The families' lost-invalidation walk (support/lostwalk.h).
TEST_F(XsgDeclareTest, AnInvalidationLostOnTheWayIsSettledByTheNextFeedback) {
    testsupport::WalkLostInvalidation(declare_.get(), kXSGDeclareTable, [this](IQWT_DeclareInfo* r) {
        info_ = r;
        declareAndAccept();
    });
}

// The families' invalidation walk (support/invalidwalk.h) over the restricted-share return.
TEST_F(XsgDeclareTest, AnInvalidatedMonthIsAFreshReturnAndAPaidOneIsRefused) {
    std::string month;
    declare_->GetSDYF(month);
    testsupport::WalkInvalidation(declare_.get(), month, [this](IQWT_DeclareInfo* r) {
        info_ = r;
        declareAndAccept();
    });
}

TEST_F(XsgDeclareTest, TheDocumentsAreWellFormedAndCarryEveryRow) {
    const std::string python = testsupport::PythonWith("xml.etree.ElementTree");
    info_->SetSYBZ(0);
    TXSGReportFileGenerator generator;
    generator.Hold(info_.get());
    std::string doc;
    ASSERT_TRUE(generator.BusinessDocument(doc)) << [&] {
        std::string t;
        generator.GetErrorInfo()->GetErrorMsg(t);
        return t;
    }();
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<taxML xsi:type=\"xsgzrsdkjgrsdsbgbYwbw\"", 0), 0u);
    EXPECT_NE(doc.find("<nsrxm>Müller &lt;&amp;&gt;</nsrxm>"), std::string::npos);
    EXPECT_NE(doc.find("<mgjsjg>12.345678</mgjsjg><zrgs>1000</zrgs><zrsre>12345.68</zrsre>"), std::string::npos);
    EXPECT_NE(doc.find("<sl1>0.2</sl1>"), std::string::npos);
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    const std::string out = pythonReads(python, doc,
        "rows = root.findall('.//t:xsgzrsdkjgrsdsbgbMx', ns)\n"
        "names = [r.find('t:nsrxm', ns).text for r in rows]\n"
        "total = sum(float(r.find('t:kjse', ns).text) for r in rows)\n"
        "hj = float(root.find('.//t:kjsehj', ns).text)\n"
        "print(len(rows), '|'.join(names), '%.2f' % total, '%.2f' % hj)\n");
    EXPECT_EQ(out, "2 张三|Müller <&> 5498.77 5498.77");
}

TEST_F(XsgDeclareTest, TheCertificateGroupsRecordsAndFailsRatherThanDropping) {
    info_->SetSYBZ(0);
    TXSGReportFileGenerator generator;
    generator.Hold(info_.get());
    std::vector<THZInfo> entries;
    ASSERT_EQ(generator.StatCertificate(entries), 0);
    ASSERT_EQ(entries.size(), 1u);  // one item, one rate, one registration type
    EXPECT_EQ(entries[0].count, 2);
    EXPECT_EQ(entries[0].taxedCount, 2);
    // A month without records has no certificate: a failure, not an empty collection.
    Exec("DELETE FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12");
    entries.clear();
    EXPECT_EQ(generator.StatCertificate(entries), -1);
    EXPECT_EQ(generator.GenerateCertificateFile(), -1);
}

TEST_F(XsgDeclareTest, AZeroRateOrAMissingNumberRefusesTheDocument) {
    Exec("UPDATE QWT_FLSD_XSGZRSDB SET SL = 0 WHERE KJYWRID=12 AND NSRID='P2'");
    TXSGReportFileGenerator generator;
    generator.Hold(info_.get());
    std::string doc;
    EXPECT_FALSE(generator.BusinessDocument(doc));
    std::string text;
    generator.GetErrorInfo()->GetErrorMsg(text);
    EXPECT_EQ(text, "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。");
    Exec("UPDATE QWT_FLSD_XSGZRSDB SET SL = 20");
    Exec("UPDATE QWT_NSRJCXXZB SET ZZHM = '' WHERE KJYWRID=12 AND NSRID='P1'");
    EXPECT_FALSE(generator.BusinessDocument(doc));
    generator.GetErrorInfo()->GetErrorMsg(text);
    EXPECT_EQ(text, "存在异常数据，请联系主管税务机关。");
}

// A name with CR LF in it is written so that an XML parser reads the CR LF back, not a lone LF.
TEST_F(XsgDeclareTest, ANameWithCrLfIsReadBackWhole) {
    Exec("UPDATE QWT_NSRJCXXZB SET XM = ? WHERE KJYWRID=12 AND NSRID='P2'", {std::string("Anna\r\nLee")});
    TXSGReportFileGenerator generator;
    generator.Hold(info_.get());
    std::string doc;
    ASSERT_TRUE(generator.BusinessDocument(doc));
    EXPECT_NE(doc.find("<nsrxm>Anna&#13;\nLee</nsrxm>"), std::string::npos);
    const std::string python = testsupport::PythonWith("xml.etree.ElementTree");
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    const std::string out = pythonReads(python, doc,
        "print('|'.join(repr(r.find('t:nsrxm', ns).text) for r in root.findall('.//t:xsgzrsdkjgrsdsbgbMx', ns)))\n");
    EXPECT_EQ(out, "'张三'|'Anna\\r\\nLee'");
}

TEST_F(XsgDeclareTest, ANameOutsideGbkStaysWholeAndControlTextRefusesTheDocument) {
    TXSGReportFileGenerator generator;
    generator.Hold(info_.get());
    std::string doc;
    Exec("UPDATE QWT_NSRJCXXZB SET XM = '李\xF0\xA0\x80\x80' WHERE KJYWRID=12 AND NSRID='P2'");
    ASSERT_TRUE(generator.BusinessDocument(doc));
    EXPECT_NE(doc.find("<nsrxm>李\xF0\xA0\x80\x80</nsrxm>"), std::string::npos);
    EXPECT_EQ(doc.find("[xm"), std::string::npos);
    Exec("UPDATE QWT_NSRJCXXZB SET XM = 'a\x01" "b' WHERE KJYWRID=12 AND NSRID='P2'");
    EXPECT_FALSE(generator.BusinessDocument(doc));
    std::string text;
    generator.GetErrorInfo()->GetErrorMsg(text);
    EXPECT_NE(text.find(kTaxmlUnwritableText), std::string::npos) << text;
}

TEST_F(XsgDeclareTest, AMonthBefore201909IsRefused) {
    info_->SetSDYF("201908");
    EXPECT_EQ(declare_->FeedBack(info_.get(), nullptr), -1);
    info_->SetSBBZ(2);
    EXPECT_EQ(declare_->FeedBack(info_.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "系统当前不支持2019年8月及之前属期的申报表操作。");
}

}  // namespace
}  // namespace qwt::sharexfer::test
