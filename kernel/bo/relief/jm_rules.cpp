/*
 * Holds the rules about a summary that the schedules share: its keys, its stored rows, the checks
 * on one special reduction and the removal of refused summaries. Two identities are in use: a text
 * key of payee, item and mode for lookups in memory, and JMSummaryRowKey, which adds agent and
 * month, for the database. Storing replaces rows, deleting under the row key and inserting each
 * line under the same key. The checks report through return values and the error object, which
 * JMDropRefused collects into one message.
 */
#include "kernel/bo/relief/jm_rules.h"

#include <exception>

#include "kernel/bo/relief/jm_records.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

std::string JMCJLSGLItemCode() {
    std::string code;
    GetCodeDict(&ICodeDictService::GetJMXXCodeDict)->GetCJGLJMSXDM(code);
    return code;
}

std::string JMSummaryKey(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs) {
    // The unit separator cannot occur in ids or codes, so the parts cannot run into each other.
    return nsrid + '\x1f' + sdxm + '\x1f' + std::to_string(jmfs);
}

std::string JMSummaryKey(IQWT_JMSummary* summary) {
    return JMSummaryKey(JMText(summary, &IQWT_JMSummary::GetNSRID), JMText(summary, &IQWT_JMSummary::GetSDXM),
                        summary->GetJMFS());
}

std::unordered_map<std::string, IQWT_JMSummary*> JMIndexByKey(IQWT_JMSummarys* list) {
    std::unordered_map<std::string, IQWT_JMSummary*> out;
    // A null list gives an empty map. The keys are taken once: a summary whose payee id, item or
    // mode changes later stays under its old key until the index is rebuilt.
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_JMSummary> summary;
        list->GetItem(i, summary);
        if (summary) out.emplace(JMSummaryKey(summary.get()), summary.get());
    }
    return out;
}

JMSummaryRowKey JMRowKeyOf(IQWT_JMSummary* summary) {
    JMSummaryRowKey key;
    key.kjywrid = summary->GetKJYWRID();
    summary->GetSDYF(key.sdyf);
    summary->GetSDXM(key.sdxm);
    key.jmfs = summary->GetJMFS();
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    // The payee record's id wins: with "B" there and "A" on the summary, the rows are stored under
    // "B". JMSummaryKey uses the summary's own id instead.
    if (payee) payee->GetNSRID(key.nsrid);
    if (key.nsrid.empty()) summary->GetNSRID(key.nsrid);
    return key;
}

BoundValues JMDeleteValues(const JMSummaryRowKey& key) {
    // The values follow the question marks of the DELETE in JMDeleteSummaryRows; a change to one
    // order needs the same change in the other.
    return {std::int64_t{key.kjywrid}, key.sdyf, key.sdxm, key.nsrid, std::int64_t{key.jmfs}};
}

bool JMDeleteSummaryRows(IDBCommand* command, const std::string& table, IQWT_JMSummary* summary,
                         std::string& reason) {
    // Only the values are bound. The table name becomes part of the statement text, so it must be
    // a plain table name chosen by the program.
    return ExecCommand(command,
                       "DELETE FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? AND  SDXM = ? AND NSRID = ? AND JMFS = ? ",
                       JMDeleteValues(JMRowKeyOf(summary)), reason);
}

bool JMInsertLineRow(IDBCommand* command, const std::string& table, const JMSummaryRowKey& key,
                     IQWT_JMItem* line, std::string& reason) {
    // Agent, payee, month, item and mode come from key, not from the line, so a line whose own
    // fields differ is still stored under its summary. The order must match the column list below.
    const BoundValues values{std::int64_t{key.kjywrid},
                             key.nsrid,
                             key.sdyf,
                             key.sdxm,
                             JMText(line, &IQWT_JMItem::GetJMSX),
                             JMText(line, &IQWT_JMItem::GetJMXZ),
                             line->GetJMJE().round2(RoundMode::HalfUp).toDouble(),
                             std::int64_t{key.jmfs},
                             std::int64_t{line->GetSJLY()}};
    return ExecCommand(command,
                       "INSERT INTO " + table +
                           " (KJYWRID, NSRID, SDYF, SDXM, JMSX, JMXZ, JMJE, JMFS, SJLY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       values, reason);
}

JMSummaryRowKey JMRowKeyOfLine(IQWT_JMItem* line) {
    JMSummaryRowKey key;
    key.kjywrid = line->GetKJYWRID();
    line->GetNSRID(key.nsrid);
    line->GetSDYF(key.sdyf);
    line->GetSDXM(key.sdxm);
    key.jmfs = line->GetJMFS();
    return key;
}

bool JMReplaceSummaryRows(IDBCommand* command, const std::string& table, IQWT_JMSummary* summary,
                          std::string& message, std::string& reason) {
    // The delete comes first, as afterwards it would remove the new rows too. A summary without
    // lines therefore ends up with no stored rows.
    if (!JMDeleteSummaryRows(command, table, summary, reason)) {
        message = "删除减免事项明细失败。";
        return false;
    }
    // Built the same way as the key of the delete, so the next replacement finds the rows inserted
    // now.
    const JMSummaryRowKey key = JMRowKeyOf(summary);
    ComPtr<IQWT_JMItems> lines;
    summary->GetJMItems(lines);
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> line;
        lines->GetItem(i, line);
        // Stopping here leaves the delete and the earlier inserts pending in the caller's
        // transaction, which has to be rolled back to keep the old rows.
        if (line && !JMInsertLineRow(command, table, key, line.get(), reason)) {
            message = "新增减免事项明细失败。";
            return false;
        }
    }
    return true;
}

bool JMHasCJLSGLRecord(INsrItem* payee) {
    return payee && (payee->GetSFCJ() == 1 || payee->GetSFGL() == 1 || payee->GetSFLS() == 1);
}

bool JMHasUnrecordedCJLSGL(IQWT_JMSummary* summary, const std::string& itemCode) {
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    // A missing payee counts as having no record, so its lines are still searched.
    if (JMHasCJLSGLRecord(payee.get())) return false;
    ComPtr<IQWT_JMItems> lines;
    summary->GetJMItems(lines);
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> line;
        lines->GetItem(i, line);
        if (line && sameText(JMText(line.get(), &IQWT_JMItem::GetJMSX), itemCode)) return true;
    }
    return false;
}

std::string JMPayeeLine(IQWT_JMSummary* summary) {
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    std::string xm, zzlx, zzhm, zzlxName;
    if (payee) {
        payee->GetXM(xm);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
    }
    // Without a payee the type code is empty, but the dictionary is still asked and the brackets
    // are still written.
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, zzlxName);
    return Format("%s [%s: %s]", xm, zzlxName, zzhm);
}

std::int32_t JMCheckCJLSGLCeiling(IQWT_JMSummary* summary, IErrorInfo* error, const std::string& tag) {
    try {
        if (!summary) return 0;
        const Currency ceiling = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetCJRJMSX();
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        std::string gqjl;
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->Get0109DM(gqjl);
        // A ceiling of zero means no limit, not that nothing may be reduced.
        if (ceiling.isZero() || !payee || JMText(summary, &IQWT_JMSummary::GetSDXM) == gqjl) return 0;
        ComPtr<ISysConfig> config = GetGlobalSysConfig();
        std::string itemCode, natureCode;
        config->GetCJLSGLJMSXDM(itemCode);
        config->GetCJLSGLJMXZDM(natureCode);
        ComPtr<IQWT_JMItems> lines;
        summary->GetJMItems(lines);
        Currency sum;
        bool found = false;
        for (int i = 0; lines && i < lines->GetCount(); ++i) {
            ComPtr<IQWT_JMItem> line;
            lines->GetItem(i, line);
            // Both codes must match; a line with the same item but another nature does not count
            // towards the ceiling.
            if (!line || !sameText(JMText(line.get(), &IQWT_JMItem::GetJMSX), itemCode) ||
                !sameText(JMText(line.get(), &IQWT_JMItem::GetJMXZ), natureCode))
                continue;
            found = true;
            sum += line->GetJMJE();
        }
        // Reaching the ceiling is allowed: with a ceiling of 1000.00, lines of 600.00 and 400.00
        // pass, while 600.00 and 400.01 are refused.
        if (!found || !(ceiling < sum)) return 0;
        std::string xm;
        payee->GetXM(xm);
        // The message names the payee: kept for the caller, not written to the log.
        error->SetErrorCode(1);
        error->SetErrorMsg(Format("【姓名:%s】的[残疾、孤老人员和烈属所得减征个人所得税]减免税额合计不能超过减免额度上限[%s]元",
                                   xm, ceiling.toString(2)));
        return -1;
    } catch (const std::exception& e) {
        // The ceiling is a safeguard: a dictionary that cannot be read limits nothing.
        const std::string text = "[" + tag + "]" + e.what();
        LogError(text);
        // The error object is filled although the result is 0, so callers must judge by the return
        // value.
        error->SetError(1000001, text);
        return 0;
    }
}

void JMDropRefused(IQWT_JMSummarys* list, std::string& message, IErrorInfo* error,
                   const std::function<std::int32_t(IQWT_JMSummary*)>& verify) {
    // Going backwards, a deletion shifts only entries already visited, so none is skipped. The
    // collected messages therefore run from the last refused summary to the first.
    for (int i = list ? list->GetCount() - 1 : -1; i >= 0; --i) {
        ComPtr<IQWT_JMSummary> summary;
        list->GetItem(i, summary);
        if (!summary || verify(summary.get()) == 0) continue;
        std::string text;
        // The text has to be read before Reset clears it, and verify must have set it whenever it
        // returns a value other than 0.
        error->GetErrorMsg(text);
        message += (message.empty() ? "" : "\r\n") + text;
        list->Delete(i);
        error->Reset();
    }
}

}  // namespace qwt
