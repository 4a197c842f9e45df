#pragma once
// Windowless picture controls: a bitmap button, a PNG button (alpha, icon, pop-up arrow,
// stretching with fixed borders), the PNG button with a caption and radio-like groups of down
// buttons, and a picture with up to three selectable states. They paint over the parent's
// background through one off-screen image per paint.
#include <QImage>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace qwt::kit {

// What all four share: the current-picture reference, the painting guard, Stretch and Tile, the
// focus control, and the events of the platform's graphic control as signals. Created 50 x 50
// with AutoSize on; the whole rectangle takes the mouse; nothing reacts while disabled.
class TVornGraphicControl : public QWidget {
    Q_OBJECT
public:
    explicit TVornGraphicControl(QWidget* parent = nullptr);

    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    bool Tile() const { return tile_; }
    void SetTile(bool v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v) { autoSize_ = v; }
    QWidget* FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget* w) { focusControl_ = w; }
    // The size the control gave itself (creation or AutoSize), for layouts.
    QSize sizeHint() const override { return hint_; }

    // Where a picture of that size lands in a client area: the whole area when stretching, else
    // centred with an odd leftover pixel on the left and top, never beyond the area.
    static QRect PictureRect(QSize client, QSize picture, bool stretch);
    // The picture stretched to the target size, its FixedWidth/FixedHeight borders unscaled; a
    // fixed size of half the target or more leaves that direction to plain stretching.
    static QImage StretchWithFixedBorders(const QImage& src, QSize target, int fixedWidth, int fixedHeight);
    // The picture painted now; null when none.
    const QImage* Current() const { return current_; }

signals:
    void Click();
    void DblClick();
    void MouseDown(Qt::MouseButton button, QPoint pos);
    void MouseUp(Qt::MouseButton button, QPoint pos);
    void MouseEnter();
    void MouseLeave();
    void MouseMove(QPoint pos);
    void PictureChange();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Hooks of the descendants. The base versions fire the matching signal, so a descendant
    // calls them where its event belongs (before or after its picture switch, or not at all).
    virtual void DoMouseEnter() { emit MouseEnter(); }
    virtual void DoMouseLeave() { emit MouseLeave(); }
    virtual void DoMouseDown(Qt::MouseButton b, QPoint pos) { emit MouseDown(b, pos); }
    virtual void DoMouseUp(Qt::MouseButton b, QPoint pos) { emit MouseUp(b, pos); }
    virtual void DoEnabledChanged(bool) {}
    // Paints into the off-screen image (transparent, the control's size) that then goes onto
    // the control.
    virtual void PaintTo(QPainter& p) = 0;
    // The dashed black outline that stands in for a missing picture.
    void PaintPlaceholder(QPainter& p) const;
    // The picture at its target rectangle: tiled, stretched with fixed borders or plainly drawn.
    void PaintPicture(QPainter& p, const QImage& pic, int fixedWidth, int fixedHeight) const;
    // AutoSize: exactly the picture's size, or growing to it only.
    void SizeToPicture(const QImage& pic, bool exact);
    void setCurrent(const QImage* img);
    // After one of the pictures was set: an emptied picture on show is let go (the others
    // emptying does not change what shows), a usable one sizes the control.
    void pictureChanged(QImage* which, bool exact = false);
    // What to paint now: the disabled picture while disabled (when it has pixels), else the
    // current one; null when that has no pixels.
    const QImage* PictureOnShow(const QImage& disabled) const;

    bool painting_ = false;  // a paint that starts while another runs does nothing
    const QImage* current_ = nullptr;  // one of the descendant's pictures, never owned

private:
    bool stretch_ = false;
    bool tile_ = false;
    bool autoSize_ = true;
    bool pressed_ = false;
    QSize hint_{50, 50};
    QPointer<QWidget> focusControl_;
};

// Bitmaps per state: normal, over, down, up, disabled.
class TImageButton : public TVornGraphicControl {
    Q_OBJECT
public:
    explicit TImageButton(QWidget* parent = nullptr);
    void SetBitmap(const QImage& img);
    void SetBitmapOver(const QImage& img);
    void SetBitmapDown(const QImage& img);
    void SetBitmapUp(const QImage& img);
    void SetBitmapDisabled(const QImage& img);
    const QImage& Bitmap() const { return bitmap_; }

protected:
    void PaintTo(QPainter& p) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void DoMouseDown(Qt::MouseButton b, QPoint pos) override;
    void DoMouseUp(Qt::MouseButton b, QPoint pos) override;
    void DoEnabledChanged(bool enabled) override;

private:
    QImage bitmap_, over_, down_, up_, disabled_;
};

// What the PNG button and the state picture share: a centred icon with its offset and the fixed
// borders kept when stretching.
class TPNGPictureControl : public TVornGraphicControl {
    Q_OBJECT
public:
    explicit TPNGPictureControl(QWidget* parent = nullptr);
    void SetIcon(const QImage& img);
    void SetIconOffset(int x, int y);
    int FixedWidth() const { return fixedWidth_; }
    void SetFixedWidth(int v);  // a negative value is stored as 0
    int FixedHeight() const { return fixedHeight_; }
    void SetFixedHeight(int v);

protected:
    // The icon centred over the control, moved by its offset.
    void PaintIcon(QPainter& p) const;

    QImage icon_;
    int iconX_ = 0, iconY_ = 0;
    int fixedWidth_ = 0, fixedHeight_ = 0;
};

// PNG pictures per state with an icon, a pop-up arrow and fixed borders for stretching.
class TPNGImageButton : public TPNGPictureControl {
    Q_OBJECT
public:
    explicit TPNGImageButton(QWidget* parent = nullptr);
    void SetPngImg(const QImage& img);
    void SetPngOver(const QImage& img);
    void SetPngDown(const QImage& img);
    void SetPngUp(const QImage& img);
    void SetPngDisabled(const QImage& img);
    const QImage& PngImg() const { return png_; }
    const QImage& PngOver() const { return over_; }
    const QImage& PngDown() const { return down_; }
    const QImage& PngUp() const { return up_; }
    const QImage& PngDisabled() const { return disabled_; }
    void SetPopupArrow(const QImage& img);
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* menu);
    void SetPopupArrowOffset(int x, int y);

    // A copy with every alpha value divided by 3 (palette pictures are copied unchanged).
    static QImage MakeDisabledPng(const QImage& src);

protected:
    void PaintTo(QPainter& p) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void DoMouseDown(Qt::MouseButton b, QPoint pos) override;
    void DoMouseUp(Qt::MouseButton b, QPoint pos) override;
    void DoEnabledChanged(bool enabled) override;

    QImage png_, over_, down_, up_, disabled_;
    QImage arrow_;
    QPointer<QMenu> popupMenu_;
    int arrowX_ = 0, arrowY_ = 0;
};

// With a caption and radio-like groups: a down button keeps its pressed picture; pressing one of
// a group (same parent, same non-zero GroupIndex) releases the others.
class TPNGImageButtonEx : public TPNGImageButton {
    Q_OBJECT
public:
    explicit TPNGImageButtonEx(QWidget* parent = nullptr);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    void SetCaptionOffset(int x, int y);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);  // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    int FontSpace() const { return fontSpace_; }
    void SetFontSpace(int v);
    bool Down() const { return isDown_; }
    void SetDown(bool v);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v) { groupIndex_ = v; }
    // Where the caption starts (before the offsets), for a text of that size.
    QPoint CaptionOrigin(QSize text) const;

protected:
    void PaintTo(QPainter& p) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void DoMouseDown(Qt::MouseButton b, QPoint pos) override;
    void DoMouseUp(Qt::MouseButton b, QPoint pos) override;

private:
    bool downInGroup() const { return isDown_ && groupIndex_ != 0; }
    void releaseGroupSiblings();
    QString caption_;
    int captionX_ = 0, captionY_ = 0, fontSpace_ = 0, groupIndex_ = 0;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    bool isDown_ = false;
};

// A picture with up to three states: StateIndex 2 or 3 shows PngState2 or PngState3, any other
// value PngState1; a state whose picture is empty cannot be selected (index and picture stay).
class TPNGImageState : public TPNGPictureControl {
    Q_OBJECT
public:
    explicit TPNGImageState(QWidget* parent = nullptr);
    void SetPngState1(const QImage& img);
    void SetPngState2(const QImage& img);
    void SetPngState3(const QImage& img);
    void SetStateDisabled(const QImage& img);
    const QImage& PngState1() const { return state1_; }
    const QImage& PngState2() const { return state2_; }
    const QImage& PngState3() const { return state3_; }
    int StateIndex() const { return stateIndex_; }
    void SetStateIndex(int v);

protected:
    void PaintTo(QPainter& p) override;

private:
    QImage state1_, state2_, state3_, disabled_;
    int stateIndex_ = 1;
};

}  // namespace qwt::kit
