/*
 * Walks the nested lists of the schedules through callbacks and turns the codes on their lines
 * into texts for a hall sheet's cells. The walkers treat a null list as an empty one and skip
 * members that come back null, so false means just that a callback stopped the walk. HallNames
 * holds the dictionaries and a cache that its name lookups share, which is why the cell writers
 * take it by non-const reference. The writers fill the one row they are given; moving on is the
 * caller's part.
 */
#include "kernel/bo/declare/schedulelines.h"

#include <stdexcept>

#include "kernel/bo/declare/month.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"

namespace qwt {

bool ForEachReliefLine(IQWT_JMSummarys* list,
                       const std::function<bool(IQWT_JMItem*, INsrItem*)>& line) {
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_JMSummary> summary;
        list->GetItem(i, summary);
        if (!summary) continue;
        ComPtr<IQWT_JMItems> items;
        summary->GetJMItems(items);
        // The payee may stay null here and is passed on so, unlike in ForEachDonation; a callback
        // has to test it before use.
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        for (int k = 0; items && k < items->GetCount(); ++k) {
            ComPtr<IQWT_JMItem> item;
            items->GetItem(k, item);
            if (item && !line(item.get(), payee.get())) return false;
        }
    }
    return true;
}

bool LoadDonations(IQWT_ScheduleManager* manager, const std::string& sdyf, std::int32_t module, IErrorInfo* error,
                   ComPtr<IQWT_JZKCSummarys>& list) {
    ComPtr<IQWT_JZKCSummarys> invalid;
    // A result of 0 without a list still counts as a failure, so after true the list can be used
    // unchecked.
    if (manager->LoadSchedules(list, invalid, nullptr, 1, sdyf, module) == 0 && list) return true;
    ComPtr<IErrorInfo> reason;
    manager->GetErrorInfo(reason);
    // The manager may hand out a reason whose code is 0; the fixed text then stands in for it, so
    // a failure still gets a message.
    if (reason && reason->GetErrorCode() != 0) error->Assign(reason.get());
    else error->SetError(1, "捐赠扣除附表加载失败。");
    return false;
}

bool ForEachDonation(IQWT_JZKCSummarys* list,
                     const std::function<bool(INsrItem*, IQWT_JZKCSummary*, IQWT_JZKCItem*)>& line) {
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_JZKCSummary> entry;
        list->GetSummary(i, entry);
        ComPtr<INsrItem> payee;
        // A null entry leaves payee null, so the one test below covers both and the inner loop can
        // use entry unchecked.
        if (entry) entry->GetNsrItem(payee);
        if (!payee) continue;
        for (std::int32_t k = 0; k < entry->GetItemCount(); ++k) {
            ComPtr<IQWT_JZKCItem> item;
            entry->GetItem(k, item);
            if (item && !line(payee.get(), entry.get(), item.get())) return false;
        }
    }
    return true;
}

bool ForEachTransferLine(IGQZR_Items* transfers, const std::function<bool(IGQZR_Item*)>& transfer,
                         const std::function<bool(IGQZR_Item*, IGQZR_MXItem*)>& line) {
    for (int i = 0; transfers && i < transfers->GetCount(); ++i) {
        ComPtr<IGQZR_Item> t;
        transfers->GetItem(i, t);
        if (!t) continue;
        // Runs before the detail lines are fetched, and also for a transfer that has none.
        if (!transfer(t.get())) return false;
        ComPtr<IGQZR_MXItems> lines;
        t->GetMXItems(lines);
        for (int k = 0; lines && k < lines->GetCount(); ++k) {
            ComPtr<IGQZR_MXItem> l;
            lines->GetItem(k, l);
            if (l && !line(t.get(), l.get())) return false;
        }
    }
    return true;
}

void DonationDays(IQWT_JZKCSummary* entry, std::string& first, std::string& last) {
    std::string sdyf;
    entry->GetSDYF(sdyf);
    if (!MonthDays(sdyf, first, last)) throw std::invalid_argument("捐赠扣除附表的所得月份【" + sdyf + "】无效。");
}

HallNames::HallNames(bool halfWidthBrackets)
    : items_(GetCodeDict(&ICodeDictService::GetSDXMCodeDict)),
      documents_(GetCodeDict(&ICodeDictService::GetZZLXCodeDict)),
      countries_(GetCodeDict(&ICodeDictService::GetGJDQCodeDict)),
      reliefs_(GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict)),
      halfWidth_(halfWidthBrackets) {
    // The relief and ratio dictionaries are not required: without them matter() and nature() write
    // an empty name and ratio() gives an empty text.
    if (!items_ || !documents_ || !countries_) throw ServiceError("创建代码字典接口失败！");
    if (ComPtr<IKCBLCodeDict> ratios = GetCodeDict(&ICodeDictService::GetKCBLCodeDict)) {
        ratios->GetKCBLCode_30(ratio30_);
        ratios->GetKCBLCode_100(ratio100_);
    }
}

// The reference points into cache_, whose entries are not erased and do not move on a rehash, so
// it holds as long as this object does.
const std::string& HallNames::item(const std::string& sdxm) { return name("sdxm", items_.get(), sdxm); }

std::string HallNames::sheetItem(const std::string& sdxm) {
    const std::string& name = item(sdxm);
    // A cached "甲（乙）" comes out as "甲(乙)", while the cache keeps the dictionary's form for item().
    return halfWidth_ ? replaceAll(replaceAll(name, "（", "("), "）", ")") : name;
}

std::string HallNames::document(const std::string& zzlx) { return zzlx + "|" + name("zzlx", documents_.get(), zzlx); }

std::string HallNames::country(const std::string& gj) { return gj + "|" + name("gj", countries_.get(), gj); }

std::string HallNames::countryMarked(const std::string& gj) {
    return "__" + gj + "__" + name("gj", countries_.get(), gj);
}

std::string HallNames::matter(const std::string& jmsx) {
    std::string out;
    if (reliefs_) reliefs_->GetYHJMSXMCByDM(jmsx, out);
    // The closing underscores are written even when no name was found: code "01" then gives
    // "__01____".
    return "__" + jmsx + "__" + out + "__";
}

std::string HallNames::nature(std::int32_t mode, const std::string& sdxm, const std::string& jmsx,
                              const std::string& jmxz) {
    std::string out;
    if (reliefs_) reliefs_->GetYHJMXZMCByDM(mode, sdxm, jmsx, jmxz, out);
    return "__" + jmxz + "__" + out + "__";
}

std::string HallNames::ratio(std::int32_t kcbl) const {
    // The comparison is by text, so kcbl 3 matches a dictionary code "3" but not "03".
    const std::string code = std::to_string(kcbl);
    if (!ratio30_.empty() && code == ratio30_) return "0.3";
    if (!ratio100_.empty() && code == ratio100_) return "1";
    return {};
}

void WriteHallReliefCells(IExcelCells* cells, int row, HallNames& names, std::int32_t mode, const std::string& sdxm,
                          const std::string& jmsx, const std::string& jmxz, Currency jmje) {
    cells->SetText(5, row, names.sheetItem(sdxm));
    cells->SetText(6, row, names.matter(jmsx));
    cells->SetText(7, row, names.nature(mode, sdxm, jmsx, jmxz));
    // The amount goes in as a number here, while WriteHallDonationCells writes its amounts as
    // text.
    cells->SetNumber(8, row, jmje.toDouble());
}

void WriteHallDonationCells(IExcelCells* cells, int row, HallNames& names, IQWT_JZKCItem* item, bool twoDecimals) {
    auto money = [twoDecimals](Currency c) { return twoDecimals ? c.toString(2) : c.toPlainString(); };
    std::string text;
    item->GetSDXM(text);
    cells->SetText(5, row, names.item(text));
    item->GetSZDWNSRSBH(text);
    cells->SetText(7, row, text);
    item->GetSZDWMC(text);
    cells->SetText(8, row, text);
    item->GetJZPZH(text);
    cells->SetText(9, row, text);
    item->GetJZRQ(text);
    cells->SetText(10, row, text);
    cells->SetText(11, row, money(item->GetJZJE()));
    const std::string ratio = names.ratio(item->GetKCBL());
    // Without a ratio the cell is not touched and keeps what it held.
    if (!ratio.empty()) cells->SetText(12, row, ratio);
    cells->SetText(13, row, money(item->GetKCJE()));
    item->GetBZ(text);
    cells->SetText(14, row, text);
}

}  // namespace qwt
