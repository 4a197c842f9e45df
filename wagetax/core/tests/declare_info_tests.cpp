// The shared declaration record: allowed actions and status texts by state, the unique id, the
// list, and the refusals of the query-file encryption.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/files.h"
#include "testing/support/env.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/tests/category_slots.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

using A = TDeclareAction;

// Joins the listed actions into one bit mask, the form in which GetAllowedActions answers. The
// order of the list does not matter and a repeated action changes nothing, because the bits are
// ORed; an empty list gives 0.
TDeclareActions set(std::initializer_list<A> actions) {
    TDeclareActions s = 0;
    for (A a : actions) s |= declareActionBit(a);
    return s;
}

// A family's record: sets its kind, as the families do at construction.
class FamilyRecord : public TQWT_DeclareInfo {
public:
    // The kind is set here because the record's interface, as listed in the slot test below, has a
    // reader for it but no writer.
    FamilyRecord() { setBBLB("SB0701"); }
};

// One state and what the record must answer for it. The five numbers share one type, so two of
// them swapped in a row still compile; keep them in the order of the column heading in the table.
struct StateRow {
    std::int32_t sbbz, sblx, sbfkbz, zfbz, kkfkbz;
    TDeclareActions actions;
    const char* text;
};

// The rows pin which field wins when several speak. With SBBZ 2 and SBFKBZ 3, KKFKBZ 0 offers four
// actions, while KKFKBZ 1 leaves only the start of an amendment. ZFBZ 2 then overrides both: the
// row 2, 0, 3, 2, 1 reads as being invalidated and offers only the feedback. ZFBZ -1 gives that
// same text but keeps the four actions, so text and actions must not be derived from each other.
TEST(DeclareInfoTest, AllowedActionsAndStatusTextFollowTheState) {
    const StateRow rows[] = {
        // SBBZ SBLX SBFKBZ ZFBZ KKFKBZ
        {0, 0, 0, 0, 0, set({A::daDeclare}), "待申报"},
        {1, 1, 0, -2, 0, set({A::daDeclare, A::daRevokeAmend}), "待申报"},
        {2, 0, 0, -2, 0, set({A::daFeedback}), "申报待反馈"},
        {2, 0, 4, -2, 0, set({A::daFeedback}), "申报失败"},
        {1, 0, 4, -2, 0, set({A::daDeclare}), "申报失败"},  // the failure wins over "not declared"
        {2, 0, 5, -2, 0, set({A::daFeedback}), "申报处理中"},
        {2, 0, 3, -2, 0, set({A::daFeedback, A::daCancel, A::daPay, A::daStartAmend}), "申报成功,待缴款"},
        {2, 0, 3, -2, 1, set({A::daStartAmend}), "申报成功,缴款成功"},
        {2, 0, 3, -2, 2, set({A::daFeedback, A::daCancel, A::daStartAmend}), "申报成功,缴款失败"},
        {2, 0, 3, -2, 3, set({A::daFeedback, A::daCancel, A::daStartAmend}), "申报成功,无需缴款"},
        {2, 0, 3, -2, 4, set({A::daFeedback, A::daStartAmend}), "申报成功,缴款已冻结"},
        {2, 0, 3, -2, 5, set({A::daFeedback, A::daStartAmend}), "申报成功,缴款处理中"},
        {2, 0, 3, -2, 6, set({A::daFeedback, A::daStartAmend}), "申报成功,缴款状态不明"},
        {2, 0, 3, -2, 7, set({A::daFeedback, A::daStartAmend}), ""},
        {2, 0, 3, 2, 0, set({A::daFeedback}), "作废处理中"},
        {2, 0, 3, 2, 1, set({A::daFeedback}), "作废处理中"},
        {2, 0, 3, -1, 0, set({A::daFeedback, A::daCancel, A::daPay, A::daStartAmend}), "作废处理中"},
        {2, 0, 3, 0, 0, set({A::daFeedback, A::daCancel, A::daPay, A::daStartAmend}), "申报成功,作废失败"},
        {2, 0, 3, 1, 1, set({A::daStartAmend}), "申报成功,作废成功"},
        {2, 1, 3, -2, 1, set({A::daStartAmend}), "申报成功,缴款成功"},  // no revoke once sent
        {3, 0, 1, -2, 0, set({A::daDeclare}), ""},
    };
    for (const StateRow& r : rows) {
        // The checks in the loop do not stop at a failure, so the trace tells which state a failed
        // one belongs to.
        SCOPED_TRACE(testing::Message() << "SBBZ " << r.sbbz << " SBLX " << r.sblx << " SBFKBZ " << r.sbfkbz
                                        << " ZFBZ " << r.zfbz << " KKFKBZ " << r.kkfkbz);
        // A fresh record for each row keeps a state of the row before from leaking into this one.
        auto info = makeCom<FamilyRecord>();
        info->SetSBBZ(r.sbbz);
        info->SetSBLX(r.sblx);
        info->SetSBFKBZ(r.sbfkbz);
        info->SetZFBZ(r.zfbz);
        info->SetKKFKBZ(r.kkfkbz);
        EXPECT_EQ(info->GetAllowedActions(), r.actions);
        // Filled beforehand so that the rows expecting an empty text prove that the getter clears
        // its argument; a getter that left it alone would return "stale".
        std::string text = "stale";
        info->GetStatusText(text);
        EXPECT_EQ(text, r.text);
        EXPECT_FALSE(info->GetAllowedActions() & declareActionBit(A::daNull));
    }
}

// Covers the defaults of a record nobody has written to, then the published properties, whose
// order differs from the slot order of the typed operations.
TEST(DeclareInfoTest, ANewRecordIsToBeDeclaredAndPublishesItsFieldsInOrder) {
    auto info = makeCom<FamilyRecord>();
    EXPECT_EQ(info->GetAllowedActions(), set({A::daDeclare}));
    std::string text, kind;
    info->GetStatusText(text);
    EXPECT_EQ(text, "待申报");
    info->GetBBLB(kind);
    EXPECT_EQ(kind, "SB0701");
    EXPECT_EQ(info->GetQDSY(), 1);
    // Writing 0 is accepted but does not show: the reader still answers 1, and so does the
    // property of the same name further down.
    info->SetQDSY(0);
    EXPECT_EQ(info->GetQDSY(), 1);

    // The position in this list is the property's index, so a new property in the middle shifts
    // those after it. The kind, BBLB, has a typed reader but is not among the published names.
    const std::vector<std::string> names = {
        "KJYWRID", "SDYF",  "KJYF",     "WYSBH",  "SBRS",   "SBRC",   "SBCS",   "SRE",    "YNSE",  "YINGKJSE", "YKJSE",
        "YBTSE",   "SBLX",  "SBBZ",     "SBSJ",   "SBFKBZ", "FKSJ",   "SBFKXX", "ZFBZ",   "ZFPCH", "KKFKBZ",   "KKFKXX",
        "YZPZXH",  "YHDZSPHM", "MD5BM", "SBLSH",  "YBLSH",  "SBXH",   "YSBLSH", "SYBZ",   "QDSY"};
    // Stops the test on a different count, since the loop below indexes the expected names by the
    // record's own count and would run past their end.
    ASSERT_EQ(info->GetPropCount(), static_cast<int>(names.size()));
    for (int i = 0; i < info->GetPropCount(); ++i) {
        std::string name;
        info->GetPropName(i, name);
        EXPECT_EQ(name, names[static_cast<std::size_t>(i)]);
    }
    // Properties by name reach the same fields as the typed operations; amounts keep four places.
    info->SetPropValueByName("SRE", "12345.6789");
    EXPECT_EQ(info->GetSRE(), Currency::fromDouble(12345.6789));
    // A negative amount with one decimal: the text form keeps the sign and fills up to two places,
    // so -0.5 reads as "-0.50".
    info->SetYBTSE(Currency::fromDouble(-0.5));
    std::string value;
    info->GetPropValueByName("YBTSE", value);
    EXPECT_EQ(value, "-0.50");
    info->GetPropValueByName("QDSY", value);
    EXPECT_EQ(value, "1");
    info->SetPropValueByName("WYSBH", "SB0701_1");
    info->GetWYSBH(value);
    EXPECT_EQ(value, "SB0701_1");
}

// A family that replaces a reader: the published property and the status follow the override.
class AlwaysSent : public FamilyRecord {
public:
    // Nothing writes SBBZ in this family, so a 2 seen by the test can only come through this
    // override. Code that read the stored field directly would still see a new record, which is to
    // be declared.
    std::int32_t ReadSBBZ() const override { return 2; }
};

TEST(DeclareInfoTest, AFamilyReplacesAReaderForPropertiesAndRules) {
    auto info = makeCom<AlwaysSent>();
    std::string value;
    info->GetPropValueByName("SBBZ", value);
    EXPECT_EQ(value, "2");
    info->GetStatusText(value);
    EXPECT_EQ(value, "申报待反馈");
    EXPECT_EQ(info->GetAllowedActions(), set({A::daFeedback}));
}

// The time is passed in, which makes the whole id predictable: 2019-08-15 10:30:15.123 becomes the
// 17 digits 20190815103015123, followed by the type and the count. The count is padded to two
// digits, so 1 becomes 01.
TEST(DeclareInfoTest, NewWYSBHJoinsKindAgentTimeTypeAndCount) {
    const TDateTime at = encodeDateTime(2019, 8, 15, 10, 30, 15, 123);
    EXPECT_EQ(NewWYSBHAt("SB0701", "1234", 0, 1, at), "SB0701_1234_20190815103015123_0_01");
    EXPECT_EQ(NewWYSBHAt("SB0701", "1234", 1, 12, at), "SB0701_1234_20190815103015123_1_12");
    EXPECT_EQ(NewWYSBHAt("SB0702", "1234", 0, 3, at), "SB0702_1234_20190815103015123_0_03");
    // Two is the least width of the count, not its limit: 123 stays whole. The small date and time
    // parts are padded too, so 6 milliseconds end the time as 006.
    EXPECT_EQ(NewWYSBHAt("SB0701", "1234", 0, 123, encodeDateTime(2020, 1, 2, 3, 4, 5, 6)),
              "SB0701_1234_20200102030405006_0_123");

    // This form takes no time from the caller, so only the frame around the digits is checked: 17
    // characters of kind and agent, 17 digits of time and 5 characters of type and count, 39 in
    // all.
    std::string id;
    NewWYSBH("SB0701", "91110000X", 0, 1, id);
    ASSERT_EQ(id.size(), std::string("SB0701_91110000X_").size() + 17 + std::string("_0_01").size());
    EXPECT_EQ(id.substr(0, 17), "SB0701_91110000X_");
    EXPECT_EQ(id.substr(id.size() - 5), "_0_01");
}

// The two ids differ only in letter case and must stay two records. Add answers with the index of
// the new entry, starting at 0.
TEST(DeclareInfoTest, TheListFindsARecordByItsExactId) {
    auto list = makeCom<TQWT_DeclareInfos>();
    auto first = makeCom<FamilyRecord>();
    auto second = makeCom<FamilyRecord>();
    first->SetWYSBH("SB0701_AB_1");
    second->SetWYSBH("SB0701_ab_1");
    EXPECT_EQ(list->Add(first.get()), 0);
    EXPECT_EQ(list->Add(second.get()), 1);
    EXPECT_EQ(list->IndexOfWYSBH("SB0701_ab_1"), 1);
    // Matches neither entry exactly; a search that ignored case would return 0 here.
    EXPECT_EQ(list->IndexOfWYSBH("SB0701_Ab_1"), -1);
    EXPECT_EQ(list->IndexOfWYSBH(""), -1);

    ComPtr<IQWT_DeclareInfo> got;
    list->GetItem(1, got);
    // The list hands back the very object that was added, not a copy, so a change made through one
    // pointer is seen through the other.
    EXPECT_EQ(got.get(), static_cast<IQWT_DeclareInfo*>(second.get()));
    // The pointer still holds the second record from the call above. An index past the end must
    // empty it, or the caller would go on with the wrong record.
    list->GetItem(2, got);
    EXPECT_FALSE(got);
    // The same record now stands in both places, which the list allows; the first record's id is
    // therefore no longer found below.
    list->SetItem(0, second.get());
    list->SetItem(5, first.get());  // outside the list: nothing changes
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->IndexOfWYSBH("SB0701_AB_1"), -1);
    // Through the plain list too.
    auto items = queryAs<IItems>(static_cast<IQWT_DeclareInfos*>(list.get()));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetCount(), 2);
}

// Both arguments are wrong in the first call and the message names the record, which fixes the
// order of the checks: the record first, then the source file.
TEST(DeclareInfoTest, EncryptToQueryFileRefusesAMissingRecordOrSource) {
    std::string message = "unchanged";
    EXPECT_EQ(EncryptToQueryFile(nullptr, "/nonexistent/source.xml", message, 0), -1);
    EXPECT_EQ(message, "申报对象错误！");
    auto info = makeCom<FamilyRecord>();
    EXPECT_EQ(EncryptToQueryFile(info.get(), "/nonexistent/source.xml", message, 0), -1);
    EXPECT_EQ(message, "源文件不存在！");
}

TEST(DeclareInfoTest, EncryptToQueryFileWritesTheRecordsQueryFileWithTheQueryKey) {
    QWT_REQUIRE_TESTENV();
    auto info = makeCom<FamilyRecord>();
    info->SetSDYF("201902");
    info->SetSBCS(3);
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ASSERT_TRUE(subApp);
    std::string folder, name;
    subApp->GetQueryDataPath(folder);
    GetQueryFileName(info.get(), name);
    // The name joins kind, agent id, month and count. The two underscores in a row enclose a part
    // that is empty here.
    EXPECT_EQ(name, folder + "SB0701_" + std::to_string(TestEnv::AgentId) + "__201902_3.dat");

    const std::string source = TestEnv::get().programFolder() + "Temp/query-source.xml";
    std::filesystem::create_directories(std::filesystem::path(source).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the content is on disk
    // before the encryption reads it.
    std::ofstream(source, std::ios::binary) << "<申报/>";
    // The query folder made afresh by the call: one an earlier case made would prove nothing of its mode.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::string message = "unchanged";
    ASSERT_EQ(EncryptToQueryFile(info.get(), source, message, 0), 0) << message;
    EXPECT_EQ(message, "unchanged");
    ASSERT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(qwt::test::fileMode(name), 0600);
    EXPECT_EQ(qwt::test::fileMode(folder), 0700);

    std::string key;
    TestEnv::get().globalVars()->GetQueryFileKey(key);
    EXPECT_EQ(key.size(), 64u) << "the installation's own key, not a shipped one";
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    const std::string plain = source + ".back";
    // Decrypting with the key just read and getting the source text back shows that the call used
    // this key for the file.
    ASSERT_TRUE(funcs->DecryptFile(name, plain, key, 0));
    std::ifstream in(plain, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "<申报/>");
    std::filesystem::remove(plain, ec);
    std::filesystem::remove(name, ec);
}

// Every family's record and the workflows of other libraries use these tables: the order is fixed.
TEST(DeclareInfoTest, OperationsKeepTheirSlotOrder) {
    using I = IQWT_DeclareInfo;
    // The entries follow the order of the table, not a tidy one: in the last group some writers
    // stand well after their readers. Sorting the interface into pairs would make callers built
    // against the old table reach the wrong operation.
    const std::vector<std::ptrdiff_t> record = {
        // readers
        slotOf(&I::GetWYSBH), slotOf(&I::GetBBLB), slotOf(&I::GetKJYWRID), slotOf(&I::GetSDYF), slotOf(&I::GetKJYF),
        slotOf(&I::GetSBRS), slotOf(&I::GetSBRC), slotOf(&I::GetSBCS), slotOf(&I::GetSBBZ), slotOf(&I::GetZFBZ),
        slotOf(&I::GetSBSJ), slotOf(&I::GetFKSJ), slotOf(&I::GetSBLX), slotOf(&I::GetSRE), slotOf(&I::GetYNSE),
        slotOf(&I::GetYINGKJSE), slotOf(&I::GetYKJSE), slotOf(&I::GetYBTSE), slotOf(&I::GetSBFKBZ),
        slotOf(&I::GetSBFKXX), slotOf(&I::GetKKFKBZ), slotOf(&I::GetKKFKXX), slotOf(&I::GetZFPCH),
        slotOf(&I::GetYZPZXH), slotOf(&I::GetAllowedActions), slotOf(&I::GetStatusText), slotOf(&I::GetYHDZSPHM),
        slotOf(&I::GetMD5BM),
        // writers
        slotOf(&I::SetWYSBH), slotOf(&I::SetKJYWRID), slotOf(&I::SetSDYF), slotOf(&I::SetKJYF), slotOf(&I::SetSBRS),
        slotOf(&I::SetSBRC), slotOf(&I::SetSBCS), slotOf(&I::SetSBBZ), slotOf(&I::SetZFBZ), slotOf(&I::SetSBSJ),
        slotOf(&I::SetFKSJ), slotOf(&I::SetSBLX), slotOf(&I::SetSRE), slotOf(&I::SetYNSE), slotOf(&I::SetYINGKJSE),
        slotOf(&I::SetYKJSE), slotOf(&I::SetYBTSE), slotOf(&I::SetSBFKBZ), slotOf(&I::SetSBFKXX),
        slotOf(&I::SetKKFKBZ), slotOf(&I::SetKKFKXX), slotOf(&I::SetZFPCH), slotOf(&I::SetYZPZXH),
        slotOf(&I::SetYHDZSPHM), slotOf(&I::SetMD5BM),
        // the serial numbers and flags added later
        slotOf(&I::GetSBLSH), slotOf(&I::SetSBLSH), slotOf(&I::GetYBLSH), slotOf(&I::GetSBXH), slotOf(&I::GetYSBLSH),
        slotOf(&I::GetSYBZ), slotOf(&I::SetYBLSH), slotOf(&I::SetSBXH), slotOf(&I::SetYSBLSH), slotOf(&I::SetSYBZ),
        slotOf(&I::GetQDSY), slotOf(&I::SetQDSY),
    };
    EXPECT_EQ(outOfStep(record, true), std::vector<std::size_t>{});
    EXPECT_GE(record.front(), 0);

    using L = IQWT_DeclareInfos;
    // The casts spell out the signatures, which picks the operations typed for declaration records
    // where a name is overloaded.
    const std::vector<std::ptrdiff_t> list = {
        slotOf(static_cast<int (L::*)(IQWT_DeclareInfo*)>(&L::Add)),
        slotOf(static_cast<void (L::*)(int, ComPtr<IQWT_DeclareInfo>&)>(&L::GetItem)),
        slotOf(static_cast<void (L::*)(int, IQWT_DeclareInfo*)>(&L::SetItem)),
        slotOf(&L::IndexOfWYSBH),
    };
    EXPECT_EQ(outOfStep(list, true), std::vector<std::size_t>{});
    EXPECT_GE(list.front(), 0);
}

// The name is built from the department code and the month, which come from outside: a path
// separator among them is refused and nothing is written; a target that cannot be written is
// the encryption's failure.
TEST(DeclareInfoTest, EncryptToQueryFileRefusesUnsafeNamesAndReportsAFailedEncryption) {
    QWT_REQUIRE_TESTENV();
    const std::string source = TestEnv::get().programFolder() + "Temp/query-refused.xml";
    std::filesystem::create_directories(std::filesystem::path(source).parent_path());
    std::ofstream(source, std::ios::binary) << "<申报/>";
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ASSERT_TRUE(subApp);
    std::string folder;
    subApp->GetQueryDataPath(folder);

    struct Case {
        const char* sdyf;
        bool targetIsFolder;  // the query file's name is taken by a folder
        const char* message;  // "unchanged": refused by an exception, logged
    };
    // The first two months carry a slash and a backslash and fail while the name is built. The
    // third gives a good name, passes that step and fails only when the file is to be written.
    const Case cases[] = {
        {"201902/../../escape", false, "unchanged"},
        {"..\\201902", false, "unchanged"},
        {"201903", true, "系统异常，加密报文失败。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdyf);
        auto info = makeCom<FamilyRecord>();
        info->SetSDYF(c.sdyf);
        info->SetSBCS(1);
        std::error_code ec;
        std::string name;
        // The blocking folder needs the finished name, which only the good month yields; for the
        // others building the name must throw.
        if (c.targetIsFolder) {
            GetQueryFileName(info.get(), name);
            std::filesystem::create_directories(name, ec);
        } else {
            EXPECT_THROW(GetQueryFileName(info.get(), name), std::exception);
        }
        std::string message = "unchanged";
        // The exception seen above does not leave this call: it comes back as -1 with the message
        // untouched, so a caller cannot rely on a text after every failure.
        EXPECT_EQ(EncryptToQueryFile(info.get(), source, message, 0), -1);
        EXPECT_EQ(message, c.message);
        if (c.targetIsFolder) std::filesystem::remove_all(name, ec);
    }
    // Where the first case would have landed: the name's start up to 201902 counts as a folder,
    // the first ".." leads back to the query folder and the second to its parent, leaving
    // escape_1.dat there.
    EXPECT_FALSE(std::filesystem::exists(folder + "../escape_1.dat"));
    std::error_code ec;
    std::filesystem::remove(source, ec);
}

}  // namespace
}  // namespace qwt::wagetax::test
