#pragma once
// The declaration-password page of the login window: pick one registered company, type its
// declaration password (and, after a failed try, a captcha) and let the company manager check
// it. Also the pieces the declaration-password dialogs share with the page.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/gvconfig.h"
#include "shell/login/loginparts.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::kit {
class TIntelligentSearch;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::shell::login {

class TEditFrame;

// --- Shared by the page and the declaration-password dialogs ---------------------------------

inline constexpr const char* kSBMMPlaceholder = "请输入申报密码";
inline constexpr const char* kYZMPlaceholder = "验证码";
inline constexpr const char* kKJYWRBMPlaceholder = "纳税人识别号";
inline constexpr const char* kCaptchaFailedText = "动态验证码获取失败，请确认网络是否正常。";
// Placeholder colour of the dialogs' edits.
inline constexpr unsigned kDialogPlaceholderColor = 13158601;

// Runs the action on a left click of a widget that is not a button (links, pictures).
void OnWidgetClick(QWidget* widget, std::function<void()> action);
// The per-company captcha flag: user setting "showDynamicPic", key the company's KJYWRID.
bool DeclareCaptchaNeeded(IKjywrInfo* company);
void SetDeclareCaptchaNeeded(IKjywrInfo* company, bool needed);
// Every check from these windows uses the declaration-password security type.
void UseDeclareCryptType(IKjywrInfo* company);
// The message of the company manager's last failure.
std::string CompanyManagerError();
// Overwrites a text that held a secret before it is dropped (the std::string form is in
// loginparts.h).
void WipeText(QString& text);
// Places the window in the middle of `over`, or of the screen without one.
void CentreWindow(QWidget* window, QWidget* over);
// Empties a password edit so that no copy of the password stays in it.
void ClearSecretEdit(QLineEdit* edit);
// The captcha row of the declaration-password windows: its edit frame, edit and picture show or
// hide together; hiding also hides the failure text.
void ShowDeclareCaptchaRow(QWidget* frame, QWidget* edit, QWidget* picture, QWidget* failure, bool visible);
// Loads the identity service's captcha picture into the label; the failure text shows when that
// fails and hides when it works. True when the picture loaded.
bool LoadDeclareCaptcha(QLabel* picture, QWidget* failure);
// The eye beside a password edit: plain text while on, masked while off; an edit that still
// shows its placeholder keeps its look.
void ShowSecretPlain(QLineEdit* edit, const QString& placeholder, bool plain);
// What the declaration-password check sends: the password, and the typed captcha with its id
// when the company needs one.
struct TDeclareEntry {
    QString password;
    std::string capText, captchaId;
};
// Reads the password edit and, when the company needs a captcha, the captcha edit. An empty one
// or one still showing its placeholder is named in a message, its frame marked, and false
// returned. With `captchaObtained` given, a captcha never fetched is refused as well.
bool ReadDeclareEntry(IKjywrInfo* company, QLineEdit* sbmm, TEditFrame* sbmmFrame, QLineEdit* yzm, TEditFrame* yzmFrame,
                      const std::function<bool()>& captchaObtained, TDeclareEntry& entry);

// --- The page ---------------------------------------------------------------------------------

class TDeclarePage : public QWidget {
    Q_OBJECT
public:
    TDeclarePage(ILoginWindowHost* host, QWidget* parent);

    // Entering the page: identify method, chosen company, company list, captcha row, placeholders.
    void Enter();
    // Fills the box with the company alone or every registered company; the count. With one the
    // box shows it and it is selected.
    int FillCompanyList(kit::TIntelligentSearch* box, IKjywrInfo* company);
    void qwtSBMMKJYWRCompleteSelect(IKjywrInfo* company);
    void btnSBMMClick();
    // Loads (or after a click, renews) the captcha picture of the page.
    void LoadCaptcha();
    void RefreshCaptcha();
    void imgDeclareEditSBMMTailClick();
    void imgVirKeyBoardClick();
    void SetCaptchaRowVisible(bool visible);
    bool CaptchaRowVisible() const;

    IKjywrInfo* ChosenCompany() const { return chosen_.get(); }

    TEditFrame* frmKJYWRBM = nullptr;  // children of the page
    QLineEdit* edtSBMMKJYWRBM = nullptr;
    kit::TIntelligentSearch* qwtSBMMKJYWR = nullptr;
    TEditFrame* frmSBMM = nullptr;
    kit::TQWTEdit* edtSBMM = nullptr;
    QToolButton* imgDeclareEditSBMMTail = nullptr;
    QToolButton* imgVirKeyBoard = nullptr;
    TEditFrame* frmYZM = nullptr;
    kit::TQWTEdit* edtYZM = nullptr;
    QLabel* imgDeclareYZB = nullptr;
    QLabel* lblYzmErrDeclare = nullptr;
    kit::TQWTSpeedButton* btnSBMM = nullptr;
    QLabel* lblOffLine = nullptr;
    QLabel* Label1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PostLoadCaptcha();
    bool PasswordMasked() const;

    ILoginWindowHost* host_;
    ComPtr<IKjywrInfo> chosen_;
    std::vector<ComPtr<IKjywrInfo>> listed_;  // the companies the box's entries point to
};

}  // namespace qwt::shell::login
