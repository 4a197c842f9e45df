// The insurance platform's identity credential: one row per agent, month and kind, replaced in
// one transaction and kept enciphered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/support/checks.h"
#include "wagetax/core/schedules/zbx_sfpz.h"
#include "wagetax/core/tests/schedules/zbx_sfpz_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::TestEnv;

namespace zbx_sfpz {

using Lines = std::vector<std::string>;

// The key is agent, month and kind: the four credentials differ in at least one of them and so
// make four rows. AgentId is 12, as the expected rows show. Replacing the health credential must
// leave the other three rows as they are.
TEST_F(ZbxTest, OneCredentialPerAgentMonthAndKindTheLaterReplacingTheEarlier) {
    storeCredential(TestEnv::AgentId, "201901", 0, "first-health");
    storeCredential(TestEnv::AgentId, "201901", 1, "pension");
    storeCredential(TestEnv::AgentId + 1, "201901", 0, "other-agent");
    storeCredential(TestEnv::AgentId, "201812", 0, "earlier-month");

    // The health credential used by an upload, then downloaded again: back to unused.
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> used = loadCredential(0);
    // Saving a loaded credential replaces its row with the object's current values, so the used
    // mark and the upload time have to survive the round trip.
    used->SetSFSC(1);
    used->SetSCSJ("2019-02-10 09:30:00");
    ASSERT_EQ(credentials()->SaveSFPZInfo(used.get()), 0) << credentialError();
    EXPECT_EQ(credentialRows(), (Lines{"12 201812 0 0", "12 201901 0 1", "12 201901 1 0", "13 201901 0 0"}));
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> again = loadCredential(0);
    EXPECT_EQ(again->GetSFSC(), 1);
    std::string scsj;
    again->GetSCSJ(scsj);
    EXPECT_EQ(scsj, "2019-02-10 09:30:00");

    // storeCredential starts from a new info object whose SFSC is 0, which is why the replaced row
    // falls back from 1 to 0.
    storeCredential(TestEnv::AgentId, "201901", 0, "second-health");
    EXPECT_EQ(credentialRows(), (Lines{"12 201812 0 0", "12 201901 0 0", "12 201901 1 0", "13 201901 0 0"}));
    const struct {
        std::int32_t kind;
        const char* sfpz;
    } cases[] = {{0, "second-health"}, {1, "pension"}};
    for (const auto& c : cases) {
        std::string sfpz;
        loadCredential(c.kind)->GetSFPZ(sfpz);
        EXPECT_EQ(sfpz, c.sfpz) << c.kind;
    }
}

// Having no credential is not an error: the load returns 0 and a usable object with empty content.
// The two stored rows each miss the key by one part, the month or the agent, and must not be
// picked instead.
TEST_F(ZbxTest, AMonthWithoutCredentialLoadsAnEmptyOne) {
    storeCredential(TestEnv::AgentId, "201812", 0, "earlier-month");
    storeCredential(TestEnv::AgentId + 1, "201901", 0, "other-agent");
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> info = loadCredential(0);
    ASSERT_TRUE(info);
    std::string sfpz;
    info->GetSFPZ(sfpz);
    EXPECT_EQ(sfpz, "");
    EXPECT_EQ(info->GetSFSC(), 0);
}

TEST_F(ZbxTest, TheCredentialIsStoredEncipheredAndReadBackPlain) {
    // The long run of one letter gives the text a recognisable middle: the stored value may
    // contain neither the start of the secret nor 40 of those letters in a row. The length also
    // shows that nothing is cut off on the way back.
    const std::string secret = "eyJhbGciOiJIUzI1NiJ9." + std::string(600, 'x') + ".sig";
    storeCredential(TestEnv::AgentId, "201901", 0, secret);
    const auto stored = rows("SELECT SFPZ FROM QWT_YKYJ_ZBXSFPZXXB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("SFPZ").find("eyJhbGci"), std::string::npos);
    EXPECT_EQ(stored[0].at("SFPZ").find(std::string(40, 'x')), std::string::npos);
    std::string back;
    loadCredential(0)->GetSFPZ(back);
    EXPECT_EQ(back, secret);

    // A value that is not ours (another installation's) reads as no credential.
    exec("UPDATE QWT_YKYJ_ZBXSFPZXXB SET SFPZ = 'bm90IG91cnM='");
    // back still holds the secret from the load above, so GetSFPZ has to overwrite it with an
    // empty text. The load itself still returns 0, which loadCredential checks.
    loadCredential(0)->GetSFPZ(back);
    EXPECT_EQ(back, "");
}

TEST_F(ZbxTest, AFailedReplacementKeepsTheOldCredential) {
    storeCredential(TestEnv::AgentId, "201901", 0, "kept");
    // The trigger lets the removal of the old row through and aborts the insert of the new one, so
    // the old credential survives only if both steps are rolled back together. In SQLite a TEMP
    // trigger belongs to one connection; it works here because the manager writes through the same
    // connection as exec.
    exec("CREATE TEMP TRIGGER zbx_refuse BEFORE INSERT ON QWT_YKYJ_ZBXSFPZXXB BEGIN SELECT RAISE(ABORT, 'refused'); "
         "END");
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> info;
    credentials()->NewSFPZInfo(info);
    info->SetKJYWRID(TestEnv::AgentId);
    info->SetSDYF("201901");
    info->SetSFPZ("lost");
    EXPECT_EQ(credentials()->SaveSFPZInfo(info.get()), -1);
    EXPECT_THAT(credentialError(), ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    exec("DROP TRIGGER zbx_refuse");
    std::string sfpz;
    loadCredential(0)->GetSFPZ(sfpz);
    EXPECT_EQ(sfpz, "kept");
}

}  // namespace zbx_sfpz
}  // namespace qwt::wagetax::test
