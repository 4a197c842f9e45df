#include "pay/core/tests/payflow.h"

#include <nlohmann/json.hpp>

#include "pay/core/access.h"

namespace qwt::pay::test {

void PayFlowTest::SetUp() {
    QWT_REQUIRE_TESTENV();
    ASSERT_TRUE(TestNet::get().ok()) << TestNet::get().error();
    TestNet::get().reset();
    ResetPayment();
    ASSERT_TRUE(TestNet::get().cloud());
    // The JSON channel's manager is started by the shell in the program; here by hand.
    ComPtr<INetManager> json;
    TestEnv::get().globalVars()->GetGlobalNetManagerJson(json);
    ASSERT_TRUE(json && json->Init() == 0);
    const std::pair<const char*, const Guid*> kinds[] = {
        {"SB0701", &PayFamilySB0701}, {"SB0702", &PayFamilySB0702}, {"SB0703", &PayFamilySB0703},
        {"SB0636", &PayFamilySB0636}};
    for (const auto& [bblb, guid] : kinds) {
        families_[bblb] = makeCom<TFakeFamily>();
        InstallFamily(*guid, families_[bblb].get());
    }
    manager_ = NewK7Manager();
}

// Withdraws the fakes from the factory while families_ still holds them.
void PayFlowTest::TearDown() { ResetPayment(); }

TFakeFamily& PayFlowTest::family(const std::string& bblb) { return *families_.at(bblb); }

ComPtr<IQWT_DeclareInfo> PayFlowTest::declare(const std::string& bblb, const std::string& wysbh,
                                              const std::string& sbxh, const std::string& tax,
                                              const std::string& sdyf) {
    auto r = Declared(bblb, wysbh, sdyf, sbxh);
    // The family and the test share this record, so a flag set by a payment can be read from the
    // returned pointer.
    family(bblb).records.push_back(r);
    nlohmann::json d{{"djxh", TestNet::Djxh}, {"ybtse", tax}, {"sdyf", sdyf}, {"skssqq", "2019-01-01"},
                     {"skssqz", "2019-01-31"}};
    EXPECT_TRUE(TestNet::get().putState("pay.decl." + sbxh, d.dump()));
    return r;
}

ComPtr<ITaxPayK7PCQueryCondition> PayFlowTest::period(const std::string& from, const std::string& to) {
    ComPtr<ITaxPayK7PCQueryCondition> c;
    manager_->CreatePCQueryCondition(c);
    // Must come before the months are set, because clearing empties SDYF_Q; it also sets JKZT to
    // -1.
    c->ClearCondition();
    c->SetSDYF_Q(from);
    c->SetSDYF_Z(to);
    return c;
}

std::string PayFlowTest::errorText() const {
    std::string t;
    manager_->error()->GetErrorMsg(t);
    return t;
}

std::int32_t PayFlowTest::errorCode() const { return manager_->error()->GetErrorCode(); }

std::map<std::string, testsupport::TextRow> PayFlowTest::stored() const {
    std::map<std::string, testsupport::TextRow> out;
    for (auto& row : testsupport::QueryRows(TestEnv::get().db().get(),
                                              "SELECT * FROM JKZB WHERE KJYWRID = " + std::to_string(TestEnv::AgentId)))
        out[row["WYSBH"]] = row;
    return out;
}

void PayFlowTest::exec(const std::string& sql) const {
    ComPtr<IDBCommand> command;
    TestEnv::get().db()->NewCommand(0, command);
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    ASSERT_TRUE(command->ExecSQL(sql)) << sql;
}

ComPtr<ITaxPayK7PCItem> PayFlowTest::batchOf(ITaxPayK7PCItems* list, const std::string& wysbh) const {
    ComPtr<ITaxPayK7PCItem> b;
    if (list) list->GetItem(list->IndexOfWYSBH(wysbh), b);
    // Marks the test failed yet still returns the empty pointer, which code() accepts.
    EXPECT_TRUE(b) << wysbh;
    return b;
}

std::string PayFlowTest::code(ITaxPayK7PCItem* b) {
    std::string c;
    if (b) b->GetKKFHDM(c);
    return c;
}

}  // namespace qwt::pay::test
