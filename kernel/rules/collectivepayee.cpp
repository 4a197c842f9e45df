/*
 * Recognises the ids of the collective payees and builds payee records for them. A fixed table
 * pairs dictionary getters with a listed-company flag, and the texts behind it are read from the
 * dictionary at run time. NewCollectivePayee and IsCollectivePayeeId search the table on each
 * call, while CollectivePayeeIds reads the ids once and then answers from its own copy.
 */
#include "kernel/rules/collectivepayee.h"

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

using DictText = void (IZZLXCodeDict::*)(std::string&);

// Holds getters, not texts, so the table can be constexpr while the values come from the
// dictionary in use.
struct Collective {
    DictText id, number, name;
    bool listedOnly;  // only a listed company has a shareholders group
};

constexpr Collective kCollectives[] = {
    {&IZZLXCodeDict::GetSSGSGDZKey, &IZZLXCodeDict::GetSSGSGDZZJHM, &IZZLXCodeDict::GetSSGSGDZMC, true},
    {&IZZLXCodeDict::GetNCXYSKey, &IZZLXCodeDict::GetNCXYSZJHM, &IZZLXCodeDict::GetNCXYSMC, false},
    {&IZZLXCodeDict::GetHZSBKey, &IZZLXCodeDict::GetHZSBZJHM, &IZZLXCodeDict::GetHZSBMC, false},
};

std::string textOf(IZZLXCodeDict* dict, DictText reader) {
    std::string out;
    (dict->*reader)(out);
    return out;
}

// Without agent information the answer is false, so the shareholders group is then left out
// wherever listedOnly applies.
bool agentIsListed() {
    auto agent = GetGlobalKjywrInfo();
    return agent && agent->GetSFSS();
}

// The result points into the static table and stays valid; nullptr means no match. The agent is
// asked only under listedOnly, and only at a flagged row.
const Collective* collectiveOf(IZZLXCodeDict* dict, const std::string& nsrid, bool listedOnly) {
    for (const auto& c : kCollectives) {
        if (listedOnly && c.listedOnly && !agentIsListed()) continue;
        if (sameText(nsrid, textOf(dict, c.id))) return &c;
    }
    return nullptr;
}

}  // namespace

ComPtr<INsrItem> NewCollectivePayee(const std::string& nsrid, bool listedOnly) {
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    // The id is settled before a record is requested, so an ordinary id creates nothing.
    const Collective* c = collectiveOf(dict.get(), nsrid, listedOnly);
    if (!c) return {};
    ComPtr<INsrItem> out;
    GetTaxNsrManager()->NewNsrItem(out);
    if (!out) return {};
    out->SetZZLX(textOf(dict.get(), &IZZLXCodeDict::GetTSZJDM));
    out->SetZZHM(textOf(dict.get(), c->number));
    out->SetXM(textOf(dict.get(), c->name));
    out->SetNSRID(nsrid);
    return out;
}

bool IsCollectivePayeeId(const std::string& nsrid, bool listedOnly) {
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    return collectiveOf(dict.get(), nsrid, listedOnly) != nullptr;
}

CollectivePayeeIds::CollectivePayeeIds(bool listedOnly) {
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    // Asked once before the loop, and not at all when listedOnly is false.
    const bool listed = !listedOnly || agentIsListed();
    for (const auto& c : kCollectives)
        if (listed || !c.listedOnly) ids_.push_back(textOf(dict.get(), c.id));
}

bool CollectivePayeeIds::isDocument(std::string_view type, std::string_view number) const {
    for (const std::string& id : ids_) {
        const std::string_view whole(id);
        // The length test makes the index and both substr calls valid. Type "50" with number "A1"
        // needs an id of 2 + 1 + 2 = 5 characters with '_' at index 2.
        if (whole.size() == type.size() + 1 + number.size() && whole[type.size()] == '_' &&
            sameText(whole.substr(0, type.size()), type) && sameText(whole.substr(type.size() + 1), number))
            return true;
    }
    return false;
}

}  // namespace qwt
