/*
 * Runs the refund of withholding fees from download to workbook. DownLoad fetches the forms, fee
 * rows and bank accounts into data_ and tree_; the setters then narrow bank, account and branch in
 * that order. SetSelectedRows followed by GetJBDResult turns the ticked rows into settlement rows,
 * summary rows, totals and the fee, which ExportExcel writes out. Confirm and Cancel send one
 * request for each downloaded form. Operations report through error_ and return 0 or -1; since
 * error_ also carries the success texts of some of them, the return value is what tells success.
 */
#include "kernel/rtl/json.h"
#include "pay/core/channels/refund.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/info/progress.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "pay/core/channels/cloudcall.h"
#include "pay/core/channels/workbook.h"
#include "pay/core/k7/k7manager.h"

namespace qwt::pay {

namespace {

// Serves both as the text shown and as a state: SetJBDBH compares curJbdbh_ with it to learn
// whether a form is in effect, so the same constant has to be used wherever the number is cleared.
constexpr const char* kNoneInEffect = "— —";
constexpr const char* kUnknownBranch = "银行网点名称未知";
constexpr const char* kNoLastYear = "未查询到上一年的扣缴税款信息";
constexpr const char* kApplicationTemplate = "代扣代缴手续费申请表.xls";
constexpr const char* kSettlementTemplate = "结报单和单户核对清册.xls";

std::string text(const rjson& obj, const char* member) { return JsonText(obj, member); }

bool emptyOrNull(const rjson& obj, const char* member) { return IsEmptyOrNull(text(obj, member)); }

// Milliseconds since 1970 UTC as a local date-time; the minimum date for anything else.
TDateTime fromEpochMillis(const rjson& value) {
    // A missing or null member arrives here as a non-number, so the minimum date stands for "no
    // date" throughout.
    if (!value.is_number()) return MinDateTime;
    // Drops the part below a second: 1700000000123 becomes 1700000000.
    const std::time_t seconds = static_cast<std::time_t>(value.get<double>() / 1000.0);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return MinDateTime;
    // The C calendar counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is
    // January 2024.
    return encodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

// Gives zero when rows is not an array or is empty. The last argument of PayAdd names the column
// being summed.
Currency sumOf(const rjson& rows, const char* member) {
    Currency sum;
    if (rows.is_array())
        for (const auto& row : rows) sum = PayAdd(sum, JsonMoney(row, member), std::string("手续费明细的") + member);
    return sum;
}

// Stays empty when the global base functions are not available.
std::string requestId() {
    std::string id;
    if (auto bf = GetGlobalBaseFuncs()) bf->NewUniqueName(id);
    return id;
}

// The collection year of the summary rows: the year before the company manager's date.
std::string collectionYear() {
    std::string when;
    if (auto company = GetDOZACompanyManager()) company->GetCurDateTime(when);
    // Four characters are needed to cut the year from; a shorter text, or none because there is no
    // company manager, is replaced by the local clock.
    if (when.size() < 4) when = dateTimeToStr(now());
    std::string year = when.substr(0, 4);
    if (auto bf = GetGlobalBaseFuncs()) {
        std::string previous;
        bf->GetPreYear(year, previous);
        // An empty answer leaves the year of the date itself in place, as does the absence of the
        // base functions.
        if (!previous.empty()) year = previous;
    }
    return year;
}

}  // namespace

// ---- the selection's arithmetic ----------------------------------------------------------------

Currency RefundFee(Currency total) {
    // Parsed once and kept for later calls.
    static const Currency rate = *Currency::parse("0.02");
    const Currency fee = total.mul(rate, RoundMode::HalfUp);
    // A negative total gives a fee of zero. Otherwise the fee is rounded half up to cents: 1234.56
    // × 0.02 = 24.6912 becomes 24.69.
    return fee < Currency() ? Currency() : fee.round2(RoundMode::HalfUp);
}

SettlementResult BuildSettlement(const rjson& selected, const std::string& year) {
    SettlementResult r;
    bool noType = false, noNumber = false, noItem = false;
    // Both maps hold positions in the result arrays, so the output keeps the order in which types
    // and items first appear.
    std::map<std::string, std::size_t> typeRow, itemRow;
    std::vector<std::set<std::string>> typeNumbers;
    if (selected.is_array())
        for (const auto& row : selected) {
            // A row lacking one of the three fields is left out of both tables and of the total.
            // Only the first gap is noted: a row with neither type nor number sets noType alone.
            if (emptyOrNull(row, "ypzzlDm")) {
                noType = true;
                continue;
            }
            if (emptyOrNull(row, "hideDzsphm")) {
                noNumber = true;
                continue;
            }
            if (emptyOrNull(row, "zspmmc")) {
                noItem = true;
                continue;
            }
            const std::string type = text(row, "ypzzlDm"), number = text(row, "hideDzsphm");
            const Currency amount = JsonMoney(row, "sjtje");
            auto t = typeRow.find(type);
            if (t == typeRow.end()) {
                // The index is taken before the row is appended, and typeNumbers grows in step
                // with jbdRows, so one index serves both. Appending to one without the other would
                // break the lookup in the else branch.
                typeRow.emplace(type, r.jbdRows.size());
                typeNumbers.push_back({number});
                // Amounts are kept as text with two decimals and counts as numbers; the additions
                // below and the export read them back in that form. The count starts at 1 for the
                // number just stored.
                r.jbdRows.push_back({{"pzzlDm", type},       {"pzzlmc", text(row, "ypzzlmc")},
                                     {"pzzgDm", ""},         {"pzzgmc", ""},
                                     {"pzhm", ""},           {"qcjcsl", 0},
                                     {"bqlqsl", 0},          {"bqtysl", 1},
                                     {"zsxmDm", text(row, "zsxmDm")}, {"zsxmmc", text(row, "zsxmmc")},
                                     {"zspmDm", ""},         {"zspmmc", ""},
                                     {"se", amount.toString(2)}, {"bqzfsl", 0},
                                     {"bqsssl", 0},          {"bqtysjsl", 0},
                                     {"qmjcssl", 0}});
            } else {
                auto& numbers = typeNumbers[t->second];
                // The set ignores a number it already holds, so a voucher spread over several rows
                // adds its amounts each time but counts once.
                numbers.insert(number);
                rjson& jbd = r.jbdRows[t->second];
                jbd["bqtysl"] = numbers.size();
                jbd["se"] = (JsonMoney(jbd, "se") + amount).toString(2);
            }
            r.selectionTotal += amount;
            const std::string item = text(row, "zspmmc");
            auto h = itemRow.find(item);
            if (h == itemRow.end()) {
                itemRow.emplace(item, r.hzRows.size());
                // The summary row is for an item, not for one voucher, so "--" takes the place of
                // the number. The year gets its suffix here: "2023" becomes "2023年".
                r.hzRows.push_back(
                    {{"zspmmc", item}, {"zsNd", year + "年"}, {"dzsphm", "--"}, {"sjtje", amount.toString(2)}});
            } else {
                rjson& hz = r.hzRows[h->second];
                hz["sjtje"] = (JsonMoney(hz, "sjtje") + amount).toString(2);
            }
        }
    // Adds up the distinct numbers of each type less bqzfsl, which this function sets to 0. A
    // number found under two types therefore counts twice.
    for (const auto& jbd : r.jbdRows)
        r.voucherCount += jbd["bqtysl"].get<double>() - jbd["bqzfsl"].get<double>();
    // The fee is worked out from the whole selection at once, so cents are rounded a single time
    // and not for each row.
    r.fee = RefundFee(r.selectionTotal);
    if (noType) r.missingNames = "原票证种类";
    // Puts a comma before a name when the text is not empty. With the type and the item missing
    // the result is "原票证种类，征收品目" and a line break.
    for (auto [marked, name] : {std::pair{noNumber, "电子税票号码"}, std::pair{noItem, "征收品目"}}) {
        if (!marked) continue;
        if (!r.missingNames.empty()) r.missingNames += "，";
        r.missingNames += std::string(name) + "\r\n";
    }
    return r;
}

// Lists each number once, in the order of first appearance. The search is linear, which keeps that
// order without a second container.
std::vector<std::string> SelectedNumbers(const rjson& selected) {
    std::vector<std::string> numbers;
    if (selected.is_array())
        for (const auto& row : selected) {
            const std::string number = text(row, "hideDzsphm");
            if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
        }
    return numbers;
}

// Picks the authority to send with a confirmation. With no more than one distinct authority in the
// selection, the form's own is used. With several, the first row of each competes and the latest
// skssqz wins: A with 2023-03-31 against B with 2023-12-31 gives B.
std::string ConfirmAuthority(const rjson& selected, const std::string& formAuthority) {
    // These point into selected, which must not change while they are in use.
    std::vector<const rjson*> firsts;
    std::set<std::string> seen;
    if (selected.is_array())
        for (const auto& row : selected)
            if (seen.insert(text(row, "skssswjgDm")).second) firsts.push_back(&row);
    if (firsts.size() <= 1) return formAuthority;
    // The periods are compared as text, latest first. The stable sort lets the authority met first
    // in the selection win a tie.
    std::stable_sort(firsts.begin(), firsts.end(), [](const rjson* a, const rjson* b) {
        return compareText(text(*a, "skssqz"), text(*b, "skssqz")) > 0;
    });
    return text(*firsts.front(), "skssswjgDm");
}

// ---- the manager -------------------------------------------------------------------------------

THdTfSxfManager::THdTfSxfManager() : error_(makeCom<TErrorInfo>()) {}

// Ends each entry, the last one included, with a line break; an empty list gives an empty string.
std::string THdTfSxfManager::linesOf(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& entry : list) out += entry + "\r\n";
    return out;
}

// Puts the manager back to its state before a download, so that rows, banks and totals of two
// answers never mix. The rows handed over by SetSelectedRows are not touched.
void THdTfSxfManager::Reset() {
    error_->Reset();
    data_ = nullptr;
    accountsJson_ = nullptr;
    jbdRows_ = nullptr;
    hzRows_ = nullptr;
    fhhd_ = rjson::array();
    jbrqq_ = jbrqz_ = MinDateTime;
    qrbz_ = false;
    sjtje_ = sjtjehj_ = Currency();
    pzsl_ = 0;
    curJbdbh_ = kNoneInEffect;
    yhdm_.clear();
    yhzh_.clear();
    khyhwd_.clear();
    formNumbers_.clear();
    for (auto* list : {&bankCodes_, &bankNames_, &accounts_, &branchCodes_, &branchNames_, &accountNames_})
        list->clear();
    // Set to an empty object because the bank setters look names up in it even when no accounts
    // were loaded.
    tree_ = rjson::object();
}

std::int32_t THdTfSxfManager::GetItemCount(std::int32_t) {
    // No operation fills the list this counts in.
    return 0;
}

// The string argument is not used. The answer passes its checks in order, transport, body, type,
// pending state and data, and only then is analysed.
std::int32_t THdTfSxfManager::DownLoad(const std::string&, IProgressView* progress) {
    TraceScope trace("THdTfSxfManager.DownLoad");
    Reset();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    ProgressCloser close(view.get());
    try {
        view->Start("正在查询退付手续费信息，请稍候...", 100, "进度");
        const rjson request{{"nsrlxDm", "1"}, {"nsrdah", PayAgentDjxh()}, {"nd", ""}};
        view->SetPosition(20);
        view->ProcessMessages();
        const CloudAnswer answer = PostCloud("NM011", request.dump());
        // The call itself failed, so its own error is passed on and the body is not looked at.
        if (answer.result != 0) {
            answer.copyErrorTo(error_.get());
            return -1;
        }
        view->SetPosition(80);
        view->ProcessMessages();
        const rjson body = ParseAnswer(answer.body);
        if (body.is_null()) {
            error_->SetError(1, "网络异常，未收到反馈信息，请稍后重试。");
            return -1;
        }
        if (text(body, "type") != "SUCCESS") {
            error_->SetError(1, text(body, "errorMessage"));
            return -1;
        }
        // An answer can be of type SUCCESS and still carry this code, meaning that the request is
        // being worked on. It has no data to show yet, so the caller gets -1 and can ask again.
        if (text(body, "errorCode") == "10042") {
            error_->SetError(1, "您的请求已接收成功，正在处理中，请稍候获取反馈。");
            return -1;
        }
        // The body is const, and reading a missing key from a const object with [] is not allowed,
        // hence the check first.
        data_ = body.contains("data") ? body["data"] : rjson(nullptr);
        // Data that is absent, null, blank or not an object is reported alike as no information
        // for last year.
        if (IsEmptyOrNull(text(body, "data")) || !data_.is_object()) {
            data_ = nullptr;
            error_->SetError(1, kNoLastYear);
            return -1;
        }
        return analyse();
    } catch (const std::exception& e) {
        // A refused answer leaves nothing of itself to show or to select.
        data_ = nullptr;
        fhhd_ = rjson::array();
        error_->SetError(1, std::string("查询出错：") + e.what());
        LogError(std::string("[THdTfSxfManager.DownLoad]") + e.what());
        return -1;
    }
}

// The forms go first because they set qrbz_, which decides whether analyseBanks reads the accounts
// at all.
int THdTfSxfManager::analyse() {
    if (data_.is_null()) return -1;
    if (analyseForms() == -1) return -1;
    return analyseBanks() == -1 ? -1 : 0;
}

// The first form supplies the rows, state, dates and number in effect. Later forms add only their
// number to the list and may raise qrbz_.
int THdTfSxfManager::analyseForms() {
    fhhd_ = rjson::array();
    curJbdbh_ = kNoneInEffect;
    sjtjehj_ = Currency();
    sqztdm_.clear();
    jbrqq_ = jbrqz_ = MinDateTime;
    qrbz_ = false;
    const auto forms = data_.find("jbdbhList");
    if (forms == data_.end() || !forms->is_array()) {
        error_->SetError(1, kNoLastYear);
        return -1;
    }
    bool first = true;
    for (const auto& form : *forms) {
        // Once one form has "Y" the flag stays set for the whole answer.
        if (!qrbz_) qrbz_ = text(form, "qrbz") == "Y";
        if (first) {
            if (form.contains("fhhdDTOList") && form["fhhdDTOList"].is_array()) {
                // Every amount is read before any row is kept: one present but unreadable refuses
                // the answer, where a zero in its place would drop the row from the refund.
                for (const auto& row : form["fhhdDTOList"]) (void)JsonMoney(row, "sjtje");
                fhhd_ = form["fhhdDTOList"];
            }
            sqztdm_ = text(form, "sqztDm");
            jbrqq_ = fromEpochMillis(form.value("jbrqq", rjson()));
            jbrqz_ = fromEpochMillis(form.value("jbrqz", rjson()));
            // A form without a number leaves the "none" mark in place.
            if (!emptyOrNull(form, "bh")) curJbdbh_ = text(form, "bh");
            first = false;
        }
        if (!emptyOrNull(form, "bh")) formNumbers_.push_back(text(form, "bh"));
    }
    // Done after the loop, since a later form may be the one that raises the flag. Without it the
    // total stays zero until GetJBDResult computes one from the selection.
    if (qrbz_) sjtjehj_ = sumOf(fhhd_, "sjtje");
    return 0;
}

// Builds tree_ in four levels: bank code, account number, "branch code=branch name" and, as the
// value, an array of account names. SetYHDM, SetYHZH and SetKHYHWD walk down these levels.
int THdTfSxfManager::analyseBanks() {
    accountsJson_ = rjson::array();
    // With the flag set the account list is not needed, so its absence is no error.
    if (qrbz_) return 0;
    const auto banks = data_.find("qyYhzhxxList");
    if (banks == data_.end() || !banks->is_array()) {
        curJbdbh_ = kNoneInEffect;
        sqztdm_.clear();
        error_->SetError(1, "银行信息数据为空！");
        return -1;
    }
    for (const auto& account : *banks) {
        accountsJson_.push_back(account);
        const std::string code = text(account, "yhhbDm");
        std::string branchName = text(account, "yhyywdMc");
        if (IsEmptyOrNull(branchName)) branchName = kUnknownBranch;
        // Joins code and name into one key, as in "0123=North". SetYHZH splits it at the first "="
        // and SetKHYHWD joins it again, so a branch code must not contain that sign.
        const std::string branch = text(account, "yhyywdDm") + "=" + branchName;
        // Lists a bank once however many accounts it has; its name comes from the first of them.
        if (!tree_.contains(code)) {
            bankCodes_.push_back(code);
            bankNames_.push_back(text(account, "yhMc"));
            tree_[code] = rjson::object();
        }
        // Reading with [] creates the missing levels. A new entry is null at first and is made an
        // array before names are added.
        rjson& names = tree_[code][text(account, "yhzh")][branch];
        if (!names.is_array()) names = rjson::array();
        const std::string name = text(account, "yhzhmc");
        // Repeated entries for the same account and branch add no second copy of the name.
        if (std::find(names.begin(), names.end(), rjson(name)) == names.end()) names.push_back(name);
    }
    return 0;
}

// Switches to another downloaded form without a new request. While no form is in effect or no data
// is loaded, the number is only stored.
void THdTfSxfManager::SetJBDBH(const std::string& value) {
    jbdbh_ = value;
    if (curJbdbh_ == kNoneInEffect || !data_.is_object()) return;
    fhhd_ = rjson::array();
    curJbdbh_ = kNoneInEffect;
    sjtjehj_ = Currency();
    sqztdm_.clear();
    jbrqq_ = jbrqz_ = MinDateTime;
    const auto forms = data_.find("jbdbhList");
    if (forms != data_.end() && forms->is_array())
        for (const auto& form : *forms) {
            sqztdm_ = text(form, "sqztDm");
            jbrqq_ = fromEpochMillis(form.value("jbrqq", rjson()));
            jbrqz_ = fromEpochMillis(form.value("jbrqz", rjson()));
            // A form without a number matches whatever was asked for. Its rows are taken, but the
            // number in effect stays at the "none" mark.
            const bool unnamed = emptyOrNull(form, "bh");
            if (unnamed || text(form, "bh") == jbdbh_) {
                if (form.contains("fhhdDTOList") && form["fhhdDTOList"].is_array()) fhhd_ = form["fhhdDTOList"];
                if (!unnamed) curJbdbh_ = jbdbh_;
                break;
            }
        }
    // The total has to follow the rows just chosen; as in analyseForms, it is taken from them only
    // when the flag is set.
    if (qrbz_) sjtjehj_ = sumOf(fhhd_, "sjtje");
}

// Choosing a bank empties the choices that depend on it, then lists its accounts. An unknown code
// leaves the lists empty.
void THdTfSxfManager::SetYHDM(const std::string& value) {
    yhdm_ = value;
    for (auto* list : {&accounts_, &branchCodes_, &branchNames_, &accountNames_}) list->clear();
    yhzh_.clear();
    khyhwd_.clear();
    yhzhmc_.clear();
    // The check also keeps [] from adding an unknown bank to the tree.
    if (tree_.contains(yhdm_))
        for (const auto& [account, branches] : tree_[yhdm_].items()) accounts_.push_back(account);
}

void THdTfSxfManager::SetYHZH(const std::string& value) {
    yhzh_ = value;
    for (auto* list : {&branchCodes_, &branchNames_, &accountNames_}) list->clear();
    khyhwd_.clear();
    yhzhmc_.clear();
    // Only an account listed by SetYHDM goes further. This keeps [] below from creating entries,
    // and means the bank has to be set first.
    if (std::find(accounts_.begin(), accounts_.end(), yhzh_) == accounts_.end()) return;
    for (const auto& [branch, names] : tree_[yhdm_][yhzh_].items()) {
        // Undoes the join made in analyseBanks. branchCodes_ and branchNames_ are filled together,
        // so an index is good for both.
        const auto eq = branch.find('=');
        branchCodes_.push_back(branch.substr(0, eq));
        branchNames_.push_back(eq == std::string::npos ? std::string() : branch.substr(eq + 1));
    }
}

// Expects SetYHZH to have filled the branches; with none listed the names stay empty.
void THdTfSxfManager::SetKHYHWD(const std::string& value) {
    khyhwd_ = value;
    accountNames_.clear();
    const auto at = std::find(branchCodes_.begin(), branchCodes_.end(), khyhwd_);
    if (at == branchCodes_.end()) return;
    // Rebuilds the exact key of the tree from the code and the name at the same index.
    const std::string key = khyhwd_ + "=" + branchNames_[static_cast<std::size_t>(at - branchCodes_.begin())];
    const rjson& names = tree_[yhdm_][yhzh_][key];
    for (const auto& name : names) accountNames_.push_back(name.get<std::string>());
}

// Blank input and text that cannot be parsed both end as null, so the other methods have one state
// to test for "nothing selected".
void THdTfSxfManager::SetSelectedRows(const std::string& rows) {
    selected_ = rows.empty() ? rjson(nullptr) : ParseBoundedJson<rjson>(rows);
    if (selected_.is_discarded()) selected_ = nullptr;
}

// Needs SetSelectedRows first. An empty array is not null and passes the test, giving empty tables
// and zero totals; Confirm refuses such a selection.
std::int32_t THdTfSxfManager::GetJBDResult(IProgressView* progress) {
    TraceScope trace("THdTfSxfManager.GetJBDResult");
    error_->Reset();
    if (selected_.is_null()) {
        error_->SetError(1, "选择的单户清册信息为空！");
        return -1;
    }
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    try {
        view->Start("正在生成结报单数据..", static_cast<std::int32_t>(selected_.size()), "进度");
        // Built in a local first, so an exception during the calculation leaves the earlier
        // results as they were.
        SettlementResult r = BuildSettlement(selected_, collectionYear());
        view->SetPosition(static_cast<std::int32_t>(selected_.size()));
        view->ProcessMessages();
        view->Finish();
        jbdRows_ = std::move(r.jbdRows);
        hzRows_ = std::move(r.hzRows);
        // Both totals take the selection's sum: the settlement sheet prints sjtje_ and the
        // application prints sjtjehj_.
        sjtje_ = sjtjehj_ = r.selectionTotal;
        pzsl_ = r.voucherCount;
        fee_ = r.fee;
        // The results are already stored here. Rows with gaps were left out of them, so -1 tells
        // the caller that the tables do not cover the whole selection.
        if (!r.missingNames.empty()) {
            error_->SetError(1, Format("您勾选的数据中存在%s为空的信息，请重新选择或者您也可以去办税服务厅处理！",
                                       r.missingNames));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        view->Finish();
        error_->SetError(1, "生成结报单数据出错！");
        LogError(std::string("[NewJBDData]") + e.what());
        return -1;
    }
}

// Returns an empty string on success and otherwise the message to show. Exceptions are turned into
// a message too, so runForms can go on with the next form.
std::string THdTfSxfManager::confirmForm(const rjson& form) {
    try {
        if (text(form, "skssswjgDm").empty()) return "提交失败，税款所属税务机关代码不能为空";
        // The year sent comes from the end date of the form in effect, not from the form passed
        // in: an end of 2023-12-31 gives "2023".
        const DateParts end = decodeDateTime(jbrqz_);
        rjson numbers = rjson::array();
        for (const auto& n : SelectedNumbers(selected_)) numbers.push_back(n);
        const rjson request{{"nsrlxDm", "1"},
                            {"nsrdah", PayAgentDjxh()},
                            {"nd", Format("%.4d", end.year)},
                            {"bh", text(form, "bh")},
                            {"skssswjgDm", ConfirmAuthority(selected_, text(form, "skssswjgDm"))},
                            {"sxftsxh", text(form, "sxftsxh")},
                            {"requestId", requestId()},
                            {"yhhbDm", yhdm_},
                            {"yhyywdDm", khyhwd_},
                            {"yhzh", yhzh_},
                            {"dzsphms", numbers}};
        const CloudAnswer answer = PostCloud("NM012", request.dump());
        // Parsed before the result is tested, because the error code of a refused request is read
        // from the body.
        const rjson body = ParseAnswer(answer.body);
        if (answer.result != 0) {
            const std::string code = text(body, "errorCode");
            if (code == "LC_SXFTS_HAVE_QR")
                return "提交失败，纳税人的结报单已确认，无需再次获取，未终审通过前若要再次确认的您可撤销已确认的结报单。";
            if (code == "LC_SXFTS_QRCG_QDGZL_ERROR")
                return "提交失败，代扣代缴手续费已发起确认，但是启动工作流失败，请联系主管税务机关处理。";
            return "提交失败，" + answer.errorMessage;
        }
        // A call that succeeded but brought no body still counts as a failure, since nothing shows
        // that the form was accepted.
        if (body.is_null()) return "提交失败，网络异常，未收到反馈信息，请稍后重试。";
        if (text(body, "type") != "SUCCESS") return "提交失败，" + text(body, "errorMessage");
        return {};
    } catch (const std::exception& e) {
        LogError(std::string("[THdTfSxfManager.DoConfirm]") + e.what());
        return std::string("提交失败，") + e.what();
    }
}

// Follows the same convention as confirmForm: empty means done. It sends the form's own authority
// and neither bank details nor voucher numbers, so it does not depend on the selection.
std::string THdTfSxfManager::cancelForm(const rjson& form) {
    try {
        if (text(form, "bh").empty() || text(form, "skssswjgDm").empty() || text(form, "sxftsxh").empty())
            return "撤销失败，手续费退税序号或者结报单编号或者税款所属税务机关代码不能为空";
        const rjson request{{"nsrlxDm", "1"},
                            {"nsrdah", PayAgentDjxh()},
                            {"bh", text(form, "bh")},
                            {"skssswjgDm", text(form, "skssswjgDm")},
                            {"sxftsxh", text(form, "sxftsxh")},
                            {"requestId", requestId()}};
        const CloudAnswer answer = PostCloud("NM013", request.dump());
        const rjson body = ParseAnswer(answer.body);
        if (answer.result != 0) {
            // Codes with a fixed message. One not listed here falls through to the error text of
            // the call, so a new code needs only a new entry.
            static const std::pair<const char*, const char*> messages[] = {
                {"LC_SXFTS_DATA_NOTEXITS", "撤销失败，手续费退税数据不存在。"},
                {"LC_SXFTS_DATA_YXBZISN", "撤销失败，手续费退税数据已经无效。"},
                {"LC_SXFTS_DATA_YTF", "撤销失败，手续费退税已经退付不能进行操作。"},
                {"LC_SXFTS_DATA_YCXQR", "撤销失败，手续费退税已经撤销确认，不能重复操作。"},
                {"LC_SXFTS_DATA_YBTSK_QT_CHANGE", "撤销失败，手续费对应的应补退税款发生变化。"},
                {"LC_SXFTS_DATA_YTDSSQ", "撤销失败，纳税人退抵税申请已终审完成，不允许撤销确认信息。"},
            };
            const std::string code = text(body, "errorCode");
            for (const auto& [known, message] : messages)
                if (code == known) return message;
            return "撤销失败，" + answer.errorMessage;
        }
        if (body.is_null()) return "撤销失败，网络异常，未收到反馈信息，请稍后重试。";
        if (text(body, "type") != "SUCCESS") return "撤销失败，" + text(body, "errorMessage");
        return {};
    } catch (const std::exception& e) {
        LogError(std::string("[THdTfSxfManager.DoCancel]") + e.what());
        return std::string("撤销失败，") + e.what();
    }
}

// Does the common work of Confirm and Cancel. Each form is tried even after another has failed;
// the messages are collected one to a line, and a single failure makes the result -1.
std::int32_t THdTfSxfManager::runForms(bool confirm, IProgressView* progress) {
    const char* tag = confirm ? "[THdTfSxfManager.Confirm]" : "[THdTfSxfManager.Cancel]";
    error_->Reset();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    try {
        // The exception goes to the handler below, which puts the prefix for confirming or
        // cancelling before the text.
        if (!data_.is_object() || !data_.contains("jbdbhList") || !data_["jbdbhList"].is_array())
            throw std::runtime_error("没有下载退付手续费信息。");
        // Confirming nothing would ask the servers to refund no voucher at all.
        if (confirm && (!selected_.is_array() || selected_.empty())) {
            error_->SetError(1, "请先勾选需要确认的单户核对清册信息。");
            return -1;
        }
        const rjson& forms = data_["jbdbhList"];
        // Positions run from 0 to size - 1, so three forms give a maximum of 2.
        view->Start(confirm ? "确认退付手续费信息处理中，请稍候..." : "撤销退付手续费信息处理中，请稍候...",
                    static_cast<std::int32_t>(forms.size()) - 1, "进度");
        std::string failures;
        bool allDone = true;
        for (std::size_t i = 0; i < forms.size(); ++i) {
            view->SetPosition(static_cast<std::int32_t>(i));
            view->ProcessMessages();
            const std::string failure = confirm ? confirmForm(forms[i]) : cancelForm(forms[i]);
            if (failure.empty()) continue;
            allDone = false;
            if (!failures.empty()) failures += "\r\n";
            failures += failure;
        }
        view->Finish();
        if (failures.empty())
            failures = confirm ? "提交成功，终审通过的将进入手续费退费流程，请后续关注手续费是否到账。"
                               : "撤销成功，如需退付，请在期限内重新申请。";
        // Set in both cases: error_ carries the success text as well, and the return value tells
        // the two apart.
        error_->SetError(1, failures);
        return allDone ? 0 : -1;
    } catch (const std::exception& e) {
        view->Finish();
        error_->SetError(1, std::string(confirm ? "确认出错：" : "撤销出错：") + e.what());
        LogError(tag + std::string(e.what()));
        return -1;
    }
}

std::int32_t THdTfSxfManager::Confirm(const std::string&, IProgressView* progress) {
    TraceScope trace("THdTfSxfManager.Confirm");
    return runForms(true, progress);
}

std::int32_t THdTfSxfManager::Cancel(const std::string&, IProgressView* progress) {
    TraceScope trace("THdTfSxfManager.Cancel");
    return runForms(false, progress);
}

// ---- the workbooks -----------------------------------------------------------------------------

std::int32_t THdTfSxfManager::ExportExcel(IExportInfo* info, IProgressView*) {
    TraceScope trace("THdTfSxfManager.ExportExcel");
    error_->Reset();
    if (!info) {
        error_->SetError(1, "导出信息不正确！");
        return -1;
    }
    std::string fileName;
    info->GetFileName(fileName);
    if (fileName.empty()) {
        error_->SetError(1, "选择保存目录！");
        return -1;
    }
    return info->GetExportMode() != 0 ? exportApplication(fileName) : exportSettlement(fileName);
}

std::int32_t THdTfSxfManager::exportApplication(const std::string& fileName) {
    try {
        const int n = hzRows_.is_array() ? static_cast<int>(hzRows_.size()) : 0;
        // The rows come from GetJBDResult, so that has to run first. With qrbz_ set the
        // application is not written.
        if (n == 0 || qrbz_) {
            error_->SetError(1, "没有需要导出的数据！");
            return -1;
        }
        TemplateWorkbook book(kApplicationTemplate);
        ComPtr<IExcelSheet> sheet = book.sheet(0);
        SheetWriter w(sheet);
        std::string name, number;
        PayAgent()->GetKJYWRMC(name);
        PayAgent()->GetKJYWRBM(number);
        // The first argument is the column and the second the row, here and in the calls below.
        w.text(2, 2, name);
        w.text(5, 2, number);
        // The template has nine detail rows. With 12 items, 3 rows are inserted at row 5, which
        // pushes what lies below down by 3.
        const int inserted = n > 9 ? n - 9 : 0;
        if (inserted) sheet->InsertRows(5, inserted);
        for (int i = 0; i < n; ++i) {
            const rjson& row = hzRows_[static_cast<std::size_t>(i)];
            const int r = i + 5;
            // The inserted rows take the first places, so with 3 of them rows 5, 6 and 7 get
            // columns 2 and 3 merged.
            if (inserted && i < inserted) sheet->MergeCells(2, r, 3, r);
            w.text(1, r, text(row, "zspmmc"));
            w.text(2, r, text(row, "zsNd"));
            w.text(4, r, text(row, "dzsphm"));
            w.text(5, r, JsonMoney(row, "sjtje").toString(2));
        }
        // The totals move with the number of items, so ApplicationTotalsRow has to agree with the
        // insertion above. The fee goes one row below the total.
        const int t = ApplicationTotalsRow(n);
        w.text(5, t, sjtjehj_.toString(2));
        w.text(2, t + 1, fee_.toString(2));
        const bool saved = book.save(fileName);
        error_->SetError(1, saved ? "导出成功！" : "导出失败！");
        return saved ? 0 : -1;
    } catch (const std::exception& e) {
        LogError(std::string("[THdTfSxfManager.DoExportDKDJSXFSQB]") + e.what());
        error_->SetError(1, e.what());
        return -1;
    }
}

// Fills two sheets of one workbook: the settlement rows built by GetJBDResult, and the selected
// rows behind them.
std::int32_t THdTfSxfManager::exportSettlement(const std::string& fileName) {
    try {
        const int n = jbdRows_.is_array() ? static_cast<int>(jbdRows_.size()) : 0;
        if (n == 0) {
            error_->SetError(1, "没有需要导出的数据！");
            return -1;
        }
        TemplateWorkbook book(kSettlementTemplate);
        ComPtr<IExcelSheet> form = book.sheet("结报单");
        SheetWriter w(form);
        auto day = [](TDateTime d) { return formatDateTime("yyyy年mm月dd日", d); };
        w.text(1, 3, day(jbrqq_) + "  至  " + day(jbrqz_));
        // Shows the "none" mark when no form is in effect.
        w.text(10, 1, curJbdbh_);
        w.text(10, 2, Format(" %.0f 份（枚）", pzsl_));
        w.text(10, 3, Format(" %.2f元", sjtje_.toDouble()));
        std::string name, number;
        PayAgent()->GetKJYWRMC(name);
        PayAgent()->GetKJYWRBM(number);
        w.text(1, 4, name);
        w.text(7, 4, number);
        // Here too nine rows are in place, starting at row 7: 11 types insert 2 more.
        if (n > 9) form->InsertRows(7, n - 9);
        // The position in this array is also the sheet column. Moving a name means adjusting the
        // indexes in counted and the test for column 8, the amount.
        static const char* const columns[] = {"pzzlmc", "pzzgmc", "pzhm",   "qcjcsl", "bqlqsl", "bqtysl", "zsxmmc",
                                              "zspmmc", "se",     "bqzfsl", "bqsssl", "bqtysjsl", "qmjcssl"};
        static const int counted[] = {3, 4, 5, 9, 10, 11, 12};
        std::map<int, long long> sums;
        for (int i = 0; i < n; ++i) {
            const rjson& row = jbdRows_[static_cast<std::size_t>(i)];
            const int r = i + 7;
            for (int c = 0; c < 13; ++c) {
                const bool isCount = std::find(std::begin(counted), std::end(counted), c) != std::end(counted);
                if (c == 8) {
                    w.text(c, r, JsonMoney(row, "se").toString(2));
                } else if (isCount) {
                    // Counts are written as whole numbers and summed for the totals row.
                    const long long count = static_cast<long long>(JsonMoney(row, columns[c]).toDouble());
                    w.text(c, r, std::to_string(count));
                    sums[c] += count;
                } else {
                    const std::string value = text(row, columns[c]);
                    // A member holding the word "null" is shown as a blank cell.
                    w.text(c, r, sameText(value, "null") ? std::string() : value);
                }
            }
        }
        const int t = SettlementTotalsRow(n);
        // Only the counted columns are summed here; the amount below comes from the stored
        // selection total.
        for (int c : counted) w.text(c, t, std::to_string(sums[c]));
        w.text(8, t, sjtje_.toString(2));

        SheetWriter list(book.sheet("单户核对清册"));
        // Lists the rows as they were selected, including those BuildSettlement left out for a
        // gap.
        const rjson rows = selected_.is_array() ? selected_ : rjson::array();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const rjson& row = rows[i];
            // Rows start at 2, while the serial number in column 0 starts at 1.
            const int r = static_cast<int>(i) + 2;
            auto plain = [&](const char* member) {
                const std::string value = text(row, member);
                return sameText(value, "null") ? std::string() : value;
            };
            list.text(0, r, std::to_string(i + 1));
            list.text(1, r, number);
            list.text(2, r, name);
            list.text(3, r, plain("zsxmmc"));
            list.text(4, r, plain("zspmmc"));
            list.text(5, r, plain("dzsphm"));
            list.text(6, r, JsonMoney(row, "sjtje").toString(2));
            const TDateTime entered = fromEpochMillis(row.value("rtkrq", rjson()));
            // The minimum date means the row carried no usable time, so the cell stays blank.
            list.text(7, r, entered == MinDateTime ? std::string() : formatDateTime("yyyy-mm-dd", entered));
            list.text(9, r, plain("skssswjgmc"));
            list.text(10, r, plain("zgswskfjmc"));
            const rjson tf = row.value("tf", rjson());
            // The member may come as a boolean or as the text "true"; both give "是", and anything
            // else, a missing member included, gives "否".
            list.text(12, r, (tf.is_boolean() && tf.get<bool>()) || sameText(plain("tf"), "true") ? "是" : "否");
        }
        const bool saved = book.save(fileName);
        error_->SetError(1, saved ? "导出成功！" : "导出失败！");
        return saved ? 0 : -1;
    } catch (const std::exception& e) {
        LogError(std::string("[THdTfSxfManager.DoExportJBD]") + e.what());
        error_->SetError(1, e.what());
        return -1;
    }
}

}  // namespace qwt::pay
