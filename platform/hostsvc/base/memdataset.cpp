/*
 * Fills a table row by row and reads it back by position. Fields are declared first, Open then
 * freezes them, and Append adds the row that the two setters write into, so values go only into
 * the newest row. The getters take row and field indexes and answer an empty or neutral value for
 * an index out of range. Since rows are created only after the field list is frozen, each row
 * holds exactly one value per field.
 */
#include "platform/hostsvc/base/memdataset.h"

#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::hostsvc {

namespace {

// Shortest text (fifteen significant digits), as the platform writes numbers.
std::string numberText(double value) { return FormatFloat("", value); }

}  // namespace

bool TMemDataSet::AddField(const std::string& name, int type, int size) {
    // Refusing new fields once open keeps existing rows as wide as the field list, which at()
    // relies on when it indexes a row.
    if (open_ || trim(name).empty() || FieldIndex(name) >= 0) return false;
    if (type != kText && type != kFloat) return false;
    if (static_cast<int>(fields_.size()) >= kMaxFields) return false;
    // A text size of zero or less is stored as 0, meaning unlimited; a float field stores 0
    // whatever was passed.
    fields_.push_back({name, type, type == kText ? (size > 0 ? size : 0) : 0});
    return true;
}

bool TMemDataSet::Open() {
    if (fields_.empty()) return false;
    open_ = true;
    return true;
}

bool TMemDataSet::Append() {
    if (!open_ || static_cast<int>(rows_.size()) >= kMaxRows) return false;
    // Every value of the new row starts as empty text and the number 0, so fields that are never
    // set still read cleanly.
    rows_.emplace_back(fields_.size());
    return true;
}

int TMemDataSet::FieldIndex(const std::string& name) {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (sameText(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool TMemDataSet::SetFieldText(const std::string& name, const std::string& value) {
    int f = FieldIndex(name);
    if (rows_.empty() || f < 0) return false;
    Value& v = rows_.back()[static_cast<std::size_t>(f)];
    const Field& field = fields_[static_cast<std::size_t>(f)];
    if (field.type == kFloat) {
        double number = 0;
        // Blank text stores 0, while text that is no number is refused and leaves the earlier
        // value as it was.
        if (!trim(value).empty() && !tryParseFloat(trim(value), number)) return false;
        v.number = number;
        v.text.clear();
        return true;
    }
    // A sized text field keeps what fits, as the printing components' fields do.
    v.text = field.size > 0 && u8Length(value) > static_cast<std::size_t>(field.size)
                 ? u8Substr(value, 0, static_cast<std::size_t>(field.size))
                 : value;
    return true;
}

bool TMemDataSet::SetFieldNumber(const std::string& name, double value) {
    int f = FieldIndex(name);
    if (rows_.empty() || f < 0) return false;
    // Going through SetFieldText applies the field's size to numbers too: 12.345 in a text field
    // of size 3 is kept as "12.".
    if (fields_[static_cast<std::size_t>(f)].type == kText) return SetFieldText(name, numberText(value));
    rows_.back()[static_cast<std::size_t>(f)].number = value;
    return true;
}

void TMemDataSet::GetFieldName(int field, std::string& out) {
    out = field >= 0 && field < GetFieldCount() ? fields_[static_cast<std::size_t>(field)].name : std::string();
}

int TMemDataSet::GetFieldType(int field) {
    return field >= 0 && field < GetFieldCount() ? fields_[static_cast<std::size_t>(field)].type : -1;
}

int TMemDataSet::GetFieldSize(int field) {
    return field >= 0 && field < GetFieldCount() ? fields_[static_cast<std::size_t>(field)].size : 0;
}

const TMemDataSet::Value* TMemDataSet::at(int row, int field) const {
    if (row < 0 || field < 0 || row >= static_cast<int>(rows_.size()) || field >= static_cast<int>(fields_.size()))
        return nullptr;
    return &rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(field)];
}

void TMemDataSet::GetText(int row, int field, std::string& out) {
    const Value* v = at(row, field);
    if (!v) {
        out.clear();
        return;
    }
    out = fields_[static_cast<std::size_t>(field)].type == kFloat ? numberText(v->number) : v->text;
}

double TMemDataSet::GetNumber(int row, int field) {
    const Value* v = at(row, field);
    if (!v) return 0;
    if (fields_[static_cast<std::size_t>(field)].type == kFloat) return v->number;
    double number = 0;
    // Text that does not parse reads as 0; the result of the parse decides, not what it may have
    // left in number.
    return tryParseFloat(trim(v->text), number) ? number : 0;
}

}  // namespace qwt::hostsvc
