#pragma once
// Base functions for test doubles: every operation answers nothing. A double derives from
// ComObject<IBaseFuncs> and this, and overrides what its test needs.
#include <string>

#include "kernel/intf/basefuncs.h"

namespace qwt::test {

class BaseFuncsStub : public virtual IBaseFuncs {
public:
    void GetTempFileName(const std::string&, std::string& out) override { out.clear(); }
    bool CommonEncryptFile(const std::string&, const std::string&, const std::string&, int) override { return false; }
    bool DecryptFile(const std::string&, const std::string&, const std::string&, int) override { return false; }
    bool EncryptBufferToFile(const std::string&, const std::string&, const std::string&, int) override {
        return false;
    }
    bool DecryptToBuffer(const std::string&, const std::string&, int, std::string& out) override {
        out.clear();
        return false;
    }
    int DecryptDbcFile(const std::string&, const std::string&, const std::string&) override { return -1; }
    bool DecodeSecretText(const std::string&, std::string& out) override { out.clear(); return false; }
    bool EncodeSecretText(const std::string&, std::string& out) override { out.clear(); return false; }
    void GetParamByKey(const std::string&, const std::string&, std::string& out) override { out.clear(); }
    void SetParamByKey(std::string&, const std::string&, const std::string&) override {}
    bool HasParamKey(const std::string&, const std::string&) override { return false; }
    void DeleteParamKey(std::string&, const std::string&) override {}
    void ReadIniString(const std::string&, const std::string&, const std::string&, const std::string& def,
                       std::string& out) override { out = def; }
    int WriteIniString(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return 0;
    }
    bool IniSectionExists(const std::string&, const std::string&) override { return false; }
    void EraseIniSection(const std::string&, const std::string&) override {}
    void NewUniqueName(std::string& out) override { out.clear(); }
    void GetFileStamp(std::string& out) override { out.clear(); }
    void GetDateTimeText(std::string& out) override { out.clear(); }
    bool PrepareTempFolder(const std::string&, int) override { return false; }
    bool DeleteFolder(const std::string&, int) override { return false; }
    bool IsFileInUse(const std::string&) override { return false; }
    bool RenameExistingFile(std::string&) override { return true; }
    bool ZipFiles(const std::string&, const std::string&) override { return false; }
    bool UnzipFile(const std::string&, const std::string&, std::string& out) override { out.clear(); return false; }
    bool UnzipEntry(const std::string&, const std::string&, std::string& out, std::string& names,
                    int& files) override {
        out.clear();
        names.clear();
        files = -1;
        return false;
    }
    void GetPreMonth(const std::string&, std::string& out) override { out.clear(); }
    double MonthTextToDate(const std::string&) override { return 0; }
    void GetPreYear(const std::string&, std::string& out) override { out.clear(); }
    double RoundTo(double value, int) override { return value; }
    void GetJsonText(const std::string&, const std::string&, std::string& out) override { out.clear(); }
    void ConvertText(const std::string& source, int, char, std::string& out) override { out = source; }
    void EncodeRequestText(const std::string& request, std::string& out) override { out = request; }
    void BeginNetCall() override {}
    void EndNetCall() override {}
    void ConvertDivisionName(const std::string& stored, std::string& out) override { out = stored; }
    void GetShareDataInf(ComPtr<IShareDataInf>& out) override { out = nullptr; }
    void FormatDateText(const std::string&, const std::string&, std::string& out) override { out.clear(); }
    double DateTextToDate(const std::string&) override { return 0; }
    void BoolToText(bool value, std::string& out) override { out = value ? "1" : "0"; }
    int CompareJobNumbers(const std::string& a, const std::string& b) override { return a.compare(b); }
    int CompareRates(const std::string& a, const std::string& b) override { return a.compare(b); }
    int CompareTexts(const std::string& a, const std::string& b) override { return a.compare(b); }
    int CompareNumbers(const std::string& a, const std::string& b) override { return a.compare(b); }
    bool CheckOutputFile(const std::string&) override { return true; }
    void MakeCheckedId(const std::string&, const std::string&, std::string& out) override { out.clear(); }
    bool VerifyCheckedId(const std::string&, const std::string&) override { return false; }
    void NewMemDataSet(ComPtr<IMemDataSet>& out) override { out = nullptr; }
};

}  // namespace qwt::test
