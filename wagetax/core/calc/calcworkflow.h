#pragma once
// The calculation step's run of the month as one operation: whether the earlier months' amounts
// must be fetched first (never for January; on opening only when wages or continuous labour have
// records; a past-period correction of listed payees keeps what was fetched), the month's Init
// (on opening), the calculation with its basic-deduction choice, and the month's summary. The
// services come through CalcWorkflowSources, so the rules are tested without them.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

enum class CalcWorkflowMode : std::int32_t { Open = 0, Recalc = 1 };
inline constexpr std::int32_t kCalcDoneCalculated = 1;
inline constexpr std::int32_t kCalcDoneSummarised = 2;

struct CalcWorkflowSources {
    std::function<std::string()> month;                  // the system's income month, "yyyyMM"
    std::function<bool()> hasAccumulatingRecords;        // wages or continuous labour in the month
    std::function<bool()> previousAvailable;             // a previous-period service exists
    std::function<bool()> previousDownloaded;
    // Fetches them; the result (-1 failed) and the text to show (empty: nothing to show).
    std::function<std::int32_t(std::string& notice)> downloadPrevious;
    std::function<bool()> init;
    std::function<std::int32_t()> flaggedPayees;         // payees flagged for recalculation
    std::function<std::int32_t(IStringList* nsrids, const std::string& sdxm, const std::string& params)> calcTax;
    std::function<bool()> summarize;
};

struct CalcWorkflowRequest {
    CalcWorkflowMode mode = CalcWorkflowMode::Open;
    IStringList* nsrids = nullptr;  // not owned; none: every payee
    std::string sdxm;
    std::string params;  // Recalc: given as is
    bool pastPeriodCorrection = false;
    std::function<bool()> askUpdateJcfy;  // Open: asked for a correction with flagged payees
};

struct CalcWorkflowResult {
    std::int32_t result = 0;  // 0, or -1 when a step failed (its error is the manager's)
    std::int32_t done = 0;    // kCalcDone... bits
    std::string notice;       // the earlier months' message
};

CalcWorkflowResult RunCalcWorkflow(const CalcWorkflowSources& sources, const CalcWorkflowRequest& request);

// "JCFY=1;" or "JCFY=0;": whether the accumulated basic deduction is computed anew.
std::string JcfyParam(bool update);

}  // namespace qwt::wagetax
