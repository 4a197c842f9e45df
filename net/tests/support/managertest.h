#pragma once
// The fixture base of the tests that post through a network manager on the stand-in's
// environment: the environment, requests of a code with a body, and their request heads.
#include <gtest/gtest.h>

#include <string>

#include "kernel/tests/support/env_helpers.h"
#include "net/tests/support/netenv.h"

namespace qwt::test {

inline std::string errorText(INetManager* m) { return ErrorText(m); }

// A request of code with body, sent without a login-token check.
inline ComPtr<INetInfo> newRequest(INetManager* m, const std::string& code, const std::string& body) {
    ComPtr<INetInfo> info;
    m->NewNetInfo(code, info);
    EXPECT_TRUE(info);
    if (info) {
        info->SetRequestData(body);
        info->SetOptions("IgnoreToken=true;");
    }
    return info;
}

// M is the manager type the fixture holds in mgr; its SetUp fills mgr.
template <class M>
class ManagerOnNetEnv : public ::testing::Test {
protected:
    static NetEnv& env() { return NetEnv::get(); }
    ComPtr<INetInfo> request(const std::string& code) { return request(code, defaultBody); }
    ComPtr<INetInfo> request(const std::string& code, const std::string& body) {
        return newRequest(mgr.get(), code, body);
    }
    static ComPtr<IHttpHead> head(INetInfo* info) {
        ComPtr<IHttpHead> h;
        info->GetRequestHead(h);
        return h;
    }
    static std::string head(INetInfo* info, void (IHttpHead::*getter)(std::string&)) {
        std::string s;
        ((*head(info)).*getter)(s);
        return s;
    }
    std::string defaultBody;
    ComPtr<M> mgr;
};

}  // namespace qwt::test
