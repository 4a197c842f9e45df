// The withholding-agent record, its list and its rows in both agent tables.
#if defined(QWT_HAVE_HOSTSVC_BASE)
#include "kernel/agent/agentstore.h"
#include "kernel/globalvars/tests/config_env.h"

namespace qwt::test {
namespace {

// Counts the change notices that arrive. The handler carries a plain pointer to this object as its
// context, so the object must stay alive as long as a registered handler can still be called.
struct Notices {
    int calls = 0;
    static void onChange(void* ctx, IInterface*, ComPtr<INamedStringList>&) { ++static_cast<Notices*>(ctx)->calls; }
    ChangeHandler handler() { return {&Notices::onChange, this}; }
};

// Runs one set of checks on a fresh record and again after Clear, so both states are held to the
// same defaults. The text in when names the stage in a failure message.
TEST_F(ConfigTest, NewAndClearedAgentDefaults) {
    auto info = NewKjywrInfoObject(*owner);
    auto check = [&](const char* when) {
        EXPECT_EQ(info->GetNJBABZ(), 1) << when;
        EXPECT_EQ(info->GetNJLQBABZ(), 1) << when;
        EXPECT_TRUE(info->GetNeedDownLoad()) << when;
        EXPECT_TRUE(info->GetYXBZ()) << when;
        EXPECT_FALSE(info->GetSFZC()) << when;
        EXPECT_FALSE(info->GetIsTemp()) << when;
        std::string bm;
        info->GetKJYWRBM(bm);
        EXPECT_EQ(bm, "") << when;
    };
    check("new");
    // These writes move fields away from their defaults first. Without them the second check would
    // pass even if Clear did nothing.
    info->SetKJYWRBM("91330000X");
    info->SetNJBABZ(5);
    info->SetIsTemp(true);
    info->Clear();
    check("cleared");
    // Writing true is expected to have no effect: the getter still answers false.
    info->SetIsAdminInstitute(true);
    EXPECT_FALSE(info->GetIsAdminInstitute());
}

// Separates three kinds of write by the notice count: a protocol setter raises it to 1, a direct
// setter leaves it there, and a protocol setter on a temporary record stores its value silently.
TEST_F(ConfigTest, ProtocolWritesNotifyUnlessTemporary) {
    auto info = NewKjywrInfoObject(*owner);
    auto gv = info.as<IBaseGlobalVar>();
    ASSERT_TRUE(gv);
    Notices notices;
    gv->RegisterChangeNotify("t", notices.handler());
    info->SetKJYWRBM("A1");
    EXPECT_EQ(notices.calls, 1);
    info->SetSWGLM("direct");  // a direct setter
    EXPECT_EQ(notices.calls, 1);
    // The count is still 1 after the next two writes, so neither switching to temporary nor the
    // code written afterwards calls the handler.
    info->SetIsTemp(true);
    info->SetKJYWRBM("A2");
    EXPECT_EQ(notices.calls, 1);
    std::string bm;
    info->GetKJYWRBM(bm);
    EXPECT_EQ(bm, "A2");
}

TEST_F(ConfigTest, BusinessOperationCompanyByRegistrationType) {
    auto info = NewKjywrInfoObject(*owner);
    info->SetIsTemp(true);
    // The registration type is compared as a whole. "41" is only the start of "410" and "4100"
    // only begins with it, and both must give false, as must the empty text.
    for (auto [jjlx, expected] : {std::pair{"410", true}, {"390", true}, {"41", false}, {"4100", false}, {"", false}}) {
        info->SetJJLX(jjlx);
        EXPECT_EQ(info->IsSCJYCompany(), expected) << jjlx;
    }
}

TEST_F(ConfigTest, AgentListFindsByCodeIgnoringCase) {
    auto list = NewKjywrInfosObject(*owner);
    auto a = NewKjywrInfoObject(*owner), b = NewKjywrInfoObject(*owner);
    a->SetIsTemp(true);
    a->SetKJYWRBM("91abc");
    a->SetKJYWRID(7);
    b->SetKJYWRBM("X");
    list->Add(a.get());
    // Inserting at 0 moves the record added before it, so b is at index 0 and a at index 1. The
    // index checks below rest on this order.
    list->Insert(0, b.get());
    ComPtr<IKjywrInfo> found;
    // The stored code is "91abc" and the one looked for "91ABC", so a hit proves that case is
    // ignored.
    list->FindByBM("91ABC", found);
    EXPECT_EQ(found.get(), a.get());
    EXPECT_EQ(list->IndexOfBM("none"), -1);
    EXPECT_EQ(list->IndexOfID(7), 1);
    EXPECT_EQ(list->GetTempCount(), 1);
    auto stranger = NewKjywrInfoObject(*owner);
    // Remove answers with the index the record had, or -1 for a record that is not in the list,
    // which then keeps its length. Removing a gives 1 and leaves b as the last entry.
    EXPECT_EQ(list->Remove(stranger.get()), -1);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Remove(a.get()), 1);
    list->Last(found);
    EXPECT_EQ(found.get(), b.get());
}

TEST_F(ConfigTest, AgentRoundTripThroughBothTables) {
    ASSERT_TRUE(openDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
    auto info = NewKjywrInfoObject(*owner);
    info->SetIsTemp(true);
    // The apostrophe here, and the quote and semicolon in the remark below, would break a
    // statement built by plain joining. They must come back as ordinary text.
    info->SetKJYWRBM("91330100MA2'X");
    info->SetKJYWRMC("杭州某某科技有限公司 O'Brien");
    info->SetSWDJZH("91330100MA2'X");
    info->SetZGSWJG("13301000000");
    info->SetBMBH("01");
    info->SetBMMC("财务部");
    info->SetBZ("备注'; DROP TABLE KJYWRXXB; --");
    info->SetGSGBZE(Currency::fromRaw(123456789));
    info->SetSFSS(true);
    info->SetSBMS(1);
    info->SetIsTemp(false);
    std::string err;
    ASSERT_TRUE(SaveKjywrInfo(owner->db.get(), info.get(), err)) << err;
    // Saving writes the id it assigned back into the record, which is why the second save can find
    // the same rows again.
    EXPECT_GT(info->GetKJYWRID(), 0);
    EXPECT_EQ(scalar("SELECT NSRSBH FROM KJYWRXXB"), "91330100MA2'X");
    EXPECT_EQ(scalar("SELECT SFSSGS FROM KJYWRXXB"), "1");

    // Saves the same record a second time under a new name. One row in each table afterwards shows
    // an update in place and not a second insert.
    info->SetIsTemp(true);
    info->SetKJYWRMC("新名称");
    ASSERT_TRUE(SaveKjywrInfo(owner->db.get(), info.get(), err)) << err;
    EXPECT_EQ(scalar("SELECT count(*) FROM KJYWRXXB"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM KJYWRXXBMFB"), "1");

    auto list = NewKjywrInfosObject(*owner);
    // The loader gets a factory for new records and a list to put them in, so the test decides
    // which owner the loaded records belong to.
    ASSERT_TRUE(LoadKjywrInfos(owner->db.get(), [&] { return NewKjywrInfoObject(*owner); }, list.get(), err)) << err;
    ASSERT_EQ(list->GetCount(), 1);
    ComPtr<IKjywrInfo> back;
    list->First(back);
    std::string text;
    // Fields of different types are compared as text through their property names. The expected
    // side is the record as last saved, so it includes the changed name and the assigned id.
    for (const char* name : {"KJYWRBM", "KJYWRMC", "SWDJZH", "ZGSWJG", "BMBH", "BMMC", "BZ", "GSGBZE", "SFSS", "SBMS",
                             "KJYWRID", "YXBZ"}) {
        std::string expected;
        info->GetPropValueByName(name, expected);
        back->GetPropValueByName(name, text);
        EXPECT_EQ(text, expected) << name;
    }
    // The record was temporary during its second save, yet the loaded one is not: the mark does
    // not travel through the tables.
    EXPECT_FALSE(back->GetIsTemp());
}

TEST_F(ConfigTest, NewDepartmentGetsAnIdFreeInBothTables) {
    ASSERT_TRUE(openDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
    // Two departments of one agent: the agent row keeps the id of the department saved last.
    auto department = [&](const char* bmbh) {
        auto info = NewKjywrInfoObject(*owner);
        info->SetIsTemp(true);
        info->SetKJYWRBM("91330100AGENT");
        info->SetBMBH(bmbh);
        info->SetBMMC(std::string("部门") + bmbh);
        return info;
    };
    std::string err;
    auto first = department("01"), second = department("02"), third = department("03");
    ASSERT_TRUE(SaveKjywrInfo(owner->db.get(), first.get(), err)) << err;
    ASSERT_TRUE(SaveKjywrInfo(owner->db.get(), second.get(), err)) << err;
    // Saving the first department again puts its id back into the agent row. If the ids were 1 and
    // 2, the agent table alone would then suggest 2 as the next free one, which the second
    // department already holds. The third save must therefore look at both tables.
    ASSERT_TRUE(SaveKjywrInfo(owner->db.get(), first.get(), err)) << err;
    ASSERT_TRUE(SaveKjywrInfo(owner->db.get(), third.get(), err)) << err;
    EXPECT_NE(third->GetKJYWRID(), second->GetKJYWRID());
    EXPECT_EQ(scalar("SELECT count(*) FROM KJYWRXXBMFB"), "3");
    EXPECT_EQ(scalar("SELECT BMMC FROM KJYWRXXBMFB WHERE BMBH = '02'"), "部门02") << "no department overwritten";

    // A save that fails leaves the record without the id it was given.
    auto nameless = department("04");
    // The trigger aborts every insert into the department table, so the save fails at the database
    // and not on its input.
    ASSERT_TRUE(exec("CREATE TRIGGER refuse BEFORE INSERT ON KJYWRXXBMFB BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_FALSE(SaveKjywrInfo(owner->db.get(), nameless.get(), err));
    EXPECT_EQ(nameless->GetKJYWRID(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM KJYWRXXBMFB"), "3");
}

}  // namespace
}  // namespace qwt::test
#endif
