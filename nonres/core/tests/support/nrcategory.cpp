#include "nonres/core/tests/support/nrcategory.h"

#include <map>
#include <string>

#include "kernel/rendezvous.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres::test {

namespace {

class FakeItemManager : public TQWT_FJM_TaxItemManager {
public:
    FakeItemManager(std::string table, std::string caption) : table_(std::move(table)), caption_(std::move(caption)) {}
    void GetTableName(std::string& out) override { out = table_; }
    void GetBGTableName(std::string& out) override { out = table_ + "BG"; }
    void GetSDXMMC(std::string& out) override { out = caption_; }
    void Reset() override {
        ++resets;
        TQWT_FJM_TaxItemManager::Reset();
    }
    int resets = 0;

private:
    std::string table_, caption_;
};

std::map<ManagerKind, ComPtr<FakeItemManager>>& fakes() {
    static std::map<ManagerKind, ComPtr<FakeItemManager>> all;
    return all;
}

}  // namespace

bool RegisterFakeItemManagers() {
    auto& all = fakes();
    if (all.empty()) {
        ComPtr<IServiceFactory> factory = GetServiceFactory();
        if (!factory) return false;
        const struct {
            ManagerKind kind;
            const char* table;
            const char* caption;
        } wanted[] = {{ManagerKind::WJRZCGZXJ, "QWT_FJM_LDSDB", "正常工资薪金"},
                      {ManagerKind::LGH, "QWT_FJM_FLDSDB", "利息股息红利所得"},
                      {ManagerKind::CCZRSD, "QWT_FJM_FLDSDB", "财产转让所得"}};
        for (const auto& w : wanted) {
            auto fake = makeCom<FakeItemManager>(w.table, w.caption);
            factory->RegisterService(ManagerServiceOf(w.kind).iid,
                                     static_cast<IQWT_FJM_TaxItemManager*>(fake.get()));
            all[w.kind] = fake;
        }
    }
    for (const auto& [kind, fake] : all)
        if (GetFJMTaxItemManager(kind).get() != static_cast<IInterface*>(static_cast<IQWT_FJM_TaxItemManager*>(fake.get())))
            return false;
    return true;
}

int FakeItemManagerResets(ManagerKind kind) {
    auto it = fakes().find(kind);
    return it == fakes().end() ? -1 : it->second->resets;
}

}  // namespace qwt::nonres::test
