/*
 * Declares, as abstract interfaces, the configuration and agent objects that libraries share, so
 * the state lives in the implementing classes and a changed signature here touches their
 * implementers and callers alike. A withholding agent is one IKjywrInfo record, IKjywrInfos holds
 * references to such records, and IBusinFuncs accepts a record when it works out an area code.
 * Settings are reached in two ways: through named, typed getters and setters, or as plain text by
 * section and key in IUserConfig and ISubAppInfo. Two small predicates turn raw integer flags into
 * decisions, so that callers need not repeat the numbers. The HTTP client header includes this one
 * for TSSLMethod.
 */
#pragma once
// The configuration objects of the global-variables service: system configuration, the
// withholding-agent record and its list, the parameter-table and block functions, the per-user
// configuration in the INI file and in the database, and the sub-application information.
// Text getters fill an output text; other getters return the value.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// SSL protocol choice of the HTTP client settings.
enum class TSSLMethod : std::uint8_t { smSSLv2, smSSLv23, smSSLv3, smTLSv1 };

// The system configuration: switches, limits and server identifiers, read from "SysConfig.dat".
// Number getters with a strict rule raise std::invalid_argument when the stored text is no
// whole number (the conversion error reaches the caller by contract).
// The payment type (PayType): 1 the agent pays the withheld tax in the client.
inline constexpr std::int32_t kPayTypeInClient = 1;
// Exact match on 1, not a test for non-zero: PaysInClient(1) is true, while PaysInClient(0) and
// PaysInClient(2) are both false. Feed it the result of ISysConfig::GetPayType, so that a further
// payment type can be added without existing callers taking it for payment in the client.
inline bool PaysInClient(std::int32_t payType) { return payType == kPayTypeInClient; }

// Which number getters are strict is not visible in their signatures, so a caller of an int32
// getter has to reckon with std::invalid_argument: a stored text such as "abc" can surface as an
// exception at the call instead of a default value. The base is inherited virtually, so a class
// that implements several of these interfaces holds one shared IBaseGlobalVar. For the same reason
// static_cast cannot go from IBaseGlobalVar down to ISysConfig.
struct ISysConfig : virtual IBaseGlobalVar {
    // The identity of the interface for lookups by GUID, computed at compile time. It must stay
    // unique, and both sides of a library boundary must be built with the same value, or a request
    // for this interface no longer matches its implementer.
    static constexpr Guid IID = Guid::parse("{78F170DC-039B-4138-81F8-60DEF3FD51E0}");
    using Parent = IBaseGlobalVar;
    // From here to GetDQYSDYFTip the settings mostly come as getter and setter pairs, though the
    // two halves often stand far apart. The order of virtual methods normally fixes their slots in
    // the dispatch table, so inserting or moving one means rebuilding every library that calls or
    // implements the interface.
    virtual std::int32_t GetPageSize() = 0;
    virtual std::int32_t GetBlockSize() = 0;
    virtual std::int32_t GetMaxPrompt() = 0;
    virtual Currency GetZFGJJSXCS() = 0;
    virtual bool GetShowBalloon() = 0;
    // The text getters write into a string the caller owns instead of returning one, so the
    // variable must exist before the call and its former content should not be relied on
    // afterwards.
    virtual void GetAuthorizePhone(std::string& out) = 0;
    virtual bool GetMDclrUseExPKI() = 0;
    virtual bool GetNetWorkOnlyUseExPKI() = 0;
    virtual bool GetConnectedBIMS() = 0;
    virtual std::int32_t GetFkIntervalWszm() = 0;
    virtual std::int32_t GetFkInterval() = 0;
    virtual std::int32_t GetMainListShowCount() = 0;
    virtual std::int32_t GetBLYearCount() = 0;
    virtual std::int32_t GetFkIntervalDtmm() = 0;
    // The channel and transaction identifiers can only be read here: neither these nor the
    // variants ending in _DL, _ZF, _FQBA or _DYBA have a setter. Mind the spelling when adding
    // one, since some later getters begin with GetTransID and not GetTranID.
    virtual void GetChannelID(std::string& out) = 0;
    virtual void GetTranID(std::string& out) = 0;
    virtual void GetChannelID_DL(std::string& out) = 0;
    virtual void GetTranID_DL(std::string& out) = 0;
    // Compare through PaysInClient and not by truth value: a stored 2 would pass a plain non-zero
    // test but is not payment in the client.
    virtual std::int32_t GetPayType() = 0;
    virtual bool GetShowPrintWszm() = 0;
    virtual bool GetIsDLBUse() = 0;
    virtual void SetBlockSize(std::int32_t value) = 0;
    virtual void SetPageSize(std::int32_t value) = 0;
    virtual void SetMaxPrompt(std::int32_t value) = 0;
    virtual void SetZFGJJSXCS(Currency value) = 0;
    virtual void SetShowBalloon(bool value) = 0;
    virtual void SetAuthorizePhone(const std::string& value) = 0;
    virtual void SetMDclrUseExPKI(bool value) = 0;
    virtual void SetNetWorkOnlyUseExPKI(bool value) = 0;
    virtual void SetConnectedBIMS(bool value) = 0;
    virtual void SetFkIntervalWszm(std::int32_t value) = 0;
    virtual void SetFkInterval(std::int32_t value) = 0;
    virtual void SetMainListShowCount(std::int32_t value) = 0;
    virtual void SetBLYearCount(std::int32_t value) = 0;
    virtual void SetFkIntervalDtmm(std::int32_t value) = 0;
    virtual void SetPayType(std::int32_t value) = 0;
    virtual void SetShowPrintWszm(bool value) = 0;
    virtual void SetIsDLBUse(bool value) = 0;
    virtual std::int32_t GetNSGLZDYSXSL() = 0;
    virtual void SetNSGLZDYSXSL(std::int32_t value) = 0;
    virtual bool GetNCXYSJB() = 0;
    virtual void SetNCXYSJB(bool value) = 0;
    virtual std::int32_t GetSBMS() = 0;
    virtual void SetSBMS(std::int32_t value) = 0;
    virtual std::int32_t GetSFYXYQKK() = 0;
    virtual void SetSFYXYQKK(std::int32_t value) = 0;
    virtual void GetMinCanAmendKJYF(std::string& out) = 0;
    virtual void SetMinCanAmendKJYF(const std::string& value) = 0;
    virtual void SetFXMFSLTJ(std::int32_t value) = 0;
    virtual void SetGRSRTJ(std::int32_t value) = 0;
    virtual std::int32_t GetFXMFSLTJ() = 0;
    virtual std::int32_t GetGRSRTJ() = 0;
    virtual std::int32_t GetTXMSSZ() = 0;
    virtual void SetTXMSSZ(std::int32_t value) = 0;
    virtual void SetRYDJYCLZRY(std::int32_t value) = 0;
    virtual std::int32_t GetRYDJYCLZRY() = 0;
    virtual bool GetShowTDHY() = 0;
    virtual void SetShowTDHY(bool value) = 0;
    virtual bool GetShowXSG() = 0;
    virtual void SetShowXSG(bool value) = 0;
    virtual bool GetShowZFSB() = 0;
    virtual void SetShowZFSB(bool value) = 0;
    virtual bool GetShowGZSB() = 0;
    virtual void SetShowGZSB(bool value) = 0;
    virtual bool GetSelfInitFunc() = 0;
    virtual void SetSelfInitFunc(bool value) = 0;
    virtual void GetChannelID_ZF(std::string& out) = 0;
    virtual void GetTranID_ZF(std::string& out) = 0;
    virtual std::int32_t GetSFHDZS() = 0;
    virtual void SetSFHDZS(std::int32_t value) = 0;
    // A number, although most neighbours named Show return bool. Used directly as a condition, 1,
    // 2 and -1 all count as true, so compare with the exact value meant. GetShowWSZM further down
    // is of the same kind.
    virtual std::int32_t GetShowSBTS() = 0;
    virtual void SetShowSBTS(std::int32_t value) = 0;
    virtual std::int32_t GetDQYSDYFTip() = 0;
    virtual void SetDQYSDYFTip(std::int32_t value) = 0;
    // From this getter to the end of the interface the settings are read-only for callers, with
    // SetCheckZFGJJSX as the single exception.
    virtual bool GetNeedSetJMSE() = 0;
    virtual Currency GetCJLSGLJMSE() = 0;
    virtual void GetCJLSGLJMSXDM(std::string& out) = 0;
    virtual void GetCJLSGLJMXZDM(std::string& out) = 0;
    virtual bool GetShowCZTFYJSE() = 0;
    virtual void GetRevenueFilePath(std::string& out) = 0;
    virtual bool GetCheckKjywrRevenueFile() = 0;
    virtual bool GetUseCA() = 0;
    virtual void GetFakeCANumber(std::string& out) = 0;
    virtual bool GetCheckZFGJJSX() = 0;
    // A plain integer, not a TSSLMethod, so it cannot be handed to IHttpClient::SetSSLMethod
    // without an explicit cast. GetSSLMethod is the getter whose type fits that call.
    virtual std::int32_t GetQnycxjjFSSlType() = 0;
    virtual bool GetShow1YMZ() = 0;
    virtual bool GetShowUpgrade() = 0;
    virtual bool GetNeedCheckCA() = 0;
    virtual bool GetShowDeclareHint() = 0;
    virtual bool GetShowCompMgr() = 0;
    virtual bool GetSimpleDeclareMode() = 0;
    virtual bool GetShowNsrClearGuide() = 0;
    virtual bool GetShowExtaMenu() = 0;
    virtual bool GetShowBCSBDownload() = 0;
    virtual bool GetNeedDZBSZH() = 0;
    virtual bool GetNeedIdentityVerify() = 0;
    virtual void GetChannelID_FQBA(std::string& out) = 0;
    virtual void GetTranID_FQBA(std::string& out) = 0;
    virtual bool GetShowGZSBHint() = 0;
    virtual bool GetCanDeclareCurrentSDYF() = 0;
    virtual bool GetHideSYJKBX() = 0;
    virtual bool GetShowJMSXPLXG() = 0;
    virtual bool GetCXGJJYXKC() = 0;
    virtual bool GetCheckNJSX() = 0;
    virtual bool GetCXNJYXKC() = 0;
    virtual void GetTransID_FQBAGQJL(std::string& out) = 0;
    virtual void GetTransID_FQBAZZGB(std::string& out) = 0;
    virtual void GetXTZXKYNY(std::string& out) = 0;
    virtual bool GetMRQYDLMM() = 0;
    virtual bool GetShowQTTXF() = 0;
    virtual bool GetShowWJRSKFDFS() = 0;
    virtual void GetHintAfterWLSBSuccess(std::string& out) = 0;
    virtual bool GetShowJSWJRYNDSB() = 0;
    virtual bool GetSBJCLXDH() = 0;
    virtual bool GetGZYFReadOnly() = 0;
    virtual bool GetCheckLXDH() = 0;
    virtual bool GetGZYFUseKJYF() = 0;
    virtual void GetJZSBFirstHint(std::string& out) = 0;
    virtual bool GetCanSaveSFZ15() = 0;
    virtual void GetSaveSFZ15Msg(std::string& out) = 0;
    virtual bool GetSupportForeignExtraInfo() = 0;
    virtual bool GetisKickOutZeroIncome() = 0;
    virtual bool GetIsCZTFMXMS() = 0;
    virtual bool GetIsInputSFZCheckBitError() = 0;
    virtual bool GetIsHintImpSFZCheckBitError() = 0;
    virtual bool GetShowXnNsr() = 0;
    virtual bool GetDownLoadCZTFKJXX() = 0;
    virtual bool GetisNeedPreMonthFeedBack() = 0;
    virtual bool GetGZYFJZBKXZ() = 0;
    virtual bool GetNeedSolidificationData() = 0;
    virtual void GetTransID_DYBAFSSGS(std::string& out) = 0;
    virtual void GetTransID_DYBASSGS(std::string& out) = 0;
    virtual void GetTransID_DYBAJSCG(std::string& out) = 0;
    virtual void GetChannelID_DYBA(std::string& out) = 0;
    virtual bool GetHideFQBA() = 0;
    virtual bool GetShowSDYFChangeMessage() = 0;
    virtual std::int32_t GetAutoFeedbackTime() = 0;
    virtual std::int32_t GetZCMS() = 0;
    virtual void GetTransID_DYBANDBG(std::string& out) = 0;
    virtual bool GetCheckBSRY() = 0;
    virtual bool GetCheckWarningSBData() = 0;
    virtual bool GetIsRegCheckSBMM() = 0;
    virtual bool GetHideKJBGBQuery() = 0;
    virtual bool GetHideNsrPLXG() = 0;
    virtual bool GetIsCompanyCountCtrl() = 0;
    virtual std::int32_t GetMaxCompanyCount() = 0;
    virtual bool GetHideDYBA() = 0;
    virtual bool GetSFGLSKSSSWJG() = 0;
    virtual std::int32_t GetShowWSZM() = 0;
    virtual std::int32_t GetSelectNextSDYF() = 0;
    virtual bool GetShowGZSBTip() = 0;
    virtual bool GetSBCheck15SFZ() = 0;
    virtual void GetSBCheck15SFZErrorMsg(std::string& out) = 0;
    virtual bool GetHZSB() = 0;
    virtual bool GetSaveSBMM() = 0;
    virtual bool GetShowSKJNMessageInfo() = 0;
    virtual bool GetIsShowYST() = 0;
    virtual bool GetCanUseSCJYYHDDY() = 0;
    virtual bool GetHideSBExport() = 0;
    virtual bool GetShowSMZCMXZ() = 0;
    virtual bool GetIsShowYHDDYSZ() = 0;
    virtual bool GetNeedSMS() = 0;
    virtual bool GetNeedXinSBRegist() = 0;
    virtual bool GetSFZDYTSZF() = 0;
    virtual void GetTSZF_NSRXM(std::string& out) = 0;
    virtual bool GetCheckTSZFBeforeSB() = 0;
    virtual bool GetSFQYZDBF() = 0;
    virtual bool GetIsFXTSUse() = 0;
    virtual bool GetNeedCheckBSRYExist() = 0;
    virtual bool GetNotShowSBMS() = 0;
    virtual bool GetIsLogInByLumora() = 0;
    virtual bool GetCanEditLWBCYSBSE() = 0;
    virtual std::int32_t GetCZTFMXTXJZYF() = 0;
    virtual bool GetShowGRFWCZSD() = 0;
    virtual bool GetIsNeedSSTX() = 0;
    virtual void GetDOZAGuidFileName(std::string& out) = 0;
    // Belongs to GetCheckZFGJJSX, which stands far above. Do not confuse it with SetZFGJJSXCS,
    // whose name is close but which takes a Currency amount and sets a different value.
    virtual void SetCheckZFGJJSX(bool value) = 0;
    virtual bool GetShowZBXSYJKBX() = 0;
    virtual bool GetOnlyCheckGYLXDH() = 0;
    virtual bool GetCheckSBMM() = 0;
    virtual bool GetSBCheckSFZGZ() = 0;
    virtual void GetXWTSMsg(std::string& out) = 0;
    virtual bool GetShowSwitchSKJN() = 0;
    virtual bool GetCheckSBDtyzm() = 0;
    virtual bool GetSFQYSBMMSZ() = 0;
    virtual bool GetShow12WDLSBDR() = 0;
    virtual bool GetShowTaxClearList() = 0;
    virtual bool GetShow12WDLSBYJTJ() = 0;
    virtual bool GetShow12WDLSBTQ() = 0;
    virtual bool GetNeedCheck12WDLSBFilled() = 0;
    virtual bool GetNeedBFPSQ() = 0;
    virtual bool GetShowXydjYpbz() = 0;
    virtual bool GetIsCqwjr() = 0;
    virtual bool GetStartCertificate() = 0;
    virtual bool SDXMEnable() = 0;
    virtual bool GetMustDeclareNSRJCXX() = 0;
    virtual bool GetNoPhoneHint() = 0;
    virtual std::int32_t GetSfrzFbcxCount() = 0;
    virtual bool GetIfAutoGetFeedback() = 0;
    virtual std::int32_t GetAutoGetFeedbackWaittingTime() = 0;
    virtual void GetIdentifyURL(std::string& out) = 0;
    virtual bool GetCanSyylbxUse() = 0;
    // The enumerators count from 0, so smSSLv2 is 0, smSSLv23 is 1, smSSLv3 is 2 and smTLSv1 is 3.
    // An implementation that builds the result from a stored number must check the range first:
    // casting 4 compiles, yet yields a value with no enumerator. By the contract of
    // IHttpClient::SetSSLMethod the choice is only a floor, and even smSSLv2 does not take a
    // connection below TLS 1.2.
    virtual TSSLMethod GetSSLMethod() = 0;
    virtual bool GetIsDJXHGX() = 0;
    virtual bool GetCanSBIfNotSFYZ() = 0;
    virtual std::int32_t GetDBConnectType() = 0;
    virtual std::int32_t GetDbNeedResetPwd() = 0;
    // Returns a number in spite of the Is in its name, as do GetDbNeedResetPwd above and
    // GetCommEncryptType below. Storing the result in a bool would fold all non-zero values into
    // one.
    virtual std::int32_t GetIsOpenLockCert() = 0;
    virtual std::int32_t GetCommEncryptType() = 0;
    virtual bool GetMSEnabled() = 0;
    virtual bool GetIsShowSCJYSMJS() = 0;
    virtual bool GetIsNotShowWXZF() = 0;
    virtual bool GetIsPayTaxThird() = 0;

protected:
    // The destructor is protected so that a delete through an ISysConfig pointer does not compile.
    // Users hold a reference to the object and never own its storage. The other interfaces here
    // follow the same pattern.
    ~ISysConfig() = default;
};

// One withholding agent (the employer that withholds and declares).
// The agent's branch-filing flag (FBMSBBABZ): 1 its branches file on their own (registered), 0 not.
inline constexpr std::int32_t kBranchFilingRegistered = 1;
// Stands for the stored 0 only. A value such as 2 equals neither constant, so "not registered"
// (FilesByBranch is false) is a wider condition than "equal to kBranchFilingNone".
inline constexpr std::int32_t kBranchFilingNone = 0;
// Meant for the integer from IKjywrInfo::GetFBMSBBABZ. A bool converts silently, so passing
// GetFBMSBSFQY by mistake also compiles: true becomes 1 and the answer looks plausible though it
// comes from the wrong field.
inline bool FilesByBranch(std::int32_t flag) { return flag == kBranchFilingRegistered; }

// A wide record in which nearly each field has its own getter and setter; the setters take one
// value at a time, so a change that spans several fields is several calls, and other holders of
// the same record can see it half done. When adding a field, make sure that Clear in the
// implementing class resets it too, or an old value survives when the record is reused.
struct IKjywrInfo : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{95A8C451-12D2-479B-B6A8-9ADED215A301}");
    using Parent = IBusinessObject;
    virtual bool GetIsTemp() = 0;
    virtual bool GetSFTDHY() = 0;
    virtual Currency GetGSGBZE() = 0;
    virtual void GetBSRXM(std::string& out) = 0;
    // The numeric key that IKjywrInfos::FindByID and IndexOfID search by. It is not a position in
    // the list. IUserDBConfig takes a number of the same name, kjywrid, to select whose settings
    // are read or written.
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetZGSWJG(std::string& out) = 0;
    virtual void GetCWFZR(std::string& out) = 0;
    virtual void GetJJLX(std::string& out) = 0;
    virtual void GetFRDB(std::string& out) = 0;
    virtual void GetDZXX(std::string& out) = 0;
    virtual void GetDJXH(std::string& out) = 0;
    virtual void GetLXDZ(std::string& out) = 0;
    virtual void GetDZBSZH(std::string& out) = 0;
    // The text code that FindByBM and IndexOfBM search by, without regard to letter case. Code
    // that compares two records by this text itself should ignore case as well, or it may disagree
    // with the list.
    virtual void GetKJYWRBM(std::string& out) = 0;
    virtual void GetSWDJZH(std::string& out) = 0;
    virtual void GetYZBM(std::string& out) = 0;
    virtual void GetZGSWJGMC(std::string& out) = 0;
    virtual void GetHYMC(std::string& out) = 0;
    virtual void GetLXDH(std::string& out) = 0;
    virtual void GetJJLXMC(std::string& out) = 0;
    virtual void GetXSJGDM(std::string& out) = 0;
    virtual void GetKJYWRMC(std::string& out) = 0;
    virtual void GetHYDM(std::string& out) = 0;
    // This record mixes bool flags with integer flags such as GetGXBZ and GetNJBABZ, and C++
    // converts between them without an error. SetSFSS(2) stores true, so the 2 is lost;
    // SetGXBZ(true) stores 1. Check the parameter type before copying values from one field to
    // another.
    virtual bool GetSFSS() = 0;
    virtual void GetXZQH(std::string& out) = 0;
    virtual void GetDWLSGX_DM(std::string& out) = 0;
    virtual void GetZGSWSKFJ_DM(std::string& out) = 0;
    virtual void GetSSGLY_DM(std::string& out) = 0;
    virtual void GetXJHZBZ(std::string& out) = 0;
    virtual std::int32_t GetGXBZ() = 0;
    virtual bool GetSpareFlag() = 0;
    virtual std::int32_t GetNJBABZ() = 0;
    virtual void GetBZ(std::string& out) = 0;
    virtual TDateTime GetDLFWDQSJ() = 0;
    virtual TDateTime GetGSFWDQSJ() = 0;
    virtual void GetLXR(std::string& out) = 0;
    virtual void GetQQHM(std::string& out) = 0;
    virtual bool GetSFZC() = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetCWFZR(const std::string& value) = 0;
    virtual void SetDJXH(const std::string& value) = 0;
    virtual void SetDZBSZH(const std::string& value) = 0;
    virtual void SetDZXX(const std::string& value) = 0;
    virtual void SetFRDB(const std::string& value) = 0;
    virtual void SetGSGBZE(Currency value) = 0;
    virtual void SetBSRXM(const std::string& value) = 0;
    virtual void SetHYDM(const std::string& value) = 0;
    virtual void SetHYMC(const std::string& value) = 0;
    virtual void SetJJLX(const std::string& value) = 0;
    virtual void SetJJLXMC(const std::string& value) = 0;
    virtual void SetKJYWRBM(const std::string& value) = 0;
    virtual void SetKJYWRMC(const std::string& value) = 0;
    virtual void SetLXDH(const std::string& value) = 0;
    virtual void SetLXDZ(const std::string& value) = 0;
    virtual void SetSFTDHY(bool value) = 0;
    virtual void SetSWDJZH(const std::string& value) = 0;
    virtual void SetXSJGDM(const std::string& value) = 0;
    virtual void SetYZBM(const std::string& value) = 0;
    virtual void SetZGSWJG(const std::string& value) = 0;
    virtual void SetZGSWJGMC(const std::string& value) = 0;
    virtual void SetSFSS(bool value) = 0;
    virtual void SetXZQH(const std::string& value) = 0;
    virtual void SetDWLSGX_DM(const std::string& value) = 0;
    virtual void SetZGSWSKFJ_DM(const std::string& value) = 0;
    virtual void SetSSGLY_DM(const std::string& value) = 0;
    virtual void SetXJHZBZ(const std::string& value) = 0;
    virtual void SetGXBZ(std::int32_t value) = 0;
    virtual void SetSpareFlag(bool value) = 0;
    virtual void SetNJBABZ(std::int32_t value) = 0;
    virtual void SetIsTemp(bool value) = 0;
    virtual void SetBZ(const std::string& value) = 0;
    virtual void SetDLFWDQSJ(TDateTime value) = 0;
    virtual void SetGSFWDQSJ(TDateTime value) = 0;
    virtual void SetLXR(const std::string& value) = 0;
    virtual void SetQQHM(const std::string& value) = 0;
    virtual void SetSFZC(bool value) = 0;
    // Here the list places Clear: the record's reset is IBusinessObject::Clear.
    virtual TDateTime GetDLMKDQSJ() = 0;
    // The third of three TDateTime setters whose names differ in a few letters, beside SetDLFWDQSJ
    // and SetGSFWDQSJ. All have the same signature, so the compiler does not notice when one is
    // called for another.
    virtual void SetDLMKDQSJ(TDateTime value) = 0;
    virtual std::int32_t GetNJLQBABZ() = 0;
    virtual void SetNJLQBABZ(std::int32_t value) = 0;
    virtual bool GetSFZDGS() = 0;
    virtual std::int32_t GetSBMS() = 0;
    virtual bool GetYXBZ() = 0;
    virtual bool GetNeedDownLoad() = 0;
    virtual void SetSFZDGS(bool value) = 0;
    virtual void SetSBMS(std::int32_t value) = 0;
    virtual void SetYXBZ(bool value) = 0;
    virtual void SetNeedDownLoad(bool value) = 0;
    virtual std::int32_t GetDJXHGHBZ() = 0;
    virtual void SetDJXHGHBZ(std::int32_t value) = 0;
    // The raw flag; ask FilesByBranch about it instead of comparing with 1 at the call.
    virtual std::int32_t GetFBMSBBABZ() = 0;
    virtual void GetBMBH(std::string& out) = 0;
    virtual void GetBMMC(std::string& out) = 0;
    // A separate bool beside the integer FBMSBBABZ, with its own setter. Setting one through this
    // interface is no promise that the other follows, so code that changes the branch state has to
    // consider both.
    virtual bool GetFBMSBSFQY() = 0;
    virtual void GetKJYWRBM_OLD(std::string& out) = 0;
    virtual void SetFBMSBBABZ(std::int32_t value) = 0;
    virtual void SetBMBH(const std::string& value) = 0;
    virtual void SetBMMC(const std::string& value) = 0;
    virtual void SetFBMSBSFQY(bool value) = 0;
    virtual void SetKJYWRBM_OLD(const std::string& value) = 0;
    virtual void GetSWGLM(std::string& out) = 0;
    virtual void SetSWGLM(const std::string& value) = 0;
    virtual bool GetIsAdminInstitute() = 0;
    virtual void SetIsAdminInstitute(bool value) = 0;
    virtual std::int32_t GetSFTFDW() = 0;
    virtual void SetSFTFDW(std::int32_t value) = 0;
    virtual void GetZGSWSKFJ_MC(std::string& out) = 0;
    virtual void SetZGSWSKFJ_MC(const std::string& value) = 0;
    virtual void GetKZZTDJLX_DM(std::string& out) = 0;
    virtual void SetKZZTDJLX_DM(const std::string& value) = 0;
    virtual void GetKZZTDJLX_MC(std::string& out) = 0;
    virtual void SetKZZTDJLX_MC(const std::string& value) = 0;
    virtual TDateTime GetDJRQ() = 0;
    virtual void SetDJRQ(TDateTime value) = 0;
    virtual void GetYHM(std::string& out) = 0;
    virtual void SetYHM(const std::string& value) = 0;
    virtual std::int32_t GetZCLY() = 0;
    virtual void SetZCLY(std::int32_t value) = 0;
    virtual void GetJDXZDM(std::string& out) = 0;
    virtual void SetJDXZDM(const std::string& value) = 0;
    virtual TDateTime GetGXSJ() = 0;
    virtual void SetGXSJ(TDateTime value) = 0;
    virtual void GetBTFDWList(std::string& out) = 0;
    virtual void SetBTFDWList(const std::string& value) = 0;
    virtual void GetNSRZTMC(std::string& out) = 0;
    virtual void SetNSRZTMC(const std::string& value) = 0;
    // The one query of this record without a matching setter: callers can ask, but the answer is
    // up to the implementing class.
    virtual bool IsSCJYCompany() = 0;
    virtual std::int32_t GetCINDEX() = 0;
    virtual void SetCINDEX(std::int32_t value) = 0;
    virtual bool GetSFYC() = 0;
    virtual void SetSFYC(bool value) = 0;
    // Text, not bool or integer, unlike most flags of this record. A non-empty string is not the
    // same as "yes", so compare its content. GetSFQRPL below is text as well.
    virtual void GetSFMYBMDBZ(std::string& out) = 0;
    virtual void SetSFMYBMDBZ(const std::string& value) = 0;
    virtual void GetMDSZRQ(std::string& out) = 0;
    virtual void GetSFQRPL(std::string& out) = 0;
    virtual void SetMDSZRQ(const std::string& value) = 0;
    virtual void SetSFQRPL(const std::string& value) = 0;

protected:
    ~IKjywrInfo() = default;
};

// A list of agent records; each cell holds one reference. Codes compare without letter case.
struct IKjywrInfos : virtual IItems {
    // The base IItems is inherited virtually, and a method declared here hides base overloads of
    // the same name. Add, GetItem and SetItem are brought back by the using lines at the end; if a
    // base overload of another redeclared name, such as Insert or Remove, is needed, call it
    // through an IItems reference.
    static constexpr Guid IID = Guid::parse("{05856CE9-1A45-47B5-8A97-F050A576687E}");
    using Parent = IItems;
    // GetCount, Clear and Delete are those of IItems.
    virtual int GetTempCount() = 0;
    // A missing code is reported by an empty out, not by an error, so test it before use. Because
    // case is ignored, searching for "ab1" finds a record whose code is "AB1".
    virtual void FindByBM(const std::string& code, ComPtr<IKjywrInfo>& out) = 0;  // none when absent
    // Takes the record's id, where GetItem takes a position, and both are plain integers. With ids
    // 7 and 9 stored in cells 0 and 1, FindByID(9) and GetItem(1) give the same record, while
    // FindByID(1) gives none.
    virtual void FindByID(std::int32_t id, ComPtr<IKjywrInfo>& out) = 0;          // none when absent
    // The cell holds a reference, so the result is the listed record itself and not a copy: a
    // setter called on it changes what other users of the list see.
    virtual void GetItem(int index, ComPtr<IKjywrInfo>& out) = 0;
    // The code says which cell is meant and info supplies what goes in. Nothing in the signature
    // ties the code carried by info to the code searched for, so the caller has to make sure that
    // they agree if later searches are to find the new record under the old code.
    virtual void ReplaceByBM(const std::string& code, IKjywrInfo* info) = 0;
    virtual void ReplaceByID(std::int32_t id, IKjywrInfo* info) = 0;
    virtual void SetItem(int index, IKjywrInfo* info) = 0;
    virtual void First(ComPtr<IKjywrInfo>& out) = 0;
    // Compares object identity, so a second record with the same id and code is not found; use
    // IndexOfID or IndexOfBM to search by value. Test the result with >= 0: the first cell gives
    // 0, which reads as false in a condition, while the -1 for an absent record reads as true.
    virtual int IndexOf(IKjywrInfo* info) = 0;  // the very reference; -1 when absent
    virtual void Insert(int index, IKjywrInfo* info) = 0;
    virtual void Last(ComPtr<IKjywrInfo>& out) = 0;
    // As with IndexOf, 0 means that the first cell was removed and -1 that the record was not in
    // the list, so the result must not be used as a yes or no.
    virtual int Remove(IKjywrInfo* info) = 0;  // former index, -1 when absent
    // Typed variant beside IItems::Add. An argument of type IKjywrInfo pointer picks this one,
    // since an exact match is preferred to a conversion to a base interface.
    virtual int Add(IKjywrInfo* info) = 0;
    virtual int IndexOfID(std::int32_t id) = 0;
    virtual int IndexOfBM(const std::string& code) = 0;
    // The item-list operations of the base interface stay reachable beside the typed ones.
    using IItems::Add;
    using IItems::GetItem;
    using IItems::SetItem;

protected:
    ~IKjywrInfos() = default;
};

// Database chores several libraries share: the parameter table CSB, block deletes and updates of
// large tables, key column, temporary names and the agent's area code. Table names must be plain
// identifiers; SetClause and Where are SQL fragments whose values the caller quotes (QuotedSQL,
// FormatSQL "%q"); a fragment holding a second statement or a comment is refused.
struct IBusinFuncs : virtual IInterface {
    // Derives straight from IInterface and not from IBaseGlobalVar, as it offers operations and
    // not a configuration object; that is also why it has no Parent alias.
    static constexpr Guid IID = Guid::parse("{6C103552-7B0B-4634-A83D-9F1003905F2B}");
    // The extension is the second argument here but the first in ISubAppInfo::NewTempFileName. All
    // are strings, so moving a call from one to the other without reordering compiles and gives a
    // wrong name.
    virtual void MakeTempFileName(const std::string& prefix, const std::string& ext, std::string& out) = 0;
    // Four texts in a row, in the order cslx, csm, csz, bz. A swapped pair is not caught by the
    // compiler and would put values into the wrong columns.
    virtual bool UpdateDKDJCSB(const std::string& cslx, const std::string& csm, const std::string& csz,
                               const std::string& bz) = 0;
    // The message comes before the condition. With two string variables, a call that swaps them
    // still compiles: the condition text becomes the output and the message variable is used as
    // the condition. The caller must quote values in the condition; a name like O'Neil has to
    // arrive as 'O''Neil', or the quote ends the literal early.
    virtual bool BlockDeleteTable(const std::string& tableName, std::string& errMsg, const std::string& where) = 0;
    // Here the order is table, SET fragment, message, condition, so the message is third and not
    // second as in BlockDeleteTable. The rules for table names and quoting hold for both
    // fragments, setClause and where.
    virtual bool BlockUpdateTable(const std::string& tableName, const std::string& setClause, std::string& errMsg,
                                  const std::string& where) = 0;
    virtual void GetKeyField(const std::string& tableName, std::string& out) = 0;
    virtual void MakeAgentKey(const std::string& source, std::string& out) = 0;
    // Since none stands for the current agent, an empty result of FindByBM or FindByID passed on
    // unchecked does not fail: it yields the area code of the current agent, not of the one
    // searched for. Test the search result first.
    virtual void GetAreaCode(IKjywrInfo* agent, std::string& out) = 0;  // agent none: the current one

protected:
    ~IBusinFuncs() = default;
};

// Per-user settings of the per-user INI file (section "SysConfig" unless named).
struct IUserConfig : virtual IBaseGlobalVar {
    // Differs from the IID of IUserDBConfig in the last digit only, 3 here and 4 there. Take care
    // when copying either, because a mix-up would request the other interface.
    static constexpr Guid IID = Guid::parse("{DA7530E1-096F-4C9A-AD65-6C2E1BF88AD3}");
    using Parent = IBaseGlobalVar;
    virtual void GetFirstYM(std::string& out) = 0;
    virtual bool GetHideNsr() = 0;
    virtual bool GetUseAuth() = 0;
    virtual std::int32_t GetSendMethod() = 0;
    virtual std::int32_t GetBackMethod() = 0;
    virtual bool GetTipShow() = 0;
    // Rules are stored per key, and GetImportRuleExcel reads a separate set with its own setter. A
    // rule written by SetImportRule is therefore to be read back with this getter and the same
    // key.
    virtual void GetImportRule(const std::string& key, std::string& out) = 0;
    virtual void GetImportRuleExcel(const std::string& key, std::string& out) = 0;
    virtual void GetExpNsrType(std::string& out) = 0;
    virtual TDateTime GetLastSBFKTime() = 0;
    virtual void GetNavBtnPosition(std::string& out) = 0;
    virtual void GetBackupPath(std::string& out) = 0;
    virtual void GetHideMenus(std::string& out) = 0;
    // One flag for each key, so the same key text must be used for reading and writing.
    virtual bool GetMorePanelHide(const std::string& key) = 0;
    virtual void SetFirstYM(const std::string& value) = 0;
    virtual void SetHideNsr(bool value) = 0;
    virtual void SetUseAuth(bool value) = 0;
    virtual void SetSendMethod(std::int32_t value) = 0;
    virtual void SetBackMethod(std::int32_t value) = 0;
    virtual void SetTipShow(bool value) = 0;
    virtual void SetImportRule(const std::string& key, const std::string& value) = 0;
    virtual void SetImportRuleExcel(const std::string& key, const std::string& value) = 0;
    virtual void SetExpNsrType(const std::string& value) = 0;
    virtual void SetLastSBFKTime(TDateTime value) = 0;
    virtual void SetNavBtnPosition(const std::string& value) = 0;
    virtual void SetBackupPath(const std::string& value) = 0;
    virtual void SetHideMenus(const std::string& value) = 0;
    virtual void SetMorePanelHide(const std::string& key, bool value) = 0;
    // def is the fallback for a missing entry, so a caller that passes "0" cannot tell a missing
    // entry from a stored "0". Where that matters, pass a text that cannot occur as a real value.
    // Unlike the named getters, this one takes the section explicitly.
    virtual void ReadString(const std::string& section, const std::string& key, const std::string& def,
                            std::string& out) = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    // Concerns the whole section, not one key. The named settings live in "SysConfig" unless said
    // otherwise, so erasing that section takes them all away together.
    virtual void EraseSection(const std::string& section) = 0;
    virtual bool SectionExists(const std::string& section) = 0;
    virtual TDateTime GetLastSMZCMXZTime() = 0;
    virtual void SetLastSMZCMXZTime(TDateTime value) = 0;
    virtual bool GetVOD2MRQD() = 0;
    virtual void SetVOD2MRQD(bool value) = 0;
    // Has no setter, in contrast to the other named settings of this interface, GetVOD2MRQD just
    // above included.
    virtual bool GetVOD2ZDNSGL() = 0;

protected:
    ~IUserConfig() = default;
};

// Per-agent settings of the table USERPZB.
struct IUserDBConfig : virtual IBaseGlobalVar {
    static constexpr Guid IID = Guid::parse("{DA7530E1-096F-4C9A-AD65-6C2E1BF88AD4}");
    using Parent = IBaseGlobalVar;
    // Easily confused with GetSFSZSBMM at the end of the interface: the names differ in one letter
    // and both return bool. Their values are set separately, so check which of the two a caller
    // means.
    virtual bool GetSFJZSBMM() = 0;
    virtual void SetSFJZSBMM(bool value) = 0;
    virtual void GetSBMMPWD(std::string& out) = 0;
    virtual void SetSBMMPWD(const std::string& value) = 0;
    // The agent is given by id and not by record, so settings can be read for an agent other than
    // the current one. The order is name, type, default (pzmc, pzlx, def).
    virtual void GetConfigParam(std::int32_t kjywrid, const std::string& pzmc, const std::string& pzlx,
                                const std::string& def, std::string& out) = 0;
    // The arguments do not line up with GetConfigParam: pzms stands third, where the getter has
    // pzlx, and pzlx moves to fourth. A value written with the two swapped compiles, but a read by
    // the intended pzlx may then miss it. The getter has no output for pzms, so that text cannot
    // be read back through it.
    virtual void SetConfigParam(std::int32_t kjywrid, const std::string& pzmc, const std::string& pzms,
                                const std::string& pzlx, const std::string& pzvalue) = 0;
    virtual bool GetSFSZSBMM() = 0;
    virtual void SetSFSZSBMM(bool value) = 0;

protected:
    ~IUserDBConfig() = default;
};

// One sub-application of the portal: its folders and its three configuration files. The files
// DbcFile, SysConfigFile, SysConfigDatFile and UserConfigFile are read by name (IBusinessObject).
struct ISubAppInfo : virtual IBaseGlobalVar {
    // Works on two levels: descriptive fields and folders of the sub-application, and text access
    // to its configuration files. The files' own names have no getter here, which is why they are
    // read by name through the base interface.
    static constexpr Guid IID = Guid::parse("{21C86ECB-0028-4448-884C-4F7321805A39}");
    using Parent = IBaseGlobalVar;
    // A 64-bit integer, so that a window handle or pointer fits on 32-bit and 64-bit platforms
    // alike; keeping it in an int would cut off the upper half.
    virtual std::int64_t GetMainViewHandle() = 0;
    virtual void GetCode(std::string& out) = 0;
    virtual void GetTempPath(std::string& out) = 0;
    virtual void GetDOZAPath(std::string& out) = 0;
    virtual void GetPath(std::string& out) = 0;
    virtual void GetProductCode(std::string& out) = 0;
    virtual void GetName(std::string& out) = 0;
    virtual void GetShortName(std::string& out) = 0;
    virtual void GetVersion(std::string& out) = 0;
    virtual void GetFrameLowVersion(std::string& out) = 0;
    virtual void GetUserDataPath(std::string& out) = 0;
    virtual std::int32_t GetSJLY() = 0;
    virtual bool GetEnable() = 0;
    // This and the folder getters after it, down to GetDOZAUpgradePath, have no setters. Only
    // Path, TempPath, DOZAPath and UserDataPath can be assigned from outside.
    virtual void GetModulesPath(std::string& out) = 0;
    virtual void GetReportsPath(std::string& out) = 0;
    virtual void GetTemplatesPath(std::string& out) = 0;
    virtual void GetDataPath(std::string& out) = 0;
    virtual void GetHelpPath(std::string& out) = 0;
    virtual void GetConfigsPath(std::string& out) = 0;
    virtual void GetMiscPath(std::string& out) = 0;
    virtual void GetBusinModulesPath(std::string& out) = 0;
    virtual void GetBusinConfigPath(std::string& out) = 0;
    virtual void GetBaseModulesPath(std::string& out) = 0;
    virtual void GetImagesPath(std::string& out) = 0;
    virtual void GetRulesPath(std::string& out) = 0;
    virtual void GetColumnInfoPath(std::string& out) = 0;
    virtual void GetDOZAUpgradePath(std::string& out) = 0;
    virtual void SetMainViewHandle(std::int64_t value) = 0;
    virtual void SetCode(const std::string& value) = 0;
    virtual void SetTempPath(const std::string& value) = 0;
    virtual void SetDOZAPath(const std::string& value) = 0;
    virtual void SetPath(const std::string& value) = 0;
    virtual void SetProductCode(const std::string& value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetShortName(const std::string& value) = 0;
    virtual void SetVersion(const std::string& value) = 0;
    virtual void SetFrameLowVersion(const std::string& value) = 0;
    virtual void SetUserDataPath(const std::string& value) = 0;
    virtual void SetSJLY(std::int32_t value) = 0;
    virtual void SetEnable(bool value) = 0;
    // Order is extension, sub-folder, result, in contrast to IBusinFuncs::MakeTempFileName, where
    // a prefix comes first.
    virtual void NewTempFileName(const std::string& ext, const std::string& subFolder, std::string& out) = 0;
    // The three readers have the same signature, so the method name alone decides which
    // configuration file is asked. Read and write a setting through the same pair, or the new
    // value goes to one file while the old one is still read from another.
    virtual void ReadSysIniString(const std::string& section, const std::string& key, const std::string& def,
                                  std::string& out) = 0;
    virtual void ReadSysConfigDat(const std::string& section, const std::string& key, const std::string& def,
                                  std::string& out) = 0;
    virtual void ReadUserIniString(const std::string& section, const std::string& key, const std::string& def,
                                   std::string& out) = 0;
    // Returns an integer where WriteSysConfigDat returns bool, so the two results cannot be tested
    // the same way without knowing the implementation's codes.
    virtual std::int32_t WriteSysIniString(const std::string& section, const std::string& key,
                                           const std::string& value) = 0;
    virtual bool WriteSysConfigDat(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual std::int32_t WriteUserIniString(const std::string& section, const std::string& key,
                                            const std::string& value) = 0;
    // Checking for and erasing a section are offered for the user file only; the two system files
    // have just read and write here.
    virtual bool UserIniSectionExists(const std::string& section) = 0;
    virtual void EraseUserIniSection(const std::string& section) = 0;
    // Compare the result with the number itself: as a condition, 0 reads as false and -1 as true.
    virtual std::int32_t UpdateByAppCode(const std::string& code, const std::string& shortName) = 0;  // 0 or -1
    virtual bool GetSFNSGLRJ() = 0;
    virtual void SetSFNSGLRJ(bool value) = 0;
    virtual void GetBplPath(std::string& out) = 0;
    virtual void GetQueryDataPath(std::string& out) = 0;

protected:
    ~ISubAppInfo() = default;
};

}  // namespace qwt
