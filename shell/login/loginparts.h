#pragma once
// How the pieces of the login and company set-up meet: the login window and its pages, the
// declaration-password dialogs, the on-screen keyboard, the QR writer, the company dialogs and
// the callbacks the company manager is given. Each routine is defined by the file named beside it.
#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "kernel/intf/gvconfig.h"

namespace qwt::shell::login {

// --- The login window and its pages (loginviewer.*) -----------------------------------------

// What the QR page and the declaration-password page ask of the window that holds them.
class ILoginWindowHost {
public:
    virtual QWidget* Window() = 0;
    virtual TIdentifyMethod IdentifyMethod() = 0;
    // The company given to ShowLogin or found by its KJYWRBM; none when no company was named.
    virtual IKjywrInfo* PreselectedCompany() = 0;
    // The company handed back when the window closes with OK.
    virtual void SetChosenCompany(IKjywrInfo* company) = 0;
    // Closes the window with OK (a login of any kind succeeded).
    virtual void AcceptLogin() = 0;
    virtual void SwitchToAccount() = 0;
    virtual void SwitchToOffline() = 0;  // the "离线登录" links
    // The captcha state shared by the account and declaration-password pages.
    virtual bool CaptchaObtained() = 0;
    virtual void SetCaptchaObtained(bool value) = 0;

protected:
    ~ILoginWindowHost() = default;
};

// Makes the windows once and hands them to the company manager (loginwiring.cpp); ExtraInit runs it.
void RegisterLoginViews(IDKDJCompanyManager* cm);

// The callback the company manager shows at every login (loginviewer.cpp).
ComPtr<IDKDJLoginView> CreateLoginView();
// The data tool's files moved into their folder below "<base>Common/Base/quayside/"; base ends
// with "/". Every error is ignored. Run once when the library loads (loginviewer.cpp).
void MoveDataTool(const std::string& base);

// --- QR login and the QR image writer (qrcodepage.*, qrwriter.*, downloadapp.*) --------------

// The QR page `spQRCode` (qrcodepage.cpp). The window calls EnterQRCodeLogin when the page is
// entered and LeaveQRCodeLogin when another page is entered while the method is imQRCode.
class TQRCodePage;
TQRCodePage* NewQRCodePage(ILoginWindowHost* host, QWidget* parent);
void EnterQRCodeLogin(TQRCodePage* page);
void LeaveQRCodeLogin(TQRCodePage* page);

// Raised by WriteQRBitmap when the text cannot be encoded; callers catch it.
class SilentAbort : public std::runtime_error {
public:
    SilentAbort() : std::runtime_error("abort") {}
};
// Colours are platform colour values (red in the lowest byte); level 0 L, 1 M, 2 Q, 3 H.
void WriteQRBitmap(const std::string& text, const std::string& fileName, int margin, std::uint32_t background,
                   std::uint32_t foreground, bool raw, int level, bool structured, bool eightBit, int moduleSize);
// The mobile-app download dialog and its code picture (downloadapp.cpp).
bool GenerateQRCode(std::string& fileName);
void ShowDownloadAppView(QWidget* loginWindow);
// Where to reset a lost declaration password (sbmmselector.cpp).
void ShowSBMMResetChoice(QWidget* owner);
// Opens the mobile app's web address followed by path ("/yhzc.html", "/wjmm.html", or empty) in
// the browser; an empty address shows emptyMessage (nothing when that is empty). Only http and
// https addresses are opened (downloadapp.cpp).
void OpenAppWebPage(const std::string& path, const std::string& emptyMessage);
// A text field of a company record; empty for no company (companymgr.cpp).
std::string KjywrText(IKjywrInfo* company, void (IKjywrInfo::*get)(std::string&));

// --- Declaration password and keyboard (declarepage.*, loginauth.*, modifysbmm.*, keyboard.*) -

class TDeclarePage;
TDeclarePage* NewDeclarePage(ILoginWindowHost* host, QWidget* parent);
// Entering the page: company list, captcha row, placeholders (declarepage.cpp).
void EnterDeclarePage(TDeclarePage* page);
// True when the company's declaration password was verified; authText is the JSON of the last
// confirmed try (loginauth.cpp).
bool LoginAuth(QWidget* owner, IKjywrInfo* company, std::string& authText);
bool ModifyDeclareCode(IKjywrInfo* company, QWidget* owner);  // modifysbmm.cpp
// Overwrites a text that held a secret (LoginAuth's authText holds the password) before it is
// dropped (declarepage.cpp).
void WipeText(std::string& text);

// The on-screen keyboard, one per library (keyboard.cpp).
void ShowVirKeyboardFor(QLineEdit* edit, bool reshuffle);
void HideVirKeyboard();
bool IsVirKeyboardShown();
// The keyboard icon beside a password edit: hides a shown keyboard, else shows it reshuffled for
// the edit.
void ToggleVirKeyboardFor(QLineEdit* edit);
void FreeVirKeyboard();
// A move of the window that holds the edit the keyboard serves: re-placed without reshuffling.
void FollowVirKeyboard();

// --- Offline password reset (resetpassword.cpp) ---------------------------------------------

void ShowResetPassword(QWidget* loginWindow);

// --- Registration wizard and company dialogs (registewizard.*, newcompany.*, branchdlgs.*) ----

ComPtr<IDKDJRegisteView> CreateRegisteView();
// The wizard shown (modal) before the company manager asks for it, while the database is still
// being made: it takes input at once, and a step asked for before the company manager shows it
// waits (busy) and then runs. Drop: it closes unused (the start cannot go on, or the login
// window comes instead).
void ShowRegistrationEarly();
void DropEarlyRegistration();
ComPtr<IDKDJBranchSetter> CreateBranchSetter();
// The new-company dialog; true when a company was added (newcompany.cpp).
bool ShowNewCompany(QWidget* owner);
// The department-number dialog of the current company (branchdlgs.cpp).
void ShowSetBMBH();

// --- Multi-company manager and pickers (companymgr.*, pickers.*, welcome.*) -----------------

ComPtr<IDKDJMutilSelector> CreateMutilSelector();
ComPtr<IDKDJCompanyPicker> CreateCompanyPicker();
ComPtr<IDKDJBranchSelector> CreateBranchSelector();
ComPtr<IDKDJOperatorCollector> CreateOperatorCollector();
ComPtr<IDKDJWelcomeView> CreateWelcomeView();
// Whether the person may act for the company, or its declaration password passes (companymgr.cpp).
bool CheckCompanyAuth(QWidget* owner, TIdentifyMethod method, IKjywrInfo* company);

}  // namespace qwt::shell::login
