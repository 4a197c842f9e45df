#pragma once
// What the company manager's tests run against: the application-services environment (the
// tax-server stand-in, globalsvc and appcore on a program folder copy), and a manager of the test's
// own on a fresh database with a company file of its own.
#include <gtest/gtest.h>

#include <string>

#include "appsvc/company.h"
#include "kernel/intf/db.h"
#include "appsvc/tests/support/appenv.h"

namespace qwt::appsvc::test {

using qwt::test::AppEnv;

// A fresh database in a folder of its own; none when the database component cannot be loaded.
ComPtr<IDBMechanism> FreshCompanyDatabase(std::string& folder);

// The manager on a database and company file given by the test.
class TestCompanyManager : public TDKDJCompanyManager {
public:
    ComPtr<IDBMechanism> db;
    std::string file;  // the company file; empty: no program folder

protected:
    ComPtr<IDBMechanism> database() override { return db; }
    std::string companyFile() override { return file; }
};

// Per test: the environment reset, the per-action settings of the manager's codes, an online
// login method (posts are refused offline), a manager on a fresh database.
class CompanyEnvTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const AppEnv& env() const { return AppEnv::get(); }
    // Registers the company of a taxpayer number that the stand-in knows with one company.
    ComPtr<IKjywrInfo> registe(const std::string& nsrsbh);
    std::string errorText() const;
    std::string scalar(const std::string& sql) const;
    std::string sbmmToken() const;
    void setSbmmToken(const std::string& token) const;

    ComPtr<TestCompanyManager> mgr;
    std::string folder;
};

}  // namespace qwt::appsvc::test
