#pragma once
// The login window: account and password with a picture captcha, the QR page and the
// declaration-password page (made by their own files), and the two offline pages with the local
// login password and its wrong-try lock. The company manager shows it at every login; it hides on
// close and keeps its state for the next showing.
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>
#include <initializer_list>
#include <string>
#include <utility>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/identity.h"
#include "kernel/rtl/datetime.h"
#include "shell/login/lazyform.h"
#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"
#include "viewfw/customdlgnew.h"

namespace qwt {
struct ICZYManager;
}  // namespace qwt

namespace qwt::kit {
class TQWTEdit;
class TQWTSpeedButton;
class TQWTTabControl;
class TQWTCheckBox;
class TQWTRadioButton;
}  // namespace qwt::kit

namespace qwt::shell::login {

// A picture or link of the login window that answers a click; the icons (eye, keyboard) carry an
// image index (eye: 0 masked, 1 plain).
class TLoginClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLoginClickLabel(QWidget* parent = nullptr);
    int ImageIndex() const { return index_; }
    void SetImageIndex(int index);
    // Texts shown per image index (the icons have no pictures of their own).
    void SetCaptions(const QStringList& captions);

signals:
    void clicked(QPoint at);
    void moved(QPoint at);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    int index_ = 0;
    QStringList captions_;
};

class Tfrm_LoginViewer : public viewfw::Tfrm_CustomDlgNew, public ILoginWindowHost {
    Q_OBJECT
public:
    explicit Tfrm_LoginViewer(QWidget* owner = nullptr);
    ~Tfrm_LoginViewer() override;

    // The company manager's two calls.
    bool ShowLongin(const std::string& params);
    std::int32_t ShowLogin(ComPtr<IKjywrInfo>& company, std::string& params);

    // ILoginWindowHost
    QWidget* Window() override { return this; }
    TIdentifyMethod IdentifyMethod() override;
    IKjywrInfo* PreselectedCompany() override { return preselected_.get(); }
    void SetChosenCompany(IKjywrInfo* company) override { chosen_ = company; }
    void AcceptLogin() override;
    void SwitchToAccount() override;
    void SwitchToOffline() override;
    bool CaptchaObtained() override { return captchaObtained_; }
    void SetCaptchaObtained(bool value) override { captchaObtained_ = value; }

    IKjywrInfo* ChosenCompany() const { return chosen_.get(); }
    const std::string& ParamText() const { return params_; }

    void SwitchToQRCode();
    void SwitchToDeclare();
    void SelectStartTab();
    void LayoutTabs();

    // Account page.
    void btnStaticClick();
    bool StaticLogin();
    bool NeedsAccountCaptcha();
    // page 1 the account page, 2 the declaration-password page.
    void LoadCaptcha(int page);
    void RefreshCaptcha(int page);
    void imgAccountEditMMTailClick();
    void imgAccVirClick();
    void lblRegisteClick();
    void lblResetIdentityPasswordClick();
    void lbl_NetConfigClick();
    // The corner picture: only its upper-right triangle counts.
    static bool InCornerTriangle(const QPoint& at, const QSize& size);

    // Offline pages.
    void lblConventionClick() { SwitchToOffline(); }
    void ShowOfflineSettings();
    void ShowOfflineLogin();
    void rbUseClick();
    void rbAbandonClick();
    void imgOfflineEditPriTailClick();
    void btnOffineNextClick();
    void btnConventionClick();
    void imgOfflineEditMMTailClick();
    void tmrLoginTimer();
    void lblIdentityClick();
    void lbl_ResetConventionPasswordClick();
    int LockSeconds() const { return lockSeconds_; }
    int TriesLeft() const { return triesLeft_; }

    void sbtn_CloseClick() override;

    // Controls (children of the window).
    QWidget* pnlTitle = nullptr;
    QLabel* imgTitle = nullptr;
    TLoginClickLabel* lbl_NetConfig = nullptr;
    QLabel* imgError = nullptr;
    QStackedWidget* pgLogin = nullptr;
    QWidget* spQWTOnline = nullptr;
    QWidget* spQWTOffLine = nullptr;
    QWidget* pnlDes = nullptr;
    kit::TQWTTabControl* btnSMDL = nullptr;
    kit::TQWTTabControl* btnDeclare = nullptr;
    QStackedWidget* pgCtl_login = nullptr;
    QWidget* spAccount = nullptr;
    QWidget* spQRCode = nullptr;
    QWidget* spDeclare = nullptr;

    kit::TQWTEdit* edtAccount = nullptr;
    kit::TQWTEdit* edtPassword = nullptr;
    kit::TQWTEdit* edtAccountYZM = nullptr;
    TEditFrame* imgAccountEditYHM = nullptr;
    TEditFrame* imgAccountEditMM = nullptr;
    TEditFrame* imgAccountEditYZM = nullptr;
    TLoginClickLabel* imgAccountEditMMTail = nullptr;
    TLoginClickLabel* imgAccVir = nullptr;
    TLoginClickLabel* imgAccountYZM = nullptr;
    QLabel* imgAccountYZMIcon = nullptr;
    QLabel* lblYzmErrAccount = nullptr;
    kit::TQWTSpeedButton* btnStatic = nullptr;
    TLoginClickLabel* imgAccountSwitch = nullptr;
    TLoginClickLabel* imgQRCodeTip = nullptr;
    TLoginClickLabel* lblConvention = nullptr;
    TLoginClickLabel* lblRegiste = nullptr;
    TLoginClickLabel* lblResetIdentityPassword = nullptr;

    QStackedWidget* pgOffline = nullptr;
    QWidget* spOfflineSettings = nullptr;
    QWidget* spOfflineLogin = nullptr;
    kit::TQWTRadioButton* rbUse = nullptr;
    kit::TQWTRadioButton* rbAbandon = nullptr;
    kit::TQWTEdit* edtpwPri = nullptr;
    kit::TQWTEdit* edtpwAgn = nullptr;
    TEditFrame* imgOfflineEditPri = nullptr;
    TEditFrame* imgOfflineEditAgn = nullptr;
    TLoginClickLabel* imgOfflineEditPriTail = nullptr;
    kit::TQWTSpeedButton* btnOffineNext = nullptr;
    TLoginClickLabel* Label2 = nullptr;
    kit::TQWTEdit* edtConventionPassword = nullptr;
    TEditFrame* imgOfflineEditMM = nullptr;
    TLoginClickLabel* imgOfflineEditMMTail = nullptr;
    kit::TQWTCheckBox* chkJZMM = nullptr;
    kit::TQWTSpeedButton* btnConvention = nullptr;
    TLoginClickLabel* lblIdentity = nullptr;
    TLoginClickLabel* lbl_ResetConventionPassword = nullptr;
    QTimer* tmrLogin = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildTitle(QWidget* client);
    void buildAccountPage();
    void buildOfflinePages();
    void editEnter(QLineEdit* edit);
    void editExit(QLineEdit* edit);
    void showAccountCaptchaRow(bool visible);
    void setOfflineEditsEnabled(bool enabled);
    void followLock();
    void clearPasswordEdits();
    void leaveQRIfActive();
    void enterPage(TIdentifyMethod method);
    bool askOfflineEntry();
    // Eye icon: index 0 masked, 1 plain; an edit showing its placeholder keeps the plain look.
    static void toggleMask(TLoginClickLabel* icon, QLineEdit* edit, const QString& placeholder);

    ComPtr<IIdentityParam> identity_;
    ComPtr<IIdentityParam> qrParam_;
    TQRCodePage* qrPage_ = nullptr;
    TDeclarePage* declarePage_ = nullptr;
    std::string params_;
    ComPtr<IKjywrInfo> preselected_;
    ComPtr<IKjywrInfo> chosen_;
    // What the operator service's lock said last: seconds still locked (0 none) and tries left.
    int lockSeconds_ = 0;
    int triesLeft_ = 0;
    bool captchaObtained_ = false;
    bool acceptedLogin_ = false;
    QList<kit::TQWTTabControl*> tabButtons_;
    int lastLeft_ = 0;
    int lastTop_ = 0;
};

// The company manager's login callback: a COM object that holds the window without owning it,
// made when the login first shows.
class TLoginView : public ComObject<IDKDJLoginView> {
public:
    bool ShowLongin(const std::string& params) override;
    std::int32_t ShowLogin(ComPtr<IKjywrInfo>& company, std::string& params) override;
    Tfrm_LoginViewer* Window() { return window_.get(); }

private:
    LazyForm<Tfrm_LoginViewer> window_;
};

// Pieces the login window's files and the reset dialog share.
namespace loginviewer_detail {
void LvShowInfoText(const std::string& text);
std::string LvUserSetting(const std::string& section, const std::string& key, const std::string& def);
void LvSetUserSetting(const std::string& section, const std::string& key, const std::string& value);
// The operator service's reason of its last failure (it files every reason under one code, so its
// own text is shown).
std::string LvOperatorError(ICZYManager* czy);
// The whole text as a decimal integer; def when it is not one.
int LvTextToInt(const std::string& text, int def);
// The page's controls; a layout places them.
TLoginClickLabel* LvNewLink(QWidget* parent, const char* name, const QString& text);
TLoginClickLabel* LvNewIcon(QWidget* parent, const char* name);
kit::TQWTEdit* LvNewEdit(QWidget* parent, const char* name, int maxLength, const QString& fieldName);
TEditFrame* LvNewFrame(QWidget* parent, const char* name);
kit::TQWTSpeedButton* LvNewButton(QWidget* parent, const char* name, const QString& caption);
QLabel* LvNewText(QWidget* parent, const QString& text, bool wrap = false);
// A link at the design's width and 20 high at the least, larger where its text needs it.
void LvLinkSize(QWidget* link, int width);
// A page whose corner picture lies over its top right; the page's column of rows (as LvColumn)
// lies under it.
QVBoxLayout* LvCornerPage(QWidget* page, QWidget* corner, int left, int top, int right);
// A page's column of rows with the design's exact gaps: margins left, top and right, no spacing
// of its own; each row comes after gap pixels, a widget at the design's height or higher where
// its font needs it.
QVBoxLayout* LvColumn(QWidget* page, int left, int top, int right);
void LvAddRow(QVBoxLayout* column, int gap, QWidget* row, int height);
void LvAddRow(QVBoxLayout* column, int gap, QLayout* row);
// An edit inside its frame (5 above and below, 10 at the sides), the eye icon at its right end.
void LvFrameEdit(TEditFrame* frame, QLineEdit* edit, QWidget* icon);
// Links of the given least widths spread over a row: the first at the left, the last at the right.
QHBoxLayout* LvLinkRow(std::initializer_list<std::pair<QWidget*, int>> items);
}  // namespace loginviewer_detail

// The steps of MoveDataTool. RetireFile: a file deleted, or moved aside to a "<GUID>.Del" name
// in its folder when it stays; true when it is gone. MoveFileInto: false when the source is
// missing; the source copied to the target unless the target exists, then the source deleted
// (or moved aside when both remain).
bool RetireFile(const std::string& path);
bool MoveFileInto(const std::string& source, const std::string& target);

}  // namespace qwt::shell::login
