// The main view: its form, the three steps, and the fill grids of steps 1 and 2.
#include "nonres/views/mainview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/declarehead.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"
#include "nonres/views/nraccess.h"

namespace qwt::nonres::views {

namespace mainview_detail {  // named: the library's files compile in batches

constexpr const char* kDonationCode = "300-19-01-00-00";
const QColor kLink(0x42, 0x85, 0xF4);  // $F48542 as RGB
const QColor kText(0x33, 0x33, 0x33);

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string text(IQWT_FJM_ReportItem* row, void (IQWT_FJM_ReportItem::*getter)(std::string&)) {
    std::string out;
    if (row) (row->*getter)(out);
    return out;
}
std::string text(IQWT_FJM_CategoryItem* c, void (IQWT_FJM_CategoryItem::*getter)(std::string&)) {
    std::string out;
    if (c) (c->*getter)(out);
    return out;
}

std::string amount(Currency value) { return FormatCurrency("0.00", value); }

// The enabled categories of a list, in order.
std::vector<ComPtr<IQWT_FJM_CategoryItem>> EnabledCategories(IQWT_FJM_CategoryItems* list) {
    std::vector<ComPtr<IQWT_FJM_CategoryItem>> out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_FJM_CategoryItem> c;
        list->GetItem(i, c);
        if (c && c->GetEnable()) out.push_back(c);
    }
    return out;
}

std::vector<ComPtr<IQWT_FJM_ReportItem>> EnabledRows(IQWT_FJM_CategoryItem* category) {
    std::vector<ComPtr<IQWT_FJM_ReportItem>> out;
    ComPtr<IQWT_FJM_ReportItems> rows;
    if (category) category->GetReportItems(rows);
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        ComPtr<IQWT_FJM_ReportItem> r;
        rows->GetItem(i, r);
        if (r && r->GetEnable()) out.push_back(r);
    }
    return out;
}

ComPtr<IQWT_FJM_TaxItemManager> ItemManagerOf(IQWT_FJM_ReportItem* row) {
    if (!row) return {};
    ComPtr<IBusinessObject> manager;
    row->GetManager(manager);
    return manager ? queryAs<IQWT_FJM_TaxItemManager>(manager.get()) : ComPtr<IQWT_FJM_TaxItemManager>();
}

ComPtr<IProgressView> Progress() {
    ComPtr<IProgressView> progress;
    if (auto ui = GetUIService()) ui->GetProgressView(progress);
    return progress;
}

void Info(const std::string& message) {
    if (auto ui = GetUIService()) ui->ShowInfo(message, 0);
}

std::string ErrorText(IErrorInfo* info) {
    std::string msg;
    if (info) info->GetErrorMsg(msg);
    return msg;
}

template <class M>
std::string ManagerError(M* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    return ErrorText(error.get());
}

QWidget* Arrow(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(46, 36);
    QPixmap arrow(46, 36);
    arrow.fill(Qt::transparent);
    QPainter p(&arrow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 204, 212), 2));
    p.drawLine(20, 12, 26, 18);
    p.drawLine(26, 18, 20, 24);
    p.end();
    label->setPixmap(arrow);
    return label;
}

QLabel* TitleBar(QWidget* panel, QVBoxLayout* layout, const char* title) {
    auto* bar = new QWidget(panel);
    bar->setFixedHeight(48);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* month = new QLabel(bar);
    auto* caption = new QLabel(QString::fromUtf8(title), bar);
    QFont bold = month->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    month->setFont(bold);
    caption->setFont(bold);
    row->addWidget(month);
    row->addWidget(caption);
    row->addStretch();
    layout->addWidget(bar);
    return month;
}

grid::TVSTTree* NewGrid(QWidget* parent, const std::vector<std::tuple<const char*, int, Qt::Alignment, bool>>& cols) {
    auto* tree = new grid::TVSTTree(parent);
    grid::TVstUtils::InitVstStyle(tree);
    std::vector<grid::TVSTHeaderColumn> columns;
    for (const auto& [caption, width, alignment, shown] : cols) {
        grid::TVSTHeaderColumn c;
        c.Text = QString::fromUtf8(caption);
        c.Width = width;
        c.Alignment = alignment;
        c.Visible = shown;
        columns.push_back(c);
    }
    tree->SetHeaderColumns(std::move(columns), 0);
    tree->SetHeaderHeight(44);
    tree->SetDefaultNodeHeight(40);
    tree->QWidget::setFont(QFont(QStringLiteral("微软雅黑")));
    tree->viewport()->setMouseTracking(true);
    return tree;
}

}  // namespace mainview_detail

namespace mvd = mainview_detail;

std::string HitTestOperationWord(int x, int columnLeft, int columnWidth, const std::string& cellText,
                                 int (*widthOf)(const std::string&, const void*), const void* context) {
    if (cellText == "--") return {};
    const auto gap = cellText.find("  ");
    if (gap == std::string::npos) return cellText;
    const std::string before = cellText.substr(0, gap);
    const int boundary = columnLeft + (columnWidth - widthOf(cellText, context)) / 2 + widthOf(before, context) +
                         widthOf("  ", context) / 2;
    if (columnLeft < x && x < boundary) return trim(before);
    if (boundary <= x && x < columnLeft + columnWidth) return trim(cellText.substr(gap + 2));
    return {};
}

TFrmFJMMgr::TFrmFJMMgr(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TFrmFJMMgr"));
    setWindowTitle(QStringLiteral("非居民代扣代缴申报"));
    resize(1000, 600);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    BuildTop();
    outer->addWidget(pnlTop);
    BuildFillPanels();
    outer->addWidget(pnlMain, 1);
    BuildSentPanel();
    outer->addWidget(pnlSent, 1);
    pnlSent->hide();
    tmrFK = new QTimer(this);
    tmrFK->setInterval(1000);
    connect(tmrFK, &QTimer::timeout, this, [this] { tmrFKTimer(); });
}

TFrmFJMMgr::~TFrmFJMMgr() = default;

void TFrmFJMMgr::BuildTop() {
    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFixedHeight(54);
    pnlTop->setAutoFillBackground(true);
    pnlTop->setPalette(QPalette(Qt::white));
    auto* row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(20, 16, 20, 0);
    row->setSpacing(0);
    const char* captions[3] = {"1 收入及减除填写", "2 附表填写", "3 申报表报送"};
    const char* names[3] = {"btnTXBB", "btnTXFB", "btnSBBBS"};
    kit::TGuideButton** buttons[3] = {&btnTXBB, &btnTXFB, &btnSBBBS};
    for (int i = 0; i < 3; ++i) {
        auto* b = new kit::TGuideButton(pnlTop);
        b->setObjectName(names[i]);
        b->setFixedHeight(36);
        b->setCursor(Qt::PointingHandCursor);
        b->SetGuideStyleIndex(1);
        b->SetText(QString::fromUtf8(captions[i]));
        *buttons[i] = b;
        row->addWidget(b, i == 2 ? 1 : 0);
        if (i == 0) row->addWidget(btnSplt1 = mvd::Arrow(pnlTop));
        if (i == 1) row->addWidget(btnSplt2 = mvd::Arrow(pnlTop));
    }
    connect(btnTXBB, &kit::TGuideButton::clicked, this, &TFrmFJMMgr::btnTXBBClick);
    connect(btnTXFB, &kit::TGuideButton::clicked, this, &TFrmFJMMgr::btnTXFBClick);
    connect(btnSBBBS, &kit::TGuideButton::clicked, this, &TFrmFJMMgr::btnSBBBSClick);
    pnlTop->installEventFilter(this);
}

void TFrmFJMMgr::BuildFillPanels() {
    using mvd::NewGrid;
    pnlMain = new QWidget(this);
    pnlMain->setObjectName("pnlMain");
    pnlMain->setAutoFillBackground(true);
    pnlMain->setPalette(QPalette(Qt::white));
    auto* main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(20, 0, 20, 16);

    pnlFLSDMain = new QWidget(pnlMain);
    pnlFLSDMain->setObjectName("pnlFLSDMain");
    auto* fill = new QVBoxLayout(pnlFLSDMain);
    fill->setContentsMargins(0, 0, 0, 0);
    lblSDYF = mvd::TitleBar(pnlFLSDMain, fill, "非居民代扣代缴申报");
    lblSDYF->setObjectName("lblSDYF");
    VSTFLSDGrid = NewGrid(pnlFLSDMain, {{"所得项目名称", 493, Qt::AlignLeft, true},
                                        {"填写状态", 80, Qt::AlignLeft, false},
                                        {"填写人数", 80, Qt::AlignRight, true},
                                        {"收入合计", 100, Qt::AlignRight, true},
                                        {"应纳税额", 100, Qt::AlignRight, false},
                                        {"应补（退）税额", 120, Qt::AlignRight, true},
                                        {"操作", 120, Qt::AlignLeft, true}});
    VSTFLSDGrid->setObjectName("VSTFLSDGrid");
    VSTFLSDGrid->OnInitNode = [this](grid::TVSTNode* node) {
        try {
            auto category = GetFJMCategoryManager();
            if (!category) return;
            if (node->Level() == 0) {
                ComPtr<IQWT_FJM_CategoryItems> list;
                category->GetCategoryItems(list);
                const auto enabled = mvd::EnabledCategories(list.get());
                if (node->Index() >= static_cast<int>(enabled.size())) return;
                IQWT_FJM_CategoryItem* c = enabled[static_cast<std::size_t>(node->Index())].get();
                ComPtr<IQWT_FJM_ReportItems> rows;
                c->GetReportItems(rows);
                if (rows && rows->GetCount() < 2) {
                    ComPtr<IQWT_FJM_ReportItem> first;
                    rows->GetItem(0, first);
                    node->SetData(first.get());
                } else {
                    node->SetData(c);
                    node->SetHasChildren(true);
                }
            } else if (auto* parent = node->Parent(); parent && parent->Data()) {
                auto c = queryAs<IQWT_FJM_CategoryItem>(parent->Data());
                const auto rows = mvd::EnabledRows(c.get());
                if (node->Index() < static_cast<int>(rows.size()))
                    node->SetData(rows[static_cast<std::size_t>(node->Index())].get());
            }
        } catch (const std::exception& e) {
            LogError(std::string("[TFrmFJMMgr.VSTFLSDGridInitNode]") + e.what());
        }
    };
    VSTFLSDGrid->OnInitChildren = [](grid::TVSTNode* node, int& count) {
        auto c = node->Data() ? queryAs<IQWT_FJM_CategoryItem>(node->Data()) : ComPtr<IQWT_FJM_CategoryItem>();
        count = c ? static_cast<int>(mvd::EnabledRows(c.get()).size()) : 0;
    };
    VSTFLSDGrid->OnGetText = [this](grid::TVSTNode* node, int column, QString& out) {
        out = ReportCellText(node, column);
    };
    VSTFLSDGrid->OnPaintText = [](grid::TVSTNode* node, int column, grid::TVSTPaintText& t) {
        const bool row = node->Data() && queryAs<IQWT_FJM_ReportItem>(node->Data());
        t.TextColor = row && (column == 0 || column == 6) ? mvd::kLink
                      : row && column == 1                ? GetDefaultTextColor({})
                                                          : mvd::kText;
    };
    VSTFLSDGrid->OnMouseUp = [this](QMouseEvent* e) { ReportMouseUp(e); };
    VSTFLSDGrid->OnMouseMove = [this](QMouseEvent* e) { ReportMouseMove(e); };
    VSTFLSDGrid->OnHeaderMouseMove = [this](QMouseEvent*) { VSTFLSDGrid->viewport()->setCursor(Qt::ArrowCursor); };
    fill->addWidget(VSTFLSDGrid, 1);
    main->addWidget(pnlFLSDMain, 1);

    pnlFLSDFB = new QWidget(pnlMain);
    pnlFLSDFB->setObjectName("pnlFLSDFB");
    auto* sched = new QVBoxLayout(pnlFLSDFB);
    sched->setContentsMargins(0, 0, 0, 0);
    lblSDYF2 = mvd::TitleBar(pnlFLSDFB, sched, "其他附表");
    lblSDYF2->setObjectName("lblSDYF2");
    VSTFLSDFBGrd = NewGrid(pnlFLSDFB, {{"附表名称", 463, Qt::AlignLeft, true},
                                       {"填写状态", 150, Qt::AlignLeft, true},
                                       {"填写人数", 150, Qt::AlignRight, true},
                                       {"操作", 150, Qt::AlignHCenter, true}});
    VSTFLSDFBGrd->setObjectName("VSTFLSDFBGrd");
    VSTFLSDFBGrd->OnInitNode = [](grid::TVSTNode* node) {
        try {
            auto category = GetFJMCategoryManager();
            if (!category) return;
            ComPtr<IQWT_FJM_CategoryItems> list;
            category->GetFBCategoryItems(list);
            const auto enabled = mvd::EnabledCategories(list.get());
            if (node->Index() >= static_cast<int>(enabled.size())) return;
            ComPtr<IQWT_FJM_ReportItems> rows;
            enabled[static_cast<std::size_t>(node->Index())]->GetReportItems(rows);
            ComPtr<IQWT_FJM_ReportItem> first;
            if (rows) rows->GetItem(0, first);
            node->SetData(first.get());
        } catch (const std::exception& e) {
            LogError(std::string("[TFrmFJMMgr.VSTFLSDFBGrdInitNode]") + e.what());
        }
    };
    VSTFLSDFBGrd->OnGetText = [this](grid::TVSTNode* node, int column, QString& out) {
        out = ScheduleCellText(node, column);
    };
    VSTFLSDFBGrd->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& t) {
        t.TextColor = column == 0 || column == 3 ? mvd::kLink : column == 1 ? GetDefaultTextColor({}) : mvd::kText;
    };
    VSTFLSDFBGrd->OnAfterCellPaint = [this](QPainter& painter, grid::TVSTNode* node, int column, const QRect& cell) {
        // The rows that wait for completion carry a mark before their name.
        if (column != 0 || ScheduleCellText(node, 1) != QStringLiteral("待完善")) return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(252, 160, 65));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(cell.right() - 16, cell.top() + (cell.height() - 10) / 2, 10, 10));
        painter.restore();
    };
    VSTFLSDFBGrd->OnMouseUp = [this](QMouseEvent* e) { ScheduleMouseUp(e); };
    VSTFLSDFBGrd->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTFLSDFBGrd->HitTest(e->position().toPoint(), &column);
        VSTFLSDFBGrd->viewport()->setCursor(node && (column == 0 || column == 3) ? Qt::PointingHandCursor
                                                                                   : Qt::ArrowCursor);
    };
    VSTFLSDFBGrd->OnHeaderMouseMove = [this](QMouseEvent*) { VSTFLSDFBGrd->viewport()->setCursor(Qt::ArrowCursor); };
    sched->addWidget(VSTFLSDFBGrd, 1);
    main->addWidget(pnlFLSDFB, 1);
    pnlFLSDFB->hide();
}

bool TFrmFJMMgr::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pnlTop && e->type() == QEvent::Resize && btnSplt1 && btnSplt2) {
        // The first two steps take a third each of the bar less its margins and arrows.
        const int third = (pnlTop->width() - 40 - btnSplt1->width() - btnSplt2->width()) / 3;
        btnTXBB->setFixedWidth(std::max(0, third));
        btnTXFB->setFixedWidth(std::max(0, third));
    }
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (watched == lblUpdate) {
            lblUpdateClick();
            return true;
        }
        if (watched == pnlStreamInfo) {
            pnlStreamInfoClick();
            return true;
        }
    }
    if (watched == mmoInfo && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
        viewfw::SetDeclareMemoHover(mmoInfo, e->type() == QEvent::Enter);
    }
    return viewfw::Tfrm_CustomedViewer::eventFilter(watched, e);
}

bool TFrmFJMMgr::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == win::msg::RefreshSchedules) {
            try {
                if (m->wparam == 1) {
                    auto declare = GetFJMDeclareManager();
                    std::string month;
                    if (declare) {
                        declare->Init();
                        declare->GetSDYF(month);
                    }
                    if (auto jm = GetFJMJMXXManager()) jm->Init(month, "FORCEUPDATE");
                    if (auto gq = GetFJMGQZRFBManager()) gq->Init(0, mvd::Progress().get());
                    LoadDonationScheduleState();
                    VSTFLSDGrid->Model()->InvalidateAll();
                    VSTFLSDFBGrd->Model()->InvalidateAll();
                }
                UpdateScheduleHint();
            } catch (const std::exception& ex) {
                LogError(std::string("[TFrmFJMMgr.WndProc]") + ex.what());
            }
        } else if (m->message == win::msg::GotoDeclareStep && m->wparam == 3) {
            btnSBBBSClick();
        } else if (m->message == kRefreshSentPanel) {
            RefreshSentPanel(false);
        }
    }
    return viewfw::Tfrm_CustomedViewer::event(e);
}

void TFrmFJMMgr::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    showToggle_ = !showToggle_;
    if (!showToggle_) return;  // every other show loads
    try {
        SwitchStep(1);
        std::string month, monthText;
        if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(month);
        if (auto funcs = GetBaseFuncs()) funcs->FormatDateText(month, "yyyy年MM月", monthText);
        lblSDYF->setText(mvd::q(monthText));
        lblSDYF2->setText(mvd::q(monthText));
        PendingInvitations = nullptr;
        if (auto notices = viewfw::GetNoticeManager()) notices->NewNoticeList(PendingInvitations);
        LoadDonationScheduleState();
        LoadReportGrid();
        LoadScheduleGrid();
        const bool hideDeclare = GetPlatformManager() && GetPlatformManager()->QuerySwitch("22");
        btnSBBBS->setVisible(!hideDeclare);
        btnSplt2->setVisible(!hideDeclare);
        auto info = DeclareInfo();
        LastStateText.clear();
        if (info) info->GetStatusText(LastStateText);
        const std::int32_t sbbz = info ? info->GetSBBZ() : 0;
        if (sbbz == 0 || sbbz == 1 || sbbz == 3) {
            auto lgh = queryAs<IQWT_FJM_TaxItemManagerLGH>(GetFJMTaxItemManager(FJMItemKind::LGH).get());
            if (lgh && lgh->CheckExistSSDYXSYYLJ() == 5)
                mvd::Info("根据相关政策规定，领取的税收递延型商业养老金收入，税款计入“工资、薪金所得”项目，因此“利息股息红利所得”"
                          "不再包含该项目，请删除已填待报的数据，在工资薪金所得下对应的项目中填写和申报。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开非居民代扣代缴申报", "[TFrmFJMMgr.FormShow]", e);
    }
}

void TFrmFJMMgr::SwitchStep(int tag) {
    if (tag < 1 || tag > 3) return;
    btnTXBB->SetDown(tag == 1);
    btnTXFB->SetDown(tag == 2);
    btnSBBBS->SetDown(tag == 3);
    pnlFLSDMain->setVisible(tag == 1);
    pnlFLSDFB->setVisible(tag == 2);
    pnlMain->setVisible(tag != 3);
    pnlSent->setVisible(tag == 3);
}

int TFrmFJMMgr::CurrentStep() const {
    if (pnlSent->isVisibleTo(this)) return 3;
    return pnlFLSDFB->isVisibleTo(this) ? 2 : 1;
}

void TFrmFJMMgr::btnTXBBClick() { SwitchStep(1); }

void TFrmFJMMgr::btnTXFBClick() {
    SwitchStep(2);
    AutoCreateJMItemsForGCSD();
}

void TFrmFJMMgr::LoadReportGrid() {
    auto category = GetFJMCategoryManager();
    ComPtr<IQWT_FJM_CategoryItems> list;
    if (category) category->GetCategoryItems(list);
    VSTFLSDGrid->BeginUpdate();
    VSTFLSDGrid->Clear();
    VSTFLSDGrid->SetRootNodeCount(static_cast<int>(mvd::EnabledCategories(list.get()).size()));
    VSTFLSDGrid->EndUpdate();
    for (int i = 0; i < VSTFLSDGrid->RootNodeCount(); ++i) {
        grid::TVSTNode* node = VSTFLSDGrid->Model()->TopNode(i);
        VSTFLSDGrid->Model()->InitNode(node);
        if (node && node->HasChildren()) VSTFLSDGrid->Expand(node);
    }
}

QString TFrmFJMMgr::ReportCellText(grid::TVSTNode* node, int column) const {
    if (!node || !node->Data()) return {};
    if (auto c = queryAs<IQWT_FJM_CategoryItem>(node->Data())) {
        return column == 0 ? mvd::q(mvd::text(c.get(), &IQWT_FJM_CategoryItem::GetName)) : QStringLiteral("--");
    }
    auto row = queryAs<IQWT_FJM_ReportItem>(node->Data());
    if (!row) return {};
    auto manager = mvd::ItemManagerOf(row.get());
    const std::int32_t persons = manager ? manager->GetTotalRS() : 0;
    const bool filled = persons > 0;
    switch (column) {
        case 0: return mvd::q(mvd::text(row.get(), &IQWT_FJM_ReportItem::GetName));
        case 1: return filled ? QStringLiteral("已填写") : QStringLiteral("未填写");
        case 2: return QString::number(filled ? persons : 0);
        case 3: return mvd::q(filled ? mvd::amount(manager->GetTotalSRE()) : "0.00");
        case 4: return mvd::q(filled ? mvd::amount(manager->GetTotalYNSE()) : "0.00");
        case 5: return mvd::q(filled ? mvd::amount(manager->GetTotalYBTSE()) : "0.00");
        case 6: return filled ? QStringLiteral("填写  清除数据") : QStringLiteral("填写") + QString(15, ' ');
        default: return {};
    }
}

namespace mainview_detail {
int WidthOn(const std::string& text, const void* context) {
    return static_cast<const QFontMetrics*>(context)->horizontalAdvance(QString::fromStdString(text));
}
}  // namespace mainview_detail

void TFrmFJMMgr::ReportMouseMove(QMouseEvent* e) {
    int column = -1;
    const QPoint pos = e->position().toPoint();
    grid::TVSTNode* node = VSTFLSDGrid->HitTest(pos, &column);
    bool hand = false;
    if (node && node->Data() && queryAs<IQWT_FJM_ReportItem>(node->Data())) {
        if (column == 0) hand = true;
        if (column == 6) {
            const QRect cell = VSTFLSDGrid->CellRect(node, 6);
            const QFontMetrics metrics(VSTFLSDGrid->font());
            hand = !HitTestOperationWord(pos.x(), cell.left(), cell.width(), ReportCellText(node, 6).toStdString(),
                                         mvd::WidthOn, &metrics)
                        .empty();
        }
    }
    VSTFLSDGrid->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TFrmFJMMgr::ReportMouseUp(QMouseEvent* e) {
    int column = -1;
    const QPoint pos = e->position().toPoint();
    grid::TVSTNode* node = VSTFLSDGrid->HitTest(pos, &column);
    if (!node || !node->Data()) return;
    auto row = queryAs<IQWT_FJM_ReportItem>(node->Data());
    if (!row) return;
    if (column == 0) {
        DoFillAction(row.get());
    } else if (column == 6) {
        const QRect cell = VSTFLSDGrid->CellRect(node, 6);
        const QFontMetrics metrics(VSTFLSDGrid->font());
        const std::string word = HitTestOperationWord(pos.x(), cell.left(), cell.width(),
                                                      ReportCellText(node, 6).toStdString(), mvd::WidthOn, &metrics);
        if (word == "填写") DoFillAction(row.get());
        else if (word == "清除数据") DoClearAction(row.get());
    } else {
        return;
    }
    VSTFLSDGrid->Model()->InvalidateNode(node);
    VSTFLSDFBGrd->viewport()->update();
}

void TFrmFJMMgr::DoFillAction(IQWT_FJM_ReportItem* row) {
    TraceScope trace("TFrmFJMMgr.DoFillAction");
    try {
        auto funcs = GetBaseFuncs();
        if (!funcs) throw std::runtime_error("获取基础函数服务失败。");
        std::string params;
        funcs->SetParamByKey(params, "PrevFuncCode", "M9300-09-01-00-00");
        const std::string code = mvd::text(row, &IQWT_FJM_ReportItem::GetNbFuncCode);
        if (code == mvd::kDonationCode) {
            std::string month;
            auto declare = DeclareManager();
            declare->GetSDYF(month);
            funcs->SetParamByKey(params, "Handle", std::to_string(win::HandleOf(this)));
            funcs->SetParamByKey(params, "SDYF", month);
            funcs->SetParamByKey(params, "MKLX", "3");
            auto info = DeclareInfo();
            funcs->SetParamByKey(params, "CanModify", info && info->GetSBBZ() == 2 ? "0" : "1");
        }
        CallFunc(code, params, win::HandleOf(this));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "[TFrmFJMMgr.DoFillAction]", e);
    }
}

void TFrmFJMMgr::DoClearAction(IQWT_FJM_ReportItem* row) {
    TraceScope trace("TFrmFJMMgr.DoClearAction");
    try {
        auto declare = DeclareManager();
        if (declare->IsDeclared()) {
            std::string month;
            declare->GetSDYF(month);
            mvd::Info("您本月[" + month + "]数据已经申报，不能删除数据！");
            return;
        }
        auto manager = mvd::ItemManagerOf(row);
        if (!manager) throw std::runtime_error("未找到该所得项目的管理接口。");
        auto ui = GetUIService();
        if (!ui || ui->AskYesNo("确定删除该所得项目数据吗？") != 1) return;
        ComPtr<IQWT_FJM_TaxItems> empty;
        manager->NewTaxItems(empty);
        std::string command = "SAVETYPE=DELFFYF;";
        if (manager->SaveObjects(empty.get(), command, nullptr) == 0) {
            win::PostWinMessage(win::HandleOf(this), win::msg::RefreshSchedules, 1, 0);
            LoadReportGrid();
        } else {
            mvd::Info(mvd::ManagerError(manager.get()));
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("清除数据", "[TFrmFJMMgr.DoClearAction]", e);
    }
}

void TFrmFJMMgr::LoadDonationScheduleState() {
    DonationState = nullptr;
    DonationCompanion = nullptr;
    auto schedules = viewfw::GetScheduleManager();
    auto declare = GetFJMDeclareManager();
    if (!schedules || !declare) return;
    std::string month;
    declare->GetSDYF(month);
    if (schedules->LoadSchedules(DonationState, DonationCompanion, nullptr, 1, month, 3) != 0) {
        LogWarning(std::string("[TFrmFJMMgr.LoadDonationScheduleState]") + mvd::ManagerError(schedules.get()));
    }
}

void TFrmFJMMgr::LoadScheduleGrid() {
    std::string month;
    if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(month);
    if (auto jm = GetFJMJMXXManager(); jm && jm->Init(month, "FORCEUPDATE") != 0) mvd::Info(mvd::ManagerError(jm.get()));
    if (auto gq = GetFJMGQZRFBManager(); gq && !gq->Init(0, mvd::Progress().get()))
        mvd::Info(mvd::ManagerError(gq.get()));
    auto category = GetFJMCategoryManager();
    ComPtr<IQWT_FJM_CategoryItems> list;
    if (category) category->GetFBCategoryItems(list);
    VSTFLSDFBGrd->BeginUpdate();
    VSTFLSDFBGrd->Clear();
    VSTFLSDFBGrd->SetRootNodeCount(static_cast<int>(mvd::EnabledCategories(list.get()).size()));
    VSTFLSDFBGrd->EndUpdate();
    UpdateScheduleHint();
}

namespace mainview_detail {
// Distinct payee ids (case ignored) of the exemption schedule's filled lines.
int CountSchedulePersons(IQWT_FJM_JMXXManager* jm) {
    std::set<std::string> ids;
    auto addSummaries = [&ids](IQWT_FJM_JMSummarys* list) {
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_JMSummary> s;
            list->GetItem(i, s);
            if (!s) continue;
            if (s->GetVerifyState() == 1) continue;
            std::string id;
            s->GetNSRID(id);
            ids.insert(upperCase(id));
        }
    };
    ComPtr<IQWT_FJM_JMSummarys> js, ms;
    jm->GetJSSummarys(js);
    jm->GetMSSummarys(ms);
    addSummaries(js.get());
    addSummaries(ms.get());
    ComPtr<IQWT_FJM_SSXDItems> xd;
    jm->GetSSXDItems(xd);
    for (int i = 0; xd && i < xd->Count(); ++i) {
        ComPtr<IQWT_FJM_SSXDItem> item;
        xd->GetItem(i, item);
        if (!item || item->GetTXZT() == 1) continue;
        std::string id;
        item->GetNSRID(id);
        ids.insert(upperCase(id));
    }
    return static_cast<int>(ids.size());
}
}  // namespace mainview_detail

int TFrmFJMMgr::ScheduleState(IQWT_FJM_ReportItem* row, int& persons, QString& operation) const {
    persons = 0;
    operation.clear();
    int state = 0;
    if (mvd::text(row, &IQWT_FJM_ReportItem::GetNbFuncCode) == mvd::kDonationCode) {
        persons = DonationState ? DonationState->GetPersonCount() : 0;
        state = DonationState ? DonationState->GetFillState() : 0;
        return state;
    }
    ComPtr<IBusinessObject> manager;
    row->GetManager(manager);
    if (!manager) return 0;
    if (auto jm = queryAs<IQWT_FJM_JMXXManager>(manager.get())) {
        persons = mvd::CountSchedulePersons(jm.get());
        ComPtr<IQWT_FJM_JMSummarys> js, ms;
        ComPtr<IQWT_FJM_SSXDItems> xd;
        jm->GetJSSummarys(js);
        jm->GetMSSummarys(ms);
        jm->GetSSXDItems(xd);
        const bool noJs = !js || js->GetCount() == 0, noMs = !ms || ms->GetCount() == 0, noXd = !xd || xd->Count() == 0;
        if (noJs && noMs && noXd) state = 4;
        else if (!noJs && js->GetVerifyState() != 2) state = 1;
        else if (!noMs && ms->GetVerifyState() != 2) state = 1;
        else if (!noXd) state = xd->GetVerifyState() == 2 ? 2 : 1;
        else state = 2;
        operation = QStringLiteral("填写");
    } else if (auto gq = queryAs<IGQZRFB_Manager>(manager.get())) {
        ComPtr<IGQZR_Items> items;
        gq->GetItems(items);
        persons = items ? items->GetPersonCount() : 0;
        state = !items || items->GetCount() == 0 ? 4 : items->GetFillState();
    }
    return state;
}

QString TFrmFJMMgr::ScheduleCellText(grid::TVSTNode* node, int column) const {
    if (!node || !node->Data()) return {};
    try {
        auto row = queryAs<IQWT_FJM_ReportItem>(node->Data());
        if (!row) return {};
        int persons = 0;
        QString operation;
        const int state = ScheduleState(row.get(), persons, operation);
        ComPtr<IBusinessObject> manager;
        if (mvd::text(row.get(), &IQWT_FJM_ReportItem::GetNbFuncCode) != mvd::kDonationCode) row->GetManager(manager);
        const bool equity = manager && queryAs<IGQZRFB_Manager>(manager.get());
        QString stateText;
        if (state == 1 || state == 3) {
            stateText = equity ? (state == 1 ? QStringLiteral("未填写") : QStringLiteral("部分未填写"))
                               : QStringLiteral("待完善");
        } else if (state == 2) {
            stateText = QStringLiteral("已填写");
        } else if (state == 4) {
            stateText = QStringLiteral("无需填写");
        }
        if (state >= 1 && state <= 4) operation = QStringLiteral("填写");
        switch (column) {
            case 0: return mvd::q(mvd::text(row.get(), &IQWT_FJM_ReportItem::GetName));
            case 1: return stateText;
            case 2: return QString::number(persons);
            case 3: return operation;
            default: return {};
        }
    } catch (const std::exception& e) {
        LogError(Format("VSTFLSDFBGrdGetText[%d]异常：", column) + e.what());
        return {};
    }
}

void TFrmFJMMgr::ScheduleMouseUp(QMouseEvent* e) {
    try {
        int column = -1;
        grid::TVSTNode* node = VSTFLSDFBGrd->HitTest(e->position().toPoint(), &column);
        if (!node || !node->Data() || (column != 0 && column != 3)) return;
        auto row = queryAs<IQWT_FJM_ReportItem>(node->Data());
        if (!row) return;
        DoFillAction(row.get());
        VSTFLSDGrid->viewport()->update();
        VSTFLSDFBGrd->Model()->InvalidateNode(node);
    } catch (const std::exception& ex) {
        mvd::Info(ex.what());
    }
}

void TFrmFJMMgr::UpdateScheduleHint() {
    auto done = [](std::int32_t state) { return state == 2 || state == 4; };
    bool complete = true;
    if (auto jm = GetFJMJMXXManager()) {
        ComPtr<IQWT_FJM_JMSummarys> js, ms;
        jm->GetJSSummarys(js);
        jm->GetMSSummarys(ms);
        complete = (!js || js->GetCount() == 0 || done(js->GetVerifyState())) &&
                   (!ms || ms->GetCount() == 0 || done(ms->GetVerifyState()));
    }
    complete = complete && (!DonationState || done(DonationState->GetFillState()));
    btnTXFB->SetGuideStyleIndex(complete ? 1 : 0);
    btnTXFB->SetTextEx(complete ? QString() : QString::fromStdString(Format("(%s)", "有附表待完善")));
}

void TFrmFJMMgr::AutoCreateJMItemsForGCSD() {
    TraceScope trace("TFrmFJMMgr.AutoCreateJMItemsForGCSD");
    try {
        auto jm = GetFJMJMXXManager();
        auto declare = GetFJMDeclareManager();
        if (!jm || !declare) return;
        std::string month;
        declare->GetSDYF(month);
        ComPtr<IQWT_FJM_JMItems> items;
        jm->GetNeedAutoCreateJMItemsForGCSD(month, items);
        if (!items || items->GetCount() == 0) return;
        auto ui = GetUIService();
        if (!ui || ui->AskYesNo("当前存在未填写的稿酬所得免税附表信息，是否需要对法定减免的免税收入自动生成附表信息？") != 1)
            return;
        if (jm->SaveAutoCreateJMItemsForGCSD(items.get(), mvd::Progress().get()) == -1) {
            mvd::Info("自动生成失败，" + mvd::ManagerError(jm.get()) + "。");
        } else {
            LoadScheduleGrid();
            mvd::Info("自动生成成功。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("自动生成附表", "[TFrmFJMMgr.AutoCreateJMItemsForGCSD]", e);
    }
}

ComPtr<IFJMDeclareManager> TFrmFJMMgr::DeclareManager() const {
    auto manager = GetFJMDeclareManager();
    if (!manager) throw std::runtime_error("创建申报管理接口失败！");
    return manager;
}

ComPtr<IQWT_DeclareInfo> TFrmFJMMgr::DeclareInfo() const {
    ComPtr<IQWT_DeclareInfo> info;
    if (auto manager = GetFJMDeclareManager()) manager->GetDeclareInfo(info);
    return info;
}

// The main view of non-resident income, owned by nobody until the host embeds it.
QWidget* CreateFJMMgr(std::intptr_t) { return new TFrmFJMMgr(nullptr); }

}  // namespace qwt::nonres::views
