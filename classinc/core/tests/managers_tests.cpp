// The classified-income item managers: the four families' names, codes and tables, saving with
// the save filter and the month totals, the refusal of a key-less column set, the cell texts and
// conversions, the whole-column edit, the payee update, both spreadsheet imports, and the category
// configuration with the library's service table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "classinc/core/category/category_manager.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/managers/families.h"
#include "classinc/core/tests/support/cienv.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "nonres/core/tests/support/fjmmapping.h"
#include "platform/hostsvc/excel/workbook.h"

namespace qwt::classinc::test {
namespace flsd_managers {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using nonres::test::NewMapping;
using Sheet = std::vector<std::vector<std::string>>;

// The document type code used for every payee here. UpdateNsrInfo looks a payee up by this code,
// an underscore and the identity number, so payee() and record() have to share it.
constexpr const char* kIdCard = "201";


ComPtr<IQWT_FLSD_TaxItemManager> manager(FLSDManager kind) {
    return GetFLSDManager(kind).as<IQWT_FLSD_TaxItemManager>();
}

// Reads the manager's last error, so call it directly after the call that failed. When the error
// code is 2 the text is the path of a report file, not a message; reportText() handles that case.
std::string errorOf(IQWT_FLSD_TaxItemManager* m) {
    ComPtr<IErrorInfo> e;
    m->GetErrorInfo(e);
    std::string text;
    e->GetErrorMsg(text);
    return text;
}

std::int32_t codeOf(IQWT_FLSD_TaxItemManager* m) {
    ComPtr<IErrorInfo> e;
    m->GetErrorInfo(e);
    return e->GetErrorCode();
}

// Gives each test empty income tables, three known payees and an initialised interest manager. The
// payee register belongs to the shared environment and outlives a test, so whatever is added to it
// is recorded in added_ and taken out again in TearDown.
class FLSDManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_CIENV();
        ASSERT_TRUE(RegisterFLSDServices());
        EnsureClassincSchema(TestEnv::get().db().get());
        // The tables are emptied before the test as well as after it, so rows left by a run that
        // broke off cannot change totals or counts.
        run("DELETE FROM QWT_FLSD_MXB", {});
        run("DELETE FROM QWT_FLSD_SBZB", {});
        auto register_ = TestEnv::get().payees();
        // The register is shared between tests, so it is initialised once and later tests reuse
        // it.
        if (!register_->IsInitialized()) register_->Init("", 0);
        // Payees are added to and removed from this list directly. It has to be fetched before the
        // first payee() call, which writes into it.
        register_->GetNsrItems(loaded_);
        for (const char* id : {"A", "B", "C"}) payee(id);
        lgh_ = manager(FLSDManager::LGH);
        ASSERT_TRUE(lgh_);
        // The filter is off by default here so that an INSERT is stored as an insert; the tests
        // that need the filter switch it on themselves. Reset drops totals cached earlier, and
        // Init loads the column definitions again.
        lgh_->SetUseSaveFilter(false);
        lgh_->Reset();
        ASSERT_EQ(lgh_->Init(), 0) << errorOf(lgh_.get());
    }
    void TearDown() override {
        // googletest calls TearDown even when SetUp ended early. Without the environment there is
        // no database to clean and loaded_ was never filled.
        if (!TestEnv::get().ok()) return;
        for (const auto& id : added_)
            if (const int at = loaded_->IndexOfNSRID(id); at >= 0) loaded_->Delete(at);
        run("DELETE FROM QWT_FLSD_MXB", {});
        run("DELETE FROM QWT_FLSD_SBZB", {});
    }
    // Values go to the placeholders of the statement in order. The return type must stay void
    // because ASSERT_TRUE leaves the function with a plain return.
    static void run(const std::string& sql, const BoundValues& values) {
        ComPtr<IDBCommand> command;
        TestEnv::get().db()->NewCommand(0, command);
        std::string reason;
        ASSERT_TRUE(ExecCommand(command.get(), sql, values, reason)) << reason;
    }
    // Builds an 18-digit number from 14 fixed digits and 1000 plus the character code of the first
    // letter: "A" is 65, which gives 110101199003071065. Ids that begin with the same letter would
    // get the same number.
    static std::string number(const std::string& id) { return "11010119900307" + std::to_string(1000 + id[0]); }
    // Registers the payee as "CI_" plus the id, named 人员 plus the id. An entry already there under
    // that id is deleted first, so the list never holds the payee twice through this method.
    void payee(const std::string& id) {
        auto p = NewPayee("CI_" + id, "人员" + id, "", kIdCard, number(id));
        p->SetNSRZT(0);
        if (const int at = loaded_->IndexOfNSRID("CI_" + id); at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back("CI_" + id);
    }
    // A calculated interest record of the payee (0707, savings interest).
    ComPtr<IQWT_FLSD_TaxItem> record(const std::string& id, const char* sre) {
        // The steps depend on each other: the item code and the payee go in first, then the
        // income, and CalcTax works on what is set by then. At the 20% these tests expect, an
        // income of 1000 gives a tax of 200. EXPECT is used because a function that returns a
        // value cannot contain ASSERT.
        ComPtr<IQWT_FLSD_TaxItem> r;
        EXPECT_EQ(lgh_->NewTaxItem(r), 0) << errorOf(lgh_.get());
        r->SetSDXM(ItemCode(&ISDXMCodeDict::Get0707DM));
        EXPECT_EQ(lgh_->UpdateNsrInfo(std::string(kIdCard) + "_" + number(id), r.get(), false, 0, -1), 0)
            << errorOf(lgh_.get());
        r->SetSRE(money(sre));
        EXPECT_EQ(r->CalcTax(""), 0);
        return r;
    }
    std::int32_t save(IQWT_FLSD_TaxItems* items, const char* type) {
        // The save type travels as text in the form NAME=value; so "INSERT" becomes
        // "SAVETYPE=INSERT;".
        std::string params = std::string("SAVETYPE=") + type + ";";
        return lgh_->SaveObjects(items, params, nullptr);
    }
    // The records keep the order in which they are passed, which the tests rely on when they fetch
    // one by index.
    ComPtr<IQWT_FLSD_TaxItems> list(std::initializer_list<ComPtr<IQWT_FLSD_TaxItem>> records) {
        ComPtr<IQWT_FLSD_TaxItems> items;
        lgh_->NewTaxItems(items);
        for (const auto& r : records) items->AddTaxItem(r.get());
        return items;
    }
    // Returns one "NSRID=value" text per stored row, such as "CI_A=1000", sorted by payee so that
    // comparisons do not depend on insertion order. The column is spliced into the statement and
    // then used as the key into the result row, so it must be a bare column name.
    static std::vector<std::string> stored(const std::string& column) {
        std::vector<std::string> out;
        for (auto& row : testsupport::QueryRows(TestEnv::get().db().get(),
                                                  "SELECT NSRID, " + column + " FROM QWT_FLSD_MXB ORDER BY NSRID"))
            out.push_back(row.at("NSRID") + "=" + row.at(column));
        return out;
    }
    // For calls that end with a report: error code 2 says that the error text is a file path, and
    // the content of that file is returned. It must follow the reporting call directly, before
    // another call replaces the error.
    std::string reportText() {
        ComPtr<IErrorInfo> e;
        lgh_->GetErrorInfo(e);
        EXPECT_EQ(e->GetErrorCode(), 2);
        std::string file;
        e->GetErrorMsg(file);
        return LoadFileToString(file);
    }

    // Must stay declared before dir_, which is initialised from it; members are built in
    // declaration order.
    qwt::test::TempFolder tmp_{"qwt_flsd_"};
    fs::path dir_ = tmp_.path();
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    ComPtr<IQWT_FLSD_TaxItemManager> lgh_;
};

TEST_F(FLSDManagerTest, FamiliesNameTheirItemsCodesAndTables) {
    struct Case {
        FLSDManager kind;
        const char* sdxm;
        // The codes are quoted and separated by commas, the form an SQL IN list takes. The order
        // is compared too: in the interest family 0709 comes last, after 0799.
        const char* list;
        std::int32_t count;
        const char* name;
        const char* fullName;
    } cases[] = {
        {FLSDManager::LGH, "0701", "'0701','0702','0703','0704','0705','0706','0707','0708','0799','0709'", 10,
         "利息股息红利所得", "利息、股息、红利所得"},
        {FLSDManager::CCZL, "0899", "'0801','0899'", 2, "财产租赁所得", "财产租赁所得"},
        {FLSDManager::ORSD, "1001", "'1001','1002','1003','1004','1005','1006','1008','1099'", 8, "偶然所得",
         "偶然所得"},
        {FLSDManager::CCZRSD, "0904", "'0904','0905','0999'", 3, "财产转让所得", "财产转让所得"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdxm);
        auto m = manager(c.kind);
        ASSERT_TRUE(m);
        // The code list is read through the implementation class. The plain pointer borrows the
        // object, which m keeps alive for the rest of the loop body.
        auto* base = dynamic_cast<TQWT_FLSD_TaxItemManager*>(m.get());
        ASSERT_TRUE(base);
        std::string text;
        m->GetSDXM(text);
        EXPECT_EQ(text, c.sdxm);
        std::string list;
        EXPECT_EQ(base->GetSDXMList(list), c.count);
        EXPECT_EQ(list, c.list);
        m->GetSDXMName(text);
        EXPECT_EQ(text, c.name);
        m->GetSDXMFullName(text);
        EXPECT_EQ(text, c.fullName);
        // All four families expect the same two tables, so it is the item code and not the table
        // that tells their rows apart.
        m->GetTableName(text);
        EXPECT_EQ(text, "QWT_FLSD_MXB");
        m->GetBGTableName(text);
        EXPECT_EQ(text, "QWT_FLSD_MXBBG");
    }
    // Property transfer also takes the house transfer it does not list.
    auto* cczrsd = dynamic_cast<TQWT_FLSD_TaxItemManager*>(manager(FLSDManager::CCZRSD).get());
    EXPECT_TRUE(cczrsd->IsOwnSDXM("0902"));
    EXPECT_FALSE(cczrsd->IsOwnSDXM("0701"));
}

// Follows the same rows through three ways of reading them: the cached totals, a plain list and
// the manager's own list. The cache has to be filled before the direct UPDATE, or the stale value
// could not be observed.
TEST_F(FLSDManagerTest, SaveLoadAndCachedTotals) {
    auto items = list({record("A", "1000"), record("B", "500")});
    ASSERT_EQ(save(items.get(), "INSERT"), 0) << errorOf(lgh_.get());
    EXPECT_EQ(stored("SREHS"), (std::vector<std::string>{"CI_A=1000", "CI_B=500"}));
    // This first reading adds 1000 and 500 and fills the cache. The tax below is 200 plus 100.
    EXPECT_EQ(lgh_->GetSRE(), money("1500"));
    EXPECT_EQ(lgh_->GetRS(), 2);
    EXPECT_EQ(lgh_->GetYBTSE(), money("300"));
    // A row written behind the manager's back is not seen until the totals are stale again.
    run("UPDATE QWT_FLSD_MXB SET SREHS = 2000 WHERE NSRID = 'CI_A'", {});
    EXPECT_EQ(lgh_->GetSRE(), money("1500"));
    // Reset marks the totals stale, so the next reading goes to the table: 2000 plus 500 is 2500.
    lgh_->Reset();
    EXPECT_EQ(lgh_->GetSRE(), money("2500"));

    // Loaded whole into a plain list, and page by page into the manager's own list.
    ComPtr<IQWT_FLSD_TaxItems> loaded;
    lgh_->NewTaxItems(loaded);
    ASSERT_EQ(lgh_->LoadObjects(loaded, true, true, nullptr, nullptr, nullptr), 0) << errorOf(lgh_.get());
    ASSERT_EQ(loaded->GetCount(), 2);
    std::string xm;
    ComPtr<IQWT_FLSD_TaxItem> first;
    loaded->GetTaxItem(0, first);
    first->GetXM(xm);
    EXPECT_EQ(xm, "人员A");
    ComPtr<IQWT_FLSD_TaxItems> paged;
    // The list comes from the manager here, while NewTaxItems above made a separate one. The page
    // must also carry the total of the changed rows.
    lgh_->GetAllTaxItems(paged);
    ASSERT_EQ(lgh_->LoadObjects(paged, true, false, nullptr, nullptr, nullptr), 0) << errorOf(lgh_.get());
    EXPECT_EQ(paged->GetCount(), 2);
    EXPECT_EQ(paged->GetTotalSREHS(), money("2500"));

    // A searched name reaches SQL bound: a quote is a character of the name, not of the statement.
    ComPtr<IQWT_FLSD_TaxQueryCondition> condition;
    lgh_->NewQueryCondition(0, condition);
    condition->SetXM("O'Brien");
    // The list still holds two records from the load above, so a count of zero also shows that a
    // load replaces the content and does not append to it.
    ASSERT_EQ(lgh_->LoadObjects(loaded, true, false, condition.get(), nullptr, nullptr), 0) << errorOf(lgh_.get());
    EXPECT_EQ(loaded->GetCount(), 0);
}

// With the filter on, the save type alone does not decide what happens to a record. The second
// INSERT holds one payee already stored and one new: A's row goes from 1000 to 700 and B gets a
// new row, so two rows remain and not three.
TEST_F(FLSDManagerTest, SaveFilterTurnsAStoredPayeesInsertIntoAnUpdateOfItsRow) {
    lgh_->SetUseSaveFilter(true);
    auto first = list({record("A", "1000")});
    ASSERT_EQ(save(first.get(), "INSERT"), 0) << errorOf(lgh_.get());
    auto again = list({record("A", "700"), record("B", "100")});
    ASSERT_EQ(save(again.get(), "INSERT"), 0) << errorOf(lgh_.get());
    EXPECT_EQ(stored("SREHS"), (std::vector<std::string>{"CI_A=700", "CI_B=100"}));
    // Switches the filter off for later users of the manager. SetUp does the same, which covers
    // the case where an ASSERT above leaves the test early.
    lgh_->SetUseSaveFilter(false);
}

TEST_F(FLSDManagerTest, AColumnSetWithoutKeyRefusesUpdateAndDeleteAndChangesNothing) {
    auto items = list({record("A", "1000")});
    ASSERT_EQ(save(items.get(), "INSERT"), 0);
    ComPtr<IColumnInfos> columns;
    lgh_->GetColumnInfos(columns);
    // GetColumnInfos hands out the columns the manager itself works with, so clearing the flags
    // here changes its next save. That is also why Init has to run again at the end.
    for (int i = 0; i < columns->GetCount(); ++i) {
        ComPtr<IColumnInfo> column;
        columns->GetColumn(i, column);
        column->SetFieldKey(false);
    }
    for (const char* type : {"UPDATE", "DELETE"}) {
        SCOPED_TRACE(type);
        // Without a key column nothing could limit the statement to one row, so the save must fail
        // before it touches the table. The stored row is compared after each attempt to prove
        // that.
        EXPECT_EQ(save(items.get(), type), -1);
        EXPECT_NE(errorOf(lgh_.get()).find("没有主键字段"), std::string::npos) << errorOf(lgh_.get());
        EXPECT_EQ(stored("SREHS"), (std::vector<std::string>{"CI_A=1000"}));
    }
    ASSERT_EQ(lgh_->Init(), 0);  // the column file again
}

TEST_F(FLSDManagerTest, CellTextsAndTheirConversions) {
    auto r = record("A", "1000");
    // Each case gives a display text for one property and either the value it must be stored as or
    // the message it must be refused with. Month counts above 12 share one value: both "12个月以上"
    // and "20个月" are stored as 13, while a text without a number becomes 0.
    struct In {
        const char* prop;
        const char* text;
        const char* stored;  // nullptr: refused with the message
        const char* message;
    } inputs[] = {
        {"SDYF", "2024年05月", "202405", nullptr},
        {"SDYF", "202406", "202406", nullptr},
        {"SDYF", "2024-05", nullptr, "[2024-05]不是正确的月份数据格式。"},
        {"CGYFS", "12个月以上", "13", nullptr},
        {"CGYFS", "20个月", "13", nullptr},
        {"CGYFS", "abc", "0", nullptr},
        {"ZZLX", "不存在的证件", nullptr, "[不存在的证件]为不支持的证件类型。"},
        {"GJ", "中国", "156", nullptr},  // the short name the list shows reads back
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(std::string(in.prop) + " " + in.text);
        if (!in.stored) {
            // A refused text is reported by an exception and not by a return code. ADD_FAILURE
            // catches the opposite case, in which the call returns normally.
            try {
                lgh_->SetDisplayValueByProp(r.get(), in.prop, in.text);
                ADD_FAILURE() << "accepted";
            } catch (const std::exception& e) {
                EXPECT_EQ(std::string(e.what()), in.message);
            }
            continue;
        }
        lgh_->SetDisplayValueByProp(r.get(), in.prop, in.text);
        EXPECT_EQ(textOf(r.get(), in.prop), in.stored);
    }
    // From here the conversion runs the other way, from stored value to cell text. The values are
    // set past the display conversion, so an error in one direction cannot hide an error in the
    // other.
    r->SetSDYF("201901");
    r->SetPropValueByName("CGYFS", "12");
    std::string shown;
    lgh_->GetDisplayValueByProp(r.get(), "SDYF", shown);
    EXPECT_EQ(shown, "2019年01月");
    lgh_->GetDisplayValueByProp(r.get(), "CGYFS", shown);
    EXPECT_EQ(shown, "12个月");
    // Zero stands for no month count and shows as an empty cell, not as "0个月".
    r->SetPropValueByName("CGYFS", "0");
    lgh_->GetDisplayValueByProp(r.get(), "CGYFS", shown);
    EXPECT_EQ(shown, "");
    lgh_->GetDisplayValueByProp(r.get(), "NCXYS", shown);
    EXPECT_EQ(shown, "否");
    // The nationality as the staff register names it, not the country's full name.
    r->SetPropValueByName("GJ", "156");
    lgh_->GetDisplayValueByProp(r.get(), "GJ", shown);
    EXPECT_EQ(shown, "中国");
    ComPtr<IColumnInfos> columns;
    lgh_->GetColumnInfos(columns);
    // The index is one past the last column. The call must clear the text, which still holds "中国"
    // from the step before, and must not fail.
    lgh_->GetDisplayValue(r.get(), columns->GetCount(), shown);
    EXPECT_EQ(shown, "");
}

// A column is named by its caption and the operator by its full-width sign. The edit changes the
// records in the list and writes them to the table itself, so no save call follows it.
TEST_F(FLSDManagerTest, WholeColumnEditsTakeFullWidthSignsAndRefuseRecordByRecord) {
    auto items = list({record("A", "1000"), record("B", "500")});
    ASSERT_EQ(save(items.get(), "INSERT"), 0);
    // Adds 100 to both incomes, giving 1100 and 600; the multiplication below doubles these to
    // 2200 and 1200.
    ASSERT_EQ(lgh_->ModifyEntireColumn(items.get(), "＋", "收入", "100", nullptr), 0) << errorOf(lgh_.get());
    EXPECT_EQ(stored("SRE"), (std::vector<std::string>{"CI_A=1100", "CI_B=600"}));
    EXPECT_EQ(lgh_->ModifyEntireColumn(items.get(), "×", "收入", "2", nullptr), 0);
    EXPECT_EQ(stored("SRE"), (std::vector<std::string>{"CI_A=2200", "CI_B=1200"}));

    // The ASCII sign is no operator, and a zero divisor refuses each record alone: nothing changes.
    struct Refused {
        const char* op;
        const char* operand;
        const char* message;
    } refused[] = {{"+", "100", "不支持的操作[+]。"}, {"÷", "0", "除数不能为0。"}};
    // Both cases fail for each record separately: the call returns -1, and the report names each
    // payee with the reason and counts no successful edit.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(lgh_->ModifyEntireColumn(items.get(), c.op, "收入", c.operand, nullptr), -1);
        const std::string report = reportText();
        EXPECT_NE(report.find(std::string("纳税人[人员A]：") + c.message), std::string::npos) << report;
        EXPECT_NE(report.find(std::string("纳税人[人员B]：") + c.message), std::string::npos) << report;
        EXPECT_NE(report.find("共处理[2]条信息，其中成功编辑[0]条。"), std::string::npos) << report;
        EXPECT_EQ(stored("SRE"), (std::vector<std::string>{"CI_A=2200", "CI_B=1200"}));
    }
    ComPtr<IQWT_FLSD_TaxItem> a;
    items->GetTaxItem(0, a);
    // The table was compared above; this checks the record in memory, which must not keep a
    // half-applied edit either.
    EXPECT_EQ(a->GetSRE(), money("2200"));
    // "÷" with an operand that is no number divides by 1.
    EXPECT_EQ(lgh_->ModifyEntireColumn(items.get(), "÷", "收入", "x", nullptr), 0);
    EXPECT_EQ(stored("SRE"), (std::vector<std::string>{"CI_A=2200", "CI_B=1200"}));
    // An unknown column fails the whole call before any record is handled, so the message is the
    // error text itself and there is no report file.
    EXPECT_EQ(lgh_->ModifyEntireColumn(items.get(), "＋", "不存在的列", "1", nullptr), -1);
    EXPECT_EQ(errorOf(lgh_.get()), "列[不存在的列]不存在，请检查。");
}

TEST_F(FLSDManagerTest, PayeeUpdateKeysCollectivePayeesAndNotFoundTexts) {
    ComPtr<IQWT_FLSD_TaxItem> r;
    ASSERT_EQ(lgh_->NewTaxItem(r), 0);
    // Three malformed keys: no document type, no number, and no separator. Each gives the same
    // error code and leaves one message on the record. The record is reused, so the single line
    // also shows that a new message replaces the old one.
    for (const char* key : {"_110101", "201_", "201"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(lgh_->UpdateNsrInfo(key, r.get(), false, 0, 4), -1);
        EXPECT_EQ(codeOf(lgh_.get()), 2002046);
        EXPECT_EQ(messageLines(r.get()), (std::vector<std::string>{"ZZLX|Error|证件类型[或证件号码]不符合校验规则，请检查。"}));
    }
    // A well-formed key whose number belongs to nobody gives a different message, which quotes the
    // part after the underscore.
    EXPECT_EQ(lgh_->UpdateNsrInfo("201_999", r.get(), false, 0, -1), -1);
    EXPECT_EQ(errorOf(lgh_.get()), "当前企业没有证件号码为[999]的人员信息，请检查。");
    // By id the message names the id.
    EXPECT_EQ(lgh_->UpdateNsrInfo("CI_NOBODY", r.get(), true, 0, -1), -1);
    EXPECT_EQ(errorOf(lgh_.get()), "当前企业没有人员标识为[CI_NOBODY]的人员信息，请检查。");
    // The cooperative, named in lower case, is filled in with the dictionary's id.
    ASSERT_EQ(lgh_->UpdateNsrInfo("50_ncxys0000000000", r.get(), true, 0, -1), 0);
    std::string text;
    r->GetNSRID(text);
    EXPECT_EQ(text, "50_NCXYS0000000000");
    r->GetXM(text);
    EXPECT_EQ(text, "农村信用社");
}

// QueryObjects filters the list it is given, while LoadExistData goes to the table for the stored
// counterpart of a record, so the rows have to be saved first.
TEST_F(FLSDManagerTest, InMemoryQueryStoredTwinAndPayeeQuery) {
    auto items = list({record("A", "1000"), record("B", "500")});
    ASSERT_EQ(save(items.get(), "INSERT"), 0);
    struct Case {
        const char* xm;
        const char* seQ;
        std::vector<std::string> found;
    } cases[] = {{"", nullptr, {"CI_A", "CI_B"}}, {"人员A", nullptr, {"CI_A"}}, {"", "150", {"CI_A"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xm);
        ComPtr<IQWT_FLSD_TaxQueryCondition> condition;
        lgh_->NewQueryCondition(0, condition);
        condition->SetSDXM("");  // the manager's default item (0701) would keep none of these 0707 records
        condition->SetXM(c.xm);
        if (c.seQ) condition->SetSE_Q(money(c.seQ));
        ComPtr<IQWT_FLSD_TaxItems> found;
        ASSERT_EQ(lgh_->QueryObjects(found, items.get(), false, false, condition.get(), nullptr), 0);
        std::vector<std::string> ids;
        for (int i = 0; i < found->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_TaxItem> r;
            found->GetTaxItem(i, r);
            std::string id;
            r->GetNSRID(id);
            ids.push_back(id);
        }
        EXPECT_EQ(ids, c.found);
    }
    // The income of 1 differs from the stored 1000 on purpose: the row is found all the same, and
    // its stored income replaces the one in memory.
    auto twin = record("A", "1");
    bool found = false;
    ASSERT_EQ(lgh_->LoadExistData(twin.get(), found), 0) << errorOf(lgh_.get());
    EXPECT_TRUE(found);
    EXPECT_EQ(twin->GetSRE(), money("1000"));
    // A filter number that is no whole number fails the payee query with the reason.
    ComPtr<INsrItems> payees;
    EXPECT_EQ(lgh_->QueryNsrInfos("NSRZT=x;", payees), -1);
    EXPECT_EQ(codeOf(lgh_.get()), 1000001);
}

// Adds what the spreadsheet imports need: a way to write a sheet into the test's temporary folder,
// rows for the known payees, and a column mapping whose headers match those rows.
class FLSDImportTest : public FLSDManagerTest {
protected:
    // Writes the texts to the first sheet. Empty cells are skipped, so an empty row stays blank
    // but keeps its place. Note that setValue takes the column before the row. A second file in
    // the same test needs its own name if the first one must survive.
    fs::path xlsx(const Sheet& s, const char* name = "in.xlsx") {
        auto wb = excel::Workbook::createEmpty();
        auto ws = wb->sheet(0);
        for (std::size_t r = 0; r < s.size(); ++r)
            for (std::size_t c = 0; c < s[r].size(); ++c)
                if (!s[r][c].empty()) wb->setValue(*ws, static_cast<int>(c), static_cast<int>(r), s[r][c]);
        const fs::path file = dir_ / name;
        wb->saveAs(file.string());
        return file;
    }
    // The order of the cells must match the header rows used in the tests: name, document type,
    // number, item, income.
    std::vector<std::string> row(const std::string& id, const std::string& sre) {
        return {"人员" + id, "居民身份证", number(id), "储蓄存款利息所得", sre};
    }
    ComPtr<IExcelColumnInfoItems> mapping() {
        return NewMapping({{"XM", "姓名", "*姓名"},
                           {"ZZLX", "证件类型", "*证件类型"},
                           {"ZZHM", "证件号码", "*证件号码"},
                           {"SDXM", "所得项目", "*所得项目"},
                           {"SRE", "收入", "*收入"}});
    }
    // Shows each record as its payee id, followed by a bar and its first message if it has one. A
    // message reads property|Error|text, so a fault of the whole record gives "CI_A||Error|..."
    // and a bad amount on a record without an id gives "|SRE|Error|...".
    static std::vector<std::string> payees(IQWT_FLSD_TaxItems* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_TaxItem> r;
            list->GetTaxItem(i, r);
            std::string id;
            r->GetNSRID(id);
            out.push_back(id + (messageLines(r.get()).empty() ? "" : "|" + messageLines(r.get())[0]));
        }
        return out;
    }
};

// The header sits in the third row, below a title and a blank row, so the import has to search for
// it. Refused rows do not fail the call: it returns 0 and sorts the records into the two lists.
TEST_F(FLSDImportTest, MappedImportFindsTheHeaderRefusesDuplicatesAndReimportsRefusedRows) {
    lgh_->SetUseSaveFilter(true);
    Sheet sheet = {{"利息股息红利所得"},
                   {},
                   {"*姓名", "*证件类型", "*证件号码", "*所得项目", "*收入"},
                   row("A", "100"),
                   row("B", "abc"),
                   row("A", "200"),
                   row("C", "12.3456")};
    ComPtr<IQWT_FLSD_TaxItems> correct, faulty;
    lgh_->NewTaxItems(correct);
    lgh_->NewTaxItems(faulty);
    std::string keys;
    ASSERT_EQ(lgh_->ImportExcelObjects(xlsx(sheet).string(), correct.get(), faulty.get(), mapping().get(), keys,
                                       nullptr),
              0)
        << errorOf(lgh_.get());
    // Both rows of A are refused, not just the second, because nothing tells which of them is
    // right. C alone is left.
    EXPECT_EQ(payees(correct.get()), (std::vector<std::string>{"CI_C"}));
    ComPtr<IQWT_FLSD_TaxItem> c;
    correct->GetTaxItem(0, c);
    // Amounts are rounded to two decimals: 12.3456 becomes 12.35.
    EXPECT_EQ(c->GetSRE(), money("12.35"));
    const std::string duplicate = "||Error|模板中该人员存在多条数据，请检查后重新导入。";
    EXPECT_EQ(payees(faulty.get()), (std::vector<std::string>{"CI_A" + duplicate, "|SRE|Error|数据格式不正确",
                                                               "CI_A" + duplicate}));
    // The keys hold one line per sheet row, the title, blank and header rows included. C stands in
    // the seventh row, so its id is at index 6. Passing the same text to the next call tells it
    // which rows are already done.
    EXPECT_EQ(splitLines(keys).size(), 7u);
    EXPECT_EQ(splitLines(keys)[6], "CI_C");

    // The sheet corrected: only the refused rows are read again, and the records keep sheet order.
    sheet[4] = row("B", "50");
    // The second row of A is blanked and not removed, so that C stays in the seventh row and the
    // keys still line up. A's first row is then no longer a duplicate.
    sheet[5] = {};
    ASSERT_EQ(lgh_->ImportExcelObjects(xlsx(sheet, "again.xlsx").string(), correct.get(), faulty.get(),
                                       mapping().get(), keys, nullptr),
              0)
        << errorOf(lgh_.get());
    EXPECT_EQ(payees(correct.get()), (std::vector<std::string>{"CI_A", "CI_B", "CI_C"}));
    EXPECT_EQ(faulty->GetCount(), 0);
    lgh_->SetUseSaveFilter(false);
}

TEST_F(FLSDImportTest, RefusalsNameTheRowTheColumnAndTheLimit) {
    const std::vector<std::string> header = {"*姓名", "*证件类型", "*证件号码", "*所得项目", "*收入"};
    // Each call starts with two new lists and empty keys, so its counts belong to that import
    // alone and no row is skipped as already read.
    auto import = [&](const Sheet& sheet, ComPtr<IQWT_FLSD_TaxItems>& correct, ComPtr<IQWT_FLSD_TaxItems>& faulty) {
        lgh_->NewTaxItems(correct);
        lgh_->NewTaxItems(faulty);
        std::string keys;
        return lgh_->ImportExcelObjects(xlsx(sheet).string(), correct.get(), faulty.get(), mapping().get(), keys,
                                        nullptr);
    };
    ComPtr<IQWT_FLSD_TaxItems> correct, faulty;
    // The limit itself is an amount; one past it is refused with the range text, not a format one.
    ASSERT_EQ(import({header, row("A", "9999999999999.9999"), row("B", "10000000000000"), row("C", "abc")}, correct,
                     faulty),
              0)
        << errorOf(lgh_.get());
    EXPECT_EQ(payees(correct.get()), (std::vector<std::string>{"CI_A"}));
    EXPECT_EQ(payees(faulty.get()), (std::vector<std::string>{"|SRE|Error|项目[收入]数据超过了最大范围，请检查！",
                                                               "|SRE|Error|数据格式不正确"}));
    // A sheet without its header row imports nothing and says why.
    EXPECT_EQ(import({row("A", "1")}, correct, faulty), -1);
    EXPECT_EQ(errorOf(lgh_.get()),
              "文件中未找到表头行（含有[证件类型][证件号码][所得项目]的行），请保留导入模板的表头后重新导入。");
    EXPECT_EQ(correct->GetCount() + faulty->GetCount(), 0);
    // Data one column off its header: the item column holds the identity number.
    auto shifted = row("A", "1");
    // Copies the identity number over the item. An unknown item stops the whole import because it
    // points to shifted columns, where the other rows would be wrong too. The row in the message
    // counts from 1 with the header included, hence row 2.
    shifted[3] = shifted[2];
    EXPECT_EQ(import({header, shifted}, correct, faulty), -1);
    EXPECT_EQ(errorOf(lgh_.get()), "第2行[所得项目]：不支持的所得项目[" + number("A") + "]！请检查表头是否与数据列对齐。");
}

TEST_F(FLSDImportTest, TemplateImportReadsTheSystemTemplateAndRefusesAnyOtherLayout) {
    std::string help;
    GetGlobalSubAppInfo()->GetHelpPath(help);
    const std::string templateFile = help + "zy/利息、股息、红利所得.xlsx";
    ASSERT_TRUE(fs::exists(templateFile)) << templateFile;
    auto wb = excel::Workbook::open(templateFile, {});
    auto ws = wb->sheet(0);
    std::vector<std::string> headers;
    // The stars are stripped from the template's header texts so that put() can find a column by
    // its plain caption.
    for (int col = 0; col < wb->usedCols(*ws); ++col) headers.push_back(replaceAll(wb->text(*ws, col, 0), "*", ""));
    // Cells are placed by header name, so the column order of the template does not matter. A
    // caption that the template lacks writes nothing, which would surface later as a failed
    // import.
    auto put = [&](int rowAt, const std::vector<std::pair<std::string, std::string>>& cells) {
        for (const auto& [header, value] : cells)
            for (std::size_t col = 0; col < headers.size(); ++col)
                if (headers[col] == header) wb->setValue(*ws, static_cast<int>(col), rowAt, value);
    };
    put(1, {{"姓名", "人员A"}, {"证件类型", "居民身份证"}, {"证件号码", number("A")}, {"所得项目", "储蓄存款利息所得"}, {"收入", "1000"}});
    // No payee has the number 999, so this row must be refused while the row above it is imported.
    put(2, {{"姓名", "人员Z"}, {"证件类型", "居民身份证"}, {"证件号码", "999"}, {"所得项目", "储蓄存款利息所得"}, {"收入", "10"}});
    const fs::path filled = dir_ / "filled.xlsx";
    // The filled sheet is saved under a new name in the temporary folder, which leaves the shipped
    // template unchanged.
    wb->saveAs(filled.string());

    ComPtr<IQWT_FLSD_TaxItems> items;
    // The call returns 0 although one of the two rows was refused; the details are in the report
    // file, whose path takes the place of the error text.
    ASSERT_EQ(lgh_->ImportObjects(items, filled.string(), nullptr), 0) << errorOf(lgh_.get());
    EXPECT_EQ(payees(items.get()), (std::vector<std::string>{"CI_A"}));
    const std::string report = reportText();
    EXPECT_NE(report.find("共读取[2]条信息，其中[1]条信息正确，可以导入。"), std::string::npos) << report;
    EXPECT_NE(report.find("当前企业没有证件号码为[999]的人员信息，请检查。"), std::string::npos) << report;

    // Its captions are valid but it has fewer columns than the template. The layout is judged as a
    // whole, so even a correct row for A is not read.
    const fs::path other = xlsx({{"姓名", "证件类型", "证件号码"}, {"人员A", "居民身份证", number("A")}}, "other.xlsx");
    EXPECT_EQ(lgh_->ImportObjects(items, other.string(), nullptr), -1);
    EXPECT_EQ(errorOf(lgh_.get()), "您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。");
}

// Runs without the fixture because it reads a table in the library and needs no database.
// Comparing whole lists makes a missing, extra or moved entry fail.
TEST(FLSDCategory, TheFourteenServiceClassesInTheirOrder) {
    const std::vector<std::string> expected = {
        "{47E59546-745A-4695-BB19-1B2166794D00}", "{E45E6A27-9287-45FC-9842-7AF0528BBF49}",
        "{0D9245BA-BE8E-4BD3-A675-9062D92C523F}", "{C212DB2E-E0F7-48E7-8C73-B67C657D6778}",
        "{56B7423F-4B0F-4D90-98AF-FC5B2749739E}", "{06DAD754-41BD-4A19-B6E8-EBA7A050950F}",
        "{A0D55D8C-0E5E-4AD1-BCA6-595D9B4F5C37}", "{18CE97B8-ABDA-4F3C-ABA1-DAD74C2FEF93}",
        "{A4C65384-F6F3-450D-8714-54CA883A3FF7}", "{14313DF7-AAF6-4422-B037-6F35C40C262B}",
        "{A39B9D7F-A25D-4B9A-A07E-7489FD372BFB}", "{E1F9E4F6-23B5-4A40-871D-B4857A05F5AC}",
        "{C08742A4-FBF6-4C21-909F-2BF5A2AAF5A4}", "{7B9F2869-4F26-459A-AF3E-ABE162033EBE}"};
    std::vector<std::string> table;
    for (const auto& entry : FLSDServiceTable()) table.push_back(entry.guid);
    EXPECT_EQ(table, expected);
}

TEST_F(FLSDManagerTest, TheShippedCategoryConfigListsTheFourItemsInOrder) {
    // Built without an argument, the category manager reads the shipped configuration; another
    // test passes its own XML root instead.
    auto category = makeCom<TQWT_FLSD_CategoryManager>();
    ComPtr<IQWT_FLSD_CategoryItems> reports, schedules;
    category->GetCategoryItems(reports);
    category->GetFBCategoryItems(schedules);
    ASSERT_EQ(reports->GetCount(), 1);
    ComPtr<IQWT_FLSD_CategoryItem> flsd;
    reports->GetItem(0, flsd);
    ComPtr<IQWT_FLSD_ReportItems> rows;
    flsd->GetReportItems(rows);
    std::vector<std::string> names;
    for (int i = 0; i < rows->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_ReportItem> row;
        rows->GetItem(i, row);
        std::string name;
        row->GetName(name);
        ComPtr<IBusinessObject> m;
        row->GetManager(m);
        // The manager must be an item manager, not just any object. For the schedules further
        // down, its presence alone is checked.
        EXPECT_TRUE(m.as<IQWT_FLSD_TaxItemManager>()) << name;
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"利息股息红利所得", "财产租赁所得", "财产转让所得", "偶然所得"}));
    // The schedules' category: relief, donation and equity transfer, each row with its manager.
    ASSERT_EQ(schedules->GetCount(), 1);
    ComPtr<IQWT_FLSD_CategoryItem> fb;
    schedules->GetItem(0, fb);
    ComPtr<IQWT_FLSD_ReportItems> scheduleRows;
    fb->GetReportItems(scheduleRows);
    ASSERT_EQ(scheduleRows->GetCount(), 3);
    // Collecting one flag per row lets a failure show which of the three schedules has no manager.
    std::vector<bool> managed;
    for (int i = 0; i < scheduleRows->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_ReportItem> row;
        scheduleRows->GetItem(i, row);
        ComPtr<IBusinessObject> m;
        row->GetManager(m);
        managed.push_back(static_cast<bool>(m));
    }
    EXPECT_EQ(managed, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(category->ReSet(), 0);
}

// The report rows of the categories, in order.
std::vector<ComPtr<IQWT_FLSD_ReportItem>> reportRows(TQWT_FLSD_CategoryManager* category) {
    std::vector<ComPtr<IQWT_FLSD_ReportItem>> out;
    ComPtr<IQWT_FLSD_CategoryItems> reports;
    category->GetCategoryItems(reports);
    // The null checks sit in the loop conditions, so a missing category list, category or row list
    // contributes no rows instead of stopping the walk.
    for (int c = 0; reports && c < reports->GetCount(); ++c) {
        ComPtr<IQWT_FLSD_CategoryItem> item;
        reports->GetItem(c, item);
        ComPtr<IQWT_FLSD_ReportItems> rows;
        if (item) item->GetReportItems(rows);
        for (int i = 0; rows && i < rows->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_ReportItem> row;
            rows->GetItem(i, row);
            out.push_back(row);
        }
    }
    return out;
}

// A report row may name an item manager of another library (the restricted-share transfers): it
// is listed with that manager when the factory serves its GUID, and left out when nothing serves
// it. A GUID of this library's own schedule managers stays no report row.
TEST_F(FLSDManagerTest, AReportRowOfAnotherLibrarysManagerIsListedOnlyWhenTheFactoryServesIt) {
    // The two GUIDs differ in the last digit alone, and just the first is registered below. The
    // registration is not taken back here, so the GUID should not be used elsewhere.
    const std::string served = "{5B0E3C11-2F6D-4E0A-9C1B-7D2A8E4F6A01}";
    const std::string unserved = "{5B0E3C11-2F6D-4E0A-9C1B-7D2A8E4F6A02}";
    auto other = makeCom<TQWT_FLSD_CategoryItem>();
    // A category item plays the foreign manager: the row returns its manager as IBusinessObject,
    // so any such object will do. The cast chooses which interface is registered.
    GetServiceFactory()->RegisterService(*Guid::fromString(served), static_cast<IQWT_FLSD_CategoryItem*>(other.get()));
    auto report = [](const std::string& cls, const char* caption) {
        return "<Report CLASS=\"" + cls + "\" CAPTION=\"" + caption + "\" ENABLE=\"TRUE\" NbFuncCode=\"300-05-02-09-00\"/>";
    };
    // One row for each case: a manager of this library, a served foreign GUID, an unserved one,
    // and a schedule manager of this library. The first two must be listed, in this order.
    const std::string xml = "<Root UniqueID=\"x\"><RepType TYPE=\"1\" CAPTION=\"c\"><RepCategory CODE=\"FLSD\" CAPTION=\"分类所得\">" +
                            report("{A0D55D8C-0E5E-4AD1-BCA6-595D9B4F5C37}", "利息股息红利所得") +
                            report(served, "他库所得") + report(unserved, "未装所得") +
                            report("{E1F9E4F6-23B5-4A40-871D-B4857A05F5AC}", "减免事项附报表") +
                            "</RepCategory></RepType></Root>";
    auto category = makeCom<TQWT_FLSD_CategoryManager>(LoadRootText(xml).root);
    std::vector<std::string> names;
    for (const auto& row : reportRows(category.get())) {
        std::string name;
        row->GetName(name);
        names.push_back(name);
        ComPtr<IBusinessObject> m;
        row->GetManager(m);
        // Both sides are compared as IBusinessObject pointers, because the same object can have
        // different addresses through different bases. If the row were missing this check would
        // not run, but the name comparison below would fail.
        if (name == "他库所得") EXPECT_EQ(m.get(), static_cast<IBusinessObject*>(other.get()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"利息股息红利所得", "他库所得"}));
}

TEST_F(FLSDManagerTest, TheLapsedPensionItemBlocksTheInterestDeclaration) {
    auto lgh = GetFLSDManager(FLSDManager::LGH).as<IQWT_FLSD_TaxItemManagerLGH>();
    ASSERT_TRUE(lgh);
    // With no such record the check returns 0 and the declaration is open. This has to be
    // established before the row is inserted, or the later refusal would prove little.
    EXPECT_EQ(lgh->CheckExistSSDYXSYYLJ(), 0);
    EXPECT_TRUE(lgh->CanDeclare());
    // The row is written straight to the table with item 0708 and the current month, bypassing the
    // manager's own save.
    run("INSERT INTO QWT_FLSD_MXB (KJYWRID, NSRID, SDXM, SDYF) VALUES (?, 'CI_A', '0708', ?)",
        {std::int64_t{TestEnv::AgentId}, FLSDCurrentSDYF()});
    // The new row is noticed without a Reset, so this check does not work from the cached totals.
    // CanDeclare follows its result and leaves the reason as the error text.
    EXPECT_EQ(lgh->CheckExistSSDYXSYYLJ(), 5);
    EXPECT_FALSE(lgh->CanDeclare());
    EXPECT_NE(errorOf(lgh.get()).find("不能申报"), std::string::npos);
}

}  // namespace flsd_managers
}  // namespace qwt::classinc::test
