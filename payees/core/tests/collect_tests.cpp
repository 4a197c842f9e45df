// The collection screen's operations of the register without the tax servers: the collection
// checks, the user's save (new payees to be reported, an unchanged report kept, duplicates
// refused), the search, the deletion refusal, and the template copy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "kernel/rtl/files.h"
#include "payees/core/nsrcollect.h"
#include "payees/core/nsritem.h"
#include "payees/core/tests/collected.h"
#include "payees/core/tests/payees_env.h"

namespace qwt::payees::test {
namespace {

// Points the template folder at one the test chooses, so that SaveImportTemplate does not depend
// on an installed program.
class CollectManager : public TestManager {
public:
    std::string templates;

protected:
    std::string templatesFolder() override { return templates; }
};

// Gives each test its own fresh database and a register for agent 1 in May 2024. The context is
// filled before Init, and a failed assertion in SetUp keeps the test body from running.
class CollectTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = FreshDatabase();
        ASSERT_TRUE(db) << "database component not available";
        m = makeCom<CollectManager>();
        m->context.db = db;
        m->context.kjywrid = 1;
        m->context.sdyf = "202405";
        ASSERT_EQ(m->Init("", 0), 0);
    }
    std::string error() { return qwt::test::ErrorText(m.get()); }
    ComPtr<INsrItem> collected(const std::string& xm, const std::string& zzhm) {
        return NewCollectedPayee(m.get(), xm, zzhm);
    }
    ComPtr<INsrItem> held(INsrItem* p) { return HeldPayee(m.get(), p); }

    ComPtr<IDBMechanism> db;
    ComPtr<CollectManager> m;
    // IdCard takes the 17-digit body. Here the weighted sum is 179, which leaves 3 modulo 11 and
    // so calls for check character 9. The odd 17th digit stands for male, the even one in id2 for
    // female.
    const std::string id1 = IdCard("11010119850612003");  // male, born 1985-06-12
    const std::string id2 = IdCard("11010119920228004");  // female
};

// Starts from a complete payee for each row, applies one change and expects the first finding to
// name the affected field. Adding a rule to CheckCollectedItem may need a new value in the base
// record below, or the "complete" row will fail.
TEST(CollectRules, EachRuleNamesItsField) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(TNsrItem&);
        const char* field;  // empty: accepted
    };
    const Case cases[] = {
        {"complete", [](TNsrItem&) {}, ""},
        {"no nationality", [](TNsrItem& p) { p.textRef(T_GJ).clear(); }, "GJ"},
        {"unknown employment type", [](TNsrItem& p) { p.intRef(I_RZSGLX) = 11; }, "RZSGLX"},
        {"no hire date", [](TNsrItem& p) { p.dateRef(D_RZSGRQ) = MinDateTime; }, "RZSGRQ"},
        {"sex against the card", [](TNsrItem& p) { p.textRef(T_XB) = "2"; }, "XB"},
        {"birth against the card", [](TNsrItem& p) { p.dateRef(D_CSNY) = encodeDate(1985, 6, 13); }, "CSNY"},
        {"short mobile", [](TNsrItem& p) { p.textRef(T_LXDH) = "1390013900"; }, "LXDH"},
        {"left before hired", [](TNsrItem& p) { p.dateRef(D_LZRQ) = encodeDate(2020, 2, 1); }, "LZRQ"},
        {"passport without sex",
         [](TNsrItem& p) {
             // Sex can no longer be derived from the number once the type is not the resident
             // card, so the empty field has to be reported.
             p.textRef(T_ZZLX) = "208";
             p.textRef(T_ZZHM) = "E1234567";
         },
         "XB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = makeCom<TNsrItem>();
        p->textRef(T_XM) = "张三";
        p->textRef(T_ZZLX) = "201";
        p->textRef(T_ZZHM) = IdCard("11010119850612003");
        p->textRef(T_GJ) = "156";
        p->intRef(I_RZSGLX) = 10;
        // The "left before hired" row sets a leaving date one month before this one.
        p->dateRef(D_RZSGRQ) = encodeDate(2020, 3, 1);
        c.change(*p);
        // The check also fills fields of the item, so the change has to be applied before it runs.
        const auto findings = CheckCollectedItem(*p);
        if (!*c.field) {
            EXPECT_TRUE(findings.empty());
            // Sex and birth date come from the identity card.
            EXPECT_EQ(p->text(T_XB), "1");
            EXPECT_EQ(dateToStr(p->date(D_CSNY)), "1985-06-12");
        } else {
            ASSERT_FALSE(findings.empty());
            // Only the first finding is compared, so the order in which the rules report matters
            // here.
            EXPECT_EQ(findings.front().propName, c.field);
        }
    }
}

// The document number holds what its type allows, and the birth date is neither after today nor
// after the hire date, each refused naming its field; the edges are taken.
TEST(CollectRules, DocumentNumbersAndBirthDatesAreCheckedAsTheServersCheckThem) {
    // The time of day is dropped, so that a birth date of today is exactly on the edge and adding
    // 1 to the value gives tomorrow.
    const TDateTime today = dateOf(now());
    struct Case {
        const char* zzlx;
        const char* zzhm;
        TDateTime birth, hired;
        const char* field;  // empty: accepted
        const char* message;
    };
    // The limit on characters depends on the document type: 227 refuses a space, while 299 takes
    // Chinese characters and a hyphen. The row born tomorrow and hired today breaks both date
    // rules, yet a single finding is expected, the one about the current date.
    const Case cases[] = {
        {"208", "E12345678", encodeDate(1990, 1, 1), encodeDate(2020, 1, 1), "", ""},
        {"208", "E12<>#%'&\"", encodeDate(1990, 1, 1), encodeDate(2020, 1, 1), "ZZHM", "证件号码只能由英文字母和数字组成。"},
        {"208", "X<&>'\"%1", encodeDate(1990, 1, 1), encodeDate(2020, 1, 1), "ZZHM", "证件号码只能由英文字母和数字组成。"},
        {"227", "E 1234567", encodeDate(1990, 1, 1), encodeDate(2020, 1, 1), "ZZHM", "证件号码只能由英文字母和数字组成。"},
        {"299", "临时-01", encodeDate(1990, 1, 1), encodeDate(2020, 1, 1), "", ""},
        {"208", "E1", encodeDate(2030, 1, 1), encodeDate(2020, 1, 1), "CSNY", "出生日期不能晚于当前日期。"},
        {"208", "E1", TDateTime(today.value + 1), today, "CSNY", "出生日期不能晚于当前日期。"},
        {"208", "E1", today, today, "", ""},
        {"208", "E1", encodeDate(2020, 1, 2), encodeDate(2020, 1, 1), "CSNY", "出生日期不能晚于任职受雇从业日期。"},
        {"208", "E1", encodeDate(2020, 1, 1), encodeDate(2020, 1, 1), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zzhm) + " " + dateToStr(c.birth));
        auto p = makeCom<TNsrItem>();
        p->textRef(T_XM) = "ALICE";
        p->textRef(T_ZZLX) = c.zzlx;
        p->textRef(T_ZZHM) = c.zzhm;
        p->textRef(T_GJ) = "840";
        p->textRef(T_XB) = "2";
        p->intRef(I_RZSGLX) = 10;
        p->dateRef(D_RZSGRQ) = c.hired;
        p->dateRef(D_CSNY) = c.birth;
        // Both checks run on the same item, and their findings are joined as one list. The number
        // rows therefore also show that a bad number is not reported a second time by the
        // collection check.
        auto findings = CheckNsrItem(*p);
        for (auto& f : CheckCollectedItem(*p)) findings.push_back(f);
        if (!*c.field) {
            // The message is evaluated only when the expectation fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(findings.empty()) << findings.front().message;
        } else {
            ASSERT_EQ(findings.size(), 1u);
            EXPECT_EQ(findings.front().propName, c.field);
            EXPECT_EQ(findings.front().message, c.message);
        }
    }
}

// Follows one payee through its report states: new, reported, edited in a field that leaves the
// report alone, then edited in one that calls for a new report.
TEST_F(CollectTest, NewPayeesAreToBeReportedAndOnlyAReportedChangeReportsAgain) {
    auto p = collected("张三", id1);
    p->SetSBZT(2);  // what the caller says of the report is not taken
    ASSERT_EQ(m->SaveCollectedNsrItem(p.get()), 0) << error();
    // Saving writes the new identifier back into the caller's item, and the later lookups depend
    // on it.
    std::string id;
    p->GetNSRID(id);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(held(p.get())->GetSBZT(), kReportToSend);

    // As the feedback leaves it: reported successfully.
    ComPtr<INsrItem> done;
    // Edits are made on a clone, so the register's own record stays as it was until the save.
    held(p.get())->Clone(done);
    done->SetSBZT(kReportSucceeded);
    done->SetZRRDZDAH("30000000000000000001");
    // SaveNsrItem keeps the report state it is given, whereas SaveCollectedNsrItem works the state
    // out itself; that is why the feedback is imitated with this call.
    ASSERT_EQ(m->SaveNsrItem(done.get()), 0) << error();

    ComPtr<INsrItem> edit;
    held(p.get())->Clone(edit);
    // A change of GH alone does not call for a new report.
    edit->SetGH("007");
    ASSERT_EQ(m->SaveCollectedNsrItem(edit.get()), 0) << error();
    EXPECT_EQ(held(p.get())->GetSBZT(), kReportSucceeded);
    // A changed name does, and the file number from the earlier report must survive the change of
    // state.
    edit->SetXM("张叁");
    ASSERT_EQ(m->SaveCollectedNsrItem(edit.get()), 0) << error();
    EXPECT_EQ(held(p.get())->GetSBZT(), kReportToSend);
    std::string file;
    held(p.get())->GetZRRDZDAH(file);
    EXPECT_EQ(file, "30000000000000000001");
}

// Tries three refusals against a register holding one payee: a document number already in use, a
// bad mobile number and an unknown identifier. The count must stay at 1.
TEST_F(CollectTest, ARefusedSaveChangesNothing) {
    ASSERT_EQ(m->SaveCollectedNsrItem(collected("张三", id1).get()), 0) << error();
    // Same document as the held payee under another name, so the number alone decides that it is a
    // duplicate.
    auto twin = collected("张三三", id1);
    EXPECT_EQ(m->SaveCollectedNsrItem(twin.get()), -1);
    EXPECT_NE(error().find("重复"), std::string::npos) << error();
    std::string id;
    twin->GetNSRID(id);
    // A refused item must not be left with an identifier, or it would look like a saved payee.
    EXPECT_TRUE(id.empty());

    // id2 is not in the register yet, so the telephone number is the only thing left to refuse.
    auto bad = collected("李四", id2);
    bad->SetLXDH("abc");
    EXPECT_EQ(m->SaveCollectedNsrItem(bad.get()), -1);
    EXPECT_NE(error().find("手机号码"), std::string::npos) << error();
    EXPECT_EQ(m->GetNsrCount(), 1);

    ComPtr<INsrItem> gone = collected("王五", id2);
    // An identifier the register does not know is an error; the payee is not added as a new one.
    gone->SetNSRID("NOSUCHPAYEE");
    EXPECT_EQ(m->SaveCollectedNsrItem(gone.get()), -1);
    EXPECT_EQ(m->GetNsrCount(), 1);
}

TEST_F(CollectTest, SearchMatchesNameInitialsAndDocumentNumber) {
    ASSERT_EQ(m->SaveCollectedNsrItem(collected("张三", id1).get()), 0) << error();
    ASSERT_EQ(m->SaveCollectedNsrItem(collected("李四", id2).get()), 0) << error();
    ComPtr<INsrItems> found;
    m->NewNsrItems(found);
    // Empty and blank texts list everybody, and initials match in either case. The substring is
    // "022800", the month and day of id2 plus two digits of its serial, which id1 does not
    // contain.
    const std::pair<std::string, int> cases[] = {{"", 2}, {"  ", 2}, {"张", 1}, {"ZS", 1}, {"ls", 1},
                                                 {id2.substr(10, 6), 1}, {"110101", 2}, {"赵", 0}};
    for (const auto& [text, n] : cases) {
        // The same list serves all rows, so the counts also prove that a search replaces the
        // earlier results.
        ASSERT_EQ(m->SearchNsrItems(text, found.get()), 0) << error();
        EXPECT_EQ(found->GetCount(), n) << text;
    }
}

TEST_F(CollectTest, APayeeNeverReportedSuccessfullyIsDeletedAndOneReportedIsNot) {
    auto fresh = collected("张三", id1);
    auto done = collected("李四", id2);
    ASSERT_EQ(m->SaveCollectedNsrItem(fresh.get()), 0) << error();
    ASSERT_EQ(m->SaveCollectedNsrItem(done.get()), 0) << error();
    ComPtr<INsrItem> reported;
    held(done.get())->Clone(reported);
    // The report state is not set to succeeded here; the file number by itself is enough to block
    // the deletion.
    reported->SetZRRDZDAH("30000000000000000002");
    ASSERT_EQ(m->SaveNsrItem(reported.get()), 0) << error();

    ComPtr<INsrItems> both;
    m->NewNsrItems(both);
    // The deletable payee goes in first, so removing items one by one without undoing it would
    // show in the count.
    both->AddNsr(held(fresh.get()).get());
    both->AddNsr(held(done.get()).get());
    EXPECT_EQ(m->DeleteCollectedNsrItems(both.get(), nullptr), -1);
    EXPECT_NE(error().find("李四"), std::string::npos) << error();
    EXPECT_EQ(m->GetNsrCount(), 2);  // all or nothing

    ComPtr<INsrItems> one;
    m->NewNsrItems(one);
    one->AddNsr(held(fresh.get()).get());
    EXPECT_EQ(m->DeleteCollectedNsrItems(one.get(), nullptr), 0) << error();
    EXPECT_EQ(m->GetNsrCount(), 1);
}

// Covers three outcomes in turn: no template shipped, a target folder that does not exist, and a
// successful copy.
TEST_F(CollectTest, TheTemplateIsCopiedOwnerOnlyAndAMissingOneIsSaid) {
    namespace fs = std::filesystem;
    // The shipped folder is still empty at this point, which is what makes the first call fail.
    const std::string shipped = FreshFolder(), target = FreshFolder();
    m->templates = shipped;
    std::string path;
    EXPECT_EQ(m->SaveImportTemplate(target, path), -1);
    EXPECT_NE(error().find("模板文件不存在"), std::string::npos) << error();

    ASSERT_TRUE(SavePrivateFile(shipped + "人员信息采集导入模板.xlsx", "PK-template"));
    // The missing target folder is not created; the call fails instead.
    EXPECT_EQ(m->SaveImportTemplate(target + "missing/", path), -1);
    ASSERT_EQ(m->SaveImportTemplate(target, path), 0) << error();
    EXPECT_EQ(LoadFileToString(path), "PK-template");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the permission bits alone, and 0600 means that the owner may read and write
    // while others have no access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qwt::payees::test
