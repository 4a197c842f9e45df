#pragma once
// The launcher's message box and its wait hint.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

#include "viewfw/controls/windowdrag.h"

class QLabel;
class QTextEdit;
class QVBoxLayout;

namespace qwt::kit {
class TPNGImageButton;
}

namespace qwt::launcher {

class TModalSpeedButton;

// Kind 0 information, 1 error, 2 warning, 3..5 confirmations; answers 1, 2 or 3. The box sits
// on the dialog it answers for (owner, else the dialog that is modal now), so that it opens above
// it and takes the input while that dialog runs modally.
int ShowMsgDlg(int kind, const QString& text, const QString& details = QString(), QWidget* owner = nullptr);
// The one wait hint of the process: made on first use, its text set, shown.
void ShowWaitHint(const QString& text);
void CloseWaitHint();

// The borderless box: a title bar, a message row with its icon, an optional details pane and a
// row of up to three answer buttons (left 1, centre 2, right 3) and a details switch. Closing it
// any other way (Escape, the close image) answers 3.
class Tfrm_MsgDlg : public QDialog {
    Q_OBJECT
public:
    Tfrm_MsgDlg(int kind, const QString& text, const QString& details, QWidget* owner = nullptr);

    int Kind() const { return kind_; }
    bool HasDetails() const { return hasDetails_; }
    bool DetailsShown() const { return detailsShown_; }
    // 1 for kinds 0..2 once a button closed the box, else the button's number; 3 otherwise.
    int Answer() const;
    // The answer buttons, left to right (hidden ones included), and the details switch.
    TModalSpeedButton* AnswerButton(int number) const { return buttons_[static_cast<std::size_t>(number - 1)]; }
    TModalSpeedButton* DetailsButton() const { return detailsButton_; }
    QLabel* MessageLabel() const { return message_; }
    QString TitleText() const;
    int MessageRowHeight() const { return rowHeight_; }
    kit::TPNGImageButton* CloseImage() const { return close_; }

    static constexpr int kTitleHeight = 35, kRowHeight = 80, kButtonRowHeight = 46, kDetailsHeight = 150,
                         kMessageLeft = 67;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void fitButtons();
    void layoutMessage();
    void toggleDetails();
    void arrange();
    void press(int number);

    int kind_;
    bool hasDetails_ = false;
    bool detailsShown_ = false;
    int pressed_ = 0;
    int rowHeight_ = kRowHeight;
    QWidget* body_ = nullptr;
    QWidget* titlePicture_ = nullptr;  // the title bar, its picture drawn over it
    QLabel* title_ = nullptr;
    kit::TPNGImageButton* close_ = nullptr;
    QWidget* row_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* message_ = nullptr;
    QVBoxLayout* messageColumn_ = nullptr;  // in row_'s layout
    QWidget* detailsPane_ = nullptr;
    QTextEdit* detailsText_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    std::array<TModalSpeedButton*, 3> buttons_{};
    TModalSpeedButton* detailsButton_ = nullptr;
    kit::TWindowDrag drag_{this};
};

// The click-through caption that asks the user to wait. It never takes the focus. The window is
// opaque (its rounded look drawn on its own dark background): a see-through top-level window
// shows black where no compositor runs; a compositor may still dim it by the window opacity.
class TfrmMsgHint : public QWidget {
    Q_OBJECT
public:
    TfrmMsgHint();
    QString Text() const { return text_; }
    // Sizes the hint to the text (its width + 50, its height + 35).
    void SetText(const QString& text);
    // Where the text is drawn.
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QString text_;
    QPointer<QWidget> previous_;  // the window that had the focus when the hint showed

    friend void ShowWaitHint(const QString& text);
};

// The wait hint of the process, null when none.
TfrmMsgHint* CurrentWaitHint();

}  // namespace qwt::launcher
