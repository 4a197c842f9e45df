#pragma once
// A soft 16-pixel shadow around a borderless dialog: a frameless, translucent tool window that
// never takes the focus or the mouse, sits behind the dialog and is 32 pixels wider and higher.
// It follows the dialog through an event filter (the dialog's window procedure hook), rebuilds
// its picture when the size changes and hides itself when the dialog goes away.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qwt::viewfw {

class TFormShadow : public QWidget {
    Q_OBJECT
public:
    explicit TFormShadow(QWidget* ownerDialog);
    ~TFormShadow() override;

    void SetActive(bool active);
    void SetForm(QWidget* form);
    void SetOffset(int offset);
    void SetShadowColor(std::uint32_t color);  // 0x00BBGGRR
    void SetBlurPasses(int passes) { blurPasses_ = passes; }
    void SetOwnerWindow(QWidget* owner);

    // The timer jobs, callable directly (the timers only schedule them).
    void ActivateTick();
    void RefreshTick();
    void Watchdog();

    bool Shown() const { return shown_; }
    bool Tracking() const { return tracking_; }
    QWidget* AttachedForm() const { return form_; }
    const QImage& ShadowBitmap() const { return shadow_; }

    // The picture for a form of W x H: corners and bands taken from the blurred template.
    void BuildRectShadow(int w, int h);
    static void Blur(QImage& image, int passes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showBehindForm(bool show);
    void place();
    void startRefreshTimer();
    void composeFormImage();
    void buildTemplate();

    QPointer<QWidget> form_;  // not owned: the dialog owns the shadow
    bool shown_ = false;
    bool requested_ = false;
    bool tracking_ = false;
    bool dirty_ = true;
    int offset_ = 0;
    std::uint32_t shadowColor_ = 0;
    int blurPasses_ = 2;
    int builtWidth_ = 0, builtHeight_ = 0;
    QImage template_;  // 135 x 135, built on first use
    QImage shadow_;    // (W + 32) x (H + 32), premultiplied alpha
    QTimer timer_;
    enum class Job { Activate, Refresh, Watchdog } job_ = Job::Activate;
};

}  // namespace qwt::viewfw
