/*
 * Shows the outcome of an import as two paged grids, wrong rows and correct rows, behind two tabs,
 * and passes saving, checking again and exporting on to the caller's callbacks.
 * ShowImportExcelResult creates the view, fills its fields and calls ShowForm, which attaches the
 * managers to the grids. ShowingFailures selects the manager that paging and captions work on, and
 * Finished puts the end panel in place of the correct grid once those rows are stored. After a
 * change of either flag the refresh order is RefreshData, RefreshCaption, RefreshForm, so that
 * captions and buttons reflect the page just loaded.
 */
#include "viewfw/dialogs/importresultview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::viewfw {

namespace {
constexpr kit::TColor kActiveTab = 0xF48542;
constexpr kit::TColor kInactiveTab = 0x808080;
// The numbers are total, correct, wrong: 7 correct and 3 wrong rows fill in 10, 7 and 3. The
// arguments in RefreshCaption must keep this order.
const char* const kCountsLine = "共读取【%d】条信息,其中【%d】信息正确,【%d】条信息有误。";

QString colorSheet(kit::TColor c) { return QStringLiteral("color: %1;").arg(kit::ToQColor(c).name()); }

// A tab of the bar: its caption, its count "(n)" and a 3-pixel underline.
kit::TVornPanel* makeTab(const char* caption, QLabel*& label, QLabel*& count, QWidget*& line, QWidget* parent) {
    // The label, count and underline go back through the reference parameters so that layoutTabs
    // can restyle them; as Qt children they belong to the tab.
    auto* tab = new kit::TVornPanel(parent);
    tab->SetColor(kit::clWhite);
    tab->setFixedHeight(40);
    tab->setCursor(Qt::PointingHandCursor);
    label = new QLabel(QString::fromUtf8(caption), tab);
    count = new QLabel(QStringLiteral("(0)"), tab);
    line = new QWidget(tab);
    line->setFixedHeight(3);
    // A plain child widget does not paint its Window colour unless auto-fill is on, and the
    // underline would not show.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kit::ToQColor(kActiveTab));
    line->setPalette(pal);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(label);
    row->addWidget(count);
    row->addStretch(1);
    column->addLayout(row, 1);
    column->addWidget(line);
    return tab;
}
}  // namespace

// "50" gives 50, while "abc", "0" and "-5" give the default size. The cap is applied in 64 bits
// before narrowing, so a very large number ends at the maximum instead of overflowing int.
int ImportPageSizeOf(const std::string& text) {
    long long n = 0;
    if (!tryParseInt(trim(text), n) || n <= 0) return kImportDefaultPageSize;
    return static_cast<int>(std::min<long long>(n, kImportMaxPageSize));
}

// Builds the widgets and connections only. The managers and actions are set later by
// ShowImportExcelResult, so nothing here may rely on them.
TfrmShowExcelContent::TfrmShowExcelContent(QWidget* parent) : Tfrm_CustomedViewer(parent) {
    setObjectName("frmShowExcelContent");
    ModuleCode = "frmRYXXCJTJSJ";
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The tip: the counts and what each action does.
    auto* tip = new kit::TVornPanel(this);
    tip->setObjectName("pnlTip");
    tip->SetColor(0xFFF4EA);
    tip->SetBorderColor(0xFBE8D2);
    auto* tipRow = new QHBoxLayout(tip);
    auto* icon = new QLabel(tip);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(20, 20));
    tipRow->addWidget(icon, 0, Qt::AlignTop);
    auto* tipLines = new QVBoxLayout;
    lblCounts = new QLabel(tip);
    lblCounts->setObjectName("lblCounts");
    tipLines->addWidget(lblCounts);
    tipLines->addWidget(new QLabel(QStringLiteral("正确数据您可点击【提交数据】按钮直接导入。"), tip));
    auto* third = new QLabel(QStringLiteral("错误数据您可直接在本地原文件修改后，点击【重新校验本地文件】，系统会对该文件重新进行"
                                            "校验，无需再次上传。您也可以点击【导出错误数据】，修改后重新导入系统。"),
                             tip);
    third->setWordWrap(true);
    tipLines->addWidget(third);
    tipRow->addLayout(tipLines, 1);
    outer->addWidget(tip);

    // The bar: two tabs at the left, the actions at the right.
    auto* bar = new QWidget(this);
    bar->setFixedHeight(40);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    barRow->setSpacing(12);
    pnlFail1 = makeTab("信息有误", lblFail, lblFailCount, lineFail, bar);
    pnlFail1->setObjectName("pnlFail1");
    pnlSucc1 = makeTab("信息正确", lblSucc, lblSuccCount, lineSucc, bar);
    pnlSucc1->setObjectName("pnlSucc1");
    barRow->addWidget(pnlFail1);
    barRow->addWidget(pnlSucc1);
    barRow->addStretch(1);
    btnExportExcel = NewDialogButton(bar, "导出错误数据", {102, 32});
    btnReLoad = NewDialogButton(bar, "重新校验本地文件", {130, 32});
    btnSaveData = NewDialogButton(bar, "提交数据", {102, 32});
    btnCancel = NewDialogButton(bar, "取消", {76, 32}, kit::TModalButtonKind::mbkCancel);
    for (auto* b : {btnExportExcel, btnReLoad, btnSaveData, btnCancel}) barRow->addWidget(b);
    outer->addWidget(bar);

    // The grids, one visible at a time, or the end panel once the correct rows are stored.
    auto* middle = new QWidget(this);
    auto* middleStack = new QVBoxLayout(middle);
    middleStack->setContentsMargins(0, 0, 0, 0);
    pnlGridArea = new kit::TVornPanel(middle);
    pnlGridArea->setObjectName("pnlGridArea");
    auto* gridStack = new QVBoxLayout(pnlGridArea);
    gridStack->setContentsMargins(0, 0, 0, 0);
    // Both grid panels share one layout; RefreshForm hides one of them and the other takes the
    // full height.
    pnlFailGrid = new kit::TVornPanel(pnlGridArea);
    pnlSuccGrid = new kit::TVornPanel(pnlGridArea);
    gridStack->addWidget(pnlFailGrid);
    gridStack->addWidget(pnlSuccGrid);
    middleStack->addWidget(pnlGridArea);
    pnlEnd = new kit::TVornPanel(middle);
    pnlEnd->setObjectName("pnlEnd");
    pnlEnd->SetColor(kit::clWhite);
    // Has no layout around it, so RefreshForm and FormResize place it by hand.
    btnFinish = NewDialogButton(pnlEnd, "完成", {133, 35});
    pnlEnd->hide();
    middleStack->addWidget(pnlEnd);
    outer->addWidget(middle, 1);

    // The pager.
    auto* pager = new QWidget(this);
    pager->setFixedHeight(57);
    auto* pagerRow = new QHBoxLayout(pager);
    pagerRow->addStretch(1);
    btnPagePre = NewDialogButton(pager, "<", {32, 32});
    lblPage = new QLabel(QStringLiteral("0/0"), pager);
    btnPageNext = NewDialogButton(pager, ">", {32, 32});
    lblRecordCount = new QLabel(QStringLiteral("共0条记录"), pager);
    edtPageNum = new kit::TQWTEdit(pager);
    edtPageNum->setObjectName("edtPageNum");
    edtPageNum->setFixedSize(57, 23);
    for (QWidget* w : {static_cast<QWidget*>(btnPagePre), static_cast<QWidget*>(lblPage),
                       static_cast<QWidget*>(btnPageNext), static_cast<QWidget*>(lblRecordCount)})
        pagerRow->addWidget(w);
    pagerRow->addWidget(new QLabel(QStringLiteral("  每页显示条数"), pager));
    pagerRow->addWidget(edtPageNum);
    outer->addWidget(pager);

    // The viewers, prepared without footer and without check boxes.
    SuccessViewer = new grid::TVSTGridViewer(pnlSuccGrid);
    grid::TVstUtils::InitVst(SuccessViewer, false, false);
    FailViewer = new grid::TVSTGridViewer(pnlFailGrid);
    grid::TVstUtils::InitVst(FailViewer, false, false);

    // A click that lands on a label is picked up by eventFilter, which maps it to the label's tab.
    for (QWidget* w : {static_cast<QWidget*>(lblFail), static_cast<QWidget*>(lblFailCount),
                       static_cast<QWidget*>(lblSucc), static_cast<QWidget*>(lblSuccCount)})
        w->installEventFilter(this);
    // The filter reports when the edit loses focus, which is the moment the page size takes
    // effect.
    edtPageNum->installEventFilter(this);
    connect(pnlFail1, &kit::TVornCustomPanel::clicked, this, &TfrmShowExcelContent::pnlFail1Click);
    connect(pnlSucc1, &kit::TVornCustomPanel::clicked, this, &TfrmShowExcelContent::pnlSucc1Click);
    connect(btnSaveData, &kit::TQWTSpeedButton::clicked, this, &TfrmShowExcelContent::btnSaveDataClick);
    connect(btnReLoad, &kit::TQWTSpeedButton::clicked, this, &TfrmShowExcelContent::btnReLoadClick);
    connect(btnExportExcel, &kit::TQWTSpeedButton::clicked, this, &TfrmShowExcelContent::btnExportExcelClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TfrmShowExcelContent::btnCancelClick);
    connect(btnFinish, &kit::TQWTSpeedButton::clicked, this, &TfrmShowExcelContent::btnFinishClick);
    connect(btnPagePre, &kit::TQWTSpeedButton::clicked, this, &TfrmShowExcelContent::btnPagePreClick);
    connect(btnPageNext, &kit::TQWTSpeedButton::clicked, this, &TfrmShowExcelContent::btnPageNextClick);
    // textEdited fires for typing but not for setText, so the texts set by RefreshCaption and by
    // the handler itself do not call the handler again.
    connect(edtPageNum, &QLineEdit::textEdited, this, &TfrmShowExcelContent::edtPageNumChange);
}

// The body runs before the members are destroyed, so the viewers go while SuccessMgr and FailMgr
// still hold their managers.
TfrmShowExcelContent::~TfrmShowExcelContent() {
    delete SuccessViewer;
    delete FailViewer;
}

// The total over all pages, not the rows of the current one. A missing manager or page info counts
// as 0, so a test for a positive count also proves that the manager is there.
int TfrmShowExcelContent::countOf(IBaseVSTMgr* mgr) {
    if (!mgr) return 0;
    ComPtr<IPageInfo> info;
    mgr->GetPageInfo(info);
    return info ? info->GetTotalCount() : 0;
}

// Null when the manager of the shown tab was not supplied, so callers have to check. The pointer
// is borrowed from the member.
IBaseVSTMgr* TfrmShowExcelContent::activeMgr() const { return (ShowingFailures ? FailMgr : SuccessMgr).get(); }

grid::TVSTGridViewer* TfrmShowExcelContent::activeViewer() const {
    return ShowingFailures ? FailViewer : SuccessViewer;
}

// The managers are attached before the first refresh so that the page has a grid to appear in. The
// view opens on the wrong rows if there are any, otherwise on the correct ones.
void TfrmShowExcelContent::ShowForm() {
    const TraceScope trace("TfrmShowExcelContent.ShowForm");
    if (SuccessMgr) SuccessMgr->Attach(SuccessViewer);
    if (FailMgr) FailMgr->Attach(FailViewer);
    ShowingFailures = countOf(FailMgr.get()) > 0;
    RefreshData();
    RefreshCaption();
    RefreshForm();
}

// Returns the shown list to its first page. The page is set before RefreshPage because that call
// loads the current page. The hidden list is left alone and goes through here when its tab is
// opened.
void TfrmShowExcelContent::RefreshData() {
    const TraceScope trace("TfrmShowExcelContent.RefreshData");
    IBaseVSTMgr* mgr = activeMgr();
    if (!mgr) return;
    ComPtr<IPageInfo> info;
    mgr->GetPageInfo(info);
    if (info) info->SetCurrentPage(1);
    mgr->RefreshPage();
}

// The counts line covers both lists, the pager only the shown one. Without a page info the pager
// keeps its former texts.
void TfrmShowExcelContent::RefreshCaption() {
    const TraceScope trace("TfrmShowExcelContent.RefreshCaption");
    const int right = countOf(SuccessMgr.get()), wrong = countOf(FailMgr.get());
    lblCounts->setText(QString::fromStdString(Format(kCountsLine, right + wrong, right, wrong)));
    ComPtr<IPageInfo> info;
    if (IBaseVSTMgr* mgr = activeMgr()) mgr->GetPageInfo(info);
    if (!info) return;
    lblPage->setText(QString::fromStdString(Format("%d/%d", info->GetCurrentPage(), info->GetPageCount())));
    lblRecordCount->setText(QString::fromStdString(Format("共%d条记录", info->GetTotalCount())));
    edtPageNum->setText(QString::number(info->GetPageSize()));
}

// Writes the counts before RefreshForm reports the module, because UpdateCurrentModule reads the
// label texts for its captions.
void TfrmShowExcelContent::layoutTabs() {
    const int wrong = countOf(FailMgr.get()), right = countOf(SuccessMgr.get());
    lblFailCount->setText(QString::fromStdString(Format("(%d)", wrong)));
    lblSuccCount->setText(QString::fromStdString(Format("(%d)", right)));
    // Each tab grows by 8 pixels per digit of its count.
    pnlFail1->setFixedWidth(104 + 8 * static_cast<int>(std::to_string(wrong).size()));
    // A count of 57 has two digits and gives 104 + 16 = 120 pixels; 0 still has one digit and
    // gives 112.
    pnlSucc1->setFixedWidth(104 + 8 * static_cast<int>(std::to_string(right).size()));
    lblFail->setStyleSheet(colorSheet(ShowingFailures ? kActiveTab : kInactiveTab));
    lblSucc->setStyleSheet(colorSheet(ShowingFailures ? kInactiveTab : kActiveTab));
    lineFail->setVisible(ShowingFailures);
    lineSucc->setVisible(!ShowingFailures);
}

// Derives the visibility of tabs, grids and buttons from ShowingFailures, Finished and the two
// counts. Checking again and exporting belong to the wrong rows, storing to the correct ones, so
// each tab shows just its own actions.
void TfrmShowExcelContent::RefreshForm() {
    const TraceScope trace("TfrmShowExcelContent.RefreshForm");
    layoutTabs();
    const int wrong = countOf(FailMgr.get()), right = countOf(SuccessMgr.get());
    if (ShowingFailures) {
        pnlFail1->show();
        pnlFailGrid->show();
        pnlSuccGrid->hide();
        btnExportExcel->show();
        btnReLoad->show();
        btnSaveData->hide();
        // Once the rows are stored the tab stays even with a count of 0, so the user can get back
        // to the end panel.
        pnlSucc1->setVisible(right > 0 || Finished);
        // Only the finished state on the other tab hides the grid area, so only then does it have
        // to be brought back.
        if (Finished) {
            pnlEnd->hide();
            pnlGridArea->show();
        }
    } else {
        pnlFailGrid->hide();
        pnlSuccGrid->show();
        btnSaveData->show();
        // Once the correct rows are stored there is nothing left to store.
        btnSaveData->setEnabled(right > 0 && !Finished);
        btnExportExcel->hide();
        btnReLoad->hide();
        // With no wrong rows the other tab has nothing to show and is hidden.
        pnlFail1->setVisible(wrong > 0);
        pnlSucc1->show();
        if (Finished) {
            pnlGridArea->hide();
            pnlEnd->show();
            // In a panel of 800 by 400 the button goes to x = 400 - 80 = 320 and y = 200 + 10 =
            // 210. FormResize repeats the same sum and must be changed with it.
            btnFinish->move(pnlEnd->width() / 2 - 80, pnlEnd->height() / 2 + 10);
        }
    }
    // Comes last because it records which tabs are visible and where the buttons are.
    UpdateCurrentModule();
}

// Reports the form's present state to the tracker: captions, counts and the buttons on view. It
// returns true only when the base class does, which ends the work at once.
bool TfrmShowExcelContent::UpdateCurrentModule() {
    if (Tfrm_CustomedViewer::UpdateCurrentModule()) return true;  // nothing tracks
    auto t = tracker();
    t->WriteTrace("TfrmShowExcelContent.UpdateCurrentModule in");
    ComPtr<IModuleRecord> rec;
    t->GetCurrentViewModule(rec);
    if (rec) {
        rec->SetCaption("提交数据");
        // x() and y() are relative to the widget's own parent, not to this form.
        auto addButton = [&](const char* code, QWidget* w, const std::string& caption, int flag) {
            ComPtr<IFunctionButton> out;
            rec->AddFunctionButton(code, w, flag, caption, w->x(), w->y(), w->width(), w->height(), out);
        };
        addButton("TJSJ", btnSaveData, "提交数据", 0);
        addButton("QXCZ", btnCancel, "取消", 0);
        rec->SetItemValue("QWSL", std::to_string(countOf(FailMgr.get())));
        rec->SetItemValue("ZQSL", std::to_string(countOf(SuccessMgr.get())));
        // isVisibleTo asks whether the tab would show if the form did. ShowForm gets here before
        // the view is shown, when isVisible would still be false for every widget.
        if (pnlFail1->isVisibleTo(this))
            addButton("XXYW", pnlFail1, "信息有误" + lblFailCount->text().toStdString(), 1);
        if (pnlSucc1->isVisibleTo(this))
            addButton("XXZQ", pnlSucc1, "信息正确" + lblSuccCount->text().toStdString(), 1);
        // A hidden grid area means the end panel has taken its place, and only then is the finish
        // button on view.
        if (!pnlGridArea->isVisibleTo(this)) addButton("CJWC", btnFinish, "完成", 0);
    }
    // A failed refresh is traced and nothing more; the form carries on.
    if (!t->RefreshCurrentModule(false)) t->WriteTrace("TfrmShowExcelContent.UpdateCurrentModule 失败");
    t->WriteTrace("TfrmShowExcelContent.UpdateCurrentModule out");
    return false;
}

// The flag is set first because the refresh calls choose their manager and layout by it.
// btnFinishClick also ends here when wrong rows are left.
void TfrmShowExcelContent::pnlFail1Click() {
    ShowingFailures = true;
    RefreshData();
    RefreshCaption();
    RefreshForm();
    pnlFail1->setFocus();
}

// The mirror of pnlFail1Click. If the rows are already stored, RefreshForm shows the end panel
// here instead of the grid.
void TfrmShowExcelContent::pnlSucc1Click() {
    ShowingFailures = false;
    RefreshData();
    RefreshCaption();
    RefreshForm();
    pnlSucc1->setFocus();
}

void TfrmShowExcelContent::btnSaveDataClick() {
    // The positive count also rules out a null SuccessMgr, which is used right below.
    if (countOf(SuccessMgr.get()) <= 0 || !Actions.OnSaveData) return;
    ComPtr<IItems> items;
    SuccessMgr->GetItems(items);
    bool failed = false;
    SuccessViewer->BeginUpdate();
    // Grid updates are held back while the caller works on the rows. An exception must release
    // them too, or the grid would stay frozen, and then goes on to the caller.
    try {
        Actions.OnSaveData(items.get(), failed);
    } catch (...) {
        SuccessViewer->EndUpdate();
        throw;
    }
    SuccessViewer->EndUpdate();
    // On failure nothing changes, so the rows remain on view and can be submitted again.
    if (failed) return;
    // Set before the refresh calls because RefreshForm reads it to disable saving and to show the
    // end panel.
    Finished = true;
    RefreshData();
    RefreshCaption();
    RefreshForm();
}

void TfrmShowExcelContent::btnReLoadClick() {
    if (countOf(FailMgr.get()) <= 0 || !Actions.OnReload) return;
    // The list of correct rows stays null when there is no SuccessMgr, so the callback has to
    // expect that. The wrong list has a manager, as the count above shows.
    ComPtr<IItems> right, wrong;
    if (SuccessMgr) SuccessMgr->GetItems(right);
    FailMgr->GetItems(wrong);
    // Stands in when no ParamText was given, so the callback has a string to write to; its content
    // is then dropped.
    std::string scratch;
    bool failed = false;
    FailViewer->BeginUpdate();
    try {
        Actions.OnReload(FileName, right.get(), wrong.get(), MappingList, ParamText ? *ParamText : scratch, failed);
    } catch (...) {
        FailViewer->EndUpdate();
        throw;
    }
    FailViewer->EndUpdate();
    if (failed) return;
    // The caller refilled both lists: the page infos start over with their sizes.
    for (IBaseVSTMgr* mgr : {SuccessMgr.get(), FailMgr.get()}) {
        if (!mgr) continue;
        ComPtr<IPageInfo> info;
        mgr->GetPageInfo(info);
        ComPtr<IItems> items;
        mgr->GetItems(items);
        // The present page size is passed back in, so a size the user chose survives the new
        // start.
        if (info) info->Init(items.get(), nullptr, info->GetPageSize());
    }
    ShowingFailures = countOf(FailMgr.get()) > 0;
    // After a save, a check that brings 5 correct rows clears the flag, so they can be submitted;
    // with none the import still counts as finished.
    Finished = Finished && countOf(SuccessMgr.get()) == 0;
    RefreshData();
    RefreshCaption();
    RefreshForm();
}

// Hands the wrong rows and their column infos to the caller. Nothing in the view changes, so no
// refresh follows.
void TfrmShowExcelContent::btnExportExcelClick() {
    if (countOf(FailMgr.get()) <= 0 || !Actions.OnExportErrors) return;
    ComPtr<IItems> items;
    FailMgr->GetItems(items);
    ComPtr<IColumnInfos> columns;
    FailMgr->GetColumnInfos(columns);
    bool result = false;
    Actions.OnExportErrors(items.get(), columns.get(), result);  // the caller reports its own outcome
}

void TfrmShowExcelContent::btnCancelClick() { close(); }

// Closes the form only when no wrong rows are left; otherwise it leads the user back to them.
void TfrmShowExcelContent::btnFinishClick() {
    if (countOf(FailMgr.get()) <= 0) {
        close();
        return;
    }
    // RefreshForm swaps the end panel for the grid only while Finished is true. As the flag is
    // cleared here, the swap has to be done by hand in the next two lines.
    Finished = false;
    pnlEnd->hide();
    pnlGridArea->show();
    pnlFail1Click();
}

// Stopping at the first and last page is left to the page info. The caption is refreshed last so
// that it shows the page reached, not the one left.
void TfrmShowExcelContent::movePage(bool forward) {
    IBaseVSTMgr* mgr = activeMgr();
    if (!mgr) return;
    ComPtr<IPageInfo> info;
    mgr->GetPageInfo(info);
    if (info) forward ? info->NextPage() : info->PriorPage();
    mgr->RefreshPage();
    RefreshCaption();
}

void TfrmShowExcelContent::btnPagePreClick() { movePage(false); }

void TfrmShowExcelContent::btnPageNextClick() { movePage(true); }

// Reacts only to a number above the maximum, which it replaces by the default. Nothing is applied
// to the lists until the edit loses focus. The limit stands in the message as plain text, so a
// change of kImportMaxPageSize has to be repeated there.
void TfrmShowExcelContent::edtPageNumChange() {
    long long n = 0;
    // Text that is no number is left alone while typing.
    if (tryParseInt(trim(edtPageNum->text().toStdString()), n) && n > kImportMaxPageSize) {
        GetUIService()->ShowInfo("每页最多显示10000条！", 0);
        edtPageNum->setText(QString::number(kImportDefaultPageSize));
    }
}

// Applies the typed size to both lists, so the tabs page alike. Only the shown list is reloaded;
// the other one is when its tab is opened.
void TfrmShowExcelContent::edtPageNumExit() {
    const int size = ImportPageSizeOf(edtPageNum->text().toStdString());
    for (IBaseVSTMgr* mgr : {SuccessMgr.get(), FailMgr.get()}) {
        if (!mgr) continue;
        ComPtr<IPageInfo> info;
        mgr->GetPageInfo(info);
        if (!info) continue;
        // Read before the size changes so that the same page number can be set again afterwards.
        const int page = info->GetCurrentPage();
        info->SetPageSize(size);
        info->SetCurrentPage(page);  // kept, within the new page count
    }
    if (IBaseVSTMgr* mgr = activeMgr()) mgr->RefreshPage();
    RefreshCaption();  // the edit shows the size in force, never an invalid text
}

// Runs the resize step once more on showing, because the finish button is placed only while its
// panel is visible.
void TfrmShowExcelContent::FormShow() {
    Tfrm_CustomedViewer::FormShow();
    FormResize();
}

void TfrmShowExcelContent::FormResize() {
    Tfrm_CustomedViewer::FormResize();
    // The frames follow their panels through the panels' layouts.
    if (pnlEnd->isVisible()) btnFinish->move(pnlEnd->width() / 2 - 80, pnlEnd->height() / 2 + 10);
}

// Serves three sources: the owner, the tab labels and the page size edit. The base class decides
// the result, so the handled events are not swallowed here.
bool TfrmShowExcelContent::eventFilter(QObject* watched, QEvent* e) {
    // The view is not in its owner's layout, so it has to follow the owner's size itself. The
    // comparison also guards the use of parentWidget, since the watched object is never null.
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == lblFail || watched == lblFailCount) pnlFail1Click();
        if (watched == lblSucc || watched == lblSuccCount) pnlSucc1Click();
    }
    if (watched == edtPageNum && e->type() == QEvent::FocusOut) edtPageNumExit();
    return Tfrm_CustomedViewer::eventFilter(watched, e);
}

// The view keeps pointers to mappingList and paramText and uses them when the file is checked
// again, so both must outlive it. With an owner the view is its Qt child and is destroyed with it
// at the latest.
TfrmShowExcelContent* ShowImportExcelResult(QWidget* owner, const std::string& fileName, IBaseVSTMgr* successMgr,
                                            IBaseVSTMgr* failMgr, TExcelColumnMapping* mappingList,
                                            std::string& paramText, TImportResultActions actions) {
    const TraceScope trace("ShowImportExcelResult");
    auto* view = new TfrmShowExcelContent(owner);
    if (owner) {
        // It fills its owner and lies over the owner's own content: put into the owner's layout
        // it would get only what the owner's grid leaves, and its grids no height at all.
        view->setGeometry(owner->rect());
        // setGeometry covers the owner's present size; this filter brings later resizes to
        // eventFilter.
        owner->installEventFilter(view);
        view->raise();
    }
    view->FileName = fileName;
    view->SuccessMgr = successMgr;
    view->FailMgr = failMgr;
    view->MappingList = mappingList;
    view->ParamText = &paramText;
    view->Actions = std::move(actions);
    // Comes after the fields are filled, because it attaches the managers and picks the first tab
    // by their counts.
    view->ShowForm();
    view->show();
    return view;
}

}  // namespace qwt::viewfw
