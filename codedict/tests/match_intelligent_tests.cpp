// The column-matching dictionary: the four passes, the agent's own mappings kept per section of
// the per-user settings and read back, loading and writing back the match file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedict/factories_match.h"
#include "codedict/tests/dict_env.h"
#include "kernel/getters.h"
#include "kernel/globalvars/userconfig.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/test_host.h"

namespace qwt {
namespace {

using test::DictEnv;

// The real per-user settings object over an INI file of the test's own: its generic section
// operations go to the platform's INI functions, as the sub-application's would.
class IniUserConfig : public TUserConfig {
public:
    IniUserConfig(IGlobalVars& owner, std::string file) : TUserConfig(owner), file_(std::move(file)) {}
    void ReadString(const std::string& section, const std::string& key, const std::string& def,
                    std::string& out) override {
        DictEnv::get().baseFuncs()->ReadIniString(file_, section, key, def, out);
    }
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override {
        DictEnv::get().baseFuncs()->WriteIniString(file_, section, key, value);
    }
    void EraseSection(const std::string& section) override {
        DictEnv::get().baseFuncs()->EraseIniSection(file_, section);
    }
    bool SectionExists(const std::string& section) override {
        return DictEnv::get().baseFuncs()->IniSectionExists(file_, section);
    }

private:
    std::string file_;
};

// "收入" comes before "收入额" so that a header holding the longer caption is found in pass 4 by
// the shorter one, unless an earlier pass finds it.
constexpr const char* kMatchFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- fields -->
<Dict>
  <Field FieldName="XM" BaseCaption="姓名"><Ex ExCaption="员工姓名"/></Field>
  <Field FieldName="SR" BaseCaption="收入"/>
  <Field FieldName="SRE" BaseCaption="收入额"><Ex ExCaption="Income"/><Ex ExCaption="税前收入"/></Field>
  <Field FieldName="ZZHM" BaseCaption="证件号码"><Ex ExCaption="身份证号"/></Field>
  <Field FieldName="BZ" BaseCaption="备注"/>
</Dict>
)";

using test::writeFile;

std::string fieldOf(IMatchDictItem* item) {
    std::string s;
    if (item) item->GetFieldName(s);
    return s;
}

std::string userCaptionOf(IMatchDictItem* item) {
    std::string s;
    if (item) item->GetUserCaption(s);
    return s;
}

class MatchDict : public ::testing::Test {
protected:
    void SetUp() override {
        auto& env = DictEnv::get();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = env.tempBase() + "/match_" + info->name() + "/";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        file_ = dir_ + "DOZAInfoDict.xml";
        writeFile(file_, kMatchFile);
        settings_ = makeCom<IniUserConfig>(*GetGlobalVars(), dir_ + "user.ini");
        dict_ = NewInterLigentMatchDictOn(settings_);
        ASSERT_TRUE(dict_->LoadDict(file_));
    }

    ComPtr<IMatchDictItem> match(const std::string& header) {
        ComPtr<IMatchDictItem> item;
        dict_->MatchCaption(header, item);
        return item;
    }

    std::string dir_;
    std::string file_;
    ComPtr<IUserConfig> settings_;
    ComPtr<IInterLigentMatchDict> dict_;
};

TEST_F(MatchDict, EachPassFindsWhatOnlyItCanFind) {
    // Pass 1 needs a mapping the agent made; the header is no caption of the file.
    dict_->SetSection("DRXX7");
    dict_->SetUserMapping("员工代码", "员工代码", "BZ");
    struct Case {
        const char* header;
        const char* field;
        int kind;
    } cases[] = {
        {"员工代码", "BZ", 1},
        {"收入额", "SRE", 2},        // pass 4 would have found "收入" first
        {"姓名", "XM", 2},
        {"income", "SRE", 3},        // letter case ignored
        {"税前收入", "SRE", 3},      // pass 4 would have found "收入" first
        {"证件号码（必填）", "ZZHM", 4},
        {"本月收入额(元)", "SR", 4}, // the first field in file order wins within a pass
        {"员工代码及备注", "BZ", 4}, // the mapping counts as a caption in pass 4 too
        {"TOTAL INCOME", "", 0},     // pass 4 counts letter case
        {"电话", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto item = match(c.header);
        EXPECT_EQ(fieldOf(item.get()), c.field);
        if (item) {
            EXPECT_EQ(item->GetMatchKind(), c.kind);
        }
    }
}

TEST_F(MatchDict, ASavedMappingIsReadBackForTheSameSectionOnly) {
    dict_->SetSection("DRXX7");
    // "收入额(元)" first goes to "收入" (pass 4); the agent maps it to "收入额".
    EXPECT_EQ(fieldOf(match("收入额(元)").get()), "SR");
    dict_->SetUserMapping("收入额(元)", "收入额(元)", "SRE");
    ComPtr<IMatchDictItem> previous;
    dict_->FindByFieldName("SR", previous);
    EXPECT_EQ(userCaptionOf(previous.get()), "Empty");
    // The removal marker is no caption: it neither matches nor stands in the keyword text.
    EXPECT_FALSE(match("Empty"));
    std::string keywords;
    dict_->GetCaptionsText(keywords);
    EXPECT_EQ(keywords.find("Empty"), std::string::npos);
    dict_->Save();

    std::string stored;
    settings_->ReadString("DRXX7", "SR", "", stored);
    EXPECT_EQ(stored, "Empty");
    settings_->ReadString("DRXX7", "SRE", "", stored);
    EXPECT_EQ(stored, "收入额(元)");

    auto reloaded = NewInterLigentMatchDictOn(settings_);
    reloaded->SetSection("DRXX7");
    ASSERT_TRUE(reloaded->LoadDict(file_));
    ComPtr<IMatchDictItem> item;
    reloaded->MatchCaption("收入额(元)", item);
    EXPECT_EQ(fieldOf(item.get()), "SRE");
    EXPECT_EQ(item->GetMatchKind(), 1);
    reloaded->FindByFieldName("SR", previous);
    EXPECT_EQ(userCaptionOf(previous.get()), "");  // the marker reads back as no mapping

    // Another agent's section holds none of it.
    auto other = NewInterLigentMatchDictOn(settings_);
    ASSERT_TRUE(other->LoadDict(file_));
    other->SetSection("DRXX8");
    other->MatchCaption("收入额(元)", item);
    EXPECT_EQ(fieldOf(item.get()), "SR");
}

TEST_F(MatchDict, SavingReplacesTheSectionAndHeadersCannotBreakTheSettingsFile) {
    dict_->SetSection("DRXX7");
    settings_->WriteString("DRXX7", "OLD", "left over");
    // A header is outside text: line breaks must not smuggle keys or sections into the file.
    dict_->SetUserMapping("x", "a\r\n[Other]\r\nXM=hijacked", "SRE");
    dict_->Save();
    std::string stored;
    settings_->ReadString("DRXX7", "OLD", "", stored);
    EXPECT_EQ(stored, "");
    EXPECT_FALSE(settings_->SectionExists("Other"));
    settings_->ReadString("DRXX7", "XM", "", stored);
    EXPECT_EQ(stored, "");
    settings_->ReadString("DRXX7", "SRE", "", stored);
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    EXPECT_NE(stored.find("hijacked"), std::string::npos);

    // Without a section nothing is written.
    auto unnamed = NewInterLigentMatchDictOn(settings_);
    ASSERT_TRUE(unnamed->LoadDict(file_));
    unnamed->SetUserMapping("收入额", "列A", "XM");
    unnamed->Save();
    EXPECT_FALSE(settings_->SectionExists(""));
}

TEST_F(MatchDict, LoadingItemsAndCaptions) {
    EXPECT_EQ(dict_->GetCount(), 5);
    ComPtr<IMatchDictItem> item;
    dict_->GetItem(5, item);
    EXPECT_FALSE(item);
    dict_->GetItem(-1, item);
    EXPECT_FALSE(item);
    dict_->GetItem(2, item);
    ASSERT_TRUE(item);
    std::string text;
    item->GetExCaptionsText(text);
    EXPECT_EQ(text, "Income\r\n税前收入\r\n");
    EXPECT_EQ(item->IndexOfExCaption("INCOME"), 0);
    EXPECT_EQ(item->IndexOfExCaption("x"), -1);

    dict_->FindByFieldName("sre", item);  // letter case counts
    EXPECT_FALSE(item);

    dict_->GetCaptionsText(text);
    EXPECT_EQ(text, "姓名\r\n员工姓名\r\n收入\r\n收入额\r\nIncome\r\n税前收入\r\n证件号码\r\n身份证号\r\n备注\r\n");

    // An empty header matches, in pass 1, the first field without a mapping.
    auto empty = match("");
    EXPECT_EQ(fieldOf(empty.get()), "XM");
    EXPECT_EQ(empty->GetMatchKind(), 1);
    // A field the agent unmapped has a mapping (the marker), so the empty header passes it by.
    dict_->SetUserMapping("姓名", "名字", "BZ");
    EXPECT_EQ(fieldOf(match("").get()), "SR");

    // A missing or broken file leaves the fields as they were.
    EXPECT_FALSE(dict_->LoadDict(dir_ + "none.xml"));
    writeFile(dir_ + "broken.xml", "<Dict><Field FieldName=\"A\"");
    EXPECT_FALSE(dict_->LoadDict(dir_ + "broken.xml"));
    EXPECT_EQ(dict_->GetCount(), 5);
    dict_->Clear();
    EXPECT_EQ(dict_->GetCount(), 0);
    EXPECT_FALSE(match("姓名"));
}

TEST_F(MatchDict, UpdateDictWritesFieldsBackOnlyWhenTheFileStillFits) {
    ComPtr<IMatchDictItem> item;
    dict_->FindByFieldName("BZ", item);
    item->SetBaseCaption("备注说明");
    item->SetFieldName("BZXX");
    dict_->UpdateDict();
    auto again = NewInterLigentMatchDictOn(settings_);
    ASSERT_TRUE(again->LoadDict(file_));
    again->FindByFieldName("BZXX", item);
    ASSERT_TRUE(item);
    std::string text;
    item->GetBaseCaption(text);
    EXPECT_EQ(text, "备注说明");
    again->FindByFieldName("SRE", item);
    item->GetExCaptionsText(text);
    EXPECT_EQ(text, "Income\r\n税前收入\r\n");  // further captions stay in the file

    // A file that gained a field meanwhile is left as it is.
    const std::string grown = replaceAll(LoadFileToString(file_), "</Dict>", "<Field FieldName=\"N\"/></Dict>");
    writeFile(file_, grown);
    again->UpdateDict();
    EXPECT_EQ(LoadFileToString(file_), grown);
}

TEST_F(MatchDict, ChineseCodePageFileIsReadAndWrittenBackInItsCodePage) {
    const std::string gbkFile = dir_ + "gbk.xml";
    writeFile(gbkFile, "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" +
                           toGbk("<Dict><F FieldName=\"XM\" BaseCaption=\"姓名\"><E ExCaption=\"名字\"/></F></Dict>"));
    ASSERT_TRUE(dict_->LoadDict(gbkFile));
    EXPECT_EQ(fieldOf(match("名字").get()), "XM");
    ComPtr<IMatchDictItem> item;
    dict_->GetItem(0, item);
    item->SetBaseCaption("纳税人姓名");
    dict_->UpdateDict();
    const std::string bytes = LoadFileToString(gbkFile);
    EXPECT_NE(bytes.find("encoding=\"GBK\""), std::string::npos);
    EXPECT_NE(bytes.find(toGbk("纳税人姓名")), std::string::npos);
    ASSERT_TRUE(dict_->LoadDict(gbkFile));
    EXPECT_EQ(fieldOf(match("纳税人姓名").get()), "XM");
}

TEST_F(MatchDict, TheShippedMatchFileLoads) {
    const std::string shipped = test::appDir() + "/AppModules/RAZERO/Configs/DOZAInfoDict.xml";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the build did not assemble the program folder: " << shipped;
    ASSERT_TRUE(dict_->LoadDict(shipped));
    EXPECT_GE(dict_->GetCount(), 5);
    EXPECT_EQ(fieldOf(match("身份证号码").get()), "ZZHM");
}

}  // namespace
}  // namespace qwt
