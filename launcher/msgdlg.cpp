#include "launcher/msgdlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "launcher/controls/qvcontrols.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/imagebuttons/imagebuttons.h"

namespace qwt::launcher {

namespace {

constexpr kit::TColor kMsgFrameColor = 0x8E8E8E;
constexpr kit::TColor kMsgButtonRowColor = 0xF7F3F0;
constexpr kit::TColor kMsgButtonColor = 0xCA8B42;
constexpr kit::TColor kMsgButtonHotColor = 0xB9610E;
constexpr int kMsgFormWidth = 300;
constexpr int kMsgButtonWidth = 67, kMsgDetailsWidth = 80, kMsgButtonHeight = 30;

const QString kMsgShowDetails = QStringLiteral("显示详细信息");
const QString kMsgHideDetails = QStringLiteral("隐藏详细信息");

struct MsgKindRow {
    const char* title;
    // Captions of the left, centre and right buttons; empty ones stay hidden.
    const char* captions[3];
};
// Kinds 0..2 have one button on the right; whatever it records, they answer 1.
const MsgKindRow kMsgKinds[6] = {
    {"提示信息", {"", "", "确定(&O)"}}, {"错误信息", {"", "", "确定(&O)"}},
    {"警告信息", {"", "", "确定(&O)"}}, {"确认信息", {"确定(&O)", "", "取消"}},
    {"确认信息", {"是(&Y)", "否(&N)", "取消"}}, {"确认信息", {"是(&Y)", "", "否(&N)"}},
};

void MsgPaintBackground(QWidget* w, kit::TColor c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kit::ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

TModalSpeedButton* MakeMsgButton(QWidget* parent) {
    auto* b = new TModalSpeedButton(parent);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->SetStyle(kit::TQWTSpeedButtonStyle::bsNormal);
    b->SetColor(kMsgButtonColor);
    b->SetHotTrackColor(kMsgButtonHotColor);
    b->SetColorWhenDown(kMsgButtonHotColor);
    b->SetHasBorder(false);
    b->SetFontColor(kit::clWhite);
    kit::SetDefaultFont(b);
    b->setCursor(Qt::PointingHandCursor);
    b->hide();
    return b;
}

// The design's width, or wider where the caption needs it in the button's font (its "&" marks
// the accelerator and is not drawn).
void FitMsgButton(TModalSpeedButton* b, int width) {
    QString shown = b->Caption();
    if (const int amp = shown.indexOf(QLatin1Char('&')); amp >= 0) shown.remove(amp, 1);
    const int needed = QFontMetrics(b->font()).horizontalAdvance(shown) + 12;
    b->setMinimumSize(std::max(width, needed), kMsgButtonHeight);
    b->setMaximumSize(b->minimumSize());
}

// The title bar: its picture stretched over it, the title and the close image on it.
class TMsgTitleBar : public QWidget {
public:
    explicit TMsgTitleBar(QWidget* parent) : QWidget(parent), picture_(QStringLiteral(":/launcher/msg_title.png")) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
};

// One frame of a strip of square pictures (each as high as the strip).
QPixmap MsgStripFrame(const QString& path, int index) {
    const QPixmap strip(path);
    const int side = strip.height();
    return strip.copy(index * side, 0, side, side);
}

}  // namespace

Tfrm_MsgDlg::Tfrm_MsgDlg(int kind, const QString& text, const QString& details, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), kind_(kind < 0 || kind > 5 ? 0 : kind) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    MsgPaintBackground(this, kMsgFrameColor);
    resize(kMsgFormWidth, kTitleHeight + kRowHeight + kButtonRowHeight + 2);

    body_ = new QWidget(this);
    MsgPaintBackground(body_, kit::clWhite);
    kit::SetDefaultFont(body_);

    titlePicture_ = new TMsgTitleBar(body_);
    titlePicture_->setObjectName(QStringLiteral("titleBar"));
    titlePicture_->setFixedHeight(kTitleHeight);
    title_ = new QLabel(titlePicture_);
    title_->setObjectName(QStringLiteral("title"));
    QPalette white = title_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(white);
    close_ = new kit::TPNGImageButton(titlePicture_);
    close_->setObjectName(QStringLiteral("closeImage"));
    close_->SetPngImg(MsgStripFrame(QStringLiteral(":/launcher/msg_close.png"), 0).toImage());
    close_->SetPngOver(MsgStripFrame(QStringLiteral(":/launcher/msg_close.png"), 1).toImage());
    close_->setFixedSize(16, 16);  // the close picture's size
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &kit::TPNGImageButton::Click, this, &QDialog::reject);
    titlePicture_->installEventFilter(this);
    title_->installEventFilter(this);

    row_ = new QWidget(body_);
    row_->setObjectName(QStringLiteral("messageRow"));
    icon_ = new QLabel(row_);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setPixmap(MsgStripFrame(QStringLiteral(":/launcher/msg_icons.png"), kind_ <= 2 ? kind_ : 3));
    icon_->setFixedSize(48, 48);  // the icon picture's size
    message_ = new QLabel(row_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(false);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->installEventFilter(this);
    // The icon 10 from the left and 16 from the top; the message at kMessageLeft, its top set by
    // layoutMessage so that a short message sits in the middle of the row.
    auto* rowLine = new QHBoxLayout(row_);
    rowLine->setContentsMargins(10, 0, 0, 0);
    rowLine->setSpacing(0);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 16, 0, 0);
    iconColumn->addWidget(icon_);
    iconColumn->addStretch();
    rowLine->addLayout(iconColumn);
    rowLine->addSpacing(kMessageLeft - 10 - 48);
    messageColumn_ = new QVBoxLayout;
    messageColumn_->setContentsMargins(0, 0, 0, 0);
    messageColumn_->addWidget(message_);
    messageColumn_->addStretch();
    rowLine->addLayout(messageColumn_);
    rowLine->addStretch();

    detailsPane_ = new QWidget(body_);
    detailsPane_->setObjectName(QStringLiteral("detailsPane"));
    auto* caption = new QLabel(QStringLiteral(" 详细信息"), detailsPane_);
    caption->setObjectName(QStringLiteral("detailsCaption"));
    caption->setMinimumHeight(22);
    detailsText_ = new QTextEdit(detailsPane_);
    detailsText_->setObjectName(QStringLiteral("detailsText"));
    detailsText_->setReadOnly(true);
    auto* detailsColumn = new QVBoxLayout(detailsPane_);
    detailsColumn->setContentsMargins(10, 0, 10, 6);
    detailsColumn->setSpacing(2);
    detailsColumn->addWidget(caption);
    detailsColumn->addWidget(detailsText_, 1);
    detailsPane_->setFixedHeight(kDetailsHeight);
    detailsPane_->hide();

    buttonRow_ = new QWidget(body_);
    buttonRow_->setObjectName(QStringLiteral("buttonRow"));
    MsgPaintBackground(buttonRow_, kMsgButtonRowColor);
    buttonRow_->setFixedHeight(kButtonRowHeight);
    // From the right: the rightmost visible button 16 pixels from the box's edge (the row lies
    // inside the 1-pixel frame), 8 between buttons, the details switch 8 before the leftmost one
    // (a hidden button takes no room).
    auto* buttonLine = new QHBoxLayout(buttonRow_);
    buttonLine->setContentsMargins(0, 0, 16 - 2, 0);
    buttonLine->setSpacing(8);
    buttonLine->addStretch();
    detailsButton_ = MakeMsgButton(buttonRow_);
    detailsButton_->setObjectName(QStringLiteral("detailsButton"));
    detailsButton_->SetCaption(kMsgShowDetails);
    connect(detailsButton_, &kit::TQWTSpeedButton::clicked, this, &Tfrm_MsgDlg::toggleDetails);
    buttonLine->addWidget(detailsButton_, 0, Qt::AlignVCenter);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = MakeMsgButton(buttonRow_);
        buttons_[i]->setObjectName(QStringLiteral("answer%1").arg(i + 1));
        const int number = static_cast<int>(i) + 1;
        connect(buttons_[i], &kit::TQWTSpeedButton::clicked, this, [this, number] { press(number); });
        buttonLine->addWidget(buttons_[i], 0, Qt::AlignVCenter);
    }
    for (TModalSpeedButton* b : {buttons_[0], buttons_[1], buttons_[2], detailsButton_}) b->installEventFilter(this);

    // The title bar with its text and close image, then the rows; the box sets its own size.
    auto* titleLine = new QHBoxLayout(titlePicture_);
    titleLine->setContentsMargins(10, 0, 10, 0);
    titleLine->setSpacing(0);
    titleLine->addWidget(title_, 1);
    titleLine->addSpacing(24);
    titleLine->addWidget(close_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titlePicture_);
    column->addWidget(row_);
    column->addWidget(detailsPane_);
    column->addWidget(buttonRow_);
    column->addStretch();
    auto* frame = new QVBoxLayout(this);
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(body_);

    QString shown = text + QStringLiteral("  ");
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message_->setText(shown);
    if (!details.trimmed().isEmpty()) {
        detailsText_->setPlainText(details);
        hasDetails_ = true;
    }
    const MsgKindRow& k = kMsgKinds[kind_];
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const QString c = QString::fromUtf8(k.captions[i]);
        buttons_[i]->SetCaption(c);
        buttons_[i]->setVisible(!c.isEmpty());
    }
    title_->setText(QString::fromUtf8(k.title));
    setWindowTitle(title_->text());
    detailsButton_->setVisible(hasDetails_);
    fitButtons();
    layoutMessage();
    arrange();
    for (TModalSpeedButton* b : buttons_)
        if (!b->isHidden()) {
            b->setFocus(Qt::OtherFocusReason);
            break;
        }
    if (const QScreen* scr = QGuiApplication::primaryScreen()) move(scr->availableGeometry().center() - rect().center());
}

void Tfrm_MsgDlg::fitButtons() {
    for (TModalSpeedButton* b : buttons_) FitMsgButton(b, kMsgButtonWidth);
    FitMsgButton(detailsButton_, kMsgDetailsWidth);
}

// The width of the box follows the message up to 500 pixels; beyond that the message wraps and
// its row grows. A message of several lines is as wide as its widest line. The box is never
// narrower than its title and buttons need.
void Tfrm_MsgDlg::layoutMessage() {
    const QFontMetrics fm(message_->font());
    const int L = kMessageLeft;
    const int wrapWidth = 480 - L;
    const QStringList lines = message_->text().split(QLatin1Char('\n'));
    int W = 0, wrappedLines = 0;
    for (const QString& line : lines) {
        const int w = fm.horizontalAdvance(line);
        W = std::max(W, w);
        wrappedLines += std::max(1, static_cast<int>(std::ceil(static_cast<double>(w) / wrapWidth)));
    }
    const int lineHeight = fm.height();
    const int top = std::max(0, (kRowHeight - lineHeight) / 2);
    int formWidth = kMsgFormWidth;
    QSize messageSize;
    if (W > wrapWidth) {
        formWidth = 500;
        message_->setWordWrap(true);
        // Lines break between characters, not at the exact width: never lower than the wrapped
        // text needs.
        messageSize = QSize(wrapWidth, std::max(wrappedLines * lineHeight, message_->heightForWidth(wrapWidth)));
    } else {
        if (W > 280 - L) formWidth = W + L + 20;
        message_->setWordWrap(false);
        messageSize = QSize(W, static_cast<int>(lines.size()) * lineHeight);
    }
    message_->setMinimumSize(messageSize);
    message_->setMaximumSize(messageSize);
    messageColumn_->setContentsMargins(0, top, 0, 0);
    const int bottom = top + messageSize.height();
    rowHeight_ = bottom + 10 > kRowHeight ? bottom + 10 : kRowHeight;
    row_->setFixedHeight(rowHeight_);
    int buttonsWidth = 16;
    for (TModalSpeedButton* b : {buttons_[0], buttons_[1], buttons_[2], detailsButton_})
        if (!b->isHidden()) buttonsWidth += b->minimumWidth() + 8;
    const int titleWidth = 10 + QFontMetrics(title_->font()).horizontalAdvance(title_->text()) + 24 + 16 + 10;
    formWidth = std::max({formWidth, buttonsWidth + 2, titleWidth + 2});
    resize(formWidth, height());
}

void Tfrm_MsgDlg::arrange() {
    const int details = detailsShown_ ? kDetailsHeight : 0;
    detailsPane_->setVisible(detailsShown_);
    resize(width(), kTitleHeight + rowHeight_ + details + kButtonRowHeight + 2);
    // A box that is not shown yet still answers for where its parts are: its layouts are laid
    // out now, the outer ones first, rather than when it shows.
    for (QWidget* w : {static_cast<QWidget*>(this), body_, titlePicture_, row_, detailsPane_, buttonRow_}) {
        w->layout()->activate();
        w->layout()->setGeometry(w->rect());
    }
}

void Tfrm_MsgDlg::toggleDetails() {
    detailsShown_ = !detailsShown_;
    detailsButton_->SetCaption(detailsShown_ ? kMsgHideDetails : kMsgShowDetails);
    fitButtons();
    const QPoint centre = geometry().center();
    layoutMessage();
    arrange();
    move(centre - rect().center());
}

void Tfrm_MsgDlg::press(int number) {
    pressed_ = number;
    accept();
}

int Tfrm_MsgDlg::Answer() const {
    if (result() != QDialog::Accepted || pressed_ == 0) return 3;
    return kind_ <= 2 ? 1 : pressed_;
}

QString Tfrm_MsgDlg::TitleText() const { return title_->text(); }

bool Tfrm_MsgDlg::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FontChange && watched != titlePicture_ && watched != title_) {
        // A larger font takes more room: the box measures its message and buttons again.
        fitButtons();
        layoutMessage();
        arrange();
        return QDialog::eventFilter(watched, e);
    }
    if (watched != titlePicture_ && watched != title_) return QDialog::eventFilter(watched, e);
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton && !isMaximized()) {
                drag_.Begin(me->globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (drag_.Follow(static_cast<QMouseEvent*>(e)->globalPosition().toPoint())) return true;
            break;
        case QEvent::MouseButtonRelease: drag_.End(); break;
        default: break;
    }
    return QDialog::eventFilter(watched, e);
}

// A window manager stacks a new window where it likes, and without one the keyboard goes to the
// window under the mouse: the box puts itself on top and takes the keyboard.
void Tfrm_MsgDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    raise();
    activateWindow();
}

int ShowMsgDlg(int kind, const QString& text, const QString& details, QWidget* owner) {
    // A parentless box would be one more top-level window that the running modal dialog blocks.
    if (!owner) owner = QApplication::activeModalWidget();
    QPointer<QWidget> window = owner ? owner->window() : nullptr;
    Tfrm_MsgDlg box(kind, text, details, window);
    box.exec();
    // The keyboard goes back to the dialog (without a window manager it would go to the desktop).
    if (window && window->isVisible()) window->activateWindow();
    return box.Answer();
}

// ---- wait hint

namespace {
QPointer<TfrmMsgHint> gMsgWaitHint;
}

TfrmMsgHint::TfrmMsgHint()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(150 / 255.0);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(12);
    setFont(f);
}

void TfrmMsgHint::SetText(const QString& text) {
    text_ = text;
    const QFontMetrics fm(font());
    resize(fm.horizontalAdvance(text) + 50, fm.height() + 35);
    if (isVisible()) update();
}

QRect TfrmMsgHint::TextRect() const {
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(text_), th = fm.height();
    return QRect((width() - tw) / 2, (height() - th) / 2 - 1, tw, th);
}

void TfrmMsgHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kit::ToQColor(0x4D4D4D));
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(2, 2, width() - 6, height() - 6), 3.5, 3.5);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(TextRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

// Should the window manager still hand the hint the focus, it goes straight back.
bool TfrmMsgHint::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && previous_ && previous_ != this) previous_->activateWindow();
    return QWidget::event(e);
}

void ShowWaitHint(const QString& text) {
    if (!gMsgWaitHint) gMsgWaitHint = new TfrmMsgHint();
    TfrmMsgHint* hint = gMsgWaitHint;
    hint->SetText(text);
    if (hint->isVisible()) return;
    hint->previous_ = QApplication::activeWindow();
    if (const QScreen* scr = QGuiApplication::primaryScreen()) hint->move(scr->availableGeometry().center() - hint->rect().center());
    hint->show();
}

void CloseWaitHint() { delete gMsgWaitHint.data(); }

TfrmMsgHint* CurrentWaitHint() { return gMsgWaitHint; }

}  // namespace qwt::launcher
