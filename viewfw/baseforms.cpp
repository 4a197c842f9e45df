/*
 * Turns Qt's show, close, resize and activate events into overridable form steps and ties those
 * steps to the host's module tracker. A dialog goes through setVisible, which picks its owner
 * window, then showEvent, which runs FormCreate once and FormShow on each showing by the program;
 * its ways of closing meet in closeEvent and done, which share one flag. A view is driven by host
 * messages: embed places and shows it, and closing reports back to the host and to the viewer that
 * owns it. Both kinds ask for the tracker afresh at each step and go on without it when there is
 * none. A step that raises during showing ends in FailOpening.
 */
#include "viewfw/baseforms.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "platform/win/ownerwindow.h"
#include "viewfw/controls/imeautoset.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"
#include "viewfw/formshadow.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw {

namespace {
// Gives an empty pointer when the lookup raises a std::exception, so a caller must test the result
// before using it.
ComPtr<IShareDataInf> trackerOrNone() {
    try {
        return GetModuleTracker();
    } catch (const std::exception& e) {
        // The module tracker is the host's bookkeeping: without it the form still works.
        LogError(std::string("[GetModuleTracker]") + e.what());
        return {};
    }
}

}  // namespace

// Closing waits for the event loop: closing inside the show would leave a modal loop that
// nobody ends.
void FailOpening(QWidget* form, void (*closeForm)(QWidget*)) {
    ReportActionFailure(kOpenAction, FormClassName(form) + ".FormShow");
    // The form may be deleted before the queued call runs; the guard is null by then and nothing
    // is closed.
    QPointer<QWidget> guard(form);
    QMetaObject::invokeMethod(
        form, [guard, closeForm] { if (guard) closeForm(guard); }, Qt::QueuedConnection);
}

// A hidden main window is returned as well, so a caller that needs a visible one has to test for
// that.
QWidget* ApplicationMainForm() {
    // The host's main frame is the application's one main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

QWidget* DialogOwnerWindow(const QWidget* dialog) { return win::OwnerWindowFor(dialog, ApplicationMainForm()); }

// Cuts after the last "::": "qwt::viewfw::Tfrm_ViewBase" has it at index 11, so the text from 13
// on, "Tfrm_ViewBase", is left. A descendant declared without Q_OBJECT yields the name of its
// nearest base that has it.
std::string FormClassName(const QObject* form) {
    std::string n = form->metaObject()->className();
    auto pos = n.rfind("::");
    return pos == std::string::npos ? n : n.substr(pos + 2);
}

// Keeps the tracker as a member so that both notifications reach the same object; with an empty
// one both are skipped.
ModalLoopNotifier::ModalLoopNotifier(ComPtr<IShareDataInf> tracker) : tracker_(std::move(tracker)) {
    if (tracker_) tracker_->NotifyModalLoop();
}
ModalLoopNotifier::~ModalLoopNotifier() {
    if (tracker_) tracker_->NotifyModalLoop();
}

// ---------------------------------------------------------------------------------------------

Tfrm_DlgBase::Tfrm_DlgBase(QWidget* parent) : QDialog(parent) {
    InstallPinyinKeySource();
    // Without the system's frame, the title panel built below has to do the moving, maximising and
    // closing itself.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(604, 420);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The white palette colour is painted only when the widget fills its own background.
    setAutoFillBackground(true);
    kit::SetDefaultFont(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    pnl_Titile = new kit::TVornPanel(this);
    pnl_Titile->setObjectName("pnl_Titile");
    pnl_Titile->SetColor(kit::clWhite);
    pnl_Titile->SetBackgroundStretch(true);
    pnl_Titile->setFixedHeight(44);
    btn_SysTitile = new QToolButton(pnl_Titile);
    btn_SysTitile->setGeometry(5, 15, 16, 16);
    btn_SysTitile->hide();
    lblSysTitle = new QLabel(QStringLiteral("标题"), pnl_Titile);
    lblSysTitle->setObjectName("lblSysTitle");
    QFont bold = font();
    bold.setBold(true);
    lblSysTitle->setFont(bold);
    pnlSysTools = new kit::TVornPanel(pnl_Titile);
    pnlSysTools->SetTransparent(true);
    pnlSysTools->setFixedWidth(100);
    btn_Restore = new QToolButton(pnlSysTools);
    btn_Restore->setMinimumSize(26, 26);
    // Restore and maximise both start hidden; pnl_TitileDblClick shows the one that fits the state
    // it has just set.
    btn_Restore->hide();
    btn_Max = new QToolButton(pnlSysTools);
    btn_Max->setMinimumSize(26, 26);
    btn_Max->hide();
    btn_Close = new QToolButton(pnlSysTools);
    btn_Close->setObjectName("btn_Close");
    btn_Close->setMinimumSize(17, 17);
    btn_Close->setCursor(Qt::PointingHandCursor);
    btn_Close->setText(QStringLiteral("×"));
    // Restore and maximise share one place (one of them shows); the close box keeps to the right.
    auto* toolsRow = new QHBoxLayout(pnlSysTools);
    toolsRow->setContentsMargins(0, 0, 9, 0);
    toolsRow->setSpacing(6);
    toolsRow->addStretch(1);
    toolsRow->addWidget(btn_Restore, 0, Qt::AlignVCenter);
    toolsRow->addWidget(btn_Max, 0, Qt::AlignVCenter);
    toolsRow->addWidget(btn_Close, 0, Qt::AlignVCenter);
    // The title takes the width its text needs, whatever text a dialog sets later.
    auto* titleRow = new QHBoxLayout(pnl_Titile);
    titleRow->setContentsMargins(16, 0, 0, 0);
    titleRow->addWidget(lblSysTitle, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titleRow->addWidget(pnlSysTools);
    client_ = new QWidget(this);
    pnl_Bottom = new kit::TVornPanel(this);
    pnl_Bottom->setObjectName("pnl_Bottom");
    pnl_Bottom->SetColor(kit::clWhite);
    pnl_Bottom->setFixedHeight(56);
    outer->addWidget(pnl_Titile);
    // The stretch of 1 gives the client area all the height the two fixed bars leave: 420 - 44 -
    // 56 = 320 at the starting size.
    outer->addWidget(client_, 1);
    outer->addWidget(pnl_Bottom);

    connect(pnl_Titile, &kit::TVornCustomPanel::doubleClicked, this, &Tfrm_DlgBase::pnl_TitileDblClick);
    connect(pnl_Titile, &kit::TVornCustomPanel::mousePressed, this, [this] { pnl_TitileMouseDown(); });
    connect(btn_Max, &QToolButton::clicked, this, &Tfrm_DlgBase::pnl_TitileDblClick);
    connect(btn_Restore, &QToolButton::clicked, this, &Tfrm_DlgBase::pnl_TitileDblClick);
    connect(btn_Close, &QToolButton::clicked, this, &Tfrm_DlgBase::btn_CloseClick);
    ImeKeeper = new kit::TIMEAutoSet(this);
}

Tfrm_DlgBase::~Tfrm_DlgBase() = default;

ComPtr<IShareDataInf> Tfrm_DlgBase::tracker() const { return trackerOrNone(); }

// Called from the first showEvent and not from the constructor, so that a descendant's
// GetTitleBackgroundFile is reached. An empty name or a missing file leaves the plain white title.
void Tfrm_DlgBase::FormCreate() {
    std::string file;
    GetTitleBackgroundFile(file);
    if (!file.empty() && QFile::exists(QString::fromStdString(file))) {
        QPixmap pic;
        if (pic.load(QString::fromStdString(file))) pnl_Titile->SetBackgroundPicture(pic);  // a bad file is ignored
    }
}

// Hands the drag over to the window system. A maximised or minimised dialog stays where it is, and
// without a native window there is nothing to move.
void Tfrm_DlgBase::pnl_TitileMouseDown() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) return;
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

// One toggle for the title's double click and both buttons. Any of the three special states, full
// screen included, goes back to normal; only a normal window is maximised.
void Tfrm_DlgBase::pnl_TitileDblClick() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        setWindowState(Qt::WindowNoState);
        btn_Max->show();
        btn_Restore->hide();
    } else {
        // Placed on the work area first: a later geometry change would drop the maximised state.
        MaximizeToWorkArea();
        setWindowState(Qt::WindowMaximized);
        btn_Max->hide();
        btn_Restore->show();
    }
}

void Tfrm_DlgBase::MaximizeToWorkArea() {
    // The work area is the screen less the task bar.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) setGeometry(s->availableGeometry());
}

// True means nothing was recorded: no tracker, tracking off, an empty ModuleCode or no dialog
// record to fill. False means the record was written.
bool Tfrm_DlgBase::UpdateCurrentModule() {
    auto t = tracker();
    if (!t || t->IsTrackingOff() || ModuleCode.empty()) return true;
    ComPtr<IModuleRecord> rec;
    t->GetCurrentDialogModule(rec);
    if (!rec) return true;
    rec->SetCode(ModuleCode);
    rec->SetActive(true);
    rec->Commit();
    rec->SetWindowHandle(win::HandleOf(this));
    rec->SetForm(this);
    return false;
}

// Changes no record; it answers true when there is no tracker, tracking is off or ModuleCode is
// empty, and false otherwise.
bool Tfrm_DlgBase::ExitCurrentModule() {
    auto t = tracker();
    return !t || t->IsTrackingOff() || ModuleCode.empty() ? true : false;
}

int Tfrm_DlgBase::ShowModal() {
    // Lives until the function returns, so its second notification follows the end of the loop.
    // RunModalLoop names QDialog::exec explicitly, because the overridden exec() leads back here
    // and would recurse.
    ModalLoopNotifier notify(tracker());
    return RunModalLoop();
}

void Tfrm_DlgBase::FormShow() {
    UpdateCurrentModule();
    ImeKeeper->Rescan();
}

void Tfrm_DlgBase::FormClose() { ExitCurrentModule(); }

void Tfrm_DlgBase::setVisible(bool visible) {
    // Qt makes a dialog without a shown parent window transient for an invisible window of its
    // own, and a window manager may then open it under the main window, which waits on it and
    // looks frozen. The owner is set before the window maps, so the dialog is stacked above it.
    if (visible && isWindow() && !isVisible()) {
        const QWidget* parent = parentWidget();
        // A hidden parent window gives the dialog nothing visible to stand over, so it is passed
        // over for the window DialogOwnerWindow finds.
        QWidget* owner = parent && parent->window()->isVisible() ? parent->window() : DialogOwnerWindow(this);
        if (owner) {
            winId();  // the native window the owner is set on
            if (QWindow* w = windowHandle()) w->setTransientParent(owner->windowHandle());
        } else if (QWindow* w = windowHandle(); w && !parent) {
            w->setTransientParent(nullptr);  // the owner of an earlier showing may be gone or hidden
        }
    }
    QDialog::setVisible(visible);
}

void Tfrm_DlgBase::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    try {
        if (!created_) {
            // Set before the call, so a FormCreate that raises is not run a second time by a later
            // showing.
            created_ = true;
            FormCreate();
        }
        // Spontaneous events come from the window system, such as a restore from the task bar; the
        // form was open already, so FormShow is not repeated for them.
        if (!e->spontaneous()) FormShow();
    } catch (...) {
        // reject() ends a modal loop as well as a plain showing.
        FailOpening(this, [](QWidget* w) { static_cast<Tfrm_DlgBase*>(w)->reject(); });
    }
}

namespace {
// Raised for the time of one closing, lowered also when the close handling raises.
struct ClosingFlag {
    // Writes through to the dialog's own closing_. Copying is barred because the end of a copy
    // would lower the flag while the closing still runs.
    explicit ClosingFlag(bool& f) : flag(f) { flag = true; }
    ~ClosingFlag() { flag = false; }
    ClosingFlag(const ClosingFlag&) = delete;
    ClosingFlag& operator=(const ClosingFlag&) = delete;
    bool& flag;
};
}  // namespace

// The close handling runs once per closing: close() goes through closeEvent, which rejects the
// dialog (done), while accept() and reject() reach done without a close event.
void Tfrm_DlgBase::closeEvent(QCloseEvent* e) {
    // A raised flag means a closing has already begun and FormClose belongs to it, so only Qt's
    // own part is left to do.
    if (closing_) {
        QDialog::closeEvent(e);
        return;
    }
    const ClosingFlag flag(closing_);
    FormClose();
    QDialog::closeEvent(e);
}

void Tfrm_DlgBase::done(int r) {
    if (closing_) {
        QDialog::done(r);
        return;
    }
    // With accept(), the flag goes up here and FormClose runs before QDialog::done stores the
    // result, so result() does not yet hold r there. With close(), closeEvent has raised the flag
    // and the branch above is taken.
    const ClosingFlag flag(closing_);
    FormClose();
    QDialog::done(r);
}

// ---------------------------------------------------------------------------------------------

Tfrm_CustomedDlg::Tfrm_CustomedDlg(QWidget* parent) : Tfrm_DlgBase(parent) {
    // Only the width changes: the base's 604 x 420 becomes 798 x 420.
    resize(798, height());
    Shadow = new TFormShadow(this);
    Shadow->SetForm(this);
}

Tfrm_CustomedDlg::~Tfrm_CustomedDlg() = default;

int Tfrm_CustomedDlg::ShowModal() {
    // Raised before the loop starts, so a FormShow run by that loop already sees it; a plain
    // show() does not set it.
    ShownModally = true;
    return Tfrm_DlgBase::ShowModal();
}

void Tfrm_CustomedDlg::FormShow() {
    Tfrm_DlgBase::FormShow();
    // Comes after the base step, so the shadow is not switched on when that step raises.
    Shadow->SetActive(true);
}

// ---------------------------------------------------------------------------------------------

Tfrm_ViewBase::Tfrm_ViewBase(QWidget* parent) : QWidget(parent) {
    InstallPinyinKeySource();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(657, 540);
    kit::SetDefaultFont(this);
    ImeKeeper = new kit::TIMEAutoSet(this);
}

// Also covers a view deleted without being closed. Inside a destructor the virtual call reaches
// this class's own ExitCurrentModule, not a descendant's override.
Tfrm_ViewBase::~Tfrm_ViewBase() {
    ExitCurrentModule();
    if (OwnerViewWindow) win::PostWinMessage(OwnerViewWindow, win::msg::ViewReRegister, 0, 0);
}

ComPtr<IShareDataInf> Tfrm_ViewBase::tracker() const { return trackerOrNone(); }

std::string Tfrm_ViewBase::ClassName() const { return FormClassName(this); }

void Tfrm_ViewBase::Trace(const std::string& line) const {
    if (auto t = tracker()) t->WriteTrace(line);
}

// The two host messages are marked handled and stop here. An activation runs FormActivate and
// still goes on to QWidget, as do all other events.
bool Tfrm_ViewBase::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == win::msg::ViewReRegister) {
            UpdateCurrentModule();
            m->handled = true;
            return true;
        }
        if (m->message == win::msg::ViewEmbed) {
            embed(m->wparam, m->lparam);
            m->handled = true;
            return true;
        }
    }
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(e);
}

void Tfrm_ViewBase::embed(std::intptr_t wparam, std::intptr_t lparam) {
    // LParam names the host's container; WParam is 0 or points at {width, height} (32-bit each),
    // as the host's main frame sends them.
    HostWindow = lparam;
    // Reparenting can give the widget a new native window. The handle is noted first so that a
    // change can be seen at the end and the host told the new one.
    const win::WinHandle before = win::HandleOf(this);
    QWidget* container = win::WidgetOfHandle(lparam);
    if (container) setParent(container, Qt::Widget);
    if (wparam) {
        const auto* size = reinterpret_cast<const std::int32_t*>(wparam);
        // Negative sizes become 0: {1024, -1} gives 1024 x 0. The pointer is read here, so the
        // sender's memory must stay valid until the message is handled.
        setGeometry(0, 0, std::max(0, size[0]), std::max(0, size[1]));
    }
    show();
    // When the container is a widget of this process, its present size wins over the one sent in
    // WParam.
    if (container) setGeometry(0, 0, container->width(), container->height());
    if (win::HandleOf(this) != before && win::IsWindow(HostWindow))
        win::PostWinMessage(HostWindow, win::msg::ViewRecreated, 0, win::HandleOf(this));
}

void Tfrm_ViewBase::closeEvent(QCloseEvent* e) {
    // A copy, so an override of FormClose can change the action for this closing and leave the
    // view's setting as it was.
    win::CloseAction action = CloseActionValue;
    FormClose(action);
    e->accept();
    // Deletion waits for the event loop, since the view is still inside its own event handler.
    if (action == win::CloseAction::Free) deleteLater();
}

// The host is told the action as it stands on entry, so an override that changes it must do so
// before calling this one. The owner's message is posted after ExitCurrentModule, so this view has
// withdrawn before the owner registers itself again.
void Tfrm_ViewBase::FormClose(win::CloseAction& action) {
    if (win::IsWindow(HostWindow))
        win::SendWinMessage(HostWindow, win::msg::ViewClosed, static_cast<std::intptr_t>(action), 0);
    Trace(ClassName() + "[" + ModuleCode + "] FormClose In");
    ExitCurrentModule();
    if (OwnerViewWindow) win::PostWinMessage(OwnerViewWindow, win::msg::ViewReRegister, 0, 0);
    Trace(ClassName() + "[" + ModuleCode + "] FormClose Out");
}

void Tfrm_ViewBase::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    try {
        if (!e->spontaneous()) FormShow();
    } catch (...) {
        // A view has no modal loop to end, so close() is enough; with the action Free it also
        // deletes the view.
        FailOpening(this, [](QWidget* w) { w->close(); });
    }
}

void Tfrm_ViewBase::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void Tfrm_ViewBase::FormActivate() {
    Trace(ClassName() + "[" + ModuleCode + "] FormActivate in");
    UpdateCurrentModule();
    Trace(ClassName() + "[" + ModuleCode + "]  FormActivate Out");
}

void Tfrm_ViewBase::FormResize() {
    Trace(ClassName() + "[" + ModuleCode + "]  FormResize in");
    UpdateCurrentModule();
    Trace(ClassName() + "[" + ModuleCode + "]  FormResize Out");
}

// Unlike a dialog, a view does not register its module here; activation, resizing and the
// ViewReRegister message do that.
void Tfrm_ViewBase::FormShow() { ImeKeeper->Rescan(); }

// Returns true when nothing was recorded and false once the view record has been filled and
// committed, as in the dialog's version.
bool Tfrm_ViewBase::UpdateCurrentModule() {
    auto t = tracker();
    if (!t || t->IsTrackingOff() || ModuleCode.empty()) return true;
    ComPtr<IModuleRecord> rec;
    t->GetCurrentViewModule(rec);
    if (!rec) return true;
    rec->SetCode(ModuleCode);
    rec->SetWindowHandle(win::HandleOf(this));
    rec->SetForm(this);
    rec->SetKind(5);
    rec->SetActive(true);
    rec->Commit();
    return false;
}

// Notes the code of a view nested in this one, so that ExitCurrentModule also accepts that code as
// its own.
bool Tfrm_ViewBase::SetCurrentModule(const std::string& code) {
    SubModuleCode = code;
    return false;
}

bool Tfrm_ViewBase::ExitCurrentModule() {
    auto t = tracker();
    if (!t || t->IsTrackingOff()) return true;
    if (ModuleCode.empty() && SubModuleCode.empty()) return true;
    ComPtr<IModuleRecord> view;
    t->GetCurrentViewModule(view);
    std::string current;
    if (view) view->GetCode(current);
    // Withdraws only while the tracker still names this view or its nested one: with codes "A" and
    // "B", a current "B" goes on and "C" is left alone. Without a view record current is empty and
    // matches an empty SubModuleCode, which is why view is tested again below.
    if (current != ModuleCode && current != SubModuleCode) {
        Trace(ClassName() + " ExitCurrentModule 已被其它模块[" + current + "]替换，忽略本次更新");
        return true;
    }
    Trace(ClassName() + "[" + ModuleCode + "," + SubModuleCode + "] ExitCurrentModule in");
    ComPtr<IModuleRecord> dialog;
    t->GetCurrentDialogModule(dialog);
    if (view) view->SetActive(false);
    if (dialog) dialog->SetActive(false);
    if (view) view->SetKind(5);
    // Asked for after both records are set inactive. A failure is only traced; the result stays
    // false.
    if (!t->RefreshCurrentModule(false)) Trace("ExitCurrentModule 失败");
    Trace(ClassName() + "[" + ModuleCode + "] ExitCurrentModule out");
    return false;
}

// Walks up the parent chain and tells only the nearest view of that class, named without its
// namespace. False means no such ancestor, as for a view that is not embedded yet.
bool Tfrm_ViewBase::NotifyParentView(const std::string& className) {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        auto* v = qobject_cast<Tfrm_ViewBase*>(p);
        if (v && sameText(FormClassName(v), className)) {
            v->SetCurrentModule(ModuleCode);
            return true;
        }
    }
    return false;
}

// Keeps the window handle and no pointer, so a viewer that goes first leaves no dangling object
// here.
void Tfrm_ViewBase::SetOwnerView(Tfrm_CustomedViewer* viewer) { OwnerViewWindow = win::HandleOf(viewer); }

}  // namespace qwt::viewfw
