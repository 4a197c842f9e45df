#pragma once
// The operator record of the installation (table CZYXXB, one row) and its login password.
#include <mutex>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/db.h"
#include "kernel/intf/operator.h"

namespace qwt::appsvc {

inline constexpr const char* kPasswordRuleText = "密码8-20位，由字母、数字和符号中的至少两种组成。";
inline constexpr const char* kWrongPasswordText = "密码错误！";

// 0 when the text keeps the rule: 8 to 20 characters, only letters, digits and printable ASCII
// symbols, at least two of those three kinds.
bool PasswordKeepsRule(const std::string& password);

class TCZYManager : public ComObject<ICZYManager> {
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

protected:
    // Where the record lives and what enciphers the password; tests give their own.
    virtual ComPtr<IDBMechanism> openDatabase();
    virtual ComPtr<IBaseFuncs> secrets();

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

    std::mutex mutex_;
    bool loaded_ = false;
    Record record_;
    ComPtr<IErrorInfo> error_;
};

}  // namespace qwt::appsvc
