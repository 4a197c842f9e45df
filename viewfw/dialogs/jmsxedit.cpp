// The relief line editor of every family's relief schedule.
#include "viewfw/dialogs/jmsxedit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/failurereport.h"
#include "viewfw/schedlist.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw::sched {

namespace jmsxedit_detail {

// Index of the "操作" column in the column list the constructor hands to InitScheduleGrid. Painting,
// the hand cursor and GridClick go by it, so a column inserted before it must move this number
// too.
constexpr int kOperate = 4;

QStringList dictLines(const std::string& text) {
    return q(text).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

// The first and last day of the income month "yyyyMM" as "yyyy-MM-dd".
void monthPeriod(const std::string& sdyf, std::string& first, std::string& last) {
    // The last day is found by stepping one day back from the start of the next month, which needs
    // no table of month lengths: "202402" gives 2024-02-01 and 2024-02-29.
    const TDateTime start(GetBaseFuncs()->MonthTextToDate(sdyf));
    first = formatDateTime("yyyy-mm-dd", start);
    last = formatDateTime("yyyy-mm-dd", TDateTime(incMonth(start, 1).value - 1));
}

// Published property texts of two records, compared ignoring case.
bool sameProperties(IBusinessObject* a, IBusinessObject* b) {
    // The counts are compared first, so that one index is good for both records. Values are
    // matched by position, and a change of letter case alone does not count as a difference.
    const int count = a->GetPropCount();
    if (count != b->GetPropCount()) return false;
    for (int i = 0; i < count; ++i) {
        std::string x, y;
        a->GetPropValue(i, x);
        b->GetPropValue(i, y);
        if (!sameText(x, y)) return false;
    }
    return true;
}

}  // namespace jmsxedit_detail

namespace je = jmsxedit_detail;

// Builds the dialog around one reusable working copy: the grid callbacks read and write copy_,
// ShowSummary refills it for the summary at index_, and DoSave hands it to the family. The
// parameter family is moved from in the initializer list, so the body must use family_.
TJMSXEditBase::TJMSXEditBase(std::shared_ptr<TJMSXFamily> family, int mode, IQWT_JMSummarys* list, int index,
                             std::function<void()> callback, QWidget* parent)
    : Tfrm_CustomedDlg(parent), mode_(mode), family_(std::move(family)), list_(list), callback_(std::move(callback)),
      index_(index) {
    if (!family_ || !family_->Ready() || !list_)
        throw std::runtime_error(family_ ? family_->Text().ManagerFailure : std::string("创建减免信息管理接口失败！"));
    setObjectName(q(family_->Text().EditorName));
    ModuleCode = family_->Text().EditorModule;
    dict_ = GetJMXXYHCodeDict();
    copy_ = family_->NewSummary();
    std::string sdyf;
    // Asked once and kept while the dialog lives. A declared month turns off grid editing, the
    // blank first line and saving, while paging still works.
    declared_ = family_->Month(sdyf);
    const QString title = declared_ ? QStringLiteral("减免事项附表查看") : QStringLiteral("减免事项附表填写");
    setWindowTitle(title);
    lblSysTitle->setText(title);
    resize(820, 520);

    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(20, 10, 20, 0);
    auto* header = new QGridLayout;
    lblXM = AddHeaderValue(ClientArea(), header, 0, 0, "姓名：", "lblXM");
    lblZZLX = AddHeaderValue(ClientArea(), header, 0, 2, "证件类型：", "lblZZLX");
    lblZZHM = AddHeaderValue(ClientArea(), header, 0, 4, "证件号码：", "lblZZHM");
    lblSDXM = AddHeaderValue(ClientArea(), header, 1, 0, "所得项目：", "lblSDXM");
    const std::string modeName = mode_ == 1 ? "免税收入" : "减免税额";
    lblZJE = new QLabel(q(Format("总%s：  ", modeName)), ClientArea());
    header->addWidget(lblZJE, 1, 2, Qt::AlignRight);
    lblZJEValue = NewViewLabel(ClientArea(), "lblZJEValue", {});
    header->addWidget(lblZJEValue, 1, 3);
    area->addLayout(header);


    VSTEdit = new grid::TVSTTree(ClientArea());
    VSTEdit->setObjectName(QStringLiteral("VSTEdit"));
    // The column order is a contract: CellText, ComboItems and EndCellEdit take 1 as the item, 2
    // as the nature and 3 as the amount, and the captions of the first two and the amount follow
    // mode_.
    InitScheduleGrid(VSTEdit, {GridColumn(QStringLiteral("序号"), 50),
                                              GridColumn(mode_ == 1 ? QStringLiteral("免税事项") : QStringLiteral("减免事项"), 220),
                                              GridColumn(mode_ == 1 ? QStringLiteral("免税性质") : QStringLiteral("减免性质"), 220),
                                              GridColumn(q(modeName), 120, true), GridColumn(QStringLiteral("操作"), 110)});
    VSTEdit->setSelectionMode(QAbstractItemView::SingleSelection);
    VSTEdit->SetDefaultNodeHeight(30);
    VSTEdit->SetEditable(!declared_);
    area->addWidget(VSTEdit, 1);
    // The nodes hold no data of their own. Texts are fetched from copy_ by row index when the grid
    // asks, so a changed cell needs a repaint and no rebuild of the rows.
    VSTEdit->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        text = node ? CellText(node->Index(), column) : QString();
    };
    VSTEdit->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        if (column == je::kOperate) text.TextColor = kit::ToQColor(16024898);
    };
    VSTEdit->OnEditing = [this](grid::TVSTNode*, int column, bool& allowed) {
        allowed = !declared_ && column >= 1 && column <= 3;
    };
    VSTEdit->OnCreateEditor = [this](grid::TVSTNode* node, int column, std::shared_ptr<kit::IVTEditLink>& link) {
        if (declared_ || !node || node->Index() >= LineCount()) return;
        if (column == 1 || column == 2) {
            // The lambda keeps the line number and not the node, because RefreshRows clears the
            // nodes. The entries are asked for through ComboItems, so the natures offered follow
            // the item the line has at that moment.
            const int line = node->Index();
            link = NewListEditLink([this, line](int col, int& selected) { return ComboItems(line, col, selected); });
        } else if (column == 3) {
            link = std::make_shared<kit::TPropertyEditLink>(kit::ekAmount);
        }
    };
    VSTEdit->OnNewText = [this](grid::TVSTNode* node, int column, const QString& text) {
        if (node) EndCellEdit(node->Index(), column, text);
    };
    VSTEdit->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTEdit->HitTest(e->position().toPoint(), &column);
        VSTEdit->viewport()->setCursor(node && column == je::kOperate ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    VSTEdit->OnClick = [this] { GridClick(); };
    // The relief items' and natures' names are often wider than their columns.
    VSTEdit->HintCutText([](grid::TVSTNode*, int column) { return column == 1 || column == 2; });

    btnPrev = NewDialogButton(pnl_Bottom, "上一条", {80, 32});
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnNext = NewDialogButton(pnl_Bottom, "下一条", {80, 32});
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnSave = NewDialogButton(pnl_Bottom, "保存", {80, 32});
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnBack = NewDialogButton(pnl_Bottom, "关闭", {80, 32}, kit::TModalButtonKind::mbkCancel);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    for (auto* b : {btnPrev, btnNext, btnSave, btnBack}) bottom->addWidget(b);
    connect(btnPrev, &kit::TQWTSpeedButton::clicked, this, [this] { Page(-1); });
    connect(btnNext, &kit::TQWTSpeedButton::clicked, this, [this] { Page(1); });
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, [this] { SaveClick(); });
    // Closing goes through closeEvent, so this button asks about unsaved changes just as closing
    // the window does.
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { close(); });
    ShowSummary();
}

TJMSXEditBase::~TJMSXEditBase() {
    // Qt would delete this child only in the base class destructor, when copy_ has already been
    // released. Deleting it here also takes it off the parent's child list, so it is not deleted
    // twice.
    delete VSTEdit;  // it reads the working copy while it goes
}

// A summary without a line collection counts as having no lines, which lets the callers use the
// result as a bound without a check of their own.
int TJMSXEditBase::LineCount() const {
    ComPtr<IQWT_JMItems> lines;
    copy_->GetJMItems(lines);
    return lines ? lines->GetCount() : 0;
}

ComPtr<IQWT_JMItem> TJMSXEditBase::LineAt(int index) const {
    ComPtr<IQWT_JMItems> lines;
    ComPtr<IQWT_JMItem> line;
    copy_->GetJMItems(lines);
    if (lines) lines->GetItem(index, line);
    return line;
}

// Loads the summary at index_ into the dialog, at the start and after each paging step. Edits then
// go to copy_, and source_ stays as the state Differs compares against until DoSave brings it up
// to date.
void TJMSXEditBase::ShowSummary() {
    const int count = list_->GetCount();
    // Brings the index into range: with three summaries 5 becomes 2 and -1 becomes 0. An empty
    // list gives 0 as well, since the outer max wins over count - 1.
    index_ = std::max(0, std::min(index_, count - 1));
    // Cleared first, so that a list that yields nothing leaves source_ null and the return below
    // is taken instead of working on the previous summary.
    source_.reset();
    list_->GetItem(index_, source_);
    if (!source_) return;
    copy_->Assign(source_.get());
    ComPtr<INsrItem> payee;
    copy_->GetNsrItem(payee);
    std::string v;
    if (payee) {
        PayeeColumnText(payee.get(), 1, v);
        lblXM->setText(q(v));
        PayeeColumnText(payee.get(), 2, v);
        lblZZLX->setText(q(v));
        PayeeColumnText(payee.get(), 3, v);
        lblZZHM->setText(q(v));
    }
    lblZJEValue->setText(q(AmountText(copy_->GetJMJE())));
    std::string sdxm, name;
    copy_->GetSDXM(sdxm);
    if (auto items = GetSDXMCodeDict()) items->GetNameByCode(sdxm, name);
    lblSDXM->setText(q(name));
    // The link that adds a line is drawn in the last row, so a grid without rows would offer no
    // way to start. An editable summary with no lines therefore gets a blank one.
    if (LineCount() == 0 && !declared_) AddLine(false);
    RefreshRows();
    modified_ = false;
    // The first summary has no previous one and the last no next one: of three, index 0 enables
    // only btnNext, index 1 both and index 2 only btnPrev. A single summary enables neither.
    btnPrev->setEnabled(index_ > 0 && count > 1);
    btnNext->setEnabled(index_ < count - 1 && count > 1);
    btnSave->setEnabled(!declared_);
}

// Rebuilds the rows from the line count after a load, an insert or a delete. Clearing first
// matters because row numbers and the last row's extra link shift when the count changes.
void TJMSXEditBase::RefreshRows() {
    VSTEdit->BeginUpdate();
    VSTEdit->Clear();
    VSTEdit->SetRootNodeCount(LineCount());
    VSTEdit->EndUpdate();
}

std::string TJMSXEditBase::NatureName(IQWT_JMItem* line) const {
    std::string sdxm, jmsx, jmxz, name;
    copy_->GetSDXM(sdxm);
    line->GetJMSX(jmsx);
    line->GetJMXZ(jmxz);
    // A nature's name is looked up by mode, income item, relief item and nature code together, so
    // the code alone is not enough. A line with no nature yet gives an empty name.
    if (dict_ && !jmxz.empty()) dict_->GetYHJMXZMCByDM(mode_, sdxm, jmsx, jmxz, name);
    return name;
}

QString TJMSXEditBase::CellText(int index, int column) const {
    ComPtr<IQWT_JMItem> line = LineAt(index);
    if (!line) return {};
    std::string value;
    switch (column) {
        case 0: return QString::number(index + 1);
        case 1: {
            std::string code;
            line->GetJMSX(code);
            if (dict_ && !code.empty()) dict_->GetYHJMSXMCByDM(code, value);
            break;
        }
        case 2: value = NatureName(line.get()); break;
        case 3: value = AmountText(line->GetJMJE()); break;
        default:
            // The last row carries both links and the others just the delete link. GridClick
            // repeats this same test to decide what a click means, so the two must change
            // together.
            value = declared_ ? "--" : (index == LineCount() - 1 ? "增加  删除" : "删除");
            break;
    }
    return q(value);
}

// Builds the entries of a drop-down: relief items for column 1, otherwise the natures of the
// line's current item, in both cases for the period of the summary's income month. Without a line
// or a dictionary the list is empty.
QStringList TJMSXEditBase::ComboItems(int index, int column, int& selected) const {
    selected = 0;
    ComPtr<IQWT_JMItem> line = LineAt(index);
    if (!line || !dict_) return {};
    std::string first, last, sdxm, jmsx, sdyf, names;
    copy_->GetSDYF(sdyf);
    je::monthPeriod(sdyf, first, last);
    copy_->GetSDXM(sdxm);
    line->GetJMSX(jmsx);
    if (column == 1) dict_->GetQJJMSXMCText(mode_, sdxm, first, last, names);
    else dict_->GetQJJMXZMCText(mode_, sdxm, jmsx, first, last, names);
    QStringList items = je::dictLines(MakeSelectPromptText(names));
    const QString current = CellText(index, column);
    // An empty cell, or a name the period's list does not hold, selects entry 0. A name found at
    // position 3 selects 3.
    const int at = current.isEmpty() ? -1 : items.indexOf(current);
    selected = at < 0 ? 0 : at;
    return items;
}

void TJMSXEditBase::EndCellEdit(int index, int column, const QString& text) {
    ComPtr<IQWT_JMItem> line = LineAt(index);
    if (!line) return;
    std::string sdxm, jmsx, code;
    copy_->GetSDXM(sdxm);
    line->GetJMSX(jmsx);
    const std::string chosen = text.toStdString();
    if (column == 1) {
        // An empty text or the prompt entry leaves code empty, so choosing the prompt takes the
        // item off the line again.
        if (dict_ && !chosen.empty() && MakeSelectPromptText("") != chosen) dict_->GetYHJMSXDMByMC(chosen, code);
        // The natures offered depend on the item, so a new item clears the old nature. Picking the
        // same item again leaves the nature as it was.
        if (code != jmsx) {
            line->SetJMSX(code);
            line->SetJMXZ("");
        }
    } else if (column == 2) {
        if (dict_ && !chosen.empty()) dict_->GetYHYXJMXZDMByMC(mode_, sdxm, jmsx, chosen, code);
        line->SetJMXZ(code);
    } else if (column == 3) {
        // Thousands commas are removed before parsing, so "1,234.50" is read as 1234.50. A text
        // that does not parse stores a default Currency.
        const auto amount = Currency::parse(text.trimmed().remove(QLatin1Char(',')).toStdString());
        line->SetJMJE(amount ? *amount : Currency());
    }
    modified_ = true;
    VSTEdit->viewport()->update();
}

// Appends a line that takes its payee, month, JMFS and income item from the working copy, so it
// belongs to the same summary. Relief item, nature and amount stay as NewItem made them, for the
// user to fill in.
void TJMSXEditBase::AddLine(bool markModified) {
    ComPtr<IQWT_JMItem> line = family_->NewItem();
    std::string v;
    line->SetKJYWRID(copy_->GetKJYWRID());
    ComPtr<INsrItem> payee;
    copy_->GetNsrItem(payee);
    line->SetNsrItem(payee.get());
    copy_->GetNSRID(v);
    line->SetNSRID(v);
    copy_->GetSDYF(v);
    line->SetSDYF(v);
    line->SetJMFS(copy_->GetJMFS());
    copy_->GetSDXM(v);
    line->SetSDXM(v);
    ComPtr<IQWT_JMItems> lines;
    copy_->GetJMItems(lines);
    lines->Add(line.get());
    // Comes after the Add, since the row count is read from the collection.
    RefreshRows();
    if (markModified) modified_ = true;
}

void TJMSXEditBase::DeleteLine(int index) {
    if (index < 0 || index >= LineCount()) return;
    // The question uses the heading of column 1, so it follows the mode: index 1 in mode 1 asks
    // about "第2条免税事项".
    const std::string caption = VSTEdit->Model()->Columns()[1].Text.toStdString();
    if (!GetUIService()->Confirm(Format("确认要删除第%d条%s吗？", index + 1, caption), 0)) return;
    ComPtr<IQWT_JMItems> lines;
    copy_->GetJMItems(lines);
    lines->Delete(index);
    RefreshRows();
    modified_ = true;
}

void TJMSXEditBase::GridClick() {
    if (declared_) return;
    grid::TVSTNode* node = VSTEdit->FocusedNode();
    const int column = VSTEdit->FocusedColumn();
    if (!node) return;
    // One click on a value cell opens its editor, with no double click needed.
    if (column >= 1 && column <= 3) {
        VSTEdit->EditNode(node, column);
        return;
    }
    if (column != je::kOperate) return;
    const int index = node->Index();
    if (index == LineCount() - 1) {
        // "增加  删除": the left half of the cell adds a line, the right half deletes this one.
        const QRect cell = VSTEdit->CellRect(node, column);
        // OnClick carries no position, so the cursor is mapped into the viewport. For a cell 110
        // wide starting at 600 the border lies at 655: x below that adds a line, the rest deletes.
        const QPoint at = VSTEdit->viewport()->mapFromGlobal(QCursor::pos());
        if (at.x() < cell.left() + cell.width() / 2) AddLine();
        else DeleteLine(index);
    } else {
        DeleteLine(index);
    }
}

// Compares the contents of source_ and copy_ and ignores modified_, so a value changed and then
// changed back is no difference. Without a loaded source there is nothing to compare and the
// answer is false.
bool TJMSXEditBase::Differs() const {
    if (!source_) return false;
    if (!je::sameProperties(source_.get(), copy_.get())) return true;
    ComPtr<INsrItem> a, b;
    source_->GetNsrItem(a);
    copy_->GetNsrItem(b);
    // The payee is compared by object identity, while the summary and its lines are compared by
    // their property texts, line by line in order.
    if (a.get() != b.get()) return true;
    ComPtr<IQWT_JMItems> x, y;
    source_->GetJMItems(x);
    copy_->GetJMItems(y);
    if (!x || !y || x->GetCount() != y->GetCount()) return true;
    for (int i = 0; i < x->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> l, r;
        x->GetItem(i, l);
        y->GetItem(i, r);
        if (!l || !r || !je::sameProperties(l.get(), r.get())) return true;
    }
    return false;
}

// Verifies first, so a summary the family's check turns down does not reach Save. Either failure
// shows the manager's message and returns false with copy_ and modified_ untouched, which keeps
// the user on the same summary with the edits in place.
bool TJMSXEditBase::DoSave() {
    if (family_->Verify(copy_.get()) == -1) {
        ComPtr<IErrorInfo> error;
        family_->GetError(error);
        ShowResultMessage("校验失败", error.get(), "关闭");
        return false;
    }
    if (family_->Save(copy_.get()) == -1) {
        ComPtr<IErrorInfo> error;
        family_->GetError(error);
        ShowResultMessage("保存失败", error.get(), "关闭");
        return false;
    }
    saved_ = true;
    // Brings source_ level with the saved copy before the callback runs, so Differs answers false
    // and a following page step or close does not ask again.
    source_->Assign(copy_.get());
    if (callback_) callback_();
    modified_ = false;
    GetUIService()->ShowInfo("保存成功。", 0);
    return true;
}

bool TJMSXEditBase::SaveClick() {
    TraceScope trace("TfrmJMSXEdit.btnSaveClick");
    if (declared_) return false;
    try {
        // Ends the open cell editor before the test below, so that a value it hands to EndCellEdit
        // still counts for this save.
        VSTEdit->EndEdit();
        // An untouched summary is also saved when its two amounts disagree. Otherwise nothing is
        // written and the user just gets the success message.
        if (modified_ || copy_->GetMXJMJE() != copy_->GetJMJE()) return DoSave();
        GetUIService()->ShowInfo("保存成功", 0);
        return true;
    } catch (const std::exception& e) {
        // The click arrives through a Qt signal, and an exception must not travel through Qt's
        // event handling. It is reported here and becomes a plain false.
        ReportActionFailure("保存", "[TfrmJMSXEdit.btnSaveClick]", e);
        return false;
    }
}

bool TJMSXEditBase::AskSave() {
    if (!declared_) VSTEdit->EndEdit();
    if (!Differs()) return true;
    const int answer = GetUIService()->MessageDlg("提示消息", "您的数据尚未保存,是否保存？", "保存;不保存;取消");
    // The answers follow the order of the button texts: 1 saves, 2 drops the edits, and everything
    // else keeps the dialog where it is. A failed save also stops the paging or closing.
    if (answer == 1) return DoSave();
    if (answer == 2) {
        // The edits stay in copy_ at this point. They vanish when ShowSummary assigns the next
        // source over them or when the dialog goes.
        modified_ = false;
        return true;
    }
    return false;
}

void TJMSXEditBase::Page(int step) {
    if (!AskSave()) return;
    // ShowSummary clamps the result, so a step past either end shows the first or last summary
    // again.
    index_ += step;
    ShowSummary();
}

void TJMSXEditBase::closeEvent(QCloseEvent* e) {
    if (!closingChecked_ && !AskSave()) {
        e->ignore();
        return;
    }
    // Remembers that the question has been settled, so a further close event does not ask a second
    // time.
    closingChecked_ = true;
    Tfrm_CustomedDlg::closeEvent(e);
}

void ShowJMSXEdit(std::shared_ptr<TJMSXFamily> family, int mode, IQWT_JMSummarys* list, int& index,
                  std::function<void()> callback, bool& saved) {
    TraceScope trace("ShowJMSXEdit");
    // The constructor can throw when the family or the list is missing. The exception passes to
    // the caller, with index and saved still unchanged.
    TJMSXEditBase dialog(std::move(family), mode, list, index, std::move(callback));
    dialog.ShowModal();
    index = dialog.Index();
    if (dialog.Saved()) saved = true;
}

}  // namespace qwt::viewfw::sched
