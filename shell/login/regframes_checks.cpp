/*
 * Supplies the registration pages with input limits, field checks, a progress display and
 * messages. Limits act while the user types, and the checks run again on the whole text when a
 * page is saved. A failed check goes through RefuseInput, which shows the message, sets the focus
 * and returns false, so callers can return its result directly. Messages and manager errors all
 * end in ShowRegMessage, which logs before it shows.
 */
#include "shell/login/regframes_checks.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QValidator>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "shell/login/loginparts.h"

namespace qwt::shell::login {

namespace {

// A maxLength of 0 means no upper bound. Only ASCII digits and letters count, so full-width digits
// are refused. With minLength 1 an empty text fails.
bool regChecksAllOf(const QString& text, int minLength, int maxLength, bool letters) {
    if (text.size() < minLength || (maxLength > 0 && text.size() > maxLength)) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!digit && !(letters && letter)) return false;
    }
    return true;
}

class TRegInputLimit : public QValidator {
public:
    TRegInputLimit(int maxLength, QString allowed, QLineEdit* edit)
        : QValidator(edit), edit_(edit), max_(maxLength), allowed_(std::move(allowed)) {}
    State validate(QString& input, int&) const override {
        // A text that came in too long may still be shortened.
        if (max_ > 0 && input.size() > max_ && input.size() >= edit_->text().size()) return Invalid;
        // An empty allowed set lets every character through. Invalid makes the edit drop the
        // keystroke.
        if (!allowed_.isEmpty())
            for (const QChar c : input)
                if (!allowed_.contains(c)) return Invalid;
        return Acceptable;
    }

private:
    QLineEdit* edit_;
    int max_;
    QString allowed_;
};

}  // namespace

void LimitInput(QLineEdit* edit, int maxLength, const QString& allowed) {
    // The edit is the validator's parent and deletes it with itself.
    edit->setValidator(new TRegInputLimit(maxLength, allowed, edit));
}

bool IsLettersAndDigits(const QString& text) { return regChecksAllOf(text, 1, 0, true); }
bool IsMobileNumber(const QString& text) { return regChecksAllOf(text, 11, 11, false); }
bool IsDepartmentNumber(const QString& text) { return regChecksAllOf(text, 1, 3, false); }

// Tests the first number completely before comparing, so the focus goes to the field at fault.
// Outer blanks are ignored, but case counts: "91a" and "91A" do not match.
bool CheckNSRSBHPair(QLineEdit* number, QLineEdit* confirm) {
    const QString nsrsbh = number->text().trimmed();
    if (nsrsbh.isEmpty()) return RefuseInput(number, "请输入纳税人识别号。");
    if (!IsLettersAndDigits(nsrsbh))
        return RefuseInput(number, "您输入的纳税人识别号格式不正确，只允许输入数字或字母。");
    if (nsrsbh.size() > kMaxNSRSBHLength) return RefuseInput(number, "您输入的纳税人识别号长度不能大于20位。");
    if (confirm->text().trimmed() != nsrsbh)
        return RefuseInput(confirm, "您两次输入的纳税人识别号不一致，请重新输入。");
    return true;
}

TRegProgress::TRegProgress(const std::string& text) {
    if (auto ui = GetUIService()) ui->GetProgressView(view_);
    if (view_) view_->Start(text, 0, {});
}

TRegProgress::~TRegProgress() {
    // Runs on every way out of the caller's block, exceptions included, so a started display is
    // also finished.
    if (view_) view_->Finish();
}

namespace {
// Without an error object the text stays empty, and ShowRegMessage then shows nothing.
void regChecksShowError(const ComPtr<IErrorInfo>& error) {
    std::string text;
    if (error) error->GetErrorMsg(text);
    ShowRegMessage(text);
}
}  // namespace

ComPtr<IDKDJCompanyManager> RequiredCompanyManager() {
    auto cm = GetDOZACompanyManager();
    // Throwing spares callers a null test; the pages' SaveInfo catches and reports it.
    if (!cm) throw std::runtime_error("创建代扣代缴系统管理接口失败！");
    return cm;
}

// The manager must not be null. The returned object is only filled in; registering it is a
// separate call.
ComPtr<IRegisteInfo> NewRegistration(IDKDJCompanyManager* companies, const std::string& nsrsbh,
                                     const std::string& name, std::int32_t sbms) {
    ComPtr<IRegisteInfo> reg;
    companies->NewRegisteInfo(reg);
    if (!reg) throw std::runtime_error("创建注册信息失败。");
    reg->SetNSRSBH(nsrsbh);
    reg->SetNSRMC(name);
    reg->SetSBMS(sbms);
    reg->SetStartParam({});
    return reg;
}

void ShowCompanyError(IDKDJCompanyManager* companies) {
    ComPtr<IErrorInfo> error;
    if (companies) companies->GetErrorInfo(error);
    regChecksShowError(error);
}

void ShowOperatorError(ICZYManager* operators) {
    ComPtr<IErrorInfo> error;
    if (operators) operators->GetLastError(error);
    regChecksShowError(error);
}

bool RefuseInput(QLineEdit* edit, const char* message) {
    ShowRegMessage(message);
    if (edit) edit->setFocus();
    return false;
}

void ShowRegMessage(const std::string& text) {
    if (text.empty()) return;
    // What the user was told is found again in the log; callers pass no secret or statement text.
    LogInfo("[登录与单位设置]提示：" + text);
    if (auto ui = GetUIService()) ui->ShowInfo(text, 0);
}

// The edit owns the filter, so nobody has to remove it.
void TClipboardClearer::Install(QLineEdit* edit) { edit->installEventFilter(new TClipboardClearer(edit)); }

bool TClipboardClearer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // An event filter runs before the edit handles the event, so the clipboard is already
            // empty when a paste key arrives. The event itself is passed on, and typing works
            // normally.
            if (auto* clip = QApplication::clipboard()) clip->clear();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qwt::shell::login
