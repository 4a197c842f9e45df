#pragma once
// The summary-declaration record editor: one record per income item, month and rate that carries
// the amounts of many payees together, edited through the summary-item manager. It shares the
// mechanics of the per-person editor; its fields are always the same, enabled by item.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "wagetax/views/redit_base.h"
#include "wagetax/views/redit_edit.h"

namespace qwt::kit {
class TqxMosselDateEdit;
}  // namespace qwt::kit

namespace qwt::wagetax::views {

class TFrm_YJYKReportHzEdit : public TReportEditBase {
    Q_OBJECT
public:
    explicit TFrm_YJYKReportHzEdit(QWidget* parent = nullptr);
    ~TFrm_YJYKReportHzEdit() override;

    void Setup(const ComPtr<IQWT_YKYJ_TaxItemManager>& itemManager,
               const ComPtr<IQWT_YKYJ_TaxItemManagerHZXM>& summaryManager, const ComPtr<IQWT_YKYJ_TaxItem>& record,
               std::int32_t mode, const std::string& funcCode, EditorChangedFn onChanged,
               EditorNavigateFn onNavigate);
    bool InitObj() override;
    bool InitForm() override;
    void cbxSDXMChange();

    IQWT_YKYJ_TaxItem* EditedRecord() const { return edit_.get(); }

    kit::TQWTComboBox* cbxSDXM = nullptr;  // children of the form
    kit::TQWTComboBox* cbxSL = nullptr;
    kit::TQWTComboBox* cbxYJCFY = nullptr;
    kit::TqxMosselDateEdit* edtQSRQ = nullptr;
    kit::TqxMosselDateEdit* edtZZRQ = nullptr;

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

private:
    template <class T>
    T* Ctl(const char* name) const {
        return findChild<T*>(QString::fromLatin1(name));
    }
    void BuildForm();
    void InitSDXMMC();
    void InitDataControl();
    void BuildBindings();
    std::string ErrorText() const;
    bool IsCode(std::initializer_list<const char*> builtins) const;

    ComPtr<IQWT_YKYJ_TaxItemManager> items_;
    ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary_;
    std::string funcCode_;
    TReportItemKind kind_ = TReportItemKind::Unknown;
    std::vector<std::string> sdxmCodes_;
    bool recordOk_ = false;
    std::string recordMessage_;
    bool rateExists_ = false;
};

}  // namespace qwt::wagetax::views
