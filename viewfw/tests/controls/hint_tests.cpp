// The error balloon (wrapping, side, width, following its window), the label help hints (keys,
// initials, lookups, bubble layout and side) and the rich label (tags, plain captions, mark).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QScreen>
#include <QTest>

#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/msghint.h"
#include "viewfw/controls/richlabel.h"
#include "viewfw/tests/controls/kitform.h"

using namespace qwt::kit;

namespace kit1_hint {

// Shows real balloons, bubbles and labels and compares their geometry, masks and text with values
// worked out from the same fonts and the primary screen. Positions depend on the room left on the
// screen, so several cases place the anchor near its lower edge to turn a hint over. The layout
// functions are also called directly, without a widget. This font has to match the balloon's own,
// since the wrapping case expects both to break a text into the same lines.
QFont BalloonFont() {
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(14);
    return f;
}

// Needs a running application, so the callers start it with WidgetTestApp first.
int ScreenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

}  // namespace kit1_hint
using namespace kit1_hint;

TEST(Balloon, SitsBelowTheControlUnlessTheScreenEndsAndGrowsOnlyWider) {
    qwt::test::WidgetTestApp();
    // One balloon serves the whole case because its width carries over from one ShowAt to the
    // next; the order of the calls matters.
    TControlMsgHint b;
    b.ShowAt(QRect(100, 100, 100, 32), QStringLiteral("金额不能为空"), TArrowDirection::adDefault, 0);
    EXPECT_EQ(b.width(), 292);
    EXPECT_FALSE(b.PlacedAbove());
    EXPECT_EQ(b.pos(), QPoint(100, 132));
    EXPECT_DOUBLE_EQ(b.ArrowTip().x(), 21.5);
    EXPECT_EQ(b.Lines().size(), 1);

    // Only 10 pixels remain below the anchor, too few for the balloon, so the default direction
    // has to turn it over.
    const int bottom = ScreenHeight() - 10;
    // The last argument packs two distances: the low byte, 2, shifts the balloon left and the next
    // byte, 3, keeps it off the anchor.
    b.ShowAt(QRect(100, bottom - 32, 100, 32), QStringLiteral("金额不能为空"), TArrowDirection::adDefault, 0x0302);
    EXPECT_TRUE(b.PlacedAbove());
    EXPECT_EQ(b.pos(), QPoint(100 - 2, bottom - 32 - b.TotalHeight() - 3));  // offset 2 left, gap 3

    // A fixed direction wins over the room left.
    b.ShowAt(QRect(100, bottom - 32, 100, 32), QStringLiteral("x"), TArrowDirection::adTop, 0);
    // The direction names the side the arrow is on: adTop puts the balloon below its anchor even
    // here at the screen's end, and adBottom puts it above even with room below.
    EXPECT_FALSE(b.PlacedAbove());
    b.ShowAt(QRect(100, 100, 100, 32), QStringLiteral("x"), TArrowDirection::adBottom, 0);
    EXPECT_TRUE(b.PlacedAbove());

    b.ShowAt(QRect(0, 100, 400, 32), QStringLiteral("x"), TArrowDirection::adDefault, 0);
    EXPECT_EQ(b.width(), 400);
    b.ShowAt(QRect(0, 100, 100, 32), QStringLiteral("x"), TArrowDirection::adDefault, 0);
    EXPECT_EQ(b.width(), 400);  // never narrower again
}

TEST(Balloon, LongMessagesWrapWithoutSplittingCharacters) {
    qwt::test::WidgetTestApp();
    // The emoji at the end take two UTF-16 units each, so a break counted in units could cut one
    // in half.
    const QString text = QStringLiteral("纳税人识别号与姓名不一致，请核对后重新输入，或者联系主管税务机关进行处理。😀😀😀");
    const QFontMetricsF fm(BalloonFont());
    const QStringList lines = BreakHintLines(text, fm, 268);
    ASSERT_GE(lines.size(), 2);
    // Breaking may neither drop nor add a character, not even at the line ends.
    EXPECT_EQ(lines.join(QString()), text);
    for (const QString& l : lines) {
        EXPECT_LE(fm.horizontalAdvance(l), 268);
        EXPECT_FALSE(l.back().isHighSurrogate());
    }
    // A character wider than the line ends the breaking.
    EXPECT_TRUE(BreakHintLines(QStringLiteral("中"), fm, 3).isEmpty());

    // Fresh balloons, because a width kept from an earlier, wider anchor would change where the
    // lines break. The list equals the one broken at 268 pixels only while the balloon has its
    // starting width.
    TControlMsgHint one, many;
    one.ShowAt(QRect(0, 0, 100, 30), QStringLiteral("错误"), TArrowDirection::adTop, 0);
    many.ShowAt(QRect(0, 0, 100, 30), text, TArrowDirection::adTop, 0);
    const int n = static_cast<int>(many.Lines().size());
    EXPECT_EQ(many.Lines(), lines);
    // The line heights are added up before rounding, then come 12 pixels of edge and 4 between
    // lines. With three lines of 18.4 pixels that is 56 + 12 + 8 = 76; rounding each line first
    // would give 77.
    EXPECT_EQ(many.BodyHeight(), static_cast<int>(std::ceil(n * fm.height())) + 12 + (n - 1) * 4);
    EXPECT_GT(many.BodyHeight(), one.BodyHeight());
}

TEST(Balloon, FollowsItsWindowOnlyWithAFixedDirection) {
    qwt::test::WidgetTestApp();
    QWidget target;
    target.setGeometry(50, 50, 120, 30);
    target.show();
    TControlMsgHint fixed, loose;
    fixed.ShowForWindow(QStringLiteral("请选择"), &target, TArrowDirection::adBottom, 0);
    loose.ShowForWindow(QStringLiteral("请选择"), &target, TArrowDirection::adDefault, 0);
    const QPoint looseAt = loose.pos();
    target.move(150, 200);
    // The move may reach the balloon only through the event loop, so this polls until the anchor
    // has followed; 30 seconds is merely the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixed.Anchor().topLeft() == target.mapToGlobal(QPoint(0, 0)); }, 30000));
    EXPECT_EQ(fixed.pos(), QPoint(target.mapToGlobal(QPoint(0, 0)).x(), target.mapToGlobal(QPoint(0, 0)).y() - fixed.TotalHeight()));
    // Checked after the fixed balloon has followed, so the move has been delivered by now and
    // standing still means something.
    EXPECT_EQ(loose.pos(), looseAt);
    // The balloon never takes the focus.
    EXPECT_TRUE(fixed.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(fixed.focusPolicy(), Qt::NoFocus);
}

// The balloons are shaped windows, never translucent ones: without a compositor the see-through
// corners of a translucent window paint black.
TEST(Balloon, BothBalloonsAreShapedNotTranslucent) {
    qwt::test::WidgetTestApp();
    TControlMsgHint balloon;
    balloon.ShowAt(QRect(100, 100, 100, 32), QStringLiteral("金额不能为空"), TArrowDirection::adDefault, 0);
    TCustomHint bubble;
    bubble.ActivateHint(QRect(300, 100, 1, 1), QStringLiteral("说明"), false);
    for (QWidget* w : std::initializer_list<QWidget*>{&balloon, &bubble}) {
        EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground));
        const QRegion shape = w->mask();
        // A widget without a mask returns an empty region, which contains no point; the corner
        // check below would then pass for the wrong reason.
        ASSERT_FALSE(shape.isEmpty());
        EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "a corner outside the rounded body";
        EXPECT_TRUE(shape.contains(QPoint(w->width() / 2, w->height() / 2)));
    }
}

TEST(LabelHintKeys, FromNameCaptionOrInitials) {
    struct Case {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* initials;
    };
    // A name starting with lbl_, in either case, supplies the key itself and the caption is
    // ignored; otherwise the caption does. From captions, lead-ins such as 基本 and 本年度, the closing
    // 费 and a unit in brackets are left out, yet after a bar the unit stays as Y. 行 in 行权 counts
    // as X, not H.
    const Case cases[] = {
        {u"lbl_YLBX", u"随便什么", u"YLBX"},
        {u"LBL_sre", u"", u"SRE"},
        {u"Label3", u"基本养老保险费：", u"YLBX"},
        {u"Label5", u"本年度累计行权收入(元)", u"LJXQSR"},
        {u"Label4", u"其他扣除", u"QTKC"},
        {u"Label6", u"合计_1|(元)", u"HJ1|Y"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name), caption = QString::fromUtf16(c.caption);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(HintInitials(HintKeyOf(name, caption)), QString::fromUtf16(c.initials));
    }
}

TEST(LabelHintMgr, BindsLabelsThroughTheLookupAndSkipsTaggedOnes) {
    qwt::test::WidgetTestApp();
    QWidget form;
    auto* named = new QLabel(QStringLiteral("应发工资"), &form);
    named->setObjectName(QStringLiteral("lbl_SRE"));
    auto* byCaption = new QLabel(QStringLiteral("基本养老保险费："), &form);
    byCaption->setObjectName(QStringLiteral("Label3"));
    auto* tagged = new QLabel(QStringLiteral("其他扣除"), &form);
    tagged->setObjectName(QStringLiteral("Label4"));
    // AttachToForm passes over a label whose Tag is set, so QTKC must be missing from the first
    // list of questions.
    tagged->setProperty("Tag", 1);

    QStringList asked;
    // Records each question as section:key and knows a text for SRE alone, so the other labels
    // show what an empty answer leads to.
    TQXDKDJHintMgr mgr([&](const QString& key, const QString& section) {
        asked << section + QLatin1Char(':') + key;
        return key == QLatin1String("SRE") ? QStringLiteral("税前应发的工资") : QString();
    });
    mgr.AttachToForm(QStringLiteral("ZCGZ"), &form);
    // The list is compared whole: one question per untagged label, in the order the labels were
    // created, and no second try for YLBX although its answer was empty.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("ZCGZ:SRE"), QStringLiteral("ZCGZ:YLBX")}));
    EXPECT_EQ(TQXDKDJHintMgr::HintOf(named), QStringLiteral("税前应发的工资"));
    EXPECT_TRUE(TQXDKDJHintMgr::HintOf(byCaption).isEmpty());
    EXPECT_EQ(byCaption->cursor().shape(), Qt::PointingHandCursor);  // a hand even without a text

    asked.clear();
    // With true as the last argument the tagged label is asked about as well.
    mgr.AttachLabels(QStringLiteral("NSGLRY"), &form, true);
    EXPECT_TRUE(asked.contains(QStringLiteral("NSGLRY:QTKC")));
    EXPECT_TRUE(asked.contains(QStringLiteral("NSGLRY:NSGLRY_QTKC")));  // the section's second try
    // SRE was answered at the first try, so the key with the section in front is not needed.
    EXPECT_FALSE(asked.contains(QStringLiteral("NSGLRY:NSGLRY_SRE")));
}

// Without a compositor a see-through window shows black: the balloons paint opaque and take
// their shape from a mask instead.
TEST(Balloon, BothBalloonsAreOpaqueAndCutToTheirShape) {
    qwt::test::WidgetTestApp();
    TControlMsgHint balloon;
    balloon.ShowAt(QRect(100, 100, 100, 32), QStringLiteral("金额不能为空"), TArrowDirection::adDefault, 0);
    TCustomHint bubble;
    bubble.ActivateHint(QRect(300, 100, 1, 1), QStringLiteral("说明"), false);
    for (QWidget* w : {static_cast<QWidget*>(&balloon), static_cast<QWidget*>(&bubble)}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground));
        const QRegion mask = w->mask();
        // Stops here on an empty region, since the corner check would pass on a window that has no
        // shape at all.
        ASSERT_FALSE(mask.isEmpty());
        EXPECT_FALSE(mask.contains(QPoint(0, 0)));                // the corner beside the arrow
        EXPECT_TRUE(mask.contains(QPoint(w->width() / 2, w->height() / 2)));  // the body
    }
    // Turned over, the balloon's mask follows its arrow.
    const int bottom = ScreenHeight() - 10;
    // The same balloon is shown again, so a mask left over from the first placement would fail:
    // there the arrow side was on top and the middle of row 1 lay outside.
    balloon.ShowAt(QRect(100, bottom - 32, 100, 32), QStringLiteral("x"), TArrowDirection::adDefault, 0);
    ASSERT_TRUE(balloon.PlacedAbove());
    EXPECT_TRUE(balloon.mask().contains(QPoint(balloon.width() / 2, 1)));
    EXPECT_FALSE(balloon.mask().contains(QPoint(balloon.width() / 2, balloon.height() - 1)));
}

TEST(LabelHintBubble, LayoutAndSide) {
    qwt::test::WidgetTestApp();
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(13);
    const int zhong = QFontMetrics(f).horizontalAdvance(QStringLiteral("中"));
    const QString c26 = QString(26, QChar(0x4E2D));
    // A Chinese character counts as two bytes and a digit as one: 26 * 2 + 1 = 53.
    const HintTextLayout fits = LayoutHintText(c26 + QStringLiteral("1"), f);  // 53 bytes
    EXPECT_EQ(fits.lines.size(), 1);
    const HintTextLayout wraps = LayoutHintText(c26 + QStringLiteral("中1"), f);  // 55 bytes
    // 27 characters make 54 bytes and still fit on the first line; the digit would be the 55th and
    // moves to the next.
    EXPECT_EQ(wraps.lines, (QStringList{c26 + QStringLiteral("中"), QStringLiteral("1")}));
    // The product is cut, not rounded: with characters 13 pixels wide, 357.5 becomes 357.
    EXPECT_EQ(wraps.width, static_cast<int>(27.5 * zhong));
    EXPECT_EQ(wraps.height, 2 * wraps.lineHeight);
    // The capital A is a line break in hint texts and does not appear in the lines.
    const HintTextLayout broken = LayoutHintText(QStringLiteral("第一行A第二行"), f);
    EXPECT_EQ(broken.lines, (QStringList{QStringLiteral("第一行"), QStringLiteral("第二行")}));
    // Lines of three characters still get a width of 27, so short texts do not shrink the bubble.
    EXPECT_EQ(broken.width, 27 * zhong);

    TCustomHint bubble;
    bubble.ActivateHint(QRect(300, 100, 1, 1), QStringLiteral("说明"), false);
    EXPECT_TRUE(bubble.TailOnTop());
    EXPECT_EQ(bubble.y(), 100);
    EXPECT_EQ(bubble.BorderColor(), 0xE8E4E3);
    const int bottom = QGuiApplication::primaryScreen()->availableGeometry().bottom() - 5;
    bubble.ActivateHint(QRect(300, bottom, 1, 1), QStringLiteral("说明"), true);
    EXPECT_FALSE(bubble.TailOnTop());
    // QRect::bottom() is the last row inside, hence the + 1; the turned bubble ends 15 pixels
    // above its anchor.
    EXPECT_EQ(bubble.geometry().bottom() + 1, bottom - 15);
    EXPECT_EQ(bubble.BorderColor(), 0xA8D2C1);
    EXPECT_EQ(bubble.TextColor(), 0x6E6E6E);
}

TEST(RichLabel, TagsStyleTheCaption) {
    qwt::test::WidgetTestApp();
    QFont base(QStringLiteral("Sans"));
    base.setPointSize(9);
    const QRect r(0, 0, 400, 100);
    // The layout returns one entry per visible character with its own font, colour and place; the
    // closing tag may differ in case from the opening one.
    auto glyphs = LayoutInlineTags(QStringLiteral("<b>粗</B>细"), base, Qt::black, r);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_TRUE(glyphs[0].font.bold());
    EXPECT_FALSE(glyphs[1].font.bold());

    // One saved size only: the inner closing tag restores 16 and so does the outer one.
    glyphs = LayoutInlineTags(QStringLiteral("<FS=16>a<FS=18>b</FS>c</FS>d"), base, Qt::black, r);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].font.pointSize(), 16);
    EXPECT_EQ(glyphs[1].font.pointSize(), 18);
    EXPECT_EQ(glyphs[2].font.pointSize(), 16);
    // The last character stays at 16 and does not return to the base size of 9.
    EXPECT_EQ(glyphs[3].font.pointSize(), 16);

    struct ColorCase {
        const char* tag;
        QColor expected;
    };
    // The # form is written red first, while the $ form has red in the low byte, so both give red.
    // An unknown name leaves the colour passed in, here green.
    const ColorCase colors[] = {{"#FF0000", Qt::red}, {"$000000FF", Qt::red}, {"clBlue", Qt::blue}, {"nonsense", Qt::green}};
    for (const ColorCase& c : colors) {
        SCOPED_TRACE(c.tag);
        glyphs = LayoutInlineTags(QStringLiteral("<FC=%1>x").arg(QLatin1String(c.tag)), base, Qt::green, r);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].color, c.expected);
    }

    glyphs = LayoutInlineTags(QStringLiteral("a\r\nb<BR>c<B"), base, Qt::black, r);
    ASSERT_EQ(glyphs.size(), 3u);  // the unclosed tag swallows the rest
    // A line break in the caption itself is ignored; only the BR tag starts a new line, back at
    // the left edge.
    EXPECT_EQ(glyphs[0].pos.y(), glyphs[1].pos.y());
    EXPECT_GT(glyphs[2].pos.y(), glyphs[1].pos.y());
    EXPECT_EQ(glyphs[2].pos.x(), 0);
}

TEST(RichLabel, UserTextIsNeverMarkup) {
    qwt::test::WidgetTestApp();
    const QString userText = QStringLiteral("<b>张三</b><img src=x>");
    TQWTLabel label(userText);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    // The hint has to fit the tags as literal characters; read as markup, the text would need less
    // room.
    EXPECT_GE(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance(userText));
    label.setText(QStringLiteral("<i>x</i>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);

    label.SetMarked(true);
    EXPECT_TRUE(label.ShowsMark());
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(label.ShowsMark());
    label.SetIsHtml(true);
    // Back to the left, where the mark was shown before, so only the tag mode can be what hides
    // it.
    label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_FALSE(label.ShowsMark());  // the tag mode draws no mark
}
