/*
 * Decides which grid columns can be batch edited, how the value for a column is entered and
 * whether a finished choice is acceptable. The functions keep no state and answer from their
 * arguments, so they can run without a window. EditValueInputFor and CheckEditColChoice both
 * recognise a date column by "日期" in its caption, so a change to that test belongs in both.
 */
#include "viewfw/dialogs/batcheditrules.h"

#include <stdexcept>

#include "kernel/bo/businessobject.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"

namespace qwt::viewfw {

namespace {
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
}  // namespace

std::string GetEditOperatorText(int op) {
    switch (op) {
        case eoAssign: return "=";
        case eoAdd: return "＋";
        case eoSubtract: return "－";
        case eoMultiply: return "×";
        case eoDivide: return "÷";
        default: return {};
    }
}

bool IsEditColOffered(const TEditColCandidate& column, const TEditColContext& context) {
    if (!column.Visible || trim(column.Caption).empty() || column.Fixed || column.Configured) return false;
    if (column.DisplayType != 1 && column.DisplayType != 2) return false;
    const std::string prop = trim(column.PropName);
    // The caller's switch alone decides here; the past-period test further down is not reached.
    if (prop == "BQQTKC.JCFY") return context.JcfyAllowed;
    if (prop == "JCFY") return false;
    if (prop == "BQQTKC.SYYLBX" && !context.SyylbxAllowed) return false;
    if (context.PastPeriodCorrection && contains(upperCase(prop), "LJZXFJKC.")) return false;
    return true;
}

TEditValueInput EditValueInputFor(const std::string& caption, const std::string& propName) {
    // The property name is tested before the caption, so an "XDSL" column stays a choice list
    // whatever its caption says.
    const std::string prop = trim(propName);
    if (prop == "BQQTKC.JCFY" || prop == "XDSL")
        return {TEditValueKind::Choice, true, prop == "XDSL", 16, 2};
    const std::string text = trim(caption);
    if (contains(text, "日期")) return {TEditValueKind::Date, true, false, 10, 0};
    if (contains(text, "份数") || contains(text, "天数") || contains(text, "月份"))
        return {TEditValueKind::WholeNumber, true, false, 9, 0};
    return {TEditValueKind::Amount, false, false, 16, 2};
}

std::string CheckEditColChoice(const std::string& caption, const std::string& value, int op) {
    if (caption.empty() || caption == kEditColPrompt) return "请选择需要编辑的列！";
    const std::string text = trim(value);
    if (!contains(caption, "日期")) {
        // Rounded away from zero, so that only a true zero reads as zero.
        const auto number = Currency::parse(text, RoundMode::Up);
        if (text.empty() || !number) return "您输入的数值不符合要求，请重新输入！";
        // Zero is refused as a divisor only; assigning, adding, subtracting or multiplying by it
        // passes.
        if (number->isZero() && op == eoDivide) return "除数不能为零，请重新输入！";
        return {};
    }
    // The parsed date is dropped: the call is made for its exception, which marks the text as
    // unreadable.
    try {
        StrToDateTimeEx(text);
    } catch (const std::exception&) {
        return "您输入的日期不符合要求，请重新输入！";
    }
    return {};
}

}  // namespace qwt::viewfw
