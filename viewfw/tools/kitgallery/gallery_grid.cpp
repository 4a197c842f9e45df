/*
 * Builds a demonstration page holding a sortable grid over 100,000 generated income rows. The
 * GridPage constructor does all the work: it describes the row properties, fills the rows against
 * that description, defines the columns and comparison rules, builds the grid and finally hands it
 * the row objects. Columns find their values by property name, so the names in the column list
 * must match those in the property table.
 */
#include "viewfw/tools/kitgallery/gallery_grid.h"

#include <QWidget>

#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/grid/support/gridrows.h"

using namespace qwt;
using namespace qwt::grid;
using namespace qwt::gridtest;

namespace {

// The rows and the grid live as long as the page.
class GridPage : public QWidget {
public:
    GridPage() : table_(MakeRowTable({{"GH", PropKind::Text},
                                      {"XM", PropKind::Text},
                                      {"ZZHM", PropKind::Text},
                                      {"SRE", PropKind::Currency},
                                      {"MSSD", PropKind::Currency},
                                      {"SL", PropKind::Text},
                                      {"RQ", PropKind::Date},
                                      {"SFZC", PropKind::Enum}})) {
        setMinimumHeight(420);
        static const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄"};
        static const char* const kRates[] = {"3%", "10%", "20%", "25%", "30%", "35%", "45%"};
        rows_.rows.reserve(100000);
        // Values follow the order of the property table. The modulus keeps the number's tail at
        // four digits, 1000 to 9999, so it repeats after 9,000 rows; days stop at 28, which exists
        // in every month. Row i = 13 gets A14, rate 45%, 2026-02-14 and 0 as its last value.
        for (int i = 0; i < 100000; ++i) {
            rows_.Add(&table_, {std::string("A") + std::to_string(i + 1),
                                std::string(kSurnames[i % 8]) + "员工" + std::to_string(i + 1),
                                "11010119900101" + std::to_string(1000 + i % 9000),
                                Currency::fromRaw(static_cast<std::int64_t>(i % 5000) * 10000 + 123456),
                                Currency::fromRaw(static_cast<std::int64_t>(i % 700) * 2500),
                                std::string(kRates[i % 7]),
                                encodeDate(2026, 1 + i % 12, 1 + i % 28),
                                std::int64_t{i % 3 == 0}});
        }
        grid_ = std::make_unique<TVSTGridViewer>(this);
        TVstUtils::InitVst(grid_.get(), true, true);
        grid_->Options().SetSortable(true);
        struct Col {
            const char* caption;
            const char* prop;
            int width;
            std::uint8_t align, sort, display, summary;
            const char* format;
        };
        const Col cols[] = {
            {"", "", 40, 2, 3, 0, stNone, ""},
            {"工号", "GH", 90, 0, 2, 0, stCount, "记录数：0"},
            {"姓名", "XM", 120, 0, 1, 0, stNone, ""},
            {"证件号码", "ZZHM", 200, 0, 1, 0, stNone, ""},
            {"本期收入", "SRE", 140, 1, 0, 0, stSum, "#,##0.00;-#,##0.00"},
            {"免税收入", "MSSD", 140, 1, 0, 0, stSum, "#,##0.00;-#,##0.00"},
            {"税率", "SL", 80, 1, 2, 0, stNone, ""},
            {"所得期间", "RQ", 120, 0, 0, 0, stNone, ""},
            {"是否在职", "SFZC", 100, 2, 1, 3, stNone, ""},
        };
        for (const Col& c : cols) {
            TVSTColumn* col = grid_->Columns().Add();
            col->Caption = c.caption;
            col->PropName = c.prop;
            col->Width = c.width;
            col->Alignment = c.align;
            col->SortType = c.sort;
            col->DisplayType = c.display;
            col->Footer().SummaryType = c.summary;
            col->Footer().DisplayFormat = c.format;
            col->Footer().Alignment = c.align;
        }
        grid_->Columns()[0]->Fixed = true;
        grid_->Columns()[1]->Fixed = true;
        grid_->Columns()[2]->Fixed = true;
        // Both properties are text, and plain string order would put A10 before A2 and 10% before
        // 3%, hence a compare kind for each.
        grid_->Events().OnCompare = TVstUtils::CompareByKinds(
            {}, {{"GH", TVstCompareKind::JobNumber}, {"SL", TVstCompareKind::Rate}});
        grid_->BuildGrid();
        grid_->DataList() = rows_.Objects();
        grid_->RefreshData();
    }

private:
    // Members are destroyed in reverse order: the grid goes first, then the rows it was given,
    // then the table whose address was passed with each row. Keep this order.
    PropTable table_;
    RowSet rows_;
    std::unique_ptr<TVSTGridViewer> grid_;
};

}  // namespace

// The page is created without a parent, so the caller has to give it one or delete it.
QWidget* GalleryGrid() { return new GridPage; }
