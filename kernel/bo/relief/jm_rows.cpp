/*
 * Turns stored schedule rows into line records and finds the summary each line belongs to.
 * JMOwnerOf looks among the held summaries first, then among the orphans, and creates an orphan
 * only when both miss. Both maps hold plain pointers, so the lists behind them must live as long
 * as the maps are used.
 */
#include "kernel/bo/relief/jm_rows.h"

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/relief/jm_records.h"
#include "kernel/bo/relief/jm_rules.h"

namespace qwt {

void JMFillSummary(IQWT_JMSummary* summary, std::int32_t agent, const std::string& nsrid, INsrItem* payee,
                   const std::string& sdyf, const std::string& sdxm, std::int32_t jmfs) {
    summary->SetKJYWRID(agent);
    summary->SetNSRID(nsrid);
    summary->SetNsrItem(payee);
    summary->SetSDYF(sdyf);
    summary->SetSDXM(sdxm);
    summary->SetJMFS(jmfs);
}

void JMReadLine(IQWT_JMItem* line, IDBRecord* row, std::int32_t agent, const std::string& nsrid,
                INsrItem* payee) {
    // Agent and payee come from the caller, not from the row, so the row must already have been
    // selected for them.
    line->SetKJYWRID(agent);
    line->SetNSRID(nsrid);
    line->SetNsrItem(payee);
    line->SetSDYF(RecordText(row, "SDYF"));
    line->SetSDXM(RecordText(row, "SDXM"));
    line->SetJMSX(RecordText(row, "JMSX"));
    line->SetJMXZ(RecordText(row, "JMXZ"));
    line->SetJMJE(RecordAmount(row, "JMJE"));
    line->SetJMFS(RecordInteger(row, "JMFS"));
    line->SetSJLY(RecordInteger(row, "SJLY"));
}

IQWT_JMSummary* JMOwnerOf(IQWT_JMItem* line, JMOwners& owners, IQWT_JMSummarys* orphanList,
                               const std::function<ComPtr<IQWT_JMSummary>()>& newSummary) {
    const std::string nsrid = JMText(line, &IQWT_JMItem::GetNSRID);
    const std::string sdxm = JMText(line, &IQWT_JMItem::GetSDXM);
    const std::string key = JMSummaryKey(nsrid, sdxm, line->GetJMFS());
    if (auto at = owners.held.find(key); at != owners.held.end()) return at->second;
    if (auto at = owners.orphans.find(key); at != owners.orphans.end()) return at->second;
    ComPtr<IQWT_JMSummary> summary = newSummary();
    ComPtr<INsrItem> payee;
    line->GetNsrItem(payee);
    // The summary takes the same payee, item and mode that formed key, so later lines with that
    // key find it.
    JMFillSummary(summary.get(), line->GetKJYWRID(), nsrid, payee.get(), JMText(line, &IQWT_JMItem::GetSDYF), sdxm,
                  line->GetJMFS());
    // The local reference ends on return; the list is what keeps the summary alive for the map and
    // the caller.
    orphanList->Add(summary.get());
    owners.orphans.emplace(key, summary.get());
    return summary.get();
}

}  // namespace qwt
