/*
 * Puts the real credential manager behind the category manager and gives tests two views of its
 * work: through the manager, or straight at the table's rows. SetUp runs the base fixture first,
 * since db_ comes from there, then ensures the table and empties it; TearDown cleans up before the
 * base closes down. A failed save or load is reported with the manager's last error text.
 */
#include "wagetax/core/tests/schedules/zbx_sfpz_fixture.h"

#include "kernel/getters.h"
#include "testing/support/checks.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/schedules/zbx_sfpz.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;

void ZbxTest::SetUp() {
    RegisterPayeeTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before db_ is used.
    if (HasFatalFailure()) return;
    SetManagerConstructor(YkyjManagerKind::ZBXZDDK, [] {
        auto manager = makeCom<TQWT_YKYJ_ZBXZDDKManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_ZBXZDDKManager*>(manager.get()));
    });
    EnsureZbxSfpzSchema(db_.get());
    // A test that stops halfway can leave this trigger behind, and it would refuse the inserts of
    // the next one.
    exec("DROP TRIGGER IF EXISTS zbx_refuse");
    exec("DELETE FROM QWT_YKYJ_ZBXSFPZXXB");
}

void ZbxTest::TearDown() {
    if (db_) {
        exec("DROP TRIGGER IF EXISTS zbx_refuse");
        exec("DELETE FROM QWT_YKYJ_ZBXSFPZXXB");
    }
    RegisterPayeeTest::TearDown();
}

ComPtr<IQWT_YKYJ_ZBXZDDKManager> ZbxTest::credentials() {
    ComPtr<IQWT_YKYJ_CategoryManager> root = ZbxCategoryManager();
    ComPtr<IQWT_YKYJ_ZBXZDDKManager> manager;
    if (root) root->GetZBXZDDKManager(manager);
    EXPECT_TRUE(manager);
    return manager;
}

void ZbxTest::storeCredential(std::int32_t agent, const std::string& sdyf, std::int32_t pzlx, const std::string& sfpz) {
    ComPtr<IQWT_YKYJ_ZBXZDDKManager> manager = credentials();
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> info;
    manager->NewSFPZInfo(info);
    info->SetKJYWRID(agent);
    info->SetSDYF(sdyf);
    info->SetPZLX(pzlx);
    info->SetSFPZ(sfpz);
    EXPECT_EQ(manager->SaveSFPZInfo(info.get()), 0) << credentialError();
}

ComPtr<IQWT_YKYJ_ZBXSFPZInfo> ZbxTest::loadCredential(std::int32_t pzlx) {
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> info;
    EXPECT_EQ(credentials()->LoadCurSFPZInfo(pzlx, info), 0) << credentialError();
    return info;
}

std::vector<std::string> ZbxTest::credentialRows() {
    std::vector<std::string> out;
    for (auto& r : rows("SELECT KJYWRID, SDYF, PZLX, SFSC FROM QWT_YKYJ_ZBXSFPZXXB ORDER BY KJYWRID, SDYF, PZLX"))
        out.push_back(r["KJYWRID"] + " " + r["SDYF"] + " " + r["PZLX"] + " " + r["SFSC"]);
    return out;
}

// Asks credentials() again for the manager, so the text belongs to the failed call only as long as
// the category manager keeps handing out the same instance.
std::string ZbxTest::credentialError() {
    ComPtr<IErrorInfo> error;
    credentials()->GetLastError(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

}  // namespace qwt::wagetax::test
