#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

namespace {

// Caches of the services of other libraries; the factory sets them to none when it releases the
// service, and ReleaseServiceCaches withdraws them at unload.
IInterface* g_sbcbManager = nullptr;
IInterface* g_jcfy6wManager = nullptr;
IInterface* g_czyManager = nullptr;

void guardedService(const Guid& iid, const char* failureText, const char* logTag, IInterface*& slot,
                    ComPtr<IInterface>& out) {
    out = nullptr;
    try {
        out = GetSingletonInstance(iid, iid.toString(), failureText, slot);
    } catch (const std::exception& e) {
        LogError(std::string(logTag) + e.what());
        out = nullptr;
    }
}

ComPtr<IGlobalVars> globalVars() { return qwt::GetGlobalVars(); }

// A fresh kernel object of the class registered under className, asked for as iid.
ComPtr<IInterface> createFresh(const std::string& className, const Guid& iid) {
    auto f = GetServiceFactory();
    if (!f) return {};
    ComPtr<IInterface> inst;
    if (!f->CreateService(className, iid, inst)) return {};
    return inst;
}

}  // namespace

void GetGlobalVars(ComPtr<IGlobalVars>& out) { out = globalVars(); }

void GetTaxNsrManager(ComPtr<ITaxNsrManager>& out) {
    out = nullptr;
    try {
        out = qwt::GetTaxNsrManager();
    } catch (const std::exception& e) {
        LogError(std::string("[TaxNsrManager]") + e.what());
        out = nullptr;
    }
}

void GetYKYJSBCBManager(ComPtr<IInterface>& out) {
    guardedService(SBCBManagerIID, "创建申报从表管理接口失败！", "[QWT_YKYJ_SBCBManager]", g_sbcbManager, out);
}

void GetJcfy6wManager(ComPtr<IInterface>& out) {
    guardedService(Jcfy6wManagerIID, "创建预扣预缴扣除6W管理接口失败！", "[YKYJ_KC6WManager]", g_jcfy6wManager, out);
}

void GetCZYManager(ComPtr<ICZYManager>& out) {
    ComPtr<IInterface> inst;
    guardedService(ICZYManager::IID, "创建操作员信息管理单元出错。", "[ICZYManager]", g_czyManager, inst);
    out = inst.as<ICZYManager>();
}

void GetBaseFuncs(ComPtr<IBaseFuncs>& out) { out = qwt::GetBaseFuncs(); }

void GetDBMechanism(ComPtr<IDBMechanism>& out) { globalVars()->GetGlobalDBMechanism(out); }
void GetGlobalUIService(ComPtr<IUIService>& out) { globalVars()->GetGlobalUIService(out); }
void GetGlobalExcelService(ComPtr<IExcelService>& out) { globalVars()->GetGlobalExcelService(out); }
void GetTextService(ComPtr<ITextService>& out) { globalVars()->GetTextService(out); }
void GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) { globalVars()->GetGlobalBaseFuncs(out); }
void GetGlobalPlatformManager(ComPtr<IPlatformManager>& out) { globalVars()->GetGlobalPlatformManager(out); }

void GetKjywrInfo(ComPtr<IKjywrInfo>& out) {
    auto gv = globalVars();  // its failure reaches the caller
    out = nullptr;
    if (!gv) return;
    try {
        gv->GetGlobalKjywrInfo(out);
    } catch (...) {
        out = nullptr;
    }
}

void GetSubAppInfo(ComPtr<ISubAppInfo>& out) { globalVars()->GetGlobalSubAppInfo(out); }
void GetSysConfig(ComPtr<ISysConfig>& out) { globalVars()->GetGlobalSysConfig(out); }
void GetUserConfig(ComPtr<IUserConfig>& out) { globalVars()->GetGlobalUserConfig(out); }
void GetSystemBusinessInfo(ComPtr<ISystemBusinessInfo>& out) { globalVars()->GetGlobalSystemBusinessInfo(out); }
void GetNetManagerSxfw(ComPtr<INetManager>& out) { globalVars()->GetNetManagerSxfw(out); }
void GetDBQuery(ComPtr<IDBQuery>& out) { globalVars()->GetDBQuery(out); }
void GetGlobalCloudHttpClient(ComPtr<IHttpClient>& out) { globalVars()->GetGlobalCloudHttpClient(out); }
void GetNetManagerCloud(ComPtr<INetManager>& out) { globalVars()->GetGlobalNetManagerCloud(out); }

void GetBusyIndicator(ComPtr<IShareDataInf>& out) {
    out = nullptr;
    ComPtr<IBaseFuncs> bf;
    GetGlobalBaseFuncs(bf);
    if (bf) bf->GetShareDataInf(out);
}

void NewColumnInfos(ComPtr<IColumnInfos>& out) {
    // The column list is registered under the text of the item-list GUID it shares.
    out = createFresh(serviceIidOf<IColumnInfos>().toString(), IColumnInfos::IID).as<IColumnInfos>();
}

void NewPageInfo(ComPtr<IPageInfo>& out) {
    out = createFresh(IPageInfo::IID.toString(), IPageInfo::IID).as<IPageInfo>();
}

void NewExportInfo(ComPtr<IExportInfo>& out) {
    out = createFresh(IExportInfo::IID.toString(), IExportInfo::IID).as<IExportInfo>();
}

void ReleaseServiceCaches() {
    ReleaseSingletonSlot(g_sbcbManager);
    ReleaseSingletonSlot(g_jcfy6wManager);
    ReleaseSingletonSlot(g_czyManager);
}

}  // namespace qwt::wagetax
