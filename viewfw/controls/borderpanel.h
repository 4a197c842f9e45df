#pragma once
// A panel whose top border carries a triangular notch pointing up at the control it belongs to
// (the selected tab above it), with a horizontal scroll bar along its bottom edge that shows
// only when the owner gives it a range.
#include <QScrollBar>
#include <cstdint>

#include "viewfw/controls/vornpanel.h"

namespace qwt::kit {

enum class TSharpCornersSides : std::uint8_t { scsNone, scsLeft, scsRight };

class TQWTPanelBorderEx : public TVornCustomPanel {
    Q_OBJECT
public:
    explicit TQWTPanelBorderEx(QWidget* parent = nullptr);

    TSharpCornersSides SharpCornersSides() const { return sides_; }
    void SetSharpCornersSides(TSharpCornersSides s);
    int SharpCornersHeight() const { return height_; }
    void SetSharpCornersHeight(int h);
    int SharpCornersLen() const { return len_; }
    void SetSharpCornersLen(int l);
    // From the left edge (scsLeft) or from the right edge (scsRight) to the notch's tip.
    int SharpCornersOffset() const { return offset_; }
    void SetSharpCornersOffset(int o);
    TColor SharpCornersOutSideColor() const { return outside_; }
    void SetSharpCornersOutSideColor(TColor c);
    QScrollBar* HScrollBar() const { return hbar_; }
    // The x of the notch's tip.
    int NotchTipX() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeBar();

    TSharpCornersSides sides_ = TSharpCornersSides::scsRight;
    int height_ = 10, len_ = 26, offset_ = 86;
    TColor outside_ = clWhite;
    QScrollBar* hbar_;  // child, owned by Qt
};

}  // namespace qwt::kit
