#pragma once
// The backup of a month's transfer records around an amended declaration: copied into
// QWT_FLSD_XSGZRSDBBG when the amendment starts, put back (and the backup emptied) when it is
// revoked before it is sent. Runs inside the caller's transaction.
#include <string>
#include <utility>
#include <vector>

#include "kernel/bo/declare/workflow.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::sharexfer {

class TQWT_XSGZR_AmendDeclare {
public:
    TQWT_XSGZR_AmendDeclare();
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
    // Unless "XSG_AMEND_SKIPTIP" is "1" among the factory's global values, the user confirms first;
    // a no is a failure without a message.
    bool DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    bool DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress);

private:
    ComPtr<IErrorInfo> error_;
    std::vector<AmendTableNames> tables_;  // source, backup
};

}  // namespace qwt::sharexfer
