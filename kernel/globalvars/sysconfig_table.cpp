// Table-driven values of the system configuration: key, default, rule and write target.
#include "kernel/globalvars/sysconfig.h"
#include "kernel/globalvars/sysconfig_rules.h"
#include "kernel/rtl/text.h"

namespace qwt {

using namespace sysconfig_rules;

// Answers configuration queries by passing a section, key and default to read and turning the text
// into a number, flag or string. Some getters return fixed values instead, and others keep their
// first answer in a cache_ member until clearCaches empties it. The setters format a value as text
// and hand it to writeDat or writeCfg. A getter and its setter are tied only by the section and
// key literals, so a renamed key must change in both. toInt raises on text that is no whole
// number, so getters built on it can throw; those built on toIntOr yield a fallback.
std::int32_t TSysConfig::v_PageSize() const { return toInt(read("SysConfig", "PageSize", "1000")); }
std::int32_t TSysConfig::v_BlockSize() const { return toInt(read("SysConfig", "MaxPrompt", "2000")); }
std::int32_t TSysConfig::v_MaxPrompt() const { return toInt(read("SysConfig", "MaxPrompt", "10000")); }
// Built from a raw Currency value, without consulting the store. An amount saved through
// SetZFGJJSXCS therefore does not alter this answer.
Currency TSysConfig::v_ZFGJJSXCS() const { return Currency::fromRaw(1200); }
// The default "1" covers an absent value, not a malformed one: with nothing stored the result is
// true, but a stored "TRUE" or "yes" differs from "1" and gives false. The same holds for the
// other flags here that default to "1" and compare with "1".
bool TSysConfig::v_ShowBalloon() const { return read("SysConfig", "ShowBalloon", "1") == "1"; }
// The text comes from the constant in sysconfig_rules.h, so changing the number shown means
// editing kAuthorizePhone; what SetAuthorizePhone stores is not read here.
std::string TSysConfig::v_AuthorizePhone() const { return kAuthorizePhone; }
bool TSysConfig::v_MDclrUseExPKI() const { return read("SysConfig", "MDclrUseExPKI", "0") == "1"; }
bool TSysConfig::v_NetWorkOnlyUseExPKI() const { return read("SysConfig", "NetWorkOnlyUseExPKI", "0") == "1"; }
bool TSysConfig::v_ConnectedBIMS() const { return false; }
std::int32_t TSysConfig::v_FkIntervalWszm() const { return toInt(read("SysConfig", "FkIntervalWszm", "30")); }
// Fixed at 30, unlike v_FkIntervalWszm and v_FkIntervalDtmm, which read their own keys. It cannot
// throw, and text saved by SetFkInterval has no effect on it.
std::int32_t TSysConfig::v_FkInterval() const { return 30; }
std::int32_t TSysConfig::v_MainListShowCount() const { return toInt(read("SysConfig", "MainListShowCount", "9")); }
std::int32_t TSysConfig::v_BLYearCount() const { return 10; }
std::int32_t TSysConfig::v_FkIntervalDtmm() const { return toInt(read("SysConfig", "FkIntervalDtmm", "180")); }
std::string TSysConfig::v_ChannelID() const { return read("SysConfig", "ChannelID", "GDDS.ZJNB.GSQD"); }
std::string TSysConfig::v_TranID() const { return read("SysConfig", "TranID", "SWZJ.GSGL.SB.CLWWXTSBXX"); }
// Falls back to the general channel, so the default follows that setting. With ChannelID stored as
// "A" and no ChannelID_DL, the result is "A"; with neither stored it is "GDDS.ZJNB.GSQD".
// v_ChannelID runs on each call, even when ChannelID_DL is stored, because the argument is
// evaluated before read.
std::string TSysConfig::v_ChannelID_DL() const { return read("SysConfig", "ChannelID_DL", v_ChannelID()); }
std::string TSysConfig::v_TranID_DL() const { return read("SysConfig", "TranID_DL", "SWZJ.GSGL.SB.JSWWXTDLSBXX"); }
// Lives in the PayTaxes section rather than SysConfig, as does SFYXYQKK; SetPayType has to name
// the same section or its value would not be found here.
std::int32_t TSysConfig::v_PayType() const { return toInt(read("PayTaxes", "PayType", "0")); }
// The stored key is PrintWszm, without the "Show" of the method name. It is also distinct from
// ShowWSZM, which v_ShowWSZM reads as a number.
bool TSysConfig::v_ShowPrintWszm() const { return read("SysConfig", "PrintWszm", "0") == "1"; }
bool TSysConfig::v_IsDLBUse() const { return read("SysConfig", "IsDLBUse", "1") == "1"; }
// The method name joins section and key: NSGL is the section and ZDYSXSL the key inside it.
std::int32_t TSysConfig::v_NSGLZDYSXSL() const { return toInt(read("NSGL", "ZDYSXSL", "10")); }
bool TSysConfig::v_NCXYSJB() const { return read("SysConfig", "NCXYSJB", "0") == "1"; }
std::int32_t TSysConfig::v_SBMS() const { return toInt(read("SysConfig", "SBMS", "0")); }
std::int32_t TSysConfig::v_SFYXYQKK() const { return toInt(read("PayTaxes", "SFYXYQKK", "0")); }
// Kept as text, so leading zeros survive: the default stays "000000", where a conversion to a
// number would give 0. No format check is made on a stored value.
std::string TSysConfig::v_MinCanAmendKJYF() const { return read("SysConfig", "MinCanAmendKJYF", "000000"); }
// While isVod2 holds, the answer is 1 and the store is not read at all, so even a malformed stored
// text cannot raise then. Otherwise the stored number counts, with 1 as default.
std::int32_t TSysConfig::v_FXMFSLTJ() const { return isVod2() ? 1 : toInt(read("SysConfig", "FXMFSLTJ", "1")); }
std::int32_t TSysConfig::v_GRSRTJ() const { return isVod2() ? 1 : toInt(read("SysConfig", "GRSRTJ", "1")); }
std::int32_t TSysConfig::v_TXMSSZ() const { return toInt(read("SysConfig", "TXMSSZ", "1")); }
// Follows the same rule as v_FXMFSLTJ and v_GRSRTJ: isVod2 forces 1 whatever number is stored. A
// change to how that mode overrides numbers has to cover these three getters.
std::int32_t TSysConfig::v_RYDJYCLZRY() const { return isVod2() ? 1 : toInt(read("SysConfig", "RYDJYCLZRY", "1")); }
bool TSysConfig::v_ShowTDHY() const { return read("SysConfig", "ShowTDHYReport", "1") == "1"; }
bool TSysConfig::v_ShowXSG() const { return read("SysConfig", "ShowXSGReport", "1") == "1"; }
bool TSysConfig::v_ShowZFSB() const { return read("SysConfig", "ShowZFSB", "0") == "1"; }
// Reads CanUseGZSB, not a key named after the method. ShowGZSBHint and ShowGZSBTip are separate
// keys and are not influenced by this flag.
bool TSysConfig::v_ShowGZSB() const { return read("SysConfig", "CanUseGZSB", "1") == "1"; }
bool TSysConfig::v_SelfInitFunc() const { return read("SysConfig", "SelfInitFunc", "0") == "1"; }
std::string TSysConfig::v_ChannelID_ZF() const { return std::string(); }
std::string TSysConfig::v_TranID_ZF() const { return std::string("SWZJ.GSGL.SB.JSWWXTSBZFKHD"); }
std::int32_t TSysConfig::v_SFHDZS() const { return toInt(read("SysConfig", "SFHDZS", "0")); }
std::int32_t TSysConfig::v_ShowSBTS() const { return toInt(read("SysConfig", "ShowSBTS", "0")); }
std::int32_t TSysConfig::v_DQYSDYFTip() const { return toInt(read("SysConfig", "DQYSDYFTip", "1")); }
bool TSysConfig::v_NeedSetJMSE() const { return false; }
Currency TSysConfig::v_CJLSGLJMSE() const { return Currency(); }
std::string TSysConfig::v_CJLSGLJMSXDM() const { return std::string("SXA031900042"); }
std::string TSysConfig::v_CJLSGLJMXZDM() const { return std::string("0005012710"); }
bool TSysConfig::v_ShowCZTFYJSE() const { return read("SysConfig", "ShowCZTFYJSE", "1") == "1"; }
std::string TSysConfig::v_RevenueFilePath() const { return read("SysConfig", "RevenueFilePath", ""); }
// This flag is stored as a word, not a digit, and compared through sameText. A stored "1" would
// therefore give false, unlike in the neighbouring getters.
bool TSysConfig::v_CheckKjywrRevenueFile() const { return sameText(read("SysConfig", "CheckKjywrRevenueFile", "TRUE"), "TRUE"); }
bool TSysConfig::v_UseCA() const { return true; }
std::string TSysConfig::v_FakeCANumber() const { return read("SysConfig", "FakeCANumber", std::string("123456789")); }
// The first call reads and converts, and later calls return the kept number, so a change in the
// store stays invisible until clearCaches runs. Malformed text becomes 0 through toIntOr, and that
// 0 is cached like a real value.
std::int32_t TSysConfig::v_QnycxjjFSSlType() const {
    if (!cache_QnycxjjFSSlType) cache_QnycxjjFSSlType = toIntOr(read("SysConfig", "QnycxjjFSSlType", "0"), 0);
    return *cache_QnycxjjFSSlType;
}
// The test asks whether the cache holds a value, not whether that value is true. A cached false
// thus counts as filled and does not cause another read.
bool TSysConfig::v_Show1YMZ() const {
    if (!cache_Show1YMZ) cache_Show1YMZ = read("SysConfig", "Show1YMZ", "0") == "1";
    return *cache_Show1YMZ;
}
bool TSysConfig::v_ShowUpgrade() const { return read("SysConfig", "ShowUpgrade", "0") == "1"; }
bool TSysConfig::v_NeedCheckCA() const { return true; }
bool TSysConfig::v_ShowDeclareHint() const { return read("SysConfig", "ShowDeclareHint", "0") == "1"; }
bool TSysConfig::v_ShowCompMgr() const { return true; }
bool TSysConfig::v_SimpleDeclareMode() const { return read("SysConfig", "SimpleDeclareMode", "0") == "1"; }
bool TSysConfig::v_ShowNsrClearGuide() const { return read("SysConfig", "ShowNsrClearGuide", "0") == "1"; }
// The key is spelled ShowETaxMenu while the method says ShowExtaMenu. Existing stored values
// depend on the key's spelling, so renaming the method must leave the literal alone.
bool TSysConfig::v_ShowExtaMenu() const { return read("SysConfig", "ShowETaxMenu", "0") == "1"; }
bool TSysConfig::v_ShowBCSBDownload() const { return read("SysConfig", "ShowBCSBDownload", "0") == "1"; }
bool TSysConfig::v_NeedDZBSZH() const { return read("SysConfig", "NeedDZBSZH", "0") == "1"; }
bool TSysConfig::v_NeedIdentityVerify() const { return read("SysConfig", "NeedIdentityVerify", "0") == "1"; }
std::string TSysConfig::v_ChannelID_FQBA() const { return read("SysConfig", "ChannelID_FQBA", "XMDS.ZJNB.QXDKDJKHD"); }
std::string TSysConfig::v_TranID_FQBA() const { return read("SysConfig", "TranID_FQBA", "SWZJ.GSGL.SB.BCFQJNBAGPQQRGGPXX"); }
bool TSysConfig::v_ShowGZSBHint() const { return read("SysConfig", "ShowGZSBHint", "0") == "1"; }
bool TSysConfig::v_CanDeclareCurrentSDYF() const { return read("SysConfig", "CanDeclareCurrentSDYF", "0") == "1"; }
bool TSysConfig::v_HideSYJKBX() const { return false; }
bool TSysConfig::v_ShowJMSXPLXG() const { return read("SysConfig", "SHOWJMSXPLXG", "1") == "1"; }
// The key begins with "TranID", although the method says "TransID"; v_TransID_FQBAZZGB does the
// same. The TransID_DYBA... getters further down do use "TransID" in their keys, so the two
// spellings must not be unified without moving stored values.
std::string TSysConfig::v_TransID_FQBAGQJL() const { return read("SysConfig", "TranID_FQBAGQJL", "SWZJ.GSGL.SB.BCGQJLGRSDSFQBA"); }
std::string TSysConfig::v_TransID_FQBAZZGB() const { return read("SysConfig", "TranID_FQBAZZGB", "SWZJ.GSGL.SB.BCZZGBGRSDSFQBA"); }
bool TSysConfig::v_MRQYDLMM() const { return read("SysConfig", "MRQYDLMM", "0") == "1"; }
bool TSysConfig::v_ShowQTTXF() const {
    if (!cache_ShowQTTXF) cache_ShowQTTXF = read("SysConfig", "ShowQTTXF", "0") == "1";
    return *cache_ShowQTTXF;
}
bool TSysConfig::v_ShowWJRSKFDFS() const { return read("SysConfig", "SHOWWJRSKFDFS", "0") == "1"; }
// The key is JSWJRYNDSB, without the "Show" prefix of the method.
bool TSysConfig::v_ShowJSWJRYNDSB() const { return read("SysConfig", "JSWJRYNDSB", "0") == "1"; }
bool TSysConfig::v_SBJCLXDH() const {
    if (!cache_SBJCLXDH) cache_SBJCLXDH = read("SysConfig", "SBJCLXDH", "0") == "1";
    return *cache_SBJCLXDH;
}
// Stored under GZYFBKXZ, and v_GZYFJZReadOnly under GZYFJZBKXZ. The keys differ only by "JZ",
// which makes them easy to swap when editing.
bool TSysConfig::v_GZYFReadOnly() const { return read("SysConfig", "GZYFBKXZ", "0") == "1"; }
bool TSysConfig::v_CheckLXDH() const { return read("SysConfig", "CheckLXDH", "1") == "1"; }
bool TSysConfig::v_GZYFUseKJYF() const { return read("SysConfig", "GZYFUseKJYF", "0") == "1"; }
bool TSysConfig::v_CanSaveSFZ15() const { return false; }
std::string TSysConfig::v_SaveSFZ15Msg() const { return std::string(); }
bool TSysConfig::v_SupportForeignExtraInfo() const { return false; }
bool TSysConfig::v_isKickOutZeroIncome() const {
    if (!cache_isKickOutZeroIncome) cache_isKickOutZeroIncome = read("SysConfig", "KICKOUTZEROINCOME", "0") == "1";
    return *cache_isKickOutZeroIncome;
}
bool TSysConfig::v_IsCZTFMXMS() const { return read("SysConfig", "IsCZTFMXMS", "1") == "1"; }
bool TSysConfig::v_IsInputSFZCheckBitError() const { return false; }
// Absent text gives true through the default "1". Any other stored text gives false, and that
// false is then cached too, so correcting the stored text shows only after clearCaches.
bool TSysConfig::v_IsHintImpSFZCheckBitError() const {
    if (!cache_IsHintImpSFZCheckBitError) cache_IsHintImpSFZCheckBitError = read("SysConfig", "IsHintImpSFZCheckBitError", "1") == "1";
    return *cache_IsHintImpSFZCheckBitError;
}
bool TSysConfig::v_ShowXnNsr() const {
    if (!cache_ShowXnNsr) cache_ShowXnNsr = read("SysConfig", "ShowXnNsr", "1") == "1";
    return *cache_ShowXnNsr;
}
// If the stored text turns from "0" to "1" after the first call, this keeps answering false until
// the caches are cleared. Code that updates the key during a run has to allow for that.
bool TSysConfig::v_HasDownLoadCZTFKJXX() const {
    if (!cache_HasDownLoadCZTFKJXX) cache_HasDownLoadCZTFKJXX = read("SysConfig", "HasDownLoadCZTFKJXX", "0") == "1";
    return *cache_HasDownLoadCZTFKJXX;
}
bool TSysConfig::v_isNeedPreMonthFeedBack() const {
    if (!cache_isNeedPreMonthFeedBack) cache_isNeedPreMonthFeedBack = read("SysConfig", "isNeedPreMonthFeedBack", "0") == "1";
    return *cache_isNeedPreMonthFeedBack;
}
bool TSysConfig::v_GZYFJZReadOnly() const { return read("SysConfig", "GZYFJZBKXZ", "0") == "1"; }
bool TSysConfig::v_NeedSolidificationData() const { return read("SysConfig", "NeedSolidificationData", "0") == "1"; }
std::string TSysConfig::v_TransID_DYBAFSSGS() const { return read("SysConfig", "TransID_DYBAFSSGS", "SWZJ.GSGL.SB.BCGQJLFSSGSFQBA"); }
std::string TSysConfig::v_TransID_DYBASSGS() const { return read("SysConfig", "TransID_DYBASSGS", "SWZJ.GSGL.SB.BCSSGQJLGRSDSYQNS"); }
std::string TSysConfig::v_TransID_DYBAJSCG() const { return read("SysConfig", "TransID_DYBAJSCG", "SWZJ.GSGL.SB.BCJSCGTZRGDYBAXX"); }
// Defaults to whatever v_ChannelID returns, like v_ChannelID_DL, so a stored ChannelID redirects
// this one as well. v_ChannelID_FQBA differs: it has a literal default of its own and ignores
// ChannelID.
std::string TSysConfig::v_ChannelID_DYBA() const { return read("SysConfig", "ChannelID_DYBA", v_ChannelID()); }
bool TSysConfig::v_HideFQBA() const { return false; }
bool TSysConfig::v_ShowSDYFChangeMessage() const { return read("SysConfig", "ShowSDYFChangeMessage", "0") == "1"; }
// The 30 appears twice for two cases: the text "30" serves when nothing is stored, the number 30
// when the stored text is no whole number. Change both together, or the two cases will give
// different times.
std::int32_t TSysConfig::v_AutoFeedbackTime() const { return toIntOr(read("SysConfig", "AutoFeedbackTime", "30"), 30); }
// Uses toIntOr, so malformed text yields 0 instead of an exception. The number is not checked
// against a range; a stored "7" is returned and cached as 7.
std::int32_t TSysConfig::v_ZCMS() const {
    if (!cache_ZCMS) cache_ZCMS = toIntOr(read("SysConfig", "ZCMS", "0"), 0);
    return *cache_ZCMS;
}
std::string TSysConfig::v_TransID_DYBANDBG() const { return read("SysConfig", "TransID_DYBANDBG", "SWZJ.GSGL.SB.BCNDBGGRSDSYQNS"); }
bool TSysConfig::v_CheckBSRY() const { return read("SysConfig", "CheckBSRY", "0") == "1"; }
bool TSysConfig::v_CheckWarningSBData() const {
    if (!cache_CheckWarningSBData) cache_CheckWarningSBData = read("SysConfig", "CheckWarningSBData", "0") == "1";
    return *cache_CheckWarningSBData;
}
bool TSysConfig::v_isRegCheckSBMM() const { return read("SysConfig", "IsRegCheckSBMM", "0") == "1"; }
// isVod2 forces false, so the stored wish to hide is ignored in that mode. The comparison with "1"
// belongs to the second branch of the conditional only; v_HideNsrPLXG is built the same way.
bool TSysConfig::v_HideKJBGBQuery() const { return isVod2() ? false : read("SysConfig", "HideKJBGBQuery", "0") == "1"; }
bool TSysConfig::v_HideNsrPLXG() const { return isVod2() ? false : read("SysConfig", "HideNsrPLXG", "0") == "1"; }
bool TSysConfig::v_IsCompanyCountCtrl() const { return false; }
// Returns the stored limit on its own, without asking v_IsCompanyCountCtrl, which is fixed at
// false. A caller that wants the limit to depend on that switch has to test both.
std::int32_t TSysConfig::v_MaxCompanyCount() const { return toInt(read("SysConfig", "MaxCompanyCount", "30")); }
bool TSysConfig::v_HideDYBA() const { return false; }
bool TSysConfig::v_SFGLSKSSSWJG() const { return read("SysConfig", "SFGLSKSSSWJG", "0") == "1"; }
// A number, not a flag, despite the "Show" in the name: a stored "2" comes back as 2, so callers
// have to tell the values apart themselves.
std::int32_t TSysConfig::v_ShowWSZM() const { return toInt(read("SysConfig", "ShowWSZM", "0")); }
std::int32_t TSysConfig::v_SelectNextSDYF() const { return toInt(read("SysConfig", "SelectNextSDYF", "0")); }
bool TSysConfig::v_ShowGZSBTip() const { return read("SysConfig", "ShowGZSBTip", "0") == "1"; }
// Only the stored text "2" gives true; both the default "0" and a stored "1" give false. Comparing
// with "1", as the other cached flags do, would change which installations get this check.
bool TSysConfig::v_SBCheck15SFZ() const {
    if (!cache_SBCheck15SFZ) cache_SBCheck15SFZ = read("SysConfig", "SBCheck15SFZ", "0") == "2";
    return *cache_SBCheck15SFZ;
}
std::string TSysConfig::v_SBCheck15SFZErrorMsg() const { return read("SysConfig", "SBCheck15SFZErrorMsg", ""); }
bool TSysConfig::v_HZSB() const { return read("SysConfig", "HZSB", "0") == "1"; }
bool TSysConfig::v_SaveSBMM() const { return read("SysConfig", "SaveSBMM", "0") == "1"; }
bool TSysConfig::v_ShowSKJNMessageInfo() const { return read("SysConfig", "ShowSKJNMessageInfo", "0") == "1"; }
bool TSysConfig::v_IsShowYST() const { return read("SysConfig", "IsShowYST", "0") == "1"; }
bool TSysConfig::v_CanUseSCJYYHDDY() const { return true; }
bool TSysConfig::v_HideSBExport() const { return read("SysConfig", "HideSBExport", "1") == "0"; }
bool TSysConfig::v_ShowSMZCMXZ() const { return read("SysConfig", "ShowSMZCMXZ", "0") == "1"; }
bool TSysConfig::v_IsShowYHDDYSZ() const { return true; }
bool TSysConfig::v_NeedSMS() const { return read("SysConfig", "NeedSMS", "0") == "1"; }
bool TSysConfig::v_NeedXinSBRegist() const { return read("SysConfig", "NeedXinSBRegist", "1") == "1"; }
bool TSysConfig::v_SFZDYTSZF() const {
    if (!cache_SFZDYTSZF) cache_SFZDYTSZF = read("SysConfig", "SFZDYTSZF", "0") == "1";
    return *cache_SFZDYTSZF;
}
std::string TSysConfig::v_TSZF_NSRXM() const { return read("SysConfig", "TSZF_NSRXM", ""); }
bool TSysConfig::v_CheckTSZFBeforeSB() const { return read("SysConfig", "CheckTSZFBeforeSB", "0") == "1"; }
bool TSysConfig::v_SFQYZDBF() const { return true; }
bool TSysConfig::v_IsFXTSUse() const { return read("SysConfig", "IsFXTSUse", "0") == "1"; }
bool TSysConfig::v_NeedCheckBSRYExist() const { return read("SysConfig", "NeedCheckBSRYExist", "0") == "1"; }
// A negative switch: the default "0" gives false, which means that nothing is suppressed. Callers
// have to invert it when they ask whether to show.
bool TSysConfig::v_NotShowSBMS() const { return read("SysConfig", "NotShowSBMS", "0") == "1"; }
bool TSysConfig::v_IsLogInByLumora() const { return read("SysConfig", "IsLogInByLumora", "0") == "1"; }
bool TSysConfig::v_CanEditLWBCYSBSE() const {
    if (!cache_CanEditLWBCYSBSE) cache_CanEditLWBCYSBSE = read("SysConfig", "CanEditLWBCYSBSE", "0") == "1";
    return *cache_CanEditLWBCYSBSE;
}
std::int32_t TSysConfig::v_CZTFMXTXJZYF() const { return toInt(read("SysConfig", "CZTFMXTXJZYF", "0")); }
bool TSysConfig::v_ShowGRFWCZSD() const { return read("SysConfig", "ShowGRFWCZSD", "0") == "1"; }
// The key carries an extra "Is" (IsNeedSSTX) that the method name lacks.
bool TSysConfig::v_NeedSSTX() const { return read("SysConfig", "IsNeedSSTX", "0") == "1"; }
std::string TSysConfig::v_DOZAGuidFileName() const { return read("SysConfig", "DOZAGuidFileName", "myGuide.xml"); }
// Read independently of v_CheckLXDH, whose default is "1" while this one's is "0". Neither getter
// consults the other, so combining the two settings is left to the caller.
bool TSysConfig::v_OnlyCheckGYLXDH() const {
    if (!cache_OnlyCheckGYLXDH) cache_OnlyCheckGYLXDH = read("SysConfig", "OnlyCheckGYLXDH", "0") == "1";
    return *cache_OnlyCheckGYLXDH;
}
bool TSysConfig::v_CheckSBMM() const { return true; }
bool TSysConfig::v_SBCheckSFZGZ() const {
    if (!cache_SBCheckSFZGZ) cache_SBCheckSFZGZ = read("SysConfig", "SBCheckSFZGZ", "0") == "1";
    return *cache_SBCheckSFZGZ;
}
// Returns a copy of the cached text, so a caller may alter its string without touching the cache.
std::string TSysConfig::v_XWTSMsg() const {
    if (!cache_XWTSMsg) cache_XWTSMsg = read("SysConfig", "XWTSMsg", "具体流程请咨询主管税务机关。");
    return *cache_XWTSMsg;
}
bool TSysConfig::v_ShowSwitchSKJN() const { return read("SysConfig", "ShowSwitchSKJN", "0") == "1"; }
bool TSysConfig::v_CheckSBDtyzm() const { return read("SysConfig", "CheckSBDtyzm", "0") == "1"; }
bool TSysConfig::v_SFQYSBMMSZ() const { return read("SysConfig", "SFQYSBMMSZ", "0") == "1"; }
bool TSysConfig::v_Show12WDLSBDR() const { return read("SysConfig", "Show12WDLSBDR", "0") == "1"; }
bool TSysConfig::v_ShowTaxClearList() const { return read("SysConfig", "ShowTaxClearList", "0") == "1"; }
bool TSysConfig::v_Show12WDLSBYJTJ() const { return read("SysConfig", "Show12WDLSBYJTJ", "0") == "1"; }
bool TSysConfig::v_Show12WDLSBTQ() const { return read("SysConfig", "Show12WDLSBTQ", "0") == "1"; }
bool TSysConfig::v_NeedCheck12WDLSBFilled() const { return read("SysConfig", "NeedCheck12WDLSBFilled", "0") == "1"; }
bool TSysConfig::v_NeedBFPSQ() const { return read("SysConfig", "NeedBFPSQ", "0") == "1"; }
bool TSysConfig::v_ShowXydjYpbz() const { return read("SysConfig", "ShowXydjYpbz", "0") == "1"; }
bool TSysConfig::v_IsCqwjr() const { return false; }
bool TSysConfig::v_StartCertificate() const {
    if (!cache_StartCertificate) cache_StartCertificate = read("SysConfig", "StartCertificate", "0") == "1";
    return *cache_StartCertificate;
}
// On unless the store says otherwise: turning it off takes a stored text other than "1", and
// removing the key turns it on again.
bool TSysConfig::v_MustDeclareNSRJCXX() const { return read("SysConfig", "MustDeclareNSRJCXX", "1") == "1"; }
bool TSysConfig::v_NoPhoneHint() const { return read("SysConfig", "NoPhoneHint", "0") == "1"; }
std::int32_t TSysConfig::v_SfrzFbcxCount() const { return 20000; }
bool TSysConfig::v_IfAutoGetFeedback() const { return read("SysConfig", "IfAutoGetFeedback", "1") == "1"; }
// Malformed text gives 30 rather than an exception. The time is returned even when
// v_IfAutoGetFeedback is false, so the caller has to test that switch separately.
std::int32_t TSysConfig::v_AutoGetFeedbackWaittingTime() const { return toIntOr(read("SysConfig", "AutoGetFeedbackWaittingTime", ""), 30); }
// An empty address is cached like any other text, since the cache counts as filled once assigned;
// it does not lead to a new read on the next call.
std::string TSysConfig::v_IdentifyURL() const {
    if (!cache_IdentifyURL) cache_IdentifyURL = read("SysConfig", "IdentifyURL", "");
    return *cache_IdentifyURL;
}
TSSLMethod TSysConfig::v_SSLMethod() const { return TSSLMethod::smTLSv1; }
bool TSysConfig::v_IsDJXHGX() const { return true; }
bool TSysConfig::v_CanSBIfNotSFYZ() const { return read("SysConfig", "CanSBIfNotSFYZ", "1") == "1"; }
// The number is passed on without a range check, so callers have to cope with values they do not
// know. Text that is no whole number raises std::invalid_argument here.
std::int32_t TSysConfig::v_DBConnectType() const { return toInt(read("SysConfig", "DBConnectType", "0")); }
std::int32_t TSysConfig::v_DBNeedResetPwd() const { return toInt(read("SysConfig", "DBNeedResetPwd", "0")); }
// Returns an integer although the name reads like a flag. Used directly as a condition, any
// nonzero number, such as 2 or -1, counts as true.
std::int32_t TSysConfig::v_IsOpenLockCert() const { return toInt(read("SysConfig", "IsOpenLockCert", "0")); }
std::int32_t TSysConfig::v_CommEncryptType() const { return 1; }
bool TSysConfig::v_IsShowSCJYSMJS() const { return true; }
bool TSysConfig::v_IsNotShowWXZF() const { return false; }

void TSysConfig::SetBlockSize(std::int32_t value) { writeDat("SysConfig", "MaxPrompt", std::to_string(value)); }
// std::to_string writes plain decimal digits, with a leading "-" for negative numbers, which is
// the whole-number form that toInt accepts. No limit is applied: 0 and negative sizes are stored
// as given.
void TSysConfig::SetPageSize(std::int32_t value) { writeDat("SysConfig", "PageSize", std::to_string(value)); }
void TSysConfig::SetMaxPrompt(std::int32_t value) { writeDat("SysConfig", "MaxPrompt", std::to_string(value)); }
// Written through decimalText, which drops trailing zeros, so an amount of 3 is stored as "3" and
// not with padded decimals.
void TSysConfig::SetZFGJJSXCS(Currency value) { writeDat("SysConfig", "ZFGJJSXCS", decimalText(value)); }
// Flags are stored as "1" or "0" because the matching getter compares with exactly "1"; storing
// "true" would read back as false.
void TSysConfig::SetShowBalloon(bool value) { writeDat("SysConfig", "ShowBalloon", value ? "1" : "0"); }
void TSysConfig::SetAuthorizePhone(const std::string& value) { writeDat("SysConfig", "AuthorizePhone", value); }
void TSysConfig::SetMDclrUseExPKI(bool value) { writeDat("SysConfig", "MDclrUseExPKI", value ? "1" : "0"); }
void TSysConfig::SetNetWorkOnlyUseExPKI(bool value) { writeDat("SysConfig", "NetWorkOnlyUseExPKI", value ? "1" : "0"); }
// The key is ConnectBIMS, while the method says "Connected". v_ConnectedBIMS is fixed at false and
// does not look at it.
void TSysConfig::SetConnectedBIMS(bool value) { writeDat("SysConfig", "ConnectBIMS", value ? "1" : "0"); }
// Goes to writeCfg, as do SetFkInterval, SetMainListShowCount and SetFkIntervalDtmm, while the
// other setters here use writeDat. Keep each key with its present write function, since the choice
// decides where the value is saved.
void TSysConfig::SetFkIntervalWszm(std::int32_t value) { writeCfg("SysConfig", "FkIntervalWszm", std::to_string(value)); }
void TSysConfig::SetFkInterval(std::int32_t value) { writeCfg("SysConfig", "FkInterval", std::to_string(value)); }
void TSysConfig::SetMainListShowCount(std::int32_t value) { writeCfg("SysConfig", "MainListShowCount", std::to_string(value)); }
// The number is stored, but v_BLYearCount keeps answering 10.
void TSysConfig::SetBLYearCount(std::int32_t value) { writeDat("SysConfig", "BLYearCount", std::to_string(value)); }
void TSysConfig::SetFkIntervalDtmm(std::int32_t value) { writeCfg("SysConfig", "FkIntervalDtmm", std::to_string(value)); }
void TSysConfig::SetPayType(std::int32_t value) { writeDat("PayTaxes", "PayType", std::to_string(value)); }
void TSysConfig::SetShowPrintWszm(bool value) { writeDat("SysConfig", "PrintWszm", value ? "1" : "0"); }
void TSysConfig::SetIsDLBUse(bool value) { writeDat("SysConfig", "IsDLBUse", value ? "1" : "0"); }
void TSysConfig::SetNSGLZDYSXSL(std::int32_t value) { writeDat("NSGL", "ZDYSXSL", std::to_string(value)); }
void TSysConfig::SetNCXYSJB(bool value) { writeDat("SysConfig", "NCXYSJB", value ? "1" : "0"); }
void TSysConfig::SetSBMS(std::int32_t value) { writeDat("SysConfig", "SBMS", std::to_string(value)); }
void TSysConfig::SetSFYXYQKK(std::int32_t value) { writeDat("PayTaxes", "SFYXYQKK", std::to_string(value)); }
void TSysConfig::SetMinCanAmendKJYF(const std::string& value) { writeDat("SysConfig", "MinCanAmendKJYF", value); }
// Saves the number even while isVod2 holds, although v_FXMFSLTJ then answers 1 regardless. The
// stored value counts only when isVod2 is false; SetGRSRTJ and SetRYDJYCLZRY behave alike.
void TSysConfig::SetFXMFSLTJ(std::int32_t value) { writeDat("SysConfig", "FXMFSLTJ", std::to_string(value)); }
void TSysConfig::SetGRSRTJ(std::int32_t value) { writeDat("SysConfig", "GRSRTJ", std::to_string(value)); }
void TSysConfig::SetTXMSSZ(std::int32_t value) { writeDat("SysConfig", "TXMSSZ", std::to_string(value)); }
void TSysConfig::SetRYDJYCLZRY(std::int32_t value) { writeDat("SysConfig", "RYDJYCLZRY", std::to_string(value)); }
void TSysConfig::SetShowTDHY(bool value) { writeDat("SysConfig", "ShowTDHYReport", value ? "1" : "0"); }
void TSysConfig::SetShowXSG(bool value) { writeDat("SysConfig", "ShowXSGReport", value ? "1" : "0"); }
void TSysConfig::SetShowZFSB(bool value) { writeDat("SysConfig", "ShowZFSB", value ? "1" : "0"); }
// Must keep writing CanUseGZSB, the key v_ShowGZSB reads, rather than one derived from the method
// name.
void TSysConfig::SetShowGZSB(bool value) { writeDat("SysConfig", "CanUseGZSB", value ? "1" : "0"); }
void TSysConfig::SetSelfInitFunc(bool value) { writeDat("SysConfig", "SelfInitFunc", value ? "1" : "0"); }
void TSysConfig::SetSFHDZS(std::int32_t value) { writeDat("SysConfig", "SFHDZS", std::to_string(value)); }
void TSysConfig::SetShowSBTS(std::int32_t value) { writeDat("SysConfig", "ShowSBTS", std::to_string(value)); }
void TSysConfig::SetDQYSDYFTip(std::int32_t value) { writeDat("SysConfig", "DQYSDYFTip", std::to_string(value)); }
// Stores the words "True" and "False" where the other flag setters store digits. A reader that
// compares this key with "1" would get false for both.
void TSysConfig::SetCheckZFGJJSX(bool value) { writeDat("SysConfig", "CheckZFGJJSX", value ? "True" : "False"); }
void TSysConfig::setShowCZTFYJSE(bool value) { writeDat("SysConfig", "ShowCZTFYJSE", value ? "1" : "0"); }

// Makes each cached getter read its setting again on its next call. The setters in this table do
// not call it themselves. A new cached getter needs its reset added here, or it would keep its old
// answer after the others have been refreshed.
void TSysConfig::clearCaches() {
    cache_QnycxjjFSSlType.reset();
    cache_Show1YMZ.reset();
    cache_ShowQTTXF.reset();
    cache_SBJCLXDH.reset();
    cache_isKickOutZeroIncome.reset();
    cache_IsHintImpSFZCheckBitError.reset();
    cache_ShowXnNsr.reset();
    cache_HasDownLoadCZTFKJXX.reset();
    cache_isNeedPreMonthFeedBack.reset();
    cache_ZCMS.reset();
    cache_CheckWarningSBData.reset();
    cache_SBCheck15SFZ.reset();
    cache_SFZDYTSZF.reset();
    cache_CanEditLWBCYSBSE.reset();
    cache_OnlyCheckGYLXDH.reset();
    cache_SBCheckSFZGZ.reset();
    // Resetting discards the text altogether. Assigning an empty string instead would leave the
    // cache filled, and v_XWTSMsg would return that string rather than read again.
    cache_XWTSMsg.reset();
    cache_StartCertificate.reset();
    cache_IdentifyURL.reset();
}

}  // namespace qwt
