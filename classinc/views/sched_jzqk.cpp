// The donation schedule views of classified income.
#include "classinc/views/sched_jzqk.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "classinc/views/ciaccess.h"
#include "classinc/views/viewentry.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/schedlist.h"
#include "viewfw/viewservices.h"

namespace qwt::classinc::views {

namespace jzqk_detail {

using viewfw::sched::q;
// Lets the clerk search the month's donation summaries, fill in the rows of one, and clear those
// the manager reports as orphans. The list starts the manager for the month one timer tick after
// it is shown, fills rows_ by Search and passes a clicked summary to the editor. The editor
// changes its own copy, working_, and copies it back to the summary only after a successful save;
// OnBack then tells the list whether to search again. Orphans are shown in a modal dialog after
// the first search. A manager result other than 0 is a failure, and its error is fetched from the
// manager.
const QString kChoose = QStringLiteral("－请选择－");
constexpr const char* kManagerFailure = "创建捐赠信息管理接口失败！";

// Prop is the key by which the cell handlers know a column; Caption, Width and Amount go to the
// grid header.
struct EditColumn {
    const char* Prop;
    const char* Caption;
    int Width;
    bool Amount;
};
// The position in this table is the grid's column number. XH and CZ are worked out by CellText and
// not stored; the other six are fields of a donation row. A new Prop needs a branch in both
// CellText and StoreCell.
constexpr EditColumn kEditColumns[] = {
    {"XH", "序号", 50, false},           {"CZ", "操作", 110, false},
    {"JZLX", "捐赠类型", 220, false},     {"XMMC", "捐赠项目名称", 150, false},
    {"SJZDWMC", "受赠单位名称", 160, false}, {"SJZDWKJYWRBM", "受赠单位纳税人识别号", 180, false},
    {"JZPZH", "捐赠凭证号", 130, false},   {"JZJE", "捐赠金额", 110, true},
};

// Throws instead of returning null, so callers need no test. The timer and button handlers catch
// and report it; the two constructors that call it let it pass to whoever creates the view.
ComPtr<IQWT_FLSD_JZXXManager> needManager() {
    auto manager = GetFLSDJZXXManager();
    if (!manager) throw std::runtime_error(kManagerFailure);
    return manager;
}

// To be called straight after the failed call, before another manager call can replace the error.
void showManagerError(IQWT_FLSD_JZXXManager* manager) {
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    ShowErrorInfo(error.get());
}

// Column 0 is the staff number, 1 the name, 2 the certificate type and 3 its number. A missing
// payee gives an empty text.
std::string payeeText(INsrItem* payee, int column) {
    std::string value;
    if (payee) viewfw::sched::PayeeColumnText(payee, column, value);
    return value;
}

// The donation-method dictionary's code of a name ("限额扣除", "全额扣除", "混合"); -1 when none.
std::int32_t methodCode(const char* name) {
    std::string code;
    if (auto dict = viewfw::GetYXLZJZECodeDict()) dict->GetCodeByName(name, code);
    long long value = -1;
    return tryParseInt(code, value) ? static_cast<std::int32_t>(value) : -1;
}

// Empty when there is no dictionary or it leaves the name unset, as JZLXText expects for an
// unknown code.
std::string methodName(std::int32_t code) {
    std::string name;
    if (auto dict = viewfw::GetYXLZJZECodeDict()) dict->GetNameByCode(std::to_string(code), name);
    return name;
}

}  // namespace jzqk_detail

namespace jz = jzqk_detail;
using viewfw::sched::q;

// ---- the editor frame ---------------------------------------------------------------------------

Tfra_JZQKEdit::Tfra_JZQKEdit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Tfra_JZQKEdit"));
    manager_ = jz::needManager();
    // The working copy exists from here on, so the grid callbacks can read it before the first
    // ShowSummary.
    manager_->NewJZXXSummery(working_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* tools = new QHBoxLayout;
    tools->addStretch(1);
    btnSave = viewfw::sched::NewViewButton(this, "btnSave", "保存");
    btnBack = viewfw::sched::NewViewButton(this, "btnBack", "返回");
    tools->addWidget(btnSave);
    tools->addWidget(btnBack);
    layout->addLayout(tools);

    gpInfo = new QWidget(this);
    gpInfo->setObjectName(QStringLiteral("gpInfo"));
    auto* info = new QGridLayout(gpInfo);
    pnlXM = viewfw::sched::AddHeaderValue(gpInfo, info, 0, 0, "姓名", "pnlXM");
    pnlZZLX = viewfw::sched::AddHeaderValue(gpInfo, info, 0, 2, "证件类型", "pnlZZLX");
    pnlZZHM = viewfw::sched::AddHeaderValue(gpInfo, info, 0, 4, "证件号码", "pnlZZHM");
    pnlJZLX = viewfw::sched::AddHeaderValue(gpInfo, info, 1, 0, "捐赠类型", "pnlJZLX");
    pnlSJJZE = viewfw::sched::AddHeaderValue(gpInfo, info, 1, 2, "实际捐赠额", "pnlSJJZE");
    pnlYXKCDJZE = viewfw::sched::AddHeaderValue(gpInfo, info, 1, 4, "允许扣除的捐赠额", "pnlYXKCDJZE");
    layout->addWidget(gpInfo);

    Grid = new grid::TVSTTree(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    std::vector<grid::TVSTHeaderColumn> columns;
    for (const auto& c : jz::kEditColumns)
        columns.push_back(viewfw::sched::GridColumn(QString::fromUtf8(c.Caption), c.Width, c.Amount));
    viewfw::sched::InitScheduleGrid(Grid, std::move(columns));
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->SetDefaultNodeHeight(30);
    Grid->SetEditable(true);
    Grid->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        text = node ? CellText(node->Index(), column) : QString();
    };
    // Only a CZ cell that offers something to click gets the link colour; the "--" of a read-only
    // summary keeps the normal one.
    Grid->OnPaintText = [this](grid::TVSTNode* node, int column, grid::TVSTPaintText& text) {
        if (!node || column != ColumnOf("CZ")) return;
        const QString op = OperationText(node->Index());
        if (!op.isEmpty() && op != QStringLiteral("--")) text.TextColor = kit::ToQColor(16024898);
    };
    Grid->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = Grid->HitTest(e->position().toPoint(), &column);
        const bool hand = editable_ && node && column == ColumnOf("CZ");
        Grid->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    // The callback brings no mouse position, so it is read from the cursor and turned into
    // viewport coordinates, which PickOperation compares with the header sections.
    Grid->OnClick = [this] {
        grid::TVSTNode* node = Grid->FocusedNode();
        if (node) CellClick(node->Index(), Grid->FocusedColumn(), Grid->viewport()->mapFromGlobal(QCursor::pos()).x());
    };
    Grid->OnEditing = [this](grid::TVSTNode* node, int column, bool& allowed) {
        allowed = node && CanEditCell(node->Index(), column);
    };
    // Leaving link unset means that no editor of ours is supplied for the cell. The kind of editor
    // follows the column: a list for the type, an amount field for JZJE, plain text for the rest.
    Grid->OnCreateEditor = [this](grid::TVSTNode* node, int column, std::shared_ptr<kit::IVTEditLink>& link) {
        if (!node || !CanEditCell(node->Index(), column)) return;
        const std::string prop = PropOf(column);
        if (prop == "JZLX") {
            const QString current = CellText(node->Index(), column);
            // The names come from the dictionary because CellText shows the same names and
            // StoreCell compares the chosen text with them.
            QStringList names{jz::kChoose, q(jz::methodName(jz::methodCode("全额扣除"))),
                              q(jz::methodName(jz::methodCode("限额扣除")))};
            link = viewfw::sched::NewListEditLink([names, current](int, int& selected) {
                // A text outside the list selects entry 0. A new row of a mixed summary carries
                // the mixed code, whose name is not offered here: indexOf gives -1, max makes it
                // 0, and the clerk sees the prompt to choose.
                selected = std::max<int>(0, static_cast<int>(names.indexOf(current)));
                return names;
            });
        } else if (prop == "JZJE") {
            link = std::make_shared<kit::TPropertyEditLink>(kit::ekAmount);
        } else {
            link = std::make_shared<kit::TPropertyEditLink>(kit::ekText);
        }
    };
    Grid->OnNewText = [this](grid::TVSTNode* node, int column, const QString& text) {
        if (node) StoreCell(node->Index(), column, text);
    };
    // Names and numbers typed in by the clerk may be wider than their column.
    Grid->HintCutText([this](grid::TVSTNode*, int column) {
        const std::string prop = PropOf(column);
        return prop == "XMMC" || prop == "SJZDWMC" || prop == "SJZDWKJYWRBM" || prop == "JZPZH";
    });
    layout->addWidget(Grid, 1);

    // The header is as wide as the grid's columns.
    int width = 0;
    // With the present table the sum is 50+110+220+150+160+180+130+110 = 1110.
    for (const auto& c : jz::kEditColumns) width += c.Width;
    gpInfo->setMaximumWidth(width);

    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &Tfra_JZQKEdit::btnSaveClick);
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, &Tfra_JZQKEdit::btnBackClick);
}

Tfra_JZQKEdit::~Tfra_JZQKEdit() {
    delete Grid;  // it reads the working copy while it goes
}

// An unknown name gives -1, which no real column equals.
int Tfra_JZQKEdit::ColumnOf(const char* prop) const {
    for (int i = 0; i < static_cast<int>(std::size(jz::kEditColumns)); ++i)
        if (std::string(jz::kEditColumns[i].Prop) == prop) return i;
    return -1;
}

// A column outside the table gives an empty name, which CanEditCell and StoreCell both refuse.
std::string Tfra_JZQKEdit::PropOf(int column) const {
    return column >= 0 && column < static_cast<int>(std::size(jz::kEditColumns)) ? jz::kEditColumns[column].Prop
                                                                                : std::string();
}

// Looked up by name at each call, so no code number is fixed here; -1 when the dictionary has no
// such name.
std::int32_t Tfra_JZQKEdit::MixedCode() const { return jz::methodCode("混合"); }

// Gives the wording for the header, which differs from the dictionary name shown in the grid
// cells.
std::string Tfra_JZQKEdit::JZLXText(std::int32_t code) {
    const std::string name = jz::methodName(code);
    // A code without a name must leave here: methodCode answers -1 for a failed lookup, and a code
    // of -1 would otherwise match it below.
    if (name.empty()) return {};
    if (code == jz::methodCode("混合")) return "全额+限额";
    if (code == jz::methodCode("全额扣除")) return "全额扣除的教育和公益事业捐赠";
    if (code == jz::methodCode("限额扣除")) return "限额扣除的教育和公益事业捐赠";
    return {};
}

// Sets only the flag and the save button and redraws nothing, so it has to be called before
// ShowSummary, whose ShowRows reads the flag.
void Tfra_JZQKEdit::SetEditable(bool editable) {
    editable_ = editable;
    btnSave->setEnabled(editable);
}

int Tfra_JZQKEdit::RowCount() const {
    ComPtr<IQWT_FLSD_JZXXItems> rows;
    working_->GetJZXXItems(rows);
    return rows ? rows->GetCount() : 0;
}

// Null when the working copy has no row list; the callers test for it.
ComPtr<IQWT_FLSD_JZXXItem> Tfra_JZQKEdit::RowAt(int row) const {
    ComPtr<IQWT_FLSD_JZXXItems> rows;
    ComPtr<IQWT_FLSD_JZXXItem> item;
    working_->GetJZXXItems(rows);
    if (rows) rows->GetJZXXItem(row, item);
    return item;
}

// Starts a visit to one summary. A null summary leaves the former contents on screen, and
// btnSaveClick then does nothing because source_ is empty.
void Tfra_JZQKEdit::ShowSummary(IQWT_FLSD_JZXXSummery* summary) {
    source_ = summary;
    if (!source_) return;
    // Edits go to this copy, so leaving without saving keeps the list's summary as it was. The
    // next visit overwrites whatever was left here.
    working_->Assign(source_.get());
    modified_ = false;
    savedHere_ = false;
    ComPtr<INsrItem> payee;
    working_->GetNsrItem(payee);
    pnlXM->setText(q(jz::payeeText(payee.get(), 1)));
    pnlZZLX->setText(q(jz::payeeText(payee.get(), 2)));
    pnlZZHM->setText(q(jz::payeeText(payee.get(), 3)));
    pnlJZLX->setText(q(JZLXText(working_->GetJZLX())));
    // The header amounts are read once per visit and do not follow amounts typed into the rows.
    pnlSJJZE->setText(q(FormatMoney(working_->GetSJJZJEHZ())));
    pnlYXKCDJZE->setText(q(FormatMoney(working_->GetZYKCJZEHZ())));
    btnSave->setEnabled(editable_);
    ShowRows();
}

// Takes payee, identifiers, month and donation type from the summary, so the clerk fills in only
// the donation itself. The row is not yet in the list; the caller adds it.
ComPtr<IQWT_FLSD_JZXXItem> Tfra_JZQKEdit::NewRow() const {
    ComPtr<IQWT_FLSD_JZXXItem> item;
    manager_->NewJZXXItem(item);
    item->SetKJYWRID(working_->GetKJYWRID());
    ComPtr<INsrItem> payee;
    working_->GetNsrItem(payee);
    item->SetNsrItem(payee.get());
    std::string v;
    working_->GetNSRID(v);
    item->SetNSRID(v);
    item->SetJZLX(working_->GetJZLX());
    working_->GetSDYF(v);
    item->SetSDYF(v);
    item->SetJZJE(Currency());
    return item;
}

// Rebuilds the grid from the working copy. Needed after rows are added or removed, because the
// grid knows rows only by their index.
void Tfra_JZQKEdit::ShowRows() {
    // An editable summary gets one blank row, since the add operation sits on the last row and
    // could not be reached in an empty grid. It does not set modified_, so opening and leaving
    // raises no question.
    if (RowCount() == 0 && editable_) {
        ComPtr<IQWT_FLSD_JZXXItems> rows;
        working_->GetJZXXItems(rows);
        if (rows) rows->Add(NewRow().get());
    }
    Grid->BeginUpdate();
    Grid->Clear();
    Grid->SetRootNodeCount(RowCount());
    Grid->EndUpdate();
}

// Only the last row offers to add: of three rows, rows 0 and 1 show delete alone and row 2 shows
// both. PickOperation relies on the two blanks between the words.
QString Tfra_JZQKEdit::OperationText(int row) const {
    if (!editable_) return QStringLiteral("--");
    return row == RowCount() - 1 ? QStringLiteral("增加  删除") : QStringLiteral("删除");
}

// One word fills the whole cell; with two, the left half means the first and the right half the
// second.
QString Tfra_JZQKEdit::PickOperation(int x, const QString& text) const {
    const int separator = text.indexOf(QStringLiteral("  "));
    if (separator < 0) return text;
    const int column = ColumnOf("CZ");
    const int left = Grid->header()->sectionViewportPosition(column);
    const int width = Grid->header()->sectionSize(column);
    // With CZ starting at 50 and 110 wide, the middle is 105: a click at 80 adds, one at 130
    // deletes, and one at exactly 105 does neither.
    if (x > left && x < left + width / 2) return text.left(separator).trimmed();
    if (x > left + width / 2 && x < left + width) return text.mid(separator).trimmed();
    return {};
}

QString Tfra_JZQKEdit::CellText(int row, int column) const {
    auto item = RowAt(row);
    if (!item) return {};
    const std::string prop = PropOf(column);
    std::string v;
    // Numbered by position, so the rows close up after a deletion.
    if (prop == "XH") return QString::number(row + 1);
    if (prop == "CZ") return OperationText(row);
    if (prop == "JZLX") v = jz::methodName(item->GetJZLX());
    else if (prop == "XMMC") item->GetXMMC(v);
    else if (prop == "SJZDWMC") item->GetSJZDWMC(v);
    else if (prop == "SJZDWKJYWRBM") item->GetSJZDWKJYWRBM(v);
    else if (prop == "JZPZH") item->GetJZPZH(v);
    else if (prop == "JZJE") v = FormatMoney(item->GetJZJE());
    return q(v);
}

// The one rule for editing, asked by the click, by OnEditing and again when the editor is made.
bool Tfra_JZQKEdit::CanEditCell(int row, int column) const {
    if (!editable_ || row < 0 || row >= RowCount()) return false;
    const std::string prop = PropOf(column);
    if (prop.empty() || prop == "XH" || prop == "CZ") return false;
    // Rows of a pure summary share its type, as NewRow copies it; only a mixed summary lets each
    // row choose between full and limited.
    if (prop == "JZLX") return working_->GetJZLX() == MixedCode();
    return true;
}

// Puts an edited text into the working copy; nothing reaches the manager before Save.
void Tfra_JZQKEdit::StoreCell(int row, int column, const QString& text) {
    auto item = RowAt(row);
    if (!item) return;
    const std::string prop = PropOf(column);
    const std::string t = text.toStdString();
    if (prop == "JZLX") {
        std::int32_t code = kJZLXNone;
        if (text != jz::kChoose && !t.empty()) {
            // Besides the prompt, the list offers only the two method names, so a text that is not
            // the full-deduction name counts as the limited one.
            const std::int32_t found = t == jz::methodName(jz::methodCode("全额扣除")) ? jz::methodCode("全额扣除")
                                                                                     : jz::methodCode("限额扣除");
            code = found;
        }
        // Choosing the same type again must not wipe the recipient already entered.
        if (code != item->GetJZLX()) {
            item->SetJZLX(code);
            item->SetSJZDWMC("");  // the recipients of the two kinds differ
        }
    } else if (prop == "XMMC") {
        item->SetXMMC(t);
    } else if (prop == "SJZDWMC") {
        item->SetSJZDWMC(t);
    } else if (prop == "SJZDWKJYWRBM") {
        item->SetSJZDWKJYWRBM(t);
    } else if (prop == "JZPZH") {
        item->SetJZPZH(t);
    } else if (prop == "JZJE") {
        // Thousands separators are removed before parsing, so "1,234.50" is read as 1234.50. A
        // text that cannot be parsed is stored as zero.
        const auto amount = Currency::parse(text.trimmed().remove(QLatin1Char(',')).toStdString());
        item->SetJZJE(amount ? *amount : Currency());
    } else {
        return;
    }
    modified_ = true;
    // Repaints the whole viewport because a change of type also empties the recipient cell.
    Grid->viewport()->update();
}

// A read-only summary ignores clicks. Clicks on CZ run an operation and end here; other editable
// cells open their editor at once.
void Tfra_JZQKEdit::CellClick(int row, int column, int x) {
    if (!editable_ || row < 0 || row >= RowCount()) return;
    if (column == ColumnOf("CZ")) {
        const QString op = PickOperation(x, OperationText(row));
        if (op == QStringLiteral("增加")) AddRow();
        else if (op == QStringLiteral("删除")) DeleteRow(row);
        return;
    }
    if (CanEditCell(row, column)) Grid->EditNode(Grid->Model()->TopNode(row), column);
}

// NewRow appends at the end, so the add operation moves on to the new row when the grid is
// rebuilt.
void Tfra_JZQKEdit::AddRow() {
    ComPtr<IQWT_FLSD_JZXXItems> rows;
    working_->GetJZXXItems(rows);
    if (!rows) return;
    rows->Add(NewRow().get());
    ShowRows();
    modified_ = true;
}

// Removing the only row leaves a blank one, since ShowRows adds it again while the summary is
// editable.
void Tfra_JZQKEdit::DeleteRow(int row) {
    if (!GetUIService()->Confirm("确认删除？", 0)) return;
    ComPtr<IQWT_FLSD_JZXXItems> rows;
    working_->GetJZXXItems(rows);
    if (rows && row >= 0 && row < rows->GetCount()) rows->Delete(row);
    ShowRows();
    modified_ = true;
}

// Verifies before storing and shows the manager's error if either step fails; source_ is then
// unchanged and the clerk's input stays in working_. Clearing modified_ is left to the callers.
bool Tfra_JZQKEdit::Save() {
    if (manager_->VerifyJZXXSummary(working_.get()) != 0) {
        jz::showManagerError(manager_.get());
        return false;
    }
    if (manager_->SaveObject(working_.get(), "") != 0) {
        jz::showManagerError(manager_.get());
        return false;
    }
    // Brings the list's own summary up to date, but only once the manager has stored the data.
    source_->Assign(working_.get());
    // Stays true until the next ShowSummary: after saving, editing again and leaving without
    // saving, the list must still reload.
    savedHere_ = true;
    return true;
}

void Tfra_JZQKEdit::btnSaveClick() {
    TraceScope trace("Tfra_JZQKEdit.btnSaveClick");
    if (!editable_ || !source_) return;
    try {
        // Ends an open cell editor first, so that a text still being typed can reach StoreCell
        // before the copy is verified.
        Grid->EndEdit();
        if (!Save()) return;
        modified_ = false;
        GetUIService()->ShowInfo("保存成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", "[Tfra_JZQKEdit.btnSaveClick]", e);
    }
}

void Tfra_JZQKEdit::btnBackClick() {
    TraceScope trace("Tfra_JZQKEdit.btnBackClick");
    try {
        // Done before modified_ is tested, because ending the cell editor may be what sets it.
        Grid->EndEdit();
        if (editable_ && modified_) {
            // The buttons are counted from 1: 1 saves, 2 leaves without saving, and any other
            // answer keeps the editor open. A failed save also stays here, so that no input is
            // lost.
            const int answer = GetUIService()->MessageDlg("提示信息", "您的数据尚未保存，是否保存？", "保存;不保存;取消");
            if (answer == 1) {
                if (!Save()) return;
                modified_ = false;
            } else if (answer != 2) {
                return;
            }
        }
        // A save of this visit, with the button or just now, makes the list load again.
        if (OnBack) OnBack(savedHere_);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("返回", "[Tfra_JZQKEdit.btnBackClick]", e);
    }
}

// ---- the list -----------------------------------------------------------------------------------

Tfrm_QtfbJZQKFB::Tfrm_QtfbJZQKFB(QWidget* parent)
    : Tfrm_QtfbBase("捐赠情况附表",
                    {{"工号", "GH", 80, false},
                     {"姓名", "XM", 100, false},
                     {"证件类型", "ZZLX", 120, false},
                     {"证件号码", "ZZHM", 160, false},
                     {"准予扣除的捐赠额", "ZYKCJZEHZ", 140, true},
                     {"实际捐赠额", "SJJZJEHZ", 140, true},
                     {"填写状态", "TXZT", 90, false},
                     {"操作", "CZ", 80, false}},
                    parent) {
    setObjectName(QStringLiteral("Tfrm_QtfbJZQKFB"));
    auto manager = jz::needManager();
    // An empty list to begin with, so rows_ can be read before the first search has succeeded.
    manager->NewJZXXSummerys(rows_);
    // Each node carries the summary of its index; GetCellText gets it back from the node instead
    // of asking the list again.
    Grid->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IQWT_FLSD_JZXXSummery> row;
        rows_->GetJZXXSummery(node->Index(), row);
        node->SetData(row.get());
    };
    Grid->OnClick = [this] {
        grid::TVSTNode* node = Grid->FocusedNode();
        if (node && IsOperationColumn(Grid->FocusedColumn())) OpenEditor(node->Index());
    };
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    // One millisecond is enough to let FormShow return first; the load then runs from the event
    // loop.
    tmrInit->setInterval(1);
    connect(tmrInit, &QTimer::timeout, this, &Tfrm_QtfbJZQKFB::tmrInitTimer);
    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, &Tfrm_QtfbJZQKFB::Search);
}

Tfrm_QtfbJZQKFB::~Tfrm_QtfbJZQKFB() {
    delete Grid;  // the grid reads the rows held here while it goes
    Grid = nullptr;
}

void Tfrm_QtfbJZQKFB::FormShow() {
    Tfrm_QtfbBase::FormShow();
    // The view may be shown more than once, but the forced load and the orphan check belong to the
    // first time only.
    if (started_) return;
    started_ = true;
    tmrInit->start();
}

void Tfrm_QtfbJZQKFB::tmrInitTimer() {
    TraceScope trace("Tfrm_QtfbJZQKFB.tmrInitTimer");
    tmrInit->stop();
    try {
        auto manager = jz::needManager();
        // The month is read anew at every opening: donations or income entered since show.
        if (manager->Init(SDYF(), "FORCEUPDATE") != 0) {
            jz::showManagerError(manager.get());
            return;
        }
        // Searches only after Init has succeeded, because LoadObjects takes no month and relies on
        // the one given to the manager.
        Search();
        ComPtr<IQWT_FLSD_JZXXSummerys> orphans;
        manager->GetOrphanJZXXSummerys(orphans);
        // Only the count matters here: the dialog fetches the orphans itself. Coming after Search,
        // it opens over a list that is already filled.
        if (orphans && orphans->GetCount() > 0) ShowJZQKErrorInfo(SDYF());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "[Tfrm_QtfbJZQKFB.tmrInitTimer]", e);
    }
}

// Runs for the first load, for the search button and after a saved edit, each time with the
// filters as they stand on screen.
void Tfrm_QtfbJZQKFB::Search() {
    TraceScope trace("Tfrm_QtfbJZQKFB.Search");
    try {
        auto manager = jz::needManager();
        ComPtr<IQWT_FLSD_JZXXQueryCondition> condition;
        manager->NewQueryCondition(condition);
        condition->SetGH(edtEdtGH->text().trimmed().toStdString());
        condition->SetXM(edtEdtXM->text().trimmed().toStdString());
        condition->SetZZHM(edtEdtZZHM->text().trimmed().toStdString());
        condition->SetZZLX(GetZZLXFilter());
        // A negative filter value is passed as 0.
        condition->SetTXZT(std::max(0, GetTXZTFilter()));
        ComPtr<IQWT_FLSD_JZXXSummerys> list;
        // Loads into a new list, so a failed search leaves the old rows and their grid nodes in
        // place.
        manager->NewJZXXSummerys(list);
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        if (manager->LoadObjects(condition.get(), list, progress.get()) != 0) {
            jz::showManagerError(manager.get());
            return;
        }
        // The grid's nodes hold the rows of the old list: they go before it does.
        Grid->BeginUpdate();
        Grid->Clear();
        rows_ = list;
        Grid->SetRootNodeCount(rows_->GetCount());
        Grid->EndUpdate();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询", "[Tfrm_QtfbJZQKFB.Search]", e);
    }
}

// The base class answers first; the columns handled here then replace its text. A node without a
// summary keeps the base's answer.
void Tfrm_QtfbJZQKFB::GetCellText(grid::TVSTNode* node, int column, QString& text) {
    Tfrm_QtfbBase::GetCellText(node, column, text);
    if (!node || !node->Data()) return;
    auto row = ComPtr<IInterface>(node->Data()).as<IQWT_FLSD_JZXXSummery>();
    if (!row) return;
    const std::string prop = GetColumnPropName(column);
    ComPtr<INsrItem> payee;
    row->GetNsrItem(payee);
    // The word follows the declaration state, and OpenEditor asks the same question again when the
    // cell is clicked.
    if (prop == "CZ") text = IsEditable() ? QStringLiteral("填写") : QStringLiteral("查看");
    else if (prop == "GH") text = q(jz::payeeText(payee.get(), 0));
    else if (prop == "XM") text = q(jz::payeeText(payee.get(), 1));
    else if (prop == "ZZLX") text = q(jz::payeeText(payee.get(), 2));
    else if (prop == "ZZHM") text = q(jz::payeeText(payee.get(), 3));
    else if (prop == "TXZT") text = q(GetTXZTText(row->GetTXZT()));
    else if (prop == "ZYKCJZEHZ") text = q(FormatMoney(row->GetZYKCJZEHZ()));
    else if (prop == "SJJZJEHZ") text = q(FormatMoney(row->GetSJJZJEHZ()));
}

// Without a manager or a declaration record the donations are read-only. Otherwise the daDeclare
// bit decides, whatever other actions are allowed beside it.
bool Tfrm_QtfbJZQKFB::IsEditable() const {
    auto declare = GetFLSDDeclareManager();
    if (!declare) return false;
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    return info && (info->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare)) != 0;
}

// Opens the summary for filling in or for viewing. The editor is made at the first use and then
// kept for later ones.
void Tfrm_QtfbJZQKFB::OpenEditor(int row) {
    TraceScope trace("Tfrm_QtfbJZQKFB.OpenEditor");
    try {
        ComPtr<IQWT_FLSD_JZXXSummery> summary;
        rows_->GetJZXXSummery(row, summary);
        if (!summary) return;
        if (!Editor) {
            Editor = new Tfra_JZQKEdit(pnlFrame);
            pnlFrame->layout()->addWidget(Editor);
            Editor->OnBack = [this](bool saved) { DoBackList(saved); };
        }
        pgBase->setCurrentWidget(tsEdit);
        // The flag must be set first: ShowSummary builds the rows and decides by it whether to add
        // a blank one.
        Editor->SetEditable(IsEditable());
        Editor->ShowSummary(summary.get());
    } catch (const std::exception& e) {
        // A failure, such as a manager that cannot be had, returns to the list page so that no
        // half-filled editor stays in front.
        pgBase->setCurrentWidget(tsList);
        viewfw::ReportActionFailure("填写", "[Tfrm_QtfbJZQKFB.OpenEditor]", e);
    }
}

// Reloads only after a save; otherwise the list is shown as it was left.
void Tfrm_QtfbJZQKFB::DoBackList(bool saved) {
    pgBase->setCurrentWidget(tsList);
    if (saved) Search();
}

QWidget* CreateJZQKList(std::intptr_t) { return new Tfrm_QtfbJZQKFB(nullptr); }

// ---- the orphan dialog --------------------------------------------------------------------------

Tfrm_QtfbJZQKErrorInfo::Tfrm_QtfbJZQKErrorInfo(std::string sdyf, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), sdyf_(std::move(sdyf)) {
    setObjectName(QStringLiteral("Tfrm_QtfbJZQKErrorInfo"));
    setWindowTitle(QStringLiteral("捐赠情况表错误提示"));
    lblSysTitle->setText(QStringLiteral("错误提示"));
    resize(900, 460);
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(20, 10, 20, 0);
    Grid = new grid::TVSTTree(ClientArea());
    Grid->setObjectName(QStringLiteral("Grid"));
    using viewfw::sched::GridColumn;
    viewfw::sched::InitScheduleGrid(Grid, {GridColumn(QStringLiteral("错误信息"), 320), GridColumn(QStringLiteral("工号"), 80),
                                           GridColumn(QStringLiteral("姓名"), 90), GridColumn(QStringLiteral("证件类型"), 110),
                                           GridColumn(QStringLiteral("证件号码"), 150),
                                           GridColumn(QStringLiteral("捐赠额"), 100, true)});
    // rows_ stays empty until the timer has run, hence the test.
    Grid->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IQWT_FLSD_JZXXSummery> row;
        if (rows_) rows_->GetJZXXSummery(node->Index(), row);
        node->SetData(row.get());
    };
    Grid->OnGetText = [](grid::TVSTNode* node, int column, QString& text) {
        text.clear();
        auto row = node && node->Data() ? ComPtr<IInterface>(node->Data()).as<IQWT_FLSD_JZXXSummery>()
                                        : ComPtr<IQWT_FLSD_JZXXSummery>();
        if (!row) return;
        ComPtr<INsrItem> payee;
        row->GetNsrItem(payee);
        // Every row carries the same reason. Columns 1 to 4 are payee columns 0 to 3, so grid
        // column 2 asks for payee column 1, the name; the last column is the amount.
        if (column == 0) text = QStringLiteral("未填写准予扣除的捐赠额，无需填写捐赠情况附表");
        else if (column <= 4) text = q(jz::payeeText(payee.get(), column - 1));
        else text = q(FormatMoney(row->GetZYKCJZEHZ()));
    };
    area->addWidget(Grid, 1);

    btnOK = viewfw::NewDialogButton(pnl_Bottom, "立即清除", {100, 32});
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = viewfw::NewDialogButton(pnl_Bottom, "关闭", {80, 32}, kit::TModalButtonKind::mbkCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    connect(btnOK, &kit::TQWTSpeedButton::clicked, this, &Tfrm_QtfbJZQKErrorInfo::btnOKClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &Tfrm_QtfbJZQKErrorInfo::btnCancelClick);

    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(1);
    connect(tmrInit, &QTimer::timeout, this, &Tfrm_QtfbJZQKErrorInfo::tmrInitTimer);
}

Tfrm_QtfbJZQKErrorInfo::~Tfrm_QtfbJZQKErrorInfo() {
    delete Grid;  // it reads the rows held here while it goes
}

void Tfrm_QtfbJZQKErrorInfo::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    tmrInit->start();
}

// Fills the grid once the dialog is up. A null list from the manager counts as no rows.
void Tfrm_QtfbJZQKErrorInfo::tmrInitTimer() {
    tmrInit->stop();
    try {
        auto manager = jz::needManager();
        manager->GetOrphanJZXXSummerys(rows_);
        Grid->BeginUpdate();
        Grid->Clear();
        Grid->SetRootNodeCount(rows_ ? rows_->GetCount() : 0);
        Grid->EndUpdate();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "[Tfrm_QtfbJZQKErrorInfo.tmrInitTimer]", e);
    }
}

// Deletes by month rather than by the rows shown, so the month given to the constructor decides
// what is cleared.
void Tfrm_QtfbJZQKErrorInfo::btnOKClick() {
    TraceScope trace("Tfrm_QtfbJZQKErrorInfo.btnOKClick");
    try {
        auto manager = jz::needManager();
        if (manager->DeleteUseLessData(sdyf_) != 0) {
            jz::showManagerError(manager.get());
            return;
        }
        GetUIService()->ShowInfo("清除成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("清除", "[Tfrm_QtfbJZQKErrorInfo.btnOKClick]", e);
    }
}

void Tfrm_QtfbJZQKErrorInfo::btnCancelClick() { done(2); }

// Blocks until the dialog is closed. The answer is 1 whichever button was used, so callers cannot
// tell from it whether anything was cleared.
int ShowJZQKErrorInfo(const std::string& sdyf) {
    Tfrm_QtfbJZQKErrorInfo dialog(sdyf);
    dialog.ShowModal();
    return 1;
}

}  // namespace qwt::classinc::views
