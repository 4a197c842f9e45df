#pragma once
// What every family's exemption schedule decides alike about a summary: its identity among the
// held ones and the columns of its stored lines, the disabled/elderly/bereaved reduction (the
// payee's record of it and the ceiling of the parameter dictionary) and the payee's line in a notice.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"

namespace qwt {

// The disabled/elderly/bereaved reduction item of the exemption dictionary ("SXA031900042").
std::string JMCJLSGLItemCode();

// The identity of a summary among the held ones: payee, item and mode.
std::string JMSummaryKey(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs);
std::string JMSummaryKey(IQWT_JMSummary* summary);
// The summaries of a list by that identity (the first of a key wins); the list keeps them alive.
std::unordered_map<std::string, IQWT_JMSummary*> JMIndexByKey(IQWT_JMSummarys* list);

// The columns that identify a summary's stored rows; the payee id is its payee record's, else
// its own.
struct JMSummaryRowKey {
    std::int32_t kjywrid = 0;
    std::string sdyf, sdxm, nsrid;
    std::int32_t jmfs = 0;
};
JMSummaryRowKey JMRowKeyOf(IQWT_JMSummary* summary);
// Bound in the order KJYWRID, SDYF, SDXM, NSRID, JMFS.
BoundValues JMDeleteValues(const JMSummaryRowKey& key);

// Deletes the stored lines of a summary in table (its agent, month, item, payee and mode).
bool JMDeleteSummaryRows(IDBCommand* command, const std::string& table, IQWT_JMSummary* summary,
                         std::string& reason);
// Inserts one line in table under the key's agent, payee, month, item and mode, the amount with
// two decimals.
bool JMInsertLineRow(IDBCommand* command, const std::string& table, const JMSummaryRowKey& key,
                     IQWT_JMItem* line, std::string& reason);
// The key of a line stored on its own (its own agent, payee, month, item and mode).
JMSummaryRowKey JMRowKeyOfLine(IQWT_JMItem* line);

// Replaces the stored lines of a summary in table (one row per line under the summary's key,
// amounts with two decimals): a delete under the key, then one insert per line, on command inside
// the caller's transaction. False with the failed step's message ("删除减免事项明细失败。" or
// "新增减免事项明细失败。") and the database's reason.
bool JMReplaceSummaryRows(IDBCommand* command, const std::string& table, IQWT_JMSummary* summary,
                          std::string& message, std::string& reason);

// True when the payee record is marked disabled, elderly living alone or a martyr's family.
bool JMHasCJLSGLRecord(INsrItem* payee);
// True when a line of the summary claims the reduction item while its payee has no such record.
bool JMHasUnrecordedCJLSGL(IQWT_JMSummary* summary, const std::string& itemCode);
// "<name> [<document type name>: <document number>]" of the summary's payee.
std::string JMPayeeLine(IQWT_JMSummary* summary);

// The ceiling of the disabled/elderly/bereaved reduction: 0 within it (or when nothing limits the
// summary: no ceiling, no payee, the equity-incentive item), -1 with code 1 and the message in
// error when the summary's lines of that item and nature exceed it. A dictionary that cannot be
// read limits nothing (logged under tag).
std::int32_t JMCheckCJLSGLCeiling(IQWT_JMSummary* summary, IErrorInfo* error, const std::string& tag);

// Walks the list from the last summary to the first: a summary verify refuses is removed, the
// error's message appended to message (CR LF between two) and the error cleared.
void JMDropRefused(IQWT_JMSummarys* list, std::string& message, IErrorInfo* error,
                   const std::function<std::int32_t(IQWT_JMSummary*)>& verify);

}  // namespace qwt
