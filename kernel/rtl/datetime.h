#pragma once
// Date-times with the platform's meaning: days since 1899-12-30 as a double, the fraction the
// time of day. Periods are texts "yyyyMM" and are handled as text elsewhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qwt {

struct TDateTime {
    double value = 0.0;
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double v) : value(v) {}
    constexpr auto operator<=>(const TDateTime&) const = default;
};

// 0100-01-01 00:00, the platform's minimum date-time (what Clear writes into dates).
inline constexpr TDateTime MinDateTime{-657434.0};

struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
// Raise std::out_of_range on an invalid date or time.
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second, int msec = 0);
TDateTime encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
bool tryEncodeDate(int year, int month, int day, TDateTime& out);
DateParts decodeDateTime(TDateTime dt);
TDateTime dateOf(TDateTime dt);
TDateTime timeOf(TDateTime dt);
// The date-time rounded to the nearest whole second, straight from the value (a time that rounds
// up to midnight is the next day). Round once with this, then format the result: rounding the
// parts separately can give the old date with the new time.
TDateTime roundToSecond(TDateTime dt);
// Adds months, keeping the day where the target month has it, else its last day.
TDateTime incMonth(TDateTime dt, int months);
TDateTime now();
TDateTime today();

// Formats with the platform's letters: "yyyy", "yy", "m"/"mm"/"M"/"MM" (month; minutes right after
// "h"/"hh"), "d"/"dd", "h"/"hh", "n"/"nn", "s"/"ss", "z"/"zzz"; text in double or single quotes is
// copied; other characters are copied as they are.
std::string formatDateTime(std::string_view pattern, TDateTime dt);
// Shorthands for the system's two exchange forms.
std::string dateToStr(TDateTime dt);      // "yyyy-MM-dd"
std::string dateTimeToStr(TDateTime dt);  // "yyyy-MM-dd hh:mm:ss"
std::string timeToStr(TDateTime dt);      // "hh:mm:ss"

// The settings a text-to-date conversion follows, as the platform's format settings do.
struct DateFormatSettings {
    char dateSeparator = '-';
    char timeSeparator = ':';
    std::string shortDateFormat = "yyyy-m-d";  // only the order of y, m and d matters
    std::string longDateFormat = "yyyy-mm-dd";
    std::string shortTimeFormat = "hh:nn:ss";
    std::string timeAMString;
    std::string timePMString;
};

// The process-wide settings (the user's locale): "/" between year, month and day.
const DateFormatSettings& processDateSettings();
// The kernel's own settings: "-" between year, month and day, "yyyy-m-d".
const DateFormatSettings& moduleDateSettings();

// The platform's StrToDateTime: a date in the order of shortDateFormat with dateSeparator,
// optionally followed by a time "h:n[:s[.z]]"; or a time alone. Blanks around are allowed.
bool tryStrToDateTime(std::string_view text, const DateFormatSettings& fs, TDateTime& out);

}  // namespace qwt
