// Typing a date as a clerk types it: whole dates with or without separators, a section at a time,
// a day typed over the old one, a blank field; digits that make no date are refused. First the
// key-by-key rule, then the date field itself under QTest's keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "kernel/rtl/datetime.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/datetyping.h"
#include "viewfw/tests/controls/kitform.h"

using namespace qwt;
using namespace qwt::kit;

namespace kit_date_typing {

// One row of the key-by-key table: the state the field starts in, the keys pressed one after
// another, and the text expected after the last key. Nothing leaves the field here, so short parts
// stay unpadded, as in "2020-1-5".
struct TypingCase {
    const char* what;
    TCalendarMode mode;
    const char* start;  // the field's text
    int selStart;       // -1: the cursor at `cursor`, nothing selected
    int selLength;
    // With a selection this is its end: selStart 5 and selLength 2 go with cursor 7.
    int cursor;
    const char* keys;
    const char* shown;
};

// Plays the keys against the typing rule alone, with no widget. Type edits the field in place and
// returns false only when the plain edit should take the key.
QString TypeAll(const TypingCase& c) {
    TDateTyping typing(c.mode, u'-');
    // The field lists the cursor before the selection, the reverse of TypingCase. The rule is
    // built with '-', so "/" and the Chinese separators come out as '-' too.
    TDateFieldText field{QString::fromUtf8(c.start), c.cursor, c.selStart, c.selLength};
    for (QChar k : QString::fromUtf8(c.keys)) {
        // A refused digit must also return true with the text unchanged, otherwise the insertion
        // below would let it in: the 3 of "2020-13-01" vanishes and leaves "2020-1-01".
        if (!typing.Type(field, k)) {
            // The plain edit's insertion, as the field would take the key.
            field.text.insert(field.cursor, k);
            // The cursor steps past the inserted character so that the next key lands after it.
            // The insertion removes no selected text, so a case meant to reach it starts with
            // selStart -1.
            ++field.cursor;
            field.selStart = -1;
            field.selLength = 0;
        }
    }
    return field.text;
}

class DateTypingKeys : public ::testing::TestWithParam<TypingCase> {};

TEST_P(DateTypingKeys, GiveTheDateTyped) {
    const TypingCase& c = GetParam();
    EXPECT_EQ(TypeAll(c).toStdString(), c.shown) << c.what;
}

// A digit typed into a finished section starts that section anew: with the cursor after the day of
// "2026-05-17", "3" gives "2026-05-3". Changing the month can pull the day down: "2021-01-31" with
// "02" typed over the month becomes "2021-02-28".
INSTANTIATE_TEST_SUITE_P(
    Keys, DateTypingKeys,
    ::testing::Values(
        TypingCase{"blank, with separators", cmDays, "", -1, 0, 0, "2020-01-01", "2020-01-01"},
        TypingCase{"blank, digits only", cmDays, "", -1, 0, 0, "20200101", "2020-01-01"},
        TypingCase{"blank, short parts", cmDays, "", -1, 0, 0, "2020/1/5", "2020-1-5"},
        TypingCase{"blank, Chinese separators", cmDays, "", -1, 0, 0, "2024年5月1日", "2024-5-1"},
        TypingCase{"all selected", cmDays, "2026-05-17", 0, 10, 10, "20200101", "2020-01-01"},
        TypingCase{"year selected, a year", cmDays, "2026-05-17", 0, 4, 4, "2020", "2020-05-17"},
        TypingCase{"year selected, a whole date", cmDays, "2026-05-17", 0, 4, 4, "2020-01-01", "2020-01-01"},
        TypingCase{"year selected, digits only", cmDays, "2026-05-17", 0, 4, 4, "20200101", "2020-01-01"},
        TypingCase{"cursor in the day", cmDays, "2026-05-17", -1, 0, 10, "3", "2026-05-3"},
        TypingCase{"day typed over", cmDays, "2026-05-17", -1, 0, 9, "31", "2026-05-31"},
        TypingCase{"month typed over", cmDays, "2026-05-17", 5, 2, 7, "11", "2026-11-17"},
        TypingCase{"month 13 refused", cmDays, "", -1, 0, 0, "2020-13-01", "2020-1-01"},
        TypingCase{"month 00 refused", cmDays, "", -1, 0, 0, "2020-00", "2020-0"},
        TypingCase{"month 12 taken", cmDays, "", -1, 0, 0, "2020-12-31", "2020-12-31"},
        TypingCase{"day 31 of April refused", cmDays, "", -1, 0, 0, "2020-04-31", "2020-04-3"},
        TypingCase{"day 30 of April taken", cmDays, "", -1, 0, 0, "2020-04-30", "2020-04-30"},
        TypingCase{"29 February of a leap year", cmDays, "", -1, 0, 0, "20240229", "2024-02-29"},
        TypingCase{"29 February of another year", cmDays, "", -1, 0, 0, "20230229", "2023-02-2"},
        TypingCase{"day 00 refused", cmDays, "", -1, 0, 0, "2020-01-00", "2020-01-0"},
        TypingCase{"a shorter month keeps the day in it", cmDays, "2021-01-31", 5, 2, 7, "02", "2021-02-28"},
        TypingCase{"no digit past the last section", cmDays, "2020-01-01", -1, 0, 10, "5", "2020-01-5"},
        TypingCase{"months mode, digits only", cmMonths, "", -1, 0, 0, "202405", "2024-05"},
        TypingCase{"months mode, one separator", cmMonths, "", -1, 0, 0, "2024-5", "2024-5"},
        TypingCase{"years mode", cmYears, "", -1, 0, 0, "2031", "2031"},
        TypingCase{"a text with its own separators", cmDays, "2024年5月", -1, 0, 7, "1", "2024-5-1"},
        // Not sections of digits: the plain edit takes the keys.
        TypingCase{"another text", cmDays, "2024..5", -1, 0, 7, "1", "2024..51"}));

// The separator comes from the format's own text; a format without one yields a null QChar.
TEST(DateTyping, SeparatorOfTheDisplayFormat) {
    EXPECT_EQ(TDateTyping::SeparatorOf(QStringLiteral("yyyy.m.d")), u'.');
    EXPECT_EQ(TDateTyping::SeparatorOf(QStringLiteral("yyyy-mm-dd")), u'-');
    EXPECT_TRUE(TDateTyping::SeparatorOf(QStringLiteral("yyyymmdd")).isNull());
}

// The field under QTest's keys, in the staff editor's format.
struct DateFieldKeys : testing::Test, test::KitForm {
    // The form comes from a base class, so it exists before these members are made on it.
    TqxMosselDateEdit* date = new TqxMosselDateEdit(&form);
    QLineEdit* next = new QLineEdit(&form);
    DateFieldKeys() {
        date->SetDateFmt(QStringLiteral("yyyy-mm-dd"));
        date->move(10, 10);
        next->move(10, 60);
        Show();
    }
    // Keys, cursor and selection go to this inner edit, while the results are read from the date
    // field around it.
    QLineEdit* Edit() const { return date->EditControl(); }
    // Moving the focus away makes the date field finish its text, so checks of the padded form
    // come after this call.
    void Leave() {
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
    }
    double Day(int y, int m, int d) const { return encodeDate(y, m, d).value; }
};

TEST_F(DateFieldKeys, EachFormOfADateTypedReadsAsThatDate) {
    struct Case {
        const char* start;  // "" clears the field first
        // -1 leaves the cursor where the start text put it, -2 moves it to the end, and 0 or more
        // selects selLength characters from there.
        int selStart, selLength;
        const char* keys;
        int y, m, d;
        const char* shown;
    };
    const Case cases[] = {
        {"", -1, 0, "2020-01-01", 2020, 1, 1, "2020-01-01"},
        {"", -1, 0, "20200101", 2020, 1, 1, "2020-01-01"},
        {"2026-05-17", 0, 4, "2020", 2020, 5, 17, "2020-05-17"},
        {"2026-05-17", 0, 4, "2020-01-01", 2020, 1, 1, "2020-01-01"},
        {"2026-05-17", 8, 2, "03", 2026, 5, 3, "2026-05-03"},
        // The cursor after the day: what is typed replaces it; no 31 April.
        {"2020-04-17", -2, 0, "30", 2020, 4, 30, "2020-04-30"},
        {"2020-04-17", -2, 0, "31", 2020, 4, 3, "2020-04-03"},
        {"", -1, 0, "2020-13-05", 2020, 1, 5, "2020-01-05"},
    };
    // The cases share one field, so each sets its own start. The focus comes first and the
    // selection last, since a new text or arriving focus could change the selection.
    for (const Case& c : cases) {
        Edit()->setFocus();
        QTRY_VERIFY(Edit()->hasFocus());
        // The start is cut by position and must be written yyyy-mm-dd: "2026-05-17" gives 2026, 05
        // and 17.
        if (*c.start) date->SetDate(encodeDate(QString::fromUtf8(c.start).left(4).toInt(),
                                               QString::fromUtf8(c.start).mid(5, 2).toInt(),
                                               QString::fromUtf8(c.start).mid(8, 2).toInt()));
        else Edit()->clear();
        if (c.selStart == -2) Edit()->setCursorPosition(Edit()->text().size());
        else if (c.selStart >= 0) Edit()->setSelection(c.selStart, c.selLength);
        QTest::keyClicks(Edit(), QString::fromUtf8(c.keys));
        // Typing 31 over the day of "2020-04-17" leaves "2020-04-3", the 1 being refused; once
        // left, the field shows "2020-04-03".
        Leave();
        EXPECT_EQ(date->Date().value, Day(c.y, c.m, c.d)) << c.keys;
        EXPECT_EQ(date->Text().toStdString(), c.shown) << c.keys;
    }
}

TEST_F(DateFieldKeys, ABlankFieldTakesDigitsAtOnceAndPastedDigitsRead) {
    Edit()->setFocus();
    QTRY_VERIFY(Edit()->hasFocus());
    Edit()->clear();
    // A blank field reads as MinDateTime, which stands for no date.
    EXPECT_EQ(date->Date().value, MinDateTime.value);
    QTest::keyClicks(Edit(), QStringLiteral("2"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("2"));
    // Completes "20260115"; the date is read while the field still has the focus.
    QTest::keyClicks(Edit(), QStringLiteral("0260115"));
    EXPECT_EQ(date->Date().value, Day(2026, 1, 15));
    // Text put in whole (pasted, or from code) reads without separators too.
    date->SetText(QStringLiteral("19991231"));
    // The separators are checked only after leaving, which turns "19991231" into "1999-12-31".
    Leave();
    EXPECT_EQ(date->Text(), QStringLiteral("1999-12-31"));
    EXPECT_EQ(date->Date().value, Day(1999, 12, 31));
}

}  // namespace kit_date_typing
