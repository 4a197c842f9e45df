// The payee part of an item manager's load filter, shared by every income family: the staff
// register's columns ("n.") a condition restricts, with the collective payees that have no register
// entry found by their ids on the record ("t.NSRID"). Every value is bound; searched texts go
// through LIKE with their own "%" and "_" taken literally.
#include "kernel/bo/itemmgr/payeefilter.h"

#include <utility>
#include <vector>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The value of a tri-state filter that is not set. Of the other values, 1 asks for yes and the
// rest are treated as no.
constexpr std::uint8_t kNoTriFilter = 255;

// Turns a getter with an out parameter into a value, so it can stand inside a list of bound
// values. dict is dereferenced unchecked and must not be null.
std::string dictText(IZZLXCodeDict* dict, void (IZZLXCodeDict::*reader)(std::string&)) {
    std::string out;
    (dict->*reader)(out);
    return out;
}

// A list the dictionary gives as one text, split at ","; blanks dropped.
std::vector<std::string> splitCodes(const std::string& text) {
    // Pieces are trimmed as well: "a, ,b" gives "a" and "b".
    std::vector<std::string> out;
    for (const auto& piece : split(text, ",", true))
        if (!trim(piece).empty()) out.push_back(trim(piece));
    return out;
}

std::string conditionText(IQueryCondition* c, void (IQueryCondition::*getter)(std::string&)) {
    std::string out;
    (c->*getter)(out);
    return out;
}

}  // namespace

// Two values give "(?,?)" and are appended to bound in the same order. The caller must place the
// list in its statement where those values fall among the other placeholders.
std::string BoundInList(const std::vector<std::string>& values, BoundValues& bound) {
    std::string sql = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += i ? ",?" : "?";
        bound.emplace_back(values[i]);
    }
    // An empty list must match nothing rather than fail the statement.
    if (values.empty()) sql += "NULL";
    return sql + ")";
}

// Placeholders are matched by position, so each fragment's values must be appended in the order of
// its question marks, and the fragments in the order they join where. Each fragment starts with "
// AND", so where must already hold a condition. joinPayees is only ever set to true here. The join
// on "n" has to keep records without a register row, or the t.NSRID alternatives could not find
// them.
void AppendPayeeFilter(IQueryCondition* c, std::string& where, BoundValues& values, bool& joinPayees) {
    const bool precise = c->GetPreciseQuery();
    auto add = [&](const std::string& sql, std::initializer_list<BoundValue> bound, bool join) {
        where += sql;
        values.insert(values.end(), bound.begin(), bound.end());
        if (join) joinPayees = true;
    };
    // "n.F=?" or "n.F LIKE ? ESCAPE '\'" with the value to bind.
    auto match = [&](const char* column, const std::string& value) -> std::pair<std::string, BoundValue> {
        // An exact query binds the text unchanged, since "=" knows no wildcards; only the LIKE
        // form needs the escaped pattern.
        if (precise) return {std::string(column) + "=?", value};
        return {std::string(column) + " LIKE ? ESCAPE '\\'", LikeContainsPattern(value)};
    };

    const std::string gh = conditionText(c, &IQueryCondition::GetGH);
    const std::string xm = conditionText(c, &IQueryCondition::GetXM);
    const std::string zzlx = conditionText(c, &IQueryCondition::GetZZLX);
    const std::string zzhm = conditionText(c, &IQueryCondition::GetZZHM);
    const std::string gj = conditionText(c, &IQueryCondition::GetGJ);
    ComPtr<IZZLXCodeDict> dict;
    // The dictionary is fetched only for the conditions whose branches below read it. A new branch
    // that uses dict must be added to this test, or it would call through a null pointer.
    if (!xm.empty() || !zzlx.empty() || !zzhm.empty() || c->GetTriFilter4() != kNoTriFilter)
        dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);

    if (!gh.empty()) {
        auto [sql, v] = match("n.GH", gh);
        add(" AND " + sql, {v}, true);
    }
    if (!xm.empty()) {
        const std::string agentName = dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZMC);
        const std::string noDocName = dictText(dict.get(), &IZZLXCodeDict::GetNCXYSMC);
        auto [sql, v] = match("n.XM", xm);
        // The search runs the other way round from the SQL: the typed text must occur inside the
        // collective payee's name, so "BC" finds "ABCD". The outer brackets keep the OR from
        // loosening the conditions already in where. A text found in both names adds only the
        // first payee's id.
        if (agentName.find(xm) != std::string::npos)
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZKey)}, true);
        else if (noDocName.find(xm) != std::string::npos)
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSKey)}, true);
        else
            add(" AND " + sql, {v}, true);
    }
    if (!zzlx.empty()) {
        // This one document type covers both collective payees, so both ids are added. The type is
        // compared whole whether or not the query is exact.
        if (sameText(zzlx, dictText(dict.get(), &IZZLXCodeDict::GetTSZJDM)))
            add(" AND ((n.ZZLX=?) OR (t.NSRID=?) OR (t.NSRID=?))",
                {zzlx, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSKey),
                 dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZKey)},
                true);
        else
            add(" AND n.ZZLX=?", {zzlx}, true);
    }
    if (!zzhm.empty()) {
        auto [sql, v] = match("n.ZZHM", zzhm);
        // Unlike the name, a number has to equal the collective payee's number as a whole before
        // that payee's id is added.
        if (sameText(zzhm, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSZJHM)))
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetNCXYSKey)}, true);
        else if (sameText(zzhm, dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZZJHM)))
            add(" AND ((" + sql + ") OR (t.NSRID=?))", {v, dictText(dict.get(), &IZZLXCodeDict::GetSSGSGDZKey)},
                true);
        else
            add(" AND " + sql, {v}, true);
    }
    if (c->GetTriFilter1() != kNoTriFilter) {
        // Value 1 wants at least one flag set, the others want all three 0. A record without a
        // register row has NULL flags and meets neither form.
        if (c->GetTriFilter1() == 1)
            add(" AND (n.SFCJ=1 OR n.SFGL=1 OR n.SFLS=1) ", {}, true);
        else
            add(" AND n.SFCJ=0 AND n.SFGL=0 AND n.SFLS=0 ", {}, true);
    }
    if (c->GetTriFilter4() != kNoTriFilter) {
        std::string text;
        // The codes are gathered apart from values because BoundInList appends to the list it is
        // given; they join values once the fragment is complete.
        BoundValues codes;
        if (c->GetTriFilter4() == 1) {
            dict->GetFSFZZZLXDMText(",", "", text);
            const std::string list = BoundInList(splitCodes(text), codes);
            where += " AND n.ZZLX in " + list + " ";
        } else {
            // When the dictionary gives no codes, the IN part matches nothing, but the LIKE part
            // can still find records by id.
            dict->GetJMSFZDMText(",", "", text);
            const std::string list = BoundInList(splitCodes(text), codes);
            where += " AND ((n.ZZLX in " + list + ") or (t.NSRID like ? ESCAPE '\\'))";
            // The pattern comes back with "%" at both ends. Cutting the first character ties the
            // match to the start of the id: for code "AB", "%AB\_%" becomes "AB\_%". It is bound
            // after the codes because its placeholder follows the list.
            std::string prefix = LikeContainsPattern(dictText(dict.get(), &IZZLXCodeDict::GetTSZJDM) + "_");
            codes.emplace_back(prefix.substr(1));  // "<code>\_%": starts with the code and "_"
        }
        values.insert(values.end(), codes.begin(), codes.end());
        joinPayees = true;
    }
    if (!gj.empty()) add(" AND n.GJ=?", {gj}, true);

}

namespace {

// An empty condition passes everything. Otherwise an inexact match ignores case and accepts a
// part, so "ab" matches "XABY".
bool textMatches(const std::string& wanted, const std::string& have, bool precise) {
    if (wanted.empty()) return true;
    if (precise) return sameText(wanted, have);
    return upperCase(have).find(upperCase(wanted)) != std::string::npos;
}

// The year difference counts one too many until the birthday is reached: born 15 June 2000, a
// person is 23 on 14 June 2024 and 24 the day after.
int ageInYears(TDateTime birth, TDateTime at) {
    const DateParts b = decodeDateTime(birth);
    const DateParts n = decodeDateTime(at);
    int age = n.year - b.year;
    if (n.month < b.month || (n.month == b.month && n.day < b.day)) --age;
    return age;
}

}  // namespace

// The texts are copied once, while payeePasses goes back to c_ for the other conditions on each
// call, so c must stay usable as long as the filter.
PayeeRecordFilter::PayeeRecordFilter(IQueryCondition* c) : c_(c) {
    precise_ = c->GetPreciseQuery();
    gh_ = conditionText(c, &IQueryCondition::GetGH);
    xm_ = conditionText(c, &IQueryCondition::GetXM);
    zzhm_ = conditionText(c, &IQueryCondition::GetZZHM);
    zzlx_ = conditionText(c, &IQueryCondition::GetZZLX);
    gj_ = conditionText(c, &IQueryCondition::GetGJ);
    // Tells whether any condition tested by payeePasses is set; -1, kNoTriFilter and an age range
    // of 0 to 300 count as unset. A test added there needs its counterpart here.
    payeeTests_ = c->GetNSRZT() != -1 || c->GetTriFilter1() != kNoTriFilter || c->GetSFGY() != -1 ||
                  c->GetTriFilter4() != kNoTriFilter || c->GetXB() != -1 || c->GetAGE_Q() > 0 || c->GetAGE_Z() < 300;
    // The day is fixed once, so every payee's age is measured against the same date.
    now_ = today();
}

bool PayeeRecordFilter::textsPass(const std::string& gh, const std::string& xm, const std::string& zzhm,
                                  const std::string& zzlx, const std::string& gj) const {
    // Only the first three texts follow the exact or partial setting; zzlx and gj must be equal to
    // the letter once given.
    return textMatches(gh_, gh, precise_) && textMatches(xm_, xm, precise_) && textMatches(zzhm_, zzhm, precise_) &&
           (zzlx_.empty() || zzlx_ == zzlx) && (gj_.empty() || gj_ == gj);
}

bool PayeeRecordFilter::payeePasses(INsrItem* payee) const {
    // A missing payee fails even when no condition is set.
    if (!payee) return false;
    if (c_->GetNSRZT() != -1 && c_->GetNSRZT() != payee->GetNSRZT()) return false;
    if (c_->GetTriFilter1() != kNoTriFilter) {
        // The same rule as the SQL form in AppendPayeeFilter: 1 wants any of the flags, another
        // value wants none.
        const bool any = payee->GetSFCJ() == 1 || payee->GetSFGL() == 1 || payee->GetSFLS() == 1;
        if (any != (c_->GetTriFilter1() == 1)) return false;
    }
    if (c_->GetSFGY() != -1 && c_->GetSFGY() != payee->GetRZSGLX()) return false;
    if (c_->GetTriFilter4() != kNoTriFilter && payee->IsJWRY() != (c_->GetTriFilter4() == 1)) return false;
    if (c_->GetXB() != -1) {
        std::string v;
        payee->GetXB(v);
        // The payee's value is text and the condition's a number, so they are compared in decimal
        // form: 1 equals "1" but not "01".
        if (v != std::to_string(c_->GetXB())) return false;
    }
    const int age = ageInYears(payee->GetCSNY(), now_);
    // Both limits are included, so a range of 18 to 60 accepts ages 18 and 60.
    return age >= c_->GetAGE_Q() && age <= c_->GetAGE_Z();
}

// A parameter that is absent or empty leaves the condition's value as it was. The match mode and
// NSRZT are the exceptions and are set on every call.
void FillPayeeQuery(INsrQueryCondition* condition, const std::string& filter, bool lateMonth) {
    condition->SetPreciseQuery(ParamOf(filter, "QUERYMATCH") == "PRECISE");
    const std::string advance = ParamOf(filter, "ADVANCE");
    // When given, any text other than "TRUE" switches the option off.
    if (!advance.empty()) condition->SetHasAdvOption(advance == "TRUE");
    LogInfo(Format("纳税人过滤条件:%s", filter));
    std::string text;
    if (!(text = ParamOf(filter, "GH")).empty()) condition->SetGH(text);
    if (!(text = ParamOf(filter, "XM")).empty()) condition->SetXM(text);
    if (!(text = ParamOf(filter, "ZZLX")).empty()) condition->SetZZLX(text);
    if (!(text = ParamOf(filter, "ZZHM")).empty()) condition->SetZZHM(text);
    if (!(text = ParamOf(filter, "GJ")).empty()) condition->SetGJ(text);
    text = ParamOf(filter, "NSRZT");
    // A given value wins over lateMonth. Without one, a late month sets -1, which payeePasses
    // reads as no restriction, and otherwise 0 is set.
    condition->SetNSRZT(!text.empty() ? StrictInt(text) : lateMonth ? -1 : 0);
    if (!(text = ParamOf(filter, "SFGY")).empty()) condition->SetSFGY(StrictInt(text));
    // The cast keeps only the low 8 bits, so an int of -1 becomes 255.
    if (!(text = ParamOf(filter, "SFGDTZZ")).empty()) condition->SetSFGDTZZ(static_cast<std::uint8_t>(StrictInt(text)));
    if (!(text = ParamOf(filter, "SFCJLSGL")).empty())
        condition->SetSFCJLSGL(static_cast<std::uint8_t>(StrictInt(text)));
    if (!(text = ParamOf(filter, "SFWJR")).empty()) condition->SetSFWJR(static_cast<std::uint8_t>(StrictInt(text)));
}

}  // namespace qwt
