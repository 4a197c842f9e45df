// The income-item record base: key, default expense, common checks and their JSON, the payee
// binding, the state text and the deduction sub-objects.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/hostile_text.h"
#include "kernel/bo/itemmgr/importedcells.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/taxitem.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::entries;
using qwt::testsupport::Entry;
using qwt::testsupport::error;
using qwt::testsupport::LookupCalls;
using qwt::testsupport::LookupPayee;
using qwt::testsupport::messages;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::RegisterLookupPayee;

namespace {

// Checks an income-item record alone, without a manager: values go in through its setters, and the
// key, the messages, the tag or the totals are read back and compared with literal results.
// Records come from NewRecord on the environment's agent and month, mostly bound to the payee the
// fixture builds anew for each test. Verify writes its findings into the record's message list,
// which the tests read back as JSON, so order and wording are part of what is checked. Where the
// payee is bound by id instead, the payee and the lookup have to be registered before the first
// read that needs them. The last tests leave the record itself for the shared tag text and the
// deduction sub-objects.
class TaxItemTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }
    ComPtr<INsrItem> payee_ = NewPayee("A0001", "张三", "007");
};

TEST_F(TaxItemTest, KeyJoinsAgentPayeeMonthAndItem) {
    auto r = NewRecord(payee_.get(), "0101", money("1000"));
    std::string key;
    r->GetKey(key);
    // The key is agent, payee id, month and item joined by underscores. The agent 12 and the month
    // 201901 come from the environment that NewRecord reads, so a change there breaks this
    // literal.
    EXPECT_EQ(key, "12_A0001_201901_0101");
    // The payee id comes through the payee record.
    auto bare = NewRecord(nullptr, "0101", money("1000"));
    // The id is set in lower case on purpose: the expected key has A0001, which can only come from
    // the payee record found by the lookup and not from the text set here.
    bare->SetNSRID("a0001");
    RegisterLookupPayee(payee_.get());
    bare->SetNsrLookup(&LookupPayee);
    bare->GetKey(key);
    EXPECT_EQ(key, "12_A0001_201901_0101");
}

// A fifth of the income is rounded to the cent, half upwards: 4000.0249 gives 800.00498 and so
// 800, while 4000.025 gives 800.005 and so 800.01. Item 0401 has a flat 800 at the lower incomes,
// so 1000 gives 800 where 0402 gives 200. No income gives no expense, not the flat amount.
TEST_F(TaxItemTest, DefaultExpenseFollowsTheLabourTable) {
    struct Case {
        const char* sdxm;
        const char* sre;
        const char* fy;
    } cases[] = {
        {"0401", "4000", "800"},      {"0401", "4000.01", "800"},   {"0401", "5000", "1000"},
        {"0401", "1000", "800"},      {"0401", "0", "0"},           {"0402", "1000", "200"},
        {"0403", "4000.01", "800"},   {"0489", "0.05", "0.01"},     {"0401", "12345.67", "2469.13"},
        {"0402", "0", "0"},           {"0501", "4000.0249", "800"}, {"0401", "4000.0249", "800"},
        {"0401", "4000.0251", "800.01"}, {"0401", "4000.025", "800.01"},
        // Far above what a check accepts, yet still a fifth (no overflow on the way).
        {"0401", "900000000000000", "180000000000000"},
    };
    for (const auto& c : cases) {
        auto r = NewRecord(payee_.get(), c.sdxm, money(c.sre));
        EXPECT_EQ(r->GetDefaultFY(), money(c.fy)) << c.sdxm << " " << c.sre;
    }
}

TEST_F(TaxItemTest, ValidRecordVerifiesWithNoMessages) {
    auto r = NewRecord(payee_.get(), "0101", money("8000"));
    // Day numbers count as in TDateTime: 43466 is 2019-01-01 and 43496 is 2019-01-31, the whole of
    // the record's month.
    r->SetQSRQ(TDateTime(43466));
    r->SetZZRQ(TDateTime(43496));
    r->SetMSSD(money("100"));
    EXPECT_EQ(r->Verify(""), 0);
    EXPECT_FALSE(r->HasError());
    std::string text;
    r->GetErrorMsg(text);
    EXPECT_EQ(text, "");
}

// One record breaks seven checks at once, which shows that Verify goes on after a failure instead
// of stopping at the first.
TEST_F(TaxItemTest, EveryFailingCheckIsListedInOrderWithItsText) {
    auto r = NewRecord(nullptr, "0501", money("-1"));
    r->SetQSRQ(TDateTime(43500));
    r->SetZZRQ(TDateTime(43466));
    // At -2 the tax-free amount is still below the income of -1, so it fails only the check
    // against zero and not the one against the income. A value above -1 could bring in a second
    // message.
    r->SetMSSD(money("-2"));
    r->SetZYKCDJZE(money("-3"));
    // Ten to the thirteenth is the first amount out of range; 9999999999999.9999 still passes, as
    // the income cases further down show.
    r->SetJMSE(money("10000000000000"));
    r->SetYKJSE(money("-0.01"));
    EXPECT_EQ(r->Verify(""), -1);
    EXPECT_TRUE(r->HasError());
    // The array is compared element by element, so the order of the checks matters, while the
    // order of the keys inside an object does not. An empty row id given to Verify comes out as
    // "-1".
    const nlohmann::json expected = nlohmann::json::parse(R"([
      {"PropName":"XM","RowId":"-1","ErrorMsg":"纳税人信息不全，系统不能保存，请检查。","Type":"Error"},
      {"PropName":"QSRQ","RowId":"-1","ErrorMsg":"所得起始日期不能大于所得终止日期。","Type":"Error"},
      {"PropName":"SRE","RowId":"-1","ErrorMsg":"收入不能小于等于零，请检查。","Type":"Error"},
      {"PropName":"MSSD","RowId":"-1","ErrorMsg":"项目[免税收入]不能小于零！","Type":"Error"},
      {"PropName":"ZYKCDJZE","RowId":"-1","ErrorMsg":"项目[准予扣除的捐赠额]不能小于零！","Type":"Error"},
      {"PropName":"JMSE","RowId":"-1","ErrorMsg":"项目[减免税额]数据超过了最大范围，请检查！","Type":"Error"},
      {"PropName":"YKJSE","RowId":"-1","ErrorMsg":"项目[已缴税额]不能小于零！","Type":"Error"}])");
    EXPECT_EQ(messages(r.get()), expected);
    // The text is compact JSON with the Chinese kept as it is.
    std::string text;
    r->GetErrorMsg(text);
    // This works as a test of compactness only because none of the seven messages has a space in
    // it.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.find("纳税人信息不全"), std::string::npos);
}

TEST_F(TaxItemTest, ATextNoDocumentCanHoldRefusesTheSaveNamingItsField) {
    for (const auto& c : qwt::test::HostileTexts()) {
        SCOPED_TRACE(c.what);
        // The payee is a temporary whose pointer ends with this statement, so the record must hold
        // a reference of its own for the name to be readable in Verify below.
        auto named = NewRecord(NewPayee("A0002", c.text, "008").get(), "0101", money("8000"));
        auto remarked = NewRecord(payee_.get(), "0101", money("8000"));
        remarked->SetBZ(c.text);
        // The same text is tried by two routes, the name through the payee record and the remark
        // on the record itself. The pairs hold plain pointers, which stay valid because both
        // records outlive the loop.
        for (auto [record, entry] : {std::pair{named.get(), error("XM", Format(kNotXmlTextMsg, "姓名"))},
                                     std::pair{remarked.get(), error("BZ", Format(kNotXmlTextMsg, "备注"))}}) {
            // The xml flag marks the texts a document can hold. Those must pass with no message,
            // so the check may not refuse a text merely for looking odd.
            EXPECT_EQ(record->Verify(""), c.xml ? 0 : -1);
            EXPECT_EQ(entries(record), c.xml ? std::vector<Entry>{} : std::vector<Entry>{entry});
        }
    }
}

// The item decides which rule applies: zero income passes for 0101, 0402 and 0109 but not for
// 0501, and tax-free income above the income is refused for 0101 (100.01 of 100) yet accepted for
// 0109 (200 of 100).
TEST_F(TaxItemTest, IncomeAndTaxFreeChecksDependOnTheItem) {
    struct Case {
        const char* sdxm;
        const char* sre;
        const char* mssd;
        const char* prop;  // the failing property, "" for none
        const char* msg;
    } cases[] = {
        {"0101", "0", "0", "", ""},
        {"0402", "0", "0", "", ""},
        {"0109", "0", "0", "", ""},
        {"0501", "0", "0", "SRE", "收入不能小于等于零，请检查。"},
        {"0109", "-0.01", "0", "SRE", "收入不能小于零，请检查。"},
        {"0101", "100", "100.01", "MSSD", "免税收入不能大于收入，请检查。"},
        {"0109", "100", "200", "", ""},
        {"0101", "9999999999999.9999", "0", "", ""},
        {"0101", "10000000000000", "0", "SRE", "项目[收入]数据超过了最大范围，请检查！"},
    };
    for (const auto& c : cases) {
        auto r = NewRecord(payee_.get(), c.sdxm, money(c.sre));
        r->SetMSSD(money(c.mssd));
        // The row id passed in is what each message carries as RowId, which ties a message to its
        // row when many records are verified.
        const int result = r->Verify("7");
        auto list = messages(r.get());
        if (*c.prop == 0) {
            EXPECT_EQ(result, 0) << c.sdxm << " " << c.sre << " " << list.dump();
            continue;
        }
        EXPECT_EQ(result, -1) << c.sdxm << " " << c.sre;
        // ASSERT rather than EXPECT, since the lines below index the first message. A failure here
        // ends the whole test, and the remaining cases are not run.
        ASSERT_EQ(list.size(), 1u) << list.dump();
        EXPECT_EQ(list[0]["PropName"], c.prop);
        EXPECT_EQ(list[0]["ErrorMsg"], c.msg);
        EXPECT_EQ(list[0]["RowId"], "7");
    }
}

TEST_F(TaxItemTest, HintsAloneAreNoErrorAndVerifyStartsAfresh) {
    auto r = NewRecord(payee_.get(), "0101", money("1"));
    // The last two arguments make the message a hint and ask for its confirmation. HintConfirm is
    // written only when asked for, so the second hint lacks the key altogether instead of holding
    // "0".
    r->AddError("SRE", "收入偏高", "3", true, true);
    r->AddError("MSSD", "请确认", "3", true, false);
    auto list = messages(r.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["Type"], "Hint");
    EXPECT_EQ(list[0]["HintConfirm"], "1");
    EXPECT_FALSE(list[1].contains("HintConfirm"));
    EXPECT_FALSE(r->HasError());
    // The record is valid, so the empty list afterwards shows that Verify dropped the two hints
    // added before it.
    EXPECT_EQ(r->Verify(""), 0);
    EXPECT_EQ(messages(r.get()).size(), 0u);
    // A text written from outside is kept as a message, never lost.
    r->SetErrorMsg("外部文本");
    // Adding to a list whose present text is not JSON is the delicate case: the old text has to
    // become the first entry before the new one is appended.
    r->AddError("SRE", "第二条", "-1", false, false);
    list = messages(r.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["ErrorMsg"], "外部文本");
    EXPECT_TRUE(r->HasError());
}

TEST_F(TaxItemTest, PayeeIsLookedUpOnceAndDroppedWhenTheIdChanges) {
    auto other = NewPayee("B0002", "李四", "008", "201", "110101199003070038");
    RegisterLookupPayee(payee_.get());
    RegisterLookupPayee(other.get());
    auto r = NewRecord(nullptr, "0101", money("1"));
    r->SetNSRID("A0001");
    // The record's own name differs from the payee's so that the read below shows which one wins:
    // once a payee is bound, its record answers.
    r->SetXM("旧名");
    r->SetNsrLookup(&LookupPayee);
    std::string xm;
    r->GetXM(xm);
    EXPECT_EQ(xm, "张三");
    r->GetGH(xm);
    EXPECT_EQ(xm, "007");
    // The name and the GH value were both read, yet the lookup ran once, because the payee found
    // is kept on the record. The counts below build on this one.
    EXPECT_EQ(LookupCalls(), 1);

    // The id is compared without regard to case. An exact comparison would drop the payee here and
    // cost a second lookup.
    r->SetNSRID("a0001");  // the same payee in other letters
    r->GetXM(xm);
    EXPECT_EQ(xm, "张三");
    EXPECT_EQ(LookupCalls(), 1);

    r->SetNSRID("B0002");
    r->GetXM(xm);
    EXPECT_EQ(xm, "李四");
    EXPECT_EQ(LookupCalls(), 2);

    // A payee the register does not know is looked up once; the record's own values answer.
    auto lost = NewRecord(nullptr, "0101", money("1"));
    lost->SetNSRID("C0003");
    lost->SetXM("王五");
    lost->SetNsrLookup(&LookupPayee);
    lost->GetXM(xm);
    // The second read matters: a payee not found must be remembered as such, or each read of an
    // unknown payee would go to the register again.
    lost->GetXM(xm);
    EXPECT_EQ(xm, "王五");
    EXPECT_EQ(LookupCalls(), 3);
    EXPECT_EQ(lost->Verify(""), -1);  // check 1: no payee record
    // Setting none clears the mark: the next read asks again.
    lost->SetNsrItem(nullptr);
    lost->GetXM(xm);
    EXPECT_EQ(LookupCalls(), 4);
}

TEST_F(TaxItemTest, PropertiesByNameReadThroughThePayeeAndCopyTakesItsRecord) {
    auto r = NewRecord(payee_.get(), "0101", money("1234.5"));
    r->SetQSRQ(TDateTime(43466));
    std::string v;
    r->GetPropValueByName("XM", v);
    EXPECT_EQ(v, "张三");
    r->GetPropValueByName("SRE", v);
    // Read by name, an amount is text with two decimals, so 1234.5 comes back as "1234.50". The
    // typed getter is the one that gives the exact value.
    EXPECT_EQ(v, "1234.50");
    r->GetPropValueByName("QSRQ", v);
    EXPECT_EQ(v, "2019-01-01");
    r->GetPropValueByName("KCJJCHJ", v);
    EXPECT_EQ(v, "0.00");
    EXPECT_EQ(r->GetPropDataTypeByName("SRE"), 3);
    EXPECT_EQ(r->GetPropDataTypeByName("QSRQ"), 4);
    EXPECT_TRUE(r->HasProperty("WYID"));
    r->SetPropValueByName("MSSD", "12.34");
    EXPECT_EQ(r->GetMSSD(), money("12.34"));

    auto copy = makeCom<TTestTaxItem>();
    copy->CopyFrom(static_cast<IQWT_YKYJ_TaxItem*>(r.get()));
    ComPtr<INsrItem> held;
    copy->GetNsrItem(held);
    // The pointers are compared, so the copy must share the payee record and not clone it.
    EXPECT_EQ(held.get(), payee_.get());
    EXPECT_EQ(copy->GetSRE(), money("1234.5"));
    EXPECT_EQ(copy->GetMSSD(), money("12.34"));
    std::string key, theirs;
    copy->GetKey(key);
    r->GetKey(theirs);
    EXPECT_EQ(key, theirs);
}

// Calc is published: a caller holding only the business object reaches the item's own Calc by name
// (the base declares it abstract), and it stays out of the property list.
TEST_F(TaxItemTest, CalcIsReachedByNameAndIsNoProperty) {
    auto r = NewRecord(payee_.get(), "0101", money("1"));
    ComPtr<IBusinessObject> object(static_cast<IQWT_YKYJ_TaxItem*>(r.get()));
    // The name is given in lower case although the method is Calc, so the call by name must ignore
    // case.
    EXPECT_TRUE(object->GetObject()->CallMethodByName("calc", "SAVETYPE=IMPORT_EXCEL;"));
    EXPECT_EQ(r->calcCalls, 1);
    // Verify exists as a method but is not published, so the call must report failure. The
    // unchanged counter after it shows that no other method ran in its place.
    EXPECT_FALSE(object->GetObject()->CallMethodByName("Verify", ""));
    EXPECT_EQ(r->calcCalls, 1);
    // This count has to be changed along with the record's list of properties. It also fails if a
    // published method slips into that list.
    EXPECT_EQ(object->GetPropCount(), 26);
    EXPECT_FALSE(object->HasProperty("Calc"));
}

// A record read from an import keeps its row's place in the import's batch and writes the cells'
// JSON only when asked, escaping what needs it; a text set later, or a copy, holds its own text.
TEST_F(TaxItemTest, ImportedRowGivesItsCellsAsExcelContentUntilATextIsSet) {
    // The batch is made for three columns, and each row takes exactly that many cells. beginRow is
    // given the sheet's row number and returns the row's index in the batch, so sheet row 4 has
    // index 0 and sheet row 7 index 1.
    auto batch = std::make_shared<ImportedCells>(3);
    batch->beginRow(4);
    // The middle cell is empty and still counts: it keeps its ColId of 1, so the cell after it is
    // not shifted.
    for (const char* text : {"a", "", "b"}) batch->addCell(text);
    const std::size_t second = batch->beginRow(7);
    for (const char* text : {"say \"hi\"", "x\ny", "中文"}) batch->addCell(text);

    auto r = NewRecord(payee_.get(), "0101", money("1"));
    r->SetImportedRow(batch, second);
    EXPECT_EQ(r->ImportedSheetRow(), 7);
    std::string content;
    r->GetExcelContent(content);
    // In a raw string the backslashes are literal, so the expected text holds the two-character
    // escapes for the quote and the line break, with the Chinese left unescaped.
    EXPECT_EQ(content, R"([{"RowId":7,"ColId":0,"Value":"say \"hi\""},{"RowId":7,"ColId":1,"Value":"x\ny"},)"
                       R"({"RowId":7,"ColId":2,"Value":"中文"}])");
    EXPECT_EQ(nlohmann::json::parse(content)[2]["Value"], "中文");
    std::string byName;
    r->GetPropValueByName("ExcelContent", byName);
    EXPECT_EQ(byName, content);

    auto copy = makeCom<TTestTaxItem>();
    copy->CopyFrom(static_cast<IQWT_YKYJ_TaxItem*>(r.get()));
    copy->GetExcelContent(byName);
    EXPECT_EQ(byName, content);
    // The copy takes the finished text but not the place in the batch, so it reports no sheet row.
    EXPECT_EQ(copy->ImportedSheetRow(), -1);

    r->SetExcelContent("[]");
    r->GetExcelContent(content);
    EXPECT_EQ(content, "[]");
    EXPECT_EQ(r->ImportedSheetRow(), -1);
    // A row of the batch is read as it was ended, whatever rows follow it.
    auto first = NewRecord(payee_.get(), "0101", money("1"));
    first->SetImportedRow(batch, 0);
    first->GetExcelContent(content);
    EXPECT_EQ(content, R"([{"RowId":4,"ColId":0,"Value":"a"},{"RowId":4,"ColId":1,"Value":""},)"
                       R"({"RowId":4,"ColId":2,"Value":"b"}])");

    // A row outgrowing its block moves whole to a larger one; the rows before it stay readable.
    const std::string big(3 << 20, 'x');
    const std::size_t third = batch->beginRow(9);
    for (const std::string& text : {std::string("c"), big, std::string("d")}) batch->addCell(text);
    auto large = NewRecord(payee_.get(), "0101", money("1"));
    large->SetImportedRow(batch, third);
    large->GetExcelContent(content);
    const auto cells = nlohmann::json::parse(content);
    EXPECT_EQ(cells[0]["Value"], "c");
    EXPECT_EQ(cells[1]["Value"], big);
    EXPECT_EQ(cells[2]["Value"], "d");
    // The record held the text "[]" until now, and setting a row replaces that again. Reading
    // sheet row 7 here shows that the growth of a later row left it intact.
    r->SetImportedRow(batch, second);
    r->GetExcelContent(content);
    EXPECT_EQ(nlohmann::json::parse(content)[1]["Value"], "x\ny");
    // Row 9 already has its three cells, so a fourth must throw rather than run over into another
    // row.
    EXPECT_THROW(batch->addCell("one too many"), std::logic_error);
}

TEST_F(TaxItemTest, TagKeepsKeyValuesAndResetClearsTheAmounts) {
    auto r = NewRecord(payee_.get(), "0101", money("1"));
    r->SetTagValue("SAVETYPE", "INSERT");
    r->SetTagValue("COL_READONLY", "BQQTKC.JCFY");
    r->SetTagValue("SAVETYPE", "UPDATE");
    std::string v;
    r->GetTagValue("SAVETYPE", v);
    EXPECT_EQ(v, "UPDATE");
    EXPECT_TRUE(r->HasTagValue("COL_READONLY"));
    // Keys are matched without regard to case here too. The pair goes entirely, leaving only the
    // other key with its closing semicolon.
    r->DeleteTagValue("savetype");
    EXPECT_FALSE(r->HasTagValue("SAVETYPE"));
    r->GetTag(v);
    EXPECT_EQ(v, "COL_READONLY=BQQTKC.JCFY;");
    r->ClearTag();
    r->GetTag(v);
    EXPECT_EQ(v, "");

    r->SetMSSD(money("1"));
    r->SetJMSE(money("2"));
    r->SetYKJSE(money("3"));
    r->SetNsrLookup(&LookupPayee);
    r->AddError("SRE", "x", "", false, false);
    // Reset goes beyond the amounts: the item code, the lookup and the messages are emptied as
    // well, so a record must be given its lookup again before it is reused.
    r->Reset();
    EXPECT_EQ(r->GetSRE(), Currency());
    EXPECT_EQ(r->GetMSSD(), Currency());
    EXPECT_EQ(r->GetJMSE(), Currency());
    EXPECT_EQ(r->GetYKJSE(), Currency());
    EXPECT_EQ(r->GetNsrLookup(), nullptr);
    r->GetSDXM(v);
    EXPECT_EQ(v, "");
    r->GetErrorMsg(v);
    EXPECT_EQ(v, "");
}

// Records of one tag share its text; a change to one record's tag (whichever way it is written)
// leaves the others' as they were, and a text met again after others is still shared.
TEST_F(TaxItemTest, RecordsOfOneTagShareItsTextAndAChangeStaysWithItsRecord) {
    const std::string tag = "EDITSTATE=3;SAVETYPE=INSERT;COL_USERCHANGE=|SRE|MSSD|BQZXKC.JBYLAOBXF|BZ|;";
    auto a = NewRecord(payee_.get(), "0101", money("1"));
    auto b = NewRecord(payee_.get(), "0101", money("1"));
    auto c = NewRecord(payee_.get(), "0101", money("1"));
    a->SetTag(tag);
    // A separate string of equal content is passed, so sharing has to go by the text and not by
    // the string object it came from.
    b->SetTag(std::string(tag));
    c->SetPropValueByName("Tag", tag);
    auto tagOf = [](const ComPtr<TTestTaxItem>& r) {
        std::string out;
        r->GetTag(out);
        return out;
    };
    b->SetTagValue("SAVETYPE", "UPDATE");
    c->DeleteTagValue("EDITSTATE");
    EXPECT_EQ(tagOf(a), tag);
    // The new value stands where the old one stood; the order of the pairs is kept and not
    // rebuilt.
    EXPECT_EQ(tagOf(b), "EDITSTATE=3;SAVETYPE=UPDATE;COL_USERCHANGE=|SRE|MSSD|BQZXKC.JBYLAOBXF|BZ|;");
    EXPECT_EQ(tagOf(c), "SAVETYPE=INSERT;COL_USERCHANGE=|SRE|MSSD|BQZXKC.JBYLAOBXF|BZ|;");
    std::string prop;
    b->GetPropValueByName("Tag", prop);
    EXPECT_EQ(prop, tagOf(b));
    a->ClearTag();
    EXPECT_EQ(tagOf(a), "");
    EXPECT_EQ(tagOf(b), "EDITSTATE=3;SAVETYPE=UPDATE;COL_USERCHANGE=|SRE|MSSD|BQZXKC.JBYLAOBXF|BZ|;");

    SharedText first, second, third;
    first.assign(tag);
    second.assign(tag);
    // Addresses are compared, since equal content alone would not show that the text is stored
    // once.
    EXPECT_EQ(&first.str(), &second.str());  // one text
    // Six further texts push the first out of the few remembered for sharing. Its holder must
    // still read it afterwards, so being forgotten there may not free a text in use.
    for (int i = 0; i < 6; ++i) third.assign(tag + std::to_string(i));  // more than the few kept
    EXPECT_EQ(third.str(), tag + "5");
    second.assign(tag + "5");
    EXPECT_EQ(&second.str(), &third.str());
    EXPECT_EQ(first.str(), tag);
    // An edit has to give the holder a text of its own, because writing into a shared one would
    // change other records' tags.
    first.edit([](std::string& t) { t += "X=1;"; });
    EXPECT_EQ(first.str(), tag + "X=1;");
    EXPECT_EQ(second.str(), tag + "5");
    first.assign("");
    EXPECT_EQ(first.str(), "");
}

TEST_F(TaxItemTest, DeductionTotalsAreExactAndClearKeepsTheBasicDeduction) {
    auto other = makeCom<TQWT_YKYJ_BQQTKC>();
    other->SetJCFY(money("5000"));
    other->SetNJ(money("100"));
    // The basic deduction of 5000 is set but left out of the total until the flag below is
    // switched on, when 100 becomes 5100.
    EXPECT_EQ(other->GetBQQTKCHJ(), money("100"));
    other->SetTJJCFY(true);
    EXPECT_EQ(other->GetBQQTKCHJ(), money("5100"));
    // One unit in the fourth decimal must survive in the total, so the sum may not be rounded to
    // the cent.
    other->SetPropValueByName("ZYCB", "0.0001");
    EXPECT_EQ(other->GetBQQTKCHJ(), money("5100.0001"));
    // Clear removes the 100 and the 0.0001 but keeps both the 5000 and its flag, so the total
    // falls to 5000 and not to zero.
    other->Clear();
    EXPECT_EQ(other->GetJCFY(), money("5000"));
    EXPECT_TRUE(other->GetTJJCFY());
    EXPECT_EQ(other->GetBQQTKCHJ(), money("5000"));

    auto special = makeCom<TQWT_YKYJ_BQZXKC>();
    // Tenths such as 0.1 and 0.2 have no exact binary form, so a sum in floating point could
    // drift. Here 0.1, 0.2, 0.3 and 1000.4 must give exactly 1001.
    special->SetPropValueByName("JBYLAOBXF", "0.1");
    special->SetPropValueByName("JBYLBXF", "0.2");
    special->SetSYBXF(money("0.3"));
    special->SetZFGJJ(money("1000.4"));
    std::string v;
    special->GetPropValueByName("BQZXKCHJ", v);
    EXPECT_EQ(v, "1001.00");
    special->Clear();
    EXPECT_EQ(special->GetBQZXKCHJ(), Currency());

    auto additional = makeCom<TQWT_YKYJ_BQZXFJKC>();
    additional->SetZNJYZC(money("1000"));
    additional->SetDBYLZC(money("1"));
    additional->SetJXJYZC(money("400"));
    additional->SetZFDKLXZC(money("1000"));
    additional->SetZFZJZC(money("1500"));
    additional->SetSYLRZC(money("2000"));
    // All six amounts are in the sum: 1000 + 1 + 400 + 1000 + 1500 + 2000 = 5901. Leaving out even
    // the smallest would show.
    EXPECT_EQ(additional->GetBQZXFJKCHJ(), money("5901"));
    additional->Clear();
    EXPECT_EQ(additional->GetBQZXFJKCHJ(), Currency());
}

}  // namespace
}  // namespace qwt::wagetax::test
