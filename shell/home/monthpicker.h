#pragma once
// The month picker of the home page: a year with two arrows, twelve month labels and the
// default month, shown in a panel under the month field.
#include <QDate>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "platform/win/winmsg.h"
#include "shell/home/homewidgets.h"

namespace qwt::shell::home {

// The current month as the base functions map it ("yyyyMM").
std::string MappedCurrentMonth();
// The first day of a month text "yyyyMM" (invalid for anything else).
QDate FirstDayOfMonth(const std::string& month);

class TFrmRQ : public QWidget {
    Q_OBJECT
public:
    using SelectCallback = std::function<void(QLabel* year, QLabel* month)>;

    // Parented to the panel at 0,0 and shown; a missing panel raises "AParent can not nil!".
    explicit TFrmRQ(QWidget* parentPanel);
    ~TFrmRQ() override;

    void SetOnSelect(SelectCallback callback) { onSelect_ = std::move(callback); }
    void SetPopupVisible(bool visible);
    bool PopupVisible() const { return visible_; }
    void DoSelect(QLabel* year, QLabel* month);
    // Fired when the mouse leaves the picker; none by default.
    std::function<void()> OnMouseLeave;

    void btnPagePreClick();
    void btnPageNextClick();
    void lblDQSJClick();
    void FormShow();
    // Selects the month of a period text (the data of WM_COPYDATA number 0).
    void SelectPeriodText(const std::string& text);

    QWidget* pnl2 = nullptr;  // children of the picker, owned by it
    QLabel* lblNF = nullptr;
    QToolButton* btnPagePre = nullptr;
    QToolButton* btnPageNext = nullptr;
    std::array<TLinkLabel*, 12> monthLabels{};  // lbl1YF .. lbl10YF, lblYF11, lblYF12
    TLinkLabel* lblDQSJ = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void ResetYearIfAhead();

    SelectCallback onSelect_;
    bool visible_ = false;
    bool hooked_ = false;
};

}  // namespace qwt::shell::home
