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

// Shown by ClearOrphans after a successful clearing only; a month with nothing to clear stays
// silent.
constexpr const char* kInvalidCleared = "减免附表本月存在无效数据，已经自动清除。";

// The shared relief views speak in the general IQWT_JM interfaces, while this family's manager
// wants its own IQWT_FJM_JM ones. Each override does that conversion through Own and passes the
// call on, so lists, conditions and summaries given to it must stem from this family.
class NonresReliefFamily
    : public viewfw::sched::TJMSXFamilyOf<IQWT_FJM_JMXXManager, IQWT_FJM_JMItem, IQWT_FJM_JMSummary, IQWT_FJM_JMSummarys> {
public:
    // The manager may be none at this point. The overrides use it without a test, so an instance
    // must pass Ready first, as NewNonresReliefFamily sees to.
    NonresReliefFamily() : TJMSXFamilyOf(GetFJMJMXXManager()) {}

    // The texts are static because a reference to them is returned. They are filled by position,
    // so their order must follow the fields of Texts.
    const Texts& Text() const override {
        static const Texts texts{"TfrmFJMJMSXMgr",       "TfrmFJMJMSXEdit", "FJMJMSXEdit",
                                 "创建减免事项附表管理接口失败！", "非居民所得减免事项附表导入模板",
                                 "模板下载成功。",       "模板下载失败。",  "非居民所得减免事项附表",
                                 "非居民减免事项附表导出"};
        return texts;
    }
    bool TellCloseAlways() const override { return true; }
    // Gives two answers: the month through sdyf and, as the result, whether it is declared.
    // Without a declaration manager the result is false and sdyf is left as it was.
    bool Month(std::string& sdyf) override {
        auto declare = GetFJMDeclareManager();
        if (!declare) return false;
        declare->GetSDYF(sdyf);
        return declare->IsDeclared();
    }
    // Mode 0 takes the JS list and any other mode the MS list; treaty items do not come through
    // here.
    void GetList(int mode, ComPtr<IQWT_JMSummarys>& out) override {
        ComPtr<IQWT_FJM_JMSummarys> list;
        if (mode == 0) manager_->GetJSSummarys(list);
        else manager_->GetMSSummarys(list);
        out = list;
    }
    ComPtr<IQWT_JMQueryCondition> NewCondition() override {
        ComPtr<IQWT_FJM_JMQueryCondition> condition;
        manager_->NewJMQueryCondition(condition);
        return condition;
    }
    std::int32_t Load(IQWT_JMQueryCondition* condition, ComPtr<IQWT_JMSummarys>& list) override {
        ComPtr<IQWT_FJM_JMSummarys> own = Own<IQWT_FJM_JMSummarys>(list.get());
        const std::int32_t result =
            manager_->LoadObjects(Own<IQWT_FJM_JMQueryCondition>(condition).get(), own, nullptr);
        // The manager receives the list by reference and may put another in its place, so the
        // pointer is handed back whatever the result; callers judge failure by the result, not by
        // the list.
        list = own;
        return result;
    }
    // The stored lines and treaty details whose income is gone.
    bool ClearOrphans() override {
        ComPtr<IQWT_FJM_JMSummarys> zeroJM;
        ComPtr<IQWT_FJM_SSXDItems> zeroXD;
        manager_->GetZeroJMSummarys(zeroJM);
        manager_->GetZeroSSXDItems(zeroXD);
        // Either kind alone is enough to go on: 0 lines and 2 treaty details make 2 and are
        // cleared, while 0 and 0 return true at once. A list that is none counts as 0.
        if ((zeroJM ? zeroJM->GetCount() : 0) + (zeroXD ? zeroXD->Count() : 0) == 0) return true;
        if (manager_->ClearZeroList() != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::ShowResultMessage("清除失败", error.get(), "关闭");
            // False tells the caller to stop its load; the user has already seen the reason.
            return false;
        }
        GetUIService()->ShowInfo(kInvalidCleared, 0);
        return true;
    }
    std::int32_t SaveImported(IQWT_JMSummarys* list, IProgressView* progress) override {
        return manager_->SaveObjects(Own<IQWT_FJM_JMSummarys>(list).get(), 0, progress);
    }
    std::string ReloadParams() const override { return {}; }
    bool TemplateSource(std::string& source) override {
        source.clear();  // the manager knows its template
        return true;
    }
    std::int32_t ExportTemplate(const std::string&, const std::string& target, IProgressView* progress) override {
        return manager_->ExportTemplate(target, progress);
    }
    std::int32_t Export(IQWT_JMSummarys* js, IQWT_JMSummarys* ms, IExportInfo* info,
                        IProgressView* progress) override {
        return manager_->ExportObjects(Own<IQWT_FJM_JMSummarys>(js).get(), Own<IQWT_FJM_JMSummarys>(ms).get(),
                                       nullptr, info, progress);
    }
    std::int32_t Save(IQWT_JMSummary* summary) override {
        return manager_->SaveObject(Own<IQWT_FJM_JMSummary>(summary).get(), 0);
    }
};

}  // namespace jmsxedit_detail

// Makes a new family on each call, so each editor holds its own, and turns a missing manager into
// an exception before any override can run.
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
