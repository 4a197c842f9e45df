/*
 * Lets one cell of a classified-income row be edited on a copy of its record instead of on the row
 * itself. CopyOfRow makes the copy, WriteText puts the typed text into it, and Check has the
 * manager mark and verify it and tells the user why an edit is refused. The link class at the end
 * only hands these steps, with the manager they share, to the shared cell editor.
 */
#include "classinc/views/flsdeditlink.h"

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"

namespace qwt::classinc::views {

namespace flsdeditlink {  // named: the library's files compile in batches

class FLSDRowEdit : public viewfw::TTaxRowEditFamilyOf<IQWT_FLSD_TaxItemManager, IQWT_FLSD_TaxItem> {
public:
    using TTaxRowEditFamilyOf::TTaxRowEditFamilyOf;
    // ZZHM and GH are kept out of the zero-decimals rule: a type 1 column gives 0, but a type 1
    // column of GH falls through to -1.
    int DecimalsOf(std::int32_t columnType, const std::string& property) override {
        if ((columnType == 1 || columnType == 12) && property != "ZZHM" && property != "GH") return 0;
        return columnType == 3 ? 2 : -1;
    }
    ComPtr<IInterface> CopyOfRow(IInterface* row) override {
        auto record = queryAs<IQWT_FLSD_TaxItem>(row);
        if (!record || !manager_) return {};
        // Goes in holding the row's own record and must come back holding another. If the same
        // object were accepted, the edit would land in the row itself before the check.
        ComPtr<IQWT_FLSD_TaxItem> edited = record;
        // A new record of the row's item, which then takes everything of the row.
        if (manager_->NewTaxItem(edited) != 0 || !edited || edited.get() == record.get()) return {};
        edited->CopyFrom(record.get());
        return edited;
    }
    void WriteText(IInterface* copy, const std::string& caption, const std::string& property,
                   const std::string& text) override {
        auto edited = queryAs<IQWT_FLSD_TaxItem>(copy);
        // Tagged before the value is written; an edit of the property SL leaves "SL|ZYKCJZE" here.
        edited->SetTagValue("COL_USERCHANGE", property + "|" + "ZYKCJZE");
        manager_->SetDisplayValueByCaption(edited.get(), caption, text);
    }
    bool Check(IInterface* copy, const std::string& caption) override {
        auto edited = queryAs<IQWT_FLSD_TaxItem>(copy);
        // The checks of a stored row differ from those of a new one: the manager marks which it is.
        if (manager_->MarkEditedSaveType(edited.get()) != 0) return Failed();
        std::string prop, params;
        edited->GetTagValue("SAVETYPE", params);
        params = "SAVETYPE=" + params + ";";
        // Only -1 leads on to the error entries. A save type of X reaches this call as
        // "SAVETYPE=X;".
        if (manager_->VerifyObject(edited.get(), prop, params) != -1) return true;
        std::string text;
        edited->GetErrorMsg(text);
        return ShowEditErrors(caption, text);
    }

    // The check's entries that are not hints, one line each "【caption】编辑错误:message", in one
    // box; true when there were none (hints alone let the save go on).
    static bool ShowEditErrors(const std::string& caption, const std::string& text) {
        std::string lines;
        bool tooDeep = false;
        nlohmann::json entries = ParseBoundedJson<nlohmann::json>(text, &tooDeep);
        if (entries.is_array()) {
            for (const auto& entry : entries) {
                if (!entry.is_object() || entry.value("Type", std::string()) == "Hint") continue;
                if (!lines.empty()) lines += "\n";
                lines += Format("【%s】编辑错误:%s", caption, entry.value("ErrorMsg", std::string()));
            }
            // There were entries but none made a line, so the edit passes. An empty array, or text
            // that is no array, goes on to the general message and is refused.
            if (lines.empty() && !entries.empty()) return true;
        }
        if (lines.empty()) lines = Format("【%s】编辑错误:%s", caption, std::string("错误信息不明确，请确认！"));
        if (auto ui = GetUIService()) ui->ShowInfo(lines, 0);
        return false;
    }

protected:
    // The result is false whether or not a reason was found, so Check can return it directly.
    bool Failed() override {
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        std::string message;
        if (error) error->GetErrorMsg(message);
        if (auto ui = GetUIService()) ui->ShowInfo("报表编辑：" + message, 0);
        return false;
    }
};

}  // namespace flsdeditlink

TPropertyEditLink_FLSDTaxBase::TPropertyEditLink_FLSDTaxBase(ComPtr<IQWT_FLSD_TaxItemManager> manager,
                                                             DblClickHandler onDblClick, SavedHandler onSaved)
    : viewfw::TTaxRowEditLink(std::make_shared<flsdeditlink::FLSDRowEdit>(std::move(manager)),
                              std::move(onDblClick), std::move(onSaved)) {}

TPropertyEditLink_FLSDTaxBase::~TPropertyEditLink_FLSDTaxBase() = default;

}  // namespace qwt::classinc::views
