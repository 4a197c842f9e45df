// The relief line editor of the non-resident schedule, and how the shared relief views reach this
// family's relief manager.
#include "nonres/views/sched_jmsxedit.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/uiservice.h"
#include "nonres/views/nraccess.h"
#include "viewfw/viewroutines.h"

namespace qwt::nonres::views {

namespace jmsxedit_detail {

constexpr const char* kInvalidCleared = "减免附表本月存在无效数据，已经自动清除。";

template <class T, class S>
ComPtr<T> asFamily(S* object) {
    return object ? ComPtr<S>(object).template as<T>() : ComPtr<T>();
}

class NonresReliefFamily : public viewfw::sched::TJMSXFamily {
public:
    NonresReliefFamily() : manager_(GetFJMJMXXManager()) {}

    const Texts& Text() const override {
        static const Texts texts{"TfrmFJMJMSXMgr",       "TfrmFJMJMSXEdit", "FJMJMSXEdit",
                                 "创建减免事项附表管理接口失败！", "非居民所得减免事项附表导入模板",
                                 "模板下载成功。",       "模板下载失败。",  "非居民所得减免事项附表",
                                 "非居民减免事项附表导出"};
        return texts;
    }
    bool TellCloseAlways() const override { return true; }
    bool Ready() const override { return static_cast<bool>(manager_); }
    bool Month(std::string& sdyf) override {
        auto declare = GetFJMDeclareManager();
        if (!declare) return false;
        declare->GetSDYF(sdyf);
        return declare->IsDeclared();
    }
    void GetError(ComPtr<IErrorInfo>& out) override { manager_->GetErrorInfo(out); }
    std::int32_t Init(const std::string& sdyf, const std::string& params) override {
        return manager_->Init(sdyf, params);
    }
    void GetList(int mode, ComPtr<IQWT_YKYJ_JMSummarys>& out) override {
        ComPtr<IQWT_FJM_JMSummarys> list;
        if (mode == 0) manager_->GetJSSummarys(list);
        else manager_->GetMSSummarys(list);
        out = list;
    }
    ComPtr<IQWT_YKYJ_JMSummarys> NewSummarys() override {
        ComPtr<IQWT_FJM_JMSummarys> list;
        manager_->NewJMSummarys(list);
        return list;
    }
    ComPtr<IQWT_YKYJ_JMQueryCondition> NewCondition() override {
        ComPtr<IQWT_FJM_JMQueryCondition> condition;
        manager_->NewJMQueryCondition(condition);
        return condition;
    }
    void CopyList(IQWT_YKYJ_JMSummarys* target, IQWT_YKYJ_JMSummarys* source) override {
        if (auto list = asFamily<IQWT_FJM_JMSummarys>(target)) list->CopyFrom(source);
    }
    std::int32_t Load(IQWT_YKYJ_JMQueryCondition* condition, ComPtr<IQWT_YKYJ_JMSummarys>& list) override {
        ComPtr<IQWT_FJM_JMSummarys> own = list ? list.as<IQWT_FJM_JMSummarys>() : ComPtr<IQWT_FJM_JMSummarys>();
        const std::int32_t result =
            manager_->LoadObjects(asFamily<IQWT_FJM_JMQueryCondition>(condition).get(), own, nullptr);
        list = own;
        return result;
    }
    // The stored lines and treaty details whose income is gone.
    bool ClearOrphans() override {
        ComPtr<IQWT_FJM_JMSummarys> zeroJM;
        ComPtr<IQWT_FJM_SSXDItems> zeroXD;
        manager_->GetZeroJMSummarys(zeroJM);
        manager_->GetZeroSSXDItems(zeroXD);
        if ((zeroJM ? zeroJM->GetCount() : 0) + (zeroXD ? zeroXD->Count() : 0) == 0) return true;
        if (manager_->ClearZeroList() != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::ShowResultMessage("清除失败", error.get(), "关闭");
            return false;
        }
        GetUIService()->ShowInfo(kInvalidCleared, 0);
        return true;
    }
    std::int32_t Import(const std::string& file, ComPtr<IQWT_YKYJ_JMSummarys>& list,
                        IProgressView* progress) override {
        ComPtr<IQWT_FJM_JMSummarys> own = list ? list.as<IQWT_FJM_JMSummarys>() : ComPtr<IQWT_FJM_JMSummarys>();
        const std::int32_t result = manager_->ImportJMFromFile(file, own, progress);
        list = own;
        return result;
    }
    std::int32_t SaveImported(IQWT_YKYJ_JMSummarys* list, IProgressView* progress) override {
        return manager_->SaveObjects(asFamily<IQWT_FJM_JMSummarys>(list).get(), 0, progress);
    }
    std::string ReloadParams() const override { return {}; }
    bool TemplateSource(std::string& source) override {
        source.clear();  // the manager knows its template
        return true;
    }
    std::int32_t ExportTemplate(const std::string&, const std::string& target, IProgressView* progress) override {
        return manager_->ExportTemplate(target, progress);
    }
    std::int32_t Export(IQWT_YKYJ_JMSummarys* js, IQWT_YKYJ_JMSummarys* ms, IExportInfo* info,
                        IProgressView* progress) override {
        return manager_->ExportObjects(asFamily<IQWT_FJM_JMSummarys>(js).get(), asFamily<IQWT_FJM_JMSummarys>(ms).get(),
                                       nullptr, info, progress);
    }
    ComPtr<IQWT_YKYJ_JMSummary> NewSummary() override {
        ComPtr<IQWT_FJM_JMSummary> summary;
        manager_->NewJMSummary(summary);
        return summary;
    }
    ComPtr<IQWT_YKYJ_JMItem> NewItem() override {
        ComPtr<IQWT_FJM_JMItem> item;
        manager_->NewJMItem(item);
        return item;
    }
    std::int32_t Verify(IQWT_YKYJ_JMSummary* summary) override {
        return manager_->VerifyJMSummary(asFamily<IQWT_FJM_JMSummary>(summary).get());
    }
    std::int32_t Save(IQWT_YKYJ_JMSummary* summary) override {
        return manager_->SaveObject(asFamily<IQWT_FJM_JMSummary>(summary).get(), 0);
    }

private:
    ComPtr<IQWT_FJM_JMXXManager> manager_;
};

}  // namespace jmsxedit_detail

std::shared_ptr<viewfw::sched::TJMSXFamily> NewNonresReliefFamily() {
    auto family = std::make_shared<jmsxedit_detail::NonresReliefFamily>();
    if (!family->Ready()) throw std::runtime_error(family->Text().ManagerFailure);
    return family;
}

TfrmFJMJMSXEdit::TfrmFJMJMSXEdit(int mode, IQWT_FJM_JMSummarys* list, int index, std::function<void()> callback,
                                 QWidget* parent)
    : viewfw::sched::TJMSXEditBase(NewNonresReliefFamily(), mode, list, index, std::move(callback), parent) {}

void ShowFJMJMSXEdit(int mode, IQWT_FJM_JMSummarys* list, int& index, std::function<void()> callback, bool& saved) {
    viewfw::sched::ShowJMSXEdit(NewNonresReliefFamily(), mode, list, index, std::move(callback), saved);
}

}  // namespace qwt::nonres::views
