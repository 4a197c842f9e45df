#include "launcher/msgdlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextEdit>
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

TModalSpeedButton* MakeMsgButton(QWidget* parent, int width) {
    auto* b = new TModalSpeedButton(parent);
    b->resize(width, kMsgButtonHeight);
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

    titlePicture_ = new QLabel(body_);
    titlePicture_->setPixmap(QPixmap(QStringLiteral(":/launcher/msg_title.png")));
    titlePicture_->setScaledContents(true);
    title_ = new QLabel(body_);
    QPalette white = title_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(white);
    close_ = new kit::TPNGImageButton(body_);
    close_->SetPngImg(MsgStripFrame(QStringLiteral(":/launcher/msg_close.png"), 0).toImage());
    close_->SetPngOver(MsgStripFrame(QStringLiteral(":/launcher/msg_close.png"), 1).toImage());
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &kit::TPNGImageButton::Click, this, &QDialog::reject);
    titlePicture_->installEventFilter(this);
    title_->installEventFilter(this);

    row_ = new QWidget(body_);
    icon_ = new QLabel(row_);
    icon_->setGeometry(10, 16, 48, 48);
    icon_->setPixmap(MsgStripFrame(QStringLiteral(":/launcher/msg_icons.png"), kind_ <= 2 ? kind_ : 3));
    message_ = new QLabel(row_);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(false);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    detailsPane_ = new QWidget(body_);
    auto* caption = new QLabel(QStringLiteral(" 详细信息"), detailsPane_);
    caption->setGeometry(0, 0, 10, 22);
    caption->setObjectName(QStringLiteral("detailsCaption"));
    detailsText_ = new QTextEdit(detailsPane_);
    detailsText_->setReadOnly(true);
    detailsPane_->hide();

    buttonRow_ = new QWidget(body_);
    MsgPaintBackground(buttonRow_, kMsgButtonRowColor);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = MakeMsgButton(buttonRow_, kMsgButtonWidth);
        const int number = static_cast<int>(i) + 1;
        connect(buttons_[i], &kit::TQWTSpeedButton::clicked, this, [this, number] { press(number); });
    }
    detailsButton_ = MakeMsgButton(buttonRow_, kMsgDetailsWidth);
    detailsButton_->SetCaption(kMsgShowDetails);
    connect(detailsButton_, &kit::TQWTSpeedButton::clicked, this, &Tfrm_MsgDlg::toggleDetails);

    QString shown = text + QStringLiteral("  ");
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message_->setText(shown);
    if (!details.trimmed().isEmpty()) {
        detailsText_->setPlainText(details);
        hasDetails_ = true;
    }
    layoutMessage();
    const MsgKindRow& k = kMsgKinds[kind_];
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const QString c = QString::fromUtf8(k.captions[i]);
        buttons_[i]->SetCaption(c);
        buttons_[i]->setVisible(!c.isEmpty());
    }
    title_->setText(QString::fromUtf8(k.title));
    setWindowTitle(title_->text());
    detailsButton_->setVisible(hasDetails_);
    arrange();
    for (TModalSpeedButton* b : buttons_)
        if (!b->isHidden()) {
            b->setFocus(Qt::OtherFocusReason);
            break;
        }
    if (const QScreen* scr = QGuiApplication::primaryScreen()) move(scr->availableGeometry().center() - rect().center());
}

// The width of the box follows the message up to 500 pixels; beyond that the message wraps and
// its row grows. A message of several lines is as wide as its widest line.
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
    const int top = (kRowHeight - lineHeight) / 2;
    int formWidth = kMsgFormWidth;
    if (W > wrapWidth) {
        formWidth = 500;
        message_->setWordWrap(true);
        message_->setGeometry(L, top, wrapWidth, wrappedLines * lineHeight);
    } else {
        if (W > 280 - L) formWidth = W + L + 20;
        message_->setGeometry(L, top, W, static_cast<int>(lines.size()) * lineHeight);
    }
    const int bottom = message_->geometry().bottom() + 1;
    rowHeight_ = bottom + 10 > kRowHeight ? bottom + 10 : kRowHeight;
    resize(formWidth, height());
}

// From the right: the rightmost visible button 16 pixels from the edge, each other one 8 pixels
// before its neighbour, the details switch 8 pixels before the leftmost.
void Tfrm_MsgDlg::placeButtons() {
    const int y = (kButtonRowHeight - kMsgButtonHeight) / 2;
    int right = width() - 16;
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        if ((*it)->isHidden()) continue;
        (*it)->move(right - (*it)->width(), y);
        right = (*it)->x() - 8;
    }
    detailsButton_->move(right - detailsButton_->width(), y);
}

void Tfrm_MsgDlg::arrange() {
    const int inner = width() - 2;
    const int details = detailsShown_ ? kDetailsHeight : 0;
    resize(width(), kTitleHeight + rowHeight_ + details + kButtonRowHeight + 2);
    body_->setGeometry(1, 1, inner, height() - 2);
    titlePicture_->setGeometry(0, 0, inner, kTitleHeight);
    title_->setGeometry(10, 0, inner - 50, kTitleHeight);
    close_->setGeometry(inner - 16 - 10, (kTitleHeight - 16) / 2, 16, 16);
    row_->setGeometry(0, kTitleHeight, inner, rowHeight_);
    detailsPane_->setGeometry(10, kTitleHeight + rowHeight_, inner - 20, kDetailsHeight);
    if (auto* caption = detailsPane_->findChild<QLabel*>(QStringLiteral("detailsCaption")))
        caption->setGeometry(0, 0, inner - 20, 22);
    detailsText_->setGeometry(0, 24, inner - 20, kDetailsHeight - 30);
    detailsPane_->setVisible(detailsShown_);
    buttonRow_->setGeometry(0, kTitleHeight + rowHeight_ + details, inner, kButtonRowHeight);
    placeButtons();
}

void Tfrm_MsgDlg::toggleDetails() {
    detailsShown_ = !detailsShown_;
    detailsButton_->SetCaption(detailsShown_ ? kMsgHideDetails : kMsgShowDetails);
    const QPoint centre = geometry().center();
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
