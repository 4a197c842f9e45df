#pragma once
// The label of the view libraries: plain text always (a caption is never read as markup), with
// an optional coloured asterisk for required fields, a link font while the mouse is over it, and
// an inline-tag mode for captions the program itself writes: <B> <I> <U> <BR>, <FS=size>,
// <FF=face>, <FC=colour>, <COLOR=background> and their closing tags (one saved level each).
#include <QColor>
#include <QFont>
#include <QLabel>
#include <vector>

#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

// A colour in a tag: clName, #RRGGBB, $00BBGGRR or a decimal colour value; false when it is none
// of these (the text keeps its colour).
bool ParseTagColor(const QString& value, TColor& out);

// One character of a caption placed by the tag renderer.
struct TagGlyph {
    QChar ch;
    QFont font;
    QColor color;
    QColor background;  // invalid: none
    QPoint pos;         // top-left of the character's cell
};
// Lays the caption out in the rectangle as the inline-tag mode draws it.
std::vector<TagGlyph> LayoutInlineTags(const QString& caption, const QFont& base, const QColor& baseColor, const QRect& r);

class TQWTLabel : public QLabel {
    Q_OBJECT
public:
    explicit TQWTLabel(QWidget* parent = nullptr);
    explicit TQWTLabel(const QString& caption, QWidget* parent = nullptr);

    bool IsHtml() const { return isHtml_; }
    void SetIsHtml(bool v);
    bool IsLink() const { return isLink_; }
    void SetIsLink(bool v);
    const QFont& LinkFont() const { return linkFont_; }
    void SetLinkFont(const QFont& f);
    bool Marked() const { return marked_; }
    void SetMarked(bool v);
    TColor MarkColor() const { return markColor_; }
    void SetMarkColor(TColor c);
    int MarkPadding() const { return markPadding_; }
    void SetMarkPadding(int p);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    // The colour the label fills itself with when not transparent.
    TColor Color() const { return color_; }
    void SetColor(TColor c);

    bool Hot() const { return hot_; }
    // Whether the plain caption is drawn with the mark in front of it.
    bool ShowsMark() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void init();

    bool isHtml_ = false, isLink_ = false, marked_ = false, transparent_ = true;
    QFont linkFont_;
    TColor markColor_ = 2128383;
    int markPadding_ = 8;
    TColor color_ = clBtnFace;
    bool hot_ = false;
};

}  // namespace qwt::kit
