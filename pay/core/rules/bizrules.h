#pragma once
// The rules of the business-income payment views, kept out of the widgets: the payment states a state
// choice asks for, the once-per-agent agreement download, the UnionPay reminder's month, the
// folders and names of exported QR pictures, and the records view's period checks and when it asks
// the servers again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/intf/bizpay.h"

namespace qwt::pay::biz {

// A UnionPay load asks the arrears of a record whose payment failed, and of one not paid that no
// payment under way has locked.
bool UnionPayWantsArrears(ISCJYTaxPayItem* item);

// What a download's arrears do to the list's item: it stays; it leaves (nothing to pay here); or
// its payment result is asked and then it leaves (its state unknown).
enum class ArrearsStep { Keep, Drop, AskResultThenDrop };
ArrearsStep StepAfterArrears(ISCJYArrears* arrears);

// The payment states a load asks for: the four open states 0, 2, 5, 6 while the state choice is at
// its prompt (index below 1), else the chosen entry's number (-1 when it is no number).
std::vector<std::int32_t> StatesOfChoice(int index, const std::string& related);

// The per-user setting that marks the agreement download as done for an agent (section "SCJY").
inline constexpr const char* kScjySection = "SCJY";
std::string DownloadXYKey(std::int32_t kjywrid);
// The UnionPay reminder's setting: section "ShowFrmYLJKHint", key the withholding month.
inline constexpr const char* kYLHintSection = "ShowFrmYLJKHint";

// The sub-folder of exported QR pictures of prepayment (BBLB 1) or annual items, for a day "yyyymmdd".
std::string QRFolderName(std::int32_t bblb, const std::string& day);
// "<SKSSQZ>_<XM>_<ZZHM>_二维码缴税.png", each part made safe as a file-name component.
std::string QRFileName(const std::string& skssqz, const std::string& xm, const std::string& zzhm);

// "yyyy-MM-dd hh:nn:ss" of an expiry text; empty when it is empty or no date-time.
std::string ExpiryText(const std::string& sxsj);

// The records view's period checks on its two months ("yyyyMM", empty when none is chosen), in
// order: the first that fails gives its text and the month edit it belongs to; none passes.
struct PeriodRefusal {
    std::string text;
    bool onStart = false;  // the start month's edit, else the end month's
};
std::optional<PeriodRefusal> RecordsPeriodRefusal(const std::string& from, const std::string& to);

// A records query: its period texts, report type and chosen payee ("" everybody).
struct RecordsQuery {
    std::string from, to;
    std::int32_t bblb = 0;
    std::string nsrid;
};
// What "查询" does after the last server call (its query and result) with the list showing the
// records of shownNsrid: Keep the list when nothing changed; Filter the kept records when only the
// payee differs (asking the servers after all when none of them is the payee's); else Ask.
enum class RecordsStep { Keep, Filter, Ask };
RecordsStep NextRecordsStep(const RecordsQuery& last, std::int32_t lastResult, const std::string& shownNsrid,
                            const RecordsQuery& now);
// Whether a record of a payee id passes the chosen payee (none chosen: every record).
bool PassesPayee(const std::string& recordNsrid, const std::string& nsrid);

}  // namespace qwt::pay::biz
