// February carries January: January calculated, its return generated, sent to the tax-server
// stand-in and accepted there through the declaration manager, then February calculated from the
// earlier months' amounts the stand-in answers (online) and from the local results (offline); every
// row checked against the cumulative withholding computed here from the law's brackets.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/servicefactory.h"
#include "testing/support/net.h"
#include "testing/support/progress.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/schedules/syylbx_manager.h"
#include "wagetax/core/tests/support/calcenv.h"
#include "wagetax/core/tests/support/yearrun.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace {

// What one payee is paid each month and may deduct.
struct Pay {
    const char* nsrid;
    const char* zrrdah;
    const char* name;
    const char* zzhm;
    std::int64_t income;   // a month, whole yuan
    std::int64_t pension;  // basic pension insurance a month (special deduction)
    std::int64_t elderly;  // support of the elderly a month (special additional deduction)
};

const Pay kPayees[] = {
    {"C01", "ZRRDA0001", "高收入", "110101199003070011", 80000, 2400, 2000},
    {"C02", "ZRRDA0002", "中收入", "110101199003070022", 41000, 0, 0},
};

// Cumulative withholding over the months so far, in cents: the year's brackets of taxable income
// with their rates and quick deductions, 5,000 a month of basic deduction.
std::int64_t CumulativeTaxCents(std::int64_t taxableYuan) {
    struct Bracket {
        std::int64_t upTo;
        std::int64_t percent;
        std::int64_t quick;
    };
    static const Bracket kBrackets[] = {{36000, 3, 0},         {144000, 10, 2520},   {300000, 20, 16920},
                                        {420000, 25, 31920},   {660000, 30, 52920},  {960000, 35, 85920},
                                        {INT64_MAX, 45, 181920}};
    if (taxableYuan <= 0) return 0;
    for (const auto& b : kBrackets)
        if (taxableYuan <= b.upTo) return taxableYuan * b.percent - b.quick * 100;
    return 0;
}

struct Expected {
    std::int64_t sre, jcfy, zxkc, zxfjkc, ynssde, ynse, ykjse, ybtse;  // yuan, the taxes in cents
};

Expected ExpectedFor(const Pay& p, int months) {
    Expected e{};
    e.sre = p.income * months;
    e.jcfy = 5000 * months;
    e.zxkc = p.pension * months;
    e.zxfjkc = p.elderly * months;
    e.ynssde = e.sre - e.jcfy - e.zxkc - e.zxfjkc;
    e.ynse = CumulativeTaxCents(e.ynssde);
    e.ykjse = months > 1 ? CumulativeTaxCents((p.income - 5000 - p.pension - p.elderly) * (months - 1)) : 0;
    e.ybtse = e.ynse - e.ykjse;
    return e;
}

Currency Yuan(std::int64_t yuan) { return Currency::fromInt(yuan); }
Currency Cents(std::int64_t cents) { return Currency::fromRaw(cents * 100); }

// The month's wage rows as the wage editor saves them.
void Wages(const std::string& month, int monthNumber) {
    for (const auto& p : kPayees)
        InsertDetail("QWT_YKYJ_GZXJB", p.nsrid, "0101",
                     {{"SDYF", month},
                      {"SRE", Yuan(p.income)},
                      {"JBYLAOBXF", Yuan(p.pension)},
                      {"BQZXKCHJ", Yuan(p.pension)},
                      {"SYLRZC", Yuan(p.elderly)},
                      {"BQZXFJKCHJ", Yuan(p.elderly)},
                      {"SYLRZCLJ", Yuan(p.elderly * monthNumber)},
                      {"ZXFJKCHJLJ", Yuan(p.elderly * monthNumber)}});
}

Currency Result(const std::string& month, const std::string& nsrid, const char* column) {
    const std::string text = QueryText(std::string("SELECT ") + column + " FROM " + kGzxjJsb +
                                           " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ?",
                                       {std::int64_t{TestEnv::AgentId}, month, nsrid});
    if (text.empty()) return Currency::fromInt(-1);
    auto v = Currency::parse(text);
    return v ? *v : Currency::fromInt(-2);
}

void CheckMonth(const std::string& month, int months, const char* how) {
    for (const auto& p : kPayees) {
        SCOPED_TRACE(std::string(how) + " " + month + " " + p.nsrid);
        const Expected e = ExpectedFor(p, months);
        EXPECT_EQ(Result(month, p.nsrid, "SRE").toString(2), Yuan(e.sre).toString(2));
        EXPECT_EQ(Result(month, p.nsrid, "JCFY").toString(2), Yuan(e.jcfy).toString(2));
        EXPECT_EQ(Result(month, p.nsrid, "ZXKC").toString(2), Yuan(e.zxkc).toString(2));
        EXPECT_EQ(Result(month, p.nsrid, "ZXFJKC").toString(2), Yuan(e.zxfjkc).toString(2));
        EXPECT_EQ(Result(month, p.nsrid, "YNSSDE").toString(2), Yuan(e.ynssde).toString(2));
        EXPECT_EQ(Result(month, p.nsrid, "YNSE").toString(2), Cents(e.ynse).toString(2));
        EXPECT_EQ(Result(month, p.nsrid, "YKJSE").toString(2), Cents(e.ykjse).toString(2));
        EXPECT_EQ(Result(month, p.nsrid, "YBTSE").toString(2), Cents(e.ybtse).toString(2));
    }
}

class CarryTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        env_ = std::make_unique<CalcEnv>();
        ASSERT_TRUE(TestNet::get().cloud()) << "the cloud channel is pointed at the stand-in when it is initialised";
        EnsureDeclareSchema(TestEnv::get().db().get());
        Execute("DELETE FROM QWT_YKYJ_SBZB");
        LoadScheduleEmpty(YkyjManagerKind::JMXX);
        LoadScheduleEmpty(YkyjManagerKind::SYJKBX);
        for (const auto& p : kPayees) {
            auto payee = AddPayee(p.nsrid, p.name, p.zzhm);
            payee->SetZRRDZDAH(p.zrrdah);
        }
    }
    void TearDown() override {
        env_.reset();
        if (!TestEnv::get().ok()) return;
        Execute("DELETE FROM QWT_YKYJ_SBZB");
        std::error_code ec;
        std::filesystem::remove(DeclarationStatusFile(), ec);
    }

    // The month calculated as the calculation view's 重新计算 does: the earlier months fetched
    // from the configured source, then every payee calculated.
    void Calculate(const std::string& month, std::string* notice = nullptr) {
        env_->setMonth(month);
        auto calc = makeCom<TYKYJTaxCalcManager>();
        std::string text;
        std::int32_t done = 0;
        ASSERT_EQ(calc->RunCalcWorkflow(1, nullptr, "", "JCFY=1;", false, nullptr, nullptr, text, done), 0)
            << ErrorMessage(calc->errorInfo());
        EXPECT_TRUE(done & kCalcDoneCalculated) << text << " " << ErrorMessage(calc->errorInfo());
        if (notice) *notice = text;
    }

    // The month's return sent to the stand-in and taken to its acceptance: a fresh one, or the
    // amendment StartAmend made of the month's return.
    void Declare(const std::string& month, ComPtr<IQWT_DeclareInfo> amendment = {}) {
        TestNet::get().putState("nd003.polls", "0");
        // The generator's pension schedule in place of the calculation's double while it writes.
        LoadScheduleEmpty(YkyjManagerKind::SYYLBX);
        ReleaseCategoryManagers();
        struct Restore {
            CalcEnv& env;
            ~Restore() {
                SetManagerConstructor(YkyjManagerKind::SYYLBX, [m = env.syylbx] {
                    return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYYLBXManager*>(m.get()));
                });
                ReleaseCategoryManagers();
            }
        } restore{*env_};
        auto manager = makeCom<TYKYJDeclareManager>();
        ComPtr<IQWT_DeclareInfo> info = amendment;
        if (!info) {
            auto fresh = makeCom<TYKYJDeclareInfo>();
            fresh->InitialiseNew(month);
            info = ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(fresh.get()));
        }
        ASSERT_EQ(manager->SaveDeclareInfo(info.get()), 0);
        ComPtr<IErrorInfo> error;
        manager->GetErrorInfo(error);
        ASSERT_EQ(manager->Declare(info.get(), nullptr), 0) << ErrorMessage(error.get());
        ASSERT_EQ(manager->FeedBack(info.get(), nullptr), 0) << ErrorMessage(error.get());
        ASSERT_EQ(info->GetSBFKBZ(), 3) << "accepted";
        // The calculation's view of the month: declared.
        info->SetSBBZ(2);
        env_->declare->otherMonths[month] = info;
    }

    // The month's accepted return, as the declaration manager loads it.
    ComPtr<IQWT_DeclareInfo> Accepted(TYKYJDeclareManager& manager, const std::string& month) {
        ComPtr<IQWT_DeclareInfo> info;
        manager.LoadData(month, info);
        EXPECT_TRUE(info) << month;
        if (info) EXPECT_EQ(info->GetSBFKBZ(), 3) << month << " accepted";
        return info;
    }

    // The month's accepted return amended, as the servers see an amendment: C02 paid income
    // instead, the month calculated again and sent as the amendment of the accepted return,
    // accepted. The servers keep it in place of the return it amends.
    void Amend(const std::string& month, std::int64_t income) {
        auto manager = makeCom<TYKYJDeclareManager>();
        auto original = Accepted(*manager, month);
        ASSERT_TRUE(original);
        std::string sblsh;
        original->GetSBLSH(sblsh);
        ASSERT_FALSE(sblsh.empty());
        auto amendment = makeCom<TYKYJDeclareInfo>();
        amendment->InitialiseNew(month);
        amendment->SetSBLX(1);
        amendment->SetYSBLSH(sblsh);
        amendment->SetSBCS(original->GetSBCS() + 1);
        ComPtr<IQWT_DeclareInfo> record(static_cast<IQWT_DeclareInfo*>(amendment.get()));
        // The calculation's view of the month: its amendment under way.
        env_->declare->otherMonths[month] = record;
        ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_GZXJB SET SRE = " + std::to_string(income) +
                            ", GXBZ = 1 WHERE SDYF = '" + month + "' AND NSRID = 'C02'"));
        CalculateOnline(month);
        Declare(month, record);
    }

    // The month's accepted return invalidated at the servers: the calculation sees it undeclared.
    void Invalidate(const std::string& month) {
        auto manager = makeCom<TYKYJDeclareManager>();
        auto info = Accepted(*manager, month);
        ASSERT_TRUE(info);
        ComPtr<IErrorInfo> error;
        manager->GetErrorInfo(error);
        ASSERT_EQ(manager->InvalidDeclare(info.get(), nullptr), 0) << ErrorMessage(error.get());
        ASSERT_NE(ErrorMessage(error.get()).find("作废成功"), std::string::npos) << ErrorMessage(error.get());
        env_->declare->otherMonths.erase(month);
    }

    // The month calculated with its earlier months asked of the stand-in.
    void CalculateOnline(const std::string& month) {
        TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
        Calculate(month);
    }

    std::unique_ptr<CalcEnv> env_;
};

// The agent's own department for one case, the environment's again after it.
struct Department {
    explicit Department(const char* bmbh) { GetGlobalKjywrInfo()->SetBMBH(bmbh); }
    ~Department() { GetGlobalKjywrInfo()->SetBMBH(TestNet::Bmbh); }
};

TEST_F(CarryTest, FebruaryCarriesTheJanuaryTheStandInAcceptedOnlineAndTheLocalResultsOffline) {
    Wages("202601", 1);
    {
        TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
        Calculate("202601");
    }
    CheckMonth("202601", 1, "January");
    EXPECT_EQ(Result("202601", "C01", "YBTSE").toString(2), "4540.00");
    Declare("202601");

    Wages("202602", 2);
    {
        TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
        std::string notice;
        Calculate("202602", &notice);
        EXPECT_EQ(notice, "") << "January was declared and accepted";
        EXPECT_GE(TestNet::get().postCount("ND001"), 1);
    }
    CheckMonth("202602", 2, "online");
    EXPECT_EQ(Result("202602", "C01", "YBTSE").toString(2), "7060.00");
    EXPECT_EQ(Result("202602", "C02", "YBTSE").toString(2), "3600.00");

    // Offline: the same from January's results kept here, the server not asked.
    ASSERT_TRUE(Execute("DELETE FROM QWT_YKYJ_WYLJB"));
    ASSERT_TRUE(Execute(std::string("DELETE FROM ") + kGzxjJsb + " WHERE SDYF = '202602'"));
    ASSERT_TRUE(Execute(std::string("DELETE FROM ") + kGzxjFcb + " WHERE SDYF = '202602'"));
    ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_GZXJB SET GXBZ = 1 WHERE SDYF = '202602'"));
    const int asked = TestNet::get().postCount("ND001");
    Calculate("202602");
    EXPECT_EQ(TestNet::get().postCount("ND001"), asked);
    CheckMonth("202602", 2, "offline");
    // The earlier months' rows the step saved are the calculation's own list: each calculated
    // payee's row has its flag cleared, and only that row.
    const std::string flagged = "SELECT GROUP_CONCAT(NSRID || '/' || SDYF || '/' || GXBZ) FROM (SELECT * FROM "
                                "QWT_YKYJ_WYLJB ORDER BY SDYF, NSRID)";
    EXPECT_EQ(QueryText(flagged), "C01/202602/0,C02/202602/0");

    // January changed here: C02's earlier months differ, so his row is flagged again by the
    // download and cleared by the calculation; the other month's row is left as it is.
    InsertPrevious("C01", "0101", {{"SDYF", std::string("202512")}, {"GXBZ", std::int64_t{1}}});
    ASSERT_TRUE(Execute(std::string("UPDATE ") + kGzxjFcb + " SET SRE = SRE + 100 WHERE SDYF = '202601' AND NSRID = 'C02'"));
    ASSERT_TRUE(Execute(std::string("UPDATE ") + kGzxjJsb + " SET SRE = SRE + 100 WHERE SDYF = '202601' AND NSRID = 'C02'"));
    Calculate("202602");
    EXPECT_EQ(QueryText(flagged), "C01/202512/1,C01/202602/0,C02/202602/0");
    EXPECT_EQ(QueryText("SELECT SRE FROM QWT_YKYJ_WYLJB WHERE SDYF = '202602' AND NSRID = 'C02'"),
              QueryText(std::string("SELECT SRE FROM ") + kGzxjFcb + " WHERE SDYF = '202601' AND NSRID = 'C02'"));
}

// The step's download saves the earlier months' row of a payee whose wage row waits for the
// calculation with the flag that calculation leaves. A calculation that fails after that save
// keeps the wage rows flagged, so the next run calculates every payee from the rows saved; a
// payee whose wage row was calculated already keeps the download's own flag, so a change of his
// earlier months is calculated too.
TEST_F(CarryTest, AMonthFailedAfterItsDownloadIsCalculatedWholeByTheNextRun) {
    Wages("202601", 1);
    {
        TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
        Calculate("202601");
    }
    Declare("202601");
    Wages("202602", 2);

    auto flags = [](const char* table) {
        return QueryText(std::string("SELECT GROUP_CONCAT(NSRID || '/' || GXBZ) FROM (SELECT * FROM ") + table +
                         " WHERE SDYF = '202602' ORDER BY NSRID)");
    };
    // Every result row of February refused: the month's calculation fails after the download.
    ASSERT_TRUE(Execute(std::string("CREATE TEMP TRIGGER refuse_february BEFORE INSERT ON ") + kGzxjJsb +
                        " WHEN NEW.SDYF = '202602' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        env_->setMonth("202602");
        auto calc = makeCom<TYKYJTaxCalcManager>();
        std::string text;
        std::int32_t done = 0;
        calc->RunCalcWorkflow(1, nullptr, "", "JCFY=1;", false, nullptr, nullptr, text, done);
    }
    EXPECT_EQ(QueryText(std::string("SELECT COUNT(*) FROM ") + kGzxjJsb + " WHERE SDYF = '202602'"), "0");
    EXPECT_EQ(flags("QWT_YKYJ_WYLJB"), "C01/0,C02/0") << "saved with the flag the calculation leaves";
    EXPECT_EQ(flags("QWT_YKYJ_GZXJB"), "C01/1,C02/1") << "still waiting for the calculation";
    ASSERT_TRUE(Execute("DROP TRIGGER refuse_february"));

    Calculate("202602");
    CheckMonth("202602", 2, "after the failed run");
    EXPECT_EQ(flags("QWT_YKYJ_GZXJB"), "C01/0,C02/0");

    // January changed after February was calculated: only C02's earlier months differ, his wage
    // row is calculated already, and the next run calculates him again from what it downloads.
    ASSERT_TRUE(Execute(std::string("UPDATE ") + kGzxjFcb + " SET SRE = SRE + 100 WHERE SDYF = '202601' AND NSRID = 'C02'"));
    ASSERT_TRUE(Execute(std::string("UPDATE ") + kGzxjJsb + " SET SRE = SRE + 100 WHERE SDYF = '202601' AND NSRID = 'C02'"));
    Calculate("202602");
    EXPECT_EQ(Result("202602", "C02", "SRE").toString(2), Yuan(2 * 41000 + 100).toString(2));
    EXPECT_EQ(Result("202602", "C01", "SRE").toString(2), Yuan(2 * 80000).toString(2));
    EXPECT_EQ(flags("QWT_YKYJ_WYLJB"), "C01/0,C02/0");
}

// The step's download and save and the month's calculation are kept by one commit. Refused (a
// full disk at the last moment: a result row leaves an orphan of a deferred foreign key, which the
// engine checks at the commit alone), it keeps neither and says why; the next run downloads and
// calculates the month whole.
TEST_F(CarryTest, AStepWhoseOneCommitIsRefusedKeepsNothingAndTheNextRunCalculatesTheMonthWhole) {
    Wages("202601", 1);
    TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
    Calculate("202601");
    Declare("202601");
    Wages("202602", 2);
    ASSERT_TRUE(Execute("CREATE TEMP TABLE refused_parent (ID INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(Execute("CREATE TEMP TABLE refused_child (PID INTEGER REFERENCES refused_parent (ID) "
                        "DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(Execute(std::string("CREATE TEMP TRIGGER refused_commit AFTER INSERT ON main.") + kGzxjJsb +
                        " WHEN NEW.SDYF = '202602' BEGIN INSERT INTO refused_child VALUES (1); END"));
    ASSERT_TRUE(Execute("PRAGMA foreign_keys = ON"));
    {
        env_->setMonth("202602");
        auto calc = makeCom<TYKYJTaxCalcManager>();
        std::string text;
        std::int32_t done = 0;
        EXPECT_EQ(calc->RunCalcWorkflow(1, nullptr, "", "JCFY=1;", false, nullptr, nullptr, text, done), -1);
        EXPECT_EQ(ErrorMessage(calc->errorInfo()), DbRefused("FOREIGN KEY constraint failed"));
    }
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM QWT_YKYJ_WYLJB WHERE SDYF = '202602'"), "0");
    EXPECT_EQ(QueryText(std::string("SELECT COUNT(*) FROM ") + kGzxjJsb + " WHERE SDYF = '202602'"), "0");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM QWT_YKYJ_GZXJB WHERE SDYF = '202602' AND GXBZ = 1"), "2");
    ASSERT_TRUE(Execute("PRAGMA foreign_keys = OFF"));
    ASSERT_TRUE(Execute("DROP TRIGGER refused_commit"));
    ASSERT_TRUE(Execute("DROP TABLE refused_child"));
    ASSERT_TRUE(Execute("DROP TABLE refused_parent"));

    Calculate("202602");
    CheckMonth("202602", 2, "after the refused commit");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM QWT_YKYJ_GZXJB WHERE SDYF = '202602' AND GXBZ = 1"), "0");
}

// The earlier months the servers answer are the standing returns of the year: the year before's
// December carries nothing into January; an amendment stands in place of the return it amends; an
// invalidated return counts no more; each department answers its own returns (the calculation
// asks its own department and then each other one, so a department answering another's would
// count that one twice).
TEST_F(CarryTest, TheEarlierMonthsAreTheStandingReturnsOfTheYearDepartmentByDepartment) {
    const Pay& high = kPayees[0];
    const Pay& low = kPayees[1];
    {
        SCOPED_TRACE("the year before's December");
        Wages("202512", 1);
        CalculateOnline("202512");
        Declare("202512");
        Wages("202601", 1);
        CalculateOnline("202601");
        CheckMonth("202601", 1, "January after December");
        Declare("202601");
    }
    {
        SCOPED_TRACE("an amendment of January");
        Amend("202601", 30000);
        ASSERT_EQ(Result("202601", low.nsrid, "SRE").toString(2), "30000.00") << "the amendment calculated";
        Wages("202602", 2);
        CalculateOnline("202602");
        EXPECT_EQ(Result("202602", low.nsrid, "SRE").toString(2), Yuan(30000 + low.income).toString(2));
        EXPECT_EQ(Result("202602", low.nsrid, "YKJSE").toString(2), Cents(CumulativeTaxCents(30000 - 5000)).toString(2));
        EXPECT_EQ(Result("202602", high.nsrid, "SRE").toString(2), Yuan(2 * high.income).toString(2));
    }
    {
        SCOPED_TRACE("January invalidated");
        Invalidate("202601");
        ASSERT_TRUE(Execute(std::string("DELETE FROM ") + kGzxjJsb + " WHERE SDYF = '202602'"));
        ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_GZXJB SET GXBZ = 1 WHERE SDYF = '202602'"));
        CalculateOnline("202602");
        for (const auto& p : kPayees) {
            EXPECT_EQ(Result("202602", p.nsrid, "SRE").toString(2), Yuan(p.income).toString(2)) << p.nsrid;
            EXPECT_EQ(Result("202602", p.nsrid, "YKJSE").toString(2), "0.00") << p.nsrid;
        }
    }
}

TEST_F(CarryTest, EachDepartmentAnswersItsOwnReturns) {
    {
        Department other("BM002");
        Wages("202601", 1);
        CalculateOnline("202601");
        Declare("202601");
    }
    // Back in the agent's own department, which declared nothing: January comes from the other
    // department's answer alone, once.
    Wages("202602", 2);
    CalculateOnline("202602");
    CheckMonth("202602", 2, "January of the other department");
}

}  // namespace
}  // namespace qwt::wagetax::test
