#pragma once
// How the non-resident views reach the core and what they share: the guarded getters of the
// category manager, the two schedule managers and the thirteen item managers (none, with the tag
// and the reason in the error log, when a service cannot be had: callers test before use), the
// host-function call, the texts and colours of fill and declaration states, the money text, and
// the grids' value accessors of income records and of their check results.
#include <QColor>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/intf/nonressched.h"
#include "kernel/rtl/currency.h"
#include "viewfw/familyroutines.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::nonres::views {

// The thirteen income types, in the order of their managers.
enum class FJMItemKind {
    WJRZCGZXJ, WJRYSYJJ, JCLDHTYCXBC, GPQQXQSR, LWBC, GCSD, TXQSYFSD, LGH, QTCCZL, CCZRSD, ORSD, QNJ, SSDYXSYYLJ,
};

ComPtr<IQWT_FJM_CategoryManager> GetFJMCategoryManager();
ComPtr<IQWT_FJM_JMXXManager> GetFJMJMXXManager();
ComPtr<IFJM_GQZRFB_Manager> GetFJMGQZRFBManager();
// The item manager of an income type, as the interface every type answers.
ComPtr<IQWT_FJM_TaxItemManager> GetFJMTaxItemManager(FJMItemKind kind);
// The declaration manager behind the category manager; none when either cannot be had.
ComPtr<IFJMDeclareManager> GetFJMDeclareManager();

using viewfw::family::FormatMoney;
using viewfw::family::GetDeclareKindColor;
using viewfw::family::GetDeclareStateColor;
using viewfw::family::GetDefaultTextColor;
using viewfw::family::GetFillStateText;
using viewfw::family::IsDeclareSuccessText;

// Opens a host function with the view's handle (viewfw/familyroutines.h). Never raises.
inline void CallFunc(const std::string& funcCode, const std::string& params, std::intptr_t handle) {
    viewfw::family::CallFunc("TFrmFJMMgr.CallFunc", funcCode, params, handle);
}

// The list grids' cells of income records: the item manager's text of the property. Writing
// changes nothing: records are edited in the dialogs (it only asks the text, as reading does).
class TQWT_FJM_TaxItemValueObject : public viewfw::family::TItemTextValue<IQWT_FJM_TaxItem, IQWT_FJM_TaxItemManager> {
public:
    explicit TQWT_FJM_TaxItemValueObject(ComPtr<IQWT_FJM_TaxItemManager> manager)
        : TItemTextValue(std::move(manager), &IQWT_FJM_TaxItemManager::GetTextByPropName, "表格行不是非居民所得记录") {}
    void SetValue(grid::RowObject row, const std::string& fieldName, const grid::GridValue& value) override;
};

// A record's check result: "ERRORMSG" its error lines, "SDXM" and "ZZLX" the names of its codes,
// any other field the record's own text. Read-only.
class TTaxItemBaseErrorValueObject : public ComObject<grid::IPropValue> {
public:
    explicit TTaxItemBaseErrorValueObject(ComPtr<IQWT_FJM_TaxItemManager> manager) : manager_(std::move(manager)) {}
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override;
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
    static std::string FormatErrorMsg(IQWT_FJM_TaxItem* item);

private:
    ComPtr<IQWT_FJM_TaxItemManager> manager_;
};

}  // namespace qwt::nonres::views
