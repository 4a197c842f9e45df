#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kernel/db/dbloader.h"
#include "kernel/tests/info_env.h"

namespace qwt {
namespace {

std::string fixture(const char* name) { return std::string(QWT_FIXTURE_DIR) + "/" + name; }

TEST(DBLoader, LoadsAComponentOnce) {
    // A copy of its own, which no other case loads, then gone from the disk: a second load that
    // read the file again would find nothing.
    const test::TempFolder dir("qwt_info_test_");
    const std::string copy = (dir / "once.so").string();
    std::filesystem::copy_file(fixture("fakedb.so"), copy);
    ASSERT_TRUE(LoadDBLibrary(copy));
    std::filesystem::remove(copy);
    EXPECT_TRUE(LoadDBLibrary(copy));
    ComPtr<IDBService> service;
    EXPECT_TRUE(NewDBService(copy, service));
    EXPECT_TRUE(service);
}

TEST(DBLoader, RefusesMissingFilesAndLibrariesWithoutTheExport) {
    EXPECT_FALSE(LoadDBLibrary(fixture("absent.so")));
    EXPECT_FALSE(LoadDBLibrary(""));
    EXPECT_FALSE(LoadDBLibrary(fixture("nodbexport.so")));
    EXPECT_FALSE(LoadDBLibrary(fixture("nodbexport.so")));  // the failure is not remembered as a load
    // A folder, and a file that is no library at all.
    EXPECT_FALSE(LoadDBLibrary(std::string(QWT_FIXTURE_DIR)));
    const test::TempFolder dir("qwt_info_test_");
    std::string junk = (dir / "junk.so").string();
    test::InfoEnv::writePlain(junk, "not a library");
    EXPECT_FALSE(LoadDBLibrary(junk));
    ComPtr<IDBService> service;
    EXPECT_FALSE(NewDBService(fixture("nodbexport.so"), service));
    EXPECT_FALSE(service);
}

TEST(DBLoader, MakesServicesAndKeyFields) {
    ComPtr<IDBService> service;
    ASSERT_TRUE(NewDBService(fixture("fakedb.so"), service));
    ASSERT_TRUE(service);
    ComPtr<IDBService> second;
    ASSERT_TRUE(NewDBService(fixture("fakedb.so"), second));
    EXPECT_NE(service.get(), second.get());

    struct Case {
        const char* dbType;
        const char* table;
        const char* key;
    };
    const Case cases[] = {
        {"SQLITE", "NOID", "ROWID"},
        {"MYSQL", "T_NSRXX", "ID"},
        {"MYSQL", "NOID", ""},
        {"sqlite", "NOID", ""},  // the type compares exactly
    };
    for (const auto& c : cases) {
        ComPtr<IDBMechanism> db;
        ASSERT_TRUE(service->GetConnection(c.dbType, db));
        EXPECT_EQ(DBKeyField(db.get(), c.table), c.key) << c.dbType << " " << c.table;
    }
    EXPECT_EQ(DBKeyField(nullptr, "T"), "");
}

}  // namespace
}  // namespace qwt
