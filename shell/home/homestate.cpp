// What the home page tells the portal: the process record, the shared context and run state,
// the current module with its tiles, and navigation events.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/sharedata.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "platform/host/anchorage.h"
#include "shell/home/homeopeners.h"
#include "shell/home/homepage.h"

namespace qwt::shell::home {

namespace homestate_impl {

// UpdateCurrentModule writes this code into the view record and resizeEvent compares against it to
// tell whether the home page is still the current view, so both must use the same constant.
constexpr const char* kModuleName = "frmDKDJSY";
constexpr const char* kModuleCaption = "扣缴首页";
constexpr const char* kPublishFailed = "RunState.SaveToShareMem 失败.";

ComPtr<IShareDataInf> Tracker() {
    ComPtr<IShareDataInf> tracker;
    if (auto funcs = GetGlobalBaseFuncs()) funcs->GetShareDataInf(tracker);
    return tracker;
}

// The tracker, or none while the host switched tracking off.
ComPtr<IShareDataInf> ActiveTracker() {
    auto tracker = Tracker();
    return tracker && !tracker->IsTrackingOff() ? tracker : nullptr;
}

// The portal window: the host's main frame form, else the page's own top-level window.
QWidget* PortalWindow(QWidget* page) {
    if (auto* frame = static_cast<QWidget*>(GetqxMainFrameParentForm())) return frame;
    return page->window();
}

}  // namespace homestate_impl

using namespace homestate_impl;

// Also true when no tracker can be had at all, since ActiveTracker returns null in both cases.
bool Tfrm_QWTHomePage::TrackingOff() const { return !ActiveTracker(); }

// Leaves this process's id in dkdjinfo.ini below the platform root. It does not ask for the
// tracker, so it runs even when tracking is off; without a platform manager or base functions it
// writes nothing, and a std::exception ends in the log instead of reaching the caller.
void Tfrm_QWTHomePage::WritePID() {
    TraceScope trace("Tfrm_QWTHomePage.WritePID");
    try {
        auto platform = GetGlobalPlatformManager();
        auto funcs = GetGlobalBaseFuncs();
        if (!platform || !funcs) return;
        std::string root;
        platform->GetPlatformRoot(root);
        // No separator is added, so the root must already end in one.
        const std::string folder = root + "Common/";
        if (!QDir(QString::fromStdString(folder)).exists()) MakePrivateFolder(folder);
        const std::string file = folder + "dkdjinfo.ini";
        funcs->WriteIniString(file, "info", "pid", std::to_string(::getpid()));
        funcs->WriteIniString(file, "info", "ver", "2019");
    } catch (const std::exception& e) {
        // Bookkeeping for the companion program: nothing was asked for.
        LogError(std::string("[Tfrm_QWTHomePage.WritePID]") + e.what());
    }
}

// Collects the values first, then hands them to the shared context and publishes once at the end.
// Each source is optional: where one is absent its text stays empty and is still passed on. A
// failed publish is traced and not raised.
void Tfrm_QWTHomePage::updateBaseInfo() {
    try {
        auto tracker = ActiveTracker();
        if (!tracker) return;
        tracker->WriteTrace("Tfrm_QWTHomePage.updateBaseInfo in");
        std::string portal, version, appId, djxh, nsrsbh, sdyf, bmbh, area;
        auto platform = GetGlobalPlatformManager();
        if (platform) {
            platform->GetPortalPath(portal);
            platform->GetAppId("M9", appId);
        }
        if (auto app = GetGlobalSubAppInfo()) app->GetVersion(version);
        auto agent = GetGlobalKjywrInfo();
        if (agent) {
            agent->GetDJXH(djxh);
            agent->GetKJYWRBM(nsrsbh);
            agent->GetBMBH(bmbh);
        }
        if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(sdyf);
        if (auto gv = GetGlobalVars()) {
            ComPtr<IBusinFuncs> busin;
            gv->GetGlobalBusinFuncs(busin);
            if (busin) busin->GetAreaCode(agent.get(), area);
        }
        tracker->SetContextValue("app.name", QApplication::applicationDisplayName().toStdString());
        tracker->SetContextValue("app.exeFileName",
                                 QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
        tracker->SetContextValue("app.path", portal);
        tracker->SetContextValue("app.version", version);
        tracker->SetContextValue("app.appId", appId);
        tracker->SetContextValue("company.djxh", djxh);
        tracker->SetContextValue("company.nsrsbh", nsrsbh);
        tracker->SetContextValue("business.sdyf", sdyf);
        tracker->SetContextValue("business.bmbh", bmbh);
        tracker->SetContextValue("app.area", area);
        if (!tracker->Publish(0)) tracker->WriteTrace("RunState.SaveToShareMem 失败");
        tracker->WriteTrace("Tfrm_QWTHomePage.updateBaseInfo Out");
    } catch (const std::exception& e) {
        // The header's refresh after an action that has told its own result.
        LogError(std::string("[Tfrm_QWTHomePage.updateBaseInfo]") + e.what());
    }
}

// Describes the portal window in the run state record: a home button on the navigation bar, then
// handle, caption, code and bounds. With no run record or window that part is skipped, yet the
// state is still published.
void Tfrm_QWTHomePage::UpdateHomePageBtn() {
    try {
        auto tracker = ActiveTracker();
        if (!tracker) return;
        tracker->WriteTrace("UpdateHomePageBtn in");
        ComPtr<IModuleRecord> run;
        tracker->GetRunStateModule(run);
        QWidget* portal = PortalWindow(this);
        if (run && portal) {
            // A window without this control gets no button, but its handle, caption and bounds are
            // recorded all the same.
            if (void* bar = tracker->FindControl(portal, "pnlNavBar")) {
                ComPtr<IFunctionButton> button;
                run->AddFunctionButton("homePage", bar, 1, "首页", 30, 10, 30, 16, button);
            }
            run->SetWindowHandle(win::HandleOf(portal));
            run->SetCaption(portal->windowTitle().toStdString());
            run->SetCode("TessaryNew");
            run->SetBounds(portal->x(), portal->y(), portal->width(), portal->height());
        }
        if (!tracker->Publish(0)) tracker->WriteTrace(kPublishFailed);
        tracker->WriteTrace("UpdateHomePageBtn Out");
    } catch (const std::exception& e) {
        // The host's buttons follow the state on their own: nothing was asked for.
        LogError(std::string("[Tfrm_QWTHomePage.UpdateHomePageBtn]") + e.what());
    }
}

void SetCurrentState(std::int32_t state) {
    try {
        auto tracker = ActiveTracker();
        if (!tracker) return;
        tracker->WriteTrace("SetCurrentState in aRunState = " + std::to_string(state));
        ComPtr<IModuleRecord> run;
        tracker->GetRunStateModule(run);
        if (run) {
            run->SetState(state);
            // State 3 is the one value that marks the module inactive; 2, for example, gives true.
            run->SetActive(state != 3);
        }
        // Unlike in the page's own updates, a failed publish goes to the error log here, not to
        // the trace.
        if (!tracker->Publish(1)) LogError(kPublishFailed);
        tracker->WriteTrace("SetCurrentState Out");
    } catch (const std::exception& e) {
        // State bookkeeping for the host: nothing was asked for.
        LogError(std::string("[SetCurrentState]") + e.what());
    }
}

// Makes the home page the current view module and lists its tiles as function buttons.
// DoActiveForm calls it on activation and resizeEvent after a size change, because the recorded
// tile geometry follows the grid.
void Tfrm_QWTHomePage::UpdateCurrentModule() {
    try {
        auto tracker = ActiveTracker();
        if (!tracker) return;
        tracker->WriteTrace(" Tfrm_QWTHomePage.UpdateCurrentModule in");
        ComPtr<IModuleRecord> view, dialog;
        tracker->GetCurrentViewModule(view);
        tracker->GetCurrentDialogModule(dialog);
        if (view) {
            view->SetActive(true);
            view->SetCode(kModuleName);
            view->SetCaption(kModuleCaption);
            view->Commit();
            view->SetKind(5);
        }
        // A dialog module still on record is marked inactive, as the view takes over.
        if (dialog) dialog->SetActive(false);
        const QRect client = grdViewers->contentsRect();
        // The tile size is a share of the grid, rounded down: a client area of 1000 by 500 gives
        // 330 by 210. The position, in contrast, is read from the tile itself.
        const int tileWidth = client.width() * 33 / 100;
        const int tileHeight = client.height() * 42 / 100;
        if (view)
            for (TFlowGridCell* tile : Tiles()) {
                if (tile->Code().empty()) continue;
                ComPtr<IFunctionButton> button;
                view->AddFunctionButton(tile->Code(), grdViewers, 0, tile->Cell()->GetCaption(), tile->x(), tile->y(),
                                        tileWidth, tileHeight, button);
            }
        if (!tracker->Publish(0)) tracker->WriteTrace(" Tfrm_QWTHomePage.UpdateCurrentModule 失败");
        tracker->WriteTrace(" Tfrm_QWTHomePage.UpdateCurrentModule Out");
    } catch (const std::exception& e) {
        // Module bookkeeping for the host: nothing was asked for.
        LogError(std::string("[Tfrm_QWTHomePage.UpdateCurrentModule]") + e.what());
    }
}

// The tracker is fetched here just for the trace lines; UpdateCurrentModule does its own check, so
// it is called either way.
void Tfrm_QWTHomePage::DoActiveForm() {
    Tfrm_CustomEx::DoActiveForm();
    auto tracker = ActiveTracker();
    if (tracker) tracker->WriteTrace(" Tfrm_QWTHomePage.DoActiveForm in");
    UpdateCurrentModule();
    if (tracker) tracker->WriteTrace(" Tfrm_QWTHomePage.DoActiveForm Out");
}

void Tfrm_QWTHomePage::resizeEvent(QResizeEvent* e) {
    Tfrm_CustomEx::resizeEvent(e);
    auto tracker = ActiveTracker();
    if (!tracker) return;
    ComPtr<IModuleRecord> view;
    tracker->GetCurrentViewModule(view);
    std::string name;
    if (view) view->GetCode(name);
    tracker->WriteTrace("ModuleView.name = " + name);
    UpdateHomePageBtn();
    // With another module in view, calling UpdateCurrentModule would overwrite that module's code
    // and caption with the home page's. Without a view record the name is empty and the test fails
    // as well.
    if (name == kModuleName) UpdateCurrentModule();
    tracker->WriteTrace("Tfrm_QWTHomePage.FormResize out");
}

// Polls the platform's navigation target and records a Nav event when it differs from the last one
// seen. The timer is stopped for the duration and restarted as the last step, so a slow pass
// cannot overlap the next, and the catch-all ensures the restart is reached after an exception.
void Tfrm_QWTHomePage::tmrNavCheckTimer() {
    tmrNavCheck->stop();
    try {
        auto platform = GetGlobalPlatformManager();
        auto funcs = GetGlobalBaseFuncs();
        if (platform && funcs) {
            std::string module, position;
            platform->GetNavigationModule(module);
            platform->GetNavigationPosition(position);
            if (module + position != navKey_) {
                // Stored before the event is built, so if a later call throws, the same target is
                // not tried again on the next tick.
                navKey_ = module + position;
                std::string version, shownModule, shownPosition;
                if (auto app = GetGlobalSubAppInfo()) app->GetVersion(version);
                funcs->TransformText(module, shownModule);
                funcs->TransformText(position, shownPosition);
                // Embedded or single-window mode is reported as "0", anything else as "1".
                const bool mode = platform->IsEmbeddedMode() || platform->IsSingleWindowMode();
                nlohmann::ordered_json nav{{"openMode", mode ? "0" : "1"},
                                           {"cpVer", version},
                                           {"module", shownModule},
                                           {"position", shownPosition}};
                // The replace handler turns invalid UTF-8 into the replacement character, where
                // the default would throw; indent -1 keeps the JSON on one line.
                funcs->RecordEvent("Nav", nav.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
                funcs->SendEvents(1);
            }
        }
    } catch (...) {
        // The navigation watch never stops the page.
    }
    tmrNavCheck->start();
}

}  // namespace qwt::shell::home
