/*
 * Shows one person's declaration details in tabs, one grid per kind, and exports them to Excel
 * files. On the first show provider_ is initialised and its column lists shape the grids; then the
 * search panel is filled with the known payees. Choosing a payee sets payee_, Search validates the
 * input and starts a short timer, and QueryAndShow loads the data into provider_ and refreshes the
 * grids from it. Cells are not stored as text: CellText works them out from the row and the column
 * index whenever the grid asks. One kind number indexes the tabs, panels, grids, sort directions
 * and provider_ lists alike.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <map>
#include <memory>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "query/core/queryactions.h"
#include "query/core/queryexports.h"
#include "query/views/queryviews.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::query::views {

namespace person_view {

// Indexed by kind, not by position on the tab strip. Kinds 1 and 2 are also the ones
// exportStatement accepts from the export menu, and kind 1 has its own rule in CellText, so
// reordering these captions means changing those places too.
constexpr const char* kTabCaptions[kPersonKinds] = {"汇总", "综合所得申报表", "分类所得申报表", "限售股所得申报表",
                                                    "非居民所得申报表"};
// On screen the non-resident tab stands before the restricted-share one.
constexpr int kTabOrder[kPersonKinds] = {0, 1, 2, 4, 3};
// Columns whose footer shows "-" in place of a sum. The names are compared exactly with the
// property names from the provider, so they have to stay in lower case.
constexpr const char* kNoFooterSums[] = {"ljsre",    "ljjbjcfy", "ljzxkchj", "ljznjyzc",   "ljsylrzc", "ljzfdklxzc",
                                         "ljzfzjzc", "ljjxjyzc", "ljzxfjkchj", "ljqtkchj", "ljzykcdjze", "ljykjse",
                                         "ljynssde", "ljyyjse",  "yjynssde", "ljynse",     "ljjmse",   "xdsl",
                                         "sl1",      "jjbl"};
// Columns that CellText may replace with "--" on the kind 1 tab. They are in upper case because
// CellText converts the field name to upper case before comparing.
constexpr const char* kCumulativeFields[] = {"LJSRE",    "LJJBJCFY", "LJZXKCHJ",   "LJZNJYZC", "LJSYLRZC", "LJZFDKLXZC",
                                             "LJZFZJZC", "LJJXJYZC", "LJZXFJKCHJ", "LJQTKCHJ", "LJZYKCDJZE"};

// The array size is deduced, so a list can grow without a separate count. The comparison is
// case-sensitive.
template <std::size_t N>
bool among(const char* const (&list)[N], const std::string& v) {
    for (const char* x : list)
        if (v == x) return true;
    return false;
}

// Wraps a getter that writes to an out parameter so that it can be used inside an expression. A
// null payee gives an empty string, which lets callers pass payee_ before anybody has been chosen.
std::string payeeText(INsrItem* p, void (INsrItem::*getter)(std::string&)) {
    std::string out;
    if (p) (p->*getter)(out);
    return out;
}

}  // namespace person_view

using namespace person_view;

// Builds the fixed controls and the empty panels. The grids are not created here because their
// columns are known only after provider_.Init has succeeded in showEvent.
TTFrm_QueryGRSBReport::TTFrm_QueryGRSBReport(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TTFrm_QueryGRSBReport"));
    setWindowTitle(QStringLiteral("员工申报明细查询"));
    ModuleCode = "11-02-00-00";
    btnExport = new QToolButton(this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setText(QStringLiteral("导出"));
    btnExport->setPopupMode(QToolButton::InstantPopup);
    exportMenu = new QMenu(btnExport);
    // Each action carries its key as data and RunExport decides by that key, so captions can be
    // reworded freely while the keys must match the ones tested there.
    for (const auto& [caption, key] : {std::pair{"汇总表", "HZB"}, {"综合所得明细表", "ZHSDMXB"}, {"分类所得明细表", "FLSDMXB"}}) {
        QAction* a = exportMenu->addAction(QString::fromUtf8(caption));
        a->setData(QString::fromLatin1(key));
    }
    connect(exportMenu, &QMenu::triggered, this, [this](QAction* a) { RunExport(a->data().toString().toStdString()); });
    btnExport->setMenu(exportMenu);
    btnFind = viewfw::NamedButton(this, "btnFind", "展开查询条件");
    pnlSearchPanel = new QWidget(this);
    pnlSearchPanel->setObjectName(QStringLiteral("pnlSearchPanel"));
    // The panel starts hidden; InitControls later clicks btnFind to open it, which sets the
    // button's caption at the same time.
    pnlSearchPanel->setVisible(false);
    edtSKSSQQ = kit::NewMonthEdit(pnlSearchPanel, "edtSKSSQQ", 155);
    edtSKSSQZ = kit::NewMonthEdit(pnlSearchPanel, "edtSKSSQZ", 155);
    edtXM = new QComboBox(pnlSearchPanel);
    edtXM->setObjectName(QStringLiteral("edtXM"));
    edtXM->setEditable(true);
    edtXM->setMinimumWidth(212);
    edtGJDQ = new QLineEdit(pnlSearchPanel);
    edtGJDQ->setEnabled(false);  // filled from the person chosen, shown whole
    edtZZHM = new QComboBox(pnlSearchPanel);
    edtZZHM->setObjectName(QStringLiteral("edtZZHM"));
    edtZZHM->setEditable(true);
    edtZZHM->setMinimumWidth(250);
    lblHint = new QLabel(pnlSearchPanel);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setStyleSheet(QStringLiteral("color: rgb(252, 85, 65);"));
    btnSearch = viewfw::NamedButton(pnlSearchPanel, "btnSearch", "查询");
    btnClear = viewfw::NamedButton(pnlSearchPanel, "btnClear", "重置");
    auto* search = new QGridLayout(pnlSearchPanel);
    search->addWidget(new QLabel(QStringLiteral("税款所属期：<font color=red>*</font>"), pnlSearchPanel), 0, 0);
    search->addWidget(edtSKSSQQ, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("至"), pnlSearchPanel), 0, 2);
    search->addWidget(edtSKSSQZ, 0, 3);
    search->addWidget(new QLabel(QStringLiteral("姓名：<font color=red>*</font>"), pnlSearchPanel), 0, 4);
    search->addWidget(edtXM, 0, 5);
    search->addWidget(lblHint, 1, 5);
    search->addWidget(new QLabel(QStringLiteral("国籍/地区："), pnlSearchPanel), 2, 0);
    search->addWidget(edtGJDQ, 2, 1);
    search->addWidget(new QLabel(QStringLiteral("证件号码：<font color=red>*</font>"), pnlSearchPanel), 2, 4);
    search->addWidget(edtZZHM, 2, 5);
    search->addWidget(btnSearch, 3, 4);
    search->addWidget(btnClear, 3, 5);
    auto* head = new QHBoxLayout();
    head->addWidget(btnExport);
    head->addStretch();
    head->addWidget(btnFind);
    auto* tabStrip = new QHBoxLayout();
    auto* stack = new QWidget(this);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    // The panels share one vertical layout and all start hidden. SwitchKind keeps just one of them
    // visible, so the layout gives it the whole area.
    for (int kind = 0; kind < kPersonKinds; ++kind) {
        tabs[kind] = new QPushButton(QString::fromUtf8(kTabCaptions[kind]), this);
        tabs[kind]->setCheckable(true);
        panels[kind] = new QWidget(stack);
        panels[kind]->setVisible(false);
        stackLayout->addWidget(panels[kind]);
    }
    // Buttons are placed in strip order, but each handler captures the kind. The fourth button is
    // therefore kind 4 and opens panel 4, not panel 3.
    for (int i : kTabOrder) {
        tabStrip->addWidget(tabs[i]);
        connect(tabs[i], &QPushButton::clicked, this, [this, i] { SwitchKind(i); });
    }
    tabStrip->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(pnlSearchPanel);
    layout->addLayout(tabStrip);
    layout->addWidget(stack, 1);

    // Search starts this timer instead of querying directly, so the click handler returns first.
    // Starting it again while it is pending restarts it, so two quick clicks inside the interval
    // lead to one query.
    tmrInit.setSingleShot(true);
    tmrInit.setInterval(10);
    connect(&tmrInit, &QTimer::timeout, this, &TTFrm_QueryGRSBReport::QueryAndShow);
    connect(btnFind, &QPushButton::clicked, this, [this] {
        // isVisible is true only when the parents are visible as well, so this toggle gives the
        // right state and caption only in a window already shown. InitControls meets that by
        // clicking from the first show.
        pnlSearchPanel->setVisible(!pnlSearchPanel->isVisible());
        btnFind->setText(pnlSearchPanel->isVisible() ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
    });
    connect(btnSearch, &QPushButton::clicked, this, &TTFrm_QueryGRSBReport::Search);
    connect(btnClear, &QPushButton::clicked, this, &TTFrm_QueryGRSBReport::Clear);
    // Item data holds the index into candidates_, because the row number will not do: payees
    // without a name are left out of edtXM. If payee 0 has no name, payee 1 is row 0 there but row
    // 1 in edtZZHM, and both rows carry 1. The activated signal comes from user choices, so the
    // index changes made in InitControls choose nobody.
    for (QComboBox* box : {edtXM, edtZZHM})
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, box](int index) {
            const int at = box->itemData(index).toInt();
            if (at >= 0 && at < static_cast<int>(candidates_.size())) ChoosePayee(candidates_[at].get());
        });
    // Picking a date removes the hint a rejected search left on that edit; each edit clears its
    // own.
    for (auto* edit : {edtSKSSQQ, edtSKSSQZ})
        edit->SetOnSelectDate([edit](kit::TqxMosselDateEdit*, TDateTime, bool&) { edit->SetCustomedHintText(QString()); });
}

TTFrm_QueryGRSBReport::~TTFrm_QueryGRSBReport() {
    // Grids are null if initialisation failed or the window was never shown, hence the test. The
    // lists are emptied so that no grid refers to rows while the members are being destroyed.
    for (auto& g : grids_)
        if (g) g->DataList().clear();
}

void TTFrm_QueryGRSBReport::showEvent(QShowEvent* e) {
    viewfw::Tfrm_CustomedViewer::showEvent(e);
    if (shownOnce_) return;
    shownOnce_ = true;
    // On failure the grids stay null and columnsLoaded_ stays false, which turns later
    // RefreshGrids calls into no-ops. shownOnce_ is already set, so showing the window again does
    // not retry.
    if (provider_.Init() != 0) {
        std::string text;
        provider_.GetErrorInfo()->GetErrorMsg(text);
        GetUIService()->ShowInfo(text, 0);
        return;
    }
    columnsLoaded_ = true;
    for (int kind = 0; kind < kPersonKinds; ++kind) {
        grids_[kind] = std::make_unique<grid::TVSTGridViewer>(panels[kind]);
        grid::TVSTGridViewer* g = grids_[kind].get();
        grid::TVstUtils::InitVst(g, false, true);
        g->Options().SetSortable(true);
        IColumnInfos* infos = provider_.Columns(kind);
        // Footers of fixed text ("合计", "-"): answered by the summary event, the grid counts none.
        auto fixed = std::make_shared<std::map<const grid::TVSTColumn*, std::string>>();
        // Every column description becomes a grid column, hidden ones included. CellText passes
        // the grid's column index straight to the provider's list, so skipping or reordering a
        // column here would put values under the wrong caption. A null list gives a grid without
        // columns.
        for (int i = 0; infos && i < infos->GetCount(); ++i) {
            ComPtr<IColumnInfo> info;
            infos->GetColumn(i, info);
            std::string caption, prop, tag;
            info->GetCaption(caption);
            info->GetPropName(prop);
            info->GetTag(tag);
            grid::TVSTColumn* c = g->Columns().Add();
            c->Caption = caption;
            c->PropName = prop;
            c->FieldName = tag;
            c->Visible = info->GetVisible();
            c->Fixed = info->GetFix();
            c->Width = info->GetWidth();
            c->SortType = lowerCase(prop) == "skssqq" ? 1 : 3;
            const int type = info->GetColumnType();
            c->Alignment = type == 1 || type == 2 || type == 3 || type == 10 ? 1 : 0;
            auto& footer = c->Footer();
            // The footer is chosen in this order: the period column reads "合计"; a column of type 0
            // or one named in kNoFooterSums reads "-"; the rest are summed. So "ljsre" shows "-"
            // whatever its type, since the name is enough. The count type set in the first two
            // cases is never seen, because the summary event replaces it with the fixed text.
            if (prop == "skssqq") {
                footer.SummaryType = grid::stCount;
                footer.Alignment = 2;
                (*fixed)[c] = "合计";
            } else if (type == 0 || among(kNoFooterSums, prop)) {
                footer.SummaryType = grid::stCount;
                footer.Alignment = 2;
                (*fixed)[c] = "-";
            } else {
                footer.SummaryType = grid::stSum;
                footer.DisplayFormat = "#,##0.00;-#,##0.00";
                footer.Alignment = 1;
            }
        }
        // The text is cleared first, so a missing row, a missing column or an object that is not a
        // business object gives an empty cell. The handler captures the kind because all grids
        // share CellText.
        g->Events().SetOnGetText([this, kind](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                              std::string& text) {
            text.clear();
            auto r = row ? queryAs<IBusinessObject>(row) : ComPtr<IBusinessObject>();
            if (r && column) text = CellText(kind, r.get(), grids_[kind]->Columns().IndexOf(column));
        });
        // The handler owns a share of the map, which keeps the texts alive after this loop has
        // ended. Columns not in the map return with handled untouched and keep the sum made by the
        // grid.
        g->Events().OnSummaryValue = [fixed](grid::TVSTFooterColumn& footer, grid::GridValue& value, bool& handled) {
            const auto it = fixed->find(footer.Column());
            if (it == fixed->end()) return;
            value = it->second;
            handled = true;
        };
        g->Events().OnSortChanged = [this, kind](grid::TVSTColumn*, bool ascending) { SortKind(kind, ascending); };
        g->BuildGrid();
        g->MainTree()->setObjectName(QString::fromLatin1("grid%1").arg(kind));
    }
    // Both calls need the grids complete: the first puts the provider's lists into them, the
    // second fills the search panel and makes the kind 0 tab visible.
    RefreshGrids();
    InitControls();
}

// Sets the default period and offers the payees in both boxes. The year comes from a year-month
// number, so 202403 / 100 gives 2024; if that text is not a number, the current year is used. The
// start is 1 January of that year, but not before 2019. The end is 31 December or today, whichever
// is earlier: for 2023 asked in 2024 it is the last day of 2023, for 2024 it is today.
void TTFrm_QueryGRSBReport::InitControls() {
    TraceScope trace("TTFrm_QueryGRSBReport.LoadData");
    try {
        std::string kjyf;
        if (auto business = GetGlobalSystemBusinessInfo()) business->GetKJYF(kjyf);
        long long v = 0;
        int year = decodeDateTime(today()).year;
        if (tryParseInt(kjyf, v)) year = static_cast<int>(v / 100);
        TDateTime start = year < 2019 ? encodeDate(2019, 1, 1) : encodeDate(year, 1, 1);
        TDateTime end = encodeDate(year, 12, 31);
        if (today() < end) end = today();
        edtSKSSQQ->SetDate(start);
        edtSKSSQZ->SetDate(end);
        edtXM->clear();
        edtZZHM->clear();
        // The boxes and candidates_ are emptied together, because the items carry indexes into
        // that list.
        candidates_.clear();
        if (auto payees = TryGetTaxNsrManager()) {
            ComPtr<INsrItems> items;
            payees->GetNsrItems(items);
            for (int i = 0; items && i < items->GetCount(); ++i) {
                ComPtr<INsrItem> p;
                items->GetItem(i, p);
                if (!p) continue;
                // The index is taken from the list itself and not from i, since null entries are
                // skipped and the two can drift apart.
                const int at = static_cast<int>(candidates_.size());
                candidates_.push_back(p);
                const std::string xm = payeeText(p.get(), &INsrItem::GetXM), gh = payeeText(p.get(), &INsrItem::GetGH);
                if (!xm.empty())
                    edtXM->addItem(QString::fromStdString(gh.empty() ? xm : xm + "[" + gh + "]"), at);
                edtZZHM->addItem(QString::fromStdString(payeeText(p.get(), &INsrItem::GetZZHM) + "[" + xm + "]"), at);
            }
        }
        // Qt selects the first item added to an empty combo box. Resetting the index to -1 leaves
        // both edits blank, so the placeholders below can be seen.
        edtXM->setCurrentIndex(-1);
        edtZZHM->setCurrentIndex(-1);
        edtXM->lineEdit()->setPlaceholderText(QStringLiteral("请输入姓名"));
        edtZZHM->lineEdit()->setPlaceholderText(QStringLiteral("请输入证件号码"));
        btnFind->click();
        SwitchKind(0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TTFrm_QueryGRSBReport.LoadData", e);
    }
}

// Ignores a number out of range. All buttons are set again, including the one clicked: a checkable
// button unchecks itself when clicked a second time, and this turns the active tab back on.
void TTFrm_QueryGRSBReport::SwitchKind(int kind) {
    if (kind < 0 || kind >= kPersonKinds) return;
    for (int k = 0; k < kPersonKinds; ++k) {
        panels[k]->setVisible(k == kind);
        tabs[k]->setChecked(k == kind);
    }
    activeKind_ = kind;
}

// Makes the payee current and copies its data into the search fields. payee_ is assigned before
// the null test, so null cancels the choice and leaves the field texts alone. Without the region
// dictionary the region field ends up empty.
void TTFrm_QueryGRSBReport::ChoosePayee(INsrItem* payee) {
    TraceScope trace("TTFrm_QueryGRSBReport.OnNsrCompleteSelect");
    lblHint->clear();
    payee_ = payee;
    if (!payee) return;
    // The list entry reads name[number]; the edit is set back to the plain name, because Search
    // and the summary's file name take the text from this box.
    edtXM->setEditText(QString::fromStdString(payeeText(payee, &INsrItem::GetXM)));
    std::string gj, alias;
    payee->GetGJ(gj);
    if (auto dict = GetCodeDict(&ICodeDictService::GetGJDQCodeDict)) dict->GetAliasByCode(gj, alias);
    edtGJDQ->setText(QString::fromStdString(alias));
    edtZZHM->setEditText(QString::fromStdString(payeeText(payee, &INsrItem::GetZZHM)));
}

// Empties these three texts only; the months and the rows already loaded stay.
void TTFrm_QueryGRSBReport::Clear() {
    edtXM->setEditText(QString());
    edtGJDQ->clear();
    edtZZHM->setEditText(QString());
}

// Removes the hints of the previous attempt, then validates. Step 0 means the input passed;
// otherwise mark says where the message belongs: 1 the start month, 2 the end month, 3 both, 4 the
// label under the name. Nothing is queried after a rejection.
void TTFrm_QueryGRSBReport::Search() {
    edtSKSSQQ->SetCustomedHintText(QString());
    edtSKSSQZ->SetCustomedHintText(QString());
    lblHint->clear();
    const PersonSearchCheck check =
        CheckPersonSearch(edtSKSSQQ->Text().toStdString(), edtSKSSQQ->Date(), edtSKSSQZ->Text().toStdString(),
                          edtSKSSQZ->Date(), now(), payee_ != nullptr, edtXM->currentText().toStdString());
    if (check.step != 0) {
        const QString text = QString::fromStdString(check.message);
        if (check.mark == 1 || check.mark == 3) edtSKSSQQ->SetCustomedHintText(text);
        if (check.mark == 2 || check.mark == 3) edtSKSSQZ->SetCustomedHintText(text);
        if (check.mark == 4) lblHint->setText(text);
        return;
    }
    tmrInit.start();
}

// Loads the data of the chosen payee and redraws the grids. Without a payee no query is made. The
// refresh stands after the handler, so it runs after a failure too and the grids always match what
// provider_ holds.
void TTFrm_QueryGRSBReport::QueryAndShow() {
    TraceScope trace("TTFrm_QueryGRSBReport.LoadData");
    try {
        if (payee_) {
            std::string zzlx, newCode, gj, dah;
            payee_->GetZZLX(zzlx);
            // The document type is translated to its new code for the query. If the dictionary is
            // missing or knows no new code, newCode stays empty and the payee's own code is sent.
            if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNewDMByDM(zzlx, newCode);
            payee_->GetGJ(gj);
            payee_->GetZRRDZDAH(dah);
            ComPtr<IProgressView> progress;
            GetUIService()->GetProgressView(progress);
            if (provider_.LoadData(formatDateTime("yyyymm", edtSKSSQQ->Date()), formatDateTime("yyyymm", edtSKSSQZ->Date()),
                                   payeeText(payee_.get(), &INsrItem::GetXM), newCode.empty() ? zzlx : newCode,
                                   payeeText(payee_.get(), &INsrItem::GetZZHM), gj, dah, progress.get()) != 0) {
                // The provider's own message is preferred; the general text stands in when it has
                // none, so the user never gets an empty box.
                std::string text;
                provider_.GetErrorInfo()->GetErrorMsg(text);
                GetUIService()->ShowInfo(text.empty() ? std::string("查询失败。") : text, 0);
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询", "TTFrm_QueryGRSBReport.LoadData", e);
    }
    RefreshGrids();
}

// Rebuilds the rows of all grids from the provider's lists, each sorted in place by SKSSQQ in the
// direction kept for its kind. It must follow each load or change of direction, since the grids do
// not follow the lists by themselves. The begin and end calls enclose the whole exchange of rows
// for each grid.
void TTFrm_QueryGRSBReport::RefreshGrids() {
    if (!columnsLoaded_) return;
    for (int kind = 0; kind < kPersonKinds; ++kind) {
        grid::TVSTGridViewer* g = grids_[kind].get();
        g->BeginUpdate();
        g->DataList().clear();
        TGRSBInfos& list = provider_.List(kind);
        list.Sort(ascending_[kind], "SKSSQQ");
        for (int i = 0; i < list.Count(); ++i) g->DataList().push_back(static_cast<IBusinessObject*>(list.Items(i)));
        g->RefreshData();
        g->EndUpdate();
    }
}

// Receives only the direction; the sort key is fixed in RefreshGrids.
void TTFrm_QueryGRSBReport::SortKind(int kind, bool ascending) {
    ascending_[kind] = ascending;
    RefreshGrids();
}

// Works out the text for one cell from the provider's field name at that column index. Missing
// columns, rows or descriptions give an empty text. Rates get a percent sign, so an XDSL of "20"
// reads "20%" and an empty one "--"; the period goes through PeriodCellText.
std::string TTFrm_QueryGRSBReport::CellText(int kind, IBusinessObject* row, int column) const {
    try {
        IColumnInfos* infos = provider_.Columns(kind);
        if (!infos || column < 0 || !row) return {};
        ComPtr<IColumnInfo> info;
        infos->GetColumn(column, info);
        if (!info) return {};
        std::string field, value;
        info->GetFieldName(field);
        field = upperCase(field);
        row->GetPropValueByName(field, value);
        if (field == "SL1" || field == "JJBL") return value + "%";
        if (field == "SKSSQQ") return PeriodCellText(value);
        if (field == "XDSL") return value.empty() ? std::string("--") : value + "%";
        // On the kind 1 tab a cumulative amount is shown only for items that IsCumulativeItem
        // accepts; for others LJSRE reads "--" even if the row holds a value. The same field on
        // another tab shows its value as it is.
        if (kind == 1 && among(kCumulativeFields, field)) {
            std::string item;
            row->GetPropValueByName("SDXMDM", item);
            if (!IsCumulativeItem(ItemCodeOfName(item))) return "--";
        }
        return value;
    } catch (const std::exception& e) {
        // A cell's text asked while the grid paints: a box here would come back at every paint; the
        // cell stays empty and the log keeps why.
        LogError(std::string("[TTFrm_QueryGRSBReport.VSTGetText]") + e.what());
        return {};
    }
}

// Asks for the target file and returns true only when it may be written. file is an out parameter
// that changes even when the answer is false, so callers must use it only after true. A cancelled
// dialog ends without a message.
bool TTFrm_QueryGRSBReport::askTarget(const char* title, const std::string& defaultName, std::string& file) {
    file = defaultName + ".xlsx";
    if (!GetUIService()->SaveFileDialog(file, title, ".xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx")) return false;
    // The name is put into its final form before the checks, so that they test the file that will
    // really be written.
    file = WorkbookFileName(file);
    auto base = GetBaseFuncs();
    if (base && !base->CheckOutputFile(file)) return false;
    if (base && base->IsFileInUse(file)) {
        GetUIService()->ShowInfo("\"" + std::filesystem::path(file).filename().string() +
                                     "\"文件正在被使用，请先关闭该文件，再进行本操作。",
                                 0);
        return false;
    }
    return true;
}

// Maps menu keys to exports; 1 and 2 are kinds as in kTabCaptions. An unknown key does nothing.
void TTFrm_QueryGRSBReport::RunExport(const std::string& key) {
    if (key == "HZB") exportSummary();
    else if (key == "ZHSDMXB") exportStatement(1);
    else if (key == "FLSDMXB") exportStatement(2);
}

namespace {

// Gives the year with its suffix, "2024" becoming "2024年", or nothing at all, so that the messages
// built with it still read as a sentence when no year is known.
std::string yearWords() {
    std::string sdnf;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDNF(sdnf);
    return sdnf.empty() ? std::string() : sdnf + "年";
}

}  // namespace

// Exports through the provider itself, which writes the file and reports by return code, 0 meaning
// success. The empty check comes first so that no file dialog opens when there is nothing to
// write.
void TTFrm_QueryGRSBReport::exportSummary() {
    TraceScope trace("TTFrm_QueryGRSBReport.DoExportHZB");
    try {
        if (provider_.TotalCount() == 0) {
            GetUIService()->ShowInfo(Format("您%s无员工申报汇总数据，请您先查询后再导出。", yearWords()), 0);
            return;
        }
        std::string file;
        if (!askTarget("员工申报情况汇总保存", trim(edtXM->currentText().toStdString()) + "_员工申报情况汇总", file))
            return;
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        if (provider_.ExportObjects(file, progress.get()) == 0) {
            GetUIService()->ShowInfo("导出成功。", 0);
            return;
        }
        std::string text;
        provider_.GetErrorInfo()->GetErrorMsg(text);
        GetUIService()->ShowInfo(text.empty() ? std::string("导出失败。") : text, 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TTFrm_QueryGRSBReport.DoExportHZB", e);
    }
}

void TTFrm_QueryGRSBReport::exportStatement(int kind) {
    // This flag selects the wording of messages and file name; the data itself is selected by
    // kind. Any kind other than 1 gets the wording for classified income, so a further kind would
    // need its own texts.
    const bool comprehensive = kind == 1;
    try {
        if (provider_.List(kind).Count() == 0) {
            GetUIService()->ShowInfo(Format(comprehensive ? "您%s无员工申报综合所得，请您先查询后再导出。"
                                                          : "您%s无员工申报分类所得，请您先查询后再导出。",
                                            yearWords()),
                                     0);
            return;
        }
        const std::string xm = payeeText(payee_.get(), &INsrItem::GetXM);
        std::string file;
        if (!askTarget(comprehensive ? "员工综合所得明细表保存" : "员工分类所得明细表保存",
                       "【" + xm + (comprehensive ? "】支付综合所得和扣缴个人所得税情况明细表"
                                                  : "】支付分类所得和扣缴个人所得税情况明细表"),
                       file))
            return;
        // Without a chosen payee the name is empty and the other fields keep their initial values;
        // the export is still made from the list.
        PayeeOfStatement payee;
        payee.xm = xm;
        if (payee_) {
            payee_->GetZZLX(payee.zzlx);
            payee_->GetZZHM(payee.zzhm);
            payee_->GetNSRSBH(payee.nsrsbh);
        }
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        if (progress) progress->Start("正在导出到Excel文件，请稍等", provider_.List(kind).Count(), "进度");
        // The outcome carries its own message for success and failure alike, so it is shown
        // without a test. The progress view is optional and is finished before the message
        // appears.
        const ExportOutcome outcome = ExportPersonStatement(kind, file, provider_.List(kind), payee);
        if (progress) progress->Finish();
        GetUIService()->ShowInfo(outcome.message, 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TTFrm_QueryGRSBReport.DoExport", e);
    }
}

// Like the payment view's entry point, this hands back a native window handle, or -1 after
// reporting a standard exception. The data is loaded later, when the window is first shown.
std::intptr_t ShowQueryGRSBReport() {
    TraceScope trace("ShowQueryGRSBReport");
    try {
        return win::HandleOf(new TTFrm_QueryGRSBReport(nullptr));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowQueryGRSBReport", e);
        return -1;
    }
}

}  // namespace qwt::query::views
