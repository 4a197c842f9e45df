#pragma once
// What the insurance platform's health and pension families share: the month's credential in a
// request's head, the exchange with the platform and the checks of its answers, the readers of an
// answer's rows, the deduction state's captions, and the steps of the automatic deduction that do
// not depend on the family (the item manager of an income item, the month's records with one per
// payee and item, the payee ids of the downloaded rows).
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedzbx.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

// The credential kinds.
inline constexpr std::int32_t kZbxHealthCredential = 0;
inline constexpr std::int32_t kZbxPensionCredential = 1;

// The message of a failed statement of these managers.
inline constexpr const char* kZbxDatabaseFailure = "执行数据库操作失败，请联系主管税务机关。";
// The most rows one answer of the platform may list; more are refused with a message.
inline constexpr std::size_t kZbxMaxAnswerRows = 200000;
// The most bytes one answer may have.
inline constexpr std::size_t kZbxMaxAnswerBytes = 256u * 1024u * 1024u;

// A category manager of this library (every one hands out the same managers).
ComPtr<IQWT_YKYJ_CategoryManager> ZbxCategoryManager();
// The category manager's credential manager; raises when there is none.
ComPtr<IQWT_YKYJ_ZBXZDDKManager> ZbxCredentialManager();
// The current month's credential of a kind; false with the credential manager's error copied.
bool ZbxLoadCredential(std::int32_t pzlx, ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& info, IErrorInfo* error);
// Marks the credential used by an upload now and stores it; false with its manager's error copied.
bool ZbxMarkCredentialUsed(IQWT_YKYJ_ZBXSFPZInfo* info, IErrorInfo* error);

// Posts a JSON body to the platform (the service-platform network manager) with the credential
// in the request's head; true with the answer's text, false with the network manager's error.
bool ZbxPost(const std::string& code, const std::string& body, const std::string& credential, std::string& answer,
             IErrorInfo* error);

// Posts the download of a month's records ({"skssqq", "skssqz"}: the month's first and last day)
// with the month's credential of a kind; the progress moves to 10 before and 50 after the post.
// False with the error of the credential manager or the network manager.
bool ZbxPostMonthDownload(const std::string& code, std::int32_t pzlx, const std::string& sdyf, IProgressView* view,
                          std::string& answer, IErrorInfo* error);

// The answer's list "data" (an array, or a text holding one). An empty answer, one that is no
// JSON object, one without the list or with more rows than the cap fails with a message (code 1)
// and a log line under the tag.
bool ZbxAnswerRows(const std::string& answer, nlohmann::json& rows, IErrorInfo* error, const std::string& tag);

// A member of an answer's row as text (strings unquoted, numbers as written, absent empty).
std::string ZbxRowText(const nlohmann::json& row, const char* member);
// A member read as an amount, rounded half away from zero to four decimals; 0 when it is no number.
Currency ZbxRowAmount(const nlohmann::json& row, const char* member);

// The first and the last day of a "yyyyMM" month as "yyyy-MM-dd"; raises for a text that is no month.
void ZbxMonthDays(const std::string& sdyf, std::string& first, std::string& last);

// The system's document-type code of the tax authority's rule code, and back; empty for none.
std::string ZbxDocumentTypeOfRule(const std::string& ruleCode);
std::string ZbxRuleOfDocumentType(const std::string& code);
// The document type's name and the country's short name; empty for none.
std::string ZbxDocumentTypeName(const std::string& code);
std::string ZbxCountryShortName(const std::string& code);
// The payee of the register with that document; none when there is none.
ComPtr<INsrItem> ZbxPayeeByDocument(INsrItems* payees, const std::string& zzlx, const std::string& zzhm);

// A downloaded record (health or pension) takes the payee id and the staff number of the register's
// payee with its document; nothing changes when the register has none.
template <class Item>
void ZbxTakePayee(INsrItems* payees, Item* item, const std::string& zzlx, const std::string& zzhm) {
    ComPtr<INsrItem> payee = ZbxPayeeByDocument(payees, zzlx, zzhm);
    if (!payee) return;
    std::string nsrid, gh;
    payee->GetNSRID(nsrid);
    payee->GetGH(gh);
    item->SetNsrID(nsrid);
    item->SetGH(gh);
}

// Deduction state "0" "未抵扣", "1" "已抵扣"; anything else an empty text.
std::string ZbxDKZTCaption(const std::string& code);
std::string ZbxDKZTCode(const std::string& caption);

// ---- the automatic deduction ---------------------------------------------------------------------

// The item manager that keeps the records of an income item the deduction serves (wages "0100",
// labour "0401", "0499", "0402", "0403", "0489", annuity receipts "0110"); none for any other code.
ComPtr<IQWT_YKYJ_TaxItemManager> ZbxItemManagerOf(const std::string& sdxm);
// The code the records of an item carry: the regular-wage code for wages, else the code itself.
std::string ZbxRecordCode(const std::string& sdxm);
// The income-item dictionary's name of a code.
std::string ZbxItemName(const std::string& code);

// Gives the downloaded rows of the current agent that have no payee the id of the agent's own
// payee with the same document. False with code 1 and the database message when it fails.
bool ZbxSyncPayeeIds(const std::string& table, IErrorInfo* error);

// The month's records of the item: the first record of each document and item, in load order.
// A later one is left out; when chosen(document type, number) holds for it, its payee is named
// once in duplicates ("证件类型[..] 证件号码[..] 姓名[..]" lines). dropped counts the records left
// out. False when the item is not served or its records cannot be loaded (the item manager's
// error copied, when it has one).
bool ZbxLoadTaxItems(const std::string& sdxm, const std::function<bool(const std::string&, const std::string&)>& chosen,
                     ComPtr<IQWT_YKYJ_TaxItems>& taxItems, std::string& duplicates, int& dropped, IErrorInfo* error);
// Shows the duplicates in the result window under its heading.
void ZbxShowDuplicates(const std::string& duplicates);

// A record's amount of a property path ("BQQTKC.SYJKBX"); 0 when it is no number.
Currency ZbxRecordAmount(IQWT_YKYJ_TaxItem* record, const char* path);
// The record's check messages, each between CR LF pairs, in order.
std::string ZbxRecordErrors(IQWT_YKYJ_TaxItem* record);
// Whether the record is of that document and item.
bool ZbxRecordMatches(IQWT_YKYJ_TaxItem* record, const std::string& zzlx, const std::string& zzhm,
                      const std::string& code);

// The run's result text: heading, rule, the body and the counts.
std::string ZbxResultText(const std::string& body, int total, int passed);
// One policy's line of the result body.
std::string ZbxResultLine(const std::string& xm, const std::string& zzlx, const std::string& zzhm,
                          const std::string& message);

// The payees with a positive amount in a column of any of the tables of "code=table" pairs, as a
// sub-query for the loading's join; its values (agent and month per table) go to values.
// Empty when there are no pairs.
std::string ZbxDeductedPayeesSql(IStringList* tables, const char* column, std::int64_t agent, const std::string& sdyf,
                                 BoundValues& values);
// "code=table" pairs of the deduction's tables, a new list.
ComPtr<IStringList> ZbxDefaultTables(const char* const* pairs, int count);

}  // namespace qwt::wagetax
