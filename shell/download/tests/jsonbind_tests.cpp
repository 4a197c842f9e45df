#include <gtest/gtest.h>

#include "shell/download/jsonbind.h"
#include "shell/download/tests/testfolder.h"

namespace qwt::shell::download {
namespace {

constexpr const char* kList = R"({
  "WebRuntime": {
    "Version": "3",
    "appUrls": [
      {"id": "WebRuntime", "url": "http://h/r.zip", "desc": "运行库", "ver": "1.2", "md5": "ABC",
       "forced": true, "preFilename": "r.zip", "beloneGroup": "g", "setupPath": "s", "xsbSetupFile": "x",
       "InstallExe": "i", "waitforsingle": 1, "xsbDestPath": "d", "digestType": "md5", "blankNsrFile": "b",
       "userData": [{"k": "v"}, {"k": "w"}]},
      {"id": "Second", "url": "http://h/s.zip"}
    ]
  },
  "Other": {"appUrls": []}
})";

ComPtr<IJsonPredownloadUrlsType> SetOf(const char* text, const char* name) {
    auto doc = NewJsonDataBinding({});
    EXPECT_TRUE(doc->LoadFromText(text));
    return GetJsonPredownloadUrls(doc->GetJson().Member(name));
}

TEST(DownloadListTest, TypedGettersReadEveryKeyAsText) {
    auto set = SetOf(kList, "WebRuntime");
    EXPECT_EQ(set->GetVersion(), "3");
    auto apps = set->GetAppUrls();
    ASSERT_EQ(apps->Count(), 2);
    auto pkg = apps->GetItem(0);
    EXPECT_EQ(pkg->GetId(), "WebRuntime");
    EXPECT_EQ(pkg->GetUrl(), "http://h/r.zip");
    EXPECT_EQ(pkg->GetDesc(), "运行库");
    EXPECT_EQ(pkg->GetMd5(), "ABC");
    EXPECT_EQ(pkg->GetForced(), "true");
    EXPECT_EQ(pkg->GetWaitForSingle(), "1");
    EXPECT_EQ(pkg->GetInstallExe(), "i");
    EXPECT_EQ(pkg->GetBlankNsrFile(), "b");
    EXPECT_EQ(pkg->GetBakUrl(), "");
    ASSERT_EQ(pkg->GetUserData()->Count(), 2);
    EXPECT_EQ(pkg->GetUserData()->GetItem(1)->AsJson(false, false), R"({"k":"w"})");
    EXPECT_EQ(apps->GetItem(1)->GetUserData()->Count(), 0);
    EXPECT_EQ(apps->GetItem(2), nullptr);
    EXPECT_EQ(apps->GetItem(-1), nullptr);
}

TEST(DownloadListTest, SetWithoutPackagesGetsAnEmptyArray) {
    auto doc = NewJsonDataBinding({});
    ASSERT_TRUE(doc->LoadFromText(R"({"S": {"Version": "1"}})"));
    auto set = GetJsonPredownloadUrls(doc->GetJson().Member("S"));
    EXPECT_EQ(set->GetAppUrls()->Count(), 0);
    EXPECT_EQ(doc->AsJson(false, false), R"({"S":{"Version":"1","appUrls":[]}})");
    EXPECT_EQ(SetOf(kList, "Other")->GetAppUrls()->Count(), 0);
}

TEST(DownloadListTest, FindIgnoresTheValuesCaseButNotTheKeys) {
    auto apps = SetOf(kList, "WebRuntime")->GetAppUrls();
    ASSERT_NE(apps->FindItem("id", "second"), nullptr);
    EXPECT_EQ(apps->FindItem("id", "second")->GetUrl(), "http://h/s.zip");
    EXPECT_EQ(apps->FindItem("ID", "second"), nullptr);
    EXPECT_EQ(apps->IndexOfKey("id", "WEBRUNTIME"), 0);
    EXPECT_EQ(apps->IndexOfKey("id", "none"), -1);
}

TEST(DownloadListTest, EditsShowInTheDocumentAndRoundTrip) {
    const test::TempFolder dir("qwt_download_");
    auto doc = NewJsonDataBinding({});
    ASSERT_TRUE(doc->LoadFromText(kList));
    auto set = GetJsonPredownloadUrls(doc->GetJson().Member("WebRuntime"));
    auto apps = set->GetAppUrls();
    auto added = apps->Add();
    added->SetId("Third");
    added->SetUrl("http://h/t.zip");
    added->GetUserData()->Add();
    auto inserted = apps->Insert(0);
    inserted->SetId("Zero");
    EXPECT_EQ(apps->Count(), 4);
    EXPECT_EQ(apps->IndexOf(apps->FindItem("id", "third").get()), 3);
    EXPECT_EQ(apps->RemoveByKey("id", "second"), 2);
    EXPECT_EQ(apps->RemoveByKey("id", "second"), -1);
    apps->PutItem(0, apps->GetItem(2).get());  // a copy of "Third" in place of "Zero"
    apps->Delete(2);
    set->SetVersion("4");

    ASSERT_TRUE(doc->SaveTo(dir / "list.cfg", true, false));
    auto again = NewJsonDataBinding({});
    ASSERT_TRUE(again->LoadFromText(test::ReadAll(dir / "list.cfg")));
    EXPECT_EQ(again->AsJson(false, false), doc->AsJson(false, false));
    auto reread = GetJsonPredownloadUrls(again->GetJson().Member("WebRuntime"));
    EXPECT_EQ(reread->GetVersion(), "4");
    ASSERT_EQ(reread->GetAppUrls()->Count(), 2);
    EXPECT_EQ(reread->GetAppUrls()->GetItem(0)->GetId(), "Third");
    EXPECT_EQ(reread->GetAppUrls()->GetItem(0)->GetUserData()->Count(), 1);
    EXPECT_EQ(reread->GetAppUrls()->GetItem(1)->GetId(), "WebRuntime");
    EXPECT_EQ(reread->GetAppUrls()->GetItem(1)->GetDesc(), "运行库");
    // Chinese stays as written unless escaping is asked for.
    EXPECT_NE(doc->AsJson(false, false).find("运行库"), std::string::npos);
    EXPECT_NE(doc->AsJson(false, true).find("\\u8fd0"), std::string::npos);
}

TEST(DownloadListTest, RefusesTextsThatAreNoJsonOrNestTooDeep) {
    auto doc = NewJsonDataBinding({});
    ASSERT_TRUE(doc->LoadFromText(R"({"a":1})"));
    EXPECT_FALSE(doc->LoadFromText("{not json"));
    EXPECT_FALSE(doc->Parse(std::string(200, '[') + std::string(200, ']'), true));
    EXPECT_EQ(doc->AsJson(false, false), R"({"a":1})");  // unchanged by the refusals
    doc->Clear();
    EXPECT_EQ(doc->AsText(), "");
    EXPECT_EQ(doc->GetJson().Value(), Json::object());
}

TEST(DownloadListTest, PlainListSearchesByIdentity) {
    auto doc = NewJsonDataBinding({});
    ASSERT_TRUE(doc->LoadFromText(R"([{"n":"a"},{"n":"b"}])"));
    auto list = NewJsonDataBindingList(doc->GetJson());
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->IndexOfObject(list->Last()->GetJson()), 1);
    auto elsewhere = NewJsonDataBinding(JsonNode::Make(Json::parse(R"({"n":"b"})")));
    EXPECT_EQ(list->IndexOf(elsewhere.get()), -1);  // equal content, another value
    EXPECT_EQ(list->RemoveObject(list->First()->GetJson()), 0);
    EXPECT_EQ(list->First()->AsJson(false, false), R"({"n":"b"})");
    list->PutItem(0, nullptr);
    EXPECT_EQ(doc->AsJson(false, false), "[null]");
}

}  // namespace
}  // namespace qwt::shell::download
