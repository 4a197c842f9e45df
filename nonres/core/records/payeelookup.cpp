#include "nonres/core/records/payeelookup.h"

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"

namespace qwt::nonres {

namespace {

using DictText = void (IZZLXCodeDict::*)(std::string&);

struct SpecialPayee {
    DictText id, number, name;
    bool listedOnly;  // only a listed company has a shareholders group
};

constexpr SpecialPayee kSpecialPayees[] = {
    {&IZZLXCodeDict::GetSSGSGDZKey, &IZZLXCodeDict::GetSSGSGDZZJHM, &IZZLXCodeDict::GetSSGSGDZMC, true},
    {&IZZLXCodeDict::GetNCXYSKey, &IZZLXCodeDict::GetNCXYSZJHM, &IZZLXCodeDict::GetNCXYSMC, false},
    {&IZZLXCodeDict::GetHZSBKey, &IZZLXCodeDict::GetHZSBZJHM, &IZZLXCodeDict::GetHZSBMC, false},
};

std::string textOf(IZZLXCodeDict* dict, DictText reader) {
    std::string out;
    (dict->*reader)(out);
    return out;
}

bool agentIsListed() {
    auto agent = GetGlobalKjywrInfo();
    return agent && agent->GetSFSS();
}

// The collective payee the id names, or null.
const SpecialPayee* specialOf(IZZLXCodeDict* dict, const std::string& nsrid) {
    for (const auto& s : kSpecialPayees) {
        if (s.listedOnly && !agentIsListed()) continue;
        if (sameText(nsrid, textOf(dict, s.id))) return &s;
    }
    return nullptr;
}

}  // namespace

void LoadFJMNsrItem(const std::string& nsrid, ComPtr<INsrItem>& out) {
    out = nullptr;
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    auto payees = GetTaxNsrManager();
    if (const SpecialPayee* s = specialOf(dict.get(), nsrid)) {
        payees->NewNsrItem(out);
        if (!out) return;
        out->SetZZLX(textOf(dict.get(), &IZZLXCodeDict::GetTSZJDM));
        out->SetZZHM(textOf(dict.get(), s->number));
        out->SetXM(textOf(dict.get(), s->name));
        out->SetNSRID(nsrid);
        return;
    }
    ComPtr<INsrItems> list;
    payees->GetNsrItems(list);
    if (!list) return;
    const int at = list->IndexOfNSRID(nsrid);
    if (at >= 0) list->GetNsrItem(at, out);
}

bool IsSpecialPayeeId(const std::string& nsrid) {
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    return specialOf(dict.get(), nsrid) != nullptr;
}

}  // namespace qwt::nonres
