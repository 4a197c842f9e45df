#pragma once
// Bank-side payment vouchers, apart from the payment service's records: the table YHDJKPZXXB (one
// row per issue of a declaration's voucher; the current voucher is the row with the highest
// DYCS), the voucher query document "SKCX.xml", the voucher answer of the XML channel, the tax
// lines summed per category and item, the voucher workbook, and the outcome of voiding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt::pay {

// One stored issue of a declaration's voucher.
struct VoucherIssue {
    std::int64_t kjywrid = 0;
    std::string wysbh, yhdzsphm;  // the ticket numbers joined with ","
    std::int32_t dycs = 0;        // issue count; 1 for the first issue
    TDateTime dysj = MinDateTime;  // first print or export
    Currency sjje;
    std::optional<std::string> jkpzxx;  // the whole cloud answer (UTF-8); none on the XML channel
    std::string khyhmc, fkrzh, fkrmc;
};

void EnsureVoucherTable(IDBMechanism* db);
// The latest issue of a declaration of the agent; none when it has none. Raises with the
// database's reason when the query cannot run.
std::optional<VoucherIssue> LatestVoucherIssue(IDBMechanism* db, const std::string& wysbh, std::int64_t kjywrid);
// The agent's issue stored under exactly those numbers; none when there is none.
std::optional<VoucherIssue> VoucherIssueByNumber(IDBMechanism* db, std::int64_t kjywrid, const std::string& numbers);
// False with the database's reason.
bool InsertVoucherIssue(IDBMechanism* db, const VoucherIssue& issue, std::string& error);
bool DeleteVoucherIssues(IDBMechanism* db, const std::string& numbers, std::string& error);
// Stores an answer's numbers and total as the record's next issue, in one transaction: only when
// they differ from the numbers the record holds (then its numbers, count and total move on). 1
// stored, 0 unchanged (nothing written), -1 failed with the database's reason in error (the
// record as it was).
std::int32_t StoreVoucherAnswer(IDBMechanism* db, VoucherIssue& record, const std::string& numbers, Currency total,
                                std::string& error);

// "SKCX.xml": the voucher query of the XML channel; every value escaped.
struct VoucherQuery {
    std::string djxh, swjgdm, nsrsbh, wysbh;
};
std::string VoucherQueryDocument(const VoucherQuery& query);

// One tax line of a voucher, and the lines summed per category and item.
struct VoucherLine {
    std::string category, item;
    Currency amount;
};
// Keys compared without regard to letter case, in order of first appearance; each running sum is
// cut to whole cents after every addition.
std::vector<VoucherLine> SumVoucherLines(const std::vector<VoucherLine>& lines);

// One voucher of an answer.
struct VoucherNode {
    std::optional<std::string> dzsphm, jkqx, cnyjse, qrCode;
    std::optional<Currency> yjse;
    std::vector<VoucherLine> lines;
};
// The vouchers of the XML channel's answer file ("jkxxGrid"); false when the file holds no
// document element or no grid.
// An amount present but unreadable raises PayRefusal.
bool ReadVoucherAnswer(const std::string& fileName, std::vector<VoucherNode>& out);
bool ReadVoucherAnswerText(std::string_view text, std::vector<VoucherNode>& out);
// The numbers of the vouchers joined with ",", and their total.
std::string JoinedVoucherNumbers(const std::vector<VoucherNode>& nodes);
Currency VoucherTotal(const std::vector<VoucherNode>& nodes);

// What the voucher workbook shows of one voucher.
struct VoucherSheet {
    std::optional<std::string> dzsphm, jkqx, capitalTotal;
    std::optional<Currency> total;
    TDateTime dysj = MinDateTime;
    std::string kjywrbm, kjywrmc, zgswjg, zgswjgmc;
    bool hasBank = false;
    std::string fkrmc, khyhmc, fkrzh;
    std::optional<std::int32_t> printCount;  // "第 n 次打印"; none writes no count
    std::vector<VoucherLine> lines;          // already summed
    bool keepSheetsWithoutLines = false;     // cloud: without lines the template's sheets stay
};
// The template holds ten sheets, one per voucher.
inline constexpr std::size_t kMaxVouchersPerWorkbook = 10;
inline constexpr const char* kTooManyVouchers =
    "本次申报的银行端缴税凭证超过10张，无法导出到一个文件，请到办税服务厅打印。";
// Writes one workbook of the vouchers: 0 saved, -1 not saved or refused (message in error).
std::int32_t ExportVoucherWorkbook(const std::string& fileName, const std::vector<VoucherSheet>& sheets,
                                   std::string& error);
// The file the n-th record (from 0) of one export writes: the first the name given, each further
// one "<name>_<n+1>" before the extension, so that no record overwrites another's workbook.
std::string VoucherExportName(const std::string& fileName, std::size_t index);

// Voiding: the records' joined numbers and the answer's entries (number, whether voided, reason).
struct VoidEntry {
    std::string number;
    bool voided = false;
    std::string reason;
};
struct VoidOutcome {
    std::int32_t result = -1;               // -1 none voided, 0 every number voided, 1 some
    std::size_t voidedNumbers = 0;
    std::vector<std::size_t> fullyVoided;   // records all of whose numbers were voided
    std::vector<std::pair<std::size_t, std::string>> failures;  // record, reason
};
VoidOutcome VoidOutcomeOf(const std::vector<std::string>& recordNumbers, const std::vector<VoidEntry>& answer);

// The amount in yuan in Chinese capital numerals ("壹佰元整", "壹仟零伍元伍角整", "零元整").
std::string CapitalAmount(Currency amount);

// The payment flag of a declaration from the payment-result answer of the cloud channel: the
// balance (to the cent) and the ticket lines' "jsztDm" ("A1" unpaid, "A2" paid, other unclear).
std::int32_t CloudPaymentFlag(Currency balance, const std::vector<std::string>& codes);

}  // namespace qwt::pay
