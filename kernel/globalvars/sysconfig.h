/*
 * Declares one object that serves settings in two ways: through the virtual methods of ISysConfig
 * and through a table of named properties. Both meet in the const v_ accessors, so a value is
 * worked out in one place whichever way it is asked for. The tax rules and the clock can be
 * exchanged after construction, which changes the computed switches from the next read on. Build
 * the object with its owner and call Init before relying on the JSON-based switch; a later Init
 * refreshes what was remembered.
 */
#pragma once
// TSysConfig: the system configuration. Nearly every value is read on each request from section
// "SysConfig" of the enciphered "SysConfig.dat" of the withholding sub-application; a few are
// constants or computed from the agent, the income month and the comprehensive tax parameters;
// "IsPayTaxThird" comes from the JSON file "SysConfig.cfg". Nineteen values are cached until Init.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/globalvars/baseglobalvar.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

// The parameter is unnamed because only its type matters: it picks the overload for TSSLMethod,
// and the value passed has no influence. The reference points to a function-local static, so
// callers may keep it while the program runs.
const EnumNames& enumNames(TSSLMethod);

// The comprehensive tax parameters the computed switches ask for.
class ZhcsRules {
public:
    virtual ~ZhcsRules() = default;
    // v_CheckZFGJJSX needs a result above Currency(). An implementation that knows no cap should
    // return Currency(), which turns that check off whatever the rule says.
    virtual Currency housingFundCap() = 0;                      // GetZYKCGJJ
    // Callers tell four cases apart. 0 turns off both limit checks, 1 makes v_CXGJJYXKC true, -1
    // makes it fall back to the area code, and another number leaves the checks possible but makes
    // it false.
    virtual std::int32_t fundAnnuityRule() = 0;                 // GetZFGJJNJJYGZ; -1 when absent
    // sdyf is the text from incomeMonth, which is empty when no period service is available, so an
    // implementation has to cope with an empty month. v_CheckNJSX asks for this cap only when the
    // rule is not 0.
    virtual Currency annuityCap(const std::string& sdyf) = 0;  // GetZYKCNJBySDYF
};

// A setting can take up to four places here: a line in the property table, a Get override, a v_
// accessor and, where it can be written, a Set method; a remembered one adds a cache_ member. The
// helpers ask owner_ for a service at each call instead of keeping the pointer, so a service that
// appears or is replaced later is picked up without rebuilding this object.
class TSysConfig : public BusinessObjectOn<TBaseGlobalVar, ISysConfig> {
    // The strings are the names used for lookup, so renaming one affects by-name callers even if
    // the C++ methods stay the same. prop pairs a reader with a writer, while readonlyProp has a
    // reader only. Reading the whole table in a loop is not free of effects: JZSBFirstHint writes
    // to the user configuration when it is read.
    QWT_PROPERTIES(TSysConfig, TBaseGlobalVar,
        qwt::prop("PageSize", &TSysConfig::v_PageSize, &TSysConfig::SetPageSize),
        qwt::prop("BlockSize", &TSysConfig::v_BlockSize, &TSysConfig::SetBlockSize),
        qwt::prop("MaxPrompt", &TSysConfig::v_MaxPrompt, &TSysConfig::SetMaxPrompt),
        qwt::prop("ZFGJJSXCS", &TSysConfig::v_ZFGJJSXCS, &TSysConfig::SetZFGJJSXCS),
        qwt::prop("ShowBalloon", &TSysConfig::v_ShowBalloon, &TSysConfig::SetShowBalloon),
        qwt::prop("AuthorizePhone", &TSysConfig::v_AuthorizePhone, &TSysConfig::SetAuthorizePhone),
        qwt::prop("MDclrUseExPKI", &TSysConfig::v_MDclrUseExPKI, &TSysConfig::SetMDclrUseExPKI),
        qwt::prop("NetWorkOnlyUseExPKI", &TSysConfig::v_NetWorkOnlyUseExPKI, &TSysConfig::SetNetWorkOnlyUseExPKI),
        qwt::prop("ConnectedBIMS", &TSysConfig::v_ConnectedBIMS, &TSysConfig::SetConnectedBIMS),
        qwt::prop("FkIntervalWszm", &TSysConfig::v_FkIntervalWszm, &TSysConfig::SetFkIntervalWszm),
        qwt::prop("FkInterval", &TSysConfig::v_FkInterval, &TSysConfig::SetFkInterval),
        qwt::prop("MainListShowCount", &TSysConfig::v_MainListShowCount, &TSysConfig::SetMainListShowCount),
        qwt::prop("BLYearCount", &TSysConfig::v_BLYearCount, &TSysConfig::SetBLYearCount),
        qwt::prop("FkIntervalDtmm", &TSysConfig::v_FkIntervalDtmm, &TSysConfig::SetFkIntervalDtmm),
        qwt::readonlyProp("ChannelID", &TSysConfig::v_ChannelID),
        qwt::readonlyProp("TranID", &TSysConfig::v_TranID),
        qwt::readonlyProp("ChannelID_DL", &TSysConfig::v_ChannelID_DL),
        qwt::readonlyProp("TranID_DL", &TSysConfig::v_TranID_DL),
        qwt::prop("PayType", &TSysConfig::v_PayType, &TSysConfig::SetPayType),
        qwt::prop("ShowPrintWszm", &TSysConfig::v_ShowPrintWszm, &TSysConfig::SetShowPrintWszm),
        qwt::prop("IsDLBUse", &TSysConfig::v_IsDLBUse, &TSysConfig::SetIsDLBUse),
        qwt::prop("NSGLZDYSXSL", &TSysConfig::v_NSGLZDYSXSL, &TSysConfig::SetNSGLZDYSXSL),
        qwt::prop("NCXYSJB", &TSysConfig::v_NCXYSJB, &TSysConfig::SetNCXYSJB),
        qwt::prop("SBMS", &TSysConfig::v_SBMS, &TSysConfig::SetSBMS),
        qwt::prop("SFYXYQKK", &TSysConfig::v_SFYXYQKK, &TSysConfig::SetSFYXYQKK),
        qwt::prop("MinCanAmendKJYF", &TSysConfig::v_MinCanAmendKJYF, &TSysConfig::SetMinCanAmendKJYF),
        qwt::prop("FXMFSLTJ", &TSysConfig::v_FXMFSLTJ, &TSysConfig::SetFXMFSLTJ),
        qwt::prop("GRSRTJ", &TSysConfig::v_GRSRTJ, &TSysConfig::SetGRSRTJ),
        qwt::prop("TXMSSZ", &TSysConfig::v_TXMSSZ, &TSysConfig::SetTXMSSZ),
        qwt::prop("RYDJYCLZRY", &TSysConfig::v_RYDJYCLZRY, &TSysConfig::SetRYDJYCLZRY),
        qwt::prop("ShowTDHY", &TSysConfig::v_ShowTDHY, &TSysConfig::SetShowTDHY),
        qwt::prop("ShowXSG", &TSysConfig::v_ShowXSG, &TSysConfig::SetShowXSG),
        qwt::prop("ShowZFSB", &TSysConfig::v_ShowZFSB, &TSysConfig::SetShowZFSB),
        qwt::prop("ShowGZSB", &TSysConfig::v_ShowGZSB, &TSysConfig::SetShowGZSB),
        qwt::prop("SelfInitFunc", &TSysConfig::v_SelfInitFunc, &TSysConfig::SetSelfInitFunc),
        qwt::readonlyProp("ChannelID_ZF", &TSysConfig::v_ChannelID_ZF),
        qwt::readonlyProp("TranID_ZF", &TSysConfig::v_TranID_ZF),
        qwt::prop("SFHDZS", &TSysConfig::v_SFHDZS, &TSysConfig::SetSFHDZS),
        qwt::prop("ShowSBTS", &TSysConfig::v_ShowSBTS, &TSysConfig::SetShowSBTS),
        qwt::prop("DQYSDYFTip", &TSysConfig::v_DQYSDYFTip, &TSysConfig::SetDQYSDYFTip),
        qwt::readonlyProp("NeedSetJMSE", &TSysConfig::v_NeedSetJMSE),
        qwt::readonlyProp("CJLSGLJMSE", &TSysConfig::v_CJLSGLJMSE),
        qwt::readonlyProp("CJLSGLJMSXDM", &TSysConfig::v_CJLSGLJMSXDM),
        qwt::readonlyProp("CJLSGLJMXZDM", &TSysConfig::v_CJLSGLJMXZDM),
        qwt::prop("ShowCZTFYJSE", &TSysConfig::v_ShowCZTFYJSE, &TSysConfig::setShowCZTFYJSE),
        qwt::readonlyProp("RevenueFilePath", &TSysConfig::v_RevenueFilePath),
        qwt::readonlyProp("CheckKjywrRevenueFile", &TSysConfig::v_CheckKjywrRevenueFile),
        qwt::readonlyProp("UseCA", &TSysConfig::v_UseCA),
        qwt::readonlyProp("FakeCANumber", &TSysConfig::v_FakeCANumber),
        qwt::readonlyProp("CheckZFGJJSX", &TSysConfig::v_CheckZFGJJSX),
        qwt::readonlyProp("QnycxjjFSSlType", &TSysConfig::v_QnycxjjFSSlType),
        qwt::readonlyProp("Show1YMZ", &TSysConfig::v_Show1YMZ),
        qwt::readonlyProp("ShowUpgrade", &TSysConfig::v_ShowUpgrade),
        qwt::readonlyProp("NeedCheckCA", &TSysConfig::v_NeedCheckCA),
        qwt::readonlyProp("ShowDeclareHint", &TSysConfig::v_ShowDeclareHint),
        qwt::readonlyProp("ShowCompMgr", &TSysConfig::v_ShowCompMgr),
        qwt::readonlyProp("SimpleDeclareMode", &TSysConfig::v_SimpleDeclareMode),
        qwt::readonlyProp("ShowNsrClearGuide", &TSysConfig::v_ShowNsrClearGuide),
        qwt::readonlyProp("ShowExtaMenu", &TSysConfig::v_ShowExtaMenu),
        qwt::readonlyProp("ShowBCSBDownload", &TSysConfig::v_ShowBCSBDownload),
        qwt::readonlyProp("NeedDZBSZH", &TSysConfig::v_NeedDZBSZH),
        qwt::readonlyProp("NeedIdentityVerify", &TSysConfig::v_NeedIdentityVerify),
        qwt::readonlyProp("ChannelID_FQBA", &TSysConfig::v_ChannelID_FQBA),
        qwt::readonlyProp("TranID_FQBA", &TSysConfig::v_TranID_FQBA),
        qwt::readonlyProp("ShowGZSBHint", &TSysConfig::v_ShowGZSBHint),
        qwt::readonlyProp("CanDeclareCurrentSDYF", &TSysConfig::v_CanDeclareCurrentSDYF),
        qwt::readonlyProp("HideSYJKBX", &TSysConfig::v_HideSYJKBX),
        qwt::readonlyProp("ShowJMSXPLXG", &TSysConfig::v_ShowJMSXPLXG),
        qwt::readonlyProp("CXGJJYXKC", &TSysConfig::v_CXGJJYXKC),
        qwt::readonlyProp("CheckNJSX", &TSysConfig::v_CheckNJSX),
        qwt::readonlyProp("CXNJYXKC", &TSysConfig::v_CXNJYXKC),
        qwt::readonlyProp("TransID_FQBAGQJL", &TSysConfig::v_TransID_FQBAGQJL),
        qwt::readonlyProp("TransID_FQBAZZGB", &TSysConfig::v_TransID_FQBAZZGB),
        qwt::readonlyProp("XTZXKYNY", &TSysConfig::v_XTZXKYNY),
        qwt::readonlyProp("MRQYDLMM", &TSysConfig::v_MRQYDLMM),
        qwt::readonlyProp("ShowQTTXF", &TSysConfig::v_ShowQTTXF),
        qwt::readonlyProp("ShowWJRSKFDFS", &TSysConfig::v_ShowWJRSKFDFS),
        qwt::readonlyProp("HintAfterWLSBSuccess", &TSysConfig::v_HintAfterWLSBSuccess),
        qwt::readonlyProp("ShowJSWJRYNDSB", &TSysConfig::v_ShowJSWJRYNDSB),
        qwt::readonlyProp("SBJCLXDH", &TSysConfig::v_SBJCLXDH),
        qwt::readonlyProp("GZYFReadOnly", &TSysConfig::v_GZYFReadOnly),
        qwt::readonlyProp("CheckLXDH", &TSysConfig::v_CheckLXDH),
        qwt::readonlyProp("GZYFUseKJYF", &TSysConfig::v_GZYFUseKJYF),
        qwt::readonlyProp("JZSBFirstHint", &TSysConfig::v_JZSBFirstHint),
        qwt::readonlyProp("CanSaveSFZ15", &TSysConfig::v_CanSaveSFZ15),
        qwt::readonlyProp("SaveSFZ15Msg", &TSysConfig::v_SaveSFZ15Msg),
        qwt::readonlyProp("SupportForeignExtraInfo", &TSysConfig::v_SupportForeignExtraInfo),
        qwt::readonlyProp("isKickOutZeroIncome", &TSysConfig::v_isKickOutZeroIncome),
        qwt::readonlyProp("IsCZTFMXMS", &TSysConfig::v_IsCZTFMXMS),
        qwt::readonlyProp("IsInputSFZCheckBitError", &TSysConfig::v_IsInputSFZCheckBitError),
        qwt::readonlyProp("IsHintImpSFZCheckBitError", &TSysConfig::v_IsHintImpSFZCheckBitError),
        qwt::readonlyProp("ShowXnNsr", &TSysConfig::v_ShowXnNsr),
        qwt::readonlyProp("HasDownLoadCZTFKJXX", &TSysConfig::v_HasDownLoadCZTFKJXX),
        qwt::readonlyProp("isNeedPreMonthFeedBack", &TSysConfig::v_isNeedPreMonthFeedBack),
        qwt::readonlyProp("GZYFJZReadOnly", &TSysConfig::v_GZYFJZReadOnly),
        qwt::readonlyProp("NeedSolidificationData", &TSysConfig::v_NeedSolidificationData),
        qwt::readonlyProp("TransID_DYBAFSSGS", &TSysConfig::v_TransID_DYBAFSSGS),
        qwt::readonlyProp("TransID_DYBASSGS", &TSysConfig::v_TransID_DYBASSGS),
        qwt::readonlyProp("TransID_DYBAJSCG", &TSysConfig::v_TransID_DYBAJSCG),
        qwt::readonlyProp("ChannelID_DYBA", &TSysConfig::v_ChannelID_DYBA),
        qwt::readonlyProp("HideFQBA", &TSysConfig::v_HideFQBA),
        qwt::readonlyProp("ShowSDYFChangeMessage", &TSysConfig::v_ShowSDYFChangeMessage),
        qwt::readonlyProp("AutoFeedbackTime", &TSysConfig::v_AutoFeedbackTime),
        qwt::readonlyProp("ZCMS", &TSysConfig::v_ZCMS),
        qwt::readonlyProp("TransID_DYBANDBG", &TSysConfig::v_TransID_DYBANDBG),
        qwt::readonlyProp("CheckBSRY", &TSysConfig::v_CheckBSRY),
        qwt::readonlyProp("CheckWarningSBData", &TSysConfig::v_CheckWarningSBData),
        qwt::readonlyProp("isRegCheckSBMM", &TSysConfig::v_isRegCheckSBMM),
        qwt::readonlyProp("HideKJBGBQuery", &TSysConfig::v_HideKJBGBQuery),
        qwt::readonlyProp("HideNsrPLXG", &TSysConfig::v_HideNsrPLXG),
        qwt::readonlyProp("IsCompanyCountCtrl", &TSysConfig::v_IsCompanyCountCtrl),
        qwt::readonlyProp("MaxCompanyCount", &TSysConfig::v_MaxCompanyCount),
        qwt::readonlyProp("HideDYBA", &TSysConfig::v_HideDYBA),
        qwt::readonlyProp("SFGLSKSSSWJG", &TSysConfig::v_SFGLSKSSSWJG),
        qwt::readonlyProp("ShowWSZM", &TSysConfig::v_ShowWSZM),
        qwt::readonlyProp("SelectNextSDYF", &TSysConfig::v_SelectNextSDYF),
        qwt::readonlyProp("ShowGZSBTip", &TSysConfig::v_ShowGZSBTip),
        qwt::readonlyProp("SBCheck15SFZ", &TSysConfig::v_SBCheck15SFZ),
        qwt::readonlyProp("SBCheck15SFZErrorMsg", &TSysConfig::v_SBCheck15SFZErrorMsg),
        qwt::readonlyProp("HZSB", &TSysConfig::v_HZSB),
        qwt::readonlyProp("SaveSBMM", &TSysConfig::v_SaveSBMM),
        qwt::readonlyProp("ShowSKJNMessageInfo", &TSysConfig::v_ShowSKJNMessageInfo),
        qwt::readonlyProp("IsShowYST", &TSysConfig::v_IsShowYST),
        qwt::readonlyProp("CanUseSCJYYHDDY", &TSysConfig::v_CanUseSCJYYHDDY),
        qwt::readonlyProp("HideSBExport", &TSysConfig::v_HideSBExport),
        qwt::readonlyProp("ShowSMZCMXZ", &TSysConfig::v_ShowSMZCMXZ),
        qwt::readonlyProp("IsShowYHDDYSZ", &TSysConfig::v_IsShowYHDDYSZ),
        qwt::readonlyProp("NeedSMS", &TSysConfig::v_NeedSMS),
        qwt::readonlyProp("NeedXinSBRegist", &TSysConfig::v_NeedXinSBRegist),
        qwt::readonlyProp("SFZDYTSZF", &TSysConfig::v_SFZDYTSZF),
        qwt::readonlyProp("TSZF_NSRXM", &TSysConfig::v_TSZF_NSRXM),
        qwt::readonlyProp("CheckTSZFBeforeSB", &TSysConfig::v_CheckTSZFBeforeSB),
        qwt::readonlyProp("SFQYZDBF", &TSysConfig::v_SFQYZDBF),
        qwt::readonlyProp("IsFXTSUse", &TSysConfig::v_IsFXTSUse),
        qwt::readonlyProp("NeedCheckBSRYExist", &TSysConfig::v_NeedCheckBSRYExist),
        qwt::readonlyProp("NotShowSBMS", &TSysConfig::v_NotShowSBMS),
        qwt::readonlyProp("IsLogInByLumora", &TSysConfig::v_IsLogInByLumora),
        qwt::readonlyProp("CanEditLWBCYSBSE", &TSysConfig::v_CanEditLWBCYSBSE),
        qwt::readonlyProp("CZTFMXTXJZYF", &TSysConfig::v_CZTFMXTXJZYF),
        qwt::readonlyProp("ShowGRFWCZSD", &TSysConfig::v_ShowGRFWCZSD),
        qwt::readonlyProp("NeedSSTX", &TSysConfig::v_NeedSSTX),
        qwt::readonlyProp("DOZAGuidFileName", &TSysConfig::v_DOZAGuidFileName),
        qwt::readonlyProp("ShowZBXSYJKBX", &TSysConfig::v_ShowZBXSYJKBX),
        qwt::readonlyProp("OnlyCheckGYLXDH", &TSysConfig::v_OnlyCheckGYLXDH),
        qwt::readonlyProp("CheckSBMM", &TSysConfig::v_CheckSBMM),
        qwt::readonlyProp("SBCheckSFZGZ", &TSysConfig::v_SBCheckSFZGZ),
        qwt::readonlyProp("XWTSMsg", &TSysConfig::v_XWTSMsg),
        qwt::readonlyProp("ShowSwitchSKJN", &TSysConfig::v_ShowSwitchSKJN),
        qwt::readonlyProp("CheckSBDtyzm", &TSysConfig::v_CheckSBDtyzm),
        qwt::readonlyProp("SFQYSBMMSZ", &TSysConfig::v_SFQYSBMMSZ),
        qwt::readonlyProp("Show12WDLSBDR", &TSysConfig::v_Show12WDLSBDR),
        qwt::readonlyProp("ShowTaxClearList", &TSysConfig::v_ShowTaxClearList),
        qwt::readonlyProp("Show12WDLSBYJTJ", &TSysConfig::v_Show12WDLSBYJTJ),
        qwt::readonlyProp("Show12WDLSBTQ", &TSysConfig::v_Show12WDLSBTQ),
        qwt::readonlyProp("NeedCheck12WDLSBFilled", &TSysConfig::v_NeedCheck12WDLSBFilled),
        qwt::readonlyProp("NeedBFPSQ", &TSysConfig::v_NeedBFPSQ),
        qwt::readonlyProp("ShowXydjYpbz", &TSysConfig::v_ShowXydjYpbz),
        qwt::readonlyProp("IsCqwjr", &TSysConfig::v_IsCqwjr),
        qwt::readonlyProp("StartCertificate", &TSysConfig::v_StartCertificate),
        qwt::readonlyProp("MustDeclareNSRJCXX", &TSysConfig::v_MustDeclareNSRJCXX),
        qwt::readonlyProp("NoPhoneHint", &TSysConfig::v_NoPhoneHint),
        qwt::readonlyProp("SfrzFbcxCount", &TSysConfig::v_SfrzFbcxCount),
        qwt::readonlyProp("IfAutoGetFeedback", &TSysConfig::v_IfAutoGetFeedback),
        qwt::readonlyProp("AutoGetFeedbackWaittingTime", &TSysConfig::v_AutoGetFeedbackWaittingTime),
        qwt::readonlyProp("IdentifyURL", &TSysConfig::v_IdentifyURL),
        qwt::readonlyProp("CanSyylbxUse", &TSysConfig::v_CanSyylbxUse),
        qwt::readonlyProp("SSLMethod", &TSysConfig::v_SSLMethod),
        qwt::readonlyProp("IsDJXHGX", &TSysConfig::v_IsDJXHGX),
        qwt::readonlyProp("CanSBIfNotSFYZ", &TSysConfig::v_CanSBIfNotSFYZ),
        qwt::readonlyProp("DBConnectType", &TSysConfig::v_DBConnectType),
        qwt::readonlyProp("DBNeedResetPwd", &TSysConfig::v_DBNeedResetPwd),
        qwt::readonlyProp("IsOpenLockCert", &TSysConfig::v_IsOpenLockCert),
        qwt::readonlyProp("CommEncryptType", &TSysConfig::v_CommEncryptType),
        qwt::readonlyProp("MSEnabled", &TSysConfig::v_MSEnabled),
        qwt::readonlyProp("IsShowSCJYSMJS", &TSysConfig::v_IsShowSCJYSMJS),
        qwt::readonlyProp("IsNotShowWXZF", &TSysConfig::v_IsNotShowWXZF),
        qwt::readonlyProp("IsPayTaxThird", &TSysConfig::v_IsPayTaxThird))

public:
    // Stores the owner and sets up the dictionary rules and the clock, but asks no service yet.
    // Settings can be read at once if the owner has its sub-application; GetIsPayTaxThird stays
    // false until Init has parsed the file.
    explicit TSysConfig(IGlobalVars& owner);
    ~TSysConfig() override;

    // Both arguments are ignored. Returns 0 once the file is found and read, even if its text is
    // not valid JSON, and -1 when it is missing or something throws; the message then goes to the
    // log and, if present, to errorInfo. A missing file leaves the previously parsed document in
    // place, although the caches were already cleared.
    std::int32_t Init(const std::string&, const std::string&) override;

    // ISysConfig
    std::int32_t GetPageSize() override { return v_PageSize(); }
    // The inline Get overrides hold no logic: each hands on one v_ accessor, which the property
    // table reads as well. Put a changed rule in the accessor, or interface callers and by-name
    // callers will get different answers.
    std::int32_t GetBlockSize() override { return v_BlockSize(); }
    std::int32_t GetMaxPrompt() override { return v_MaxPrompt(); }
    Currency GetZFGJJSXCS() override { return v_ZFGJJSXCS(); }
    bool GetShowBalloon() override { return v_ShowBalloon(); }
    void GetAuthorizePhone(std::string& out) override { out = v_AuthorizePhone(); }
    bool GetMDclrUseExPKI() override { return v_MDclrUseExPKI(); }
    bool GetNetWorkOnlyUseExPKI() override { return v_NetWorkOnlyUseExPKI(); }
    bool GetConnectedBIMS() override { return v_ConnectedBIMS(); }
    std::int32_t GetFkIntervalWszm() override { return v_FkIntervalWszm(); }
    std::int32_t GetFkInterval() override { return v_FkInterval(); }
    std::int32_t GetMainListShowCount() override { return v_MainListShowCount(); }
    std::int32_t GetBLYearCount() override { return v_BLYearCount(); }
    std::int32_t GetFkIntervalDtmm() override { return v_FkIntervalDtmm(); }
    void GetChannelID(std::string& out) override { out = v_ChannelID(); }
    void GetTranID(std::string& out) override { out = v_TranID(); }
    void GetChannelID_DL(std::string& out) override { out = v_ChannelID_DL(); }
    void GetTranID_DL(std::string& out) override { out = v_TranID_DL(); }
    std::int32_t GetPayType() override { return v_PayType(); }
    bool GetShowPrintWszm() override { return v_ShowPrintWszm(); }
    bool GetIsDLBUse() override { return v_IsDLBUse(); }
    // Apart from SetCheckZFGJJSX, the Set overrides are also the write halves of the prop entries
    // above. Keep the value type in step with the paired v_ accessor; for text, the accessor
    // returns a string by value and the setter takes a const reference.
    void SetBlockSize(std::int32_t value) override;
    void SetPageSize(std::int32_t value) override;
    void SetMaxPrompt(std::int32_t value) override;
    void SetZFGJJSXCS(Currency value) override;
    void SetShowBalloon(bool value) override;
    void SetAuthorizePhone(const std::string& value) override;
    void SetMDclrUseExPKI(bool value) override;
    void SetNetWorkOnlyUseExPKI(bool value) override;
    void SetConnectedBIMS(bool value) override;
    void SetFkIntervalWszm(std::int32_t value) override;
    void SetFkInterval(std::int32_t value) override;
    void SetMainListShowCount(std::int32_t value) override;
    void SetBLYearCount(std::int32_t value) override;
    void SetFkIntervalDtmm(std::int32_t value) override;
    void SetPayType(std::int32_t value) override;
    void SetShowPrintWszm(bool value) override;
    void SetIsDLBUse(bool value) override;
    std::int32_t GetNSGLZDYSXSL() override { return v_NSGLZDYSXSL(); }
    void SetNSGLZDYSXSL(std::int32_t value) override;
    bool GetNCXYSJB() override { return v_NCXYSJB(); }
    void SetNCXYSJB(bool value) override;
    std::int32_t GetSBMS() override { return v_SBMS(); }
    void SetSBMS(std::int32_t value) override;
    std::int32_t GetSFYXYQKK() override { return v_SFYXYQKK(); }
    void SetSFYXYQKK(std::int32_t value) override;
    void GetMinCanAmendKJYF(std::string& out) override { out = v_MinCanAmendKJYF(); }
    void SetMinCanAmendKJYF(const std::string& value) override;
    void SetFXMFSLTJ(std::int32_t value) override;
    void SetGRSRTJ(std::int32_t value) override;
    std::int32_t GetFXMFSLTJ() override { return v_FXMFSLTJ(); }
    std::int32_t GetGRSRTJ() override { return v_GRSRTJ(); }
    std::int32_t GetTXMSSZ() override { return v_TXMSSZ(); }
    void SetTXMSSZ(std::int32_t value) override;
    void SetRYDJYCLZRY(std::int32_t value) override;
    std::int32_t GetRYDJYCLZRY() override { return v_RYDJYCLZRY(); }
    bool GetShowTDHY() override { return v_ShowTDHY(); }
    void SetShowTDHY(bool value) override;
    bool GetShowXSG() override { return v_ShowXSG(); }
    void SetShowXSG(bool value) override;
    bool GetShowZFSB() override { return v_ShowZFSB(); }
    void SetShowZFSB(bool value) override;
    bool GetShowGZSB() override { return v_ShowGZSB(); }
    void SetShowGZSB(bool value) override;
    bool GetSelfInitFunc() override { return v_SelfInitFunc(); }
    void SetSelfInitFunc(bool value) override;
    void GetChannelID_ZF(std::string& out) override { out = v_ChannelID_ZF(); }
    void GetTranID_ZF(std::string& out) override { out = v_TranID_ZF(); }
    std::int32_t GetSFHDZS() override { return v_SFHDZS(); }
    void SetSFHDZS(std::int32_t value) override;
    std::int32_t GetShowSBTS() override { return v_ShowSBTS(); }
    void SetShowSBTS(std::int32_t value) override;
    std::int32_t GetDQYSDYFTip() override { return v_DQYSDYFTip(); }
    void SetDQYSDYFTip(std::int32_t value) override;
    bool GetNeedSetJMSE() override { return v_NeedSetJMSE(); }
    Currency GetCJLSGLJMSE() override { return v_CJLSGLJMSE(); }
    void GetCJLSGLJMSXDM(std::string& out) override { out = v_CJLSGLJMSXDM(); }
    void GetCJLSGLJMXZDM(std::string& out) override { out = v_CJLSGLJMXZDM(); }
    bool GetShowCZTFYJSE() override { return v_ShowCZTFYJSE(); }
    void GetRevenueFilePath(std::string& out) override { out = v_RevenueFilePath(); }
    bool GetCheckKjywrRevenueFile() override { return v_CheckKjywrRevenueFile(); }
    bool GetUseCA() override { return v_UseCA(); }
    void GetFakeCANumber(std::string& out) override { out = v_FakeCANumber(); }
    bool GetCheckZFGJJSX() override { return v_CheckZFGJJSX(); }
    std::int32_t GetQnycxjjFSSlType() override { return v_QnycxjjFSSlType(); }
    bool GetShow1YMZ() override { return v_Show1YMZ(); }
    bool GetShowUpgrade() override { return v_ShowUpgrade(); }
    bool GetNeedCheckCA() override { return v_NeedCheckCA(); }
    bool GetShowDeclareHint() override { return v_ShowDeclareHint(); }
    bool GetShowCompMgr() override { return v_ShowCompMgr(); }
    bool GetSimpleDeclareMode() override { return v_SimpleDeclareMode(); }
    bool GetShowNsrClearGuide() override { return v_ShowNsrClearGuide(); }
    bool GetShowExtaMenu() override { return v_ShowExtaMenu(); }
    bool GetShowBCSBDownload() override { return v_ShowBCSBDownload(); }
    bool GetNeedDZBSZH() override { return v_NeedDZBSZH(); }
    bool GetNeedIdentityVerify() override { return v_NeedIdentityVerify(); }
    void GetChannelID_FQBA(std::string& out) override { out = v_ChannelID_FQBA(); }
    void GetTranID_FQBA(std::string& out) override { out = v_TranID_FQBA(); }
    bool GetShowGZSBHint() override { return v_ShowGZSBHint(); }
    bool GetCanDeclareCurrentSDYF() override { return v_CanDeclareCurrentSDYF(); }
    bool GetHideSYJKBX() override { return v_HideSYJKBX(); }
    bool GetShowJMSXPLXG() override { return v_ShowJMSXPLXG(); }
    bool GetCXGJJYXKC() override { return v_CXGJJYXKC(); }
    bool GetCheckNJSX() override { return v_CheckNJSX(); }
    bool GetCXNJYXKC() override { return v_CXNJYXKC(); }
    void GetTransID_FQBAGQJL(std::string& out) override { out = v_TransID_FQBAGQJL(); }
    void GetTransID_FQBAZZGB(std::string& out) override { out = v_TransID_FQBAZZGB(); }
    void GetXTZXKYNY(std::string& out) override { out = v_XTZXKYNY(); }
    bool GetMRQYDLMM() override { return v_MRQYDLMM(); }
    bool GetShowQTTXF() override { return v_ShowQTTXF(); }
    bool GetShowWJRSKFDFS() override { return v_ShowWJRSKFDFS(); }
    // An empty result means that nothing is to be shown. The reasons are not told apart: no
    // setting, fewer than three parts, an unusable bound or a day outside the range.
    void GetHintAfterWLSBSuccess(std::string& out) override { out = v_HintAfterWLSBSuccess(); }
    bool GetShowJSWJRYNDSB() override { return v_ShowJSWJRYNDSB(); }
    bool GetSBJCLXDH() override { return v_SBJCLXDH(); }
    bool GetGZYFReadOnly() override { return v_GZYFReadOnly(); }
    bool GetCheckLXDH() override { return v_CheckLXDH(); }
    bool GetGZYFUseKJYF() override { return v_GZYFUseKJYF(); }
    // Not a plain getter: the call that returns the hint also records it as shown, so a second
    // call for the same agent returns an empty string. Keep the text if it is needed twice, and do
    // not call this just to test whether a hint exists.
    void GetJZSBFirstHint(std::string& out) override { out = v_JZSBFirstHint(); }
    bool GetCanSaveSFZ15() override { return v_CanSaveSFZ15(); }
    void GetSaveSFZ15Msg(std::string& out) override { out = v_SaveSFZ15Msg(); }
    bool GetSupportForeignExtraInfo() override { return v_SupportForeignExtraInfo(); }
    bool GetisKickOutZeroIncome() override { return v_isKickOutZeroIncome(); }
    bool GetIsCZTFMXMS() override { return v_IsCZTFMXMS(); }
    bool GetIsInputSFZCheckBitError() override { return v_IsInputSFZCheckBitError(); }
    bool GetIsHintImpSFZCheckBitError() override { return v_IsHintImpSFZCheckBitError(); }
    bool GetShowXnNsr() override { return v_ShowXnNsr(); }
    // The property table calls this value "HasDownLoadCZTFKJXX". Names also differ for
    // GetGZYFJZBKXZ, which is "GZYFJZReadOnly" there, and for GetIsNeedSSTX, which is "NeedSSTX",
    // so a search for one name can miss the other.
    bool GetDownLoadCZTFKJXX() override { return v_HasDownLoadCZTFKJXX(); }
    bool GetisNeedPreMonthFeedBack() override { return v_isNeedPreMonthFeedBack(); }
    bool GetGZYFJZBKXZ() override { return v_GZYFJZReadOnly(); }
    bool GetNeedSolidificationData() override { return v_NeedSolidificationData(); }
    void GetTransID_DYBAFSSGS(std::string& out) override { out = v_TransID_DYBAFSSGS(); }
    void GetTransID_DYBASSGS(std::string& out) override { out = v_TransID_DYBASSGS(); }
    void GetTransID_DYBAJSCG(std::string& out) override { out = v_TransID_DYBAJSCG(); }
    void GetChannelID_DYBA(std::string& out) override { out = v_ChannelID_DYBA(); }
    bool GetHideFQBA() override { return v_HideFQBA(); }
    bool GetShowSDYFChangeMessage() override { return v_ShowSDYFChangeMessage(); }
    std::int32_t GetAutoFeedbackTime() override { return v_AutoFeedbackTime(); }
    std::int32_t GetZCMS() override { return v_ZCMS(); }
    void GetTransID_DYBANDBG(std::string& out) override { out = v_TransID_DYBANDBG(); }
    bool GetCheckBSRY() override { return v_CheckBSRY(); }
    bool GetCheckWarningSBData() override { return v_CheckWarningSBData(); }
    bool GetIsRegCheckSBMM() override { return v_isRegCheckSBMM(); }
    bool GetHideKJBGBQuery() override { return v_HideKJBGBQuery(); }
    bool GetHideNsrPLXG() override { return v_HideNsrPLXG(); }
    bool GetIsCompanyCountCtrl() override { return v_IsCompanyCountCtrl(); }
    std::int32_t GetMaxCompanyCount() override { return v_MaxCompanyCount(); }
    bool GetHideDYBA() override { return v_HideDYBA(); }
    bool GetSFGLSKSSSWJG() override { return v_SFGLSKSSSWJG(); }
    std::int32_t GetShowWSZM() override { return v_ShowWSZM(); }
    std::int32_t GetSelectNextSDYF() override { return v_SelectNextSDYF(); }
    bool GetShowGZSBTip() override { return v_ShowGZSBTip(); }
    bool GetSBCheck15SFZ() override { return v_SBCheck15SFZ(); }
    void GetSBCheck15SFZErrorMsg(std::string& out) override { out = v_SBCheck15SFZErrorMsg(); }
    bool GetHZSB() override { return v_HZSB(); }
    bool GetSaveSBMM() override { return v_SaveSBMM(); }
    bool GetShowSKJNMessageInfo() override { return v_ShowSKJNMessageInfo(); }
    bool GetIsShowYST() override { return v_IsShowYST(); }
    bool GetCanUseSCJYYHDDY() override { return v_CanUseSCJYYHDDY(); }
    bool GetHideSBExport() override { return v_HideSBExport(); }
    bool GetShowSMZCMXZ() override { return v_ShowSMZCMXZ(); }
    bool GetIsShowYHDDYSZ() override { return v_IsShowYHDDYSZ(); }
    bool GetNeedSMS() override { return v_NeedSMS(); }
    bool GetNeedXinSBRegist() override { return v_NeedXinSBRegist(); }
    bool GetSFZDYTSZF() override { return v_SFZDYTSZF(); }
    void GetTSZF_NSRXM(std::string& out) override { out = v_TSZF_NSRXM(); }
    bool GetCheckTSZFBeforeSB() override { return v_CheckTSZFBeforeSB(); }
    bool GetSFQYZDBF() override { return v_SFQYZDBF(); }
    bool GetIsFXTSUse() override { return v_IsFXTSUse(); }
    bool GetNeedCheckBSRYExist() override { return v_NeedCheckBSRYExist(); }
    bool GetNotShowSBMS() override { return v_NotShowSBMS(); }
    bool GetIsLogInByLumora() override { return v_IsLogInByLumora(); }
    bool GetCanEditLWBCYSBSE() override { return v_CanEditLWBCYSBSE(); }
    std::int32_t GetCZTFMXTXJZYF() override { return v_CZTFMXTXJZYF(); }
    bool GetShowGRFWCZSD() override { return v_ShowGRFWCZSD(); }
    bool GetIsNeedSSTX() override { return v_NeedSSTX(); }
    void GetDOZAGuidFileName(std::string& out) override { out = v_DOZAGuidFileName(); }
    // The table lists CheckZFGJJSX as read-only, so writes by name do not arrive here; this serves
    // callers of ISysConfig. v_CheckZFGJJSX takes its answer from zhcs_ alone.
    void SetCheckZFGJJSX(bool value) override;
    // The whole code is compared: area "31" gives true, while a longer code that begins with 31,
    // or an empty one, gives false.
    bool GetShowZBXSYJKBX() override { return v_ShowZBXSYJKBX(); }
    bool GetOnlyCheckGYLXDH() override { return v_OnlyCheckGYLXDH(); }
    bool GetCheckSBMM() override { return v_CheckSBMM(); }
    bool GetSBCheckSFZGZ() override { return v_SBCheckSFZGZ(); }
    void GetXWTSMsg(std::string& out) override { out = v_XWTSMsg(); }
    bool GetShowSwitchSKJN() override { return v_ShowSwitchSKJN(); }
    bool GetCheckSBDtyzm() override { return v_CheckSBDtyzm(); }
    bool GetSFQYSBMMSZ() override { return v_SFQYSBMMSZ(); }
    bool GetShow12WDLSBDR() override { return v_Show12WDLSBDR(); }
    bool GetShowTaxClearList() override { return v_ShowTaxClearList(); }
    bool GetShow12WDLSBYJTJ() override { return v_Show12WDLSBYJTJ(); }
    bool GetShow12WDLSBTQ() override { return v_Show12WDLSBTQ(); }
    bool GetNeedCheck12WDLSBFilled() override { return v_NeedCheck12WDLSBFilled(); }
    bool GetNeedBFPSQ() override { return v_NeedBFPSQ(); }
    bool GetShowXydjYpbz() override { return v_ShowXydjYpbz(); }
    bool GetIsCqwjr() override { return v_IsCqwjr(); }
    bool GetStartCertificate() override { return v_StartCertificate(); }
    // Has neither a line in the property table nor a v_ accessor, so it cannot be asked by
    // property name. It reads its key anew at each call.
    bool SDXMEnable() override;
    bool GetMustDeclareNSRJCXX() override { return v_MustDeclareNSRJCXX(); }
    bool GetNoPhoneHint() override { return v_NoPhoneHint(); }
    std::int32_t GetSfrzFbcxCount() override { return v_SfrzFbcxCount(); }
    bool GetIfAutoGetFeedback() override { return v_IfAutoGetFeedback(); }
    std::int32_t GetAutoGetFeedbackWaittingTime() override { return v_AutoGetFeedbackWaittingTime(); }
    void GetIdentifyURL(std::string& out) override { out = v_IdentifyURL(); }
    bool GetCanSyylbxUse() override { return v_CanSyylbxUse(); }
    // enumNames supplies the texts for this type: smSSLv2, smSSLv23, smSSLv3 and smTLSv1. A value
    // added to the enum needs a name there as well.
    TSSLMethod GetSSLMethod() override { return v_SSLMethod(); }
    bool GetIsDJXHGX() override { return v_IsDJXHGX(); }
    bool GetCanSBIfNotSFYZ() override { return v_CanSBIfNotSFYZ(); }
    std::int32_t GetDBConnectType() override { return v_DBConnectType(); }
    std::int32_t GetDbNeedResetPwd() override { return v_DBNeedResetPwd(); }
    // Init publishes this and GetCommEncryptType as decimal text in the service factory's global
    // values. It does not replace an entry already there, so the published text can be older than
    // what this returns.
    std::int32_t GetIsOpenLockCert() override { return v_IsOpenLockCert(); }
    std::int32_t GetCommEncryptType() override { return v_CommEncryptType(); }
    bool GetMSEnabled() override { return v_MSEnabled(); }
    bool GetIsShowSCJYSMJS() override { return v_IsShowSCJYSMJS(); }
    bool GetIsNotShowWXZF() override { return v_IsNotShowWXZF(); }
    // Answers from the document parsed by Init and from the current area code. Editing the file
    // has no effect until Init runs again, while a change of area counts from the next call.
    bool GetIsPayTaxThird() override { return v_IsPayTaxThird(); }

    // Values of the properties (read accessors of the property table).
    std::int32_t v_PageSize() const;
    // const covers this object's own state only. The remembered accessors can still fill their
    // mutable cache_ members, and v_JZSBFirstHint writes to the user configuration although it is
    // const.
    std::int32_t v_BlockSize() const;
    std::int32_t v_MaxPrompt() const;
    Currency v_ZFGJJSXCS() const;
    bool v_ShowBalloon() const;
    std::string v_AuthorizePhone() const;
    bool v_MDclrUseExPKI() const;
    bool v_NetWorkOnlyUseExPKI() const;
    bool v_ConnectedBIMS() const;
    std::int32_t v_FkIntervalWszm() const;
    std::int32_t v_FkInterval() const;
    std::int32_t v_MainListShowCount() const;
    std::int32_t v_BLYearCount() const;
    std::int32_t v_FkIntervalDtmm() const;
    std::string v_ChannelID() const;
    std::string v_TranID() const;
    std::string v_ChannelID_DL() const;
    std::string v_TranID_DL() const;
    std::int32_t v_PayType() const;
    bool v_ShowPrintWszm() const;
    bool v_IsDLBUse() const;
    std::int32_t v_NSGLZDYSXSL() const;
    bool v_NCXYSJB() const;
    std::int32_t v_SBMS() const;
    std::int32_t v_SFYXYQKK() const;
    std::string v_MinCanAmendKJYF() const;
    std::int32_t v_FXMFSLTJ() const;
    std::int32_t v_GRSRTJ() const;
    std::int32_t v_TXMSSZ() const;
    std::int32_t v_RYDJYCLZRY() const;
    bool v_ShowTDHY() const;
    bool v_ShowXSG() const;
    bool v_ShowZFSB() const;
    bool v_ShowGZSB() const;
    bool v_SelfInitFunc() const;
    std::string v_ChannelID_ZF() const;
    std::string v_TranID_ZF() const;
    std::int32_t v_SFHDZS() const;
    std::int32_t v_ShowSBTS() const;
    std::int32_t v_DQYSDYFTip() const;
    bool v_NeedSetJMSE() const;
    Currency v_CJLSGLJMSE() const;
    std::string v_CJLSGLJMSXDM() const;
    std::string v_CJLSGLJMXZDM() const;
    bool v_ShowCZTFYJSE() const;
    std::string v_RevenueFilePath() const;
    bool v_CheckKjywrRevenueFile() const;
    bool v_UseCA() const;
    std::string v_FakeCANumber() const;
    // With a cap above zero, rule 1 or -1 gives true and rule 0 gives false; with a cap of zero
    // the result is false for every rule. If the dictionary service is absent, the cap is
    // Currency() and the rule -1, so the result is false.
    bool v_CheckZFGJJSX() const;
    // Remembered, like the other accessors that have a cache_ member of the same name, so a
    // changed setting shows only after Init. None of these settings has a Set method, so no write
    // has to keep a cache in step.
    std::int32_t v_QnycxjjFSSlType() const;
    bool v_Show1YMZ() const;
    bool v_ShowUpgrade() const;
    bool v_NeedCheckCA() const;
    bool v_ShowDeclareHint() const;
    bool v_ShowCompMgr() const;
    bool v_SimpleDeclareMode() const;
    bool v_ShowNsrClearGuide() const;
    bool v_ShowExtaMenu() const;
    bool v_ShowBCSBDownload() const;
    bool v_NeedDZBSZH() const;
    bool v_NeedIdentityVerify() const;
    std::string v_ChannelID_FQBA() const;
    std::string v_TranID_FQBA() const;
    bool v_ShowGZSBHint() const;
    bool v_CanDeclareCurrentSDYF() const;
    bool v_HideSYJKBX() const;
    bool v_ShowJMSXPLXG() const;
    // Rule 1 gives true and rule 0 gives false without a look at the area. Rule -1 with area
    // "3702" gives true, since that code is on the list; with area "31" or an empty code it gives
    // false.
    bool v_CXGJJYXKC() const;
    // Rule 0 answers false before the month or the cap is asked for. Rule -1 does not stop the
    // check, so when no rule is known a positive cap for the income month is enough for true.
    bool v_CheckNJSX() const;
    bool v_CXNJYXKC() const;
    std::string v_TransID_FQBAGQJL() const;
    std::string v_TransID_FQBAZZGB() const;
    // The setting "202001|-3" read in February 2020 compares 202001 with 201911 and gives 202001;
    // read in August 2020 it compares with 202005 and gives 202005. A start of "000000" becomes
    // 190101, so the moving month decides. A lone "202001" is returned as it is, whatever the
    // date.
    std::string v_XTZXKYNY() const;
    bool v_MRQYDLMM() const;
    bool v_ShowQTTXF() const;
    bool v_ShowWJRSKFDFS() const;
    // The setting has the form from|to|text, with the lower bound included and the upper one
    // excluded. "202001|202003|Hello" gives Hello from the date of 202001 until just before the
    // date of 202003, and "000000|000000|Hello" gives it whatever the date. Blanks split parts
    // too, so a text with spaces has to stand in double quotes or only its first word is returned.
    std::string v_HintAfterWLSBSuccess() const;
    bool v_ShowJSWJRYNDSB() const;
    bool v_SBJCLXDH() const;
    bool v_GZYFReadOnly() const;
    bool v_CheckLXDH() const;
    bool v_GZYFUseKJYF() const;
    // Shown keys pile up in JZSBHintQY. For bm "A1" and bmbh "02" the key is "A1_02"; an empty
    // list becomes "|A1_02", and the next call finds the key and returns an empty string. Nothing
    // is returned or recorded when the agent's SBMS is 1 or there is no user configuration. Each
    // '|' in the hint becomes a line break.
    std::string v_JZSBFirstHint() const;
    bool v_CanSaveSFZ15() const;
    std::string v_SaveSFZ15Msg() const;
    bool v_SupportForeignExtraInfo() const;
    bool v_isKickOutZeroIncome() const;
    bool v_IsCZTFMXMS() const;
    bool v_IsInputSFZCheckBitError() const;
    bool v_IsHintImpSFZCheckBitError() const;
    bool v_ShowXnNsr() const;
    bool v_HasDownLoadCZTFKJXX() const;
    bool v_isNeedPreMonthFeedBack() const;
    bool v_GZYFJZReadOnly() const;
    bool v_NeedSolidificationData() const;
    std::string v_TransID_DYBAFSSGS() const;
    std::string v_TransID_DYBASSGS() const;
    std::string v_TransID_DYBAJSCG() const;
    std::string v_ChannelID_DYBA() const;
    bool v_HideFQBA() const;
    bool v_ShowSDYFChangeMessage() const;
    std::int32_t v_AutoFeedbackTime() const;
    std::int32_t v_ZCMS() const;
    std::string v_TransID_DYBANDBG() const;
    bool v_CheckBSRY() const;
    bool v_CheckWarningSBData() const;
    bool v_isRegCheckSBMM() const;
    bool v_HideKJBGBQuery() const;
    bool v_HideNsrPLXG() const;
    bool v_IsCompanyCountCtrl() const;
    std::int32_t v_MaxCompanyCount() const;
    bool v_HideDYBA() const;
    bool v_SFGLSKSSSWJG() const;
    std::int32_t v_ShowWSZM() const;
    std::int32_t v_SelectNextSDYF() const;
    bool v_ShowGZSBTip() const;
    bool v_SBCheck15SFZ() const;
    std::string v_SBCheck15SFZErrorMsg() const;
    bool v_HZSB() const;
    bool v_SaveSBMM() const;
    bool v_ShowSKJNMessageInfo() const;
    bool v_IsShowYST() const;
    bool v_CanUseSCJYYHDDY() const;
    bool v_HideSBExport() const;
    bool v_ShowSMZCMXZ() const;
    bool v_IsShowYHDDYSZ() const;
    bool v_NeedSMS() const;
    bool v_NeedXinSBRegist() const;
    bool v_SFZDYTSZF() const;
    std::string v_TSZF_NSRXM() const;
    bool v_CheckTSZFBeforeSB() const;
    bool v_SFQYZDBF() const;
    bool v_IsFXTSUse() const;
    bool v_NeedCheckBSRYExist() const;
    bool v_NotShowSBMS() const;
    bool v_IsLogInByLumora() const;
    bool v_CanEditLWBCYSBSE() const;
    std::int32_t v_CZTFMXTXJZYF() const;
    bool v_ShowGRFWCZSD() const;
    bool v_NeedSSTX() const;
    std::string v_DOZAGuidFileName() const;
    bool v_ShowZBXSYJKBX() const;
    bool v_OnlyCheckGYLXDH() const;
    bool v_CheckSBMM() const;
    bool v_SBCheckSFZGZ() const;
    std::string v_XWTSMsg() const;
    bool v_ShowSwitchSKJN() const;
    bool v_CheckSBDtyzm() const;
    bool v_SFQYSBMMSZ() const;
    bool v_Show12WDLSBDR() const;
    bool v_ShowTaxClearList() const;
    bool v_Show12WDLSBYJTJ() const;
    bool v_Show12WDLSBTQ() const;
    bool v_NeedCheck12WDLSBFilled() const;
    bool v_NeedBFPSQ() const;
    bool v_ShowXydjYpbz() const;
    bool v_IsCqwjr() const;
    bool v_StartCertificate() const;
    bool v_MustDeclareNSRJCXX() const;
    bool v_NoPhoneHint() const;
    std::int32_t v_SfrzFbcxCount() const;
    bool v_IfAutoGetFeedback() const;
    std::int32_t v_AutoGetFeedbackWaittingTime() const;
    std::string v_IdentifyURL() const;
    // Area "31", "35" or "3502" is enough without an agent. Otherwise the agent's ZGSWJG must
    // equal one of nine full codes: "13217000000" matches, but another code that merely starts
    // with 13217 does not, so a new one has to be listed in full.
    bool v_CanSyylbxUse() const;
    TSSLMethod v_SSLMethod() const;
    bool v_IsDJXHGX() const;
    bool v_CanSBIfNotSFYZ() const;
    std::int32_t v_DBConnectType() const;
    std::int32_t v_DBNeedResetPwd() const;
    std::int32_t v_IsOpenLockCert() const;
    std::int32_t v_CommEncryptType() const;
    // Compares the first four characters of the income month as text, which orders four-digit
    // years correctly: "202001" gives true and "201912" gives false. An empty month gives false
    // too, since an empty string sorts before "2019".
    bool v_MSEnabled() const;
    bool v_IsShowSCJYSMJS() const;
    bool v_IsNotShowWXZF() const;
    // With {"IsPayTaxThird": [31, "3502"]} the areas "31" and "3502" give true and "35" gives
    // false. The answer is also false when no document is loaded, its top level is not an object,
    // or the entry is absent or not an array.
    bool v_IsPayTaxThird() const;
    // Not an override, so code that holds only an ISysConfig pointer cannot call it. The
    // ShowCZTFYJSE entry of the property table names it as its writer.
    void setShowCZTFYJSE(bool value);

    // Where the comprehensive tax parameters come from (the code dictionaries unless set); without
    // one the rule counts as absent. Restoring goes back to the code dictionaries.
    void setZhcsRules(std::shared_ptr<ZhcsRules> rules) { zhcs_ = std::move(rules); }
    // Puts back the very object made in the constructor and drops this object's share of the rules
    // set before. The dictionary rules ask their service at every read, so no stale parameters
    // come back with them.
    void restoreZhcsRules() { zhcs_ = dictRules_; }
    // The clock of the date-bound switches (tests move it).
    void setClock(std::function<TDateTime()> clock) { clock_ = std::move(clock); }

private:
    // Returns def when the owner has no sub-application; otherwise def is handed to
    // ReadSysConfigDat along with the section and key. Values travel as text, so turning them into
    // numbers or flags is up to the calling accessor.
    std::string read(const char* section, const char* key, const std::string& def) const;
    void writeDat(const char* section, const char* key, const std::string& value);
    // Goes through WriteSysIniString, so read is not its counterpart; read pairs with writeDat.
    // Both writers drop the value without an error when there is no sub-application.
    void writeCfg(const char* section, const char* key, const std::string& value);
    bool isVod2() const;
    // Empty when no business functions are available. None of the fixed area lists matches then,
    // so v_CanSyylbxUse, for example, goes on to the agent.
    std::string areaCode() const;
    // May be null, so callers test it first. The pointer is fetched anew each time; keep it in a
    // local within one computation, as v_JZSBFirstHint does, so that all parts of the key come
    // from the same agent.
    ComPtr<IKjywrInfo> agent() const;
    // Empty without a period service. v_MSEnabled takes the first four characters as the year, and
    // v_CheckNJSX passes the text on whole.
    std::string incomeMonth() const;
    // 0.0 is also the answer when the base functions are absent. v_HintAfterWLSBSuccess treats 0
    // as an unusable bound, whereas v_XTZXKYNY only compares: two results of 0 are equal there,
    // and its start month is returned.
    double monthToDate(const std::string& month) const;
    std::int32_t fundAnnuityRule() const;
    // Init calls this first, before it publishes values or opens the file, so remembered values
    // are gone even if Init then fails. A new cache_ member has to be emptied here as well, or it
    // would outlive an Init.
    void clearCaches();

    IGlobalVars& owner_;  // outlives this object
    // The rules in force. This has to stay declared before dictRules_: members are initialised in
    // declaration order, and the constructor copies dictRules_ from this one. The other way round
    // it would copy a pointer not yet constructed.
    std::shared_ptr<ZhcsRules> zhcs_;
    std::shared_ptr<ZhcsRules> dictRules_;  // the code dictionaries' parameters
    // Asked at each use, so a program left running across a month boundary gets the new month. It
    // must hold a callable, since calling an empty std::function throws std::bad_function_call.
    // v_MSEnabled does not use it, as it follows the income month.
    std::function<TDateTime()> clock_;
    // Empty before the first Init and after a file whose text could not be parsed either way. A
    // parsed value need not be an object, so v_IsPayTaxThird tests for that itself.
    std::optional<nlohmann::json> json_;  // "SysConfig.cfg", parsed by Init
    // An empty optional means not read yet, which keeps a remembered 0, false or empty text apart
    // from no value at all.
    mutable std::optional<std::int32_t> cache_QnycxjjFSSlType;
    mutable std::optional<bool> cache_Show1YMZ;
    mutable std::optional<bool> cache_ShowQTTXF;
    mutable std::optional<bool> cache_SBJCLXDH;
    mutable std::optional<bool> cache_isKickOutZeroIncome;
    mutable std::optional<bool> cache_IsHintImpSFZCheckBitError;
    mutable std::optional<bool> cache_ShowXnNsr;
    mutable std::optional<bool> cache_HasDownLoadCZTFKJXX;
    mutable std::optional<bool> cache_isNeedPreMonthFeedBack;
    mutable std::optional<std::int32_t> cache_ZCMS;
    mutable std::optional<bool> cache_CheckWarningSBData;
    mutable std::optional<bool> cache_SBCheck15SFZ;
    mutable std::optional<bool> cache_SFZDYTSZF;
    mutable std::optional<bool> cache_CanEditLWBCYSBSE;
    mutable std::optional<bool> cache_OnlyCheckGYLXDH;
    mutable std::optional<bool> cache_SBCheckSFZGZ;
    mutable std::optional<std::string> cache_XWTSMsg;
    mutable std::optional<bool> cache_StartCertificate;
    mutable std::optional<std::string> cache_IdentifyURL;
};

// Hands the object back behind its interface, so setClock and setZhcsRules are out of reach
// without the concrete type. The constructor does not run Init, and the object keeps a reference
// to owner, not a copy.
ComPtr<ISysConfig> NewSysConfig(IGlobalVars& owner);

}  // namespace qwt
