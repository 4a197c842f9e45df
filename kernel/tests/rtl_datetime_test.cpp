/*
 * Checks dates held as one double: whole days counted from 1899-12-30, with the time of day as the
 * fraction. Values go from calendar parts to the double and back to parts or text, so encoding,
 * rounding, month steps, formatting and parsing are checked against each other. Below zero the
 * fraction still counts forward from midnight, which makes the rounding cases there less obvious.
 * Parsing depends on a settings object that gives the separator and the order of the parts.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "kernel/rtl/datetime.h"

using namespace qwt;

TEST(RtlDateTime, EncodeKnownDayNumbers) {
    struct Case { int y, m, d; double value; };
    // The table runs in both directions: 1900-01-01 must encode to 2, and 2 must decode to
    // 1900-01-01. Years 1 and 9999 check the far ends.
    for (const Case& c : std::initializer_list<Case>{{1899, 12, 30, 0},
                                                     {1900, 1, 1, 2},
                                                     {1899, 12, 29, -1},
                                                     {2000, 1, 1, 36526},
                                                     {2024, 2, 29, 45351},
                                                     {100, 1, 1, -657434},
                                                     {1, 1, 1, -693593},
                                                     {9999, 12, 31, 2958465}}) {
        EXPECT_DOUBLE_EQ(encodeDate(c.y, c.m, c.d).value, c.value) << c.y << "-" << c.m << "-" << c.d;
        const DateParts p = decodeDateTime(TDateTime(c.value));
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
    // encodeDate and encodeTime throw on a part out of range, while tryEncodeDate below reports
    // the same kind of failure by returning false.
    EXPECT_THROW(encodeDate(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(encodeDate(0, 1, 1), std::out_of_range);
    EXPECT_THROW(encodeDate(2024, 13, 1), std::out_of_range);
    EXPECT_THROW(encodeTime(24, 0, 0), std::out_of_range);
    EXPECT_THROW(encodeTime(0, 60, 0), std::out_of_range);
    TDateTime dt;
    // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 has one. 2100
    // follows 1900.
    EXPECT_FALSE(tryEncodeDate(1900, 2, 29, dt));
    EXPECT_TRUE(tryEncodeDate(2000, 2, 29, dt));
    EXPECT_EQ(daysInMonth(2100, 2), 28);
}

TEST(RtlDateTime, TimeOfDayAndNegativeValues) {
    const TDateTime dt = encodeDateTime(2024, 5, 17, 13, 45, 30, 250);
    const DateParts p = decodeDateTime(dt);
    EXPECT_EQ(p.hour, 13);
    EXPECT_EQ(p.minute, 45);
    EXPECT_EQ(p.second, 30);
    EXPECT_EQ(p.msec, 250);
    // A date compares exactly because it is a whole number; the time is a fraction left after
    // subtracting a large day number, so it gets a tolerance.
    EXPECT_DOUBLE_EQ(dateOf(dt).value, encodeDate(2024, 5, 17).value);
    EXPECT_NEAR(timeOf(dt).value, encodeTime(13, 45, 30, 250).value, 1e-12);
    // Before day zero the integer part is the date and the absolute fraction the time.
    const TDateTime old = encodeDateTime(1899, 12, 29, 6, 0, 0);
    // Day -1 with 6 hours, a quarter of a day, is -1 - 0.25. A later time on a negative day
    // therefore gives a smaller number, and plain addition of date and time would give -0.75,
    // which is wrong.
    EXPECT_DOUBLE_EQ(old.value, -1.25);
    EXPECT_EQ(dateTimeToStr(old), "1899-12-29 06:00:00");
    EXPECT_EQ(dateTimeToStr(MinDateTime), "0100-01-01 00:00:00");
    EXPECT_EQ(dateToStr(MinDateTime), "0100-01-01");
    // 23:59:59.9996 rounds to the next day, not to "24:00".
    EXPECT_EQ(dateTimeToStr(TDateTime(encodeDate(2024, 1, 1).value + 0.99999999999)), "2024-01-02 00:00:00");
}

TEST(RtlDateTime, RoundingToSecondsCarriesIntoTheDateOnce) {
    struct Case { TDateTime in; const char* want; };
    const double leapDay = encodeDate(2024, 2, 29).value;
    // The half second decides: 59.499 s stays at 59, while 58.600 s becomes 59 and 59.600 s on 31
    // December carries through minute, hour, day, month and year. Before day zero, -1.99999884 is
    // 1899-12-29 23:59:59.9 and must become 0, a jump of almost two in the number for a tenth of a
    // second.
    for (const Case& c : std::initializer_list<Case>{
             {encodeDateTime(2024, 2, 29, 23, 59, 59, 991), "2024-03-01 00:00:00"},
             {encodeDateTime(2024, 2, 29, 23, 59, 59, 499), "2024-02-29 23:59:59"},
             {encodeDateTime(2024, 2, 29, 23, 59, 58, 600), "2024-02-29 23:59:59"},
             {encodeDateTime(2023, 12, 31, 23, 59, 59, 600), "2024-01-01 00:00:00"},
             // 59.4996 s rounds down: rounding to milliseconds first would give 59.500 and then 60.
             {TDateTime(leapDay + (86399.4996 / 86400.0)), "2024-02-29 23:59:59"},
             // Before day zero the carry still goes to the next calendar day.
             {TDateTime(-1.0 - 86399.9 / 86400.0), "1899-12-30 00:00:00"},
             {TDateTime(-2.25), "1899-12-28 06:00:00"},
         }) {
        const TDateTime r = roundToSecond(c.in);
        EXPECT_EQ(dateTimeToStr(r), c.want) << c.in.value;
        // Formatting alone could hide leftover milliseconds, so the rounded value is decoded as
        // well.
        EXPECT_EQ(decodeDateTime(r).msec, 0) << c.in.value;
    }
    // The date of the rounded value, not of the raw one.
    EXPECT_EQ(dateToStr(roundToSecond(encodeDateTime(2024, 2, 29, 23, 59, 59, 991))), "2024-03-01");
    // After the carry the time is midnight; keeping the old time with the new date would count the
    // carry twice.
    EXPECT_DOUBLE_EQ(timeOf(roundToSecond(encodeDateTime(2024, 2, 29, 23, 59, 59, 991))).value, 0.0);
    // Milliseconds carry the same way when a value is formatted directly.
    EXPECT_EQ(dateTimeToStr(TDateTime(-1.0 - 0.99999999999)), "1899-12-30 00:00:00");
}

TEST(RtlDateTime, IncMonthClipsToMonthEnd) {
    // The day is kept where the target month has it and cut to the last day otherwise. 2024-05-31
    // less 17 months is December 2022, which has a 31st; 2024-08-31 plus 13 months is September
    // 2025, cut to the 30th.
    struct Case { int y, m, d, months; const char* want; };
    for (const Case& c : std::initializer_list<Case>{{2023, 1, 31, 1, "2023-02-28"},
                                                     {2024, 1, 31, 1, "2024-02-29"},
                                                     {2024, 3, 31, -1, "2024-02-29"},
                                                     {2024, 12, 15, 1, "2025-01-15"},
                                                     {2024, 1, 15, -1, "2023-12-15"},
                                                     {2024, 5, 31, -17, "2022-12-31"},
                                                     {2024, 8, 31, 13, "2025-09-30"}})
        EXPECT_EQ(dateToStr(incMonth(encodeDate(c.y, c.m, c.d), c.months)), c.want) << c.y << "-" << c.m << "-" << c.d;
    // Only the date part moves; 08:30 survives the clipping.
    EXPECT_EQ(dateTimeToStr(incMonth(encodeDateTime(2024, 1, 31, 8, 30, 0), 1)), "2024-02-29 08:30:00");
}

TEST(RtlDateTime, FormatLetters) {
    // Every part except the year has one digit, or two for the 45 ms, so padded and unpadded
    // letters give different results.
    const TDateTime dt = encodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    struct Case { const char* pattern; const char* want; };
    // The letter m is the month unless an hour letter came before it, in either case of letter.
    // One letter prints no leading zero and two letters do: "h" gives 7, "hh" gives 07. Likewise
    // "z" gives 45 and "zzz" gives 045.
    for (const Case& c : std::initializer_list<Case>{
             {"yyyy-MM-dd hh:mm:ss", "2024-03-05 07:08:09"},  // mm after hh is minutes
             {"yyyy-mm-dd", "2024-03-05"},
             {"yyyyMM", "202403"},
             {"yy/m/d", "24/3/5"},
             {"h:n:s.zzz", "7:8:9.045"},
             {"hh\"点\"mm\"分\"", "07点08分"},  // quoted text between h and m keeps m as minutes
             {"HH:NN", "07:08"},
             {"'mm' mm", "mm 03"},
             {"hh mm", "07 08"},
             {"yyyy年M月d日", "2024年3月5日"},
             {"z", "45"},
             {"dddd", "星期二"},
         })
        EXPECT_EQ(formatDateTime(c.pattern, dt), c.want) << c.pattern;
    EXPECT_EQ(timeToStr(dt), "07:08:09");
}

TEST(RtlDateTime, StrToDateTimeWithModuleSettings) {
    const auto& fs = moduleDateSettings();
    // Parts may lack leading zeros and outer blanks are ignored, but the separator must match and
    // nothing may follow the value. A two-digit year picks its century: 24 gives 2024 and 99 gives
    // 1999. A time alone falls on day zero, 1899-12-30, and an hour without minutes is refused.
    struct Case { const char* text; bool ok; const char* want; };
    for (const Case& c : std::initializer_list<Case>{
             {"2024-03-05", true, "2024-03-05 00:00:00"},
             {" 2024-3-5 ", true, "2024-03-05 00:00:00"},
             {"2024-03-05 13:45:30", true, "2024-03-05 13:45:30"},
             {"2024-03-05 13:45", true, "2024-03-05 13:45:00"},
             {"2024-03-05 13:45:30.5", true, "2024-03-05 13:45:30"},
             {"0100-01-01", true, "0100-01-01 00:00:00"},
             {"24-3-5", true, "2024-03-05 00:00:00"},
             {"99-12-31", true, "1999-12-31 00:00:00"},
             {"13:45", true, "1899-12-30 13:45:00"},
             {"2024/03/05", false, ""},
             {"2024-02-30", false, ""},
             {"2024-13-01", false, ""},
             {"2024-03-05x", false, ""},
             {"2024-03-05 25:00", false, ""},
             {"2024-03-05 13", false, ""},
             {"20240305", false, ""},
             {"", false, ""},
             {"abc", false, ""},
         }) {
        TDateTime dt;
        EXPECT_EQ(tryStrToDateTime(c.text, fs, dt), c.ok) << c.text;
        // The output is read only after success; the refused cases say nothing about what dt then
        // holds.
        if (c.ok) {
            EXPECT_EQ(dateTimeToStr(dt), c.want) << c.text;
        }
    }
    TDateTime dt;
    ASSERT_TRUE(tryStrToDateTime("2024-03-05 13:45:30.250", fs, dt));
    EXPECT_EQ(decodeDateTime(dt).msec, 250);
    // Month and day alone fall in the current year.
    ASSERT_TRUE(tryStrToDateTime("3-5", fs, dt));
    const DateParts p = decodeDateTime(dt);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.year, decodeDateTime(today()).year);
}

TEST(RtlDateTime, StrToDateTimeWithProcessSettings) {
    const auto& fs = processDateSettings();
    // These two settings explain the cases: the slash is accepted here and the hyphen refused, the
    // reverse of the module settings.
    EXPECT_EQ(fs.dateSeparator, '/');
    EXPECT_EQ(fs.shortDateFormat, "yyyy/M/d");
    struct Case { const char* text; bool ok; const char* want; };
    for (const Case& c : std::initializer_list<Case>{
             {"2024/3/5", true, "2024-03-05 00:00:00"},
             {"2024/03/05 08:00:01", true, "2024-03-05 08:00:01"},
             {"2024-03-05", false, ""},
         }) {
        TDateTime dt;
        EXPECT_EQ(tryStrToDateTime(c.text, fs, dt), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(dateTimeToStr(dt), c.want) << c.text;
        }
    }
    // Day-month-year order follows the short date format.
    DateFormatSettings dmy = fs;
    // Changed on a copy, so the shared settings stay as they are. The separator is still the
    // slash, and 05/03 now reads as 5 March.
    dmy.shortDateFormat = "dd/MM/yyyy";
    TDateTime dt;
    ASSERT_TRUE(tryStrToDateTime("05/03/2024", dmy, dt));
    EXPECT_EQ(dateToStr(dt), "2024-03-05");
}

TEST(RtlDateTime, NowIsToday) {
    const TDateTime n = now();
    EXPECT_DOUBLE_EQ(dateOf(n).value, today().value);
    // now() and today() could agree and both be wrong; the lower bound catches a clock that yields
    // day zero.
    EXPECT_GT(n.value, encodeDate(2020, 1, 1).value);
}
