#pragma once
// The insurance platform's identity credential: one row per agent, income month and kind in
// QWT_YKYJ_ZBXSFPZXXB, requested from the tax servers ("NO005") and handed to the platform's
// health and pension managers. The credential is kept enciphered under the installation's key.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/schedzbx.h"

namespace qwt::wagetax {

inline constexpr const char* kZbxSfpzTable = "QWT_YKYJ_ZBXSFPZXXB";
// The system setting (section "SysConfig" of the system configuration) with the declaration
// password of the credential's request, and its default, the hex MD5 digest of an empty text.
inline constexpr const char* kZbxPasswordSetting = "ZBXSFPZSBMM";
inline constexpr const char* kZbxDefaultPassword = "d41d8cd98f00b204e9800998ecf8427e";

// Creates the credential table when missing; raises std::runtime_error when that fails.
void EnsureZbxSfpzSchema(IDBMechanism* db);

// The credential as stored and back: the file cipher's form under the installation's key of its
// own files, in Base64. An empty credential stays empty; OpenZbxCredential gives false for a text
// it cannot open.
std::string SealZbxCredential(const std::string& plain);
bool OpenZbxCredential(const std::string& stored, std::string& plain);

class TQWT_YKYJ_ZBXSFPZInfo : public BusinessObject<IQWT_YKYJ_ZBXSFPZInfo> {
    QWT_PROPERTIES(TQWT_YKYJ_ZBXSFPZInfo, TBusinessObject,
        prop("KJYWRID", &TQWT_YKYJ_ZBXSFPZInfo::kjywrid_),
        prop("SDYF", &TQWT_YKYJ_ZBXSFPZInfo::sdyf_),
        prop("SFPZ", &TQWT_YKYJ_ZBXSFPZInfo::sfpz_),
        prop("PZLX", &TQWT_YKYJ_ZBXSFPZInfo::pzlx_),
        prop("SFSC", &TQWT_YKYJ_ZBXSFPZInfo::sfsc_),
        prop("SCSJ", &TQWT_YKYJ_ZBXSFPZInfo::scsj_))

public:
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    std::int32_t GetPZLX() override { return pzlx_; }
    void GetSCSJ(std::string& out) override { out = scsj_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetSFPZ(std::string& out) override { out = sfpz_; }
    std::int32_t GetSFSC() override { return sfsc_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetPZLX(std::int32_t v) override { pzlx_ = v; }
    void SetSCSJ(const std::string& v) override { scsj_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetSFPZ(const std::string& v) override { sfpz_ = v; }
    void SetSFSC(std::int32_t v) override { sfsc_ = v; }

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_, sfpz_;
    std::int32_t pzlx_ = 0;
    std::int32_t sfsc_ = 0;
    std::string scsj_;
};

class TQWT_YKYJ_ZBXZDDKManager : public BusinessObject<IQWT_YKYJ_ZBXZDDKManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_ZBXZDDKManager)
public:
    TQWT_YKYJ_ZBXZDDKManager();

    void GetLastError(ComPtr<IErrorInfo>& out) override { out = error_; }
    void NewSFPZInfo(ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& out) override;
    std::int32_t SaveSFPZInfo(IQWT_YKYJ_ZBXSFPZInfo* info) override;
    std::int32_t LoadCurSFPZInfo(std::int32_t pzlx, ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& info) override;
    std::int32_t DownLoadSFPZInfo(const std::string& password, std::int32_t pzlx, IProgressView* progress) override;

private:
    // The body of the credential's request; raises when the agent cannot be had.
    std::string BuildSFPZRequest(const std::string& password);
    std::int32_t caught(const char* operation, const char* what);

    ComPtr<IErrorInfo> error_;  // owned, for the manager's life
};

}  // namespace qwt::wagetax
