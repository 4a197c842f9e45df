#include "shell/download/webruntime.h"


#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "shell/download/archive.h"
#include "shell/download/httpclient.h"

namespace qwt::shell::download {

namespace webruntime_detail {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The list file read whole, with a bound on its size.
std::string ReadListFile(const std::string& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) throw std::runtime_error(Format("文件不存在[%s]", file));
    if (size > kMaxDownloadListBytes) throw std::runtime_error("下载配置文件超过1MB，已拒绝处理。");
    return LoadFileToString(file);
}

}  // namespace webruntime_detail

using namespace webruntime_detail;

WebRuntimePlaces DefaultWebRuntimePlaces() {
    WebRuntimePlaces places;
    try {
        if (auto platform = GetPlatformManager()) {
            std::string root;
            platform->GetPlatformRoot(root);
            if (!root.empty()) places.runtimeFolder = WithSlash(root) + kWebRuntimeFolder;
        }
        if (auto subApp = GetGlobalSubAppInfo()) {
            std::string path, temp;
            subApp->GetPath(path);
            subApp->GetTempPath(temp);
            if (!path.empty()) places.listFile = WithSlash(path) + kDownloadListFile;
            if (!temp.empty()) places.downloadFolder = WithSlash(temp) + kWebRuntimePackage + "/";
        }
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("[DownloadWebRuntime]") + e.what());
    }
    return places;
}

std::string FileDigestHex(const std::string& file, const std::string& type) {
    ComPtr<IHttpTransfer> transfer = HostHttpTransfer();
    std::string actual;
    if (transfer) transfer->CheckFileDigest(file, type, {}, actual);
    return actual;
}

bool TDownloadWebRuntime::CheckWebRuntimeExist() {
    try {
        const std::string& r = places_.runtimeFolder;
        return !r.empty() && IsFolder(r) && IsFolder(r + kWebRuntimeLocales) && IsFolder(r + kWebRuntimePlugins) &&
               IsFile(r + kWebRuntimeLibrary);
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("[TDownloadWebRuntime.CheckWebRuntimeExist]") + e.what());
        return false;
    }
}

bool TDownloadWebRuntime::DownLoadWebRuntime() {
    TraceScope trace("TDownloadWebRuntime.DownLoadWebRuntime");
    try {
        // A program folder that ships no download list has nothing to fetch: routine, not a fault.
        if (!IsFile(places_.listFile)) {
            LogInfoFmt("[TDownloadWebRuntime.DownLoadWebRuntime]没有下载配置文件[%s]，不下载运行库", places_.listFile);
            return false;
        }
        bool tooDeep = false;
        Json list = ParseBoundedJson<Json>(ReadListFile(places_.listFile), &tooDeep);
        if (list.is_discarded() || !list.is_object())
            throw std::runtime_error(JsonRefusedText(Format("下载配置文件格式错误[%s]", places_.listFile), tooDeep));
        JsonNode doc = JsonNode::Make(std::move(list));
        manager_.SetDownLoadAppUrls(doc.Value().contains(kWebRuntimePackage) ? doc.Member(kWebRuntimePackage) : JsonNode());
        manager_.SetDownloadPath(places_.downloadFolder);
        manager_.SetOnDownloadNotify(OnProgress);
        if (manager_.DownLoadFiles() != 0) {
            LogInfo("[TDownloadWebRuntime.DownLoadWebRuntime]：运行库下载失败!");
            return false;
        }
        const TDownloadApps& apps = manager_.Apps();
        const TDownloadApp* app = nullptr;
        for (std::int32_t i = 0; i < apps.Count() && !app; ++i)
            if (sameText(apps.Item(i).Id, kWebRuntimePackage)) app = &apps.Item(i);
        std::string file = app ? app->FileName : std::string();
        if (!IsFile(file)) {
            LogInfoFmt("[TDownloadWebRuntime.DownLoadWebRuntime]下载文件不存在[%s]", file);
            return false;
        }
        // Downloaded code is unpacked only when it is the package the list describes.
        ComPtr<IHttpTransfer> transfer = HostHttpTransfer();
        std::string actual;
        if (!transfer || trim(app->Md5).empty() || !transfer->CheckFileDigest(file, app->DigestType, app->Md5, actual)) {
            LogError(Format("[TDownloadWebRuntime.DownLoadWebRuntime]下载包摘要校验失败，已拒绝解压[%s]", file));
            std::error_code ec;
            std::filesystem::remove(file, ec);  // never taken as current by the next run
            return false;
        }
        if (UnpackRuntimeArchive(file, places_.runtimeFolder)) return true;
        LogInfoFmt("[TDownloadWebRuntime.DownLoadWebRuntime]解压文件失败[%s]", file);
        return false;
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("[TDownloadWebRuntime.DownLoadWebRuntime]") + e.what());
        return false;
    }
}

bool TDownloadWebRuntime::UnpackRuntimeArchive(const std::string& archive, const std::string& destination) {
    TraceScope trace("TDownloadWebRuntime.UnpackRuntimeArchive");
    try {
        if (!IsFolder(destination)) MakePrivateFolder(destination);
        std::string error;
        bool ok = ExtractFileInThread(archive, destination, error, {}, {}, {}, {});
        if (!ok) LogError("[TDownloadWebRuntime.UnpackRuntimeArchive]" + error);
        return ok;
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("[TDownloadWebRuntime.UnpackRuntimeArchive]") + e.what());
        return false;
    }
}

int DownloadWebRuntimeThread() {
    try {
        TDownloadWebRuntime runtime(DefaultWebRuntimePlaces(), GetDownLoadAppMgr());
        if (!runtime.CheckWebRuntimeExist()) runtime.DownLoadWebRuntime();
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("[DownloadWebRuntime]") + e.what());
    }
    return 0;
}

void StartWebRuntimeDownload() { std::thread(DownloadWebRuntimeThread).detach(); }

}  // namespace qwt::shell::download
