#pragma once
// TNetManagerJson: requests whose body is a JSON text, posted to an action path of the tax
// server's JSON service through the manager's private HTTP client, with the asynchronous
// feedback exchange, the service-code aliases and the hot-track statistics upload.
#include <string>
#include <vector>

#include "net/netjsoncore.h"
#include "net/netmanager.h"

namespace qwt {

class TNetManagerJson : public TNetManager, protected TJsonExchange {
public:
    TNetManagerJson();
    ~TNetManagerJson() override;

    std::int32_t Init() override;
    std::int32_t HttpPost(INetInfo* info) override;
    // TestConnect stays the XML manager's: it tests the shared "Default" client.
    void NewNetInfo(const std::string& actionCode, ComPtr<INetInfo>& out) override;
    std::int32_t GetAsynCount() override;
    std::int32_t AsynHttpPost(std::int32_t tag, INetInfo* info) override;
    std::int32_t FetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait) override;
    std::int32_t FetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait) override;
    void CancelAsynRequest(std::int32_t tag) override;
    bool SendHotTrackData(const std::string& data) override;

protected:
    IErrorInfo* ExchangeErrorInfo() override { return errorInfo_.get(); }
    ComPtr<IHttpClient> ExchangeClient() override;
    void WaitBetweenPolls(std::int64_t milliseconds, bool advance) override;

private:
    // The server of the platform for this sub-application, into the private client. Not the
    // inherited SetNetParam, which TestConnect keeps using for the "Default" client.
    void SetJsonNetParam();

    std::vector<std::string> actionAlias_;  // "newer=older" texts
};

}  // namespace qwt
