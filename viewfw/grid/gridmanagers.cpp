/*
 * Shows the records of a spreadsheet import in a grid viewer and marks the cells in error with a
 * tint, an icon and a balloon. RefreshPage turns the page information into a start index and a row
 * count, puts the records into the viewer's data list and notes their rows in rowOf_. The text,
 * paint and pointer handlers that Attach installs go from a node's record back to its JSON texts
 * and parse them anew. Column infos must be set before Attach, which builds the grid's columns
 * from them; grid column c then stands for column info c - 1.
 */
#include "viewfw/grid/gridmanagers.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/info/descriptors.h"
#include "kernel/log.h"
#include "kernel/rtl/findingtext.h"
#include "kernel/rtl/json.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/msghint.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/grid/guardedservice.h"

namespace qwt::viewfw {

namespace {

// The balloon of an error cell: white text of size 12 on orange.
constexpr kit::TColor kBalloonBack = 0xF37B38;
constexpr kit::TColor kBalloonFont = 0xFFFFFF;
constexpr unsigned kBalloonFontSize = 12;
// The tint of a cell in error.
constexpr kit::TColor kErrorCellColor = 0xCFC5F9;

nlohmann::json ParseImportArray(const std::string& text) {
    // Checked before parsing, so an oversized text costs no parse. A text of exactly 4194304 bytes
    // is still read.
    if (text.size() > kMaxImportJsonBytes) throw std::runtime_error("导入数据的JSON文本超过4MB，不予读取。");
    bool tooDeep = false;
    auto j = ParseBoundedJson<nlohmann::json>(text, &tooDeep);
    if (j.is_discarded()) throw std::runtime_error(JsonRefusedText("导入数据的JSON文本无法解析。", tooDeep));
    if (!j.is_array()) throw std::runtime_error("导入数据的JSON文本不是数组。");
    return j;
}

// A member's text: strings as they are, numbers and flags as JSON writes them, null empty.
std::string TextOf(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

bool ColumnIs(const nlohmann::json& v, int column) {
    // Compared at 64 bits, so 4294967297 does not pass for column 1. A number written as 1.0 is no
    // integer to the parser and matches nothing.
    if (v.is_number_integer()) return v.get<std::int64_t>() == column;
    // Some writers put the index as a text.
    if (v.is_string()) return v.get<std::string>() == std::to_string(column);
    return false;
}

}  // namespace

// With 2500 records and a page size of 1000, page 3 has 2500 - 2000 = 500 rows; page 4 would have
// -500, which the clamp makes 0. The product is taken in 64 bits because it can exceed 32. The
// page size must not be negative, as clamp needs its lower bound not to exceed the upper.
std::int32_t PageRowCount(std::int32_t recordCount, std::int32_t pageIndex, std::int32_t pageSize) {
    std::int64_t count = recordCount;
    if (pageIndex > 0) count -= std::int64_t(pageSize) * (pageIndex - 1);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min<std::int64_t>(pageSize, count), 0, pageSize));
}

std::int32_t PageRecordIndex(std::int32_t pageIndex, std::int32_t pageSize, std::int32_t row) {
    // Page indexes 0 and 1 both start at list index 0. Row 5 of page 3 with 1000 rows a page is
    // 2000 + 5 = 2005.
    return static_cast<std::int32_t>(std::int64_t(pageSize) * std::max(pageIndex - 1, 0) + row);
}

bool FindImportError(const std::string& errorJson, const TImportJsonKeys& keys, const std::string& propName,
                     std::string& message) {
    message.clear();
    // An empty text means no findings; the parser would refuse it as invalid JSON and raise.
    if (errorJson.empty()) return false;
    for (const auto& e : ParseImportArray(errorJson)) {
        if (!e.is_object()) continue;
        auto p = e.find(keys.propName);
        // The type is tested before the text is taken, since get would throw on a number or null.
        if (p == e.end() || !p->is_string() || p->get<std::string>() != propName) continue;
        auto m = e.find(keys.errorMsg);
        // An error object without a message still counts: the result is true with an empty
        // message.
        if (m != e.end()) message = TextOf(*m);
        return true;
    }
    return false;
}

std::string ImportCellText(const std::string& cellsJson, const TImportJsonKeys& keys, int column) {
    if (cellsJson.empty()) return {};
    for (const auto& c : ParseImportArray(cellsJson)) {
        if (!c.is_object()) continue;
        auto id = c.find(keys.colId);
        if (id == c.end() || !ColumnIs(*id, column)) continue;
        auto v = c.find(keys.value);
        // The first cell with the index decides. If it has no value member the text is empty, and
        // a later duplicate is not looked at.
        return v == c.end() ? std::string() : TextOf(*v);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

TBaseVSTMgr::TBaseVSTMgr(const TVSTMgrKind& kind) : kind_(kind) {
    TraceScope trace("TBaseVSTMgr.Create");
    // Made here because RefreshPage reads it without a null check, even when SetItems has not run.
    pageInfo_ = makeCom<TPageInfo>();
    LoadErrorIcon();
}

// The balloon is created without a parent widget, so no parent would delete it.
TBaseVSTMgr::~TBaseVSTMgr() { ReleaseBalloon(); }

void TBaseVSTMgr::LoadErrorIcon() {
    try {
        auto sub = GetGlobalSubAppInfo();
        if (!sub) return;
        std::string folder;
        sub->GetImagesPath(folder);
        // No separator is put between the two parts, so the folder has to end with one.
        const QString file = QString::fromStdString(folder + "imgError.bmp");
        if (QFileInfo::exists(file)) errorIcon_.load(file);
    } catch (const std::exception&) {
        // Without the services (or the file) the icon stays empty and nothing is drawn.
    }
}

// Rows are counted through items_ but read through the typed list, so both are set together. After
// a change of list on an attached grid RefreshPage must follow, as the grid still holds plain
// pointers to the earlier records.
void TBaseVSTMgr::SetItems(IItems* items) {
    items_ = items;
    KeepTypedList(items);
    pageInfo_->Init(items, nullptr, 1000);
}

ComPtr<IInterface> TBaseVSTMgr::RecordOfRow(std::int32_t row) {
    // Row and start are those of the last RefreshPage, so moving the page information alone does
    // not change which record a row gives.
    if (row < 0 || row >= rowCount_) return {};
    return RecordAt(pageStart_ + row);
}

std::string TBaseVSTMgr::PropNameOfColumn(std::int32_t column) {
    // Column 0 is the row number, and -1 is what the callers start from when no column is found.
    if (column <= 0 || !columns_) return {};
    ComPtr<IColumnInfo> info;
    columns_->GetColumn(column - 1, info);
    std::string prop;
    if (info) info->GetPropName(prop);
    return prop;
}

bool TBaseVSTMgr::IsErrorItem(IInterface* record, const std::string& propName, std::string& message) {
    message.clear();
    std::string errors;
    if (!record || !ReadTexts(record, &errors, nullptr)) return false;
    try {
        return FindImportError(errors, kind_.keys, propName, message);
    } catch (const std::exception& e) {
        // Asked for while painting: a box per cell would flood the user; the cell shows no error mark.
        LogError(std::string("[") + kind_.className + ".IsErrorItem]" + e.what());
        message.clear();
        return false;
    }
}

bool TBaseVSTMgr::IsErrorCell(IInterface* record, std::int32_t column, std::string& message) {
    message.clear();
    if (column <= 0) return false;
    return IsErrorItem(record, PropNameOfColumn(column), message);
}

std::string TBaseVSTMgr::BalloonText(std::int32_t column, const std::string& message) {
    // A finding such as "数据格式不正确" is kept on its property without the column's name: the
    // balloon names the column the clerk points at, unless the finding names it already.
    // The exported refused rows name it the same way.
    const grid::TVSTColumn* c = viewer_ ? viewer_->Columns().GetItem(column) : nullptr;
    return ColumnNamedFinding(c ? c->Caption : std::string(), message);
}

std::string TBaseVSTMgr::VSTGetText(IInterface* record, std::int32_t row, std::int32_t column) {
    if (!record) return {};
    // RowOfRecord gives -1 for a record that is not on the loaded page, which shows here as 0.
    if (column == 0) return std::to_string(row + 1);
    std::string cells;
    if (!ReadTexts(record, nullptr, &cells)) return {};
    try {
        // Cell objects count the column infos from 0, so grid column 3 reads the cell with index
        // 2. IsErrorCell takes the grid column and does the same shift itself.
        std::string text = ImportCellText(cells, kind_.keys, column - 1);
        std::string message;
        if (IsErrorCell(record, column, message)) text = "  " + text;
        return text;
    } catch (const std::exception& e) {
        // Asked for while painting: a box per cell would flood the user; the cell stays empty.
        LogError(std::string("[") + kind_.className + ".VSTGetText]" + e.what());
        return {};
    }
}

void TBaseVSTMgr::Attach(TVSTGridViewer* viewer) {
    viewer_ = viewer;
    if (!viewer) return;
    grid::TVSTEvents& events = viewer->Events();
    // Only the property GH gets an order; columns of other properties compare as equal and leave
    // the result at 0.
    events.OnCompare = [](const grid::GridValue& a, const grid::GridValue& b, int& result, const std::string& prop) {
        result = 0;
        if (prop != "GH") return;
        ComPtr<IBaseFuncs> funcs;
        try {
            funcs = GetBaseFuncs();
        } catch (const std::exception&) {
            // Without the host's functions the job numbers compare as plain texts.
        }
        result = grid::TVstUtils::CompareValues(grid::TVstCompareKind::Text, a, b, funcs.get());
    };
    viewer->SetStyle(4);
    viewer->Options().SetShowFooter(false);
    viewer->SetFooterHeight(0);
    viewer->Options().SetSortable(false);

    grid::TVSTColumns& columns = viewer->Columns();
    columns.Clear();
    // This column has to stay at index 0: the text, property and error lookups all subtract one
    // from the grid column on account of it.
    grid::TVSTColumn* number = columns.Add();
    number->Caption = "序号";
    number->Fixed = true;
    number->Width = 50;
    number->Alignment = 0;
    // Dropped first, so that without the service no column points at an item of an earlier Attach.
    columnSetItems_ = nullptr;
    if (auto service = GetColumnSetManager()) service->GetCurrentItems(columnSetItems_);
    for (int i = 0; columns_ && i < columns_->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        columns_->GetColumn(i, info);
        if (!info) continue;
        grid::TVSTColumn* c = BuildColumn(info.get());
        ComPtr<IColumnSetItem> item;
        std::string field;
        info->GetFieldName(field);
        if (columnSetItems_) columnSetItems_->FindItem(field, item);
        c->Data = item.get();  // columnSetItems_ keeps it
    }
    viewer->BuildGrid();

    // The grid's own text and row handlers are in place now; the manager's take their place.
    events.SetOnGetText([this](RowObject, RowObject row, int, grid::TVSTColumn* column, std::string& text) {
        const int c = viewer_ ? viewer_->Columns().IndexOf(column) : -1;
        text = VSTGetText(row, RowOfRecord(row), c);
    });
    grid::TVSTTree* tree = viewer->MainTree();
    // The grid's handler is kept and run first, so the tint goes over whatever it painted. The
    // other tree handlers below are chained the same way.
    auto gridBefore = tree->OnBeforeCellPaint;
    tree->OnBeforeCellPaint = [this, gridBefore](QPainter& p, grid::TVSTNode* node, int column, const QRect& r) {
        if (gridBefore) gridBefore(p, node, column, r);
        if (!node || !node->Data()) return;
        std::string message;
        if (IsErrorCell(node->Data(), column, message)) p.fillRect(r, kit::ToQColor(kErrorCellColor));
    };
    auto gridAfter = tree->OnAfterCellPaint;
    tree->OnAfterCellPaint = [this, gridAfter](QPainter& p, grid::TVSTNode* node, int column, const QRect& r) {
        if (gridAfter) gridAfter(p, node, column, r);
        // Without an icon this returns before the record's JSON is parsed for nothing.
        if (!node || !node->Data() || errorIcon_.isNull()) return;
        std::string message;
        // The icon sits at the left edge, centred in height: in a row 24 high an icon of 16 starts
        // 4 below the top.
        if (IsErrorCell(node->Data(), column, message))
            p.drawImage(QPoint(r.left(), r.top() + (r.height() - errorIcon_.height()) / 2), errorIcon_);
    };
    auto gridMove = tree->OnMouseMove;
    tree->OnMouseMove = [this, gridMove](QMouseEvent* e) {
        if (gridMove) gridMove(e);
        const QPoint pos = e->position().toPoint();
        VSTMouseMove(pos.x(), pos.y());
    };
    auto gridExit = tree->OnExit;
    tree->OnExit = [this, gridExit] {
        if (gridExit) gridExit();
        VSTExit();
    };
    if (kind_.releaseOffRecord) {
        // Scrolling and the pointer over the header take the balloon away.
        auto gridScroll = tree->OnScroll;
        tree->OnScroll = [this, gridScroll](int dx, int dy) {
            if (gridScroll) gridScroll(dx, dy);
            ReleaseBalloonOnScroll();
        };
        auto gridHeaderMove = tree->OnHeaderMouseMove;
        tree->OnHeaderMouseMove = [this, gridHeaderMove](QMouseEvent* e) {
            if (gridHeaderMove) gridHeaderMove(e);
            ReleaseBalloonOnScroll();
        };
    }
}

grid::TVSTColumn* TBaseVSTMgr::BuildColumn(IColumnInfo* info) {
    grid::TVSTColumn* c = viewer_->Columns().Add();
    // FieldName receives the info's tag. The info's own field name serves only in Attach, to find
    // the column-set item.
    info->GetTag(c->FieldName);
    c->Visible = true;
    info->GetCaption(c->Caption);
    info->GetPropName(c->PropName);
    c->Fixed = info->GetFix();
    c->Alignment = 0;
    c->Width = info->GetWidth();
    // A type not listed keeps alignment 0 and a new column's sort and display types.
    // LookOfColumnType has a table of its own with other values: type 10 is given a display type
    // there and none here.
    switch (info->GetColumnType()) {
        case 10:
            c->Alignment = 1;
            c->SortType = 2;
            break;
        case 3:
            c->Alignment = 1;
            c->SortType = 0;
            break;
        case 0:
            c->Alignment = 0;
            c->SortType = c->PropName == "GH" ? 2 : 1;
            break;
        case 11:
            c->Alignment = 0;
            c->SortType = 1;
            c->DisplayType = 3;
            break;
        default: break;
    }
    return c;
}

std::int32_t TBaseVSTMgr::RowOfRecord(RowObject record) const {
    auto it = rowOf_.find(record);
    return it == rowOf_.end() ? -1 : it->second;
}

void TBaseVSTMgr::RefreshPage() {
    const std::int32_t pageSize = pageInfo_->GetPageSize();
    const std::int32_t pageIndex = pageInfo_->GetCurrentPage();
    rowCount_ = PageRowCount(items_ ? items_->GetCount() : 0, pageIndex, pageSize);
    pageStart_ = PageRecordIndex(pageIndex, pageSize, 0);
    // The row count and page start are already set, so RowCount and RecordOfRow work without a
    // viewer too.
    if (!viewer_) return;
    std::vector<RowObject>& rows = viewer_->DataList();
    viewer_->BeginUpdate();
    try {
        // Both are cleared together, since rowOf_ is keyed by the same plain pointers and a stale
        // key could match a new record at an old address.
        rows.clear();
        rowOf_.clear();
        rows.reserve(static_cast<std::size_t>(rowCount_));
        for (std::int32_t r = 0; r < rowCount_; ++r) {
            // The list keeps each record; the grid holds it plainly while the page is shown.
            ComPtr<IInterface> record = RecordAt(pageStart_ + r);
            // A record that cannot be had goes in as null and still takes its row, so row r stays
            // at list index pageStart_ + r. The handlers skip nodes without data.
            rows.push_back(record.get());
            // A record listed twice keeps its first row, as emplace does not overwrite.
            rowOf_.emplace(record.get(), r);
        }
        viewer_->MainViewer().RefreshRows();
    } catch (...) {
        // The update has to be ended on failure as well, to match BeginUpdate; the rows loaded so
        // far stay in the list.
        viewer_->EndUpdate();
        viewer_->Frame()->CalcContentSize();
        viewer_->Frame()->UpdateRangeBars();
        throw;
    }
    viewer_->EndUpdate();
    viewer_->Frame()->CalcContentSize();
    viewer_->Frame()->UpdateRangeBars();
}

void TBaseVSTMgr::ShowBalloonAt(const QRect& screenRect, const std::string& message) {
    // Made on first use and reused from cell to cell until ReleaseBalloon deletes it.
    if (!hint_) {
        hint_ = new kit::TControlMsgHint();
        hint_->SetBKColor(kBalloonBack);
        hint_->SetFontColor(kBalloonFont);
        hint_->SetFoneSize(kBalloonFontSize);
    }
    hint_->ShowAt(screenRect, QString::fromStdString(message), kit::TArrowDirection::adDefault, 0);
}

void TBaseVSTMgr::ReleaseBalloon() {
    if (!hint_) return;
    hint_->hide();
    delete hint_.data();
    hint_ = nullptr;
}

void TBaseVSTMgr::VSTMouseMove(int x, int y) {
    if (!viewer_) return;
    grid::TVSTTree* tree = viewer_->MainTree();
    int column = -1;
    grid::TVSTNode* node = tree->HitTest(QPoint(x, y), &column);
    RowObject record = node ? node->Data() : nullptr;
    if (!record) {
        // The other kinds keep the balloon up here, until the pointer meets a cell without an
        // error or the grid is left.
        if (kind_.releaseOffRecord) ReleaseBalloon();
        return;
    }
    std::string message;
    if (!IsErrorCell(record, column, message)) {
        ReleaseBalloon();
        return;
    }
    // The balloon is also taken down when the grid loses the focus, which it can only do after
    // having it.
    tree->setFocus();
    const QRect cell = tree->CellRect(node, column);
    // When the rectangle does not cover the point, the payee kind drops the balloon and the tax
    // kinds leave the last one up.
    if (cell.contains(x, y)) {
        const QRect screen(tree->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        ShowBalloonAt(screen, BalloonText(column, message));
    } else if (kind_.releaseOffText) {
        ReleaseBalloon();
    }
}

void TBaseVSTMgr::VSTExit() {
    // A set hint_ means a balloon has been shown and not released, so leaving the grid without one
    // costs no repaint.
    if (!hint_) return;
    ReleaseBalloon();
    if (viewer_) viewer_->RefreshView(true);
}

void TBaseVSTMgr::ReleaseBalloonOnScroll() {
    // Tested here too because the method is public; Attach installs its callers only for kinds
    // with the flag.
    if (kind_.releaseOffRecord) ReleaseBalloon();
}

}  // namespace qwt::viewfw
