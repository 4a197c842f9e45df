#pragma once
// The portal host's main frame: a tool bar, and a stack of view pages into which the views of
// the view libraries are embedded by function code. It speaks the platform's window messages
// (platform/win/winmsg.h) and answers the module library's calls (AnchorageHost).
#include <QMainWindow>
#include <QPointer>
#include <QSplashScreen>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/anchoragehost.h"
#include "platform/win/winmsg.h"

class QAction;
class QStackedWidget;
class QLabel;
class QToolButton;

namespace qwt::host {

struct Skin {
    Color toolBar = 0x2B7BD6;
    Color back = 0xF5F7FA;
    Color font = 0x333333;
    std::int32_t fontSize = 9;
    std::int32_t fontCharSet = 134;
    std::string scheme = "Default";
};

// One embedded view: its page in the stack is the view's host container.
class ViewPage : public QWidget {
public:
    ViewPage(class MainFrame* frame, std::string funcCode);
    QWidget* view() const { return view_.data(); }
    void setView(QWidget* v) { view_ = v; }
    const std::string& funcCode() const { return funcCode_; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    MainFrame* frame_;       // not owned: the frame that owns this page
    QPointer<QWidget> view_;  // the embedded view (a child of this page while embedded)
    std::string funcCode_;
};

class MainFrame : public QMainWindow, public AnchorageHost {
public:
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    // View libraries by function-code prefix ("06-"); the empty prefix serves every code.
    void registerViewCenter(const std::string& prefix, InternalViewCenterFn fn);
    // A function the host serves itself (the system settings, "01010-01-09"), by code prefix; it
    // answers as a view library does (-1 refused, 0 handled without a page, else a view's handle)
    // and comes before the view libraries.
    using HostFunction = std::function<std::intptr_t(const std::string& code, const std::string& params)>;
    void registerHostFunction(const std::string& prefix, HostFunction fn);
    // A tool bar entry before the login status (the bars are built now); shown until hidden.
    QAction* addToolEntry(const QString& text, const QString& objectName, std::function<void()> onClick);
    QAction* toolEntry(const QString& objectName) const;
    // Called once, before the first function is opened, to register the view centres that are
    // loaded only when needed (the host loads its view libraries after the first window).
    void setViewCenterLoader(std::function<void()> load) { viewCenterLoader_ = std::move(load); }
    // Opens the view of a function code ("06-01-00-00", also "M9300-06-01-00-00"): asks the
    // view library, then embeds the view. The library's answer (-1 unknown or refused, 0 handled
    // without a page, e.g. a dialog) or the handle.
    std::intptr_t openFunction(const std::string& funcCode, const std::string& params);
    // The platform manager's open: true when the function opened (a page, or handled without
    // one); false with "ExecuteMsg" in params telling the user in Chinese which function could
    // not be opened, by its name where one is known.
    bool openForPlatform(const std::string& funcCode, std::string& params);
    // Embeds a view made elsewhere; false for a stale handle.
    bool embedView(win::WinHandle view, const std::string& funcCode);

    // "首页": the first page embedded (the sub-application's home page) comes forward again.
    void showHome();
    // The Chinese names the status bar shows for the functions, by code prefix ("06-" or
    // "11-01-"; the longest that matches names a code). A code without a name shows nothing.
    void setFunctionNames(std::vector<std::pair<std::string, std::string>> names) { functionNames_ = std::move(names); }
    std::string functionName(const std::string& funcCode) const;
    QString statusText() const;

    QWidget* currentView() const;
    int viewCount() const;
    QStackedWidget* stack() const { return stack_; }

    // Configuration.
    void setSkin(const Skin& skin);
    const Skin& skin() const { return skin_; }
    void setAppPath(const std::string& path) { appPath_ = path; }
    void addSubApp(const SubAppRecord& rec);
    void setCurrentSubApp(const std::string& code) { curSubApp_ = code; }
    void setAppVerTypeCode(const std::string& code) { appVerTypeCode_ = code; }
    void setRefuseMultiCompany(bool refuse) { refuseMultiCompany_ = refuse; }
    void setSplash(QSplashScreen* splash) { splash_ = splash; }
    // Makes the start's splash on the first status shown while none is up; none once the splash
    // was closed (or after setSplashMaker({})): a first window shown meanwhile needs none.
    void setSplashMaker(std::function<QSplashScreen*()> maker) { splashMaker_ = std::move(maker); }
    // Message boxes of InfoMsgBox; default: a Qt information box.
    void setMessageSink(std::function<void(const std::string&)> sink) { messageSink_ = std::move(sink); }
    std::string currentCompany() const { return company_; }
    // The login status button at the tool bar's right end ("TQ-ZXZT"): what a click runs, and
    // the navigation state text the home page publishes for it (its "NormalIcoImg").
    void setLoginSwitch(std::function<void()> onClick) { loginSwitch_ = std::move(onClick); }
    void setLoginStatus(const std::string& params);
    QToolButton* loginButton();

    // The tool bar and the status bar are built when the frame first shows (or its login button is
    // first needed): on a first start a wizard is the first window, and the bars' styles, icons
    // and fonts would only hold it up.
    void setVisible(bool visible) override;

    // Seen messages (numbers) and WM_COPYDATA (number, text), in order.
    const std::vector<unsigned>& receivedMessages() const { return received_; }
    const std::vector<std::pair<std::intptr_t, std::string>>& copyData() const { return copyData_; }

    // AnchorageHost.
    bool moduleFormShow(std::intptr_t hostValue, void* form, const std::string& params) override;
    void infoMsgBox(const std::string& text) override;
    void splashStatus(const std::string& text) override;
    void stopSplashStatus() override;
    void closeSplash() override;
    bool switchCompanyContext(const std::string& companyCode, const std::string& params) override;
    bool setAutoDBSaveRestore(const std::string& params) override;
    const SubAppRecord* subAppByModulePath(const std::string& modulePath) override;
    const SubAppRecord* subAppByCode(const std::string& code) override;
    std::string currentSubAppCode() override { return curSubApp_; }
    std::intptr_t appHandle() override;
    std::intptr_t mainFrameHandle() override { return win::HandleOf(this); }
    std::string appPath() override { return appPath_; }
    std::string currentFuncCode() override { return curFuncCode_; }
    void* userInfo() override { return nullptr; }
    void* companyInfo() override { return nullptr; }
    void* currentParentForm() override;
    void* mainFrameForm() override { return static_cast<QWidget*>(this); }
    void closeAllOtherForms() override;
    void applySkin(void* form) override;
    Color toolBarColor() override { return skin_.toolBar; }
    Color backColor() override { return skin_.back; }
    Color fontColor() override { return skin_.font; }
    std::int32_t fontSize() override { return skin_.fontSize; }
    std::int32_t fontCharSet() override { return skin_.fontCharSet; }
    std::string skinScheme() override { return skin_.scheme; }
    std::string appVerTypeCode() override { return appVerTypeCode_; }
    void popupBalloon(const std::string& text, const std::string& title, std::int32_t position,
                      std::int32_t style) override;
    void closeBalloon(void* owner) override;

    // Called by a page: the view of that page closed with the close action.
    void onViewClosed(ViewPage* page, std::intptr_t closeAction);
    void removePage(ViewPage* page);

protected:
    bool event(QEvent* e) override;

private:
    std::intptr_t handleMessage(win::WinMessageEvent& m);
    void applyFrameSkin();
    void buildBars();

    std::vector<std::pair<std::string, std::string>> functionNames_;
    QStackedWidget* stack_;  // owned by Qt (central widget)
    QLabel* status_;         // owned by Qt (the status bar, once built)
    QPointer<ViewPage> home_;  // the first page embedded; owned by the stack
    QToolButton* loginButton_ = nullptr;  // owned by Qt (tool bar); nullptr until the bars are built
    QAction* spacerAction_ = nullptr;     // owned by the tool bar: host entries go before it
    std::vector<std::pair<std::string, HostFunction>> hostFunctions_;
    std::function<void()> loginSwitch_;
    std::function<void()> viewCenterLoader_;
    QPointer<QSplashScreen> splash_;
    std::function<QSplashScreen*()> splashMaker_;
    Skin skin_;
    std::deque<SubAppRecord> subApps_;  // deque: records handed out stay where they are
    std::string curSubApp_;
    std::string curFuncCode_;
    std::string company_;
    std::string appPath_;
    std::string appVerTypeCode_;
    std::string autoBackupParams_;
    bool refuseMultiCompany_ = false;
    bool dying_ = false;
    std::vector<std::pair<std::string, InternalViewCenterFn>> viewCenters_;
    std::vector<unsigned> received_;
    std::vector<std::pair<std::intptr_t, std::string>> copyData_;
    std::function<void(const std::string&)> messageSink_;
};

// "#RRGGBB" or decimal -> colour; fallback when unreadable.
Color ParseColor(const std::string& text, Color fallback);

}  // namespace qwt::host
