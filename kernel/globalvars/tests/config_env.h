#pragma once
// What the configuration-object tests share: a scratch program folder with a platform
// configuration, the real base functions and platform manager, an owner that hands out the
// objects under test, and a database of the real component when it has been built.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/tests/support/files.h"
#include "kernel/globalvars/agent.h"
#include "kernel/globalvars/businfuncs.h"
#include "kernel/globalvars/schema.h"
#include "kernel/globalvars/subapp.h"
#include "kernel/globalvars/sysconfig.h"
#include "kernel/globalvars/userconfig.h"
#include "kernel/db/dbloader.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"

namespace qwt::test {

// The global-variables service as the configuration objects see it: every object a test set.
class ConfigOwner : public ComObject<IGlobalVars>, public GlobalVarsStub {
public:
    void GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) override { out = baseFuncs; }
    void GetFileKey(std::string& out) override { out = fileKey; }
    void GetGlobalPlatformManager(ComPtr<IPlatformManager>& out) override { out = platform; }
    void GetGlobalSubAppInfo(ComPtr<ISubAppInfo>& out) override { out = subApp; }
    void GetGlobalKjywrInfo(ComPtr<IKjywrInfo>& out) override { out = agent; }
    void GetGlobalBusinFuncs(ComPtr<IBusinFuncs>& out) override { out = businFuncs; }
    void GetGlobalSysConfig(ComPtr<ISysConfig>& out) override { out = sysConfig; }
    void GetGlobalUserConfig(ComPtr<IUserConfig>& out) override { out = userConfig; }
    void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) override { out = db; }

    using GlobalVarsStub::baseFuncs;
    using GlobalVarsStub::fileKey;
    ComPtr<IPlatformManager> platform;
    ComPtr<ISubAppInfo> subApp;
    ComPtr<IKjywrInfo> agent;
    ComPtr<IBusinFuncs> businFuncs;
    ComPtr<ISysConfig> sysConfig;
    ComPtr<IUserConfig> userConfig;
    ComPtr<IDBMechanism> db;

    // Breaks the owner's references to objects that refer back to it.
    void reset() {
        subApp = nullptr;
        agent = nullptr;
        businFuncs = nullptr;
        sysConfig = nullptr;
        userConfig = nullptr;
        db = nullptr;
    }
};

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestHost::start();
        std::filesystem::create_directories(dir_ + "Temp");
        owner = makeCom<ConfigOwner>();
        auto bf = makeCom<hostsvc::TBaseFuncs>(dir_);
        owner->baseFuncs = bf;
        owner->fileKey = "mork7319";
        writePlatform("");
        owner->agent = NewKjywrInfoObject(*owner);
        owner->businFuncs = NewBusinFuncs(*owner);
    }
    void TearDown() override {
        owner->reset();
    }

    // Writes the portal configuration (edition code) and makes sub-application "03".
    void writePlatform(const std::string& edition) {
        writeFile(dir_ + "Common/Platform.ini",
                  toGbk("[Portal]\r\nCurSubApp=03\r\nEditionCode=" + edition +
                      "\r\n[SubApp.03]\r\nEnabled=1\r\nName=代扣代缴\r\nPath=apps/03/\r\nUserDataPath=users/03/\r\n"
                      "ProductCode=P03\r\nVersion=1.0\r\nFrameLowVersion=0.9\r\nDbcFile=apps/03/db.dbc\r\n"
                      "SysConfigFile=apps/03/Sys.ini\r\nUserConfigFile=users/03/User.ini\r\n"
                      "[SubApp.57]\r\nEnabled=1\r\nName=业务模块\r\nPath=apps/57/\r\nUserDataPath=users/57/\r\n"));
        owner->platform = makeCom<hostsvc::TPlatformManager>(dir_);
        auto sub = NewSubAppInfo(*owner);
        sub->Init("", "");
        ASSERT_EQ(sub->UpdateByAppCode("03", ""), 0);
        owner->subApp = sub;
    }

    // The first read makes "SysConfig.dat"; writes need it to exist.
    void openDat() {
        std::string text;
        owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "", text);
    }

    ComPtr<TSysConfig> newSysConfig() {
        auto cfg = makeCom<TSysConfig>(*owner);
        owner->sysConfig = cfg;
        return cfg;
    }

    // A fresh database of the real component with the service's tables; none (and the caller's
    // test failed) when the component is missing from the program folder.
    bool openDatabase() {
        const std::string lib = std::string(QWT_APP_DIR) + "/dbhub.so";
        if (!std::filesystem::exists(lib)) return false;
        ComPtr<IDBService> service;
        if (!NewDBService(lib, service) || !service) return false;
        const std::string doc =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DBCONFIG><DATABASES><DATABASE><NAME>RAZEROMainCon</NAME>"
            "<ENABLE>True</ENABLE><DBTYPE>SQLITE3</DBTYPE><CONTYPE>SQLITE</CONTYPE><LOCALDB>" +
            dir_ + "data.db</LOCALDB><CONSTR>Data Source=%LOCALDB%;Password=test;</CONSTR></DATABASE></DATABASES>"
                   "</DBCONFIG>";
        if (!service->LoadConfigText("", doc, 0, 0)) return false;
        ComPtr<IDBMechanism> db;
        if (!service->GetConnection("RAZEROMainCon", db) || !db) return false;
        EnsureSchema(db.get());
        owner->db = db;
        dbService_ = service;
        return true;
    }

    bool exec(const std::string& sql) {
        ComPtr<IDBCommand> cmd;
        owner->db->NewCommand(0, cmd);
        bool ok = cmd && cmd->ExecSQL(sql);
        if (!ok && cmd) {
            std::string err;
            cmd->GetLastError(err);
            ADD_FAILURE() << sql << ": " << err;
        }
        return ok;
    }
    std::string scalar(const std::string& sql) {
        ComPtr<IDBQuery> q;
        owner->db->NewQuery(0, q);
        std::string out;
        if (q && q->OpenSQL(sql)) q->GetFirstText(out);
        return out;
    }

    std::string appPath() const { return dir_ + "apps/03/"; }
    static void writeFile(const std::string& file, const std::string& bytes) { qwt::test::writeFile(file, bytes); }
    static std::string readFile(const std::string& file) { return qwt::test::readFile(file); }
    // Files left in a folder (none when it is absent).
    static int fileCount(const std::string& folder) {
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) ++n;
        return n;
    }

    const qwt::test::TempFolder tmp_{"qwt_gvconfig_"};
    const std::string dir_ = tmp_.folder();
    ComPtr<ConfigOwner> owner;
    ComPtr<IDBService> dbService_;
};

}  // namespace qwt::test
