/*
 * Binds form labels to help texts and shows the text of the label under the pointer in a shaped
 * bubble. AttachLabels stores the section and passes the chosen labels to ExchangeControl, which
 * turns name or caption into initials, asks the lookup and keeps a found text in the label's
 * helpHint property. From then on eventFilter drives the show timer: entering a label starts a
 * short pause that ends in ShowHintFor, and leaving it hides the bubble. ActivateHint lays out the
 * text, picks the side and sizes the window before shaping it, because ShapePath reads that state.
 */
#include "viewfw/controls/labelhint.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

struct CaptionKey {
    const char16_t* word;
    const char* key;
};
// The first entry whose word occurs in the caption wins, so a word that contains another must
// stand before it.
constexpr CaptionKey kCaptionKeys[] = {
    {u"起始日期", "QSRQ"}, {u"终止日期", "ZZRQ"}, {u"应发工资", "SRE"}, {u"基本养老保险费", "YLBX"},
    {u"基本医疗保险费", "YLOBX"}, {u"失业保险费", "SYBX"}, {u"准予扣除公积金", "ZYKCZFGJJ"}, {u"不含税收入", "BHSSRE"},
    {u"证券帐户号", "ZQZH"}, {u"小计", "YZSFHJ"}, {u"国籍", "GJ"}, {u"工资薪金所得总额", "DYGZ"},
    {u"当月工资薪金低于减除费用的差额", "GZXJDYFYKCBZCE"}, {u"当月工薪应纳税所得额", "YYNSSDE"},
    {u"本年度累计行权收入", "LJXQSR"}, {u"适用协定税率", "CanUseXdsl"}, {u"语言培训费", "YYPXF"},
};

struct InitialRange {
    int first, last;
    char initial;
};
// GB2312 area-position codes of the first-level characters, in pinyin order.
constexpr InitialRange kInitials[] = {
    {1601, 1636, 'A'}, {1637, 1832, 'B'}, {1833, 2077, 'C'}, {2078, 2273, 'D'}, {2274, 2301, 'E'}, {2302, 2432, 'F'},
    {2433, 2593, 'G'}, {2594, 2786, 'H'}, {2787, 3105, 'J'}, {3106, 3211, 'K'}, {3212, 3471, 'L'}, {3472, 3634, 'M'},
    {3635, 3722, 'N'}, {3723, 3729, 'O'}, {3730, 3857, 'P'}, {3858, 4026, 'Q'}, {4027, 4085, 'R'}, {4086, 4389, 'S'},
    {4390, 4557, 'T'}, {4558, 4683, 'W'}, {4684, 4924, 'X'}, {4925, 5248, 'Y'}, {5249, 5589, 'Z'},
};

int GbkBytes(QChar c) { return c.unicode() < 0x80 ? 1 : static_cast<int>(qwt::gbkLength(QString(c).toStdString())); }

int GbkBytes(const QString& s) { return static_cast<int>(qwt::gbkLength(s.toStdString())); }

QFont HintFont() {
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(13);
    return f;
}

}  // namespace

// The prefix may stand anywhere in the name, yet the cut is a fixed four characters from the
// start: lbl_qsrq gives QSRQ.
QString HintKeyOf(const QString& name, const QString& caption, const QString& prefix) {
    const QString upper = name.toUpper();
    if (!prefix.isEmpty() && upper.contains(prefix.toUpper())) return upper.mid(4);
    for (const CaptionKey& k : kCaptionKeys)
        if (caption.contains(QString::fromUtf16(k.word))) return QString::fromLatin1(k.key);
    return caption;
}

QString HintInitials(const QString& key) {
    const std::string gbk = qwt::toGbk(key.toStdString());
    std::string out;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto b1 = static_cast<unsigned char>(gbk[i]);
        if (b1 >= 0x80 && i + 1 < gbk.size()) {
            const auto b2 = static_cast<unsigned char>(gbk[i + 1]);
            if (b1 >= 160 && b2 >= 160) {
                // The two bytes less 160 are area and position: 中 is 214, 208 in GBK, so the code
                // is 54 * 100 + 48 = 5448, which lies in 5249 to 5589 and gives Z.
                const int code = (b1 - 160) * 100 + (b2 - 160);
                for (const InitialRange& r : kInitials)
                    if (code >= r.first && code <= r.last) out += r.initial;
            } else {
                // A pair with a byte below 160 has no area-position code; it is copied whole so
                // that fromGbk can still read it.
                out += static_cast<char>(b1);
                out += static_cast<char>(b2);
            }
            // The second byte is used up here; read again as a character of its own, it could pass
            // for a letter.
            ++i;
            continue;
        }
        const char c = static_cast<char>(b1);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '|') out += c;
    }
    return QString::fromStdString(qwt::fromGbk(out));
}

// An empty text still gives one empty line, and two breaks in a row give a blank line, because the
// inner loop runs at least once for each part.
HintTextLayout LayoutHintText(const QString& text, const QFont& font) {
    const QFontMetrics fm(font);
    HintTextLayout out;
    const int zhong = fm.horizontalAdvance(QStringLiteral("中"));
    out.lineHeight = static_cast<int>(fm.height() * 1.1);
    const bool breaks = text.contains(QLatin1Char('A'));
    const int bytes = GbkBytes(text);
    // Twenty Chinese characters are 40 bytes and get their own width; thirty are 60 bytes, get
    // 27.5 character widths and split into lines of 27 and 3.
    if (!breaks && bytes <= 53)
        out.width = fm.horizontalAdvance(text);
    else if (!breaks)
        out.width = static_cast<int>(27.5 * zhong);
    else
        out.width = 27 * zhong;
    const QStringList parts = breaks ? text.split(QLatin1Char('A')) : QStringList{text};
    for (const QString& part : parts) {
        QString rest = part;
        do {
            // At most 54 bytes; a double-byte character never splits.
            int n = 0, used = 0;
            while (n < rest.size() && used + GbkBytes(rest.at(n)) <= 54) used += GbkBytes(rest.at(n++));
            // A line still more than 8 pixels too wide gives characters to the next one.
            while (n > 1 && fm.horizontalAdvance(rest.left(n)) > out.width + 8) --n;
            // While rest is not empty, n is at least 1 here, since the trimming stops at one
            // character; so rest shrinks and the loop ends.
            out.lines << rest.left(n);
            rest = rest.mid(n);
        } while (!rest.isEmpty());
    }
    out.height = static_cast<int>(out.lines.size()) * out.lineHeight;
    return out;
}

TCustomHint::TCustomHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

// The tail's base reaches half a pixel into the body so that simplified() joins both into one
// outline. With the tail on top its tip is at y 2, otherwise at height - 4.
QPainterPath TCustomHint::ShapePath() const {
    const int W = width(), H = height();
    const QRectF body = tailTop_ ? QRectF(2, 11, W - 6, H - 13) : QRectF(2, 2, W - 6, H - 15);
    QPainterPath path;
    path.addRoundedRect(body, 1, 1);
    const double cx = body.center().x();
    QPolygonF tail;
    if (tailTop_)
        tail << QPointF(cx - 8, body.top() + 0.5) << QPointF(cx, body.top() - 9) << QPointF(cx + 8, body.top() + 0.5);
    else
        tail << QPointF(cx - 8, body.bottom() - 0.5) << QPointF(cx, body.bottom() + 9) << QPointF(cx + 8, body.bottom() - 0.5);
    path.addPolygon(tail);
    return path.simplified();
}

void TCustomHint::ActivateHint(const QRect& rect, const QString& text, bool alternateColors) {
    layout_ = LayoutHintText(text, HintFont());
    // The 39 is 24 above and 15 below the text, swapped when the tail is at the bottom; the 30 is
    // 15 on each side.
    const int w = layout_.width + 30, h = layout_.height + 39;
    // ShapePath puts the tip at w / 2 - 1, and the + 1 makes up for it: for w 130 and rect.left()
    // 500 the window starts at 436 and the tip is at 436 + 64 = 500.
    int left = rect.left() - w / 2 + 1;
    int top = rect.top();
    tailTop_ = true;
    textTop_ = 24;
    const QScreen* s = QGuiApplication::screenAt(rect.topLeft());
    if (!s) s = QGuiApplication::primaryScreen();
    // QRect::bottom() is the last row inside, hence the + 1; with no screen at all the huge limit
    // keeps the bubble below.
    const int desktopBottom = s ? s->availableGeometry().bottom() + 1 : 1 << 20;
    if (top + h > desktopBottom) {
        top = rect.top() - 15 - h;
        tailTop_ = false;
        textTop_ = 15;
    }
    if (alternateColors) {
        border_ = 0xA8D2C1;
        fill_ = 0xFFFFFF;
        text_ = 0x6E6E6E;
    } else {
        border_ = 0xE8E4E3;
        fill_ = 0xFFFFFF;
        text_ = 0x333333;
    }
    setGeometry(left, top, w, h);
    ShapeWindow(*this, ShapePath());
    show();
    raise();
    update();
}

void TCustomHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width();
    const QPainterPath path = ShapePath();
    p.fillPath(path, ToQColor(fill_));
    p.setPen(QPen(ToQColor(border_), 1));
    p.drawPath(path);
    p.setFont(HintFont());
    p.setPen(ToQColor(text_));
    int y = textTop_;
    for (const QString& line : layout_.lines) {
        p.drawText(QRect(15, y, W - 15, layout_.lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += layout_.lineHeight;
    }
}

TQXDKDJHintMgr::TQXDKDJHintMgr(Lookup lookup, AlternateColors alternate, QObject* parent)
    : QObject(parent), lookup_(std::move(lookup)), alternate_(std::move(alternate)) {
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(hintPause_);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(hidePause_);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        // pending_ becomes null when its label is destroyed during the pause, and then nothing is
        // shown.
        if (pending_) ShowHintFor(pending_, QCursor::pos());
    });
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (bubble_) bubble_->hide();
    });
}

// The bubble is made without a parent, so the manager has to delete it; the pointer is null when
// none was made.
TQXDKDJHintMgr::~TQXDKDJHintMgr() { delete bubble_; }

void TQXDKDJHintMgr::AttachLabels(const QString& section, QWidget* form, bool allLabels) {
    section_ = section;
    if (!form) return;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (!allLabels && label->property("Tag").toInt() == 1) continue;
        ExchangeControl(label);
    }
}

void TQXDKDJHintMgr::ExchangeControl(QLabel* label) {
    if (!label) return;
    prefix_ = QStringLiteral("lbl_");
    const QString initials = HintInitials(HintKeyOf(label->objectName(), label->text(), prefix_));
    QString hint = lookup_ ? lookup_(initials, section_) : QString();
    // In this section a miss is tried once more with the section in front: QSRQ becomes
    // NSGLRY_QSRQ.
    if (hint.isEmpty() && section_ == QLatin1String("NSGLRY") && lookup_)
        hint = lookup_(QStringLiteral("NSGLRY_") + initials, section_);
    if (!hint.isEmpty()) label->setProperty("helpHint", hint);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
}

QString TQXDKDJHintMgr::HintOf(const QLabel* label) { return label->property("helpHint").toString(); }

void TQXDKDJHintMgr::ShowHintFor(QLabel* label, const QPoint& globalPos) {
    const QString text = HintOf(label);
    if (text.isEmpty()) return;
    if (!bubble_) bubble_ = new TCustomHint();
    bubble_->ActivateHint(QRect(globalPos + QPoint(0, 20), QSize(1, 1)), text, alternate_ && alternate_());
    hideTimer_.start();
}

// Events are only watched: the base class result lets the label handle them as usual. Hide counts
// as leaving, so a label that vanishes under the pointer leaves no bubble or running pause behind.
bool TQXDKDJHintMgr::eventFilter(QObject* watched, QEvent* e) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label) {
        if (e->type() == QEvent::Enter) {
            pending_ = label;
            showTimer_.start();
        } else if (e->type() == QEvent::Leave || e->type() == QEvent::Hide) {
            showTimer_.stop();
            pending_ = nullptr;
            if (bubble_) bubble_->hide();
        }
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace qwt::kit
