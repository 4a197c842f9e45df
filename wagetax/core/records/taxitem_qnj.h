#pragma once
// The annual one-off bonus record: the income-item record with the month's wage figures and the
// other deductions a bonus may carry. A payee has one bonus a year; a new record is refused when
// another month of the same year already holds one. The tax of the bonus is the calculation
// engine's: Calc derives nothing.
#include <string>

#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

// Where the bonus manager's answers stand in when the category manager hands out no manager.
inline constexpr const char* kQnjTableName = "QWT_YKYJ_QNJMXB";
inline constexpr const char* kQnjCaption = "全年一次性奖金收入";

class TQWT_YKYJ_TaxItemQNJ : public BusinessObjectOn<TQWT_YKYJ_TaxItem, IQWT_YKYJ_TaxItemQNJ> {
public:
    TQWT_YKYJ_TaxItemQNJ();

    // IQWT_YKYJ_TaxItem
    Currency GetKCJJCHJ() override;  // BQQTKCHJ, never JCFY
    Currency GetQTJE() override;     // JCFY + QT
    std::int32_t Verify(const std::string& rowId) override;
    void Reset() override;
    void CopyFrom(IBusinessObject* source) override;
    void Calc(const std::string& params) override;

    // IQWT_YKYJ_TaxItemQNJ
    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_; }
    Currency GetDYGZ() override { return dygz_; }
    Currency GetDYGZJCFY() override { return dygzjcfy_; }
    Currency GetYGZXJSDYJCFYECE() override { return ygzxjsdyjcfyece_; }
    void SetDYGZ(Currency v) override { dygz_ = v; }
    void SetDYGZJCFY(Currency v) override { dygzjcfy_ = v; }
    void SetYGZXJSDYJCFYECE(Currency v) override { ygzxjsdyjcfyece_ = v; }
    std::int32_t CheckGzxjExist(std::string& message) override;
    std::int32_t CheckQnjExist(std::string& message) override;

private:
    ComPtr<TQWT_YKYJ_BQQTKC> bqqtkc_;
    Currency dygz_, dygzjcfy_, ygzxjsdyjcfyece_;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemQNJ, TQWT_YKYJ_TaxItem, readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemQNJ::bqqtkc_),
                   prop("DYGZ", &TQWT_YKYJ_TaxItemQNJ::dygz_), prop("DYGZJCFY", &TQWT_YKYJ_TaxItemQNJ::dygzjcfy_),
                   prop("YGZXJSDYJCFYECE", &TQWT_YKYJ_TaxItemQNJ::ygzxjsdyjcfyece_))
};

}  // namespace qwt::wagetax
