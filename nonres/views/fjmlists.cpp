/*
 * Builds the list views of the non-resident income types and holds the behaviour in which three of
 * them differ from the base. Each creator fetches the manager of its type and passes it to one
 * template, which fills the view's fields, sets the view up and returns it unparented, so the
 * caller has to take ownership. The wages view hooks in after loading to offer an import on an
 * empty month, the LGH view refuses cell editors on certain rows, and the CCZRSD view flags four
 * columns as they are added. A missing manager raises before a view exists.
 */
#include "nonres/views/fjmlists.h"

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/views/nraccess.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace fjmlists {

// The opener's part of every type: the view bound to its manager and set up.
template <class View>
View* MakeList(const char* type, ComPtr<IQWT_FJM_TaxItemManager> manager, std::intptr_t callerHandle,
               bool spacedCaption = false) {
    if (!manager) throw std::runtime_error(std::string("创建[") + type + "]所得管理接口失败！");
    auto* view = new View(nullptr);
    view->setObjectName(QString::fromLatin1("frmFJMList") + QString::fromLatin1(type));
    view->TypeName = type;
    // The manager is moved into the view, so from here on it is reached through view->Manager.
    // Type, manager and item code are all filled before InitView, so that the set-up can rely on
    // them.
    view->Manager = std::move(manager);
    view->Manager->GetSDXM(view->ItemCode);
    view->InitView();
    view->CallerHandle = static_cast<win::WinHandle>(callerHandle);
    // Two spaces are added to the text of the label only; Caption(), which other commands use for
    // titles, is not changed.
    if (spacedCaption) view->lblBBInfo->setText(QString::fromStdString(view->Caption() + "  "));
    return view;
}

}  // namespace fjmlists

using namespace fjmlists;

// One name serves as function suffix, type text and enum member, so the three cannot drift apart:
// LWBC gives CreateFJMListLWBC, "LWBC" and FJMItemKind::LWBC. A new type needs that enum member
// and a declaration in the header.
#define QWT_FJM_LIST_CREATOR(NAME, VIEW, SPACED)                                                 \
    QWidget* CreateFJMList##NAME(std::intptr_t callerHandle) {                                   \
        return MakeList<VIEW>(#NAME, GetFJMTaxItemManager(FJMItemKind::NAME), callerHandle, SPACED); \
    }
// Types without behaviour of their own use TfrmFJMListBase directly; the last argument asks for
// the spaced label.
QWT_FJM_LIST_CREATOR(WJRZCGZXJ, TfrmFJMListWJRZCGZXJ, false)
QWT_FJM_LIST_CREATOR(WJRYSYJJ, TfrmFJMListBase, false)
QWT_FJM_LIST_CREATOR(JCLDHTYCXBC, TfrmFJMListBase, false)
QWT_FJM_LIST_CREATOR(GPQQXQSR, TfrmFJMListBase, false)
QWT_FJM_LIST_CREATOR(LWBC, TfrmFJMListBase, true)
QWT_FJM_LIST_CREATOR(GCSD, TfrmFJMListBase, false)
QWT_FJM_LIST_CREATOR(TXQSYFSD, TfrmFJMListBase, false)
QWT_FJM_LIST_CREATOR(LGH, TfrmFJMListLGH, false)
QWT_FJM_LIST_CREATOR(QTCCZL, TfrmFJMListBase, false)
QWT_FJM_LIST_CREATOR(CCZRSD, TfrmFJMListCCZRSD, true)
QWT_FJM_LIST_CREATOR(ORSD, TfrmFJMListBase, false)
#undef QWT_FJM_LIST_CREATOR

TfrmFJMListBase* CreateFJMListOf(const std::string& typeName, ComPtr<IQWT_FJM_TaxItemManager> manager,
                                 std::intptr_t callerHandle) {
    // The view copies the type name into its own strings, so the pointer from c_str() is needed
    // only during this call.
    return MakeList<TfrmFJMListBase>(typeName.c_str(), std::move(manager), callerHandle);
}

// ---- per-type differences -----------------------------------------------------------------------

void TfrmFJMListWJRZCGZXJ::AfterLoad(std::string& msg, bool& closeView) {
    TraceScope trace("TfrmFJMListWJRZCGZXJ.LoadDataAfterProcess");
    // Both outputs are set at once, so the load goes on without a message and the view stays open
    // whatever happens below.
    msg.clear();
    closeView = false;
    try {
        ComPtr<IQWT_FJM_TaxItems> all;
        Manager->GetAllTaxItems(all);
        if (!all || all->GetCount() == 0) {
            // Only the presence of a normal payee matters, so the loop ends at the first one and
            // the count does not pass 1. Without a staff register it stays 0 and no import is
            // offered.
            int normal = 0;
            if (auto staff = TryGetTaxNsrManager()) {
                staff->Init("", 0);
                ComPtr<INsrItems> payees;
                staff->GetNsrItems(payees);
                for (int i = 0; payees && i < payees->GetCount() && normal == 0; ++i) {
                    ComPtr<INsrItem> payee;
                    payees->GetNsrItem(i, payee);
                    if (payee && IsNormalPayee(payee.get())) ++normal;
                }
            }
            if (normal > 0) {
                std::string name;
                if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get0102MC(name);
                if (GetUIService()->Confirm(Format("您本月[%s]还没有生成过%s明细数据。\r\n需要使用自动导入%s数据向导吗？",
                                                   MonthText(), name, name),
                                            0))
                    DoImport();
            }
        }
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmFJMListWJRZCGZXJ.LoadDataAfterProcess]") + e.what());
    }
    // Stands after the try block so that the grid is shown also when the offer is declined or the
    // check raises.
    ShowVstData(true, false);
}

// Returning an empty link means no editor for the cell. Rows with another sub-item, and rows that
// are no record, go on to the base class.
std::shared_ptr<kit::IVTEditLink> TfrmFJMListLGH::CreateEditor(grid::RowObject row) {
    try {
        auto record = row ? queryAs<IQWT_FJM_TaxItem>(row) : ComPtr<IQWT_FJM_TaxItem>();
        std::string expired, sdxm;
        if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get0708DM(expired);
        if (record) record->GetSDXM(sdxm);
        // The test for an empty code is needed: without the dictionary expired is empty, and a
        // record without a sub-item would otherwise match it and lose its editor.
        if (!expired.empty() && sdxm == expired) return {};
    } catch (const std::exception& e) {
        // No editor for the cell: it stays as shown, the log keeps why, and saving the row reports
        // what is wrong with it.
        LogError(std::string("[TfrmFJMListLGH.DoVSTCreateEditor]") + e.what());
        return {};
    }
    return TfrmFJMListBase::CreateEditor(row);
}

// The base makes the column and may return null, hence the test. Columns are matched by property
// name, so a changed caption does not matter.
grid::TVSTColumn* TfrmFJMListCCZRSD::AddColumn(IColumnInfo* info) {
    grid::TVSTColumn* column = TfrmFJMListBase::AddColumn(info);
    if (column && (column->PropName == "CCYZ" || column->PropName == "YXKCSF" || column->PropName == "TZDK" ||
                   column->PropName == "QT"))
        column->Configured = true;
    return column;
}

}  // namespace qwt::nonres::views
