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

// Opens the host function funcCode (completed by the menu service) with a copy of params that
// carries "Handle" = handle; when the host refuses, its "ExecuteMsg" is shown. Never raises.
void CallFunc(const std::string& funcCode, const std::string& params, std::intptr_t handle);

// "未填写" (1), "已填写" (2), "填写不完整" (3), empty for anything else.
std::string GetFillStateText(int state);
bool IsDeclareSuccessText(const std::string& text);  // begins with "申报成功"
QColor GetDeclareKindColor(const std::string& text);
QColor GetDeclareStateColor(const std::string& text);
QColor GetDefaultTextColor(const std::string& text);
// An amount with thousands separators and two decimals, no currency sign.
std::string FormatMoney(Currency value);

// The list grids' cells of income records: the item manager's text of the property. Writing
// changes nothing: records are edited in the dialogs.
class TQWT_FJM_TaxItemValueObject : public ComObject<grid::IPropValue> {
public:
    explicit TQWT_FJM_TaxItemValueObject(ComPtr<IQWT_FJM_TaxItemManager> manager) : manager_(std::move(manager)) {}
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override;
    void SetValue(grid::RowObject row, const std::string& fieldName, const grid::GridValue& value) override;

private:
    ComPtr<IQWT_FJM_TaxItemManager> manager_;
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
