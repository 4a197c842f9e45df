#include "viewfw/controls/datetyping.h"

#include <QStringList>

#include "kernel/rtl/datetime.h"

namespace qwt::kit {

namespace {

constexpr int kWidths[] = {4, 2, 2};  // year, month, day

// The sections of a text of digits with single separators between them, and where each begins.
// False for any other text (two separators in a row, a leading separator, letters after the end).
bool SplitSections(const QString& text, int most, QStringList& sections, QList<int>& starts) {
    sections = {QString()};
    starts = {0};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            sections.back() += c;
        } else {
            if (sections.back().isEmpty() || sections.size() == most) return false;
            sections.append(QString());
            starts.append(i + 1);
        }
    }
    return true;
}

}  // namespace

QChar TDateTyping::SeparatorOf(const QString& format) {
    for (QChar c : format)
        if (!QStringLiteral("yYmMdD").contains(c)) return c;
    return QChar();
}

int TDateTyping::LargestValue(const QStringList& sections, int index) const {
    if (index == 0) return 9999;
    if (index == 1) return 12;
    const int year = sections[0].size() == 4 ? sections[0].toInt() : 0;
    const int month = sections.size() > 1 ? sections[1].toInt() : 0;
    if (year < 1 || month < 1 || month > 12) return 31;
    return daysInMonth(year, month);
}

void TDateTyping::ClampDay(QStringList& sections) const {
    if (mode_ != cmDays || sections.size() < 3 || sections[2].isEmpty()) return;
    const int largest = LargestValue(sections, 2);
    if (sections[2].toInt() > largest) sections[2] = QString::number(largest);
}

bool TDateTyping::Advance(QStringList& sections, bool byItself) {
    if (section_ + 1 >= SectionCount()) return false;
    ClampDay(sections);
    ++section_;
    typed_ = 0;
    justAdvanced_ = byItself;
    if (section_ >= sections.size()) sections.append(QString());
    return true;
}

bool TDateTyping::TypeDigit(QStringList& sections, QChar c) {
    const QString next = typed_ == 0 ? QString(c) : sections[section_] + c;
    const int width = kWidths[section_];
    if (next.size() > width) return false;
    const int value = next.toInt();
    const int largest = LargestValue(sections, section_);
    // A full section must be a real year, month or day; a first digit only has to start one.
    if (next.size() == width && (value == 0 || value > largest)) return false;
    if (next.size() < width && value > largest) return false;
    sections[section_] = next;
    ++typed_;
    justAdvanced_ = false;
    // Full, or no further digit could follow ("5" as a month): the next section's turn.
    if (next.size() == width || (section_ > 0 && value * 10 > largest)) {
        if (!Advance(sections, true)) ClampDay(sections);
    }
    return true;
}

bool TDateTyping::Type(TDateFieldText& field, QChar c) {
    if (separator_.isNull()) return false;
    const bool digit = c.isDigit() && c.unicode() < 128;
    if (!digit && !c.isPrint()) return false;
    const int most = SectionCount();
    QStringList sections;
    QList<int> starts;
    const bool hasSelection = field.selStart >= 0 && field.selLength > 0;
    const bool whole = field.text.trimmed().isEmpty() || (hasSelection && field.selStart == 0 &&
                                                          field.selLength == field.text.size());
    // The run goes on while the field is as this run left it: no click, key or code moved it.
    const bool continuing = section_ >= 0 && field.text == last_.text && field.cursor == last_.cursor &&
                            (hasSelection ? field.selStart == last_.selStart && field.selLength == last_.selLength
                                          : last_.selLength == 0);
    if (whole && !continuing) {
        sections = {QString()};
        section_ = 0;
        typed_ = 0;
        justAdvanced_ = false;
    } else {
        if (!SplitSections(field.text, most, sections, starts)) {
            Reset();
            return false;
        }
        if (!continuing) {
            const int from = hasSelection ? field.selStart : field.cursor;
            const int to = hasSelection ? field.selStart + field.selLength : field.cursor;
            int at = -1;
            for (int k = 0; k < sections.size(); ++k)
                if (from >= starts[k] && to <= starts[k] + sections[k].size()) at = k;
            if (at < 0) return false;  // a selection across sections: the plain edit takes it
            section_ = at;
            typed_ = 0;
            justAdvanced_ = false;
        } else if (section_ >= sections.size()) {
            Reset();
            return false;
        }
    }
    bool moved = false;
    if (digit) {
        if (!TypeDigit(sections, c)) return true;  // refused: the field stays as it was
        moved = typed_ == 0;
    } else if (justAdvanced_) {
        justAdvanced_ = false;  // "2020-": the separator the field already put there
        return true;
    } else {
        if (sections[section_].isEmpty() || !Advance(sections, false)) return true;
        moved = true;
    }
    field.text = sections.join(separator_);
    int start = 0;
    for (int k = 0; k < section_; ++k) start += sections[k].size() + 1;
    if (moved && !sections[section_].isEmpty()) {
        // The section the run moved into is shown selected: what is typed next replaces it.
        field.selStart = start;
        field.selLength = sections[section_].size();
        field.cursor = start + field.selLength;
    } else {
        field.selStart = -1;
        field.selLength = 0;
        field.cursor = start + sections[section_].size();
    }
    last_ = field;
    return true;
}

}  // namespace qwt::kit
