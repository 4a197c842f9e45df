#pragma once
// The list views of the non-resident income types, one creator per function code for the view
// entry: each makes its view (owned by nobody, not shown) bound to its type's item manager and
// edit dialog, with the caller's window for the change message (0: none). Each may raise.
#include <QWidget>
#include <cstdint>

#include "nonres/views/fjmlist_base.h"

namespace qwt::nonres::views {

QWidget* CreateFJMListWJRZCGZXJ(std::intptr_t callerHandle);    // 09-02-01-00
QWidget* CreateFJMListWJRYSYJJ(std::intptr_t callerHandle);     // 09-02-02-00
QWidget* CreateFJMListJCLDHTYCXBC(std::intptr_t callerHandle);  // 09-02-03-00
QWidget* CreateFJMListGPQQXQSR(std::intptr_t callerHandle);     // 09-02-04-00
QWidget* CreateFJMListLWBC(std::intptr_t callerHandle);         // 09-02-05-00
QWidget* CreateFJMListGCSD(std::intptr_t callerHandle);         // 09-02-06-00
QWidget* CreateFJMListTXQSYFSD(std::intptr_t callerHandle);     // 09-02-07-00
QWidget* CreateFJMListLGH(std::intptr_t callerHandle);          // 09-02-08-00
QWidget* CreateFJMListQTCCZL(std::intptr_t callerHandle);       // 09-02-09-00
QWidget* CreateFJMListCCZRSD(std::intptr_t callerHandle);       // 09-02-10-00
QWidget* CreateFJMListORSD(std::intptr_t callerHandle);         // 09-02-13-00

// A list view of any type on the base: the type's short name ("QNJ", ...), its manager, the
// caller's window. For the other families' views of this library built on the same base.
TfrmFJMListBase* CreateFJMListOf(const std::string& typeName, ComPtr<IQWT_FJM_TaxItemManager> manager,
                                 std::intptr_t callerHandle);

// The foreign employees' wages: on a month without records, when the staff register has payees in
// the normal state, offers the import wizard.
class TfrmFJMListWJRZCGZXJ : public TfrmFJMListBase {
    Q_OBJECT
public:
    using TfrmFJMListBase::TfrmFJMListBase;
    void AfterLoad(std::string& msg, bool& closeView) override;
};

// Interest, dividends and bonuses: no cell editor on the rows of the expired tax-deferred pension
// sub-item.
class TfrmFJMListLGH : public TfrmFJMListBase {
    Q_OBJECT
public:
    using TfrmFJMListBase::TfrmFJMListBase;
    std::shared_ptr<kit::IVTEditLink> CreateEditor(grid::RowObject row) override;
};

// Property transfer: the cost, fees, deductible tax and other columns are the dialog's alone.
class TfrmFJMListCCZRSD : public TfrmFJMListBase {
    Q_OBJECT
public:
    using TfrmFJMListBase::TfrmFJMListBase;
    grid::TVSTColumn* AddColumn(IColumnInfo* info) override;
};

}  // namespace qwt::nonres::views
