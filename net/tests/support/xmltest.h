#pragma once
// The fixture base of the XML manager's tests on the stand-in: the manager of the global-variables
// service, its error information, requests with files, and the names of the answer's files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/net.h"
#include "net/tests/support/netenv.h"

namespace qwt::test {

class XmlManagerTest : public ::testing::Test {
protected:
    using Files = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override {
        QWT_REQUIRE_NETENV();
        env().globalVars()->GetNetManager(manager);
        ASSERT_TRUE(manager);
        manager->GetErrorInfo(error);
        error->Reset();
    }
    static NetEnv& env() { return NetEnv::get(); }

    // A request of code whose body is the given files (name, bytes), written to fresh folders.
    ComPtr<INetInfo> newInfo(const std::string& code, const Files& files) {
        ComPtr<INetInfo> info;
        manager->NewNetInfo(code, info);
        ComPtr<INetFileItems> list;
        info->GetRequestFiles(list);
        for (auto& [name, bytes] : files) {
            ComPtr<INetFileItem> item;
            list->NewItem(item);
            item->SetFileName(name);
            item->SetFilePath(env().writeTempFile(name, bytes));
            list->Add(item.get());
        }
        return info;
    }
    static ComPtr<IHttpHead> head(INetInfo* info) {
        ComPtr<IHttpHead> h;
        info->GetRequestHead(h);
        return h;
    }
    std::string message() {
        std::string m;
        error->GetErrorMsg(m);
        return m;
    }
    static std::vector<std::string> responseNames(INetInfo* info) {
        ComPtr<INetFileItems> list;
        info->GetResponseFiles(list);
        std::vector<std::string> names;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<INetFileItem> item;
            list->GetItem(i, item);
            std::string n;
            item->GetFileName(n);
            names.push_back(n);
        }
        return names;
    }

    ComPtr<INetManager> manager;
    ComPtr<IErrorInfo> error;
};

}  // namespace qwt::test
