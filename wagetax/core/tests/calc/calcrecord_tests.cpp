// The calculation rows, their list (filter, pages, sort values) and the wage split rows.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/calc/splititem.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace {

// The item code goes in through the constructor because the row's item is fixed from then on. A
// null payee gives a row without a payee record, which the filter and sort tests need.
ComPtr<PlainRow> NewRow(INsrItem* payee, Currency sre = Currency(), const std::string& sdxm = "0101") {
    auto row = makeCom<PlainRow>(sdxm);
    // The record is attached directly, so the payee does not have to be in the register.
    row->SetNsrItem(payee);
    row->SetSRE(sre);
    return row;
}

// Row i gets income i, so an income read back from a page is also the row's index in the full
// list: 25 rows carry 0 to 24.
ComPtr<TYKYJCalcItems> NewList(int count) {
    auto list = makeCom<TYKYJCalcItems>();
    // The temporary pointer is released at the end of the statement, so from then on only the
    // list's own reference keeps the row alive.
    for (int i = 0; i < count; ++i) list->Add(NewRow(nullptr, Currency::fromInt(i)).get());
    return list;
}

// The SRE of every row of a list, in order: which rows a page or a filter kept.
std::vector<int> Incomes(IYKYJCalcItems* list) {
    std::vector<int> out;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<IYKYJCalcItem> row;
        list->GetItem(i, row);
        // The cast drops the decimals, so an income of 1000.5 comes out as 1000. Tests that use
        // this helper need incomes that still differ as whole numbers.
        out.push_back(static_cast<int>(row->GetSRE().toDouble()));
    }
    return out;
}

// Expected names are read from the dictionary when the test runs, so the tests do not depend on
// its wording.
std::string IncomeItemName(const std::string& code) {
    std::string name;
    IncomeItemDict()->GetNameByCode(code, name);
    return name;
}

// ---- the row base --------------------------------------------------------------------------------

TEST(CalcRecordTest, NewRowTakesTheAgentAndAFreshErrorWithZeroAmounts) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto a = makeCom<PlainRow>();
    auto b = makeCom<PlainRow>();
    EXPECT_EQ(a->GetKJYWRID(), TestEnv::AgentId);
    ASSERT_NE(a->lastError(), nullptr);
    // With a shared error object, a message set by one row's check would show up on every other
    // row.
    EXPECT_NE(a->lastError(), b->lastError());
    std::string text;
    a->GetPropValueByName("YBTSE", text);
    EXPECT_EQ(text, "0.00");
    // The variable still holds "0.00" from the read before, so the empty text shows that the
    // getter overwrites its output even when no payee is set.
    a->GetNSRID(text);
    EXPECT_EQ(text, "");
    a->GetXM(text);
    EXPECT_EQ(text, "");
}

TEST(CalcRecordTest, WritingNsridLooksThePayeeUpAndAnUnknownIdKeepsOnlyTheId) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The payee must be registered before the id is written to the row, or the lookup would find
    // nothing. The third argument here is the document number, while in NewPayee the third one is
    // the GH value.
    AddPayee("P001", "李四", "110101199003070011");
    auto row = makeCom<PlainRow>();
    // The loader fills rows by property name.
    row->SetPropValueByName("NSRID", "P001");
    ASSERT_NE(row->payee(), nullptr);
    std::string text;
    row->GetNSRID(text);
    EXPECT_EQ(text, "P001");
    row->GetXM(text);
    EXPECT_EQ(text, "李四");
    row->GetZZLX(text);
    EXPECT_EQ(text, "201");
    row->GetZZHM(text);
    EXPECT_EQ(text, "110101199003070011");

    // A payee gone from the register: no payee record, but the row still names its results.
    row->SetNSRID("NOBODY");
    // The record found for P001 has to be dropped. If it stayed, the row would show the old
    // payee's name beside the new id.
    EXPECT_EQ(row->payee(), nullptr);
    row->GetPropValueByName("NSRID", text);
    EXPECT_EQ(text, "NOBODY");
    row->GetXM(text);
    EXPECT_EQ(text, "");
}

TEST(CalcRecordTest, AssignCopiesTheValuesAndThePayee) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // A payee record the register does not hold: only the source's record can bring it.
    auto payee = NewPayee("X9", "王五");
    // Four decimals are used so that a copy made through a two-decimal text would be noticed:
    // 1234.5678 would come back as 1234.57.
    auto source = NewRow(payee.get(), Currency::parse("1234.5678").value());
    source->SetSDYF("201902");
    source->SetKJYWRID(77);
    source->SetFTYFS(3);
    source->SetWYID("W-1");
    // The target starts with a different item code from the source's 0101, otherwise the check
    // below could not tell a kept code from a copied one.
    auto target = makeCom<PlainRow>("0400");
    target->Assign(source.get());
    EXPECT_EQ(target->GetSRE(), Currency::parse("1234.5678").value());
    EXPECT_EQ(target->GetKJYWRID(), 77);
    EXPECT_EQ(target->GetFTYFS(), 3u);
    std::string text;
    target->GetSDYF(text);
    EXPECT_EQ(text, "201902");
    target->GetWYID(text);
    EXPECT_EQ(text, "W-1");
    target->GetSDXM(text);
    EXPECT_EQ(text, "0400");  // read only: the row keeps its item
    EXPECT_EQ(target->payee(), payee.get());
    // Assign leaves the error object alone, so a later failure of the source does not appear on
    // the copy.
    EXPECT_NE(target->lastError(), source->lastError());

    target->Assign(nullptr);  // nothing to copy
    EXPECT_EQ(target->payee(), payee.get());
}

// ---- the income check ---------------------------------------------------------------------------

TEST(CalcRecordTest, CheckIncomeBounds) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The code is asked of the dictionary, because this one item has a wider limit for the
    // tax-free income than the others.
    const std::string equity = ItemCode(&ISDXMCodeDict::Get0109DM);
    const char* negative = "【收入】不能小于0。";
    const char* overIncome = "【免税收入】不能大于收入。";
    struct Case {
        std::string sdxm;
        const char *sre, *mssr, *ljsre;
        const char* message;  // null: passes
    } cases[] = {
        {"0101", "-0.01", "0", "0", negative},
        {"0101", "-5", "-10", "0", negative},  // the sign check comes first
        {"0101", "0", "0", "0", nullptr},
        {"0101", "100", "100", "0", nullptr},  // equal passes
        {"0101", "100", "100.0001", "0", overIncome},
        {"0101", "100", "150", "50", overIncome},  // earlier income counts only for equity incentive
        {equity, "100", "150", "50", nullptr},
        {equity, "100", "150.01", "50", overIncome},
        {equity, "-1", "0", "50", negative},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdxm + " SRE " + c.sre + " MSSR " + c.mssr + " LJSRE " + c.ljsre);
        auto row = makeCom<PlainRow>(c.sdxm);
        row->SetSRE(Currency::parse(c.sre).value());
        row->SetMSSR(Currency::parse(c.mssr).value());
        row->SetLJSRE(Currency::parse(c.ljsre).value());
        // The sign of SRE is checked first, then MSSR against its limit. That limit is SRE alone
        // for 0101, so 150 against 100 fails. For the equity item it is SRE plus LJSRE, 100 + 50 =
        // 150, so 150 passes and 150.01 fails.
        const bool ok = row->CheckIncome();
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(row->lastError()->GetErrorCode(), 1);
            EXPECT_EQ(ErrorText(row.get()), c.message);
            // A row whose income was refused must not go on to a tax amount, so the calculation
            // answers -1 as well.
            EXPECT_EQ(row->CalcTax(""), -1);
        }
    }
}

// ---- pages --------------------------------------------------------------------------------------

TEST(CalcItemsTest, PagesOfTenOverTwentyFiveRows) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto list = NewList(25);
    struct Case {
        int size, page;
        std::optional<std::vector<int>> rows;  // none: no page
    } cases[] = {
        {10, 1, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, 0, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, -3, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, 2, std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {10, 3, std::vector<int>{20, 21, 22, 23, 24}},
        {10, 4, std::nullopt},
        {24, 2, std::vector<int>{24}},
        {5, 5, std::vector<int>{20, 21, 22, 23, 24}},
        {5, 6, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " page " << c.page);
        ComPtr<IYKYJCalcItems> page;
        // Pages count from 1, and a lower number is taken as 1. A page starts at row (page - 1) *
        // size: page 3 of size 10 starts at row 20 and gets the five rows left, while page 4 would
        // start at row 30, past the end. With size 5 the 25 rows fill page 5 exactly, so page 6
        // does not exist.
        list->PageItems(c.size, c.page, page);
        if (!c.rows) {
            // A page past the end is a null pointer and not an empty list, so callers have to test
            // for it before they read rows.
            EXPECT_EQ(page, nullptr);
            continue;
        }
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page.get(), static_cast<IYKYJCalcItems*>(list.get()));
        EXPECT_EQ(Incomes(page.get()), *c.rows);
    }
    // A size of 0, of the count or above, or below 0 gives the list itself.
    for (int size : {0, 25, 30, -10}) {
        ComPtr<IYKYJCalcItems> page;
        // Page 7 would lie past the end for sizes 25 and 30. Getting the list back shows that the
        // page number is not looked at when the size does not divide the list.
        list->PageItems(size, 7, page);
        EXPECT_EQ(page.get(), static_cast<IYKYJCalcItems*>(list.get())) << size;
    }
    // Pages share the rows.
    ComPtr<IYKYJCalcItems> page;
    list->PageItems(10, 3, page);
    ComPtr<IYKYJCalcItem> inPage, inList;
    page->GetItem(0, inPage);
    list->GetItem(20, inList);
    // The page holds the same row object as the list, so a change made through one is seen through
    // the other.
    EXPECT_EQ(inPage, inList);
}

// ---- the filter ---------------------------------------------------------------------------------

struct FilterCase {
    // An empty criterion is not applied, and a row is kept only if it meets all the others.
    const char *xm, *zzlx, *zzhm, *gh;
    std::vector<int> kept;  // the SRE of the kept rows
};

TEST(CalcItemsTest, FilterCriteria) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto list = makeCom<TYKYJCalcItems>();
    // The arguments after the name are GH, document type and document number. The first and third
    // payees have the type as "A" and "a", which lets the cases below check that its case does not
    // matter.
    list->Add(NewRow(NewPayee("F1", "张三丰", "A001", "A", "110101199003070011").get(), Currency::fromInt(1)).get());
    list->Add(NewRow(NewPayee("F2", "Zhang San", "B002", "201", "X220102").get(), Currency::fromInt(2)).get());
    list->Add(NewRow(NewPayee("F3", "张三", "A003", "a", "X330103").get(), Currency::fromInt(3)).get());
    list->Add(NewRow(nullptr, Currency::fromInt(4)).get());  // a row without payee
    // For XM, ZZHM and GH a leading part is enough, so "A00" keeps A001 and A003. In the last case
    // the name, type and GH criteria leave at most rows 1 and 3, and "X33" fits only row 3. The
    // row without payee is kept only when all four criteria are empty.
    const FilterCase cases[] = {
        {"", "", "", "", {1, 2, 3, 4}},
        {"张三", "", "", "", {1, 3}},
        {"zhang", "", "", "", {}},  // the name is compared with case
        {"", "a", "", "", {1, 3}},  // the document type without case
        {"", "A", "", "", {1, 3}},
        {"", "20", "", "", {}},     // the type must be equal
        {"", "", "X", "", {2, 3}},
        {"", "", "", "A00", {1, 3}},
        {"", "", "", "b002", {}},
        {"张三", "A", "X33", "A003", {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("XM ") + c.xm + " ZZLX " + c.zzlx + " ZZHM " + c.zzhm + " GH " + c.gh);
        auto filter = makeCom<TYKYJCalcFilter>();
        filter->SetXM(c.xm);
        filter->SetZZLX(c.zzlx);
        filter->SetZZHM(c.zzhm);
        filter->SetGH(c.gh);
        ComPtr<IYKYJCalcItems> kept;
        list->Filte(filter.get(), kept);
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(kept.get(), static_cast<IYKYJCalcItems*>(list.get()));
        EXPECT_EQ(Incomes(kept.get()), c.kept);
    }

    // The output pointer starts out holding the list, so the null afterwards shows that a call
    // without a filter resets it.
    ComPtr<IYKYJCalcItems> none = list;
    list->Filte(nullptr, none);
    EXPECT_EQ(none, nullptr);

    auto filter = makeCom<TYKYJCalcFilter>();
    filter->SetXM("x");
    filter->SetGH("y");
    // Two different criteria are set beforehand, so that a Clear that forgot one of them would be
    // seen.
    filter->Clear();
    std::string text;
    filter->GetXM(text);
    EXPECT_EQ(text, "");
    filter->GetGH(text);
    EXPECT_EQ(text, "");
}

// ---- sort values --------------------------------------------------------------------------------

TEST(CalcItemsTest, SortValuesByProperty) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The caption is set on the manager to a text of its own, so the 0100 case can tell the
    // manager's caption from a dictionary name.
    env.gzxj->caption = "工资、薪金所得（测试）";
    auto registered = AddPayee("S1", "赵六", "110101199003070011");
    auto payee = NewPayee("S2", "钱七", "G-07", "201", "220102");

    struct Case {
        ComPtr<PlainRow> row;
        const char* prop;
        std::string value;
        int kind;
    };
    // The row has both an item and a sub-item. The next case uses the same item without the
    // sub-item and must fall back to the item's own name.
    auto sub = NewRow(payee.get(), Currency(), "0400");
    sub->SetSDZM("0402");
    std::string docName;
    {
        ComPtr<IZZLXCodeDict> dict;
        GetCodeDictService()->GetZZLXCodeDict(dict);
        dict->GetNameByCode("201", docName);
    }
    // An empty name would let the ZZLX case pass even if the code were never translated.
    ASSERT_FALSE(docName.empty());
    const Case cases[] = {
        {sub, "SDXM", IncomeItemName("0402"), 1},  // the sub-item's name first
        {NewRow(payee.get(), Currency(), "0400"), "SDXM", IncomeItemName("0400"), 1},
        {NewRow(payee.get(), Currency(), "0100"), "sdxm", "工资、薪金所得（测试）", 1},
        {NewRow(payee.get()), "GH", "G-07", 1},
        {NewRow(payee.get()), "XM", "钱七", 1},
        {NewRow(payee.get()), "ZZHM", "220102", 1},
        {NewRow(payee.get()), "ZZLX", docName, 1},
        {NewRow(nullptr), "ZZLX", "", 1},
        {NewRow(nullptr), "GH", "", 1},
        {NewRow(payee.get(), Currency::parse("8000.5").value()), "SRE", "8000.50", 2},
        {NewRow(registered.get()), "NSRID", "S1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prop);
        // Both outputs start with values that no case expects, so an output left unwritten fails
        // the comparison.
        std::string value = "stale";
        int kind = -1;
        // Going through IYKYJCalcItem names the path to IInterface, which could be ambiguous if
        // the class inherits it through several interfaces.
        TYKYJCalcItems::GetDataFunc(nullptr, static_cast<IInterface*>(static_cast<IYKYJCalcItem*>(c.row.get())),
                                    c.prop, value, kind);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(kind, c.kind);
    }
    // Something that is no calculation row has no value.
    auto split = makeCom<TYKYJSplitItem>();
    std::string value = "stale";
    int kind = -1;
    TYKYJCalcItems::GetDataFunc(nullptr, static_cast<IInterface*>(static_cast<IYKYJSplitItem*>(split.get())), "SRE",
                                value, kind);
    EXPECT_EQ(value, "");
    EXPECT_EQ(kind, 1);
}

TEST(CalcItemsTest, SortsThroughItsSorterAndTheSortInterfaceKeepsTheListAlive) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    ComPtr<ISortIntf> sorter;
    {
        auto list = makeCom<TYKYJCalcItems>();
        // The values are chosen so that the two orders differ: as texts "1000.5" and "200" would
        // come before "30", as numbers 30 comes first.
        for (const char* sre : {"30", "1000.5", "-2", "200"})
            list->Add(NewRow(nullptr, Currency::parse(sre).value()).get());
        sorter = list.as<ISortIntf>();
        ASSERT_NE(sorter, nullptr);
        SortValueFunc installed;
        sorter->GetValueFunc(installed);
        // Nobody has set a value function here, so the list must have installed its own when it
        // was created.
        EXPECT_EQ(installed.proc, &TYKYJCalcItems::GetDataFunc);
        // Compared as numbers, not as texts.
        sorter->Sort("SRE", true);
        EXPECT_EQ(Incomes(list.get()), (std::vector<int>{-2, 30, 200, 1000}));
    }
    // The caller's sort interface outlives its own reference to the list.
    sorter->Sort("SRE", false);
    // The list variable is already gone, so the second sort ran on a list held only through this
    // interface. Releasing it here ends that last use inside the test.
    sorter = nullptr;
}

// ---- typed access ---------------------------------------------------------------------------------

TEST(CalcItemsTest, TypedAccessGivesNoneForOtherItems) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto list = makeCom<TYKYJCalcItems>();
    auto row = NewRow(nullptr);
    auto split = makeCom<TYKYJSplitItem>();
    EXPECT_EQ(list->Add(row.get()), 0);
    // The base class's Add accepts any interface and so gets round the typed one. The foreign
    // object takes index 1 and counts as an entry.
    EXPECT_EQ(list->TItems::Add(static_cast<IInterface*>(static_cast<IYKYJSplitItem*>(split.get()))), 1);
    ComPtr<IYKYJCalcItem> got;
    list->GetItem(0, got);
    EXPECT_EQ(got.get(), static_cast<IYKYJCalcItem*>(row.get()));
    list->GetItem(1, got);
    // The pointer still held the row from index 0, so a wrong type must reset the output and not
    // merely leave it. The same goes for index 2, which is past the end.
    EXPECT_EQ(got, nullptr);
    list->GetItem(2, got);
    EXPECT_EQ(got, nullptr);
    auto other = NewRow(nullptr, Currency::fromInt(9));
    // The typed setter replaces the foreign entry in place, after which index 1 can be read as a
    // row again.
    list->SetItem(1, other.get());
    list->GetItem(1, got);
    EXPECT_EQ(got.get(), static_cast<IYKYJCalcItem*>(other.get()));
}

// ---- wage splits --------------------------------------------------------------------------------

ComPtr<TYKYJSplitItem> NewSplit(const std::string& sdxm, int sre) {
    auto split = makeCom<TYKYJSplitItem>();
    split->SetSDXM(sdxm);
    // The income tells apart splits that share one code, so a test can see which of them was
    // found.
    split->SetSRE(Currency::fromInt(sre));
    return split;
}

TEST(SplitItemsTest, FindBySdxm) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto splits = makeCom<TYKYJSplitItems>();
    // It starts with a real split, so that the null below proves the search clears its output.
    ComPtr<IYKYJSplitItem> found = NewSplit("x", 0);
    splits->FindBySDXM("0101", found);
    EXPECT_EQ(found, nullptr);  // an empty list

    // A calculation row sits at index 0, so each search below has to step over an entry that is no
    // split.
    splits->Add(static_cast<IInterface*>(static_cast<IYKYJCalcItem*>(NewRow(nullptr).get())));  // no split
    splits->Add(static_cast<IInterface*>(static_cast<IYKYJSplitItem*>(NewSplit("0102", 1).get())));
    splits->Add(static_cast<IInterface*>(static_cast<IYKYJSplitItem*>(NewSplit("01ab", 2).get())));
    splits->Add(static_cast<IInterface*>(static_cast<IYKYJSplitItem*>(NewSplit("0102", 3).get())));
    // Codes are compared without case, so both 01AB and 01Ab find 01ab. Of the two entries with
    // 0102 the first wins, hence income 1 and not 3.
    struct Case {
        const char* code;
        int sre;  // -1: none
    } cases[] = {{"0102", 1}, {"01AB", 2}, {"01Ab", 2}, {"0101", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The pointer is carried over from case to case. After 01Ab has been found, the search for
        // 0101 has to clear it again.
        splits->FindBySDXM(c.code, found);
        if (c.sre < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->GetSRE(), Currency::fromInt(c.sre));
        }
    }

    ComPtr<IYKYJSplitItem> split;
    splits->GetSplitItem(0, split);
    EXPECT_EQ(split, nullptr);  // the row is no split
    splits->GetSplitItem(9, split);
    EXPECT_EQ(split, nullptr);
    auto replacement = NewSplit("0101", 7);
    // The code 0101 found nothing before. Putting a split with that code in place of the foreign
    // entry makes the same search succeed.
    splits->SetSplitItem(0, replacement.get());
    splits->FindBySDXM("0101", found);
    EXPECT_EQ(found.get(), static_cast<IYKYJSplitItem*>(replacement.get()));
}

TEST(SplitItemsTest, NewSplitIsZeroAndKeepsItsFiveDeductionParts) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto split = makeCom<TYKYJSplitItem>();
    EXPECT_EQ(split->GetStatus(), 0u);
    EXPECT_EQ(split->GetKJYWRID(), TestEnv::AgentId);
    // Reading by name checks two things at once: that the amount can be reached as a property, and
    // that it starts at zero and not as an empty text.
    for (const char* prop : {"SRE", "MSSR", "JCFY", "ZXKC", "ZNJYZC", "ZFDKLXZC", "ZFZJZC", "SYLRZC", "JXJYZC",
                             "ZYKCDJZE", "ZXFJKC", "QTKC", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YINGKJSE",
                             "YKJSE", "YBTSE"}) {
        std::string text;
        split->GetPropValueByName(prop, text);
        EXPECT_EQ(text, "0.00") << prop;
    }
    // The four parts without accessors travel by name.
    split->SetPropValueByName("ZFZJZC", "1500.25");
    std::string text;
    split->GetPropValueByName("ZFZJZC", text);
    EXPECT_EQ(text, "1500.25");
}

}  // namespace
}  // namespace qwt::wagetax::test
