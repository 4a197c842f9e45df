/*
 * Works out from a declaration record's flags which actions it allows and which status text it
 * shows, fills new and amended records, and finds a record in a list by its id. Both ways of
 * initialising store SBCS first (an amendment SBLX too) and then meet in initialise, which takes
 * the agent from the global getters and builds WYSBH from those stored values. The flags are read
 * through the virtual Read methods, so a family's replacements count here as well.
 */
#include "kernel/bo/declareinfo.h"

#include "kernel/getters.h"
#include "kernel/rtl/format.h"

namespace qwt {

TDeclareActions TQWT_DeclareInfo::GetAllowedActions() {
    const std::int32_t sbbz = ReadSBBZ();
    const std::int32_t zfbz = ReadZFBZ();
    const std::int32_t kkfkbz = ReadKKFKBZ();
    TDeclareActions actions = 0;
    if (sbbz != 2) actions |= declareActionBit(TDeclareAction::daDeclare);
    if (ReadSBLX() == 1 && sbbz != 2) actions |= declareActionBit(TDeclareAction::daRevokeAmend);
    // At ZFBZ 2 feedback stays open even with KKFKBZ 1, the one value that otherwise closes it.
    if (sbbz == 2 && (zfbz == 2 || kkfkbz != 1)) actions |= declareActionBit(TDeclareAction::daFeedback);
    // ZFBZ 2 withholds the three actions below, which leaves such a record with daFeedback alone.
    if (sbbz == 2 && ReadSBFKBZ() == 3 && zfbz != 2) {
        actions |= declareActionBit(TDeclareAction::daStartAmend);
        if (kkfkbz == 0 || kkfkbz == 2 || kkfkbz == 3) actions |= declareActionBit(TDeclareAction::daCancel);
        if (kkfkbz == 0) actions |= declareActionBit(TDeclareAction::daPay);
    }
    return actions;
}

void TQWT_DeclareInfo::GetStatusText(std::string& out) {
    static constexpr const char* kPaymentTexts[] = {
        "申报成功,待缴款",   "申报成功,缴款成功",   "申报成功,缴款失败",    "申报成功,无需缴款",
        "申报成功,缴款已冻结", "申报成功,缴款处理中", "申报成功,缴款状态不明",
    };
    const std::int32_t sbbz = ReadSBBZ();
    const std::int32_t sbfkbz = ReadSBFKBZ();
    const std::int32_t zfbz = ReadZFBZ();
    out.clear();
    // Tested first so that it wins over SBBZ: SBFKBZ 4 with SBBZ 0 reads 申报失败, not 待申报.
    if (sbfkbz == 4) {
        out = "申报失败";
    } else if (sbbz == 0 || sbbz == 1) {
        out = "待申报";
    } else if (sbfkbz == 5) {
        out = "申报处理中";
    } else if (sbfkbz == 3) {
        if (zfbz == -1 || zfbz == 2) {
            out = "作废处理中";
        } else if (zfbz == 0) {
            out = "申报成功,作废失败";
        } else if (zfbz == 1) {
            out = "申报成功,作废成功";
        } else {
            const std::int32_t kkfkbz = ReadKKFKBZ();
            // The bound must follow the length of kPaymentTexts; a KKFKBZ of -1 or 7 leaves out
            // empty.
            if (kkfkbz >= 0 && kkfkbz <= 6) out = kPaymentTexts[kkfkbz];
        }
    } else if (sbfkbz == 0 && sbbz == 2) {
        out = "申报待反馈";
    }
}

void TQWT_DeclareInfo::initialise(const std::string& sdyf, const std::string& kjyf) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    SetSDYF(sdyf);
    SetKJYF(kjyf);
    // -2 matches none of the ZFBZ cases in GetStatusText, so the payment texts can show.
    SetZFBZ(-2);
    SetKJYWRID(agent->GetKJYWRID());
    std::string code, wysbh;
    agent->GetKJYWRBM(code);
    // SBLX and SBCS become part of the id, so both must be stored before this call.
    NewWYSBH(ReadBBLB(), code, GetSBLX(), GetSBCS(), wysbh);
    SetWYSBH(wysbh);
    stampCreated(now());
}

void TQWT_DeclareInfo::InitialiseNew(const std::string& sdyf) {
    ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
    if (!periods) throw ServiceError("创建全局访问接口失败！");
    std::string kjyf;
    periods->GetKJYF(kjyf);
    SetSBCS(1);
    initialise(sdyf, kjyf);
}

void TQWT_DeclareInfo::InitialiseForAmend(const std::string& sdyf, std::int32_t sblx, std::int32_t sbcs) {
    SetSBLX(sblx);
    SetSBCS(sbcs);
    initialise(sdyf, formatDateTime("yyyymm", now()));
}

int TQWT_DeclareInfos::Add(IQWT_DeclareInfo* info) { return TItems::Add(info); }

void TQWT_DeclareInfos::GetItem(int index, ComPtr<IQWT_DeclareInfo>& out) {
    out = queryAs<IQWT_DeclareInfo>(item(index));
}

void TQWT_DeclareInfos::SetItem(int index, IQWT_DeclareInfo* info) { TItems::SetItem(index, info); }

int TQWT_DeclareInfos::IndexOfWYSBH(const std::string& wysbh) {
    for (int i = 0; i < count(); ++i) {
        auto info = queryAs<IQWT_DeclareInfo>(item(i));
        // An item without the interface is passed over, but still counts in the index returned.
        if (!info) continue;
        std::string id;
        info->GetWYSBH(id);
        if (id == wysbh) return i;
    }
    return -1;
}

// With sblx 1 and sbcs 2 at 14:07:09.012, the time part ends in 140709012 and the id in _1_02.
std::string NewWYSBHAt(const std::string& kind, const std::string& agentCode, std::int32_t sblx, std::int32_t sbcs,
                       TDateTime at) {
    return Format("%s_%s_%s_%d_%s", kind, agentCode, formatDateTime("yyyymmddhhnnsszzz", at), sblx,
                  FormatFloat("00", sbcs));
}

void NewWYSBH(const std::string& kind, const std::string& agentCode, std::int32_t sblx, std::int32_t sbcs,
              std::string& out) {
    out = NewWYSBHAt(kind, agentCode, sblx, sbcs, now());
}

}  // namespace qwt
