/*
 * Keeps typed text and a pop-up calendar's date in step behind one framed input box. The calendar
 * holds the date, while the line edit holds text and a modified flag that marks typing not yet
 * taken over. Text reaches the calendar through the normaliser and parser, or through a caller's
 * handler, when the date is read, the focus leaves or the pop-up opens; the display format turns
 * the date back into text. Emptying the edit resets the calendar through EditChanged. The edit's
 * events arrive through an event filter, and the form reports back through callbacks that are
 * detached before destruction.
 */
#include "viewfw/controls/dateedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

// Shared by the edit's palette and by paintEvent, which draws the text itself while the control is
// disabled, so both look alike.
constexpr TColor kEditText = 0x333333;

// The two halves of the button: a white cross on a grey disc, and a grey calendar.
void DrawClearGlyph(QPainter& p, const QRect& r) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(0xB4B4B4));
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 1.4));
    // QRect::right() is the last pixel, not the edge: in a 12 pixel box at 0 it is 11, so the
    // strokes run from 3.5 to 8.5 and the cross is centred.
    p.drawLine(QPointF(r.left() + 3.5, r.top() + 3.5), QPointF(r.right() - 2.5, r.bottom() - 2.5));
    p.drawLine(QPointF(r.right() - 2.5, r.top() + 3.5), QPointF(r.left() + 3.5, r.bottom() - 2.5));
    // The painter is shared with paintEvent, so smoothing is switched off again for whatever is
    // drawn next.
    p.setRenderHint(QPainter::Antialiasing, false);
}

// For a 12 x 12 box at 0,0 this gives a frame from row 1 down, a header band on rows 1 to 3, two
// rings at x = 3 and x = 8, and dots at x = 2, 5 and 8 on rows 6 and 9.
void DrawCalendarGlyph(QPainter& p, const QRect& r) {
    const QColor grey = ToQColor(0x999999);
    p.setPen(grey);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 1, -1, -1));
    p.fillRect(QRect(r.left(), r.top() + 1, r.width(), 3), grey);
    p.fillRect(QRect(r.left() + 3, r.top(), 1, 2), grey);
    p.fillRect(QRect(r.right() - 3, r.top(), 1, 2), grey);
    for (int y = r.top() + 6; y < r.bottom() - 1; y += 3)
        for (int x = r.left() + 2; x < r.right() - 1; x += 3) p.fillRect(QRect(x, y, 2, 1), grey);
}

}  // namespace

// Non-digits before the first digit are skipped, and those past the allowed number of separators
// are dropped. In the months mode "2024年5月" becomes "2024-5" and then "2024-5-01"; in the years
// mode "2024年" becomes "2024-01-01". Empty text stays empty, so no bare "-01" is made from it.
QString NormaliseDateText(const QString& text, TCalendarMode mode) {
    if (text.isEmpty()) return {};
    const int maxSeparators = mode == cmDays ? 2 : mode == cmMonths ? 1 : 0;
    QString out;
    int separators = 0;
    // Characters, not bytes: "2024年5月1日" reads as 2024-5-1.
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            out += c;
        } else if (separators < maxSeparators && !out.isEmpty()) {
            out += u'-';
            ++separators;
        }
    }
    if (mode == cmMonths) out += QStringLiteral("-01");
    if (mode == cmYears) out += QStringLiteral("-01-01");
    return out;
}

bool ParseNormalisedDate(const QString& normalised, TDateTime& out) {
    if (normalised.isEmpty()) return false;
    // These settings match what NormaliseDateText writes and are independent of the field's
    // display format, which may use another separator or leave parts out.
    DateFormatSettings fs;
    fs.dateSeparator = '-';
    fs.shortDateFormat = "yyyy-mm-dd";
    // Only a date: the parser would also take a time after it, which a date field never holds.
    for (QChar c : normalised)
        if (!(c.isDigit() || c == u'-')) return false;
    return tryStrToDateTime(normalised.toStdString(), fs, out);
}

void TDateInnerEdit::SetHintType(THintType t) {
    hint_.SetType(t);
    // The parent draws the frame, and its colour depends on this edit's error state, so the parent
    // has to repaint too.
    if (parentWidget()) parentWidget()->update();
}

void TDateInnerEdit::SetHintText(const QString& t) {
    hint_.SetText(t);
    if (parentWidget()) parentWidget()->update();
}

void TDateInnerEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Two pixels to the left and eight below the edit, as the kit's other fields place it.
    if (TControlMsgHint* b = RenewBalloon(balloon_, hint_, this)) b->ShowAt(QRect(mapToGlobal(QPoint(0, 0)), size()), hint_.text, hint_.fixHint, 2 | (8 << 8));
}

void TDateInnerEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    ReleaseBalloon(balloon_);
}

// ---------------------------------------------------------------------------------------------

TqxMosselDateEdit::TqxMosselDateEdit(QWidget* parent)
    : QWidget(parent), form_(new TqxXPCalendarForm(this)), edit_(new TDateInnerEdit(this)) {
    // Without a handler the form's own value of the flag stands.
    form_->SetSelectCheck([this](TqxXPCalendarForm*, bool& may, TDateTime d) {
        if (onSelectDate_) onSelectDate_(this, d, may);
    });
    form_->SetOnHide([this] { CalendarHidden(); });
    resize(130, 30);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
    edit_->setObjectName(QStringLiteral("EditControl"));
    edit_->setFrame(false);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    edit_->setFont(f);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, ToQColor(kEditText));
    pal.setColor(QPalette::PlaceholderText, ToQColor(kEditText));
    edit_->setPalette(pal);
    edit_->setPlaceholderText(displayText_);
    // The filter sees the edit's key and focus events before the edit does; committing and
    // reformatting typed text depend on it.
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this] { EditChanged(); });
    // Giving this control the focus puts the cursor in the edit.
    setFocusProxy(edit_);
    edit_->setText(FormatDate(dateFmt_, now()));
}

// The base class deletes the child widgets after this class's own members are gone, so callbacks
// that capture this have to be removed here.
TqxMosselDateEdit::~TqxMosselDateEdit() {
    // The pop-up is hidden as it goes; this control is no longer there to hear of it.
    form_->SetOnHide(nullptr);
    form_->SetSelectCheck(nullptr);
    form_->SetDrawHook(nullptr);
}

void TqxMosselDateEdit::SetOnDrawDateCaption(DrawCaptionHandler h) {
    onDrawCaption_ = std::move(h);
    // The hook is removed rather than left to wrap an empty handler, since calling an empty
    // std::function throws.
    if (!onDrawCaption_) {
        form_->SetDrawHook(nullptr);
        return;
    }
    form_->SetDrawHook([this](TqxXPCalendarForm*, QPainter& p, TCalendarData& d, const QRect& r) {
        onDrawCaption_(this, p, r, d);
    });
}

bool TqxMosselDateEdit::ReadText(const QString& text, TDateTime& out) const {
    if (onStrToDate_) return onStrToDate_(text, out);
    return ParseNormalisedDate(NormaliseDateText(text, CalendarMode()), out);
}

// Text that cannot be read leaves the calendar's date as it was. The built-in parser's result must
// also lie above zero, whereas a date accepted by the caller's handler is taken as it is.
void TqxMosselDateEdit::CommitText() {
    TDateTime d;
    if (onStrToDate_) {
        if (onStrToDate_(edit_->text(), d)) form_->Calendar()->SetDate(d);
        return;
    }
    if (ParseNormalisedDate(NormaliseDateText(edit_->text(), CalendarMode()), d) && d.value > 0)
        form_->Calendar()->SetDate(d);
}

// Only text typed by the user sets the modified flag, because QLineEdit::setText clears it; text
// set from code is therefore not parsed here. Clearing the flag after the commit keeps the next
// read from parsing the same text again.
TDateTime TqxMosselDateEdit::Date() {
    if (edit_->isModified()) {
        CommitText();
        edit_->setModified(false);
    }
    return form_->Calendar()->Date();
}

void TqxMosselDateEdit::SetDate(TDateTime d) {
    form_->Calendar()->SetDate(d);
    edit_->setModified(false);
    // The text is made from the date read back from the calendar, so the field shows what the
    // calendar holds.
    edit_->setText(FormatDate(dateFmt_, form_->Calendar()->Date()));
}

void TqxMosselDateEdit::SetDateFmt(const QString& f) {
    if (f == dateFmt_) return;
    dateFmt_ = f;
    // Date() commits pending typing before setText replaces it; otherwise a change of format would
    // lose what the user typed.
    edit_->setText(FormatDate(dateFmt_, Date()));
}

// The calendar's mode is set first because SetDateFmt may commit typed text, which is then read
// under the new mode. The switch also replaces the display format, so a caller's own format has to
// be set after the mode.
void TqxMosselDateEdit::SetCalendarMode(TCalendarMode m) {
    if (m == CalendarMode()) return;
    form_->Calendar()->SetCalendarMode(m);
    SetDateFmt(m == cmDays ? QStringLiteral("yyyy.m.d") : m == cmMonths ? QStringLiteral("yyyy.m")
                                                                         : QStringLiteral("yyyy"));
}

// Read-only stops the button, the reformatting on Enter and the commit on leaving the field;
// SetDate and SetText still work.
void TqxMosselDateEdit::SetReadOnly(bool r) {
    if (r == edit_->isReadOnly()) return;
    edit_->setReadOnly(r);
    update();
}

void TqxMosselDateEdit::SetDisplayText(const QString& t) {
    displayText_ = t;
    edit_->setPlaceholderText(t);
}

void TqxMosselDateEdit::SetFocusBorderColor(TColor c) {
    if (c == focusBorder_) return;
    focusBorder_ = c;
    update();
}
void TqxMosselDateEdit::SetUnFocusBorderColor(TColor c) {
    if (c == unFocusBorder_) return;
    unFocusBorder_ = c;
    update();
}
void TqxMosselDateEdit::SetDisableColor(TColor c) {
    if (c == disableColor_) return;
    disableColor_ = c;
    update();
}

// At the default 130 x 30 the button starts at x = 112 and y = 9, leaving 6 pixels to its right.
QRect TqxMosselDateEdit::ButtonRect() const { return QRect(width() - 12 - 6, (height() - 12) / 2, 12, 12); }

// The order is the priority: disabled wins over an error, and an error wins over hovering or an
// open pop-up.
TColor TqxMosselDateEdit::CurrentBorderColor() const {
    if (!isEnabled()) return disableColor_;
    if (edit_->InError()) return kErrorFrameColor;
    return (hover_ || form_->isVisible()) ? focusBorder_ : unFocusBorder_;
}

void TqxMosselDateEdit::FormatText() {
    TDateTime d;
    if (ParseNormalisedDate(NormaliseDateText(edit_->text(), CalendarMode()), d)) {
        if (d.value > 0) {
            // setText clears the modified flag, so it is put back. After Enter turns "2024-5-1"
            // into "2024.5.1", the text still counts as typed and Date() still commits it.
            const bool modified = edit_->isModified();
            edit_->setText(FormatDate(dateFmt_, d));
            edit_->setModified(modified);
        } else if (d.value == 0) {
            edit_->clear();
        }
        // Earlier dates stay as typed: no date of the field lies before the platform's zero.
    } else {
        // Clearing fires textChanged, so EditChanged also resets the calendar's date.
        edit_->clear();
    }
}

void TqxMosselDateEdit::ButtonClick() {
    if (ReadOnly()) return;
    // paintEvent uses this same condition to choose the glyph, so the two must change together or
    // the picture will not match what a click does.
    if (edit_->hasFocus() && !edit_->text().isEmpty()) {
        edit_->clear();
        form_->Calendar()->SetDate(MinDateTime);
        edit_->setFocus();
        update();
        return;
    }
    DropDown();
}

void TqxMosselDateEdit::DropDown() {
    TDateTime d;
    bool ok = ReadText(edit_->text(), d);
    // A caller's handler decides alone whether the text is a date; the built-in reading also has
    // to be above zero. When neither gives a date, the pop-up opens on the current one.
    if (!onStrToDate_) ok = ok && d.value > 0;
    if (!ok) {
        d = now();
        edit_->setText(FormatDate(dateFmt_, d));
    }
    SetDate(d);
    form_->Calendar()->ApplyCalendarMode(CalendarMode());
    const QPoint tl = mapToGlobal(QPoint(0, 0));
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect sg = scr ? scr->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    int left = tl.x();
    // QRect::right() is one less than the edge, hence the + 1. With a right edge at 1920, a form
    // 200 wide that would start at 1800 moves to 1720.
    if (left + form_->width() > sg.right() + 1) left = sg.right() + 1 - form_->width();
    if (left < 0) left = 0;
    int top = tl.y() + height() + 1;
    // The form goes above the control when it does not fit below. On a screen 1080 high, a control
    // 30 high at y = 1000 and a form 250 high would reach 1281, so the form is placed at 749.
    if (tl.y() + height() + form_->height() + 1 > sg.bottom() + 1) top = tl.y() - form_->height() - 1;
    form_->move(left, top);
    // The form is visible before it is activated, so when the edit loses the focus to it the event
    // filter finds it open and leaves the text alone.
    form_->show();
    form_->raise();
    form_->activateWindow();  // so that a click elsewhere deactivates and closes it
    update();
}

// A caller's hide handler replaces the refresh of the text, so with one set the text is that
// handler's to update.
void TqxMosselDateEdit::CalendarHidden() {
    if (onFormHide_) {
        onFormHide_(this);
    } else {
        edit_->setText(FormatDate(dateFmt_, form_->Calendar()->Date()));
    }
    edit_->setFocus();
    update();
}

// Runs for changes from code as well as typing. Only an empty text touches the date; other text
// waits for a commit, so half-typed dates never reach the calendar.
void TqxMosselDateEdit::EditChanged() {
    if (edit_->text().isEmpty()) form_->Calendar()->SetDate(MinDateTime);
    update();
}

void TqxMosselDateEdit::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int eh = edit_->sizeHint().height();
    // The edit starts at 4 and gives up 22 pixels of width, so at 130 wide it ends at 112, just
    // where the button begins. The lower bound avoids a negative width in a very narrow control.
    edit_->setGeometry(4, (height() - eh) / 2, std::max(0, width() - 22), eh);
}

void TqxMosselDateEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && ButtonRect().contains(e->position().toPoint())) ButtonClick();
    QWidget::mouseReleaseEvent(e);
}

void TqxMosselDateEdit::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    if (isEnabled() && !hover_) {
        hover_ = true;
        update();
    }
}

void TqxMosselDateEdit::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (isEnabled() && hover_) {
        hover_ = false;
        update();
    }
}

void TqxMosselDateEdit::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // The edit is hidden while disabled, and paintEvent draws its text in the same place
        // instead.
        edit_->setVisible(isEnabled());
        update();
    } else if (e->type() == QEvent::FontChange) {
        // The constructor gives the edit its own font, which stops it inheriting this control's,
        // so a change is passed on by hand.
        edit_->setFont(font());
    }
}

bool TqxMosselDateEdit::eventFilter(QObject* watched, QEvent* e) {
    if (watched != edit_) return false;
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !ReadOnly()) {
            FormatText();
            update();
            // Consuming the key keeps Enter from the line edit, which therefore does not emit
            // returnPressed.
            return true;
        }
    } else if (e->type() == QEvent::FocusOut) {
        // Leaving the field for the pop-up keeps the text as typed; leaving it for anything else
        // takes the text into the date and shows it in the field's format.
        if (!ReadOnly() && !form_->isVisible()) {
            // The commit comes before FormatText, which can empty the edit. Unreadable text leaves
            // the date alone here, but FormatText then clears it and so resets the date.
            if (!edit_->text().isEmpty()) CommitText();
            edit_->setModified(false);
            FormatText();
            update();
        }
    } else if (e->type() == QEvent::FocusIn) {
        update();
    }
    // The event goes on to the edit, whose own focus handlers show and release the hint balloon.
    return false;
}

void TqxMosselDateEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool enabled = isEnabled();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(ToQColor(CurrentBorderColor()));
    p.setBrush(enabled ? QColor(Qt::white) : ToQColor(kDisabledFace));
    // The half-pixel offset puts the one-pixel pen on pixel centres, which keeps the straight
    // edges sharp under antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 2, height() - 2), 2.5, 2.5);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect b = ButtonRect();
    if (edit_->hasFocus() && !edit_->text().isEmpty()) DrawClearGlyph(p, b);
    else DrawCalendarGlyph(p, b);
    if (!enabled) {
        p.setFont(edit_->font());
        p.setPen(ToQColor(kEditText));
        p.drawText(edit_->geometry(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, edit_->text());
    }
}

}  // namespace qwt::kit

namespace qwt::kit {

void TqxMosselDateEdit::SetCustomedHintText(const QString& text) {
    if (!edit_) return;
    const QString old = edit_->HintText();
    if (old.compare(text, Qt::CaseInsensitive) == 0) return;
    edit_->SetHintText(text);
    // Only a change between no hint and some hint is counted: "" to "Bad date" counts, "Bad date"
    // to "Too late" does not, and going back to "" counts again.
    if (old.isEmpty() != text.isEmpty()) {
        ++hintRepaints_;
        update();
    }
}

// The parent given here owns the new edit, as with other Qt widgets; with a null parent the caller
// has to delete it. The name is read as Latin-1.
TqxMosselDateEdit* NewMonthEdit(QWidget* parent, const char* name, int minWidth) {
    auto* e = new TqxMosselDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetCalendarMode(cmMonths);
    e->SetDateFmt(QStringLiteral("yyyy.m"));
    e->setMinimumWidth(minWidth);
    return e;
}

}  // namespace qwt::kit
