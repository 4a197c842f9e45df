#pragma once
// The operator record of the installation (table CZYXXB, one row) and its login password.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appsvc/offlinelock.h"
#include "kernel/com/com.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/db.h"
#include "kernel/intf/operator.h"
#include "kernel/rtl/datetime.h"

namespace qwt::appsvc {

inline constexpr const char* kPasswordRuleText = "密码8-20位，由字母、数字和符号中的至少两种组成。";
inline constexpr const char* kWrongPasswordText = "密码错误！";

// 0 when the text keeps the rule: 8 to 20 characters, only letters, digits and printable ASCII
// symbols, at least two of those three kinds.
bool PasswordKeepsRule(const std::string& password);

class TCZYManager : public ComObject<ICZYManager, IOfflineLogin> {
public:
    TCZYManager();

    void GetXM(std::string& out) override;
    void SetXM(const std::string& value) override;
    void GetSJ(std::string& out) override;
    void SetSJ(const std::string& value) override;
    void GetGDDH(std::string& out) override;
    void SetGDDH(const std::string& value) override;
    void GetLXDZ(std::string& out) override;
    void SetLXDZ(const std::string& value) override;
    void GetMM(std::string& out) override;
    bool GetSFQY() override;
    void SetSFQY(bool value) override;
    bool GetSFJZMM() override;
    void SetSFJZMM(bool value) override;
    std::int32_t GetSZBZ() override;
    void SetSZBZ(std::int32_t value) override;
    std::int32_t GetGXBZ() override;
    void SetGXBZ(std::int32_t value) override;
    std::int32_t CheckPassword(const std::string& password) override;
    std::int32_t VerifyLoginPassword(const std::string& password) override;
    std::int32_t CheckPasswordRule(const std::string& password) override;
    std::int32_t SavePassword(const std::string& password) override;
    std::int32_t SaveUserInfo() override;
    std::int32_t VerifyUserInfo(std::string& field) override;
    std::int32_t CheckOperatorFields(std::string& field) override;
    void GetLastError(ComPtr<IErrorInfo>& out) override;

    // IOfflineLogin
    std::int32_t GetLockSeconds() override;
    std::int32_t GetTriesLeft() override;
    std::int32_t TryPassword(const std::string& password) override;
    std::int32_t LoadResetPersons() override;
    void ClearResetMatches() override;
    std::int32_t MatchResetPerson(std::int32_t zzlx, const std::string& name, const std::string& number) override;
    std::int32_t GetValidCompany(std::int32_t& kjywrid, std::string& kjywrbm) override;

protected:
    // Where the record lives, what enciphers the password, where the lock is kept and what time
    // it is; tests give their own.
    virtual ComPtr<IDBMechanism> openDatabase();
    virtual ComPtr<IBaseFuncs> secrets();
    virtual LockStore& lockStore();
    virtual TDateTime clockNow();

private:
    struct Record {
        std::string xm, sj, gddh, lxdz, mm;
        bool sfqy = false, sfjzmm = false;
        std::int32_t szbz = 0, gxbz = 0;
    };

    // Reads the row on first use (the database opens after the services are created).
    void ensureLoaded();
    // ensureLoaded for the plain accessors: a failure is logged and the record kept as it is.
    void loadOrLog(const char* operation);
    ComPtr<IDBMechanism> database();
    void fail(const std::string& text);

    // A person of the payee table the reset asks about.
    struct ResetPerson {
        std::int32_t zzlx = 0;
        std::string xm, zzhm;
        bool named = false;
    };
    // The lock's store and clock over the hooks above.
    std::int32_t withLock(const std::function<std::int32_t(TOfflineLock&)>& step);
    bool checkPasswordLocked(const std::string& password);

    std::mutex mutex_;
    std::unique_ptr<LockStore> userLockStore_;  // owned; made on first use
    std::vector<ResetPerson> resetPersons_;
    bool loaded_ = false;
    Record record_;
    ComPtr<IErrorInfo> error_;
};

}  // namespace qwt::appsvc
