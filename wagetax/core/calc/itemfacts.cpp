/*
 * Keeps one table entry per calculation item kind and answers from it the kind's result table,
 * detail table, item code and manager. An entry may also name detail columns and a fill function
 * that copies one detail row into a calculation item. FactsOf reads the table by kind, and the
 * other lookups build on it, some by asking a manager or the code dictionary. Two money helpers
 * work out shares in 128-bit integers and round once at the end; the annuity fill uses one of
 * them.
 */
#include "wagetax/core/calc/itemfacts.h"

#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {


// The manager of one item through the root category manager.
template <class I, void (TQWT_YKYJ_CategoryManager::*Get)(ComPtr<I>&)>
ComPtr<IQWT_YKYJ_TaxItemManager> managerOf(TQWT_YKYJ_CategoryManager& category) {
    // Interface and getter are fixed at compile time, so every instance has the same plain
    // signature and fits the manager column of kFacts.
    ComPtr<I> manager;
    (category.*Get)(manager);
    return AsItemManager(manager);
}

// ---- the fills of the per-row items --------------------------------------------------------------

Currency atLeastZero(Currency value) { return value < Currency() ? Currency() : value; }

// Drops the fraction, so 2.9 gives 2. Zero and negative values give 0; without that test a
// negative number would wrap to a huge unsigned one.
std::uint32_t monthsOf(Currency value) {
    const std::int64_t n = value.toInt(RoundMode::Down);
    return n > 0 ? static_cast<std::uint32_t>(n) : 0u;
}

// MSSD goes to SetMSSR and BQQTKCHJ to SetQTKC. Months and taxable income are not set here, and no
// row is refused, so the message stays as it was.
bool fillCommon(const RowFillCodes&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    r->SetSRE(row.amount("SRE"));
    r->SetMSSR(row.amount("MSSD"));
    r->SetQTKC(row.amount("BQQTKCHJ"));
    r->SetZYKCDJZE(row.amount("ZYKCDJZE"));
    r->SetJMSE(row.amount("JMSE"));
    r->SetYKJSE(row.amount("YKJSE"));
    return true;
}

bool fillGQJL(const RowFillCodes&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    r->SetSRE(row.amount("SRE"));
    r->SetLJSRE(row.amount("LJSRE"));
    r->SetMSSR(row.amount("MSSD"));
    // QT goes to SetKCXMHJ here, while fillTQTX hands the column of the same name to SetQTKC.
    r->SetKCXMHJ(row.amount("QT"));
    r->SetZYKCDJZE(row.amount("ZYKCDJZE"));
    r->SetJMSE(row.amount("JMSE"));
    r->SetYKJSE(row.amount("YKJSE"));
    return true;
}

// The taxable income is set before the formula.
bool fillTQTX(const RowFillCodes&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    const Currency sre = row.amount("SRE"), mssd = row.amount("MSSD"), jcfy = row.amount("JCFY");
    const Currency zykcdjze = row.amount("ZYKCDJZE"), qt = row.amount("QT");
    r->SetSRE(sre);
    // The months come from the YearNum column, not from one called FTYFS.
    r->SetFTYFS(monthsOf(row.amount("YearNum")));
    r->SetMSSR(mssd);
    r->SetJCFY(jcfy);
    r->SetZYKCDJZE(zykcdjze);
    r->SetJMSE(row.amount("JMSE"));
    r->SetYKJSE(row.amount("YKJSE"));
    r->SetQTKC(qt);
    // 100,000 - 60,000 - 5,000 - 3,000 - 2,000 gives 30,000; when the deductions exceed SRE the
    // result is 0, not a negative income.
    r->SetYNSSDE(atLeastZero(sre - mssd - jcfy - zykcdjze - qt));
    return true;
}

// DYGZ is the month's normal wage (0.00 without one); QT and JCFY of the row are not used.
bool fillNTBC(const RowFillCodes&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    r->SetSRE(row.amount("SRE"));
    r->SetDYGZ(row.amount("DYGZ"));
    r->SetFTYFS(monthsOf(row.amount("FTYFS")));
    r->SetMSSR(row.amount("MSSD"));
    r->SetQTKC(row.amount("BQQTKCHJ"));
    r->SetZYKCDJZE(row.amount("ZYKCDJZE"));
    r->SetJMSE(row.amount("JMSE"));
    r->SetYKJSE(row.amount("YKJSE"));
    return true;
}

// The name of a document-type code in its dictionary; the code itself when it has none.
std::string documentTypeNameOrCode(const std::string& zzlx) {
    // The name stays empty when the service, the dictionary or the entry is absent, and the code
    // is then answered.
    std::string name;
    if (auto dicts = GetCodeDictService()) {
        ComPtr<IZZLXCodeDict> types;
        dicts->GetZZLXCodeDict(types);
        if (types) types->GetNameByCode(zzlx, name);
    }
    return name.empty() ? zzlx : name;
}

// FTYFS of the row is not used: the receipt mode or reason decides the months.
bool fillNJLQ(const RowFillCodes& codes, IYKYJCalcItem* r, const DetailRow& row, std::string& message) {
    // Only an amount of exactly 1 means a one-off receipt; other values are treated as periodic.
    const bool oneOff = row.amount("SFYCXLQ") == Currency::fromInt(1);
    const std::string lqfs = trim(row.text("LQFS"));
    const std::string lqyy = trim(row.text("LQYY"));
    // A one-off receipt needs LQYY, a periodic one LQFS. The check stands before the first setter,
    // so a refused row leaves the item's amounts untouched. The message quotes name, document type
    // and number from the item, so these must be set before the fill runs.
    if (oneOff ? lqyy.empty() : lqfs.empty()) {
        std::string xm, zzlx, zzhm;
        r->GetXM(xm);
        r->GetZZLX(zzlx);
        r->GetZZHM(zzhm);
        message = Format(oneOff ? "姓名【%s】证件类型【%s】证件号码【%s】请选择[领取原因]。"
                                : "姓名【%s】证件类型【%s】证件号码【%s】请选择[领取方式]。",
                         xm, documentTypeNameOrCode(zzlx), zzhm);
        return false;
    }
    const Currency sre = row.amount("SRE"), ywsjfe = row.amount("YWSJFE"), qbjfe = row.amount("QBJFE");
    const Currency mssd = row.amount("MSSD"), other = row.amount("BQQTKCHJ"), zykcdjze = row.amount("ZYKCDJZE");
    r->SetSRE(sre);
    r->SetMSSR(mssd);
    r->SetQTKC(other);
    r->SetZYKCDJZE(zykcdjze);
    r->SetJMSE(row.amount("JMSE"));
    r->SetYKJSE(row.amount("YKJSE"));
    if (oneOff) {
        // One reason counts as 12 months, every other reason as 1.
        r->SetFTYFS(sameText(lqyy, codes.emigrationOrDeath) ? 12u : 1u);
        // YWSJFE is taken off in full here, unlike the periodic case, where only its share of
        // QBJFE counts: 50,000 - 10,000 - 2,000 - 0 - 3,000 gives 35,000.
        r->SetYNSSDE(atLeastZero(sre - ywsjfe - mssd - other - zykcdjze));
    } else {
        // Stays 0 when the mode matches none of the three codes; the row is still accepted.
        std::uint32_t months = 0;
        if (sameText(lqfs, codes.monthly))
            months = 1;
        else if (sameText(lqfs, codes.quarterly))
            months = 3;
        else if (sameText(lqfs, codes.yearly))
            months = 12;
        r->SetFTYFS(months);
        // QBJFE is the divisor in the helper, so a zero or negative one must not get there; the
        // income is then 0.
        r->SetYNSSDE(qbjfe > Currency() ? PeriodicAnnuityIncome(sre, ywsjfe, qbjfe, mssd + other + zykcdjze)
                                        : Currency());
    }
    return true;
}

// Names exactly the columns that fillCommon reads; a change to one needs the same change to the
// other.
constexpr const char* kCommonColumns = "SRE, MSSD, BQQTKCHJ, ZYKCDJZE, JMSE, YKJSE";

using C = TQWT_YKYJ_CategoryManager;

// Indexed by the numeric value of CalcItemKind, so the entries must stand in the order of that
// enumeration. Three kinds share kFgzxjJsb and QWT_YKYJ_FGZXJB, so a table name alone does not
// identify a kind. The first five entries have neither a column list nor a fill function, so both
// pointers need a test before use.
const ItemFacts kFacts[kCalcItemKindCount] = {
    {kGzxjJsb, "QWT_YKYJ_GZXJB", &ISDXMCodeDict::Get0100DM,
     managerOf<IQWT_YKYJ_TaxItemManagerGZXJ, &C::GetGZXJManager>, nullptr, nullptr, false, false, nullptr, nullptr},
    {kFgzxjJsb, "QWT_YKYJ_FGZXJB", &ISDXMCodeDict::Get0400DM,
     managerOf<IQWT_YKYJ_TaxItemManagerLWBC, &C::GetLWBCManager>, nullptr, nullptr, false, false, nullptr, nullptr},
    {kFgzxjJsb, "QWT_YKYJ_FGZXJB", &ISDXMCodeDict::Get0500DM,
     managerOf<IQWT_YKYJ_TaxItemManagerGCSD, &C::GetGCSDManager>, nullptr, nullptr, false, false, nullptr, nullptr},
    {kFgzxjJsb, "QWT_YKYJ_FGZXJB", &ISDXMCodeDict::Get0600DM,
     managerOf<IQWT_YKYJ_TaxItemManagerTXQSYFSD, &C::GetTXQSYFSDManager>, nullptr, nullptr, false, false, nullptr,
     nullptr},
    {kQnjJsb, "QWT_YKYJ_QNJMXB", &ISDXMCodeDict::Get0103DM,
     managerOf<IQWT_YKYJ_TaxItemManagerQNJ, &C::GetQNJManager>, nullptr, nullptr, false, false, nullptr, nullptr},
    {kNjlqJsb, "QWT_YKYJ_NJLQMXB", &ISDXMCodeDict::Get0110DM,
     managerOf<IQWT_YKYJ_TaxItemManagerNJLQ, &C::GetNJLQManager>, "TYKYJTaxCalcManager.AccumulateNJLQ", nullptr,
     true, true, "SRE, YWSJFE, QBJFE, FTYFS, SFYCXLQ, MSSD, BQQTKCHJ, ZYKCDJZE, JMSE, YKJSE, LQFS, LQYY", fillNJLQ},
    {kJchtJsb, "QWT_YKYJ_JCLDHTYCXBCB", &ISDXMCodeDict::Get0108DM,
     managerOf<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC, &C::GetJCLDHTYCXBCManager>, "TYKYJTaxCalcManager.AccumulateJCHT",
     "调用解除劳动合同一次性补偿收入管理类失败：", false, false, kCommonColumns, fillCommon},
    {kTqtxJsb, "QWT_YKYJ_TQTXMXB", &ISDXMCodeDict::Get0111DM,
     managerOf<IQWT_YKYJ_TaxItemManagerTQTX, &C::GetTQTXManager>, "TYKYJTaxCalcManager.AccumulateTQTX", nullptr,
     false, false, "SRE, YearNum, MSSD, JCFY, ZYKCDJZE, JMSE, YKJSE, QT", fillTQTX},
    {kGqjlJsb, "QWT_YKYJ_GRGQJLSRMXB", &ISDXMCodeDict::Get0109DM,
     managerOf<IQWT_YKYJ_TaxItemManagerGQJL, &C::GetGQJLManager>, "TYKYJTaxCalcManager.AccumulateGQJL",
     "调用个人股权激励收入管理类失败：", false, false, "SRE, LJSRE, MSSD, QT, ZYKCDJZE, JMSE, YKJSE", fillGQJL},
    {kYqfzrsrJsb, "QWT_YKYJ_YQFZRSRMXB", &ISDXMCodeDict::Get0112DM,
     managerOf<IQWT_YKYJ_TaxItemManagerYQFZRSR, &C::GetYQFZRSRManager>, "TYKYJTaxCalcManager.AccumulateYQFZESR",
     "调用央企负责人收入管理类失败：", false, false, kCommonColumns, fillCommon},
    {kDwdjxzgsfJsb, "QWT_YKYJ_DWDJXZGSFMXB", &ISDXMCodeDict::Get0113DM,
     managerOf<IQWT_YKYJ_TaxItemManagerDWDJXZGSF, &C::GetDWDJXZGSFManager>, "TYKYJTaxCalcManager.AccumulateDWDJXZGSF",
     "调用单位低价向职工售房管理类失败：", false, false, kCommonColumns, fillCommon},
    {kNtbcJsb, "QWT_YKYJ_NTBCMXB", &ISDXMCodeDict::Get0107DM,
     managerOf<IQWT_YKYJ_TaxItemManagerNTBC, &C::GetNTBCManager>, "TYKYJTaxCalcManager.AccumulateNTBC",
     "调用内退补偿管理类失败：", false, false,
     "SRE, DYGZ, FTYFS, MSSD, QT, JCFY, BQQTKCHJ, ZYKCDJZE, JMSE, YKJSE", fillNTBC},
    {kSsdyxsyyljJsb, "QWT_YKYJ_SSDYXSYYLJMXB", &ISDXMCodeDict::Get0114DM,
     managerOf<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ, &C::GetSSDYXSYYLJManager>,
     "TYKYJTaxCalcManager.AccumulateSSDYXSYYLJ", "调用税收递延型商业养老金管理类失败：", false, false, kCommonColumns,
     fillCommon},
};

// ---- exact shares --------------------------------------------------------------------------------

__extension__ typedef __int128 Wide;  // products of two amounts in ten-thousandths

// The host's Round2 of a rational amount given in ten-thousandths as num / den. Cutting the exact
// quotient to four places before the host rounds half up at the cent changes nothing: a four-place
// threshold is reached by the cut value exactly when it is reached by the true one.
Currency roundedQuotient(Wide num, Wide den) {
    // Changing both signs keeps the quotient and leaves a positive divisor. The divisor must not
    // be zero.
    if (den < 0) num = -num, den = -den;
    const Wide cut = num / den;  // toward zero, as the host cuts before rounding
    return RoundMoney(Currency::fromRaw(static_cast<std::int64_t>(cut)));
}

}  // namespace

// There is no range check: the kind must be a real enumerator, not a count or a number cast from
// outside.
const ItemFacts& FactsOf(CalcItemKind kind) { return kFacts[static_cast<int>(kind)]; }

std::vector<std::string> ColumnNames(const char* columns) {
    std::vector<std::string> names;
    if (!columns) return names;
    // The lists are written with a space after each comma, so the parts are trimmed: "SRE, MSSD"
    // gives "SRE" and "MSSD". A null list gives no names.
    for (const auto& part : split(columns, ",")) names.push_back(trim(part));
    return names;
}

Currency ShareOf(Currency whole, Currency part, Currency total) {
    // A zero total has no shares, so the answer is 0 and the division below is not reached.
    if (total.isZero()) return Currency();
    // The product needs the wide type: 1,000,000.00 is 10^10 in ten-thousandths, and its square no
    // longer fits 64 bits. A whole of 100.00 with part 1.00 of total 3.00 is cut to 33.3333 and
    // rounded to 33.33.
    return roundedQuotient(static_cast<Wide>(whole.raw()) * part.raw(), total.raw());
}

Currency PeriodicAnnuityIncome(Currency sre, Currency ywsjfe, Currency qbjfe, Currency deductions) {
    // This is sre * (1 - ywsjfe / qbjfe) - deductions brought over the one divisor qbjfe, so
    // nothing is rounded on the way. With 3,000, 20,000, 100,000 and 400 it gives 3,000 * 0.8 -
    // 400 = 2,000.
    const Wide num = static_cast<Wide>(sre.raw()) * (qbjfe.raw() - ywsjfe.raw()) -
                     static_cast<Wide>(deductions.raw()) * qbjfe.raw();
    // Deductions that use up the taxable share give 0, not a negative income.
    if (num <= 0) return Currency();
    return roundedQuotient(num, qbjfe.raw());
}

const char* ResultTableOf(CalcItemKind kind) { return FactsOf(kind).resultTable; }

ComPtr<IQWT_YKYJ_TaxItemManager> ItemManagerOf(CalcItemKind kind) {
    try {
        // Each call makes a new category manager. A standard exception on the way is logged and
        // turned into an empty pointer, so callers must test the result.
        auto category = makeCom<TQWT_YKYJ_CategoryManager>();
        return FactsOf(kind).manager(*category);
    } catch (const std::exception& e) {
        LogError(std::string("[ItemManagerOf]") + e.what());
    }
    return {};
}

std::string DetailTableOf(CalcItemKind kind) {
    std::string table;
    if (auto manager = ItemManagerOf(kind)) manager->GetTableName(table);
    // The manager's own table name goes first if IsPlainIdentifier accepts it; otherwise the name
    // in kFacts stands in.
    return IsPlainIdentifier(table) ? table : std::string(FactsOf(kind).detailTable);
}

// The entry holds a getter of the code dictionary, not the code's text, so the code is asked for
// on each call.
std::string ItemCodeOf(CalcItemKind kind) { return ItemCode(FactsOf(kind).code); }

bool KindOfCode(const std::string& sdxm, CalcItemKind& kind) {
    // Matching goes through ItemCodeOf, so both directions between kind and code rest on the same
    // getters in kFacts.
    return KindOfCodeWith(sdxm, kind, [](CalcItemKind k) { return ItemCodeOf(k); });
}

}  // namespace qwt::wagetax
