/*
 * Marks out-of-period notices as read with a single UPDATE, committed only once it has succeeded.
 */
#include "platform/hostsvc/notice/noticerepairs.h"

#include <stdexcept>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"

namespace qwt::notices {

namespace {

// Both placeholders take the same time. A NULL bound makes its <> '' test unknown, so that row is
// skipped too.
constexpr const char* kNoticesOutOfDate =
    "UPDATE MSG_TZGGXXB SET ISREAD = '1' WHERE YXQQ <> '' AND YXQZ <> '' AND NOT (YXQQ <= ? AND YXQZ >= ?)";

}  // namespace

void MarkExpiredNoticesRead(IDBMechanism* db, const std::string& now) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    TransactionGuard transaction(db);
    std::string reason;
    if (!ExecCommand(command.get(), kNoticesOutOfDate, {now, now}, reason))
        throw std::runtime_error("更新通知公告已读标志失败：" + reason);
    transaction.commit();
}

}  // namespace qwt::notices
