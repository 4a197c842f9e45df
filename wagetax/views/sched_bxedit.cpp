// The insurance line editors: the shared dialog and its two kinds.
#include "wagetax/views/sched_bxedit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace sched_bxedit_detail {


// The last value is the index of the "操作" column, where the add and delete pictures are drawn and
// clicked. It must match the column list set in the kind's constructor: the health grid has
// columns 0 to 6, so its value is 6.
constexpr TInsuranceEditorTexts kHealthEditorTexts{"Tfrm_YKYJSYJKBXEdit", "商业健康保险明细", "商业健康保险总额：",
                                                   "添加失败，最多允许添加5条保单明细。", 6};
// One column more than the health grid, so the operations column moves to index 7. The class name
// given first becomes the dialog's ModuleCode.
constexpr TInsuranceEditorTexts kPensionEditorTexts{"Tfrm_YKYJSYYLBXEdit", "税延养老保险明细", "税延养老保险总额：  ",
                                                    "添加失败，最多允许添加五条扣除明细。", 7};

QString money(Currency value) { return sched::q(sched::AmountText(value)); }

// The current month's first and last day and its text, as the declaration manager has it.
std::string declarationMonth() {
    std::string sdyf;
    support::DeclareManager()->GetSDYF(sdyf);
    return sdyf;
}

TDateTime monthFirstDay(const std::string& sdyf) {
    return TDateTime(GetBaseFuncs()->MonthTextToDate(sdyf));
}

// Steps to the first day of the next month and goes back one day, so month lengths and leap years
// need no table: 1 February 2024 becomes 1 March 2024, less one day is 29 February 2024. A zero
// first day is handed back unchanged instead of being turned into a date that looks real.
TDateTime monthLastDay(const std::string& sdyf) {
    const TDateTime first = monthFirstDay(sdyf);
    return first.value == 0 ? first : TDateTime(incMonth(first, 1).value - 1);
}

// The amount an editor's text stands for; none for an empty or malformed text.
std::optional<Currency> amountOf(const QString& text) {
    // Grouping commas are taken out before parsing, so " 1,234.50 " is read as "1234.50". An empty
    // text is kept apart from zero: the caller refuses the edit and the old amount stays.
    const QString plain = text.trimmed().remove(QLatin1Char(','));
    if (plain.isEmpty()) return std::nullopt;
    return Currency::parse(plain.toStdString());
}

}  // namespace sched_bxedit_detail

namespace sbe = sched_bxedit_detail;

// Builds what both kinds share and leaves the columns to the derived constructors, since virtual
// calls made here would not reach them. The grid callbacks do call the kinds' virtual methods, but
// they run later, on the finished object.
TInsuranceLineEditor::TInsuranceLineEditor(const TInsuranceEditorTexts& texts, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), texts_(texts) {
    ModuleCode = texts.ClassName;
    resize(980, 520);
    setWindowTitle(QString::fromUtf8(texts.Caption));
    lblSysTitle->setText(QString::fromUtf8(texts.Caption));
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(20, 10, 20, 0);
    auto* header = new QGridLayout;
    xfpXM = sched::AddHeaderValue(ClientArea(), header, 0, 0, "姓名：  ", "xfpXM");
    xfpZZLX = sched::AddHeaderValue(ClientArea(), header, 0, 2, "证件类型：  ", "xfpZZLX");
    xfpZZHM = sched::AddHeaderValue(ClientArea(), header, 0, 4, "证件号码：  ", "xfpZZHM");
    lblTotal = new QLabel(QString::fromUtf8(texts.TotalCaption), ClientArea());
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    header->addWidget(lblTotal, 1, 0, Qt::AlignRight);
    xfpTotal = new QLabel(ClientArea());
    xfpTotal->setObjectName(QStringLiteral("xfpTotal"));
    header->addWidget(xfpTotal, 1, 1, 1, 5);
    area->addLayout(header);

    VSTEdit = new grid::TVSTTree(ClientArea());
    VSTEdit->setObjectName(QStringLiteral("VSTEdit"));
    grid::TVstUtils::InitVstStyle(VSTEdit);
    VSTEdit->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VSTEdit->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, Qt reports mouse moves only while a button is held, and the hover state
    // that GridClick relies on would not follow the pointer.
    VSTEdit->setMouseTracking(true);
    area->addWidget(VSTEdit, 1);
    // The grid stores no texts; each cell is read from the working copy when it is needed. The
    // index check covers the time between a deletion and the next Rebuild, when the grid can still
    // have more nodes than there are lines.
    VSTEdit->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        text = node && node->Index() < LineCount() ? LineText(node->Index(), column) : QString();
    };
    // Leaving the link unset means that the cell gets no editor. That is the case for a month that
    // is not editable, a node past the last line, and columns for which EditorKindOf answers -1.
    VSTEdit->OnCreateEditor = [this](grid::TVSTNode* node, int column, std::shared_ptr<kit::IVTEditLink>& link) {
        const int kind = EditorKindOf(column);
        if (!editable_ || !node || node->Index() >= LineCount() || kind < 0) return;
        link = std::make_shared<kit::TPropertyEditLink>(static_cast<std::uint8_t>(kind));
    };
    // A text that ApplyEdit refuses is logged without a message to the user. The line is left as
    // it was, so the cell goes on showing its former value.
    VSTEdit->OnNewText = [this](grid::TVSTNode* node, int column, const QString& text) {
        TraceScope trace(LogName("OnVSTEndEdit"));
        try {
            if (node && !ApplyEdit(node->Index(), column, text))
                LogError("[" + LogName("OnVSTEndEdit") + "]" + text.toStdString() + " 转换失败");
        } catch (const std::exception& e) {
            viewfw::ReportActionFailure("编辑", "[" + LogName("OnVSTEndEdit") + "]", e);
        }
    };
    VSTEdit->OnScroll = [this](int, int) { VSTEdit->EndEdit(); };
    // Keeps which picture lies under the pointer, because OnClick passes no position. HitAt works
    // relative to the cell: with the cell's corner at (600, 40) and the pointer at (612, 50) it
    // gets (12, 10). It answers 1 for add and 2 for delete; outside the operations column the hit
    // is 0, which clears both flags.
    VSTEdit->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTEdit->HitTest(e->position().toPoint(), &column);
        const int hit = node && column == texts_.OperateColumn
                            ? pictures_.HitAt(e->position().toPoint() - VSTEdit->CellRect(node, column).topLeft())
                            : 0;
        overAdd_ = hit == 1;
        overDelete_ = hit == 2;
        VSTEdit->viewport()->setCursor(overAdd_ || overDelete_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    VSTEdit->OnAfterCellPaint = [this](QPainter& painter, grid::TVSTNode*, int column, const QRect& cell) {
        if (!editable_ || column != texts_.OperateColumn) return;
        pictures_.Paint(painter, cell);
    };
    VSTEdit->OnClick = [this] { GridClick(); };

    const sched::TEditorButtons buttons = sched::AddEditorButtons(pnl_Bottom);
    btnBtnPrev = buttons.Prev;
    btnBtnNext = buttons.Next;
    btnSave = buttons.Save;
    btnCancel = buttons.Cancel;
    connect(btnBtnPrev, &kit::TQWTSpeedButton::clicked, this, &TInsuranceLineEditor::btnBtnPrevClick);
    connect(btnBtnNext, &kit::TQWTSpeedButton::clicked, this, &TInsuranceLineEditor::btnBtnNextClick);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &TInsuranceLineEditor::btnSaveClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TInsuranceLineEditor::btnCancelClick);
}

// Sets up the dialog for one row and shows it. The working copy is filled before ShowModal because
// FormShow reads the header and the lines from it. The list grid and both callbacks are kept,
// since saving and moving to another record use them later.
void TInsuranceLineEditor::Open(IInterface* source, grid::TVSTTree* grid, sched::TScheduleRefresh refresh,
                                sched::TScheduleNavigate navigate) {
    source_ = ComPtr<IInterface>(source);
    grid_ = grid;
    refresh_ = std::move(refresh);
    navigate_ = std::move(navigate);
    // Taken at every opening: the one dialog outlives a change of month.
    editable_ = sched::ScheduleMonthOfRecord().Editable;
    VSTEdit->SetEditable(editable_);
    // Both start as false, so a neighbour that is not reported leaves its button disabled.
    bool hasPrevious = false, hasNext = false;
    sched::FocusedRowNeighbours(grid, hasPrevious, hasNext);
    btnBtnPrev->setEnabled(hasPrevious);
    btnBtnNext->setEnabled(hasNext);
    FillWorkingCopy(source);
    ShowModal();
}

// ShowHeader comes before Rebuild because it may add a first line to an empty record, and the
// grid's node count has to include it.
void TInsuranceLineEditor::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    btnSave->setEnabled(editable_);
    ShowHeader();
    Rebuild();
}

void TInsuranceLineEditor::ShowHeader() {
    std::string xm, zzlx, typeName, zzhm;
    if (ComPtr<INsrItem> payee = Payee()) {
        payee->GetXM(xm);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        // The line holds the document type as a code; the dictionary turns it into the name shown.
        // With no dictionary the name stays empty and the raw code is not shown in its place.
        if (auto types = viewfw::GetZZLXCodeDict()) types->GetNameByCode(zzlx, typeName);
    }
    xfpXM->setText(sched::q(xm));
    xfpZZLX->setText(sched::q(typeName));
    xfpZZHM->setText(sched::q(zzhm));
    xfpTotal->setText(sbe::money(Total()));
    // A record without lines gets a blank one to type into, as the add picture is drawn in a row
    // and an empty grid would offer none. In a month that cannot be edited the grid stays empty.
    if (editable_ && LineCount() == 0) SafeAddLine();
}

// Matches the grid's nodes to the lines of the working copy. Setting the node count is enough,
// since OnGetText supplies the texts. The update bracket keeps the grid from being redrawn in its
// cleared state.
void TInsuranceLineEditor::Rebuild() {
    VSTEdit->BeginUpdate();
    VSTEdit->Clear();
    VSTEdit->SetRootNodeCount(LineCount());
    VSTEdit->EndUpdate();
    snapshot_ = GridTexts();
}

// Joins the shown text of every cell into one string, so that two states can be compared without
// knowing the fields of the kind. The tab after each cell keeps "ab", "c" apart from "a", "bc",
// and the line count closes the string. The const_cast is needed because LineCount and LineText
// are not const.
std::string TInsuranceLineEditor::GridTexts() const {
    auto* self = const_cast<TInsuranceLineEditor*>(this);
    std::string texts;
    for (int line = 0; line < self->LineCount(); ++line)
        for (int column = 0; column < VSTEdit->ColumnCount(); ++column)
            texts += self->LineText(line, column).toStdString() + '\t';
    return texts + std::to_string(self->LineCount());
}

// Compares what the cells show, not the fields behind them. A field with no column of its own does
// not count as a change.
bool TInsuranceLineEditor::Changed() const { return GridTexts() != snapshot_; }

void TInsuranceLineEditor::SafeAddLine() {
    try {
        AddLine();
        Rebuild();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("添加", "[" + LogName("DoAddItem") + "]", e);
    }
}

// The limit is tested before adding, so a list that has reached it gets the kind's message and is
// left alone.
void TInsuranceLineEditor::ClickAdd() {
    if (!editable_) return;
    if (LineCount() < kInsuranceLineLimit) SafeAddLine();
    else support::ShowInfo(texts_.LimitMessage);
}

// Deletes the focused row's line, which relies on the click having moved the focus to the row
// whose picture was hit. The index is checked again here because the node may be older than the
// present list.
void TInsuranceLineEditor::ClickDelete() {
    grid::TVSTNode* node = VSTEdit->FocusedNode();
    if (!editable_ || !node || node->Index() >= LineCount()) return;
    DeleteLine(node->Index());
    // A row keeps at least one line in the editor.
    if (LineCount() > 0) Rebuild();
    else SafeAddLine();
}

// Acts on the hover flags from OnMouseMove: add first, then delete, and otherwise the editor of
// the focused cell is opened.
void TInsuranceLineEditor::GridClick() {
    if (!editable_) return;
    try {
        if (overAdd_) ClickAdd();
        else if (overDelete_) ClickDelete();
        else if (grid::TVSTNode* node = VSTEdit->FocusedNode(); node && VSTEdit->FocusedColumn() >= 0)
            VSTEdit->EditNode(node, VSTEdit->FocusedColumn());
    } catch (const std::exception& e) {
        // A cell without an editor is no failure: nothing opens.
        if (std::string(e.what()) != "Edit link must not be nil.")
            viewfw::ReportActionFailure("编辑", LogName("VSTEditClick"), e);
    }
}

// Verifies the working copy and answers 0 when it passes, 1 when the message shown does not forbid
// saving, and -1 when it does. Another nonzero answer from the manager also becomes -1, as does an
// exception, so a check that could not finish blocks the save.
int TInsuranceLineEditor::CheckSave() {
    const std::string name = "[" + LogName("CheckSave") + "]";
    try {
        std::string field;
        const std::int32_t answer = Verify(field);
        if (answer == 0) return 0;
        // Fetched once and used twice: for the message, and below for finding the cell in error.
        ComPtr<IErrorInfo> error = ManagerError();
        viewfw::ShowResultMessage(texts_.Caption, error.get(), "关闭");
        if (answer == 1) return 1;
        // The field in error: its line from the manager's field name or message, its column by name.
        const sched::TErrorCell cell = sched::LocateErrorCell(field, support::ErrorText(error.get()));
        // The located row may lie outside the list, for instance when no line could be told from
        // the message; the selection then stays where it is. Otherwise the old selection is
        // cleared first, because the grid allows several selected rows.
        if (cell.Row >= 0 && cell.Row < LineCount()) {
            grid::TVSTNode* node = VSTEdit->Model()->TopNode(cell.Row);
            VSTEdit->ClearSelection();
            VSTEdit->SetFocusedNode(node, ColumnOfField(cell.Field));
            VSTEdit->SetSelected(node, true);
            VSTEdit->ScrollIntoView(node);
        }
        return -1;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", name, e);
        return -1;
    }
}

// Runs the whole save: end the cell edit, verify, store, refresh the list. It returns true only
// when the store succeeded, and closeEvent uses that to decide whether the dialog may close.
bool TInsuranceLineEditor::DoSave() {
    const std::string name = "[" + LogName("DoSave") + "]";
    try {
        // An edit in progress is ended before the check, so that verification and saving do not
        // run beside an open cell editor.
        VSTEdit->EndEdit();
        // Only -1 stops here. An answer of 1 has already shown its message, and the save goes on.
        if (CheckSave() == -1) return false;
        if (SaveCopy() != 0) {
            viewfw::ShowResultMessage(texts_.Caption, ManagerError().get(), "关闭");
            return false;
        }
        if (refresh_) refresh_();
        support::ShowInfo("保存成功。");
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", name, e);
        return false;
    }
}

void TInsuranceLineEditor::btnSaveClick() {
    // The saved state becomes the new base for comparison, so closing right after a save does not
    // ask again.
    if (DoSave()) snapshot_ = GridTexts();
}

// Goes to the next or previous row of the list without closing the dialog. Unsaved changes are
// dealt with first, because FillWorkingCopy replaces the copy that holds them.
void TInsuranceLineEditor::MoveToRecord(bool forward) {
    if (!editable_) return;
    try {
        VSTEdit->EndEdit();
        if (Changed()) {
            const int check = CheckSave();
            if (check == -1) return;
            // A clean check saves at once. After a warning the kind decides through
            // SavesAfterWarning; if it declines, the move goes on without saving. A failed check
            // has already returned and keeps the user on the record.
            if (check == 0 || SavesAfterWarning()) {
                if (SaveCopy() != 0) {
                    viewfw::ShowResultMessage(texts_.Caption, ManagerError().get(), "关闭");
                    return;
                }
                if (refresh_) refresh_();
                support::ShowInfo("保存成功。");
            }
        }
        if (!navigate_ || !grid_) return;
        bool atEnd = false, atStart = false;
        ComPtr<IInterface> row;
        navigate_(grid_, forward, atEnd, atStart, row);
        // With no row to go to, the present record stays, along with its copy and its button
        // states.
        if (!row) return;
        // The order matters: the copy is filled from the new row before the header and the grid
        // read it.
        source_ = row;
        FillWorkingCopy(row.get());
        btnBtnPrev->setEnabled(!atStart);
        btnBtnNext->setEnabled(!atEnd);
        ShowHeader();
        Rebuild();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换记录", "[" + LogName("MoveToRecord") + "]", e);
    }
}

// Asks about unsaved changes before closing. The answers count the buttons from 1: save, do not
// save, cancel. Cancel, or a save that fails, keeps the dialog open with its edits; not saving
// lets it close, and the next opening fills a fresh copy.
void TInsuranceLineEditor::closeEvent(QCloseEvent* e) {
    if (editable_ && isVisible() && Changed()) {
        const std::int32_t answer =
            GetUIService()->MessageDlg("提示消息", "您的数据尚未保存,是否保存?", "保存;不保存;取消");
        if (answer == 3 || (answer == 1 && !DoSave())) {
            e->ignore();
            return;
        }
    }
    viewfw::Tfrm_CustomedDlg::closeEvent(e);
}

// ---- what both kinds share -----------------------------------------------------------------------

template <class Manager, class Summary, class Lines, class Line>
TInsuranceEditorOf<Manager, Summary, Lines, Line>::TInsuranceEditorOf(const TInsuranceEditorTexts& texts,
                                                                      ComPtr<Manager> manager, QWidget* parent)
    : TInsuranceLineEditor(texts, parent), manager_(std::move(manager)) {
    // Stops construction before the first use of the manager. The later methods call it without a
    // test of their own and rely on this one.
    if (!manager_) throw std::runtime_error("创建保险附表管理接口失败！");
    manager_->NewSummaryItem(copy_);
}

// A missing copy or list counts as zero lines, so the grid callbacks can ask at any time.
template <class Manager, class Summary, class Lines, class Line>
int TInsuranceEditorOf<Manager, Summary, Lines, Line>::LineCount() {
    ComPtr<Lines> lines;
    if (copy_) copy_->GetItems(lines);
    return lines ? lines->GetCount() : 0;
}

// Edits go to a separate item and not to the list's row, so closing without saving leaves the row
// as it was. A new item is made each time, so nothing of the previous record remains; with no
// source row the copy stays new.
template <class Manager, class Summary, class Lines, class Line>
void TInsuranceEditorOf<Manager, Summary, Lines, Line>::FillWorkingCopy(IInterface* source) {
    auto row = source ? ComPtr<IInterface>(source).as<Summary>() : ComPtr<Summary>();
    manager_->NewSummaryItem(copy_);
    if (row) copy_->Assign(row.get());  // lines copied, not shared
}

template <class Manager, class Summary, class Lines, class Line>
void TInsuranceEditorOf<Manager, Summary, Lines, Line>::DeleteLine(int line) {
    ComPtr<Lines> lines;
    copy_->GetItems(lines);
    if (lines && line >= 0 && line < lines->GetCount()) lines->Delete(line);
}

template <class Manager, class Summary, class Lines, class Line>
ComPtr<INsrItem> TInsuranceEditorOf<Manager, Summary, Lines, Line>::Payee() {
    ComPtr<INsrItem> payee;
    copy_->GetNsrItem(payee);
    return payee;
}

template <class Manager, class Summary, class Lines, class Line>
ComPtr<IErrorInfo> TInsuranceEditorOf<Manager, Summary, Lines, Line>::ManagerError() {
    ComPtr<IErrorInfo> error;
    manager_->GetErrorInfo(error);
    return error;
}

// The result is null when there is no copy or no list, and callers test it before use.
template <class Manager, class Summary, class Lines, class Line>
ComPtr<Line> TInsuranceEditorOf<Manager, Summary, Lines, Line>::LineAt(int line) {
    ComPtr<Lines> lines;
    ComPtr<Line> out;
    if (copy_) copy_->GetItems(lines);
    if (lines) lines->GetItem(line, out);
    return out;
}

// Applies the change to a temporary item and writes it back only if the change reports success. A
// refused text therefore cannot leave the line half changed. The temporary starts as a copy of the
// line, so fields the edit does not touch keep their values through the write back.
template <class Manager, class Summary, class Lines, class Line>
bool TInsuranceEditorOf<Manager, Summary, Lines, Line>::EditLine(int line, const std::function<bool(Line*)>& change) {
    ComPtr<Line> target = LineAt(line);
    if (!target) return false;
    ComPtr<Line> temp;
    manager_->NewItem(temp);
    temp->Assign(target.get());
    if (!change(temp.get())) return false;
    target->Assign(temp.get());
    return true;
}

// The setter is passed as a member pointer, so the amount columns of both kinds share one way of
// parsing. False means that nothing was set, which makes EditLine drop the edit.
template <class Manager, class Summary, class Lines, class Line>
bool TInsuranceEditorOf<Manager, Summary, Lines, Line>::SetAmount(Line* line, void (Line::*setter)(Currency),
                                                                   const QString& text) {
    const auto amount = sbe::amountOf(text);
    if (amount) (line->*setter)(*amount);
    return static_cast<bool>(amount);
}

// Makes a line with the fields both kinds have and puts it in the list. The kind's AddLine goes on
// filling the returned line afterwards, so it relies on the list holding this same object.
template <class Manager, class Summary, class Lines, class Line>
ComPtr<Line> TInsuranceEditorOf<Manager, Summary, Lines, Line>::AppendNewLine() {
    ComPtr<Line> line;
    manager_->NewItem(line);
    // The line takes over the agent's id and the payee from the working copy, which ties it to the
    // record being edited.
    line->SetKJYWRID(copy_->GetKJYWRID());
    line->SetSDYF(sbe::declarationMonth());
    line->SetNDBF(Currency());
    line->SetYDBF(Currency());
    line->SetBQKCJE(Currency());
    line->SetSJLY(0);
    if (ComPtr<INsrItem> payee = Payee()) line->SetNsrItem(payee.get());
    ComPtr<Lines> lines;
    copy_->GetItems(lines);
    lines->Add(line.get());
    return line;
}

// The template's methods are defined in this source file, so these two instantiations supply their
// code to the rest of the program. A third kind of insurance would need its own line here.
template class TInsuranceEditorOf<IQWT_YKYJ_SYJKBXManager, IQWT_YKYJ_SYJKBXSummaryItem, IQWT_YKYJ_SYJKBXItems,
                                  IQWT_YKYJ_SYJKBXItem>;
template class TInsuranceEditorOf<IQWT_YKYJ_SYYLBXManager, IQWT_YKYJ_SYYLBXSummaryItem, IQWT_YKYJ_SYYLBXItems,
                                  IQWT_YKYJ_SYYLBXItem>;

namespace sched_bxedit_detail {
// The getter is a template argument, so both kinds share one lookup. With no category manager the
// result is null, and the editor's constructor turns that into an exception.
template <class Manager, void (IQWT_YKYJ_CategoryManager::*Getter)(ComPtr<Manager>&)>
ComPtr<Manager> editorManager() {
    ComPtr<Manager> manager;
    if (auto category = GetYKYJCategoryManager()) (category.get()->*Getter)(manager);
    return manager;
}
}  // namespace sched_bxedit_detail

// ---- health insurance ----------------------------------------------------------------------------

Tfrm_YKYJSYJKBXEdit::Tfrm_YKYJSYJKBXEdit(QWidget* parent)
    : TInsuranceEditorOf(sbe::kHealthEditorTexts,
                         sbe::editorManager<IQWT_YKYJ_SYJKBXManager, &IQWT_YKYJ_CategoryManager::GetSYJKBXManager>(),
                         parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJSYJKBXEdit"));
    // The column order is a contract: LineText, EditorKindOf, ApplyEdit and ColumnOfField use the
    // same numbers, and the last index must equal OperateColumn. Moving a column means changing
    // all of them.
    VSTEdit->SetHeaderColumns({sched::GridColumn(QStringLiteral("序号"), 80),
                               sched::GridColumn(QStringLiteral("税优识别码"), 257),
                               sched::GridColumn(QStringLiteral("保单生效日期"), 150),
                               sched::GridColumn(QStringLiteral("年度保费"), 100, true),
                               sched::GridColumn(QStringLiteral("月度保费"), 100, true),
                               sched::GridColumn(QStringLiteral("本期扣除金额"), 100, true),
                               sched::GridColumn(QStringLiteral("操作"), 100)},
                              0);
}

QString Tfrm_YKYJSYJKBXEdit::LineText(int index, int column) {
    ComPtr<IQWT_YKYJ_SYJKBXItem> line = LineAt(index);
    if (!line) return {};
    std::string text;
    switch (column) {
        // The number is the position in the list, not a stored field, so index 0 shows 1 and the
        // lines renumber themselves after a deletion.
        case 0: return QString::number(index + 1);
        case 1: line->GetSYSBM(text); return sched::q(text);
        case 2:
            // An unset date has the value 0 and is shown as blank instead of as the calendar's
            // base date.
            return line->GetBDSXRQ().value > 0 ? sched::q(formatDateTime("yyyy-mm-dd", line->GetBDSXRQ())) : QString();
        case 3: return sbe::money(line->GetNDBF());
        case 4: return sbe::money(line->GetYDBF());
        case 5: return sbe::money(line->GetBQKCJE());
        default: return {};
    }
}

// The number column and the operations column answer -1, which keeps them without an editor.
int Tfrm_YKYJSYJKBXEdit::EditorKindOf(int column) {
    switch (column) {
        case 1: return kit::ekText;
        case 2: return kit::ekDate;
        case 3:
        case 4:
        case 5: return kit::ekAmount;
        default: return -1;
    }
}

bool Tfrm_YKYJSYJKBXEdit::ApplyEdit(int index, int column, const QString& text) {
    using L = IQWT_YKYJ_SYJKBXItem;
    return EditLine(index, [column, &text](L* line) {
        switch (column) {
            case 1: line->SetSYSBM(text.trimmed().toStdString()); return true;
            case 2: {
                const std::string day = text.trimmed().toStdString();
                // An empty text clears the date by storing 0, which LineText shows as blank. A
                // text that is not empty but converts to 0 is a failed conversion and is refused,
                // so the two cases stay apart.
                const double value = day.empty() ? 0 : GetBaseFuncs()->DateTextToDate(day);
                if (value == 0 && !day.empty()) return false;
                line->SetBDSXRQ(TDateTime(value));
                return true;
            }
            case 3: return SetAmount(line, &L::SetNDBF, text);
            case 4: return SetAmount(line, &L::SetYDBF, text);
            case 5: return SetAmount(line, &L::SetBQKCJE, text);
            default: return false;
        }
    });
}

// The new line covers the whole declaration month: for February 2024 it would run from the 1st to
// the 29th. These two dates have no column in the grid.
void Tfrm_YKYJSYJKBXEdit::AddLine() {
    ComPtr<IQWT_YKYJ_SYJKBXItem> line = AppendNewLine();
    const std::string sdyf = sbe::declarationMonth();
    line->SetSYSBM("");
    line->SetQSRQ(sbe::monthFirstDay(sdyf));
    line->SetZZRQ(sbe::monthLastDay(sdyf));
    line->SetBZ("");
}

std::int32_t Tfrm_YKYJSYJKBXEdit::Verify(std::string& fieldName) {
    return manager_->VerifyObject(copy_.get(), fieldName, true);
}
std::int32_t Tfrm_YKYJSYJKBXEdit::SaveCopy() { return manager_->SaveObject(copy_.get()); }
int Tfrm_YKYJSYJKBXEdit::ColumnOfField(const std::string& field) {
    if (field == "BDSXRQ") return 2;
    if (field == "NDBF") return 3;
    if (field == "YDBF") return 4;
    if (field == "BQKCJE") return 5;
    // A field with no case of its own leads to column 1, the first one that can be edited, so the
    // focus still lands in the faulty line.
    return 1;
}

// ---- pension insurance ---------------------------------------------------------------------------

Tfrm_YKYJSYYLBXEdit::Tfrm_YKYJSYYLBXEdit(QWidget* parent)
    : TInsuranceEditorOf(sbe::kPensionEditorTexts,
                         sbe::editorManager<IQWT_YKYJ_SYYLBXManager, &IQWT_YKYJ_CategoryManager::GetSYYLBXManager>(),
                         parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJSYYLBXEdit"));
    // The extra month and check code columns put the amounts at 4 to 6, against 3 to 5 in the
    // health grid. The methods below count by this order.
    VSTEdit->SetHeaderColumns({sched::GridColumn(QStringLiteral("序号"), 85),
                               sched::GridColumn(QStringLiteral("税延养老账号编号"), 150),
                               sched::GridColumn(QStringLiteral("申报扣除月份"), 100),
                               sched::GridColumn(QStringLiteral("报税校验码"), 150),
                               sched::GridColumn(QStringLiteral("年度保费"), 100, true),
                               sched::GridColumn(QStringLiteral("月度保费"), 100, true),
                               sched::GridColumn(QStringLiteral("本期扣除金额"), 100, true),
                               sched::GridColumn(QStringLiteral("操作"), 100)},
                              0);
}

QString Tfrm_YKYJSYYLBXEdit::LineText(int index, int column) {
    ComPtr<IQWT_YKYJ_SYYLBXItem> line = LineAt(index);
    if (!line) return {};
    std::string text;
    switch (column) {
        case 0: return QString::number(index + 1);
        case 1: line->GetSYYLZHBH(text); return sched::q(text);
        case 2: line->GetSBKCYF_Q(text); return sched::q(text);
        case 3: line->GetBSJYM(text); return sched::q(text);
        case 4: return sbe::money(line->GetNDBF());
        case 5: return sbe::money(line->GetYDBF());
        case 6: return sbe::money(line->GetBQKCJE());
        default: return {};
    }
}

int Tfrm_YKYJSYYLBXEdit::EditorKindOf(int column) {
    switch (column) {
        case 1:
        case 3: return kit::ekText;
        case 2: return kit::ekMonthFirst;
        case 4:
        case 5:
        case 6: return kit::ekAmount;
        default: return -1;
    }
}

bool Tfrm_YKYJSYYLBXEdit::ApplyEdit(int index, int column, const QString& text) {
    using L = IQWT_YKYJ_SYYLBXItem;
    return EditLine(index, [column, &text](L* line) {
        switch (column) {
            case 1: line->SetSYYLZHBH(text.trimmed().toStdString()); return true;
            case 3: line->SetBSJYM(text.trimmed().toStdString()); return true;
            case 2: {
                // The month editor answers the month's first day; the line keeps "yyyy-MM" twice.
                const double day = GetBaseFuncs()->DateTextToDate(text.trimmed().toStdString());
                if (day == 0) return false;
                // In this format "mm" stands for the month, so 1 March 2024 gives "2024-03". Both
                // ends of the range get the same text, because the grid shows and edits only the
                // first.
                const std::string month = formatDateTime("yyyy-mm", TDateTime(day));
                line->SetSBKCYF_Q(month);
                line->SetSBKCYF_Z(month);
                return true;
            }
            case 4: return SetAmount(line, &L::SetNDBF, text);
            case 5: return SetAmount(line, &L::SetYDBF, text);
            case 6: return SetAmount(line, &L::SetBQKCJE, text);
            default: return false;
        }
    });
}

void Tfrm_YKYJSYYLBXEdit::AddLine() {
    // The deduction month comes from the record's own month, while AppendNewLine takes the line's
    // SDYF from the declaration manager. It is worked out before appending, so an exception here
    // leaves no unfinished line in the list.
    std::string rowMonth;
    copy_->GetSDYF(rowMonth);
    const std::string month = formatDateTime("yyyy-mm", sbe::monthFirstDay(rowMonth));
    ComPtr<IQWT_YKYJ_SYYLBXItem> line = AppendNewLine();
    line->SetSBKCYF_Q(month);
    line->SetSBKCYF_Z(month);
    line->SetSYYLZHBH("");
    line->SetBSJYM("");
}

std::int32_t Tfrm_YKYJSYYLBXEdit::Verify(std::string& fieldName) {
    // Not the import's wording: the messages then name the line ("【行N】").
    return manager_->VerifyObject(copy_.get(), fieldName, "0");
}
std::int32_t Tfrm_YKYJSYYLBXEdit::SaveCopy() { return manager_->SaveObject(copy_.get(), "", nullptr); }
int Tfrm_YKYJSYYLBXEdit::ColumnOfField(const std::string& field) {
    if (field == "SBKCYF_Q") return 2;
    if (field == "BSJYM") return 3;
    if (field == "NDBF") return 4;
    if (field == "YDBF") return 5;
    if (field == "BQKCJE") return 6;
    return 1;
}

// ---- openers ---------------------------------------------------------------------------------------

namespace sched_bxedit_detail {
// The one dialog of a kind, made at its first opening and kept while the library is loaded.
template <class Dialog>
void openEditor(const char* name, IInterface* row, grid::TVSTTree* grid, sched::TScheduleRefresh refresh,
                sched::TScheduleNavigate navigate) {
    // Each dialog type has its own static pointer. QPointer becomes null when the dialog is
    // destroyed, so the next opening makes a new one instead of using a dead object.
    static QPointer<Dialog> dialog;
    TraceScope trace(name);
    try {
        // If the constructor throws for want of a manager, the pointer stays null: the failure is
        // reported below and the next opening tries again.
        if (!dialog) dialog = new Dialog(nullptr);
        dialog->Open(row, grid, std::move(refresh), std::move(navigate));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, name, e);
    }
}
}  // namespace sched_bxedit_detail

void ShowSYJKBXEdit(IQWT_YKYJ_SYJKBXSummaryItem* row, grid::TVSTTree* grid, sched::TScheduleRefresh refresh,
                    sched::TScheduleNavigate navigate) {
    sbe::openEditor<Tfrm_YKYJSYJKBXEdit>("ShowSYJKBXEdit", row, grid, std::move(refresh), std::move(navigate));
}

void ShowSYYLBXEdit(IQWT_YKYJ_SYYLBXSummaryItem* row, grid::TVSTTree* grid, sched::TScheduleRefresh refresh,
                    sched::TScheduleNavigate navigate) {
    sbe::openEditor<Tfrm_YKYJSYYLBXEdit>("ShowSYYLBXEdit", row, grid, std::move(refresh), std::move(navigate));
}

}  // namespace qwt::wagetax::views
