/*
 * Shows the lines of one return page by page in a modal dialog, and asks for the SMS code that a
 * download may need. On first show the detail dialog builds its columns from the provider, fills
 * the filters and starts a short timer that runs Search. Search loads the matching lines into the
 * provider; Refresh cuts the current page out of them into pageLines_, which the grid's text
 * callback relies on, while Export takes the whole loaded set. The code dialog only checks the
 * form of the code and hands it back to the caller, with a countdown holding back repeated
 * sending.
 */
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "query/core/queryactions.h"
#include "query/core/queryexports.h"
#include "query/views/queryviews.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::query::views {

namespace detail_dialog {

// Properties that OnCompare sorts as text. A text column missing from this list would be compared
// as numbers, where its values fail to parse and count as equal.
const char* const kTextProps[] = {"NSRXM", "SFZJLXDM", "SFZJHM", "NSRSBH", "SFFJMGR", "SDXM", "BZ", "ZQZHH", "GPDM", "GPMC"};
// Properties treated as cumulative in two places: InitColumns hides them for SB0702 and SB0703,
// and CellText shows "--" for SB0701 when the line's item is not a cumulative one.
const char* const kCumulativeProps[] = {"LJSRE",  "LJJBJCFY", "LJZXKCHJ", "ZNJYZC",  "SYLRZC",
                                        "ZFDKLXZC", "ZFZJZC", "JXJYZC",   "LJQTKCHJ"};

bool isTextProp(const std::string& p) {
    return std::any_of(std::begin(kTextProps), std::end(kTextProps), [&](const char* t) { return p == t; });
}
bool isCumulativeProp(const std::string& p) {
    return std::any_of(std::begin(kCumulativeProps), std::end(kCumulativeProps), [&](const char* t) { return p == t; });
}

// A dictionary's names and codes as combo entries after "－请选择－".
template <class Dict>
void fillCombo(QComboBox* box, const ComPtr<Dict>& dict) {
    // Each entry carries its code as item data. The placeholder must stay at index 0, since
    // comboCode reads that position as no choice; with no dictionary it is the single entry.
    box->clear();
    box->addItem(QStringLiteral("－请选择－"), QString());
    if (!dict) return;
    std::string names, codes;
    dict->GetNamesText(names);
    dict->GetCodesText(codes);
    // Names and codes are paired by line number and the surplus of the longer list is dropped:
    // three names with two codes give two entries.
    const auto n = splitLines(names), c = splitLines(codes);
    for (std::size_t i = 0; i < n.size() && i < c.size(); ++i)
        box->addItem(QString::fromStdString(n[i]), QString::fromStdString(c[i]));
}

// Brings each kind of grid value down to text, so that OnCompare can treat them alike. A kind not
// handled here gives an empty text.
std::string valueText(const grid::GridValue& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto c = std::get_if<Currency>(&v)) return c->toString(4);
    if (auto d = std::get_if<double>(&v)) return ShortestDecimal(*d);
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return {};
}

// Index 0 is the placeholder and -1 an empty box; both give an empty code, which stands for no
// filter on that field.
std::string comboCode(QComboBox* box) {
    return box->currentIndex() > 0 ? box->currentData().toString().toStdString() : std::string();
}

}  // namespace detail_dialog

using namespace detail_dialog;

// Builds the controls and connects them but loads nothing; columns, filters and the first query
// wait for FormShow.
TFrm_QueryReportMXInfo::TFrm_QueryReportMXInfo(const TDeclareReportInfo& row, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), provider_(row.BBLB), period_(row.SDYF), sblsh_(row.SBLSH) {
    setObjectName(QStringLiteral("TFrm_QueryReportMXInfo"));
    // Named after the family of the return: a non-resident return is not "综合所得".
    setWindowTitle(QString::fromStdString(DetailCaption(row.BBLB)));
    if (lblSysTitle) lblSysTitle->setText(windowTitle());
    ModuleCode = "11-01-01-00";
    // Without a client area from the base dialog, the controls go straight onto the dialog itself.
    QWidget* client = ClientArea() ? ClientArea() : this;
    // The month comes from the row's period, so a return for March 2024 is headed
    // "2024年03月个人所得税扣缴申报表".
    lblTitle = new QLabel(QString::fromStdString(formatDateTime("yyyy年mm月", PeriodStartDate(row.SDYF)) +
                                                 "个人所得税扣缴申报表"),
                          client);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle2 = new QLabel(QString::fromStdString("(" + row.BBMC + ")"), client);
    lblTitle2->setAlignment(Qt::AlignCenter);
    btnExport = viewfw::NamedButton(client, "btnExport", "导出");
    btnVisible = viewfw::NamedButton(client, "btnVisible", "收折查询条件");
    pnlSearch = new QWidget(client);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    cbxSDXM = new QComboBox(pnlSearch);
    cbxSDXM->setObjectName(QStringLiteral("cbxSDXM"));
    edtEdtXM = kit::NewPlainEdit(pnlSearch, "edtEdtXM", 40, QStringLiteral("姓名"));
    cbxZZLX = new QComboBox(pnlSearch);
    cbxZZLX->setObjectName(QStringLiteral("cbxZZLX"));
    edtEdtZZHM = kit::NewPlainEdit(pnlSearch, "edtEdtZZHM", 40, QStringLiteral("证件号码"));
    btnSearch = viewfw::NamedButton(pnlSearch, "btnSearch", "查询");
    btnClear = viewfw::NamedButton(pnlSearch, "btnClear", "重置");
    auto* filters = new QGridLayout(pnlSearch);
    filters->addWidget(new QLabel(QStringLiteral("所得项目："), pnlSearch), 0, 0);
    filters->addWidget(cbxSDXM, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("姓名："), pnlSearch), 0, 2);
    filters->addWidget(edtEdtXM, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("证件类型："), pnlSearch), 1, 0);
    filters->addWidget(cbxZZLX, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("证件号码："), pnlSearch), 1, 2);
    filters->addWidget(edtEdtZZHM, 1, 3);
    filters->addWidget(btnSearch, 1, 4);
    filters->addWidget(btnClear, 1, 5);
    auto* pnlDlgClient = new QWidget(client);
    pnlDlgClient->setObjectName(QStringLiteral("pnlDlgClient"));
    pnlDlgClient->setMinimumSize(900, 360);
    btnPagePre = viewfw::NamedButton(client, "btnPagePre", "上一页");
    btnPageNext = viewfw::NamedButton(client, "btnPageNext", "下一页");
    lblPageInfo = new QLabel(QStringLiteral("0/0"), client);
    lblPageRecCount = new QLabel(QStringLiteral("共0条记录"), client);
    edtPageNum = new QLineEdit(client);
    edtPageNum->setObjectName(QStringLiteral("edtPageNum"));
    edtPageNum->setAlignment(Qt::AlignCenter);
    edtPageNum->setMaximumWidth(80);
    auto* top = new QHBoxLayout();
    top->addWidget(btnVisible);
    top->addStretch();
    top->addWidget(btnExport);
    auto* paging = new QHBoxLayout();
    paging->addWidget(lblPageRecCount);
    paging->addStretch();
    paging->addWidget(btnPagePre);
    paging->addWidget(lblPageInfo);
    paging->addWidget(btnPageNext);
    paging->addWidget(edtPageNum);
    paging->addWidget(new QLabel(QStringLiteral("  每页显示条数"), client));
    auto* layout = new QVBoxLayout();
    layout->addWidget(lblTitle);
    layout->addWidget(lblTitle2);
    layout->addLayout(top);
    layout->addWidget(pnlSearch);
    layout->addWidget(pnlDlgClient, 1);
    layout->addLayout(paging);
    // A client area that already has a layout gets this one nested in it, because a widget can
    // hold just one. The cast is not checked at run time, so that layout has to be a box layout.
    if (client->layout()) static_cast<QBoxLayout*>(client->layout())->addLayout(layout);
    else client->setLayout(layout);

    // Has to be set before the first Refresh, as pageCount divides by it.
    pageSize_ = InitialPageSize();
    edtPageNum->setText(QString::number(pageSize_));
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlDlgClient);
    grid::TVstUtils::InitVst(grid_.get(), false, true);

    // Fires once, 50 ms after FormShow starts it, so the event loop gets a turn to draw the dialog
    // before the query occupies the thread.
    tmrSearch.setSingleShot(true);
    tmrSearch.setInterval(50);
    connect(&tmrSearch, &QTimer::timeout, this, &TFrm_QueryReportMXInfo::Search);
    connect(btnSearch, &QPushButton::clicked, this, &TFrm_QueryReportMXInfo::Search);
    connect(btnClear, &QPushButton::clicked, this, &TFrm_QueryReportMXInfo::ResetFilters);
    connect(btnExport, &QPushButton::clicked, this, &TFrm_QueryReportMXInfo::Export);
    connect(btnVisible, &QPushButton::clicked, this, [this] {
        // The caption is chosen after the switch, so it names what the next click will do.
        pnlSearch->setVisible(!pnlSearch->isVisible());
        btnVisible->setText(pnlSearch->isVisible() ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
    });
    connect(btnPagePre, &QPushButton::clicked, this, [this] { MovePage(-1); });
    connect(btnPageNext, &QPushButton::clicked, this, [this] { MovePage(1); });
    // textEdited comes from typing and not from setText, so writing the box from code does not run
    // PageSizeChanged. The new size takes effect on editingFinished, once the entry is complete.
    connect(edtPageNum, &QLineEdit::textEdited, this, &TFrm_QueryReportMXInfo::PageSizeChanged);
    connect(edtPageNum, &QLineEdit::editingFinished, this, &TFrm_QueryReportMXInfo::PageSizeLeft);
}

// As the lines belong to the provider, the grid's references to them are dropped first, while the
// provider is still alive.
TFrm_QueryReportMXInfo::~TFrm_QueryReportMXInfo() {
    if (grid_) grid_->DataList().clear();
    grid_.reset();
}

// The base class runs at each show, the set-up below it just once, so showing the dialog again
// keeps columns, filters and results. ResetFilters must come before the timer, since the search it
// starts reads the filter boxes.
void TFrm_QueryReportMXInfo::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    if (shownOnce_) return;
    shownOnce_ = true;
    if (provider_.InitColumns()) InitColumns();
    ResetFilters();
    tmrSearch.start();
}

// Turns the provider's column descriptions into grid columns, then sets the callbacks and builds
// the grid. Existing columns are cleared first, so nothing is doubled.
void TFrm_QueryReportMXInfo::InitColumns() {
    TraceScope trace("TFrm_QueryReportMXInfo.InitColumns");
    try {
        IColumnInfos* infos = provider_.Columns();
        grid_->Columns().Clear();
        const bool hideCumulative = provider_.Bblb() == "SB0702" || provider_.Bblb() == "SB0703";
        // Footers of fixed text ("合计", "-"): answered by the summary event, the grid counts none.
        auto fixed = std::make_shared<std::map<const grid::TVSTColumn*, std::string>>();
        for (int i = 0; infos && i < infos->GetCount(); ++i) {
            ComPtr<IColumnInfo> info;
            infos->GetColumn(i, info);
            // A column marked for export but not visible is still created, with Visible false; one
            // with neither mark is skipped.
            if (!info || (!info->GetVisible() && !info->GetIsExport())) continue;
            std::string caption, prop, tag;
            info->GetCaption(caption);
            info->GetPropName(prop);
            info->GetTag(tag);
            grid::TVSTColumn* c = grid_->Columns().Add();
            c->Caption = caption;
            c->PropName = prop;
            c->FieldName = tag;
            // Hiding by return type comes on top of the column's own setting: it can take a column
            // away but never bring one back.
            c->Visible = info->GetVisible() && !(hideCumulative && isCumulativeProp(prop));
            c->Fixed = info->GetFix();
            c->Width = info->GetWidth();
            const int type = info->GetColumnType();
            // These types count as figures for the alignment. Types 2 and 3 also get a two-decimal
            // total below; 1 and 10 get none by their type.
            const bool money = type == 1 || type == 2 || type == 3 || type == 10;
            c->Alignment = money ? 1 : 0;
            c->SortType = prop == "XH" ? 3 : 2;  // the dialog's own comparison decides
            auto& footer = c->Footer();
            // The order of the cases matters. XH carries the "合计" caption whatever its type, and
            // MGJSJG is tested before types 2 and 3 so that its total keeps six decimals: 1.5 is
            // shown as 1.500000 and not 1.50.
            if (prop == "XH") {
                footer.SummaryType = grid::stCount;
                (*fixed)[c] = "合计";
            } else if (type == 0) {
                footer.SummaryType = grid::stCount;
                footer.Alignment = 2;
                (*fixed)[c] = "-";
            } else if (prop == "MGJSJG") {
                footer.SummaryType = grid::stSum;
                footer.DisplayFormat = "#,##0.000000;-#,##0.000000";
                footer.Alignment = 1;
            } else if (type == 2 || type == 3) {
                footer.SummaryType = grid::stSum;
                footer.DisplayFormat = "#,##0.00;-#,##0.00";
                footer.Alignment = 1;
            }
        }
        grid_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                            std::string& text) {
            text.clear();
            auto line = row ? queryAs<IBusinessObject>(row) : ComPtr<IBusinessObject>();
            if (!line || !column) return;
            // The line is looked up in pageLines_ for its place on the page. That list changes in
            // Refresh alone, so the number in XH stays with its line even when the grid puts its
            // rows in another order.
            const auto it = std::find(pageLines_.begin(), pageLines_.end(), line.get());
            text = CellText(line.get(), static_cast<int>(it - pageLines_.begin()), column->PropName);
        });
        // The handler shares ownership of the map, which therefore outlives this method. Its keys
        // are column pointers, so columns and map must be made together. Footers not found in it
        // are left unhandled, for the grid to total.
        grid_->Events().OnSummaryValue = [fixed](grid::TVSTFooterColumn& footer, grid::GridValue& value, bool& handled) {
            const auto it = fixed->find(footer.Column());
            if (it == fixed->end()) return;
            value = it->second;
            handled = true;
        };
        grid_->Events().OnCompare = [](const grid::GridValue& a, const grid::GridValue& b, int& result,
                                       const std::string& prop) {
            const std::string x = valueText(a), y = valueText(b);
            if (isTextProp(prop)) {
                result = compareText(x, y);
                return;
            }
            // Whatever does not parse as a number, such as "--" or an empty cell, counts as -1. It
            // therefore sorts below 0 and above an amount of -5, and two such cells are equal.
            double u = -1, v = -1;
            if (!tryParseFloat(x, u)) u = -1;
            if (!tryParseFloat(y, v)) v = -1;
            result = u < v ? -1 : u > v ? 1 : 0;
        };
        // Columns and callbacks are in place before the grid is built, and the main tree is first
        // used after that.
        grid_->BuildGrid();
        grid_->MainTree()->setObjectName(QStringLiteral("gridDetail"));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_QueryReportMXInfo.InitColumns", e);
    }
}

// Gives the text of one cell from the line's property, with codes turned into names. An exception
// derived from std::exception yields an empty cell, so one bad value does not stop the painting of
// the others.
std::string TFrm_QueryReportMXInfo::CellText(IBusinessObject* line, int indexInPage, const std::string& prop) const {
    try {
        // Counts from 1 within the page, so the first line of each page reads "1". It is answered
        // before the line is asked for any property.
        if (prop == "XH") return std::to_string(indexInPage + 1);
        std::string value;
        line->GetPropValueByName(prop, value);
        // The document type is stored as a code. Without the dictionary the cell is empty; the
        // bare code is not shown in place of the name.
        if (prop == "SFZJLXDM") {
            std::string name;
            if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNameByCode(value, name);
            return name;
        }
        if (prop == "SDXM") return ItemNameOfCode(value);
        // Whether a cumulative figure applies depends on the line's own item, so SDXM is read from
        // the same line a second time.
        if (provider_.Bblb() == "SB0701" && isCumulativeProp(prop)) {
            std::string item;
            line->GetPropValueByName("SDXM", item);
            if (!IsCumulativeItem(item)) return "--";
        }
        return value;
    } catch (const std::exception&) {
        return {};  // a cell that cannot be shown stays empty
    }
}

// Refills both boxes from the dictionaries and empties the two text filters. It starts no search,
// so the lines on screen stay those of the last query.
void TFrm_QueryReportMXInfo::ResetFilters() {
    fillCombo(cbxSDXM, GetCodeDict(&ICodeDictService::GetSDXMCodeDict));
    // No parent items ("..00") and neither interest nor rent items.
    for (int i = cbxSDXM->count() - 1; i > 0; --i) {
        // Runs from the end because removing an entry moves the later ones up, and stops before
        // index 0 to keep the placeholder. "0100" goes, as its third and fourth digits are "00",
        // while "0101" stays. The length test comes first, since substr throws when it starts
        // beyond the end of a code.
        const std::string code = cbxSDXM->itemData(i).toString().toStdString();
        if ((code.size() >= 4 && code.substr(2, 2) == "00") || code == "0201" || code == "0301") cbxSDXM->removeItem(i);
    }
    cbxSDXM->setCurrentIndex(0);
    fillCombo(cbxZZLX, GetCodeDict(&ICodeDictService::GetZZLXCodeDict));
    cbxZZLX->setCurrentIndex(0);
    edtEdtXM->clear();
    edtEdtZZHM->clear();
}

// A name or number past its field is told, not searched for and found nowhere.
void TFrm_QueryReportMXInfo::Search() {
    if (viewfw::RefuseTypedText({edtEdtXM, edtEdtZZHM})) return;
    try {
        // Loads the lines for this return and the filters given. A result other than 0 leaves page
        // number and grid untouched.
        if (provider_.LoadData(sblsh_, period_, comboCode(cbxSDXM), edtEdtXM->text().toStdString(), comboCode(cbxZZLX),
                               edtEdtZZHM->text().toStdString()) != 0)
            return;
        // A new result starts at its first page; Refresh turns this into 0 when nothing was found.
        page_ = 1;
        Refresh();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询", "TFrm_QueryReportMXInfo.btnSearchClick", e);
    }
}

// Division rounded up: 45 lines at 20 a page give 64 / 20 = 3 pages, and 40 lines give 59 / 20 =
// 2. No lines means 0 pages.
int TFrm_QueryReportMXInfo::pageCount() const {
    const int n = provider_.Count();
    return n == 0 ? 0 : (n + pageSize_ - 1) / pageSize_;
}

// Brings labels, buttons and grid in line with page_, pageSize_ and the provider. To be called
// after a change to any of them.
void TFrm_QueryReportMXInfo::Refresh() {
    const int pages = pageCount();
    // The one place that keeps page_ in range: 1 to the page count, or 0 when there are no lines,
    // which reads "0/0". The lower bound drops to 0 in that case because std::clamp needs it not
    // to exceed the upper one.
    page_ = std::clamp(page_, pages == 0 ? 0 : 1, pages);
    lblPageInfo->setText(QString::fromStdString(Format("%d/%d", page_, pages)));
    lblPageRecCount->setText(QString::fromStdString(Format("共%d条记录", provider_.Count())));
    btnPageNext->setEnabled(page_ < pages);
    btnPagePre->setEnabled(page_ > 1);
    // Filled before the grid is refreshed, because the text callback looks its lines up here. The
    // pointers are borrowed from the provider's records.
    pageLines_.clear();
    const auto& records = provider_.Records();
    // With 45 lines at 20 a page, page 3 runs from index 40 up to but not including 45. On page 0
    // the start would be -20, so it is raised to 0, and the end is 0, which leaves the page empty.
    for (int i = std::max(0, (page_ - 1) * pageSize_); i < std::min(provider_.Count(), page_ * pageSize_); ++i)
        pageLines_.push_back(records[static_cast<std::size_t>(i)].get());
    grid_->BeginUpdate();
    grid_->DataList().assign(pageLines_.begin(), pageLines_.end());
    grid_->RefreshData();
    grid_->EndUpdate();
}

// Does not check the range itself; Refresh clamps the result and switches the buttons off at both
// ends.
void TFrm_QueryReportMXInfo::MovePage(int delta) {
    page_ += delta;
    Refresh();
}

// Runs at each keystroke and looks at the upper limit alone. A number still being typed may be too
// small for now, so the rest is left to PageSizeLeft.
void TFrm_QueryReportMXInfo::PageSizeChanged() {
    if (!PageSizeAboveCap(edtPageNum->text().toStdString())) return;
    GetUIService()->ShowInfo("每页最多显示10000条！", 0);
    edtPageNum->setText(QStringLiteral("1000"));
}

// Takes over the size once the box is left or Enter is pressed. The box is rewritten with what
// PageSizeOf made of the entry, so it shows the size really used.
void TFrm_QueryReportMXInfo::PageSizeLeft() {
    const int size = PageSizeOf(edtPageNum->text().toStdString());
    edtPageNum->setText(QString::number(size));
    // editingFinished also comes when nothing was changed; returning here keeps the user on the
    // current page and saves storing the size again.
    if (size == pageSize_) return;
    pageSize_ = size;
    StorePageSize(size);
    // With another size the old page number would stand for other lines, so paging begins again at
    // the first page.
    page_ = 1;
    Refresh();
}

// Writes the loaded lines to a workbook. An empty result or a cancelled file dialog ends it early,
// and whatever message ExportDeclarationDetail returns is shown, for success and failure alike.
void TFrm_QueryReportMXInfo::Export() {
    try {
        if (provider_.Count() == 0) {
            GetUIService()->ShowInfo("没有可导出的数据。", 0);
            return;
        }
        std::string agentName;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        std::string file = DetailExportName(provider_.Bblb(), agentName, period_);
        if (!GetUIService()->SaveFileDialog(file, "导出", ".xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx")) return;
        file = WorkbookFileName(file);
        // The error_code forms of exists and remove report trouble through ec and do not throw.
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            // An existing file is replaced only after the user agrees, and the check for use by
            // another program comes before the removal. For a new file name neither question
            // arises.
            if (!GetUIService()->Confirm(std::filesystem::path(file).filename().string() + "文件已存在。\r\n要替换它吗？", 0))
                return;
            if (auto base = GetBaseFuncs(); base && base->IsFileInUse(file)) {
                GetUIService()->ShowInfo("\"" + file + "\"文件正在被使用，请先关闭该文件，再进行本操作。", 0);
                return;
            }
            std::filesystem::remove(file, ec);
        }
        // Every line of the query, not only the page shown: the form is the whole return's.
        std::vector<IBusinessObject*> lines;
        for (const auto& r : provider_.Records()) lines.push_back(r.get());
        const ExportOutcome outcome = ExportDeclarationDetail(file, provider_.Bblb(), period_, lines);
        GetUIService()->ShowInfo(outcome.message, 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TFrm_QueryReportMXInfo.DoExport", e);
    }
}

// Opens the detail dialog and returns when it is closed, since the dialog lives on the stack for
// the length of ShowModal. A null row does nothing.
void OpenShowQueryView(const TDeclareReportInfo* row) {
    if (!row) return;
    try {
        TFrm_QueryReportMXInfo dialog(*row);
        dialog.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查看明细", "OpenShowQueryView", e);
    }
}

// ---- the SMS code --------------------------------------------------------------------------------

TFrm_SBMMEdit::TFrm_SBMMEdit(const std::string& mobile, const std::string& scene, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), scene_(scene) {
    setObjectName(QStringLiteral("TFrm_SBMMEdit"));
    setWindowTitle(QStringLiteral("安全验证"));
    if (lblSysTitle) lblSysTitle->setText(windowTitle());
    QWidget* client = ClientArea() ? ClientArea() : this;
    auto* lbl1 = new QLabel(QStringLiteral("本次操作需要从税务局端获取数据，请先进行安全验证，已为您发送安全验证短信到下方手机号，"
                                           "请在下方输入框中填写您收到的验证码进行验证。"),
                            client);
    lbl1->setWordWrap(true);
    lblSjhm = new QLabel(QString::fromStdString(mobile), client);
    // Set to plain text so that the label shows the number as it is, with no part of it read as
    // markup.
    lblSjhm->setTextFormat(Qt::PlainText);
    edtCode = kit::NewPlainEdit(client, "edtCode", 6, QStringLiteral("短信验证码"));
    btnSend = viewfw::NamedButton(client, "btnSend", "再次获取");
    btnSend->setMinimumWidth(127);
    lbl4 = new QLabel(QStringLiteral("<a href=\"#\">更换手机号码</a>"), client);
    lbl4->setObjectName(QStringLiteral("lbl4"));
    btnSave = viewfw::NamedButton(client, "btnSave", "验证");
    btnCancel = viewfw::NamedButton(client, "btnCancel", "取消");
    auto* grid = new QGridLayout();
    grid->addWidget(lbl1, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("手机号："), client), 1, 0);
    grid->addWidget(lblSjhm, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("短信验证码："), client), 2, 0);
    grid->addWidget(edtCode, 2, 1);
    grid->addWidget(btnSend, 2, 2);
    auto* change = new QHBoxLayout();
    change->addWidget(new QLabel(QStringLiteral("若您的手机号已更换，无法收到验证码，请点击"), client));
    change->addWidget(lbl4);
    change->addStretch();
    grid->addLayout(change, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // As in the detail dialog, an existing layout must be a box layout for this cast to hold.
    if (client->layout()) static_cast<QBoxLayout*>(client->layout())->addLayout(grid);
    else client->setLayout(grid);
    connect(&tmrSend, &QTimer::timeout, this, &TFrm_SBMMEdit::Tick);
    connect(btnSend, &QPushButton::clicked, this, &TFrm_SBMMEdit::Resend);
    connect(btnSave, &QPushButton::clicked, this, &TFrm_SBMMEdit::Verify);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbl4, &QLabel::linkActivated, this, &TFrm_SBMMEdit::OpenPhoneChange);
    // One tick a second from the start, so Tick sets the send button's state and caption without
    // waiting for a click.
    tmrSend.start(1000);
}

// Decides by the count before lowering it. After Resend sets 60, the first tick shows 59 s, the
// sixtieth shows 0 s, and the next one finds 0, enables the button and stops the timer.
void TFrm_SBMMEdit::Tick() {
    const bool enabled = countDown_ <= 0;
    btnSend->setEnabled(enabled);
    --countDown_;
    if (enabled) {
        btnSend->setText(QStringLiteral("再次获取"));
        tmrSend.stop();
    } else {
        btnSend->setText(QString::fromStdString(Format("再次获取（%d s）", countDown_)));
    }
}

// Asks for another code. The countdown starts only when the sending worked; after a failure the
// button stays usable and the user can try again at once.
void TFrm_SBMMEdit::Resend() {
    try {
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        auto identity = GetIdentityManager();
        std::string mobile;
        if (!identity || identity->sendSjyzm(scene_, mobile, progress.get()) != 0) {
            ComPtr<IErrorInfo> e;
            if (identity) identity->GetErrorInfo(e);
            // The service's own error text is preferred, with a general one when there is no
            // service, no error object or an empty text.
            std::string text;
            if (e) e->GetErrorMsg(text);
            GetUIService()->ShowInfo(text.empty() ? std::string("验证码发送失败。") : text, 0);
            return;
        }
        countDown_ = 60;
        tmrSend.start(1000);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取验证码", "TFrm_SBMMEdit.btnSendClick", e);
    }
}

// Checks just the form of the code and closes the dialog as accepted. Whether it is the right code
// shows later, when the caller uses it for the download.
void TFrm_SBMMEdit::Verify() {
    if (viewfw::RefuseTypedText(std::vector<kit::TQWTEdit*>{edtCode})) return;
    if (!IsValidSmsCode(edtCode->text().toStdString())) {
        GetUIService()->ShowInfo("手机验证码需为6位数字", 0);
        return;
    }
    accept();
}

void TFrm_SBMMEdit::OpenPhoneChange() {
    std::string url;
    // Without the dictionary the address stays empty, which the next check reports to the user.
    if (auto dict = GetCodeDict(&ICodeDictService::GetQHAPPDownLoadUrlCodeDict)) dict->GetWebUrl("", url);
    if (trim(url).empty()) {
        GetUIService()->ShowInfo("当前修改密码URL为空，无法打开对应网站。", 0);
        return;
    }
    // Only a web address goes to the desktop's opener, never a command or a file.
    const QUrl address(QString::fromStdString(trim(url)));
    // QUrl gives the scheme in lower case, so an address written with "HTTPS" passes this
    // comparison too.
    if (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(address);
}

// Runs the dialog and hands back what was typed. The code is filled in even after a cancel, so
// callers must go by the result: true needs both the accept and a code of valid form.
bool ShowSmsCodeDialog(const std::string& mobile, const std::string& scene, std::string& code) {
    TFrm_SBMMEdit dialog(mobile, scene);
    const bool ok = dialog.ShowModal() == QDialog::Accepted;
    code = dialog.edtCode->text().toStdString();
    return ok && IsValidSmsCode(code);
}

}  // namespace qwt::query::views
