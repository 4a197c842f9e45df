/*
 * Checks the pager TPageInfo and the import, export and print descriptors. Most pager tests hand
 * it a source list of numbered items, choose a page and read the numbers back to see which slice
 * was cut. The pager hooks itself into the source's notification, so a change there marks the page
 * dirty and the next request for the items rebuilds it. The descriptor tests set fields, call
 * Reset and check which values are emptied, which are kept and which differ from those of a new
 * object.
 */
#include <gtest/gtest.h>

#include "kernel/bo/items.h"
#include "kernel/info/descriptors.h"

namespace qwt {
namespace {

// Source lists whose items carry their position, so a page's content can be checked.
ComPtr<IItems> numbered(int count) {
    // Item i carries the number i, so numbered(3) holds 0, 1 and 2. The list has to keep its own
    // reference, because the local one ends with each pass.
    auto items = NewItems();
    for (int i = 0; i < count; ++i) {
        auto item = makeCom<TImportInfo>();
        item->SetImportNumber(i);
        items->Add(static_cast<IImportInfo*>(item.get()));
    }
    return items;
}

int numberAt(IItems* items, int index) {
    // A missing item, or one that is no import descriptor, gives -1, which no item from numbered
    // carries.
    auto item = itemAs<IImportInfo>(items, index);
    return item ? item->GetImportNumber() : -1;
}

ComPtr<IItems> pageOf(IPageInfo* pager) {
    ComPtr<IItems> page;
    pager->GetPageItems(page);
    return page;
}

// A new pager has no source yet: it counts as dirty and has no page list at all, so the request
// for one gives an empty pointer. It already owns an error object.
TEST(PageInfo, NewPagerDefaults) {
    auto pager = makeCom<TPageInfo>();
    ComPtr<IErrorInfo> error;
    pager->GetErrorInfo(error);
    ASSERT_TRUE(error);
    EXPECT_EQ(pager->GetPageSize(), 1000);
    EXPECT_EQ(pager->GetCurrentPage(), 0);
    EXPECT_EQ(pager->GetPageCount(), 0);
    EXPECT_EQ(pager->GetTotalCount(), 0);
    EXPECT_TRUE(pager->isDirty());
    EXPECT_FALSE(pageOf(pager.get()));
    // Starts at 9 so that the zeros must have been written by GetBounds.
    std::int32_t a = 9, b = 9;
    pager->GetBounds(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    pager->SetBounds(3, 4);
    pager->GetBounds(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
}

// 2500 items at 1000 a page make three pages, the last one partly filled. Pages count from 1, so
// page 3 begins at item (3 - 1) * 1000 = 2000 and holds the remaining 500.
TEST(PageInfo, CutsSourceIntoPages) {
    auto source = numbered(2500);
    auto pager = makeCom<TPageInfo>();
    ASSERT_EQ(pager->InitWithNewPage(source.get(), 1000), 0);
    EXPECT_EQ(pager->GetPageCount(), 3);
    EXPECT_EQ(pager->GetTotalCount(), 2500);

    // Before a page is chosen the pager reports page 0 and shows the first items.
    EXPECT_EQ(pager->GetCurrentPage(), 0);
    auto page = pageOf(pager.get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetCount(), 1000);
    EXPECT_EQ(numberAt(page.get(), 0), 0);
    // Reading the items does not choose a page: the number stays 0, although the pager already
    // counts as standing on the first page.
    EXPECT_EQ(pager->GetCurrentPage(), 0);
    EXPECT_TRUE(pager->IsFirstPage());
    EXPECT_FALSE(pager->IsLastPage());

    pager->GotoPage(3);
    page = pageOf(pager.get());
    EXPECT_EQ(page->GetCount(), 500);
    EXPECT_EQ(numberAt(page.get(), 0), 2000);
    EXPECT_EQ(numberAt(page.get(), 499), 2499);
    EXPECT_TRUE(pager->IsLastPage());
}

// With three pages, a chosen number below 1 becomes 1 and one above 3 becomes 3. Page 0 is
// therefore seen only before a page has been chosen.
TEST(PageInfo, CurrentPageIsKeptWithinThePages) {
    auto source = numbered(2500);
    auto pager = makeCom<TPageInfo>();
    pager->InitWithNewPage(source.get(), 1000);
    struct Case {
        std::int32_t set;
        std::int32_t expected;
    };
    for (const Case c : {Case{10, 3}, Case{0, 1}, Case{2, 2}, Case{-4, 1}, Case{3, 3}}) {
        pager->SetCurrentPage(c.set);
        EXPECT_EQ(pager->GetCurrentPage(), c.expected) << c.set;
    }
    // Fewer pages after a change of size: the current page follows the page count.
    pager->SetPageSize(2000);
    // The loop ended on page 3. At 2000 items a page only two pages are left, so the current page
    // drops to 2 without another call to set it.
    EXPECT_EQ(pager->GetPageCount(), 2);
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    // A page holds at least one item, which also keeps the page count from dividing by zero.
    pager->SetPageSize(0);
    EXPECT_EQ(pager->GetPageSize(), 1);
}

// The result does not say whether the pager moved, but whether there is a further page beyond the
// one it now stands on. Going from 2 to 3 moves and still returns false; going from 3 back to 2
// returns true because page 1 lies before it. A loop that stops on false must still handle the
// page it has just reached.
TEST(PageInfo, NextAndPriorTellWhetherAnotherPageFollows) {
    auto source = numbered(2500);
    auto pager = makeCom<TPageInfo>();
    pager->InitWithNewPage(source.get(), 1000);
    pager->SetCurrentPage(2);
    EXPECT_FALSE(pager->NextPage());
    EXPECT_EQ(pager->GetCurrentPage(), 3);
    EXPECT_FALSE(pager->NextPage());  // stays on the last page
    EXPECT_EQ(pager->GetCurrentPage(), 3);
    EXPECT_TRUE(pager->PriorPage());
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    EXPECT_FALSE(pager->PriorPage());
    EXPECT_EQ(pager->GetCurrentPage(), 1);
    EXPECT_FALSE(pager->PriorPage());
    EXPECT_EQ(pager->GetCurrentPage(), 1);
    EXPECT_TRUE(pager->NextPage());
    EXPECT_EQ(pager->GetCurrentPage(), 2);
}

// Init takes the caller's own page list and the pager refills that same list, so the test can read
// it through page. A change to the source only marks the pager dirty; the list is brought up to
// date by the next GetPageItems. After the delete it holds 1, 2 and 99.
TEST(PageInfo, ChangesOfSourceRebuildThePage) {
    auto source = numbered(3);
    auto page = NewItems();
    auto pager = makeCom<TPageInfo>();
    ASSERT_EQ(pager->Init(source.get(), page.get(), 10), 0);
    EXPECT_EQ(pageOf(pager.get())->GetCount(), 3);
    EXPECT_FALSE(pager->isDirty());

    auto extra = makeCom<TImportInfo>();
    extra->SetImportNumber(99);
    source->Add(static_cast<IImportInfo*>(extra.get()));
    EXPECT_TRUE(pager->isDirty());
    EXPECT_EQ(pageOf(pager.get())->GetCount(), 4);
    EXPECT_EQ(numberAt(page.get(), 3), 99);

    source->Delete(0);
    EXPECT_EQ(pageOf(pager.get())->GetCount(), 3);
    EXPECT_EQ(numberAt(page.get(), 0), 1);
}

// The handler in the source leads back to the pager, so a pager that goes first has to take it
// out.
TEST(PageInfo, SourceOutlivingThePagerIsUnhooked) {
    auto source = numbered(2);
    {
        auto pager = makeCom<TPageInfo>();
        pager->InitWithNewPage(source.get(), 10);
        ItemsNotify handler;
        source->GetOnNotify(handler);
        EXPECT_TRUE(handler);
    }
    ItemsNotify handler;
    source->GetOnNotify(handler);
    EXPECT_FALSE(handler);
    source->Add(static_cast<IImportInfo*>(makeCom<TImportInfo>().get()));  // must not reach the freed pager
    EXPECT_EQ(source->GetCount(), 3);
}

// The source holds one handler, and the second Init replaces the first pager's. When the first
// pager goes, it must leave a handler that is no longer its own.
TEST(PageInfo, SecondPagerOnTheSameSourceKeepsItsHandler) {
    auto source = numbered(2);
    auto second = makeCom<TPageInfo>();
    {
        auto first = makeCom<TPageInfo>();
        first->InitWithNewPage(source.get(), 10);
        second->InitWithNewPage(source.get(), 10);
    }
    // Rebuilding clears the dirty mark, so the mark seen below can only come from the delete.
    pageOf(second.get());
    EXPECT_FALSE(second->isDirty());
    source->Delete(0);
    EXPECT_TRUE(second->isDirty());
}

// A total set by the caller replaces the reported count but not the page count, which stays at
// 1000 / 100 = 10. A total of -1 returns to the source's count, while 0 is a real total and is
// reported as such.
TEST(PageInfo, TotalCountOverridesTheSourceCount) {
    auto source = numbered(1000);
    auto pager = makeCom<TPageInfo>();
    pager->InitWithNewPage(source.get(), 100);
    pager->SetTotalCount(12345);
    EXPECT_EQ(pager->GetTotalCount(), 12345);
    EXPECT_EQ(pager->GetPageCount(), 10);  // pages still count Source
    pager->SetTotalCount(-1);
    EXPECT_EQ(pager->GetTotalCount(), 1000);
    pager->SetTotalCount(0);
    EXPECT_EQ(pager->GetTotalCount(), 0);
}

// The error object is fetched before Init and read afterwards, so it must be the same object that
// is reset, with code 1 in place of 5.
TEST(PageInfo, InitResetsTheErrorAndTakesAtLeastOneItemPerPage) {
    auto pager = makeCom<TPageInfo>();
    ComPtr<IErrorInfo> error;
    pager->GetErrorInfo(error);
    error->SetError(5, "old");
    auto source = numbered(5);
    EXPECT_EQ(pager->InitWithNewPage(source.get(), 0), 0);
    EXPECT_EQ(error->GetErrorCode(), 1);
    EXPECT_EQ(pager->GetPageSize(), 1);
    EXPECT_EQ(pager->GetPageCount(), 5);
    // Without a source there are no pages and the page list stays empty.
    EXPECT_EQ(pager->InitWithNewPage(nullptr, 10), 0);
    EXPECT_EQ(pager->GetPageCount(), 0);
    // After Init the page list exists even without a source, unlike in a new pager, where there is
    // none.
    EXPECT_EQ(pageOf(pager.get())->GetCount(), 0);
}

// With no list to count, 1500 items at 1000 a page give two pages, and the current page is held
// within them: 7 becomes 2.
TEST(PageInfo, WithoutASourceTheTotalCountGivesThePages) {
    // A loader that keeps only the page it cut tells the pager the total of every page.
    auto pager = makeCom<TPageInfo>();
    pager->Init(nullptr, nullptr, 1000);
    pager->SetTotalCount(1500);
    pager->SetCurrentPage(2);
    EXPECT_EQ(pager->GetPageCount(), 2);
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    EXPECT_TRUE(pager->IsLastPage());
    pager->SetCurrentPage(7);
    EXPECT_EQ(pager->GetCurrentPage(), 2);
}

TEST(ImportInfo, ResetEmptiesEveryField) {
    auto info = makeCom<TImportInfo>();
    info->SetImportText1("a");
    info->SetImportNumber(3);
    info->SetImportText2("b");
    info->SetImportText3("c");
    info->Reset();
    // Filled beforehand so that the empty texts must come from the getters.
    std::string t1 = "x", t2 = "x", t3 = "x";
    info->GetImportText1(t1);
    info->GetImportText2(t2);
    info->GetImportText3(t3);
    EXPECT_EQ(t1 + t2 + t3, "");
    EXPECT_EQ(info->GetImportNumber(), 0);
}

// A new descriptor has export mode 0, but Reset sets it to -1, so the two states can be told
// apart.
TEST(ExportInfo, CreationAndReset) {
    auto info = makeCom<TExportInfo>();
    EXPECT_EQ(info->GetExportMode(), 0);
    EXPECT_EQ(info->GetExportNumber(), 0);
    ComPtr<IItems> items;
    info->GetExportItems(items);
    EXPECT_FALSE(items);

    // Without an item list only the other fields are reset.
    info->SetFileName("/tmp/a.xlsx");
    info->SetExportText("t");
    info->SetExportNumber(4);
    info->SetExportMode(1);
    info->Reset();
    std::string name = "x", text = "x";
    info->GetFileName(name);
    info->GetExportText(text);
    EXPECT_EQ(name, "");
    EXPECT_EQ(text, "");
    EXPECT_EQ(info->GetExportNumber(), 0);
    EXPECT_EQ(info->GetExportMode(), -1);
    info->GetExportItems(items);
    EXPECT_FALSE(items);

    // With one, the list is emptied and kept.
    auto list = numbered(3);
    info->SetExportItems(list.get());
    info->Reset();
    info->GetExportItems(items);
    // The descriptor shares the caller's list, so Reset empties the list for the caller as well.
    EXPECT_EQ(items.get(), list.get());
    EXPECT_EQ(list->GetCount(), 0);
}

// Reset sets the first number to -1, drops the object and empties the text, but leaves the second
// number at 6.
TEST(PrintInfo, CreationAndResetKeepsNumber2) {
    IPrintInfo* raw = nullptr;
    NewPrintInfoImpl(&raw);
    ASSERT_NE(raw, nullptr);
    // The raw pointer already carries a reference; adopting it takes that one over without adding
    // another, which would never be given back.
    ComPtr<IPrintInfo> info(adoptRef, raw);
    EXPECT_EQ(info->GetPrintNumber1(), 0);
    EXPECT_EQ(info->GetPrintNumber2(), 0);
    ComPtr<IInterface> object;
    info->GetPrintObject(object);
    EXPECT_FALSE(object);

    auto payload = makeCom<TImportInfo>();
    info->SetPrintNumber1(5);
    info->SetPrintNumber2(6);
    info->SetPrintObject(static_cast<IImportInfo*>(payload.get()));
    info->SetPrintText("p");
    info->Reset();
    EXPECT_EQ(info->GetPrintNumber1(), -1);
    EXPECT_EQ(info->GetPrintNumber2(), 6);
    info->GetPrintObject(object);
    EXPECT_FALSE(object);
    std::string text = "x";
    info->GetPrintText(text);
    EXPECT_EQ(text, "");
    // Its own identity, not that of the export descriptor whose registry name it shares.
    EXPECT_FALSE(info.as<IExportInfo>());
}

}  // namespace
}  // namespace qwt
