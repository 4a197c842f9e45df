#pragma once
// The base forms of the views this library embeds in the portal host: they read the host context
// once, take the host's skin, answer the host's window messages and tell the host's main frame
// about activation, F1, freeing and window-state changes.
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/win/winmsg.h"

namespace qwt::shell::home {

class Tfrm_Custom : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_Custom(QWidget* owner = nullptr);
    ~Tfrm_Custom() override;

    virtual void ApplySkin();
    // The host asked the form to become the current module (message 1334).
    virtual void DoActiveForm() {}

    // Host context read at creation.
    std::intptr_t AppHandle = 0;
    std::intptr_t MainFrameHandle = 0;
    std::string HostFolder;
    std::string SubAppCode;
    std::string SubAppFolder;
    std::string FuncCode;
    std::int32_t SubAppValue = 0;
    void* UserInfo = nullptr;
    void* CompanyInfo = nullptr;
    void* CurParentForm = nullptr;
    void* MainFrameParentForm = nullptr;
    // The host's record of this form (message 1335); its back pointer is cleared when the form goes.
    struct HostRecord {
        void* form = nullptr;
    };
    HostRecord* hostRecord = nullptr;

    QWidget* Shape1 = nullptr;        // the hidden top line, owned by the form
    QToolBar* ModuleToolbar = nullptr;  // owned by the form

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // A window message for descendants; true when handled.
    virtual bool WinMessage(win::WinMessageEvent& m) {
        (void)m;
        return false;
    }
    void NotifyMainFrame(std::intptr_t number, const std::string& text) const;
};

class Tfrm_CustomEx : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_CustomEx(QWidget* owner = nullptr);

    void ApplySkin() override;
    // 1 normal, 2 maximised; other values are only stored.
    void SetPageState(int state);
    int PageState() const { return pageState_; }

    void spToolPageMaxClick();
    void spToolPageFormClick();
    void spToolPageCloseClick();

    QWidget* pnlToolResize = nullptr;  // children of the form, owned by it
    QToolButton* spToolPageForm = nullptr;
    QToolButton* spToolPageMax = nullptr;
    QToolButton* spToolPageClose = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int pageState_ = 1;
};

}  // namespace qwt::shell::home
