#pragma once
// Donations for the tests of every folder: one donation's values, and the save of a payee's
// donations of a month through the schedule manager.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/schedule.h"

namespace qwt::test {

struct TestDonation {
    const char* jzpzh;
    const char* jzrq;
    const char* jzje;  // decimal text
    const char* kcje;  // decimal text
    std::int32_t kcbl = 1;
    const char* bz = "";
    const char* szdwmc = "某某慈善基金会";
    const char* szdwnsrsbh = "53100000500021676K";
    const char* sdxm = "0101";
};

// The manager's answer to saving the donations as the payee's of the month and module.
inline std::int32_t SaveTestDonations(IQWT_ScheduleManager* manager, const std::string& nsrid,
                                      const std::string& sdyf, std::int32_t module,
                                      const std::vector<TestDonation>& donations) {
    std::vector<ComPtr<IQWT_JZKCItem>> items;
    std::vector<IQWT_JZKCItem*> raw;
    for (const TestDonation& d : donations) {
        ComPtr<IQWT_JZKCItem> item;
        manager->NewDonation(item);
        item->SetJZPZH(d.jzpzh);
        item->SetJZRQ(d.jzrq);
        item->SetJZJE(Currency::parse(d.jzje).value_or(Currency()));
        item->SetKCJE(Currency::parse(d.kcje).value_or(Currency()));
        item->SetKCBL(d.kcbl);
        item->SetBZ(d.bz);
        item->SetSZDWMC(d.szdwmc);
        item->SetSZDWNSRSBH(d.szdwnsrsbh);
        item->SetSDXM(d.sdxm);
        raw.push_back(item.get());
        items.push_back(item);
    }
    return manager->SaveDonations(nsrid, sdyf, module, raw.data(), static_cast<std::int32_t>(raw.size()));
}

}  // namespace qwt::test
