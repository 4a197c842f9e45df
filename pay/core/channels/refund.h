#pragma once
// The handling-fee refund: the previous year's settlement forms and check lists (NM011), the
// settlement form, summary, totals and fee built from the agent's selection, the bank choice
// through three dependent lists, the confirmation (NM012) and its cancellation (NM013) per form,
// and the two workbooks. All of it is workflow state in memory; nothing is stored.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/payrefund.h"

namespace qwt::pay {

using rjson = nlohmann::ordered_json;

// What the selection makes of itself (GetJBDResult), apart from the manager.
struct SettlementResult {
    rjson jbdRows = rjson::array();  // one per source voucher type
    rjson hzRows = rjson::array();   // one per collection sub-item
    Currency selectionTotal;         // the valid rows' "sjtje"
    double voucherCount = 0;         // sum of "bqtysl" - "bqzfsl"
    Currency fee;                    // round2(max(total × 0.02, 0))
    std::string missingNames;        // empty when every row was whole
};
// The fee on a refund total: 2 %, never below 0, to the cent.
Currency RefundFee(Currency total);
// year: the collection year written before "年" in the summary rows.
SettlementResult BuildSettlement(const rjson& selected, const std::string& year);
// The authority a confirmation names: the form's, or with rows of several authorities the one
// of the row with the latest "skssqz".
std::string ConfirmAuthority(const rjson& selected, const std::string& formAuthority);
// The distinct "hideDzsphm" of the selection, in selection order.
std::vector<std::string> SelectedNumbers(const rjson& selected);
// The totals rows of the two workbooks for n data rows.
inline int ApplicationTotalsRow(int n) { return n + 5 > 14 ? n + 5 : 14; }
inline int SettlementTotalsRow(int n) { return n + 7 > 16 ? n + 7 : 16; }

// The export descriptor's mode chooses the workbook: non-zero the application form, zero the
// settlement form with its check list.
class THdTfSxfManager : public BusinessObject<IHdTfSxfManager> {
    QWT_CLASS_NAME(THdTfSxfManager)

public:
    THdTfSxfManager();

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t DownLoad(const std::string& unused, IProgressView* progress) override;
    std::int32_t Confirm(const std::string& unused, IProgressView* progress) override;
    std::int32_t ExportExcel(IExportInfo* info, IProgressView* progress) override;
    TDateTime GetJBRQQ() override { return jbrqq_; }
    TDateTime GetJBRQZ() override { return jbrqz_; }
    Currency GetSJTJE() override { return sjtje_; }
    double GetPZSL() override { return pzsl_; }
    Currency GetSJTJEHJ() override { return sjtjehj_; }
    bool GetQRBZ() override { return qrbz_; }
    void GetJBDData(std::string& out) override { out = jsonText(jbdRows_); }
    void GetFHHDList(std::string& out) override { out = fhhd_.dump(); }
    void GetHZQCData(std::string& out) override { out = jsonText(hzRows_); }
    void GetYHMCList(std::string& out) override { out = linesOf(bankNames_); }
    void GetYHDMList(std::string& out) override { out = linesOf(bankCodes_); }
    void GetYHZHList(std::string& out) override { out = linesOf(accounts_); }
    void GetYHDM(std::string& out) override { out = yhdm_; }
    void SetYHDM(const std::string& value) override;
    void GetYHZH(std::string& out) override { out = yhzh_; }
    void SetYHZH(const std::string& value) override;
    void GetYHZHMC(std::string& out) override { out = yhzhmc_; }
    void SetYHZHMC(const std::string& value) override { yhzhmc_ = value; }
    Currency GetSXFJE() override { return fee_; }
    std::int32_t GetItemCount(std::int32_t index) override;
    std::int32_t GetJBDResult(IProgressView* progress) override;
    std::int32_t Cancel(const std::string& unused, IProgressView* progress) override;
    void GetSelectedRows(std::string& out) override { out = jsonText(selected_); }
    void SetSelectedRows(const std::string& rows) override;
    void GetExtraRows(ComPtr<IInterface>& out) override { out = nullptr; }
    void GetKHYHWD(std::string& out) override { out = khyhwd_; }
    void SetKHYHWD(const std::string& value) override;
    void GetJBDBH(std::string& out) override { out = jbdbh_; }
    void SetJBDBH(const std::string& value) override;
    void GetSQZTDM(std::string& out) override { out = sqztdm_; }
    void GetYhzhxxList(std::string& out) override { out = jsonText(accountsJson_); }
    void GetJBDBHList(std::string& out) override { out = linesOf(formNumbers_); }
    void GetCurJBDBH(std::string& out) override { out = curJbdbh_; }
    void Reset() override;
    void GetKHYHWDList(std::string& out) override { out = linesOf(branchCodes_); }
    void GetKHYHWDMCList(std::string& out) override { out = linesOf(branchNames_); }
    void GetYHZHMCList(std::string& out) override { out = linesOf(accountNames_); }
    void GetYHXXTree(std::string& out) override { out = tree_.dump(); }

private:
    static std::string jsonText(const rjson& v) { return v.is_null() ? std::string("null") : v.dump(); }
    static std::string linesOf(const std::vector<std::string>& list);
    int analyse();
    int analyseForms();
    int analyseBanks();
    std::int32_t runForms(bool confirm, IProgressView* progress);
    std::string confirmForm(const rjson& form);
    std::string cancelForm(const rjson& form);
    std::int32_t exportApplication(const std::string& fileName);
    std::int32_t exportSettlement(const std::string& fileName);

    ComPtr<IErrorInfo> error_;
    rjson data_;                  // the downloaded "data"; null before a download
    TDateTime jbrqq_ = MinDateTime, jbrqz_ = MinDateTime;
    Currency sjtje_, sjtjehj_, fee_;
    double pzsl_ = 0;
    bool qrbz_ = false;
    std::string curJbdbh_ = "— —", jbdbh_, sqztdm_;
    rjson fhhd_ = rjson::array();  // check-list rows of the form in effect
    rjson selected_;               // null until the view sets a selection
    rjson jbdRows_, hzRows_, accountsJson_;
    std::vector<std::string> formNumbers_;
    std::string yhdm_, yhzh_, khyhwd_, yhzhmc_;
    std::vector<std::string> bankCodes_, bankNames_, accounts_, branchCodes_, branchNames_, accountNames_;
    rjson tree_ = rjson::object();
};

}  // namespace qwt::pay
