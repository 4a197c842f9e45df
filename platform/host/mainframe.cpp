/*
 * Runs the main window: a function code is matched to a host function or a view library, and the
 * widget whose handle comes back is embedded as a page of a stack. Forms that a library shows by
 * itself enter through moduleFormShow and end in the same embedView. A page leaves through
 * removePage, reached from the view's close message, its destruction or a copy-data notice, so
 * more than one of these may arrive for one page. The current function code and the status text
 * follow the page in front. Tool bar and splash are made only when first needed.
 */
#include "platform/host/mainframe.h"

#include <utility>
#include "platform/win/ownerwindow.h"
#include "platform/host/qtext.h"

#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/keyvalues.h"

namespace qwt::host {

namespace {
// Color is 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lowest 24 are
// ignored.
QColor toQColor(Color c) { return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                         static_cast<int>(c & 0xFF)); }

// "M9300-06-01-00-00" and "300-06-01-00-00" name the view "06-01-00-00".
std::string viewCodeOf(const std::string& code) {
    auto pos = code.find("300-");
    // The dash of "300-" must be the first one in the code and something must follow it. So
    // "06-300-01" stays whole, its first dash being at 2 and not at 6, and a bare "300-" stays as
    // well.
    if (pos != std::string::npos && code.size() > pos + 4 && code.find('-') == pos + 3) return code.substr(pos + 4);
    return code;
}
}  // namespace

// Takes "#" with exactly six more characters, read as hex, or a plain integer from 0 to 0xFFFFFF:
// "#0000FF" and "255" are the same colour. Blank or out-of-range text gives the fallback.
Color ParseColor(const std::string& text, Color fallback) {
    std::string t = trim(text);
    if (t.empty()) return fallback;
    try {
        if (t[0] == '#') {
            if (t.size() != 7) return fallback;
            return static_cast<Color>(std::stoul(t.substr(1), nullptr, 16));
        }
        long long v = 0;
        if (!tryParseInt(t, v) || v < 0 || v > 0xFFFFFF) return fallback;
        return static_cast<Color>(v);
    } catch (...) {
        // stoul throws on text such as "#zzzzzz"; a bad colour must not stop the caller.
        return fallback;
    }
}

ViewPage::ViewPage(MainFrame* frame, std::string funcCode) : frame_(frame), funcCode_(std::move(funcCode)) {
    setObjectName(QStringLiteral("ViewPage"));
}

bool ViewPage::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == win::msg::ViewClosed) {
            m->handled = true;
            // The frame deletes the page through deleteLater at the earliest, so this object still
            // exists when the call returns.
            frame_->onViewClosed(this, m->wparam);
            return true;
        }
        if (m->message == win::msg::ViewRecreated) {
            // Handles never change under Qt; take the new one all the same.
            if (QWidget* w = win::WidgetOfHandle(m->lparam)) view_ = w;
            m->handled = true;
            return true;
        }
    }
    return QWidget::event(e);
}

void ViewPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A view that has been moved out of the page keeps its own geometry.
    if (view_ && view_->parentWidget() == this) view_->setGeometry(0, 0, width(), height());
}

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent) {
    setProperty("winClass", QStringLiteral("Tfrm_MainFrame"));
    setObjectName(QStringLiteral("Tfrm_MainFrame"));
    setWindowTitle(QStringLiteral("扣缴客户端"));
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("ViewStack"));
    setCentralWidget(stack_);
    // Made here but put into the status bar only by buildBars, so a status text can be set before
    // the bars exist.
    status_ = new QLabel(this);
    resize(1024, 700);
    // Reads and sets the stack's palette, so the stack must exist by now.
    applyFrameSkin();
}

void MainFrame::buildBars() {
    // The login button doubles as the mark that the bars are built; showing the frame, adding an
    // entry and asking for the button all come through here.
    if (loginButton_) return;
    auto* bar = addToolBar(QStringLiteral("模块"));
    bar->setObjectName(QStringLiteral("ModuleToolBar"));
    bar->setMovable(false);
    QAction* home = bar->addAction(QStringLiteral("首页"));
    home->setObjectName(QStringLiteral("actHome"));
    connect(home, &QAction::triggered, this, &MainFrame::showHome);
    // The login status sits at the right end: a stretching spacer pushes it there.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Kept so that addToolEntry can insert before it: entries stay left of the spacer, the login
    // button right of it.
    spacerAction_ = bar->addWidget(spacer);
    loginButton_ = new QToolButton(bar);
    loginButton_->setObjectName(QStringLiteral("TQ-ZXZT"));
    loginButton_->setText(QStringLiteral("登录状态"));
    loginButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(loginButton_);
    connect(loginButton_, &QToolButton::clicked, this, [this] {
        if (loginSwitch_) loginSwitch_();
    });
    statusBar()->addWidget(status_);
}

// The object name is the key. A second call with the same name returns the first action and
// ignores the new text and handler.
QAction* MainFrame::addToolEntry(const QString& text, const QString& objectName, std::function<void()> onClick) {
    buildBars();
    if (QAction* existing = toolEntry(objectName)) return existing;
    auto* bar = findChild<QToolBar*>(QStringLiteral("ModuleToolBar"));
    auto* action = new QAction(text, bar);
    action->setObjectName(objectName);
    bar->insertAction(spacerAction_, action);
    // The tool button gets the entry's name, so that it can be found like the login button.
    if (QWidget* button = bar->widgetForAction(action)) button->setObjectName(objectName);
    connect(action, &QAction::triggered, this, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return action;
}

QAction* MainFrame::toolEntry(const QString& objectName) const {
    auto* bar = findChild<QToolBar*>(QStringLiteral("ModuleToolBar"));
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (a->objectName() == objectName) return a;
    return nullptr;
}

// openFunction takes the first registered prefix that fits, not the longest, so a longer prefix
// has to be registered before a shorter one that covers it. Prefixes are compared with the code
// after viewCodeOf has shortened it.
void MainFrame::registerHostFunction(const std::string& prefix, HostFunction fn) {
    hostFunctions_.emplace_back(prefix, std::move(fn));
}

void MainFrame::setVisible(bool visible) {
    // Built before the base class shows the window, so the bars are part of its first layout.
    if (visible) buildBars();
    QMainWindow::setVisible(visible);
}

QToolButton* MainFrame::loginButton() {
    buildBars();
    return loginButton_;
}

void MainFrame::setLoginStatus(const std::string& params) {
    std::string image = KeyValueOf(params, "NormalIcoImg");
    // The test for a leading slash below relies on this: "\a.png" becomes "/a.png" and is ignored.
    std::replace(image.begin(), image.end(), '\\', '/');
    // Only images below the program folder: the text comes from a module library.
    if (image.empty() || image.front() == '/' || image.find("..") != std::string::npos) return;
    loginButton()->setIcon(QIcon(q(appPath_ + image)));
}

MainFrame::~MainFrame() {
    dying_ = true;  // the views going with their pages must not reach the half-destroyed stack
    // A module library may still hold the frame's address: it must not reach it any more.
    if (AnchorageGetHost() == this) AnchorageSetHost(nullptr);
}

// Of several fitting prefixes the longest wins, and of two equal ones the first registered.
void MainFrame::registerViewCenter(const std::string& prefix, InternalViewCenterFn fn) {
    viewCenters_.emplace_back(prefix, fn);
}

// Returns -1 when nothing could be opened, 0 when the function was served without a view to embed,
// otherwise the handle of the embedded view. Host functions are asked before the view libraries.
std::intptr_t MainFrame::openFunction(const std::string& funcCode, const std::string& params) {
    const std::string code = viewCodeOf(funcCode);
    for (const auto& [prefix, serve] : hostFunctions_)
        if (code.rfind(prefix, 0) == 0) {
            std::intptr_t h = serve(code, params);
            if (h != -1 && h != 0 && !embedView(h, code)) return -1;
            return h;
        }
    // The loader is taken out before it runs, so it runs once, and a function opened while it is
    // loading does not start it again. It has to come before the search, which sees only what is
    // registered by then.
    if (viewCenterLoader_) std::exchange(viewCenterLoader_, nullptr)();
    InternalViewCenterFn fn = nullptr;
    std::size_t best = 0;
    for (const auto& [prefix, f] : viewCenters_) {
        // With "06" and "06-01" registered, "06-01-00-00" goes to "06-01", whichever was
        // registered first.
        if ((code.rfind(prefix, 0) == 0) && (!fn || prefix.size() > best)) {
            fn = f;
            best = prefix.size();
        }
    }
    if (!fn) {
        LogErrorFmt("[MainFrame.openFunction]没有能打开功能%s的界面库", code);
        return -1;
    }
    const std::string previous = curFuncCode_;
    // Set before the library is called: it may show its form through moduleFormShow, which falls
    // back to this code when the form brings none. The old code returns when no view gets embedded
    // below.
    curFuncCode_ = code;
    // The library's own parameters travel on; the handle lets it tell the host back.
    std::string p = shell::SetParamValue(params, "Handle", std::to_string(win::HandleOf(this)));
    // Both texts live only in this call; a library that needs them later must copy them.
    std::intptr_t h = fn(appHandle(), code.c_str(), p.c_str());
    if (h == -1 || h == 0) {
        curFuncCode_ = previous;
        if (h == 0) LogInfoFmt("[MainFrame.openFunction]功能%s由界面库处理，无界面可嵌入", code);
        return h;
    }
    if (!embedView(h, code)) {
        curFuncCode_ = previous;
        return -1;
    }
    return h;
}

// A result of 0 counts as opened, since the function was served without a view. On failure params
// gains "ExecuteMsg", with the function's name or, if it has none, its shortened code.
bool MainFrame::openForPlatform(const std::string& funcCode, std::string& params) {
    if (openFunction(funcCode, params) >= 0) return true;
    const std::string name = functionName(funcCode);
    const std::string what = name.empty() ? "功能[" + viewCodeOf(funcCode) + "]" : "“" + name + "”";
    params = shell::SetParamValue(params, "ExecuteMsg", what + "暂时无法打开，本客户端尚未提供该功能或其界面库未能加载。");
    return false;
}

bool MainFrame::embedView(win::WinHandle handle, const std::string& funcCode) {
    QWidget* view = win::WidgetOfHandle(handle);
    if (!view || view == this) return false;
    // Already embedded: bring its page forward.
    for (int i = 0; i < stack_->count(); ++i) {
        // The stack holds nothing but the ViewPages added below; the static casts throughout this
        // class depend on it.
        auto* page = static_cast<ViewPage*>(stack_->widget(i));
        if (page->view() == view) {
            stack_->setCurrentWidget(page);
            status_->setText(statusText());
            return true;
        }
    }
    auto* page = new ViewPage(this, funcCode);
    page->setView(view);
    // The first view ever embedded becomes the home page.
    if (!home_) home_ = page;
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    // Sized by hand because the layout may not have run yet, and the size sent to the view below
    // is read from the page.
    page->resize(stack_->size());
    // With the page as context, the connection ends when the page is deleted first.
    connect(view, &QObject::destroyed, page, [this, page] { removePage(page); });

    win::ViewSize size{page->width(), page->height()};
    // size is a local variable, so the message must be sent and answered here; a posted one would
    // arrive with a dead address.
    win::SendWinMessage(handle, win::msg::ViewEmbed, reinterpret_cast<std::intptr_t>(&size), win::HandleOf(page));
    // A plain form that does not speak the protocol is placed by the host itself.
    if (view->parentWidget() != page) view->setParent(page);
    view->setGeometry(0, 0, page->width(), page->height());
    view->show();
    status_->setText(statusText());
    return true;
}

// The longest listed prefix gives the name: an entry "06" also names "06-01-00-00" unless a longer
// one fits. Empty prefixes are skipped, as they would fit everything. No match gives an empty
// text.
std::string MainFrame::functionName(const std::string& funcCode) const {
    const std::string code = viewCodeOf(funcCode);
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& entry : functionNames_)
        if (!entry.first.empty() && code.rfind(entry.first, 0) == 0 && (!best || entry.first.size() > best->first.size()))
            best = &entry;
    return best ? best->second : std::string();
}

// What the user reads in the status bar: the current function's Chinese name, never its code.
QString MainFrame::statusText() const {
    auto* page = static_cast<ViewPage*>(stack_->currentWidget());
    if (!page) return {};
    if (page == home_) return QStringLiteral("首页");
    return q(functionName(page->funcCode()));
}

void MainFrame::showHome() {
    if (!home_ || stack_->indexOf(home_) < 0) return;
    stack_->setCurrentWidget(home_);
    curFuncCode_ = home_->funcCode();
    status_->setText(statusText());
}

QWidget* MainFrame::currentView() const {
    auto* page = static_cast<ViewPage*>(stack_->currentWidget());
    return page ? page->view() : nullptr;
}

int MainFrame::viewCount() const { return stack_->count(); }

void MainFrame::onViewClosed(ViewPage* page, std::intptr_t closeAction) {
    const auto action = static_cast<win::CloseAction>(closeAction);
    if (action == win::CloseAction::None) return;  // the view refused to close
    if (QWidget* v = page->view()) {
        // The view lives on by itself (hidden, or freed by its own close): out of the page first,
        // so that dropping the page never deletes it.
        v->hide();
        // Without a parent the view no longer counts as inside the page, so removePage can
        // schedule the page's deletion right away.
        v->setParent(nullptr);
    }
    removePage(page);
}

void MainFrame::removePage(ViewPage* page) {
    // A second notice for the same page ends here, because the page has already left the stack.
    if (dying_ || stack_->indexOf(page) < 0) return;
    // The stack gives the page up without deleting it and picks another current page, which the
    // end of this method reads.
    stack_->removeWidget(page);
    QWidget* view = page->view();
    page->setView(nullptr);
    if (view && view->parentWidget() == page) {
        // The view is still inside (its library is freeing it, message 1302): deleting the page
        // now would free the view under its library. The page goes once the view is gone.
        page->hide();
        connect(view, &QObject::destroyed, page, &QObject::deleteLater);
    } else {
        page->deleteLater();
    }
    if (auto* cur = static_cast<ViewPage*>(stack_->currentWidget())) {
        curFuncCode_ = cur->funcCode();
        status_->setText(statusText());
    } else {
        curFuncCode_.clear();
        status_->clear();
    }
}

// Recolours the frame only. Forms coloured earlier by applySkin keep their colours until it is
// called for them again.
void MainFrame::setSkin(const Skin& skin) {
    skin_ = skin;
    applyFrameSkin();
}

void MainFrame::applyFrameSkin() {
    // The selector uses the object name given in buildBars, so the sheet also reaches a tool bar
    // built later.
    const QString sheet = QStringLiteral("QToolBar#ModuleToolBar{background:%1;} QToolBar#ModuleToolBar QToolButton{color:white;background:transparent;border:none;padding:4px 12px;}")
                              .arg(toQColor(skin_.toolBar).name());
    setStyleSheet(sheet);
    QPalette pal = stack_->palette();
    pal.setColor(QPalette::Window, toQColor(skin_.back));
    stack_->setAutoFillBackground(true);
    stack_->setPalette(pal);
}

// Codes are unique under sameText: a record with a known code replaces the old one in its place.
void MainFrame::addSubApp(const SubAppRecord& rec) {
    for (auto& r : subApps_) {
        if (sameText(r.code, rec.code)) {
            r = rec;
            return;
        }
    }
    subApps_.push_back(rec);
}

bool MainFrame::moduleFormShow(std::intptr_t, void* form, const std::string& params) {
    auto* w = static_cast<QWidget*>(form);
    if (!win::IsWindow(win::HandleOf(w))) return false;
    // A form without "FuncCode" is filed under the function being opened, or else the one in
    // front.
    std::string code = shell::GetParamValue(params, "FuncCode");
    return embedView(win::HandleOf(w), code.empty() ? curFuncCode_ : code);
}

// A message sink, when set, takes every text, blank ones too, and no box opens. Otherwise the call
// blocks until the box is closed, while other events go on being served.
void MainFrame::infoMsgBox(const std::string& text) {
    if (messageSink_) {
        messageSink_(text);
        return;
    }
    if (trim(text).empty()) {
        LogError("[MainFrame.infoMsgBox]提示文字为空，未显示。");
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), q(text), QMessageBox::NoButton,
                    win::OwnerWindowFor(nullptr, this));
    box.setDefaultButton(box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole));
    box.exec();
}

void MainFrame::splashStatus(const std::string& text) {
    // The maker is used up by the first status, so one splash at most is made.
    if (!splash_ && splashMaker_) splash_ = std::exchange(splashMaker_, {})();
    if (splash_) {
        splash_->showMessage(q(text), Qt::AlignBottom | Qt::AlignHCenter, Qt::white);
        // The start runs before the event loop, so the splash is painted only if events are served
        // here. User input is held back, lest a click reach a half-started host.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    status_->setText(q(text));
}

void MainFrame::stopSplashStatus() {}

void MainFrame::closeSplash() {
    // Without this, a later status text could still bring up a splash over the shown frame.
    splashMaker_ = nullptr;
    if (splash_) splash_->close();
}

bool MainFrame::switchCompanyContext(const std::string& companyCode, const std::string& params) {
    if (companyCode.empty()) return false;
    company_ = companyCode;
    LogInfoFmt("切换当前单位上下文：%s", companyCode);
    return true;
}

bool MainFrame::setAutoDBSaveRestore(const std::string& params) {
    autoBackupParams_ = params;
    return true;
}

// Fits the whole path or its end after a slash: "Sub/a.so" fits "/opt/Sub/a.so" but not
// "/opt/MySub/a.so". The pointer leads into subApps_ and holds only until addSubApp next appends a
// record.
const SubAppRecord* MainFrame::subAppByModulePath(const std::string& modulePath) {
    for (const auto& r : subApps_)
        if (!r.modulePath.empty() && (r.modulePath == modulePath || endsText(modulePath, "/" + r.modulePath)))
            return &r;
    return nullptr;
}

const SubAppRecord* MainFrame::subAppByCode(const std::string& code) {
    for (const auto& r : subApps_)
        if (sameText(r.code, code)) return &r;
    return nullptr;
}

std::intptr_t MainFrame::appHandle() { return win::HandleOf(this); }

// Gives the page, not the view in it, and null while no page is open. The address is that of the
// QWidget part, so it must be cast back to QWidget.
void* MainFrame::currentParentForm() { return static_cast<QWidget*>(stack_->currentWidget()); }

void MainFrame::closeAllOtherForms() {
    QWidget* keep = currentView();
    // Collected first because closing a view can take its page out of the stack. The QPointers
    // notice a view that went along with another one.
    std::vector<QPointer<QWidget>> others;
    for (int i = 0; i < stack_->count(); ++i) {
        QWidget* v = static_cast<ViewPage*>(stack_->widget(i))->view();
        if (v && v != keep) others.emplace_back(v);
    }
    for (auto& v : others)
        if (v) v->close();
}

void MainFrame::applySkin(void* form) {
    auto* w = static_cast<QWidget*>(form);
    if (!win::IsWindow(win::HandleOf(w))) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(skin_.back));
    pal.setColor(QPalette::WindowText, toQColor(skin_.font));
    w->setPalette(pal);
    // Without this a child widget would not paint the new Window colour.
    w->setAutoFillBackground(true);
}

void MainFrame::popupBalloon(const std::string& text, const std::string& title, std::int32_t position, std::int32_t) {
    // x is in the low word and y in the high word: 0x00C80064 means x 100, y 200, in screen
    // coordinates.
    QPoint p(win::LoWord(position), win::HiWord(position));
    QToolTip::showText(p, title.empty() ? q(text) : q(title) + QStringLiteral("\n") + q(text), this);
}

void MainFrame::closeBalloon(void*) { QToolTip::hideText(); }

bool MainFrame::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        received_.push_back(m->message);
        m->result = handleMessage(*m);
        // True for window messages the frame does not know as well; the sender sees that from
        // m->handled.
        return true;
    }
    return QMainWindow::event(e);
}

std::intptr_t MainFrame::handleMessage(win::WinMessageEvent& m) {
    // Assumed here and taken back in the default branch, so a new case needs no line for it.
    m.handled = true;
    switch (m.message) {
    case win::msg::WM_COPYDATA: {
        const auto* cd = reinterpret_cast<const win::CopyData*>(m.lparam);
        if (!cd) return 0;
        const std::string text = cd->text();
        copyData_.emplace_back(cd->number, text);
        if (cd->number == win::msg::CopyFormFreed) {
            // "function code|form address": the form is going; drop its page, never touch it.
            auto bar = text.find('|');
            long long addr = 0;
            // Only the address after the bar picks the page, written as a number; the function
            // code before it is not compared.
            if (bar != std::string::npos && tryParseInt(text.substr(bar + 1), addr)) {
                for (int i = 0; i < stack_->count(); ++i) {
                    auto* page = static_cast<ViewPage*>(stack_->widget(i));
                    if (reinterpret_cast<long long>(page->view()) == addr) {
                        removePage(page);
                        // Removing the page shifts the indexes, so the loop must not go on.
                        break;
                    }
                }
            }
        } else if (cd->number == win::msg::CopyWindowState) {
            if (text == "max") showMaximized();
            else if (text == "reset") showNormal();
        }
        return 1;
    }
    case win::msg::MultiCompanyQuery:
        return refuseMultiCompany_ ? win::msg::MultiCompanyRefused : 0;
    case win::msg::RunOnHostThread: {
        // wparam is the procedure and lparam its one argument. It runs inside this call, and its
        // result goes back to the sender; a null procedure gives -1.
        auto proc = reinterpret_cast<HostThreadProc>(m.wparam);
        return proc ? proc(m.lparam) : -1;
    }
    case win::msg::F1Help:
        status_->setText(QStringLiteral("帮助：%1").arg(statusText()));
        return 0;
    case win::msg::WM_NCACTIVATE:
        return 1;
    default:
        m.handled = false;
        return 0;
    }
}

}  // namespace qwt::host
