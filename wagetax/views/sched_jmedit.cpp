// The exemption detail editor.
#include "wagetax/views/sched_jmedit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace sched_jmedit_detail {

// Edits the exemption lines of one summary in a modal dialog that works on its own copy of the
// row. Open or MoveToRecord fills the copy, the grid's callbacks read and change its lines by
// index, and DoSave checks it, hands it to the manager and only then writes it back to the view's
// row. The dirty flag records unsaved changes and makes a move to another row ask first. Codes are
// stored in the lines, while the grid shows and accepts the dictionary's names for them.
constexpr const char* kClass = "Tfrm_YKYJJMSEEdit";

std::string tagged(const char* routine) { return std::string("[") + kClass + "." + routine + "]"; }

// The lines of a dictionary text, one entry a line.
QStringList dictLines(const std::string& text) {
    // Both kinds of line break are accepted, and blank lines are dropped so that they do not
    // become entries in the drop-down.
    QStringList lines = sched::q(text).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    return lines;
}

// The first and last day of the system's income month as "yyyy-MM-dd".
void incomePeriod(std::string& first, std::string& last) {
    std::string sdyf;
    // The period follows the system's income month, not the month stored in the summary being
    // edited.
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(sdyf);
    const TDateTime start(GetBaseFuncs()->MonthTextToDate(sdyf));
    first = formatDateTime("yyyy-mm-dd", start);
    // A date value counts days, so the first day of the next month minus 1 is the last day of this
    // one: from 2024-02-01, incMonth gives 2024-03-01 and the result is 2024-02-29.
    last = formatDateTime("yyyy-mm-dd", TDateTime(incMonth(start, 1).value - 1));
}

}  // namespace sched_jmedit_detail

namespace sje = sched_jmedit_detail;

// Builds the controls once; the values and the grid's columns come later, with each record.
// Without a manager the constructor throws, and ShowJMSEEdit reports it. A missing dictionary is
// tolerated here, which is why each use of dict_ tests it.
Tfrm_YKYJJMSEEdit::Tfrm_YKYJJMSEEdit(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJJMSEEdit"));
    ModuleCode = sje::kClass;
    resize(960, 520);
    if (auto category = GetYKYJCategoryManager()) category->GetJMXXManager(manager_);
    if (!manager_) throw std::runtime_error("创建减免事项附表管理接口失败！");
    dict_ = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    // Gives the dialog an empty summary from the start, because most methods use copy_ without
    // testing it.
    manager_->NewJMSummary(copy_);

    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(20, 10, 20, 0);
    auto* header = new QGridLayout;
    lblValueXM = sched::AddHeaderValue(ClientArea(), header, 0, 0, "姓名：  ", "lblValueXM");
    lblValueZZLX = sched::AddHeaderValue(ClientArea(), header, 0, 2, "证件类型：  ", "lblValueZZLX");
    lblValueZZHM = sched::AddHeaderValue(ClientArea(), header, 0, 4, "证件号码：  ", "lblValueZZHM");
    lblValueSDXM = sched::AddHeaderValue(ClientArea(), header, 1, 0, "所得项目：  ", "lblValueSDXM");
    lblZJMSE = new QLabel(QStringLiteral("总减免税额：  "), ClientArea());
    lblZJMSE->setObjectName(QStringLiteral("lblZJMSE"));
    header->addWidget(lblZJMSE, 1, 2, Qt::AlignRight);
    lblValueJMSE = new QLabel(ClientArea());
    lblValueJMSE->setObjectName(QStringLiteral("lblValueJMSE"));
    header->addWidget(lblValueJMSE, 1, 3, 1, 3);
    area->addLayout(header);

    VSTEdit = new grid::TVSTTree(ClientArea());
    VSTEdit->setObjectName(QStringLiteral("VSTEdit"));
    grid::TVstUtils::InitVstStyle(VSTEdit);
    VSTEdit->SetHeaderHeight(36);
    VSTEdit->SetDefaultNodeHeight(30);
    VSTEdit->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSTEdit->setMouseTracking(true);
    area->addWidget(VSTEdit, 1);
    VSTEdit->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        text = node ? CellText(node->Index(), column) : QString();
    };
    VSTEdit->OnCreateEditor = [this](grid::TVSTNode* node, int column, std::shared_ptr<kit::IVTEditLink>& link) {
        // No editor opens for a declared month or for a node beyond the lines. Columns 0 and 4 get
        // no link either, and VSTEditClick passes over the error that follows from that.
        if (!editable_ || !node || node->Index() >= LineCount()) return;
        if (column == 1 || column == 2) {
            const int line = node->Index();
            // Captures the line's index rather than its node, since RefreshRows throws the nodes
            // away.
            link = sched::NewListEditLink([this, line](int col, int& selected) { return ComboItems(line, col, selected); });
        } else if (column == 3) {
            link = std::make_shared<kit::TPropertyEditLink>(kit::ekAmount);
        }
    };
    VSTEdit->OnNewText = [this](grid::TVSTNode* node, int column, const QString& text) {
        if (node) EndCellEdit(node->Index(), column, text);
    };
    // A cell editor does not stay open once the grid loses the focus or is scrolled.
    VSTEdit->OnExit = [this] { VSTEdit->EndEdit(); };
    VSTEdit->OnScroll = [this](int, int) { VSTEdit->EndEdit(); };
    VSTEdit->OnMouseMove = [this](QMouseEvent* e) {
        try {
            int column = -1;
            // The pictures are tested in coordinates relative to their cell, so the cell's top
            // left corner is subtracted first. Hit 1 is the add picture and 2 the delete picture;
            // 0 is neither.
            grid::TVSTNode* node = VSTEdit->HitTest(e->position().toPoint(), &column);
            const int hit =
                node && column == 4 ? pictures_.HitAt(e->position().toPoint() - VSTEdit->CellRect(node, column).topLeft())
                                    : 0;
            // The click callback gets no position, so VSTEditClick relies on these two flags from
            // the last mouse movement.
            overAdd_ = hit == 1;
            overDelete_ = hit == 2;
            VSTEdit->viewport()->setCursor(overAdd_ || overDelete_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } catch (const std::exception& ex) {
            // Pointer movement over the grid: nothing was asked for.
            LogError(sje::tagged("VSTEditMouseMove") + ex.what());
        }
    };
    VSTEdit->OnAfterCellPaint = [this](QPainter& painter, grid::TVSTNode* node, int column, const QRect& cell) {
        // The add and delete pictures are drawn only on nodes that have a line behind them.
        if (column != 4 || !node || node->Index() >= LineCount()) return;
        pictures_.Paint(painter, cell);
    };
    VSTEdit->OnClick = [this] { VSTEditClick(); };

    const sched::TEditorButtons buttons = sched::AddEditorButtons(pnl_Bottom);
    btnBtnPrev = buttons.Prev;
    btnBtnNext = buttons.Next;
    btnSave = buttons.Save;
    btnCancel = buttons.Cancel;
    connect(btnBtnPrev, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJJMSEEdit::btnBtnPrevClick);
    connect(btnBtnNext, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJJMSEEdit::btnBtnNextClick);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJJMSEEdit::btnSaveClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJJMSEEdit::btnCancelClick);
}

// Starts a session on one row. The dialog is reused, so each value left by the previous session is
// replaced before it is shown. ShowModal comes last because FormShow reads editable_ and copy_.
void Tfrm_YKYJJMSEEdit::Open(IQWT_JMSummary* row, grid::TVSTTree* grid, bool editable,
                             sched::TScheduleRefresh changed, bool atEnd, bool atStart,
                             sched::TScheduleNavigate navigate) {
    source_ = ComPtr<IQWT_JMSummary>(row);
    grid_ = grid;
    changed_ = std::move(changed);
    navigate_ = std::move(navigate);
    // A fresh summary is taken before assigning, so nothing of the previous record remains; with a
    // null row the editor works on an empty one.
    manager_->NewJMSummary(copy_);
    if (row) copy_->Assign(row);
    editable_ = editable;
    VSTEdit->SetEditable(editable);
    btnBtnPrev->setEnabled(!atStart);
    btnBtnNext->setEnabled(!atEnd);
    ShowModal();
}

void Tfrm_YKYJJMSEEdit::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    btnSave->setEnabled(editable_);
    ShowHeaderValues();
    RefreshRows();
    // Cleared after loading, as the flag may still be set from an earlier session that ended
    // without saving.
    dirty_ = false;
}

// Asks the copy for its list on each call, so the count is right straight after an addition or
// deletion; 0 without a copy or a list.
int Tfrm_YKYJJMSEEdit::LineCount() const {
    ComPtr<IQWT_JMItems> lines;
    if (copy_) copy_->GetJMItems(lines);
    return lines ? lines->GetCount() : 0;
}

// Gives an empty pointer without a copy or a list; callers take that as nothing to show, edit or
// check.
ComPtr<IQWT_JMItem> Tfrm_YKYJJMSEEdit::LineAt(int index) const {
    ComPtr<IQWT_JMItems> lines;
    ComPtr<IQWT_JMItem> line;
    if (copy_) copy_->GetJMItems(lines);
    if (lines) lines->GetItem(index, line);
    return line;
}

// An empty result means no code, no dictionary or a code without a name. CheckRow uses that to
// refuse codes the dictionary does not know.
std::string Tfrm_YKYJJMSEEdit::ItemName(const std::string& code) const {
    std::string name;
    if (dict_ && !code.empty()) dict_->GetYHJMSXMCByDM(code, name);
    return name;
}

// A nature's name is looked up by kind, income item and the line's exemption item together. A
// nature chosen under one item may therefore have no name once the item changes, and CheckRow then
// refuses the line until a matching one is picked.
std::string Tfrm_YKYJJMSEEdit::NatureName(IQWT_JMItem* line) const {
    std::string sdxm, jmsx, jmxz, name;
    copy_->GetSDXM(sdxm);
    line->GetJMSX(jmsx);
    line->GetJMXZ(jmxz);
    if (dict_ && !jmxz.empty()) dict_->GetYHJMXZMCByDM(copy_->GetJMFS(), sdxm, jmsx, jmxz, name);
    return name;
}

// Turns a line into display text on request, so the nodes need no data of their own. Column 4 has
// no text because its pictures are painted separately.
QString Tfrm_YKYJJMSEEdit::CellText(int index, int column) const {
    ComPtr<IQWT_JMItem> line = LineAt(index);
    if (!line) return {};
    std::string code;
    switch (column) {
        case 0: return QString::number(index + 1);
        case 1: line->GetJMSX(code); return sched::q(ItemName(code));
        case 2: return sched::q(NatureName(line.get()));
        case 3: return sched::q(sched::AmountText(line->GetJMJE()));
        default: return {};
    }
}

void Tfrm_YKYJJMSEEdit::InitTitleText() {
    try {
        const std::int32_t kind = copy_->GetJMFS();
        // Only kinds 0 (tax reduction) and 1 (exempt income) have captions; with another kind the
        // title and columns stay as they were.
        if (kind != 0 && kind != 1) return;
        const bool exempt = kind == 1;
        const QString caption = exempt ? (editable_ ? QStringLiteral("免税收入明细编辑") : QStringLiteral("免税收入明细查看"))
                                       : (editable_ ? QStringLiteral("减免税额明细编辑") : QStringLiteral("减免税额明细查看"));
        setWindowTitle(caption);
        lblSysTitle->setText(caption);
        lblZJMSE->setText(exempt ? QStringLiteral("总免税收入：  ") : QStringLiteral("总减免税额：  "));
        // The column order is fixed for both kinds: CellText, the editor callback and EndCellEdit
        // all go by these positions. The columns are set again for each record because the next
        // row may be of the other kind.
        VSTEdit->SetHeaderColumns({sched::GridColumn(QStringLiteral("序号"), 46),
                                   sched::GridColumn(exempt ? QStringLiteral("免税事项") : QStringLiteral("减免事项"), 403),
                                   sched::GridColumn(exempt ? QStringLiteral("免税性质") : QStringLiteral("减免性质"), 200),
                                   sched::GridColumn(exempt ? QStringLiteral("免税收入") : QStringLiteral("减免税额"), 120, true),
                                   sched::GridColumn(QStringLiteral("操作"), 100)},
                                  0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, sje::tagged("InitTitleText"), e);
    }
}

// Fills the header from the copy. Type and income item are stored as codes and shown by name;
// without a payee or a dictionary entry the label is emptied, so the previous record's value does
// not linger.
void Tfrm_YKYJJMSEEdit::ShowHeaderValues() {
    std::string xm, zzlx, typeName, zzhm, sdxm, itemName;
    ComPtr<INsrItem> payee;
    copy_->GetNsrItem(payee);
    if (payee) {
        payee->GetXM(xm);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        if (auto types = viewfw::GetZZLXCodeDict()) types->GetNameByCode(zzlx, typeName);
    }
    copy_->GetSDXM(sdxm);
    if (auto items = viewfw::GetSDXMCodeDict()) items->GetNameByCode(sdxm, itemName);
    lblValueXM->setText(sched::q(xm));
    lblValueZZLX->setText(sched::q(typeName));
    lblValueZZHM->setText(sched::q(zzhm));
    lblValueSDXM->setText(sched::q(itemName));
    lblValueJMSE->setText(sched::q(sched::AmountText(copy_->GetJMJE())));
    InitTitleText();
}

void Tfrm_YKYJJMSEEdit::RefreshRows() {
    // An editable summary shows at least one line to type into. DoAddItem calls back here, and the
    // count is then 1, so the recursion ends after one round. A declared month may show an empty
    // grid.
    if (editable_ && LineCount() == 0) {
        DoAddItem();  // refreshes the rows itself
        return;
    }
    VSTEdit->BeginUpdate();
    VSTEdit->Clear();
    // The number of nodes is all the grid needs: node i stands for line i, and its text comes from
    // CellText.
    VSTEdit->SetRootNodeCount(LineCount());
    VSTEdit->EndUpdate();
}

// Appends a blank line that inherits the payee, month, income item and kind from the summary,
// since the user enters only item, nature and amount. The dirty flag is left alone, so a blank
// line by itself does not cause a question about saving.
void Tfrm_YKYJJMSEEdit::DoAddItem() {
    try {
        ComPtr<IQWT_JMItem> line;
        manager_->NewJMItem(line);
        std::string nsrid, sdyf, sdxm;
        copy_->GetNSRID(nsrid);
        copy_->GetSDYF(sdyf);
        copy_->GetSDXM(sdxm);
        line->SetKJYWRID(copy_->GetKJYWRID());
        line->SetNSRID(nsrid);
        line->SetSDYF(sdyf);
        line->SetSDXM(sdxm);
        line->SetJMFS(copy_->GetJMFS());
        ComPtr<INsrItem> payee;
        copy_->GetNsrItem(payee);
        if (payee) line->SetNsrItem(payee.get());
        // Marks the line as not yet filled in: EndCellEdit removes the mark at the first real
        // change, and CheckSave drops lines that still carry it.
        line->SetTag(kUntouchedLineTag);
        ComPtr<IQWT_JMItems> lines;
        copy_->GetJMItems(lines);
        lines->Add(line.get());
        RefreshRows();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("添加", sje::tagged("DoAddItem"), e);
    }
}

void Tfrm_YKYJJMSEEdit::ClickAdd() {
    if (!editable_) {
        support::ShowInfo("本月已经申报，不能进行增加！");
        return;
    }
    if (CheckLastRow()) DoAddItem();
}

void Tfrm_YKYJJMSEEdit::ClickDelete() {
    if (!editable_) {
        support::ShowInfo("本月已经申报，不能进行删除！");
        return;
    }
    try {
        grid::TVSTNode* node = VSTEdit->FocusedNode();
        ComPtr<IQWT_JMItems> lines;
        copy_->GetJMItems(lines);
        // Node and line indexes are the same, so the focused node names the line to delete; an
        // index past the list is ignored.
        if (!node || !lines || node->Index() >= lines->GetCount()) return;
        lines->Delete(node->Index());
        dirty_ = true;
        // Deleting the last remaining line leaves the count at 0, and RefreshRows then puts a new
        // blank line in its place.
        RefreshRows();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", sje::tagged("DoDeleteItem"), e);
    }
}

void Tfrm_YKYJJMSEEdit::VSTEditClick() {
    try {
        grid::TVSTNode* node = VSTEdit->FocusedNode();
        if (!node || VSTEdit->FocusedColumn() < 0) return;
        // The pictures come before editing: a click on one acts on the line or the list, and a
        // click elsewhere tries to open the cell's editor.
        if (overAdd_) ClickAdd();
        else if (overDelete_) ClickDelete();
        else VSTEdit->EditNode(node, VSTEdit->FocusedColumn());
    } catch (const std::exception& e) {
        // A cell without an editor is no failure: nothing opens.
        if (std::string(e.what()) != "Edit link must not be nil.")
            viewfw::ReportActionFailure("编辑", "Tfrm_DetailEdit.VSTDetailInfoClick", e);
    }
}

// Accepts a line only when item, nature and a nonzero amount are present and both codes have
// names. The first failure is shown and ends the check, so the user sees one message at a time. An
// index without a line passes.
bool Tfrm_YKYJJMSEEdit::CheckRow(int index) {
    ComPtr<IQWT_JMItem> line = LineAt(index);
    if (!line) return true;
    std::string jmsx, jmxz;
    line->GetJMSX(jmsx);
    line->GetJMXZ(jmxz);
    // A negative amount is the manager's to judge; only an empty line is refused here.
    if (jmsx.empty() || jmxz.empty() || line->GetJMJE() == Currency()) {
        support::ShowInfo("请先填写完整信息。");
        return false;
    }
    if (ItemName(jmsx).empty()) {
        support::ShowInfo("请填写的减免事项不正确。");
        return false;
    }
    if (NatureName(line.get()).empty()) {
        support::ShowInfo("请填写的减免性质不正确。");
        return false;
    }
    return true;
}

// Builds the drop-down for one cell: column 1 lists the exemption items for the income month,
// column 2 the natures belonging to the line's current item. The item therefore has to be chosen
// before the natures can match it.
QStringList Tfrm_YKYJJMSEEdit::ComboItems(int index, int column, int& selected) {
    TraceScope trace(std::string(sje::kClass) + ".DoInitComboBox");
    selected = 0;
    try {
        ComPtr<IQWT_JMItem> line = LineAt(index);
        if (!line || !dict_) return {};
        std::string first, last, sdxm, jmsx, names;
        sje::incomePeriod(first, last);
        copy_->GetSDXM(sdxm);
        line->GetJMSX(jmsx);
        QString current;
        if (column == 1) {
            dict_->GetQJJMSXMCText(copy_->GetJMFS(), sdxm, first, last, names);
            current = sched::q(ItemName(jmsx));
        } else {
            dict_->GetQJJMXZMCText(copy_->GetJMFS(), sdxm, jmsx, first, last, names);
            current = sched::q(NatureName(line.get()));
        }
        // The search runs over the finished list, so the index fits what the drop-down shows. A
        // current name in third place gives 2; an empty or unlisted name gives -1, which becomes
        // 0, the first entry.
        QStringList items = sje::dictLines(viewfw::MakeSelectPromptText(names));
        const int at = current.isEmpty() ? -1 : items.indexOf(current);
        selected = at < 0 ? 0 : at;
        return items;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("编辑", sje::tagged("DoInitComboBox"), e);
        return {};
    }
}

// Takes the text of a finished cell edit into the line. The change is made on a scratch line and
// assigned back at the end, so an invalid amount, which throws, leaves the real line as it was.
void Tfrm_YKYJJMSEEdit::EndCellEdit(int index, int column, const QString& text) {
    TraceScope trace(std::string(sje::kClass) + ".OnVSTEndEdit");
    try {
        ComPtr<IQWT_JMItem> line = LineAt(index);
        if (!line) return;
        ComPtr<IQWT_JMItem> edited;
        manager_->NewJMItem(edited);
        edited->Assign(line.get());
        std::string sdxm, jmsx, jmxz, code;
        copy_->GetSDXM(sdxm);
        edited->GetJMSX(jmsx);
        edited->GetJMXZ(jmxz);
        bool changed = false;
        if (column == 1) {
            // The drop-down returns the name, so it is turned back into the code that the line
            // stores.
            if (dict_) dict_->GetYHJMSXDMByMC(text.toStdString(), code);
            if (code != jmsx) {
                edited->SetJMSX(code);
                changed = true;
            }
        } else if (column == 2) {
            if (dict_) dict_->GetYHYXJMXZDMByMC(copy_->GetJMFS(), sdxm, jmsx, text.toStdString(), code);
            if (code != jmxz) {
                edited->SetJMXZ(code);
                changed = true;
            }
        } else if (column == 3) {
            // Thousands separators are removed before parsing: " 1,234.50 " becomes "1234.50".
            const auto amount = Currency::parse(text.trimmed().remove(QLatin1Char(',')).toStdString());
            if (!amount) throw std::invalid_argument("\"" + text.toStdString() + "\"不是有效的金额");
            if (*amount != edited->GetJMJE()) {
                edited->SetJMJE(*amount);
                changed = true;
            }
        }
        // Leaving a cell with its old value neither sets the dirty flag nor removes the untouched
        // mark.
        if (!changed) return;
        std::string tag;
        edited->GetTag(tag);
        if (tag == kUntouchedLineTag) edited->SetTag("");
        line->Assign(edited.get());
        dirty_ = true;
        // Repainting is enough, because the text is fetched again from the line and the number of
        // lines has not changed.
        VSTEdit->viewport()->update();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("编辑", sje::tagged("OnVSTEndEdit"), e);
    }
}

// Returns 0 when the copy may be saved and -1 after telling the user why not. The line checks run
// before the manager's, so the manager sees only lines whose fields are filled in.
int Tfrm_YKYJJMSEEdit::CheckSave() {
    try {
        ComPtr<IQWT_JMItems> lines;
        copy_->GetJMItems(lines);
        // Lines added and never touched are dropped before the checks.
        for (int i = lines ? lines->GetCount() - 1 : -1; i >= 0; --i) {
            ComPtr<IQWT_JMItem> line;
            lines->GetItem(i, line);
            std::string tag;
            if (line) line->GetTag(tag);
            if (tag == kUntouchedLineTag) lines->Delete(i);
        }
        for (int i = 0; i < LineCount(); ++i)
            if (!CheckRow(i)) return -1;
        if (manager_->VerifyJMSummary(copy_.get()) == -1) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::ShowResultMessage(windowTitle().toStdString(), error.get(), "关闭");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", sje::tagged("CheckSave"), e);
        return -1;
    }
}

bool Tfrm_YKYJJMSEEdit::DoSave() {
    try {
        // Closes an open cell editor first, so that the checks work on the text just typed.
        VSTEdit->EndEdit();
        if (CheckSave() != 0) return false;
        if (manager_->SaveObject(copy_.get(), 0) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::ShowResultMessage(windowTitle().toStdString(), error.get(), "关闭");
            return false;
        }
        // The view's row takes over the values only after the manager has saved them, so a refused
        // save does not alter it. The refresh callback comes after this and finds the new values.
        if (source_) source_->Assign(copy_.get());
        dirty_ = false;
        support::ShowInfo("保存成功。");
        if (changed_) changed_();
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", sje::tagged("DoSave"), e);
        return false;
    }
}

void Tfrm_YKYJJMSEEdit::btnSaveClick() {
    DoSave();
    // Needed after a refused save too: CheckSave may have dropped untouched lines, and the grid
    // would still have nodes for them.
    RefreshRows();
}

// Loads the next or previous row into the open dialog. Unsaved changes are asked about before the
// grid's focus moves, so cancelling or a failed save leaves both the editor and the grid where
// they are.
void Tfrm_YKYJJMSEEdit::MoveToRecord(bool forward) {
    if (dirty_) {
        const std::int32_t answer =
            GetUIService()->MessageDlg("提示消息", "您的数据尚未保存,是否保存?", "保存;不保存;取消");
        // Answers count the buttons from 1 in the order given: 1 saves, 2 goes on and drops the
        // changes, 3 stays.
        if (answer == 3) return;
        if (answer == 1 && !DoSave()) return;
    }
    if (!navigate_ || !grid_) return;
    bool atEnd = false, atStart = false;
    ComPtr<IInterface> row;
    navigate_(grid_, forward, atEnd, atStart, row);
    auto summary = row ? row.as<IQWT_JMSummary>() : ComPtr<IQWT_JMSummary>();
    // Without a focused row that is a summary, the editor keeps the record it has.
    if (!summary) return;
    source_ = summary;
    manager_->NewJMSummary(copy_);
    copy_->Assign(summary.get());
    btnBtnPrev->setEnabled(!atStart);
    btnBtnNext->setEnabled(!atEnd);
    ShowHeaderValues();
    RefreshRows();
    // Reset last, once the new record has replaced the copy, so the next move asks only about
    // changes made to this record.
    dirty_ = false;
}

// Shows the editor modally and returns false on every path, so the result says nothing about a
// save; the changed callback reports that.
bool ShowJMSEEdit(IQWT_JMSummary* row, grid::TVSTTree* grid, bool editable, sched::TScheduleRefresh changed,
                  bool atEnd, bool atStart, sched::TScheduleNavigate navigate) {
    // One dialog serves all calls. It has no parent to delete it, and if it is destroyed the
    // QPointer turns null and the next call makes a new one.
    static QPointer<Tfrm_YKYJJMSEEdit> dialog;
    TraceScope trace("ShowJMSEEdit");
    try {
        if (!dialog) dialog = new Tfrm_YKYJJMSEEdit(nullptr);
        dialog->Open(row, grid, editable, std::move(changed), atEnd, atStart, std::move(navigate));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowJMSEEdit", e);
    }
    return false;
}

}  // namespace qwt::wagetax::views
