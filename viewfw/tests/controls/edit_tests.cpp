// The numeric and text edit: what each style lets in (typed, pasted, dropped), the value behind
// the text, the formatting on entering and leaving, Enter moving on, the frame and the balloon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>
#include <string>

#include "viewfw/controls/qwtedit.h"
#include "viewfw/tests/controls/kitform.h"

using namespace qwt::kit;

namespace kit1_edit {

const QString kYuanSign = QStringLiteral("￥");

struct EditForm : testing::Test, qwt::test::KitForm {
    TQWTEdit* edit = new TQWTEdit(&form);
    TQWTEdit* next = new TQWTEdit(&form);
    EditForm() {
        edit->move(10, 10);
        next->move(10, 60);
        Show();
        Enter(next);
    }
    void Enter(TQWTEdit* e) {
        e->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void Leave() { Enter(next); }
    void Paste(const QString& clip) {
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    void Drop(const QString& text) {
        auto* mime = new QMimeData;
        mime->setText(text);
        const QPoint at(edit->width() - 10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        delete mime;
    }
};

}  // namespace kit1_edit
using namespace kit1_edit;

TEST_F(EditForm, NumberKeepsItsValueWhileTypedAndShowsItsDecimalsOnLeaving) {
    edit->SetInputStyle(TInputStyle::ISNumber);
    edit->SetDecimalLength(2);
    Enter(edit);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("12.3"));
    EXPECT_DOUBLE_EQ(edit->Value(), 12.3);
    QTest::keyClicks(edit, QStringLiteral(".-a"));  // a second point, a minus and a letter: refused
    EXPECT_EQ(edit->text(), QStringLiteral("12.3"));
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("12.30"));
    Enter(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("12.30"));

    // A lone point is no number: it stays as typed and the value is 0.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("."));
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("."));
    EXPECT_EQ(edit->Value(), 0);
}

TEST_F(EditForm, PercentAndCurrencyShowTheirSignsOnlyWhileNotEdited) {
    edit->SetInputStyle(TInputStyle::ISPercent);
    edit->SetDecimalLength(1);
    edit->SetValue(12.5);
    EXPECT_EQ(edit->text(), QStringLiteral("12.5%"));
    Enter(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
    edit->clear();
    Leave();
    EXPECT_EQ(edit->text(), QStringLiteral("0.0%"));
    EXPECT_EQ(edit->Value(), 0);

    edit->SetInputStyle(TInputStyle::IsCurrency);
    edit->SetDecimalLength(2);
    edit->SetValue(3);
    EXPECT_EQ(edit->text(), kYuanSign + QStringLiteral("3.00"));
    Enter(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("3.00"));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("."));
    Leave();
    EXPECT_EQ(edit->text(), kYuanSign + QStringLiteral("0.00"));

    // Rounded to the decimals shown.
    edit->SetValue(2.345678);
    EXPECT_DOUBLE_EQ(edit->Value(), 2.35);
}

// An amount is handed over as the text holds it, digit for digit: no double on the way blurs a
// sum of cents or drops the digits past its fifteenth.
TEST_F(EditForm, AmountsAreReadAndShownExactly) {
    // Amounts and texts compared as text, so that a failure reads as the figures it is about.
    const auto amount = [](const TQWTEdit* e) {
        const auto a = e->Amount();
        return a ? a->toString(4) : std::string("none");
    };
    const auto shows = [](const TQWTEdit* e) { return e->text().toStdString(); };
    const std::string yuan = kYuanSign.toStdString();
    for (TQWTEdit* e : {edit, next}) {
        e->SetInputStyle(TInputStyle::IsCurrency);
        e->SetDecimalLength(2);
    }
    edit->setText(QStringLiteral("0.10"));
    next->setText(kYuanSign + QStringLiteral("0.20"));
    EXPECT_EQ((*edit->Amount() + *next->Amount()).toString(4), "0.3000");

    Enter(edit);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("90071992547409.93"));
    EXPECT_EQ(amount(edit), "90071992547409.9300");
    Leave();
    EXPECT_EQ(shows(edit), yuan + "90071992547409.93");
    EXPECT_EQ(edit->RequireAmount().toString(4), "90071992547409.9300");
    Enter(edit);
    EXPECT_EQ(shows(edit), "90071992547409.93");

    // Shown with the decimals of the field, halves away from zero, however large.
    struct Shown {
        const char *amount, *text;
    } const shown[] = {
        {"922337203685477.5807", "922337203685477.58"},
        {"0.125", "0.13"},
        {"-0.125", "-0.13"},
        {"2.675", "2.68"},
    };
    Leave();
    for (const auto& c : shown) {
        edit->SetAmount(*qwt::Currency::parse(c.amount));
        EXPECT_EQ(shows(edit), yuan + c.text) << c.amount;
    }

    // More decimals typed than shown: the first digit dropped decides, whatever follows it.
    edit->SetInputStyle(TInputStyle::ISNumber);
    struct Typed {
        const char *typed, *left, *amount;
    } const typed[] = {
        {"0.004999", "0.00", "0.0000"},
        {"0.005", "0.01", "0.0100"},
        {"1234567890123.994999", "1234567890123.99", "1234567890123.9900"},
    };
    for (const auto& c : typed) {
        Enter(edit);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        Leave();
        EXPECT_EQ(shows(edit), c.left) << c.typed;
        EXPECT_EQ(amount(edit), c.amount) << c.typed;
    }

    // A text that is no amount gives none, and refuses with the clerk's message.
    Enter(edit);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("."));
    Leave();
    EXPECT_EQ(amount(edit), "none");
    EXPECT_THROW(edit->RequireAmount(), std::runtime_error);
    edit->clear();
    EXPECT_EQ(amount(edit), "0.0000");  // empty counts as 0, as the field always had it
}

TEST_F(EditForm, TextStyleIgnoresValuesAndTakesAnything) {
    edit->setText(QStringLiteral("abc"));
    edit->SetValue(5);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    Enter(edit);
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("-.x"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc-.x"));
    Paste(QStringLiteral("<b>1,5</b>"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc-.x<b>1,5</b>"));
    Drop(QStringLiteral("!"));
    EXPECT_EQ(edit->text().size(), 17);
    EXPECT_TRUE(edit->text().contains(QLatin1Char('!')));
}

TEST_F(EditForm, SignedDecimalTakesOneMinusAnywhereAndFiltersPastes) {
    edit->SetInputStyle(TInputStyle::IsFloat);
    Enter(edit);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("5-.2-."));
    EXPECT_EQ(edit->text(), QStringLiteral("5-.2"));

    edit->clear();
    Paste(QStringLiteral("1,5"));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());  // a foreign paste is dropped from the clipboard

    edit->setText(QStringLiteral("-1"));
    edit->end(false);
    Paste(QStringLiteral("-3"));
    EXPECT_EQ(edit->text(), QStringLiteral("-1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("-3"));

    edit->clear();
    Paste(QStringLiteral("-2.75"));
    EXPECT_EQ(edit->text(), QStringLiteral("-2.75"));
    EXPECT_DOUBLE_EQ(edit->Value(), -2.75);
}

// Nothing the key filter refuses gets in through the clipboard or a drop.
TEST_F(EditForm, PastesAndDropsIntoNumbersPassTheTypingFilter) {
    struct Case {
        TInputStyle style;
        QString before, inserted, after;
    };
    const Case cases[] = {
        {TInputStyle::ISNumber, QStringLiteral("12"), QStringLiteral("-3"), QStringLiteral("12")},
        {TInputStyle::ISNumber, QStringLiteral("1.5"), QStringLiteral("2.5"), QStringLiteral("1.5")},
        {TInputStyle::ISNumber, QStringLiteral("1"), QStringLiteral("23"), QStringLiteral("123")},
        {TInputStyle::ISPercent, QStringLiteral("1"), QStringLiteral("5%"), QStringLiteral("1")},
        {TInputStyle::IsCurrency, QStringLiteral("1"), kYuanSign + QStringLiteral("5"), QStringLiteral("1")},
        {TInputStyle::IsCurrency, QStringLiteral("1"), QStringLiteral(".5"), QStringLiteral("1.5")},
        {TInputStyle::IsFloat, QStringLiteral("1"), QStringLiteral("abc"), QStringLiteral("1")},
    };
    Enter(edit);
    for (const Case& c : cases) {
        for (bool drop : {false, true}) {
            SCOPED_TRACE(c.inserted.toStdString() + (drop ? " dropped" : " pasted"));
            edit->SetInputStyle(c.style);
            edit->setText(c.before);
            edit->end(false);
            if (drop)
                Drop(c.inserted);
            else
                Paste(c.inserted);
            EXPECT_EQ(edit->text(), c.after);
        }
    }
}

TEST_F(EditForm, LeavingANumberFiresNoChangeButEnteringDoes) {
    edit->SetInputStyle(TInputStyle::ISPercent);
    edit->SetDecimalLength(2);
    QSignalSpy changes(edit, &TQWTEdit::changed);
    Enter(edit);
    EXPECT_EQ(changes.count(), 1);  // "0.00%" becomes "0.00" for editing
    QTest::keyClicks(edit, QStringLiteral("7"));
    const int typed = static_cast<int>(changes.count());
    Leave();
    EXPECT_EQ(changes.count(), typed);
    EXPECT_EQ(edit->text(), QStringLiteral("7.00%"));  // formatted silently
    EXPECT_DOUBLE_EQ(edit->Value(), 7);
}

TEST_F(EditForm, EnterMovesOnUnlessTurnedOff) {
    Enter(edit);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());

    edit->SetTabOnEnter(false);
    Enter(edit);
    QSignalSpy returns(edit, &QLineEdit::returnPressed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(returns.count(), 1);
}

TEST_F(EditForm, ErrorFrameShowsAlwaysAndTheBalloonOnlyWithTheFocus) {
    edit->SetCustomedHintText(QStringLiteral("请输入正确的金额"));
    EXPECT_EQ(edit->FrameColors().first, 0x4155FC);
    EXPECT_EQ(qwt::test::PixelOf(*edit, 1, edit->height() / 2), 0x4155FC);
    EXPECT_EQ(edit->Balloon(), nullptr);
    Enter(edit);
    ASSERT_NE(edit->Balloon(), nullptr);
    EXPECT_TRUE(edit->Balloon()->isVisible());
    EXPECT_EQ(edit->Balloon()->Lines(), QStringList{QStringLiteral("请输入正确的金额")});
    Leave();
    EXPECT_EQ(edit->Balloon(), nullptr);

    edit->SetCustomedHintType(THintType::htNull);
    Enter(edit);
    EXPECT_EQ(edit->Balloon(), nullptr);
    EXPECT_EQ(edit->FrameColors().first, 0xF48542);  // hot, not in error
}

TEST_F(EditForm, BottomSideLineAloneDrawsOnlyTheBottomLine) {
    edit->SetSideLines(SL_BUTTOM);
    const int mid = edit->width() / 2;
    EXPECT_EQ(qwt::test::PixelOf(*edit, mid, edit->height() - 1), 0xE8E4E3);
    EXPECT_EQ(qwt::test::PixelOf(*edit, mid, 0), 0xFFFFFF);
    EXPECT_EQ(qwt::test::PixelOf(*edit, 0, edit->height() / 2), 0xFFFFFF);
}

// A checked field keeps every character the clerk typed and either takes the text as an exact
// amount or refuses it, naming the field, with the text left for correction.
TEST_F(EditForm, CheckedFieldTakesTheTypedTextOrRefusesItNamingTheField) {
    struct Case {
        TInputStyle style;
        int decimals;
        int limit;
        const char* typed;
        const char* refusal;  // empty: taken
        const char* amount;   // the amount taken
    };
    const Case cases[] = {
        {TInputStyle::ISNumber, 2, 12, "10000", "", "10000.00"},
        {TInputStyle::ISNumber, 2, 12, "1234.56", "", "1234.56"},
        {TInputStyle::ISNumber, 2, 12, "", "", "0.00"},  // an emptied field counts as 0
        {TInputStyle::ISNumber, 2, 12, "-100", "【收入】：[-100]不是正确的金额数据格式：不能为负数。", nullptr},
        {TInputStyle::ISNumber, 2, 12, "1e20", "【收入】：[1e20]不是正确的金额数据格式。", nullptr},
        {TInputStyle::ISNumber, 2, 12, "abc", "【收入】：[abc]不是正确的金额数据格式。", nullptr},
        {TInputStyle::ISNumber, 2, 12, "1234.567", "【收入】：[1234.567]不是正确的金额数据格式：最多2位小数。", nullptr},
        {TInputStyle::ISNumber, 2, 12, "123456789012345678901",
         "【收入】：[123456789012345678901]数据过大或者过小：最多12位。", nullptr},
        {TInputStyle::ISNumber, 2, 12, "123456789.01", "", "123456789.01"},  // 12 characters: the edge
        {TInputStyle::ISNumber, 2, 12, "1234567890.01", "【收入】：[1234567890.01]数据过大或者过小：最多12位。", nullptr},
        {TInputStyle::IsFloat, 2, 15, "-100", "", "-100.00"},  // the signed style takes one minus
        {TInputStyle::IsFloat, 2, 15, "--1", "【收入】：[--1]不是正确的金额数据格式。", nullptr},
        {TInputStyle::IsFloat, 2, 15, "1.2.3", "【收入】：[1.2.3]不是正确的金额数据格式。", nullptr},
        {TInputStyle::IsFloat, 2, 32767, "9999999999999999", "【收入】：[9999999999999999]数据过大或者过小。", nullptr},
        {TInputStyle::ISNumber, 0, 9, "1.5", "【收入】：[1.5]不是正确的数值数据格式：只能填写整数。", nullptr},
        {TInputStyle::ISNumber, 6, 15, "1.123456", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* field = new TQWTEdit(&form);
        field->SetInputStyle(c.style);
        field->SetDecimalLength(c.decimals);
        field->SetMaxLength(c.limit);
        field->SetCheckedField(QStringLiteral("收入"));
        field->show();
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        Enter(next);  // leaving formats only what was taken
        EXPECT_EQ(field->TypedRefusal().toStdString(), c.refusal);
        if (*c.refusal) {
            EXPECT_EQ(field->text().toStdString(), c.typed) << "a refused text stays as typed";
            EXPECT_EQ(field->CustomedHintText().toStdString(), c.refusal);
            EXPECT_FALSE(field->Amount());
            EXPECT_THROW(field->RequireAmount(), std::runtime_error);
        } else {
            EXPECT_TRUE(field->CustomedHintText().isEmpty());
            ASSERT_TRUE(field->Amount());
            if (c.amount) EXPECT_EQ(field->Amount()->toString(2), c.amount);
        }
        delete field;
    }
}

// A view writing the text with the signals blocked (as the editors fill a cleared record) leaves
// no number of the record shown before: entering the field shows what it shows.
TEST_F(EditForm, TextWrittenWithSignalsBlockedLeavesNoEarlierNumber) {
    edit->SetInputStyle(TInputStyle::ISNumber);
    edit->SetDecimalLength(2);
    edit->SetCheckedField(QStringLiteral("收入"));
    Enter(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("10000"));
    Leave();
    {
        const QSignalBlocker block(edit);
        edit->setText(QStringLiteral("0.00"));
    }
    Enter(edit);
    EXPECT_EQ(edit->text().toStdString(), "0.00");
    Leave();
    EXPECT_EQ(edit->text().toStdString(), "0.00");
    EXPECT_EQ(edit->Amount()->toString(2), "0.00");
    EXPECT_EQ(edit->Value(), 0.0);
}

// A check's message put on the field stays when the field's own refusal goes.
TEST_F(EditForm, CheckedFieldTakesBackOnlyItsOwnRefusal) {
    edit->SetInputStyle(TInputStyle::ISNumber);
    edit->SetDecimalLength(2);
    edit->SetCheckedField(QStringLiteral("收入"));
    Enter(edit);
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_FALSE(edit->CustomedHintText().isEmpty());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(edit->CustomedHintText().isEmpty());
    edit->SetCustomedHintText(QStringLiteral("收入不能小于免税收入"));
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(edit->CustomedHintText().toStdString(), "收入不能小于免税收入");
}

// Every field holds its limit itself: a text typed or pasted past it is kept whole, not cut, and
// refused naming the field; a field that once took QLineEdit's cutting limit (a remark, no amount)
// as well as a checked amount field.
TEST_F(EditForm, FieldPastItsLimitKeepsTheTextWholeAndRefusesItNamingTheField) {
    const QString atLimit = QStringLiteral("1234567890");
    struct Case {
        const char* what;
        bool amount;    // a checked amount field named 收入, else a text field named 备注
        QString typed;  // typed or pasted after "1"
        const char* refusal;  // %1: the whole text
    };
    const Case cases[] = {
        {"remark at the limit", false, atLimit.mid(1), ""},
        {"remark one past", false, atLimit, "【备注】：内容过长：最多10个字符，已填写11个。"},
        {"remark far past", false, atLimit.repeated(5), "【备注】：内容过长：最多10个字符，已填写51个。"},
        {"amount at the limit", true, atLimit.mid(1), ""},
        {"amount one past", true, atLimit, "【收入】：[%1]数据过大或者过小：最多10位。"},
        {"amount far past", true, atLimit.repeated(5), "【收入】：[%1]数据过大或者过小：最多10位。"},
    };
    for (const Case& c : cases) {
        for (bool paste : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (paste ? " pasted" : " typed"));
            auto* field = new TQWTEdit(&form);
            if (c.amount) {
                field->SetInputStyle(TInputStyle::ISNumber);
                field->SetMaxLength(10);
                field->SetCheckedField(QStringLiteral("收入"));
            } else {
                field->SetMaxLength(10);
                field->SetFieldName(QStringLiteral("备注"));
            }
            field->show();
            Enter(field);
            field->setText(QStringLiteral("1"));
            field->end(false);
            if (paste) {
                QApplication::clipboard()->setText(c.typed);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(field, c.typed);
            }
            const QString whole = QStringLiteral("1") + c.typed;
            QString refusal = QString::fromUtf8(c.refusal);
            if (refusal.contains(QLatin1String("%1"))) refusal = refusal.arg(whole);
            EXPECT_EQ(field->text().toStdString(), whole.toStdString()) << "nothing is cut";
            EXPECT_EQ(field->TypedRefusal().toStdString(), refusal.toStdString());
            EXPECT_EQ(field->CustomedHintText().toStdString(), refusal.toStdString());
            if (c.amount) EXPECT_EQ(field->Amount().has_value(), refusal.isEmpty());
            Enter(next);
            EXPECT_EQ(field->text().toStdString(), whole.toStdString()) << "leaving formats nothing refused";
            delete field;
        }
    }
}
