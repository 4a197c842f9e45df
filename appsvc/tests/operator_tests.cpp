// The operator record and its login password, the menus' visibility and the column sets, each
// with its storage given by the test: a database of the database component, an in-memory
// hidden list and host, an in-memory settings store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "appsvc/columnset.h"
#include "appsvc/menu.h"
#include "appsvc/operator.h"
#include "kernel/info/columns.h"
#include "kernel/db/dbloader.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/tbasefuncs.h"

namespace qwt::appsvc {
namespace {

using qwt::test::QueryText;

// Runs the operator, menu and column-set managers with their storage and clock replaced through
// overridden protected methods, so no test depends on an installed program or on real time. Tests
// that need a database get a new one from FreshDatabase(), in a folder of its own. To show that
// something was really stored, a test saves through one manager and reads through a second one
// given the same database, hidden list or settings. The offline lock is tested first on its own
// with a map as its store, then through the operator manager that uses it.
std::string TempFolder() {
    // Runs once, at the first call: it starts the test host and makes the base folder that later
    // calls share.
    static const std::string base = [] {
        qwt::test::TestHost::start();
        return qwt::test::MakeTempFolder("appsvcop");
    }();
    // Counts on through the whole process, giving t1, t2 and so on, so no two calls share a folder
    // or a database file.
    static int n = 0;
    std::string folder = base + "/t" + std::to_string(++n) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

// Gives a null pointer as soon as any step fails, so callers must assert the result before using
// it.
ComPtr<IDBMechanism> FreshDatabase() {
    const std::string folder = TempFolder();
    ComPtr<IDBService> service;
    if (!NewDBService(qwt::test::appDir() + "/dbhub.so", service) || !service) return {};
    // Only LOCALDB is given the real path; the connection string keeps %LOCALDB% as a placeholder
    // for the service to fill in.
    const std::string config =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DBCONFIG><DATABASES><DATABASE>"
        "<NAME>OperatorTest</NAME><ENABLE>True</ENABLE><DBTYPE>SQLITE3</DBTYPE><CONTYPE>SQLITE</CONTYPE>"
        "<LOCALDB>" + folder + "op.db</LOCALDB>"
        "<CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=test-key;</CONSTR>"
        "</DATABASE></DATABASES></DBCONFIG>";
    if (!service->LoadConfigText(folder, config, 0, 0)) return {};
    ComPtr<IDBMechanism> db;
    // The name must be the one in the NAME element of the configuration above.
    if (!service->GetConnection("OperatorTest", db)) return {};
    return db;
}

// The offline lock's values in memory.
class MapLockStore : public LockStore {
public:
    // Looks with find, so that reading a key never written gives the default and does not create
    // an entry.
    std::string Read(const std::string& key, const std::string& def) override {
        const auto it = values.find(key);
        return it == values.end() ? def : it->second;
    }
    void Write(const std::string& key, const std::string& value) override { values[key] = value; }
    // Open to the tests, which put damaged or oversized values in and look at what was saved.
    std::map<std::string, std::string> values;
};

// Operator manager that takes its database, secret functions, lock store and clock from the test.
// Either pointer may be null for tests that do not need it, and a null database also plays the
// case of one that cannot be opened.
class TestCZYManager : public TCZYManager {
public:
    TestCZYManager(ComPtr<IDBMechanism> db, ComPtr<IBaseFuncs> funcs) : db_(std::move(db)), funcs_(std::move(funcs)) {}
    MapLockStore lockValues;
    // A fixed start, so the lock's remaining seconds come out the same on each run.
    TDateTime clock = encodeDateTime(2026, 5, 1, 12, 0, 0);
    // TDateTime counts in days, so seconds are divided by 86400: Advance(300) adds about 0.00347
    // of a day.
    void Advance(double seconds) { clock = TDateTime(clock.value + seconds / 86400.0); }

protected:
    ComPtr<IDBMechanism> openDatabase() override { return db_; }
    ComPtr<IBaseFuncs> secrets() override { return funcs_; }
    LockStore& lockStore() override { return lockValues; }
    TDateTime clockNow() override { return clock; }

private:
    ComPtr<IDBMechanism> db_;
    ComPtr<IBaseFuncs> funcs_;
};

// Each call makes a new object with the same key. A test where a second manager must decipher what
// the first one saved hands both the same object.
ComPtr<IBaseFuncs> Secrets() {
    auto funcs = makeCom<hostsvc::TBaseFuncs>(qwt::test::appDir() + "/");
    funcs->SetSecretKey("operator-test-key");
    return funcs;
}

std::string LastError(ICZYManager* m) {
    ComPtr<IErrorInfo> e;
    m->GetLastError(e);
    std::string s;
    // With no error object the text stays empty, so a test comparing it fails with a message and
    // does not crash.
    if (e) e->GetErrorMsg(s);
    return s;
}

TEST(PasswordRule, AcceptsTwoKindsFromEightToTwentyCharacters) {
    const struct {
        const char* password;
        bool ok;
    } cases[] = {
        {"abcd1234", true},              // letters and digits, 8
        {"abcdefgh", false},             // one kind
        {"12345678", false},             // one kind
        {"!@#$%^&*", false},             // one kind
        {"abc!defg", true},              // letters and symbols
        {"1234-567", true},              // digits and symbols
        {"abc123", false},               // too short
        {"abcdefghij1234567890", true},  // 20
        {"abcdefghij12345678901", false},  // 21
        {"abcd 1234", false},            // a blank is no symbol
        {"密码abcd1234", false},          // characters outside ASCII
    };
    // The rule is a check of the text alone, so neither a database nor secret functions are given.
    auto m = makeCom<TestCZYManager>(nullptr, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(m->CheckPasswordRule(c.password), c.ok ? 0 : -1);
        if (!c.ok) EXPECT_EQ(LastError(m.get()), kPasswordRuleText);
    }
}

TEST(OperatorRecord, PasswordIsStoredEncipheredAndChecked) {
    auto db = FreshDatabase();
    ASSERT_TRUE(db);
    auto funcs = Secrets();
    {
        // The block ends this manager before the row is looked at, so what follows can only come
        // from the database.
        auto m = makeCom<TestCZYManager>(db, funcs);
        EXPECT_EQ(m->CheckPassword("anything1"), -1);  // no password set yet
        ASSERT_EQ(m->SavePassword("Secret#2024"), 0);
        EXPECT_EQ(m->CheckPassword("Secret#2024"), 0);
    }
    // The column is read past the manager, to show that the stored text is neither empty nor the
    // plain password.
    const std::string stored = QueryText(db.get(), "SELECT MM FROM CZYXXB");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Secret"), std::string::npos);
    // Still one row: saving creates the operator's record, and checking a password adds none.
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM CZYXXB"), "1");

    // A new manager reads the row; the login view deciphers the remembered password.
    auto again = makeCom<TestCZYManager>(db, funcs);
    EXPECT_EQ(again->VerifyLoginPassword("Secret#2024"), 0);
    // Differs from the right password only in the case of its first letter.
    EXPECT_EQ(again->VerifyLoginPassword("secret#2024"), -1);
    EXPECT_EQ(LastError(again.get()), kWrongPasswordText);
    std::string mm, plain;
    // GetMM hands out the text still enciphered; the caller needs the same key to get the password
    // back.
    again->GetMM(mm);
    ASSERT_TRUE(funcs->DecodeSecretText(mm, plain));
    EXPECT_EQ(plain, "Secret#2024");

    // Another key cannot read it back.
    auto otherFuncs = makeCom<hostsvc::TBaseFuncs>(qwt::test::appDir() + "/");
    otherFuncs->SetSecretKey("another-key");
    // The row is there, but under another key the right password is refused with the same -1 as a
    // wrong one.
    EXPECT_EQ(makeCom<TestCZYManager>(db, otherFuncs)->CheckPassword("Secret#2024"), -1);
}

TEST(OperatorRecord, UserInfoSavedReadsBackAndKeepsThePassword) {
    auto db = FreshDatabase();
    ASSERT_TRUE(db);
    auto funcs = Secrets();
    {
        auto m = makeCom<TestCZYManager>(db, funcs);
        // The password is saved first on purpose. SaveUserInfo then has to update that row: the
        // checks at the end would fail if it added a second row or emptied the password.
        ASSERT_EQ(m->SavePassword("abcd1234"), 0);
        m->SetXM("张三");
        m->SetSJ("13800138000");
        m->SetGDDH("010-12345678");
        m->SetLXDZ("北京市'海淀区");  // a quote travels as data
        m->SetSFQY(true);
        m->SetSFJZMM(true);
        m->SetSZBZ(1);
        m->SetGXBZ(1);
        std::string field;
        // Gives 0 for valid fields; otherwise the argument would name the field at fault.
        ASSERT_EQ(m->VerifyUserInfo(field), 0);
        ASSERT_EQ(m->SaveUserInfo(), 0);
    }
    // A new manager holds none of the values set above, so the getters have to bring them from the
    // row.
    auto m = makeCom<TestCZYManager>(db, funcs);
    std::string xm, sj, gddh, lxdz;
    m->GetXM(xm);
    m->GetSJ(sj);
    m->GetGDDH(gddh);
    m->GetLXDZ(lxdz);
    EXPECT_EQ(xm, "张三");
    EXPECT_EQ(sj, "13800138000");
    EXPECT_EQ(gddh, "010-12345678");
    EXPECT_EQ(lxdz, "北京市'海淀区");
    EXPECT_TRUE(m->GetSFQY());
    EXPECT_TRUE(m->GetSFJZMM());
    EXPECT_EQ(m->GetSZBZ(), 1);
    EXPECT_EQ(m->GetGXBZ(), 1);
    EXPECT_EQ(m->CheckPassword("abcd1234"), 0);
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM CZYXXB"), "1");
}

TEST(OperatorRecord, VerifyNamesTheFirstBadField) {
    // The first row is valid and shows that the fixed-line number may stay empty. The long name
    // has 21 characters, one over the limit. The bad mobile numbers are one with ten digits and
    // one with the right length but a letter at its end, so length alone is not enough.
    const struct {
        const char* xm;
        const char* sj;
        const char* gddh;
        const char* field;
        const char* text;
    } cases[] = {
        {"张三", "13800138000", "", "", ""},
        {"", "13800138000", "", "XM", "姓名不能为空"},
        {"一二三四五六七八九十一二三四五六七八九十一", "13800138000", "", "XM", "姓名长度大于20位"},
        {"张三", "1380013800", "", "SJ", "请填写正确的手机号码"},
        {"张三", "1380013800a", "", "SJ", "请填写正确的手机号码"},
        {"张三", "13800138000", "010 1234", "GDDH", "请填写正确的固定电话"},
    };
    // One manager serves all the cases, so each of them sets all three fields; a value left from
    // the case before would change which field is named.
    auto m = makeCom<TestCZYManager>(nullptr, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xm + std::string("/") + c.sj);
        m->SetXM(c.xm);
        m->SetSJ(c.sj);
        m->SetGDDH(c.gddh);
        std::string field;
        // An empty field name in the table marks the valid case, for which the field must come
        // back empty too.
        const bool ok = std::string(c.field).empty();
        EXPECT_EQ(m->CheckOperatorFields(field), ok ? 0 : -1);
        EXPECT_EQ(field, c.field);
        if (!ok) EXPECT_EQ(LastError(m.get()), c.text);
    }
}

TEST(OperatorRecord, WithoutDatabaseSavingFailsWithAMessage) {
    // The secret functions are given and the password meets the rule, so the missing database is
    // what makes the calls fail.
    auto m = makeCom<TestCZYManager>(nullptr, Secrets());
    EXPECT_EQ(m->SaveUserInfo(), -1);
    EXPECT_EQ(m->SavePassword("abcd1234"), -1);
    EXPECT_FALSE(LastError(m.get()).empty());
    EXPECT_EQ(m->CheckPassword("abcd1234"), -1);
}

// Menu manager whose program code, configuration folder and hidden list belong to the test, and
// which notes in a map what it tells the host.
class TestMenuManager : public TMenuManager {
public:
    std::string folder, hidden;
    std::map<std::string, bool> host;  // code → visible, as the host was last told

protected:
    // The code is put in front of the menu numbers, so 300-02-01-00-00 becomes M9300-02-01-00-00.
    void subApp(std::string& code, std::string& configsPath) override {
        code = "M9";
        configsPath = folder;
    }
    std::string readHidden() override { return hidden; }
    void writeHidden(const std::string& text) override { hidden = text; }
    void publishToHost(const std::string& codes, bool visible) override {
        // Takes a comma-separated list and overwrites only the codes named in it, so the map shows
        // the last word on each menu.
        for (const auto& c : split(codes, ",", true)) host[c] = visible;
    }
};

ComPtr<TestMenuManager> NewMenuManager() {
    auto m = makeCom<TestMenuManager>();
    // Each manager gets its own folder and configuration file, so two of them share nothing but
    // what a test copies across.
    m->folder = TempFolder();
    std::ofstream(m->folder + kMenuConfigFile)
        << R"({"menus": ["300-02-01-00-00", "300-07-01-00-00", "300-07-03-00-00"]})";
    return m;
}

TEST(Menus, FullCodesAndVisibility) {
    auto m = NewMenuManager();
    std::string code;
    // This menu is not in the configuration file: the full code is made from the number without
    // asking whether the menu exists.
    m->GetFullFuncCode("300-05-01-00-00", code);
    EXPECT_EQ(code, "M9300-05-01-00-00");
    m->GetRYCJFuncCode(code);
    EXPECT_EQ(code, "M9300-02-01-00-00");
    m->GetJKFuncCode(code);
    EXPECT_EQ(code, "M9300-07-01-00-00");
    m->GetYHDDYSZFuncCode(code);
    EXPECT_EQ(code, "M9300-07-03-00-00");
    m->GetJMXXMenus(code);
    EXPECT_EQ(code, "");

    EXPECT_TRUE(m->IsMenuUse("M9300-07-01-00-00"));
    EXPECT_FALSE(m->IsMenuUse("M9999-99-99-00-00"));  // not in the configuration

    ASSERT_EQ(m->HideMenu("M9300-07-01-00-00,M9300-07-03-00-00"), 0);
    // The list is kept as comma-separated full codes, in the order in which they were hidden.
    EXPECT_EQ(m->hidden, "M9300-07-01-00-00,M9300-07-03-00-00");
    EXPECT_FALSE(m->IsMenuUse("M9300-07-01-00-00"));
    EXPECT_FALSE(m->host["M9300-07-01-00-00"]);
    // This menu was not named in the call, yet the host is told that it is visible: hiding some
    // menus publishes the state of the others as well.
    EXPECT_TRUE(m->host["M9300-02-01-00-00"]);

    ASSERT_EQ(m->HideMenu("M9300-07-01-00-00"), 0);  // hidden once only
    EXPECT_EQ(m->hidden, "M9300-07-01-00-00,M9300-07-03-00-00");

    ASSERT_EQ(m->ShowMenu("M9300-07-01-00-00"), 0);
    // Only the named code leaves the list; the other one stays hidden.
    EXPECT_EQ(m->hidden, "M9300-07-03-00-00");
    EXPECT_TRUE(m->IsMenuUse("M9300-07-01-00-00"));
    EXPECT_TRUE(m->host["M9300-07-01-00-00"]);

    // The kept list is published again at start-up.
    auto fresh = NewMenuManager();
    // Copying the list plays a restart: the new manager knows the hidden menus from the stored
    // text alone.
    fresh->hidden = m->hidden;
    ASSERT_EQ(fresh->SetMenusState("00"), 0);
    EXPECT_FALSE(fresh->host["M9300-07-03-00-00"]);
    EXPECT_TRUE(fresh->host["M9300-07-01-00-00"]);
}

// Keeps one settings text per grid. A grid never saved reads as an empty text, which the manager
// must take as no set of its own.
class TestColumnSetManager : public TColumnSetManager {
public:
    std::map<std::string, std::string> store;

protected:
    std::string readSetting(const std::string& grid) override { return store[grid]; }
    void writeSetting(const std::string& grid, const std::string& text) override { store[grid] = text; }
};

// Builds columns from name, field type and visibility. The name serves as property and field name
// alike, and the rest is the same for all, so only those three values can make the results differ.
ComPtr<IColumnInfos> Columns(std::initializer_list<std::tuple<const char*, int, bool>> columns) {
    auto list = makeCom<TColumnInfos>();
    for (const auto& [prop, fieldType, visible] : columns) {
        auto c = makeCom<TColumnInfo>();
        c->SetPropName(prop);
        c->SetFieldName(prop);
        c->SetCaption(std::string("列") + prop);
        c->SetFieldType(fieldType);
        c->SetVisible(visible);
        c->SetIsExport(true);
        c->SetWidth(80);
        list->Add(c.get());
    }
    return list;
}

// Writes each column as its name, a sign for visibility and its tag, in the current order. "SRE-1"
// is thus a hidden column with tag 1, while "XM+-1" is a visible one with tag -1.
std::vector<std::string> Order(IColumnInfos* columns) {
    std::vector<std::string> out;
    for (int i = 0; i < columns->GetCount(); ++i) {
        ComPtr<IColumnInfo> c;
        columns->GetColumn(i, c);
        std::string p, tag;
        c->GetPropName(p);
        c->GetTag(tag);
        out.push_back(p + (c->GetVisible() ? "+" : "-") + tag);
    }
    return out;
}

TEST(ColumnSets, TotalMarksFollowTheGridRules) {
    auto m = makeCom<TestColumnSetManager>();
    // The same four columns are used for each grid, so a changed mark can only come from the
    // grid's name: SRE is marked 1 under GZXJ and KXPZ but -1 under RYTZ_foreign.
    auto cols = Columns({{"GH", 1, true}, {"SRE", 2, true}, {"SE", 3, false}, {"BZ", 1, true}});
    const struct {
        const char* grid;
        int gh, sre, se, bz;
    } cases[] = {
        {"GZXJ", -1, 1, 0, -1},
        {"RYTZ_foreign", -1, -1, -1, -1},
        {"KXPZ", -1, 1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        ComPtr<IColumnSetItems> items;
        m->GetColumnSetItems(c.grid, cols.get(), items);
        // Must hold before the loop, which reads four items by position.
        ASSERT_EQ(items->GetCount(), 4);
        // Follows the order in which the columns were built above.
        const int expected[] = {c.gh, c.sre, c.se, c.bz};
        for (int i = 0; i < 4; ++i) {
            ComPtr<IColumnSetItem> item;
            items->GetItem(i, item);
            EXPECT_EQ(item->GetIsSum(), expected[i]) << i;
        }
    }
}

TEST(ColumnSets, SavedSetIsAppliedInOrderWithVisibilityAndSort) {
    auto m = makeCom<TestColumnSetManager>();
    auto cols = Columns({{"GH", 1, true}, {"XM", 1, true}, {"SRE", 2, true}});
    ComPtr<IColumnSetItems> items;
    m->GetColumnSetItems("GZXJ", cols.get(), items);
    // FindItem hands out the items of the set itself and not copies, so the changes made to them
    // below are saved with it.
    ComPtr<IColumnSetItem> gh, sre;
    items->FindItem("GH", gh);
    items->FindItem("sre", sre);  // property names compare without case
    ASSERT_TRUE(gh && sre);
    // Position 5 lies behind the other two, which moves GH from first to last.
    gh->SetXH(5);
    sre->SetIsVisible(false);
    sre->SetSortOrder(2);
    ASSERT_EQ(m->SaveColumnSetItems("GZXJ", items.get()), 0);

    auto applied = Columns({{"GH", 1, true}, {"XM", 1, true}, {"SRE", 2, true}});
    auto fresh = makeCom<TestColumnSetManager>();
    // Only the saved text is carried over, so the result cannot come from anything the first
    // manager still holds.
    fresh->store = m->store;
    fresh->ApplyColumnSet("GZXJ", applied.get());
    // SRE stays in the list although it is hidden, and it keeps tag 1, the total mark such a
    // column has in the test above.
    EXPECT_EQ(Order(applied.get()), (std::vector<std::string>{"XM+-1", "SRE-1", "GH+-1"}));
    // Starts at a value that is neither 2 nor 0, so the call has to write it.
    std::int32_t order = -1;
    std::string field;
    fresh->GetSortColumn(order, field);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(field, "SRE");

    ComPtr<IColumnSetItems> current;
    fresh->GetCurrentItems(current);
    // The current items are the manager's own, so clearing them here changes what GetSortColumn
    // reports, without saving or applying again.
    current->ClearSortOrder();
    fresh->GetSortColumn(order, field);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(field, "");

    // Another grid keeps its own set; a damaged one falls back to the columns as they are.
    auto other = Columns({{"GH", 1, true}, {"XM", 1, true}});
    fresh->store["OTHER"] = "{broken";
    fresh->ApplyColumnSet("OTHER", other.get());
    // The damaged text raises no error: order and visibility stay as the columns were built.
    EXPECT_EQ(Order(other.get()), (std::vector<std::string>{"GH+-1", "XM+-1"}));
}

// The wrong-try lock on a clock the test sets: each case is a sequence of steps from a fresh
// store ("w" a wrong try, "+N" N seconds pass, "-N" the clock turned back N seconds, "r" the
// right password, "x" the saved time made unreadable) and what the lock says after it.
TEST(OfflineLock, TriesLockTimeAndClockTurnedBack) {
    // The whole lock lasts 300 seconds. In "clock back then on" the lock has 300 left at 12:00;
    // turned back to 11:00 it still has 300, now counted from 11:00, so 100 seconds later 200 are
    // left. In "clock back does not lengthen it" 100 are left after 200 seconds; the jump back
    // keeps those 100, and the next 100 seconds use them up, which brings back five tries.
    const struct {
        const char* name;
        std::vector<std::string> steps;
        int seconds;
        int tries;
    } cases[] = {
        {"fresh", {}, 0, 5},
        {"one wrong", {"w"}, 0, 4},
        {"four wrong", {"w", "w", "w", "w"}, 0, 1},
        {"fifth locks whole", {"w", "w", "w", "w", "w"}, 300, 0},
        {"a second later", {"w", "w", "w", "w", "w", "+1"}, 299, 0},
        {"a minute later", {"w", "w", "w", "w", "w", "+60"}, 240, 0},
        {"just before the end", {"w", "w", "w", "w", "w", "+299"}, 1, 0},
        {"ran out: fresh tries", {"w", "w", "w", "w", "w", "+300"}, 0, 5},
        {"long after", {"w", "w", "w", "w", "w", "+86400"}, 0, 5},
        {"clock back an hour keeps it whole", {"w", "w", "w", "w", "w", "+60", "-3600"}, 240, 0},
        {"clock back then on: counts from the new time", {"w", "w", "w", "w", "w", "-3600", "+100"}, 200, 0},
        {"clock back does not lengthen it", {"w", "w", "w", "w", "w", "+200", "-3600", "+100"}, 0, 5},
        {"unreadable time keeps it", {"w", "w", "w", "w", "w", "+60", "x"}, 240, 0},
        {"right password resets tries", {"w", "w", "w", "r"}, 0, 5},
        {"wrong after a reset counts from five", {"w", "w", "w", "r", "w"}, 0, 4},
        {"after a lock the tries start again", {"w", "w", "w", "w", "w", "+300", "w"}, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so tries and locks do not run over into the next one.
        MapLockStore store;
        TDateTime clock = encodeDateTime(2026, 5, 1, 12, 0, 0);
        // The clock is captured by reference, so assigning to it below moves the time the lock
        // sees.
        TOfflineLock lock(store, [&] { return clock; });
        for (const std::string& step : c.steps) {
            if (step == "w") {
                lock.RecordWrong();
            } else if (step == "r") {
                lock.RecordMatch();
            } else if (step == "x") {
                store.values[kLockTimeKey] = "not a time";
                // Lets the lock meet the unreadable time once, as it would in use, before the
                // final check.
                lock.SecondsLeft();
            } else {
                // stoi reads the sign as well: "+60" adds 60 seconds and "-3600" takes an hour
                // off. A step that is none of the letters must therefore be a number, or stoi
                // throws.
                clock = TDateTime(clock.value + std::stoi(step) / 86400.0);
                lock.SecondsLeft();  // the window looks at the lock as time goes by
            }
        }
        EXPECT_EQ(lock.SecondsLeft(), c.seconds);
        EXPECT_EQ(lock.TriesLeft(), c.tries);
    }
}

// A stored lock of more than its whole time (not one the lock wrote) lasts no longer than that.
TEST(OfflineLock, StoredSecondsAreCappedAtTheWholeLock) {
    MapLockStore store;
    const TDateTime at = encodeDateTime(2026, 5, 1, 12, 0, 0);
    store.values[kLockSecondsKey] = "999999";
    // Saved time and clock are the same moment, so no time has passed and all 999999 seconds would
    // remain if they were not capped.
    store.values[kLockTimeKey] = dateTimeToStr(at);
    TOfflineLock lock(store, [&] { return at; });
    EXPECT_EQ(lock.SecondsLeft(), kOfflineLockSeconds);
}

// Through the service: the right password is refused unchecked while locked, and works again
// when the lock has run out.
TEST(OfflineLock, ServiceRefusesWhileLockedAndResetsOnSuccess) {
    auto db = FreshDatabase();
    ASSERT_TRUE(db);
    auto m = makeCom<TestCZYManager>(db, Secrets());
    ASSERT_EQ(m->SavePassword("Secret#2024"), 0);
    // Another interface of the same object, so m->Advance and m->lockValues act on the lock that
    // login uses.
    ComPtr<IOfflineLogin> login = ComPtr<ICZYManager>(m).as<IOfflineLogin>();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->TryPassword("wrong#2024"), -1);
    EXPECT_EQ(login->TryPassword("Secret#2024"), 0);
    // The wrong try before had left four; the right password brings the count back to five.
    EXPECT_EQ(login->GetTriesLeft(), 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(login->TryPassword("wrong#2024"), -1);
    // Counted from the five after the reset; had the first wrong try still counted, the lock would
    // already have closed here.
    EXPECT_EQ(login->GetTriesLeft(), 1);
    EXPECT_EQ(login->TryPassword("wrong#2024"), -1);
    EXPECT_EQ(login->GetLockSeconds(), 300);
    // -2 says locked and -1 says wrong password, so a caller can tell a refusal without a check
    // from a failed one.
    EXPECT_EQ(login->TryPassword("Secret#2024"), -2);
    m->Advance(299);
    // One second is still left. Tries made during the lock do not lengthen it, since it ends after
    // 299 + 1 = 300 seconds.
    EXPECT_EQ(login->TryPassword("Secret#2024"), -2);
    m->Advance(1);
    EXPECT_EQ(login->GetLockSeconds(), 0);
    EXPECT_EQ(login->TryPassword("Secret#2024"), 0);
    // The success has cleared the stored time left as well, so a manager started later on this
    // store finds no lock.
    EXPECT_EQ(m->lockValues.values[kLockSecondsKey], "0");
}

// The reset check's persons and company come from the database with the values bound; a person
// named once is not matched again, a missing table is a failure.
TEST(OfflineLogin, ResetPersonsAndValidCompany) {
    auto db = FreshDatabase();
    ASSERT_TRUE(db);
    auto m = makeCom<TestCZYManager>(db, Secrets());
    ComPtr<IOfflineLogin> login = ComPtr<ICZYManager>(m).as<IOfflineLogin>();
    ASSERT_TRUE(login);
    // Neither table exists yet, so both queries fail; -1 keeps that apart from a table that is
    // there but empty.
    EXPECT_EQ(login->LoadResetPersons(), -1);
    // The odd starting values show that the call finding no company really writes 0 and an empty
    // code.
    std::int32_t id = 7;
    std::string code = "x";
    EXPECT_EQ(login->GetValidCompany(id, code), -1);

    ASSERT_TRUE(qwt::test::Exec(db.get(), "CREATE TABLE QWT_NSRJCXXZB (XM TEXT, ZZHM TEXT, ZZLX INTEGER)"));
    // The first two rows are the same on purpose. The doubled quote is how SQL writes a single
    // one, so the stored name is O'Brien.
    ASSERT_TRUE(qwt::test::Exec(db.get(), "INSERT INTO QWT_NSRJCXXZB VALUES ('张三', '110101199001011234', 201), "
                                          "('张三', '110101199001011234', 201), ('O''Brien', 'X1', 227)"));
    ASSERT_TRUE(qwt::test::Exec(db.get(), "CREATE TABLE KJYWRXXB (KJYWRID INTEGER, KJYWRBM TEXT, YXBZ INTEGER)"));
    // 1 means that the query worked but found no valid company.
    EXPECT_EQ(login->GetValidCompany(id, code), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(code, "");
    // Company 3 comes first but has YXBZ 0 and is passed over; of the two valid ones, 5 is given
    // and not 6.
    ASSERT_TRUE(qwt::test::Exec(db.get(), "INSERT INTO KJYWRXXB VALUES (3, 'A3', 0), (5, 'B5', 1), (6, 'C6', 1)"));
    EXPECT_EQ(login->GetValidCompany(id, code), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(code, "B5");

    // Returns the number of rows, with the repeated person counted twice.
    ASSERT_EQ(login->LoadResetPersons(), 3);
    EXPECT_EQ(login->MatchResetPerson(201, "张三", "110101199001011234"), 0);
    EXPECT_EQ(login->MatchResetPerson(201, "张三", "110101199001011234"), 0);  // the second row of the same
    // Each match uses up one row. Two rows hold this person, so the third call finds none left.
    EXPECT_EQ(login->MatchResetPerson(201, "张三", "110101199001011234"), -1);
    EXPECT_EQ(login->MatchResetPerson(227, "O'Brien", "X1"), 0);
    EXPECT_EQ(login->MatchResetPerson(227, "o'brien", "X1"), -1);  // exact comparison
    // Frees the rows already matched without loading them again, so the person used up above can
    // be named once more.
    login->ClearResetMatches();
    EXPECT_EQ(login->MatchResetPerson(227, "O'Brien", "X1"), 0);
}

}  // namespace
}  // namespace qwt::appsvc
