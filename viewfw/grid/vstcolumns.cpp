#include "viewfw/grid/vstcolumns.h"

#include <QFont>
#include <algorithm>
#include <typeinfo>
#include <cmath>
#include <stdexcept>

#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "kernel/rtl/text.h"

namespace qwt::grid {

namespace {

TBusinessObject* ObjectOf(RowObject row) {
    if (!row) return nullptr;
    auto bo = queryAs<IBusinessObject>(row);
    return bo ? bo->GetObject() : nullptr;
}

bool IsNull(const GridValue& v) { return std::holds_alternative<std::monostate>(v); }

// The business objects of many rows, found without a counted reference per row. Asking each row
// (QueryInterface) adds and drops a reference: two locked writes to every row object, each waiting
// for the row's memory and holding back the reads after it, and a pass over a million scattered
// rows spent a sixth of its time on them. Where a class's business object lies in its rows is
// fixed (every interface shares the one IInterface, and the business object is a base of the row's
// class), so it is asked of the first row of each class and reckoned for the rest. A row whose
// business object is another object (an aggregate) is asked every time.
class RowObjects {
public:
    TBusinessObject* Of(RowObject row) {
        if (!row) return nullptr;
        const std::type_info* type = &typeid(*row);
        Known* k = Find(type);
        if (!k) k = &Learn(row, type);
        switch (k->how) {
            case How::Offset: return reinterpret_cast<TBusinessObject*>(reinterpret_cast<char*>(row) + k->offset);
            case How::Ask: return ObjectOf(row);
            default: return nullptr;
        }
    }

private:
    enum class How : std::uint8_t { Offset, Ask, None };
    struct Known {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        How how = How::None;
    };

    Known* Find(const std::type_info* type) {
        for (std::size_t i = 0; i < count_; ++i)
            if (known_[i].type == type) return &known_[i];
        return nullptr;
    }

    Known& Learn(RowObject row, const std::type_info* type) {
        Known k{type, 0, How::None};
        if (TBusinessObject* obj = ObjectOf(row)) {
            // The same object: its place is the class's; another: the row hands out an object of
            // its own, asked each time.
            if (dynamic_cast<void*>(row) == dynamic_cast<void*>(obj)) {
                k.how = How::Offset;
                k.offset = reinterpret_cast<char*>(obj) - reinterpret_cast<char*>(row);
            } else {
                k.how = How::Ask;
            }
        }
        // A list of more classes than kept asks the last place again and again: slower, still right.
        const std::size_t at = count_ < kKept ? count_++ : kKept - 1;
        known_[at] = k;
        return known_[at];
    }

    static constexpr std::size_t kKept = 8;
    Known known_[kKept];
    std::size_t count_ = 0;
};

}  // namespace

namespace {

// A readable property's value as the grid shows it: a date property gives the date alone,
// whatever time part it holds; none for a property missing or not readable.
GridValue ReadProp(const TBusinessObject& obj, const PropInfo* prop) {
    if (!prop || !prop->readable()) return {};
    GridValue out = prop->get(obj);
    if (prop->kind == PropKind::Date)
        if (auto* dt = std::get_if<TDateTime>(&out)) *dt = dateOf(*dt);
    return out;
}

// Reads one field of many rows as the accessor does. The grid's own accessor is read directly,
// its property looked up once per property table instead of once per row: a footer's sum of a
// million rows spent most of its time hashing the field's name. Any other accessor is asked.
class FieldReader {
public:
    FieldReader(IPropValue* accessor, const std::string& fieldName)
        : accessor_(accessor), fieldName_(fieldName), direct_(IsDirect(accessor)) {}

    // Whether the accessor is the grid's own, read straight from the row's business object.
    static bool IsDirect(IPropValue* accessor) { return accessor && typeid(*accessor) == typeid(TPropValueObject); }

    // obj: the row's business object, resolved once by the caller for all the fields it reads
    // (only the direct reader uses it).
    GridValue Read(RowObject row, TBusinessObject* obj) {
        if (!direct_) {
            GridValue out;
            if (accessor_) accessor_->GetValue(row, fieldName_, out);
            return out;
        }
        try {
            if (!obj) return {};
            return ReadProp(*obj, PropOf(*obj));
        } catch (const std::exception&) {
            return {};
        }
    }

    // The field's property where the direct reader can read it as an amount (an amount property
    // with its typed read); null otherwise, and the field is read as a value.
    const PropInfo* AmountProp(TBusinessObject* obj) {
        if (!direct_ || !obj) return nullptr;
        return TypedAmountOf(obj);
    }

    // The row's amount property of the field with its typed read, whatever the accessor; null
    // when the row's object has none.
    const PropInfo* TypedAmountOf(TBusinessObject* obj) {
        if (!obj) return nullptr;
        const PropInfo* prop = PropOf(*obj);
        return prop && prop->kind == PropKind::Currency && prop->amount ? prop : nullptr;
    }

private:
    const PropInfo* PropOf(const TBusinessObject& obj) {
        const PropTable* table = &obj.props();
        if (table != table_) {
            table_ = table;
            prop_ = table->find(fieldName_);
        }
        return prop_;
    }

    IPropValue* accessor_;
    const std::string& fieldName_;
    const bool direct_;
    // The rows' tables outlive the reader, which lives for one pass over them.
    const PropTable* table_ = nullptr;
    const PropInfo* prop_ = nullptr;
};

// The running sum of one field over rows. Amounts, integers and decimal texts add exactly; a
// binary float among them makes the sum a float (it cannot be exact anyway). A value that is no
// number is logged and its row skipped; a total past the range of money refuses the sum.
class FieldSum {
public:
    FieldSum(IPropValue* accessor, const std::string& fieldName)
        : reader_(accessor, fieldName),
          field_(fieldName),
          what_("字段[" + fieldName + "]"),
          shown_(ShowsPlainAmount(accessor, fieldName)) {}

    // Whether the accessor's cells of the field are the plain amount texts of the rows' amounts.
    static bool ShowsPlainAmount(IPropValue* accessor, const std::string& fieldName) {
        if (!accessor) return false;
        auto cells = queryAs<IAmountTextCells>(accessor);
        return cells && cells->ShowsPlainAmount(fieldName);
    }
    // Whether the sum reads the rows' business objects (which the caller then resolves).
    bool NeedsObjects() const { return shown_; }

    void Add(RowObject row, TBusinessObject* obj) {
        if (refused_) return;
        try {
            // An amount property adds its amount as it is: no value made and dropped per row.
            if (const PropInfo* amount = reader_.AmountProp(obj)) {
                exact_ = SumAdd(exact_, amount->amount(*obj), what_);
                return;
            }
            // A cell showing the amount's plain text adds the amount as shown, not its text
            // parsed back.
            if (shown_)
                if (const PropInfo* amount = reader_.TypedAmountOf(obj)) {
                    exact_ = SumAdd(exact_, ShownAmount(amount->amount(*obj)), what_);
                    return;
                }
            GridValue v = reader_.Read(row, obj);
            // Amounts first: the footer's sums are of money, and a million rows read one each.
            if (const auto* c = std::get_if<Currency>(&v)) {
                exact_ = SumAdd(exact_, *c, what_);
                return;
            }
            if (IsNull(v)) {
                auto bo = row ? queryAs<IBusinessObject>(row) : ComPtr<IBusinessObject>();
                if (!bo) return;
                std::string text;
                bo->GetPropValueByName(field_, text);
                v = std::move(text);
            }
            if (auto* d = std::get_if<double>(&v)) {
                floating_ += *d;
                anyFloat_ = true;
                return;
            }
            if (auto* s = std::get_if<std::string>(&v); s && trim(*s).empty()) return;
            Currency c;
            if (!GridValueToDecimal(v, c)) throw std::invalid_argument(Format("\"%s\"不是有效的数值", GridValueText(v)));
            exact_ = SumAdd(exact_, c, what_);
        } catch (const SumOverflow& e) {
            // Skipping the row would show a wrong total as if it were right.
            refused_ = true;
            refusal_ = e.what();
        } catch (const std::exception& e) {
            // A footer computed while painting: a box per repaint would flood the user; the footer stays empty.
            LogError("[TVSTDataSummary.DoSum]字段[" + field_ + "]" + e.what());
        }
    }

    // The sum; raises SumOverflow when the total went past the range of money.
    GridValue Result() const {
        if (refused_) throw SumOverflow(refusal_);
        if (anyFloat_) return static_cast<double>(floating_ + static_cast<long double>(exact_.toDouble()));
        return exact_;
    }

private:
    FieldReader reader_;
    const std::string& field_;
    std::string what_;  // the total's name in the refusal
    Currency exact_;
    long double floating_ = 0;
    bool anyFloat_ = false;
    bool refused_ = false;
    std::string refusal_;
    bool shown_;
};

// Sums of several fields over the rows in one pass: each row's object is reached once for all of
// them. The rows are scattered objects of a million and more, and the pass waits on memory: the
// rows go by in blocks, each block's objects fetched while the block before adds, and each field
// added over a whole block, so that the reads of many rows are under way at once.
std::vector<FieldSum> SumFields(const std::vector<RowObject>& rows, const std::vector<const std::string*>& fields,
                                IPropValue* accessor) {
    std::vector<FieldSum> sums;
    sums.reserve(fields.size());
    for (const std::string* f : fields) sums.emplace_back(accessor, *f);
    if (sums.empty()) return sums;
    const bool direct = FieldReader::IsDirect(accessor) ||
                        std::any_of(sums.begin(), sums.end(), [](const FieldSum& s) { return s.NeedsObjects(); });
    RowObjects objects;
    constexpr std::size_t kBlock = 32;
    TBusinessObject* objs[kBlock];
    const std::size_t n = rows.size();
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t count = std::min(kBlock, n - start);
        for (std::size_t j = 0; j < count; ++j) {
            if (start + kBlock + j < n) __builtin_prefetch(rows[start + kBlock + j]);
            TBusinessObject* obj = nullptr;
            if (direct) {
                try {
                    obj = objects.Of(rows[start + j]);
                } catch (const std::exception&) {
                    obj = nullptr;
                }
                if (obj) {
                    __builtin_prefetch(obj);
                    __builtin_prefetch(reinterpret_cast<const char*>(obj) + 64);
                }
            }
            objs[j] = obj;
        }
        for (FieldSum& s : sums)
            for (std::size_t j = 0; j < count; ++j) s.Add(rows[start + j], objs[j]);
    }
    return sums;
}

}  // namespace

void TPropValueObject::GetValue(RowObject row, const std::string& fieldName, GridValue& out) {
    out = std::monostate{};
    try {
        TBusinessObject* obj = ObjectOf(row);
        if (!obj) return;
        out = ReadProp(*obj, obj->props().find(fieldName));
    } catch (const std::exception&) {
        out = std::monostate{};
    }
}

void TPropValueObject::SetValue(RowObject row, const std::string& fieldName, const GridValue& value) {
    TBusinessObject* obj = ObjectOf(row);
    if (!obj) return;
    const PropInfo* prop = obj->props().find(fieldName);
    if (!prop || !prop->writable()) return;
    // Null and the empty text count as 0 for numbers; other values go through the property's text
    // rules, so that each kind converts its own way.
    if (IsNull(value) || (std::holds_alternative<std::string>(value) && std::get<std::string>(value).empty())) {
        switch (prop->kind) {
            case PropKind::Text:
            case PropKind::Variant: obj->SetPropText(*prop, {}); return;
            case PropKind::Integer:
            case PropKind::Int64:
            case PropKind::Enum:
            case PropKind::Float:
            case PropKind::Currency: obj->SetPropText(*prop, "0"); return;
            default: return;
        }
    }
    if (std::holds_alternative<std::string>(value)) {
        obj->SetPropText(*prop, std::get<std::string>(value));
        return;
    }
    prop->set(*obj, value);
}

void TBusinessValueObject::GetValue(RowObject row, const std::string& fieldName, GridValue& out) {
    out = std::monostate{};
    auto bo = row ? queryAs<IBusinessObject>(row) : ComPtr<IBusinessObject>();
    if (!bo) return;
    std::string text;
    bo->GetPropValueByName(fieldName, text);
    out = std::move(text);
}

void TBusinessValueObject::SetValue(RowObject row, const std::string& fieldName, const GridValue& value) {
    auto bo = row ? queryAs<IBusinessObject>(row) : ComPtr<IBusinessObject>();
    if (!bo) return;
    bo->SetPropValueByName(fieldName, GridValueText(value));
}

std::string GridValueText(const GridValue& value) {
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t v) const { return intToStr(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(double v) const { return FormatFloat("#0.00", v); }
        std::string operator()(Currency v) const { return FormatCurrency("#0.00", v); }
        std::string operator()(TDateTime v) const {
            if (timeOf(v).value == 0.0) return dateToStr(v);
            return dateTimeToStr(v);
        }
        std::string operator()(const ComPtr<IInterface>&) const { return {}; }
    };
    return std::visit(V{}, value);
}

bool GridValueToDecimal(const GridValue& value, Currency& out) {
    if (auto* c = std::get_if<Currency>(&value)) {
        out = *c;
        return true;
    }
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        out = Currency::fromInt(*i);
        return true;
    }
    if (auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d) || std::fabs(*d) > 9e14) return false;
        out = Currency::fromDouble(*d);
        return true;
    }
    if (auto* s = std::get_if<std::string>(&value)) {
        // Amount texts may carry grouping commas.
        auto c = Currency::parse(replaceAll(*s, ",", ""));
        if (!c) return false;
        out = *c;
        return true;
    }
    return false;
}

// ---- footer columns --------------------------------------------------------------------------

void TVSTFooterColumn::DefaultFormat(const GridValue& sample, std::string& out) {
    // Amounts are shown with two decimals and grouping, the way the locale's currency format does here.
    static const char* const kCurrency = ",0.00";
    const bool isCurrency = std::holds_alternative<Currency>(sample);
    const bool isDate = std::holds_alternative<TDateTime>(sample);
    auto cur = [&](const char* prefix) {
        return std::string(prefix) + kCurrency + ";" + prefix + "-" + kCurrency;
    };
    switch (SummaryType) {
        case stSum: out = isCurrency ? cur("") : isDate ? "" : "0.00;-0.00"; break;
        case stMin: out = isCurrency ? cur("MIN=") : isDate ? "MIN=" : "MIN=0.00;MIN=-0.00"; break;
        case stMax: out = isCurrency ? cur("MAX=") : isDate ? "MAX=" : "MAX=0.00;MAX=-0.00"; break;
        case stCount: out = "0"; break;
        case stAverage: out = isCurrency ? cur("AVG=") : isDate ? "AVG=" : "AVG=0.00;AVG=-0.00"; break;
        default: out.clear(); break;
    }
}

void TVSTFooterColumn::FormatValue(const GridValue& value, std::string& out) {
    out.clear();
    if (IsNull(value)) return;
    if (SummaryType == stNone) {
        out = GridValueText(value);
        return;
    }
    std::string fmt = DisplayFormat;
    if (fmt.empty()) DefaultFormat(value, fmt);
    if (auto* dt = std::get_if<TDateTime>(&value); dt && SummaryType != stCount) {
        const double days = std::trunc(dt->value);
        const double time = dt->value - days;
        std::string text;
        if (days != 0 && time != 0) text = dateTimeToStr(*dt);
        else if (days == 0) text = timeToStr(*dt);
        else text = dateToStr(*dt);
        out = fmt + text;
        return;
    }
    Currency exact;
    if (GridValueToDecimal(value, exact) && !std::holds_alternative<double>(value)) {
        out = FormatCurrency(fmt, exact);
        return;
    }
    double d = 0;
    if (auto* p = std::get_if<double>(&value)) d = *p;
    else if (auto* t = std::get_if<TDateTime>(&value)) d = t->value;
    else if (auto* s = std::get_if<std::string>(&value); s && !tryParseFloat(*s, d)) {
        out = *s;
        return;
    }
    out = FormatFloat(fmt, d);
}

// ---- columns ---------------------------------------------------------------------------------

TVSTColumn::TVSTColumn() : footer_(std::make_unique<TVSTFooterColumn>(this)) {}
TVSTColumn::~TVSTColumn() = default;

QFont& TVSTColumn::Font() {
    if (!font_) font_ = std::make_unique<QFont>();
    return *font_;
}

TVSTFooterColumn* TVSTFooterColumns::GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

TVSTColumn* TVSTColumns::Add() {
    items_.push_back(std::make_unique<TVSTColumn>());
    footers_.items_.push_back(&items_.back()->Footer());
    return items_.back().get();
}

TVSTColumn* TVSTColumns::GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

int TVSTColumns::IndexOfCaption(const std::string& caption) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)]->Caption == caption) return i;
    return -1;
}

int TVSTColumns::IndexOf(const TVSTColumn* column) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].get() == column) return i;
    return -1;
}

void TVSTColumns::Clear() {
    footers_.items_.clear();
    items_.clear();
}

// ---- summaries -------------------------------------------------------------------------------

GridValue TVSTDataSummary::DoSum(const std::vector<RowObject>& rows, const std::string& fieldName,
                                 IPropValue* accessor) {
    return SumFields(rows, {&fieldName}, accessor).front().Result();
}

namespace {

// The least or greatest value of a field over the rows, starting at the first row's value so that
// a minimum over positive values is not 0; compared exactly where the values are decimal.
GridValue Extreme(const std::vector<RowObject>& rows, const std::string& fieldName, IPropValue* accessor, bool least) {
    GridValue value;
    bool first = true;
    for (RowObject row : rows) {
        GridValue v;
        if (accessor) accessor->GetValue(row, fieldName, v);
        if (IsNull(v)) continue;
        if (first) {
            value = v;
            first = false;
            continue;
        }
        Currency a, b;
        int cmp;
        if (GridValueToDecimal(v, a) && GridValueToDecimal(value, b)) cmp = a < b ? -1 : (b < a ? 1 : 0);
        else if (auto* x = std::get_if<TDateTime>(&v); x && std::holds_alternative<TDateTime>(value))
            cmp = x->value < std::get<TDateTime>(value).value ? -1 : (x->value > std::get<TDateTime>(value).value ? 1 : 0);
        else continue;
        if (least ? cmp < 0 : cmp > 0) value = v;
    }
    return value;
}

bool NeedsSum(std::uint8_t summaryType) { return summaryType == stSum || summaryType == stAverage; }

}  // namespace

struct TVSTListTotals::Sums {
    ComPtr<IPropValue> accessor;
    RowObjects objects;
    std::vector<std::string> fields;  // reserved whole before the sums refer to them
    std::vector<FieldSum> sums;
    bool direct = false;
};

TVSTListTotals::TVSTListTotals(TVSTColumns& columns, IPropValue* accessor) : sums_(std::make_unique<Sums>()) {
    sums_->accessor = ComPtr<IPropValue>(accessor);
    sums_->fields.reserve(static_cast<std::size_t>(columns.Count()));
    for (int i = 0; i < columns.Count(); ++i) {
        const TVSTColumn* c = columns.GetItem(i);
        const std::uint8_t type = c->Footer().SummaryType;
        if ((type == stSum || type == stAverage) && !Has(c->PropName)) sums_->fields.push_back(c->PropName);
    }
    sums_->sums.reserve(sums_->fields.size());
    for (const std::string& f : sums_->fields) sums_->sums.emplace_back(accessor, f);
    sums_->direct = FieldReader::IsDirect(accessor) || std::any_of(sums_->sums.begin(), sums_->sums.end(),
                                                                   [](const FieldSum& s) { return s.NeedsObjects(); });
}

TVSTListTotals::~TVSTListTotals() = default;

void TVSTListTotals::Add(RowObject row) {
    ++rowCount_;
    if (sums_->sums.empty()) return;
    TBusinessObject* obj = nullptr;
    if (sums_->direct) {
        try {
            obj = sums_->objects.Of(row);
        } catch (const std::exception&) {
            obj = nullptr;
        }
    }
    for (FieldSum& s : sums_->sums) s.Add(row, obj);
}

bool TVSTListTotals::Has(const std::string& fieldName) const {
    return std::find(sums_->fields.begin(), sums_->fields.end(), fieldName) != sums_->fields.end();
}

GridValue TVSTListTotals::Sum(const std::string& fieldName) const {
    const auto it = std::find(sums_->fields.begin(), sums_->fields.end(), fieldName);
    if (it == sums_->fields.end()) return {};
    return sums_->sums[static_cast<std::size_t>(it - sums_->fields.begin())].Result();
}

std::vector<std::string> TVSTDataSummary::ComputeSummaries(const std::vector<RowObject>& rows, TVSTColumns& columns,
                                                           IPropValue* accessor, const SummaryValueHandler& handler,
                                                           const TVSTListTotals* totals) {
    // Totals kept for another list (or another length of it) answer nothing.
    if (totals && totals->RowCount() != rows.size()) totals = nullptr;
    const auto count = static_cast<std::size_t>(columns.Count());
    std::vector<std::string> out(count, "--");
    // The view's handler answers first; the columns it leaves have their sums made in one pass.
    std::vector<char> answered(count, 0);
    std::vector<const std::string*> fields;
    std::vector<std::size_t> sumOf(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        TVSTFooterColumn& footer = columns.GetItem(static_cast<int>(i))->Footer();
        if (footer.SummaryType == stNone) continue;
        try {
            if (handler) {
                GridValue value;
                bool handled = false;
                handler(footer, value, handled);
                if (handled) {
                    answered[i] = 1;
                    footer.FormatValue(value, out[i]);
                    continue;
                }
            }
        } catch (const std::exception& e) {
            answered[i] = 1;
            LogError("[TVSTDataSummary.ComputeSummaries]" + std::string(e.what()));
            continue;
        }
        if (!NeedsSum(footer.SummaryType)) continue;
        const std::string& prop = footer.Column()->PropName;
        if (totals && totals->Has(prop)) continue;
        auto same = std::find_if(fields.begin(), fields.end(), [&](const std::string* f) { return *f == prop; });
        sumOf[i] = static_cast<std::size_t>(same - fields.begin());
        if (same == fields.end()) fields.push_back(&prop);
    }
    const std::vector<FieldSum> sums = SumFields(rows, fields, accessor);
    auto sumOfColumn = [&](std::size_t i) {
        const std::string& prop = columns.GetItem(static_cast<int>(i))->PropName;
        return totals && totals->Has(prop) ? totals->Sum(prop) : sums[sumOf[i]].Result();
    };
    for (std::size_t i = 0; i < count; ++i) {
        TVSTColumn* col = columns.GetItem(static_cast<int>(i));
        TVSTFooterColumn& footer = col->Footer();
        if (footer.SummaryType == stNone || answered[i]) continue;
        std::string& text = out[i];
        try {
            GridValue value;
            switch (footer.SummaryType) {
                case stSum: value = sumOfColumn(i); break;
                case stCount: value = static_cast<std::int64_t>(rows.size()); break;
                case stAverage: {
                    GridValue sum = sumOfColumn(i);
                    const auto n = static_cast<std::int64_t>(rows.size());
                    if (n == 0) value = Currency();  // no rows: an average of 0
                    else if (auto* c = std::get_if<Currency>(&sum)) value = c->divInt(n, RoundMode::HalfUp);
                    else value = std::get<double>(sum) / static_cast<double>(n);
                    break;
                }
                case stMin:
                case stMax: value = Extreme(rows, col->PropName, accessor, footer.SummaryType == stMin); break;
                default: break;
            }
            footer.FormatValue(value, text);
        } catch (const std::exception& e) {
            // Footers computed while painting: a box per repaint would flood the user; the cell keeps
            // "--" (a total past the range of money among them: no wrong total is shown).
            LogError("[TVSTDataSummary.ComputeSummaries]" + std::string(e.what()));
        }
    }
    return out;
}

}  // namespace qwt::grid
