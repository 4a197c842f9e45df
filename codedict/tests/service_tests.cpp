// The code-dictionary service: lazy creation and loading, one instance per dictionary,
// UpdateAllDict dropping exactly the company- and month-bound dictionaries, and the service
// reached through the host's factory from globalsvc.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "codedict/service.h"
#include "codedict/tests/dict_env.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/dicts_edu.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/tests/support/test_host.h"

namespace qwt {
namespace test {
// The argument type of a getter "void (T::*)(ComPtr<I>&)".
template <class M>
struct MethodArgs;
// Matches non-const methods that return void and take one parameter, and keeps that parameter's
// type in a tuple, reference included. The primary template has no definition, so a method of
// another shape stops the build instead of giving a wrong type.
template <class C, class A>
struct MethodArgs<void (C::*)(A)> {
    using type = std::tuple<A>;
};
}  // namespace test
namespace {

using test::DictEnv;

// Prepares the rules and the agent but not the service. Tests that create their own service start
// with no dictionary in it, so what they see does not depend on the order of the tests.
class Service : public ::testing::Test {
protected:
    void SetUp() override {
        // On failure gtest skips the test body, so no test runs without the database component.
        ASSERT_TRUE(DictEnv::get().hasDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
        DictEnv::get().clearRules();
        DictEnv::get().setAgent(7, "K0007");
        // An empty JSON object is enough for the income items to load; a test that wants a failing
        // load clears the rules again.
        DictEnv::get().addRule("sdxxGz", 7, "{}", "2024-01-01");
    }
};

TEST_F(Service, SameInstanceLoadedOnce) {
    auto service = makeCom<TCodeDictService>();
    ComPtr<ISDXMCodeDict> first, second;
    service->GetSDXMCodeDict(first);
    ASSERT_TRUE(first);
    std::string codes;
    first->GetCodesText(codes);
    EXPECT_FALSE(codes.empty());  // loaded on creation
    first->Clear();               // a second request must not load again
    service->GetSDXMCodeDict(second);
    // The two checks prove different things: equal pointers show one instance, and the still empty
    // code list shows that the second request did not load it again.
    EXPECT_EQ(first.get(), second.get());
    second->GetCodesText(codes);
    EXPECT_EQ(codes, "");
}

TEST_F(Service, FailedLoadIsHandedOutEmpty) {
    // Clearing the rules after SetUp is early enough, because the service loads a dictionary when
    // it is first requested and not when the service itself is created.
    DictEnv::get().clearRules();
    auto service = makeCom<TCodeDictService>();
    ComPtr<ISDXMCodeDict> items;
    service->GetSDXMCodeDict(items);
    // A failed load still hands out an object. A caller cannot recognise the failure by a null
    // pointer; it has to look at the error info or cope with empty lookups.
    ASSERT_TRUE(items);
    ComPtr<IErrorInfo> err;
    items->GetErrorInfo(err);
    EXPECT_EQ(err->GetErrorCode(), 1000001);
    std::string name = "x";
    items->GetNameByCode("0101", name);
    EXPECT_EQ(name, "");
}

// Takes one set of dictionaries before the switch and a second set after it. Document types,
// income items and the SSSY list must be new instances; the SKZL and NJLQYY lists must be the same
// ones.
TEST_F(Service, UpdateAllDictDropsCompanyBoundListsAndKeepsTheOthers) {
    auto service = makeCom<TCodeDictService>();
    ComPtr<IZZLXCodeDict> docs;
    ComPtr<ISDXMCodeDict> items;
    ComPtr<ISSSYCodeDict> reasons;
    ComPtr<ISKZLCodeDict> kinds;
    ComPtr<INJLQYYCodeDict> annuity;
    service->GetZZLXCodeDict(docs);
    service->GetSDXMCodeDict(items);
    service->GetSSSYCodeDict(reasons);
    service->GetSKZLCodeDict(kinds);
    service->GetNJLQYYCodeDict(annuity);
    kinds->Clear();  // kept means untouched: not even reloaded

    EXPECT_EQ(service->UpdateAllDict(0), 0);

    ComPtr<IZZLXCodeDict> docs2;
    ComPtr<ISDXMCodeDict> items2;
    ComPtr<ISSSYCodeDict> reasons2;
    ComPtr<ISKZLCodeDict> kinds2;
    ComPtr<INJLQYYCodeDict> annuity2;
    service->GetZZLXCodeDict(docs2);
    service->GetSDXMCodeDict(items2);
    service->GetSSSYCodeDict(reasons2);
    service->GetSKZLCodeDict(kinds2);
    service->GetNJLQYYCodeDict(annuity2);
    // Comparing addresses is reliable here because the first set is still held. If the old objects
    // had been released, a new one could be placed at the same address and look unchanged.
    EXPECT_NE(docs.get(), docs2.get());
    EXPECT_NE(items.get(), items2.get());
    EXPECT_NE(reasons.get(), reasons2.get());
    EXPECT_EQ(kinds.get(), kinds2.get());
    EXPECT_EQ(annuity.get(), annuity2.get());
    std::string text;
    // The list cleared before the switch is still empty, so UpdateAllDict neither replaced nor
    // refilled it.
    kinds2->GetCodesText(text);
    EXPECT_EQ(text, "");
    // The new instances are loaded; the old ones stay whole for callers still holding them.
    items2->GetNameByCode("0101", text);
    EXPECT_EQ(text, "正常工资薪金");
    items->GetNameByCode("0101", text);
    EXPECT_EQ(text, "正常工资薪金");
    // The next request after the drop reads the rules again: the company's changed.
    DictEnv::get().clearRules();
    // The drop has to come after the rules change. Until then the service would go on handing out
    // the instance loaded under the old rules.
    EXPECT_EQ(service->UpdateAllDict(0), 0);
    ComPtr<ISDXMCodeDict> items3;
    service->GetSDXMCodeDict(items3);
    items3->GetNameByCode("0101", text);
    // The new instance was loaded without rules and is empty, so nothing from the earlier
    // instances was carried over.
    EXPECT_EQ(text, "");
}

// The two dictionaries are treated differently by the same call: callers holding the formula
// dictionary keep a current pointer, while the parameters must be requested again. The checks here
// cover identity, not content.
TEST_F(Service, FormulaDictionaryIsReloadedAndParametersDropped) {
    auto service = makeCom<TCodeDictService>();
    ComPtr<IJSGSCodeDict> formulas;
    ComPtr<IZHCSCodeDict> params;
    service->GetJSGSCodeDict(formulas);
    service->GetZHCSCodeDict(params);
    ASSERT_TRUE(formulas);
    ASSERT_TRUE(params);
    EXPECT_EQ(service->UpdateAllDict(0), 0);
    ComPtr<IJSGSCodeDict> formulas2;
    ComPtr<IZHCSCodeDict> params2;
    service->GetJSGSCodeDict(formulas2);
    service->GetZHCSCodeDict(params2);
    EXPECT_EQ(formulas.get(), formulas2.get());
    EXPECT_NE(params.get(), params2.get());
}

// Every getter of the service hands out its dictionary, once; the month and company switch
// drops exactly the bound ones (a new instance next time) and keeps or reloads the others.
TEST_F(Service, EveryDictionaryIsOfferedAndUpdateAllDictSortsThem) {
    auto service = makeCom<TCodeDictService>();
    // One line per getter: the name shown in a failure, whether UpdateAllDict is expected to drop
    // the instance, and a call that requests the dictionary and returns its address.
    struct Row {
        const char* name;
        bool dropped;
        std::function<IInterface*()> get;
    };
    // Holds on to each instance handed out until the test ends. The raw pointers compared below
    // stay valid, and a new dictionary cannot take the address of a dropped one and pass for it.
    std::vector<ComPtr<IInterface>> keep;
    // Turns a getter with its own interface type into a function of one common type, so that all
    // rows fit in a single table.
    auto getter = [&](auto method) {
        // The method pointer is captured by value because it is a parameter of the outer lambda
        // and is gone once that returns. The service and the keep list are locals of the test,
        // declared before the table, so references to them are fine.
        return [&, method]() -> IInterface* {
            using Ptr = std::remove_reference_t<
                typename std::tuple_element<0, typename test::MethodArgs<decltype(method)>::type>::type>;
            // Ptr is the getter's parameter type without its reference: for GetSYGSCodeDict the
            // parameter ComPtr<ISYGSCodeDict>& gives ComPtr<ISYGSCodeDict>.
            Ptr out;
            ((*service).*method)(out);
            // An empty result is passed on as null, so the assertion in the loops reports it under
            // the name of the row.
            if (!out) return nullptr;
            IInterface* identity = static_cast<IInterface*>(out.get());
            keep.emplace_back(identity);
            return identity;
        };
    };
    // The flag states the contract of UpdateAllDict: true for a dictionary bound to the company or
    // the month, false for one that lives on. A getter added to the service needs a row here with
    // the right flag, or its behaviour at the switch goes unchecked.
    const Row rows[] = {
        {"GJDQ", true, getter(&TCodeDictService::GetGJDQCodeDict)},
        {"SYGS", false, getter(&TCodeDictService::GetSYGSCodeDict)},
        {"ZIWU", false, getter(&TCodeDictService::GetZIWUCodeDict)},
        {"XELI", false, getter(&TCodeDictService::GetXELICodeDict)},
        {"XDSL", true, getter(&TCodeDictService::GetXDSLCodeDict)},
        {"NSRZT", false, getter(&TCodeDictService::GetNSRZTCodeDict)},
        {"NSRXB", false, getter(&TCodeDictService::GetNSRXBCodeDict)},
        {"SIFU", false, getter(&TCodeDictService::GetSIFUCodeDict)},
        {"XZQHDM", false, getter(&TCodeDictService::GetXZQHDMCodeDict)},
        {"FollowHelp", false, getter(&TCodeDictService::GetFollowHelpCodeDict)},
        {"JMXX", true, getter(&TCodeDictService::GetJMXXCodeDict)},
        {"InterLigentMatch", false, getter(&TCodeDictService::GetInterLigentMatchDict)},
        {"FQBALX", false, getter(&TCodeDictService::GetFQBALXCodeDict)},
        {"YXLZJZE", false, getter(&TCodeDictService::GetYXLZJZECodeDict)},
        {"DYBASBLB", false, getter(&TCodeDictService::GetDYBASBLBCodeDict)},
        {"DYBASJLB", false, getter(&TCodeDictService::GetDYBASJLBCodeDict)},
        {"DYBAJSCG", false, getter(&TCodeDictService::GetDYBAJSCGCodeDict)},
        {"TaxDeduct", false, getter(&TCodeDictService::GetTaxDeductCodeDict)},
        {"JZDZ", false, getter(&TCodeDictService::GetJZDZCodeDict)},
        {"Banks", false, getter(&TCodeDictService::GetBanksCodeDict)},
        {"EduPhase", false, getter(&TCodeDictService::GetEduPhaseCodeDict)},
        {"RelationShip", false, getter(&TCodeDictService::GetRelationShipCodeDict)},
        {"XTCS", false, getter(&TCodeDictService::GetXTCSCodeDict)},
        {"JMXXYH", false, getter(&TCodeDictService::GetJMXXYHCodeDict)},
        {"FWZSLX", false, getter(&TCodeDictService::GetFWZSLXCodeDict)},
        {"DKFS", false, getter(&TCodeDictService::GetDKFSCodeDict)},
        {"JXJYLX", false, getter(&TCodeDictService::GetJXJYLXCodeDict)},
        {"CZFLX", false, getter(&TCodeDictService::GetCZFLXCodeDict)},
        {"SYLRFTFS", false, getter(&TCodeDictService::GetSYLRFTFSCodeDict)},
        {"NSRSF", false, getter(&TCodeDictService::GetNSRSFCodeDict)},
        {"ZFZJDKJE", true, getter(&TCodeDictService::GetZFZJDKJECodeDict)},
        {"ZXFJKC", false, getter(&TCodeDictService::GetZXFJKCCodeDict)},
        {"JNRYZYZG", false, getter(&TCodeDictService::GetJNRYZYZGCodeDict)},
        {"ZYJSRYZYZG", false, getter(&TCodeDictService::GetZYJSRYZYZGCodeDict)},
        {"HZSBKTXX", true, getter(&TCodeDictService::GetHZSBKTXXCodeDict)},
        {"QHAPPDownLoadUrl", false, getter(&TCodeDictService::GetQHAPPDownLoadUrlCodeDict)},
    };
    std::vector<IInterface*> before;
    // The first pass requests each dictionary, so that the switch has something to drop; a
    // dictionary never requested could not show a change. The addresses are stored in row order,
    // which is why before[i] belongs to rows[i] in the second pass.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        IInterface* first = r.get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(r.get(), first);  // the same instance on the next request
        before.push_back(first);
    }
    EXPECT_EQ(service->UpdateAllDict(0), 0);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        IInterface* after = rows[i].get();
        ASSERT_NE(after, nullptr);
        // An unchanged address covers two cases, left alone and reloaded in place, and this check
        // does not tell them apart.
        if (rows[i].dropped)
            EXPECT_NE(after, before[i]);
        else
            EXPECT_EQ(after, before[i]);
    }
}

TEST_F(Service, ReachableFromAnotherLibraryThroughTheFactory) {
    // The module has to be loaded before GetCodeDictService is called, as the service is obtained
    // through the host and not created here. Without it the rest of the test has no service to
    // work on.
    ASSERT_TRUE(test::TestHost::start().loadModule("globalsvc.so"));
    ComPtr<ICodeDictService> service = GetCodeDictService();
    ASSERT_TRUE(service);
    // Unlike the services made in the other tests, this one is shared: dictionaries loaded or
    // dropped through it are seen by later callers in the same process.
    EXPECT_EQ(service.get(), GetCodeDictService().get());  // one per process
    ComPtr<IZZLXCodeDict> docs;
    service->GetZZLXCodeDict(docs);
    ASSERT_TRUE(docs);
    std::string code;
    docs->GetCodeByName("身份证", code);
    EXPECT_EQ(code, "201");
    ComPtr<ISDXMCodeDict> items;
    service->GetSDXMCodeDict(items);
    ASSERT_TRUE(items);
    std::string codes;
    items->GetFGZSDXMDMText(",", "", codes);
    // The separators stand between the codes, so 36 codes contain 35 commas and one is added.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ',') + 1, 36);
    EXPECT_EQ(service->UpdateAllDict(0), 0);
    ComPtr<ISDXMCodeDict> again;
    service->GetSDXMCodeDict(again);
    // The old income items are still held, so a different address means a new instance. The drop
    // therefore also works when called through the service interface.
    EXPECT_NE(items.get(), again.get());
}

}  // namespace
}  // namespace qwt
