#pragma once
// TNetManagerSxfw: the tax-risk platform manager. Posts a record's JSON text to the action's
// path on the platform's server through its own HTTP client and reads the platform's answer
// ("type", "code", "content", "cause").
#include <string>

#include "net/netmanager.h"

namespace qwt {

class TNetManagerSxfw : public TNetManager {
public:
    TNetManagerSxfw() = default;

    std::int32_t Init() override;
    std::int32_t HttpPost(INetInfo* info) override;
    // Configures the server; 0 in every case.
    std::int32_t TestConnect() override;
    void InitNetInfo(INetInfo* info, const std::string& actionCode) override;

    // A short, single-line cut of a server answer for the log.
    static std::string LogCut(const std::string& text);

protected:
    void SetNetParam() override;
    ComPtr<IHttpClient> httpClient() override;

private:
    std::int32_t buildHttpRequest(INetInfo* info);
    std::int32_t readAnswer(INetInfo* info, const std::string& answer);

    std::string requestBody_;  // UTF-8 body of the last request built
};

}  // namespace qwt
