// The wages record: its deduction objects and derived values, the apportionment of a payee
// without domicile, the wage checks with their texts and results, the caps of the accumulated
// deductions, and Reset and CopyFrom.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/globalvars/sysconfig.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts_edu.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/taxitem_gzxj.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::describe;
using qwt::testsupport::entries;
using qwt::testsupport::Entry;
using qwt::testsupport::error;
using qwt::testsupport::hint;
using qwt::testsupport::kParameterRuleTypes;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::reloadParameters;
using qwt::testsupport::removeRule;
using qwt::testsupport::setApportionment;
using qwt::testsupport::TestEnv;
using qwt::testsupport::writeRule;

namespace {

// Reads a property by name, a dotted path such as "LJZXFJKC.ZFZJZC" reaching into one of the
// record's deduction objects. Amounts come back as text with two decimals: 10200.5001 reads
// "10200.50". A test that cares about the third or fourth decimal has to compare the Currency from
// the getter instead.
std::string prop(IBusinessObject* o, const char* name) {
    std::string out;
    o->GetPropValueByName(name, out);
    return out;
}

// The comprehensive tax parameters behind the system configuration's switches. The
// configuration reads them from the code dictionaries; the tests put fixed ones in its place, so
// that each case sets the switches it needs (all off unless a test turns them on).
class SwitchRules : public ZhcsRules {
public:
    // A zero fund or annuity amount leaves that cap check off, and an amount above zero turns it
    // on. The rule number decides how a breach counts: with 1 the configuration reports hints
    // only, with 2 errors. The fixture passes -1 together with two zero caps when nothing is to be
    // checked.
    SwitchRules(Currency fund, std::int32_t rule, Currency annuity) : fund_(fund), rule_(rule), annuity_(annuity) {}
    Currency housingFundCap() override { return fund_; }
    std::int32_t fundAnnuityRule() override { return rule_; }
    // The argument is ignored, so one annuity cap holds whatever the configuration asks for. A
    // test that needs caps differing by that argument can't use this class.
    Currency annuityCap(const std::string&) override { return annuity_; }

private:
    Currency fund_;
    std::int32_t rule_;
    Currency annuity_;
};

// The configuration object of globalsvc; its class is the one of kernel/globalvars. The class
// lives in globalsvc, whose type information the test cannot see: the sanitizer's dynamic-type
// checks of the cast and of the member calls on it stay off here (with them the test would not
// even link, for want of that type information).
__attribute__((no_sanitize("vptr"))) TSysConfig* configObject() {
    // The configuration is reached through its interface, then through IBusinessObject to the
    // plain object behind it. The returned pointer owns nothing: both smart pointers are released
    // on return, so it may be used only while the global configuration itself stays alive. Null
    // comes back when any step of the way yields nothing.
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    auto object = config ? queryAs<IBusinessObject>(config.get()) : ComPtr<IBusinessObject>();
    return object && object->GetObject() ? static_cast<TSysConfig*>(object->GetObject()) : nullptr;
}

// Replaces the rules inside the one global configuration, so the change reaches whatever runs
// later in the process until restoreSwitchRules is called. It returns void because ASSERT_TRUE
// needs that; on a null configuration it leaves this function before the rules are moved, without
// ending the calling test.
__attribute__((no_sanitize("vptr"))) void setSwitchRules(std::shared_ptr<ZhcsRules> rules) {
    auto* config = configObject();
    ASSERT_TRUE(config);
    config->setZhcsRules(std::move(rules));
}

// Back to the parameters of the code dictionaries, as the program runs.
__attribute__((no_sanitize("vptr"))) void restoreSwitchRules() {
    // The object is looked up afresh on each call rather than kept from setSwitchRules, so no
    // plain pointer to the configuration is held between tests.
    auto* config = configObject();
    ASSERT_TRUE(config);
    config->restoreZhcsRules();
}

// The rules of the comprehensive parameters for 2019 that the checks consult: a housing-fund cap
// of 2,345.678 and an annuity cap of 1,500.50, one for each of kParameterRuleTypes.
constexpr const char* kRuleTexts[] = {
    R"({"ypjgzLb":[{"yxqq":"20190101","yxqz":"20191231","pjgz":"8000"}]})",
    R"({"gjjsxLb":[{"yxqq":"20190101","yxqz":"20191231","gjjsx":"2345.678"}]})",
    R"({"njsxLb":[{"yxqq":"20190101","yxqz":"20191231","njsx":"1500.50"}]})",
};

// The result stays null if the service fills in no dictionary, so a caller has to test it before
// use.
ComPtr<IZHCSCodeDict> parameterDict() {
    ComPtr<IZHCSCodeDict> dict;
    GetCodeDictService()->GetZHCSCodeDict(dict);
    return dict;
}

// Both things the wage checks consult, the dictionary rules and the configuration's switches, are
// global. The fixture therefore sets them to a known state before each test and takes them back
// afterwards. Tests that change the switches on the way need no clean-up of their own, since
// TearDown goes back to the dictionary's parameters whatever was put in last.
class GzxjTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        writeRules(true);
        // Set before the rules are exchanged, so that TearDown restores them even if the exchange
        // fails. If SetUp ends above this line the flag stays false and TearDown leaves the
        // configuration alone.
        switched_ = true;
        // Two zero caps and rule -1 switch both local checks off, although writeRules has just put
        // caps for 2019 into the dictionary. A test that wants a local cap held calls useSwitches
        // or sets rules itself.
        setSwitchRules(std::make_shared<SwitchRules>(Currency(), -1, Currency()));
    }
    // googletest calls this after a failed or skipped SetUp too, hence the two conditions: the
    // configuration is restored only if it was exchanged, and the dictionary is touched only if
    // the environment is there.
    void TearDown() override {
        if (switched_) restoreSwitchRules();
        if (TestEnv::get().ok()) writeRules(false);
    }

    // With true, writes one rule for each type; with false, removes them. kRuleTexts and
    // kParameterRuleTypes are paired by index, so a type added to one needs its text at the same
    // place in the other. The nested assertions stop the loop at the first helper that fails.
    void writeRules(bool present) {
        for (std::size_t i = 0; i < std::size(kParameterRuleTypes); ++i) {
            if (present) ASSERT_NO_FATAL_FAILURE(writeRule(kParameterRuleTypes[i], kRuleTexts[i]));
            else ASSERT_NO_FATAL_FAILURE(removeRule(kParameterRuleTypes[i]));
        }
        // Reloaded once, after the loop, so that what is read next reflects the whole changed set
        // and not a part of it.
        ASSERT_NO_FATAL_FAILURE(reloadParameters());
    }

    // CheckZFGJJSX and CheckNJSX on; CXGJJYXKC and CXNJYXKC as `hintsOnly`.
    void useSwitches(bool hintsOnly) {
        // Exchanges the fixture's switched-off rules for ones with both caps on. The fund cap is
        // given with three decimals on purpose: the check compares with 2,345.68, the cap rounded
        // to the cent.
        switched_ = true;
        setSwitchRules(std::make_shared<SwitchRules>(money("2345.678"), hintsOnly ? 1 : 2, money("1500.50")));
        ComPtr<ISysConfig> config = GetGlobalSysConfig();
        // Confirms through the public interface that the configuration really answers from the new
        // rules. Otherwise a case that expects no entry could pass merely because its check was
        // off.
        ASSERT_TRUE(config->GetCheckZFGJJSX() && config->GetCheckNJSX());
        ASSERT_EQ(config->GetCXGJJYXKC(), hintsOnly);
        ASSERT_EQ(config->GetCXNJYXKC(), hintsOnly);
    }

    // A wage record that passes the base checks: payee held, normal wages, income 10,000.00.
    ComPtr<TQWT_YKYJ_TaxItemGZXJ> newWage(const char* sdyf = "201903") {
        // The income month is the one part a caller chooses, since the accumulated caps grow with
        // it; KJYF stays April 2019 whatever is passed. Months that can't be read, such as "2019",
        // are taken as they are, which the cap tests use. The income of 10,000.00 is the bound
        // that the hints about too large deductions compare with.
        auto r = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(sdyf);
        r->SetKJYF("201904");
        r->SetSDXM("0101");
        r->SetSRE(money("10000"));
        r->SetNSRID("A0001");
        r->SetNsrItem(payee_.get());
        return r;
    }

    // One payee object serves the records of a test. It is made when the fixture is constructed,
    // thus before SetUp has looked at the environment.
    ComPtr<INsrItem> payee_ = NewPayee("A0001", "张三", "007");
    bool switched_ = false;
};

// ---- construction and derived values ----------------------------------------------------------

TEST_F(GzxjTest, DeductionObjectsAreOwnedAndPublishedAfterTheBaseProperties) {
    // No manager double is set up here, and the new record still holds its basic deduction of
    // 5,000 with TJJCFY off, before anything has been entered or calculated.
    auto r = newWage();
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    r->GetBQQTKC(other);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->GetTJJCFY());
    EXPECT_EQ(other->GetJCFY(), money("5000"));

    // The readers hand out the record's own objects: a change through one shows in the record.
    ComPtr<IQWT_YKYJ_BQZXFJKC> month, accumulated;
    r->GetBQZXFJKC(month);
    r->GetLJZXFJKC(accumulated);
    ASSERT_TRUE(month && accumulated);
    // The month's and the accumulated deductions share one interface type, so a mix-up would
    // compile. Two distinct pointers, and a value set through one that reads back under the
    // LJZXFJKC path, show that each reader gives the right object.
    EXPECT_NE(month.get(), accumulated.get());
    accumulated->SetZFZJZC(money("12.5"));
    EXPECT_EQ(prop(r.get(), "LJZXFJKC.ZFZJZC"), "12.50");

    // The record's own properties follow the inherited ones, so their positions start at the base
    // class's count. That count is asked for at run time: a property added to the base shifts
    // these eleven without breaking the test, while one added, removed or moved here has to be
    // repeated in the list.
    const int base = TQWT_YKYJ_TaxItem::classPropTable().count();
    const char* own[] = {"BQZXKC", "BQZXFJKC", "LJZXFJKC", "BQQTKC", "SYGS", "JNTS",
                         "JWTS",   "JNZF",     "JWZF",     "GZTS",   "SRZE"};
    ASSERT_EQ(r->GetPropCount(), base + static_cast<int>(std::size(own)));
    for (std::size_t i = 0; i < std::size(own); ++i) {
        std::string name;
        r->GetPropName(base + static_cast<int>(i), name);
        EXPECT_EQ(name, own[i]);
    }
    EXPECT_EQ(r->GetPropDataTypeByName("BQZXKC"), 10);  // object
    EXPECT_EQ(r->GetPropDataTypeByName("JNTS"), 3);     // Currency, half days allowed

    // Days and total income are derived when read, without a call of Calc: 10.5 + 20 gives 30.5
    // days, and 9,000 + 3,000.25 gives 12,000.25.
    r->SetJNTS(money("10.5"));
    r->SetJWTS(money("20"));
    r->SetJNZF(money("9000"));
    r->SetJWZF(money("3000.25"));
    EXPECT_EQ(r->GetGZTS(), money("30.5"));
    EXPECT_EQ(r->GetSRZE(), money("12000.25"));
    EXPECT_EQ(prop(r.get(), "SRZE"), "12000.25");
}

TEST_F(GzxjTest, TheBasicDeductionIsThereBeforeTheParameterRulesArrive) {
    // No rules downloaded yet: the dictionary's plain reading of the basic deduction is still 0.
    writeRules(false);
    // Removing the rules is followed by emptying the dictionary itself, and the zero reading is
    // asserted before a record is made. The 5,000 found below can then not have come from that
    // plain reading.
    auto dict = parameterDict();
    ASSERT_TRUE(dict);
    dict->Clear();
    ASSERT_TRUE(dict->GetYZSFYKCS().isZero());

    auto r = newWage();
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    r->GetBQQTKC(other);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetJCFY(), money("5000"));
    EXPECT_EQ(prop(r.get(), "BQQTKC.JCFY"), "5000.00");
    // With no deduction entered the total is the basic deduction alone, so a record made before
    // the rules arrive already counts it.
    EXPECT_EQ(r->GetKCJJCHJ(), money("5000"));
    // Refills the dictionary, which other tests in the process use as well, after the Clear above.
    dict->UpdateDict(1);
}

// Making a record asks the declaration manager for its month, and a RecordRun lets the records
// made within its scope share one such reading. The test follows the double's counter: one read
// for a lone record, one for the outer run, one for the nested run, and one more after both have
// ended, four in all.
TEST_F(GzxjTest, ARunOfRecordsReadsTheMonthsBasicDeductionOnceAndNoLonger) {
    ManagerDoubles doubles;
    // A missing deduction object yields zero, so it shows as a failed comparison with 5,000 and
    // not as a crash.
    auto jcfy = [](const ComPtr<TQWT_YKYJ_TaxItemGZXJ>& r) {
        ComPtr<IQWT_YKYJ_BQQTKC> other;
        r->GetBQQTKC(other);
        return other ? other->GetJCFY() : Currency();
    };
    // Reads are counted from here and not from zero, so whatever was read while the doubles were
    // set up doesn't matter.
    const int before = doubles.declare->sdyfReads;
    EXPECT_EQ(jcfy(newWage()), money("5000"));
    ASSERT_EQ(doubles.declare->sdyfReads, before + 1);  // a record alone asks for itself
    {
        // The run is tied to its scope. Opening it reads nothing; the first record made inside
        // does, and the two that follow reuse that answer.
        RecordRun run;
        EXPECT_EQ(doubles.declare->sdyfReads, before + 1);  // nothing read before a record is made
        for (int i = 0; i < 3; ++i) EXPECT_EQ(jcfy(newWage()), money("5000"));
        {
            RecordRun inner;  // a nested run reads for its own records
            EXPECT_EQ(jcfy(newWage()), money("5000"));
        }
        // The outer run's answer outlives the nested one: this record adds no read, so the counter
        // stands at three and not at four.
        EXPECT_EQ(jcfy(newWage()), money("5000"));
        EXPECT_EQ(doubles.declare->sdyfReads, before + 3);
    }
    // The run is over: the next record asks again, so that a month changed since counts.
    doubles.declare->sdyf = "201903";
    // The basic deduction is 5,000 for the changed month too, so the amount can't tell a new
    // reading from an old one. Only the counter on the next line does.
    EXPECT_EQ(jcfy(newWage()), money("5000"));
    EXPECT_EQ(doubles.declare->sdyfReads, before + 4);
}

// The entered accumulated amounts come to 9,000. If they were counted, the total would be
// 19,200.5001 instead of 10,200.5001. The additional deductions of the month itself do count.
TEST_F(GzxjTest, TotalDeductionsAddTheBasicDeductionButNotTheAccumulatedOnes) {
    auto r = newWage();
    for (auto [path, value] : std::vector<std::pair<const char*, const char*>>{
             {"BQZXKC.JBYLAOBXF", "800"}, {"BQZXKC.JBYLBXF", "200.0001"}, {"BQZXKC.SYBXF", "20"},
             {"BQZXKC.ZFGJJ", "1000"},    {"BQZXFJKC.ZNJYZC", "1000"},    {"BQZXFJKC.SYLRZC", "2000"},
             {"BQQTKC.NJ", "100"},        {"BQQTKC.SYJKBX", "50"},        {"BQQTKC.QT", "30.5"},
             {"LJZXFJKC.ZNJYZC", "3000"}, {"LJZXFJKC.SYLRZC", "6000"}})
        r->SetPropValueByName(path, value);
    // 180.50 other + 2,020.0001 special + 3,000 additional + 5,000 basic deduction.
    EXPECT_EQ(r->GetKCJJCHJ(), money("10200.5001"));
    // The getter keeps the four decimals that came in with 200.0001, while the text shows two. The
    // amount is therefore compared both ways.
    EXPECT_EQ(prop(r.get(), "KCJJCHJ"), "10200.50");
    EXPECT_EQ(prop(r.get(), "BQQTKC.BQQTKCHJ"), "180.50");
    // QTJE is the single QT amount of the other deductions and not their sum, which is 180.50
    // here.
    EXPECT_EQ(r->GetQTJE(), money("30.5"));
    EXPECT_EQ(prop(r.get(), "QTJE"), "30.50");
}

// ---- Calc -------------------------------------------------------------------------------------

TEST_F(GzxjTest, CalcApportionsTheIncomeByTheFormulaRule) {
    struct Case {
        const char* sygs;
        const char* jnts;
        const char* jwts;
        const char* jnzf;
        const char* jwzf;
        // The starting 123.45 is neither zero nor the result of any formula here, so "left as
        // entered" can be told from "computed as zero". With formula 2, 2 days of 3 and payments
        // of 50 and 50, the result is 2 x 100 / 3 = 66.67. Zero days give zero under the formulas
        // that divide by them, while formula 1 doesn't look at the days.
        const char* sre;  // expected; every record starts at 123.45
    } cases[] = {
        {"0", "10", "20", "9000", "3000", "3000"},     // A: 10 x 9,000 / 30
        {"4", "10", "20", "9000", "3000", "3000"},
        {"2", "10", "20", "9000", "3000", "4000"},     // B: 10 x 12,000 / 30
        {"6", "10", "20", "9000", "3000", "4000"},
        {"3", "10", "20", "9000", "3000", "10000"},    // C: (1 - 20/30 x 3,000/12,000) x 12,000
        {"5", "10", "20", "9000", "3000", "10000"},
        {"1", "10", "20", "9000", "3000", "9000"},     // D: the domestic payment
        {"0", "1", "2", "100", "0", "33.33"},          // rounded to the cent
        {"2", "2", "1", "50", "50", "66.67"},
        {"3", "1", "2", "0.01", "0.02", "0.02"},       // 0.03 x (1 - 2/3 x 2/3) = 0.0167
        {"1", "1", "2", "100.1234", "0", "100.1234"},  // D keeps every digit
        {"0", "0", "0", "9000", "3000", "0"},          // no working days
        {"2", "0", "0", "9000", "3000", "0"},
        {"3", "0", "0", "9000", "3000", "0"},
        {"1", "0", "0", "9000", "3000", "9000"},
        {"3", "10", "20", "0", "0", "0"},              // C without payments
        {"7", "10", "20", "9000", "3000", "123.45"},   // no rule: SRE stays
        {"8", "10", "20", "9000", "3000", "123.45"},
        {"", "10", "20", "9000", "3000", "123.45"},
        {"9", "10", "20", "9000", "3000", "123.45"},
    };
    for (const auto& c : cases) {
        auto r = newWage();
        r->SetSRE(money("123.45"));
        // The case is handed over whole, so its five fields from sygs to jwzf must keep these
        // names.
        setApportionment(*r, c);
        // The parameter text stands for an Excel import. The formulas apply under it just the
        // same, and formulas without a rule still leave the income alone.
        r->Calc("SAVETYPE=IMPORT_EXCEL;");
        EXPECT_EQ(r->GetSRE(), money(c.sre)) << "SYGS " << c.sygs << " days " << c.jnts << "/" << c.jwts;
    }
}

// ---- the caps of the accumulated deductions -------------------------------------------------

TEST_F(GzxjTest, AccumulatedCapsGrowWithTheMonth) {
    ComPtr<IZFZJDKJECodeDict> rents;
    GetCodeDictService()->GetZFZJDKJECodeDict(rents);
    ASSERT_TRUE(rents);
    // The rent cap is this amount times the number of the month, so the expected 4,500 for March
    // and 18,000 for December rest on it. If the city list changes, the test stops here with a
    // clear message and not with a row of wrong texts.
    ASSERT_EQ(rents->GetMaxDeductionAmount(), money("1500")) << "the largest city rent of the 2019 list";

    auto r = newWage("201903");
    // Each cap is a monthly amount times the month's number. March gives 3 x 1,500 rent, 3 x 1,000
    // loan interest and 3 x 2,000 elderly support.
    const auto caps = r->CalcLJZXFJKCCaps();
    EXPECT_EQ(caps.rent, money("4500"));
    EXPECT_EQ(caps.loanInterest, money("3000"));
    EXPECT_EQ(caps.elderlySupport, money("6000"));
    r->SetSDYF("2019xx");
    // A month that can't be read gives a cap of zero and not an exception. The case with month
    // "2019" below shows the effect: 0.01 is already above the cap, and the text names 【0】.
    EXPECT_EQ(r->CalcLJZXFJKCCaps().rent, Currency());

    struct Case {
        const char* sdyf;
        const char* path;
        const char* value;
        // The caps are inclusive and compared on the full amount: 6,000 passes and 6,000.0001
        // fails, although both would print alike with two decimals. The count starts again each
        // January, so elderly support drops from 12 x 2,000 = 24,000 in December 2022 to 1 x 3,000
        // in January 2023.
        std::vector<Entry> expected;
    } cases[] = {
        {"201903", "LJZXFJKC.ZFZJZC", "4500", {}},
        {"201903", "LJZXFJKC.ZFZJZC", "4500.01",
         {error("LJZXFJKC.ZFZJZC", "当前税款所属期，【住房租金支出】不能超过最大扣除额度【4500】元")}},
        {"201903", "LJZXFJKC.ZFDKLXZC", "3000", {}},
        {"201903", "LJZXFJKC.ZFDKLXZC", "3000.01",
         {error("LJZXFJKC.ZFDKLXZC", "当前税款所属期，【住房贷款利息支出】不能超过最大扣除额度【3000】元")}},
        {"201903", "LJZXFJKC.SYLRZC", "6000", {}},
        {"201903", "LJZXFJKC.SYLRZC", "6000.0001",
         {error("LJZXFJKC.SYLRZC", "当前税款所属期，【赡养老人支出】不能超过最大扣除额度【6000】元")}},
        {"201912", "LJZXFJKC.ZFZJZC", "18000", {}},
        {"2019", "LJZXFJKC.SYLRZC", "0.01",
         {error("LJZXFJKC.SYLRZC", "当前税款所属期，【赡养老人支出】不能超过最大扣除额度【0】元")}},
        // From income month 2023-01 the elderly-support standard is 3,000.00 a month.
        {"202212", "LJZXFJKC.SYLRZC", "24000", {}},
        {"202212", "LJZXFJKC.SYLRZC", "24000.01",
         {error("LJZXFJKC.SYLRZC", "当前税款所属期，【赡养老人支出】不能超过最大扣除额度【24000】元")}},
        {"202301", "LJZXFJKC.SYLRZC", "3000", {}},
        {"202301", "LJZXFJKC.SYLRZC", "3000.01",
         {error("LJZXFJKC.SYLRZC", "当前税款所属期，【赡养老人支出】不能超过最大扣除额度【3000】元")}},
        {"202602", "LJZXFJKC.SYLRZC", "6000", {}},
        {"202602", "LJZXFJKC.ZFDKLXZC", "2000.01",
         {error("LJZXFJKC.ZFDKLXZC", "当前税款所属期，【住房贷款利息支出】不能超过最大扣除额度【2000】元")}},
        // The caps hold only the three; other accumulated amounts have none.
        {"201901", "LJZXFJKC.ZNJYZC", "99999", {}},
    };
    for (const auto& c : cases) {
        // A new record for each case, because the month comes in through newWage and an amount
        // left from an earlier case would add entries of its own.
        auto w = newWage(c.sdyf);
        w->SetPropValueByName(c.path, c.value);
        EXPECT_EQ(w->Verify(""), c.expected.empty() ? 0 : -1) << c.path << " " << c.value;
        EXPECT_EQ(entries(w.get()), c.expected) << c.path << " " << c.value;
    }
}

// ---- the checks -------------------------------------------------------------------------------

TEST_F(GzxjTest, EachCheckAddsItsEntryWithItsText) {
    const char* tooBig = "10000000000000";  // just above 9,999,999,999,999.9999
    struct Case {
        const char* what;
        // Pairs of property path and text, applied in this order. Plain properties such as BZ,
        // SYGS and Tag go the same way as the nested amounts, so a case can set whatever Verify
        // looks at.
        std::vector<std::pair<const char*, const char*>> set;
        // The return value can't be worked out from the entry types. Hints usually give 1, but
        // going above the cap for health insurance or deferred pension gives -1 although its entry
        // is a hint. That is why each case states both.
        int result;
        // Entries stand in the order in which the checks run, not in which the values were set,
        // and one value can cause several. A medical amount of 10,000,000,000,000 breaks its own
        // range and also lifts the special deductions above the income of 10,000, so an error and
        // a hint are expected.
        std::vector<Entry> expected;
    } cases[] = {
        {"nothing entered", {}, 0, {}},
        {"medical too large", {{"BQZXKC.JBYLBXF", tooBig}}, -1,
         {error("BQZXKC.JBYLBXF", "项目[基本医疗保险费]数据超过了最大范围，请检查！"),
          hint("BQZXKC.BQZXKCHJ", "本期专项扣除一般不会大于本期收入，请注意核实。")}},
        {"medical negative", {{"BQZXKC.JBYLBXF", "-0.01"}}, -1,
         {error("BQZXKC.JBYLBXF", "项目[基本医疗保险费]不能小于零！")}},
        {"pension negative", {{"BQZXKC.JBYLAOBXF", "-1"}}, -1,
         {error("BQZXKC.JBYLAOBXF", "项目[基本养老保险费]不能小于零！")}},
        {"unemployment negative", {{"BQZXKC.SYBXF", "-1"}}, -1,
         {error("BQZXKC.SYBXF", "项目[失业保险费]不能小于零！")}},
        {"housing fund too large", {{"BQZXKC.ZFGJJ", tooBig}}, -1,
         {error("BQZXKC.ZFGJJ", "项目[住房公积金]数据超过了最大范围，请检查！"),
          hint("BQZXKC.BQZXKCHJ", "本期专项扣除一般不会大于本期收入，请注意核实。")}},
        {"housing fund negative", {{"BQZXKC.ZFGJJ", "-1"}}, -1,
         {error("BQZXKC.ZFGJJ", "项目[住房公积金]不能小于零！")}},
        {"special deductions above the income", {{"BQZXKC.JBYLAOBXF", "8000"}, {"BQZXKC.SYBXF", "2000.01"}}, 1,
         {hint("BQZXKC.BQZXKCHJ", "本期专项扣除一般不会大于本期收入，请注意核实。")}},
        {"loan interest and rent this month", {{"BQZXFJKC.ZFDKLXZC", "1000"}, {"BQZXFJKC.ZFZJZC", "1500"}}, -1,
         {error("BQZXFJKC.ZFDKLXZC", "住房贷款利息支出和租房租金支出不允许同时填写")}},
        {"accumulated amounts negative",
         {{"LJZXFJKC.ZNJYZC", "-1"},
          {"LJZXFJKC.DBYLZC", "-1"},
          {"LJZXFJKC.JXJYZC", "-1"},
          {"LJZXFJKC.SYLRZC", "-1"},
          {"LJZXFJKC.ZFDKLXZC", "-1"},
          {"LJZXFJKC.ZFZJZC", "-1"}},
         -1,
         {error("LJZXFJKC.ZNJYZC", "累计子女教育不能小于0"), error("LJZXFJKC.DBYLZC", "累计大病医疗不能小于0"),
          error("LJZXFJKC.JXJYZC", "累计继续教育不能小于0"), error("LJZXFJKC.SYLRZC", "累计赡养老人不能小于0"),
          error("LJZXFJKC.ZFDKLXZC", "累计住房贷款利息不能小于0"),
          error("LJZXFJKC.ZFZJZC", "累计住房租金不能小于0")}},
        {"accumulated loan interest and rent", {{"LJZXFJKC.ZFDKLXZC", "1000"}, {"LJZXFJKC.ZFZJZC", "1000"}}, -1,
         {error("LJZXFJKC.ZFDKLXZC", "纳税人不得同时享受住房贷款利息专项附加扣除和住房租金专项附加扣除")}},
        {"... the user changed the rent last",
         {{"LJZXFJKC.ZFDKLXZC", "1000"}, {"LJZXFJKC.ZFZJZC", "1000"}, {"Tag", "COL_USERCHANGE=LJZXFJKC.ZFZJZC;"}},
         -1,
         {error("LJZXFJKC.ZFZJZC", "已填写了住房贷款利息支出扣除额，不允许同时享受这两项扣除")}},
        {"... the user changed the loan interest last",
         {{"LJZXFJKC.ZFDKLXZC", "1000"}, {"LJZXFJKC.ZFZJZC", "1000"}, {"Tag", "COL_USERCHANGE=ljzxfjkc.zfdklxzc;"}},
         -1,
         {error("LJZXFJKC.ZFDKLXZC", "已填写了住房租金支出扣除额，不允许同时享受这两项扣除")}},
        {"annuity too large", {{"BQQTKC.NJ", tooBig}}, -1,
         {error("BQQTKC.NJ", "项目[年金]数据超过了最大范围，请检查！"),
          hint("BQQTKC.NJ", "企业（职业）年金一般不会大于本期收入，请注意核实。")}},
        {"annuity negative", {{"BQQTKC.NJ", "-1"}}, -1, {error("BQQTKC.NJ", "项目[年金]不能小于零！")}},
        {"annuity above the income", {{"BQQTKC.NJ", "10000.01"}}, 1,
         {hint("BQQTKC.NJ", "企业（职业）年金一般不会大于本期收入，请注意核实。")}},
        {"health insurance too large", {{"BQQTKC.SYJKBX", tooBig}}, -1,
         {error("BQQTKC.SYJKBX", "项目[商业健康保险费]数据超过了最大范围，请检查！")}},
        {"health insurance at its cap", {{"BQQTKC.SYJKBX", "200"}}, 0, {}},
        {"health insurance above its cap", {{"BQQTKC.SYJKBX", "200.01"}}, -1,
         {hint("BQQTKC.SYJKBX", "填写的[商业健康保险费]超过上限[200.00]元，请注意。")}},
        {"health insurance negative", {{"BQQTKC.SYJKBX", "-1"}}, -1,
         {error("BQQTKC.SYJKBX", "项目[商业健康保险费]不能小于零！")}},
        {"deferred pension too large", {{"BQQTKC.SYYLBX", tooBig}}, -1,
         {error("BQQTKC.SYYLBX", "项目[税延养老保险费]数据超过了最大范围，请检查！")}},
        {"deferred pension at its cap", {{"BQQTKC.SYYLBX", "1000"}}, 0, {}},
        {"deferred pension above its cap", {{"BQQTKC.SYYLBX", "1000.01"}}, -1,
         {hint("BQQTKC.SYYLBX", "税延养老保险费每月最多允许扣除1000.00元，您填写的值已超上限，请注意。")}},
        {"deferred pension negative", {{"BQQTKC.SYYLBX", "-1"}}, -1,
         {error("BQQTKC.SYYLBX", "项目[税延养老保险费]不能小于零！")}},
        {"basic deduction negative", {{"BQQTKC.JCFY", "-1"}}, -1,
         {error("BQQTKC.JCFY", "项目[减除费用]不能小于零！")}},
        {"other negative", {{"BQQTKC.QT", "-1"}}, -1, {error("BQQTKC.QT", "项目[其他]不能小于零！")}},
        {"other too large", {{"BQQTKC.QT", tooBig}, {"BZ", "捐赠"}}, -1,
         {error("BQQTKC.QT", "项目[其他]数据超过了最大范围，请检查！"),
          hint("BQQTKC.QT", "本期其他扣除的其他一般不会大于本期收入，请注意核实。")}},
        {"other above the income", {{"BQQTKC.QT", "10000.01"}, {"BZ", "捐赠"}}, 1,
         {hint("BQQTKC.QT", "本期其他扣除的其他一般不会大于本期收入，请注意核实。")}},
        {"other without a remark", {{"BQQTKC.QT", "10"}}, -1,
         {error("BZ", "根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。")}},
        {"deductible taxes", {{"BQQTKC.YXKCDSF", "0.01"}}, -1,
         {error("BQQTKC.YXKCDSF", "数据项[允许扣除的税费]不可填写。")}},
        {"business-development cost", {{"BQQTKC.ZYCB", "-0.01"}}, -1,
         {error("BQQTKC.ZYCB", "数据项[展业成本]不可填写。")}},
        {"half days", {{"SYGS", "0"}, {"JNTS", "2.5"}, {"JWTS", "0.5"}}, 0, {}},
        {"days no half-day multiple", {{"SYGS", "2"}, {"JNTS", "2.3"}, {"JWTS", "1.75"}}, -1,
         {error("JNTS", "项目[境内工作天数]只能为0.5的倍数，请检查！"),
          error("JWTS", "项目[境外工作天数]只能为0.5的倍数，请检查！")}},
        {"negative days and payments", {{"SYGS", "3"}, {"JNTS", "10"}, {"JWTS", "-2.3"}, {"JNZF", "-1"}, {"JWZF", "-1"}},
         -1,
         {error("JWTS", "项目[境外天数]必须大于等于0"), error("JNZF", "项目[境内支付]必须大于等于0"),
          error("JWZF", "项目[境外支付]必须大于等于0")}},
        {"no working days", {{"SYGS", "1"}}, -1,
         {error("JNTS", "项目[收入所属工作期间公历天数]必须大于0"),
          error("JWTS", "项目[收入所属工作期间公历天数]必须大于0"),
          error("SRE", "录入的明细中项目[收入所属工作期间公历天数]必须大于0")}},
        {"formula 7 checks no days", {{"SYGS", "7"}, {"JNTS", "-1.3"}}, 0, {}},
        {"formula 8 checks no days", {{"SYGS", "8"}, {"JNZF", "-1"}}, 0, {}},
        {"no formula checks no days", {{"JNTS", "-1"}}, 0, {}},
    };
    // Where loan interest and rent are both filled, the Tag decides which field gets the error:
    // the one the user changed last, with a text that names the other. The path in the Tag is
    // matched whatever its case, as the lower-case row shows, and the entry still carries the
    // usual spelling. Without a Tag the error falls on the loan interest.
    for (const auto& c : cases) {
        auto r = newWage();
        for (const auto& [path, value] : c.set) r->SetPropValueByName(path, value);
        EXPECT_EQ(r->Verify("5"), c.result) << c.what;
        // The whole list is compared, so an entry too many fails as surely as one missing. For
        // this reason the cases about a too large QT fill in BZ, which keeps the missing remark
        // out of the list.
        EXPECT_EQ(entries(r.get()), c.expected) << c.what;
    }
}

// An income of -1 is below even the deductions left at zero. The comparisons with the income
// therefore report them too: tax-free income, special deductions, annuity and other deductions
// each hold 0, which is more than -1. The base class's entries come first, the wage record's own
// after them.
TEST_F(GzxjTest, EntriesCarryTheRowAndFollowTheBaseChecks) {
    auto r = newWage();
    r->SetSRE(money("-1"));
    r->SetPropValueByName("BQQTKC.ZYCB", "1");
    // An empty row argument is written to the entries as RowId "-1", which the loop further down
    // checks for each of them.
    EXPECT_EQ(r->Verify(""), -1);
    const std::vector<Entry> expected = {error("SRE", "收入不能小于零，请检查。"),
                                         error("MSSD", "免税收入不能大于收入，请检查。"),
                                         hint("BQZXKC.BQZXKCHJ", "本期专项扣除一般不会大于本期收入，请注意核实。"),
                                         hint("BQQTKC.NJ", "企业（职业）年金一般不会大于本期收入，请注意核实。"),
                                         hint("BQQTKC.QT", "本期其他扣除的其他一般不会大于本期收入，请注意核实。"),
                                         error("BQQTKC.ZYCB", "数据项[展业成本]不可填写。")};
    EXPECT_EQ(entries(r.get()), expected);
    std::string text;
    r->GetErrorMsg(text);
    for (const auto& e : nlohmann::json::parse(text)) EXPECT_EQ(e["RowId"], "-1");

    // A second run starts afresh.
    r->SetSRE(money("10000"));
    r->SetPropValueByName("BQQTKC.ZYCB", "0");
    // Verify empties the list before it checks. Without that, the six entries of the first run
    // would still be there after the values were put right.
    EXPECT_EQ(r->Verify("8"), 0);
    EXPECT_TRUE(entries(r.get()).empty());
}

// Each of the three amounts is one cent above the income of 100, which gives three hints and no
// error. The result is then 1, and HasError stays false, so a caller can tell a warning from a
// record that has to be corrected.
TEST_F(GzxjTest, HintsAloneGiveOne) {
    auto r = newWage();
    r->SetSRE(money("100"));
    r->SetPropValueByName("BQZXKC.JBYLAOBXF", "100.01");
    r->SetPropValueByName("BQQTKC.NJ", "100.01");
    r->SetPropValueByName("BQQTKC.QT", "100.01");
    // Without a remark the filled QT would add an error on BZ and turn the result into -1.
    r->SetBZ("其他扣除");
    EXPECT_EQ(r->Verify("1"), 1);
    EXPECT_EQ(entries(r.get()).size(), 3u);
    EXPECT_FALSE(r->HasError());
}

TEST_F(GzxjTest, DeferredPensionCapComesFromTheScheduleManager) {
    ManagerDoubles doubles;
    // The cap of 800 lies below the 1,000 that holds without the doubles. The entered 800.01 would
    // pass under the usual cap, so the hint proves that the manager was asked, and its text has to
    // carry the manager's figure.
    doubles.syylbx->cap = money("800");
    auto r = newWage();
    r->SetPropValueByName("BQQTKC.SYYLBX", "800.01");
    EXPECT_EQ(r->Verify(""), -1);
    EXPECT_EQ(entries(r.get()),
              std::vector<Entry>{hint("BQQTKC.SYYLBX", "税延养老保险费每月最多允许扣除800.00元，您填写的值已超上限，请注意。")});
    EXPECT_TRUE(doubles.syylbx->lastFixed);
}

TEST_F(GzxjTest, AnnuityNeedsTheAgentsFiling) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    agent->SetNJBABZ(0);
    // With this call the annuity cap of 1,500.50 is held as an error. The 2,000 entered below
    // would bring a second entry if the missing filing did not end the annuity checks. It stays
    // under the income of 10,000, so no hint about the income mixes in.
    useSwitches(false);
    auto r = newWage();
    // Above the annuity cap as well: the cap check is skipped once the filing is missing.
    r->SetPropValueByName("BQQTKC.NJ", "2000");
    EXPECT_EQ(r->Verify(""), -1);
    EXPECT_EQ(entries(r.get()),
              std::vector<Entry>{error("BQQTKC.NJ",
                                       "系统未获取到本单位的年金申报资格，请到主管税务机关备案后重新获取税务局信息。")});
    // No annuity, no question of the filing.
    r->SetPropValueByName("BQQTKC.NJ", "0");
    EXPECT_EQ(r->Verify(""), 0);
}

// ---- the checks under the local caps of the configuration -----------------------------------

TEST_F(GzxjTest, HousingFundAndAnnuityCapsFollowTheConfiguration) {
    // The texts carry the cap rounded to the cent, and the comparison uses the rounded cap as
    // well. An amount of 2,345.68 passes although it is above 2,345.678, while 2,345.6801 doesn't.
    const char* fundHint = "您填写的公积金已超过本地可扣除上限2345.68元，请注意。";
    const char* fundError = "您填写的公积金已超过本地可扣除上限2345.68元，按政策规定只能按上限标准扣除，请修改。"
                            "并请确认填写的收入是否已包含单位缴纳公积金超过上限部分。";
    const char* annuityHint = "您填写的【年金】已超过本地缴存上限[1500.50]，请注意。";
    const char* annuityError = "您填写的【年金】已超过本地缴存上限[1500.50]，请修改。";
    struct Case {
        const char* what;
        bool hintsOnly;
        std::vector<std::pair<const char*, const char*>> set;
        int result;
        // The annuity hint gives way to an earlier error: with a negative unemployment insurance
        // the list holds that error alone, though the annuity is over its cap. After an earlier
        // hint it is still added, so both appear.
        std::vector<Entry> expected;
    } cases[] = {
        {"fund at the rounded cap", false, {{"BQZXKC.ZFGJJ", "2345.68"}}, 0, {}},
        {"fund above the cap, an error", false, {{"BQZXKC.ZFGJJ", "2345.6801"}}, -1, {error("BQZXKC.ZFGJJ", fundError)}},
        {"fund above the cap, a hint", true, {{"BQZXKC.ZFGJJ", "2345.69"}}, 1, {hint("BQZXKC.ZFGJJ", fundHint)}},
        {"annuity at the cap", false, {{"BQQTKC.NJ", "1500.50"}}, 0, {}},
        {"annuity above the cap, an error", false, {{"BQQTKC.NJ", "1500.51"}}, -1, {error("BQQTKC.NJ", annuityError)}},
        {"annuity above the cap, a hint", true, {{"BQQTKC.NJ", "1500.51"}}, 1, {hint("BQQTKC.NJ", annuityHint)}},
        {"annuity hint after an error", true, {{"BQZXKC.SYBXF", "-1"}, {"BQQTKC.NJ", "1500.51"}}, -1,
         {error("BQZXKC.SYBXF", "项目[失业保险费]不能小于零！")}},
        {"annuity hint after a hint", true, {{"BQZXKC.ZFGJJ", "2345.69"}, {"BQQTKC.NJ", "1500.51"}}, 1,
         {hint("BQZXKC.ZFGJJ", fundHint), hint("BQQTKC.NJ", annuityHint)}},
    };
    for (const auto& c : cases) {
        // Each case puts its own rules in place of the ones before, with no restoring in between;
        // TearDown does that once at the end.
        useSwitches(c.hintsOnly);
        auto r = newWage();
        for (const auto& [path, value] : c.set) r->SetPropValueByName(path, value);
        EXPECT_EQ(r->Verify(""), c.result) << c.what;
        EXPECT_EQ(entries(r.get()), c.expected) << c.what;
    }
}

// Each record breaks both caps, by 2,345.69 against 2,345.68 and by 1,500.51 against 1,500.50. The
// single entry expected therefore shows which switch was on, and that the two don't depend on each
// other.
TEST_F(GzxjTest, EachLocalCapHasItsOwnSwitch) {
    // The dictionary's caps stay 2,345.68 and 1,500.50; only the switches differ.
    struct Case {
        const char* what;
        const char* fundSwitch;
        const char* annuitySwitch;
        int result;
        std::vector<Entry> expected;
    } cases[] = {
        {"annuity checked, fund not", "0", "1500.50", -1,
         {error("BQQTKC.NJ", "您填写的【年金】已超过本地缴存上限[1500.50]，请修改。")}},
        {"fund checked, annuity not", "2345.678", "0", -1,
         {error("BQZXKC.ZFGJJ", "您填写的公积金已超过本地可扣除上限2345.68元，按政策规定只能按上限标准扣除，请修改。"
                                "并请确认填写的收入是否已包含单位缴纳公积金超过上限部分。")}},
    };
    for (const auto& c : cases) {
        // Rule 2 makes both breaches errors, so the results are -1 and the longer fund text with
        // its request to correct the amount applies.
        setSwitchRules(std::make_shared<SwitchRules>(money(c.fundSwitch), 2, money(c.annuitySwitch)));
        auto r = newWage();
        r->SetPropValueByName("BQZXKC.ZFGJJ", "2345.69");
        r->SetPropValueByName("BQQTKC.NJ", "1500.51");
        EXPECT_EQ(r->Verify(""), c.result) << c.what;
        EXPECT_EQ(entries(r.get()), c.expected) << c.what;
    }
}

// Here the configuration works as in the running program, without the fixture's SwitchRules. The
// caps come from the rules that SetUp wrote into the dictionary.
TEST_F(GzxjTest, TheAnnuityCapOfTheDictionaryTurnsItsCheckOn) {
    // The fixture's rules give 2019 an annuity cap of 1,500.50; no fund rule for the area.
    restoreSwitchRules();
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->GetCheckNJSX());
    auto r = newWage();
    r->SetPropValueByName("BQQTKC.NJ", "1500.51");
    // Whether a breach is a hint or an error isn't fixed by the test's rules, so the expected
    // result is taken from the configuration: 1 when it reports hints only, otherwise -1.
    EXPECT_EQ(r->Verify(""), config->GetCXNJYXKC() ? 1 : -1);
    // The configuration follows the dictionary without being set again: once the rules are gone,
    // the same object reports both checks as off. TearDown restores and removes a second time, so
    // both helpers have to accept being called when there is nothing left to undo.
    writeRules(false);
    EXPECT_FALSE(config->GetCheckNJSX()) << "no rule, no cap";
    EXPECT_FALSE(config->GetCheckZFGJJSX());
}

// Both amounts are far above the dictionary's caps, which are still present, yet with the switches
// off no entry appears. At 5,000 each they also stay below the income, so the general hints keep
// silent.
TEST_F(GzxjTest, WithoutTheSwitchesNoLocalCapIsHeld) {
    auto r = newWage();
    r->SetPropValueByName("BQZXKC.ZFGJJ", "5000");
    r->SetPropValueByName("BQQTKC.NJ", "5000");
    EXPECT_EQ(r->Verify(""), 0);
}

// ---- Reset and CopyFrom -------------------------------------------------------------------------

constexpr const char* kNestedPaths[] = {
    "BQZXKC.JBYLAOBXF", "BQZXKC.JBYLBXF",    "BQZXKC.SYBXF",    "BQZXKC.ZFGJJ",    "BQZXFJKC.ZNJYZC",
    "BQZXFJKC.DBYLZC",  "BQZXFJKC.JXJYZC",   "BQZXFJKC.SYLRZC", "BQZXFJKC.ZFDKLXZC", "BQZXFJKC.ZFZJZC",
    "LJZXFJKC.ZNJYZC",  "LJZXFJKC.DBYLZC",   "LJZXFJKC.JXJYZC", "LJZXFJKC.SYLRZC", "LJZXFJKC.ZFDKLXZC",
    "LJZXFJKC.ZFZJZC",  "BQQTKC.NJ",         "BQQTKC.SYJKBX",   "BQQTKC.SYYLBX",   "BQQTKC.QT",
    "BQQTKC.JCFY"};

// Gives each nested path its own amount: 11.01, 12.02, ...
void fillNested(IBusinessObject* r) {
    // The amount depends on the path's place in kNestedPaths: the first gets 11.01, the tenth
    // 20.10, the last 31.21. Distinct values reveal a copy that swaps two fields. The tests below
    // name some of them literally, such as 26.16 for the sixteenth, so reordering the list means
    // changing those figures.
    int n = 0;
    for (const char* path : kNestedPaths) {
        ++n;
        // The added zero keeps the cents equal to the counter for one digit. Without it the first
        // amount would be 11.1, which is ten cents and not one.
        r->SetPropValueByName(path, std::to_string(10 + n) + "." + (n < 10 ? "0" : "") + std::to_string(n));
    }
    // These two are outside kNestedPaths because they are treated differently: Reset clears them
    // as it does the others, but CopyFrom leaves them behind.
    r->SetPropValueByName("BQQTKC.YXKCDSF", "7");
    r->SetPropValueByName("BQQTKC.ZYCB", "8");
}

TEST_F(GzxjTest, ResetEmptiesTheDeductionsAndKeepsTheApportionmentData) {
    auto r = newWage();
    fillNested(r.get());
    r->SetSYGS("3");
    r->SetJNTS(money("10"));
    r->SetJWTS(money("20"));
    r->SetJNZF(money("9000"));
    r->SetJWZF(money("3000"));
    r->Reset();
    for (const char* path : kNestedPaths) {
        // The basic deduction is the one nested amount that Reset keeps, so it is left out of the
        // loop and checked below with its filled value, 31.21.
        if (std::string(path) == "BQQTKC.JCFY") continue;
        EXPECT_EQ(prop(r.get(), path), "0.00") << path;
    }
    EXPECT_EQ(prop(r.get(), "BQQTKC.YXKCDSF"), "0.00");
    EXPECT_EQ(prop(r.get(), "BQQTKC.ZYCB"), "0.00");
    EXPECT_EQ(prop(r.get(), "BQQTKC.JCFY"), "31.21");
    EXPECT_EQ(prop(r.get(), "BQQTKC.TJJCFY"), "0");
    EXPECT_EQ(r->GetSRE(), Currency());
    std::string sygs, sdxm;
    r->GetSYGS(sygs);
    r->GetSDXM(sdxm);
    EXPECT_EQ(sygs, "3");
    EXPECT_EQ(sdxm, "");
    // Both figures are derived from what was entered before the reset: 9,000 + 3,000 and 10 + 20.
    // They show that the days and payments survived along with SYGS, while the income and SDXM
    // were emptied.
    EXPECT_EQ(r->GetSRZE(), money("12000"));
    EXPECT_EQ(r->GetGZTS(), money("30"));
}

TEST_F(GzxjTest, CopyFromTakesTheTwentyOneNestedAmounts) {
    auto source = newWage();
    fillNested(source.get());
    source->SetSYGS("2");
    source->SetJNTS(money("10.5"));
    source->SetJWZF(money("3000"));
    source->SetBZ("备注");

    // The target starts with zero amounts and a basic deduction of 5,000. After the copy even that
    // has to be the source's 31.21.
    auto target = newWage();
    target->CopyFrom(source.get());
    for (const char* path : kNestedPaths) EXPECT_EQ(prop(target.get(), path), prop(source.get(), path)) << path;
    // Not among the copied values.
    EXPECT_EQ(prop(target.get(), "BQQTKC.YXKCDSF"), "0.00");
    EXPECT_EQ(prop(target.get(), "BQQTKC.ZYCB"), "0.00");
    // The base copy brings the simple values.
    std::string sygs, bz;
    target->GetSYGS(sygs);
    target->GetBZ(bz);
    EXPECT_EQ(sygs, "2");
    EXPECT_EQ(bz, "备注");
    EXPECT_EQ(target->GetJNTS(), money("10.5"));
    EXPECT_EQ(target->GetJWZF(), money("3000"));
    // The objects stay the target's own.
    ComPtr<IQWT_YKYJ_BQQTKC> mine, theirs;
    target->GetBQQTKC(mine);
    source->GetBQQTKC(theirs);
    // The copy takes values, not pointers. If both records shared one object, a later change in
    // the source would show in the target.
    EXPECT_NE(mine.get(), theirs.get());
}

// A source whose annuity reads as no amount.
class TBrokenSource : public TQWT_YKYJ_TaxItemGZXJ {
public:
    // Works because CopyFrom reads the nested values from its source by name, through this virtual
    // method and with the full dotted path. Other names go on to the real record, so the annuity
    // is the single value that can't be read.
    void GetPropValueByName(const std::string& name, std::string& out) override {
        if (name == "BQQTKC.NJ") out = "12,3x";
        else TQWT_YKYJ_TaxItemGZXJ::GetPropValueByName(name, out);
    }
};

// A failed copy isn't rolled back. The values are taken in the order of kNestedPaths: the
// sixteenth is already in the target when the annuity, the seventeenth, throws, and the eighteenth
// keeps its old zero. A caller that catches the exception holds a half-filled record.
TEST_F(GzxjTest, CopyFromStopsAtAValueThatIsNoAmount) {
    auto source = makeCom<TBrokenSource>();
    fillNested(source.get());
    auto target = newWage();
    EXPECT_THROW(target->CopyFrom(source.get()), std::invalid_argument);
    EXPECT_EQ(prop(target.get(), "LJZXFJKC.ZFZJZC"), "26.16");  // copied before the annuity
    EXPECT_EQ(prop(target.get(), "BQQTKC.SYJKBX"), "0.00");     // after it: untouched
}

// ---- additional-deduction parts made on first use ----------------------------------------------

constexpr const char* kAdditionalPaths[] = {
    "BQZXFJKC.ZNJYZC", "BQZXFJKC.DBYLZC",   "BQZXFJKC.JXJYZC", "BQZXFJKC.SYLRZC", "BQZXFJKC.ZFDKLXZC",
    "BQZXFJKC.ZFZJZC", "BQZXFJKC.BQZXFJKCHJ", "LJZXFJKC.ZNJYZC", "LJZXFJKC.DBYLZC", "LJZXFJKC.JXJYZC",
    "LJZXFJKC.SYLRZC", "LJZXFJKC.ZFDKLXZC", "LJZXFJKC.ZFZJZC", "LJZXFJKC.BQZXFJKCHJ"};

// What a record answers on its additional deductions and on what is derived from them, read
// through the parts' own interfaces, the parts the save reads, and by name.
std::string additionalReading(TQWT_YKYJ_TaxItemGZXJ* r) {
    // The total and the two parts for the save are read before the paths, because reading by name
    // may make the parts and the state without them would then be gone.
    std::string out = "KCJJCHJ " + r->GetKCJJCHJ().toString(2) + "; save " +
                      r->additionalPart().GetBQZXFJKCHJ().toString(2) + "/" +
                      r->accumulatedPart().GetZNJYZC().toString(2) + ";";
    for (const char* path : kAdditionalPaths) out += std::string(" ") + path + "=" + prop(r, path);
    return out;
}

// A record that never made its additional-deduction parts behaves as one whose parts were made
// and hold nothing, through every operation; one whose parts hold amounts keeps them where it
// should and loses them where it should.
TEST_F(GzxjTest, ARecordWithoutAdditionalPartsActsAsOneWithBlankParts) {
    auto unmade = [&] { return newWage(); };
    // Calling the two readers is what makes the parts. The local pointers go at once, but the
    // record keeps the empty parts, and that is the difference from unmade.
    auto blank = [&] {
        auto r = newWage();
        ComPtr<IQWT_YKYJ_BQZXFJKC> month, accumulated;
        r->GetBQZXFJKC(month);
        r->GetLJZXFJKC(accumulated);
        return r;
    };
    // The elderly support of 9,000 is an error as well, since the cap for March 2019 is 6,000.
    // Only the month's 100 + 50 enter the total of deductions.
    auto valued = [&] {
        auto r = newWage();
        r->SetPropValueByName("BQZXFJKC.ZFDKLXZC", "100");
        r->SetPropValueByName("BQZXFJKC.ZFZJZC", "50");  // with the loan interest: an error
        r->SetPropValueByName("LJZXFJKC.ZNJYZC", "-1");   // an error
        r->SetPropValueByName("LJZXFJKC.SYLRZC", "9000");
        return r;
    };
    const struct Case {
        const char* what;
        // Each operation returns what can be seen of its outcome as one text, so the same
        // comparison serves for results, entries and amounts.
        std::function<std::string(TQWT_YKYJ_TaxItemGZXJ*)> op;
        // True demands that the operation leave a bare record without parts, so checking or
        // calculating many records doesn't create parts nobody filled. False demands nothing
        // either way.
        bool keepsPartsUnmade;  // on a record without them
    } cases[] = {
        {"read", [](TQWT_YKYJ_TaxItemGZXJ* r) { return additionalReading(r); }, false},
        {"verify",
         [](TQWT_YKYJ_TaxItemGZXJ* r) {
             const int result = r->Verify("7");
             return std::to_string(result) + " " + describe(entries(r));
         },
         true},
        {"calc",
         [](TQWT_YKYJ_TaxItemGZXJ* r) {
             r->Calc("");
             return r->GetSRE().toString(2) + " " + r->GetKCJJCHJ().toString(2);
         },
         true},
        {"reset",
         [](TQWT_YKYJ_TaxItemGZXJ* r) {
             r->Reset();
             return additionalReading(r);
         },
         false},
        {"copied into a record holding amounts",
         [&](TQWT_YKYJ_TaxItemGZXJ* r) {
             // The receiving record already holds amounts. Copying from a record without parts has
             // to overwrite them with zeros; skipping the missing parts would leave the old
             // amounts standing.
             auto target = valued();
             target->CopyFrom(r);
             return additionalReading(target.get());
         },
         false},
        {"a record holding amounts copied into it",
         [&](TQWT_YKYJ_TaxItemGZXJ* r) {
             // The temporary record lives until the end of the statement, long enough for the
             // copy. The receiver has to make its parts here if it has none.
             r->CopyFrom(valued().get());
             return additionalReading(r);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept in a variable, unlike the blank record below, because it is asked about its parts
        // after the operation.
        auto without = unmade();
        const std::string got = c.op(without.get());
        EXPECT_EQ(got, c.op(blank().get()));
        if (c.keepsPartsUnmade) EXPECT_FALSE(without->hasAdditionalParts());
    }

    // The amounts: kept by a read and a copy from the record holding them, gone after a reset,
    // and the checks see them.
    auto r = valued();
    const std::string held = additionalReading(r.get());
    // Guards the comparisons above: if the reading couldn't tell filled parts from missing ones,
    // they would pass without proving anything.
    EXPECT_NE(held, additionalReading(unmade().get()));
    EXPECT_NE(held.find("KCJJCHJ 5150.00"), std::string::npos) << held;  // 5,000 basic + 150
    EXPECT_NE(held.find("LJZXFJKC.SYLRZC=9000.00"), std::string::npos) << held;
    auto copy = unmade();
    copy->CopyFrom(r.get());
    EXPECT_EQ(additionalReading(copy.get()), held);
    EXPECT_EQ(r->Verify("7"), -1);
    // Two entries are searched for rather than the whole list compared, since this record breaks
    // further rules, such as the cap on elderly support.
    const auto found = entries(r.get());
    EXPECT_NE(std::find(found.begin(), found.end(), error("BQZXFJKC.ZFDKLXZC", "住房贷款利息支出和租房租金支出不允许同时填写")),
              found.end())
        << describe(found);
    EXPECT_NE(std::find(found.begin(), found.end(), error("LJZXFJKC.ZNJYZC", "累计子女教育不能小于0")), found.end())
        << describe(found);
    r->Reset();
    EXPECT_EQ(additionalReading(r.get()), additionalReading(unmade().get()));

    // The blank a record without parts reads through the save's parts refuses writes.
    auto none = unmade();
    EXPECT_THROW(none->additionalPart().SetZNJYZC(money("1")), std::logic_error);
    // The refused write must not have made the parts on the way: the record is still without them
    // after the exception.
    EXPECT_FALSE(none->hasAdditionalParts());
    // A part handed out counts on its record, as the parts in its block do.
    ComPtr<IQWT_YKYJ_BQZXFJKC> kept;
    none->GetLJZXFJKC(kept);
    // Drops the test's own reference to the record while the part is still held. The write and the
    // sum that follow work only because the part keeps the record's memory alive.
    none = nullptr;
    kept->SetZFZJZC(money("3"));
    EXPECT_EQ(kept->GetBQZXFJKCHJ(), money("3"));
}

}  // namespace
}  // namespace qwt::wagetax::test
