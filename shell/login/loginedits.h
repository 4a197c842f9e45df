#pragma once
// What every login and company set-up window shares: the placeholder and masking rule of their
// edits, the frame picture under each edit (normal, focused, error, disabled) and the captcha
// picture loader.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <string>

class QMouseEvent;

namespace qwt::shell::login {

// Colours of the placeholder look and of typed text (0xBBGGRR values of the platform).
inline constexpr unsigned kPlaceholderColor = 10066329;
inline constexpr unsigned kTextColor = 3355443;

// The placeholder and masking rule. When the trimmed text equals `match` (ignoring case) and is
// not already `replacement`, the text becomes `replacement` (placeholder colour when something
// was put in, text colour when emptied). With `useFont`: plain echo when `mask` is off or the
// text is the placeholder, otherwise password echo. The edit's textChanged signal is blocked
// while the rule runs. `placeholderColor` overrides the colour of the placeholder look.
void ApplyPlaceholder(QLineEdit* edit, const QString& replacement, bool mask, const QString& placeholder,
                      bool useFont, const QString& match, unsigned placeholderColor = kPlaceholderColor);
// Entering: the placeholder is cleared. Leaving: an empty edit gets its placeholder back.
void PlaceholderOnEnter(QLineEdit* edit, const QString& placeholder, bool mask, bool useFont,
                        unsigned placeholderColor = kPlaceholderColor);
void PlaceholderOnExit(QLineEdit* edit, const QString& placeholder, bool mask, bool useFont,
                       unsigned placeholderColor = kPlaceholderColor);
void UsePlainFont(QLineEdit* edit);
void UseMaskFont(QLineEdit* edit);
// The trimmed text, empty when it is the placeholder.
QString TypedText(const QLineEdit* edit, const QString& placeholder);
bool IsMasked(const QLineEdit* edit);
// Empties a password edit after use: its text is overwritten before it is dropped, and a
// clipboard that holds that text is cleared too.
void WipePasswordEdit(QLineEdit* edit);
// A platform colour value (red in the lowest byte) as a Qt colour name "#RRGGBB".
QString ColorName(unsigned bgr);
// A left-button release over an enabled widget: a click on a label or picture that is no button.
bool IsClickRelease(const QWidget* widget, const QMouseEvent* e);

// The small icon button at the right end of a password edit (the eye, which is checkable and
// checked while the password shows, and the keyboard): no focus, the glyph as its text; the
// frame's layout places it.
QToolButton* EditIconButton(QWidget* parent, const char* objectName, const QString& glyph, bool checkable);

// The frame under an edit; index 0 normal, 1 focused, 2 error, 3 disabled.
class TEditFrame : public QWidget {
    Q_OBJECT
public:
    explicit TEditFrame(QWidget* parent = nullptr);
    int ImageIndex() const { return index_; }
    void SetImageIndex(int index);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int index_ = 0;
};

// Lays an edit into its frame (5 above and below, 10 at the left, right at the right, 30 high) and
// hands back the frame's row for the icons that follow the edit.
QHBoxLayout* FrameEditRow(TEditFrame* frame, QWidget* edit, int right = 10);

// The window grows whenever its content needs more room than it has: a larger font, or a text
// wrapped at its design width into more lines (a window's minimum size does not count wrapped
// lines). It never shrinks the window.
void GrowWithContent(QWidget* window);
// A column of rows in `area` that takes the design's room at the least and more where its
// content needs it (a minimum size set on the area itself would hide what the content needs).
QVBoxLayout* RoomyColumn(QWidget* area, QSize room);

// Loads the captcha picture file into the label. True when the file exists and loaded; otherwise
// the label shows the error picture (a grey 110 x 39 box with "获取失败") and false.
bool LoadCaptchaPicture(QLabel* picture, const std::string& file);
// The stand-in for a captcha whose download failed.
QPixmap CaptchaErrorPicture();

}  // namespace qwt::shell::login
