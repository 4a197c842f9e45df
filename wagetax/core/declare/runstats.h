#pragma once
// The run statistics sent to the cloud service after every successful declaration: the agent,
// the month, the machine and the installation's run counters, as one JSON text.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/intf/declareinfo.h"
#include "kernel/rtl/datetime.h"

namespace qwt::wagetax {

// What the services tell for the report, gathered before it is built.
struct RunStatFacts {
    std::string agentDjxh, agentBmbh;  // the agent record's DJXH and BMBH
    std::string month;                 // the income month of the tax period
    std::string regionCode, osVersion, servicePack, windowsVersion, mac;  // the portal agent's
    bool runStatFlag = false;  // the portal agent's first run-statistics flag, or else its second
    std::int32_t payees = 0;   // the declaration record's SBRS
    std::string programFolder;  // with a trailing separator
    std::string areaCode;       // the program folder's
    std::string programName;    // the running program's file name
    std::string fileKey;        // the configuration key of the version file
};

// Reads the services (a missing one leaves its fields empty), the record (none: 0 payees) and
// the area code of the program folder (with a trailing separator).
RunStatFacts GatherRunStatFacts(IQWT_DeclareInfo* info, const std::string& programFolder);

// The report in its fixed key order, with the program folder's failed-run count, version and
// launcher counters read as of `at`. Throws when the launcher's counters cannot be
// opened.
nlohmann::ordered_json BuildRunStatistics(const RunStatFacts& facts, TDateTime at);

// Gathers, builds and sends the report, then sets the failed-run count back to 0. A failure is
// logged and changes nothing of the declaration; the result is always true.
bool SendRunStatistics(IQWT_DeclareInfo* info);

}  // namespace qwt::wagetax
