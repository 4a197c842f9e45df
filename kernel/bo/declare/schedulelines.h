#pragma once
// The lines of the month's exemption and donation schedules as every family's return documents
// and hall sheets walk them, and the cells those lines fill in a hall sheet.
#include <functional>
#include <string>
#include <unordered_map>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedule.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// Calls line(item, the summary's payee) for every line of every summary, in list order; false as
// soon as a call answers false.
bool ForEachReliefLine(IQWT_JMSummarys* list,
                       const std::function<bool(IQWT_JMItem*, INsrItem*)>& line);

// The month's donation schedules of a module; false with the manager's error (or
// "捐赠扣除附表加载失败。") in error.
bool LoadDonations(IQWT_ScheduleManager* manager, const std::string& sdyf, std::int32_t module, IErrorInfo* error,
                   ComPtr<IQWT_JZKCSummarys>& list);
// Calls line(payee, entry, item) for every donation of every entry that has a payee, in list
// order; false as soon as a call answers false.
bool ForEachDonation(IQWT_JZKCSummarys* list,
                     const std::function<bool(INsrItem*, IQWT_JZKCSummary*, IQWT_JZKCItem*)>& line);
// Calls transfer(t) for every transfer of the equity-transfer schedule, then line(t, l) for each
// of its detail lines, in list order; false as soon as a call answers false.
bool ForEachTransferLine(IGQZR_Items* transfers, const std::function<bool(IGQZR_Item*)>& transfer,
                         const std::function<bool(IGQZR_Item*, IGQZR_MXItem*)>& line);

// The first and last day of a donation entry's month in the donation schedules' own day form;
// raises std::invalid_argument for a month that is none.
void DonationDays(IQWT_JZKCSummary* entry, std::string& first, std::string& last);

// The dictionaries' texts of the hall sheets, each code asked for once per export.
class HallNames {
public:
    // Raises ServiceError when a dictionary cannot be had. halfWidthBrackets: the family's sheets
    // write the item names of exemption lines with "(" and ")" for the dictionary's full-width ones.
    explicit HallNames(bool halfWidthBrackets = false);
    const std::string& item(const std::string& sdxm);  // the item's name as the dictionary gives it
    std::string sheetItem(const std::string& sdxm);   // the item's name as the family's sheets write it
    std::string document(const std::string& zzlx);     // "code|name"
    std::string country(const std::string& gj);        // "code|name"
    std::string countryMarked(const std::string& gj);  // "__code__name"
    std::string matter(const std::string& jmsx);       // "__code__name__" of the exemption item
    // "__code__name__" of the nature among those of mode (0 reductions, 1 exempt income).
    std::string nature(std::int32_t mode, const std::string& sdxm, const std::string& jmsx, const std::string& jmxz);
    // The deduction ratio's text of a donation: "0.3", "1" or empty.
    std::string ratio(std::int32_t kcbl) const;

    // A dictionary's name of a code, asked once per kind and code; empty where it has none.
    template <class Dict>
    const std::string& name(const char* kind, Dict* dict, const std::string& code) {
        const std::string key = std::string(kind) + '\x01' + code;
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        std::string out;
        if (dict && dict->IndexOfCode(code) >= 0) dict->GetNameByCode(code, out);
        return cache_.emplace(key, out).first->second;
    }

private:

    ComPtr<ISDXMCodeDict> items_;
    ComPtr<IZZLXCodeDict> documents_;
    ComPtr<IGJDQCodeDict> countries_;
    ComPtr<IJMXXYHCodeDict> reliefs_;
    bool halfWidth_;
    std::string ratio30_, ratio100_;
    std::unordered_map<std::string, std::string> cache_;
};

// Columns 5 to 8 of an exemption line: the sheet's item name, exemption item, nature of mode, amount.
void WriteHallReliefCells(IExcelCells* cells, int row, HallNames& names, std::int32_t mode, const std::string& sdxm,
                          const std::string& jmsx, const std::string& jmxz, Currency jmje);
// Columns 5 to 14 of a donation line: item name, (donee kind left empty), donee number and name,
// certificate, date, amount, "0.3" for the ratio dictionary's 30 % code and "1" for its full code
// (nothing otherwise), deduction and remark. twoDecimals: the family's sheets write the amounts
// with two decimals ("300.00") in place of their plain form.
void WriteHallDonationCells(IExcelCells* cells, int row, HallNames& names, IQWT_JZKCItem* item,
                            bool twoDecimals = false);

}  // namespace qwt
