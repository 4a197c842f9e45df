#pragma once
// The host's base functions (IBaseFuncs). Where the callers leave the inner working open:
// - temporary files live in the program's "Temp/" folder (settable); names are never reused;
// - the file cipher is the one of kernel/rtl/cipher.h for both flags;
// - secret texts are scrambled with the installation's key when it has one (SetInstallationKeys),
//   and deciphered with it or, for texts stored before and shipped ones, the setting key
//   (SetSecretKey; a default otherwise);
// - unzipping is capped by a setting (1 GiB by default); deciphering into memory by another (16 MiB
//   by default: the largest file of ours read that way, the formula file, has 21 KB);
// - rounding is half away from zero on the value's shortest decimal form.
// - a checked record identifier is 48 upper-case hex digits: 32 drawn from the record's key and a
//   fresh unique name, then 16 of an HMAC-SHA256 of those 32 under the check text.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/installkeys.h"

namespace qwt::hostsvc {

class TBaseFuncs : public ComObject<IBaseFuncs> {
public:
    // The program folder, ending in "/" or not.
    explicit TBaseFuncs(std::string programFolder);

    std::string TempFolder() const { return tempFolder_; }
    void SetSecretKey(const std::string& keyText);
    void SetInstallationKeys(ComPtr<IInstallationKeys> keys);
    void SetUnzipLimit(std::uint64_t maxBytes);
    // The cap of DecryptToBuffer's plain text, in bytes.
    static constexpr std::uint64_t kDefaultDecryptLimit = 16ull << 20;
    void SetDecryptLimit(std::uint64_t maxBytes);
    int NetCallsInProgress() const { return netCalls_.load(); }
    static const char* DefaultSecretKey();

    // IBaseFuncs
    void GetTempFileName(const std::string& ext, std::string& out) override;
    bool CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                           int flag) override;
    bool DecryptFile(const std::string& source, const std::string& target, const std::string& key, int flag) override;
    bool EncryptBufferToFile(const std::string& plain, const std::string& target, const std::string& key,
                             int flag) override;
    bool DecryptToBuffer(const std::string& source, const std::string& key, int flag, std::string& out) override;
    int DecryptDbcFile(const std::string& source, const std::string& target, const std::string& key) override;
    bool DecodeSecretText(const std::string& stored, std::string& out) override;
    bool EncodeSecretText(const std::string& plain, std::string& out) override;
    void GetParamByKey(const std::string& params, const std::string& key, std::string& out) override;
    void SetParamByKey(std::string& params, const std::string& key, const std::string& value) override;
    bool HasParamKey(const std::string& params, const std::string& key) override;
    void DeleteParamKey(std::string& params, const std::string& key) override;
    void ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue, std::string& out) override;
    int WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) override;
    bool IniSectionExists(const std::string& file, const std::string& section) override;
    void EraseIniSection(const std::string& file, const std::string& section) override;
    void NewUniqueName(std::string& out) override;
    void GetFileStamp(std::string& out) override;
    void GetDateTimeText(std::string& out) override;
    bool PrepareTempFolder(const std::string& folder, int mode) override;
    bool DeleteFolder(const std::string& folder, int mode) override;
    bool IsFileInUse(const std::string& file) override;
    bool RenameExistingFile(std::string& fileName) override;
    bool ZipFiles(const std::string& files, const std::string& zipFile) override;
    bool UnzipFile(const std::string& zipFile, const std::string& folder, std::string& out) override;
    bool UnzipEntry(const std::string& archive, const std::string& name, std::string& out, std::string& names,
                    int& files) override;
    void GetPreMonth(const std::string& month, std::string& out) override;
    double MonthTextToDate(const std::string& month) override;
    void GetPreYear(const std::string& year, std::string& out) override;
    double RoundTo(double value, int places) override;
    void GetJsonText(const std::string& objectJson, const std::string& member, std::string& out) override;
    void ConvertText(const std::string& source, int mode, char fill, std::string& out) override;
    void EncodeRequestText(const std::string& request, std::string& out) override;
    void BeginNetCall() override;
    void EndNetCall() override;
    void ConvertDivisionName(const std::string& stored, std::string& out) override;
    void GetShareDataInf(ComPtr<IShareDataInf>& out) override;
    void FormatDateText(const std::string& dateText, const std::string& pattern, std::string& out) override;
    double DateTextToDate(const std::string& dateText) override;
    void BoolToText(bool value, std::string& out) override;
    int CompareJobNumbers(const std::string& a, const std::string& b) override;
    int CompareRates(const std::string& a, const std::string& b) override;
    int CompareTexts(const std::string& a, const std::string& b) override;
    int CompareNumbers(const std::string& a, const std::string& b) override;
    bool CheckOutputFile(const std::string& fileName) override;
    void MakeCheckedId(const std::string& checkText, const std::string& key, std::string& out) override;
    bool VerifyCheckedId(const std::string& checkText, const std::string& id) override;
    void NewMemDataSet(ComPtr<IMemDataSet>& out) override;
    void RecordEvent(const std::string& name, const std::string& json) override;
    void SendEvents(std::int32_t flags) override;
    // Events sent so far, "name:json" each, oldest first.
    std::vector<std::string> SentEvents() const;

private:
    // The installation's key of secret texts (empty without installation keys) and the setting
    // key; false when there are installation keys but they have none to give.
    bool secretKeys(std::string& own, std::string& shipped);

    std::string programFolder_;
    const std::string tempFolder_;  // "Temp/" of the program folder
    mutable std::mutex mutex_;      // guards the settings below and the stamp clock
    std::string secretKey_;
    ComPtr<IInstallationKeys> installationKeys_;
    std::uint64_t unzipLimit_ = 1ull << 30;
    std::uint64_t decryptLimit_ = kDefaultDecryptLimit;
    std::int64_t lastStampMs_ = 0;
    int stampSeq_ = 0;
    std::atomic<int> netCalls_{0};
    std::vector<std::string> pendingEvents_;  // guarded by mutex_
    std::vector<std::string> sentEvents_;     // guarded by mutex_
};

// Parameter texts "KEY=value;...": keys compare without ASCII case and only whole keys match
// (a key at the start or after ";"). Shared with tests and the host.
std::string ParamValue(const std::string& params, const std::string& key, bool* found = nullptr);
void SetParamValue(std::string& params, const std::string& key, const std::string& value);

// "yyyyMM" -> year and month; false for anything else.
bool ParseMonthText(const std::string& month, int& year, int& mon);
// Half away from zero to 0..8 places on the shortest decimal form of the value.
double RoundHalfUp(double value, int places);
// The date texts the views pass ("yyyyMM", "yyyyMMdd", "yyyy-MM-dd[ hh:mm:ss]", ...); false for
// anything else, without logging.
bool ParseDateText(const std::string& text, double& out);

}  // namespace qwt::hostsvc
