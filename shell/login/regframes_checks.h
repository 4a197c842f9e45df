#pragma once
// Checks and edit behaviour shared by the registration wizard's first page and the new-company
// dialog: the taxpayer-number rules, the number typed twice (the confirmation edit empties the
// clipboard so the number cannot be pasted), and the text rules of the mobile and department
// numbers.
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/company.h"
#include "kernel/intf/operator.h"

namespace qwt::shell::login {

inline constexpr int kMaxNSRSBHLength = 20;

// Only ASCII letters and digits, at least one.
bool IsLettersAndDigits(const QString& text);
// Eleven ASCII digits.
bool IsMobileNumber(const QString& text);
// One to three ASCII digits.
bool IsDepartmentNumber(const QString& text);

// The checks of a taxpayer number typed twice, first failure wins: empty, not only letters and
// digits, longer than 20 characters, the trimmed confirmation differing. On a failure the message
// is shown through the UI service, the focus goes to the edit concerned and the answer is false.
bool CheckNSRSBHPair(QLineEdit* number, QLineEdit* confirm);

// Typing and pasting stop at maxLength characters, and when `allowed` is not empty only its
// characters get in. Unlike QLineEdit's own limit, text set by the program is kept whole, so that
// the checks above still see a number that came in longer.
void LimitInput(QLineEdit* edit, int maxLength, const QString& allowed = {});

// A progress view of the UI service for one long call: started with the text, finished when the
// scope ends. view is none when the service gives none.
class TRegProgress {
public:
    explicit TRegProgress(const std::string& text);
    ~TRegProgress();
    TRegProgress(const TRegProgress&) = delete;
    TRegProgress& operator=(const TRegProgress&) = delete;
    IProgressView* view() const { return view_.get(); }

private:
    ComPtr<IProgressView> view_;
};

// The company manager; raises when it cannot be had.
ComPtr<IDKDJCompanyManager> RequiredCompanyManager();
// A registration record of a taxpayer number: name (may be empty), declaration mode (1 network,
// 0 media) and an empty start parameter; raises when none can be made.
ComPtr<IRegisteInfo> NewRegistration(IDKDJCompanyManager* companies, const std::string& nsrsbh,
                                     const std::string& name, std::int32_t sbms);

// The last error text of the company manager or of the operator register, shown as it comes.
void ShowCompanyError(IDKDJCompanyManager* companies);
void ShowOperatorError(ICZYManager* operators);
// Shows text through the UI service (nothing for an empty text) and writes it to the log at info
// level. Every message of the login and company windows goes through here, except those that
// hold a person's identity number.
void ShowRegMessage(const std::string& text);
// A refused input: the message, the focus on the edit (when given), and false.
bool RefuseInput(QLineEdit* edit, const char* message);

// Empties the clipboard whenever the edit is entered, a key is pressed in it or a mouse button
// goes down on it. Owned by the edit.
class TClipboardClearer : public QObject {
    Q_OBJECT
public:
    static void Install(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace qwt::shell::login
