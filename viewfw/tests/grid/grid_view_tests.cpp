// The grid: columns, footers and their formats, the virtual model (cells asked only when painted),
// sorting by column type, checks mirrored to the selection, select-all, bookmarks, columns from
// column files, and the tree-grid events and column cursors.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "kernel/info/columns.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/grid/support/gridrows.h"
#include "viewfw/tests/testapp.h"
#include "viewfw/viewservices.h"

using namespace qwt;
using namespace qwt::grid;
using namespace qwt::gridtest;

namespace g1grid {

const PropTable& PayTable() {
    static const PropTable t = MakeRowTable({{"GH", PropKind::Text},
                                             {"XM", PropKind::Text},
                                             {"SRE", PropKind::Currency},
                                             {"SL", PropKind::Text},
                                             {"RQ", PropKind::Date},
                                             {"NUM", PropKind::Integer},
                                             {"SFZC", PropKind::Enum}});
    return t;
}

// GH, XM, SRE, SL, RQ, NUM, SFZC
std::vector<PropValue> Pay(const char* gh, const char* xm, const char* sre, const char* sl, TDateTime rq,
                           std::int64_t num, std::int64_t flag = 0) {
    return {std::string(gh), std::string(xm), *Currency::parse(sre), std::string(sl), rq, num, flag};
}

struct GridFixture : ::testing::Test {
    GridFixture() {
        test::WidgetTestApp();
        panel = std::make_unique<QWidget>();
        panel->resize(800, 500);
        grid = std::make_unique<TVSTGridViewer>(panel.get());
    }
    TVSTColumn* AddColumn(const char* caption, const char* prop, std::uint8_t sortType = 0, int width = 100) {
        TVSTColumn* c = grid->Columns().Add();
        c->Caption = caption;
        c->PropName = prop;
        c->SortType = sortType;
        c->Width = width;
        return c;
    }
    void Fill(RowSet& set) {
        grid->DataList() = set.Objects();
        grid->RefreshData();
    }
    std::vector<std::string> Column(int column) {
        std::vector<std::string> out;
        TVSTTree* t = grid->MainTree();
        for (int r = 0; r < t->RootNodeCount(); ++r)
            out.push_back(t->NodeText(t->Model()->TopNode(r), column).toStdString());
        return out;
    }
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<TVSTGridViewer> grid;
};

// ---- columns and footers ---------------------------------------------------------------------

TEST(G1Columns, NewColumnDefaultsAndCaptionLookUp) {
    TVSTColumns cols;
    TVSTColumn* c = cols.Add();
    EXPECT_EQ(c->Width, 120);
    EXPECT_TRUE(c->Visible);
    EXPECT_EQ(c->Alignment, 0);
    EXPECT_EQ(c->SortType, 0);
    EXPECT_TRUE(c->PropName.empty());
    EXPECT_EQ(c->Footer().SummaryType, stNone);
    EXPECT_EQ(cols.FooterColumns().GetItem(0), &c->Footer());
    c->Caption = "姓名";
    cols.Add()->Caption = "Amount";
    EXPECT_EQ(cols.IndexOfCaption("Amount"), 1);
    EXPECT_EQ(cols.IndexOfCaption("amount"), -1);
    EXPECT_EQ(cols.GetItem(2), nullptr);
    RowSet none;
    auto texts = TVSTDataSummary::ComputeSummaries(none.Objects(), cols, nullptr, nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"--", "--"}));
}

TEST(G1Columns, FooterFormats) {
    TVSTColumns cols;
    TVSTFooterColumn& f = cols.Add()->Footer();
    struct Case {
        std::uint8_t type;
        std::string format;
        PropValue value;
        std::string expected;
    };
    const Case cases[] = {
        {stSum, "", Currency(), "0.00"},
        {stSum, "", 0.0, "0.00"},
        {stSum, "", -2.5, "-2.50"},
        {stSum, "#,##0.00;-#,##0.00", *Currency::parse("1234567.891"), "1,234,567.89"},
        {stSum, "#,##0.00;-#,##0.00", *Currency::parse("-1234.5"), "-1,234.50"},
        {stSum, "", *Currency::parse("9876.5"), "9,876.50"},
        {stCount, "", std::int64_t{0}, "0"},
        {stCount, "记录数：0", std::int64_t{0}, "记录数：0"},
        {stCount, "记录数：0", std::int64_t{1234}, "记录数：1234"},
        {stMin, "", 3.0, "MIN=3.00"},
        {stMax, "", *Currency::parse("12"), "MAX=12.00"},
        {stAverage, "", 1.5, "AVG=1.50"},
        {stMin, "", encodeDate(2026, 3, 1), "MIN=2026-03-01"},
        {stNone, "", std::string("合计"), "合计"},
        {stSum, "", std::monostate{}, ""},
    };
    for (const Case& c : cases) {
        f.SummaryType = c.type;
        f.DisplayFormat = c.format;
        std::string out;
        f.FormatValue(c.value, out);
        EXPECT_EQ(out, c.expected) << "type " << int(c.type) << " format " << c.format;
    }
}

TEST(G1Columns, SumsAreExactAndSkipBadRows) {
    // Texts read through the business-object accessor (amounts with their two decimals) add as
    // exact decimals.
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("1", "a", "0.1", "", {}, 0));
    set.Add(table, Pay("2", "b", "0.2", "", {}, 0));
    set.Add(table, Pay("3", "c", "922337203685.4701", "", {}, 0));
    auto text = makeCom<TBusinessValueObject>();
    GridValue sum = TVSTDataSummary::DoSum(set.Objects(), "SRE", text.get());
    ASSERT_TRUE(std::holds_alternative<Currency>(sum));
    EXPECT_EQ(std::get<Currency>(sum), *Currency::parse("922337203685.77"));

    // An accessor that gives null: each business-object row's field text is summed instead.
    struct NullAccessor : ComObject<IPropValue> {
        void GetValue(RowObject, const std::string&, GridValue& out) override { out = std::monostate{}; }
        void SetValue(RowObject, const std::string&, const GridValue&) override {}
    };
    auto null = makeCom<NullAccessor>();
    EXPECT_EQ(std::get<Currency>(TVSTDataSummary::DoSum(set.Objects(), "SRE", null.get())),
              *Currency::parse("922337203685.77"));

    TVSTColumns cols;
    for (const char* prop : {"SRE", "XM", "NUM", "SRE"}) cols.Add()->PropName = prop;
    cols[0]->Footer().SummaryType = stSum;
    cols[0]->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
    cols[1]->Footer().SummaryType = stSum;  // names are no numbers: each row logged and skipped
    cols[2]->Footer().SummaryType = stCount;
    cols[2]->Footer().DisplayFormat = "记录数：0";
    cols[3]->Footer().SummaryType = stMin;
    auto typed = makeCom<TPropValueObject>();
    auto texts = TVSTDataSummary::ComputeSummaries(set.Objects(), cols, typed.get(), nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"922,337,203,685.77", "0.00", "记录数：3", "MIN=0.10"}));

    // A handler that answers a column replaces the computed value.
    auto handled = TVSTDataSummary::ComputeSummaries(
        set.Objects(), cols, typed.get(), [](TVSTFooterColumn& f, GridValue& v, bool& done) {
            if (f.SummaryType == stSum && f.DisplayFormat.empty()) {
                v = std::string("合计");
                f.SummaryType = stNone;
                done = true;
            }
        });
    EXPECT_EQ(handled[1], "合计");
}

// A sum through the grid's own accessor looks each field up once per property table: rows of
// tables that hold the field at other places, or not at all, or read it as an amount or only as a
// value, still add their own values; any other accessor is still asked for every row.
TEST(G1Columns, SumsReadEachRowThroughItsOwnPropertyTable) {
    const PropTable first = MakeRowTable({{"SRE", PropKind::Currency}, {"XM", PropKind::Text}}, true);
    const PropTable second = MakeRowTable({{"XM", PropKind::Text}, {"SRE", PropKind::Currency}});
    const PropTable without = MakeRowTable({{"XM", PropKind::Text}});
    RowSet set;
    set.Add(&first, {Currency::fromInt(1), std::string("甲")});
    set.Add(&second, {std::string("乙"), Currency::fromInt(20)});
    set.Add(&without, {std::string("丙")});
    set.Add(&first, {Currency::fromInt(300), std::string("丁")});
    set.Add(&second, {std::string("戊"), Currency::fromInt(4000)});
    auto own = makeCom<TPropValueObject>();
    EXPECT_EQ(TVSTDataSummary::DoSum(set.Objects(), "SRE", own.get()), GridValue(Currency::fromInt(4321)));
    auto counting = makeCom<TCountingAccessor>();
    EXPECT_EQ(TVSTDataSummary::DoSum(set.Objects(), "SRE", counting.get()), GridValue(Currency::fromInt(4321)));
    EXPECT_EQ(counting->calls.load(), 5);
}

// The sums find each row's business object without asking every row: rows of classes that hold it
// at other places, mixed in one list, a row that hands out another object as its business object
// (each one its own), and a row that is none, each count once with their own figure.
struct IHeldRow : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6F1C2A44-93B0-4E0B-9C51-2D7E8A0B4F10}");
};
// Holds a business row of its own and answers for it.
class THoldingRow : public ComObject<IHeldRow> {
public:
    THoldingRow(const PropTable* table, Currency amount) : inner_(makeCom<TGridRow>(table, std::vector<PropValue>{amount})) {}
    HResult QueryInterface(const Guid& iid, void** out) override {
        if (iid == IBusinessObject::IID) return inner_->QueryInterface(iid, out);
        return ComObject<IHeldRow>::QueryInterface(iid, out);
    }

private:
    ComPtr<TGridRow> inner_;
};
struct Padding {
    virtual ~Padding() = default;
    char bytes[40] = {};
};
// A business row whose business object lies elsewhere in it than in a plain row.
class TShiftedRow : public Padding, public TGridRow {
public:
    using TGridRow::TGridRow;
};

TEST(G1Columns, SumsFindEveryRowsOwnObject) {
    for (bool typedAmounts : {false, true}) {
        SCOPED_TRACE(typedAmounts ? "amounts read as amounts" : "amounts read as values");
        const PropTable table = MakeRowTable({{"SRE", PropKind::Currency}}, typedAmounts);
        std::vector<ComPtr<IInterface>> keep;
        std::vector<RowObject> rows;
        Currency expected;
        auto add = [&](ComPtr<IInterface> row, const char* amount) {
            rows.push_back(row.get());
            keep.push_back(std::move(row));
            if (amount) expected = expected + *Currency::parse(amount);
        };
        for (int i = 0; i < 3; ++i) {
            const std::string a = std::to_string(i + 1);
            add(ComPtr<IInterface>(static_cast<IBusinessObject*>(makeCom<TGridRow>(&table, std::vector<PropValue>{*Currency::parse(a + ".01")}).get())), (a + ".01").c_str());
            add(ComPtr<IInterface>(static_cast<IBusinessObject*>(makeCom<TShiftedRow>(&table, std::vector<PropValue>{*Currency::parse(a + "0.20")}).get())), (a + "0.20").c_str());
            add(ComPtr<IInterface>(static_cast<IHeldRow*>(makeCom<THoldingRow>(&table, *Currency::parse(a + "00.03")).get())), (a + "00.03").c_str());
            add(ComPtr<IInterface>(static_cast<IPropValue*>(makeCom<TPropValueObject>().get())), nullptr);
        }
        auto typed = makeCom<TPropValueObject>();
        EXPECT_EQ(TVSTDataSummary::DoSum(rows, "SRE", typed.get()), GridValue(expected));
        EXPECT_EQ(expected, *Currency::parse("666.72"));
        // The totals kept while a list is built find them alike.
        TVSTColumns cols;
        cols.Add()->PropName = "SRE";
        cols[0]->Footer().SummaryType = stSum;
        TVSTListTotals totals(cols, typed.get());
        for (RowObject row : rows) totals.Add(row);
        EXPECT_EQ(totals.Sum("SRE"), GridValue(expected));
    }
}

// A total past the range of money refuses the sum: skipping the row that overflows would show a
// wrong total as if it were right. The other columns keep their sums.
TEST(G1Columns, ASumPastTheRangeOfMoneyIsRefusedNotShortened) {
    for (bool typedAmounts : {false, true}) {
        SCOPED_TRACE(typedAmounts ? "amounts read as amounts" : "amounts read as values");
        const PropTable table = MakeRowTable({{"A", PropKind::Currency}, {"B", PropKind::Currency}}, typedAmounts);
        const Currency big = *Currency::parse("900000000000000");
        RowSet set;
        set.Add(&table, {big, Currency::fromInt(1)});
        set.Add(&table, {big, Currency::fromInt(2)});  // the first total past the range
        set.Add(&table, {Currency::fromInt(5), Currency::fromInt(3)});
        auto typed = makeCom<TPropValueObject>();
        EXPECT_THROW(TVSTDataSummary::DoSum(set.Objects(), "A", typed.get()), SumOverflow);
        TVSTColumns cols;
        for (const char* prop : {"A", "B", "A"}) cols.Add()->PropName = prop;
        cols[0]->Footer().SummaryType = stSum;
        cols[1]->Footer().SummaryType = stSum;
        cols[2]->Footer().SummaryType = stAverage;
        cols[2]->Footer().DisplayFormat = "0.00";
        auto texts = TVSTDataSummary::ComputeSummaries(set.Objects(), cols, typed.get(), nullptr);
        EXPECT_EQ(texts, (std::vector<std::string>{"--", "6.00", "--"}));
        // Just inside the range the same rows add up.
        set.rows[1]->values[0] = *Currency::parse("22337203685477.5807");
        set.rows[2]->values[0] = Currency::fromInt(0);
        EXPECT_EQ(TVSTDataSummary::DoSum(set.Objects(), "A", typed.get()), GridValue(*Currency::parse("922337203685477.5807")));
    }
}

// Text cells that answer which of their fields show plain amount texts: the footer adds those
// amounts as the cells show them (rounded to the cent) without asking for the texts, and gives the
// same totals as parsing every text back; rows whose table reads the field only as a value, or as
// no amount, and fields not answered are read as text; a total past the range is still refused.
TEST(G1Columns, PlainAmountCellsAddTheAmountsAsShownWithoutTheirTexts) {
    const PropTable typed = MakeRowTable({{"A", PropKind::Currency}, {"T", PropKind::Text}, {"B", PropKind::Currency}}, true);
    const PropTable values = MakeRowTable({{"A", PropKind::Currency}, {"T", PropKind::Text}, {"B", PropKind::Currency}});
    const PropTable textual = MakeRowTable({{"A", PropKind::Text}, {"T", PropKind::Text}, {"B", PropKind::Currency}}, true);
    // Stored amounts and what their cells show ("#0.00", halves away from zero).
    const std::pair<const char*, const char*> amounts[] = {
        {"0.005", "0.01"},   {"-0.005", "-0.01"}, {"0.0049", "0.00"},  {"-0.0049", "0.00"},
        {"1.2345", "1.23"},  {"2.995", "3.00"},   {"0", "0.00"},       {"-7.0051", "-7.01"},
        {"100000.125", "100000.13"}, {"0.0001", "0.00"}, {"0.015", "0.02"}, {"0.0051", "0.01"},
    };
    RowSet set;
    Currency shownTotal;
    for (const auto& [stored, shown] : amounts) {
        set.Add(&typed, {*Currency::parse(stored), std::string("x"), *Currency::parse(stored)});
        shownTotal = shownTotal + *Currency::parse(shown);
    }
    const std::size_t typedRows = set.rows.size();
    set.Add(&values, {*Currency::parse("0.125"), std::string("y"), *Currency::parse("0.125")});
    set.Add(&textual, {std::string("5.5"), std::string("z"), *Currency::parse("-0.125")});
    shownTotal = shownTotal + *Currency::parse("0.13") + *Currency::parse("5.5");
    TVSTColumns cols;
    for (const char* prop : {"A", "T", "B"}) {
        TVSTColumn* c = cols.Add();
        c->PropName = prop;
        c->Footer().SummaryType = stSum;
        c->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
    }
    auto cells = makeCom<TTextAmountCells>(std::vector<std::string>{"A", "T"});  // B: not answered
    auto texts = makeCom<TTextAmountCells>(std::vector<std::string>{});
    const auto viaTyped = TVSTDataSummary::ComputeSummaries(set.Objects(), cols, cells.get(), nullptr);
    const auto viaTexts = TVSTDataSummary::ComputeSummaries(set.Objects(), cols, texts.get(), nullptr);
    EXPECT_EQ(viaTyped, viaTexts);
    EXPECT_EQ(viaTyped[0], FormatCurrency("#,##0.00;-#,##0.00", shownTotal));
    // A of the typed rows was added without a text; T (no amount), B (not answered) and the other
    // rows were asked.
    EXPECT_EQ(cells->calls, static_cast<long>(3 * set.rows.size() - typedRows));
    EXPECT_EQ(TVSTDataSummary::DoSum(set.Objects(), "A", cells.get()), GridValue(shownTotal));
    // Kept while the list is built, the totals are the same.
    TVSTListTotals totals(cols, cells.get());
    for (RowObject row : set.Objects()) totals.Add(row);
    EXPECT_EQ(TVSTDataSummary::ComputeSummaries(set.Objects(), cols, cells.get(), nullptr, &totals), viaTexts);

    // The cells' rounding is the money's own, to the extremes of its range.
    for (std::int64_t raw : {INT64_MAX, INT64_MIN, INT64_MAX - 7, INT64_MIN + 8, std::int64_t{50}, std::int64_t{-50},
                             std::int64_t{49}, std::int64_t{-49}, std::int64_t{150}, std::int64_t{-151}, std::int64_t{0}})
        EXPECT_EQ(ShownAmount(Currency::fromRaw(raw)), Currency::fromRaw(raw).round2(RoundMode::HalfUp)) << raw;

    RowSet big;
    const Currency huge = *Currency::parse("900000000000000");
    big.Add(&typed, {huge, std::string(), huge});
    big.Add(&typed, {huge, std::string(), Currency()});
    EXPECT_EQ(TVSTDataSummary::ComputeSummaries(big.Objects(), cols, cells.get(), nullptr),
              (std::vector<std::string>{"--", "0.00", "900,000,000,000,000.00"}));
}

TEST(G1Columns, AccessorsReadTypedValuesAndWriteThroughTheRules) {
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("007", "张三", "12.5", "3%", encodeDateTime(2026, 5, 4, 13, 30), 42, 1));
    RowObject row = set.Objects()[0];
    auto typed = makeCom<TPropValueObject>();
    GridValue v;
    typed->GetValue(row, "sre", v);
    EXPECT_EQ(std::get<Currency>(v), *Currency::parse("12.5"));
    typed->GetValue(row, "RQ", v);  // a date property shows the date alone
    EXPECT_EQ(GridValueText(v), "2026-05-04");
    typed->GetValue(row, "NOPE", v);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    typed->SetValue(row, "NUM", std::string());  // the empty text writes 0
    typed->GetValue(row, "NUM", v);
    EXPECT_EQ(std::get<std::int64_t>(v), 0);
    typed->SetValue(row, "SRE", std::string("7.25"));
    typed->GetValue(row, "SRE", v);
    EXPECT_EQ(std::get<Currency>(v), *Currency::parse("7.25"));
    auto text = makeCom<TBusinessValueObject>();
    text->GetValue(row, "SRE", v);
    EXPECT_EQ(std::get<std::string>(v), "7.25");
}

// ---- the virtual model -----------------------------------------------------------------------

TEST_F(GridFixture, HundredThousandRowsAskOnlyForTheCellsShown) {
    // Rows whose 40 values are made from the row's number when asked: cheap to make by the 100,000.
    const PropTable table = MakeComputedTable(40);
    RowSet set;
    set.rows.reserve(100000);
    for (int r = 0; r < 100000; ++r) set.AddIndexed(&table, r);
    auto counter = makeCom<TCountingAccessor>();
    grid->SetValueAccessor(counter);
    grid->Options().SetShowFooter(false);
    for (int c = 0; c < 40; ++c) AddColumn(("列" + std::to_string(c)).c_str(), ("C" + std::to_string(c)).c_str(), 0, 80);
    grid->Columns()[0]->Fixed = true;
    grid->BuildGrid();
    panel->show();
    Fill(set);
    QApplication::processEvents();
    grid->Frame()->grab();
    TVSTTree* t = grid->MainTree();
    ASSERT_EQ(t->RootNodeCount(), 100000);
    const int rows = t->viewport()->height() / t->DefaultNodeHeight() + 2;
    const long bound = 3L * rows * 40;  // a few roles' worth of each visible cell, nothing per row
    EXPECT_GT(counter->calls.load(), 0);
    EXPECT_LT(counter->calls.load(), bound);

    counter->calls = 0;
    int scrolled = 0;
    t->OnScroll = [&](int, int dy) { scrolled += dy != 0; };
    grid->Frame()->RangeBar1()->setValue(grid->Frame()->RangeBar1()->value() + rows);
    EXPECT_EQ(scrolled, 1);
    EXPECT_EQ(t->verticalScrollBar()->value(), grid->Frame()->RangeBar1()->value());
    t->viewport()->grab();
    EXPECT_GT(counter->calls.load(), 0);
    EXPECT_LT(counter->calls.load(), bound);
    EXPECT_EQ(t->NodeText(t->Model()->TopNode(99999), 1).toStdString(), "99999-1");
}

// The footer of a large grid: each sum column equals a sum made apart from the grid (in plain integers
// over the rows' own values), the average and count with it, whether the list comes with totals
// kept while it was built or the footer walks the rows; a row edited changes the footer by exactly
// the edit at the next refresh, totals or not.
// The amounts read as amounts, as a record's amount fields are; the rows go by in blocks, the
// last one short.
TEST_F(GridFixture, FooterSumsOfALargeGridMatchAnIndependentSumAndFollowAnEdit) {
    const PropTable table = MakeRowTable({{"XM", PropKind::Text},
                                          {"SRE", PropKind::Currency},
                                          {"SE", PropKind::Currency},
                                          {"NUM", PropKind::Integer}},
                                         true);
    TVstUtils::InitVst(grid.get(), false, true);
    AddColumn("姓名", "XM")->Footer().SummaryType = stCount;
    AddColumn("收入额", "SRE")->Footer().SummaryType = stSum;
    AddColumn("税额", "SE")->Footer().SummaryType = stSum;
    AddColumn("数", "NUM")->Footer().SummaryType = stSum;
    AddColumn("平均收入额", "SRE")->Footer().SummaryType = stAverage;
    for (int c = 1; c < 5; ++c) grid->Columns()[c]->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
    grid->BuildGrid();

    constexpr int kRows = 30000;
    RowSet set;
    auto totals = std::make_shared<TVSTListTotals>(grid->Columns(), grid->ValueAccessor());
    std::int64_t sre = 0, se = 0, num = 0;  // raw units; far inside the range here
    for (int r = 0; r < kRows; ++r) {
        const std::int64_t a = (static_cast<std::int64_t>(r) * 7919 % 100003) * 10001 - 3 * r;
        const std::int64_t b = r % 5 == 0 ? -static_cast<std::int64_t>(r) * 123457 : static_cast<std::int64_t>(r) * 99;
        set.Add(&table, {"P" + std::to_string(r), Currency::fromRaw(a), Currency::fromRaw(b), std::int64_t{r % 17}});
        totals->Add(static_cast<IBusinessObject*>(set.rows.back().get()));
        sre += a;
        se += b;
        num += r % 17;
    }
    auto text = [](std::int64_t raw) { return FormatCurrency("#,##0.00;-#,##0.00", Currency::fromRaw(raw)); };
    TVSTTree* footer = grid->FooterTree();
    auto cell = [&](int c) { return footer->NodeText(footer->Model()->TopNode(0), c).toStdString(); };
    auto expectFooter = [&](std::int64_t seNow) {
        EXPECT_EQ(cell(0), std::to_string(kRows));
        EXPECT_EQ(cell(1), text(sre));
        EXPECT_EQ(cell(2), text(seNow));
        EXPECT_EQ(cell(3), text(num * 10000));
        EXPECT_EQ(cell(4), FormatCurrency("#,##0.00;-#,##0.00",
                                          Currency::fromRaw(sre).divInt(kRows, RoundMode::HalfUp)));
    };
    Fill(set);  // walking the rows
    expectFooter(se);
    grid->SetDataList(set.Objects(), totals);
    grid->RefreshData();
    expectFooter(se);

    // One amount edited through the grid's accessor, as a cell editor writes it: the totals kept
    // with the list answered once and are not asked again.
    RowObject edited = set.Objects()[kRows / 2];
    GridValue before;
    grid->ValueAccessor()->GetValue(edited, "SE", before);
    grid->ValueAccessor()->SetValue(edited, "SE", Currency::fromRaw(std::get<Currency>(before).raw() + 12345678));
    grid->RefreshData();
    expectFooter(se + 12345678);
    grid->SetDataList(set.Objects(), totals);  // now out of date
    grid->RefreshView(false);
    expectFooter(se + 12345678);
    // The list changed through DataList() forgets them too.
    grid->SetDataList(set.Objects(), totals);
    grid->DataList()[0] = grid->DataList()[0];
    grid->RefreshData();
    expectFooter(se + 12345678);
}

// Totals kept while a list is built answer the footer without reading a row again, as the walk
// would answer it; totals of another length of list answer nothing, and a total past the range
// refuses its column there too.
TEST(G1Columns, TotalsKeptWhileBuildingAnswerTheFooterOfTheirRowsOnly) {
    const PropTable table = MakeRowTable({{"A", PropKind::Currency}, {"B", PropKind::Currency}, {"T", PropKind::Text}});
    TVSTColumns cols;
    for (const char* prop : {"A", "B", "A", "T"}) cols.Add()->PropName = prop;
    cols[0]->Footer().SummaryType = stSum;
    cols[1]->Footer().SummaryType = stSum;
    cols[2]->Footer().SummaryType = stAverage;
    cols[2]->Footer().DisplayFormat = "0.0000";
    cols[3]->Footer().SummaryType = stCount;
    auto counting = makeCom<TCountingAccessor>();
    RowSet set;
    TVSTListTotals totals(cols, counting.get());
    for (int r = 0; r < 200; ++r) {
        set.Add(&table, {Currency::fromRaw(r * 3 - 250), r == 7 ? *Currency::parse("900000000000000") : Currency::fromInt(r),
                         std::string("x")});
        if (r == 8) set.rows.back()->values[1] = *Currency::parse("900000000000000");
        totals.Add(static_cast<IBusinessObject*>(set.rows.back().get()));
    }
    const std::vector<RowObject> rows = set.Objects();
    counting->calls = 0;
    const auto walked = TVSTDataSummary::ComputeSummaries(rows, cols, counting.get(), nullptr);
    // A once per row; B until its total went past the range at row 8.
    EXPECT_EQ(counting->calls.load(), 200 + 9);
    EXPECT_EQ(walked, (std::vector<std::string>{"0.97", "--", "0.0049", "200"}));
    counting->calls = 0;
    EXPECT_EQ(TVSTDataSummary::ComputeSummaries(rows, cols, counting.get(), nullptr, &totals), walked);
    EXPECT_EQ(counting->calls.load(), 0);
    const std::vector<RowObject> fewer(rows.begin(), rows.end() - 1);
    EXPECT_EQ(TVSTDataSummary::ComputeSummaries(fewer, cols, counting.get(), nullptr, &totals)[0], "0.94");
    EXPECT_GT(counting->calls.load(), 0);
}

TEST_F(GridFixture, ModelsPassTheModelTester) {
    const PropTable* table = &PayTable();
    RowSet set;
    for (int i = 0; i < 60; ++i) set.Add(table, Pay(std::to_string(i).c_str(), "x", "1", "3%", encodeDate(2026, 1, 1), i));
    AddColumn("工号", "GH", 1);
    AddColumn("收入额", "SRE", 0);
    AddColumn("未绑定", "");
    grid->Columns()[1]->Footer().SummaryType = stSum;
    // Top-level rows with two children each, through the node-object events.
    grid->Events().SetOnInitNodeObject([&](RowObject parent, RowObject& row, bool& hasChildren, int index, int level) {
        row = level == 0 ? set.Objects()[static_cast<std::size_t>(index)] : parent;
        hasChildren = level == 0;
    });
    grid->Events().SetOnInitChildren([](RowObject, RowObject, std::int32_t& count) { count = 2; });
    grid->BuildGrid();
    Fill(set);
    QAbstractItemModelTester mainTester(grid->MainTree()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester footerTester(grid->FooterTree()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid->MainViewer().SortByColumn(0, false);
    grid->MainTree()->Expand(grid->MainTree()->Model()->TopNode(3));
    grid->Options().SetCheckSupport(true);
    grid->MainTree()->SelectAllRows();
    Fill(set);
    set.rows.resize(10);
    Fill(set);
    EXPECT_TRUE(grid->MainTree()->Model()->LastError().empty());
}

// ---- sorting ---------------------------------------------------------------------------------

TEST_F(GridFixture, SortsByEachColumnType) {
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("A10", "bob", "922337203685.4702", "10%", encodeDate(2026, 2, 1), 3));
    set.Add(table, Pay("A9", "Alice", "922337203685.4701", "3%", encodeDate(2025, 12, 31), 20));
    set.Add(table, Pay("A100", "carl", "-5", "0.2", encodeDate(2026, 1, 15), -1));
    AddColumn("工号", "GH", 2);
    AddColumn("姓名", "XM", 1);
    AddColumn("收入额", "SRE", 0);
    AddColumn("税率", "SL", 2);
    AddColumn("日期", "RQ", 0);
    AddColumn("数", "NUM", 0);
    AddColumn("不排", "XM", 3);
    auto funcs = makeCom<hostsvc::TBaseFuncs>(std::string("."));
    grid->Events().OnCompare =
        TVstUtils::CompareByKinds(funcs, {{"GH", TVstCompareKind::JobNumber}, {"SL", TVstCompareKind::Rate}});
    grid->BuildGrid();
    Fill(set);
    struct Case {
        int column;
        bool ascending;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, true, {"Alice", "bob", "carl"}},   // job numbers: digit runs by value
        {1, true, {"Alice", "bob", "carl"}},   // texts without regard to case
        {1, false, {"carl", "bob", "Alice"}},
        {2, true, {"carl", "Alice", "bob"}},   // amounts exact: .4701 before .4702
        {2, false, {"bob", "Alice", "carl"}},
        {3, true, {"Alice", "bob", "carl"}},   // rates: 3% < 10% < 0.2 (20%)
        {4, true, {"Alice", "carl", "bob"}},   // dates
        {5, true, {"carl", "bob", "Alice"}},   // numbers
    };
    for (const Case& c : cases) {
        grid->MainViewer().SortByColumn(c.column, c.ascending);
        EXPECT_EQ(Column(1), c.names) << "column " << c.column << (c.ascending ? " ascending" : " descending");
    }
    // Header clicks: a new column sorts ascending, the same again descending; sort type 3 ignores them.
    grid->Options().SetSortable(true);
    grid->MainTree()->OnHeaderClick(2, Qt::LeftButton);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"carl", "Alice", "bob"}));
    grid->MainTree()->OnHeaderClick(5, Qt::LeftButton);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"carl", "bob", "Alice"}));
    grid->MainTree()->OnHeaderClick(5, Qt::LeftButton);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Alice", "bob", "carl"}));
    EXPECT_FALSE(grid->MainViewer().SortAscending());
    EXPECT_EQ(grid->MainViewer().SortPropName(), "NUM");
    grid->MainTree()->OnHeaderClick(6, Qt::LeftButton);
    EXPECT_EQ(grid->MainViewer().SortColumn(), 5);
}

TEST_F(GridFixture, HeaderClickOnTheCheckColumnDoesNotSortAndSortChangedSeesIt) {
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("2", "b", "1", "", {}, 2));
    set.Add(table, Pay("1", "a", "1", "", {}, 1));
    AddColumn("", "NUM", 0, 30);
    AddColumn("数", "NUM", 0);
    grid->Options().SetCheckSupport(true);
    int changes = 0;
    grid->Events().OnSortChanged = [&](TVSTColumn* c, bool ascending) {
        ++changes;
        EXPECT_EQ(c, grid->Columns()[1]);
        EXPECT_TRUE(ascending);
    };
    grid->BuildGrid();
    Fill(set);
    grid->MainTree()->OnHeaderClick(0, Qt::LeftButton);
    EXPECT_EQ(grid->MainViewer().SortColumn(), -1);
    grid->MainTree()->OnHeaderClick(1, Qt::LeftButton);
    EXPECT_EQ(changes, 1);
}

// ---- texts, checks, select-all and bookmarks -------------------------------------------------

TEST_F(GridFixture, YesNoColumnAndUnboundColumnTexts) {
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("1", "TRUE", "1", "", {}, 0, 1));
    set.Add(table, Pay("2", "", "1", "", {}, 0, 0));
    set.Add(table, Pay("3", "是", "1", "", {}, 0, 0));
    AddColumn("是否", "XM")->DisplayType = 3;
    AddColumn("布尔", "SFZC")->DisplayType = 3;
    AddColumn("空", "");
    grid->BuildGrid();
    Fill(set);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"是", "否", "是"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"是", "否", "否"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "", ""}));
}

TEST_F(GridFixture, ChecksFollowTheSelectionAndSelectAll) {
    const PropTable* table = &PayTable();
    RowSet set;
    for (int i = 0; i < 5; ++i) set.Add(table, Pay(std::to_string(i).c_str(), "x", "1", "", {}, i));
    TVstUtils::InitVst(grid.get(), true, true);
    AddColumn("", "", 3, 30)->Fixed = true;
    AddColumn("数", "NUM");
    std::vector<RowObject> changed;
    grid->Events().OnChange = [&](RowObject r) { changed.push_back(r); };
    grid->BuildGrid();
    Fill(set);
    TVSTTree* t = grid->MainTree();
    TVSTTreeModel* m = t->Model();
    EXPECT_TRUE(grid->Frame()->SelectAllVisible());

    t->SetFocusedNode(m->TopNode(1));
    t->SetSelected(m->TopNode(1), true);
    t->SetSelected(m->TopNode(3), true);
    EXPECT_EQ(grid->GetCheckedList(), (std::vector<RowObject>{set.Objects()[1], set.Objects()[3]}));
    EXPECT_EQ(grid->GetSelectedList(), grid->GetCheckedList());
    EXPECT_FALSE(grid->Frame()->SelectAllChecked());
    EXPECT_FALSE(changed.empty());

    // A check the user sets selects its row; every row selected checks the select-all box.
    m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    m->setData(m->index(4, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(grid->GetSelectedList().size(), 5u);
    EXPECT_TRUE(grid->Frame()->SelectAllChecked());
    m->setData(m->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(t->IsSelected(m->TopNode(2)));
    EXPECT_FALSE(grid->Frame()->SelectAllChecked());

    // The box: all, then none.
    int before = 0, after = 0;
    grid->Frame()->OnBeforeSelectAll = [&] { ++before; };
    grid->Frame()->OnAfterSelectAll = [&] { ++after; };
    grid->Frame()->SelectAllClick(true);
    EXPECT_EQ(grid->GetCheckedList().size(), 5u);
    EXPECT_EQ(grid->GetSelectedList().size(), 5u);
    grid->Frame()->SelectAllClick(false);
    EXPECT_TRUE(grid->GetCheckedList().empty());
    EXPECT_TRUE(grid->GetSelectedList().empty());
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);

    // Clicking the box's place in the header does the same.
    panel->show();
    QApplication::processEvents();
    auto* header = t->FixedView() ? static_cast<TVSTHeaderView*>(t->FixedView()->header()) : t->Header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->SelectAllRect().center());
    EXPECT_EQ(grid->GetCheckedList().size(), 5u);

    // An empty grid: no rows, box unchecked, no events.
    set.rows.clear();
    Fill(set);
    EXPECT_FALSE(grid->Frame()->SelectAllChecked());
    grid->Frame()->SelectAllClick(true);
    EXPECT_EQ(before, 3);
    EXPECT_TRUE(grid->GetCheckedList().empty());
}

TEST_F(GridFixture, BookmarkReselectsTheRowAfterARefreshWithoutChangeEvents) {
    const PropTable* table = &PayTable();
    RowSet set;
    for (int i = 0; i < 8; ++i) set.Add(table, Pay(std::to_string(i).c_str(), "x", "1", "", {}, i));
    grid->Options().SetCheckSupport(true);
    AddColumn("数", "NUM");
    grid->BuildGrid();
    Fill(set);
    TVSTTree* t = grid->MainTree();
    t->SetSelected(t->Model()->TopNode(5), true);
    EXPECT_EQ(grid->SaveBookmark(), "Bookmark");
    t->ClearSelection();
    Fill(set);  // the same rows again
    int changes = 0;
    grid->Events().OnChange = [&](RowObject) { ++changes; };
    grid->RestoreBookmark();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(grid->GetFocusedData(), set.Objects()[5]);
    EXPECT_EQ(grid->GetSelectedList(), (std::vector<RowObject>{set.Objects()[5]}));
    EXPECT_EQ(grid->GetCheckedList(), (std::vector<RowObject>{set.Objects()[5]}));
}

TEST_F(GridFixture, IteratorWalksTheRows) {
    const PropTable* table = &PayTable();
    RowSet set;
    for (int i = 0; i < 3; ++i) set.Add(table, Pay(std::to_string(i).c_str(), "x", "1", "", {}, i));
    AddColumn("数", "NUM");
    grid->BuildGrid();
    Fill(set);
    TVSTIteator& it = grid->Iterator();
    EXPECT_TRUE(it.Next());  // no focused row: goes to the first
    EXPECT_EQ(it.GetCurrent(), set.Objects()[0]);
    EXPECT_TRUE(it.Next());
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.GetCurrent(), set.Objects()[2]);
    EXPECT_FALSE(it.Next());  // no further sibling: stays
    EXPECT_EQ(it.GetCurrent(), set.Objects()[2]);
    EXPECT_TRUE(it.Prior());
    EXPECT_EQ(it.GetCurrent(), set.Objects()[1]);
}

TEST(G1Grid, CreationAndInitVstNeedTheirObjects) {
    test::WidgetTestApp();
    EXPECT_THROW(
        {
            try {
                TVSTGridViewer g(nullptr);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "AParent can not nil!");
                throw;
            }
        },
        std::invalid_argument);
    try {
        TVstUtils::InitVst(nullptr, false, false);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "InitVst参数对象未初始化。");
    }
}

// ---- columns from column files ---------------------------------------------------------------

ComPtr<IColumnInfo> Info(const char* caption, int type, bool visible, bool isExport, bool isImport, bool fix,
                         const char* prop, const char* tag, int width) {
    auto c = makeCom<TColumnInfo>();
    c->SetCaption(caption);
    c->SetColumnType(type);
    c->SetVisible(visible);
    c->SetIsExport(isExport);
    c->SetIsImport(isImport);
    c->SetFix(fix);
    c->SetPropName(prop);
    c->SetTag(tag);
    c->SetFieldName("IGNORED");
    c->SetWidth(width);
    return c;
}

TEST_F(GridFixture, ColumnsFromAColumnList) {
    auto infos = makeCom<TColumnInfos>();
    infos->Add(Info("工号", 0, true, false, false, true, "GH", "gh_tag", 80).get());
    infos->Add(Info("收入", 3, true, false, true, false, "SRE", "sre", 90).get());
    infos->Add(Info("隐藏", 1, false, false, false, false, "X", "x", 10).get());      // skipped
    infos->Add(Info("导出", 6, false, true, false, false, "RQ", "rq", 70).get());     // hidden column
    infos->Add(Info("是否", 11, true, false, false, false, "SF", "sf", 60).get());
    infos->Add(Info("比例", 10, true, false, false, false, "SL", "sl", 60).get());
    infos->Add(Info("居中", 13, true, false, false, false, "JZ", "jz", 60).get());
    infos->Add(Info("其他", 5, true, false, false, false, "QT", "qt", 60).get());
    infos->Add(Info("", 9, true, false, false, false, "", "", 60).get());
    std::vector<int> indexes;
    TVstUtils::InitVstHeader(grid.get(), infos.get(),
                             [&](std::intptr_t data, IColumnInfo*, TVSTColumn*, int index) {
                                 EXPECT_EQ(data, 77);
                                 indexes.push_back(index);
                             },
                             77, false);
    TVSTColumns& cols = grid->Columns();
    ASSERT_EQ(cols.Count(), 9);
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cols[0]->Width, 30);
    EXPECT_TRUE(cols[0]->Fixed);
    EXPECT_TRUE(cols[0]->Caption.empty());
    struct Expect {
        const char* caption;
        std::uint8_t alignment, sortType, displayType;
        bool visible, configured, fixed;
        const char* fieldName;
    };
    const Expect expected[] = {
        {"工号", 0, 1, 0, true, true, true, "gh_tag"},  {"收入", 1, 0, 1, true, false, false, "sre"},
        {"导出", 0, 0, 2, false, true, false, "rq"},    {"是否", 0, 1, 3, true, true, false, "sf"},
        {"比例", 1, 2, 1, true, true, false, "sl"},     {"居中", 2, 1, 0, true, true, false, "jz"},
        {"其他", 0, 0, 0, true, true, false, "qt"},     {"", 0, 0, 0, true, true, false, ""},
    };
    for (int i = 0; i < 8; ++i) {
        const Expect& e = expected[i];
        TVSTColumn* c = cols[i + 1];
        EXPECT_EQ(c->Caption, e.caption);
        EXPECT_EQ(c->Alignment, e.alignment) << e.caption;
        EXPECT_EQ(c->SortType, e.sortType) << e.caption;
        EXPECT_EQ(c->DisplayType, e.displayType) << e.caption;
        EXPECT_EQ(c->Visible, e.visible) << e.caption;
        EXPECT_EQ(c->Configured, e.configured) << e.caption;
        EXPECT_EQ(c->Fixed, e.fixed) << e.caption;
        EXPECT_EQ(c->FieldName, e.fieldName) << e.caption;
    }
    EXPECT_EQ(cols[1]->Width, 80);

    // Without the check column; all entries hidden and not exported give an empty grid.
    auto hidden = makeCom<TColumnInfos>();
    hidden->Add(Info("a", 0, false, false, false, false, "A", "a", 10).get());
    TVstUtils::InitVstHeader(grid.get(), hidden.get(), nullptr, 0, true);
    EXPECT_EQ(cols.Count(), 0);

    // A grid name without a file leaves the columns as they are.
    AddColumn("保留", "KEEP");
    TVstUtils::InitVstHeader(grid.get(), "NO_SUCH_GRID_FILE", nullptr, 0, true);
    ASSERT_EQ(cols.Count(), 1);
    EXPECT_EQ(cols[0]->Caption, "保留");
}

// ---- tree grids and column cursors -----------------------------------------------------------

TEST_F(GridFixture, TreeGridEventsGiveParentsLevelsAndChildren) {
    const PropTable* table = &PayTable();
    RowSet tops, kids;
    for (int i = 0; i < 3; ++i) tops.Add(table, Pay(std::to_string(i).c_str(), ("top" + std::to_string(i)).c_str(), "1", "", {}, i));
    for (int i = 0; i < 2; ++i) kids.Add(table, Pay("k", ("kid" + std::to_string(i)).c_str(), "1", "", {}, i));
    AddColumn("姓名", "XM");
    struct ObjectCall {
        RowObject parent;
        int index, level;
    };
    std::vector<ObjectCall> objectCalls;
    std::vector<std::pair<RowObject, RowObject>> childCalls;
    grid->Events().SetOnInitNodeObject([&](RowObject parent, RowObject& row, bool& hasChildren, int index, int level) {
        objectCalls.push_back({parent, index, level});
        row = level == 0 ? tops.Objects()[static_cast<std::size_t>(index)] : kids.Objects()[static_cast<std::size_t>(index)];
        hasChildren = level == 0 && index == 1;
    });
    grid->Events().SetOnInitChildren([&](RowObject parent, RowObject row, std::int32_t& count) {
        childCalls.emplace_back(parent, row);
        count = 2;
    });
    grid->Options().SetCheckSupport(true);
    grid->BuildGrid();
    Fill(tops);
    TVSTTree* t = grid->MainTree();
    TVSTTreeModel* m = t->Model();
    TVSTNode* top1 = m->TopNode(1);
    EXPECT_TRUE(m->hasChildren(m->IndexOf(top1)));
    EXPECT_FALSE(m->hasChildren(m->IndexOf(m->TopNode(0))));
    t->Expand(top1);
    ASSERT_FALSE(childCalls.empty());
    EXPECT_EQ(childCalls[0], std::make_pair(RowObject(nullptr), tops.Objects()[1]));
    TVSTNode* kid = m->ChildNode(top1, 1);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->Level(), 1);
    EXPECT_EQ(kid->Data(), kids.Objects()[1]);
    EXPECT_EQ(kid->CheckType(), TCheckType::ctCheckBox);
    const ObjectCall& last = objectCalls.back();
    EXPECT_EQ(last.parent, tops.Objects()[1]);
    EXPECT_EQ(last.level, 1);
    EXPECT_EQ(last.index, 1);
    EXPECT_EQ(t->NodeText(kid, 0).toStdString(), "kid1");

    // Clicks report the row's object and level.
    std::vector<std::pair<RowObject, int>> clicks;
    grid->Events().SetOnClick([&](RowObject r, int level) { clicks.emplace_back(r, level); });
    t->SetFocusedNode(kid);
    t->OnClick();
    EXPECT_EQ(clicks, (std::vector<std::pair<RowObject, int>>{{kids.Objects()[1], 1}}));

    // Selected rows in the order they show, a child after its parent's earlier siblings.
    t->ClearSelection();
    t->SetSelected(kid, true);
    t->SetSelected(m->TopNode(2), true);
    t->SetSelected(m->TopNode(0), true);
    EXPECT_EQ(grid->GetSelectedList(), (std::vector<RowObject>{tops.Objects()[0], kids.Objects()[1], tops.Objects()[2]}));
}

TEST_F(GridFixture, RawNodeInitialisationWinsOverTheObjectHandler) {
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("1", "a", "1", "", {}, 1));
    AddColumn("姓名", "XM");
    int objectCalls = 0, rawCalls = 0;
    grid->Events().SetOnInitNodeObject([&](RowObject, RowObject&, bool&, int, int) { ++objectCalls; });
    grid->Events().SetOnInitNode([&](TVSTTree* tree, TVSTNode* parent, TVSTNode* node) {
        ++rawCalls;
        EXPECT_EQ(tree, grid->MainTree());
        EXPECT_EQ(parent, nullptr);
        node->SetData(set.Objects()[0]);
    });
    grid->Options().SetCheckSupport(true);
    grid->BuildGrid();
    Fill(set);
    TVSTNode* n = grid->MainTree()->Model()->TopNode(0);
    EXPECT_EQ(rawCalls, 1);
    EXPECT_EQ(objectCalls, 0);
    EXPECT_EQ(n->CheckType(), TCheckType::ctNone);  // left as the tree set it
    EXPECT_EQ(grid->MainTree()->NodeText(n, 0).toStdString(), "a");
}

// The rows a refresh gives their objects all at once show what each row would have taken from
// the list one by one: in a sorted grid refreshed with as many rows, the object at its display place,
// with its check box; a view that initialises the tree's nodes itself still does so for every row.
TEST_F(GridFixture, RowsTakeTheirObjectsAsTheListHoldsThem) {
    const PropTable* table = &PayTable();
    RowSet set;
    for (const char* name : {"b", "a", "c"}) set.Add(table, Pay("1", name, "1", "", {}, 1));
    AddColumn("姓名", "XM", 1);
    grid->Options().SetCheckSupport(true);
    grid->BuildGrid();
    Fill(set);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a", "c"}));
    grid->MainViewer().SortByColumn(0, true);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c"}));
    // As many rows again, the list in another order: each display row reads its place in the list.
    std::vector<RowObject> reversed = set.Objects();
    std::reverse(reversed.begin(), reversed.end());
    grid->DataList() = reversed;
    grid->RefreshData();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"c", "a", "b"}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid->MainTree()->Model()->TopNode(r)->CheckType(), TCheckType::ctCheckBox) << r;

    // The view's own initialisation of the tree's nodes: every row asked of it, none given behind it.
    int asked = 0;
    grid->MainTree()->OnInitNode = [&](TVSTNode* node) {
        ++asked;
        node->SetData(reversed[2 - static_cast<std::size_t>(node->Index())]);
    };
    grid->DataList() = set.Objects();
    grid->DataList().pop_back();
    grid->RefreshData();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(grid->MainTree()->Model()->TopNode(0)->CheckType(), TCheckType::ctNone);
}

TEST_F(GridFixture, AutoSizeColumnAndColumnCursors) {
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("1", "a", "1", "", {}, 1));
    AddColumn("工号", "GH", 1, 60)->Cursor = -21;
    AddColumn("隐藏", "XM", 1, 77)->Visible = false;
    AddColumn("项目", "SDXM", 1, 50);
    AddColumn("数", "NUM", 0, 40);
    grid->BuildGrid();
    panel->show();
    Fill(set);
    QApplication::processEvents();
    grid->SetAutoSizeColumnByProp("sdxm");
    TVSTTree* t = grid->MainTree();
    EXPECT_EQ(t->header()->sectionResizeMode(2), QHeaderView::Stretch);
    EXPECT_GT(grid->Columns()[2]->Width, 50);
    EXPECT_EQ(grid->Columns()[1]->Width, 77);  // hidden: keeps its width
    EXPECT_EQ(grid->Columns()[0]->Width, 60);
    grid->SetAutoSizeColumnByProp("nothing");  // no such column: nothing happens
    EXPECT_EQ(t->header()->sectionResizeMode(2), QHeaderView::Stretch);

    const QRect first = t->CellRect(t->Model()->TopNode(0), 0);
    QTest::mouseMove(t->viewport(), first.center());
    EXPECT_EQ(t->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(t->viewport(), t->CellRect(t->Model()->TopNode(0), 3).center());
    EXPECT_EQ(t->viewport()->cursor().shape(), Qt::ArrowCursor);
}

// A Latin name, an identity number and an account are shown whole: their columns widen to the
// longest text listed; a column of short texts keeps its set width.
TEST_F(GridFixture, NamesDocumentNumbersAndAccountsAreShownWhole) {
    const PropTable table = MakeRowTable(
        {{"XM", PropKind::Text}, {"ZZHM", PropKind::Text}, {"GH", PropKind::Text}, {"JKZH", PropKind::Text}});
    RowSet set;
    set.Add(&table, {std::string("JOHN SMITH"), std::string("110101198501010012"), std::string("1"),
                     std::string("6222020200112233445")});
    set.Add(&table, {std::string("李四"), std::string("E12345678"), std::string("2"), std::string("")});
    AddColumn("姓名", "XM", 0, 40);
    AddColumn("证件号码", "ZZHM", 0, 60);
    AddColumn("工号", "GH", 0, 50);
    AddColumn("缴款账户", "JKZH", 0, 50);
    grid->BuildGrid();
    panel->show();
    Fill(set);
    TVSTTree* t = grid->MainTree();
    const QFontMetrics fm(t->font());
    for (const auto& [column, text] : {std::pair{0, "JOHN SMITH"}, std::pair{1, "110101198501010012"},
                                       std::pair{3, "6222020200112233445"}})
        EXPECT_GE(t->header()->sectionSize(column), fm.horizontalAdvance(QString::fromLatin1(text)) + 8)
            << text << " is cut";
    EXPECT_EQ(t->header()->sectionSize(2), 50) << "a column of short texts keeps its set width";
}

TEST_F(GridFixture, FooterShowsTheSummariesUnderTheirColumns) {
    const PropTable* table = &PayTable();
    RowSet set;
    set.Add(table, Pay("1", "a", "1000.25", "", {}, 1));
    set.Add(table, Pay("2", "b", "-0.05", "", {}, 2));
    TVstUtils::InitVst(grid.get(), false, true);
    AddColumn("工号", "GH");
    AddColumn("收入额", "SRE");
    AddColumn("人数", "NUM");
    grid->Columns()[1]->Footer().SummaryType = stSum;
    grid->Columns()[1]->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
    grid->Columns()[2]->Footer().SummaryType = stCount;
    grid->Columns()[2]->Footer().DisplayFormat = "记录数：0";
    grid->Events().OnSummaryValue = [](TVSTFooterColumn& f, GridValue& v, bool& handled) {
        if (f.Column()->Caption == "工号") {
            v = std::string("合计");
            handled = true;
        }
    };
    grid->Columns()[0]->Footer().SummaryType = stCount;
    grid->BuildGrid();
    Fill(set);
    TVSTTree* footer = grid->FooterTree();
    ASSERT_EQ(footer->RootNodeCount(), 1);
    auto cell = [&](int c) { return footer->NodeText(footer->Model()->TopNode(0), c).toStdString(); };
    EXPECT_EQ(cell(0), "合计");
    EXPECT_EQ(cell(1), "1,000.20");
    EXPECT_EQ(cell(2), "记录数：2");
    set.rows.clear();
    Fill(set);
    EXPECT_EQ(cell(1), "0.00");
    EXPECT_EQ(cell(2), "记录数：0");
    EXPECT_EQ(grid->MainTree()->RootNodeCount(), 0);

    // The footer scrolls sideways with the main grid.
    for (int i = 0; i < 12; ++i) AddColumn("宽", "XM", 1, 150);
    grid->BuildGrid();
    panel->show();
    Fill(set);
    QApplication::processEvents();
    QScrollBar* bar = grid->Frame()->RangeBar2();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(200);
    EXPECT_EQ(grid->MainTree()->horizontalScrollBar()->value(), 200);
    EXPECT_EQ(footer->horizontalScrollBar()->value(), 200);
    // A main column resized resizes the footer column of the same index.
    grid->MainTree()->header()->resizeSection(1, 210);
    EXPECT_EQ(footer->header()->sectionSize(1), 210);
}

}  // namespace g1grid


namespace g1grid {

TEST(G1ViewServices, MissingServicesGiveNone) {
    // No service registered: none each time, nothing cached, nothing raised.
    EXPECT_FALSE(viewfw::GetColumnSetManager());
    EXPECT_FALSE(viewfw::GetColumnSetManager());
    EXPECT_FALSE(viewfw::GetMenuManager());
}

}  // namespace g1grid

namespace g1grid {

// An edit link that records what the tree asks of it.
class RecordingLink final : public kit::IVTEditLink {
public:
    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override {
        calls.push_back("prepare");
        text = host->CellText(node, column).toStdString();
        return true;
    }
    bool BeginEdit() override { return calls.push_back("begin"), true; }
    bool EndEdit() override { return calls.push_back("end"), true; }
    bool CancelEdit() override { return calls.push_back("cancel"), true; }
    QRect GetBounds() const override { return bounds; }
    void SetBounds(const QRect& r) override { bounds = r; }
    std::vector<std::string> calls;
    std::string text;
    QRect bounds;
};

TEST_F(GridFixture, EditingGoesThroughTheViewsLinkAndCanBeRefused) {
    const PropTable* table = &PayTable();
    RowSet set;
    for (int i = 0; i < 60; ++i) set.Add(table, Pay(std::to_string(i).c_str(), ("n" + std::to_string(i)).c_str(), "1", "", {}, i));
    AddColumn("工号", "GH");
    AddColumn("姓名", "XM")->Editable = true;
    auto link = std::make_shared<RecordingLink>();
    bool allow = false;
    std::vector<RowObject> asked;
    grid->Events().OnEditing = [&](RowObject row, TVSTColumn*, bool& allowed) {
        asked.push_back(row);
        allowed = allow;
    };
    grid->Events().OnCreateEditor = [&](RowObject, TVSTColumn*, std::shared_ptr<kit::IVTEditLink>& l) { l = link; };
    grid->BuildGrid();
    panel->show();
    Fill(set);
    TVSTTree* t = grid->MainTree();
    TVSTNode* n = t->Model()->TopNode(2);
    EXPECT_FALSE(t->EditNode(n, 1));  // the grid is not editable
    grid->SetEditable(true);
    EXPECT_FALSE(t->EditNode(n, 0));  // the column is not editable
    EXPECT_FALSE(t->EditNode(n, 1));  // the view refuses
    EXPECT_EQ(asked, (std::vector<RowObject>{set.Objects()[2]}));
    allow = true;
    ASSERT_TRUE(t->EditNode(n, 1));
    EXPECT_EQ(link->calls, (std::vector<std::string>{"prepare", "begin"}));
    EXPECT_EQ(link->text, "n2");
    EXPECT_EQ(link->bounds, t->CellRect(n, 1));

    // The wheel does not scroll while a cell is edited.
    const int before = t->verticalScrollBar()->value();
    QWheelEvent wheel(QPointF(10, 10), t->viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -360}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t->viewport(), &wheel);
    EXPECT_EQ(t->verticalScrollBar()->value(), before);

    EXPECT_TRUE(grid->EndCellEdit());
    EXPECT_EQ(link->calls.back(), "end");
    EXPECT_FALSE(t->IsEditing());
    EXPECT_TRUE(grid->EndCellEdit());  // none running
    QApplication::sendEvent(t->viewport(), &wheel);
    EXPECT_GT(t->verticalScrollBar()->value(), before);
}

}  // namespace g1grid

namespace g1grid {

TEST_F(GridFixture, TheVerticalBarShowsOnlyWhenTheRowsDoNotFit) {
    const PropTable* table = &PayTable();
    RowSet set;
    TVstUtils::InitVst(grid.get(), false, true);
    AddColumn("数", "NUM", 0, 100);
    grid->BuildGrid();
    panel->show();
    QApplication::processEvents();
    TVSTFrame* f = grid->Frame();
    TVSTTree* t = grid->MainTree();
    // 500 high: header 44, footer 40 and its strip of 5 leave room for 10 rows of 40.
    const int fit = (f->height() - 44 - 40 - 5) / 40;
    for (int i = 0; i < fit; ++i) set.Add(table, Pay("1", "x", "1", "", {}, i));
    Fill(set);
    QApplication::processEvents();
    EXPECT_TRUE(f->RangeBar1()->isHidden());
    EXPECT_EQ(t->width(), f->width() - 2);  // inside its frame lines
    set.Add(table, Pay("1", "x", "1", "", {}, 99));
    Fill(set);
    QApplication::processEvents();
    EXPECT_FALSE(f->RangeBar1()->isHidden());
    EXPECT_EQ(t->width(), f->width() - 12 - 1);  // the strip's own line ends it on the right
    EXPECT_TRUE(f->RangeBar2()->isHidden());  // one narrow column fits
}

}  // namespace g1grid
