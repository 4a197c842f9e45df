// Offscreen tests of the kit's input controls: the search box's text and pinyin matching, the
// calendar's cells and paging, the date field's reading of typed text, the cascading picker's
// paths, the check box's toggling, the wide-text lists, and the grid edit links that write a
// cell's value into the row's business object.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "kernel/bo/businessobject.h"
#include "payees/core/pinyin.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/vertlistcontrol.h"
#include "viewfw/controls/vornsclbar.h"
#include "viewfw/controls/wideedit.h"
#include "viewfw/controls/widestrings.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::kit;

namespace kit_input_tests {

// The staff register's own routine gives the keys, as the view framework installs it.
void UseRegisterPinyin() {
    // PinyinInitials works on std::string, so the text goes there as UTF-8 and its initials come
    // back the same way.
    SetPinyinKeySource([](const QString& t) { return QString::fromStdString(payees::PinyinInitials(t.toStdString())); });
}

TDateTime D(int y, int m, int d) { return encodeDate(y, m, d); }

// Fixtures that hold widgets make the application before their members.
struct AppFirst {
    // Qt aborts when a QWidget is built before the application exists. Base classes are
    // constructed before members, so inheriting this struct is enough to put the application
    // first; a call in SetUp alone would come too late for a widget member.
    AppFirst() { test::WidgetTestApp(); }
};

// ---------------------------------------------------------------------------------------------
// Search box

class SearchBox : public ::testing::Test, AppFirst {
protected:
    void SetUp() override {
        test::WidgetTestApp();
        UseRegisterPinyin();
        box.resize(200, 32);
    }
    // Goes through the real pop-up: it opens the list, puts the words into the pop-up's own edit
    // and reads the list back at once, so the filtering has to happen inside setText and not on a
    // timer.
    QStringList Search(const QString& typed) {
        box.DropDown();
        // QLineEdit reports a change only when the text differs. When the edit is already empty, a
        // search for an empty text therefore sees what DropDown itself listed.
        box.Popup()->Edit()->setText(typed);
        return box.Popup()->ListedTexts();
    }
    TIntelligentSearch box;
};

TEST_F(SearchBox, FindsByTextOrByPinyinInitialsInAnyCase) {
    box.AddItem(QStringLiteral("张三中"), 1);
    box.AddItem(QStringLiteral("李四"), 2);
    box.AddItem(QStringLiteral("Wang Wu"), 3);
    struct Case {
        QString typed;
        QStringList expected;
    };
    // "sz" lies in the middle of the key "zsz", so a match may start anywhere and not only at the
    // front. Two blanks count as no search at all and list every entry in the order added, while a
    // text found in neither names nor keys gives an empty list.
    const Case cases[] = {
        {QStringLiteral("zsz"), {QStringLiteral("张三中")}},
        {QStringLiteral("ZSZ"), {QStringLiteral("张三中")}},
        {QStringLiteral("sz"), {QStringLiteral("张三中")}},
        {QStringLiteral("三"), {QStringLiteral("张三中")}},
        {QStringLiteral("ls"), {QStringLiteral("李四")}},
        {QStringLiteral("wang"), {QStringLiteral("Wang Wu")}},
        {QStringLiteral("  "), {QStringLiteral("张三中"), QStringLiteral("李四"), QStringLiteral("Wang Wu")}},
        {QStringLiteral("xyz"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Search(c.typed), c.expected) << c.typed.toStdString();
}

TEST_F(SearchBox, OnlyTheFirst999EntriesGetAPinyinKey) {
    // The loop adds 998 entries, numbered 0 to 997, which puts the next two exactly on either side
    // of the limit. Changing the count moves both off the boundary.
    for (int i = 0; i < 998; ++i) box.AddItem(QStringLiteral("Item%1").arg(i));
    box.AddItem(QStringLiteral("张三中"));   // the 999th: keyed
    box.AddItem(QStringLiteral("赵四"));     // the 1000th: its text only
    EXPECT_EQ(Search(QStringLiteral("zsz")), QStringList{QStringLiteral("张三中")});
    // "zs" would be the initials of the 1000th entry too, so this search tells a keyed entry from
    // an unkeyed one: the 999th is found through its key "zsz" and the 1000th is not.
    EXPECT_TRUE(Search(QStringLiteral("zs")).contains(QStringLiteral("张三中")));
    EXPECT_FALSE(Search(QStringLiteral("zs")).contains(QStringLiteral("赵四")));
    // The limit concerns the key alone; the 1000th entry is still listed and still found by its
    // own characters.
    EXPECT_EQ(Search(QStringLiteral("赵")), QStringList{QStringLiteral("赵四")});
}

TEST_F(SearchBox, AKeyGivenLaterStaysWithItsOwnEntry) {
    // Past the keyed entries a key handed over explicitly must still find the entry it came with.
    for (int i = 0; i < 1005; ++i) box.AddItem(QStringLiteral("Item%1").arg(i));
    // This is entry 1006, while only 999 entries before it have automatic keys. If keys were
    // merely appended to a list of their own, this one would be the 1000th key and would find
    // "Item999" instead. The capitals in the search also show that given keys are compared without
    // regard to case.
    box.AddItemWithKey(QStringLiteral("甲乙"), QStringLiteral("code-77"), 77);
    EXPECT_EQ(Search(QStringLiteral("CODE-77")), QStringList{QStringLiteral("甲乙")});
}

TEST_F(SearchBox, OpensWithEverythingListedThenChoosesAndHandsOverTheData) {
    box.AddItem(QStringLiteral("张三"), 10);
    box.AddItem(QStringLiteral("李四"), 20);
    box.AddItem(QStringLiteral("   "), 30);  // blank entries are not taken
    // The box already holds a name when it opens, yet both entries must be listed: the current
    // text is not taken as a search.
    box.SetText(QStringLiteral("李四"));
    box.DropDown();
    EXPECT_EQ(box.Popup()->ListedTexts(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));

    // Watches from here on, so that only the choice made with Return is counted.
    QSignalSpy chosen(&box, &TIntelligentSearch::completeSelect);
    box.Popup()->Edit()->setText(QStringLiteral("zs"));
    ASSERT_EQ(box.Popup()->ListedTexts(), QStringList{QStringLiteral("张三")});
    // Row 0 of the filtered list. Return is then sent to the edit and not to the list, because the
    // edit has to pass the choice on while the user is still typing.
    box.Popup()->SetSelectedIndex(0);
    QTest::keyClick(box.Popup()->Edit(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // The second signal argument is the data given to AddItem, here 10, and not the row number.
    EXPECT_EQ(chosen.at(0).at(1).value<QVariant>().toInt(), 10);
    EXPECT_EQ(box.Text(), QStringLiteral("张三"));
    EXPECT_FALSE(box.Popup()->isVisible());
}

TEST_F(SearchBox, ListsAtMostShowMaxCountAndAnOutsideWindowPicksByPosition) {
    for (int i = 1; i <= 5; ++i) box.AddItem(QStringLiteral("E%1").arg(i), i);
    box.SetShowMaxCount(3);
    // The limit of 3 cuts only what is listed. The full result stays available beside it, which is
    // why ResultTexts still has all 5.
    EXPECT_EQ(Search(QString()).size(), 3);
    EXPECT_EQ(box.Popup()->ResultTexts().size(), 5);

    QSignalSpy chosen(&box, &TIntelligentSearch::completeSelect);
    // Positions from outside count from 1, so 2 picks "E2", which is row 1 of the list.
    box.Popup()->SelectFromOutside(2, QString());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(box.Text(), QStringLiteral("E2"));
    // The choice before has finished with the pop-up, so it is opened again; otherwise the
    // out-of-range position would be tried on a closed list.
    box.DropDown();
    box.Popup()->SelectFromOutside(9, QString());  // no ninth entry listed
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(SearchBox, ArrowKeysWalkTheListWithoutFilteringAgain) {
    box.AddItem(QStringLiteral("张三"));
    box.AddItem(QStringLiteral("张五"));
    box.DropDown();
    // Both names contain this character, so two rows remain for the arrow key to move between.
    box.Popup()->Edit()->setText(QStringLiteral("张"));
    QListWidget* list = box.Popup()->List();
    // Gives the list a current row to start from, so that Down has to land on row 1.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(box.Popup()->SelectedIndex(), 1);
    // Walking copies the row's name into the edit. Were that copy treated as typing, the list
    // would shrink to the one entry containing "张五" and the next arrow key would have nowhere to
    // go.
    EXPECT_EQ(box.Popup()->Edit()->text(), QStringLiteral("张五"));
    EXPECT_EQ(box.Popup()->ListedTexts().size(), 2);  // the edit's new text did not filter
}

TEST_F(SearchBox, AnEntryWiderThanTheBoxIsListedWhole) {
    // The income editors' payee pop-up: document number and name, more entries than the list
    // shows at once, so that its scroll bar takes its room as well.
    for (int i = 0; i < 12; ++i) box.AddItem(QStringLiteral("1101051985010100%1[欧阳张三丰]").arg(i, 2, 10, QLatin1Char('0')), i);
    box.AddItem(QStringLiteral("短"), 99);
    box.DropDown();
    QListWidget* list = box.Popup()->List();
    ASSERT_EQ(list->count(), 13);
    // Qt's standard item delegate leaves this margin, the style's focus frame margin plus one
    // pixel, on both sides of an item's text. The sum has to follow the delegate, or the test
    // would allow a text that is shown cut off.
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // What is left for text: the list's width less its frame on both sides, the scroll bar and the
    // two text margins. Leaving out the scroll bar would let the widest entries pass although the
    // bar covers their end.
    const int textRoom = list->width() - 2 * list->frameWidth() - scrollBar - 2 * textMargin;
    const QFontMetrics fm(list->font());
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->item(i)->text();
        EXPECT_GE(textRoom, fm.horizontalAdvance(text)) << text.toStdString();
    }
    EXPECT_GE(box.Popup()->width(), box.width());
    // Narrowed to what it finds, never narrower than the box.
    box.Popup()->Edit()->setText(QStringLiteral("短"));
    ASSERT_EQ(box.Popup()->ListedTexts(), QStringList{QStringLiteral("短")});
    // One character needs far less than 200 pixels, so the width falls to its lower bound, the
    // box's own width.
    EXPECT_EQ(box.Popup()->width(), box.width());
}

// ---------------------------------------------------------------------------------------------
// Calendar

struct FirstCellCase {
    // The date given to the calendar; the grid is built for its month.
    TDateTime shown;
    // The date expected in row 0, column 0, worked out by hand so that the test does not repeat
    // the calendar's own reckoning.
    TDateTime firstCell;
};

class CalendarDays : public ::testing::TestWithParam<FirstCellCase> {};

TEST_P(CalendarDays, StartsOnTheSundayBeforeTheFirstWeeksMonday) {
    TCalendarInfo cal;
    cal.SetDate(GetParam().shown);
    ASSERT_EQ(cal.RowCount(), 6);
    ASSERT_EQ(cal.ColCount(), 7);
    // Whole dates are whole numbers of days in a double and so can be compared exactly.
    EXPECT_EQ(cal.Cell(0, 0).Date.value, GetParam().firstCell.value);
    const DateParts shown = decodeDateTime(GetParam().shown);
    int selected = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            const TCalendarData& d = cal.Cell(r, c);
            // Cells run on without a gap, one day each, seven to a row. With 28 April 2024 in the
            // first cell, row 2, column 3 is 17 days later, 15 May.
            EXPECT_EQ(d.Date.value, GetParam().firstCell.value + r * 7 + c);
            // Comparing the month alone is enough: the grid spans 42 days and cannot reach the
            // same month of another year.
            EXPECT_EQ(d.InPeriod, decodeDateTime(d.Date).month == shown.month);
            // Rows begin on Sunday, so the weekend is the two outer columns and not two
            // neighbouring ones.
            EXPECT_EQ(d.Weekend, c == 0 || c == 6);
            EXPECT_EQ(d.FontColor, d.InPeriod ? 0x373737 : 0xCCCCCC);
            // Adds the flag as 0 or 1; the total after the loop proves that exactly one of the 42
            // cells is marked, not merely that the right one is.
            selected += d.Selected;
        }
    EXPECT_EQ(selected, 1);
}

// The week is taken to begin on Monday, and the grid starts one day before it. For June 2024 the
// 1st is a Saturday, its week's Monday is 27 May, and the first cell is Sunday 26 May. For January
// 2023 the 1st is itself a Sunday, so its week's Monday is 26 December and the first cell is 25
// December.
INSTANTIATE_TEST_SUITE_P(
    Months, CalendarDays,
    ::testing::Values(FirstCellCase{D(2023, 1, 15), D(2022, 12, 25)},    // the 1st a Sunday: a full week before
                      FirstCellCase{D(2024, 1, 20), D(2023, 12, 31)},    // the 1st a Monday
                      FirstCellCase{D(2024, 5, 1), D(2024, 4, 28)},      // the 1st a Wednesday
                      FirstCellCase{D(2024, 6, 30), D(2024, 5, 26)}));  // the 1st a Saturday

class CalendarForm : public ::testing::Test, AppFirst {
protected:
    void SetUp() override { test::WidgetTestApp(); }
    // Looks a cell up by what it shows. The InPeriod test matters because day numbers repeat: the
    // grid for May 2024 runs from 28 April to 8 June, so "28" is there twice and the first one
    // belongs to April.
    QPoint CentreOfCellWithCaption(const QString& caption) {
        TCalendarInfo* cal = form.Calendar();
        for (int r = 0; r < cal->RowCount(); ++r)
            for (int c = 0; c < cal->ColCount(); ++c)
                if (cal->Cell(r, c).Caption == caption && cal->Cell(r, c).InPeriod) return form.CellRect(r, c).center();
        // Records the failure without leaving, since a function that returns a value cannot use
        // the fatal form. The caller goes on and clicks at the point (0, 0).
        ADD_FAILURE() << "no cell " << caption.toStdString();
        return {};
    }
    TqxXPCalendarForm form;
};

TEST_F(CalendarForm, MonthPickingWalksFromDecadeToMonth) {
    TCalendarInfo* cal = form.Calendar();
    // The calendar mode is the level at which choosing ends; ViewMode is the level shown at the
    // moment. Here a month is the final choice, and years are only a step on the way.
    cal->SetCalendarMode(cmMonths);
    cal->SetDate(D(2023, 7, 9));
    form.show();
    form.ClickAt(form.YearLabelRect().center());
    ASSERT_EQ(cal->ViewMode(), cmYears);
    EXPECT_EQ(cal->GetYearCaption(), QStringLiteral("2020年  －2029年  "));
    EXPECT_TRUE(form.Shrunk());
    // The ten years 2020 to 2029 do not fill the grid, so the last cells of its third row stay
    // blank and outside the period.
    EXPECT_TRUE(cal->Cell(2, 2).Caption.isEmpty());
    EXPECT_FALSE(cal->Cell(2, 3).InPeriod);
    form.ClickAt(form.CellRect(2, 3).center());  // a blank cell does nothing
    EXPECT_EQ(cal->ViewMode(), cmYears);

    // Choosing a year goes down one level and keeps the form open; only the choice at the calendar
    // mode's own level, the month, closes it.
    form.ClickAt(CentreOfCellWithCaption(QStringLiteral("2025")));
    ASSERT_EQ(cal->ViewMode(), cmMonths);
    EXPECT_TRUE(form.isVisible());
    form.ClickAt(CentreOfCellWithCaption(QStringLiteral("3月")));
    EXPECT_FALSE(form.isVisible());
    // The day becomes the 1st; the 9 from the starting date is not carried along.
    EXPECT_EQ(cal->Date().value, D(2025, 3, 1).value);
}

TEST_F(CalendarForm, ArrowsPageByMonthYearAndDecade) {
    TCalendarInfo* cal = form.Calendar();
    // The 31st is chosen because neither of the next two months reached has that day. One month on
    // gives 29 February 2024, and one year back gives 28 February 2023: the day is cut to the
    // month's last one instead of running over into March.
    cal->SetDate(D(2024, 1, 31));
    form.ClickAt(form.ArrowRect(TqxXPCalendarForm::NextMonth).center());
    EXPECT_EQ(cal->Date().value, D(2024, 2, 29).value);
    form.ClickAt(form.ArrowRect(TqxXPCalendarForm::PrevYear).center());
    EXPECT_EQ(cal->Date().value, D(2023, 2, 28).value);
    // With years in view the same arrow moves by a decade, from 2023 to 2033.
    cal->ApplyCalendarMode(cmYears);
    form.ClickAt(form.ArrowRect(TqxXPCalendarForm::NextYear).center());
    EXPECT_EQ(decodeDateTime(cal->Date()).year, 2033);
}

TEST_F(CalendarForm, ASelectCheckCanRefuseADay) {
    TCalendarInfo* cal = form.Calendar();
    cal->SetDate(D(2024, 5, 10));
    int asked = 0;
    // The check receives its answer by reference and sets it to false. The counter shows whether
    // it was asked at all, which the unchanged date alone would not tell.
    form.SetSelectCheck([&](TqxXPCalendarForm*, bool& may, TDateTime) {
        ++asked;
        may = false;
    });
    form.show();
    form.ClickAt(CentreOfCellWithCaption(QStringLiteral("20")));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(cal->Date().value, D(2024, 5, 10).value);
    // A day of the next month shown in the last row cannot be chosen.
    form.ClickAt(form.CellRect(5, 6).center());
    EXPECT_EQ(asked, 1);
}

TEST(CalendarInfo, AssignRefusesAnythingButACalendar) {
    TCalendarInfo a, b;
    b.SetDate(D(2021, 3, 4));
    b.SetColor(TCalendarInfo::SelectBackColor, 0x123456);
    // Assign carries over the date and the colours. Its argument is a plain QObject pointer, so
    // the type is found out at run time, and null is refused with the same exception as a foreign
    // object.
    a.Assign(&b);
    EXPECT_EQ(a.Date().value, D(2021, 3, 4).value);
    EXPECT_EQ(a.Color(TCalendarInfo::SelectBackColor), 0x123456);
    QObject other;
    EXPECT_THROW(a.Assign(&other), std::invalid_argument);
    EXPECT_THROW(a.Assign(static_cast<const QObject*>(nullptr)), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Date edit

struct NormaliseCase {
    // UTF-8 text, since some cases contain Chinese characters; the test decodes it with fromUtf8.
    const char* typed;
    TCalendarMode mode;
    const char* expected;
};

class DateNormalise : public ::testing::TestWithParam<NormaliseCase> {};

// Checks text rules only, with no calendar involved: the outcome is split into parts but need not
// be a real date.
TEST_P(DateNormalise, KeepsDigitsAndSeparatesParts) {
    EXPECT_EQ(NormaliseDateText(QString::fromUtf8(GetParam().typed), GetParam().mode).toStdString(),
              GetParam().expected);
}

// Day mode keeps two separators, month mode one, and later ones are dropped with their digits
// joined. So "..2024 5 1 8" loses its leading dots and its third gap and gives 2024-5-18, while
// "2024.5.1" as a month becomes 2024-51 with "-01" added. Digits without separators are split only
// at the mode's full length, eight for a day and six for a month; seven digits stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateNormalise,
    ::testing::Values(NormaliseCase{"2024.5.1", cmDays, "2024-5-1"}, NormaliseCase{"2024/05/01", cmDays, "2024-05-01"},
                      NormaliseCase{"2024年5月1日", cmDays, "2024-5-1"}, NormaliseCase{"..2024 5 1 8", cmDays, "2024-5-18"},
                      NormaliseCase{"", cmDays, ""}, NormaliseCase{"2024.5", cmMonths, "2024-5-01"},
                      NormaliseCase{"202405", cmMonths, "2024-05-01"}, NormaliseCase{"20240501", cmDays, "2024-05-01"},
                      NormaliseCase{"2024051", cmDays, "2024051"}, NormaliseCase{"2024.5.1", cmMonths, "2024-51-01"},
                      NormaliseCase{"2024", cmYears, "2024-01-01"}));

class DateField : public ::testing::Test, AppFirst {
protected:
    void SetUp() override {
        test::WidgetTestApp();
        host.resize(300, 100);
        auto* layout = new QVBoxLayout(&host);
        edit = new TqxMosselDateEdit(&host);
        other = new QLineEdit(&host);
        layout->addWidget(edit);
        layout->addWidget(other);
        host.show();
        // Focus works only in the active window. Without this line setFocus would send no focus
        // events, and the tests that depend on entering or leaving the field would see nothing
        // happen.
        QApplication::setActiveWindow(&host);
    }
    // Types key by key, so that the field's own key filter sees each character. Selecting
    // everything first makes the new text replace the old instead of being added to it.
    void Type(const QString& text) {
        edit->EditControl()->setFocus();
        edit->EditControl()->selectAll();
        QTest::keyClicks(edit->EditControl(), text);
    }
    QWidget host;
    TqxMosselDateEdit* edit = nullptr;
    // A second place for the focus to go; moving there is how the tests make the date field lose
    // it.
    QLineEdit* other = nullptr;
};

TEST_F(DateField, EnterShowsTheTypedDateInTheDisplayFormat) {
    struct Case {
        TCalendarMode mode;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {cmDays, "2024/5/1", "2024.5.1"},
        {cmDays, "2024-13-1", "2024.1.1"},  // no month 13: its "3" is refused as typed
        {cmDays, "1899-12-30", ""},        // the date zero
        {cmDays, "1899-12-29", "1899.12.29"},  // before zero: left as typed
        {cmMonths, "202405", "2024.5"},     // six digits read as a month
        {cmMonths, "2024.5", "2024.5"},
        {cmYears, "2031", "2031"},
    };
    for (const Case& c : cases) {
        // One field serves every case, so the mode is set before typing: it decides how the typed
        // digits are read and how the result is shown.
        edit->SetCalendarMode(c.mode);
        Type(QString::fromUtf8(c.typed));
        QTest::keyClick(edit->EditControl(), Qt::Key_Return);
        EXPECT_EQ(edit->Text().toStdString(), c.shown) << c.typed;
    }
}

TEST_F(DateField, ReadingTheDateTakesTheTypedTextAtOnce) {
    edit->SetDate(D(2020, 1, 1));
    Type(QStringLiteral("2024-02-29"));
    // No Enter and no change of focus comes before this, so Date() itself has to read what stands
    // in the edit.
    EXPECT_EQ(edit->Date().value, D(2024, 2, 29).value);
    Type(QStringLiteral("rubbish"));
    // The text still has the typed "02". The display format would give 2024.2.29, so reading the
    // date did not rewrite the text.
    EXPECT_EQ(edit->Text(), QStringLiteral("2024.02.29"));  // letters are not typed into a date
    edit->SetText(QStringLiteral("rubbish"));
    // Setting a text from code gets past the key filter but leaves QLineEdit's modified flag
    // cleared. Raising the flag makes the text count as the user's own entry.
    edit->EditControl()->setModified(true);
    EXPECT_EQ(edit->Date().value, D(2024, 2, 29).value);  // unreadable text leaves the date
    other->setFocus();
    EXPECT_TRUE(edit->Text().isEmpty());  // and leaving the field empties it
}

TEST_F(DateField, TheButtonClearsAFocusedFieldAndOpensOtherwise) {
    edit->SetDate(D(2024, 5, 1));
    edit->EditControl()->setFocus();
    // With focus and a text in it, the button clears the field and sets the calendar back to
    // MinDateTime.
    edit->ButtonClick();
    EXPECT_TRUE(edit->Text().isEmpty());
    EXPECT_EQ(edit->Calendar()->Date().value, MinDateTime.value);

    other->setFocus();
    edit->ButtonClick();  // empty and without focus: opens on today
    EXPECT_TRUE(edit->CalendarForm()->isVisible());
    // Opening an empty field also fills it with today, before anything has been chosen.
    EXPECT_EQ(edit->Text(), FormatDate(QStringLiteral("yyyy.m.d"), today()));
    edit->CalendarForm()->hide();
}

TEST_F(DateField, AReaderThatRefusesTheTextOpensOnToday) {
    edit->SetText(QStringLiteral("2001.1.1"));
    // The reader reports failure by returning false. 2001.1.1 would be readable otherwise, so a
    // calendar on today proves that the custom reader was the one asked.
    edit->SetOnStrToDate([](const QString&, TDateTime&) { return false; });
    edit->DropDown();
    // Floor drops a possible time of day, so that only the dates are compared.
    EXPECT_EQ(std::floor(edit->Calendar()->Date().value), std::floor(today().value));
    EXPECT_EQ(edit->Text(), FormatDate(QStringLiteral("yyyy.m.d"), today()));
    edit->CalendarForm()->hide();
}

TEST_F(DateField, ChoosingADayInThePopUpFillsTheField) {
    edit->SetDate(D(2024, 5, 1));
    bool refuse = true;
    // Takes the flag by reference, so the same handler refuses the first click and allows the
    // second one on the same cell.
    edit->SetOnSelectDate([&](TqxMosselDateEdit*, TDateTime, bool& can) { can = !refuse; });
    edit->DropDown();
    TqxXPCalendarForm* form = edit->CalendarForm();
    // The grid for May 2024 starts on Sunday 28 April; row 2, column 3 is 2 * 7 + 3 = 17 days
    // later. The caption is checked before the click, so a shifted grid fails there and not in a
    // puzzling way further on.
    const QPoint day15 = form->CellRect(2, 3).center();  // Wednesday 15 May 2024
    ASSERT_EQ(form->Calendar()->Cell(2, 3).Caption, QStringLiteral("15"));
    form->ClickAt(day15);
    EXPECT_TRUE(form->isVisible());
    // A refused day leaves both the pop-up and the field as they were, so the user can pick
    // another.
    EXPECT_EQ(edit->Text(), QStringLiteral("2024.5.1"));
    refuse = false;
    form->ClickAt(day15);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(edit->Text(), QStringLiteral("2024.5.15"));
}

TEST_F(DateField, AnErrorTextColoursTheFrameAndShowsItsBalloonOnFocus) {
    EXPECT_EQ(edit->CurrentBorderColor(), edit->UnFocusBorderColor());
    edit->EditControl()->setFocus();
    EXPECT_EQ(edit->EditControl()->Balloon(), nullptr);  // no error: no balloon
    other->setFocus();
    edit->EditControl()->SetHintText(QStringLiteral("日期不能为空"));
    // The frame changes colour although the field has no focus; the balloon waits until the field
    // is entered.
    EXPECT_EQ(edit->CurrentBorderColor(), kErrorFrameColor);
    EXPECT_EQ(edit->EditControl()->Balloon(), nullptr);
    edit->EditControl()->setFocus();
    ASSERT_NE(edit->EditControl()->Balloon(), nullptr);
    EXPECT_TRUE(edit->EditControl()->Balloon()->isVisible());
    other->setFocus();
    // The balloon is gone and not just hidden, so code must fetch it again after each change of
    // focus and never keep the pointer.
    EXPECT_EQ(edit->EditControl()->Balloon(), nullptr);
    // Resetting the hint type ends the error state and brings back the ordinary frame.
    edit->EditControl()->SetHintType(THintType::htNull);
    EXPECT_EQ(edit->CurrentBorderColor(), edit->UnFocusBorderColor());
    const QImage img = edit->grab().toImage();
    // Looks at the picture itself, at the middle of the top edge, to show that the reported colour
    // is the one painted.
    EXPECT_EQ(img.pixelColor(edit->width() / 2, 0), ToQColor(edit->UnFocusBorderColor()));
}

// ---------------------------------------------------------------------------------------------
// Cascading picker

class Picker : public ::testing::Test, AppFirst {
protected:
    void SetUp() override {
        test::WidgetTestApp();
        box.resize(200, 32);
        box.SetDefaultText(QStringLiteral("请选择地区"));
        // Handlers hand over a level as one text with a choice per line, and either kind of line
        // break will do. The break at the end adds no empty row.
        box.SetOnBlankClick([](QObject*, QString& list) { list = QStringLiteral("广东\r\n北京\r\n"); });
        box.SetOnListClick1([this](QObject*, const QString& n1, QString& list) {
            asked1 << n1;
            // For any other name the list stays empty, and that is how a handler says that the
            // path ends there.
            if (n1 == QStringLiteral("广东")) list = QStringLiteral("深圳\n广州");
        });
    }
    // Finds the row by its text because the pop-up does not keep the handler's order. A failed
    // assertion here leaves only this helper; the calling test goes on.
    void Choose(int level, const QString& text) {
        const QStringList choices = box.Popup()->Choices(level);
        const int i = static_cast<int>(choices.indexOf(text));
        ASSERT_GE(i, 0) << text.toStdString();
        box.Popup()->ChooseRow(level, i);
    }
    TVertListControl box;
    QStringList asked1;
};

TEST_F(Picker, ChoosingDownToALevelWithoutChoicesCompletesThePath) {
    box.SetOnListClick2([](QObject*, const QString& n1, const QString& n2, QString& list) {
        if (n2 == QStringLiteral("深圳")) list = QStringLiteral("南山\n福田");
    });
    box.ClickAt(QPoint(5, 5));
    ASSERT_TRUE(box.Popup()->isVisible());
    // Sorted by the pop-up: the handler gave these two names the other way round.
    EXPECT_EQ(box.Popup()->Choices(0), (QStringList{QStringLiteral("北京"), QStringLiteral("广东")}));
    Choose(0, QStringLiteral("广东"));
    ASSERT_TRUE(box.Popup()->ColumnVisible(1));
    Choose(1, QStringLiteral("深圳"));
    ASSERT_TRUE(box.Popup()->ColumnVisible(2));
    // Created after the first two choices, so that it counts only what the last one sends.
    QSignalSpy changed(&box, &TVertListControl::pathChanged);
    Choose(2, QStringLiteral("福田"));  // no OnListClick3: the path ends here
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(box.Popup()->isVisible());
    EXPECT_EQ(box.ShownText(), QStringLiteral("广东/深圳/福田"));
    // Levels count from 0, so this is the fourth one, which the path never reached.
    EXPECT_EQ(box.GetLevelText(3), QString());
    EXPECT_FALSE(box.Dropped());
}

TEST_F(Picker, AnEmptyNextLevelEndsThePathAndTheNextClickReopensIt) {
    box.ClickAt(QPoint(5, 5));
    Choose(0, QStringLiteral("北京"));
    EXPECT_FALSE(box.Popup()->isVisible());
    EXPECT_EQ(box.ShownText(), QStringLiteral("北京"));
    // The same place in the box shows a chevron or the clear glyph. A finished path alone is not
    // enough for the clear glyph; the list must be open as well.
    EXPECT_FALSE(box.IsSelectionComplete());  // not dropped: the chevron shows

    box.ClickAt(QPoint(5, 5));
    EXPECT_TRUE(box.IsSelectionComplete());
    ASSERT_TRUE(box.Popup()->isVisible());
    // The path is kept while the list is closed, and reopening marks the chosen row again, here
    // with its own text colour.
    EXPECT_EQ(box.Popup()->ChosenIndex(0), 0);
    EXPECT_EQ(box.Popup()->Rows(0)[0]->TextColor(), 0xBD9981);

    box.ClickAt(box.GlyphRect().center());  // the clear glyph
    EXPECT_TRUE(box.ShownText().isEmpty());
    EXPECT_FALSE(box.Popup()->isVisible());
}

TEST_F(Picker, ReopeningShowsEveryLevelScrolledToItsChoice) {
    // Nine choices are more than the six that fit without scrolling, and that brings up the scroll
    // bar.
    box.SetOnBlankClick([](QObject*, QString& list) {
        for (int i = 1; i <= 9; ++i) list += QStringLiteral("P%1\n").arg(i);
    });
    box.SetOnListClick1([](QObject*, const QString&, QString& list) { list = QStringLiteral("X\nY"); });
    box.ClickAt(QPoint(5, 5));
    EXPECT_TRUE(box.Popup()->ScrollBarVisible(0));
    box.Popup()->Wheel(0, -120);
    // The position is in pixels, not rows: one wheel notch, 120 in Qt's units, moves the column by
    // 6.
    EXPECT_EQ(box.Popup()->ScrollPosition(0), 6);
    Choose(0, QStringLiteral("P8"));
    Choose(1, QStringLiteral("Y"));
    EXPECT_EQ(box.ShownText(), QStringLiteral("P8/Y"));

    box.ClickAt(QPoint(5, 5));
    ASSERT_TRUE(box.Popup()->isVisible());
    EXPECT_EQ(box.Popup()->ChosenIndex(0), 7);
    // P8 has index 7 and six rows are visible, so the first visible row has index 7 - 5 = 2 and
    // the column is scrolled by two row heights.
    EXPECT_EQ(box.Popup()->ScrollPosition(0), 2 * box.ItemHeight());  // P8 is the last visible row
    EXPECT_TRUE(box.Popup()->ColumnVisible(1));
    EXPECT_EQ(box.Popup()->ChosenIndex(1), 1);
    box.Popup()->hide();
}

TEST_F(Picker, AnErrorShowsTheBorderAtOnceAndTheBalloonOnFocus) {
    // The fixture's own box stands alone; this test needs a window with a second control that can
    // take the focus away.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* picker = new TVertListControl(&host);
    auto* other = new QLineEdit(&host);
    layout->addWidget(picker);
    layout->addWidget(other);
    host.show();
    QApplication::setActiveWindow(&host);
    other->setFocus();
    picker->SetCustomedHintText(QStringLiteral("请选择地区"));
    EXPECT_EQ(picker->grab().toImage().pixelColor(picker->width() / 2, 0), ToQColor(kErrorFrameColor));
    EXPECT_EQ(picker->Balloon(), nullptr);
    picker->setFocus();
    ASSERT_NE(picker->Balloon(), nullptr);
    EXPECT_TRUE(picker->Balloon()->isVisible());
    other->setFocus();
    EXPECT_EQ(picker->Balloon(), nullptr);
}

TEST_F(Picker, SixChoicesNeedNoScrollBar) {
    box.SetOnBlankClick([](QObject*, QString& list) { list = QStringLiteral("a\nb\nc\nd\ne\nf"); });
    box.ClickAt(QPoint(5, 5));
    EXPECT_FALSE(box.Popup()->ScrollBarVisible(0));
    // Six is the largest count shown whole: the pop-up is as high as its six rows plus 4 pixels.
    EXPECT_EQ(box.Popup()->height(), box.ItemHeight() * 6 + 4);
    box.Popup()->hide();
}

// ---------------------------------------------------------------------------------------------
// Check box

class CheckBox : public ::testing::Test, AppFirst {
protected:
    void SetUp() override {
        test::WidgetTestApp();
        auto* layout = new QVBoxLayout(&host);
        // The caption looks like markup on purpose; the drawing test below relies on it staying
        // plain text.
        box = new TQWTCheckBox(QStringLiteral("<b>不是标记</b>"), &host);
        next = new QLineEdit(&host);
        layout->addWidget(box);
        layout->addWidget(next);
        host.show();
        box->setFocus();
    }
    QWidget host;
    TQWTCheckBox* box = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(CheckBox, MouseAndSpaceToggleOncePerPress) {
    QSignalSpy clicks(box, &QAbstractButton::clicked);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->BoxRect().center());
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));  // the caption too
    EXPECT_FALSE(box->isChecked());

    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    QTest::keyPress(box, Qt::Key_Space);
    QTest::keyPress(box, Qt::Key_Space, {}, -1);  // held: the repeat changes nothing
    // QTest's key functions send fresh presses. Only an event built by hand can carry the
    // auto-repeat flag, the last argument here.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(box, &repeat);
    QTest::keyRelease(box, Qt::Key_Space);
    // Two mouse clicks, one key click and the two fresh presses make five. Toggling happens on the
    // press, so neither the auto-repeat event nor the release adds to the count.
    EXPECT_EQ(clicks.count(), 5);
}

TEST_F(CheckBox, EnterMovesOnWithoutToggling) {
    // Without an active window hasFocus would stay false and the last check could not succeed.
    QApplication::setActiveWindow(&host);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(CheckBox, ADisabledBoxIgnoresMouseAndKeys) {
    box->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->BoxRect().center());
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(CheckBox, WithoutPicturesTheBoxIsDrawnWithATick) {
    // Taking away both pictures forces the box to draw its frame and tick itself.
    box->SetGlyph(QPixmap());
    box->SetCheckedGlyph(QPixmap());
    box->setChecked(true);
    const QImage img = box->grab().toImage();
    const QRect r = box->BoxRect();
    EXPECT_EQ(img.pixelColor(r.left(), r.center().y()), ToQColor(box->MouseOutBorderColor()));
    // Counts pixels of exactly the tick's colour. Smoothed edge pixels have mixed colours and are
    // left out, so the test asks for more than a handful and not for an exact number.
    int tick = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) tick += img.pixelColor(x, y) == ToQColor(0x800000);
    EXPECT_GT(tick, 8);
    EXPECT_EQ(box->text(), QStringLiteral("<b>不是标记</b>"));  // shown as typed, never as markup
}

// ---------------------------------------------------------------------------------------------
// Wide-text lists and the wide edit

TEST(WideStrings, LinesBreakAtEveryKindOfBreakAndSurviveAFile) {
    // Covers CR LF, LF, CR alone and the Unicode line separator. The CR LF pair must count as one
    // break, and the break at the end must not add an empty sixth line. The last line holds a
    // character outside the 16-bit range, which takes two UTF-16 units that have to stay together.
    const QString text = QStringLiteral("甲\r\n乙\n丙\r丁") + QChar(0x2028) + QStringLiteral("𠀀戊\r\n");
    const QStringList lines = SplitListText(text);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                                  QStringLiteral("丁"), QStringLiteral("𠀀戊")}));
    const QByteArray ab = EncodeListUtf16({QStringLiteral("a"), QStringLiteral("b")});
    // The byte-order mark takes 2 bytes, and the six units a, CR, LF, b, CR, LF take 12, low byte
    // first. The length 14 is given because the data contains zero bytes. The literal is split
    // after the mark since the hex escape would otherwise swallow the "a" as another digit.
    EXPECT_EQ(ab, QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    ASSERT_TRUE(SaveListToFile(lines, path));
    // The word struct is required here, because a function of the same name hides the type.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared; the list must be readable and writable by its owner
    // and by nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QStringList back;
    ASSERT_TRUE(LoadListFromFile(path, back));
    ASSERT_EQ(back.size(), lines.size());
    // Loading does not strip the mark, so a caller that compares the first line has to expect it.
    EXPECT_EQ(back.front(), QChar(0xFEFF) + lines.front());  // the mark stays in the first line
    EXPECT_EQ(back.mid(1), lines.mid(1));
    // The file holds 36 bytes: the mark and 17 units of two bytes each.
    EXPECT_FALSE(LoadListFromFile(path, back, 4));  // past the cap
}

TEST(WideEdit, AKeyHandlerReplacesOrSwallowsTypedCharacters) {
    test::WidgetTestApp();
    TMoselEditW edit;
    // The handler gets a whole character as char32_t, so it can put in one that needs two UTF-16
    // units. Setting it to zero drops the key: from "axb" the "a" is replaced, the "x" vanishes
    // and the "b" passes untouched.
    edit.SetOnKeyPress([](TMoselEditW*, char32_t& ch) {
        if (ch == U'a') ch = U'𠀀';
        else if (ch == U'x') ch = 0;
    });
    QTest::keyClicks(&edit, QStringLiteral("axb"));
    EXPECT_EQ(edit.Text(), QStringLiteral("𠀀b"));
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    // Setting the text it already has must be silent, or a handler that writes the text back would
    // set itself off again.
    edit.SetText(edit.Text());
    EXPECT_EQ(changed.count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Grid edit links

class TRelief : public TBusinessObject {
    // Ties each name to its member; the links find the field through this name. NL is the only
    // number, which lets a test hand over a text that cannot be converted.
    QWT_PROPERTIES(TRelief, TBusinessObject, qwt::prop("JMSX", &TRelief::jmsx_), qwt::prop("JMXZ", &TRelief::jmxz_),
                   qwt::prop("JMJE", &TRelief::jmje_), qwt::prop("NL", &TRelief::nl_))

public:
    std::string jmsx_, jmxz_, jmje_;
    std::int32_t nl_ = 0;
};

// A grid of one row: its cell texts, and what the links asked of it.
class FakeGrid : public IEditLinkHost {
public:
    FakeGrid() { widget.resize(400, 200); }
    QWidget* EditorParent() override { return &widget; }
    QString CellText(EditNode, int column) override { return cells[column]; }
    void SetCellText(EditNode, int column, const QString& t) override { cells[column] = t; }
    void ColumnEdges(int column, int& left, int& right) override {
        // Every column is 100 pixels wide, so column 2 runs from 200 to 300.
        left = column * 100;
        right = left + 100;
    }
    Qt::Alignment ColumnAlignment(int) override { return Qt::AlignLeft; }
    // The editor asks the grid to finish and the grid passes that on to the link, as a real grid
    // would. The link pointer must therefore be set before a key reaches the editor.
    void EndEditNode() override { link->EndEdit(); }
    void CancelEditNode() override { link->CancelEdit(); }
    // Only records the key, so that a test can tell what the link gave to the grid from what it
    // kept for the editor.
    void PostKeyDown(int key) override { posted.push_back(key); }
    void InvalidateNode(EditNode) override { ++repaints; }
    void FocusGrid() override {}

    QWidget widget;
    QString cells[4];
    // Not owned: it points at a link living in the test's own scope and is set anew by each Start.
    TPropertyEditLink* link = nullptr;
    std::vector<int> posted;
    int repaints = 0;
};

class EditLinks : public ::testing::Test, AppFirst {
protected:
    void SetUp() override { test::WidgetTestApp(); }
    // Keeps the order a link needs: first the grid and the cell, then the bounds, then the editor.
    // The address of row serves as the node, which the one-row grid ignores.
    void Start(TPropertyEditLink& link, int column) {
        grid.link = &link;
        ASSERT_TRUE(link.PrepareEdit(&grid, &row, column));
        // The left edge 3 and the width 50 are wrong on purpose. The link has to take the
        // horizontal extent from ColumnEdges and only the top and the height from here.
        link.SetBounds(QRect(3, 20, 50, 24));
        ASSERT_TRUE(link.BeginEdit());
    }
    FakeGrid grid;
    int row = 0;
    // The links are given the bare pointer; this reference keeps the object alive beyond them.
    ComPtr<TRelief> obj = makeCom<TRelief>();
};

TEST_F(EditLinks, TheTextLinkWritesTheBoundPropertyOnlyWhenChanged) {
    grid.cells[0] = QStringLiteral("旧");
    obj->jmsx_ = "旧";
    TEditLink link(obj.get(), "JMSX");
    Start(link, 0);
    auto* edit = static_cast<QLineEdit*>(link.Editor());
    EXPECT_EQ(edit->text(), QStringLiteral("旧"));
    EXPECT_EQ(edit->geometry(), QRect(0, 20, 99, 24));  // the whole column less one pixel
    QTest::keyClick(edit, Qt::Key_Return);  // unchanged
    // Repaints stand for writing: leaving the text as it was must not touch the object or redraw
    // the row.
    EXPECT_EQ(grid.repaints, 0);

    Start(link, 0);
    // The editor is fetched again, since the pointer from the first edit need not be valid after a
    // new BeginEdit.
    edit = static_cast<QLineEdit*>(link.Editor());
    edit->setText(QStringLiteral("新减免"));
    // Tab finishes the edit just as Return does.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(obj->jmsx_, "新减免");
    EXPECT_EQ(grid.cells[0], QStringLiteral("新减免"));
    EXPECT_EQ(grid.repaints, 1);
}

TEST_F(EditLinks, EscapeAndArrowsLeaveTheObjectAlone) {
    TEditLink link(obj.get(), "JMSX");
    Start(link, 0);
    auto* edit = static_cast<QLineEdit*>(link.Editor());
    edit->setText(QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down, Qt::ShiftModifier);  // left to the editor
    QTest::keyClick(edit, Qt::Key_Escape);
    // One entry for two Down presses: the plain one goes to the grid, the one with Shift does not.
    // Escape then drops the text "x" before it reaches the cell or the object.
    EXPECT_EQ(grid.posted, std::vector<int>{Qt::Key_Down});
    EXPECT_EQ(obj->jmsx_, "");
    EXPECT_TRUE(grid.cells[0].isEmpty());
}

TEST_F(EditLinks, TheAmountLinkOpensOnTheNumberAndRefusesOtherText) {
    grid.cells[2] = QStringLiteral("不是数字");
    TCurrencyEditLink link(obj.get(), 2, "JMJE");
    Start(link, 2);
    auto* edit = static_cast<TQWTEdit*>(link.Editor());
    // A cell that holds no number opens as zero with the two decimals asked for, instead of
    // showing its text.
    EXPECT_EQ(edit->text(), QStringLiteral("0.00"));
    // What is typed or pasted stays as it is; a text that is no amount of two decimals keeps the
    // editor open with its refusal, and neither the cell nor the object changes.
    for (const char* typed : {"12a.3", "1234.567", "1e5"}) {
        SCOPED_TRACE(typed);
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(typed));
        EXPECT_FALSE(edit->CustomedHintText().isEmpty());
        // False means the edit is not finished. The same editor therefore stays valid for the next
        // round of the loop.
        EXPECT_FALSE(link.EndEdit());
        EXPECT_EQ(obj->jmje_, "");
        EXPECT_EQ(grid.cells[2], QStringLiteral("不是数字"));
    }
    edit->clear();
    QApplication::clipboard()->setText(QStringLiteral("9x9"));
    // Pasting bypasses the typing of single characters, so it is checked separately: the pasted
    // text is not filtered either.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("9x9"));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1500.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Written as typed, not filled up to 1500.50.
    EXPECT_EQ(obj->jmje_, "1500.5");
    EXPECT_EQ(grid.cells[2], QStringLiteral("1500.5"));
}

TEST_F(EditLinks, AValueThePropertyRefusesLeavesTheObjectButNotTheCell) {
    obj->nl_ = 7;
    TEditLink link(obj.get(), "NL");
    Start(link, 3);
    static_cast<QLineEdit*>(link.Editor())->setText(QStringLiteral("abc"));
    // True although the object refused "abc": the edit is over and the cell shows the text, while
    // the number keeps its 7.
    EXPECT_TRUE(link.EndEdit());
    EXPECT_EQ(grid.cells[3], QStringLiteral("abc"));
    EXPECT_EQ(obj->nl_, 7);

    // A name the object does not have: the link then works on the cell alone, without an error.
    TEditLink unbound(obj.get(), "NOSUCH");
    Start(unbound, 3);
    static_cast<QLineEdit*>(unbound.Editor())->setText(QStringLiteral("shown"));
    EXPECT_TRUE(unbound.EndEdit());
    EXPECT_EQ(grid.cells[3], QStringLiteral("shown"));
}

TEST_F(EditLinks, TheComboLinkShowsTheNameWritesTheCodeAndClearsTheDependent) {
    obj->jmsx_ = "X9";  // not among the codes
    obj->jmxz_ = "性质";
    // Codes and names are matched line by line, A1 with the first name and B2 with the second.
    // With the placeholder in front there are three rows, so row 2 stands for B2.
    TComboBoxEditLink link(obj.get(), "JMSX", "JMXZ", QStringLiteral("A1\r\nB2"), QStringLiteral("甲项\r\n乙项"), true);
    Start(link, 0);
    auto* combo = static_cast<QComboBox*>(link.Editor());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 0);  // the placeholder
    combo->setCurrentIndex(2);
    EXPECT_TRUE(link.EndEdit());
    EXPECT_EQ(grid.cells[0], QStringLiteral("乙项"));
    EXPECT_EQ(obj->jmsx_, "B2");
    // The dependent value belonged to the old code, so a new code empties it.
    EXPECT_EQ(obj->jmxz_, "");

    obj->jmxz_ = "新性质";
    Start(link, 0);
    combo = static_cast<QComboBox*>(link.Editor());
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(link.EndEdit());  // the stored value again: nothing written, nothing cleared
    // B2 was stored already, so nothing counts as changed. Clearing here would lose the dependent
    // value each time a user merely opened the cell and left it.
    EXPECT_EQ(obj->jmxz_, "新性质");

    Start(link, 0);
    static_cast<QComboBox*>(link.Editor())->setCurrentIndex(0);
    EXPECT_TRUE(link.EndEdit());
    // Choosing the placeholder writes an empty code, and as that is a change, the dependent value
    // goes with it.
    EXPECT_EQ(obj->jmsx_, "");
    EXPECT_EQ(obj->jmxz_, "");
}

TEST_F(EditLinks, MonthCellsAreWrittenAsTheirFirstOrLastDay) {
    struct Case {
        std::uint8_t kind;
        QString cell;
        QString written;
    };
    // February of a leap year shows that the last day is worked out from the calendar: 29 and not
    // 28. An empty date stays empty.
    const Case cases[] = {
        {ekMonthFirst, QStringLiteral("2024-02"), QStringLiteral("2024-02-01")},
        {ekMonthLast, QStringLiteral("2024-02"), QStringLiteral("2024-02-29")},
        {ekDate, QString(), QString()},
    };
    for (const Case& c : cases) {
        grid.cells[1] = c.cell;
        // Made from the kind alone, with no object bound, so the cell is the only place where the
        // result can appear.
        TPropertyEditLink link(c.kind);
        Start(link, 1);
        EXPECT_TRUE(link.EndEdit());
        // The kind is a one-byte number; without the conversion the stream would print it as a
        // character.
        EXPECT_EQ(grid.cells[1], c.written) << int(c.kind);
    }
    grid.cells[1] = QStringLiteral("20x4-02");
    TPropertyEditLink bad(ekMonthFirst);
    Start(bad, 1);
    // A month that cannot be read is thrown and not returned as false, and it is thrown before the
    // cell is changed.
    EXPECT_THROW(bad.EndEdit(), std::invalid_argument);
    EXPECT_EQ(grid.cells[1], QStringLiteral("20x4-02"));
}

// ---------------------------------------------------------------------------------------------
// Pop-ups under a modal dialog

// A click the window system delivers (so modality applies) at the centre of a widget of a window.
void ClickThroughWindow(QWidget* w) {
    QWidget* top = w->window();
    // The native window exists only once the widget's window has been created, usually by showing
    // it.
    ASSERT_TRUE(top->windowHandle());
    // The window wants its own coordinates, so the widget's centre is translated to the top-level
    // widget first. A click sent straight to the widget would reach it even when a modal dialog
    // blocks its window.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

struct ModalDialog : AppFirst {
    ModalDialog() {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.resize(400, 300);
        // A layout built with a parent installs itself there and belongs to it, so the pointer
        // need not be kept.
        new QVBoxLayout(&dialog);
    }
    QDialog dialog;
};

TEST(PopupUnderModalDialog, TheSearchListTakesAClick) {
    ModalDialog m;
    auto* box = new TIntelligentSearch(&m.dialog);
    box->setFixedHeight(32);
    m.dialog.layout()->addWidget(box);
    box->AddItem(QStringLiteral("张三"), 10);
    box->AddItem(QStringLiteral("李四"), 20);
    m.dialog.show();
    QSignalSpy chosen(box, &TIntelligentSearch::completeSelect);
    box->DropDown();
    TFrmIntelligentSearchPop* pop = box->Popup();
    ASSERT_TRUE(pop->isVisible());
    EXPECT_TRUE(pop->isWindow());
    // Application modality shuts out other windows but not the dialog's own children. With any
    // other parent the pop-up would open and ignore each click.
    EXPECT_EQ(pop->parentWidget(), &m.dialog);
    QListWidget* list = pop->List();
    ASSERT_GE(list->count(), 2);
    // Row 1 is the second entry. The rectangle is relative to the list's viewport, so the click
    // maps from there and not from the list, whose frame would shift it.
    const QRect item = list->visualItemRect(list->item(1));
    QTest::mouseClick(pop->windowHandle(), Qt::LeftButton, {},
                      list->viewport()->mapTo(pop, item.center()));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(box->Text(), QStringLiteral("李四"));
}

TEST(PopupUnderModalDialog, TheLevelListTakesAClickAndGoesWithTheDialog) {
    // Held by pointer so that the test can choose the moment at which the dialog is destroyed.
    auto m = std::make_unique<ModalDialog>();
    auto* box = new TVertListControl(&m->dialog);
    m->dialog.layout()->addWidget(box);
    box->SetOnBlankClick([](QObject*, QString& list) { list = QStringLiteral("北京\n广东"); });
    m->dialog.show();
    QSignalSpy changed(box, &TVertListControl::pathChanged);
    box->ClickAt(QPoint(5, 5));
    TFrmVertListControl* pop = box->Popup();
    ASSERT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->parentWidget(), &m->dialog);
    ASSERT_FALSE(pop->Rows(0).empty());
    // No handler is set for the next level, so this one click already completes the path.
    ClickThroughWindow(pop->Rows(0)[0]);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(box->ShownText(), QStringLiteral("北京"));
    // Opened again so that the pop-up is on screen when the dialog goes.
    box->ClickAt(QPoint(5, 5));
    // QPointer turns null when its object is deleted, so it can be asked afterwards without
    // touching freed memory.
    QPointer<TFrmVertListControl> watch(box->Popup());
    m.reset();  // the dialog deletes both; no double delete
    EXPECT_TRUE(watch.isNull());
}

}  // namespace kit_input_tests

// ---------------------------------------------------------------------------------------------
// Scroll-bar view

namespace kit_scrollview_tests {

class ScrollView : public ::testing::Test, kit_input_tests::AppFirst {
protected:
    void SetUp() override {
        bar.resize(16, 121);
        // The bar is never shown, and Qt holds back the resize event of a hidden widget, so the
        // parts are laid out by hand after each change of size.
        bar.Recalc();
    }
    TVornScrollBarView bar;
};

TEST_F(ScrollView, ThumbFollowsPageSizeAndPosition) {
    struct Case {
        int length, pageSize, position;
        bool thumb;
        int thumbTop, thumbLength;
    };
    // A length of 121 less two buttons of 16 leaves a track of 89. A page of 50 among the 101
    // positions gives 89 * 50 / 101, a thumb of 44. Without a page the thumb is 16 and can travel
    // 73: position 100 puts it at 16 + 73 = 89, and position 50 at 16 + 36.5, rounded to 53.
    const Case cases[] = {
        {121, 0, 0, true, 16, 16},     // no page: a button-long thumb
        {121, 0, 100, true, 89, 16},   // positions up to Max
        {121, 0, 50, true, 53, 16},
        {121, 50, 0, true, 16, 44},    // 89 * 50 / 101
        {121, 2, 0, true, 16, 9},      // at least half a button
        {30, 0, 0, false, -1, 0},      // shorter than two buttons: no thumb
    };
    for (const Case& c : cases) {
        bar.resize(16, c.length);
        bar.SetParams(0, 100, c.position, c.pageSize);
        bar.Recalc();
        EXPECT_EQ(bar.ThumbShown(), c.thumb) << c.length << "/" << c.pageSize;
        // The last case has no thumb, so its place and length are not compared.
        if (c.thumb) {
            EXPECT_EQ(bar.ThumbRect().top(), c.thumbTop) << c.pageSize << "/" << c.position;
            EXPECT_EQ(bar.ThumbRect().height(), c.thumbLength) << c.pageSize;
        }
    }
    bar.resize(16, 30);
    bar.Recalc();
    // Too short for two full buttons, the bar divides its 30 pixels equally between them.
    EXPECT_EQ(bar.FirstButtonRect(), QRect(0, 0, 16, 15));
    EXPECT_EQ(bar.SecondButtonRect(), QRect(0, 15, 16, 15));
}

TEST_F(ScrollView, SetParamsClampsWithoutSignalsAndMaxKeepsThePositionInside) {
    QSignalSpy changed(&bar, &TVornScrollBarView::changed);
    bar.SetParams(0, 100, 95, 20);
    // The last position still shows a full page: 100 - 20 + 1 = 81. With the maximum lowered to 50
    // it becomes 50 - 20 + 1 = 31, and the position follows it down.
    EXPECT_EQ(bar.Position(), 81);
    EXPECT_EQ(changed.count(), 0);
    bar.SetMax(50);
    EXPECT_EQ(bar.Position(), 31);
    EXPECT_TRUE(bar.isEnabled());
    // The range 0 to 50 has 51 positions, fewer than the page of 60, so the bar switches itself
    // off.
    bar.SetPageSize(60);  // more than the range: nothing to scroll
    EXPECT_FALSE(bar.isEnabled());
}

TEST_F(ScrollView, HoldingAButtonRepeatsAfterTheWaitAndReleaseEndsTheChange) {
    // Shortens the pause before repeating, to keep the test quick.
    bar.SetWaitInterval(40);
    QSignalSpy scrolled(&bar, &TVornScrollBarView::scrolled);
    QSignalSpy last(&bar, &TVornScrollBarView::lastChange);
    const QPoint down = bar.SecondButtonRect().center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, down);
    ASSERT_EQ(scrolled.count(), 1);  // one step at once
    EXPECT_TRUE(scrolled.at(0).at(0).toBool());  // the start of a change
    EXPECT_EQ(bar.Position(), 1);
    // Runs the event loop so that the repeat timer can fire, and gives up after two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrolled.count() >= 3; }, 2000));
    EXPECT_FALSE(scrolled.at(1).at(0).toBool());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, down);
    // Read after the release has stopped the repeating, so that the number of steps and the
    // position can be compared exactly.
    const int steps = static_cast<int>(scrolled.count());
    EXPECT_EQ(bar.Position(), steps);
    EXPECT_EQ(last.count(), 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(-5, -5));  // released anywhere: still told
    EXPECT_EQ(last.count(), 2);
}

TEST_F(ScrollView, ClickingTheTrackPagesAndDraggingTheThumbTracks) {
    bar.SetParams(0, 100, 0, 0);
    const QPoint track = bar.SpaceAfterRect().center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, track);
    // Released at once, before the held button could begin to repeat; the 8 is the effect of a
    // single press.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, track);
    EXPECT_EQ(bar.Position(), 8);  // one large change

    QSignalSpy scrolled(&bar, &TVornScrollBarView::scrolled);
    // Read after the paging click, since the thumb has moved on with the position.
    const QPoint thumb = bar.ThumbRect().center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, thumb);
    // Far below the end of the bar: the drag stops at the maximum of 100 and goes no further.
    QTest::mouseMove(&bar, thumb + QPoint(0, 500));
    EXPECT_EQ(bar.Position(), 100);
    ASSERT_GE(scrolled.count(), 1);
    // Checked while the button is still down, so the last signal is the one from dragging and not
    // one from the release.
    EXPECT_EQ(scrolled.last().at(1).value<TScrollCode>(), scTrackMove);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, thumb + QPoint(0, 500));
}

}  // namespace kit_scrollview_tests
