// The equity-transfer schedule editor of every family with that schedule.
#include "viewfw/gqzreditor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/schedlist.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw::sched {

namespace gqzreditor_detail {

// Stands for "no province": CellText shows it for an empty code, StoreCell turns it back into an
// empty code, and it heads the province list, where an unknown current text also lands.
const QString kChoose = QStringLiteral("－请选择－");

// The enterprise figures of the header: property and caption.
struct HeaderField {
    // The key of Edits, the tail of the edit's object name and the property name handed to the
    // record. "GQZRSJ" is the exception: it is a date with accessors of its own.
    const char* Property;
    const char* Caption;
    // An amount is shown through amountText, read back with two decimals by ReadHeader and set to
    // "0.00" by ResetFigures. Other fields pass as plain text, apart from the date.
    bool Amount;
};
// The order sets both the place of each field in the header and the order in which ReadHeader
// checks them, so the first bad amount in this list is the one the user is told about.
constexpr HeaderField kHeader[] = {
    {"BTZQYKJYWRBM", "被投资企业统一社会信用代码：", false},
    {"BTZQYMC", "被投资企业名称：", false},
    {"BTZQYZCZB", "被投资企业注册资本（投资额）：", true},
    {"GQZRSJ", "股权转让时间：", false},
    {"ZRSQYZMJZCJE", "转让时企业账面净资产金额：", true},
    {"SSZB", "（其中 实收资本：", true},
    {"ZBGJ", "资本公积：", true},
    {"YYGJ", "盈余公积：", true},
    {"WFPLR", "未分配利润：", true},
    {"QTZCJE", "其他：）", true},
    {"YYGDZCDQYZRSJZCGYJZ", "拥有规定资产的企业转让时净资产公允价值：", true},
};

// One column of the detail grid. Amount also picks the amount editor for the cell in
// OnCreateEditor.
struct DetailColumn {
    const char* Field;
    const char* Caption;
    int Width;
    bool Amount;
};
// A column's position here is its number everywhere else: the cases of CellText and StoreCell, the
// editable range 3 to 17 and the choice of editor all count on it. Moving or inserting an entry
// means changing them together.
constexpr DetailColumn kColumns[] = {
    {"XH", "序号", 40, false},
    {"XM", "出让方姓名", 100, false},
    {"NSRSBH", "出让方纳税人识别号", 100, false},
    {"ZRHTBH", "*转让合同编号", 100, false},
    {"GQZRFE", "*股权转让份额", 100, true},
    {"ZRGQZQYZGFBZ", "*转让股权占企业总股份比重(%)", 180, true},
    {"GQZRHTXYJG", "*股权转让合同(协议)价格", 150, true},
    {"GQYZ", "*股权原值", 90, true},
    {"XGHLSF", "*相关合理税费", 100, true},
    {"SFFQDYNS", "*是否分期、递延纳税", 130, false},
    {"BABH", "备案编号", 100, false},
    {"CRFBZ", "出让方备注", 140, false},
    {"SRFLX", "*受让方类型", 100, false},
    {"SRFSZSF", "*受让方所在省份", 150, false},
    {"KJYWRBM", "*纳税人识别号/社会信用代码", 180, false},
    {"KJYWRMC", "*纳税人姓名/企业名称", 160, false},
    {"YGQCRFGX", "*与股权出让方关系", 120, false},
    {"SRFBZ", "受让方备注", 160, false},
};
// Text cells and their limits (0: none).
int maxLength(int column) {
    switch (column) {
        case 3: case 14: return 20;
        case 4: case 5: return 18;
        case 15: case 17: return 200;
        default: return 0;
    }
}

// A property text that does not parse, such as an empty one, is shown as a zero amount.
std::string amountText(const std::string& propertyText) {
    const auto value = Currency::parse(propertyText);
    return AmountText(value ? *value : Currency());
}

// The field's name in a refusal: its caption without the required mark, brackets and colon.
QString fieldName(const char* caption) {
    // "（其中 实收资本：" loses its opening part, is cut at the colon and trimmed to "实收资本"; "*股权原值"
    // becomes "股权原值". Brackets inside a name, as in "（投资额）", stay.
    QString name = QString::fromUtf8(caption);
    name.remove(QLatin1Char('*')).remove(QStringLiteral("（其中"));
    return name.section(QStringLiteral("："), 0, 0).trimmed();
}

// A typed amount read exactly (the view's thousands separators dropped, nothing typed counting as
// 0); none, with the refusal naming the field, for a text that is no amount of the decimals.
std::optional<Currency> typedAmount(const QString& text, int decimals, const char* caption, QString& refusal) {
    const QString t = text.trimmed().remove(QLatin1Char(','));
    // The refusal is set on both paths, so an empty text means the amount was accepted.
    refusal = kit::AmountRefusal(t, fieldName(caption), decimals, false);
    if (!refusal.isEmpty()) return std::nullopt;
    return Currency::parse(t.isEmpty() ? std::string("0") : t.toStdString(), RoundMode::HalfUp);
}

// Empty for an empty code and when the dictionary is not available.
std::string provinceName(const std::string& code) {
    std::string name;
    if (auto dict = GetJZDZCodeDict(); dict && !code.empty()) dict->GetProvinceNameByCode(code, name);
    return name;
}

}  // namespace gqzreditor_detail

namespace ge = gqzreditor_detail;

// Services and the agent's identity are read first, then the controls are built, and ShowRow comes
// last because it fills those controls and creates the working copy that the grid's callbacks
// read.
TGQZREditorBase::TGQZREditorBase(TGQZRFamily family, std::intptr_t preHandle, int index, QWidget* parent)
    : Tfrm_CustomedViewer(parent), preHandle_(preHandle), index_(index), family_(std::move(family)) {
    setObjectName(QStringLiteral("Tfrm_GQZRFBEditor"));
    setWindowTitle(QStringLiteral("个人股东股权转让信息表"));
    resize(1200, 720);
    // A family without a manager function and one whose manager is unavailable end alike, with the
    // family's own failure text. The exception leaves the constructor, and OpenGQZREditor logs it
    // and returns -1.
    manager_ = family_.Manager ? family_.Manager() : ComPtr<IGQZRFB_Manager>();
    if (!manager_) throw std::runtime_error(family_.ManagerFailure);
    std::string sdyf;
    // Only the function's result counts here, the month text is not used further. The flag is read
    // once, so an open editor keeps its read-only or editable state until it closes.
    declared_ = family_.Month && family_.Month(sdyf);
    if (auto agent = GetGlobalKjywrInfo()) {
        agent->GetKJYWRBM(agentCode_);
        agent->GetKJYWRMC(agentName_);
        agent->GetDJXH(agentDjxh_);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("股权转让个人所得税申报类型："), this), 0, 0, Qt::AlignRight);
    rbKJYWRSB_GQZRGRSDSSBLX = new kit::TQWTRadioButton(QStringLiteral("扣缴义务人申报"), this);
    rbKJYWRSB_GQZRGRSDSSBLX->setObjectName(QStringLiteral("rbKJYWRSB_GQZRGRSDSSBLX"));
    rbBTZQYSB_GQZRGRSDSSBLX = new kit::TQWTRadioButton(QStringLiteral("被投资企业申报"), this);
    rbBTZQYSB_GQZRGRSDSSBLX->setObjectName(QStringLiteral("rbBTZQYSB_GQZRGRSDSSBLX"));
    header->addWidget(rbKJYWRSB_GQZRGRSDSSBLX, 0, 1);
    header->addWidget(rbBTZQYSB_GQZRGRSDSSBLX, 0, 2);
    int at = 2;
    // Each field takes two steps of a row of four, so c is 0 or 2 and labels stand in grid columns
    // 0 or 4 with the edit to their right. Starting at 2 leaves the left half of row 0 to the type
    // buttons: the first field goes to row 0, column 4, the second to row 1, column 0.
    for (const auto& f : ge::kHeader) {
        const int r = at / 4 + 0, c = at % 4;
        header->addWidget(new QLabel(QString::fromUtf8(f.Caption), this), r, c * 2 - (c % 2 ? 0 : 0), Qt::AlignRight);
        auto* edit = new kit::TQWTEdit(this);
        edit->setObjectName(QStringLiteral("edt_%1").arg(QString::fromUtf8(f.Property)));
        header->addWidget(edit, r, c * 2 + 1);
        Edits[f.Property] = edit;
        at += 2;
    }
    layout->addLayout(header);
    // A name belongs to the code it was entered with, so typing another code clears it. textEdited
    // fires for typing only, not for setText, so ShowRow and ChooseDeclarationType can fill both
    // fields without losing the name.
    connect(Edits["BTZQYKJYWRBM"], &QLineEdit::textEdited, this, [this] { Edits["BTZQYMC"]->clear(); });

    auto* title = new QLabel(QStringLiteral("股权出让方/受让方信息"), this);
    layout->addWidget(title);
    VSTTransferor = new grid::TVSTTree(this);
    VSTTransferor->setObjectName(QStringLiteral("VSTTransferor"));
    std::vector<grid::TVSTHeaderColumn> columns;
    for (const auto& c : ge::kColumns)
        columns.push_back(GridColumn(QString::fromUtf8(c.Caption), c.Width, c.Amount));
    InitScheduleGrid(VSTTransferor, std::move(columns));
    VSTTransferor->setSelectionMode(QAbstractItemView::SingleSelection);
    VSTTransferor->SetEditable(!declared_);
    // The grid keeps no texts of its own: a node's index is the row of the detail line in the
    // working copy, and each text is fetched from there.
    VSTTransferor->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        text = node ? CellText(node->Index(), column) : QString();
    };
    // Columns 0 to 2 are the row number and the transferor's data from the record itself, so they
    // cannot be edited. The province (13) applies only to a transferee that is an organisation.
    VSTTransferor->OnEditing = [this](grid::TVSTNode* node, int column, bool& allowed) {
        allowed = !declared_ && node && column >= 3 && column <= 17;
        if (allowed && column == 13) {
            auto line = DetailAt(node->Index());
            allowed = line && !IsTransfereePerson(line->GetSRF_SRFLX());
        }
    };
    // Picks the editor by column: a fixed list for the choices, the dictionary's names for the
    // province, otherwise an amount or a text editor. The list entries must be spelled exactly as
    // CellText shows them and StoreCell compares them.
    VSTTransferor->OnCreateEditor = [this](grid::TVSTNode* node, int column,
                                           std::shared_ptr<kit::IVTEditLink>& link) {
        if (declared_ || !node) return;
        QStringList lines;
        if (column == 9) lines = {QStringLiteral("否"), QStringLiteral("是")};
        else if (column == 12) lines = {QStringLiteral("自然人"), QStringLiteral("组织")};
        else if (column == 16) lines = {QStringLiteral("直系亲属"), QStringLiteral("非直系亲属")};
        else if (column == 13) {
            lines << ge::kChoose;
            std::string names;
            if (auto dict = GetJZDZCodeDict()) dict->GetProvinceNameList(names);
            lines << q(names).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        }
        if (!lines.isEmpty()) {
            const QString current = CellText(node->Index(), column);
            // The list and the current text are captured by value because the link calls this
            // after the handler has returned. A current text that is not in the list gives -1,
            // which becomes 0, the first entry.
            link = NewListEditLink([lines, current](int, int& selected) {
                selected = std::max<int>(0, static_cast<int>(lines.indexOf(current)));
                return lines;
            });
        } else if (ge::kColumns[column].Amount) {
            link = std::make_shared<kit::TPropertyEditLink>(kit::ekAmount);
        } else {
            link = std::make_shared<kit::TPropertyEditLink>(kit::ekText);
        }
    };
    // StoreCell's result is not needed: after a refused amount the line is unchanged, and the cell
    // shows the stored value again through CellText.
    VSTTransferor->OnNewText = [this](grid::TVSTNode* node, int column, const QString& text) {
        if (node) StoreCell(node->Index(), column, text);
    };
    VSTTransferor->OnClick = [this] {
        grid::TVSTNode* node = VSTTransferor->FocusedNode();
        const int column = VSTTransferor->FocusedColumn();
        if (!declared_ && node && column >= 3 && column <= 17) VSTTransferor->EditNode(node, column);
    };
    layout->addWidget(VSTTransferor, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnAdd = NewViewButton(this, "btnAdd", "新增");
    btnDel = NewViewButton(this, "btnDel", "删除");
    btnPre = NewViewButton(this, "btnPre", "上一条");
    btnNext = NewViewButton(this, "btnNext", "下一条");
    btnSave = NewViewButton(this, "btnSave", "保存");
    btnBack = NewViewButton(this, "btnBack", "返回");
    for (auto* b : {btnAdd, btnDel, btnPre, btnNext, btnSave, btnBack}) bottom->addWidget(b);
    layout->addLayout(bottom);

    // clicked comes from the user's action and not from setChecked. ShowRow can therefore set the
    // buttons for a loaded record without ChooseDeclarationType wiping its figures.
    connect(rbKJYWRSB_GQZRGRSDSSBLX, &QRadioButton::clicked, this,
            [this] { ChooseDeclarationType(kEquityAgentDeclares); });
    connect(rbBTZQYSB_GQZRGRSDSSBLX, &QRadioButton::clicked, this,
            [this] { ChooseDeclarationType(kEquityEnterpriseDeclares); });
    connect(btnAdd, &kit::TQWTSpeedButton::clicked, this, &TGQZREditorBase::btnAddClick);
    connect(btnDel, &kit::TQWTSpeedButton::clicked, this, &TGQZREditorBase::btnDelClick);
    connect(btnPre, &kit::TQWTSpeedButton::clicked, this, [this] { Page(-1); });
    connect(btnNext, &kit::TQWTSpeedButton::clicked, this, [this] { Page(1); });
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, [this] { Save(true); });
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { close(); });

    // A declared month can be looked at but not changed. The paging buttons and the way back stay
    // usable.
    if (declared_) {
        for (auto* b : {btnSave, btnAdd, btnDel}) b->setEnabled(false);
        for (auto& [name, edit] : Edits) edit->setReadOnly(true);
        rbKJYWRSB_GQZRGRSDSSBLX->setEnabled(false);
        rbBTZQYSB_GQZRGRSDSSBLX->setEnabled(false);
    }
    ShowRow();
}

TGQZREditorBase::~TGQZREditorBase() {
    delete VSTTransferor;  // it reads the working copy while it goes
    // Posted whenever the editor goes, whether or not something was saved. A zero handle means
    // there is no window to tell.
    if (preHandle_ != 0) win::PostWinMessage(preHandle_, win::msg::RefreshSchedules, 0, 0);
}

int TGQZREditorBase::ItemCount() const {
    ComPtr<IGQZR_Items> all;
    manager_->GetItems(all);
    return all ? all->GetCount() : 0;
}

// Counts the lines of the working copy, including unsaved ones. copy_ must be set, which ShowRow
// does once it has found a record.
int TGQZREditorBase::DetailCount() const {
    ComPtr<IGQZR_MXItems> lines;
    copy_->GetMXItems(lines);
    return lines ? lines->GetCount() : 0;
}

// None for a row without a line, so callers that take the row from the grid check the result.
ComPtr<IGQZR_MXItem> TGQZREditorBase::DetailAt(int row) const {
    ComPtr<IGQZR_MXItems> lines;
    ComPtr<IGQZR_MXItem> line;
    copy_->GetMXItems(lines);
    if (lines) lines->GetItem(row, line);
    return line;
}

// Makes a line that carries the agent, month, person and record keys of row_, which ties it to the
// record being edited. It is not in any list yet: the caller adds it. row_ must be set.
ComPtr<IGQZR_MXItem> TGQZREditorBase::NewDetail() const {
    ComPtr<IGQZR_MXItem> line;
    manager_->NewMXItem(line);
    std::string v;
    line->SetKJYWRID(row_->GetKJYWRID());
    row_->GetSDYF(v);
    line->SetSDYF(v);
    row_->GetNSRID(v);
    line->SetNSRID(v);
    row_->GetGQZRWYID(v);
    line->SetGQZRWYID(v);
    return line;
}

// Loads the record at index_ into three objects: row_ is the manager's record, snapshot_ the state
// that Save compares with, and copy_ the one the user edits. Nothing reaches row_ before a
// successful save.
void TGQZREditorBase::ShowRow() {
    ComPtr<IGQZR_Items> all;
    manager_->GetItems(all);
    row_.reset();
    if (all) all->GetItem(index_, row_);
    if (!row_) return;
    row_->Clone(snapshot_);
    ComPtr<IGQZR_MXItems> lines;
    snapshot_->GetMXItems(lines);
    // A record without lines gets a blank one to type into. It is added to the snapshot before
    // copy_ is cloned from it, so both have it and merely opening or paging past the record does
    // not count as a change.
    if (lines && lines->GetCount() == 0) {
        ComPtr<IGQZR_MXItem> line = NewDetail();
        if (TransfereeIsTheAgent(line->GetSRF_SRFLX(), snapshot_->GetGQZRGRSDSSBLX())) {
            line->SetSRF_KJYWRBM(agentCode_);
            line->SetSRF_KJYWRMC(agentName_);
        }
        lines->Add(line.get());
    }
    snapshot_->Clone(copy_);
    // No control shows this value, so it is kept beside the edits and written back by ReadHeader.
    copy_->GetBTZQYDJXH(btzqydjxh_);
    const bool enterprise = copy_->GetGQZRGRSDSSBLX() == kEquityEnterpriseDeclares;
    rbBTZQYSB_GQZRGRSDSSBLX->setChecked(enterprise);
    rbKJYWRSB_GQZRGRSDSSBLX->setChecked(!enterprise);
    for (const auto& f : ge::kHeader) {
        std::string v;
        if (std::string(f.Property) == "GQZRSJ") {
            const TDateTime date = copy_->GetGQZRSJ();
            // A zero date is shown as an empty field, and ReadHeader turns an empty field back
            // into zero, so an unset date stays unchanged through a save.
            if (date.value > 0) v = formatDateTime("yyyy-mm-dd", date);
        } else {
            copy_->GetPropValueByName(f.Property, v);
            if (f.Amount) v = ge::amountText(v);
        }
        Edits[f.Property]->setText(q(v));
    }
    SetEnterpriseEditable(!declared_ && !enterprise);
    RefreshGrid();
    const int count = ItemCount();
    // With 3 records the previous button is off at index 0 and the next button at index 2. Without
    // records both are off.
    btnPre->setEnabled(count > 0 && index_ != 0);
    btnNext->setEnabled(count > 0 && index_ != count - 1);
}

// Needed whenever the number of lines changes, since the nodes are created from the count. A
// change inside a line needs only a repaint, as in StoreCell.
void TGQZREditorBase::RefreshGrid() {
    VSTTransferor->BeginUpdate();
    VSTTransferor->Clear();
    VSTTransferor->SetRootNodeCount(DetailCount());
    VSTTransferor->EndUpdate();
}

// Columns 1 and 2 come from the record and repeat on each row, the others from the line. The
// result also serves OnCreateEditor as the current choice of a list.
QString TGQZREditorBase::CellText(int row, int column) const {
    auto line = DetailAt(row);
    if (!line) return {};
    std::string v;
    ComPtr<INsrItem> payee;
    switch (column) {
        case 0: return QString::number(row + 1);
        case 1: copy_->GetXM(v); break;
        case 2: copy_->GetNSRSBH(v); break;
        case 3: line->GetCRF_ZRHTBH(v); break;
        case 4: v = FormatCurrency("0.00", line->GetCRF_GQZRFE()); break;
        // The share in percent is the one amount with four decimals, which matches the four that
        // StoreCell accepts for this column.
        case 5: v = FormatCurrency("0.0000", line->GetCRF_ZRGQZQYZGFBZ()); break;
        case 6: v = FormatCurrency("0.00", line->GetCRF_GQZRHTXYJG()); break;
        case 7: v = FormatCurrency("0.00", line->GetCRF_GQYZ()); break;
        case 8: v = FormatCurrency("0.00", line->GetCRF_XGHLSF()); break;
        case 9: v = line->GetCRF_SFFQDYNS() ? "是" : "否"; break;
        case 10: line->GetCRF_BABH(v); break;
        case 11: line->GetCRF_BZ(v); break;
        case 12: v = IsTransfereePerson(line->GetSRF_SRFLX()) ? "自然人" : "组织"; break;
        case 13: {
            std::string code;
            line->GetSRF_SZSF(code);
            v = code.empty() ? ge::kChoose.toStdString() : ge::provinceName(code);
            break;
        }
        case 14: line->GetSRF_KJYWRBM(v); break;
        case 15: line->GetSRF_KJYWRMC(v); break;
        case 16: v = line->GetSRF_YGQCRFGX() == kTransfereeFamily ? "直系亲属" : "非直系亲属"; break;
        case 17: line->GetSRF_BZ(v); break;
        default: break;
    }
    return q(v);
}

// Writes one cell into the working copy and returns false when the row or column cannot be stored
// or the amount is refused. In each of these cases the line keeps its old value.
bool TGQZREditorBase::StoreCell(int row, int column, const QString& text) {
    auto line = DetailAt(row);
    if (!line || column < 3 || column > 17) return false;
    const std::string t = text.toStdString();
    std::string v;
    Currency amount;
    if (column >= 4 && column <= 8) {
        QString refusal;
        // A text such as "1,234.5" loses its separator and is read as 1234.5 before it is stored.
        // Column 5 may have four decimals, the other amounts two.
        const auto typed = ge::typedAmount(text, column == 5 ? 4 : 2, ge::kColumns[column].Caption, refusal);
        if (!typed) {
            GetUIService()->ShowInfo(refusal.toStdString(), 0);
            return false;
        }
        amount = *typed;
    }
    switch (column) {
        case 3: line->SetCRF_ZRHTBH(text.left(20).toStdString()); break;  // whole characters
        case 4: line->SetCRF_GQZRFE(amount); break;
        case 5: line->SetCRF_ZRGQZQYZGFBZ(amount); break;
        case 6: line->SetCRF_GQZRHTXYJG(amount); break;
        case 7: line->SetCRF_GQYZ(amount); break;
        case 8: line->SetCRF_XGHLSF(amount); break;
        case 9: line->SetCRF_SFFQDYNS(t == "是"); break;
        case 10: line->SetCRF_BABH(t); break;
        case 11: line->SetCRF_BZ(t); break;
        case 12: {
            const std::int32_t type = t == "自然人" ? kTransfereePerson : kTransfereeOrganisation;
            // Choosing the same type again must not touch the code and name, which would otherwise
            // be cleared or replaced below.
            if (type == line->GetSRF_SRFLX()) break;
            line->SetSRF_SRFLX(type);
            // The code and name belong to the former type of transferee. They become the agent's
            // when the new type makes the agent the transferee, and are emptied otherwise.
            if (TransfereeIsTheAgent(type, copy_->GetGQZRGRSDSSBLX())) {
                line->SetSRF_KJYWRBM(agentCode_);
                line->SetSRF_KJYWRMC(agentName_);
            } else {
                line->SetSRF_KJYWRBM("");
                line->SetSRF_KJYWRMC("");
            }
            // A person has no province, and OnEditing closes that cell for persons, so a code left
            // here could no longer be removed by hand.
            if (IsTransfereePerson(type)) line->SetSRF_SZSF("");
            break;
        }
        case 13: {
            std::string code;
            if (auto dict = GetJZDZCodeDict(); dict && text != ge::kChoose)
                dict->GetProvinceCodeByName(t, code);
            line->SetSRF_SZSF(code);
            break;
        }
        case 14:
            line->GetSRF_KJYWRBM(v);
            if (!sameText(v, t)) line->SetSRF_KJYWRBM(t);
            break;
        case 15:
            line->GetSRF_KJYWRMC(v);
            if (!sameText(v, t)) line->SetSRF_KJYWRMC(t);
            break;
        case 16: line->SetSRF_YGQCRFGX(t == "直系亲属" ? kTransfereeFamily : kTransfereeNotFamily); break;
        // Only column 17 gets here, because the check at the top lets no other column past the
        // cases above.
        default: line->SetSRF_BZ(t); break;
    }
    // The whole view is repainted because a new transferee type also changes the province, code
    // and name cells.
    VSTTransferor->viewport()->update();
    return true;
}

// The enterprise's code and name are the agent's own, and fixed, when the enterprise declares.
void TGQZREditorBase::SetEnterpriseEditable(bool editable) {
    Edits["BTZQYKJYWRBM"]->setReadOnly(!editable);
    Edits["BTZQYMC"]->setReadOnly(!editable);
}

// Changes only the edits. The working copy receives the zeros and the empty date when ReadHeader
// runs.
void TGQZREditorBase::ResetFigures() {
    for (const auto& f : ge::kHeader)
        if (f.Amount) Edits[f.Property]->setText(QStringLiteral("0.00"));
    Edits["GQZRSJ"]->clear();
}

// Applies the user's choice to the header: the enterprise's identity becomes the agent's and is
// locked, or is emptied for typing, and the figures start again in both cases. Header values reach
// copy_ only through ReadHeader, whereas the detail lines below are changed in copy_ at once.
void TGQZREditorBase::ChooseDeclarationType(int type) {
    rbBTZQYSB_GQZRGRSDSSBLX->setChecked(type == kEquityEnterpriseDeclares);
    rbKJYWRSB_GQZRGRSDSSBLX->setChecked(type == kEquityAgentDeclares);
    if (type == kEquityEnterpriseDeclares) {
        Edits["BTZQYKJYWRBM"]->setText(q(agentCode_));
        Edits["BTZQYMC"]->setText(q(agentName_));
        btzqydjxh_ = agentDjxh_;
        SetEnterpriseEditable(false);
        ResetFigures();
        return;
    }
    Edits["BTZQYKJYWRBM"]->clear();
    Edits["BTZQYMC"]->clear();
    SetEnterpriseEditable(!declared_);
    ResetFigures();
    if (declared_) return;
    bool changed = false;
    // When the agent declares, the agent is the transferee, so each line is made an organisation
    // with the agent's code and name. Lines that already match are left alone, and the grid is
    // rebuilt only if one was changed.
    for (int i = 0; i < DetailCount(); ++i) {
        auto line = DetailAt(i);
        std::string code, name;
        line->GetSRF_KJYWRBM(code);
        line->GetSRF_KJYWRMC(name);
        if (line->GetSRF_SRFLX() != kTransfereeOrganisation || !sameText(code, agentCode_) ||
            !sameText(name, agentName_)) {
            line->SetSRF_SRFLX(kTransfereeOrganisation);
            line->SetSRF_KJYWRBM(agentCode_);
            line->SetSRF_KJYWRMC(agentName_);
            changed = true;
        }
    }
    if (changed) RefreshGrid();
}

void TGQZREditorBase::btnAddClick() {
    TraceScope trace("Tfrm_GQZRFBEditor.btnAddClick");
    try {
        ComPtr<IGQZR_MXItem> line = NewDetail();
        // The button is asked rather than copy_, because a type chosen since the last save is not
        // in the copy until ReadHeader runs.
        if (rbKJYWRSB_GQZRGRSDSSBLX->isChecked()) {
            line->SetSRF_SRFLX(kTransfereeOrganisation);
            line->SetSRF_KJYWRBM(agentCode_);
            line->SetSRF_KJYWRMC(agentName_);
        }
        ComPtr<IGQZR_MXItems> lines;
        copy_->GetMXItems(lines);
        lines->Add(line.get());
        RefreshGrid();
    } catch (const std::exception& e) {
        ReportActionFailure("新增", "[Tfrm_GQZRFBEditor.btnAddClick]", e);
    }
}

void TGQZREditorBase::btnDelClick() {
    TraceScope trace("Tfrm_GQZRFBEditor.btnDelClick");
    if (declared_) return;
    try {
        auto ui = GetUIService();
        grid::TVSTNode* node = VSTTransferor->FocusedNode();
        if (!node) {
            ui->ShowInfo("请先选择要删除的记录。", 0);
            return;
        }
        if (!ui->Confirm("是否删除当前数据？", 0)) return;
        ComPtr<IGQZR_MXItems> lines;
        copy_->GetMXItems(lines);
        // Removes the line from the working copy only; the stored record keeps it until the user
        // saves.
        lines->Delete(node->Index());
        // The list is never left empty, as in ShowRow, so there is a row to type into.
        if (lines->GetCount() == 0) lines->Add(NewDetail().get());
        RefreshGrid();
    } catch (const std::exception& e) {
        ReportActionFailure("删除", "[Tfrm_GQZRFBEditor.btnDelClick]", e);
    }
}

// Moves the header from the edits into copy_ and stops at the first refused amount. Fields before
// it are already written by then, which does no harm because the next call writes them all again.
bool TGQZREditorBase::ReadHeader() {
    for (const auto& f : ge::kHeader) {
        const QString text = Edits[f.Property]->text();
        if (std::string(f.Property) == "GQZRSJ") {
            const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
            // An empty text, or one that is no date of the form yyyy-MM-dd such as "2024-13-01",
            // is stored as the zero date.
            copy_->SetGQZRSJ(date.isValid() ? encodeDate(date.year(), date.month(), date.day()) : TDateTime(0));
        } else if (f.Amount) {
            QString refusal;
            const auto amount = ge::typedAmount(text, 2, f.Caption, refusal);
            if (!amount) {
                // The field keeps what was typed, for correction.
                GetUIService()->ShowInfo(refusal.toStdString(), 0);
                Edits[f.Property]->setFocus();
                return false;
            }
            copy_->SetPropValueByName(f.Property, amount->toString(2));
        } else {
            copy_->SetPropValueByName(f.Property, text.toStdString());
        }
    }
    copy_->SetBTZQYDJXH(btzqydjxh_);
    copy_->SetGQZRGRSDSSBLX(rbBTZQYSB_GQZRGRSDSSBLX->isChecked() ? kEquityEnterpriseDeclares : kEquityAgentDeclares);
    return true;
}

// Tells whether the caller may go on, not whether something was written: true also when nothing
// changed or the user declined. The save button passes true for finalMessage and gets a
// confirmation; paging and closing pass false and ask before saving.
bool TGQZREditorBase::Save(bool finalMessage) {
    TraceScope trace("Tfrm_GQZRFBEditor.Save");
    if (declared_ || !copy_) return true;
    auto ui = GetUIService();
    // Cell editing has to end before the copy is compared, checked and saved, so that no cell
    // changes in between.
    VSTTransferor->EndEdit();
    if (!ReadHeader()) return false;
    // Without changes neither the check nor the manager is called, but the save button still gets
    // its answer.
    if (copy_->IsEqual(snapshot_.get())) {
        if (finalMessage) ui->ShowInfo("保存成功。", 0);
        return true;
    }
    // Declining lets the caller go on. The edits are then dropped, because ShowRow clones the next
    // record afresh or the window closes.
    if (!finalMessage && !ui->Confirm("当前页面数据已更改，是否保存？", 0)) return true;
    std::string message;
    if (!copy_->Verify("CHECK=ALL", message)) {
        ui->ShowResultText(message, "关闭", "校验结果");
        return false;
    }
    // Any result other than 0 is a failure, explained by the manager's error information. The
    // edits stay in copy_ for another try.
    if (manager_->SaveObject(copy_.get(), false) != 0) {
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        std::string text;
        if (error) error->GetErrorMsg(text);
        ui->ShowInfo(text, 0);
        return false;
    }
    // The manager's record and the snapshot take over the edits only now, after the save
    // succeeded, so a refused save leaves both as they were. ShowRow then makes a new working copy
    // from the record.
    row_->CopyFrom(copy_.get());
    snapshot_->CopyFrom(copy_.get());
    ShowRow();
    if (finalMessage) ui->ShowInfo("保存成功。", 0);
    return true;
}

void TGQZREditorBase::Page(int step) {
    auto* pressed = step < 0 ? btnPre : btnNext;
    // Save may show boxes, so the pressed button is off meanwhile and cannot start a second step.
    pressed->setEnabled(false);
    if (Save(false)) {
        setEnabled(false);
        // Kept within the list: at index 2 of 3 a step forward gives min(3, 2) = 2. With an empty
        // list the upper bound is -1 and the result is 0.
        index_ = std::max(0, std::min(index_ + step, ItemCount() - 1));
        ShowRow();
    }
    setEnabled(true);
    // Runs after a refused save too, since the pressed button was disabled above and ShowRow did
    // not set it again.
    const int count = ItemCount();
    btnPre->setEnabled(count > 0 && index_ != 0);
    btnNext->setEnabled(count > 0 && index_ != count - 1);
}

void TGQZREditorBase::closeEvent(QCloseEvent* e) {
    // A refused save keeps the window open with the edits in place. Once the check has passed,
    // closeChecked_ keeps a further close event from asking again.
    if (!closeChecked_ && !Save(false)) {
        e->ignore();
        return;
    }
    closeChecked_ = true;
    Tfrm_CustomedViewer::closeEvent(e);
}

// Opens the editor on the record named by "GQZRWYID" and returns its window handle, or -1 on any
// failure, with the reason in the log. "PreHandle" is the window that is told to refresh when the
// editor goes.
std::intptr_t OpenGQZREditor(const TGQZRFamily& family, const std::string& params,
                             const std::function<TGQZREditorBase*(std::intptr_t preHandle, int index)>& make) {
    TraceScope trace("ShowGQZRFBEditor");
    try {
        auto funcs = GetBaseFuncs();
        std::string handleText, wyid;
        funcs->GetParamByKey(params, "PreHandle", handleText);
        funcs->GetParamByKey(params, "GQZRWYID", wyid);
        long long handle = 0;
        // A handle text that is no number counts as 0 and is refused below like a missing one.
        if (!tryParseInt(handleText, handle)) handle = 0;
        if (handle == 0 || wyid.empty()) {
            LogError(Format("ShowGQZRFBEditor 参数【%s】异常", params));
            return -1;
        }
        ComPtr<IGQZRFB_Manager> manager = family.Manager ? family.Manager() : ComPtr<IGQZRFB_Manager>();
        ComPtr<IGQZR_Items> all;
        if (manager) manager->GetItems(all);
        // The editor pages by position, so the record's id is turned into its index in the
        // manager's list here.
        const int index = all ? all->IndexOfWYID(wyid) : -1;
        if (index < 0) {
            LogError(Format("ShowGQZRFBEditor 唯一ID【%s】无对应的记录。", wyid));
            return -1;
        }
        TGQZREditorBase* editor = make(static_cast<std::intptr_t>(handle), index);
        // Nobody has to delete the editor: closing it does, and its destructor then posts the
        // refresh message.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        return win::HandleOf(editor);
    } catch (const std::exception& e) {
        // The caller tells the user that the editor did not open (-1); the log keeps why.
        LogError(std::string("[ShowGQZRFBEditor]") + e.what());
        return -1;
    }
}

}  // namespace qwt::viewfw::sched
