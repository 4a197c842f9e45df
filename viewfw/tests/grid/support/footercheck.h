#pragma once
// The footer of a family's item list added through its cells' typed answer against the same
// footer with every cell's text parsed back: the amounts of each record's amount properties set to
// the edges of rounding to the cent, the summed columns those of the manager's column set, and an
// amount property the set leaves out (its cells show nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/businessobject.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::gridtest {

// An accessor's cells as the grid shows them, with its typed answer hidden: the footer can only
// parse each cell's text.
class TextOnlyCells : public ComObject<grid::IPropValue> {
public:
    explicit TextOnlyCells(ComPtr<grid::IPropValue> inner) : inner_(std::move(inner)) {}
    void GetValue(grid::RowObject row, const std::string& field, grid::GridValue& out) override {
        grid::GridValue value;
        inner_->GetValue(row, field, value);
        out = grid::GridValueText(value);
    }
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}

private:
    ComPtr<grid::IPropValue> inner_;
};

// Stored amounts at the edges of the cells' rounding: halves of a cent each way, just under
// them, sub-cent remainders, zero, and a large amount. What the cells show of them adds up to
// 0.0154 more than they hold, so that a footer adding them unrounded shows another total.
inline const std::vector<Currency>& RoundingEdges() {
    static const std::vector<Currency> edges = [] {
        std::vector<Currency> out;
        for (const char* t : {"0.005", "-0.005", "0.0049", "-0.0049", "1.2345", "2.995", "0", "-7.0051", "100000.125",
                              "0.0001", "12.34", "0.015", "0.0051", "0.025"})
            out.push_back(*Currency::parse(t));
        return out;
    }();
    return edges;
}

// Sets every writable amount property of each record's business object: record r, property p
// gets edge (r + p) modulo their count, so that each column meets every edge over as many records.
inline void SetRoundingEdges(const std::vector<grid::RowObject>& records) {
    const auto& edges = RoundingEdges();
    for (std::size_t r = 0; r < records.size(); ++r) {
        auto bo = queryAs<IBusinessObject>(records[r]);
        ASSERT_TRUE(bo);
        TBusinessObject* obj = bo->GetObject();
        const PropTable& table = obj->props();
        for (int p = 0; p < table.count(); ++p) {
            const PropInfo& prop = table.at(p);
            if (prop.kind != PropKind::Currency || !prop.writable()) continue;
            prop.set(*obj, edges[(r + static_cast<std::size_t>(p)) % edges.size()]);
        }
    }
}

// New records, as many as there are edges, each made by make (a ComPtr to a record), their
// amounts set to the edges; rows the grid's objects of them.
struct EdgeRecords {
    std::vector<ComPtr<IInterface>> kept;
    std::vector<grid::RowObject> rows;
};
template <class Make>
EdgeRecords MakeEdgeRecords(Make make) {
    EdgeRecords out;
    for (std::size_t i = 0; i < RoundingEdges().size(); ++i) {
        auto record = make();
        EXPECT_TRUE(record) << "no new record";
        if (!record) return out;
        out.rows.push_back(record.get());
        out.kept.emplace_back(out.rows.back());
    }
    SetRoundingEdges(out.rows);
    return out;
}

// Compares the footers of the columns as they are both ways; each column is named in the failure.
// Expects the typed answer to be taken for some column, or the comparison proves nothing.
inline void ExpectTypedFooterAsText(const std::vector<grid::RowObject>& records, grid::TVSTColumns& columns,
                                    grid::IPropValue* cells, std::vector<std::string>* parsedOut = nullptr) {
    auto texts = makeCom<TextOnlyCells>(ComPtr<grid::IPropValue>(cells));
    const auto typed = grid::TVSTDataSummary::ComputeSummaries(records, columns, cells, nullptr);
    const auto parsed = grid::TVSTDataSummary::ComputeSummaries(records, columns, texts.get(), nullptr);
    ASSERT_EQ(typed.size(), static_cast<std::size_t>(columns.Count()));
    auto answers = queryAs<grid::IAmountTextCells>(cells);
    ASSERT_TRUE(answers) << "the cells give no typed answer";
    int typedColumns = 0;
    for (int i = 0; i < columns.Count(); ++i) {
        const grid::TVSTColumn* c = columns.GetItem(i);
        EXPECT_EQ(typed[static_cast<std::size_t>(i)], parsed[static_cast<std::size_t>(i)]) << c->PropName;
        if (c->Footer().SummaryType == grid::stSum && answers->ShowsPlainAmount(c->PropName)) ++typedColumns;
    }
    EXPECT_GT(typedColumns, 0) << "no summed column took the typed answer";
    if (parsedOut) *parsedOut = parsed;
}

// Compares the footers both ways over the amount columns (types 2 and 3) of the manager's column
// set and one amount property of the record the set leaves out, where the record has one.
inline void ExpectTypedFooterAsText(const std::vector<grid::RowObject>& records, IColumnInfos* columnSet,
                                    grid::IPropValue* cells) {
    ASSERT_TRUE(columnSet);
    ASSERT_FALSE(records.empty());
    grid::TVSTColumns columns;
    std::vector<std::string> props;
    for (int i = 0; i < columnSet->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        columnSet->GetColumn(i, info);
        if (!info || (info->GetColumnType() != 2 && info->GetColumnType() != 3)) continue;
        std::string prop;
        info->GetPropName(prop);
        props.push_back(prop);
    }
    // An amount of the record no column of the set shows.
    auto bo = queryAs<IBusinessObject>(records.front());
    ASSERT_TRUE(bo);
    const PropTable& table = bo->GetObject()->props();
    std::string missing;
    for (int p = 0; p < table.count() && missing.empty(); ++p)
        if (table.at(p).kind == PropKind::Currency && columnSet->IndexOfPropName(table.at(p).name) < 0)
            missing = table.at(p).name;
    if (!missing.empty()) props.push_back(missing);
    for (const std::string& prop : props) {
        grid::TVSTColumn* c = columns.Add();
        c->PropName = prop;
        c->Footer().SummaryType = grid::stSum;
        c->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
    }
    std::vector<std::string> parsed;
    ExpectTypedFooterAsText(records, columns, cells, &parsed);
    auto answers = queryAs<grid::IAmountTextCells>(cells);
    ASSERT_TRUE(answers);
    if (!missing.empty()) {
        EXPECT_FALSE(answers->ShowsPlainAmount(missing)) << "a column missing from the set shows no amount";
        EXPECT_EQ(parsed.back(), "0.00") << "the cells of a column missing from the set are blank: " << missing;
    }
}

// The same over an income type's item list: its manager initialised for its columns (Init,
// GetSDXM and GetColumnInfos, as every family's item manager has them), records of its own made by
// newRecord(sdxm), the cells the list's accessor of the manager.
template <class Manager, class NewRecord>
void ExpectItemListFooterAsText(const ComPtr<Manager>& manager, NewRecord newRecord, grid::IPropValue* cells) {
    ASSERT_TRUE(manager);
    if (!manager->IsInitialized()) ASSERT_EQ(manager->Init(), 0);
    std::string sdxm;
    manager->GetSDXM(sdxm);
    SCOPED_TRACE(sdxm);
    const EdgeRecords records = MakeEdgeRecords([&] { return newRecord(sdxm); });
    ComPtr<IColumnInfos> columns;
    manager->GetColumnInfos(columns);
    ExpectTypedFooterAsText(records.rows, columns.get(), cells);
}

}  // namespace qwt::gridtest
