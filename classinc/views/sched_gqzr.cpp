// The equity-transfer schedule views of classified income.
#include "classinc/views/sched_gqzr.h"

#include "classinc/views/ciaccess.h"
#include "classinc/views/viewentry.h"

namespace qwt::classinc::views {

// The schedule is loaded by the main and declaration views; these views show what it holds.
const viewfw::sched::TGQZRFamily& FLSDEquityFamily() {
    static const viewfw::sched::TGQZRFamily family{
        [] { return ComPtr<IGQZRFB_Manager>(GetFLSDGQZRFBManager()); },
        [](std::string& sdyf) {
            auto declare = GetFLSDDeclareManager();
            if (!declare) return false;
            declare->GetSDYF(sdyf);
            return declare->IsDeclared();
        },
        "创建分类所得股权转让附表管理接口失败！", "300-05-03-04-00", false};
    return family;
}

Tfrm_GQZRFBMain::Tfrm_GQZRFBMain(QWidget* parent) : viewfw::sched::TGQZRListBase(FLSDEquityFamily(), parent) {}

Tfrm_GQZRFBEditor::Tfrm_GQZRFBEditor(std::intptr_t preHandle, int index, QWidget* parent)
    : viewfw::sched::TGQZREditorBase(FLSDEquityFamily(), preHandle, index, parent) {}

QWidget* CreateGQZRFBMain(std::intptr_t) { return new Tfrm_GQZRFBMain(nullptr); }

std::intptr_t ShowGQZRFBEditor(const std::string& params) {
    return viewfw::sched::OpenGQZREditor(FLSDEquityFamily(), params, [](std::intptr_t preHandle, int index) {
        return new Tfrm_GQZRFBEditor(preHandle, index);
    });
}

}  // namespace qwt::classinc::views
