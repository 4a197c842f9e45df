#pragma once
// The four base forms of every window a view library shows: the borderless modal dialogs with
// their own title bar (Tfrm_DlgBase, Tfrm_CustomedDlg with a drop shadow) and the borderless views
// that the host embeds in its main frame (Tfrm_ViewBase, Tfrm_CustomedViewer). Both families
// report the current module to the host's module tracker. A form whose FormCreate or FormShow
// raises tells the user "打开功能失败：<reason>" and closes, so no half-filled form stays.
#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <string>

#include "kernel/intf/sharedata.h"
#include "platform/win/winmsg.h"

namespace qwt::kit {
class TVornPanel;
class TIMEAutoSet;
}  // namespace qwt::kit

namespace qwt::viewfw {

class TFormShadow;

// Notifies the tracker before a modal loop and again after it, also when the loop raises.
class ModalLoopNotifier {
public:
    explicit ModalLoopNotifier(ComPtr<IShareDataInf> tracker);
    ~ModalLoopNotifier();
    ModalLoopNotifier(const ModalLoopNotifier&) = delete;
    ModalLoopNotifier& operator=(const ModalLoopNotifier&) = delete;

private:
    ComPtr<IShareDataInf> tracker_;
};

class Tfrm_DlgBase : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_DlgBase(QWidget* parent = nullptr);
    ~Tfrm_DlgBase() override;

    virtual void GetTitleBackgroundFile(std::string& fileName) { fileName.clear(); }
    virtual void MaximizeToWorkArea();
    virtual bool UpdateCurrentModule();
    virtual bool ExitCurrentModule();
    // Runs the modal loop between the two tracker notifications.
    virtual int ShowModal();
    int exec() override { return ShowModal(); }
    // A dialog without a parent window opens over the main window (see DialogOwnerWindow).
    void setVisible(bool visible) override;

    void pnl_TitileDblClick();
    void pnl_TitileMouseDown();
    void btn_CloseClick() { close(); }

    // Where descendants put their content, between the title and the bottom bar.
    QWidget* ClientArea() const { return client_; }

    std::string ModuleCode;
    kit::TVornPanel* pnl_Titile = nullptr;  // children of the form, owned by it
    QToolButton* btn_SysTitile = nullptr;
    QLabel* lblSysTitle = nullptr;
    kit::TVornPanel* pnlSysTools = nullptr;
    QToolButton* btn_Restore = nullptr;
    QToolButton* btn_Max = nullptr;
    QToolButton* btn_Close = nullptr;
    kit::TVornPanel* pnl_Bottom = nullptr;
    kit::TIMEAutoSet* ImeKeeper = nullptr;

protected:
    // The modal loop itself; a seam for descendants and tests.
    virtual int RunModalLoop() { return QDialog::exec(); }
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    ComPtr<IShareDataInf> tracker() const;

private:
    QWidget* client_ = nullptr;
    bool closing_ = false;
    bool created_ = false;
};

class Tfrm_CustomedDlg : public Tfrm_DlgBase {
    Q_OBJECT
public:
    explicit Tfrm_CustomedDlg(QWidget* parent = nullptr);
    ~Tfrm_CustomedDlg() override;
    int ShowModal() override;

    bool ShownModally = false;
    TFormShadow* Shadow = nullptr;  // a child of the dialog, owned by it

protected:
    void FormShow() override;
};

class Tfrm_CustomedViewer;

// For a form whose opening step raised, inside the catch: tells the user "打开功能失败：<reason>"
// through the host's UI service and closes the form with closeForm once the event loop runs again.
// The base forms below do this themselves; a form of its own kind calls it from its show.
void FailOpening(QWidget* form, void (*closeForm)(QWidget*));

// The application's main form (the host's main frame); none when there is none.
QWidget* ApplicationMainForm();

// The window a dialog without a parent window stands over: the main form while it shows, else
// the modal window in front of the user (the login window before the main form shows); none
// when neither is there.
QWidget* DialogOwnerWindow(const QWidget* dialog);

// The class name of a form without its namespace, as traces and lookups use it.
std::string FormClassName(const QObject* form);

class Tfrm_ViewBase : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_ViewBase(QWidget* parent = nullptr);
    ~Tfrm_ViewBase() override;

    virtual bool UpdateCurrentModule();
    virtual bool SetCurrentModule(const std::string& code);
    virtual bool ExitCurrentModule();
    bool NotifyParentView(const std::string& className);
    void SetOwnerView(Tfrm_CustomedViewer* viewer);

    win::WinHandle HostWindow = -1;
    std::string ModuleCode;
    std::string SubModuleCode;
    win::WinHandle OwnerViewWindow = 0;
    kit::TIMEAutoSet* ImeKeeper = nullptr;
    // The close action reported to the host with 33539; Free deletes the view after closing.
    win::CloseAction CloseActionValue = win::CloseAction::Free;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    virtual void FormActivate();
    virtual void FormResize();
    virtual void FormShow();
    virtual void FormClose(win::CloseAction& action);
    void Trace(const std::string& line) const;
    std::string ClassName() const;
    ComPtr<IShareDataInf> tracker() const;

private:
    void embed(std::intptr_t wparam, std::intptr_t lparam);
};

class Tfrm_CustomedViewer : public Tfrm_ViewBase {
    Q_OBJECT
public:
    using Tfrm_ViewBase::Tfrm_ViewBase;
};

}  // namespace qwt::viewfw
