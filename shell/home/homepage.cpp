/*
 * Builds the home page and keeps it up to date. The constructor lays out the bands, the month
 * picker and the timers; the first show fills them through FormShow, and later shows or window
 * activations go through FormActivate. Both post messages to the page's own window, so slower work
 * runs from the event loop in WinMessage: Shell1042 leads to OnFinalEvent, which posts Shell1041
 * to register the view, and Shell1044 leads to WMRefreshCells. BuildCells makes the tiles and
 * fills refreshList_, which the refresh then walks, so it has to run before a refresh can reach
 * any tile.
 */
#include "shell/home/homepage.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/company.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/win/sync.h"
#include "platform/host/anchorage.h"
#include "shell/base/shellstate.h"
#include "shell/home/flowgridcell.h"
#include "shell/home/homeopeners.h"
#include "shell/home/monthpicker.h"
#include "shell/settings/settingsexports.h"
#include "viewfw/baseforms.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"

namespace qwt::shell::home {

namespace homepage_impl {

// Marks for the portal that the withholding home page came up.
constexpr const char* kRunMarkerEvent = "QWTHomePageShown__";
const QColor kBandColor(0xF4, 0xF6, 0xF9);

// A child widget normally lets its parent show through, so the palette colour appears only because
// autoFillBackground is on. The parent owns the returned frame.
QFrame* Band(QWidget* parent, const char* name, const QColor& colour) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, colour);
    f->setPalette(pal);
    return f;
}

// Takes the getter as a member pointer so that one null check serves whichever text is wanted.
// Without a current agent the result is an empty string.
std::string AgentText(void (IKjywrInfo::*getter)(std::string&)) {
    std::string out;
    if (auto agent = GetGlobalKjywrInfo()) (agent.get()->*getter)(out);
    return out;
}

}  // namespace homepage_impl

using namespace homepage_impl;

TMonthEdit::TMonthEdit(QWidget* parent) : QDateEdit(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setReadOnly(true);
    setDisplayFormat(QString::fromUtf8("yyyy年MM月"));
}

// The base class handles the press first, then clicked() is emitted. The field is read-only and
// has no buttons, so a press is meant to open the picker and not to edit the date.
void TMonthEdit::mousePressEvent(QMouseEvent* e) {
    QDateEdit::mousePressEvent(e);
    emit clicked();
}

QWidget* NewHomePage(QWidget* owner) { return new Tfrm_QWTHomePage(owner); }

// The pending items: heading, count, "更多>>>" and five notice rows with their dates.
void Tfrm_QWTHomePage::BuildNewsBand(QVBoxLayout* mainLayout) {
    // Pending items.
    pnlNews = Band(pnlMain, "pnlNews", Qt::white);
    pnlNews->setFixedHeight(196);
    Label1 = new QLabel(QString::fromUtf8("待处理事项"), pnlNews);
    Label1->setObjectName("Label1");
    Label1->setGeometry(27, 8, 80, 20);
    labNum = new QLabel(pnlNews);
    labNum->setObjectName("labNum");
    labNum->setGeometry(107, 8, 60, 20);
    QPalette numPal = labNum->palette();
    numPal.setColor(QPalette::WindowText, Qt::red);
    labNum->setPalette(numPal);
    imgmore = new TLinkLabel(pnlNews);
    imgmore->setObjectName("imgmore");
    imgmore->setText(QString::fromUtf8("›"));
    labMore = new TLinkLabel(pnlNews);
    labMore->setObjectName("labMore");
    labMore->setText(QString::fromUtf8("更多>>>"));
    labMore->setCursor(Qt::PointingHandCursor);
    imgmore->setCursor(Qt::PointingHandCursor);
    connect(labMore, &TLinkLabel::clicked, this, [this] { OpenMessageList(); });
    connect(imgmore, &TLinkLabel::clicked, this, [this] { OpenMessageList(); });
    pnlNewCent = new QLabel(pnlNews);
    pnlNewCent->setObjectName("pnlNewCent");
    pnlNewCent->setAlignment(Qt::AlignCenter);
    pnlNewCent->setGeometry(0, 32, 1000, 160);
    // Sits inside the pnlNewCent label and belongs to no layout, so it keeps this geometry when
    // newsLayout resizes the label around it.
    pnlNewDis = new QWidget(pnlNewCent);
    pnlNewDis->setObjectName("pnlNewDis");
    pnlNewDis->setGeometry(0, 0, 1000, 160);
    const int rowTops[] = {13, 41, 68, 96, 124};
    for (std::size_t i = 0; i < 5; ++i) {
        labMess[i] = new TLinkLabel(pnlNewDis);
        labMess[i]->setObjectName(QString("labMess%1").arg(i + 1));
        labMess[i]->setGeometry(27, rowTops[i], 700, 20);
        labMess[i]->setCursor(Qt::PointingHandCursor);
        // The handler captures the row number and looks the item up at the time of the click, so
        // the rows can be refilled without reconnecting. The range check makes a click on a row
        // with no item behind it do nothing.
        connect(labMess[i], &TLinkLabel::clicked, this, [this, i] {
            if (i < shownItems_.size()) OpenMessage(shownItems_[i].get());
        });
        labdate[i] = new QLabel(pnlNewDis);
        labdate[i]->setObjectName(QString("labdate%1").arg(i + 1));
        labdate[i]->setGeometry(760, rowTops[i], 200, 20);
        labdate[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The heading row laid out: "更多>>>" at the right end of the band, never at its left edge
    // over the heading, and the list under it.
    auto* newsLayout = new QVBoxLayout(pnlNews);
    newsLayout->setContentsMargins(0, 0, 0, 0);
    newsLayout->setSpacing(4);
    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(27, 8, 27, 0);
    heading->addWidget(Label1);
    heading->addWidget(labNum);
    heading->addStretch(1);
    heading->addWidget(labMore);
    heading->addWidget(imgmore);
    newsLayout->addLayout(heading);
    // The stretch of 1 gives the list the height left under the heading. The geometries set
    // earlier for the heading labels and this panel are replaced once the layout runs.
    newsLayout->addWidget(pnlNewCent, 1);
    mainLayout->addWidget(pnlNews);
}

// Creates the controls and connections but loads no data; that waits for FormShow. The controls
// are owned through their Qt parents, which is why the destructor has nothing to delete.
Tfrm_QWTHomePage::Tfrm_QWTHomePage(QWidget* owner) : Tfrm_CustomEx(owner) {
    setObjectName("frm_QWTHomePage");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Month bar.
    pnlSDYF = Band(this, "pnlSDYF", Qt::white);
    pnlSDYF->setFixedHeight(41);
    lbl1 = new QLabel(QString::fromUtf8("税款所属月份"), pnlSDYF);
    lbl1->setObjectName("lbl1");
    lbl1->move(20, 10);
    dtSDYF = new TMonthEdit(pnlSDYF);
    dtSDYF->setObjectName("dtSDYF");
    dtSDYF->setGeometry(108, 11, 113, 22);
    imgSDYF = new TLinkLabel(pnlSDYF);
    imgSDYF->setObjectName("imgSDYF");
    imgSDYF->setText(QString::fromUtf8("▼"));
    imgSDYF->setGeometry(224, 11, 16, 22);
    root->addWidget(pnlSDYF);

    pnlMain = Band(this, "pnlMain", kBandColor);
    auto* mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    root->addWidget(pnlMain, 1);

    pnlViewList = Band(pnlMain, "pnlViewList", kBandColor);
    pnlViewList->setFixedHeight(300);
    auto* viewLayout = new QVBoxLayout(pnlViewList);
    viewLayout->setContentsMargins(20, 0, 20, 10);
    viewLayout->setSpacing(0);
    lblTop = new QLabel(pnlViewList);
    lblTop->setObjectName("lblTop");
    lblTop->setFixedHeight(20);
    QFont topFont(QString::fromUtf8("微软雅黑"));
    topFont.setPixelSize(13);
    lblTop->setFont(topFont);
    QPalette red = lblTop->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblTop->setPalette(red);
    viewLayout->addWidget(lblTop);
    grdViewers = Band(pnlViewList, "grdViewers", Qt::white);
    auto* grid = new QGridLayout(grdViewers);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // These are stretch shares adding up to 100, not pixels. The band's 300 pixels less the 10 of
    // bottom margin and the 20 of lblTop leave 270 for the grid; the link row that BuildCells adds
    // as row 3 has no stretch, and the three tile rows share the rest 16:42:42.
    const int columns[] = {33, 33, 34}, rows[] = {16, 42, 42};
    for (int i = 0; i < 3; ++i) {
        grid->setColumnStretch(i, columns[i]);
        grid->setRowStretch(i, rows[i]);
    }
    viewLayout->addWidget(grdViewers, 1);
    mainLayout->addWidget(pnlViewList);

    BuildNewsBand(mainLayout);

    pnlAbundant = Band(pnlMain, "pnlAbundant", QColor(0xF6, 0xF7, 0xF8));
    auto* abundantLayout = new QHBoxLayout(pnlAbundant);
    abundantLayout->setContentsMargins(20, 0, 20, 0);
    pnlBottom = Band(pnlAbundant, "pnlBottom", Qt::white);
    abundantLayout->addWidget(pnlBottom);
    mainLayout->addWidget(pnlAbundant, 1);

    // Month picker panel, above everything else.
    pnlSDYFSelect = new QFrame(this);
    // The panel is in no layout and is created after the bands, so it floats over them and takes
    // no room from the page.
    pnlSDYFSelect->setObjectName("pnlSDYFSelect");
    // The picker's 153 x 145 inside a 1-pixel frame: the frame shows round the months as every
    // pop-up's does (a picker laid over the frame left a white square on the white tiles).
    pnlSDYFSelect->setFixedSize(153 + 2, 145 + 2);
    // Its own white background: without one the tiles under it showed through the months.
    pnlSDYFSelect->setStyleSheet(
        "#pnlSDYFSelect { background-color: white; border: 1px solid #D8D8D8; } #FrmRQ { background-color: white; }");
    pnlSDYFSelect->setAutoFillBackground(true);
    pnlSDYFSelect->hide();

    // FormCreate.
    navKey_.clear();
    // A start value that differs from a real agent code and also from the empty text AgentText
    // gives without an agent, so the first FormActivate always sees a change and starts
    // TimerDisMess.
    agentCodeMemo_ = "nil";
    // Hidden until FormShow has run InitMonthField, so the field does not appear with the date
    // edit's default date.
    dtSDYF->hide();
    picker_ = new TFrmRQ(pnlSDYFSelect);
    picker_->move(1, 1);
    // A plain QWidget subclass does not paint a style sheet background by itself; this attribute
    // makes the white #FrmRQ rule take effect.
    picker_->setAttribute(Qt::WA_StyledBackground, true);
    picker_->SetOnSelect([this](QLabel* year, QLabel* month) { OnMonthPicked(year, month); });
    connect(dtSDYF, &TMonthEdit::clicked, this, [this] { imgSDYFClick(); });
    connect(imgSDYF, &TLinkLabel::clicked, this, [this] { imgSDYFClick(); });

    MsgTimer = new QTimer(this);
    MsgTimer->setObjectName("MsgTimer");
    // Of the three timers only tmrNavCheck starts in the constructor. MsgTimer waits for the
    // Shell1043 message and TimerDisMess for a change of agent in FormActivate.
    MsgTimer->setInterval(1000);
    connect(MsgTimer, &QTimer::timeout, this, [this] { MsgTimerTimer(); });
    TimerDisMess = new QTimer(this);
    TimerDisMess->setObjectName("TimerDisMess");
    TimerDisMess->setInterval(1000);
    connect(TimerDisMess, &QTimer::timeout, this, [this] { TimerDisMessTimer(); });
    tmrNavCheck = new QTimer(this);
    tmrNavCheck->setObjectName("tmrNavCheck");
    tmrNavCheck->setInterval(1000);
    connect(tmrNavCheck, &QTimer::timeout, this, [this] { tmrNavCheckTimer(); });
    tmrNavCheck->start();
}

Tfrm_QWTHomePage::~Tfrm_QWTHomePage() = default;

// Gives the tiles in the order BuildCells added them, row by row. The cast leaves out the row of
// query links, which shares the grid but is no tile, and before BuildCells has run the result is
// empty.
std::vector<TFlowGridCell*> Tfrm_QWTHomePage::Tiles() const {
    std::vector<TFlowGridCell*> out;
    auto* grid = static_cast<QGridLayout*>(grdViewers->layout());
    for (int i = 0; i < grid->count(); ++i)
        if (auto* tile = qobject_cast<TFlowGridCell*>(grid->itemAt(i)->widget())) out.push_back(tile);
    return out;
}

// Posts instead of sending, so the caller carries on at once and the message is handled when
// control is back in the event loop.
void Tfrm_QWTHomePage::PostToSelf(unsigned message) { win::PostWinMessage(win::HandleOf(this), message, 0, 0); }

void Tfrm_QWTHomePage::showEvent(QShowEvent* e) {
    Tfrm_CustomEx::showEvent(e);
    try {
        // Spontaneous show events come from the window system, for instance when a minimised
        // window is restored, and are no change of view.
        if (e->spontaneous()) return;
        if (!shownOnce_) {
            // Set before FormShow runs, so a start that throws is not repeated by the next show
            // event.
            shownOnce_ = true;
            FormShow();
        } else {
            // Back on the page from another view: the tiles and the pending items stay as they
            // are and are brought up to date, not built anew empty.
            FormActivate();
        }
    } catch (...) {
        // Exceptions must not travel out through Qt's event dispatch, so whatever the opening
        // throws ends here, and the page is handed over together with a way to close it.
        viewfw::FailOpening(this, [](QWidget* w) { w->close(); });
    }
}

bool Tfrm_QWTHomePage::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return Tfrm_CustomEx::event(e);
}

// The order matters: the month is set before its field is shown, and the tiles exist before any
// posted message can refresh them. The posted Shell1042 puts the notices and prompts of
// OnFinalEvent behind the first build. State 1 is published last, so a step that throws leaves the
// page unreported as shown.
void Tfrm_QWTHomePage::FormShow() {
    TraceScope trace("Tfrm_QWTHomePage.FormShow");
    InitMonthField();
    InitMenus();
    BuildCells();
    GetMessages(false);
    PostToSelf(win::msg::Shell1042);
    StartNewsThread();
    dtSDYF->show();
    UpdateHomePageBtn();
    updateBaseInfo();
    SetCurrentState(1);
}

void Tfrm_QWTHomePage::InitMenus() {
    auto menus = viewfw::GetMenuManager();
    if (!menus) return;
    // A failure here is logged and the hiding below still goes ahead.
    if (menus->SetMenusState("00") != 0) LogError("初始化菜单失败！");
    auto config = GetGlobalSysConfig();
    if (config && !config->GetIsShowYHDDYSZ()) {
        std::string code;
        menus->GetYHDDYSZFuncCode(code);
        menus->HideMenu(code);
    }
    // Exactly one of these two entries is hidden. Pay type 1 hides the 07 entry; any other type,
    // or a missing configuration, hides the 20 entry.
    if (config && config->GetPayType() == 1) menus->HideMenu("M9300-07-00-00-00");
    else menus->HideMenu("M9300-20-00-00-00");
}

// Can run again on a filled grid, since it first empties the layout and the refresh list. Tile
// order, codes, pictures and the query links are all fixed here.
void Tfrm_QWTHomePage::BuildCells() {
    auto* grid = static_cast<QGridLayout*>(grdViewers->layout());
    while (auto* item = grid->takeAt(0)) {
        // Taking an item out of a layout frees neither the item nor its widget, so both are
        // deleted. The loop ends when takeAt gives null for an empty grid.
        delete item->widget();
        delete item;
    }
    refreshList_.clear();

    auto* title = new TTitleCell(grdViewers);
    auto* plain = new TPlainCell(grdViewers);
    auto* single = new TSingleSubCell(grdViewers);
    auto* payee = new TNaturalPersonCell(grdViewers);
    auto* deduction = new TDeductionCollectionCell(grdViewers);
    auto* integrated = new TIntegratedDeclareCell(grdViewers);
    auto* classified = new TClassifiedDeclareCell(grdViewers);
    auto* nonResident = new TNonResidentDeclareCell(grdViewers);
    auto* payTax = new TPayTaxCell(grdViewers);
    TFlowGridCell* const order[] = {title, plain, single, payee, deduction, integrated, classified, nonResident, payTax};
    // Fills three columns row by row: index 5, the integrated tile, lands in row 5 / 3 = 1 and
    // column 5 % 3 = 2.
    for (int i = 0; i < 9; ++i) grid->addWidget(order[i], i / 3, i % 3);

    title->Cell()->SetOnDrawImage([](QPainter* p, const std::string&, QRect& box) {
        if (!p || box.isEmpty()) return;
        // The box comes in by reference, so narrowing it to 4 pixels is visible to the caller as
        // well. The bar is 16 high and centred: in a box 42 high it starts 13 below the top.
        box.setWidth(4);
        p->fillRect(QRect(box.left(), box.top() + (box.height() - 16) / 2, 4, 16), QColor(0x42, 0x85, 0xF4));
    });
    ComPtr<ISubList> singleLines;
    single->Cell()->GetSubList(singleLines);
    singleLines->SetHorizontal(true);

    struct Setup {
        TFlowGridCell* tile;
        const char* code;
        const char* image;
    };
    const Setup setups[] = {{payee, "RYXXCJ", "Clerk"},      {deduction, "ZXFJKCXXCJ", "IncomeFill"},
                            {integrated, "ZHSDSB", "Declare"}, {classified, "FLSDSB", "Suffix"},
                            {nonResident, "FJMSDSB", "Suffix"}, {payTax, "SKJN", "PayTax"}};
    for (const auto& s : setups) {
        s.tile->SetCode(s.code);
        s.tile->Cell()->SetImageName(s.image);
        s.tile->Cell()->SetOnDrawImage([](QPainter* p, const std::string& name, QRect& box) {
            if (!p || box.isEmpty() || name.empty()) return;
            // The tile pictures: a rounded square with the picture name's initial, centred.
            const int side = std::min(40, std::min(box.width(), box.height()));
            // The side is at most 40 and shrinks with a smaller box. A box of 60 by 50 gives a
            // side of 40, set in 10 from the left and 5 from the top; the picture name "Clerk"
            // then puts a white C in it.
            QRect pic(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side, side);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0x42, 0x85, 0xF4));
            p->drawRoundedRect(pic, 6, 6);
            p->setPen(Qt::white);
            p->drawText(pic, Qt::AlignCenter, QString::fromStdString(name.substr(0, 1)));
        });
    }
    ComPtr<ISubList> payeeLines;
    payee->Cell()->GetSubList(payeeLines);
    if (payeeLines->Count() >= 2) {
        for (std::int32_t i : {1, 2}) {
            ComPtr<ISubElement> line;
            payeeLines->Get(i, line);
            if (!line) continue;
            line->SetOnDrawIcon([](QPainter* p, std::uint8_t, const QRect& box) {
                if (!p || box.isEmpty()) return;
                QRect icon(box.left(), box.top() + (box.height() - 14) / 2, 14, 14);
                p->setPen(Qt::NoPen);
                p->setBrush(QColor(0xFF, 0x99, 0x00));
                p->drawEllipse(icon);
                p->setPen(Qt::white);
                p->drawText(icon, Qt::AlignCenter, "!");
            });
        }
    }
    // The payee tile is the one tile registered here, so the others are left alone by
    // WMRefreshCells. The list holds QPointers, which turn null if the tile is deleted.
    refreshList_.emplace_back(payee);

    // The query views: a row of links under the tiles.
    auto* queries = new QWidget(grdViewers);
    queries->setObjectName(QStringLiteral("pnlQueries"));
    auto* links = new QHBoxLayout(queries);
    links->addWidget(new QLabel(QStringLiteral("查询统计："), queries));
    const std::pair<const char*, const char*> entries[] = {
        {"申报记录查询", "300-11-01-00-00"}, {"员工申报明细查询", "300-11-02-00-00"}, {"缴税记录查询", "300-11-04-00-00"},
        // The business-income payment views, after their own caption.
        {"经营所得缴款：", nullptr},         {"三方协议缴款", "300-15-01-00-00"},   {"银行端缴款", "300-15-02-00-00"},
        {"缴款记录查询", "300-15-03-00-00"}, {"银联缴款", "300-15-04-00-00"},       {"扫码缴款", "300-15-05-00-00"}};
    for (const auto& [caption, code] : entries) {
        // An entry without a code is a caption: it becomes a plain label with a gap before it, not
        // a button.
        if (!code) {
            links->addSpacing(24);
            links->addWidget(new QLabel(QString::fromUtf8(caption), queries));
            continue;
        }
        auto* link = new QPushButton(QString::fromUtf8(caption), queries);
        // The object name is cut from the function code: characters 4-5 choose the prefix and 7-8
        // the number. "300-15-02-00-00" gives btnScjyPay02 and "300-11-04-00-00" gives btnQuery04,
        // so a new code must keep these positions.
        const QString view = QString::fromLatin1(code).mid(4, 2) == QLatin1String("15") ? QStringLiteral("btnScjyPay")
                                                                                          : QStringLiteral("btnQuery");
        link->setObjectName(view + QString::fromLatin1(code).mid(7, 2));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        const std::string funcCode = code;
        // Using the link as context ends the connection when BuildCells deletes the button. A
        // refusal and an exception are both reported inside the handler, since an exception must
        // not pass through Qt's signal call.
        connect(link, &QPushButton::clicked, link, [funcCode, link] {
            std::string params;
            try {
                if (!OpenHostFunction(funcCode, params)) viewfw::ReportRefusedOpen(params, "Tfrm_QWTHomePage.Query " + funcCode);
            } catch (const std::exception& e) {
                viewfw::ReportActionFailure(viewfw::kOpenAction, "Tfrm_QWTHomePage.Query " + funcCode, e);
            }
            (void)link;
        });
        links->addWidget(link);
    }
    links->addStretch();
    // Row 3 lies below the nine tiles and spans all three columns.
    grid->addWidget(queries, 3, 0, 1, 3);
}

// Runs on window activation and on each return to the page. A tile refresh is posted every time,
// while the month, the base information and the notice are redone only if the month on screen
// differs from the one in the business information.
void Tfrm_QWTHomePage::FormActivate() {
    PostToSelf(win::msg::Shell1044);
    try {
        const std::string code = AgentText(&IKjywrInfo::GetKJYWRBM);
        if (agentCodeMemo_ != code) {
            TimerDisMess->start();
            agentCodeMemo_ = code;
        }
        std::string sdyf;
        if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(sdyf);
        if (ShownMonth() != sdyf) {
            ShowMonth(sdyf);
            updateBaseInfo();
            ShowUndeclareTips();
        }
    } catch (const std::exception& e) {
        // Window activation: nothing was asked for.
        LogError(std::string("[Tfrm_QWTHomePage.FormActivate]") + e.what());
    }
}

// Entry point for the messages the page posts to itself and those reaching its window from
// elsewhere. True is returned for the five handled here and false for the rest.
bool Tfrm_QWTHomePage::WinMessage(win::WinMessageEvent& m) {
    switch (m.message) {
    case win::msg::Shell1041:
        // Registered a little later, as the portal expects.
        QTimer::singleShot(100, this, [this] {
            // The service is fetched when the timer fires, not when the message arrives. The timer
            // is tied to the page, so nothing runs if the page is destroyed within the 100 ms.
            // Narrowing the handle loses nothing, as Windows window handles carry 32 significant
            // bits.
            if (auto app = GetGlobalSubAppInfo())
                app->SetMainViewHandle(static_cast<std::uint32_t>(win::HandleOf(this)));
        });
        return true;
    case win::msg::Shell1042:
        OnFinalEvent();
        return true;
    case win::msg::Shell1043:
        MsgTimer->start();
        return true;
    case win::msg::Shell1044:
        WMRefreshCells();
        return true;
    case win::msg::Shell3329:
        WMResetStaff();
        return true;
    default:
        return false;
    }
}

void Tfrm_QWTHomePage::UpdateLoginStateIcon() {
    auto funcs = GetGlobalBaseFuncs();
    auto platform = GetGlobalPlatformManager();
    if (!funcs || !platform) return;
    const auto company = GetDOZACompanyManager();
    // A missing company manager counts as offline, so the icon falls back to the logged-off
    // picture.
    const bool offline = !company || company->GetIdentifyMethod() == TIdentifyMethod::imOffline;
    std::string params;
    funcs->SetParamByKey(params, "AppCode", "M9");
    funcs->SetParamByKey(params, "NormalIcoImg",
                         offline ? "Images\\Navbar\\login_off.png" : "Images\\Navbar\\login_on.png");
    platform->SetNavigationState("TQ-ZXZT", params);
}

void Tfrm_QWTHomePage::WMRefreshCells() {
    TraceScope trace("Tfrm_QWTHomePage.WMRefreshCells");
    try {
        UpdateLoginStateIcon();
        // Walks from the end so that erasing an entry does not shift those still to be visited.
        // Testing before the decrement also keeps the unsigned index from wrapping on an empty
        // list. A dropped tile stays off the list until BuildCells registers it again.
        for (auto i = refreshList_.size(); i-- > 0;) {
            TFlowGridCell* tile = refreshList_[i];
            if (!tile || !tile->Cell()->GetAutoRefresh()) {
                refreshList_.erase(refreshList_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            RefreshLines(tile);
        }
        if (auto company = GetDOZACompanyManager()) {
            auto agent = GetGlobalKjywrInfo();
            company->RefreshCustomedFrameInfo(agent.get(), "");
        }
    } catch (const std::exception& e) {
        // The tiles' refresh on the host's message, after an action that has told its own result.
        LogError(std::string("[Tfrm_QWTHomePage.WMRefreshCells]") + e.what());
    }
    // Placed after the handler so that the switching mark is also cleared when a refresh step
    // threw a standard exception.
    State().companySwitching = false;
}

// Asks each line that has a text callback for its new text, then decides for the payee tile which
// lines are visible. Lines without a callback keep their text and have no say in that decision.
void Tfrm_QWTHomePage::RefreshLines(TFlowGridCell* tile) {
    ComPtr<ISubList> list;
    tile->Cell()->GetSubList(list);
    if (!list) return;
    std::string before, after;
    std::vector<ComPtr<ISubElement>> counters;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        ComPtr<ISubElement> line;
        list->Get(i, line);
        if (!line) continue;
        auto getText = line->GetOnGetText();
        if (!getText) continue;
        const std::string old = line->GetText();
        // Keeps one byte per line, with a zero byte standing in for an empty text so that
        // positions stay aligned. Two lines going from "0" and "0" to "0" and "2" give "00" and
        // "02", a change.
        before += old.empty() ? std::string(1, '\0') : old.substr(0, 1);
        std::string text = old;
        getText(i, line->GetFormat(), text);
        line->SetText(text);
        after += text.empty() ? std::string(1, '\0') : text.substr(0, 1);
        counters.push_back(line);
    }
    if (before == after || !qobject_cast<TNaturalPersonCell*>(tile)) return;
    bool allZero = true;
    // A text starting with the digit 0 counts as zero, so one line starting with 2 makes allZero
    // false.
    for (const auto& c : counters) allZero = allZero && c->GetText().rfind('0', 0) == 0;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        ComPtr<ISubElement> line;
        list->Get(i, line);
        if (line) line->SetVisible(i == 0 ? allZero : !allZero);
    }
    tile->update();
}

// The other forms are closed even when there is no payee manager to reset, and after the reset
// when there is one.
void Tfrm_QWTHomePage::WMResetStaff() {
    if (auto payees = TryGetTaxNsrManager()) {
        payees->ReSet();
        payees->Init("", 0);
    }
    CloseALLOtherForm(0);
}

void Tfrm_QWTHomePage::OnFinalEvent() {
    TraceScope trace("Tfrm_QWTHomePage.OnFinalEvent");
    try {
        LogInfo("Enter OnFinalEvent");
        // Posted before the other steps, so the registration of the main view still goes ahead if
        // one of them throws.
        PostToSelf(win::msg::Shell1041);
        {
            win::NamedEvent marker(kRunMarkerEvent);
            marker.set();
        }
        if (auto agent = GetGlobalKjywrInfo()) {
            std::string bmbh;
            agent->GetBMBH(bmbh);
            // The prompt is for agents that file by branch and have no BMBH yet. The hook in the
            // shell state may be unset, so it is tested before the call.
            if (FilesByBranch(agent->GetFBMSBBABZ()) && bmbh.empty()) {
                if (auto platform = GetGlobalPlatformManager()) platform->PrepareDepartmentDialog();
                if (const auto& showSetBMBH = State().showSetBMBH) showSetBMBH();
            }
        }
        WritePID();
        if (auto company = GetDOZACompanyManager()) company->PutRightJKZB();
        settings::ShowHomePageHint();
        LogInfo("OnFinalEvent 1");
        // Each of the two notice methods catches its own standard exceptions, so a failed request
        // for the first does not keep the second from showing.
        ShowUndeclareTips();
        LogInfo("OnFinalEvent 2");
        ShowNotWhiteListEnterpriseTips();
        LogInfo("Leave OnFinalEvent");
    } catch (const std::exception& e) {
        // Courtesy steps after the start (department prompt, hints, notices) nobody asked for;
        // the page works without them.
        LogError(std::string("[Tfrm_QWTHomePage.OnFinalEvent]") + e.what());
    }
}

}  // namespace qwt::shell::home
