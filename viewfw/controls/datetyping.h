#pragma once
// How a clerk's keys change the text of a date field, section by section (year, month, day), as a
// date is typed on paper: a blank or wholly selected field takes a whole date ("2020-01-01" or
// "20200101"), the section under the cursor or selection is replaced by what is typed into it, a
// full section moves on to the next, and a digit that would make no date (month 13, day 31 of a
// 30-day month) is refused. Kept apart from the widget so that it is tested key by key.
#include <QString>

#include "viewfw/controls/calendarfrm.h"

namespace qwt::kit {

// The field's text, cursor and selection before and after one key.
struct TDateFieldText {
    QString text;
    int cursor = 0;     // where the cursor stands (the end of the selection)
    int selStart = -1;  // -1: nothing selected
    int selLength = 0;
};

class TDateTyping {
public:
    // The separator shown between the sections; the mode says how many sections there are.
    TDateTyping(TCalendarMode mode, QChar separator) : mode_(mode), separator_(separator) {}
    // What happens to the field when the character is typed. Unhandled (false) when the field
    // holds a text that is not sections of digits, so that the plain edit takes the key; handled
    // with the field unchanged when the key is refused.
    bool Type(TDateFieldText& field, QChar c);
    // The next key starts a new run from where the cursor stands (the cursor moved, the field
    // was left or changed from outside).
    void Reset() { section_ = -1; }
    // The separator of a display format ("yyyy.m.d" gives '.'); a null character when it has none.
    static QChar SeparatorOf(const QString& format);

private:
    int SectionCount() const { return mode_ == cmDays ? 3 : mode_ == cmMonths ? 2 : 1; }
    bool TypeDigit(QStringList& sections, QChar c);
    bool Advance(QStringList& sections, bool building);
    int LargestValue(const QStringList& sections, int index) const;
    void ClampDay(QStringList& sections) const;

    TCalendarMode mode_;
    QChar separator_;
    int section_ = -1;          // the section being typed in this run; -1: no run
    int typed_ = 0;             // digits typed into it in this run
    bool justAdvanced_ = false;  // the run moved on by itself: a separator typed now is swallowed
    TDateFieldText last_;       // the field as this run left it, to see that nothing else moved it
};

}  // namespace qwt::kit
