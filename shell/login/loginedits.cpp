/*
 * Gives the login edits their placeholder and masking behaviour, draws their frames and supplies
 * captcha pictures and layout helpers. Placeholders are stored as the edit's real text: entering
 * and leaving an edit both go through ApplyPlaceholder, and TypedText reads the input without
 * them. Nothing here watches the focus, so a form has to call the enter and exit functions and set
 * the frame's index itself.
 */
#include "shell/login/loginedits.h"

#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>

namespace qwt::shell::login {

// Red is in the lowest byte and blue in the third, the reverse of #rrggbb: 0x4B4BF2 gives red F2,
// green 4B and blue 4B, so "#f24b4b".
QString ColorName(unsigned bgr) {
    const QColor c(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
    return c.name();
}

namespace {
void setTextColor(QLineEdit* edit, unsigned bgr) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, QColor(ColorName(bgr)));
    edit->setPalette(pal);
}
}  // namespace

void UsePlainFont(QLineEdit* edit) { edit->setEchoMode(QLineEdit::Normal); }

void UseMaskFont(QLineEdit* edit) { edit->setEchoMode(QLineEdit::Password); }

bool IsMasked(const QLineEdit* edit) { return edit->echoMode() == QLineEdit::Password; }

// Replaces the text if, trimmed and ignoring case, it equals `match`. On entry the placeholder is
// matched and replaced by nothing; on exit blank text is matched and replaced by the placeholder.
// Three spaces thus turn into the placeholder on exit, while "abc" survives both.
void ApplyPlaceholder(QLineEdit* edit, const QString& replacement, bool mask, const QString& placeholder,
                      bool useFont, const QString& match, unsigned placeholderColor) {
    if (!edit) return;
    const QSignalBlocker quiet(edit);  // the change handlers must not see the rule's own edits
    const QString trimmed = edit->text().trimmed();
    if (trimmed.compare(match, Qt::CaseInsensitive) == 0 && edit->text() != replacement) {
        edit->setText(replacement);
        setTextColor(edit, replacement.isEmpty() ? kTextColor : placeholderColor);
    }
    // Has to follow the replacement, because it judges the new text: a placeholder stays readable
    // even with `mask` set, and an edit just emptied is masked before the first character is
    // typed.
    if (useFont) {
        if (!mask || edit->text().trimmed() == placeholder)
            UsePlainFont(edit);
        else
            UseMaskFont(edit);
    }
}

void PlaceholderOnEnter(QLineEdit* edit, const QString& placeholder, bool mask, bool useFont, unsigned placeholderColor) {
    ApplyPlaceholder(edit, QString(), mask, placeholder, useFont, placeholder, placeholderColor);
}

void PlaceholderOnExit(QLineEdit* edit, const QString& placeholder, bool mask, bool useFont, unsigned placeholderColor) {
    ApplyPlaceholder(edit, placeholder, mask, placeholder, useFont, QString(), placeholderColor);
}

// Overwrites the text with zeros of the same length before clearing it, with signals blocked so
// that change handlers see neither step. The clipboard is cleared only if it holds exactly this
// text; anything else the user copied is kept.
void WipePasswordEdit(QLineEdit* edit) {
    if (!edit) return;
    const QSignalBlocker quiet(edit);
    const QString text = edit->text();
    if (!text.isEmpty()) {
        if (qGuiApp) {
            if (QClipboard* clip = QGuiApplication::clipboard(); clip && clip->text() == text) clip->clear();
        }
        edit->setText(QString(text.size(), QChar('0')));
    }
    edit->clear();
}

// A missing edit, blank text and the placeholder all come back as empty, so callers need one test
// for "nothing typed".
QString TypedText(const QLineEdit* edit, const QString& placeholder) {
    const QString t = edit ? edit->text().trimmed() : QString();
    return t == placeholder ? QString() : t;
}

// The frame holds its edit and icons, so it takes the mouse like any panel: a frame transparent for
// the mouse would hide its children from every click.
TEditFrame::TEditFrame(QWidget* parent) : QWidget(parent) {}

void TEditFrame::SetImageIndex(int index) {
    if (index == index_) return;
    index_ = index;
    update();
}

void TEditFrame::paintEvent(QPaintEvent*) {
    // Normal grey, focused blue, error red, disabled light grey with a grey fill.
    static const char* const kBorder[] = {"#d9d9d9", "#4285f4", "#f24b4b", "#e6e6e6"};
    // SetImageIndex stores any number; one outside 0 to 3 is drawn as the normal frame.
    const int i = index_ >= 0 && index_ < 4 ? index_ : 0;
    QPainter p(this);
    p.setPen(QColor(kBorder[i]));
    p.setBrush(i == 3 ? QColor("#f5f5f5") : QColor(Qt::white));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is made
    // one pixel smaller to keep them inside the widget.
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 3, 3);
}

QPixmap CaptchaErrorPicture() {
    QPixmap pic(110, 39);
    pic.fill(QColor("#eeeeee"));
    QPainter p(&pic);
    p.setPen(QColor("#999999"));
    p.drawText(pic.rect(), Qt::AlignCenter, QStringLiteral("获取失败"));
    return pic;
}

// Returns true only if the file's own picture is shown. An empty name, a missing file or an
// unreadable image puts the error picture in the label instead.
bool LoadCaptchaPicture(QLabel* picture, const std::string& file) {
    if (!picture) return false;
    QPixmap pic;
    const QString name = QString::fromStdString(file);
    if (!file.empty() && QFile::exists(name) && pic.load(name)) {
        picture->setPixmap(pic.scaled(110, 39, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return true;
    }
    picture->setPixmap(CaptchaErrorPicture());
    return false;
}

// The position is relative to the widget that got the event, so pass that same widget. Letting go
// outside it does not count as a click.
bool IsClickRelease(const QWidget* widget, const QMouseEvent* e) {
    return widget && widget->isEnabled() && e->button() == Qt::LeftButton && widget->rect().contains(e->position().toPoint());
}

// Margins of 5 above and below an edit of 30 fill the 40-pixel frames exactly. The row is returned
// so that icons can be added after the edit.
QHBoxLayout* FrameEditRow(TEditFrame* frame, QWidget* edit, int right) {
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 5, right, 5);
    row->setSpacing(4);
    edit->setFixedHeight(30);
    row->addWidget(edit);
    return row;
}

namespace {
class TGrowWithContent : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (e->type() != QEvent::LayoutRequest || !window || !window->layout()) return false;
        QLayout* layout = window->layout();
        layout->activate();  // the new hints of the content, before the window is laid out
        // Never shrinks the window: at 442 × 438 with content needing 460 × 400 the result is 460
        // × 438. Wrapped text is then measured at the new width.
        QSize need = layout->totalMinimumSize().expandedTo(window->size());
        if (layout->hasHeightForWidth()) need.setHeight(std::max(need.height(), layout->totalHeightForWidth(need.width())));
        if (need != window->size()) window->resize(need);
        // The event is not consumed, so the window still does its own layout.
        return false;
    }
};
}  // namespace

void GrowWithContent(QWidget* window) {
    if (window) window->installEventFilter(new TGrowWithContent(window));
}

// The grid's single cell has `room` as its minimum size, so the area keeps it even with little
// content and still grows when the column needs more.
QVBoxLayout* RoomyColumn(QWidget* area, QSize room) {
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, room.width());
    grid->setRowMinimumHeight(0, room.height());
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    grid->addLayout(column, 0, 0);
    return column;
}

// Takes no focus, so a click on the icon does not count as leaving the edit beside it.
QToolButton* EditIconButton(QWidget* parent, const char* objectName, const QString& glyph, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setCheckable(checkable);
    button->setText(glyph);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace qwt::shell::login
