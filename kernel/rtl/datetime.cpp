/*
 * Converts between calendar parts, text and a double that counts days from 1899-12-30. Reading a
 * value goes through splitIn, which separates the day from the time and rounds once, so a decoded
 * date and time agree; building one goes through the encode functions and combine, which undo that
 * split also for dates before day zero. Formatting walks a pattern over the decoded parts. Parsing
 * runs a Scanner over the text, tries a date with an optional time, and starts again for a time
 * alone. The encode functions throw on bad parts, while the try functions return false.
 */
#include "kernel/rtl/datetime.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace qwt {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30, the platform's day zero.
constexpr std::int64_t kDateDelta = 693594;

std::int64_t daysFromYearOne(int y, int m, int d) {
    // Day number of the proleptic Gregorian date, 0001-01-01 = 1.
    static constexpr int kCum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // i counts the full years before y, and i / 4 - i / 100 + i / 400 their leap days. For
    // 1970-01-01: 718685 + 492 - 19 + 4 + 1 = 719163, which less kDateDelta is 25569.
    const std::int64_t i = y - 1;
    std::int64_t doy = kCum[m - 1] + d;
    if (m > 2 && isLeapYear(y)) ++doy;
    return i * 365 + i / 4 - i / 100 + i / 400 + doy;
}

// Inverse of daysFromYearOne for day numbers >= 1.
void civilFromDays(std::int64_t n, int& y, int& m, int& d) {
    // Howard Hinnant's algorithm, shifted to 1970-01-01 = 0 (day number 719163).
    std::int64_t z = n - 719163 + 719468;
    // An era is 400 years, or 146097 days, beginning on 1 March, so a leap day falls at the end of
    // its counted year.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out of the day of the era so that dividing by 365 gives the year within
    // it, 0 to 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, and (153 * mp + 2) / 5 is the number of days before month mp:
    // 31 for April, 61 for May.
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// The date-time as a whole day count and its time in units of 1/unitsPerDay, rounded once. The
// integer part is the date and the absolute fraction the time, also for negative values (dates
// before 1899-12-30); a time that rounds up to a whole day moves to the next calendar day.
bool splitIn(TDateTime dt, std::int64_t unitsPerDay, std::int64_t& days, std::int64_t& units) {
    // The bound also keeps the cast to an integer valid. It lies a little past 9999-12-31, which
    // is day 2958465, so decodeDateTime still has to check the year.
    if (!std::isfinite(dt.value) || std::fabs(dt.value) > 3.0e6) return false;
    // Truncation, not floor: -1.25 is day -1 with time 0.25, that is 1899-12-29 06:00.
    const double whole = std::trunc(dt.value);
    days = static_cast<std::int64_t>(whole);
    units = static_cast<std::int64_t>(std::llround(std::fabs(dt.value - whole) * static_cast<double>(unitsPerDay)));
    // Rounding can fill the day: a time less than half a millisecond before midnight becomes
    // 86400000 ms, which is carried as one more day and time 0.
    if (units >= unitsPerDay) {
        units -= unitsPerDay;
        ++days;
    }
    return true;
}

bool split(TDateTime dt, std::int64_t& days, std::int64_t& ms) { return splitIn(dt, kMsPerDay, days, ms); }

// The time is added away from zero for negative days, so day -1 at 06:00 is -1.25; a plain sum
// would give -0.75, which reads as day 0 at 18:00.
TDateTime combine(double date, double time) { return TDateTime(date >= 0 ? date + time : date - time); }

bool validTime(int h, int n, int s, int ms) {
    return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

// digits is a minimum width, so longer numbers are not cut. The sign goes before the padding
// zeros.
void appendNumber(std::string& out, long v, int digits) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    if (v < 0) out += '-';
    out += s;
}

// The user locale's names, used by "mmm"/"mmmm" and "ddd"/"dddd".
constexpr const char* kMonthNames[] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                       "七月", "八月", "九月", "十月", "十一月", "十二月"};
constexpr const char* kShortDayNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
constexpr const char* kLongDayNames[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

}  // namespace

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Returns 0 for a month outside 1 to 12, so that no day is valid in it.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

bool tryEncodeDate(int year, int month, int day, TDateTime& out) {
    // The month is checked before daysFromYearOne uses it as a table index. On failure out keeps
    // its old value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    out = TDateTime(static_cast<double>(daysFromYearOne(year, month, day) - kDateDelta));
    return true;
}

TDateTime encodeDate(int year, int month, int day) {
    TDateTime dt;
    if (!tryEncodeDate(year, month, day, dt)) throw std::out_of_range("Invalid argument to date encode");
    return dt;
}

TDateTime encodeTime(int hour, int minute, int second, int msec) {
    if (!validTime(hour, minute, second, msec)) throw std::out_of_range("Invalid argument to time encode");
    // Counted in whole milliseconds and divided once, so little precision is lost: 12:00 is
    // 43200000 / 86400000 = 0.5.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return TDateTime(static_cast<double>(ms) / static_cast<double>(kMsPerDay));
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const TDateTime d = encodeDate(year, month, day);
    const TDateTime t = encodeTime(hour, minute, second, msec);
    return combine(d.value, t.value);
}

DateParts decodeDateTime(TDateTime dt) {
    DateParts p;
    std::int64_t days = 0, ms = 0;
    // Out of the calendar's range the parts stay zero, as the platform's decode leaves them.
    if (!split(dt, days, ms) || days + kDateDelta < 1) return p;
    civilFromDays(days + kDateDelta, p.year, p.month, p.day);
    // splitIn lets some days after year 9999 through. All parts are cleared then, so year == 0 is
    // the one sign of an undecodable value.
    if (p.year > 9999) return DateParts{};
    // The remainders peel off the units: 45296789 ms is 12:34:56.789.
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

// Uses the same rounding as decodeDateTime, so a value just short of midnight yields the next day
// in both. Out-of-range values are merely truncated.
TDateTime dateOf(TDateTime dt) {
    std::int64_t days = 0, ms = 0;
    if (!split(dt, days, ms)) return TDateTime(std::trunc(dt.value));
    return TDateTime(static_cast<double>(days));
}

// The result is not negative even for dates before day zero, so rejoining it with dateOf takes
// combine rather than a sum.
TDateTime timeOf(TDateTime dt) {
    std::int64_t days = 0, ms = 0;
    if (!split(dt, days, ms)) return TDateTime();
    return TDateTime(static_cast<double>(ms) / static_cast<double>(kMsPerDay));
}

TDateTime roundToSecond(TDateTime dt) {
    constexpr std::int64_t kSecondsPerDay = 86400;
    std::int64_t days = 0, seconds = 0;
    // Splits directly in seconds instead of milliseconds first, which would round twice. Values
    // splitIn refuses come back unchanged.
    if (!splitIn(dt, kSecondsPerDay, days, seconds)) return dt;
    return combine(static_cast<double>(days), static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay));
}

TDateTime incMonth(TDateTime dt, int months) {
    const DateParts p = decodeDateTime(dt);
    if (p.year == 0) throw std::out_of_range("Invalid date");
    // Months are numbered from year 0. 2024-01-31 plus one month is 24289, which gives year 2024,
    // month 2, and the day is cut to 29.
    long long total = static_cast<long long>(p.year) * 12 + (p.month - 1) + months;
    // Rounds down for negative totals too, which keeps the month within 1 to 12; encodeDateTime
    // then throws for a year outside 1 to 9999.
    const int y = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    const int m = static_cast<int>(total - static_cast<long long>(y) * 12) + 1;
    const int dim = daysInMonth(y, m);
    return encodeDateTime(y, m, p.day > dim ? dim : p.day, p.hour, p.minute, p.second, p.msec);
}

TDateTime now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    // Local time, with the fraction cut to whole milliseconds. tm_sec may be 60 in a leap second,
    // which encodeTime would refuse with an exception, hence the cap at 59.
    return encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime today() { return dateOf(now()); }

std::string formatDateTime(std::string_view pattern, TDateTime dt) {
    // Decoded once for all tokens; an undecodable value prints its numbers as zeros instead of
    // failing.
    const DateParts p = decodeDateTime(dt);
    std::string out;
    out.reserve(pattern.size() + 8);
    char lastToken = 0;  // last letter token, upper case; separators in between do not reset it
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char start = pattern[i];
        // An opening quote without a partner copies the rest of the pattern. Quoted text leaves
        // lastToken alone, so minutes are still recognised after it.
        if (start == '"' || start == '\'') {
            const std::size_t close = pattern.find(start, i + 1);
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end == pattern.size() ? end : end + 1;
            continue;
        }
        char token = start >= 'a' && start <= 'z' ? static_cast<char>(start - 32) : start;
        // Bytes of multi-byte UTF-8 characters also land here and pass through one by one.
        if (token < 'A' || token > 'Z') {
            out += start;
            ++i;
            continue;
        }
        // "m" right after an hour token means minutes.
        if (token == 'M' && lastToken == 'H') token = 'N';
        // Set after the switch to minutes: in "hh:mm:mm" the second "mm" follows N and is the
        // month. Other unquoted letters count as well, so "hhTmm" prints the month too.
        lastToken = token;
        // A run is made of the same character in the same case, so "Mm" is two tokens.
        std::size_t count = 0;
        while (i < pattern.size() && pattern[i] == start) ++i, ++count;
        const int n = static_cast<int>(count);
        switch (token) {
            case 'Y':
                if (n <= 2) appendNumber(out, p.year % 100, 2);
                else appendNumber(out, p.year, 4);
                break;
            case 'M':
                // The count is the minimum width: July is "7" for "m" and "07" for "mm". From
                // three letters on the name is used, and an undecodable date adds nothing.
                if (n <= 2) appendNumber(out, p.month, n);
                else if (p.month >= 1) out += kMonthNames[p.month - 1];
                break;
            case 'D':
                if (n <= 2) {
                    appendNumber(out, p.day, n);
                } else if (p.year != 0) {
                    // Day zero, 1899-12-30, was a Saturday; the names start with Sunday.
                    std::int64_t days = 0, ms = 0;
                    split(dt, days, ms);
                    // The added 7 keeps the remainder of negative days positive and the 6 places
                    // day 0 on Saturday: day 1 gives 14 % 7 = 0, Sunday, and day -1 gives 12 % 7 =
                    // 5, Friday.
                    const auto wd = static_cast<int>(((days % 7) + 7 + 6) % 7);
                    out += (n == 3 ? kShortDayNames : kLongDayNames)[wd];
                }
                break;
            case 'H': appendNumber(out, p.hour, n > 2 ? 2 : n); break;
            case 'N': appendNumber(out, p.minute, n > 2 ? 2 : n); break;
            case 'S': appendNumber(out, p.second, n > 2 ? 2 : n); break;
            // One "z" prints the milliseconds unpadded, two or more print three digits: 7 is "7"
            // or "007".
            case 'Z': appendNumber(out, p.msec, n > 1 ? 3 : 1); break;
            default: out.append(count, start); break;
        }
    }
    return out;
}

std::string dateToStr(TDateTime dt) { return formatDateTime("yyyy-MM-dd", dt); }
std::string dateTimeToStr(TDateTime dt) { return formatDateTime("yyyy-MM-dd hh:mm:ss", dt); }
std::string timeToStr(TDateTime dt) { return formatDateTime("hh:nn:ss", dt); }

// Built on the first call and shared afterwards; initialisation of a local static is thread-safe,
// and the reference stays valid while the process runs.
const DateFormatSettings& processDateSettings() {
    // A Chinese Windows user locale.
    static const DateFormatSettings s = [] {
        DateFormatSettings f;
        f.dateSeparator = '/';
        f.timeSeparator = ':';
        f.shortDateFormat = "yyyy/M/d";
        f.longDateFormat = "yyyy'年'M'月'd'日'";
        f.shortTimeFormat = "H:mm";
        return f;
    }();
    return s;
}

const DateFormatSettings& moduleDateSettings() {
    static const DateFormatSettings s;  // the defaults are the kernel's own settings
    return s;
}

namespace {

// A forward cursor over the text being parsed. It holds a view, so the text must outlive it. A
// failed read may already have skipped blanks or digits, so trying another reading needs reset().
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    void blanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    // Blanks, then up to the platform's limit of digits (it stops once the number reaches 1000).
    bool number(int& value, int& length) {
        blanks();
        const std::size_t b = pos_;
        int v = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && v < 1000) v = v * 10 + (s_[pos_++] - '0');
        // Leading zeros count toward the length but not toward the limit of 1000: "0024" has
        // length 4, which lets scanDate take it as the year 24 rather than 2024.
        length = static_cast<int>(pos_ - b);
        value = v;
        return length > 0;
    }
    // On a mismatch just the blanks are consumed, so callers can use it to probe for an optional
    // separator.
    bool ch(char c) {
        blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool atEnd() const { return pos_ >= s_.size(); }
    std::size_t pos() const { return pos_; }
    void reset() { pos_ = 0; }
    // Fraction of a second as milliseconds: ".5" is 500, digits past the third are dropped.
    bool millis(int& ms) {
        // No blanks are skipped, and at least one digit must follow the point. ".05" reads 5 from
        // two digits and is then scaled to 50.
        const std::size_t b = pos_;
        int v = 0, k = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            if (k < 3) v = v * 10 + (s_[pos_] - '0'), ++k;
            ++pos_;
        }
        if (pos_ == b) return false;
        while (k < 3) v *= 10, ++k;
        ms = v;
        return true;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

enum class DateOrder { YMD, MDY, DMY };

// The first y, m or d in the format decides, so "yyyy/M/d" is year first; a format with none of
// them counts as year first too.
DateOrder dateOrder(const std::string& fmt) {
    for (char c : fmt) {
        switch (c) {
            case 'y': case 'Y': return DateOrder::YMD;
            case 'm': case 'M': return DateOrder::MDY;
            case 'd': case 'D': return DateOrder::DMY;
            default: break;
        }
    }
    return DateOrder::YMD;
}

bool scanDate(Scanner& sc, const DateFormatSettings& fs, double& date) {
    int n1, n2, n3, l1, l2, l3;
    // A time alone such as "12:30" fails here at the separator, which sends tryStrToDateTime to
    // its second attempt.
    if (!sc.number(n1, l1) || !sc.ch(fs.dateSeparator) || !sc.number(n2, l2)) return false;
    int y, m, d, yearLen;
    const DateOrder order = dateOrder(fs.shortDateFormat);
    if (sc.ch(fs.dateSeparator)) {
        if (!sc.number(n3, l3)) return false;
        switch (order) {
            case DateOrder::MDY: y = n3; yearLen = l3; m = n1; d = n2; break;
            case DateOrder::DMY: y = n3; yearLen = l3; m = n2; d = n1; break;
            default: y = n1; yearLen = l1; m = n2; d = n3; break;
        }
        // A year written with one or two digits: 00-49 are 2000-2049, 50-99 are 1950-1999.
        // A fixed window keeps parsing independent of the clock.
        if (yearLen <= 2) y += y < 50 ? 2000 : 1900;
    } else {
        // Month and day alone: the current year, as the platform takes it.
        y = decodeDateTime(now()).year;
        // Year-first order also reads two numbers as month and day, so "3-5" is 5 March.
        if (order == DateOrder::DMY) d = n1, m = n2;
        else m = n1, d = n2;
    }
    sc.ch(fs.dateSeparator);  // a trailing separator is allowed
    // Clears the blanks so that the caller finds either the end of the text or the first digit of
    // the time.
    sc.blanks();
    TDateTime dt;
    if (!tryEncodeDate(y, m, d, dt)) return false;
    date = dt.value;
    return true;
}

bool scanTime(Scanner& sc, const DateFormatSettings& fs, double& time) {
    int h, n, s = 0, ms = 0, len;
    // Hour and minute are both required; a fraction is accepted only after seconds.
    if (!sc.number(h, len) || !sc.ch(fs.timeSeparator) || !sc.number(n, len)) return false;
    if (sc.ch(fs.timeSeparator)) {
        if (!sc.number(s, len)) return false;
        if (sc.ch('.') && !sc.millis(ms)) return false;
    }
    sc.blanks();
    // Checked first so that encodeTime cannot throw and bad input remains a plain false.
    if (!validTime(h, n, s, ms)) return false;
    time = encodeTime(h, n, s, ms).value;
    return true;
}

}  // namespace

bool tryStrToDateTime(std::string_view text, const DateFormatSettings& fs, TDateTime& out) {
    Scanner sc(text);
    double date = 0, time = 0;
    // Once a date has been read, the rest must be a complete time or nothing; there is no second
    // attempt. With "-" as separator, "2024-03-05 08:30" combines 45356 with 30600000 / 86400000.
    if (scanDate(sc, fs, date)) {
        if (sc.atEnd() || (scanTime(sc, fs, time) && sc.atEnd())) {
            out = combine(date, time);
            return true;
        }
        return false;
    }
    sc.reset();
    if (scanTime(sc, fs, time) && sc.atEnd()) {
        // A time alone lies on day zero, 1899-12-30.
        out = TDateTime(time);
        return true;
    }
    return false;
}

}  // namespace qwt
