#pragma once
// The comprehensive-income declaration record on the shared one (kernel/bo/declareinfo.h), and
// the helpers of the declaration workflows: the query file's name and its encryption.
#include <cstdint>
#include <string>

#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declareinfo.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

// The declaration record of comprehensive income: kind "SB0701", with the creation time SCSJ and
// ZFSJ published after the shared properties (together the columns of QWT_YKYJ_SBZB, in order).
// A plain record (as made) holds only its kind: numbers 0, texts empty.
class TYKYJDeclareInfo : public ComImplements<TQWT_DeclareInfo, IYKYJDeclareInfo> {
    QWT_PROPERTIES(TYKYJDeclareInfo, TQWT_DeclareInfo,
        prop("SCSJ", &TYKYJDeclareInfo::scsj_),
        prop("ZFSJ", &TYKYJDeclareInfo::zfsj_))

public:
    static constexpr const char* Kind = "SB0701";
    TYKYJDeclareInfo() { setBBLB(Kind); }

    // The payment text as read: with SYBZ 1 and tax to pay, a zero-amount success phrase reads as
    // plain success. The stored text, and so what a save writes, stays as it is.
    void GetKKFKXX(std::string& out) override;

    TDateTime GetSCSJ() override { return scsj_; }
    TDateTime GetZFSJ() override { return zfsj_; }
    std::int32_t GetExtValue() override { return extValue_; }
    void SetSCSJ(TDateTime v) override { scsj_ = v; }
    void SetZFSJ(TDateTime v) override { zfsj_ = v; }
    void SetExtValue(std::int32_t v) override { extValue_ = v; }

protected:
    void stampCreated(TDateTime at) override { scsj_ = at; }

private:
    TDateTime scsj_;
    TDateTime zfsj_;
    std::int32_t extValue_ = 0;
};

// GetQueryFileName and EncryptToQueryFile: the declaration writer's (kernel/bo/declare/taxml.h).

}  // namespace qwt::wagetax
