/*
 * Gives the shared cell editor the rules of the non-resident income records. The link's
 * constructor wraps the manager in an FJMRowEdit, whose CopyOfRow makes a separate record,
 * WriteText puts the typed text into it and Check decides whether the edit may stand. DecimalsOf
 * settles number entry by column type and property.
 */
#include "nonres/views/taxeditlink.h"

#include <array>

#include "kernel/getters.h"
#include "kernel/intf/nonresincome.h"
#include "kernel/intf/uiservice.h"
#include "viewfw/viewroutines.h"

namespace qwt::nonres::views {

namespace taxeditlink_detail {  // named: the library's files compile in batches

// Per-share prices are entered to four places.
constexpr std::array<const char*, 7> kPriceProps{"GPQQXQGPMGJG", "GPQQZFMGSQJG", "GPZZXQRGPJG", "GPZZSQRGPJG",
                                                 "XZXGPDJRJG",   "XZXGPJJZJG",   "MGJSJG"};

class FJMRowEdit : public viewfw::TTaxRowEditFamilyOf<IQWT_FJM_TaxItemManager, IQWT_FJM_TaxItem> {
public:
    using TTaxRowEditFamilyOf::TTaxRowEditFamilyOf;
    int DecimalsOf(std::int32_t columnType, const std::string& property) override {
        return TPropertyEditLink_TaxBase::DecimalsOf(columnType, property);
    }
    ComPtr<IInterface> CopyOfRow(IInterface* row) override {
        auto record = queryAs<IQWT_FJM_TaxItem>(row);
        // An empty result means there is nothing to edit: the row is not of this family, there is
        // no manager, or no new item could be made.
        if (!record || !manager_) return {};
        std::string sdxm;
        record->GetSDXM(sdxm);
        ComPtr<IQWT_FJM_TaxItem> edited;
        manager_->NewTaxItem(edited, sdxm);
        if (!edited) return {};
        edited->CopyFrom(record.get());
        return edited;
    }
    void WriteText(IInterface* copy, const std::string& caption, const std::string& property,
                   const std::string& text) override {
        auto edited = queryAs<IQWT_FJM_TaxItem>(copy);
        // Tagged before the text is written, so the tag is already there when the manager handles
        // it; for SRE the value is "SRE|ZYKCJZE".
        edited->SetTagValue("COL_USERCHANGE", property + "|" + "ZYKCJZE");
        manager_->SetTextByCaption(edited.get(), caption, text);
        std::string sdxm;
        edited->GetSDXM(sdxm);
        // Runs after SetTextByCaption so that CalcMSSD sees the new income. Edits of other columns
        // leave MSSD to the manager.
        if (sdxm == "0114" && property == "SRE")
            if (auto pension = edited.as<IQWT_FJM_TaxItemSSDYXSYYLJ>()) edited->SetMSSD(pension->CalcMSSD());
    }
    bool Check(IInterface* copy, const std::string&) override {
        auto edited = queryAs<IQWT_FJM_TaxItem>(copy);
        // The checks of a stored row differ from those of a new one: the manager marks which it is.
        if (manager_->MarkEditedSaveType(edited.get()) != 0) return Failed();
        std::string rowId;
        const std::int32_t verdict = manager_->VerifyObject(edited.get(), rowId);
        // Verdict -1 shows the message and refuses the edit, 1 shows it and lets the edit through,
        // and other values pass silently.
        if (verdict == -1 || verdict == 1) {
            std::string message;
            edited->GetFirstError(message);
            if (auto ui = GetUIService()) ui->ShowInfo(message, 0);
        }
        return verdict != -1;
    }

protected:
    // Returns false so that Check can report the manager's error and refuse the edit in one
    // statement.
    bool Failed() override {
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        viewfw::ShowResultMessage("报表编辑：", error.get(), "关闭");
        return false;
    }
};

}  // namespace taxeditlink_detail

namespace ted = taxeditlink_detail;

// ZZHM and GH are excepted from whole-number entry and fall through to free text: type 1 with "GH"
// gives -1, with another property 0. Type 3 gives 4 for "MGJSJG", which is in the price list, and
// 2 for "SRE", which is not.
int TPropertyEditLink_TaxBase::DecimalsOf(std::int32_t columnType, const std::string& property) {
    if ((columnType == 1 || columnType == 12) && property != "ZZHM" && property != "GH") return 0;
    if (columnType == 3) {
        for (const char* price : ted::kPriceProps)
            if (property == price) return 4;
        return 2;
    }
    return -1;
}

TPropertyEditLink_TaxBase::TPropertyEditLink_TaxBase(ComPtr<IQWT_FJM_TaxItemManager> manager,
                                                     DblClickHandler onDblClick, SavedHandler onSaved)
    : viewfw::TTaxRowEditLink(std::make_shared<ted::FJMRowEdit>(std::move(manager)), std::move(onDblClick),
                              std::move(onSaved)) {}

TPropertyEditLink_TaxBase::~TPropertyEditLink_TaxBase() = default;

}  // namespace qwt::nonres::views
