#pragma once
// The stored exemption lines read back as the families' records, and the summaries they belong to.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// A summary's identity: agent, payee (id and register entry), month, item and mode.
void JMFillSummary(IQWT_JMSummary* summary, std::int32_t agent, const std::string& nsrid, INsrItem* payee,
                   const std::string& sdyf, const std::string& sdxm, std::int32_t jmfs);

// A stored line of row (the schedule table's columns) for the agent and payee.
void JMReadLine(IQWT_JMItem* line, IDBRecord* row, std::int32_t agent, const std::string& nsrid,
                INsrItem* payee);

// The summaries a month holds by key (JMIndexByKey) and those its stored lines need beyond them.
struct JMOwners {
    std::unordered_map<std::string, IQWT_JMSummary*> held;
    std::unordered_map<std::string, IQWT_JMSummary*> orphans;
};

// The summary of line's key (its payee, item and mode): the held one, else the orphan of that key,
// made by newSummary with the line's identity and added to orphanList the first time.
IQWT_JMSummary* JMOwnerOf(IQWT_JMItem* line, JMOwners& owners, IQWT_JMSummarys* orphanList,
                               const std::function<ComPtr<IQWT_JMSummary>()>& newSummary);

}  // namespace qwt
