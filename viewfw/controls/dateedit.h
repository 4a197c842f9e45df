#pragma once
// The single-line date field of every view: a rounded box holding a borderless text edit and a
// small button that opens the calendar pop-up or, while the field has focus and text, clears it.
// Typed text is read loosely (any non-digit separates the parts) and shown again in the field's
// display format. Days, months or years can be picked.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "viewfw/controls/calendarfrm.h"
#include "viewfw/controls/msghint.h"

namespace qwt::kit {

// The typed text in the form the parser reads: digits kept, at most two separators (one in the
// months mode, none in the years mode) each written "-", and the missing parts supplied as "-01".
QString NormaliseDateText(const QString& text, TCalendarMode mode);
// Parses a normalised text as year-month-day; false when it is no date.
bool ParseNormalisedDate(const QString& normalised, TDateTime& out);

// The inner edit: it carries the field's error text, shown while the field is in error.
class TDateInnerEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    THintType HintType() const { return hint_.type; }
    void SetHintType(THintType t);
    QString HintText() const { return hint_.text; }
    void SetHintText(const QString& t);
    bool InError() const { return hint_.InError(); }
    TControlMsgHint* Balloon() const { return balloon_; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    ErrorHintState hint_;
    QPointer<TControlMsgHint> balloon_;  // owned by this edit while shown
};

class TqxMosselDateEdit : public QWidget {
    Q_OBJECT
public:
    using StrToDateHandler = std::function<bool(const QString& text, TDateTime& date)>;
    using SelectDateHandler = std::function<void(TqxMosselDateEdit* sender, TDateTime date, bool& canSelect)>;
    using DrawCaptionHandler = std::function<void(TqxMosselDateEdit* sender, QPainter& canvas, const QRect& rect,
                                                  TCalendarData& data)>;

    explicit TqxMosselDateEdit(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(130, 30); }
    ~TqxMosselDateEdit() override;

    TCalendarInfo* Calendar() const { return form_->Calendar(); }
    void SetCalendar(const TCalendarInfo& source) { form_->Calendar()->Assign(source); }
    TqxXPCalendarForm* CalendarForm() const { return form_; }
    TDateInnerEdit* EditControl() const { return edit_; }

    // Reading commits text the user typed first.
    TDateTime Date();
    void SetDate(TDateTime d);
    QString DateFmt() const { return dateFmt_; }
    void SetDateFmt(const QString& f);
    TCalendarMode CalendarMode() const { return form_->Calendar()->CalendarMode(); }
    void SetCalendarMode(TCalendarMode m);
    bool ReadOnly() const { return edit_->isReadOnly(); }
    void SetReadOnly(bool r);
    QString Text() const { return edit_->text(); }
    void SetText(const QString& t) { edit_->setText(t); }
    QString DisplayText() const { return displayText_; }
    void SetDisplayText(const QString& t);
    TColor FocusBorderColor() const { return focusBorder_; }
    void SetFocusBorderColor(TColor c);
    TColor UnFocusBorderColor() const { return unFocusBorder_; }
    void SetUnFocusBorderColor(TColor c);
    TColor DisableColor() const { return disableColor_; }
    void SetDisableColor(TColor c);
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }

    void SetOnStrToDate(StrToDateHandler h) { onStrToDate_ = std::move(h); }
    void SetOnSelectDate(SelectDateHandler h) { onSelectDate_ = std::move(h); }
    void SetOnDrawDateCaption(DrawCaptionHandler h);
    void SetOnCalendarFormHide(std::function<void(TqxMosselDateEdit*)> h) { onFormHide_ = std::move(h); }

    // The 12 x 12 button, in the control's coordinates.
    QRect ButtonRect() const;
    // The colour the frame is drawn in now.
    TColor CurrentBorderColor() const;
    void ButtonClick();
    void DropDown();
    // Shows the text again in the display format; an unreadable text empties the field.
    void FormatText();
    // An error hint put on from code (an empty text takes it off). A text equal to the stored one
    // but for letter case changes nothing; the control repaints only when a hint comes or goes.
    void SetCustomedHintText(const QString& text);
    // How often the control was repainted for a hint coming or going (for the tests).
    int HintRepaints() const { return hintRepaints_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int hintRepaints_ = 0;
    bool ReadText(const QString& text, TDateTime& out) const;
    void CommitText();
    void EditChanged();
    void CalendarHidden();

    TqxXPCalendarForm* form_;  // owned (a child window)
    TDateInnerEdit* edit_;     // child
    QString dateFmt_ = QStringLiteral("yyyy.m.d");
    QString displayText_ = QStringLiteral("请选择日期");
    QString extraTag_;
    TColor focusBorder_ = 0xFA8542, unFocusBorder_ = 0xE8E5E4, disableColor_ = 0x333333;
    bool hover_ = false;
    StrToDateHandler onStrToDate_;
    SelectDateHandler onSelectDate_;
    DrawCaptionHandler onDrawCaption_;
    std::function<void(TqxMosselDateEdit*)> onFormHide_;
};

// A month edit of the query and payment views: named, month mode, "yyyy.m", at least minWidth wide.
TqxMosselDateEdit* NewMonthEdit(QWidget* parent, const char* name, int minWidth = 130);

}  // namespace qwt::kit
