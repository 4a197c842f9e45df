#pragma once
// TNetManager: the XML request manager. Requests travel as a multipart form (one field per head
// element and a zipped, encrypted DATA part); the answer comes back the same way with a head file
// "SB_HEAD.xml" among the unpacked files. The JSON and tax-risk managers derive from it and keep
// its error information, TestConnect, InitNetInfo and ClearNetworkLogs.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/httpclient.h"
#include "kernel/intf/net.h"

namespace qwt {

struct IBaseFuncs;
struct ISubAppInfo;
struct IKjywrInfo;

class TNetManager : public ComObject<INetManager> {
public:
    TNetManager();
    ~TNetManager() override;

    // INetManager
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    std::int32_t Init() override;
    std::int32_t HttpPost(INetInfo* info) override;
    std::int32_t TestConnect() override;
    void NewNetInfo(const std::string& actionCode, ComPtr<INetInfo>& out) override;
    std::int32_t GetAsynCount() override { return 0; }
    // Not supported here: -1 with "TNetManager.AsynHttpPost 暂不支持" / "TNetManager.FetchData
    // 暂不支持" in the error information (no exception leaves the library).
    std::int32_t AsynHttpPost(std::int32_t tag, INetInfo* info) override;
    std::int32_t FetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait) override;
    void CancelAsynRequest(std::int32_t) override {}
    bool SendHotTrackData(const std::string&) override { return false; }
    // As FetchData: -1 with "TNetManager.FetchData 暂不支持"; nothing more to collect.
    std::int32_t FetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait) override;

    // Fills a new record's request head from "Action.ini" and the current agent.
    virtual void InitNetInfo(INetInfo* info, const std::string& actionCode);
    // Removes the network log month folders older than the withholding month's last six.
    void ClearNetworkLogs();

    // ---- shared with the other managers ----------------------------------------------------
    // The current login method is offline (a missing company manager counts as online).
    static bool IsOfflineLogin();
    // The token a request carries: the identity login's token for account and QR-code logins
    // (for "J177" always, otherwise when the agent's DJXH is among the authorised companies),
    // else the declaration-password token.
    static std::string LoginToken(const std::string& actionCode);
    // The channel id ("reqsource") from the portal's edition, mode and region.
    static std::string ChannelId();
    // Replaces a host global value (deleted first, then added with one value).
    static void SetGlobalValue(const std::string& name, const std::string& value);
    static std::string GetGlobalValue(const std::string& name);
    // Whether the network files are kept after an exchange (global value "DeleteNetFile" is
    // exactly "FALSE").
    static bool KeepNetFiles();
    // A text made safe to use as one path component: separators, "..", control characters and
    // other characters that are not file-name safe become "_"; empty gives "_".
    static std::string SafePathComponent(const std::string& text);
    // The withholding sub-application's folder ("" when there is none), ending with "/".
    static std::string SubAppPath();
    static std::string SubAppTempPath();
    // The network log root: SubAppPath + "Logs/NetworkInteraction/".
    static std::string NetworkLogRoot();
    // Waits, letting the UI service's progress view process messages (none in tests), and
    // advances its bar once per whole second when asked. Zero or negative waits return at once.
    static void WaitWithProgress(std::int64_t milliseconds, bool advance);

protected:
    // Configures the manager's HTTP client from the platform's server and proxy settings.
    virtual void SetNetParam();
    // The client this manager posts through ("Default" here).
    virtual ComPtr<IHttpClient> httpClient();

    void setError(std::int32_t code, const std::string& msg);
    // "[tag]" + message to the error log and into the error information with code -1.
    void reportException(const std::string& tag, const std::string& message);
    // Applies the proxy settings of the platform to a client.
    static void applyProxy(IHttpClient* client);

    ComPtr<IErrorInfo> errorInfo_;

private:
    std::int32_t postOnce(INetInfo* info, int requestType);
    std::int32_t buildHttpRequest(INetInfo* info, int requestType);
    std::int32_t phraseHttpRespose(INetInfo* info);
    std::int32_t phraseSBHeadFile(INetInfo* info);
    void setNetworkLogPath(INetInfo* info);
    void ensureForms();
    std::string dataPath();

    ComPtr<IMultiPartFormDataEncoder> requestForm_;
    ComPtr<IQXHttpResponse> responseForm_;
    std::string dataPath_;
    // Files of the exchange in progress that nothing reads once it ends (the request body, its
    // enciphered copy, the answer as received): removed when it ends, however it ends, unless kept.
    std::vector<std::string> exchangeFiles_;
};

}  // namespace qwt
