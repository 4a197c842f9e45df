// The exemption manager's unit: while it is started the category manager hands out one manager
// and the factory knows its class under the interface's GUID text; after it ends neither does.
#include <gtest/gtest.h>

#include "kernel/intf/schedjm.h"
#include "kernel/plugin.h"
#include "testing/support/env.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax::test {
namespace jm_unit_tests {

ServiceUnit g_jmUnit;
void keepUnit(const ServiceUnit& unit) { g_jmUnit = unit; }

bool classRegistered() {
    ComPtr<INamedClassList> classes = GetServiceClassList();
    return classes && classes->IndexOf(IQWT_YKYJ_JMXXManager::IID.toString()) >= 0;
}

TEST(JMUnit, StartsAndEndsTheManagerWithTheCategoryManagerAndTheFactory) {
    QWT_REQUIRE_TESTENV();
    AddJMXXUnits(&keepUnit);
    ASSERT_TRUE(g_jmUnit.init && g_jmUnit.final);
    ReleaseCategoryManagers();
    g_jmUnit.init();
    ComPtr<IQWT_YKYJ_JMXXManager> first, second;
    makeCom<TQWT_YKYJ_CategoryManager>()->GetJMXXManager(first);
    makeCom<TQWT_YKYJ_CategoryManager>()->GetJMXXManager(second);
    EXPECT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(classRegistered());

    g_jmUnit.final();
    ReleaseCategoryManagers();
    EXPECT_FALSE(classRegistered());
    ComPtr<IQWT_YKYJ_JMXXManager> none;
    makeCom<TQWT_YKYJ_CategoryManager>()->GetJMXXManager(none);
    EXPECT_FALSE(none);
}

}  // namespace jm_unit_tests
}  // namespace qwt::wagetax::test
