/*
 * Draws a label in one of three ways: through QLabel for the ordinary case, by its own painting
 * for the required mark, the hovered link font and the disabled look, or character by character in
 * tag mode. For tag mode LayoutInlineTags turns the caption into placed glyphs, each carrying its
 * font and colours, and paintEvent just draws that list. Layout is repeated on every paint, so no
 * cached result has to be kept in step with the text or the size.
 */
#include "viewfw/controls/richlabel.h"

#include <QPainter>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

// Names are stored in upper case because ParseTagColor converts the value to upper case before
// comparing. In the values red is the low byte: CLRED is 0x0000FF and CLBLUE 0xFF0000.
struct NamedColor {
    const char* name;
    TColor value;
};
constexpr NamedColor kNamedColors[] = {
    {"CLBLACK", 0x000000}, {"CLMAROON", 0x000080}, {"CLGREEN", 0x008000}, {"CLOLIVE", 0x008080},
    {"CLNAVY", 0x800000},  {"CLPURPLE", 0x800080}, {"CLTEAL", 0x808000},  {"CLGRAY", 0x808080},
    {"CLSILVER", 0xC0C0C0}, {"CLRED", 0x0000FF},   {"CLLIME", 0x00FF00},  {"CLYELLOW", 0x00FFFF},
    {"CLBLUE", 0xFF0000},  {"CLFUCHSIA", 0xFF00FF}, {"CLAQUA", 0xFFFF00}, {"CLWHITE", 0xFFFFFF},
};

}  // namespace

// Tries the forms in turn and writes out only on success, so a caller may go on using its old
// colour after false. A value that begins with "cl" is settled by the table alone; an unknown name
// fails without trying the other forms.
bool ParseTagColor(const QString& value, TColor& out) {
    if (value.size() >= 2 && value.left(2).compare(QLatin1String("cl"), Qt::CaseInsensitive) == 0) {
        const QString upper = value.toUpper();
        for (const NamedColor& c : kNamedColors)
            if (upper == QLatin1String(c.name)) {
                out = c.value;
                return true;
            }
        return false;
    }
    bool ok = false;
    if (value.startsWith(QLatin1Char('#')) && value.size() == 7) {
        // The digits run red, green, blue: #FF8000 gives 255, 128 and 0, which are handed to RGB
        // in that order.
        const uint rgb = value.mid(1).toUInt(&ok, 16);
        if (!ok) return false;
        out = RGB(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
        return true;
    }
    if (value.startsWith(QLatin1Char('$')) && value.size() == 9) {
        // Skips the dollar sign and the first two digits, so $000080FF is read as 0080FF, already
        // in the order a TColor has.
        const uint bgr = value.mid(3).toUInt(&ok, 16);
        if (!ok) return false;
        out = static_cast<TColor>(bgr & 0xFFFFFF);
        return true;
    }
    const int v = value.toInt(&ok);
    if (!ok) return false;  // not a colour: the caller keeps the one it has
    out = v;
    return true;
}

// Walks the caption once with a running font, text colour, background and pen position. Tags
// change that state and produce no glyph; each other printable character is stored with a copy of
// the state and moves x on by its width.
std::vector<TagGlyph> LayoutInlineTags(const QString& caption, const QFont& base, const QColor& baseColor, const QRect& r) {
    std::vector<TagGlyph> out;
    QFont font = base;
    QColor color = baseColor, back;
    // One saved level each, not a stack.
    // A size is kept as the font carries it: points, or pixels for the kit's default font.
    QFont savedSize = font;
    // A font sized in pixels reports a point size of -1, so the saved size has to be put back in
    // the unit it was set in.
    auto restoreSize = [&font](const QFont& from) {
        if (from.pointSize() > 0)
            font.setPointSize(from.pointSize());
        else
            font.setPixelSize(from.pixelSize());
    };
    QString savedFace = font.family();
    QColor savedColor = color, savedBack = back;
    int x = r.left(), y = r.top();
    // Taken once from the base font, so lines stay equally far apart whatever sizes the tags set.
    const int lineHeight = QFontMetrics(font).height();
    for (int i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == QLatin1Char('<')) {
            int end = static_cast<int>(caption.indexOf(QLatin1Char('>'), i + 1));
            // Without a closing bracket the rest of the caption counts as the tag, and the loop
            // ends after it. Every "<" opens a tag, so the character itself cannot be shown.
            if (end < 0) end = static_cast<int>(caption.size());
            const QString raw = caption.mid(i + 1, end - i - 1);
            i = end;
            const int eq = static_cast<int>(raw.indexOf(QLatin1Char('=')));
            const QString name = (eq >= 0 ? raw.left(eq) : raw).toUpper();
            if (eq >= 0) {
                const QString rawValue = raw.mid(eq + 1);  // values keep their case (font faces)
                // An empty value is passed over before anything is saved, so the closing tag still
                // restores the earlier level.
                if (rawValue.isEmpty()) continue;
                TColor parsed = 0;
                if (name == QLatin1String("FS")) {
                    // Saved even if the number turns out unusable, so that the matching closing
                    // tag then leaves the size as it is.
                    savedSize = font;
                    bool ok = false;
                    const int size = rawValue.toInt(&ok);
                    if (ok && size > 0) font.setPointSize(size);
                } else if (name == QLatin1String("FF")) {
                    savedFace = font.family();
                    font.setFamily(rawValue);
                } else if (name == QLatin1String("FC")) {
                    savedColor = color;
                    if (ParseTagColor(rawValue, parsed)) color = ToQColor(parsed);
                } else if (name == QLatin1String("COLOR")) {
                    savedBack = back;
                    if (ParseTagColor(rawValue, parsed)) back = ToQColor(parsed);
                }
                continue;
            }
            if (name == QLatin1String("B")) font.setBold(true);
            else if (name == QLatin1String("I")) font.setItalic(true);
            else if (name == QLatin1String("U")) font.setUnderline(true);
            else if (name == QLatin1String("/B")) font.setBold(false);
            else if (name == QLatin1String("/I")) font.setItalic(false);
            else if (name == QLatin1String("/U")) font.setUnderline(false);
            else if (name == QLatin1String("/FS")) restoreSize(savedSize);
            else if (name == QLatin1String("/FF")) font.setFamily(savedFace);
            else if (name == QLatin1String("/FC")) color = savedColor;
            else if (name == QLatin1String("/COLOR")) back = savedBack;
            else if (name == QLatin1String("BR")) {
                x = r.left();
                y += lineHeight;
            }
            continue;
        }
        if (c.unicode() < 32) continue;  // line ends and other controls: only <BR> breaks
        const QFontMetrics fm(font);
        const int w = fm.horizontalAdvance(c);
        // A glyph is kept if its top-left starts inside the rectangle, even if it reaches past the
        // edge. The walk goes on after the right edge is passed, because a later <BR> brings x
        // back. With a line height of 16, a character 24 high is placed 8 above y.
        if (y < r.bottom() + 1 && x < r.right() + 1)
            out.push_back({c, font, color, back, QPoint(x, y + lineHeight - fm.height())});  // one shared bottom line
        x += w;
    }
    return out;
}

TQWTLabel::TQWTLabel(QWidget* parent) : QLabel(parent) { init(); }

TQWTLabel::TQWTLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) { init(); }

void TQWTLabel::init() {
    // Captions may carry the user's own text: never interpreted.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetDefaultFont(this);
    // Must follow SetDefaultFont, so that the link font starts equal to the label's own; later
    // font changes do not carry over to it.
    linkFont_ = font();
    setAttribute(Qt::WA_Hover);
}

void TQWTLabel::SetIsHtml(bool v) {
    if (v == isHtml_) return;
    isHtml_ = v;
    update();
}
void TQWTLabel::SetIsLink(bool v) {
    isLink_ = v;
    update();
}
void TQWTLabel::SetLinkFont(const QFont& f) {
    linkFont_ = f;
    update();
}
void TQWTLabel::SetMarked(bool v) {
    marked_ = v;
    update();
}
void TQWTLabel::SetMarkColor(TColor c) {
    markColor_ = c;
    update();
}
void TQWTLabel::SetMarkPadding(int p) {
    markPadding_ = p;
    update();
}
void TQWTLabel::SetTransparent(bool v) {
    transparent_ = v;
    update();
}
void TQWTLabel::SetColor(TColor c) {
    color_ = c;
    update();
}

// The mark stands at the left edge and pushes the caption right, which only fits left-aligned
// text; tag mode does its own layout.
bool TQWTLabel::ShowsMark() const { return marked_ && !isHtml_ && (alignment() & Qt::AlignLeft); }

// The flag is kept for ordinary labels too, so turning a label into a link under the pointer shows
// the link font at once.
void TQWTLabel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    hot_ = true;
    if (isLink_) update();
}

void TQWTLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    hot_ = false;
    if (isLink_) update();
}

void TQWTLabel::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (!transparent_) p.fillRect(rect(), ToQColor(color_));
    const QRect cr = contentsRect();
    // Glyphs start at the top left of the contents; alignment, word wrap and the disabled look
    // play no part in this mode.
    if (isHtml_) {
        for (const TagGlyph& g : LayoutInlineTags(text(), font(), palette().color(QPalette::WindowText), cr)) {
            p.setFont(g.font);
            const QFontMetrics fm(g.font);
            if (g.background.isValid()) p.fillRect(QRect(g.pos, QSize(fm.horizontalAdvance(g.ch), fm.height())), g.background);
            p.setPen(g.color);
            p.drawText(QRect(g.pos, QSize(fm.horizontalAdvance(g.ch), fm.height())), Qt::AlignLeft | Qt::AlignTop, QString(g.ch));
        }
        return;
    }
    if (!ShowsMark() && !(isLink_ && hot_) && isEnabled()) {
        // Only one painter may be active on a widget, so this one must end before QLabel opens its
        // own.
        p.end();
        QLabel::paintEvent(e);
        return;
    }
    QRect r = cr;
    int flags = static_cast<int>(alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    if (ShowsMark()) {
        p.setFont(font());
        p.setPen(ToQColor(markColor_));
        p.drawText(r.translated(0, 2), flags, QStringLiteral("*"));
        // With the default padding of 8 the caption starts 9 pixels further right. The asterisk is
        // drawn before the move, in the label's own font even over a link.
        r.setLeft(r.left() + markPadding_ + 1);
    }
    p.setFont(isLink_ && hot_ ? linkFont_ : font());
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        p.drawText(r, flags, text());
    } else {
        // The light copy goes first, one pixel down and right, and the dark text over it, which
        // gives the engraved look; swapped, the light copy would cover the text.
        p.setPen(ToQColor(clBtnHighlight));
        p.drawText(r.translated(1, 1), flags, text());
        p.setPen(ToQColor(clBtnShadow));
        p.drawText(r, flags, text());
    }
}

}  // namespace qwt::kit
