#pragma once
// Identity and declaration-password managers for tests of the libraries that only read their
// tokens; a test sets the members it needs.
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/identity.h"
#include "kernel/services.h"

namespace qwt::test {

class FakeIdentityManager : public ComObject<IIdentityManager> {
public:
    std::string loginToken = "good-token";
    std::string zrrdah = "ZRR0001";
    std::vector<std::string> authCompanies{"10011234567890"};
    void GetLoginToken(std::string& out) override { out = loginToken; }
    // A fresh list per call, filled from authCompanies, so a test can change it at any time.
    void GetAuthCompanies(ComPtr<IStringList>& out) override {
        out = nullptr;
        GetListFactory()->NewStringList(out);
        if (!out) return;
        for (auto& c : authCompanies) out->Add(c);
    }
    void GetZrrdah(std::string& out) override { out = zrrdah; }
};

class FakeSBMMManager : public ComObject<ISBMMManager> {
public:
    std::string token = "sbmm-token";
    void GetSBMMToken(std::string& out) override { out = token; }
    void ClearSBMMToken() override { token.clear(); }
};

}  // namespace qwt::test
