#pragma once
// The author's-remuneration and royalty records: one payment to one payee in one income month,
// the expense deducted by the labour table and the other deductions whose basic deduction counts
// in their total. Author's remuneration also has a part free of tax by default (30 % of the net
// income), which a spreadsheet import fills in. Several payments of one payee, month and item are
// told apart by their detail-row id WYID.
#include <span>
#include <string>

#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

class RecordChecks;

// What both records share; each final class names its own checks in its own order.
class TQWT_YKYJ_LabourFeeItem : public TQWT_YKYJ_TaxItem {
public:
    TQWT_YKYJ_LabourFeeItem();

    Currency GetKCJJCHJ() override;  // BQQTKCHJ, the basic deduction included
    Currency GetQTJE() override;     // BQQTKC.JCFY + BQQTKC.QT
    void GetKey(std::string& out) override;
    std::int32_t Verify(const std::string& rowId) override;
    void Reset() override;
    // Raises std::invalid_argument when a nested value of the source is no amount.
    void CopyFrom(IBusinessObject* source) override;
    void Calc(const std::string& params) override;

protected:
    enum class Check {
        Deductions,   // SRE < BQQTKCHJ
        Expense,      // FY differs from the default expense
        MssdDefault,  // MSSD below the default tax-free part
        MssdNet,      // MSSD above max(0, SRE - FY)
        Nj,
        Syjkbx,
        Syylbx,
        QtNegative,
        QtTooLarge,
        Remark,  // QT without a remark naming it
        Jcfy,
        Yxkcdsf,
        Zycb,
    };
    virtual std::span<const Check> checkOrder() const = 0;
    // What Calc does after the expense.
    virtual void calcMore(const std::string&) {}
    // max(0, round2((SRE - FY) x 30 %)); raises ServiceError when the host's rounding is gone.
    Currency defaultMSSD();

    ComPtr<TQWT_YKYJ_BQQTKC> bqqtkc_;
    Currency fy_;

private:
    void runCheck(Check check, RecordChecks& c);

    QWT_PROPERTIES(TQWT_YKYJ_LabourFeeItem, TQWT_YKYJ_TaxItem,
                   readonlyProp("BQQTKC", &TQWT_YKYJ_LabourFeeItem::bqqtkc_), prop("FY", &TQWT_YKYJ_LabourFeeItem::fy_))
};

class TQWT_YKYJ_TaxItemGCSD : public BusinessObjectOn<TQWT_YKYJ_LabourFeeItem, IQWT_YKYJ_TaxItemGCSD> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemGCSD)
public:
    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_; }
    Currency GetFY() override { return fy_; }
    void SetFY(Currency v) override { fy_ = v; }
    Currency GetDefaultMSSD() override;

protected:
    std::span<const Check> checkOrder() const override;
    // A spreadsheet import raises MSSD to the default tax-free part.
    void calcMore(const std::string& params) override;
};

class TQWT_YKYJ_TaxItemTXQSYFSD : public BusinessObjectOn<TQWT_YKYJ_LabourFeeItem, IQWT_YKYJ_TaxItemTXQSYFSD> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemTXQSYFSD)
public:
    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_; }
    Currency GetFY() override { return fy_; }
    void SetFY(Currency v) override { fy_ = v; }

protected:
    std::span<const Check> checkOrder() const override;
};

}  // namespace qwt::wagetax
