// The category manager over doubles of the managers it creates: one manager per kind for every
// instance, the order and the stop of ReSet, and failing constructors.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/tests/support/test_host.h"
#include "testing/support/checks.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/tests/category_slots.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::logText;
using qwt::testsupport::occurrences;

namespace {

using K = YkyjManagerKind;

// Shared record of every clear and reset, in call order across all the doubles. It is returned by
// reference, so callbacks append to it and tests empty it. The entries outlive a single test,
// which is why SetUp clears them.
std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
}

// Only ReSet leaves a trace here; the other operations give neutral answers. One object is
// registered for the whole process and serves every test, so it writes to the global journal and
// holds nothing that belongs to a fixture.
class FakePreviousTaxManager : public ComObject<IYKYJPreviousTaxManager> {
public:
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    std::int32_t LoadData(ComPtr<IYKYJPreviousTaxItems>&, IProgressView*) override { return 0; }
    std::int32_t Download(const std::string&, ComPtr<IYKYJPreviousTaxItems>&, IProgressView*) override { return 0; }
    bool HasCurrentDataDownloaded() override { return false; }
    bool Summary(const std::string&, const std::string&, Currency& value) override {
        value = Currency();
        return false;
    }
    TTaxBaseSource GetTaxBaseSource() override { return TTaxBaseSource::tbsOnline; }
    void SetTaxBaseSource(TTaxBaseSource) override {}
    void ReSet() override { journal().push_back("Previous"); }
    std::int32_t HasTaxBaseChanged(const std::string&, bool& changed, IProgressView*) override {
        changed = false;
        return 0;
    }
};

// One row drives both setup and expectations: name becomes the double's table name, its entry in
// made and its journal entry, while failureText is the end of the log line expected when clearing
// that kind fails.
struct ItemKind {
    K kind;
    const char* name;
    const char* failureText;  // empty: ReSet leaves the kind alone
};

// In the order ReSet empties them, then the item managers it leaves alone.
const ItemKind kItemKinds[] = {
    {K::GZXJ, "GZXJ", "工资薪金清除失败"},
    {K::QNJ, "QNJ", "全年一次性奖金清除失败"},
    {K::LWBC, "LWBC", "劳务报酬清除失败"},
    {K::GCSD, "GCSD", "稿酬所得清除失败"},
    {K::TXQSYFSD, "TXQSYFSD", "特许权使用费所得清除失败"},
    {K::NJLQ, "NJLQ", "年金领取所得清除失败"},
    {K::JCLDHTYCXBC, "JCLDHTYCXBC", "解除劳动合同一次性补偿所得清除失败"},
    {K::YQFZRSR, "YQFZRSR", "央企负责人收入清除失败"},
    {K::DWDJXZGSF, "DWDJXZGSF", "单位低价向职工售房清除失败"},
    {K::NTBC, "NTBC", "内退一次性补偿清除失败"},
    {K::SSDYXSYYLJ, "SSDYXSYYLJ", "税收递延型商业养老金清除失败"},
    {K::GQJL, "GQJL", ""},
    {K::TQTX, "TQTX", ""},
    {K::AccumulateLWBC, "AccumulateLWBC", ""},
};
// The number of leading rows in kItemKinds that ReSet clears, GZXJ at index 0 to SSDYXSYYLJ at
// index 10. The tests loop up to this bound, so a kind added among the cleared rows needs the
// number raised with it; rows 11 to 13 are the ones left alone.
constexpr std::size_t kClearedKinds = 11;

// The cumulative labour manager's own operations, which these tests do not reach.
class FakeAccumulateManager : public FakeItemManager<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> {
public:
    // This and the three operations below exist so that the class can be instantiated. The ones
    // with a status return -1, the same value ReSet gives on failure, so an unexpected call does
    // not look like success.
    void GetHistorySBYFList(std::string& out) override { out.clear(); }
    std::int32_t GenerateZeroSRObjects(INsrItems*, IQWT_YKYJ_TaxItems*, IProgressView*, const std::string&) override {
        return -1;
    }
    std::int32_t ImportFromPreMonth(const std::string&, std::int32_t, IProgressView*, IQWT_YKYJ_TaxItems*) override {
        return -1;
    }
    std::int32_t GetMonthAmounts(const std::string&, const std::string&, const std::string&, std::string&) override {
        return -1;
    }
};

template <class I, class Double = FakeItemManager<I>>
ManagerConstructor itemConstructor(std::string name, std::int32_t clearResult, std::vector<std::string>* made) {
    return [name, clearResult, made]() -> ComPtr<IInterface> {
        // Recorded on each run, before the caller decides whether to keep the object, so made
        // counts attempts to create and not managers in use.
        made->push_back(name);
        auto manager = makeCom<Double>();
        // The table name identifies the double from outside: a test can ask a manager for it and
        // see which constructor produced the object.
        manager->tableName = manager->caption = name;
        // 0 lets the clear succeed; the stop test passes -1 to make this one manager fail.
        manager->clearResult = clearResult;
        // The callback captures the name by value because the manager goes on living after this
        // constructor has returned.
        manager->onClear = [name] { journal().push_back(name); };
        // Handed back as the base interface, so nothing here checks that the object suits the kind
        // it is registered for. The category manager has to find that out, and one test below
        // relies on it.
        return queryAs<IInterface>(manager.get());
    };
}

// Managers and their constructors are held for the process, not per category manager, so each test
// must start and end by releasing them. The registered lambdas point into this fixture and are
// valid only while it exists.
class CategoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& host = qwt::test::TestHost::start();
        // The fixture is built anew for each test while the factory lives on, so a static flag
        // keeps the registration to a single time.
        static bool registered = false;
        if (!registered) {
            // The factory keeps the one previous-tax manager for the process, as the library's getter does.
            host.factory()->RegisterService(IYKYJPreviousTaxManager::IID,
                                            queryAs<IInterface>(makeCom<FakePreviousTaxManager>().get()).get());
            registered = true;
        }
        // Managers kept from earlier would be handed out again without running a constructor, and
        // made would then lack their names.
        ReleaseCategoryManagers();
        journal().clear();
        made.clear();
        // Every item kind starts with a working constructor whose clear returns 0; a test then
        // replaces just the kind it wants to behave differently.
        for (const auto& k : kItemKinds) setItem(k.kind, k.name, 0);
        // Declare is not an item manager, so it gets its own double, which writes to the journal
        // on reset and not on clear.
        SetManagerConstructor(K::Declare, [this]() -> ComPtr<IInterface> {
            made.push_back("Declare");
            auto manager = makeCom<FakeDeclareManager>();
            manager->sdyf = "201908";
            manager->onReset = [] { journal().push_back("Declare"); };
            return queryAs<IInterface>(manager.get());
        });
    }
    // Walks all kinds by number, not just those in kItemKinds, so Declare is covered too. The
    // constructors hold this or the address of made; leaving one registered would let a later
    // request write into a destroyed fixture.
    void TearDown() override {
        ReleaseCategoryManagers();
        for (int i = 0; i < kYkyjManagerKindCount; ++i) SetManagerConstructor(static_cast<K>(i), nullptr);
    }

    // Registers the double for one kind, replacing the constructor set before. The interface is a
    // template argument and must be known at compile time, hence a case for each kind instead of a
    // lookup in the table.
    void setItem(K kind, const std::string& name, std::int32_t clearResult) {
        ManagerConstructor create;
        switch (kind) {
            case K::GZXJ: create = itemConstructor<IQWT_YKYJ_TaxItemManagerGZXJ>(name, clearResult, &made); break;
            case K::QNJ: create = itemConstructor<IQWT_YKYJ_TaxItemManagerQNJ>(name, clearResult, &made); break;
            case K::LWBC: create = itemConstructor<IQWT_YKYJ_TaxItemManagerLWBC>(name, clearResult, &made); break;
            case K::GCSD: create = itemConstructor<IQWT_YKYJ_TaxItemManagerGCSD>(name, clearResult, &made); break;
            case K::TXQSYFSD:
                create = itemConstructor<IQWT_YKYJ_TaxItemManagerTXQSYFSD>(name, clearResult, &made);
                break;
            case K::NJLQ: create = itemConstructor<IQWT_YKYJ_TaxItemManagerNJLQ>(name, clearResult, &made); break;
            case K::JCLDHTYCXBC:
                create = itemConstructor<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>(name, clearResult, &made);
                break;
            case K::YQFZRSR: create = itemConstructor<IQWT_YKYJ_TaxItemManagerYQFZRSR>(name, clearResult, &made); break;
            case K::DWDJXZGSF:
                create = itemConstructor<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>(name, clearResult, &made);
                break;
            case K::NTBC: create = itemConstructor<IQWT_YKYJ_TaxItemManagerNTBC>(name, clearResult, &made); break;
            case K::SSDYXSYYLJ:
                create = itemConstructor<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>(name, clearResult, &made);
                break;
            case K::GQJL: create = itemConstructor<IQWT_YKYJ_TaxItemManagerGQJL>(name, clearResult, &made); break;
            case K::TQTX: create = itemConstructor<IQWT_YKYJ_TaxItemManagerTQTX>(name, clearResult, &made); break;
            case K::AccumulateLWBC:
                create = itemConstructor<IQWT_YKYJ_TaxItemManagerLWBCAccumulate, FakeAccumulateManager>(
                    name, clearResult, &made);
                break;
            // FAIL records the failure and returns from this void function, so an empty
            // constructor is not registered for the unknown kind.
            default: FAIL() << "no item double for this kind";
        }
        SetManagerConstructor(kind, std::move(create));
    }

    // Tells creation apart from clearing, which goes to the journal: a manager that is reused adds
    // to the journal but not here.
    std::vector<std::string> made;  // the names of the managers constructed, in order
};

// Three wage requests and two declaration requests, spread over two category managers, must run
// just two constructors. The check of made comes before the cumulative labour request, which would
// add a third name.
TEST_F(CategoryManagerTest, EveryInstanceHandsOutTheOneManagerOfAKind) {
    auto first = makeCom<TQWT_YKYJ_CategoryManager>();
    auto second = makeCom<TQWT_YKYJ_CategoryManager>();
    ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> a, b, c;
    first->GetGZXJManager(a);
    first->GetGZXJManager(b);
    second->GetGZXJManager(c);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get(), c.get());
    ComPtr<IYKYJDeclareManager> d1, d2;
    first->GetDeclareManager(d1);
    second->GetDeclareManager(d2);
    ASSERT_TRUE(d1);
    EXPECT_EQ(d1.get(), d2.get());
    EXPECT_EQ(made, (std::vector<std::string>{"GZXJ", "Declare"}));
    // Each getter hands out its own kind's interface.
    ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> accumulate;
    first->GetAccumulateLWBCManager(accumulate);
    ASSERT_TRUE(accumulate);
    std::string table;
    accumulate->GetTableName(table);
    EXPECT_EQ(table, "AccumulateLWBC");
}

// The two lists differ on purpose: the previous-tax manager comes from the factory as a registered
// service, so "Previous" appears in the journal but not in made.
TEST_F(CategoryManagerTest, ReSetEmptiesTheItemManagersInOrderThenTheDeclarationAndPreviousManagers) {
    auto manager = makeCom<TQWT_YKYJ_CategoryManager>();
    EXPECT_EQ(manager->ReSet(), 0);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kClearedKinds; ++i) expected.push_back(kItemKinds[i].name);
    std::vector<std::string> created = expected;
    created.push_back("Declare");
    EXPECT_EQ(made, created);  // equity incentive, early retirement, continuous labour untouched
    expected.push_back("Declare");
    expected.push_back("Previous");
    EXPECT_EQ(journal(), expected);

    // A second reset reuses the managers.
    journal().clear();
    EXPECT_EQ(manager->ReSet(), 0);
    EXPECT_EQ(journal(), expected);
    // made was not cleared along with the journal, so an unchanged list proves that the second
    // reset constructed nothing.
    EXPECT_EQ(made, created);
}

TEST_F(CategoryManagerTest, ReSetStopsAtTheFirstManagerThatFailsWithItsText) {
    for (std::size_t failing = 0; failing < kClearedKinds; ++failing) {
        const ItemKind& k = kItemKinds[failing];
        SCOPED_TRACE(k.name);
        // Runs the fixture's own cycle by hand, so each pass begins with no managers, an empty
        // journal and working constructors; only then is the one failing kind put in.
        TearDown();
        SetUp();
        setItem(k.kind, k.name, -1);
        const std::string line = std::string("[TQWT_YKYJ_CategoryManager.ReSet]") + k.failureText;
        // The log keeps growing over the passes and tests, so the check is on the increase by one
        // and not on an absolute count.
        const std::size_t before = occurrences(logText(), line);

        EXPECT_EQ(makeCom<TQWT_YKYJ_CategoryManager>()->ReSet(), -1);

        std::vector<std::string> cleared;
        // The bound includes the failing manager, since it notes its clear before the failure is
        // acted on. With failing = 2 the list is GZXJ, QNJ, LWBC.
        for (std::size_t i = 0; i <= failing; ++i) cleared.push_back(kItemKinds[i].name);
        EXPECT_EQ(journal(), cleared);  // later managers, declaration and previous-period untouched
        EXPECT_EQ(made, cleared);       // later managers not even created
        EXPECT_EQ(occurrences(logText(), line), before + 1);
    }
}

// The exception must not leave the getter or ReSet. It ends up in the log under the name of
// whichever operation asked, and the getter gives an empty pointer while ReSet gives -1.
TEST_F(CategoryManagerTest, AConstructorThatThrowsLeavesTheKindEmptyUntilTheNextRequest) {
    int attempts = 0;
    // The counter is captured by reference to a local, so this constructor must not run after the
    // test body; setItem replaces it before the end.
    SetManagerConstructor(K::QNJ, [&attempts]() -> ComPtr<IInterface> {
        ++attempts;
        throw std::runtime_error("构造失败");
    });
    auto manager = makeCom<TQWT_YKYJ_CategoryManager>();
    const std::size_t getterBefore = occurrences(logText(), "[TQWT_YKYJ_CategoryManager.GetQNJManager]构造失败");
    const std::size_t resetBefore = occurrences(logText(), "[TQWT_YKYJ_CategoryManager.ReSet]构造失败");

    ComPtr<IQWT_YKYJ_TaxItemManagerQNJ> qnj;
    manager->GetQNJManager(qnj);
    EXPECT_FALSE(qnj);
    EXPECT_EQ(manager->ReSet(), -1);
    // QNJ is second in the order, so GZXJ has already been cleared when the constructor throws,
    // and nothing after QNJ is reached.
    EXPECT_EQ(journal(), (std::vector<std::string>{"GZXJ"}));
    // One attempt from the getter and one from ReSet: a failed construction is not remembered, so
    // each request tries again.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(occurrences(logText(), "[TQWT_YKYJ_CategoryManager.GetQNJManager]构造失败"), getterBefore + 1);
    EXPECT_EQ(occurrences(logText(), "[TQWT_YKYJ_CategoryManager.ReSet]构造失败"), resetBefore + 1);

    setItem(K::QNJ, "QNJ", 0);
    // The same category manager now succeeds, which shows that the earlier failures left no
    // lasting mark on the kind.
    manager->GetQNJManager(qnj);
    EXPECT_TRUE(qnj);
}

// An absent constructor is not an error, unlike one that throws: the getter gives an empty pointer
// and ReSet still returns 0 after handling the remaining kinds.
TEST_F(CategoryManagerTest, AKindWithoutAConstructorHandsOutNoneAndReSetPassesOverIt) {
    SetManagerConstructor(K::LWBC, nullptr);
    SetManagerConstructor(K::Declare, nullptr);
    auto manager = makeCom<TQWT_YKYJ_CategoryManager>();
    ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> lwbc;
    manager->GetLWBCManager(lwbc);
    EXPECT_FALSE(lwbc);
    // SetUp registers nothing for the export manager, so this covers a kind that was left without
    // a constructor from the start.
    ComPtr<IQWT_ExportMgr> exporter;
    manager->GetExportManager(exporter);
    EXPECT_FALSE(exporter);

    EXPECT_EQ(manager->ReSet(), 0);
    std::vector<std::string> expected;
    // Ten of the eleven cleared kinds remain, followed directly by "Previous", because the
    // declaration manager has no constructor either.
    for (std::size_t i = 0; i < kClearedKinds; ++i)
        if (kItemKinds[i].kind != K::LWBC) expected.push_back(kItemKinds[i].name);
    expected.push_back("Previous");
    EXPECT_EQ(journal(), expected);
}

TEST_F(CategoryManagerTest, ANewObjectWithoutTheKindsInterfaceIsNotKept) {
    // The wage kind's constructor makes an annual-bonus manager.
    SetManagerConstructor(K::GZXJ, itemConstructor<IQWT_YKYJ_TaxItemManagerQNJ>("wrong", 0, &made));
    auto manager = makeCom<TQWT_YKYJ_CategoryManager>();
    ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> gzxj;
    manager->GetGZXJManager(gzxj);
    EXPECT_FALSE(gzxj);
    manager->GetGZXJManager(gzxj);
    // Two requests ran the constructor twice, so the rejected object was not stored as the kind's
    // manager.
    EXPECT_EQ(made, (std::vector<std::string>{"wrong", "wrong"}));
}

// Other libraries call these operations through the interface tables: the order is fixed.
TEST(CategoryManagerInterfaceTest, OperationsKeepTheirSlotOrder) {
    using C = IQWT_YKYJ_CategoryManager;
    // Listed in the order the slots must have; outOfStep should find no entry that breaks the
    // sequence. ReSet sits at index 12 between getters, and moving it to a tidier place would make
    // callers built against the old table reach a different operation.
    const std::vector<std::ptrdiff_t> category = {
        slotOf(&C::GetGZXJManager),       slotOf(&C::GetLWBCManager),        slotOf(&C::GetGCSDManager),
        slotOf(&C::GetTXQSYFSDManager),   slotOf(&C::GetJMXXManager),        slotOf(&C::GetSYJKBXManager),
        slotOf(&C::GetSYYLBXManager),     slotOf(&C::GetZBXZDDKManager),     slotOf(&C::GetZBXSYJKBXManager),
        slotOf(&C::GetZBXSYYLBXManager),  slotOf(&C::GetDeclareManager),     slotOf(&C::GetQueryManager),
        slotOf(&C::ReSet),                slotOf(&C::GetQNJManager),         slotOf(&C::GetNJLQManager),
        slotOf(&C::GetTQTXManager),       slotOf(&C::GetJCLDHTYCXBCManager), slotOf(&C::GetGQJLManager),
        slotOf(&C::GetAccumulateLWBCManager), slotOf(&C::GetHZXMManager),    slotOf(&C::GetYQFZRSRManager),
        slotOf(&C::GetDWDJXZGSFManager),  slotOf(&C::GetNTBCManager),        slotOf(&C::GetExportManager),
        slotOf(&C::GetSSDYXSYYLJManager),
    };
    EXPECT_EQ(outOfStep(category, true), std::vector<std::size_t>{});
    EXPECT_GE(category.front(), 0);

    // The item managers' interface: every operation in its order.
    using M = IQWT_YKYJ_TaxItemManager;
    // ExportObjects is overloaded, so each version is picked by a cast to its exact signature; the
    // one without column infos comes first.
    const std::vector<std::ptrdiff_t> item = {
        slotOf(&M::GetColumnInfos),    slotOf(&M::GetTableName),      slotOf(&M::GetBGTableName),
        slotOf(&M::GetSDXM),           slotOf(&M::GetSDXMMC),         slotOf(&M::IsInitialized),
        slotOf(&M::GetPageInfo),       slotOf(&M::GetQueryCondition), slotOf(&M::GetAllTaxItems),
        slotOf(&M::GetPageTaxItems),   slotOf(&M::GetTextByCaption),  slotOf(&M::GetTextByColumn),
        slotOf(&M::GetTextByPropName), slotOf(&M::GetErrorInfo),      slotOf(&M::GetSBCBSBRS),
        slotOf(&M::GetSBCBSBRC),       slotOf(&M::GetSBCBSRE),        slotOf(&M::GetSBCBMSSD),
        slotOf(&M::GetSBCBKCJJCHJ),    slotOf(&M::GetNsrInfos),       slotOf(&M::SetSDXM),
        slotOf(&M::SetTextByCaption),  slotOf(&M::SetTextByColumn),   slotOf(&M::SetTextByPropName),
        slotOf(&M::AddColumnInfo),     slotOf(&M::NewTaxItem),        slotOf(&M::NewTaxItems),
        slotOf(&M::NewExportInfo),     slotOf(&M::NewQueryCondition), slotOf(&M::UpdateNsrInfo),
        slotOf(&M::QueryNsrInfos),     slotOf(&M::Init),              slotOf(&M::ResetQuery),
        slotOf(&M::ResetObjects),      slotOf(&M::DownLoadTemplet),   slotOf(&M::VerifyObject),
        slotOf(&M::LoadExistData),     slotOf(&M::LoadNsrByOption),   slotOf(&M::LoadObjects),
        slotOf(&M::QueryObjects),      slotOf(&M::SaveObjects),       slotOf(&M::SaveObject),
        slotOf(static_cast<std::int32_t (M::*)(IExportInfo*, IProgressView*)>(&M::ExportObjects)),
        slotOf(static_cast<std::int32_t (M::*)(IExportInfo*, IColumnInfos*, IProgressView*)>(&M::ExportObjects)),
        slotOf(&M::ExportErrorObjects), slotOf(&M::ImportExcelObjects), slotOf(&M::ModifyEntireColumn),
        slotOf(&M::ClearMemItems),     slotOf(&M::IsMySDXM),          slotOf(&M::GetTempletFileName),
        slotOf(&M::GetTotalLJSRE),     slotOf(&M::GetTotalYingKJSE),  slotOf(&M::GetTotalYKJSE),
        slotOf(&M::GetTotalYBTSE),     slotOf(&M::GetTotalYNSE),
    };
    // The order check can only judge the entries it is given, so the count guards against an
    // operation being dropped from this list.
    EXPECT_EQ(item.size(), 55u);
    EXPECT_EQ(outOfStep(item, true), std::vector<std::size_t>{});

    // The declaration manager's 25 operations, shared by every income family.
    using D = IYKYJDeclareManager;
    // Position matters here more than grouping: CanDeclare is at index 16 and CanDeclareEx at 20.
    // An operation inserted between them would shift every later slot, while one added after
    // GetNormalDeclareByAmend moves none of these.
    const std::vector<std::ptrdiff_t> declare = {
        slotOf(&D::Init),          slotOf(&D::GetSDYF),           slotOf(&D::GetErrorInfo),
        slotOf(&D::GetDeclareInfo), slotOf(&D::SetSDYF),          slotOf(&D::NewDeclareInfo),
        slotOf(&D::NewDeclareInfos), slotOf(&D::SaveDeclareInfo), slotOf(&D::LoadData),
        slotOf(&D::LoadDataList),  slotOf(&D::Declare),           slotOf(&D::FeedBack),
        slotOf(&D::StartAmend),    slotOf(&D::RevokeAmend),       slotOf(&D::InvalidDeclare),
        slotOf(&D::IsDeclared),    slotOf(&D::CanDeclare),        slotOf(&D::ResetDeclareInfo),
        slotOf(&D::GenerateQueryFile), slotOf(&D::GenerateReport), slotOf(&D::CanDeclareEx),
        slotOf(&D::GetTaxPaymentResult), slotOf(&D::LoadAllNsridListBySDYF), slotOf(&D::IsDeclaredNextSDYF),
        slotOf(&D::GetNormalDeclareByAmend),
    };
    EXPECT_EQ(outOfStep(declare, true), std::vector<std::size_t>{});
    EXPECT_GE(declare.front(), 0);
}

}  // namespace
}  // namespace qwt::wagetax::test
