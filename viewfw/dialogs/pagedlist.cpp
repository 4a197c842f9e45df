/*
 * Builds the shared pieces of paged list views: grid columns, pager bar, search row, drop-down
 * entries and the prompts for export file names. Its functions keep no state of their own; the
 * widgets they create come back through references or structs, and later calls take those same
 * pointers. A view creates the controls first, then fills or reads them: the search row is made,
 * its choice filled, and its filter read for a query. The page size goes from the edit through a
 * cap and a default into the pager and the user's settings, and the pager's state goes back into
 * the bar.
 */
#include "viewfw/dialogs/pagedlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/operator.h"
#include "viewfw/baseforms.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/format.h"
#include "kernel/bo/querycondition.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/viewservices.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::viewfw::paged {

// The column's PropName must be set before the call, because the text case reads it to pick the
// sort for "GH".
void SetColumnByType(grid::TVSTColumn* column, std::int32_t type, bool twelveAsText) {
    // Rewriting the type sends 12 through the text case: with the flag set it ends as alignment 0,
    // sort 1, display 0, or sort 2 for "GH".
    if (type == 12 && twelveAsText) type = 0;
    switch (type) {
        case 0:
            column->Alignment = 0;
            column->SortType = column->PropName == "GH" ? 2 : 1;
            column->DisplayType = 0;
            break;
        case 1:
        case 2:
        case 3:
            column->Alignment = 1;
            column->SortType = 0;
            column->DisplayType = 1;
            break;
        case 6:
        case 7:
        case 8:
            column->Alignment = 1;
            column->SortType = 0;
            column->DisplayType = 2;
            break;
        case 10:
            column->Alignment = 1;
            column->SortType = 2;
            column->DisplayType = 1;
            break;
        case 11:
            column->Alignment = 0;
            column->SortType = 1;
            column->DisplayType = 3;
            break;
        // Other types, 12 without the flag among them, leave all three settings as they stand, so
        // a column that is reused keeps its earlier ones.
        default: break;
    }
}

// Call it before the data columns are added: Clear drops whatever the collection holds, and the
// check column has to come first.
void ResetToCheckColumn(grid::TVSTColumns& columns) {
    columns.Clear();
    grid::TVSTColumn* check = columns.Add();
    check->Width = 30;
    check->Fixed = true;
}

void SetColumnFromInfo(grid::TVSTColumn* column, IColumnInfo* info, bool twelveAsText) {
    info->GetTag(column->FieldName);
    column->Visible = info->GetVisible();
    info->GetCaption(column->Caption);
    info->GetPropName(column->PropName);
    column->Fixed = info->GetFix();
    column->Width = info->GetWidth();
    // Comes last because the settings by type depend on the PropName read above.
    SetColumnByType(column, info->GetColumnType(), twelveAsText);
}

// The two property names are tested before the flag, so summed has no effect on "GH" or "XM". A
// column that matches none of the branches keeps its footer untouched.
void SetColumnFooter(grid::TVSTColumn* column, bool summed) {
    auto& footer = column->Footer();
    if (column->PropName == "GH") {
        footer.SummaryType = grid::stCount;
        footer.DisplayFormat = "合计";
        footer.Alignment = 0;
    } else if (column->PropName == "XM") {
        footer.SummaryType = grid::stCount;
        footer.DisplayFormat = "记录数：0";
        footer.Alignment = 0;
    } else if (summed) {
        footer.SummaryType = grid::stSum;
        // The part after the semicolon formats negative amounts: 1234.5 reads 1,234.50 and -1234.5
        // reads -1,234.50.
        footer.DisplayFormat = "#,##0.00;-#,##0.00";
        footer.Alignment = 1;
    }
}

QLabel* NewLabel(QWidget* parent, const char* text, bool bold, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (bold) {
        // Changing a copy of the label's own font keeps its family and size and alters the weight
        // alone.
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    if (name) label->setObjectName(QString::fromUtf8(name));
    return label;
}

kit::TQWTSpeedButton* NewButton(QWidget* parent, const char* caption, int width, const char* name) {
    auto* b = viewfw::NewDialogButton(parent, caption, {width, 28});
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

kit::TQWTEdit* NewSearchEdit(QWidget* parent, const char* name, const char* caption) {
    auto* e = new kit::TQWTEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setFixedSize(204, 34);
    e->SetMaxLength(40);
    e->SetFieldName(QString::fromUtf8(caption));
    return e;
}

// The pointer parameters are outputs, overwritten with the new controls. Nothing is connected
// here, so the view attaches its own handlers to the buttons and the edit.
QWidget* NewPagerBar(QWidget* parent, kit::TQWTSpeedButton*& pre, QLabel*& count, kit::TQWTSpeedButton*& next,
                     QLabel*& info, kit::TQWTEdit*& size) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    row->addStretch();
    pre = NewButton(parent, "<", 28, "btnPagePre");
    row->addWidget(pre);
    count = NewLabel(parent, "共0条记录", false, "lblPageRecCount");
    row->addWidget(count);
    next = NewButton(parent, ">", 28, "btnPageNext");
    row->addWidget(next);
    info = NewLabel(parent, "0/0", false, "lblPageInfo");
    row->addWidget(info);
    row->addWidget(NewLabel(parent, "  每页显示条数"));
    size = new kit::TQWTEdit(parent);
    size->setObjectName(QStringLiteral("edtPageNum"));
    size->SetInputStyle(kit::TInputStyle::ISNumber);
    size->SetDecimalLength(0);
    size->SetTabOnEnter(false);
    size->setAlignment(Qt::AlignCenter);
    size->setFixedSize(57, 20);
    // The placeholder is no valid size: if ApplyPageSize runs while it still stands, the size
    // becomes 1000.
    size->setText(QStringLiteral("0"));
    row->addWidget(size);
    auto* box = new QWidget(parent);
    box->setFixedHeight(57);
    // Installing the layout gives it to the box and moves the controls in it under the box as
    // well, so deleting the box deletes them and the view's pointers must not be used afterwards.
    box->setLayout(row);
    return box;
}

void ShowPagerState(IPageInfo* pager, const PagerBar& bar, bool reset) {
    if (!pager) return;
    // The page is set before anything is read, so the labels and the buttons below already
    // describe page 1.
    if (reset) pager->SetCurrentPage(1);
    bar.info->setText(QString::fromStdString(Format("%d/%d", pager->GetCurrentPage(), pager->GetPageCount())));
    bar.count->setText(QString::fromStdString(Format("共%d条记录", pager->GetTotalCount())));
    bar.next->setEnabled(!pager->IsLastPage());
    bar.pre->setEnabled(!pager->IsFirstPage());
}

namespace pagerdetail {  // named: the library's files compile in batches
// Both the cap and the applied size use this limit, but the message in CapPageSizeEdit spells the
// number out, so change the two together.
constexpr int kMaxPageSize = 10000;
constexpr int kDefaultPageSize = 1000;
}  // namespace pagerdetail

// Touches only the edit's text; the pager learns of the size through ApplyPageSize. 10000 passes
// and 10001 is put back, while empty or unreadable text is left as it is.
void CapPageSizeEdit(kit::TQWTEdit* edit) {
    long long value = 0;
    if (tryParseInt(trim(edit->text().toStdString()), value) && value > pagerdetail::kMaxPageSize) {
        GetUIService()->ShowInfo("每页最多显示10000条！", 0);
        edit->setText(QString::number(pagerdetail::kMaxPageSize));
    }
}

// Examples: "" and "0" give 1000, "50" gives 50, "25000" gives 10000. Without a pager the edit is
// not even rewritten.
bool ApplyPageSize(IPageInfo* pager, kit::TQWTEdit* edit) {
    if (!pager) return false;
    long long value = 0;
    std::int32_t size = pagerdetail::kDefaultPageSize;
    // The limit is applied while the value is still 64 bits wide, so 5000000000 becomes 10000
    // instead of being cut off by the cast.
    if (tryParseInt(trim(edit->text().toStdString()), value) && value >= 1)
        size = static_cast<std::int32_t>(std::min<long long>(value, pagerdetail::kMaxPageSize));
    // The edit and the stored setting show the size that applies, not a text that cannot apply.
    edit->setText(QString::number(size));
    // Tested after the edit was rewritten, so a text that cannot apply is corrected even when the
    // size stays the same.
    if (size == pager->GetPageSize()) return false;
    pager->SetPageSize(size);
    // Without the application object the size is not stored, yet the pager has taken it and the
    // result is still true.
    if (auto sub = GetGlobalSubAppInfo()) sub->WriteUserIniString("SysConfig", "PageSize", std::to_string(size));
    return true;
}

// The suffix is compared without case: "a.XLS" becomes "a.xlsx" and "a.XLSX" stays. Any other
// ending counts as part of the name, so "list.01" becomes "list.01.xlsx".
std::string ExportFileName(const std::string& chosen) {
    std::string file = trim(chosen);
    const std::string ext = std::filesystem::path(file).extension().string();
    if (sameText(ext, ".xlsx")) return file;
    // The workbook written is always of the current format; an old-format name takes its suffix.
    if (sameText(ext, ".xls")) return file.substr(0, file.size() - ext.size()) + ".xlsx";
    return file + ".xlsx";
}

kit::TPopControl* NewPop(QWidget* parent, const char* caption, int width, const char* name) {
    auto* p = new kit::TPopControl(parent);
    p->setObjectName(QString::fromUtf8(name));
    p->SetText(QString::fromUtf8(caption));
    p->SetItemHeight(28);
    p->SetBorderColor(0xF28541);
    p->setFixedSize(width, 30);
    return p;
}

// Records the entry, enabled at first; the drop-down itself gets it at the next Rebuild.
void PopEntries::Add(kit::TPopControl* owner, const char* caption, const char* key, bool visible) {
    entries_.push_back({{QString::fromUtf8(caption), QString::fromUtf8(key), visible, true}, owner});
}

// The list should name every drop-down that owns entries: only those named are emptied, but
// entries are added to all owners, so one left out would receive its entries again on top of the
// old ones.
void PopEntries::Rebuild(std::initializer_list<kit::TPopControl*> pops) const {
    for (kit::TPopControl* pop : pops) pop->ClearItems();
    for (const auto& entry : entries_)
        if (entry.owner) entry.owner->AddItem(entry.rec);
}

// The pointer leads into the vector, so it must not be kept across a later Add or Clear. Of
// entries with the same name the first is found.
const PopEntry* PopEntries::Find(const std::string& key) const {
    for (const auto& entry : entries_)
        if (sameText(entry.rec.Name.toStdString(), key)) return &entry;
    return nullptr;
}

// Changes the stored record alone; call Rebuild afterwards to hand the new state to the
// drop-downs.
bool PopEntries::SetEnabled(const std::string& key, bool enabled) {
    for (auto& entry : entries_)
        if (sameText(entry.rec.Name.toStdString(), key)) {
            entry.rec.Enabled = enabled;
            return true;
        }
    return false;
}

// All controls are children of the panel and live as long as it does; row merely points to them.
// The choice is still empty on return and needs FillYesNoChoice.
QWidget* NewSearchPanel(QWidget* parent, SearchRow& row) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pnlSearchPanel"));
    panel->setFixedHeight(80);
    auto* search = new QHBoxLayout(panel);
    search->addWidget(NewLabel(panel, "工号："));
    row.gh = NewSearchEdit(panel, "edtEdtGH", "工号");
    search->addWidget(row.gh);
    search->addWidget(NewLabel(panel, "姓名："));
    row.xm = NewSearchEdit(panel, "edtEdtXM", "姓名");
    search->addWidget(row.xm);
    search->addWidget(NewLabel(panel, "证件号码："));
    row.zzhm = NewSearchEdit(panel, "edtEdtZZHM", "证件号码");
    search->addWidget(row.zzhm);
    search->addWidget(NewLabel(panel, "是否残孤烈:"));
    row.marks = new kit::TQWTComboBox(panel);
    row.marks->setObjectName(QStringLiteral("cbxSFJCLSGL_search"));
    row.marks->setFixedWidth(100);
    search->addWidget(row.marks);
    row.search = NewButton(panel, "查询", 64, "btnSearch");
    search->addWidget(row.search);
    row.clear = NewButton(panel, "重置", 64, "btnClear");
    search->addWidget(row.clear);
    search->addStretch();
    panel->hide();
    return panel;
}

void FillYesNoChoice(kit::TQWTComboBox* combo, const char* tag) {
    try {
        combo->clear();
        // The prompt first, then the yes and no captions: the prompt filters nothing.
        std::string captions;
        if (auto dict = GetSIFUCodeDict()) dict->GetAllSFMCText(captions);
        // Carriage returns are removed first, so that captions separated by "\r\n" do not keep a
        // stray character that would break the later comparison with the prompt.
        for (const auto& line : split(replaceAll(captions, "\r", ""), "\n", true))
            combo->addItem(QString::fromStdString(line));
        if (combo->count() > 0) combo->setCurrentIndex(0);
    } catch (const std::exception& e) {
        // Filling the list, not an action of the user's: the list shows what could be read and the
        // log keeps why.
        LogError(std::string("[") + tag + "]" + e.what());
    }
}

// Starts from the any filter and narrows it only for a clear yes or no, so a missing dictionary or
// an unknown caption filters nothing.
std::uint8_t YesNoFilterOf(kit::TQWTComboBox* combo) {
    std::uint8_t marks = TQueryCondition::AnyTriState;
    const std::string chosen = trim(combo->currentText().toStdString());
    if (auto dict = GetSIFUCodeDict()) {
        std::string prompt;
        dict->GetQXZMC(prompt);
        // The signed code is checked before the cast below, since -1 turned into an unsigned byte
        // would be 255.
        const std::int8_t code = chosen == prompt ? -1 : dict->StrToSF(chosen);
        if (code == 0 || code == 1) marks = static_cast<std::uint8_t>(code);
    }
    return marks;
}

// Expects a row filled by NewSearchPanel, as the pointers are not checked. It runs no query
// itself.
void ResetSearchRow(const SearchRow& row) {
    row.gh->clear();
    row.xm->clear();
    row.zzhm->clear();
    if (row.marks->count() > 0) row.marks->setCurrentIndex(0);
}

// file is overwritten with the suggested name before the dialog opens, so its content means
// nothing to the caller when the result is false.
bool ChooseExportFile(const std::string& sdyf, const std::string& caption, std::string& file) {
    auto tracker = GetModuleTracker();
    file = sdyf + "_" + caption;
    bool chosen = false;
    {
        // The inner block ends the notifier's life as soon as the dialog returns, before the file
        // is checked.
        ModalLoopNotifier modal(tracker);
        chosen = GetUIService()->SaveFileDialog(file, "导出" + caption, "xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx");
    }
    if (!chosen) return false;
    // The suffix is settled before the check, so the path checked is the one handed back to the
    // caller.
    file = ExportFileName(file);
    return GetBaseFuncs()->CheckOutputFile(file);
}

bool ChooseErrorExportFile(const std::string& sdyf, const std::string& caption, std::string& file) {
    auto tracker = GetModuleTracker();
    std::string name, code;
    if (auto agent = GetGlobalKjywrInfo()) {
        agent->GetKJYWRMC(name);
        agent->GetKJYWRBM(code);
    }
    // Without agent information the name and code stay empty: month 202401 then gives
    // "<caption>错误数据_202401_()".
    file = caption + Format("错误数据_%s_%s(%s)", sdyf, name, code);
    bool chosen = false;
    {
        ModalLoopNotifier modal(tracker);
        chosen = GetUIService()->SaveFileDialog(file, "导出Excel文件", ".xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx");
    }
    // Runs after a cancelled dialog too, since the cancel is not acted on until below.
    if (tracker) tracker->SetBusyState(4);
    file = ExportFileName(file);
    // The cancel is tested first, so no output check is made for a file nobody chose.
    if (!chosen || !GetBaseFuncs()->CheckOutputFile(file)) return false;
    if (GetBaseFuncs()->IsFileInUse(file)) {
        GetUIService()->ShowInfo("\"" + std::filesystem::path(file).filename().string() +
                                     "\"文件正在被使用，请先关闭该文件，再进行本操作。",
                                 0);
        return false;
    }
    return true;
}

}  // namespace qwt::viewfw::paged
