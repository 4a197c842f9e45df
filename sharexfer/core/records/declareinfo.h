#pragma once
// The restricted-share declaration record on the shared one (kernel/bo/declareinfo.h): kind
// "SB0636", with the creation time SCSJ and the invalidation time ZFSJ published after the shared
// properties (together the columns of QWT_FLSD_XSGZR_SBZB, in order).
#include <cstdint>

#include "kernel/bo/declareinfo.h"
#include "kernel/intf/sharexfer.h"

namespace qwt::sharexfer {

inline constexpr const char* kXSGReportKind = "SB0636";

class TQWT_XSGZR_DeclareInfo : public ComImplements<TQWT_DeclareInfo, IQWT_XSGZR_DeclareInfo> {
    QWT_PROPERTIES(TQWT_XSGZR_DeclareInfo, TQWT_DeclareInfo,
        prop("SCSJ", &TQWT_XSGZR_DeclareInfo::scsj_),
        prop("ZFSJ", &TQWT_XSGZR_DeclareInfo::zfsj_))

public:
    TQWT_XSGZR_DeclareInfo() { setBBLB(kXSGReportKind); }

    TDateTime GetSCSJ() override { return scsj_; }
    TDateTime GetZFSJ() override { return zfsj_; }
    std::int32_t GetExtraFlag() override { return extraFlag_; }
    void GetSBLXMC(std::string& out) override { out = ReadSBLX() != 0 ? "更正申报" : "正常申报"; }
    void SetSCSJ(TDateTime v) override { scsj_ = v; }
    void SetZFSJ(TDateTime v) override { zfsj_ = v; }
    void SetExtraFlag(std::int32_t v) override { extraFlag_ = v; }

protected:
    void stampCreated(TDateTime at) override { scsj_ = at; }

private:
    TDateTime scsj_;
    TDateTime zfsj_;
    std::int32_t extraFlag_ = 0;
};

}  // namespace qwt::sharexfer
