/*
 * Keeps the operator's one-row record in memory, reads it from CZYXXB on first use and writes it
 * back only when a save is asked for. Setters change the copy alone; SaveUserInfo stores it
 * without the password, and SavePassword stores the enciphered password. Offline login goes
 * through TryPassword, which puts TOfflineLock around the password check and keeps the lock's
 * values in the user settings. The reset check loads persons once, then ticks them off one by one.
 * The public methods that use the record, lock or person list hold mutex_, and the private helpers
 * expect it held already.
 */
#include "appsvc/operator.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "appsvc/offlinelock.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/db/sqlbind.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"

namespace qwt::appsvc {

namespace {

// Shared by all failures raised through fail, so a caller tells them apart by the text and not by
// the code.
constexpr std::int32_t kErrorCode = 1000001;

// Safe to run on every open: the row is created by the first save.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS CZYXXB (CZYID INTEGER PRIMARY KEY, XM TEXT, SJ TEXT, GDDH TEXT, LXDZ TEXT, "
    "MM TEXT, SFQY INTEGER DEFAULT 0, SFJZMM INTEGER DEFAULT 0, SZBZ INTEGER DEFAULT 0, GXBZ INTEGER DEFAULT 0)";

// A missing record, a missing column and NULL all read as empty text, so rows with unfilled
// columns load without special handling.
std::string column(IDBRecord* rec, const char* name) {
    std::string v;
    ComPtr<IDBValue> value;
    if (rec && rec->GetValueByName(name, value) && value && !value->IsNull()) value->AsText(v);
    return v;
}

// NULL or a missing column reads as 0, which is also the default of the flag columns in the table.
long long columnInt(IDBRecord* rec, const char* name) {
    ComPtr<IDBValue> value;
    if (rec && rec->GetValueByName(name, value) && value && !value->IsNull()) return value->AsInt64();
    return 0;
}

// Empty text is refused, unlike in phoneText: the mobile number is required.
bool allDigits(const std::string& s) {
    for (unsigned char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Empty text passes, which makes the landline optional in VerifyUserInfo. Only digits and hyphens
// are let through, in any arrangement.
bool phoneText(const std::string& s) {
    for (unsigned char c : s)
        if ((c < '0' || c > '9') && c != '-') return false;
    return true;
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
// sides. Its running time does not depend on where the first difference lies.
bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The three kinds are counted and two are enough: "abcdefg1" has letters and a digit, so 2 and
// accepted; "abcdefgh" gives 1 and is refused. A character outside ASCII is refused by its first
// byte, whatever the length.
bool PasswordKeepsRule(const std::string& password) {
    const std::size_t length = u8Length(password);
    if (length < 8 || length > 20) return false;
    bool letter = false, digit = false, symbol = false;
    for (unsigned char c : password) {
        if (c >= '0' && c <= '9') digit = true;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letter = true;
        else if (c > 0x20 && c < 0x7F) symbol = true;
        else return false;  // blanks, controls and characters outside ASCII
    }
    return int(letter) + int(digit) + int(symbol) >= 2;
}

// error_ must never be null, since fail and the Reset calls use it unchecked; hence the fallback
// to a TErrorInfo made here.
TCZYManager::TCZYManager() {
    CreateErrorInfo(error_);
    if (!error_) error_ = makeCom<TErrorInfo>();
}

// Raises when the global variables are absent, but may return null when they have no connection.
// Callers that need the operator table go through database, which turns null into an exception.
ComPtr<IDBMechanism> TCZYManager::openDatabase() {
    auto gv = GetGlobalVars();
    if (!gv) throw std::runtime_error("全局变量服务不可用。");
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    return db;
}

ComPtr<IBaseFuncs> TCZYManager::secrets() { return GetBaseFuncs(); }

TDateTime TCZYManager::clockNow() { return now(); }

// Creates the table on each call, so both the first read and the saves can rely on it being there.
// Never returns null: each failure is raised.
ComPtr<IDBMechanism> TCZYManager::database() {
    ComPtr<IDBMechanism> db = openDatabase();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd || !cmd->ExecSQL(kCreateTable)) {
        std::string e;
        if (cmd) cmd->GetLastError(e);
        throw std::runtime_error("创建操作员信息表失败：" + e);
    }
    return db;
}

// Needs mutex_ held. An empty table counts as loaded and leaves the defaults, so a new
// installation is not an error.
void TCZYManager::ensureLoaded() {
    if (loaded_) return;
    auto db = database();
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (!q) throw std::runtime_error("数据库查询创建失败。");
    if (!q->OpenSQL("SELECT XM, SJ, GDDH, LXDZ, MM, SFQY, SFJZMM, SZBZ, GXBZ FROM CZYXXB ORDER BY CZYID LIMIT 1")) {
        std::string e;
        q->GetLastError(e);
        throw std::runtime_error("读取操作员信息失败：" + e);
    }
    // Filled aside and copied to record_ at the end, so an exception halfway leaves the old record
    // whole. loaded_ is set last for the same reason: after a failure the next call reads again.
    Record r;
    if (!q->Eof()) {
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        r.xm = column(rec.get(), "XM");
        r.sj = column(rec.get(), "SJ");
        r.gddh = column(rec.get(), "GDDH");
        r.lxdz = column(rec.get(), "LXDZ");
        r.mm = column(rec.get(), "MM");
        r.sfqy = columnInt(rec.get(), "SFQY") != 0;
        r.sfjzmm = columnInt(rec.get(), "SFJZMM") != 0;
        r.szbz = static_cast<std::int32_t>(columnInt(rec.get(), "SZBZ"));
        r.gxbz = static_cast<std::int32_t>(columnInt(rec.get(), "GXBZ"));
    }
    q->Close();
    record_ = r;
    loaded_ = true;
}

void TCZYManager::fail(const std::string& text) {
    error_->SetError(kErrorCode, text);
}

// The accessors have no way to report a failure, so it ends here in the log. They then work on
// whatever record_ holds, which is the defaults if nothing was ever read.
void TCZYManager::loadOrLog(const char* operation) {
    try {
        ensureLoaded();
    } catch (const std::exception& e) {
        LogError(std::string("[TCZYManager.") + operation + "]" + e.what());
    }
}

void TCZYManager::GetXM(std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetXM");
    out = record_.xm;
}

// The row is loaded before the value is set; otherwise the first later read would load it and
// overwrite the new value. The same order holds in the other setters. Nothing reaches the database
// before SaveUserInfo.
void TCZYManager::SetXM(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetXM");
    record_.xm = value;
}

void TCZYManager::GetSJ(std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetSJ");
    out = record_.sj;
}

void TCZYManager::SetSJ(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetSJ");
    record_.sj = value;
}

void TCZYManager::GetGDDH(std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetGDDH");
    out = record_.gddh;
}

void TCZYManager::SetGDDH(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetGDDH");
    record_.gddh = value;
}

void TCZYManager::GetLXDZ(std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetLXDZ");
    out = record_.lxdz;
}

void TCZYManager::SetLXDZ(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetLXDZ");
    record_.lxdz = value;
}

bool TCZYManager::GetSFQY() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetSFQY");
    return record_.sfqy;
}

void TCZYManager::SetSFQY(bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetSFQY");
    record_.sfqy = value;
}

bool TCZYManager::GetSFJZMM() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetSFJZMM");
    return record_.sfjzmm;
}

void TCZYManager::SetSFJZMM(bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetSFJZMM");
    record_.sfjzmm = value;
}

std::int32_t TCZYManager::GetSZBZ() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetSZBZ");
    return record_.szbz;
}

void TCZYManager::SetSZBZ(std::int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetSZBZ");
    record_.szbz = value;
}

std::int32_t TCZYManager::GetGXBZ() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetGXBZ");
    return record_.gxbz;
}

void TCZYManager::SetGXBZ(std::int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("SetGXBZ");
    record_.gxbz = value;
}

// Gives the enciphered text as stored in MM, not the password itself; checkPasswordLocked is where
// it is deciphered.
void TCZYManager::GetMM(std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadOrLog("GetMM");
    out = record_.mm;
}

// Neither looks at the offline lock nor uses up a try; TryPassword is the entry that does both.
std::int32_t TCZYManager::CheckPassword(const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    return checkPasswordLocked(password) ? 0 : -1;
}

// The caller holds mutex_. It is separate from CheckPassword because TryPassword already owns that
// mutex, and locking a std::mutex twice in one thread is undefined.
bool TCZYManager::checkPasswordLocked(const std::string& password) {
    error_->Reset();
    try {
        ensureLoaded();
        // The login view shows a remembered password again, so it is kept enciphered (never as
        // a one-way digest) and compared after deciphering.
        std::string plain;
        auto funcs = secrets();
        // An empty stored password matches nothing, not even empty input, so an installation
        // without a saved password cannot be logged into this way.
        const bool ok = !record_.mm.empty() && funcs && funcs->DecodeSecretText(record_.mm, plain) &&
                        sameSecret(plain, password);
        std::fill(plain.begin(), plain.end(), '\0');
        if (ok) return true;
        fail(kWrongPasswordText);
    } catch (const std::exception& e) {
        // The cause goes to the log only; the caller sees the same text as for a wrong password.
        LogError(std::string("[TCZYManager.CheckPassword]") + e.what());
        fail(kWrongPasswordText);
    }
    return false;
}

std::int32_t TCZYManager::VerifyLoginPassword(const std::string& password) { return CheckPassword(password); }

std::int32_t TCZYManager::CheckPasswordRule(const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_->Reset();
    if (PasswordKeepsRule(password)) return 0;
    fail(kPasswordRuleText);
    return -1;
}

// Does not apply the password rule itself; CheckPasswordRule is a separate call.
std::int32_t TCZYManager::SavePassword(const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_->Reset();
    try {
        ensureLoaded();
        auto funcs = secrets();
        std::string stored;
        if (!funcs || !funcs->EncodeSecretText(password, stored) || stored.empty())
            throw std::runtime_error("密码加密失败。");
        auto db = database();
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        if (!cmd) throw std::runtime_error("数据库命令创建失败。");
        // The row may not exist yet: the first save of a new installation creates it.
        std::string e;
        bool ok = ExecCommand(cmd.get(), "UPDATE CZYXXB SET MM = ?", {stored}, e);
        // An UPDATE that succeeds but touches 0 rows means the table is empty, so the row is
        // inserted. The UPDATE needs no WHERE because the table holds one row.
        if (ok && cmd->GetRowsAffected() == 0) ok = ExecCommand(cmd.get(), "INSERT INTO CZYXXB (MM) VALUES (?)", {stored}, e);
        if (!ok) throw std::runtime_error("保存密码失败：" + e);
        // Changed only after the database has accepted it, so a failed save leaves the old
        // password valid in memory too.
        record_.mm = stored;
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TCZYManager.SavePassword]") + e.what());
        fail(e.what());
        return -1;
    }
}

// MM is left out of both statements, so saving the personal data cannot disturb the password.
std::int32_t TCZYManager::SaveUserInfo() {
    std::lock_guard<std::mutex> lock(mutex_);
    error_->Reset();
    try {
        ensureLoaded();
        auto db = database();
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        if (!cmd) throw std::runtime_error("数据库命令创建失败。");
        // Bound by position to both the UPDATE and the INSERT, so a new column has to go to the
        // same place in all three. Flags are written as 1 or 0, which ensureLoaded reads back as
        // nonzero or zero.
        const BoundValues values = {record_.xm,
                                    record_.sj,
                                    record_.gddh,
                                    record_.lxdz,
                                    std::int64_t{record_.sfqy ? 1 : 0},
                                    std::int64_t{record_.sfjzmm ? 1 : 0},
                                    std::int64_t{record_.szbz},
                                    std::int64_t{record_.gxbz}};
        std::string e;
        bool ok = ExecCommand(
            cmd.get(), "UPDATE CZYXXB SET XM = ?, SJ = ?, GDDH = ?, LXDZ = ?, SFQY = ?, SFJZMM = ?, SZBZ = ?, GXBZ = ?",
            values, e);
        if (ok && cmd->GetRowsAffected() == 0)
            ok = ExecCommand(
                cmd.get(),
                "INSERT INTO CZYXXB (XM, SJ, GDDH, LXDZ, SFQY, SFJZMM, SZBZ, GXBZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                values, e);
        if (!ok) throw std::runtime_error("保存操作员信息失败：" + e);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TCZYManager.SaveUserInfo]") + e.what());
        fail(e.what());
        return -1;
    }
}

// Checks the record in memory, so it can run after the setters and before SaveUserInfo. On failure
// field names the offending column, for the caller to point at.
std::int32_t TCZYManager::VerifyUserInfo(std::string& field) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_->Reset();
    field.clear();
    loadOrLog("VerifyUserInfo");
    struct Check {
        const char* field;
        bool bad;
        const char* text;
    };
    // The order decides what is reported, since only the first bad entry counts: with a blank name
    // and a 10-digit mobile number, field becomes "XM" and the number is not mentioned until the
    // name is filled in.
    const Check checks[] = {
        {"XM", trim(record_.xm).empty(), "姓名不能为空"},
        {"XM", u8Length(record_.xm) > 20, "姓名长度大于20位"},
        {"SJ", !(record_.sj.size() == 11 && allDigits(record_.sj)), "请填写正确的手机号码"},
        {"GDDH", record_.gddh.size() > 30 || !phoneText(record_.gddh), "请填写正确的固定电话"},
        {"LXDZ", u8Length(record_.lxdz) > 200, "联系地址长度大于200位"},
    };
    for (const Check& c : checks) {
        if (!c.bad) continue;
        field = c.field;
        fail(c.text);
        return -1;
    }
    return 0;
}

std::int32_t TCZYManager::CheckOperatorFields(std::string& field) { return VerifyUserInfo(field); }

// Hands out the manager's own object and not a snapshot, so a later call that resets or sets the
// error changes what the holder sees.
void TCZYManager::GetLastError(ComPtr<IErrorInfo>& out) { out = error_; }

namespace {

// The lock's values in the current user's settings; without them (no user yet) in memory, so
// the lock still holds for this run.
class UserLockStore : public LockStore {
public:
    std::string Read(const std::string& key, const std::string& def) override {
        // Asked for on each call, as the user settings may become available after the store was
        // made.
        if (auto settings = GetGlobalUserConfig()) {
            // Preset so that the default still comes back if ReadString leaves out untouched.
            std::string out = def;
            settings->ReadString(kLockSection, key, def, out);
            return out;
        }
        const auto it = kept_.find(key);
        return it == kept_.end() ? def : it->second;
    }
    void Write(const std::string& key, const std::string& value) override {
        if (auto settings = GetGlobalUserConfig())
            settings->WriteString(kLockSection, key, value);
        else
            kept_[key] = value;
    }

private:
    std::map<std::string, std::string> kept_;
};

// At most this many persons are read for the reset check; it asks about three.
constexpr std::size_t kMaxResetPersons = 100000;
constexpr const char* kResetPersonsSql = "SELECT XM, ZZHM, ZZLX FROM QWT_NSRJCXXZB";
constexpr const char* kValidCompanySql = "SELECT KJYWRID, KJYWRBM FROM KJYWRXXB WHERE YXBZ = ? LIMIT 1";

// The statement opened on the database with its values bound; raises with the database's reason.
ComPtr<IDBQuery> OpenBound(IDBMechanism* db, const char* sql, const BoundValues& values) {
    ComPtr<IDBQuery> q;
    if (db) db->NewQuery(0, q);
    std::string e;
    if (!OpenQuery(q.get(), sql, values, e)) throw std::runtime_error(e);
    return q;
}

}  // namespace

LockStore& TCZYManager::lockStore() {
    if (!userLockStore_) userLockStore_ = std::make_unique<UserLockStore>();
    return *userLockStore_;
}

// A lock object is made for each call because all its state lives in the store. The caller holds
// mutex_, which keeps the lock's reads and writes of several keys together.
std::int32_t TCZYManager::withLock(const std::function<std::int32_t(TOfflineLock&)>& step) {
    TOfflineLock lock(lockStore(), [this] { return clockNow(); });
    return step(lock);
}

// Not a pure read: with 300 seconds saved and 100 passed, SecondsLeft stores 200 with a new time
// and returns 200. That is why mutex_ is needed here.
std::int32_t TCZYManager::GetLockSeconds() {
    std::lock_guard<std::mutex> guard(mutex_);
    return withLock([](TOfflineLock& lock) { return lock.SecondsLeft(); });
}

std::int32_t TCZYManager::GetTriesLeft() {
    std::lock_guard<std::mutex> guard(mutex_);
    return withLock([](TOfflineLock& lock) { return lock.TriesLeft(); });
}

// Returns 0 on a match, -1 on a wrong password and -2 while locked, when the password is not
// looked at. Starting from 5 tries, four wrong ones leave 1; the fifth returns -1 and starts the
// 300 seconds, so the sixth gets -2.
std::int32_t TCZYManager::TryPassword(const std::string& password) {
    std::lock_guard<std::mutex> guard(mutex_);
    return withLock([&](TOfflineLock& lock) -> std::int32_t {
        if (lock.SecondsLeft() > 0) return -2;
        if (checkPasswordLocked(password)) {
            lock.RecordMatch();
            return 0;
        }
        lock.RecordWrong();
        return -1;
    });
}

// Returns the number of persons read, 0 for an empty table, or -1 on failure with the list left
// empty. It runs before MatchResetPerson, which searches only this list; reloading also forgets
// earlier matches.
std::int32_t TCZYManager::LoadResetPersons() {
    std::lock_guard<std::mutex> guard(mutex_);
    resetPersons_.clear();
    try {
        ComPtr<IDBQuery> q = OpenBound(openDatabase().get(), kResetPersonsSql, {});
        while (!q->Eof() && resetPersons_.size() < kMaxResetPersons) {
            ComPtr<IDBRecord> rec;
            q->GetRecord(rec);
            ResetPerson p;
            p.xm = column(rec.get(), "XM");
            p.zzhm = column(rec.get(), "ZZHM");
            p.zzlx = static_cast<std::int32_t>(columnInt(rec.get(), "ZZLX"));
            resetPersons_.push_back(std::move(p));
            if (!q->Next()) break;
        }
        q->Close();
        return static_cast<std::int32_t>(resetPersons_.size());
    } catch (const std::exception& e) {
        LogError(std::string("[TCZYManager.LoadResetPersons]") + e.what());
        resetPersons_.clear();
        return -1;
    }
}

// Starts a new round of matching on the loaded list without reading the database again.
void TCZYManager::ClearResetMatches() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& p : resetPersons_) p.named = false;
}

// All three values must be equal exactly, with no trimming or case folding. If the table holds the
// same person twice, that person can be matched twice, once for each row.
std::int32_t TCZYManager::MatchResetPerson(std::int32_t zzlx, const std::string& name, const std::string& number) {
    std::lock_guard<std::mutex> guard(mutex_);
    // A person named once is skipped, so the rows must name different persons.
    for (auto& p : resetPersons_) {
        if (!p.named && p.zzlx == zzlx && p.xm == name && p.zzhm == number) {
            p.named = true;
            return 0;
        }
    }
    return -1;
}

// Returns 0 when a company is found, 1 when there is none and -1 on failure; the outputs are 0 and
// empty unless one is found. It uses no member data, so it does not take mutex_.
std::int32_t TCZYManager::GetValidCompany(std::int32_t& kjywrid, std::string& kjywrbm) {
    kjywrid = 0;
    kjywrbm.clear();
    try {
        ComPtr<IDBQuery> q = OpenBound(openDatabase().get(), kValidCompanySql, {std::int64_t{1}});
        const bool found = !q->Eof();
        if (found) {
            ComPtr<IDBRecord> rec;
            q->GetRecord(rec);
            kjywrid = static_cast<std::int32_t>(columnInt(rec.get(), "KJYWRID"));
            kjywrbm = column(rec.get(), "KJYWRBM");
        }
        q->Close();
        return found ? 0 : 1;
    } catch (const std::exception& e) {
        LogError(std::string("[TCZYManager.GetValidCompany]") + e.what());
        return -1;
    }
}

}  // namespace qwt::appsvc
