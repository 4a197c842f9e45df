#pragma once
// A scroll bar drawn by the program itself, without a native control: two arrow buttons, a track
// with a thumb, auto-repeat while a button or the track is held, thumb dragging, an optional
// owner-draw hook for every part, and change signals. Panels link one per direction to scroll
// their children.
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "viewfw/controls/flatscrollbar.h"

namespace qwt::kit {

enum TScrollCode : std::uint8_t { scLarge, scSmall, scTrackMove, scCustom };
enum TScrollMode : std::uint8_t { smAdd, smDec };
enum TDrawScrollBar : std::uint8_t { dsBackground, dsLeftBtn, dsRightBtn, dsTrack, dsSpace, dsSpaceLeft, dsSpaceRight };
enum TButtonState : std::uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

class TVornScrollBarView : public QWidget {
    Q_OBJECT
public:
    using DrawHandler = std::function<void(QPainter& canvas, TScrollBarKind kind, TDrawScrollBar part,
                                           const QRect& rect, TButtonState state, bool mouseIn)>;
    // The zones of the bar as the hit test names them.
    enum Zone { ZoneNone, ZoneFirstButton, ZoneSecondButton, ZoneThumb, ZoneSpaceBefore, ZoneSpaceAfter };

    explicit TVornScrollBarView(QWidget* parent = nullptr);
    ~TVornScrollBarView() override;

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind k);
    int Min() const { return min_; }
    void SetMin(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    int Position() const { return position_; }
    void SetPosition(int v);
    int PageSize() const { return pageSize_; }
    void SetPageSize(int v);
    int SmallChange() const { return smallChange_; }
    void SetSmallChange(int v) { smallChange_ = std::clamp(v, 1, 32767); }
    int LargeChange() const { return largeChange_; }
    void SetLargeChange(int v) { largeChange_ = std::clamp(v, 1, 32767); }
    int BarBtnSize() const { return barBtnSize_; }
    void SetBarBtnSize(int v);
    int WaitInterval() const { return waitInterval_; }
    void SetWaitInterval(int ms) { waitInterval_ = ms; }
    bool AutoHide() const { return autoHide_; }
    void SetAutoHide(bool v);
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool v);
    bool Both() const { return both_; }
    void SetBoth(bool v) { both_ = v; }
    void SetOnDrawControl(DrawHandler h) { onDraw_ = std::move(h); }

    // Sets the four values at once without signals: the position is kept within Min..Max, or
    // within Min..Max - PageSize + 1 when a page size is given.
    void SetParams(int aMin, int aMax, int aPosition, int aPageSize);

    // The geometry, recomputed from the current size and values.
    QRect FirstButtonRect() const { return first_; }
    QRect SecondButtonRect() const { return second_; }
    QRect ThumbRect() const { return thumb_; }
    QRect SpaceBeforeRect() const { return before_; }
    QRect SpaceAfterRect() const { return after_; }
    bool ThumbShown() const { return thumbShown_; }
    Zone HitTest(const QPoint& pt) const;
    void Recalc();

signals:
    void scrolled(bool startChange, TScrollCode code, TScrollMode mode, int changeValue);
    void changed();
    void lastChange();
    void enabledChanged();
    void mouseEntered();
    void mouseLeft();

protected:
    virtual void DrawPart(QPainter& p, TDrawScrollBar part, const QRect& rect, TButtonState state);
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int Length() const { return kind_ == TScrollBarKind::sbVertical ? height() : width(); }
    int Along(const QPoint& p) const { return kind_ == TScrollBarKind::sbVertical ? p.y() : p.x(); }
    QRect Span(int from, int to) const;  // a rectangle along the bar from..to across its thickness
    int Range() const;
    void Step(TScrollCode code, TScrollMode mode);
    void StartRepeat(TScrollCode code, TScrollMode mode);
    void StopTimer();
    void TimerTick();
    void DragTo(int p);
    void UpdateEnabled();
    TButtonState StateOf(Zone part) const;

    TScrollBarKind kind_ = TScrollBarKind::sbVertical;
    int min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
    int smallChange_ = 1, largeChange_ = 8, barBtnSize_ = 16, waitInterval_ = 500;
    bool autoHide_ = false, ownerDraw_ = false, both_ = false;
    DrawHandler onDraw_;

    QRect first_, second_, thumb_, before_, after_, space_;
    bool thumbShown_ = false;
    int thumbLength_ = 0;
    Zone pressed_ = ZoneNone, hot_ = ZoneNone;
    TScrollCode repeatCode_ = scSmall;
    TScrollMode repeatMode_ = smAdd;
    bool startChange_ = false, mouseIn_ = false, dragging_ = false;
    QPoint lastMouse_;
    int dragStartMouse_ = 0, dragStartThumb_ = 0;
    class QTimer* timer_ = nullptr;  // owned (a child); made on the first repeat
    bool fastRepeat_ = false;
};

}  // namespace qwt::kit
