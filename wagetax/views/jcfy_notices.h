#pragma once
// The one-time notices of the yearly basic-deduction list in the policy's first income month:
// which one is due is decided once per agent and kind (local proposals up to the end of January,
// the tax authority's list from February), and each leads to the confirmation list or, for a
// list confirmed before, to the recheck against the tax authority.
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/win/winmsg.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::wagetax::views {

// The per-user settings sections of the done marks, keyed by the agent's id.
inline constexpr const char* kJcfyLocalSection = "JcfyLocal";
inline constexpr const char* kJcfyRemoteSection = "JcfyRemote";

// A notice: its lines (rich text where a part is bold or red) and one button; no close button.
class TJcfy6wNotice : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TJcfy6wNotice(QWidget* owner, win::WinHandle notifyWindow, const std::vector<const char*>& lines,
                  const char* buttonCaption);
    virtual void btnConfirmClick() = 0;

    win::WinHandle NotifyWindow = 0;
    kit::TQWTSpeedButton* btnConfirm = nullptr;  // child of the dialog

protected:
    // Closes as OK and opens the confirmation list over the notice's owner.
    void OpenConfirmationList(bool reload);

private:
    QPointer<QWidget> owner_;
};

class Tfrm_Jcfy6wTip1 : public TJcfy6wNotice {
    Q_OBJECT
public:
    Tfrm_Jcfy6wTip1(QWidget* owner, win::WinHandle notifyWindow);
    void btnConfirmClick() override { OpenConfirmationList(false); }
};

class Tfrm_Jcfy6wTip1Empty : public TJcfy6wNotice {
    Q_OBJECT
public:
    Tfrm_Jcfy6wTip1Empty(QWidget* owner, win::WinHandle notifyWindow);
    void btnConfirmClick() override { OpenConfirmationList(false); }
};

class Tfrm_Jcfy6wTip2Empty : public TJcfy6wNotice {
    Q_OBJECT
public:
    Tfrm_Jcfy6wTip2Empty(QWidget* owner, win::WinHandle notifyWindow);
    // The stored list is ignored, so that the tax authority's list is fetched.
    void btnConfirmClick() override { OpenConfirmationList(true); }
};

class Tfrm_Jcfy6wTip2Diff : public TJcfy6wNotice {
    Q_OBJECT
public:
    explicit Tfrm_Jcfy6wTip2Diff(win::WinHandle notifyWindow);
    // The recheck against the tax authority.
    void btnConfirmClick() override;
};

void ShowJcfy6wTip1(win::WinHandle notifyWindow, QWidget* owner);
void ShowJcfy6wTip1Empty(win::WinHandle notifyWindow, QWidget* owner);
void ShowJcfy6wTip2Empty(win::WinHandle notifyWindow, QWidget* owner);
void ShowJcfy6wTip2Diff(win::WinHandle notifyWindow);

}  // namespace qwt::wagetax::views
