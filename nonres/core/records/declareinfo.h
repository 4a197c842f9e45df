#pragma once
// The non-resident declaration record (kind "SB0703"): the shared record with the creation time
// SCSJ and the invalidation time ZFSJ published after the shared properties (together the
// columns of QWT_FJM_SBZB, in order). A plain record holds only its kind.
#include "kernel/bo/declareinfo.h"
#include "kernel/intf/nonresdeclare.h"

namespace qwt::nonres {

class TFJMDeclareInfo : public ComImplements<TQWT_DeclareInfo, IFJMDeclareInfo> {
    QWT_PROPERTIES(TFJMDeclareInfo, TQWT_DeclareInfo,
        prop("SCSJ", &TFJMDeclareInfo::scsj_),
        prop("ZFSJ", &TFJMDeclareInfo::zfsj_))

public:
    static constexpr const char* Kind = "SB0703";
    TFJMDeclareInfo() { setBBLB(Kind); }

    TDateTime GetSCSJ() override { return scsj_; }
    TDateTime GetZFSJ() override { return zfsj_; }
    void SetSCSJ(TDateTime v) override { scsj_ = v; }
    void SetZFSJ(TDateTime v) override { zfsj_ = v; }

protected:
    void stampCreated(TDateTime at) override { scsj_ = at; }

private:
    TDateTime scsj_;
    TDateTime zfsj_;
};

// A new plain record as the shared interface.
ComPtr<IQWT_DeclareInfo> NewFJMDeclareInfo();

}  // namespace qwt::nonres
