#pragma once
// The root category manager of comprehensive income: creates each manager on first request,
// keeps it for the life of the library (every instance hands out the same one) and empties the
// item managers' memory when the income month or the company changes.
#include <functional>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

// The managers the category manager keeps, one variable each.
enum class YkyjManagerKind : int {
    GZXJ, LWBC, GCSD, TXQSYFSD, JMXX, SYJKBX, SYYLBX, ZBXZDDK, ZBXSYJKBX, ZBXSYYLBX, Declare, Query,
    QNJ, NJLQ, TQTX, JCLDHTYCXBC, GQJL, AccumulateLWBC, HZXM, YQFZRSR, DWDJXZGSF, NTBC, Export, SSDYXSYYLJ,
};
inline constexpr int kYkyjManagerKindCount = 24;

// Creation seam: the unit of each manager sets the constructor of its kind when it registers (the
// tests set doubles). A kind without one yields none from its getter, and ReSet passes over it,
// since a manager that does not exist holds nothing to empty; a constructor that throws fails the
// getter (logged, none handed out) and ReSet (-1), and the next request tries again.
using ManagerConstructor = std::function<ComPtr<IInterface>()>;
void SetManagerConstructor(YkyjManagerKind kind, ManagerConstructor create);
// Releases every kept manager and forgets the previous-tax manager's cache: at unload, and
// between tests.
void ReleaseCategoryManagers();

class TQWT_YKYJ_CategoryManager : public BusinessObject<IQWT_YKYJ_CategoryManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_CategoryManager)
public:
    void GetGZXJManager(ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>& out) override;
    void GetLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBC>& out) override;
    void GetGCSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerGCSD>& out) override;
    void GetTXQSYFSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerTXQSYFSD>& out) override;
    void GetJMXXManager(ComPtr<IQWT_YKYJ_JMXXManager>& out) override;
    void GetSYJKBXManager(ComPtr<IQWT_YKYJ_SYJKBXManager>& out) override;
    void GetSYYLBXManager(ComPtr<IQWT_YKYJ_SYYLBXManager>& out) override;
    void GetZBXZDDKManager(ComPtr<IQWT_YKYJ_ZBXZDDKManager>& out) override;
    void GetZBXSYJKBXManager(ComPtr<IQWT_YKYJ_ZBXSYJKBXManager>& out) override;
    void GetZBXSYYLBXManager(ComPtr<IQWT_YKYJ_ZBXSYYLBXManager>& out) override;
    void GetDeclareManager(ComPtr<IYKYJDeclareManager>& out) override;
    void GetQueryManager(ComPtr<IQWT_YKYJ_QueryManager>& out) override;
    std::int32_t ReSet() override;
    void GetQNJManager(ComPtr<IQWT_YKYJ_TaxItemManagerQNJ>& out) override;
    void GetNJLQManager(ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ>& out) override;
    void GetTQTXManager(ComPtr<IQWT_YKYJ_TaxItemManagerTQTX>& out) override;
    void GetJCLDHTYCXBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>& out) override;
    void GetGQJLManager(ComPtr<IQWT_YKYJ_TaxItemManagerGQJL>& out) override;
    void GetAccumulateLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>& out) override;
    void GetHZXMManager(ComPtr<IQWT_YKYJ_TaxItemManagerHZXM>& out) override;
    void GetYQFZRSRManager(ComPtr<IQWT_YKYJ_TaxItemManagerYQFZRSR>& out) override;
    void GetDWDJXZGSFManager(ComPtr<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>& out) override;
    void GetNTBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerNTBC>& out) override;
    void GetExportManager(ComPtr<IQWT_ExportMgr>& out) override;
    void GetSSDYXSYYLJManager(ComPtr<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>& out) override;
};

// The library's declaration manager and tax-deferred pension schedule, the ones every category
// manager hands out, for this library's own code: no category manager is made to reach them (a
// record asks for the declaration month as it is made). None, the failure logged, as the getters.
ComPtr<IYKYJDeclareManager> LibraryDeclareManager();
ComPtr<IQWT_YKYJ_SYYLBXManager> LibrarySYYLBXManager();

// The category manager comes through the kernel's GetYKYJCategoryManager (kernel/getters.h).
// The library's cached getter of the previous-tax manager: none, with the failure logged, when
// it cannot be had.
ComPtr<IYKYJPreviousTaxManager> GetPreviousTaxManager();

}  // namespace qwt::wagetax
