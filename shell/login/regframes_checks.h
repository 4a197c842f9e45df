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

// The message of an error object; empty without one.
std::string ErrorText(IErrorInfo* error);
// Shows text through the UI service (nothing for an empty text).
void ShowRegMessage(const std::string& text);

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
