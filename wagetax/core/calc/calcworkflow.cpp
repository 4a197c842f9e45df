/*
 * Runs a month's calculation as a chain: fetch the earlier months' amounts if needed, initialise
 * when opening, calculate, summarise. The free function makes the decisions and works only through
 * the callbacks it is given; the manager's method builds those callbacks from its services, fills
 * the request and hands the result back through its out parameters. The download leaves its list
 * and wage rows in two members of the manager, cleared on the way out. A save the download leaves
 * open is committed right after the calculation, or on the way out if the calculation was not
 * reached.
 */
#include "wagetax/core/calc/calcworkflow.h"

#include <exception>
#include <functional>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/pretax.h"
#include "wagetax/core/records/category_manager.h"

namespace qwt::wagetax {

std::string JcfyParam(bool update) { return std::string("JCFY=") + (update ? "1" : "0") + ";"; }

// The outcome is read from result and done together. A failed download ends with result 0, done 0
// and any text in notice; a failed Init or calculation gives -1 and done 0; a failed summary gives
// -1 with done 1, as the calculation did finish. A full run gives 0 and done 3.
CalcWorkflowResult RunCalcWorkflow(const CalcWorkflowSources& s, const CalcWorkflowRequest& r) {
    CalcWorkflowResult out;
    const std::string month = s.month();
    // For "202401" the two characters from position 4 are "01". The length is tested first because
    // substr throws when it starts past the end; a shorter or empty month counts as not January.
    const bool january = month.size() >= 6 && month.substr(4, 2) == "01";
    bool calcAllowed = true;
    // The other previous-period callbacks use the service without a null test, so they may be
    // called only after previousAvailable has answered true.
    if (!january && s.previousAvailable()) {
        bool fetch;
        if (r.mode == CalcWorkflowMode::Open) {
            fetch = s.hasAccumulatingRecords() && !s.previousDownloaded();
        } else {
            // Correcting listed payees of a past period keeps the amounts already fetched.
            const bool listed = r.nsrids && r.nsrids->GetCount() > 0;
            // A correction with two listed payees and the amounts already downloaded skips the
            // fetch; if one of the three conditions is missing, the amounts are fetched again even
            // when they are present.
            fetch = !(r.pastPeriodCorrection && listed && s.previousDownloaded());
        }
        if (fetch) calcAllowed = s.downloadPrevious(out.notice) != -1;
    }
    // A recalculation stops here after a failed download, while an opening still runs Init first
    // and stops after it, so the month is set up although nothing is calculated.
    if (r.mode == CalcWorkflowMode::Recalc && !calcAllowed) return out;
    if (r.mode == CalcWorkflowMode::Open && !s.init()) {
        out.result = -1;
        return out;
    }
    if (!calcAllowed) return out;
    std::string params = r.params;
    if (r.mode == CalcWorkflowMode::Open) {
        // A month that corrects no past period always updates the accumulated basic deduction:
        // the calculation refuses anything else there.
        bool update = !r.pastPeriodCorrection;
        // Flagged payees are counted after Init. With none flagged, or no question callback, a
        // correction keeps update false and passes "JCFY=0;".
        if (r.pastPeriodCorrection && s.flaggedPayees() > 0 && r.askUpdateJcfy) update = r.askUpdateJcfy();
        params = JcfyParam(update);
    }
    // Opening passes an empty sdxm and the params built above, so the request's own sdxm and
    // params count only for a recalculation.
    if (s.calcTax(r.nsrids, r.mode == CalcWorkflowMode::Open ? std::string() : r.sdxm, params) != 0) {
        out.result = -1;
        return out;
    }
    out.done |= kCalcDoneCalculated;
    if (!s.summarize()) {
        out.result = -1;
        return out;
    }
    out.done |= kCalcDoneSummarised;
    return out;
}

// Mode 1 is a recalculation and any other value an opening. Exceptions derived from std::exception
// end here as -1 with the error set; notice and done then keep their cleared values, since they
// are assigned only after the workflow returns.
std::int32_t TYKYJTaxCalcManager::RunCalcWorkflow(std::int32_t mode, IStringList* nsrids, const std::string& sdxm,
                                                  const std::string& params, bool pastPeriodCorrection,
                                                  IYKYJCalcQuestions* questions, IProgressView* progress,
                                                  std::string& notice, std::int32_t& done) {
    TraceScope trace("TYKYJTaxCalcManager.RunCalcWorkflow");
    notice.clear();
    done = 0;
    try {
        CalcWorkflowSources s;
        s.month = [] {
            std::string month;
            if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
            return month;
        };
        auto category = GetYKYJCategoryManager();
        s.hasAccumulatingRecords = [&category] {
            if (!category) return false;
            ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
            category->GetGZXJManager(wages);
            ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> labour;
            category->GetAccumulateLWBCManager(labour);
            return (wages && wages->GetSBCBSBRC() > 0) || (labour && labour->GetSBCBSBRC() > 0);
        };
        auto previous = GetPreviousTaxManager();
        s.previousAvailable = [&previous] { return previous != nullptr; };
        s.previousDownloaded = [&previous] { return previous->HasCurrentDataDownloaded(); };
        s.downloadPrevious = [this, &previous, progress](std::string& text) {
            ComPtr<IYKYJPreviousTaxItems> list;
            // The month's calculation follows this download in the same step.
            auto* manager = dynamic_cast<TYKYJPreviousTaxManager*>(previous.get());
            if (manager) manager->setCalculationFollows(true);
            const std::int32_t result = previous->Download("", list, progress);
            if (manager) {
                manager->setCalculationFollows(false);
                handedWageRows_ = manager->takeWageRows();
            }
            // The list is kept for every answer but -1, even an empty list, while the wage rows
            // were taken above whatever the answer.
            if (result != -1) handedPrevious_ = list;
            // An answer of 0 with no rows also looks for a message, so a download that did not
            // fail can still give the user a text.
            if (result != 0 || !list || list->GetCount() == 0) {
                ComPtr<IErrorInfo> error;
                previous->GetErrorInfo(error);
                if (error) error->GetErrorMsg(text);
            }
            return result;
        };
        s.init = [this, progress] { return Init(progress); };
        s.flaggedPayees = [this] {
            ComPtr<INsrItems> pending;
            UnCalcClerkList(pending);
            return pending ? pending->GetCount() : 0;
        };
        // The month runs inside the transaction the download's save left open, and one commit
        // keeps both: a month that fails takes back only its own work, as before, and the
        // downloaded rows are kept for the next run.
        std::string saveError;
        auto commitSave = [&previous, &saveError] {
            auto* manager = dynamic_cast<TYKYJPreviousTaxManager*>(previous.get());
            return !manager || manager->commitOpenSave(saveError);
        };
        s.calcTax = [this, progress, &commitSave, &saveError](IStringList* ids, const std::string& code,
                                                              const std::string& text) {
            const std::int32_t answer = CalcTax(ids, code, progress, text);
            // The commit runs whether or not CalcTax succeeded. If it fails, even an answer of 0
            // becomes -1 and the error shown is the save's.
            if (commitSave()) return answer;
            errorInfo_->SetError(1, saveError);
            return std::int32_t{-1};
        };
        s.summarize = [this, progress] { return Summarize(progress); };
        CalcWorkflowRequest r;
        r.mode = mode == 1 ? CalcWorkflowMode::Recalc : CalcWorkflowMode::Open;
        r.nsrids = nsrids;
        r.sdxm = sdxm;
        r.params = params;
        r.pastPeriodCorrection = pastPeriodCorrection;
        if (questions) r.askUpdateJcfy = [questions] { return questions->AskUpdateJcfy(); };
        // Wide from the previous months' download and save to the month's last row, not only
        // while the month is computed: the download's save and the month read the same pages.
        WidePageCache cache(CalcDB().get(), WidePageCache::kMonthKibibytes);
        // A step that stops before the month (its set-up failed) keeps the downloaded rows too.
        struct Handover {
            ComPtr<IYKYJPreviousTaxItems>& list;
            std::unique_ptr<HandedWageRows>& wageRows;
            std::function<bool()> commitSave;
            ~Handover() {
                // Runs on every exit from the block, exceptions included. Locals are destroyed in
                // reverse order, so previous and saveError, which commitSave refers to, are still
                // alive here, and so is the page cache.
                list = nullptr;
                wageRows.reset();
                commitSave();
            }
        } handover{handedPrevious_, handedWageRows_, commitSave};
        // The qualified name is needed: inside this method the plain name finds the member
        // function, not the free one.
        auto result = qwt::wagetax::RunCalcWorkflow(s, r);
        notice = std::move(result.notice);
        done = result.done;
        return result.result;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TYKYJTaxCalcManager.RunCalcWorkflow]") + e.what();
        LogError(text);
        if (errorInfo_) errorInfo_->SetError(1000001, text);
        return -1;
    }
}

}  // namespace qwt::wagetax
