#pragma once
// The declaration query's decisions, free of any widget: the period checks of the three query
// views, the SMS code's form, the page size, the detail flow before a return's detail is shown,
// and the amendment and invalidation of a return from the query through its income family's
// declaration manager. Each action tells the user its refusals and outcome through IUIService.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/rtl/datetime.h"
#include "query/core/reportdata.h"

namespace qwt::query {

// ---- periods -------------------------------------------------------------------------------------

// The earliest month the query views take.
inline constexpr const char* kFirstQueryPeriod = "201909";
// Months between two dates as the query counts them: the day distance over 30.4375, truncated.
int SpanMonths(TDateTime start, TDateTime end);
// The declaration query's check of a span: the hint text, or empty when it may be queried.
// onStart/onEnd tell which month edits carry the hint.
std::string DeclarationSpanRefusal(TDateTime start, TDateTime end, bool& onStart, bool& onEnd);
// A month picked in the declaration query: false when before 2019-01 or after the current month.
bool MonthPickAccepted(TDateTime picked, TDateTime today);
// The declaration query's initial span for a withholding month "yyyyMM": 1 January of its year
// (not before 2019-01-01) to 31 December (not after today).
void DefaultDeclarationSpan(const std::string& kjyf, TDateTime today, TDateTime& start, TDateTime& end);

// The per-person search's checks, in order; step 0 when all pass. mark: 1 start edit, 2 end edit,
// 3 both, 4 the name box.
struct PersonSearchCheck {
    int step = 0;
    int mark = 0;
    std::string message;
};
PersonSearchCheck CheckPersonSearch(const std::string& startText, TDateTime start, const std::string& endText,
                                    TDateTime end, TDateTime now, bool payeeChosen, const std::string& nameText);

// The payment record query's checks: the message, or empty.
std::string PaymentSpanRefusal(bool startEmpty, TDateTime start, bool endEmpty, TDateTime end, TDateTime today);

// ---- small rules ---------------------------------------------------------------------------------

// A code of exactly six ASCII digits, not all zero.
bool IsValidSmsCode(const std::string& code);
// The detail dialog's page size after the user left the edit: a number from 1 to 10,000, else 1000.
int PageSizeOf(const std::string& typed);
// Whether a typed page size is above the cap (shown "每页最多显示10000条！", replaced by 1000).
bool PageSizeAboveCap(const std::string& typed);
// The page size the detail dialog starts with: the user's, else the system's, else 1000.
int InitialPageSize();
void StorePageSize(int size);
// A chosen export name with ".xlsx" appended unless it ends so (letters in any case); a name
// ending ".xls" becomes ".xlsx" as every workbook written is one.
std::string WorkbookFileName(const std::string& chosen);

// ---- the detail flow -----------------------------------------------------------------------------

// What the view does after the checks of a row's "查看明细".
enum class DetailStep {
    Refused,    // a message was shown; nothing more
    Open,       // the detail is held: open the dialog
    AskSmsCode  // a code was sent to `mobile`: ask the user for it, then DownloadDetail
};
// Runs the checks before a return's detail shows (each refusal told to the user); mobile gets the
// number the code went to.
DetailStep PrepareDetail(const TDeclareReportInfo& row, TDateTime today, std::string& mobile);
// Downloads the detail with the code the user typed; true when it is held now (a failure told).
bool DownloadDetail(const TDeclareReportInfo& row, const std::string& smsCode);
// The locally kept detail file of a return: QueryData/<BBLB>_<KJYWRID>_<BMBH>_<period>_0.dat.
std::string LocalDetailFile(const TDeclareReportInfo& row);

// ---- amendment and invalidation ------------------------------------------------------------------

// The declaration manager of a business-type code's income family; none when the family is not
// installed or the code names none.
ComPtr<IQWT_DeclareManager> DeclareManagerByYwlx(const std::string& ywlxDm);
// The fill-in view's function code of a business-type code.
std::string FillFunctionCode(const std::string& ywlxDm);

enum class ActionResult { Refused, Cancelled, Failed, Done };
// Starts an amendment of the row's return; on success jumps to the fill-in view.
ActionResult StartAmendFromQuery(TDeclareReportInfo* row);
// Invalidates the row's return; Done when the view should query again.
ActionResult InvalidateFromQuery(TDeclareReportInfo* row);

}  // namespace qwt::query
