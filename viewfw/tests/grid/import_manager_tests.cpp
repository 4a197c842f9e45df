// The grid managers of spreadsheet imports: which manager a list gets, the rows of a page, the
// cell texts and the error marks of each record kind.
#include <gtest/gtest.h>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/info/columns.h"
#include "payees/core/nsritem.h"
#include "payees/core/nsritems.h"
#include <QAbstractItemModelTester>
#include <QTest>

#include "viewfw/grid/gridmanagers.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/support/importrows.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g3_managers {

using testrows::ITestImportRow;
using testrows::ITestImportRows;
using testrows::TestImportRows;

ComPtr<IColumnInfos> Columns(std::initializer_list<const char*> props) {
    auto list = makeCom<TColumnInfos>();
    for (const char* p : props) {
        auto c = makeCom<TColumnInfo>();
        c->SetPropName(p);
        c->SetCaption(p);
        list->Add(c.get());
    }
    return list;
}

// The kinds a manager is made for: the staff register's rows, and a family's income records whose
// balloon stays on the records (1) or also goes off them (2), as the families choose.
constexpr TVSTMgrKind kStayKind = TaxImportKind("TStayVSTMgr", false);
constexpr TVSTMgrKind kOffKind = TaxImportKind("TOffVSTMgr", true);

// One list of each kind, one record each, with the given texts.
ComPtr<IItems> ListOfKind(int kind, const std::string& errors, const std::string& cells) {
    if (kind == 0) {
        auto l = makeCom<payees::TNsrItems>();
        auto r = makeCom<payees::TNsrItem>();
        r->SetErrorMsg(errors);
        r->SetExcelContent(cells);
        l->Add(static_cast<INsrItem*>(r.get()));
        return l;
    }
    auto l = makeCom<TestImportRows>();
    l->AddRow(errors, cells);
    return l;
}

ComPtr<IBaseVSTMgr> ManagerOf(int kind, IInterface* list, IColumnInfos* columns) {
    if (kind == 0) return CreateImportVSTMgr<INsrItems, INsrItem>(kPayeeImportKind, list, columns);
    return CreateImportVSTMgr<ITestImportRows, ITestImportRow>(kind == 1 ? kStayKind : kOffKind, list, columns);
}
ComPtr<IBaseVSTMgr> ManagerOf(IInterface* list, IColumnInfos* columns) { return ManagerOf(1, list, columns); }

TBaseVSTMgr& Impl(const ComPtr<IBaseVSTMgr>& m) { return *dynamic_cast<TBaseVSTMgr*>(m.get()); }

struct ManagerFixture : ::testing::Test {
    ManagerFixture() { test::WidgetTestApp(); }
};

TEST_F(ManagerFixture, EachListKindGetsItsManagerAndOtherListsNone) {
    const char* names[] = {"TNsrVSTMgr", "TStayVSTMgr", "TOffVSTMgr"};
    auto columns = Columns({"XM"});
    for (int kind = 0; kind < 3; ++kind) {
        auto list = ListOfKind(kind, "", "");
        auto mgr = ManagerOf(kind, list.get(), columns.get());
        ASSERT_TRUE(mgr) << kind;
        EXPECT_STREQ(Impl(mgr).Kind().className, names[kind]);
        ComPtr<IItems> items;
        mgr->GetItems(items);
        EXPECT_EQ(items.get(), list.get());
        ComPtr<IColumnInfos> cols;
        mgr->GetColumnInfos(cols);
        EXPECT_EQ(cols.get(), columns.get());
        ComPtr<IPageInfo> page;
        mgr->GetPageInfo(page);
        EXPECT_EQ(page->GetPageSize(), 1000);
        EXPECT_EQ(page->GetTotalCount(), 1);
    }
    // A list of another kind, or none, gets no manager.
    EXPECT_FALSE(ManagerOf(1, NewItems().get(), columns.get()));
    EXPECT_FALSE(ManagerOf(0, ListOfKind(1, "", "").get(), columns.get()));
    EXPECT_FALSE(ManagerOf(1, ListOfKind(0, "", "").get(), columns.get()));
    EXPECT_FALSE(ManagerOf(1, nullptr, columns.get()));
}

TEST(GridManagerPaging, RowsOfAPage) {
    struct Case {
        std::int32_t records, page, size, rows;
    } const cases[] = {
        {2500, 1, 1000, 1000}, {2500, 2, 1000, 1000}, {2500, 3, 1000, 500}, {2500, 4, 1000, 0},
        {2500, 0, 1000, 1000},  // no page chosen: the whole list, capped by the page size
        {10, 0, 1000, 10},      {0, 1, 1000, 0},       {0, 0, 1000, 0},     {7, 2, 3, 3}, {7, 3, 3, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageRowCount(c.records, c.page, c.size), c.rows) << c.records << " " << c.page << " " << c.size;
    EXPECT_EQ(PageRecordIndex(3, 1000, 0), 2000);
    EXPECT_EQ(PageRecordIndex(0, 1000, 5), 5);
}

TEST_F(ManagerFixture, ImportPageThreeOf2500RowsHoldsRows1To500OfThatPage) {
    auto list = makeCom<TestImportRows>();
    for (int i = 0; i < 2500; ++i) {
        const std::string cells = R"([{"RowId":")" + std::to_string(i + 2) + R"(","ColId":0,"Value":"r)" +
                                  std::to_string(i) + R"("}])";
        list->AddRow("", cells);
    }
    auto mgr = ManagerOf(list.get(), Columns({"XM"}).get());
    ComPtr<IPageInfo> page;
    mgr->GetPageInfo(page);
    page->SetCurrentPage(3);
    mgr->RefreshPage();
    auto& m = Impl(mgr);
    ASSERT_EQ(m.RowCount(), 500);
    // Numbering restarts on the page; the records are those of positions 2000..2499.
    auto first = m.RecordOfRow(0), last = m.RecordOfRow(499);
    EXPECT_EQ(m.VSTGetText(first.get(), 0, 0), "1");
    EXPECT_EQ(m.VSTGetText(first.get(), 0, 1), "r2000");
    EXPECT_EQ(m.VSTGetText(last.get(), 499, 0), "500");
    EXPECT_EQ(m.VSTGetText(last.get(), 499, 1), "r2499");
    EXPECT_FALSE(m.RecordOfRow(500));

    // A smaller page size through the page information, then back to the first page.
    page->SetPageSize(300);
    page->SetCurrentPage(1);
    mgr->RefreshPage();
    EXPECT_EQ(m.RowCount(), 300);
    EXPECT_EQ(m.VSTGetText(m.RecordOfRow(299).get(), 299, 1), "r299");
}

TEST_F(ManagerFixture, EmptyListHasNoRows) {
    auto mgr = ManagerOf(2, makeCom<TestImportRows>().get(), Columns({"XM"}).get());
    mgr->RefreshPage();
    EXPECT_EQ(Impl(mgr).RowCount(), 0);
    EXPECT_FALSE(Impl(mgr).RecordOfRow(0));
}

// The error keys of each kind: payee records only with lower-camel keys, the families' kinds only
// with capitalised ones.
TEST_F(ManagerFixture, ErrorMarksFollowTheKeysOfEachKind) {
    const std::string lower = R"([{"rowId":"3","propName":"ZZHM","errorMsg":"证照号码有误"}])";
    const std::string upper = R"([{"RowId":"3","PropName":"ZZHM","ErrorMsg":"证照号码有误"}])";
    const std::string lowerCells = R"([{"rowId":"3","colId":1,"value":"110101"}])";
    const std::string upperCells = R"([{"RowId":"3","ColId":1,"Value":"110101"}])";
    auto columns = Columns({"XM", "ZZHM"});
    for (int kind = 0; kind < 3; ++kind) {
        const bool payee = kind == 0;
        for (bool lowerKeys : {true, false}) {
            auto list = ListOfKind(kind, lowerKeys ? lower : upper, lowerKeys ? lowerCells : upperCells);
            auto mgr = ManagerOf(kind, list.get(), columns.get());
            mgr->RefreshPage();
            auto& m = Impl(mgr);
            auto rec = m.RecordOfRow(0);
            ASSERT_TRUE(rec);
            const bool found = lowerKeys == payee;
            std::string msg;
            EXPECT_EQ(m.IsErrorCell(rec.get(), 2, msg), found) << kind << lowerKeys;
            EXPECT_EQ(msg, found ? "证照号码有误" : "");
            EXPECT_EQ(m.VSTGetText(rec.get(), 0, 2), found ? "  110101" : "");
            EXPECT_FALSE(m.IsErrorCell(rec.get(), 1, msg)) << "XM has no error";
            EXPECT_FALSE(m.IsErrorCell(rec.get(), 0, msg)) << "the number column never";
        }
    }
}

TEST_F(ManagerFixture, CellTextsAndErrorsOfOneRecord) {
    struct Case {
        const char* errors;
        const char* cells;
        int column;
        const char* text;
        bool error;
        const char* message;
    } const cases[] = {
        // No cell for the column: empty, or two blanks when its property is in error.
        {"", "", 1, "", false, ""},
        {R"([{"PropName":"XM","ErrorMsg":"必填"}])", "", 1, "  ", true, "必填"},
        // The first of two errors of the same property is the one shown.
        {R"([{"PropName":"XM","ErrorMsg":"一"},{"PropName":"XM","ErrorMsg":"二"}])", R"([{"ColId":0,"Value":"张三"}])", 1,
         "  张三", true, "一"},
        // An error of a property no column shows marks nothing.
        {R"([{"PropName":"GJ","ErrorMsg":"国籍"}])", R"([{"ColId":0,"Value":"张三"}])", 1, "张三", false, ""},
        // Property names compare exactly.
        {R"([{"PropName":"xm","ErrorMsg":"必填"}])", R"([{"ColId":0,"Value":"张三"}])", 1, "张三", false, ""},
        // The first cell of the column; numbers written as JSON numbers read as their text.
        {"", R"([{"ColId":1,"Value":12.5},{"ColId":1,"Value":"x"}])", 2, "12.5", false, ""},
        // Texts that are no JSON: no error, no cell text (both logged).
        {"[{", R"([{"ColId":0,"Value":"张三"}])", 1, "张三", false, ""},
        {"", "not json", 1, "", false, ""},
        {"", R"({"ColId":0})", 1, "", false, ""},
    };
    auto columns = Columns({"XM", "SRE"});
    for (const auto& c : cases) {
        auto mgr = ManagerOf(ListOfKind(1, c.errors, c.cells).get(), columns.get());
        mgr->RefreshPage();
        auto& m = Impl(mgr);
        auto rec = m.RecordOfRow(0);
        std::string msg;
        EXPECT_EQ(m.VSTGetText(rec.get(), 0, c.column), c.text) << c.errors << " | " << c.cells;
        EXPECT_EQ(m.IsErrorCell(rec.get(), c.column, msg), c.error) << c.errors;
        EXPECT_EQ(msg, c.message) << c.errors;
    }
}

TEST(GridManagerJson, OversizedOrDeepTextsAreRefused) {
    std::string big = R"([{"ColId":0,"Value":")" + std::string(kMaxImportJsonBytes, 'x') + R"("}])";
    EXPECT_THROW(ImportCellText(big, kTaxImportKeys, 0), std::runtime_error);
    std::string deep(200, '[');
    deep += std::string(200, ']');
    std::string msg;
    EXPECT_THROW(FindImportError(deep, kTaxImportKeys, "XM", msg), std::runtime_error);
}

// The manager on a grid: the page's rows with their numbers and sheet texts, tinted error cells
// and the balloon over them.
struct AttachedManager : ::testing::Test {
    AttachedManager() {
        test::WidgetTestApp();
        panel = std::make_unique<QWidget>();
        panel->resize(700, 400);
        viewer = std::make_unique<grid::TVSTGridViewer>(panel.get());
        grid::TVstUtils::InitVst(viewer.get(), false, false);
        list = makeCom<TestImportRows>();
        for (int i = 0; i < 2500; ++i) {
            const std::string cells = R"([{"ColId":0,"Value":"r)" + std::to_string(i) + R"("},{"ColId":1,"Value":")" +
                                      std::to_string(i) + R"(.00"}])";
            // Every tenth record has an amount in error.
            const std::string errors = i % 10 == 0 ? R"([{"PropName":"SRE","ErrorMsg":"收入额不能为负"}])" : "";
            list->AddRow(errors, cells);
        }
        mgr = ManagerOf(list.get(), Columns({"XM", "SRE"}).get());
        mgr->Attach(viewer.get());
        tester = std::make_unique<QAbstractItemModelTester>(viewer->MainTree()->Model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        panel->show();
        (void)QTest::qWaitForWindowExposed(panel.get());
    }
    grid::TVSTTree* tree() const { return viewer->MainTree(); }
    std::string Text(int row, int column) const {
        return tree()->NodeText(tree()->Model()->TopNode(row), column).toStdString();
    }

    std::unique_ptr<QWidget> panel;
    std::unique_ptr<grid::TVSTGridViewer> viewer;
    ComPtr<TestImportRows> list;
    ComPtr<IBaseVSTMgr> mgr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(AttachedManager, PageThreeOf2500RowsOnTheGrid) {
    auto& cols = viewer->Columns();
    ASSERT_EQ(cols.Count(), 3);
    EXPECT_EQ(cols.GetItem(0)->Caption, "序号");
    EXPECT_TRUE(cols.GetItem(0)->Fixed);
    EXPECT_EQ(cols.GetItem(0)->Width, 50);
    EXPECT_EQ(cols.GetItem(2)->PropName, "SRE");
    EXPECT_FALSE(viewer->Options().ShowFooter());

    ComPtr<IPageInfo> page;
    mgr->GetPageInfo(page);
    page->SetCurrentPage(3);
    mgr->RefreshPage();
    ASSERT_EQ(tree()->RootNodeCount(), 500);
    EXPECT_EQ(Text(0, 0), "1");
    EXPECT_EQ(Text(0, 1), "r2000");
    EXPECT_EQ(Text(0, 2), "  2000.00") << "in error: room for the icon";
    EXPECT_EQ(Text(1, 2), "2001.00");
    EXPECT_EQ(Text(499, 0), "500");
    EXPECT_EQ(Text(499, 1), "r2499");

    page->SetCurrentPage(1);
    mgr->RefreshPage();
    EXPECT_EQ(tree()->RootNodeCount(), 1000);
    EXPECT_EQ(Text(999, 1), "r999");
}

TEST_F(AttachedManager, ErrorCellsAreTintedAndShowTheirMessageUnderThePointer) {
    ComPtr<IPageInfo> page;
    mgr->GetPageInfo(page);
    page->SetCurrentPage(1);
    mgr->RefreshPage();
    QCoreApplication::processEvents();
    auto* node0 = tree()->Model()->TopNode(0);
    auto* node1 = tree()->Model()->TopNode(1);
    const QRect bad = tree()->CellRect(node0, 2), good = tree()->CellRect(node1, 2);
    const QImage shot = tree()->viewport()->grab().toImage();
    const QColor tint = shot.pixelColor(bad.right() - 3, bad.center().y());
    EXPECT_EQ(tint, QColor(0xF9, 0xC5, 0xCF));
    EXPECT_NE(shot.pixelColor(good.right() - 3, good.center().y()), QColor(0xF9, 0xC5, 0xCF));

    auto& m = Impl(mgr);
    m.VSTMouseMove(bad.center().x(), bad.center().y());
    ASSERT_TRUE(m.Balloon());
    EXPECT_TRUE(m.Balloon()->isVisible());
    // The finding is kept on its property; the balloon names the column the pointer is on.
    EXPECT_EQ(m.Balloon()->Lines().join(""), "【SRE】：收入额不能为负");
    EXPECT_EQ(m.BalloonText(2, "SRE不能为负"), "SRE不能为负") << "a finding that names its column already";
    m.VSTMouseMove(good.center().x(), good.center().y());
    EXPECT_FALSE(m.Balloon()) << "no error under the pointer";
    m.VSTMouseMove(bad.center().x(), bad.center().y());
    m.VSTExit();
    EXPECT_FALSE(m.Balloon()) << "the grid lost the focus";
}

// Where each kind lets the balloon go: a kind that says so also off the rows and on scrolling;
// the others only on a cell without error.
TEST(GridManagerBalloon, EachKindReleasesTheBalloonByItsRules) {
    test::WidgetTestApp();
    struct Case {
        int kind;
        bool offRows, onScroll;
    } const cases[] = {{2, true, true}, {1, false, false}};
    for (const auto& c : cases) {
        QWidget panel;
        panel.resize(500, 400);
        grid::TVSTGridViewer viewer(&panel);
        grid::TVstUtils::InitVst(&viewer, false, false);
        auto list = ListOfKind(c.kind, R"([{"PropName":"XM","ErrorMsg":"姓名有误"}])", R"([{"ColId":0,"Value":"张三"}])");
        auto mgr = ManagerOf(c.kind, list.get(), Columns({"XM"}).get());
        mgr->Attach(&viewer);
        ComPtr<IPageInfo> page;
        mgr->GetPageInfo(page);
        page->SetCurrentPage(1);
        mgr->RefreshPage();
        panel.show();
        (void)QTest::qWaitForWindowExposed(&panel);
        auto& m = Impl(mgr);
        grid::TVSTTree* tree = viewer.MainTree();
        const QRect cell = tree->CellRect(tree->Model()->TopNode(0), 1);
        m.VSTMouseMove(cell.center().x(), cell.center().y());
        ASSERT_TRUE(m.Balloon()) << c.kind;
        m.VSTMouseMove(cell.center().x(), tree->viewport()->height() - 2);  // below the only row
        EXPECT_EQ(!m.Balloon(), c.offRows) << c.kind;
        m.VSTMouseMove(cell.center().x(), cell.center().y());
        ASSERT_TRUE(m.Balloon());
        if (tree->OnScroll) tree->OnScroll(0, 1);
        EXPECT_EQ(!m.Balloon(), c.onScroll) << c.kind;
    }
}

}  // namespace g3_managers
