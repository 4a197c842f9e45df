/*
 * Turns typed settings into stored text and back, seals one password text, and hands the
 * configuration objects out as interface pointers. The flag getters written inline here hold true
 * for exactly the text "1", and the inline flag setters write "1" or "0" to match. Both classes
 * funnel these accessors through private string helpers, so a setting is in essence a key with a
 * default. Each object keeps a reference to one IGlobalVars, which must exist before it and stay
 * alive while it is used.
 */
#pragma once
// TUserConfig: per-user settings of the withholding sub-application's per-user INI file (and one
// key of its system INI file). TUserDBConfig: per-agent settings of the table USERPZB. Neither
// keeps values: every read goes to the file or table, every write goes there at once.
#include <cstdint>
#include <string>

#include "kernel/globalvars/baseglobalvar.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

class TUserConfig : public BusinessObjectOn<TBaseGlobalVar, IUserConfig> {
    QWT_CLASS_NAME(TUserConfig)

public:
    // Construction only binds the owner; no setting is read or written here.
    explicit TUserConfig(IGlobalVars& owner) : owner_(owner) {}

    std::int32_t Init(const std::string&, const std::string&) override;

    void GetFirstYM(std::string& out) override { out = read("FirstYM", ""); }
    // The second argument is the default and so decides what an absent setting means, here false.
    // Any other text than "1", "true" included, reads as false too.
    bool GetHideNsr() override { return read("HideNsr", "0") == "1"; }
    bool GetUseAuth() override { return read("UseAuth", "0") == "1"; }
    std::int32_t GetSendMethod() override;
    std::int32_t GetBackMethod() override;
    bool GetTipShow() override { return read("TipShow", "0") == "1"; }
    void GetImportRule(const std::string& key, std::string& out) override;
    void GetImportRuleExcel(const std::string& key, std::string& out) override;
    void GetExpNsrType(std::string& out) override { out = read("ExpNsrType", "1"); }
    // The key is "LastSBTime", not the method's name. SetLastSBFKTime uses the same key, and
    // changing one side alone would make the getter miss the stored time.
    TDateTime GetLastSBFKTime() override { return readDate("LastSBTime"); }
    void GetNavBtnPosition(std::string& out) override;
    void GetBackupPath(std::string& out) override { out = read("BackupPath", ""); }
    void GetHideMenus(std::string& out) override { out = read("HideMenus", ""); }
    bool GetMorePanelHide(const std::string& key) override;
    void SetFirstYM(const std::string& value) override { write("FirstYM", value); }
    void SetHideNsr(bool value) override { write("HideNsr", value ? "1" : "0"); }
    void SetUseAuth(bool value) override { write("UseAuth", value ? "1" : "0"); }
    // Kept as decimal text, so 2 is written as "2". No range is checked at this point.
    void SetSendMethod(std::int32_t value) override { write("SendMethod", std::to_string(value)); }
    void SetBackMethod(std::int32_t value) override { write("BackMethod", std::to_string(value)); }
    void SetTipShow(bool value) override { write("TipShow", value ? "1" : "0"); }
    void SetImportRule(const std::string& key, const std::string& value) override;
    void SetImportRuleExcel(const std::string& key, const std::string& value) override;
    void SetExpNsrType(const std::string& value) override { write("ExpNsrType", value); }
    void SetLastSBFKTime(TDateTime value) override { writeDate("LastSBTime", value); }
    void SetNavBtnPosition(const std::string& value) override;
    void SetBackupPath(const std::string& value) override { write("BackupPath", value); }
    void SetHideMenus(const std::string& value) override { write("HideMenus", value); }
    void SetMorePanelHide(const std::string& key, bool value) override;
    // The caller names the section here, unlike read and write below, which take just a key.
    void ReadString(const std::string& section, const std::string& key, const std::string& def,
                    std::string& out) override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void EraseSection(const std::string& section) override;
    bool SectionExists(const std::string& section) override;
    TDateTime GetLastSMZCMXZTime() override { return readDate("LastSMZCMXZTime"); }
    void SetLastSMZCMXZTime(TDateTime value) override { writeDate("LastSMZCMXZTime", value); }
    bool GetVOD2MRQD() override { return read("VOD2MRQD", "0") == "1"; }
    void SetVOD2MRQD(bool value) override { write("VOD2MRQD", value ? "1" : "0"); }
    // The default is "1", unlike the other inline flags, so this one is on until another text is
    // stored. The class declares no setter for it.
    bool GetVOD2ZDNSGL() override { return read("VOD2ZDNSGL", "1") == "1"; }

private:
    ComPtr<ISubAppInfo> subApp();
    std::string read(const char* key, const std::string& def);
    void write(const char* key, const std::string& value);
    // readDate and writeDate must agree on one text form, since both stored times are written by
    // one and read by the other.
    TDateTime readDate(const char* key);
    void writeDate(const char* key, TDateTime value);

    IGlobalVars& owner_;  // outlives this object
};

class TUserDBConfig : public BusinessObjectOn<TBaseGlobalVar, IUserDBConfig> {
    QWT_CLASS_NAME(TUserDBConfig)

public:
    explicit TUserDBConfig(IGlobalVars& owner) : owner_(owner) {}

    std::int32_t Init(const std::string&, const std::string&) override;

    // The second argument is the pzlx, "0" here but "3" for SFSZSBMM; the third is the default,
    // which makes the flag false.
    bool GetSFJZSBMM() override { return currentParam("SFJZSBMM", "0", "0") == "1"; }
    void SetSFJZSBMM(bool value) override;
    void GetSBMMPWD(std::string& out) override;
    void SetSBMMPWD(const std::string& value) override;
    void GetConfigParam(std::int32_t kjywrid, const std::string& pzmc, const std::string& pzlx, const std::string& def,
                        std::string& out) override;
    // The argument order differs from GetConfigParam: pzms stands before pzlx here, while pzlx
    // directly follows pzmc there. All of them are strings, so a swapped pair still compiles.
    void SetConfigParam(std::int32_t kjywrid, const std::string& pzmc, const std::string& pzms,
                        const std::string& pzlx, const std::string& pzvalue) override;
    bool GetSFSZSBMM() override { return currentParam("SFSZSBMM", "3", "0") == "1"; }
    void SetSFSZSBMM(bool value) override;

private:
    std::int32_t currentAgentId();
    std::string currentParam(const char* pzmc, const char* pzlx, const std::string& def);
    std::string ownFileKey();  // the installation's key of its own files; raises

    IGlobalVars& owner_;  // outlives this object
};

// The declaration password at rest: the file cipher's in-memory form (kernel/rtl/cipher.h) under
// the key text, Base64 behind a marker. OpenSecret gives a text without the marker back unchanged (a
// value stored before) and false for a marked text it cannot open.
std::string SealSecret(const std::string& plain, const std::string& keyText);
// Takes no key, so true tells only the form of the text and does not promise that OpenSecret can
// open it.
bool IsSealedSecret(const std::string& stored);
// Check the result before using out. True also covers an unmarked text handed back as it is, so a
// caller who must know which form was stored asks IsSealedSecret.
bool OpenSecret(const std::string& stored, const std::string& keyText, std::string& out);

// The owner passed in is the one the new object refers to, so the returned pointer must not be
// used after that owner is gone.
ComPtr<IUserConfig> NewUserConfig(IGlobalVars& owner);
ComPtr<IUserDBConfig> NewUserDBConfig(IGlobalVars& owner);

}  // namespace qwt
