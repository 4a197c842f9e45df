// What the start-up makes of the network managers: which ones it starts, by start type and portal
// edition, and which failures fail the start.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/globalvars/tests/gv_env.h"
#include "kernel/info/errorinfo.h"

namespace qwt::test {
namespace netstart_cases {

// A manager whose Init answers as the test says and counts its calls.
class ScriptedNetManager : public ComObject<INetManager> {
public:
    ScriptedNetManager(std::int32_t code, std::string text) : code_(code), text_(std::move(text)) {}
    int inits = 0;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t Init() override {
        ++inits;
        if (code_ == 0) return 0;
        error_->SetError(code_, text_);
        return -1;
    }
    std::int32_t HttpPost(INetInfo*) override { return -1; }
    std::int32_t TestConnect() override { return -1; }
    void NewNetInfo(const std::string&, ComPtr<INetInfo>& out) override { out = nullptr; }
    std::int32_t GetAsynCount() override { return 0; }
    std::int32_t AsynHttpPost(std::int32_t, INetInfo*) override { return -1; }
    std::int32_t FetchData(std::int32_t, ComPtr<INetInfo>& out, std::int32_t) override {
        out = nullptr;
        return -1;
    }
    void CancelAsynRequest(std::int32_t) override {}
    bool SendHotTrackData(const std::string&) override { return false; }
    std::int32_t FetchDataMore(std::int32_t, ComPtr<INetInfo>& out, bool& more, std::int32_t) override {
        out = nullptr;
        more = false;
        return -1;
    }

private:
    std::int32_t code_;
    std::string text_;
    ComPtr<TErrorInfo> error_ = makeCom<TErrorInfo>();
};

// The service over the secret database with the three managers the start-up initialises scripted.
class ScriptedNetGlobalVars : public TestGlobalVars {
public:
    using TestGlobalVars::TestGlobalVars;
    ComPtr<ScriptedNetManager> xml, json, cloud;

    void GetNetManager(ComPtr<INetManager>& out) override { out = xml; }
    void GetGlobalNetManagerJson(ComPtr<INetManager>& out) override { out = json; }
    void GetGlobalNetManagerCloud(ComPtr<INetManager>& out) override { out = cloud; }
};

constexpr std::int32_t kXmlCode = 3001, kJsonCode = 3002, kCloudCode = 3003;

struct NetStartCase {
    const char* params;
    const char* edition;
    bool xmlFails, jsonFails, cloudFails;
    std::int32_t result;
    std::int32_t errorCode;  // left in the service's error information
    const char* errorText;
    int inits;  // Init calls of the XML, JSON and cloud managers, as three digits
};

// Each start opens the secret database (a key derivation, a noticeable part of a second under the
// sanitizers): the cases come in two tables of a test each.
void ExpectNetStarts(const std::vector<NetStartCase>& cases) {
    ASSERT_TRUE(GvEnv::get().hasDBHub()) << "dbhub.so is missing from the program folder the build assembles";
    GvEnv::get().freshRoot();
    auto& platform = GvEnv::get().platform();
    platform.codes = {"03", "57"};
    platform.curSubApp = "03";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.params) + " " + c.edition + " " + std::to_string(c.inits));
        platform.edition = c.edition;
        auto gv = makeCom<ScriptedNetGlobalVars>(DefaultSecuritySettings());
        gv->connectType = 1;  // the secret database, whatever the start type
        gv->xml = makeCom<ScriptedNetManager>(c.xmlFails ? kXmlCode : 0, "XML管理器失败");
        gv->json = makeCom<ScriptedNetManager>(c.jsonFails ? kJsonCode : 0, "JSON管理器失败");
        gv->cloud = makeCom<ScriptedNetManager>(c.cloudFails ? kCloudCode : 0, "云管理器失败");

        EXPECT_EQ(gv->Init(c.params), c.result);
        EXPECT_EQ(gv->IsInitialized(), c.result == 0);
        EXPECT_FALSE(gv->IsInitializing());
        EXPECT_EQ(gv->GetRunMode(), c.result == 0 ? 3 : 0);
        EXPECT_EQ(gv->xml->inits * 100 + gv->json->inits * 10 + gv->cloud->inits, c.inits);
        ComPtr<IErrorInfo> error;
        gv->GetErrorInfo(error);
        ASSERT_TRUE(error);
        std::string text;
        error->GetErrorMsg(text);
        EXPECT_EQ(error->GetErrorCode(), c.errorCode);
        EXPECT_EQ(text, c.errorText);
    }
    platform.edition = "VOD1";
}

TEST(GlobalVarsNetStart, TheFirstStartTypeStartsEveryManagerAndOnlyTheXmlManagerFailsTheStart) {
    ExpectNetStarts({
        {"", "VOD1", false, false, false, 0, 0, "", 111},
        {"", "VOD1", true, false, false, -1, kXmlCode, "XML管理器失败", 100},
        {"", "VOD1", true, true, true, -1, kXmlCode, "XML管理器失败", 100},
        {"", "VOD1", false, true, false, 0, kJsonCode, "JSON管理器失败", 111},
        {"", "VOD1", false, false, true, 0, kCloudCode, "云管理器失败", 111},
        {"", "VOD1", false, true, true, 0, kCloudCode, "云管理器失败", 111},  // the last failure stays
        {"STARTTYPE=0;", "VOD2", false, true, false, 0, kJsonCode, "JSON管理器失败", 111},
    });
}

// Other start types leave the managers alone, unless the portal is the VOD2 edition.
TEST(GlobalVarsNetStart, OtherStartTypesStartTheManagersOnlyForTheSecondEdition) {
    ExpectNetStarts({
        {"STARTTYPE=1;", "VOD1", true, true, true, 0, 0, "", 0},
        {"STARTTYPE=2;", "", true, true, true, 0, 0, "", 0},
        {"STARTTYPE=1;", "vod2", true, true, true, 0, 0, "", 0},
        {"STARTTYPE=1;", "VOD2", true, false, false, -1, kXmlCode, "XML管理器失败", 100},
        {"STARTTYPE=1;", "VOD2", false, false, true, 0, kCloudCode, "云管理器失败", 111},
    });
}

}  // namespace netstart_cases
}  // namespace qwt::test
