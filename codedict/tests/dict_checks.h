#pragma once
// Checks the dictionary tests share: a text getter's output, the double load of a built-in list
// with its caption and type id, and a fixture over the test database with agent 7 and an empty
// Configs folder.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "codedict/tests/dict_env.h"
#include "kernel/intf/dictbase.h"

namespace qwt::test {

// What a text getter (of the dictionary's own interface or one it extends) gives.
template <class D, class Owner>
std::string textOf(D* d, void (Owner::*op)(std::string&)) {
    std::string out;
    (static_cast<Owner*>(d)->*op)(out);
    return out;
}

// A built-in list: its maker, caption, type id and the comma-joined codes and names it loads.
struct ListCase {
    const char* label;
    std::function<ComPtr<IBaseCodeDict>()> make;
    const char* caption;
    const char* typeId;
    const char* codes;
    const char* names;
};

// Empty until loaded; both loads succeed, so a reload that adds the rows again shows in the
// caller's row checks.
inline void expectLoadsTwiceFromEmpty(IBaseCodeDict* d) {
    EXPECT_EQ(textOf(d, &IBaseCodeDict::GetCodesText), "");
    ASSERT_EQ(d->UpdateDict(0), 0);
    ASSERT_EQ(d->UpdateDict(0), 0);
}

inline void expectCaptionAndTypeId(ICodeDict* d, const std::string& caption, const std::string& typeId) {
    std::string name, key;
    d->GetDictName(name);
    d->GetDictKey(key);
    EXPECT_EQ(name, caption);
    EXPECT_EQ(key, typeId);
}

// Dictionaries reading the rules table and the Configs folder: no rules, agent 7 ("K0007"), an
// empty Configs folder. Fails without the database component, which the build puts in the program folder.
class AgentDictTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DictEnv::get().hasDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
        DictEnv::get().clearRules();
        DictEnv::get().setAgent(7, "K0007");
        configs_ = DictEnv::get().freshConfigs();
    }
    static DictEnv& env() { return DictEnv::get(); }
    void writeConfig(const std::string& name, const std::string& text) {
        std::ofstream(configs_ + name, std::ios::binary) << text;
    }

    std::string configs_;
};

}  // namespace qwt::test
