#pragma once
// A control base with outer spacing per control (Margins), inner spacing per container (Padding)
// and an alignment of the children that honours both when AlignWithMargins is set; bounds can be
// changed inside a nested update and are applied once at its end; unaligned children follow
// their anchors when the container is resized.
//
// Children give their alignment and anchors as the kit does (ControlAlign, ControlAnchors); a
// child's outer bounds are its geometry widened by its margins when it is a TVornCustomControl.
#include <QRect>
#include <QWidget>
#include <functional>

#include "viewfw/controls/vorncontrols.h"

namespace qwt::kit {

class TVornCustomControl;

class TVornMargins {
public:
    explicit TVornMargins(TVornCustomControl* owner = nullptr) : owner_(owner) {}
    virtual ~TVornMargins() = default;
    TVornMargins(const TVornMargins&) = delete;
    TVornMargins& operator=(const TVornMargins&) = delete;

    int Left() const { return v_[0]; }
    int Top() const { return v_[1]; }
    int Right() const { return v_[2]; }
    int Bottom() const { return v_[3]; }
    // Index 0 left, 1 top, 2 right, 3 bottom; a change calls OnChange.
    void SetMargin(int index, int value);
    void SetAll(int value);
    // Copies the four values and announces the change.
    void Assign(const TVornMargins& from);
    std::function<void()> OnChange;

    // The owner's outer bounds (0 left, 1 top, 2 width, 3 height): widened by the margins while it
    // has a parent; 0 without an owner.
    int GetControlBound(int index) const;
    // Places the owner so that its outer bounds are the given ones; with `aligning` the owner
    // knows it is being placed by its parent's alignment.
    void SetControlBounds(int left, int top, int width, int height, bool aligning);
    void SetControlBoundsRect(const QRect& r, bool aligning) { SetControlBounds(r.left(), r.top(), r.width(), r.height(), aligning); }

protected:
    virtual void Change() {
        if (OnChange) OnChange();
    }

private:
    TVornCustomControl* owner_;  // not owned
    int v_[4] = {0, 0, 0, 0};
};

class TVornPadding : public TVornMargins {
public:
    using TVornMargins::TVornMargins;
};

class TVornCustomControl : public QWidget {
    Q_OBJECT
public:
    explicit TVornCustomControl(QWidget* parent = nullptr);
    ~TVornCustomControl() override;

    bool AlignWithMargins() const { return alignWithMargins_; }
    void SetAlignWithMargins(bool v);
    TVornMargins& Margins() { return *margins_; }
    const TVornMargins& Margins() const { return *margins_; }
    void SetMargins(const TVornMargins& m) { margins_->Assign(m); }
    TVornPadding& Padding() { return *padding_; }
    const TVornPadding& Padding() const { return *padding_; }
    void SetPadding(const TVornPadding& p) { padding_->Assign(p); }
    // The control's own alignment among its siblings (as ControlAlign reads it).
    TAlign Align() const { return ControlAlign(this); }
    void SetAlign(TAlign a);
    TAnchors Anchors() const { return ControlAnchors(this); }
    void SetAnchors(TAnchors a);

    // Deferred bounds: inside an update they read and write the pending values.
    int GetLeft() const { return depth_ > 0 ? pending_.left() : x(); }
    int GetTop() const { return depth_ > 0 ? pending_.top() : y(); }
    int GetWidth() const { return depth_ > 0 ? pending_.width() : width(); }
    int GetHeight() const { return depth_ > 0 ? pending_.height() : height(); }
    void SetLeft(int v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
    void SetTop(int v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
    void SetWidth(int v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
    void SetHeight(int v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }
    void BeginUpdateBounds();
    // Applies the pending bounds when the outermost update ends; nothing at depth 0.
    void EndUpdateBounds();
    int BoundsUpdateDepth() const { return depth_; }
    void SetBounds(int left, int top, int width, int height);
    bool MarginAligning() const { return marginAligning_; }

    // The client rectangle less the padding.
    QRect AdjustClientRect(QRect r) const;
    // Places the children by their alignment and anchors; containers with their own rules
    // (frames, scrolling, cells) replace it.
    virtual void AlignControls();
    // The smallest rectangle holding the outer bounds of the visible children.
    QRect GetControlExtents() const;
    // Moves every child by (dx, dy) without realigning.
    void OffsetControls(int dx, int dy);
    void UpdateAnchorRules() { anchorSnapshot_ = Anchors(); }

    // Size limits in pixels, 0 for none. The container's own limits (its minimum and maximum
    // size) narrowed so that resizing it squeezes no child below its minimum nor stretches one
    // past its maximum: client-aligned and spanning children bound it, the widths (heights) of
    // the children stacked beside them add to it.
    virtual void CalcConstraints(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) const;
    // CalcConstraints, then OnConstrainedResize; SetBounds keeps the size inside the result.
    void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) const;
    // A child's or the container's last word on its limits.
    std::function<void(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)> OnConstrainedResize;
    // A layout that holds the container gives it at least what its children need.
    QSize minimumSizeHint() const override;

    // The custom alignment of alCustom children: whether `child` goes before `entry` in the
    // order of placement, and where it goes (it starts at its own outer top-left and size; the
    // hook may change them and the rectangle left to the other children).
    std::function<bool(QWidget* child, QWidget* entry)> OnAlignInsertBefore;
    std::function<void(QWidget* child, QRect& bounds, QRect& remaining)> OnAlignPosition;

protected:
    virtual bool CustomAlignInsertBefore(QWidget* child, QWidget* entry) {
        return OnAlignInsertBefore ? OnAlignInsertBefore(child, entry) : false;
    }
    virtual void CustomAlignPosition(QWidget* child, QRect& bounds, QRect& remaining) {
        if (OnAlignPosition) OnAlignPosition(child, bounds, remaining);
    }
    // The area the children live in before the padding comes off (the whole control here;
    // framed panels leave out their frame).
    virtual QRect ChildArea() const { return rect(); }

    // The base's alignment inside the given rectangle (the padding comes off it when aligning
    // with margins).
    void AlignControlsIn(const QRect& area);
    // Places one child with the given alignment inside rect (which shrinks by what it takes), as
    // the alignment does; parentSize is what its anchors are measured against.
    void ArrangeControl(QWidget* child, QSize parentSize, QRect& rect, TAlign a) {
        arrange(child, parentSize, rect, a, alignWithMargins_);
    }
    void resizeEvent(QResizeEvent* e) override;
    void childEvent(QChildEvent* e) override;
    bool event(QEvent* e) override;

private:
    friend class TVornMargins;
    void requestParentAlign();
    void arrange(QWidget* child, QSize parentSize, QRect& rect, TAlign a, bool withMargins);
    static QRect outerBounds(const QWidget* child, bool withMargins);
    static void place(QWidget* child, const QRect& outer, bool withMargins);

    bool alignWithMargins_ = false;
    TVornMargins* margins_;
    TVornPadding* padding_;
    TAnchors anchorSnapshot_;
    bool marginAligning_ = false;
    QSize lastClientSize_;
    int depth_ = 0;
    QRect pending_;
    int aligning_ = 0;
};

}  // namespace qwt::kit
