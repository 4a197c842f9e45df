#pragma once
// TNetManagerCloud: the cloud channel. The JSON exchange of the JSON manager, posted through the
// cloud's private HTTP client to the server of "NetCommunication.ncc", with per-action settings
// from "Actions.ini" under the newer service codes (no aliases), the channel's extra identity
// values, and the company-state restriction of synchronous posts.
#include <string>

#include "kernel/intf/net.h"
#include "net/netjsoncore.h"

namespace qwt {

class TNetManagerCloud : public ComObject<INetManager>, protected TJsonExchange {
public:
    TNetManagerCloud();
    ~TNetManagerCloud() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    std::int32_t Init() override;
    std::int32_t HttpPost(INetInfo* info) override;
    std::int32_t TestConnect() override;
    void NewNetInfo(const std::string& actionCode, ComPtr<INetInfo>& out) override;
    std::int32_t GetAsynCount() override;
    std::int32_t AsynHttpPost(std::int32_t tag, INetInfo* info) override;
    std::int32_t FetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait) override;
    std::int32_t FetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait) override;
    void CancelAsynRequest(std::int32_t tag) override;
    bool SendHotTrackData(const std::string& data) override;

    // The position of the code among "NL001" ... "NL012", the actions an abnormal company may
    // still use through this channel; -1 when absent.
    static int IsClientChannelAction(const std::string& code);

protected:
    IErrorInfo* ExchangeErrorInfo() override { return errorInfo_.get(); }
    ComPtr<IHttpClient> ExchangeClient() override;
    void WaitBetweenPolls(std::int64_t milliseconds, bool advance) override;
    bool CheckBeforePost(INetInfo* info) override;

private:
    // Server address, action path, port and time-out of "NetCommunication.ncc"; false (logged)
    // when the file or its communication is missing. A file that is no XML raises.
    bool GetHttpServerInfo(std::string& address, std::string& action, int& port, int& timeout, bool& hasServer);
    void SetNetParam();
    void InitNetInfo(INetInfo* info, const std::string& code);

    ComPtr<IErrorInfo> errorInfo_;
};

}  // namespace qwt
