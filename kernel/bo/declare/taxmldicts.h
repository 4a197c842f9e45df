#pragma once
// What the families' documents and forms read of the code dictionaries and the staff register:
// the declaration codes and names of a row's document type, country and income item (asked once
// per code within one document), and the payees of the staff register's loaded list.
#include <string>
#include <unordered_map>

#include "kernel/com/com.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedule.h"

namespace qwt {

class TaxmlDictionaries {
public:
    // Raises ServiceError when a dictionary cannot be had.
    TaxmlDictionaries();

    // Element texts (escaped, through GBK); empty where the dictionary has no entry.
    const std::string& documentNewCode(const std::string& zzlx);
    const std::string& documentName(const std::string& zzlx);
    const std::string& countryName(const std::string& gj);
    const std::string& itemNewCode(const std::string& sdxm);
    const std::string& itemName(const std::string& sdxm);
    IZZLXCodeDict* documents() const { return zzlx_.get(); }
    ISDXMCodeDict* items() const { return sdxm_.get(); }

private:
    using Cache = std::unordered_map<std::string, std::string>;
    template <class Make>
    const std::string& cached(Cache& cache, const std::string& code, Make make) {
        auto it = cache.find(code);
        if (it == cache.end()) it = cache.emplace(code, make()).first;
        return it->second;
    }

    ComPtr<IZZLXCodeDict> zzlx_;
    ComPtr<IGJDQCodeDict> gjdq_;
    ComPtr<ISDXMCodeDict> sdxm_;
    Cache documentNew_, documentName_, countryName_, itemNew_, itemName_;
};

// Elements sdxmdm to bz of a donation schedule row: the line's item as stored with its name, the
// entry's month as first and last (the donation schedules' own day form), the donee, certificate,
// date and amounts, "0.3" for the ratio code of the 30 % deduction (ratio30) and "1" otherwise.
void AppendDonationElements(std::string& row, TaxmlDictionaries& dicts, IQWT_JZKCItem* item, const std::string& first,
                            const std::string& last, const std::string& ratio30);

// Elements ssyhlx to jmse of an exemption schedule row: the kind ("1" reductions, "2" exempt
// income), the line's item, its exemption item and nature with their preference-dictionary names,
// and its amount.
void AppendReliefElements(std::string& row, TaxmlDictionaries& dicts, IJMXXYHCodeDict* relief, IQWT_JMItem* item,
                          const char* kind);

// The staff register's loaded list, as the returns and the declaration forms read it; raises
// ServiceError when the register cannot give one.
ComPtr<INsrItems> ReportPayees();
// The payee of the id in a loaded list; none without a list or such a payee.
ComPtr<INsrItem> PayeeIn(INsrItems* loaded, const std::string& nsrid);

}  // namespace qwt
