/*
 * Shows the companies of this installation in a grid where the user can filter, sort, annotate,
 * add, delete and enter them, and hands the entered one back through a selector callback. A
 * refresh fills listed_ with the companies that pass the filters, and rows_ maps grid rows to
 * positions in it; sorting and moving change rows_ alone. The grid pulls its texts on demand
 * through CompanyAt and CellText. Declaration states are read separately and must be loaded before
 * the summary is counted. Entering a company sets chosen_ and closes the modal window, after which
 * Select returns chosen_.
 */
#include "shell/login/companymgr.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"
#include "platform/host/anchorage.h"
#include "platform/win/winmsg.h"
#include "shell/base/hostroutines.h"
#include "shell/base/shellservices.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

namespace companymgr_detail {

constexpr kit::TColor kOddRowColor = 15921906;
constexpr kit::TColor kHeaderFill = 16381684;
constexpr kit::TColor kHeaderLine = 15855084;
constexpr int kBalloonTimeOut = 50000;
constexpr int kRepeatMs = 500;
constexpr int kMaxRemarks = 100;
// The width the window gains when the two department columns show. It equals their widths in
// WireGrid, 150 + 100, so a change there has to be made here too.
constexpr int kDeptWidth = 250;
// Width of the business-income column in WireGrid; the refresh takes it off the window width when
// that column is hidden.
constexpr int kBizWidth = 128;
// Marker kept in a record's BZ field, the same field that holds the user's remark. Code that shows
// or compares remarks has to filter it out.
constexpr const char* kUnLocalInit = "UnLocalInit";
// Stands in for the state of a company that has no state record. The same text has to stay in
// kStatusOrder, or such companies would sort as unknown.
constexpr const char* kToDeclare = "待申报";

// The values are grid column indexes and must follow the order of the SetHeaderColumns call in
// WireGrid. The header click handler also relies on the order: it sorts what lies strictly between
// cXH and cEnter.
enum Col { cCheck, cXH, cNSRSBH, cNSRMC, cBM, cFBMSB, cZHSD, cSCJY, cBZ, cEnter, cCount };

// A state's position here is its rank when a state column is sorted. For example "申报失败" ranks 2
// and "待申报" 3, while "---", the text for a company without business income, ranks 16 and so comes
// last in ascending order.
const char* const kStatusOrder[] = {
    "申报处理中",           "申报待反馈",           "申报失败",           "待申报",
    "申报成功,待缴款",      "申报成功,缴款处理中",  "申报成功,缴款失败",  "申报成功,缴款状态不明",
    "申报成功,缴款已冻结",  "申报成功,缴款成功",    "申报成功,无需缴款",  "作废处理中",
    "申报成功,作废失败",    "申报成功,作废成功",    "",                   "无需申报",
    "---",
};

kit::TQWTEdit* FilterEdit(QWidget* parent, const char* name) {
    auto* e = new kit::TQWTEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setFixedSize(160, 28);
    return e;
}

QLabel* Label(QWidget* parent, const char* text, const char* name = nullptr) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (name) l->setObjectName(QString::fromUtf8(name));
    return l;
}

// The enter icon: a rounded blue box with a white arrow.
QPixmap EnterIcon() {
    QPixmap pm(24, 18);
    // A new pixmap has undefined content, so it is cleared first; the transparent corners let the
    // row colour show around the rounded box.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kit::ToQColor(14456670));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 17), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(6, 9, 17, 9);
    p.drawLine(13, 5, 17, 9);
    p.drawLine(13, 13, 17, 9);
    return pm;
}

// Centres the icon in the cell. Painting, the click test and the hover cursor share this
// rectangle, so the clickable area matches what is drawn. A 24 wide icon in a 75 wide cell starts
// (75 - 24) / 2 = 25 pixels from its left edge.
QRect IconRect(const QRect& cell, const QSize& icon) {
    return QRect(cell.left() + (cell.width() - icon.width()) / 2, cell.top() + (cell.height() - icon.height()) / 2,
                 icon.width(), icon.height());
}

ComPtr<IBizDeclareStateService> BizDeclareStates() {
    static IInterface* slot = nullptr;
    try {
        return getSingleton<IBizDeclareStateService>("创建经营所得申报状态接口失败！", slot);
    } catch (const std::exception&) {
        // Background read for the list's columns: the library that keeps these states is not
        // installed, and the list shows without them.
        return {};
    }
}

// Asks the manager's error object to forget its last error. A null manager or a missing error
// object is skipped.
void ResetError(IDKDJCompanyManager* cm) {
    ComPtr<IErrorInfo> err;
    if (cm) cm->GetErrorInfo(err);
    if (err) err->Reset();
}

void SendSwitchTaxpayer(ISubAppInfo* app, bool post) {
    // The message carries the address of this text, not a copy. It has to be static because a
    // posted message is read after this function has returned.
    static const char kSwitchText[] = "Switch taxpayer.";
    if (!app) return;
    const auto window = static_cast<win::WinHandle>(app->GetMainViewHandle());
    const auto wp = reinterpret_cast<std::intptr_t>(kSwitchText);
    // Posting returns at once and leaves the message in the window's queue; sending waits until
    // the window has handled it.
    if (post)
        win::PostWinMessage(window, win::msg::Shell1043, wp, 0);
    else
        win::SendWinMessage(window, win::msg::Shell1043, wp, 0);
}

// The remarks editor: a plain text edit of at most 100 characters without side lines.
class TRemarksEditLink : public kit::TPropertyEditLink {
public:
    TRemarksEditLink() : kit::TPropertyEditLink(kit::ekText) {}
    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override {
        // The base class prepares the editor first; the limits below are then applied to it. A
        // refusal from the base is passed on and no edit starts.
        if (!kit::TPropertyEditLink::PrepareEdit(host, node, column)) return false;
        if (auto* edit = qobject_cast<kit::TQWTEdit*>(Editor())) {
            edit->SetMaxLength(kMaxRemarks);
            edit->SetSideLines(kit::TSideLines{});
        }
        return true;
    }
};

// Re-enables the main form however the entering ends.
class MainFormLock {
public:
    // Lives on the stack of the entering methods, so the form is disabled from here until the
    // scope ends, by return or by exception.
    MainFormLock() : form_(viewfw::ApplicationMainForm()) {
        if (form_) form_->setEnabled(false);
    }
    ~MainFormLock() {
        // Enables the form without regard to its state before the lock, so with nested locks the
        // inner one would already enable it.
        if (form_) form_->setEnabled(true);
    }
    // Copying is barred because the copy's destructor would enable the form while the first lock
    // still holds it.
    MainFormLock(const MainFormLock&) = delete;
    MainFormLock& operator=(const MainFormLock&) = delete;

private:
    // Becomes null by itself if the main form is destroyed while locked, and the destructor then
    // does nothing.
    QPointer<QWidget> form_;
};

}  // namespace companymgr_detail

namespace cmd = companymgr_detail;

// Turns a getter that fills an out parameter into one that returns its text, so it can be used
// inside expressions. A null company gives an empty string.
std::string KjywrText(IKjywrInfo* company, void (IKjywrInfo::*get)(std::string&)) {
    std::string out;
    if (company) (company->*get)(out);
    return out;
}

namespace companymgr_detail {

// The company is the one the program is logged into now (not one only set up locally); says so
// in the log, as entering it again just closes the window.
bool AlreadyLoggedIn(IKjywrInfo* company) {
    // The argument must not be null; both callers return early on an empty company. The
    // local-setup marker is looked for in the current company's BZ, not in the argument's.
    auto current = GetGlobalKjywrInfo();
    if (!current || current->GetKJYWRID() != company->GetKJYWRID() ||
        sameText(KjywrText(current.get(), &IKjywrInfo::GetBZ), kUnLocalInit))
        return false;
    LogInfo("TFrmCompanyMgrView.VSTMainClick 当前企业【" + KjywrText(company, &IKjywrInfo::GetKJYWRBM) + "】已登录。");
    return true;
}

}  // namespace companymgr_detail

grid::TVSTHeaderColumn GridColumn(const char* caption, int width, bool centred) {
    grid::TVSTHeaderColumn c;
    c.Text = QString::fromUtf8(caption);
    c.Width = width;
    if (centred) c.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    return c;
}

namespace companymgr_detail {

// Keeps a dialog button as wide as the design says, and wider where its caption needs it at the
// button's font (a larger font must not cut the caption off).
class CaptionFit : public QObject {
public:
    CaptionFit(kit::TQWTSpeedButton* button, int width) : QObject(button), button_(button), width_(width) {
        // Measures the caption at once, so the caption has to be set on the button before this
        // object is created. Later only a font change triggers a new measurement, not a new
        // caption.
        fit();
        button->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FontChange) fit();
        // The event is only observed; returning false lets the button handle the font change
        // itself.
        return false;
    }

private:
    void fit() {
        // The larger of the design width and the text width plus 16 wins. With a design width of
        // 70, a caption 50 pixels wide keeps 70 and one of 60 gives 76.
        button_->setMinimumWidth(std::max(width_, button_->fontMetrics().horizontalAdvance(button_->Caption()) + 16));
    }
    // A plain pointer is enough, as this object is a child of the button and is destroyed with it.
    kit::TQWTSpeedButton* button_;
    int width_;
};

}  // namespace companymgr_detail

kit::TQWTSpeedButton* NewDialogButton(QWidget* parent, const char* name, const char* caption, int width) {
    auto* b = new kit::TQWTSpeedButton(parent);
    b->setObjectName(QString::fromUtf8(name));
    b->SetCaption(QString::fromUtf8(caption));
    b->setFixedHeight(28);
    // Keeps the layout from stretching the button, so spare room goes to the stretch items and the
    // minimum width set by CaptionFit can take effect.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new cmd::CaptionFit(b, width);  // owned by the button
    return b;
}

// Empty when there is no manager or no error object, so a caller can't tell these cases from an
// error without text.
std::string CompanyManagerErrorText(IDKDJCompanyManager* cm) {
    std::string text;
    ComPtr<IErrorInfo> err;
    if (cm) cm->GetErrorInfo(err);
    if (err) err->GetErrorText(text);
    return text;
}

// An empty result means that another company may be added; the caller shows any other result and
// stops. With a maximum of 50, a count of 49 gives an empty text and a count of 50 already gives
// the message.
std::string CompanyLimitText(bool limited, std::int32_t maxCount, std::int32_t validCount) {
    if (!limited || validCount < maxCount) return {};
    return "为保证系统正常运行，最多可添加" + std::to_string(maxCount) + "户企业";
}

// Compares the whole text exactly. A text that is not in the table gives -1 and therefore sorts
// before the known states in ascending order.
int StatusOrderIndex(const std::string& text) {
    const auto* begin = std::begin(cmd::kStatusOrder);
    const auto* end = std::end(cmd::kStatusOrder);
    const auto* it = std::find_if(begin, end, [&](const char* s) { return text == s; });
    return it == end ? -1 : static_cast<int>(it - begin);
}

// Goes from the cheapest proof to the dearest. Offline mode passes without a check; account and QR
// code logins try the authorised list, then CompanyAuthVerify; whatever is still undecided, and
// any other method, ends in LoginAuth. A null company or an exception counts as not authorised.
bool CheckCompanyAuth(QWidget* owner, TIdentifyMethod method, IKjywrInfo* company) {
    TraceScope trace("TFrmCompanyMgrView.CheckAuth");
    try {
        if (!company) return false;
        if (method == TIdentifyMethod::imOffline) return true;
        if (method == TIdentifyMethod::imAccount || method == TIdentifyMethod::imQRCode) {
            auto identity = GetIdentityManager();
            if (!identity) throw std::runtime_error("创建身份认证接口失败！");
            const std::string djxh = KjywrText(company, &IKjywrInfo::GetDJXH);
            ComPtr<IStringList> authorised;
            identity->GetAuthCompanies(authorised);
            // The empty test keeps a company without this number from matching an empty entry in
            // the list.
            if (authorised && !djxh.empty() && authorised->IndexOf(djxh) >= 0) return true;
            ComPtr<IProgressView> progress;
            if (auto ui = GetUIService()) ui->GetProgressView(progress);
            if (progress) progress->Show();
            const std::int32_t verified = identity->CompanyAuthVerify(company);
            if (progress) progress->Hide();
            // Zero means verified. Any other result is no final refusal: control falls through to
            // LoginAuth below.
            if (verified == 0) return true;
        }
        std::string authText;
        const bool passed = LoginAuth(owner, company, authText);
        // The text LoginAuth fills in is not needed here and is wiped before returning; just the
        // verdict leaves the function.
        WipeText(authText);
        return passed;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("扣缴义务人授权验证", "[TFrmCompanyMgrView.CheckAuth]", e);
        return false;
    }
}

// ---- the window ------------------------------------------------------------------------------

TFrmCompanyMgrView::TFrmCompanyMgrView(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    setObjectName(QStringLiteral("FrmCompanyMgrView"));
    setWindowTitle(QStringLiteral("多企业管理"));
    lblSysTitle->setText(QStringLiteral("单位管理"));
    resize(1010, 620);
    // Has to come before WireGrid, which hangs its handlers on the VSTMain created here and draws
    // the pixmap of imgEnter.
    BuildControls();
    WireGrid();
    Balloon = new TBalloonPopup(this);
    Balloon->TimeOut = cmd::kBalloonTimeOut;
    // The width that the refresh adds to or takes from. Working from this fixed value keeps
    // repeated refreshes from widening or narrowing the window step by step.
    baseWidth_ = width();
}

TFrmCompanyMgrView::~TFrmCompanyMgrView() = default;

void TFrmCompanyMgrView::BuildControls() {
    QWidget* area = ClientArea();
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(16, 10, 16, 10);
    outer->setSpacing(8);

    auto* filters = new QHBoxLayout();
    edtNSRSBH = cmd::FilterEdit(area, "edtNSRSBH");
    edtNSRMC = cmd::FilterEdit(area, "edtNSRMC");
    btnSearch = NewDialogButton(area, "btnSearch", "查询", 70);
    filters->addWidget(cmd::Label(area, "纳税人识别号："));
    filters->addWidget(edtNSRSBH);
    filters->addSpacing(12);
    filters->addWidget(cmd::Label(area, "纳税人名称："));
    filters->addWidget(edtNSRMC);
    filters->addSpacing(12);
    filters->addWidget(btnSearch);
    filters->addStretch(1);
    outer->addLayout(filters);

    auto* tools = new QHBoxLayout();
    chbAll = new kit::TQWTCheckBox(QStringLiteral("全选"), area);
    chbAll->setObjectName(QStringLiteral("chbAll"));
    btnAdd = NewDialogButton(area, "btnAdd", "添加", 70);
    btnDelete = NewDialogButton(area, "btnDelete", "删除", 70);
    lblSort = cmd::Label(area, "自定义排序", "lblSort");
    btnUp = NewDialogButton(area, "btnUp", "▲", 32);
    btnDown = NewDialogButton(area, "btnDown", "▼", 32);
    btnSaveIndex = NewDialogButton(area, "btnSaveIndex", "设定为默认排序", 120);
    tools->addWidget(chbAll);
    tools->addWidget(btnAdd);
    tools->addWidget(btnDelete);
    tools->addStretch(1);
    tools->addWidget(lblSort);
    tools->addWidget(btnUp);
    tools->addWidget(btnDown);
    tools->addWidget(btnSaveIndex);
    outer->addLayout(tools);

    VSTMain = new grid::TVSTTree(area);
    VSTMain->setObjectName(QStringLiteral("VSTMain"));
    VSTMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VSTMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSTMain->setMouseTracking(true);
    VSTMain->viewport()->setMouseTracking(true);  // hovering, not only dragging, moves the balloon
    outer->addWidget(VSTMain, 1);

    auto* summary = new QHBoxLayout();
    pnl_DWZS = cmd::Label(area, "0", "pnl_DWZS");
    lbl_ZHSDSL = cmd::Label(area, "0/0", "lbl_ZHSDSL");
    lbl_SCJYSL = cmd::Label(area, "0/0", "lbl_SCJYSL");
    lbl_SCJYCaption = cmd::Label(area, "经营所得预缴申报情况：", "lbl_SCJYCaption");
    summary->addWidget(cmd::Label(area, "单位总数："));
    summary->addWidget(pnl_DWZS);
    summary->addSpacing(20);
    summary->addWidget(cmd::Label(area, "综合所得申报情况："));
    summary->addWidget(lbl_ZHSDSL);
    summary->addSpacing(20);
    summary->addWidget(lbl_SCJYCaption);
    summary->addWidget(lbl_SCJYSL);
    summary->addStretch(1);
    outer->addLayout(summary);

    // This label stays hidden. It only holds the pixmap that the paint, click and hover handlers
    // read.
    imgEnter = new QLabel(area);
    imgEnter->setObjectName(QStringLiteral("imgEnter"));
    imgEnter->setPixmap(cmd::EnterIcon());
    imgEnter->hide();

    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnAdd, &kit::TQWTSpeedButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete, &kit::TQWTSpeedButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnUp, &kit::TQWTSpeedButton::clicked, this, [this] { btnUpClick(); });
    connect(btnDown, &kit::TQWTSpeedButton::clicked, this, [this] { btnDownClick(); });
    connect(btnSaveIndex, &kit::TQWTSpeedButton::clicked, this, [this] { btnSaveIndexClick(); });
    // Uses clicked, which a user action emits but setChecked does not, so UpdateCheckAll can
    // change the box without changing the rows.
    connect(chbAll, &QCheckBox::clicked, this, [this] { chbAllClick(); });
    // The two arrow buttons are watched for press and release so that holding one can repeat the
    // move; see eventFilter and AutoRepeat.
    btnUp->installEventFilter(this);
    btnDown->installEventFilter(this);
    // A typed filter makes the current order no list order: saving it waits for a search
    // without filters.
    for (auto* edit : {edtNSRSBH, edtNSRMC})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // This handler only disables. Clearing the fields doesn't enable saving again, because
            // the grid still shows the filtered rows until btnSearchClick runs.
            if (!edtNSRSBH->text().trimmed().isEmpty() || !edtNSRMC->text().trimmed().isEmpty())
                btnSaveIndex->setEnabled(false);
        });
}

// Connects the grid to the data through callbacks. They look the company up by row at the time of
// the call, so a changed rows_ needs only an invalidation, not new nodes.
void TFrmCompanyMgrView::WireGrid() {
    // The columns must stand in the order of the Col values. The widths of the department and
    // business-income columns are repeated in kDeptWidth and kBizWidth.
    VSTMain->SetHeaderColumns({GridColumn("", 0), GridColumn("序号", 50, true), GridColumn("纳税人识别号", 184),
                               GridColumn("纳税人名称", 220), GridColumn("部门", 150), GridColumn("分部门申报", 100),
                               GridColumn("综合所得申报", 128), GridColumn("经营所得预缴申报", 128),
                               GridColumn("备注", 75, true), GridColumn("操作", 75, true)},
                              0);
    // The check column isn't shown, but the nodes still carry check states: they follow the
    // selection and decide what gets deleted.
    VSTMain->setColumnHidden(cmd::cCheck, true);
    VSTMain->SetCheckSupport(true);
    VSTMain->SetEditable(true);
    VSTMain->SetHeaderPainter([](QPainter& p, const QRect& r, int) {
        p.fillRect(r, kit::ToQColor(cmd::kHeaderFill));
        p.setPen(kit::ToQColor(cmd::kHeaderLine));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    });

    VSTMain->OnInitNode = [](grid::TVSTNode* node) { node->SetCheckType(grid::TCheckType::ctCheckBox); };
    VSTMain->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        if (!node) return;
        // The number column is computed from the node's index, so the numbering stays 1, 2, 3 from
        // the top after sorting while the companies move.
        auto company = CompanyAt(node->Index());
        if (company) text = QString::fromStdString(CellText(company.get(), node->Index(), column));
    };
    VSTMain->OnBeforeCellPaint = [](QPainter& p, grid::TVSTNode* node, int, const QRect& r) {
        // Indexes start at 0, so the first row is white and the second one tinted.
        if (node) p.fillRect(r, node->Index() % 2 ? kit::ToQColor(cmd::kOddRowColor) : QColor(Qt::white));
    };
    VSTMain->OnPaintText = [](grid::TVSTNode*, int, grid::TVSTPaintText& text) {
        text.Font = QFont(QStringLiteral("微软雅黑"), 10);
    };
    VSTMain->OnAfterCellPaint = [this](QPainter& p, grid::TVSTNode* node, int column, const QRect& r) {
        if (!node || column != cmd::cEnter) return;
        const QPixmap pm = imgEnter->pixmap();
        p.drawPixmap(cmd::IconRect(r, pm.size()), pm);
    };
    VSTMain->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        // Both bounds are excluded, which leaves columns 2 to 8 sortable. The running number and
        // the enter icon have no order of their own.
        if (button == Qt::LeftButton && column > cmd::cXH && column < cmd::cEnter) SortByColumn(column);
    };
    // A changed selection is copied to the check marks; a changed check mark only updates the
    // select-all box.
    VSTMain->OnChange = [this](grid::TVSTNode*) { SyncChecksToSelection(); };
    VSTMain->OnChecked = [this](grid::TVSTNode*) { UpdateCheckAll(); };
    VSTMain->OnMouseUp = [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) return;
        // The checks are brought in line with the selection before the click is interpreted. A
        // click that leaves nothing selected clears the marks; otherwise the first selected row is
        // made sure to be checked.
        const auto selected = VSTMain->SelectedNodes();
        if (selected.empty())
            VSTMain->Model()->SetAllChecked(false);
        else
            VSTMain->Model()->SetChecked(selected.front(), true);
        UpdateCheckAll();
        int column = -1;
        grid::TVSTNode* node = VSTMain->HitTest(e->position().toPoint(), &column);
        if (!node) return;
        // Only a click on the icon itself enters the company; the rest of that cell does nothing.
        // In the remarks column a click anywhere in the cell starts editing.
        if (column == cmd::cEnter &&
            cmd::IconRect(VSTMain->CellRect(node, column), imgEnter->pixmap().size()).contains(e->position().toPoint()))
            EnterKjywrInfo(node, false);
        else if (column == cmd::cBZ)
            VSTMain->EditNode(node, column);
    };
    VSTMain->OnDblClick = [this] {
        // Passing true makes EnterKjywrInfo also reset the last error and notify the current
        // sub-application, which a click on the icon doesn't do.
        if (grid::TVSTNode* node = VSTMain->FocusedNode()) EnterKjywrInfo(node, true);
    };
    VSTMain->OnKeyDown = [this](QKeyEvent* e, bool& handled) {
        // While a remark is being edited, Enter is left to the editor; otherwise it would enter
        // the company in the middle of typing.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !VSTMain->IsEditing()) {
            handled = true;
            if (grid::TVSTNode* node = VSTMain->FocusedNode()) EnterByKey(node);
        }
    };
    VSTMain->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        const QPoint pos = e->position().toPoint();
        grid::TVSTNode* node = VSTMain->HitTest(pos, &column);
        const QRect cell = node ? VSTMain->CellRect(node, column) : QRect();
        const bool onIcon = node && column == cmd::cEnter && cmd::IconRect(cell, imgEnter->pixmap().size()).contains(pos);
        VSTMain->viewport()->setCursor(onIcon ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const auto company = node ? CompanyAt(node->Index()) : ComPtr<IKjywrInfo>();
        const std::string remarks = company && column == cmd::cBZ ? CellText(company.get(), node->Index(), cmd::cBZ)
                                                                  : std::string();
        // Off the remarks column, or on an empty remark, the balloon goes away. Forgetting the row
        // lets the balloon show again when the mouse comes back to the same cell.
        if (remarks.empty()) {
            balloonRow_ = -1;
            Balloon->Hide();
            return;
        }
        // The mouse moves many times within one cell; without this test the balloon would be shown
        // anew each time.
        if (balloonRow_ == node->Index()) return;
        balloonRow_ = node->Index();
        // The balloon hangs from the cell's corner in screen coordinates, not from the mouse, so
        // it keeps its place while the pointer moves inside the cell.
        const QPoint at = VSTMain->viewport()->mapToGlobal(cell.topLeft());
        Balloon->Show(remarks, "", at.x() + 35, at.y() + 31);
    };
    // Remarks are the one editable column, although the grid as a whole is set editable.
    VSTMain->OnEditing = [](grid::TVSTNode*, int column, bool& allowed) { allowed = column == cmd::cBZ; };
    VSTMain->OnCreateEditor = [](grid::TVSTNode*, int, std::shared_ptr<kit::IVTEditLink>& link) {
        link = std::make_shared<cmd::TRemarksEditLink>();
    };
    VSTMain->OnNewText = [this](grid::TVSTNode* node, int column, const QString& text) {
        if (column == cmd::cBZ) SaveRemarks(node, text);
    };
}

void TFrmCompanyMgrView::FormCreate() {
    Tfrm_CustomDlgNew::FormCreate();
    // Taken again after the base class has run its FormCreate, so that the refresh starts from the
    // width the window has by then.
    baseWidth_ = width();
}

void TFrmCompanyMgrView::PlaceWindow() {
    QRect around;
    QWidget* main = viewfw::ApplicationMainForm();
    // The first showing centres on the primary screen. Later ones centre over the main form,
    // unless there is none or it is this window, in which case the screen is used again.
    if (shownBefore_ && main && main != this) {
        around = main->frameGeometry();
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        around = s->availableGeometry();
    }
    shownBefore_ = true;
    // Puts the window's centre on that of the area. On a 1920 by 1040 area at the origin the
    // centre is (959, 519); a 1010 by 620 window has its own at (504, 309), so it moves to (455,
    // 210).
    if (around.isValid()) move(around.center() - rect().center());
}

void TFrmCompanyMgrView::FormShow() {
    TraceScope trace("TFrmCompanyMgrView.FormShow");
    try {
        // The same window object is shown again for later selections, so the result flag, the
        // opacity and the window state of the previous round are reset first.
        closedOk_ = false;
        setWindowOpacity(1.0);
        setWindowState(Qt::WindowNoState);
        grid::TVstUtils::InitVstStyle(VSTMain);
        VSTMain->SetHeaderHeight(35);
        PlaceWindow();
        Tfrm_CustomDlgNew::FormShow();
        // Fills listed_, whose count the summary shows, so it must run before UpdateKjywrInfoTip,
        // as must the two state reads below.
        RefreshKjywrInfos();
        std::string platformCode;
        if (auto pm = GetPlatformManager()) pm->GetPlatformCode(platformCode);
        // The refresh decides on the other optional columns but doesn't touch this one, so hiding
        // it once per showing is enough.
        VSTMain->setColumnHidden(cmd::cZHSD, platformCode == "M7");
        ReadDeclareInfos();
        LoadBizStates();
        UpdateKjywrInfoTip();
        BringToForeground();
        CloseSplash();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开扣缴义务人管理", "[TFrmCompanyMgrView.FormShow]", e);
        // No half-filled list stays on screen: the window closes once it is shown.
        QTimer::singleShot(0, this, [this] { reject(); });
    }
}

void TFrmCompanyMgrView::FormClose() {
    Balloon->Hide();
    VSTMain->EndEdit();
    Tfrm_CustomDlgNew::FormClose();
    hide();
    // Only CloseWith(true) sets the flag, so a window closed in any other way, a plain reject
    // included, counts as cancelled and closes the database connection.
    if (!closedOk_) CloseCustomDBConnection();
}

void TFrmCompanyMgrView::CloseWith(bool ok) {
    // Set before done(), because FormClose reads the flag to decide about the database connection.
    closedOk_ = ok;
    // Entering makes the window invisible through its opacity, so it is restored here for the next
    // showing.
    setWindowOpacity(1.0);
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

bool TFrmCompanyMgrView::eventFilter(QObject* watched, QEvent* e) {
    if ((watched == btnUp || watched == btnDown) && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        AutoRepeat(static_cast<kit::TQWTSpeedButton*>(watched));
    }
    // Only clears the flag; the repeat timer notices it at its next tick and removes itself. The
    // press and release events still go on to the base filter.
    if ((watched == btnUp || watched == btnDown) && e->type() == QEvent::MouseButtonRelease) autoRepeat_ = false;
    return Tfrm_CustomDlgNew::eventFilter(watched, e);
}

void TFrmCompanyMgrView::AutoRepeat(kit::TQWTSpeedButton* button) {
    // Holding the button moves the row on every half second until it is released.
    autoRepeat_ = true;
    // The button could be destroyed while the timer runs; the guarded pointer then turns null and
    // the tick stops.
    QPointer<kit::TQWTSpeedButton> guard(button);
    auto* timer = new QTimer(this);
    timer->setInterval(cmd::kRepeatMs);
    connect(timer, &QTimer::timeout, this, [this, guard, timer] {
        // Visibility is tested as well because the window may close during a press, in which case
        // the release may not arrive.
        if (!autoRepeat_ || !guard || !guard->isVisible()) {
            autoRepeat_ = false;
            // The timer is running its own handler at this moment, so it is deleted later from the
            // event loop instead of at once.
            timer->deleteLater();
            return;
        }
        if (guard == btnUp)
            btnUpClick();
        else
            btnDownClick();
    });
    // The first repeat comes after a full interval: a button held for 1200 ms is moved on by the
    // ticks at 500 and 1000 ms.
    timer->start();
}

// ---- the selector's operations -------------------------------------------------------------------

void TFrmCompanyMgrView::Select(ComPtr<IKjywrInfo>& company) {
    TraceScope trace("TFrmCompanyMgrView.Select");
    company = nullptr;
    try {
        // Cleared before the window shows, or a cancelled selection would return the company of
        // the previous one.
        chosen_ = nullptr;
        ShowModal();
        // Still null after a cancel, and also when the user entered the company already logged in:
        // that closes the window with OK but chooses nothing new.
        company = chosen_;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择扣缴义务人", "[TFrmCompanyMgrView.Select]", e);
    }
}

// Works in two ways. Without a company it shows the window and returns the user's choice; with one
// it shows no list and only checks the authorisation, returning that same company if it passes.
// The method itself is not changed.
void TFrmCompanyMgrView::Select(TIdentifyMethod& method, IKjywrInfo* company, ComPtr<IKjywrInfo>& chosen,
                                const std::string& params) {
    TraceScope trace("TFrmCompanyMgrView.Select");
    chosen = nullptr;
    try {
        // Both values outlive this call: the refresh reads them to decide whether the add and
        // delete buttons show.
        method_ = method;
        params_ = params;
        if (!company) {
            chosen_ = nullptr;
            ShowModal();
            chosen = chosen_;
        } else if (CheckAuth(nullptr, method, company)) {
            chosen = company;
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择扣缴义务人", "[TFrmCompanyMgrView.Select]", e);
    }
}

bool TFrmCompanyMgrView::CheckAuth(QWidget* owner, TIdentifyMethod method, IKjywrInfo* company) {
    return CheckCompanyAuth(owner, method, company);
}

// ---- list, filters and summary -------------------------------------------------------------------

ComPtr<IKjywrInfo> TFrmCompanyMgrView::CompanyAt(int row) const {
    ComPtr<IKjywrInfo> company;
    // A row goes through rows_ to a position in listed_. With rows_ holding 2, 0, 1, row 0 is the
    // third listed company. A row out of range or a missing list gives an empty pointer, which the
    // callers test for.
    if (!listed_ || row < 0 || row >= static_cast<int>(rows_.size())) return company;
    listed_->GetItem(rows_[static_cast<std::size_t>(row)], company);
    return company;
}

int TFrmCompanyMgrView::ListedCount() const { return listed_ ? listed_->GetCount() : 0; }

bool TFrmCompanyMgrView::HasBizIncome(IKjywrInfo* company) const { return company && company->IsSCJYCompany(); }

void TFrmCompanyMgrView::RefreshKjywrInfos() {
    TraceScope trace("TFrmCompanyMgrView.RefreshKjywrInfos");
    try {
        // The list object is created once and then reused; later refreshes clear and refill it.
        if (!listed_) {
            if (auto gv = GetGlobalVars()) gv->NewKjywrInfos(listed_);
            if (!listed_) throw std::runtime_error("创建单位列表失败！");
        }
        auto cm = GetDOZACompanyManager();
        ComPtr<IKjywrInfos> valid;
        if (cm) cm->GetValidCompanies(valid);
        std::vector<ComPtr<IKjywrInfo>> all;
        for (int i = 0; valid && i < valid->GetCount(); ++i) {
            ComPtr<IKjywrInfo> c;
            valid->GetItem(i, c);
            if (c) all.push_back(c);
        }
        // The stable sort keeps companies with equal CINDEX in the order the manager delivered
        // them.
        std::stable_sort(all.begin(), all.end(),
                         [](const ComPtr<IKjywrInfo>& a, const ComPtr<IKjywrInfo>& b) {
                             return a->GetCINDEX() < b->GetCINDEX();
                         });
        const std::string bm = edtNSRSBH->text().trimmed().toStdString();
        const std::string mc = edtNSRMC->text().trimmed().toStdString();
        listed_->Clear();
        deptColumns_ = false;
        bizColumn_ = false;
        for (const auto& c : all) {
            // These two flags are worked out before the filters can skip a company. They describe
            // the whole stock, so searching doesn't make columns or the window width jump.
            deptColumns_ = deptColumns_ || FilesByBranch(c->GetFBMSBBABZ());
            bizColumn_ = bizColumn_ || HasBizIncome(c.get());
            // Each filter matches a part of the text anywhere, and a company has to pass both. An
            // empty filter lets everything through.
            if (!bm.empty() && KjywrText(c.get(), &IKjywrInfo::GetKJYWRBM).find(bm) == std::string::npos) continue;
            if (!mc.empty() && KjywrText(c.get(), &IKjywrInfo::GetKJYWRMC).find(mc) == std::string::npos) continue;
            listed_->Add(c.get());
        }
        VSTMain->setColumnHidden(cmd::cBM, !deptColumns_);
        VSTMain->setColumnHidden(cmd::cFBMSB, !deptColumns_);
        VSTMain->setColumnHidden(cmd::cSCJY, !bizColumn_);
        // With a base width of 1010, showing both department and business-income columns gives
        // 1010 + 250 = 1260; showing neither gives 1010 - 128 = 882.
        resize(baseWidth_ + (deptColumns_ ? cmd::kDeptWidth : 0) - (bizColumn_ ? 0 : cmd::kBizWidth), height());

        rows_.resize(static_cast<std::size_t>(listed_->GetCount()));
        // Starts again with the list's own order, so a sort or move that wasn't saved is gone
        // after a refresh.
        for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = static_cast<int>(i);
        // SortByColumn flips the direction when the same column is clicked again, so the first
        // click on this column after a refresh sorts it descending.
        sortColumn_ = cmd::cNSRSBH;
        sortAscending_ = true;
        VSTMain->Clear();
        VSTMain->SetRootNodeCount(static_cast<int>(rows_.size()));
        VSTMain->viewport()->update();

        const bool showDelete = GetParamValue(params_, "ShowDelete") == "1";
        // Judged by the unfiltered count: a single remaining company can't be deleted, yet a
        // filter that leaves one row doesn't hide the button.
        btnDelete->setVisible(showDelete && all.size() != 1);
        btnAdd->setVisible(showDelete || method_ != TIdentifyMethod::imOffline);
        UpdateCheckAll();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("刷新扣缴义务人列表", "[TFrmCompanyMgrView.RefreshKjywrInfos]", e);
    }
}

void TFrmCompanyMgrView::ReadDeclareInfos() {
    // Dropped first, so that without a manager no old states stay. DeclareStateText then shows the
    // default for a company without a record.
    sbInfos_ = nullptr;
    if (auto cm = GetDOZACompanyManager()) cm->GetValidCompanysSBInfos(sbInfos_);
}

void TFrmCompanyMgrView::LoadBizStates() {
    bizInfos_ = nullptr;
    auto service = cmd::BizDeclareStates();
    if (!service) return;  // no such library: no company has a business-income state
    auto cm = GetDOZACompanyManager();
    ComPtr<IKjywrInfos> valid;
    if (cm) cm->GetValidCompanies(valid);
    ComPtr<IProgressView> progress;
    if (auto ui = GetUIService()) ui->GetProgressView(progress);
    // A failed load discards whatever was delivered, so the column falls back to the default state
    // and doesn't mix old and new data.
    if (service->Load(valid.get(), progress.get(), bizInfos_) != 0) bizInfos_ = nullptr;
}

std::string TFrmCompanyMgrView::DeclareStateText(IKjywrInfo* company) const {
    ComPtr<ICompanySBInfo> info;
    if (sbInfos_) sbInfos_->FindByKJYWRID(company->GetKJYWRID(), info);
    if (!info) return cmd::kToDeclare;
    std::string text;
    info->GetZTMC(text);
    return text;
}

std::string TFrmCompanyMgrView::BizStateText(IKjywrInfo* company) const {
    // Tells a company to which this declaration doesn't apply from one that merely has no record
    // yet.
    if (!HasBizIncome(company)) return "---";
    ComPtr<ICompanyDeclareInfo> info;
    if (bizInfos_) bizInfos_->FindByKJYWRID(company->GetKJYWRID(), info);
    if (!info) return cmd::kToDeclare;
    std::string text;
    info->GetZTMC(text);
    return text;
}

// The one source of cell texts for drawing, sorting, the balloon and the check for a changed
// remark. The row matters only for the number column, which is why CompareRows can pass 0. The
// company must not be null.
std::string TFrmCompanyMgrView::CellText(IKjywrInfo* company, int row, int column) const {
    switch (column) {
    case cmd::cXH:
        return std::to_string(row + 1);
    case cmd::cNSRSBH:
        return KjywrText(company, &IKjywrInfo::GetKJYWRBM);
    case cmd::cNSRMC:
        return KjywrText(company, &IKjywrInfo::GetKJYWRMC);
    case cmd::cBM: {
        const std::string bmbh = KjywrText(company, &IKjywrInfo::GetBMBH);
        // The department shows only if the company files by branch, has this enabled and has a
        // number. Name "财务部" and number "01" then read "财务部[01]".
        if (!FilesByBranch(company->GetFBMSBBABZ()) || !company->GetFBMSBSFQY() || bmbh.empty()) return {};
        return KjywrText(company, &IKjywrInfo::GetBMMC) + "[" + bmbh + "]";
    }
    case cmd::cFBMSB:
        if (!FilesByBranch(company->GetFBMSBBABZ())) return "未备案";
        return company->GetFBMSBSFQY() ? "已启用" : "未启用";
    case cmd::cZHSD:
        return DeclareStateText(company);
    case cmd::cSCJY:
        return BizStateText(company);
    case cmd::cBZ: {
        // The record's state marker shares the field; it is no remark.
        std::string bz = KjywrText(company, &IKjywrInfo::GetBZ);
        return sameText(bz, cmd::kUnLocalInit) ? std::string() : bz;
    }
    default:
        return {};
    }
}

void TFrmCompanyMgrView::UpdateKjywrInfoTip() {
    TraceScope trace("TFrmCompanyMgrView.UpdateKjywrInfoTip");
    try {
        const int listed = ListedCount();
        pnl_DWZS->setText(QString::number(listed));
        int declared = 0;
        for (int i = 0; sbInfos_ && i < sbInfos_->GetCount(); ++i) {
            ComPtr<ICompanySBInfo> info;
            sbInfos_->GetItem(i, info);
            // Code 3 counts as declared in this list, while the business-income states further
            // down use 4; the two codes are not interchangeable.
            if (info && info->GetZTDM() == 3) ++declared;
        }
        lbl_ZHSDSL->setText(QStringLiteral("%1/%2").arg(declared).arg(listed));
        int biz = 0;
        int bizDeclared = 0;
        auto cm = GetDOZACompanyManager();
        ComPtr<IKjywrInfos> valid;
        if (cm) cm->GetValidCompanies(valid);
        // Business income is counted over the manager's valid companies, not over the filtered
        // list, so the total doesn't depend on the search fields.
        for (int i = 0; valid && i < valid->GetCount(); ++i) {
            ComPtr<IKjywrInfo> c;
            valid->GetItem(i, c);
            if (!HasBizIncome(c.get())) continue;
            ++biz;
            ComPtr<ICompanyDeclareInfo> info;
            if (bizInfos_) bizInfos_->FindByKJYWRID(c->GetKJYWRID(), info);
            if (info && info->GetZTDM() == 4) ++bizDeclared;
        }
        lbl_SCJYSL->setText(QStringLiteral("%1/%2").arg(bizDeclared).arg(biz));
        // With no such company the figure would read 0/0, so label and caption are both hidden.
        lbl_SCJYSL->setVisible(biz > 0);
        lbl_SCJYCaption->setVisible(biz > 0);
    } catch (const std::exception& e) {
        // The hint line under the list refreshes on its own; the list itself is what was asked for.
        LogError(std::string("[TFrmCompanyMgrView.UpdateKjywrInfoTip]") + e.what());
    }
}

void TFrmCompanyMgrView::btnSearchClick() {
    // Remembers whether the shown list is complete. btnSaveIndexClick relies on this value from
    // the last search, not on what the fields contain by then.
    unfiltered_ = edtNSRSBH->text().trimmed().isEmpty() && edtNSRMC->text().trimmed().isEmpty();
    btnSaveIndex->setEnabled(unfiltered_);
    RefreshKjywrInfos();
    // A filtered search leaves the summary as it was; its total comes from listed_ and would
    // otherwise shrink to the number of hits.
    if (unfiltered_) {
        ReadDeclareInfos();
        UpdateKjywrInfoTip();
    }
}

// ---- ordering -------------------------------------------------------------------------------------

int TFrmCompanyMgrView::CompareRows(int a, int b, int column) const {
    ComPtr<IKjywrInfo> ca;
    ComPtr<IKjywrInfo> cb;
    // The arguments are positions in listed_, as stored in rows_, not grid rows; going through
    // CompanyAt here would map them twice.
    listed_->GetItem(a, ca);
    listed_->GetItem(b, cb);
    if (!ca || !cb) return 0;
    switch (column) {
    case cmd::cNSRSBH:
    case cmd::cNSRMC:
    case cmd::cBZ:
    case cmd::cFBMSB:
        return compareText(CellText(ca.get(), 0, column), CellText(cb.get(), 0, column));
    case cmd::cBM:
        // Sorted by the department number, although the cell begins with the name, and also for
        // companies whose cell is empty.
        return compareText(KjywrText(ca.get(), &IKjywrInfo::GetBMBH), KjywrText(cb.get(), &IKjywrInfo::GetBMBH));
    case cmd::cZHSD:
    case cmd::cSCJY:
        // States compare by rank, not by text: "申报失败" against "待申报" gives 2 - 3 = -1 and comes
        // first.
        return StatusOrderIndex(CellText(ca.get(), 0, column)) - StatusOrderIndex(CellText(cb.get(), 0, column));
    default:
        return 0;
    }
}

void TFrmCompanyMgrView::SortByColumn(int column) {
    if (!listed_) return;
    // A second click on the same column turns the direction round; a new column starts ascending.
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    // Equal rows keep their former order in both directions, so sorting by name and then by state
    // leaves the names ordered within each state.
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
        const int c = CompareRows(a, b, column);
        return sortAscending_ ? c < 0 : c > 0;
    });
    VSTMain->SetSortIndicator(column, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder, true);
    VSTMain->Model()->InvalidateAll();
    VSTMain->viewport()->update();
    orderChanged_ = true;
}

void TFrmCompanyMgrView::MoveFocused(int delta) {
    grid::TVSTNode* node = VSTMain->FocusedNode();
    if (!node) return;
    const int from = node->Index();
    const int to = from + delta;
    // The first row can't go up nor the last one down; such a move is ignored.
    if (to < 0 || to >= static_cast<int>(rows_.size())) return;
    // Only the mapping is swapped; the nodes stay where they are. Focus, selection and check mark
    // are therefore moved to the target node below, so that a further click or repeat tick moves
    // the same company on.
    std::swap(rows_[static_cast<std::size_t>(from)], rows_[static_cast<std::size_t>(to)]);
    VSTMain->Model()->InvalidateAll();
    grid::TVSTNode* target = VSTMain->Model()->TopNode(to);
    VSTMain->ClearSelection();
    VSTMain->SetFocusedNode(target);
    VSTMain->SetSelected(target, true);
    VSTMain->Model()->SetChecked(target, true);
    VSTMain->ScrollIntoView(target);
    VSTMain->viewport()->update();
    orderChanged_ = true;
}

void TFrmCompanyMgrView::btnUpClick() { MoveFocused(-1); }
void TFrmCompanyMgrView::btnDownClick() { MoveFocused(1); }

void TFrmCompanyMgrView::btnSaveIndexClick() {
    TraceScope trace("TFrmCompanyMgrView.btnSaveIndexClick");
    try {
        auto ui = GetUIService();
        if (!ui->Confirm("您是否确认将当前列表的排序作为默认排序？", 0)) return;
        // Only a complete list may be numbered, since positions taken from a filtered one would
        // collide with those of the companies left out. An unchanged order needs no saving.
        if (!unfiltered_ || !orderChanged_) return;
        auto cm = GetDOZACompanyManager();
        if (!cm) return;
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
            auto company = CompanyAt(row);
            if (!company) continue;
            // The row, counted from 0, becomes the record's CINDEX, by which the refresh sorts. It
            // is set on the object in memory and passed to the manager for storing.
            company->SetCINDEX(row);
            cm->SaveCompany(company.get(), SetParamValue("", "CINDEX", std::to_string(row)));
        }
        orderChanged_ = false;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存扣缴义务人排序", "[TFrmCompanyMgrView.btnSaveIndexClick]", e);
    }
}

// ---- checks ---------------------------------------------------------------------------------------

void TFrmCompanyMgrView::SyncChecksToSelection() {
    VSTMain->Model()->SetCheckStates([this](int row) {
        grid::TVSTNode* node = VSTMain->Model()->TopNode(row);
        return node && VSTMain->IsSelected(node);
    });
    UpdateCheckAll();
}

void TFrmCompanyMgrView::UpdateCheckAll() {
    const int count = VSTMain->RootNodeCount();
    // An empty list counts as not all checked. The loop ends at the first unchecked row.
    bool all = count > 0;
    for (int row = 0; all && row < count; ++row) {
        grid::TVSTNode* node = VSTMain->Model()->TopNode(row);
        all = node && node->Checked();
    }
    // Blocks the box's signals, so that showing the computed state isn't taken for a user's
    // change.
    const QSignalBlocker block(chbAll);
    chbAll->setChecked(all);
}

// Changes the check marks but not the selection, so the next change of selection replaces them
// through SyncChecksToSelection.
void TFrmCompanyMgrView::chbAllClick() { VSTMain->Model()->SetAllChecked(chbAll->isChecked()); }

std::vector<ComPtr<IKjywrInfo>> TFrmCompanyMgrView::CheckedCompanies() const {
    // The result holds its own references to the companies, so it stays usable when the list is
    // cleared and refilled.
    std::vector<ComPtr<IKjywrInfo>> out;
    for (int row = 0; row < VSTMain->RootNodeCount(); ++row) {
        grid::TVSTNode* node = VSTMain->Model()->TopNode(row);
        if (node && node->Checked())
            if (auto c = CompanyAt(row)) out.push_back(c);
    }
    return out;
}

bool TFrmCompanyMgrView::IsCurrentAgent(IKjywrInfo* company) const {
    auto current = GetGlobalKjywrInfo();
    return current && company && current->GetKJYWRID() == company->GetKJYWRID();
}

// ---- remarks --------------------------------------------------------------------------------------

void TFrmCompanyMgrView::SaveRemarks(grid::TVSTNode* node, const QString& text) {
    auto company = node ? CompanyAt(node->Index()) : ComPtr<IKjywrInfo>();
    if (!company) return;
    const std::string value = text.toStdString();
    // Compares with the displayed text, where the local-setup marker reads as empty. Leaving such
    // a cell blank therefore saves nothing and keeps the marker.
    if (value == CellText(company.get(), node->Index(), cmd::cBZ)) return;
    auto cm = GetDOZACompanyManager();
    // The cell is redrawn only when saving returned 0.
    if (cm && cm->SaveCompany(company.get(), SetParamValue("", "BZ", value)) == 0)
        VSTMain->Model()->InvalidateNode(node);
}

// ---- adding and deleting --------------------------------------------------------------------------

void TFrmCompanyMgrView::btnAddClick() {
    TraceScope trace("TFrmCompanyMgrView.btnAddClick");
    try {
        auto cm = GetDOZACompanyManager();
        if (!cm) return;
        if (cm->GetIdentifyMethod() == TIdentifyMethod::imOffline) {
            ShowRegMessage("当前为离线登录模式，请先在系统右上角点击【登录状态】切换到在线登录模式后再来执行此操作。");
            return;
        }
        ComPtr<IKjywrInfos> valid;
        cm->GetValidCompanies(valid);
        auto config = GetGlobalSysConfig();
        // Counts the valid companies, not the filtered rows. Without a configuration object no
        // limit applies.
        const std::string limit = config ? CompanyLimitText(config->GetIsCompanyCountCtrl(), config->GetMaxCompanyCount(),
                                                            valid ? valid->GetCount() : 0)
                                         : std::string();
        if (!limit.empty()) {
            ShowRegMessage(limit);
            return;
        }
        DoAddCompany();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("新增扣缴义务人", "[TFrmCompanyMgrView.btnAddClick]", e);
    }
}

void TFrmCompanyMgrView::DoAddCompany() {
    try {
        // A cancelled dialog leaves the list and its order untouched.
        if (!ShowNewCompany(this)) return;
        ReadDeclareInfos();
        LoadBizStates();
        // Marks the order as changed so that it can be saved, which gives the added company its
        // position too.
        orderChanged_ = true;
        RefreshKjywrInfos();
        UpdateKjywrInfoTip();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("新增扣缴义务人", "[TFrmCompanyMgrView.DoAddCompany]", e);
    }
}

void TFrmCompanyMgrView::btnDeleteClick() {
    TraceScope trace("TFrmCompanyMgrView.btnDeleteClick");
    try {
        auto ui = GetUIService();
        // Taken before the question is asked, as a fixed set for the loop below.
        const auto marked = CheckedCompanies();
        if (marked.empty()) {
            ShowRegMessage("请选择需要删除的企业。");
            return;
        }
        // Starts as false and is filled in by the dialog's check box; it tells the manager whether
        // to remove the company's data as well.
        bool withData = false;
        if (!ui->ConfirmWithCheck("确定删除所选单位吗？", "删除本单位全部数据",
                                  "是否确定需要删除该单位全部数据？删除后数据将不可恢复，请谨慎操作！", withData))
            return;
        auto cm = GetDOZACompanyManager();
        if (!cm) return;
        for (const auto& company : marked) {
            // The company in use is skipped with a message, and the remaining marked ones are
            // still processed.
            if (IsCurrentAgent(company.get())) {
                ShowRegMessage("不能删除当前登录的企业。");
                continue;
            }
            // A removal that failed is told, not passed over as done.
            if (cm->UnRegisteCompany(company.get(), withData, nullptr) != 0) ShowRegMessage(CompanyManagerErrorText(cm.get()));
        }
        RefreshKjywrInfos();
        orderChanged_ = true;
        if (auto czy = shell::GetCZYManager()) {
            czy->SetGXBZ(1);
            // A failure here is only shown; the removals above have been carried out and are not
            // undone.
            if (czy->SaveUserInfo() != 0) {
                ComPtr<IErrorInfo> err;
                czy->GetLastError(err);
                std::string text;
                if (err) err->GetErrorText(text);
                ShowRegMessage(text);
            }
        }
        ReadDeclareInfos();
        LoadBizStates();
        UpdateKjywrInfoTip();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除扣缴义务人", "[TFrmCompanyMgrView.btnDeleteClick]", e);
    }
}

// ---- entering a company ---------------------------------------------------------------------------

void TFrmCompanyMgrView::EnterKjywrInfo(grid::TVSTNode* node, bool doubleClick) {
    TraceScope trace("TFrmCompanyMgrView.VSTMainClick");
    auto company = node ? CompanyAt(node->Index()) : ComPtr<IKjywrInfo>();
    if (!company) return;
    Balloon->Hide();
    // A dialog that hides ends its modal loop; the window only becomes invisible meanwhile.
    setWindowOpacity(0.0);
    // Declared outside the try block, so the main form stays disabled while a failure is reported
    // and is enabled on leaving the method.
    cmd::MainFormLock lock;
    try {
        auto cm = GetDOZACompanyManager();
        if (!cm) throw std::runtime_error("创建代扣代缴系统管理接口失败！");
        if (doubleClick) cmd::ResetError(cm.get());
        if (cmd::AlreadyLoggedIn(company.get())) {
            // chosen_ stays null on this path, so the caller of Select learns that there is
            // nothing to switch.
            CloseWith(true);
            return;
        }
        auto sbmm = GetSBMMManager();
        std::string token;
        // The current token is put aside and cleared before the new company is checked. A refused
        // check puts it back, so the company still logged in keeps its token.
        if (sbmm) {
            sbmm->GetSBMMToken(token);
            sbmm->SetSBMMToken("");
        }
        if (!CheckAuth(this, cm->GetIdentifyMethod(), company.get())) {
            if (sbmm) sbmm->SetSBMMToken(token);
            setWindowOpacity(1.0);
            return;
        }
        auto gv = GetGlobalVars();
        if (doubleClick && gv) {
            ComPtr<ISubAppInfo> currentApp;
            gv->GetCurSubAppInfo(currentApp);
            // Posted and so not waited for, unlike the message sent below, which has to be handled
            // before the window closes.
            cmd::SendSwitchTaxpayer(currentApp.get(), true);
        }
        cmd::SendSwitchTaxpayer(GetGlobalSubAppInfo().get(), false);
        // Set only after the authorisation has passed and the message was handled; an earlier exit
        // leaves it null.
        chosen_ = company;
        CloseWith(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("进入扣缴义务人", "[TFrmCompanyMgrView.EnterKjywrInfo]", e);
        // The window is still open after a failure and has to be made visible again, or the user
        // would face an unseen modal dialog.
        setWindowOpacity(1.0);
    }
}

void TFrmCompanyMgrView::EnterByKey(grid::TVSTNode* node) {
    auto company = node ? CompanyAt(node->Index()) : ComPtr<IKjywrInfo>();
    if (!company) return;
    setWindowOpacity(0.0);
    cmd::MainFormLock lock;
    if (cmd::AlreadyLoggedIn(company.get())) {
        CloseWith(true);
        return;
    }
    // The only difference from the branch above: for the company already logged in chosen_ stays
    // null, and Select returns nothing.
    chosen_ = company;
    CloseWith(true);
}

void TFrmCompanyMgrView::sbtn_CloseClick() {
    // Clears the manager's last error so that a deliberate cancel doesn't leave an old one behind;
    // closing with false then lets FormClose drop the database connection.
    if (auto cm = GetDOZACompanyManager()) cmd::ResetError(cm.get());
    CloseWith(false);
}

// ---- the callback -----------------------------------------------------------------------------------

namespace {

// Passes the callback interface on to the window. Each call clears the out parameter first, so the
// caller gets null when the window is gone.
class TMutilSelector : public ComObject<IDKDJMutilSelector> {
public:
    explicit TMutilSelector(TFrmCompanyMgrView* view) : view_(view) {}
    void Select(std::int32_t, ComPtr<IKjywrInfo>& company) override {
        company = nullptr;
        if (view_) view_->Select(company);
    }
    void Select(TIdentifyMethod& method, IKjywrInfo* company, ComPtr<IKjywrInfo>& chosen,
                const std::string& params) override {
        chosen = nullptr;
        if (view_) view_->Select(method, company, chosen, params);
    }

private:
    // The window may be destroyed before the selector; the pointer then turns null and the calls
    // do nothing more.
    QPointer<TFrmCompanyMgrView> view_;
};

}  // namespace

// One window serves the selector for its repeated calls, which is why Select and FormShow reset
// what the previous round left behind.
ComPtr<IDKDJMutilSelector> CreateMutilSelector() { return makeCom<TMutilSelector>(new TFrmCompanyMgrView()); }

}  // namespace qwt::shell::login
