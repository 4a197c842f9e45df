#include "nonres/core/tests/support/nrcategory.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/rendezvous.h"
#include "kernel/bo/categoryconfig.h"
#include "nonres/core/category/category_manager.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres::test {

namespace {

class FakeItemManager : public TQWT_FJM_TaxItemManager {
public:
    FakeItemManager(std::string table, std::string caption) : table_(std::move(table)), caption_(std::move(caption)) {}
    void GetTableName(std::string& out) override { out = table_; }
    // The backup table's name is derived, not passed in: "QWT_FJM_LDSDB" gives "QWT_FJM_LDSDBBG".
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

// What a case replaced in the factory, in order: each GUID with the service it held before.
std::vector<std::pair<Guid, ComPtr<IInterface>>>& replaced() {
    static std::vector<std::pair<Guid, ComPtr<IInterface>>> list;
    return list;
}

// After every case the factory holds again what it held before the case's stand-ins.
class StandInsTakenBack : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        auto& list = replaced();
        ComPtr<IServiceFactory> factory = GetServiceFactory();
        for (auto it = list.rbegin(); factory && it != list.rend(); ++it)
            factory->RegisterService(it->first, it->second.get());
        list.clear();
    }
};

// The initializer runs at program start, before a case can register anything. GoogleTest owns the
// appended listener and deletes it.
const bool g_listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new StandInsTakenBack);
    return true;
}();

}  // namespace

void RegisterForTheCase(const Guid& iid, IInterface* instance) {
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) return;
    ComPtr<IInterface> before;
    // Stays null when nothing was registered under iid; the null is recorded too, and registering
    // it again at the end of the case withdraws the service.
    factory->GetService(iid, before);
    replaced().emplace_back(iid, before);
    factory->RegisterService(iid, instance);
}

bool RegisterFakeItemManagers() {
    auto& all = fakes();
    if (!GetServiceFactory()) return false;
    if (all.empty()) {
        const struct {
            ManagerKind kind;
            const char* table;
            const char* caption;
        } wanted[] = {{ManagerKind::WJRZCGZXJ, "QWT_FJM_LDSDB", "正常工资薪金"},
                      {ManagerKind::LGH, "QWT_FJM_FLDSDB", "利息股息红利所得"},
                      {ManagerKind::CCZRSD, "QWT_FJM_FLDSDB", "财产转让所得"}};
        for (const auto& w : wanted) all[w.kind] = makeCom<FakeItemManager>(w.table, w.caption);
    }
    for (const auto& [kind, fake] : all)
        RegisterForTheCase(ManagerServiceOf(kind).iid, static_cast<IQWT_FJM_TaxItemManager*>(fake.get()));
    // A second pass asks through the same lookup the program uses. Both sides are cast by way of
    // IQWT_FJM_TaxItemManager, as at registration, so equal pointers mean the same object.
    for (const auto& [kind, fake] : all)
        if (GetFJMTaxItemManager(kind).get() != static_cast<IInterface*>(static_cast<IQWT_FJM_TaxItemManager*>(fake.get())))
            return false;
    return true;
}

void UseFakeCategories() {
    // The manager is built from doc.root, so the document is kept in a static beside it. This
    // registers only the category manager; the item managers its rows name come from
    // RegisterFakeItemManagers.
    static ComPtr<TQWT_FJM_CategoryManager> registered;
    static CategoryConfigDocument doc;
    if (registered) {
        RegisterForTheCase(IQWT_FJM_CategoryManager::IID, static_cast<IQWT_FJM_CategoryManager*>(registered.get()));
        return;
    }
    doc = LoadRootText("<Root><RepType TYPE=\"1\"><RepCategory CODE=\"A\" CAPTION=\"甲\">"
                       "<Report CLASS=\"{01B335A8-6DC7-4238-9743-8894A91ABC23}\" CAPTION=\"工资\" ENABLE=\"TRUE\"/>"
                       "<Report CLASS=\"{5C41F2A3-5C1E-493F-B4D2-912026F678B5}\" CAPTION=\"利息\" ENABLE=\"TRUE\"/>"
                       "<Report CLASS=\"{4496A602-2A59-426C-A743-289D97578C35}\" CAPTION=\"转让\" ENABLE=\"TRUE\"/>"
                       "</RepCategory></RepType></Root>");
    registered = makeCom<TQWT_FJM_CategoryManager>(doc.root);
    RegisterForTheCase(IQWT_FJM_CategoryManager::IID, static_cast<IQWT_FJM_CategoryManager*>(registered.get()));
}

int FakeItemManagerResets(ManagerKind kind) {
    auto it = fakes().find(kind);
    return it == fakes().end() ? -1 : it->second->resets;
}

}  // namespace qwt::nonres::test
