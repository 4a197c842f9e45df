#pragma once
// The launcher's picture controls: an image with alternative pictures, tiling, shrinking,
// brightness, grey, inversion, partial opacity and a caption, and the image button built on it
// that shows one of its pictures per mouse state.
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "launcher/controls/qvcontrols.h"
#include "viewfw/controls/kittypes.h"

namespace qwt::launcher {

using kit::TColor;

class TMosselImageItems;
class TXPCustomImage;

// How a picture is placed and drawn: the image's own settings, or a picture item's.
struct TMosselDrawSettings {
    bool Center = false, Proportional = false, Stretch = false, Transparent = false, Tile = false,
         Invert = false, Gray = false;
    int StretchValueX = 100, StretchValueY = 100;  // 0..100
    TColor TransparentColor = 0;
    friend bool operator==(const TMosselDrawSettings&, const TMosselDrawSettings&) = default;
};

// One alternative picture of an image, with its own drawing settings.
class TMosselImageItem {
public:
    int Index() const;
    QString Name() const { return name_; }
    void SetName(const QString& n) { name_ = n; }
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& img);
    // No graphic, or one without pixels.
    bool IsEmpty() const { return picture_.isNull() || picture_.width() <= 0 || picture_.height() <= 0; }
    const TMosselDrawSettings& Settings() const { return settings_; }
    // Applies the settings (only a difference counts as a change).
    void SetSettings(const TMosselDrawSettings& s);
    void SetGray(bool v);
    void SetStretch(bool v);
    void SetStretchValueX(int v);
    void SetTransparent(bool v);
    void SetTransparentColor(TColor c);
    // The picture as drawn: with Transparent, pixels of the transparent colour let the
    // background through.
    const QImage& Graphic() const { return graphic_; }

private:
    friend class TMosselImageItems;
    TMosselImageItem(TMosselImageItems* owner, const TMosselDrawSettings& s, int index);
    void changed();
    TMosselImageItems* owner_;
    QString name_;
    QImage picture_, graphic_;
    TMosselDrawSettings settings_;
};

// The image's list of alternative pictures; it owns them.
class TMosselImageItems {
public:
    explicit TMosselImageItems(TXPCustomImage* owner) : owner_(owner) {}
    // A new item takes the owner's settings and the name "Image<index>".
    TMosselImageItem* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TMosselImageItem* Items(int i) const;
    void Delete(int i);
    void Clear();
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    friend class TMosselImageItem;
    void itemChanged(TMosselImageItem* item);
    void changed();
    TXPCustomImage* owner_;
    std::vector<std::unique_ptr<TMosselImageItem>> items_;
    int updating_ = 0;
};

class TXPCustomImage : public TQvGraphicControl {
    Q_OBJECT
    // Read by the UI probe, which sees painted controls only through their properties.
    Q_PROPERTY(QString Caption READ Caption)
public:
    explicit TXPCustomImage(QWidget* parent = nullptr);
    ~TXPCustomImage() override;

    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& img);
    TMosselImageItems& ImageList() { return *items_; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int i);

    const TMosselDrawSettings& Settings() const { return settings_; }
    void SetSettings(const TMosselDrawSettings& s);
    void SetCenter(bool v);
    void SetProportional(bool v);
    void SetStretch(bool v);
    void SetTile(bool v);
    void SetTransparent(bool v);
    void SetInvert(bool v);
    void SetGray(bool v);
    void SetStretchValueX(int v);  // clamped to 0..100
    void SetStretchValueY(int v);
    void SetTransparentColor(TColor c);
    int TransparentValue() const { return transparentValue_; }
    void SetTransparentValue(int v);  // 0..255
    int BrightValue() const { return brightValue_; }
    void SetBrightValue(int v);  // -255..255

    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);  // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    void SetCaptionOffset(int x, int y);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    TColor DisableFontColor() const { return disableFontColor_; }
    void SetDisableFontColor(TColor c);
    void SetOffset(int x, int y);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool IncrementalDisplay() const { return incrementalDisplay_; }
    void SetIncrementalDisplay(bool v) { incrementalDisplay_ = v; }
    QWidget* FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget* w) { focusControl_ = w; }
    // Called after the picture is drawn, with the work painter and the picture's rectangle.
    std::function<void(QPainter&, QRect&)> OnPaint;

    // Where a picture of w x h lands in a client of cw x ch.
    static QRect DestRect(int w, int h, int cw, int ch, const TMosselDrawSettings& s);
    // Whether the last paint drew over the whole client without transparency.
    bool Opaque() const { return opaque_; }
    QSize sizeHint() const override { return hint_; }

signals:
    void Click();
    void DblClick();
    void MouseDown(Qt::MouseButton button, QPoint pos);
    void MouseUp(Qt::MouseButton button, QPoint pos);
    void MouseMove(QPoint pos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Paints the control's face into a work image of the client's size.
    virtual void Painter(QPainter& p, int width, int height);
    // Hooks of the image button; the base versions do nothing.
    virtual void DoMouseEnter() {}
    virtual void DoMouseLeave() {}
    virtual void DoMouseDown(Qt::MouseButton, QPoint) {}
    virtual void DoMouseUp(Qt::MouseButton, QPoint) {}
    virtual void DoEnabledChanged(bool) {}
    void pictureChanged();
    void resizeTo(QSize s);

    // The creation size (or the picture's, with AutoSize) is what layouts are offered.
    QSize hint_{105, 105};

private:
    friend class TMosselImageItems;
    void applyEffects(QImage& work) const;
    QImage picture_, graphic_;
    std::unique_ptr<TMosselImageItems> items_;
    int imageIndex_ = -1;
    TMosselDrawSettings settings_;
    int transparentValue_ = 255, brightValue_ = 0;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    int captionX_ = 0, captionY_ = 0, offsetX_ = 0, offsetY_ = 0;
    TColor fontColor_ = kit::clWindowText;
    TColor disableFontColor_ = static_cast<TColor>(0xFF000011u);  // the system's grey text
    bool autoSize_ = false, incrementalDisplay_ = false, opaque_ = false, pressed_ = false;
    QPointer<QWidget> focusControl_;
};

class TMosselImage : public TXPCustomImage {
    Q_OBJECT
public:
    using TXPCustomImage::TXPCustomImage;
};

// A picture button: the image's own picture when normal, items 0..3 of its list for the
// disabled, hover, pressed and released states.
class TXPCustomImageButton : public TXPCustomImage {
    Q_OBJECT
public:
    explicit TXPCustomImageButton(QWidget* parent = nullptr);

    const QImage& PicNormal() const { return Picture(); }
    // A non-empty picture also sizes the button to it.
    void SetPicNormal(const QImage& img);
    TMosselImageItem* PicDisabled() { return ImageList().Items(0); }
    TMosselImageItem* PicMouseOver() { return ImageList().Items(1); }
    TMosselImageItem* PicMouseDown() { return ImageList().Items(2); }
    TMosselImageItem* PicMouseUp() { return ImageList().Items(3); }
    const QImage& Icon() const { return icon_; }
    void SetIcon(const QImage& img);
    void SetIconOffset(int x, int y);
    bool Downed() const { return downed_; }
    void SetDowned(bool v);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v) { groupIndex_ = v; }

protected:
    void Painter(QPainter& p, int width, int height) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void DoMouseDown(Qt::MouseButton b, QPoint pos) override;
    void DoMouseUp(Qt::MouseButton b, QPoint pos) override;
    void DoEnabledChanged(bool enabled) override;

private:
    bool latched() const { return downed_ && groupIndex_ != 0; }
    void unlatchOthers();
    void show(TMosselImageItem* item);
    QImage icon_;
    int iconX_ = 0, iconY_ = 0, groupIndex_ = 0;
    bool downed_ = false;
};

class TMosselImageButton : public TXPCustomImageButton {
    Q_OBJECT
public:
    using TXPCustomImageButton::TXPCustomImageButton;
};

}  // namespace qwt::launcher
