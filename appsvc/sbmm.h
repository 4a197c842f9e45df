#pragma once
// TSBMMManager: the token of the last verified declaration password, and the check and change of
// a company's declaration password. The token is read before every post, possibly while another
// thread sets it: it sits behind a mutex.
#include <mutex>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/identity.h"

namespace qwt::appsvc {

class TSBMMManager : public ComObject<ISBMMManager> {
public:
    TSBMMManager();
    ~TSBMMManager() override;

    void GetSBMMToken(std::string& out) override;
    void ClearSBMMToken() override;
    void SetSBMMToken(const std::string& value) override;
    std::int32_t CheckNewSBMM(const std::string& newPassword, std::string& message) override;
    std::int32_t ModifySBMM(const std::string& oldPassword, const std::string& newPassword, std::string& message,
                            IProgressView* progress) override;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;

private:
    std::int32_t doModifySBMM(const std::string& oldPassword, const std::string& newPassword, std::string& message,
                              IProgressView* progress);
    void setError(std::int32_t code, const std::string& message);

    std::mutex mutex_;  // guards token_ and error_
    std::string token_;
    ComPtr<IErrorInfo> error_;
};

// The rule a new declaration password must follow: 8 to 20 letters and digits, with a digit, a
// lower-case and an upper-case letter.
bool IsAcceptableSBMM(const std::string& password);
inline constexpr const char* kSBMMRule = "8至20位，数字与字母的组合，且字母必须包含有大、小写";

}  // namespace qwt::appsvc
