#pragma once
// The per-person record editor: one payee's record of one comprehensive-income item of the month,
// added, modified or only viewed. One form serves every per-person item; the item decides which
// sections show, which property each field edits and the item's own rules (redit_items.cpp).
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/rtl/currency.h"
#include "wagetax/views/redit_base.h"

class QLabel;

namespace qwt::kit {
class TIntelligentSearch;
class TqxMosselDateEdit;
}  // namespace qwt::kit

namespace qwt::wagetax::views {

// The per-person items, told apart by the manager's interfaces (and, for labour remuneration,
// by the view's function code).
enum class TReportItemKind {
    Wage,
    LaborGeneral,
    LaborAccumulate,
    Author,      // author's remuneration
    Royalty,
    AnnualBonus,
    Annuity,
    EarlyRetire,
    Equity,
    Termination,
    DeferredPay,
    LowPriceHouse,
    InternalRetire,
    DeferredPension,
    Unknown
};

// The income-item dictionary's code of a built-in item code ("0500" may read "0501").
std::string ReportItemCode(const std::string& builtin);
// The income-item dictionary's name of a code; empty for an unknown code.
std::string ReportItemName(const std::string& code);

TReportItemKind ReportItemKindOf(IQWT_YKYJ_TaxItemManager* manager, const std::string& funcCode);

class TFrm_YJYKReportEdit : public TReportEditBase {
    Q_OBJECT
public:
    explicit TFrm_YJYKReportEdit(QWidget* parent = nullptr);
    ~TFrm_YJYKReportEdit() override;

    void Setup(const ComPtr<IQWT_YKYJ_TaxItemManager>& manager, const ComPtr<IQWT_YKYJ_TaxItem>& record,
               std::int32_t mode, const std::string& funcCode, EditorChangedFn onChanged,
               EditorNavigateFn onNavigate);
    bool InitObj() override;
    bool InitForm() override;

    // Handlers of the form.
    void OnNsrCompleteSelect(const QVariant& data);
    void cbxSDXMChange();
    void edtTQTX_YearNumExit();
    void edtTQTX_QTExit();
    void Label13Click();  // the formula wizard of either formula combo
    void btnLLMX_Click();

    IQWT_YKYJ_TaxItem* EditedRecord() const { return edit_.get(); }
    TReportItemKind Kind() const { return kind_; }
    const std::vector<std::string>& SDXMCodes() const { return sdxmCodes_; }

    kit::TIntelligentSearch* edtGH = nullptr;  // children of the form
    kit::TIntelligentSearch* edtXM = nullptr;
    kit::TIntelligentSearch* edtZZHM = nullptr;
    kit::TQWTEdit* edtZZLX = nullptr;
    kit::TqxMosselDateEdit* edtQSRQ = nullptr;
    kit::TqxMosselDateEdit* edtZZRQ = nullptr;
    kit::TQWTComboBox* cbxSDXM = nullptr;
    QLabel* lblHint = nullptr;
    QLabel* lblTips = nullptr;
    QLabel* lblTipsJCHT = nullptr;
    QWidget* pnlClientPanel = nullptr;

protected:
    bool CheckData() override;
    bool StoreRecord() override;
    void SetViewToData() override;
    void SetDataToView(QWidget* sender) override;
    void StepTo(const EditorNavigation& next, bool forward) override;
    bool CreateEditTaxItem(const std::string& code) override;
    std::string RecordText(const std::string& prop) override;
    void SetRecordText(const std::string& prop, const std::string& text) override;
    void ShowBoundCombo(kit::TQWTComboBox* combo, const std::string& prop) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    template <class T>
    T* Ctl(const char* name) const {
        return findChild<T*>(QString::fromLatin1(name));
    }
    void BuildForm();
    void BuildItemSections();
    // BuildItemSections' steps, one income item's panels each, then their wiring.
    void BuildWageSection(QWidget* client);
    void BuildLabourSection(QWidget* client);
    void BuildRoyaltySection(QWidget* client);
    void BuildAnnuitySection(QWidget* client);
    void BuildEarlyRetirementSection(QWidget* client);
    void BuildEquitySection(QWidget* client);
    void BuildInternalRetirementSection(QWidget* client);
    void WireItemSections();
    std::string NewRecordCode() const;
    void FillPayeeBoxes();
    void LayoutForItem();
    void BuildBindings();
    void FillSDXMCombo();
    void FillFormulaCombo(kit::TQWTComboBox* combo);
    void ShowRegionalTips();
    void ApplyDeductionRule();
    void ApplyLaborCodeRule();
    void UpdateCodeFromCombo();
    void ApplyFormulaState(kit::TQWTComboBox* combo, kit::TQWTEdit* income, QWidget* detail, QWidget* help);
    void LoadHistory();
    std::string CurrentMonth() const;
    void IncomeEntered();
    void IncomeLeft();
    void TaxFreeLeft(QWidget* left);
    void SplitYearsDeduction(bool showJCFY);
    std::string ErrorText() const;

    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
    std::string funcCode_;
    TReportItemKind kind_ = TReportItemKind::Unknown;
    ComPtr<INsrItem> payee_;
    std::vector<ComPtr<INsrItem>> candidates_;  // the payees the search boxes offer
    std::vector<std::string> sdxmCodes_;        // the codes of cbxSDXM's items
    bool recordExists_ = false;
    bool historyLoaded_ = true;
    std::string historyError_;
    bool codeFromCombo_ = false;
    bool laborCodeRule_ = false;
    Currency sreOnEnter_;
};

// The dictionary's texts of the nine applicable formulas, after the please-choose item.
const std::vector<QString>& ReportFormulaItems();

}  // namespace qwt::wagetax::views
