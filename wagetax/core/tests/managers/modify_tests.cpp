// The whole-column edit of the base item manager: exact arithmetic per column type, refused
// operators, the zero divisor, what each record's check decides, the report, and records in
// memory left as they were when nothing is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/info/columns.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/taxitem_gzxj.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::RecordingProgressView;

namespace modify_cases {  // named: batched compilation puts other files beside this one

const char* const kAdd = "＋";
const char* const kSubtract = "－";
const char* const kMultiply = "×";
const char* const kDivide = "÷";

// A wage record whose check the test decides.
class ScriptedRecord : public TQWT_YKYJ_TaxItemGZXJ {
    QWT_CLASS_NAME(ScriptedRecord)
public:
    enum class Check { Clean, HintsAsFindings, HintsOnly, Error };
    Check check = Check::Clean;
    int calcCalls = 0;

    void Calc(const std::string&) override { ++calcCalls; }
    std::int32_t Verify(const std::string& rowId) override {
        SetErrorMsg("");
        switch (check) {
            case Check::Clean: return 0;
            case Check::HintsAsFindings:
                AddError("SRE", "收入偏高，\r\n请核对。", rowId, true, false);
                return -1;
            case Check::HintsOnly:
                AddError("SRE", "收入有变化，\r\n请确认。", rowId, true, true);
                return 1;
            case Check::Error:
                AddError("SRE", "收入超过上限。", rowId, false, false);
                AddError("BZ", "备注\r\n过长。", rowId, true, false);
                return -1;
        }
        return 0;
    }
};

// The wage test manager over scripted records, with a whole-number column "数据来源" (SJLY)
// beside the wage columns, recording the calls of the edit's hooks.
class ModifyManager : public TestWageManager {
public:
    ModifyManager() {
        ItemClass = [] { return ComPtr<IQWT_YKYJ_TaxItem>(makeCom<ScriptedRecord>().get()); };
    }
    std::int32_t DoInitColumnInfos() override {
        if (TestWageManager::DoInitColumnInfos() != 0) return -1;
        auto column = NewColumnOrLocal();
        column->SetCaption("数据来源");
        column->SetPropName("SJLY");
        column->SetColumnType(1);
        ColumnInfos->Add(column.get());
        return 0;
    }
    void DoBeforeModifyColumn(IQWT_YKYJ_TaxItem*, const std::string& prop) override { hooks.push_back("before " + prop); }
    void DoAfterModifyColumn(IQWT_YKYJ_TaxItem*, const std::string& prop) override { hooks.push_back("after " + prop); }

    std::vector<std::string> hooks;
};

class DeclaredMonth : public FakeDeclareManager {
public:
    bool IsDeclared() override { return true; }
};

std::string rule() { return std::string(51, '='); }

std::string head(const std::string& caption, int total, int kept) {
    return rule() + "\r\n正常工资薪金 修改[" + caption + "]信息\r\n" +
           Format("共处理[%d]条信息，其中成功编辑[%d]条。", total, kept) + "\r\n" + rule() + "\r\n";
}

std::string notice(const std::string& xm, const std::string& zzhm) {
    return "提示 姓名：" + xm + " 证件类型：居民身份证 证件号码：" + zzhm;
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class ModifyTest : public ItemManagerTest {
protected:
    void SetUp() override {
        ItemManagerTest::SetUp();
        modify_ = makeCom<ModifyManager>();
        manager_ = modify_;
    }

    // A record of the manager with an income, a name, a document and a change flag of 0.
    ComPtr<ScriptedRecord> scripted(const std::string& nsrid, const char* sre, const std::string& xm,
                                    ScriptedRecord::Check check = ScriptedRecord::Check::Clean) {
        auto r = record(nsrid, sre, xm);
        auto* own = r ? dynamic_cast<ScriptedRecord*>(r->GetObject()) : nullptr;
        if (!own) return nullptr;
        own->check = check;
        own->SetZZLX("201");
        own->SetZZHM("1101011990030700" + nsrid.substr(1));
        own->SetGXBZ(0);
        return ComPtr<ScriptedRecord>(own);
    }

    std::int32_t modify(std::initializer_list<IQWT_YKYJ_TaxItem*> records, const std::string& op,
                        const std::string& caption, const std::string& value, IProgressView* progress = nullptr) {
        return manager_->ModifyEntireColumn(list(records).get(), op, caption, value, progress);
    }

    // The record untouched by a run that stored nothing: its value, tag and change flag.
    void expectUntouched(ScriptedRecord* r, const char* sre, const std::string& tagBefore) {
        EXPECT_EQ(r->GetSRE(), money(sre));
        EXPECT_EQ(r->GetGXBZ(), 0);
        std::string tag;
        r->GetTag(tag);
        EXPECT_EQ(tag, tagBefore);
    }

    ComPtr<ModifyManager> modify_;
};

TEST_F(ModifyTest, OperatorsComputeExactlyByColumnType) {
    struct Case {
        const char* caption;
        const char* prop;
        const char* old;
        const char* op;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"本期收入", "SRE", "200", kAdd, "100.005", "300.005"},
        {"本期收入", "SRE", "333.3333", kMultiply, "3", "999.9999"},
        {"本期收入", "SRE", "10", kSubtract, "0.0001", "9.9999"},
        {"本期收入", "SRE", "2", kDivide, "3", "0.6667"},
        {"本期收入", "SRE", "5", kAdd, "abc", "5"},      // no amount adds 0
        {"本期收入", "SRE", "5", kDivide, "abc", "5"},   // and divides by 1
        {"本期收入", "SRE", "1", "=", "12.5", "12.5"},
        {"数据来源", "SJLY", "7", kDivide, "2", "3"},     // the remainder is dropped
        {"数据来源", "SJLY", "-7", kDivide, "2", "-3"},
        {"数据来源", "SJLY", "7", kDivide, "2.5", "7"},   // no whole number divides by 1
        {"数据来源", "SJLY", "6", kMultiply, "-4", "-24"},
        {"数据来源", "SJLY", "6", kSubtract, "x", "6"},
        {"数据来源", "SJLY", "1", "=", "9", "9"},
        {"备注", "BZ", "旧", "=", "新备注", "新备注"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.old) + " " + c.op + " " + c.value;
        auto r = scripted("P1", "0", "甲");
        r->SetPropValueByName(c.prop, c.old);
        ASSERT_EQ(modify({r.get()}, c.op, c.caption, c.value), 0) << label << ": " << error().second;
        EXPECT_EQ(error().first, kItemMgrReportFile) << label;
        std::string got;
        if (std::string(c.prop) == "SRE")
            got = r->GetSRE().toPlainString();
        else
            r->GetPropValueByName(c.prop, got);
        EXPECT_EQ(got, c.expected) << label;
        EXPECT_EQ(r->GetGXBZ(), 1) << label;
    }
}

// An operator the column does not take is refused for each record, and nothing is saved.
TEST_F(ModifyTest, RefusedOperatorsNameEachRecordAndSaveNothing) {
    struct Case {
        const char* caption;
        const char* op;
    };
    for (const Case& c : {Case{"备注", kAdd}, Case{"本期收入", "+"}, Case{"所得期间起", kMultiply}}) {
        auto a = scripted("P1", "10", "甲");
        auto b = scripted("P2", "20", "乙");
        std::string tagBefore;
        a->GetTag(tagBefore);
        EXPECT_EQ(modify({a.get(), b.get()}, c.op, c.caption, "2"), -1) << c.op;
        const std::string refused = Format("不支持的操作[%s]。", std::string(c.op));
        EXPECT_EQ(report(), head(c.caption, 2, 0) + "\r\n纳税人[甲]：" + refused + "\r\n纳税人[乙]：" + refused +
                                "\r\n没有可处理的数据！")
            << c.op;
        expectUntouched(a.get(), "10", tagBefore);
        expectUntouched(b.get(), "20", tagBefore);
        EXPECT_TRUE(modify_->hooks.empty());
    }
    EXPECT_EQ(sbcb_->saves, 0);
}

// The divisor is the same for every record: zero is refused before any record is touched.
TEST_F(ModifyTest, ZeroDivisorIsRefusedBeforeAnyRecordChanges) {
    struct Case {
        const char* caption;
        const char* value;
    };
    for (const Case& c : {Case{"本期收入", "0"}, Case{"本期收入", "0.00004"}, Case{"数据来源", "-0"}}) {
        auto a = scripted("P1", "10", "甲");
        auto b = scripted("P2", "20", "乙");
        std::string tagBefore;
        a->GetTag(tagBefore);
        EXPECT_EQ(modify({a.get(), b.get()}, kDivide, c.caption, c.value), -1) << c.value;
        EXPECT_EQ(error(), std::make_pair(2002040, std::string("除数不能为0。"))) << c.value;
        expectUntouched(a.get(), "10", tagBefore);
        expectUntouched(b.get(), "20", tagBefore);
    }
    EXPECT_TRUE(modify_->hooks.empty());
    EXPECT_EQ(sbcb_->saves, 0);
}

// Each record's check decides: clean and hint-only records are saved, a record with an error
// keeps the value it held to the last place and is not saved; the report names each finding once.
TEST_F(ModifyTest, ChecksDecideWhichRecordsAreSavedAndTheReportTellsWhy) {
    using Check = ScriptedRecord::Check;
    seed("P1", "100");
    seed("P2", "200");
    seed("P3", "300");
    seed("P4", "333.3333");
    auto clean = scripted("P1", "100", "甲");
    auto findings = scripted("P2", "200", "乙", Check::HintsAsFindings);
    auto hints = scripted("P3", "300", "丙", Check::HintsOnly);
    auto refused = scripted("P4", "333.3333", "丁", Check::Error);
    auto progress = makeCom<RecordingProgressView>();
    ASSERT_EQ(modify({clean.get(), findings.get(), hints.get(), refused.get()}, kAdd, "本期收入", "100",
                     progress.get()),
              0)
        << error().second;

    const std::string text = report();
    EXPECT_EQ(text, head("本期收入", 4, 3) +                                                        //
                        "\r\n" + notice("乙", "11010119900307002") + "\r\n收入偏高，请核对。\r\n" +      //
                        "\r\n" + notice("丙", "11010119900307003") + "\r\n收入有变化，\r\n请确认。\r\n" +  //
                        "\r\n" + notice("丁", "11010119900307004") + "\r\n收入超过上限。\r\n备注过长。\r\n" +
                        "\r\n" + ReportHeader("正常工资薪金") + "\r\n" + ReportFooter(3, 0, 3, 0));
    EXPECT_EQ(occurrences(text, "收入有变化"), 1);
    auto [code, path] = error();
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    EXPECT_EQ(clean->GetSRE(), money("200"));
    EXPECT_EQ(findings->GetSRE(), money("300"));
    EXPECT_EQ(hints->GetSRE(), money("400"));
    EXPECT_EQ(refused->GetSRE(), money("333.3333"));  // the stored value, not its two-place text
    for (auto* r : {clean.get(), findings.get(), hints.get()}) EXPECT_EQ(r->GetGXBZ(), 1);
    EXPECT_EQ(refused->GetGXBZ(), 0);
    for (auto* r : {clean.get(), findings.get(), hints.get(), refused.get()}) {
        EXPECT_FALSE(r->HasTagValue("COL_USERCHANGE"));
        EXPECT_EQ(tag(r, "COL_READONLY"), "BQQTKC.JCFY");
    }
    EXPECT_EQ(tag(refused.get(), "SAVERESULT"), "");
    const auto stored = rows("SELECT NSRID, CAST(round(SRE * 10000) AS INTEGER) AS S FROM QWT_YKYJ_GZXJB ORDER BY NSRID");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].at("S"), "2000000");
    EXPECT_EQ(stored[1].at("S"), "3000000");
    EXPECT_EQ(stored[2].at("S"), "4000000");
    EXPECT_EQ(stored[3].at("S"), "3333333");

    ASSERT_GE(progress->starts.size(), 2u);
    EXPECT_EQ(progress->starts[0].max, 4);
    EXPECT_EQ(progress->starts[0].caption, "进度");
    EXPECT_EQ(progress->starts[1].text, "正在保存修改, 请稍等");
    EXPECT_NE(std::find(progress->texts.begin(), progress->texts.end(), "正在修改整列[4/4], 请稍等"),
              progress->texts.end());
    EXPECT_TRUE(progress->balanced());
    EXPECT_GE(progress->messageCalls, 4);
}

// The basic deduction stays read-only after the edit of any other column, not after its own;
// labour, author's-remuneration and royalty records recalculate before the change.
TEST_F(ModifyTest, BasicDeductionOpenOnlyToItsOwnEditAndOwnCalculationRuns) {
    auto wage = scripted("P1", "10", "甲");
    auto labour = scripted("P2", "10", "乙");
    labour->SetSDXM("0400");
    ASSERT_EQ(modify({wage.get(), labour.get()}, "=", "基本减除费用", "5000"), 0) << error().second;
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    for (auto* r : {wage.get(), labour.get()}) {
        EXPECT_FALSE(r->HasTagValue("COL_READONLY"));
        r->GetBQQTKC(other);
        EXPECT_EQ(other->GetJCFY(), money("5000"));
    }
    EXPECT_EQ(wage->calcCalls, 0);
    EXPECT_EQ(labour->calcCalls, 1);
    EXPECT_EQ(modify_->hooks, (std::vector<std::string>{"before BQQTKC.JCFY", "after BQQTKC.JCFY",
                                                         "before BQQTKC.JCFY", "after BQQTKC.JCFY"}));
}

TEST_F(ModifyTest, RefusalsBeforeTheEdit) {
    auto a = scripted("P1", "10", "甲");
    EXPECT_EQ(modify({a.get()}, "=", "不存在的列", "1"), -1);
    EXPECT_EQ(error(), std::make_pair(2002041, std::string("列[不存在的列]不存在，请检查。")));

    EXPECT_EQ(manager_->ModifyEntireColumn(list({}).get(), "=", "本期收入", "1", nullptr), 6);
    EXPECT_EQ(error(), std::make_pair(1, std::string("没有可处理的数据！")));
    EXPECT_EQ(manager_->ModifyEntireColumn(nullptr, "=", "本期收入", "1", nullptr), 6);

    auto declared = makeCom<DeclaredMonth>();
    SetManagerConstructor(YkyjManagerKind::Declare, handOut(declared));
    ReleaseCategoryManagers();
    EXPECT_EQ(modify({a.get()}, "=", "本期收入", "1"), -1);
    EXPECT_EQ(error(), std::make_pair(2002004, std::string("发放月份[201901]的数据已经正常申报，不能再重新生成数据！")));
    EXPECT_EQ(a->GetSRE(), money("10"));
    EXPECT_EQ(sbcb_->saves, 0);
}

// A run that stores nothing leaves every record in memory as it was: after a failure halfway
// through the list, and after a save that fails as a whole. A record whose own statement fails
// keeps its stored value while the others are saved.
TEST_F(ModifyTest, RecordsGoBackWhenTheirChangeIsNotStored) {
    seed("P1", "10");
    seed("P2", "20");
    auto first = scripted("P1", "10", "甲");
    auto huge = scripted("P2", "900000000000000", "乙");
    std::string tagBefore;
    first->GetTag(tagBefore);
    EXPECT_EQ(modify({first.get(), huge.get()}, kMultiply, "本期收入", "100"), -1);
    auto [code, text] = error();
    EXPECT_EQ(code, kItemMgrCaught);
    EXPECT_NE(text.find("计算结果超出数值范围。"), std::string::npos) << text;
    expectUntouched(first.get(), "10", tagBefore);
    EXPECT_EQ(huge->GetSRE(), money("900000000000000"));
    EXPECT_EQ(sbcb_->saves, 0);

    sbcb_->saveResult = -1;
    EXPECT_EQ(modify({first.get()}, kAdd, "本期收入", "1"), -1);
    EXPECT_NE(report().find("数据保存出错。"), std::string::npos);
    expectUntouched(first.get(), "10", tagBefore);
    EXPECT_EQ(scalar("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID='P1'"), 10);

    // The test manager's statement refuses a negative income.
    sbcb_->saveResult = 0;
    auto second = scripted("P2", "20", "乙");
    ASSERT_EQ(modify({first.get(), second.get()}, kSubtract, "本期收入", "15"), 0) << error().second;
    EXPECT_NE(report().find("\r\n纳税人[甲]：收入额不能为负数。"), std::string::npos);
    EXPECT_EQ(first->GetSRE(), money("10"));
    EXPECT_EQ(first->GetGXBZ(), 0);
    EXPECT_EQ(second->GetSRE(), money("5"));
    EXPECT_EQ(scalar("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID='P2'"), 5);
}

}  // namespace modify_cases
}  // namespace qwt::wagetax::test
