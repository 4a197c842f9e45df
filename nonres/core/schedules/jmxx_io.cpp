// The exemption schedule's workbooks: the import template with its code sheet, the import of a
// filled copy, the list export in the template's layout and the printable report form.
#include <exception>
#include <string>
#include <utility>

#include "kernel/bo/relief/jm_import.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schedules/jmxx_support.h"

namespace qwt::nonres {

namespace {

constexpr const char* kRule = "===================================================\r\n";

// The shared import over this manager's records, held lists, month and texts.
class ImportHost final : public JMImportHost {
public:
    ImportHost(TQWT_FJM_JMXXManager& manager, std::string month) : manager_(manager), month_(std::move(month)) {}
    std::string Tag(const char* operation) override { return JMXXOperation(operation); }
    ComPtr<IQWT_YKYJ_JMItem> NewLine() override { return NewFJMJMItem(); }
    ComPtr<IQWT_YKYJ_JMItems> NewLines() override { return NewFJMJMItems(); }
    ComPtr<IQWT_YKYJ_JMSummary> NewSummary() override { return NewFJMJMSummary(); }
    IQWT_YKYJ_JMSummarys* Held(std::int32_t jmfs) override {
        ComPtr<IQWT_FJM_JMSummarys> list;
        if (jmfs == 1) manager_.GetMSSummarys(list);
        else manager_.GetJSSummarys(list);
        return list.get();  // held by the manager for its life
    }
    std::int32_t CheckCeiling(IQWT_YKYJ_JMSummary* summary) override { return manager_.CheckCJLSGLJMSE(summary); }
    ComPtr<INsrItems> Payees() override { return JMXXPayees(); }
    std::string LineMonth() override { return month_; }
    std::string IncomeItemCode(ISDXMCodeDict* items, const std::string& text) override {
        // The sheet's short name of the normal wage stands for the item's full name.
        const std::string name = text == "正常工资薪金" ? "无住所个人正常工资薪金" : text;
        std::string code;
        items->GetCodeByName(name, code);
        return code;
    }
    std::string NoAmountMessage(const std::string& xm, const std::string& typeName, const std::string& zzhm,
                                const std::string& sdxm) override {
        std::string itemName;
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, itemName);
        return Format("姓名【%s】证件类型【%s】证件号码【%s】对应的纳税人所得项目【%s】未填写减免税额或免税收入，"
                      "无需填写减免税事项报告表。",
                      xm, typeName, zzhm, itemName);
    }
    std::string Report(int read, int accepted, const std::string& errors) override {
        std::string text = kRule;
        text += Format("共读取[%d]条信息，其中可以导入的正确信息[%d]条。\r\n", read, accepted);
        text += kRule;
        text += "\r\n";
        if (!errors.empty()) text += "错误信息如下：" + errors;
        return text;
    }

private:
    TQWT_FJM_JMXXManager& manager_;
    std::string month_;
};

}  // namespace

std::int32_t TQWT_FJM_JMXXManager::ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_FJM_JMSummarys>& list,
                                                    IProgressView* progress) {
    TraceScope trace(JMXXOperation("ImportJMFromFile"));
    try {
        error_->Reset();
        if (!list) list = NewFJMJMSummarys();
        // The lines are compared with the month's summaries: load them when none are held.
        if (jsList_->GetCount() == 0 && msList_->GetCount() == 0 && InitDeclareMonth() != 0) return -1;
        ImportHost host(*this, DeclareMonth());
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return JMImportFromFile(host, error_.get(), fileName, list.get(), view.get());
    } catch (const std::exception& e) {
        return Caught("ImportJMFromFile", e.what());
    }
}

std::int32_t TQWT_FJM_JMXXManager::ExportTemplate(const std::string&, IProgressView*) {
    error_->SetError(1, "减免事项附表模板下载暂不可用。");
    return -1;
}

std::int32_t TQWT_FJM_JMXXManager::ExportObjects(IQWT_FJM_JMSummarys*, IQWT_FJM_JMSummarys*, IQWT_FJM_SSXDItems*,
                                                 const std::string&) {
    error_->SetError(1, "减免信息导出暂不可用。");
    return -1;
}

std::int32_t TQWT_FJM_JMXXManager::ExportObjects(IQWT_FJM_JMSummarys*, IQWT_FJM_JMSummarys*, IQWT_FJM_SSXDItems*,
                                                 IExportInfo*, IProgressView*) {
    error_->SetError(1, "减免信息导出暂不可用。");
    return -1;
}

}  // namespace qwt::nonres
