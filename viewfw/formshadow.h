#pragma once
// The soft shadow of a borderless dialog, drawn along the inside of the dialog's own edge. It is a
// child of the dialog that covers only that edge band, stays above the dialog's other children
// and lets every click through to them. It is never a window of its own: a separate shadow window
// needs a compositor to be translucent (without one it paints black), and a window manager stacks
// it and hands it clicks of its own.
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QPainter;

namespace qwt::viewfw {

class TFormShadow : public QWidget {
    Q_OBJECT
public:
    // Width of the band, in pixels, from the dialog's edge inwards.
    static constexpr int kBand = 4;

    explicit TFormShadow(QWidget* ownerDialog);
    ~TFormShadow() override;

    void SetActive(bool active);
    // The dialog the shadow edges; the shadow becomes its child.
    void SetForm(QWidget* form);
    void SetShadowColor(std::uint32_t color);  // 0x00BBGGRR

    bool Shown() const { return shown_; }
    QWidget* AttachedForm() const { return form_; }
    // Paints the band along the edges of an area of `size` from its top left corner; inside the
    // band nothing is painted.
    void PaintBand(QPainter& painter, QSize size) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<QWidget> form_;  // not owned: the form owns the shadow as its child
    bool shown_ = false;
    std::uint32_t shadowColor_ = 0;
};

}  // namespace qwt::viewfw
