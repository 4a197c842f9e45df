// Follow-along help: rows from the help file of the Configs folder, hints with a context prefix,
// re-binding a custom column and writing the property names back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedict/factories_match.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/rtl/files.h"
#include "kernel/tests/support/test_host.h"

namespace qwt {
namespace {

using test::DictEnv;

// Exercises the follow-along help dictionary on a small XML file that is written anew for every
// test. A load turns the Item elements into rows in file order, lookups by property name return a
// hint, and a custom column can be given another property name that Save writes back to the file.
// A dictionary has to be loaded before lookups find anything or Save succeeds. The last test loads
// the help file of the assembled program folder instead.
constexpr const char* kHelpFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<Help>
  <Item Caption="姓名" PropName="XM" Hint="填写姓名"/>
  <Item Caption="证件号码" PropName="ZZHM" Hint="">
    <Tip Hint=""/>
    <Tip Hint="填写证件号码"/>
    <Tip Hint="不用的提示"/>
  </Item>
  <Item Caption="收入" PropName="SRE" Hint="本月收入"/>
  <Item Caption="年金收入" PropName="QYNJ_SRE" Hint="本月领取的年金"/>
  <Item Caption="自定义列1" PropName="ZDYL1" Hint="自定义"/>
</Help>
)";

using test::writeFile;

class FollowHelp : public ::testing::Test {
protected:
    // The dictionary is created but not loaded, so each test chooses between UpdateDict, which
    // finds the file in the Configs folder itself, and ReLoadDict, which is given a path.
    void SetUp() override {
        configs_ = DictEnv::get().freshConfigs();
        file_ = configs_ + "FollowHelp.dat";
        writeFile(file_, kHelpFile);
        dict_ = NewFollowHelpCodeDict();
    }

    // The start value "unset" makes an expected empty hint meaningful: the call must have written
    // it.
    std::string hint(const std::string& prop, const std::string& prefix = "") {
        std::string out = "unset";
        dict_->HintByPropName(prop, prefix, out);
        return out;
    }
    // Takes the getter as a member pointer, so the code and alias lists can be read in one
    // expression.
    std::string text(void (IBaseCodeDict::*op)(std::string&)) {
        std::string out;
        (dict_.get()->*op)(out);
        return out;
    }
    std::int32_t errorCode() {
        ComPtr<IErrorInfo> err;
        dict_->GetErrorInfo(err);
        return err->GetErrorCode();
    }

    std::string configs_;
    std::string file_;
    ComPtr<IFollowHelpCodeDict> dict_;
};

TEST_F(FollowHelp, RowsHintsAndPrefixes) {
    EXPECT_EQ(hint("XM"), "");  // nothing until loaded
    ASSERT_EQ(dict_->UpdateDict(0), 0);
    std::string caption, typeId;
    dict_->GetDictName(caption);
    dict_->GetDictKey(typeId);
    EXPECT_EQ(caption, "跟随式帮助");
    EXPECT_EQ(typeId, "");
    // Every row ends with a line break, the last one included. The Tip children of ZZHM add no
    // rows.
    EXPECT_EQ(text(&IBaseCodeDict::GetCodesText), "XM\r\nZZHM\r\nSRE\r\nQYNJ_SRE\r\nZDYL1\r\n");
    EXPECT_EQ(text(&IBaseCodeDict::GetAliasesText), "姓名\r\n证件号码\r\n收入\r\n年金收入\r\n自定义列1\r\n");
    // The first child with a hint stands in for an entry's own.
    EXPECT_EQ(hint("ZZHM"), "填写证件号码");
    // The prefix is joined with an underscore, so QYNJ and SRE look up QYNJ_SRE before the plain
    // SRE.
    EXPECT_EQ(hint("SRE", "QYNJ"), "本月领取的年金");
    EXPECT_EQ(hint("SRE", "ZYNJ"), "本月收入");  // no qualified entry: the plain one
    // Property names are matched without regard to letter case.
    EXPECT_EQ(hint("xm"), "填写姓名");
    EXPECT_EQ(hint("GH"), "");
}

TEST_F(FollowHelp, CustomColumnsAreReboundAndSavedBack) {
    EXPECT_EQ(dict_->Save(), -1);  // nothing loaded: nothing written
    EXPECT_EQ(LoadFileToString(file_), kHelpFile);
    ASSERT_EQ(dict_->ReLoadDict(file_), 0);
    EXPECT_EQ(dict_->SetPropNameByCaption("姓名", "GH"), 0);  // not a custom column
    // The return value 0 alone does not tell whether something changed; XM still being at row 0
    // shows that the request was ignored.
    EXPECT_EQ(dict_->IndexOfCode("XM"), 0);
    // A caption that no row has is an error, unlike the known but fixed caption above.
    EXPECT_EQ(dict_->SetPropNameByCaption("电话", "DH"), -1);
    EXPECT_EQ(dict_->SetPropNameByCaption("自定义列1", "BZ"), 0);
    // The row is renamed in place: it keeps index 4 and the old name is gone.
    EXPECT_EQ(dict_->IndexOfCode("BZ"), 4);
    EXPECT_EQ(dict_->IndexOfCode("ZDYL1"), -1);
    ASSERT_EQ(dict_->Save(), 0);

    // A second dictionary reads the file, so the check covers what was saved and not what the
    // first one holds in memory.
    auto reread = NewFollowHelpCodeDict();
    ASSERT_EQ(reread->ReLoadDict(file_), 0);
    std::string hintText;
    reread->HintByPropName("BZ", "", hintText);
    EXPECT_EQ(hintText, "自定义");
    // Hints and further children stay in the file.
    reread->HintByPropName("ZZHM", "", hintText);
    EXPECT_EQ(hintText, "填写证件号码");
}

TEST_F(FollowHelp, FailuresLeaveTheFileAndReportTheReason) {
    ASSERT_EQ(dict_->ReLoadDict(file_), 0);
    // The file grew an entry the dictionary has no row for: nothing is written.
    const std::string grown = std::string(kHelpFile).replace(std::string(kHelpFile).find("</Help>"), 7,
                                                             "<Item Caption=\"新\" PropName=\"N\"/></Help>");
    writeFile(file_, grown);
    // Five rows face six Item elements, so Save refuses, and the file must stay identical to the
    // last byte.
    EXPECT_EQ(dict_->Save(), -1);
    EXPECT_EQ(errorCode(), 1000001);
    EXPECT_EQ(LoadFileToString(file_), grown);

    std::filesystem::remove(file_);
    EXPECT_EQ(dict_->UpdateDict(0), -1);
    EXPECT_EQ(errorCode(), 1000001);
    // A failed load also drops the rows loaded before, so no stale help remains.
    EXPECT_EQ(text(&IBaseCodeDict::GetCodesText), "");
    // The text breaks off inside an attribute: a file that exists but cannot be parsed reports the
    // same code as a missing one.
    writeFile(file_, "<Help><Item Caption=");
    EXPECT_EQ(dict_->UpdateDict(0), -1);
    EXPECT_EQ(errorCode(), 1000001);
}

TEST_F(FollowHelp, TheShippedHelpFileLoads) {
    const std::string shipped = test::appDir() + "/AppModules/RAZERO/Configs/FollowHelp.dat";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the build did not assemble the program folder: " << shipped;
    ASSERT_EQ(dict_->ReLoadDict(shipped), 0);
    // Only the presence of two hints is checked, so the wording of the file can change without
    // breaking the test.
    EXPECT_FALSE(hint("XM").empty());
    EXPECT_FALSE(hint("ZZHM").empty());
}

}  // namespace
}  // namespace qwt
