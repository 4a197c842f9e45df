#pragma once
// A transaction of the database mechanism (a savepoint inside an open one), rolled back unless
// committed. Callers that report by exception have it raise on a failed begin or commit; the
// others ask opened() and commit()'s answer.
#include <stdexcept>
#include <string>

#include "kernel/intf/db.h"

namespace qwt {

// The text of a database operation that failed, as the user reads it.
inline constexpr const char* kDbOperationFailed = "执行数据库操作失败，请联系主管税务机关。";

// What the user is told of a failed database operation: `text`, then the database's reason when
// there is one (a busy database, a full disk or temporary folder...), which is what lets the user act.
inline std::string DbFailureMessage(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + "原因：" + reason;
}

class TransactionGuard {
public:
    // raise: a failed begin raises "开始事务失败：<the database's reason>".
    explicit TransactionGuard(IDBMechanism* db, bool raise = true) : db_(db), raise_(raise), open_(db->BeginTrans()) {
        if (open_) return;
        failure_ = reason();
        if (raise_) throw std::runtime_error("开始事务失败：" + failure_);
    }
    ~TransactionGuard() {
        if (open_) db_->RollbackTrans();
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    bool opened() const { return open_; }
    // False, with the transaction rolled back, when the commit fails (raising "提交事务失败：<reason>"
    // when raising was asked); false when none was opened.
    bool commit() {
        if (!open_) return false;
        open_ = false;
        if (db_->CommitTrans()) return true;
        failure_ = reason();
        db_->RollbackTrans();
        if (raise_) throw std::runtime_error("提交事务失败：" + failure_);
        return false;
    }
    // Takes the work back now rather than at the end of the scope; nothing when none is open.
    void rollback() {
        if (!open_) return;
        open_ = false;
        db_->RollbackTrans();
    }
    // The database's reason when the begin or the commit failed; empty otherwise.
    const std::string& failure() const { return failure_; }
    // What the user is told of that failure (DbFailureMessage).
    std::string failureMessage(const std::string& text) const { return DbFailureMessage(text, failure_); }

private:
    std::string reason() const {
        std::string text;
        db_->GetLastError(text);
        return text;
    }

    IDBMechanism* db_;  // not owned
    bool raise_;
    bool open_;
    std::string failure_;
};

}  // namespace qwt
