#pragma once
// The amendment backup of comprehensive income: on the start of an amendment the month's rows of
// every table of the return are copied into the backup tables; on its revoke they are copied back
// and the backups emptied. The declaration manager makes one object per start or revoke and runs
// it inside its own transaction; the object's work is a savepoint of its own as well, so that a
// failed copy leaves the live and the backup tables as they were whoever called it.
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "wagetax/core/declare/amend_schema.h"

namespace qwt::wagetax {

class TYKYJAmendDeclare {
public:
    // Builds the table list (a failure is kept in the error information and fails every copy).
    TYKYJAmendDeclare();

    // Backs the record's month of the current agent up; true on success.
    bool DoStartAmendDeclare(IYKYJDeclareInfo* info, IProgressView* progress);
    // Restores the record's agent and month from the backups and empties them; true on success.
    bool DoRevokeAmend(IYKYJDeclareInfo* info, IProgressView* progress);
    void GetErrorInfo(ComPtr<IErrorInfo>& out) { out = error_; }

private:
    enum class Direction { Backup, Restore };
    void InitTablelist();
    bool copyMonth(Direction direction, IYKYJDeclareInfo* info, IProgressView* progress);

    ComPtr<IErrorInfo> error_;  // owned, for the object's life
    std::vector<AmendTablePair> tables_;
    bool listed_ = false;  // the list was built whole
};

}  // namespace qwt::wagetax
