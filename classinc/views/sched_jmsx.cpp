// The relief schedule views of classified income, and how the shared relief views reach this
// family's relief manager.
#include "classinc/views/sched_jmsx.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "classinc/views/ciaccess.h"
#include "classinc/views/viewentry.h"
#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/viewroutines.h"

namespace qwt::classinc::views {

namespace jmsx_detail {

// Lets the shared relief view and line editor work on the classified relief manager. The base
// class holds that manager as manager_; the overrides narrow shared interface pointers with Own
// before passing them on, and return lists and conditions as the shared types. NewFLSDReliefFamily
// checks that the manager is there before TfrmJMSXMgr is built on it, so the overrides use
// manager_ without testing it. Whether the month is still open comes from the declaration manager
// instead.
class FLSDReliefFamily : public viewfw::sched::TJMSXFamilyOf<IQWT_FLSD_JMXXManager, IQWT_FLSD_JMItem,
                                                             IQWT_FLSD_JMSummary, IQWT_FLSD_JMSummarys> {
public:
    FLSDReliefFamily() : TJMSXFamilyOf(GetFLSDJMXXManager()) {}

    // The texts are given by position, so their order must match the fields of Texts. They are
    // static because the caller receives a reference.
    const Texts& Text() const override {
        static const Texts texts{"TfrmJMSXMgr",
                                 "TfrmFLSDJMSXEdit",
                                 "FLSDJMSXEdit",
                                 "创建减免信息管理接口失败！",
                                 "分类所得减免事项附表导入模板",
                                 "分类所得减免事项附表导入模板下载成功！",
                                 "分类所得减免事项附表导入模板下载失败，请稍后重新尝试下载。",
                                 "分类所得减免事项附表",
                                 "分类所得减免事项附表导出"};
        return texts;
    }
    // Editable while the month's declaration record still offers to declare.
    bool Month(std::string& sdyf) override {
        // The answer is true when the month is closed to editing: action bits without daDeclare
        // give 0 == 0. With no declaration record at all, IsDeclared decides.
        auto declare = GetFLSDDeclareManager();
        if (!declare) return false;
        declare->GetSDYF(sdyf);
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        if (!info) return declare->IsDeclared();
        return (info->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare)) == 0;
    }
    // Mode 0 reads the JM summaries, any other value the MS summaries.
    void GetList(int mode, ComPtr<IQWT_JMSummarys>& out) override {
        ComPtr<IQWT_FLSD_JMSummarys> list;
        if (mode == 0) manager_->GetJMSummarys(list);
        else manager_->GetMSSummarys(list);
        out = list;
    }
    ComPtr<IQWT_JMQueryCondition> NewCondition() override {
        ComPtr<IQWT_FLSD_JMQueryCondition> condition;
        manager_->NewQueryCondition(condition);
        return condition;
    }
    // The list goes in and out: the manager may replace own, so it is written back to the caller,
    // even when the result reports a failure. Without a UI service the load runs with a null
    // progress view.
    std::int32_t Load(IQWT_JMQueryCondition* condition, ComPtr<IQWT_JMSummarys>& list) override {
        ComPtr<IQWT_FLSD_JMSummarys> own = Own<IQWT_FLSD_JMSummarys>(list.get());
        ComPtr<IProgressView> progress;
        if (auto ui = GetUIService()) ui->GetProgressView(progress);
        const std::int32_t result =
            manager_->LoadObjects(Own<IQWT_FLSD_JMQueryCondition>(condition).get(), own, progress.get());
        list = own;
        return result;
    }
    // The stored lines of payees, items or modes the month's income no longer carries.
    bool ClearOrphans() override { return ClearReliefOrphans(manager_.get(), "[TfrmJMSXMgr.ClearOrphans]"); }
    std::int32_t SaveImported(IQWT_JMSummarys* list, IProgressView* progress) override {
        // No statement kind: the manager replaces each imported summary's stored lines itself.
        return manager_->SaveObjects(Own<IQWT_FLSD_JMSummarys>(list).get(), std::string(), progress);
    }
    std::string ReloadParams() const override { return "FORCEUPDATE"; }
    bool TemplateSource(std::string& source) override {
        source = manager_->GetTemplatePath();
        // The error_code overload makes an unreadable path count as a missing file instead of
        // throwing.
        std::error_code ec;
        if (!source.empty() && std::filesystem::is_regular_file(source, ec)) return true;
        GetUIService()->ShowInfo("分类所得减免事项附表模板文件不存在！", 0);
        return false;
    }
    std::int32_t ExportTemplate(const std::string& source, const std::string& target,
                                IProgressView* progress) override {
        return manager_->ExportTemplate(source, target, progress);
    }
    std::int32_t Export(IQWT_JMSummarys* js, IQWT_JMSummarys* ms, IExportInfo* info,
                        IProgressView* progress) override {
        return manager_->ExportObjects(Own<IQWT_FLSD_JMSummarys>(js).get(), Own<IQWT_FLSD_JMSummarys>(ms).get(),
                                       progress, info);
    }
    std::int32_t Save(IQWT_JMSummary* summary) override {
        return manager_->SaveObject(Own<IQWT_FLSD_JMSummary>(summary).get(), "");
    }
};

}  // namespace jmsx_detail

// Throws with the family's own failure text. This happens while the view's base arguments are
// evaluated, so no half-built view is left behind.
std::shared_ptr<viewfw::sched::TJMSXFamily> NewFLSDReliefFamily() {
    auto family = std::make_shared<jmsx_detail::FLSDReliefFamily>();
    if (!family->Ready()) throw std::runtime_error(family->Text().ManagerFailure);
    return family;
}

TfrmJMSXMgr::TfrmJMSXMgr(QWidget* parent)
    : viewfw::sched::TJMSXMgrBase(NewFLSDReliefFamily(), {"减免税额：", "免税收入："}, true, parent) {}

// The view has no parent, so it belongs to the caller. The handle is set after construction and is
// not available inside the constructor.
QWidget* CreateJMSXMgr(std::intptr_t notifyHandle) {
    auto* view = new TfrmJMSXMgr(nullptr);
    view->CallerHandle = notifyHandle;
    return view;
}

}  // namespace qwt::classinc::views
