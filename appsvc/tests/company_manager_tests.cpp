// The company manager against the tax-server stand-in: registration with its picker, saving
// company settings, the declaration-password check, the system login with scripted views and
// the smaller queries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "appsvc/tests/company_env.h"
#include "kernel/getters.h"
#include "kernel/globalvars/schema.h"
#include "kernel/db/dbschema.h"
#include "kernel/info/progress.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/company_tables.h"
#include "kernel/tests/support/env_helpers.h"

namespace qwt::appsvc::test {
namespace {

// A null company gives "", so a missing company shows up as a failed comparison and not as a
// crash.
std::string bmOf(IKjywrInfo* c) {
    std::string s;
    if (c) c->GetKJYWRBM(s);
    return s;
}
std::string djxhOf(IKjywrInfo* c) {
    std::string s;
    if (c) c->GetDJXH(s);
    return s;
}

// ---- scripted views ---------------------------------------------------------------------------

class RecordingProgress : public TDefaultProgressView {
public:
    // Kept in call order, because the tests compare the whole list: {"hide", "show"} is right
    // around a pick, the reverse is not.
    std::vector<std::string> calls;
    void Show() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
};

// Answers a pick with a preset index and notes what it was offered. The progress calls are copied
// at the moment of the pick, so a test can tell that the window was hidden before the picker
// opened and not merely at some point during the registration.
class ScriptedPicker : public ComObject<IDKDJCompanyPicker> {
public:
    int pickIndex = -1;  // -1: no choice
    int calls = 0;
    int candidates = 0;
    RecordingProgress* progress = nullptr;  // not owned
    std::vector<std::string> progressAtPick;
    void Pick(IKjywrInfos* list, ComPtr<IKjywrInfo>& out) override {
        ++calls;
        candidates = list ? list->GetCount() : 0;
        if (progress) progressAtPick = progress->calls;
        out = nullptr;
        if (list && pickIndex >= 0) list->GetItem(pickIndex, out);
    }
};

// Each ShowLogin answers the next step of its script.
struct LoginStep {
    std::int32_t result;
    TIdentifyMethod method;
    std::function<ComPtr<IKjywrInfo>()> company;  // none: the view hands back no company
};
class ScriptedLoginView : public ComObject<IDKDJLoginView> {
public:
    IDKDJCompanyManager* mgr = nullptr;  // not owned
    std::vector<LoginStep> steps;
    std::vector<std::string> params;
    bool ShowLongin(const std::string&) override { return false; }
    std::int32_t ShowLogin(ComPtr<IKjywrInfo>& company, std::string& p) override {
        // Recorded before the script is read, so the size is the number of calls so far and the
        // size less one is the current step: the first call makes it 1 and reads steps[0].
        params.push_back(p);
        // A call beyond the script answers -1, as a closed login window does, so a login that
        // keeps asking ends as cancelled and never reads past the end of steps.
        if (params.size() > steps.size()) return -1;
        const auto& s = steps[params.size() - 1];
        // ShowLogin has no parameter for the method, so the view's choice travels through the
        // manager and must be set before the view returns.
        mgr->SetIdentifyMethod(s.method);
        company = s.company ? s.company() : nullptr;
        return s.result;
    }
};

// Plays the registration wizard. The callback runs inside ShowRegiste, so a test can register a
// company through the manager while SystemLogin is still waiting for the wizard. The result is
// handed back whether or not a company was given; the cancel test sets it to 3.
class ScriptedRegisteView : public ComObject<IDKDJRegisteView> {
public:
    std::int32_t result = 0;
    std::function<ComPtr<IKjywrInfo>()> company;
    int calls = 0;
    std::int32_t ShowRegiste(IRegisteInfo*, ComPtr<IKjywrInfo>& out) override {
        ++calls;
        out = company ? company() : nullptr;
        return result;
    }
};

// methods and given grow together, one entry for each call of the overload that takes a method, so
// the same index describes one call in both. The overload that takes a number answers from the
// same callback but records nothing.
class ScriptedSelector : public ComObject<IDKDJMutilSelector> {
public:
    std::function<ComPtr<IKjywrInfo>()> choose;
    std::vector<TIdentifyMethod> methods;
    std::vector<std::string> given;  // KJYWRBM of the company passed in ("" for none)
    void Select(std::int32_t, ComPtr<IKjywrInfo>& out) override { out = choose ? choose() : nullptr; }
    void Select(TIdentifyMethod& method, IKjywrInfo* company, ComPtr<IKjywrInfo>& out, const std::string&) override {
        methods.push_back(method);
        given.push_back(bmOf(company));
        out = choose ? choose() : nullptr;
    }
};

// Counts how often the welcome window is shown: the tests expect 1 after a successful system
// login, however many rounds it took, and 0 after a cancelled one.
class CountingWelcome : public ComObject<IDKDJWelcomeView> {
public:
    int shown = 0;
    std::int32_t ShowModal() override { return ++shown, 2; }
};

// ---- registration -----------------------------------------------------------------------------

using CompanyRegistration = CompanyEnvTest;

// With one company behind the number there is nothing to choose, so a picker that is present must
// stay unused. The stored company is then read back through GetValidCompanies, since the returned
// record alone would not prove that a row was written.
TEST_F(CompanyRegistration, OneCompanyIsTakenWithoutAskingAndStored) {
    auto picker = makeCom<ScriptedPicker>();
    mgr->SetCompanyPicker(picker.get());
    auto company = registe("91110000TEST00001X");
    ASSERT_TRUE(company);
    EXPECT_EQ(picker->calls, 0);
    EXPECT_EQ(djxhOf(company.get()), "10011234567890");
    EXPECT_GT(company->GetKJYWRID(), 0);
    ComPtr<IKjywrInfos> valid;
    mgr->GetValidCompanies(valid);
    ASSERT_TRUE(valid);
    ASSERT_EQ(valid->GetCount(), 1);
    ComPtr<IKjywrInfo> stored;
    valid->First(stored);
    std::string name;
    stored->GetKJYWRMC(name);
    EXPECT_EQ(name, "测试扣缴单位");
    EXPECT_EQ(bmOf(stored.get()), "91110000TEST00001X");

    // Registering the same number again updates the row instead of adding one.
    auto again = registe("91110000test00001x");
    // The number was typed in lower case this time, so finding the existing row must not depend on
    // letter case. The equal id and the row count of 1 together rule out a second row.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetKJYWRID(), company->GetKJYWRID());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KJYWRXXB"), "1");
}

// Takes a number with two companies through a pick of either one, a missing picker and a cancelled
// pick. A pick must return and store the chosen DJXH; the two refusals must each leave their own
// error text and no stored company.
TEST_F(CompanyRegistration, TwoCompaniesAskThePicker) {
    struct Case {
        const char* name;
        bool withPicker;
        int pickIndex;
        const char* djxh;   // registered, "" for none
        const char* error;  // expected error text when none
    };
    const Case cases[] = {
        {"picked second", true, 1, "10029990000002", ""},
        {"picked first", true, 0, "10029990000001", ""},
        {"no picker", false, -1, "", kNoPicker},
        {"cancelled", true, -1, "", kUserCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new manager and database for each case, on top of the ones the fixture has
        // already made. Without this, a picker set by an earlier case would still be in place for
        // "no picker", and companies stored earlier would spoil the expected count of 0.
        SetUp();
        auto progress = makeCom<RecordingProgress>();
        auto picker = makeCom<ScriptedPicker>();
        picker->pickIndex = c.pickIndex;
        picker->progress = progress.get();
        if (c.withPicker) mgr->SetCompanyPicker(picker.get());
        ComPtr<IRegisteInfo> reg;
        mgr->NewRegisteInfo(reg);
        reg->SetNSRSBH("91110000TWIN00002X");
        ComPtr<IKjywrInfo> company;
        mgr->RegisteCompany(reg.get(), progress.get(), company);
        if (*c.djxh) {
            ASSERT_TRUE(company) << errorText();
            EXPECT_EQ(djxhOf(company.get()), c.djxh);
            EXPECT_EQ(picker->candidates, 2);
            // The copy taken inside Pick holds only "hide", while the full list checked next also
            // has "show": the window comes back only after the picker has answered.
            EXPECT_EQ(picker->progressAtPick, std::vector<std::string>{"hide"}) << "progress hidden while picking";
            EXPECT_EQ(progress->calls, (std::vector<std::string>{"hide", "show"}));
            EXPECT_EQ(scalar("SELECT DJXH FROM KJYWRXXB"), c.djxh);
        } else {
            EXPECT_FALSE(company);
            EXPECT_EQ(errorText(), c.error);
            ComPtr<IKjywrInfos> valid;
            mgr->GetValidCompanies(valid);
            ASSERT_TRUE(valid);
            EXPECT_EQ(valid->GetCount(), 0) << "nothing stored";
        }
    }
}

// Covers two refusals with different sources: a number the server does not know, where the error
// text quotes the number, and a blank one, where the text is a prompt to enter a number.
TEST_F(CompanyRegistration, UnknownNumberGivesTheServersMessage) {
    ComPtr<IRegisteInfo> reg;
    mgr->NewRegisteInfo(reg);
    reg->SetNSRSBH("91110000NONE0000XX");
    ComPtr<IKjywrInfo> company;
    mgr->RegisteCompany(reg.get(), nullptr, company);
    EXPECT_FALSE(company);
    EXPECT_NE(errorText().find("91110000NONE0000XX"), std::string::npos) << errorText();

    // Spaces alone count as no number at all.
    reg->SetNSRSBH("  ");
    mgr->RegisteCompany(reg.get(), nullptr, company);
    EXPECT_FALSE(company);
    EXPECT_EQ(errorText(), "请输入纳税人识别号。");
}

// ---- saving company settings ------------------------------------------------------------------

using CompanySave = CompanyEnvTest;

// Saves settings for one of two companies and reads both back from a list fetched after the save,
// not from the records used to make it. The second company must still show the defaults: empty
// texts, false and 0.
TEST_F(CompanySave, DepartmentFieldsReadBackAndOtherCompanyStaysApart) {
    auto a = registe("91110000TEST00001X");
    auto b = registe("91110000MORE00004X");
    ASSERT_TRUE(a && b);
    // Five fields go in as one string of name=value pairs separated by semicolons. The apostrophe
    // in BZ checks that a quote inside a value survives being stored through SQL.
    ASSERT_EQ(mgr->SaveCompany(a.get(), "BMBH=01;BMMC=财务部;FBMSBSFQY=1;CINDEX=7;BZ=总部'备注"), 0) << errorText();

    ComPtr<IKjywrInfos> valid;
    mgr->GetValidCompanies(valid);
    ASSERT_TRUE(valid);
    ComPtr<IKjywrInfo> ra, rb;
    valid->FindByBM("91110000TEST00001X", ra);
    valid->FindByBM("91110000MORE00004X", rb);
    ASSERT_TRUE(ra && rb);
    std::string s;
    ra->GetBMBH(s);
    EXPECT_EQ(s, "01");
    ra->GetBMMC(s);
    EXPECT_EQ(s, "财务部");
    EXPECT_TRUE(ra->GetFBMSBSFQY());
    EXPECT_EQ(ra->GetCINDEX(), 7);
    ra->GetBZ(s);
    EXPECT_EQ(s, "总部'备注");
    rb->GetBMBH(s);
    EXPECT_EQ(s, "");
    rb->GetBZ(s);
    EXPECT_EQ(s, "");
    EXPECT_FALSE(rb->GetFBMSBSFQY());
    EXPECT_EQ(rb->GetCINDEX(), 0);

    // A bad value changes nothing, neither the row nor the caller's record.
    EXPECT_EQ(mgr->SaveCompany(ra.get(), "CINDEX=abc;BZ=新备注"), -1);
    // BZ was valid in the refused call and still has to keep its old text: one bad field, here
    // CINDEX=abc, rejects the whole string, including the pairs that could have been saved.
    ra->GetBZ(s);
    EXPECT_EQ(s, "总部'备注");
    EXPECT_EQ(scalar("SELECT BZ FROM KJYWRXXBMFB WHERE KJYWRBM = '91110000TEST00001X'"), "总部'备注");
    EXPECT_EQ(mgr->SaveCompany(nullptr, "BZ=x"), -1);
    EXPECT_EQ(errorText(), kNoCompany);
}

// Removes one company together with its data, then tries to remove the one that is logged in. That
// second removal is refused even though it does not ask for the data to go.
TEST_F(CompanySave, UnregisterRemovesTheCompanyAndOnRequestItsData) {
    auto a = registe("91110000TEST00001X");
    auto b = registe("91110000MORE00004X");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(qwt::test::Exec(mgr->db.get(), "CREATE TABLE PAYEES (KJYWRID INTEGER, XM TEXT)"));
    SchemaPlan owner;  // the table's owner lists it as keyed by the company
    owner.component = "payees.sample";
    owner.companyTables = {"PAYEES"};
    // Makes the list known to the database. Creating PAYEES is not enough: the removal goes by the
    // registered lists, so without this call the row of the removed company would stay.
    EnsureComponentSchema(mgr->db.get(), owner);
    ASSERT_TRUE(qwt::test::Exec(mgr->db.get(), "INSERT INTO PAYEES VALUES (" + std::to_string(a->GetKJYWRID()) +
                                                   ", 'a'), (" + std::to_string(b->GetKJYWRID()) + ", 'b')"));
    ASSERT_EQ(mgr->UnRegisteCompany(b.get(), true, nullptr), 0) << errorText();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KJYWRXXB"), "1");
    EXPECT_EQ(scalar("SELECT XM FROM PAYEES"), "a") << "only the removed company's data goes";

    // The company logged in cannot be removed.
    ASSERT_TRUE(mgr->Login(a.get(), nullptr)) << errorText();
    EXPECT_EQ(mgr->UnRegisteCompany(a.get(), false, nullptr), -1);
    EXPECT_EQ(errorText(), "不能删除当前登录的企业。");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KJYWRXXB"), "1");
}

// A row for the company in every column the table insists on (NOT NULL or key).
void fillRow(IDBMechanism* db, const std::string& table, std::int32_t id) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    // SQLite's table_info answers one row per column. Its pk value is 0 for a column outside the
    // primary key and otherwise the column's place in the key, counted from 1, so any value other
    // than 0 means a key column.
    ASSERT_TRUE(q && q->OpenSQL("PRAGMA table_info(\"" + table + "\")")) << table;
    std::vector<std::string> names, values;
    for (; !q->Eof(); q->Next()) {
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        ComPtr<IDBValue> name, notNull, key;
        ASSERT_TRUE(rec && rec->GetValueByName("name", name) && rec->GetValueByName("notnull", notNull) &&
                    rec->GetValueByName("pk", key));
        std::string column;
        name->AsText(column);
        const bool agent = sameText(column, "KJYWRID");
        // Columns that may be null and are not in the key are left out. KJYWRID is written even
        // where it may be null, as in UNLISTED, because the later counts find the rows by it.
        if (!agent && notNull->AsInteger() == 0 && key->AsInteger() == 0) continue;
        names.push_back(column);
        // Building the text from column name and id keeps the rows of two companies apart: for id
        // 5, the NSRID of SAMPLE_ROWS becomes 'NSRID5', for id 6 'NSRID6'.
        values.push_back(agent ? std::to_string(id) : "'" + column + std::to_string(id) + "'");
    }
    q->Close();
    ASSERT_TRUE(qwt::test::Exec(db, "INSERT INTO \"" + table + "\" (" + join(names, ", ") + ") VALUES (" +
                                        join(values, ", ") + ")"))
        << table;
}

// Puts one row per company into every registered table and into one that is not registered,
// removes the second company with its data and counts what is left by company. The first company's
// rows act as the control: a delete without the right condition would take them too.
TEST_F(CompanySave, UnregisterTakesTheCompanyRowsOfEveryRegisteredTableAndNothingElse) {
    auto a = registe("91110000TEST00001X");
    auto b = registe("91110000MORE00004X");
    ASSERT_TRUE(a && b);
    IDBMechanism* db = mgr->db.get();
    // The global settings' owner, another owner with a table of two keys, and a table nobody
    // registered.
    EnsureSchema(db);
    SchemaPlan other;
    other.component = "sample.owner";
    other.companyTables = {"SAMPLE_ROWS"};
    // The plan brings its own CREATE statement, so EnsureComponentSchema both creates the table
    // and registers it. PAYEES in the test above was created by hand first and only registered by
    // its plan.
    other.upgrade = [](SchemaWriter& writer, int) {
        writer.exec("CREATE TABLE SAMPLE_ROWS (KJYWRID INTEGER NOT NULL, NSRID TEXT NOT NULL, PRIMARY KEY (KJYWRID, NSRID))");
    };
    EnsureComponentSchema(db, other);
    ASSERT_TRUE(qwt::test::Exec(db, "CREATE TABLE UNLISTED (KJYWRID INTEGER, XM TEXT)"));
    EXPECT_EQ(qwt::test::UnregisteredCompanyTables(db),
              (std::vector<std::string>{"KJYWRXXB", "KJYWRXXBMFB", "UNLISTED"}))
        << "the agent store removes the agent rows itself";
    const auto tables = CompanyTables(db);
    // The exact list is pinned, so a table added to an owner's list or dropped from it fails here
    // first. The check is fatal because the loops below fill and count whatever tables holds.
    ASSERT_EQ(tables, (std::vector<std::string>{"PZB_NEW", "RZB", "SAMPLE_ROWS", "USERPZB"}));
    const std::int32_t idA = a->GetKJYWRID(), idB = b->GetKJYWRID();
    // UNLISTED is added to the copy only: it gets rows like the others, while tables stays the
    // list of those whose rows must disappear.
    auto filled = tables;
    filled.emplace_back("UNLISTED");
    for (const auto& t : filled) {
        fillRow(db, t, idA);
        fillRow(db, t, idB);
    }

    ASSERT_EQ(mgr->UnRegisteCompany(b.get(), true, nullptr), 0) << errorText();
    auto rows = [&](const std::string& table, std::int32_t id) {
        return scalar("SELECT COUNT(*) FROM " + table + " WHERE KJYWRID = " + std::to_string(id));
    };
    for (const auto& t : tables) {
        EXPECT_EQ(rows(t, idB), "0") << t;
        EXPECT_EQ(rows(t, idA), "1") << t << ": another company's rows stay";
    }
    EXPECT_EQ(rows("UNLISTED", idB), "1") << "a table no owner registered is left alone";
    // fillRow never ran on this table. Its rows come from the registration itself, and the one of
    // the removed company must go while the other stays.
    EXPECT_EQ(rows("KJYWRXXBMFB", idB), "0");
    EXPECT_EQ(rows("KJYWRXXBMFB", idA), "1");
}

// Removal without the data flag hides the company but leaves its rows, so its id must not be given
// to anyone else. The test registers another number to see that it gets a different id, then the
// removed number to see that it gets its old one back.
TEST_F(CompanySave, UnregisterWithoutDataKeepsTheIdReserved) {
    auto a = registe("91110000TEST00001X");
    auto b = registe("91110000MORE00004X");
    ASSERT_TRUE(a && b);
    const std::int32_t idB = b->GetKJYWRID();
    // SQLite by default gives a new row the highest existing rowid plus one, so only the highest
    // id is at risk of being reused. With ids 1 and 2, deleting row 2 outright would let the next
    // company become 2 and take over the kept PAYEES row.
    ASSERT_GT(idB, a->GetKJYWRID()) << "the removed company holds the highest id";
    ASSERT_TRUE(qwt::test::Exec(mgr->db.get(), "CREATE TABLE PAYEES (KJYWRID INTEGER, XM TEXT)"));
    ASSERT_TRUE(qwt::test::Exec(mgr->db.get(), "INSERT INTO PAYEES VALUES (" + std::to_string(idB) + ", 'b')"));
    ASSERT_EQ(mgr->UnRegisteCompany(b.get(), false, nullptr), 0) << errorText();

    ComPtr<IKjywrInfos> valid;
    mgr->GetValidCompanies(valid);
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->GetCount(), 1);
    EXPECT_EQ(scalar("SELECT XM FROM PAYEES"), "b") << "the company's data stay";

    // A company registered afterwards must not inherit the kept data through a reused id.
    auto picker = makeCom<ScriptedPicker>();
    // The next number has two companies behind it, so the registration needs an answer from a
    // picker.
    picker->pickIndex = 0;
    mgr->SetCompanyPicker(picker.get());
    auto c = registe("91110000TWIN00002X");
    ASSERT_TRUE(c);
    EXPECT_NE(c->GetKJYWRID(), idB);

    // Registering the removed number again brings it back with its id and data.
    auto back = registe("91110000MORE00004X");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKJYWRID(), idB);
    mgr->GetValidCompanies(valid);
    ASSERT_TRUE(valid);
    // The company that was never removed, the one registered afterwards and the one brought back,
    // against the single company counted right after the removal.
    EXPECT_EQ(valid->GetCount(), 3);
}

// Checks how the payTax text becomes the payment type at login: "0", "1" and "2" are taken as they
// stand, while empty text and "x" both end as 1.
TEST_F(CompanySave, LoginTakesThePaymentModeOfTheUserSetting) {
    auto a = registe("91110000TEST00001X");
    ASSERT_TRUE(a);
    ComPtr<IUserConfig> uc;
    env().globalVars()->GetGlobalUserConfig(uc);
    ComPtr<ISysConfig> sc;
    env().globalVars()->GetGlobalSysConfig(sc);
    ASSERT_TRUE(uc && sc);
    struct Case {
        const char* payTax;
        std::int32_t payType;
    };
    // "0" is the agreement payment chosen by the user; only an undecided setting takes 1.
    const Case cases[] = {{"0", 0}, {"", 1}, {"2", 2}, {"x", 1}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payTax);
        // Starts from a value that differs from the expected one, so that a login which leaves the
        // payment type alone fails: 7 where 0 is expected, 0 where 1 or 2 is.
        sc->SetPayType(c.payType == 0 ? 7 : 0);
        uc->WriteString("SysConfig", "payTax", c.payTax);
        ASSERT_TRUE(mgr->Login(a.get(), nullptr)) << errorText();
        EXPECT_EQ(sc->GetPayType(), c.payType);
    }
    // The user settings belong to the shared environment and not to this test's manager, and the
    // last case left "1" in them.
    uc->WriteString("SysConfig", "payTax", "");
}

// ---- declaration-password check ---------------------------------------------------------------

class CompanyAuthCheck : public CompanyEnvTest {
protected:
    // Packs the password into the JSON text that AuthCheck expects, with both captcha fields
    // empty. The method goes in by reference: a successful check overwrites it and a failed one
    // leaves it, so callers read it afterwards as a second result.
    std::int32_t check(IKjywrInfo* c, TIdentifyMethod& m, const std::string& sbmm) {
        nlohmann::json p;
        p["sbmm"] = sbmm;
        p["capText"] = "";
        p["captchaId"] = "";
        return mgr->AuthCheck(c, m, p.dump(), nullptr);
    }
    std::string token() const { return sbmmToken(); }
};

// Starts from a known token and the offline method, so that any change made by a failed check can
// be seen. A wrong password, an empty one and text that is not JSON must all leave the token
// alone; then the right password replaces both token and method.
TEST_F(CompanyAuthCheck, SuccessSetsMethodAndTokenFailureDoesNot) {
    auto c = registe("91110000MORE00004X");
    ASSERT_TRUE(c);
    setSbmmToken("before");
    mgr->SetIdentifyMethod(TIdentifyMethod::imOffline);

    TIdentifyMethod m = TIdentifyMethod::imOffline;
    EXPECT_EQ(check(c.get(), m, "wrong-password"), -1);
    // The first miss out of five leaves 4, the number quoted in the message.
    EXPECT_EQ(errorText(), "申报密码错误，您还有4次机会。");
    EXPECT_EQ(m, TIdentifyMethod::imOffline);
    EXPECT_EQ(mgr->GetIdentifyMethod(), TIdentifyMethod::imOffline);
    EXPECT_EQ(token(), "before");

    EXPECT_EQ(check(c.get(), m, ""), -1);
    EXPECT_EQ(errorText(), "请输入申报密码。");
    EXPECT_EQ(mgr->AuthCheck(c.get(), m, "not json", nullptr), -1);
    EXPECT_EQ(token(), "before");

    ASSERT_EQ(check(c.get(), m, "More1234"), 0) << errorText();
    EXPECT_EQ(m, TIdentifyMethod::imDeclare);
    EXPECT_EQ(mgr->GetIdentifyMethod(), TIdentifyMethod::imDeclare);
    // With start position 0, rfind can only match at the beginning, so this is a test for the
    // prefix; whatever follows the last dash is free to vary.
    EXPECT_EQ(token().rfind("sbmm-10049990000004-", 0), 0u) << token();
    std::string server;
    mgr->GetServerTime(server);
    EXPECT_EQ(server.size(), 19u) << server;

    // The password never reaches the log of the request record in a form other than sent.
    auto last = env().lastRequest();
    EXPECT_EQ(last["code"], "NL006");
}

// A temporary password is neither accepted nor treated as wrong. The answer 3 lets a caller tell
// it from a failure, which gives -1, and the error text is set all the same.
TEST_F(CompanyAuthCheck, TemporaryPasswordAnswersThree) {
    auto c = registe("91110000TEMP00003X");
    ASSERT_TRUE(c);
    TIdentifyMethod m = TIdentifyMethod::imDeclare;
    EXPECT_EQ(check(c.get(), m, "Temp1234"), 3);
    EXPECT_NE(errorText().find("临时密码"), std::string::npos);
}

TEST_F(CompanyAuthCheck, FiveWrongPasswordsLockEvenTheRightOne) {
    auto picker = makeCom<ScriptedPicker>();
    picker->pickIndex = 1;
    mgr->SetCompanyPicker(picker.get());
    auto c = registe("91110000TWIN00002X");
    ASSERT_TRUE(c);
    TIdentifyMethod m = TIdentifyMethod::imDeclare;
    // The tries left follow 5 - i, so the loop sees 4, 3, 2 and 1. The fifth miss, after the loop,
    // brings the lock message in place of a count.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(check(c.get(), m, "bad"), -1);
        EXPECT_EQ(errorText(), "申报密码错误，您还有" + std::to_string(5 - i) + "次机会。");
    }
    EXPECT_EQ(check(c.get(), m, "bad"), -1);
    EXPECT_EQ(errorText(), "申报密码已连续输错5次，已被锁定，请5分钟后重试。");
    // Set only after the lock is in place, so its survival shows that the next check, made with
    // the right password, was refused without touching the token.
    setSbmmToken("kept");
    EXPECT_EQ(check(c.get(), m, "Twin5678"), -1);
    EXPECT_EQ(errorText(), "申报密码已连续输错5次，已被锁定，请5分钟后重试。");
    EXPECT_EQ(token(), "kept");
}

// ---- system login -----------------------------------------------------------------------------

class CompanySystemLogin : public CompanyEnvTest {
protected:
    // Makes the views but does not give them to the manager; wire() does that, so a test can leave
    // views out or register companies first. The login view holds a plain pointer to the manager,
    // which stays valid because the base class owns the manager and its members are destroyed
    // after those of this class.
    void SetUp() override {
        CompanyEnvTest::SetUp();
        login = makeCom<ScriptedLoginView>();
        login->mgr = mgr.get();
        wizard = makeCom<ScriptedRegisteView>();
        selector = makeCom<ScriptedSelector>();
        welcome = makeCom<CountingWelcome>();
    }
    void wire() {
        mgr->SetLoginView(login.get());
        mgr->SetRegisteView(wizard.get());
        mgr->SetMutilSelector(selector.get());
        mgr->SetWelcomeView(welcome.get());
    }
    // Reads the company from the global variables, where a login leaves the current one, so the
    // tests see what the rest of the program would see. No company gives "".
    std::string currentBM() const {
        ComPtr<IKjywrInfo> cur;
        env().globalVars()->GetGlobalKjywrInfo(cur);
        return bmOf(cur.get());
    }
    ComPtr<ScriptedLoginView> login;
    ComPtr<ScriptedRegisteView> wizard;
    ComPtr<ScriptedSelector> selector;
    ComPtr<CountingWelcome> welcome;
};

// The login view is asked for before the registration view, so with neither set the first error
// names the login view. Both are required before a window opens, which is why the login view has
// recorded no call.
TEST_F(CompanySystemLogin, MissingViewsAreReported) {
    EXPECT_FALSE(mgr->SystemLogin(nullptr));
    EXPECT_EQ(errorText(), kNoLoginView);
    mgr->SetLoginView(login.get());
    EXPECT_FALSE(mgr->SystemLogin(nullptr));
    EXPECT_EQ(errorText(), kNoRegisteView);
    EXPECT_TRUE(login->params.empty());
}

// Starts on an empty database, so SystemLogin has to go through the wizard before the login
// window. The company registered there must be named in the login window's parameter and end up as
// the current one.
TEST_F(CompanySystemLogin, FirstRunRegistersThenLogsInByDeclarationPassword) {
    wire();
    // Offline was chosen while no company existed: the wizard still has to reach the servers.
    mgr->SetIdentifyMethod(TIdentifyMethod::imOffline);
    TIdentifyMethod inWizard = TIdentifyMethod::imOffline;
    ComPtr<IKjywrInfo> registered;
    // Runs in the middle of SystemLogin. It notes the method in force at that moment, since
    // looking after the login would only show the one set by the login window.
    wizard->company = [&] {
        inWizard = mgr->GetIdentifyMethod();
        return registered = registe("91110000TEST00001X");
    };
    // registered is still empty when this step is written. The lambda reads it only when the login
    // window is shown, by which time the wizard has filled it.
    login->steps = {{0, TIdentifyMethod::imDeclare, [&] { return registered; }}};
    ASSERT_TRUE(mgr->SystemLogin(nullptr)) << errorText();
    EXPECT_EQ(wizard->calls, 1);
    EXPECT_NE(inWizard, TIdentifyMethod::imOffline) << "the wizard registers online";
    ASSERT_EQ(login->params.size(), 1u);
    EXPECT_EQ(login->params[0], "KJYWRBM=91110000TEST00001X;");
    EXPECT_TRUE(selector->methods.empty()) << "a declaration-password login needs no selection";
    EXPECT_EQ(welcome->shown, 1);
    EXPECT_EQ(currentBM(), "91110000TEST00001X");
    std::string text;
    // Reading stops at the first white space, which is enough to show that the file has content. A
    // missing file leaves text empty and fails the check as well.
    std::ifstream(mgr->file) >> text;
    EXPECT_FALSE(text.empty()) << "company file written";
}

// No company is stored, so the wizard comes first. Its answer 3 counts as a cancel, and the login
// window must not open after it.
TEST_F(CompanySystemLogin, WizardCancelledEndsTheLogin) {
    wire();
    wizard->result = 3;
    EXPECT_FALSE(mgr->SystemLogin(nullptr));
    EXPECT_EQ(errorText(), kUserCancelled);
    EXPECT_TRUE(login->params.empty());
    EXPECT_EQ(welcome->shown, 0);
}

// With an account login the selector has the last word: in the second round the login window hands
// over the first company, the selector answers with the second, and that one becomes current.
TEST_F(CompanySystemLogin, AccountLoginLetsTheSelectorChooseAndCheck) {
    auto a = registe("91110000TEST00001X");
    auto b = registe("91110000MORE00004X");
    ASSERT_TRUE(a && b);
    wire();
    // First round: the selector gives nothing, so the login window comes back; second round: B.
    int rounds = 0;
    selector->choose = [&]() -> ComPtr<IKjywrInfo> { return ++rounds == 1 ? nullptr : b; };
    login->steps = {{0, TIdentifyMethod::imAccount, nullptr}, {0, TIdentifyMethod::imAccount, [&] { return a; }}};
    ASSERT_TRUE(mgr->SystemLogin(nullptr)) << errorText();
    ASSERT_EQ(selector->methods.size(), 2u);
    EXPECT_EQ(selector->methods[0], TIdentifyMethod::imAccount);
    EXPECT_EQ(selector->given[0], "") << "no company: the user picks";
    EXPECT_EQ(selector->given[1], "91110000TEST00001X") << "a company is handed over for its check";
    EXPECT_EQ(currentBM(), "91110000MORE00004X");
    EXPECT_EQ(mgr->GetIdentifyMethod(), TIdentifyMethod::imAccount);
    EXPECT_EQ(welcome->shown, 1);
}

// A company is registered beforehand so that the login window is reached without the wizard.
TEST_F(CompanySystemLogin, LoginWindowClosedIsACancel) {
    ASSERT_TRUE(registe("91110000TEST00001X"));
    wire();
    // The step sets the account method and then answers -1. The answer must win: a closed window
    // may not lead on to the selector.
    login->steps = {{-1, TIdentifyMethod::imAccount, nullptr}};
    EXPECT_FALSE(mgr->SystemLogin(nullptr));
    EXPECT_EQ(errorText(), kUserCancelled);
    EXPECT_EQ(welcome->shown, 0);
    EXPECT_TRUE(selector->methods.empty());
}

TEST_F(CompanySystemLogin, SwitchingCompanyRenewsTheDictionaries) {
    auto a = registe("91110000TEST00001X");
    auto b = registe("91110000MORE00004X");
    ASSERT_TRUE(a && b);
    auto dicts = GetCodeDictService();
    ASSERT_TRUE(dicts);
    ASSERT_TRUE(mgr->Login(a.get(), nullptr)) << errorText();
    // All three pointers stay held to the end, so the first dictionary is not freed and its
    // address cannot be reused by the renewed one, which would make two different objects look the
    // same.
    ComPtr<IZZLXCodeDict> first, same, renewed;
    dicts->GetZZLXCodeDict(first);
    ASSERT_TRUE(mgr->Login(a.get(), nullptr)) << errorText();
    dicts->GetZZLXCodeDict(same);
    EXPECT_EQ(same.get(), first.get()) << "the same company again keeps the dictionaries";
    ASSERT_TRUE(mgr->Login(b.get(), nullptr)) << errorText();
    dicts->GetZZLXCodeDict(renewed);
    EXPECT_NE(renewed.get(), first.get()) << "another company gets them anew";
}

// The first record exists in memory with a KJYWRBM but has no stored company behind it, so Login
// must look it up and not trust the object it is given.
TEST_F(CompanySystemLogin, UnregisteredCompanyIsRefused) {
    ComPtr<IKjywrInfo> stranger;
    env().globalVars()->NewKjywrInfo(stranger);
    stranger->SetKJYWRBM("NOT-REGISTERED");
    EXPECT_FALSE(mgr->Login(stranger.get(), nullptr));
    EXPECT_FALSE(mgr->Login(nullptr, nullptr));
    // The null login ran last, so this text belongs to that call; for the unknown company only the
    // refusal itself is checked.
    EXPECT_EQ(errorText(), kNoCompany);
}

// ---- queries ----------------------------------------------------------------------------------

using CompanyQueries = CompanyEnvTest;

// Asks about two DJXH under one number and expects a single entry, so the answer is limited to the
// covered company and does not simply echo the request.
TEST_F(CompanyQueries, OutboundQueryGivesTheCoveredCompanies) {
    std::string out;
    ASSERT_EQ(mgr->DownLoadBYHDJXX(R"({"wcjyhdssglzmbh":"BYHD0001","djxhList":["10011234567890","10049990000004"]})",
                                   out, nullptr),
              0)
        << errorText();
    auto j = nlohmann::json::parse(out);
    ASSERT_TRUE(j["data"].is_array());
    ASSERT_EQ(j["data"].size(), 1u);
    EXPECT_EQ(j["data"][0]["djxh"], "10011234567890");

    EXPECT_EQ(mgr->DownLoadBYHDJXX(R"({"wcjyhdssglzmbh":"NOPE","djxhList":[]})", out, nullptr), -1);
    EXPECT_NE(errorText().find("NOPE"), std::string::npos);
    EXPECT_EQ(mgr->DownLoadBYHDJXX("[1,2", out, nullptr), -1);
    // A query nested a hundred thousand levels is refused before it is copied into a request.
    const std::string deep = R"({"djxhList":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_EQ(mgr->DownLoadBYHDJXX(deep, out, nullptr), -1);
    EXPECT_EQ(errorText(), "参数异常，查询参数格式错误。");
}

// The return value 0 only says that the query went through. The filing state arrives in the string
// argument, as text, so its leading zero counts.
TEST_F(CompanyQueries, DataDownloadFilingOfTheCurrentAgent) {
    std::string state;
    ASSERT_EQ(mgr->CheckDataDownloadRecord(state, nullptr), 0) << errorText();
    EXPECT_EQ(state, "02");
}

TEST_F(CompanyQueries, UpgradeScriptRunsOnceAndTablesExist) {
    const std::string script = env().subAppPath() + "DOZAUpgrade.dat";
    {
        // The enclosing block closes the stream before the upgrade runs; until then the text could
        // still sit in the buffer and the script would look empty or cut off.
        std::ofstream out(script);
        out << "-- upgrade\nCREATE TABLE UPGRADED (A INTEGER);\nINSERT INTO UPGRADED VALUES (1);\n";
    }
    ASSERT_TRUE(mgr->ExecuteDBUpgrade()) << errorText();
    ASSERT_TRUE(mgr->ExecuteDBUpgrade()) << "a second run does not repeat the script";
    // The script lies in the program folder copy that other tests use too, so it has to go once
    // both runs are done, or it could be run against their databases.
    std::filesystem::remove(script);
    // The script inserts one row each time it runs, so a count of 1 shows that the second call
    // skipped it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM UPGRADED"), "1");
    EXPECT_TRUE(mgr->db->TableExists("KJYWRXXB"));
    EXPECT_TRUE(mgr->db->TableExists("KJYWRXXBMFB"));
}

}  // namespace
}  // namespace qwt::appsvc::test
