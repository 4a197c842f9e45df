/*
 * Builds the widget base of the embedded views in two layers. Tfrm_Custom creates a hidden line
 * and a hidden toolbar, copies the host context into its fields and then colours itself;
 * Tfrm_CustomEx adds a small panel with maximise, restore and close buttons. Host messages arrive
 * through event(), where WinMessage gets the first look and the built-in cases follow. Traffic to
 * the main frame goes out through MainFrameHandle, and is skipped when that handle is 0.
 */
#include "shell/home/customform.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>

#include "platform/host/anchorage.h"

namespace qwt::shell::home {

namespace customform_impl {

// Takes the colour as 0xRRGGBB, red in the high byte: 0x3366CC becomes red 51, green 102, blue
// 204.
QColor HostColor(host::Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace customform_impl

// WA_DeleteOnClose makes Qt delete the form once a close is accepted, so it must be created with
// new and not used by its owner after closing.
Tfrm_Custom::Tfrm_Custom(QWidget* owner) : QWidget(owner) {
    QFont f(QString::fromUtf8("微软雅黑"));
    f.setPixelSize(12);
    setFont(f);
    setAttribute(Qt::WA_DeleteOnClose);
    Shape1 = new QWidget(this);
    Shape1->setObjectName("Shape1");
    Shape1->setFixedHeight(1);
    Shape1->hide();
    ModuleToolbar = new QToolBar(this);
    ModuleToolbar->setObjectName("ModuleToolbar");
    ModuleToolbar->setIconSize(QSize(24, 24));
    ModuleToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ModuleToolbar->hide();

    // The context is a snapshot and is not read again later. SubAppCode has to be fetched before
    // SubAppFolder and SubAppValue, which are looked up by it.
    AppHandle = GetAppHandle();
    MainFrameHandle = GetMainFrameHandle();
    GetAppPath(HostFolder);
    GetCurSubAppCode(SubAppCode);
    GetSubAppPath(SubAppCode.c_str(), SubAppFolder);
    GetCurFuncCode(FuncCode);
    // An unknown sub-application leaves SubAppValue at 0.
    if (const auto* app = GetpSubAppInfo(SubAppCode.c_str())) SubAppValue = app->value;
    UserInfo = GetUserInfoVO();
    CompanyInfo = GetCompanyInfoVO();
    CurParentForm = GetCurParentForm();
    MainFrameParentForm = GetqxMainFrameParentForm();
    // Must follow the creation of ModuleToolbar, whose palette it changes. A virtual call made
    // here would not reach a descendant's override, so Tfrm_CustomEx applies its own skin again in
    // its constructor.
    Tfrm_Custom::ApplySkin();
}

Tfrm_Custom::~Tfrm_Custom() {
    if (hostRecord) hostRecord->form = nullptr;
    // The text is the function code, "|" and the widget's address in decimal. The address only
    // identifies the form; it must not be used as a live object.
    NotifyMainFrame(win::msg::CopyFormFreed,
                    FuncCode + "|" + std::to_string(reinterpret_cast<std::uintptr_t>(static_cast<QWidget*>(this))));
}

void Tfrm_Custom::NotifyMainFrame(std::intptr_t number, const std::string& text) const {
    if (MainFrameHandle) win::SendCopyData(MainFrameHandle, win::HandleOf(this), number, text);
}

void Tfrm_Custom::ApplySkin() {
    QFont f = font();
    // A point size replaces the 12 pixel size set in the constructor, while the font family is
    // kept.
    f.setPointSize(giSysFontSize());
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, customform_impl::HostColor(gclSysFontColor()));
    pal.setColor(QPalette::Window, customform_impl::HostColor(gclModuleBackColor()));
    setPalette(pal);
    // Without this a child widget does not paint its Window colour and the parent shows through.
    setAutoFillBackground(true);
    QPalette bar = ModuleToolbar->palette();
    bar.setColor(QPalette::Window, customform_impl::HostColor(gclModuleToolBarColor()));
    ModuleToolbar->setPalette(bar);
    SetSkinSchemeCtrls(static_cast<QWidget*>(this));
}

bool Tfrm_Custom::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto& m = static_cast<win::WinMessageEvent&>(*e);
        // A descendant that returns true here replaces the built-in handling below, including the
        // close and skin cases.
        if (WinMessage(m)) {
            m.handled = true;
            return true;
        }
        switch (m.message) {
        case win::msg::Shell1280:
            // Deletion on close is deferred by Qt, so the form still exists while the rest of this
            // method runs.
            close();
            break;
        case win::msg::Shell1303:
            ApplySkin();
            break;
        case win::msg::ActivateForm:
            DoActiveForm();
            break;
        case win::msg::Shell1335:
            // The record belongs to the host and is only pointed to here. It must outlive the form
            // or be withdrawn by a message with lparam 0, because the destructor writes to it.
            hostRecord = reinterpret_cast<HostRecord*>(m.lparam);
            if (hostRecord) hostRecord->form = this;
            break;
        default:
            return QWidget::event(e);
        }
        m.handled = true;
        return true;
    }
    if (e->type() == QEvent::WindowActivate) {
        const bool r = QWidget::event(e);
        // Sent after Qt has processed the activation; wparam 1 asks the frame to draw its title
        // bar as active although the focus is in this form.
        if (MainFrameHandle) win::SendWinMessage(MainFrameHandle, win::msg::WM_NCACTIVATE, 1, 0);
        return r;
    }
    return QWidget::event(e);
}

void Tfrm_Custom::keyPressEvent(QKeyEvent* e) {
    // With no main frame, F1 takes the ordinary Qt route like other keys.
    if (e->key() == Qt::Key_F1 && MainFrameHandle) {
        win::SendWinMessage(MainFrameHandle, win::msg::F1Help, 0, 0);
        return;
    }
    QWidget::keyPressEvent(e);
}

void Tfrm_Custom::closeEvent(QCloseEvent* e) { e->accept(); }

Tfrm_CustomEx::Tfrm_CustomEx(QWidget* owner) : Tfrm_Custom(owner) {
    pnlToolResize = new QWidget(this);
    pnlToolResize->setObjectName("pnlToolResize");
    pnlToolResize->setFixedSize(47, 22);
    pnlToolResize->hide();
    auto makeButton = [this](const char* name, const char* hint, int left) {
        auto* b = new QToolButton(pnlToolResize);
        b->setObjectName(name);
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setGeometry(left, 2, 19, 19);
        return b;
    };
    // Restore and maximise share one place (x 4 to 22) because SetPageState shows one of them at a
    // time; close sits at x 25 to 43 of the 47 pixel panel.
    spToolPageForm = makeButton("spToolPageForm", "恢复窗口", 4);
    spToolPageMax = makeButton("spToolPageMax", "最大化窗口", 4);
    spToolPageClose = makeButton("spToolPageClose", "关闭窗口", 25);
    connect(spToolPageForm, &QToolButton::clicked, this, [this] { spToolPageFormClick(); });
    connect(spToolPageMax, &QToolButton::clicked, this, [this] { spToolPageMaxClick(); });
    connect(spToolPageClose, &QToolButton::clicked, this, [this] { spToolPageCloseClick(); });
    Tfrm_CustomEx::ApplySkin();
    SetPageState(1);
}

void Tfrm_CustomEx::ApplySkin() {
    Tfrm_Custom::ApplySkin();
    // The panel is null until the constructor body has built it.
    if (!pnlToolResize) return;
    QPalette pal = pnlToolResize->palette();
    pal.setColor(QPalette::Window, ModuleToolbar->palette().color(QPalette::Window));
    pnlToolResize->setPalette(pal);
}

// Changes only the stored state and the buttons. Telling the main frame is left to the click
// handlers.
void Tfrm_CustomEx::SetPageState(int state) {
    pageState_ = state;
    if (state == 1) {
        spToolPageMax->show();
        spToolPageForm->hide();
    } else if (state == 2) {
        spToolPageMax->hide();
        spToolPageForm->show();
    }
}

void Tfrm_CustomEx::spToolPageMaxClick() {
    NotifyMainFrame(win::msg::CopyWindowState, "max");
    SetPageState(2);
}

void Tfrm_CustomEx::spToolPageFormClick() {
    NotifyMainFrame(win::msg::CopyWindowState, "reset");
    SetPageState(1);
}

void Tfrm_CustomEx::spToolPageCloseClick() {
    // A maximised page gives the frame its normal state back before it goes; a normal page has
    // nothing to undo.
    if (pageState_ == 2) NotifyMainFrame(win::msg::CopyWindowState, "reset");
    close();
}

void Tfrm_CustomEx::resizeEvent(QResizeEvent* e) {
    Tfrm_Custom::resizeEvent(e);
    if (!ModuleToolbar->isVisible()) return;
    pnlToolResize->raise();
    // QRect::right() is left + width - 1, hence the + 1 that lines up both right edges: a toolbar
    // at x 0 and 800 wide has right 799, so the panel starts at 753 and ends at 799.
    pnlToolResize->move(ModuleToolbar->geometry().right() - pnlToolResize->width() + 1,
                        ModuleToolbar->geometry().top() + 2);
}

}  // namespace qwt::shell::home
