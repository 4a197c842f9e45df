/*
 * Carries declarations from the servers' list through payment to a known result, keeping a local
 * copy of each one's state in step. Operations run their bodies through RunRefusable with a shared
 * error object, and a step that cannot go on throws Refused. LoadDeclareItems builds the items;
 * arrears and agreement accounts are then fetched onto them, CanPayTax checks them, a channel's
 * method opens or pays an order, and applyResults takes in the outcome. Items hold live values
 * beside a StoredState, which goes to WriteStates when an operation changes it. The manager keeps
 * payment records and certificates between calls, so exporting needs an earlier record load and
 * saving certificates an earlier request.
 */
#include "platform/hostsvc/scjypay/register.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/net/cloudpost.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/scjypay/scjystore.h"

namespace qwt {

namespace scjypay {

using pjson = nlohmann::ordered_json;

// Caps on what the servers may hand over; past them the whole answer is refused.
constexpr std::size_t kMaxAnswerBytes = 32u << 20;
// Compared by rowsOf with the length of the answer's top-level array; exactly 100000 rows still
// pass.
constexpr std::size_t kMaxRows = 100000;
// Counted in bytes after trimming; a common Chinese character takes three in UTF-8, so this is
// about 133 of them.
constexpr std::size_t kMaxTextBytes = 400;          // a name, number, period or account text
constexpr std::size_t kMaxContentBytes = 4096;      // UnionPay's page content
// Held against the Base64 text, not the decoded picture: 1 MiB of Base64 carries about 768 KiB of
// PNG.
constexpr std::size_t kMaxPictureBytes = 1u << 20;  // one QR picture
// Held against the decoded bytes. The Base64 text is first let through up to twice this, 16 MiB,
// which leaves room for Base64 being a third longer than its content.
constexpr std::size_t kMaxCertificateBytes = 8u << 20;

using Refused = CloudRefusal;

// Reads a member whatever its JSON type, so an amount may come as the string "12.5" or as the
// number 12.5, which dump() turns into the same text. A missing member, a null or a row that is
// not an object gives empty text, and callers decide whether empty is allowed.
std::string memberText(const pjson& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// A server text as the service keeps it: valid UTF-8 without control characters, trimmed, within
// the cap; anything else is refused so that no odd text reaches a file name, the database or a view.
std::string serverText(const pjson& obj, const char* member, std::size_t cap = kMaxTextBytes) {
    // Trimming comes before the checks, so the cap and the control-character test judge just the
    // text that will be kept.
    const std::string text = trim(memberText(obj, member));
    bool control = false;
    // The bytes must be read as unsigned: those of multi-byte UTF-8 characters are 0x80 and above,
    // and as signed chars they would be negative and count as below 0x20.
    for (unsigned char c : text) control = control || c < 0x20 || c == 0x7f;
    if (text.size() > cap || control || !isValidUtf8(text))
        throw Refused(std::string("税务局端返回的数据项【") + member + "】不正确。");
    return text;
}

// An absent amount gives a default Currency, while text that cannot be parsed throws and so ends
// the operation that is reading the rows.
Currency serverMoney(const pjson& obj, const char* member) {
    const std::string text = serverText(obj, member);
    if (text.empty()) return Currency();
    auto value = Currency::parse(text);
    if (!value) throw Refused(std::string("税务局端返回的金额【") + member + "】不正确。");
    return *value;
}

// For small codes: a value that is missing, not a number or outside -1 to 99 becomes the caller's
// fallback, so "150" with fallback 6 gives 6. The lower limit admits -1, which arrears use as a
// status. Text that serverText refuses still throws.
std::int32_t serverInt(const pjson& obj, const char* member, std::int32_t fallback) {
    long long v = 0;
    return tryParseInt(serverText(obj, member), v) && v >= -1 && v <= 99 ? static_cast<std::int32_t>(v) : fallback;
}

// The one form in which amounts go to the servers, onto vouchers and into the export: rounded half
// up, then written with two decimals, so 12.345 becomes "12.35".
std::string moneyText(Currency value) { return value.round2(RoundMode::HalfUp).toString(2); }

// The empty text for an unlisted code is also a test: applyResults treats a state without text as
// 6. A new state therefore has to be added here before an answer carrying it is accepted as such.
std::string stateText(std::int32_t state) {
    switch (state) {
        case 0: return "待缴款";
        case 1: return "缴款成功";
        case 2: return "缴款失败";
        case 5: return "缴款待反馈";
        case 6: return "缴款状态不明";
        default: return {};
    }
}

// "yyyyMM" of a month or day text ("202403", "2024-03", "2024-03-31", "2024.3"); empty otherwise.
std::string monthOf(const std::string& text) {
    // Traced for "2024.3": the separator is at index 4, the month part "3" is padded to "03", and
    // "2024" + "03" gives "202403".
    std::string digits;
    std::string t = trim(text);
    const auto sep = t.find_first_of("-./");
    if (sep == 4) {
        // For "2024-" the search finds nothing and substr(5) starts exactly at the end, which
        // gives an empty month rather than an exception; the length test at the end then rejects
        // "2024".
        const auto next = t.find_first_of("-./", 5);
        std::string m = t.substr(5, next == std::string::npos ? std::string::npos : next - 5);
        if (m.size() == 1) m = "0" + m;
        digits = t.substr(0, 4) + m;
    } else {
        // Here "20240331" is cut to "202403". A separator in another place, as in "24-03", leaves
        // five characters, which fail the length test below.
        digits = t.substr(0, 6);
    }
    long long v = 0;
    // The last two digits are the month, so "202413" yields 13 and an empty result. The fixed
    // width of six lets LoadPaymentRecords compare two months as plain strings.
    return digits.size() == 6 && tryParseInt(digits, v) && v % 100 >= 1 && v % 100 <= 12 ? digits : std::string();
}

// --- The objects -----------------------------------------------------------------------------

class TArrears : public ComObject<ISCJYArrears> {
public:
    std::int32_t GetStatus() override { return status; }
    Currency GetYBTYE() override { return ybtse; }
    Currency GetZNJ() override { return znj; }
    void GetJKQX(std::string& out) override { out = jkqx; }
    // Comes from the server's zt. DownLoadDeclareItems uses -1 when no row came for the
    // declaration or the code was unusable, and CanPayTax refuses an item with it.
    std::int32_t status = 0;
    // TItem::owed() adds these two to get the amount that is sent for payment.
    Currency ybtse, znj;
    std::string jkqx;
};

// Holds its own copy of the account, so an object already handed out keeps its values when
// DownLoadSFXY clears and refills the item's list.
class TAccount : public ComObject<ISCJYAccount> {
public:
    explicit TAccount(StoredAccount a) : a_(std::move(a)) {}
    void GetDJUUID(std::string& out) override { out = a_.sfxydjuuid; }
    void GetText1(std::string& out) override { out = a_.yhmc; }
    void GetText2(std::string& out) override { out = a_.jkzh; }

private:
    StoredAccount a_;
};

// Shared list behind the interfaces. An index out of range gives a null element instead of an
// error. The elements are shared, not copied, so a change to an item in one list shows in other
// lists holding it; the service also fills v directly.
template <class Intf, class Elem>
class TList : public ComObject<Intf> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(v.size()); }
    void GetItem(std::int32_t i, ComPtr<Elem>& out) override {
        out = i >= 0 && i < GetCount() ? v[static_cast<std::size_t>(i)] : nullptr;
    }
    std::vector<ComPtr<Elem>> v;
};

class TAccounts : public TList<ISCJYAccounts, ISCJYAccount> {
public:
    // An empty id matches nothing, so an item without a chosen account gives null. The loop runs
    // to the end, which means that of several accounts with the same id the last is returned.
    void FindByDJUUID(const std::string& id, ComPtr<ISCJYAccount>& out) override {
        out = nullptr;
        for (const auto& a : v) {
            std::string k;
            a->GetDJUUID(k);
            if (!id.empty() && k == id) out = a;
        }
    }
};

// Carries two views of one declaration: jkzt and channel are the live values that callers see and
// set, stored is what gets written. The manager's store() copies jkzt across, but not channel, so
// each method that opens an order sets both channel fields itself.
class TItem : public ComObject<ISCJYTaxPayItem> {
public:
    void GetXM(std::string& o) override { o = xm; }
    void GetNSRID(std::string& o) override { o = nsrid; }
    std::int32_t GetBBLB() override { return bblb; }
    std::int32_t GetSBLX() override { return sblx; }
    std::int32_t GetJKZT() override { return jkzt; }
    void SetJKZT(std::int32_t v) override { jkzt = v; }
    void GetSKSSQQ(std::string& o) override { o = skssqq; }
    void GetSKSSQZ(std::string& o) override { o = skssqz; }
    std::int32_t GetChannel() override { return channel; }
    // Changes the live choice alone. tiedChannel works from the stored state, and that difference
    // lets CanPayTax notice a choice that conflicts with an open order.
    void SetChannel(std::int32_t v) override { channel = v; }
    void GetArrears(ComPtr<ISCJYArrears>& o) override { o = arrears; }
    void GetAccounts(ComPtr<ISCJYAccounts>& o) override { o = accounts; }
    void GetSFXYDJUUID(std::string& o) override { o = stored.sfxydjuuid; }
    // Changes the stored state in memory; the choice is handed to WriteStates the next time this
    // item is stored.
    void SetSFXYDJUUID(const std::string& v) override { stored.sfxydjuuid = v; }
    void GetVoucherNumber(std::string& o) override { o = stored.jkpzh; }
    std::int32_t GetLockFlag() override { return stored.lock; }
    void GetQRNumber(std::string& o) override { o = stored.ewmbh; }
    void GetQRPicture(std::string& o) override { o = qrPicture; }
    void GetSXSJ(std::string& o) override { o = stored.sxsj; }

    // qrPicture is the Base64 text from the servers and lies outside StoredState, so an item built
    // by a new load has no picture until CreateQRCode runs for it.
    std::string sbxh, xm, nsrid, zzlx, zzhm, skssqq, skssqz, qrPicture;
    std::int32_t bblb = 0, sblx = 0, jkzt = 0, channel = 0;
    StoredState stored;  // what is kept of it; its jkzt and channel are the last stored
    // Null until DownLoadDeclareItems has run for this item; owed() and the voucher printing allow
    // for that.
    ComPtr<TArrears> arrears;
    // Made together with the item, so the code that fills the list needs no null test.
    ComPtr<TAccounts> accounts = makeCom<TAccounts>();

    // The key of a payee, such as "1|A23" for type "1" and number "A23". DownLoadSFXY builds the
    // same form from the answer's rows, and the map from ReadAccounts is searched with it, so the
    // form must change in all these places together.
    std::string person() const { return zzlx + "|" + zzhm; }
    // Tax plus late fee: 100.00 and 0.50 give 100.50. Without downloaded arrears it is the default
    // Currency, which CanPayTax does not accept as an amount to pay.
    Currency owed() const { return arrears ? arrears->ybtse + arrears->znj : Currency(); }
};

class TItems : public TList<ISCJYTaxPayItems, ISCJYTaxPayItem> {
public:
    // A null is ignored. Any implementation of the interface may be put in, but itemsOf refuses
    // one that is not a TItem when the list reaches an operation.
    void Add(ISCJYTaxPayItem* item) override {
        if (item) v.emplace_back(item);
    }
    void Clear() override { v.clear(); }
    // An index out of range is ignored. Later items move down by one, so a caller deleting several
    // by index should go from the end.
    void Delete(std::int32_t i) override {
        if (i >= 0 && i < GetCount()) v.erase(v.begin() + i);
    }
};

// zzlx, zzhm and dzsphm have no getter. The service reads them through the class itself, which is
// why RequestWSZM casts list entries back to TRecord.
class TRecord : public ComObject<ISCJYPayRecord> {
public:
    void GetXM(std::string& o) override { o = xm; }
    void GetNSRID(std::string& o) override { o = nsrid; }
    void GetSKSSQQ(std::string& o) override { o = skssqq; }
    void GetSKSSQZ(std::string& o) override { o = skssqz; }
    std::int32_t GetBBLB() override { return bblb; }
    Currency GetZSJE() override { return zsje; }
    Currency GetZFJE() override { return zfje; }
    Currency GetZNJ() override { return znj; }
    void GetJKRQ(std::string& o) override { o = jkrq; }
    std::string xm, nsrid, zzlx, zzhm, skssqq, skssqz, jkrq, dzsphm;
    std::int32_t bblb = 0;
    Currency zsje, zfje, znj;
};

class TRecords : public TList<ISCJYPayRecords, ISCJYPayRecord> {
public:
    void Clear() override { v.clear(); }
    void Add(ISCJYPayRecord* r) override {
        if (r) v.emplace_back(r);
    }
};

// Serves two loads. LoadDeclareItems filters by channels, states, bblb, xm and zzhm, where an
// empty list, 0 or empty text sets no limit; LoadPaymentRecords reads the period, bblb and nsrid.
// The indexed getters give 0 when out of range.
class TCondition : public ComObject<ISCJYQueryCondition> {
public:
    void AddChannel(std::int32_t c) override { channels.push_back(c); }
    std::int32_t GetChannelCount() override { return static_cast<std::int32_t>(channels.size()); }
    std::int32_t GetChannel(std::int32_t i) override { return i >= 0 && i < GetChannelCount() ? channels[i] : 0; }
    void SetBBLB(std::int32_t v) override { bblb = v; }
    std::int32_t GetBBLB() override { return bblb; }
    void AddState(std::int32_t s) override { states.push_back(s); }
    std::int32_t GetStateCount() override { return static_cast<std::int32_t>(states.size()); }
    std::int32_t GetState(std::int32_t i) override { return i >= 0 && i < GetStateCount() ? states[i] : 0; }
    void SetXM(const std::string& v) override { xm = v; }
    void GetXM(std::string& o) override { o = xm; }
    void SetZZHM(const std::string& v) override { zzhm = v; }
    void GetZZHM(std::string& o) override { o = zzhm; }
    void SetPeriod(const std::string& f, const std::string& t) override { from = f, to = t; }
    void GetPeriod(std::string& f, std::string& t) override { f = from, t = to; }
    void SetOption(std::int32_t v) override { option = v; }
    void SetNSRID(const std::string& v) override { nsrid = v; }
    void GetNSRID(std::string& o) override { o = nsrid; }
    std::vector<std::int32_t> channels, states;
    std::int32_t bblb = 0, option = 0;
    std::string xm, zzhm, from, to, nsrid;
};

// --- The service ----------------------------------------------------------------------------

std::int32_t currentAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    // Ids of zero or below count as no agent, so states and accounts are not read or written under
    // such a key.
    if (!agent || agent->GetKJYWRID() <= 0) throw Refused("未设置当前扣缴义务人。");
    return agent->GetKJYWRID();
}

// Posts a request through the cloud channel and gives the answer's data; raises with the reason.
pjson post(const char* code, pjson request, const std::string& failedText) {
    return PostCloudData(code, std::move(request),
                         {"离线登录状态下不能办理缴款业务，请在线登录后再操作。", failedText, "数据", false}, kMaxAnswerBytes);
}

// The answer's rows; a non-array or an oversize list is refused.
pjson rowsOf(const pjson& data, const std::string& failedText) {
    // A null answer counts as an answer without rows, so callers run their loops zero times
    // instead of failing.
    if (data.is_null()) return pjson::array();
    if (!data.is_array() || data.size() > kMaxRows) throw Refused(failedText + "税务局端返回的数据格式不正确。");
    return data;
}

// The service needs fields that the interface does not offer, so it works on its own class. A null
// item fails the cast as well and is refused with the same text. The pointer is borrowed: the
// caller's reference must outlive its use.
TItem* itemOf(ISCJYTaxPayItem* item) {
    auto* own = dynamic_cast<TItem*>(item);
    if (!own) throw Refused("缴款记录不是本组件创建的，不能处理。");
    return own;
}

// A null list gives an empty result and null entries are skipped, but one foreign item refuses the
// whole list. The returned references keep the items alive during the operation. What an empty
// result means is left to the caller: the downloads return quietly, while the paying methods
// refuse.
std::vector<ComPtr<TItem>> itemsOf(ISCJYTaxPayItems* items) {
    std::vector<ComPtr<TItem>> out;
    for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
        ComPtr<ISCJYTaxPayItem> item;
        items->GetItem(i, item);
        if (item) out.emplace_back(itemOf(item.get()));
    }
    return out;
}

// Finds the agent's own id for a payee by document type and number, initialising the payee service
// on first need. An unavailable service, a failed Init (non-zero) or an unknown payee gives empty
// text, and the loads carry on with the row.
std::string payeeIdOf(const std::string& zzlx, const std::string& zzhm) {
    ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
    if (!payees) return {};
    if (!payees->IsInitialized() && payees->Init("", 0) != 0) return {};
    ComPtr<INsrItem> payee;
    payees->GetNsrItemByDocument(zzlx, zzhm, payee);
    std::string nsrid;
    if (payee) payee->GetNSRID(nsrid);
    return nsrid;
}

// "yyyy-MM-dd hh:mm:ss" of now, to compare with a code's expiry of the same form.
std::string nowText() {
    // Local time, written year first in fixed width, so string order is time order: "2024-03-09
    // 23:00:00" sorts before "2024-03-10 01:00:00". printVouchers takes the first ten characters
    // as the date.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The channel an item is tied to: the stored one while an order of it is open or its result is
// awaited; none once it may be paid afresh by any channel.
std::int32_t tiedChannel(const TItem& item) {
    const StoredState& s = item.stored;
    // A result still awaited (5) or unknown (6) goes first: it stays with the channel the order
    // was made through, whatever numbers are stored.
    if (item.jkzt == 5 || item.jkzt == 6) return s.channel;
    if (!s.jkpzh.empty()) return 3;
    if (s.lock) return 2;
    // A code without an expiry counts as still valid. One expiring exactly now counts as expired,
    // in line with the <= test in LoadDeclareItems.
    if (!s.ewmbh.empty() && (s.sxsj.empty() || s.sxsj > nowText())) return 4;
    return 0;
}

// The one error object is handed out by GetErrorInfo and reused by later operations, so a caller
// should read the text before starting the next. Successful operations also leave text there, with
// code 0.
class TSCJYTaxPayManager : public ComObject<ISCJYTaxPayManager> {
public:
    TSCJYTaxPayManager() : error_(makeCom<TErrorInfo>()) {}

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    // Objects made by these factory methods are of the classes the service casts back to; an item
    // of another class is refused by itemOf.
    void CreateQueryCondition(ComPtr<ISCJYQueryCondition>& out) override { out = makeCom<TCondition>(); }
    void CreateItems(ComPtr<ISCJYTaxPayItems>& out) override { out = makeCom<TItems>(); }
    void CreateRecordItems(ComPtr<ISCJYPayRecords>& out) override { out = makeCom<TRecords>(); }
    void GetItemText(std::int32_t state, std::string& out) override { out = stateText(state); }

    // Joins three sources: the server's rows, the stored states by sbxh and the stored accounts by
    // person. The caller's list is cleared and refilled at the very end, so a refusal on the way
    // leaves it as it was.
    std::int32_t LoadDeclareItems(ComPtr<ISCJYTaxPayItems>& items, ISCJYQueryCondition* condition,
                                  IProgressView*) override {
        return run("LoadDeclareItems", [&] {
            const std::string failed = "查询缴款信息失败：";
            const pjson rows = rowsOf(post("NS101", pjson::object(), failed), failed);
            const std::int32_t agent = currentAgent();
            auto states = ReadStates(agent);
            auto accounts = ReadAccounts(agent);
            // A null condition, or one of another class, gives a null pointer here, and then the
            // list is not filtered.
            auto* cond = dynamic_cast<TCondition*>(condition);
            auto list = makeCom<TItems>();
            const std::string now = nowText();
            std::vector<std::pair<std::string, StoredState>> changed;
            for (const auto& row : rows) {
                auto item = makeCom<TItem>();
                item->sbxh = serverText(row, "sbxh");
                // sbxh is the key to the stored state and to later requests, so a row without it
                // is skipped while the other rows still load.
                if (item->sbxh.empty()) continue;
                item->xm = serverText(row, "xm");
                item->zzlx = serverText(row, "zzlx");
                item->zzhm = serverText(row, "zzhm");
                item->bblb = serverInt(row, "bblb", 1);
                item->sblx = serverInt(row, "sblx", 0);
                item->skssqq = serverText(row, "skssqq");
                item->skssqz = serverText(row, "skssqz");
                item->nsrid = payeeIdOf(item->zzlx, item->zzhm);
                if (auto it = states.find(item->sbxh); it != states.end()) item->stored = it->second;
                item->jkzt = item->stored.jkzt;
                // An expired code no longer stands for the declaration: its arrears are asked
                // again (which tells whether it was paid) and a new code may be made.
                if (!item->stored.ewmbh.empty() && !item->stored.sxsj.empty() && item->stored.sxsj <= now) {
                    item->stored.ewmbh.clear();
                    item->stored.sxsj.clear();
                }
                // Just the server's "paid" overrides the stored state. If the server says 0 and 5
                // is stored, 5 stays, so an order awaiting its result is not offered for payment
                // again. Only rows that change here are collected for writing.
                if (serverInt(row, "jkzt", 0) == 1 && item->jkzt != 1) {
                    item->jkzt = item->stored.jkzt = 1;
                    changed.emplace_back(item->sbxh, item->stored);
                }
                if (auto it = accounts.find(item->person()); it != accounts.end())
                    for (const auto& a : it->second) item->accounts->v.push_back(makeCom<TAccount>(a));
                // Has to come after the state and the code fields are settled above, since
                // tiedChannel reads them.
                item->channel = tiedChannel(*item);
                // The filter comes after the change was recorded, so a declaration newly found
                // paid is written even when the condition hides it.
                if (!cond || wanted(*item, *cond)) list->v.push_back(item);
            }
            WriteStates(agent, changed);
            // A list supplied by the caller is reused, which keeps other references to it current;
            // a new one is made just when none was given.
            if (items) items->Clear();
            else CreateItems(items);
            for (const auto& item : list->v) items->Add(item.get());
        });
    }

    // One request covers the whole list, and its rows are matched back by sbxh, so the order of
    // the answer does not matter. CanPayTax needs this to have run.
    std::int32_t DownLoadDeclareItems(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("DownLoadDeclareItems", [&] {
            auto own = itemsOf(items);
            if (own.empty()) return;
            pjson numbers = pjson::array();
            for (const auto& item : own) numbers.push_back(item->sbxh);
            const std::string failed = "下载欠税信息失败：";
            const pjson rows = rowsOf(post("NS102", pjson{{"sbxhList", numbers}}, failed), failed);
            std::map<std::string, pjson> bySbxh;
            // If a declaration appears in two rows, the later one replaces the earlier.
            for (const auto& row : rows) bySbxh[serverText(row, "sbxh")] = row;
            for (const auto& item : own) {
                auto it = bySbxh.find(item->sbxh);
                // A new object for each item, so arrears handed out before keep their old values.
                // An item the answer leaves out gets status -1 in place of its former arrears.
                auto arrears = makeCom<TArrears>();
                if (it == bySbxh.end()) {
                    arrears->status = -1;
                } else {
                    arrears->status = serverInt(it->second, "zt", -1);
                    arrears->ybtse = serverMoney(it->second, "ybtse");
                    arrears->znj = serverMoney(it->second, "znj");
                    arrears->jkqx = serverText(it->second, "jkqx");
                }
                item->arrears = arrears;
            }
        });
    }

    // Fetches the accounts per payee, writes them, then gives each item its account objects and a
    // default choice. The choice is kept in the item's stored state, from which PayTaxSFXY takes
    // it.
    std::int32_t DownLoadSFXY(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("DownLoadSFXY", [&] {
            auto own = itemsOf(items);
            if (own.empty()) return;
            pjson persons = pjson::array();
            std::set<std::string> asked;
            // insert tells whether the person is new to the set, so a payee with three
            // declarations is asked about once.
            for (const auto& item : own)
                if (asked.insert(item->person()).second) persons.push_back(pjson{{"zzlx", item->zzlx}, {"zzhm", item->zzhm}});
            const std::string failed = "下载三方协议失败：";
            const pjson rows = rowsOf(post("NS103", pjson{{"ryList", persons}}, failed), failed);
            std::map<std::string, std::vector<StoredAccount>> got;
            for (const auto& row : rows) {
                const std::string person = serverText(row, "zzlx") + "|" + serverText(row, "zzhm");
                // Rows for persons who were not asked about are dropped and therefore do not reach
                // WriteAccounts.
                if (!asked.count(person)) continue;
                // Makes the entry before looking for the account list, so a person answered
                // without accounts is passed to WriteAccounts with an empty list.
                auto& list = got[person];
                const auto xy = row.is_object() ? row.find("xyList") : row.end();
                if (xy == row.end() || !xy->is_array()) continue;
                for (const auto& a : *xy) {
                    StoredAccount account{serverText(a, "sfxydjuuid"), serverText(a, "yhyywdmc"), serverText(a, "jkzh")};
                    // An account without an id could not be chosen or sent for payment, so it is
                    // left out.
                    if (!account.sfxydjuuid.empty()) list.push_back(account);
                }
            }
            WriteAccounts(currentAgent(), got);
            std::vector<std::pair<std::string, StoredState>> changed;
            int without = 0;
            for (const auto& item : own) {
                item->accounts->v.clear();
                for (const auto& a : got[item->person()]) item->accounts->v.push_back(makeCom<TAccount>(a));
                // An earlier choice lasts as long as its id is in the new list. With "B" stored
                // and accounts "A" and "C" returned, the search gives null and "A" takes its
                // place.
                ComPtr<ISCJYAccount> chosen;
                item->accounts->FindByDJUUID(item->stored.sfxydjuuid, chosen);
                // The only account, or the first, stands until the agent chooses another.
                if (!chosen && !item->accounts->v.empty()) {
                    item->accounts->v.front()->GetDJUUID(item->stored.sfxydjuuid);
                    changed.emplace_back(item->sbxh, item->stored);
                }
                if (item->accounts->v.empty()) ++without;
            }
            WriteStates(currentAgent(), changed);
            // Thrown after both writes, so the accounts and choices found for the other payees are
            // kept although the operation reports a refusal.
            if (without > 0) throw Refused("有" + std::to_string(without) + "笔缴款记录的纳税人未签订三方协议，请先签订三方协议。");
        });
    }

    // Decides from the item alone, without asking the servers, so its arrears must have been
    // downloaded before. The paying methods do not call it; the caller runs it for each item
    // first.
    std::int32_t CanPayTax(ISCJYTaxPayItem* item) override {
        return run("CanPayTax", [&] {
            TItem& it = *itemOf(item);
            const std::string who = it.xm + "(" + it.skssqq + "至" + it.skssqz + ")";
            if (it.jkzt == 1) throw Refused(who + "已缴款成功，无需再缴款。");
            // With the outcome open the money may already be on its way, and a second order could
            // pay the same tax twice.
            if (it.jkzt == 5 || it.jkzt == 6) throw Refused(who + "的缴款结果待确认，请先获取缴款反馈。");
            // Covers three cases: arrears not downloaded, no usable arrears answer, and a total
            // that is not above the default amount.
            if (!it.arrears || it.arrears->status == -1 || it.owed() <= Currency())
                throw Refused(who + "没有需要缴纳的税款。");
            // An open order binds the item to its channel: with a voucher number stored tied is 3,
            // so choosing 4 is refused while keeping 3 passes. A result of 0 leaves the choice
            // free.
            const std::int32_t tied = tiedChannel(it);
            if (tied == 3 && it.channel != 3) throw Refused(who + "已开具银行端缴款凭证，请先作废凭证再选择其他缴款方式。");
            if (tied == 2 && it.channel != 2) throw Refused(who + "已发起银联缴款，请先获取缴款反馈。");
            if (tied == 4 && it.channel != 4) throw Refused(who + "已生成缴款二维码且尚未失效，请使用二维码缴款。");
            if (it.channel == 1 && it.stored.sfxydjuuid.empty()) throw Refused(who + "未选择个人三方协议账户。");
        });
    }

    // Sends the whole list as one request. applyResults stores each returned state and then throws
    // unless every matched item was paid, so a refusal here can still leave some items paid.
    std::int32_t PayTaxSFXY(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("PayTaxSFXY", [&] {
            auto own = itemsOf(items);
            if (own.empty()) throw Refused("没有需要缴款的记录。");
            pjson list = pjson::array();
            for (const auto& item : own) {
                // Tested while the request is being built, so one item without an account stops
                // the batch before anything is sent.
                if (item->stored.sfxydjuuid.empty()) throw Refused(item->xm + "未选择个人三方协议账户。");
                list.push_back(pjson{{"sbxh", item->sbxh}, {"sfxydjuuid", item->stored.sfxydjuuid}, {"je", moneyText(item->owed())}});
            }
            applyResults(own, post("NS104", pjson{{"jkList", list}}, "三方协议缴款失败："), 1, "三方协议缴款");
        });
    }

    // This and the next two operations send the same result query; they differ in the operation
    // name and in taking one item or a list.
    std::int32_t FeedBackSFXY(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("FeedBackSFXY", [&] { askResults(itemsOf(items), true); });
    }
    std::int32_t QueryItemPayResult(ISCJYTaxPayItem* item, IProgressView*) override {
        return run("QueryItemPayResult", [&] { askResults({ComPtr<TItem>(itemOf(item))}, true); });
    }
    std::int32_t QueryPayResult(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("QueryPayResult", [&] { askResults(itemsOf(items), true); });
    }

    // Starts an order and gives back the content for the UnionPay page. The payment itself is not
    // yet known here, so jkzt is left alone and a later result query has to settle it.
    std::int32_t PayTaxYL(ISCJYTaxPayItem* item, std::string& content, IProgressView*) override {
        return run("PayTaxYL", [&] {
            TItem& it = *itemOf(item);
            const pjson data = post("NS106", pjson{{"sbxh", it.sbxh}, {"je", moneyText(it.owed())}}, "发起银联缴款失败：");
            const std::string text = serverText(data, "content", kMaxContentBytes);
            // Quotes, angle brackets, spaces and backslashes could end an attribute or open a tag
            // in HTML, so content holding one is refused, as is empty content.
            if (text.empty() || text.find_first_of(" \"'<>\\") != std::string::npos)
                throw Refused("发起银联缴款失败：税务局端返回的缴款内容不正确。");
            // Ties the item to channel 2 although its state may still be 0. applyResults releases
            // the lock when a query reports 0, 1 or 2.
            it.stored.lock = 1;
            it.stored.channel = it.channel = 2;
            // The order is stored before the content is handed over; if storing throws, the
            // caller's content stays unset.
            store({&it});
            content = text;
        });
    }

    // Asks the servers nothing: store() copies the live jkzt, which a caller can set through
    // SetJKZT, into the stored state, and the channel is recorded as 2.
    std::int32_t SaveYLResult(ISCJYTaxPayItem* item, IProgressView*) override {
        return run("SaveYLResult", [&] {
            TItem& it = *itemOf(item);
            it.stored.channel = 2;
            store({&it});
        });
    }

    // Works in three steps: the servers issue the numbers, the numbers are stored, and then the
    // vouchers are printed. A failed print is a refusal, yet its text still lists the issued
    // numbers.
    std::int32_t PrintJSPZ(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("PrintJSPZ", [&] {
            auto own = itemsOf(items);
            if (own.empty()) throw Refused("没有需要开具缴款凭证的记录。");
            pjson list = pjson::array();
            for (const auto& item : own) list.push_back(pjson{{"sbxh", item->sbxh}, {"je", moneyText(item->owed())}});
            const std::string failed = "开具银行端缴款凭证失败：";
            const pjson rows = rowsOf(post("NS107", pjson{{"jkList", list}}, failed), failed);
            std::string message;
            std::vector<TItem*> changed;
            for (const auto& row : rows)
                for (const auto& item : own)
                    if (item->sbxh == serverText(row, "sbxh")) {
                        item->stored.jkpzh = serverText(row, "jkpzh");
                        item->stored.channel = item->channel = 3;
                        changed.push_back(item.get());
                        message += "\n" + item->xm + "：缴款凭证号" + item->stored.jkpzh;
                    }
            // Must come before printing. The numbers already exist at the servers, and CancelJSPZ
            // can void just those an item still holds.
            store(changed);
            const std::string issued = "已开具" + std::to_string(changed.size()) + "张银行端缴款凭证";
            std::string saved, reason;
            // The numbers stay issued even when the voucher cannot be printed: they are voided or
            // printed again from the list.
            if (!printVouchers(changed, saved, reason))
                throw Refused(issued + "，但缴款凭证打印失败（" + reason + "），请作废后重新打印。" + message);
            error_->SetError(0, issued + "，凭证已保存为【" + saved + "】，请打印后持凭证到银行柜台缴款。" + message);
        });
    }

    // Items without a voucher are left out of the request. Each voucher succeeds or fails alone: a
    // voided one frees its item, another keeps its number and so its tie to channel 3, and the
    // message names both kinds.
    std::int32_t CancelJSPZ(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("CancelJSPZ", [&] {
            auto own = itemsOf(items);
            pjson numbers = pjson::array();
            for (const auto& item : own)
                if (!item->stored.jkpzh.empty()) numbers.push_back(item->stored.jkpzh);
            if (numbers.empty()) throw Refused("所选记录没有已开具的缴款凭证。");
            const std::string failed = "作废银行端缴款凭证失败：";
            const pjson rows = rowsOf(post("NS108", pjson{{"jkpzhList", numbers}}, failed), failed);
            std::string message;
            std::vector<TItem*> changed;
            for (const auto& row : rows) {
                const std::string number = serverText(row, "jkpzh");
                for (const auto& item : own) {
                    // The test for an empty number matters: without it, a row lacking jkpzh would
                    // match the selected items that have no voucher.
                    if (number.empty() || item->stored.jkpzh != number) continue;
                    if (serverText(row, "zfbz") == "Y") {
                        item->stored.jkpzh.clear();
                        // With the number gone and the channel back at 0, the item is no longer
                        // held to the voucher and another way of paying can be chosen.
                        item->stored.channel = item->channel = 0;
                        changed.push_back(item.get());
                        message += "\n" + item->xm + "：缴款凭证" + number + "已作废。";
                    } else {
                        message += "\n" + item->xm + "：缴款凭证" + number + "作废失败，" + serverText(row, "msg");
                    }
                }
            }
            store(changed);
            error_->SetError(0, "作废银行端缴款凭证完成：" + message);
        });
    }

    std::int32_t CreateQRCode(ISCJYTaxPayItems* items, IProgressView*) override {
        return run("CreateQRCode", [&] {
            auto own = itemsOf(items);
            if (own.empty()) throw Refused("没有需要生成二维码的记录。");
            pjson list = pjson::array();
            for (const auto& item : own) list.push_back(pjson{{"sbxh", item->sbxh}, {"je", moneyText(item->owed())}});
            const std::string failed = "生成缴款二维码失败：";
            const pjson rows = rowsOf(post("NS111", pjson{{"jkList", list}}, failed), failed);
            std::vector<TItem*> changed;
            for (const auto& row : rows)
                for (const auto& item : own) {
                    if (item->sbxh != serverText(row, "sbxh")) continue;
                    // Read with memberText because a picture is far longer than the cap serverText
                    // applies; the size and signature tests below take its place.
                    const std::string picture = trim(memberText(row, "ewmtp"));
                    // An oversize picture becomes an empty string instead of being decoded, and
                    // the signature test then refuses it.
                    const std::string png = picture.size() <= kMaxPictureBytes ? Base64DecodeStr(picture) : std::string();
                    // These eight bytes are the standard PNG signature. A string shorter than
                    // eight bytes also compares as different, so empty or cut-off data is refused
                    // too.
                    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) throw Refused(failed + "税务局端返回的二维码图片不正确。");
                    item->qrPicture = picture;
                    // Number and expiry together hold the item to channel 4 in tiedChannel until
                    // the expiry passes; the next load then drops both.
                    item->stored.ewmbh = serverText(row, "ewmbh");
                    item->stored.sxsj = serverText(row, "sxsj");
                    item->stored.channel = item->channel = 4;
                    changed.push_back(item.get());
                }
            store(changed);
            error_->SetError(0, "已生成" + std::to_string(changed.size()) + "个缴款二维码。");
        });
    }

    std::int32_t LoadPaymentRecords(ComPtr<ISCJYPayRecords>& records, ISCJYQueryCondition* condition,
                                    IProgressView*) override {
        return run("LoadPaymentRecords", [&] {
            // The caller's list and last_ are emptied before anything can fail, so after a refused
            // query an export finds no data instead of writing the previous result.
            if (!records) CreateRecordItems(records);
            records->Clear();
            last_.clear();
            if (!condition) throw Refused("查询条件不正确。");
            std::string from, to, nsrid;
            condition->GetPeriod(from, to);
            condition->GetNSRID(nsrid);
            // Both ends become "yyyyMM", so the string comparison below is by date: "202312" is
            // less than "202401".
            from = monthOf(from), to = monthOf(to);
            if (from.empty() || to.empty() || from > to) throw Refused("请正确选择税款所属期起止。");
            const std::string failed = "查询缴款记录失败：";
            const pjson rows = rowsOf(
                post("NS109", pjson{{"skssqq", from}, {"skssqz", to}, {"bblb", std::to_string(condition->GetBBLB())}}, failed),
                failed);
            for (const auto& row : rows) {
                auto r = makeCom<TRecord>();
                r->xm = serverText(row, "xm");
                r->zzlx = serverText(row, "zzlx");
                r->zzhm = serverText(row, "zzhm");
                r->skssqq = serverText(row, "skssqq");
                r->skssqz = serverText(row, "skssqz");
                r->bblb = serverInt(row, "bblb", 1);
                r->zsje = serverMoney(row, "zsje");
                r->zfje = serverMoney(row, "zfje");
                r->znj = serverMoney(row, "znj");
                r->jkrq = serverText(row, "jkrq");
                r->dzsphm = serverText(row, "dzsphm");
                r->nsrid = payeeIdOf(r->zzlx, r->zzhm);
                // The payee filter is applied here and is not part of the request. A record whose
                // payee was not found has an empty id, so a filter by payee leaves it out.
                if (!nsrid.empty() && !sameText(nsrid, r->nsrid)) continue;
                records->Add(r.get());
                // last_ refers to the same record objects as the caller's list but is a separate
                // list, so entries removed from the caller's list are still exported.
                last_.push_back(r);
            }
            // Finding nothing counts as success: the text is set with code 0 and no refusal is
            // thrown.
            if (last_.empty()) error_->SetError(0, "没有符合查询条件的缴款记录！");
        });
    }

    // Writes the records of the last load, not a list from the caller, so LoadPaymentRecords must
    // have found some on this same manager.
    std::int32_t ExportPaymentRecords(IExportInfo* info, IProgressView*) override {
        return run("ExportPaymentRecords", [&] {
            std::string file;
            if (info) info->GetFileName(file);
            if (trim(file).empty()) throw Refused("导出文件名不能为空。");
            if (last_.empty()) throw Refused("没有需要导出的数据。");
            ComPtr<IExcelService> excel = GetExcelService();
            if (!excel) throw Refused("创建Excel管理组件接口失败！");
            excel->Close();
            // Closes the workbook on every way out, including the refusals below. Its raw pointer
            // stays valid because excel is declared earlier and is therefore destroyed later.
            struct Closer {
                IExcelService* e;
                ~Closer() { e->Close(); }
            } closer{excel.get()};
            ComPtr<IExcelSheet> sheet;
            excel->GetActiveSheet(sheet);
            ComPtr<IExcelCells> cells;
            if (sheet) sheet->GetCells(cells);
            if (!cells) throw Refused("获取工作表单元格失败。");
            const char* heads[] = {"姓名", "证件类型", "证件号码", "税款所属期起", "税款所属期止", "报表类型",
                                   "应补/退税额", "缴税金额", "滞纳金", "缴款日期"};
            // SetText takes the column first and then the row. The headings fill row 0 and the
            // data starts at row 1; the 10 here and below must equal the length of both arrays,
            // whose order must agree.
            for (int c = 0; c < 10; ++c) cells->SetText(c, 0, heads[c]);
            int row = 1;
            for (const auto& r : last_) {
                const std::string values[] = {r->xm, r->zzlx, r->zzhm, r->skssqq, r->skssqz,
                                              r->bblb == 2 ? "年度汇算清缴" : "预缴纳税申报", moneyText(r->zsje),
                                              moneyText(r->zfje), moneyText(r->znj), r->jkrq};
                for (int c = 0; c < 10; ++c) cells->SetText(c, row, values[c]);
                ++row;
            }
            if (!excel->SaveAs(file)) throw Refused("缴款记录导出失败：文件【" + file + "】写入失败。");
            error_->SetError(0, "缴款记录导出成功，共" + std::to_string(last_.size()) + "条。");
        });
    }

    // Drops the earlier certificates first, so after a failed request SaveWSZM has nothing old to
    // write. The new ones stay in memory until the next request.
    std::int32_t RequestWSZM(ISCJYPayRecords* records, IProgressView*) override {
        return run("RequestWSZM", [&] {
            certificates_.clear();
            std::vector<ComPtr<TRecord>> chosen;
            pjson numbers = pjson::array();
            for (std::int32_t i = 0; records && i < records->GetCount(); ++i) {
                ComPtr<ISCJYPayRecord> r;
                records->GetItem(i, r);
                auto* own = dynamic_cast<TRecord*>(r.get());
                // Records of another class or without a dzsphm are passed over silently; the
                // operation refuses just when none is left.
                if (!own || own->dzsphm.empty()) continue;
                chosen.emplace_back(own);
                numbers.push_back(own->dzsphm);
            }
            if (chosen.empty()) throw Refused("所选缴款记录没有电子税票号码，不能开具完税证明。");
            const std::string failed = "开具完税证明失败：";
            const pjson rows = rowsOf(post("NS110", pjson{{"dzsphmList", numbers}}, failed), failed);
            for (const auto& row : rows) {
                const std::string dzsphm = serverText(row, "dzsphm");
                const std::string wjnr = trim(memberText(row, "wjnr"));
                // The length is tested before decoding, so a text over 16 MiB is not decoded at
                // all; it becomes empty and is refused by the next test.
                const std::string bytes = wjnr.size() <= kMaxCertificateBytes * 2 ? Base64DecodeStr(wjnr) : std::string();
                if (bytes.empty() || bytes.size() > kMaxCertificateBytes) throw Refused(failed + "完税证明数据不正确。");
                // The bytes are matched to records by dzsphm. Two chosen records sharing a number
                // both get the file, each under its own name and period.
                for (const auto& r : chosen)
                    if (r->dzsphm == dzsphm)
                        certificates_.push_back({r->xm + "_" + r->skssqz + "_" + serverText(row, "wszmbh"), bytes});
            }
            if (certificates_.empty()) throw Refused(failed + "税务局端未返回完税证明文件。");
            error_->SetError(0, "已开具" + std::to_string(certificates_.size()) + "份完税证明。");
        });
    }

    // Does not clear the certificates, so they can be saved again, for instance to another folder
    // after a failed write. A failure stops at that file and leaves those already written.
    std::int32_t SaveWSZM(IExportInfo* info, IProgressView*) override {
        return run("SaveWSZM", [&] {
            std::string folder;
            if (info) info->GetFileName(folder);
            if (trim(folder).empty()) throw Refused("请选择保存完税证明的文件夹。");
            if (certificates_.empty()) throw Refused("请先开具完税证明。");
            // back() is valid here because blank text was refused above. The slash is needed since
            // file names are simply appended to the folder.
            if (folder.back() != '/') folder += '/';
            if (!MakePrivateFolder(folder)) throw Refused("文件夹【" + folder + "】创建失败。");
            for (const auto& [name, bytes] : certificates_) {
                // The name is built from server texts, which may hold characters with a meaning in
                // a path, so it is turned into a single path component first.
                std::string file = SafePathComponent(name, 180);
                if (file.empty()) file = "完税证明";
                if (!SavePrivateFile(folder + file + ".pdf", bytes))
                    throw Refused("完税证明文件【" + folder + file + ".pdf】写入失败。");
            }
            error_->SetError(0, "完税证明已保存到【" + folder + "】，共" + std::to_string(certificates_.size()) + "份。");
        });
    }

private:
    // The vouchers of the items, one line each, through the host's report printer (which writes a
    // PDF and previews it where there is a display); the PDF is kept in the agent's voucher folder,
    // whose path goes to saved. False with the reason when nothing could be printed.
    static bool printVouchers(const std::vector<TItem*>& items, std::string& saved, std::string& reason) {
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        ComPtr<IMemDataSet> data;
        if (funcs) funcs->NewMemDataSet(data);
        ComPtr<IStringList> out;
        if (auto factory = GetServiceFactory()) {
            ComPtr<IListFactory> lists;
            factory->GetListFactory(lists);
            if (lists) lists->NewStringList(out);
        }
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        ComPtr<IPlatformManager> platform = GetPlatformManager();
        // Missing services are reported through reason, not by throwing, so PrintJSPZ can add the
        // voucher numbers already issued to its message.
        if (!data || !out || !subApp || !platform) {
            reason = "打印服务不可用。";
            return false;
        }
        // The names must agree with those in the SetFieldText calls below.
        for (const char* field : {"JKPZH", "XM", "ZZHM", "SKSSQ", "BBLB", "JE", "JKQX"}) data->AddField(field, 1, 64);
        data->Open();
        for (const TItem* item : items) {
            data->Append();
            data->SetFieldText("JKPZH", item->stored.jkpzh);
            data->SetFieldText("XM", item->xm);
            data->SetFieldText("ZZHM", item->zzhm);
            data->SetFieldText("SKSSQ", item->skssqq + "至" + item->skssqz);
            data->SetFieldText("BBLB", item->bblb == 2 ? "年度汇算清缴" : "预缴纳税申报");
            data->SetFieldText("JE", moneyText(item->owed()));
            // Arrears may not have been downloaded for the item; the deadline is then left blank.
            data->SetFieldText("JKQX", item->arrears ? item->arrears->jkqx : std::string());
        }
        std::string reports, folder;
        subApp->GetReportsPath(reports);
        subApp->GetUserDataPath(folder);
        if (!platform->PrintReport(reports + "SCJYYHDJKPZ.rav", reports + "rpt_SCJYYHDJKPZ.xml",
                                   reports + "PrinterSet.xml", 1, 0, 0, data.get(), nullptr, reason, out.get())) {
            // The printer's own reason is kept when it gave one; this text is just the substitute.
            if (reason.empty()) reason = "打印服务未能生成凭证。";
            return false;
        }
        std::string printed;
        // The first entry of the output list is taken as the path of the PDF that was written.
        if (out->GetCount() > 0) out->GetString(0, printed);
        const std::string pdf = printed.empty() ? std::string() : LoadFileToString(printed);
        // A successful print call is not enough: with no path, or a file that loads as empty,
        // there is no voucher to keep.
        if (pdf.empty()) {
            reason = "打印服务未能生成凭证。";
            return false;
        }
        if (!folder.empty() && folder.back() != '/') folder += '/';
        folder += "银行端缴款凭证/";
        // Set before the write, so a failure message can name the path. The name carries the day,
        // such as 2024-03-31, and the first item's voucher number, made fit for a path.
        saved = folder + "经营所得银行端缴款凭证_" + nowText().substr(0, 10) + "_" + SafePathComponent(items.front()->stored.jkpzh, 40) +
                ".pdf";
        if (!MakePrivateFolder(folder) || !SavePrivateFile(saved, pdf)) {
            reason = "凭证文件【" + saved + "】写入失败。";
            return false;
        }
        return true;
    }

    // The way in for the manager's operations that return a code. Bodies capture the method's
    // arguments by reference and run during this call; an early return inside one ends the
    // operation without a refusal.
    template <class F>
    std::int32_t run(const char* operation, F&& body) {
        return RunRefusable(error_.get(), std::string("TSCJYTaxPayManager.") + operation, std::forward<F>(body));
    }

    // The conditions are joined by "and": channels {3} with no states picks the items on channel 3
    // in whatever state. Names match by part and exact case. Document numbers match by part
    // ignoring case, since an identity number may end in "X" or "x".
    static bool wanted(const TItem& item, const TCondition& c) {
        auto in = [](const std::vector<std::int32_t>& list, std::int32_t v) {
            return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
        };
        return in(c.channels, item.channel) && (c.bblb == 0 || c.bblb == item.bblb) && in(c.states, item.jkzt) &&
               (c.xm.empty() || item.xm.find(c.xm) != std::string::npos) &&
               (c.zzhm.empty() || lowerCase(item.zzhm).find(lowerCase(c.zzhm)) != std::string::npos);
    }

    // Brings the stored state up to the live one and writes the items in one call. It copies jkzt
    // but not channel, so callers set stored.channel beforehand.
    void store(const std::vector<TItem*>& items) {
        std::vector<std::pair<std::string, StoredState>> states;
        for (TItem* item : items) {
            item->stored.jkzt = item->jkzt;
            states.emplace_back(item->sbxh, item->stored);
        }
        WriteStates(currentAgent(), states);
    }

    // Takes the per-declaration answers of a payment or a result query: each item's state, and
    // the outcome text in the error information; raises when any item is not paid.
    void applyResults(const std::vector<ComPtr<TItem>>& own, const pjson& data, std::int32_t channel, const char* what) {
        const pjson rows = rowsOf(data, std::string(what) + "失败：");
        std::vector<TItem*> changed;
        std::string lines;
        int paid = 0, others = 0;
        for (const auto& row : rows) {
            const std::string sbxh = serverText(row, "sbxh");
            // A missing or unreadable state becomes 6, unknown, which makes CanPayTax ask for a
            // result query instead of allowing a new payment.
            const std::int32_t state = serverInt(row, "jkzt", 6);
            for (const auto& item : own) {
                if (item->sbxh != sbxh) continue;
                // A number without a text, such as 3, is treated as 6 as well.
                item->jkzt = stateText(state).empty() ? 6 : state;
                // Channel 0 marks a mere query, which leaves the channel of the original order in
                // place.
                if (channel != 0) item->stored.channel = channel;
                // An order that ended unpaid no longer holds the declaration to its channel.
                if (item->jkzt == 0 || item->jkzt == 2) item->stored.lock = 0;
                // Once paid, nothing is open any more, so the lock, voucher number and code are
                // cleared and tiedChannel finds no order.
                if (item->jkzt == 1) {
                    item->stored.lock = 0;
                    item->stored.jkpzh.clear();
                    item->stored.ewmbh.clear();
                    item->stored.sxsj.clear();
                }
                changed.push_back(item.get());
                (item->jkzt == 1 ? paid : others)++;
                const std::string msg = serverText(row, "msg");
                lines += "\n" + item->xm + "(" + item->skssqq + "至" + item->skssqz + ")缴款状态为【" + stateText(item->jkzt) + "】" +
                         (msg.empty() || item->jkzt == 1 ? std::string() : "，" + msg);
            }
        }
        // Stored before the refusal below, so the states survive the exception.
        store(changed);
        const std::string text = std::string(what) + "完成：缴款成功" + std::to_string(paid) + "笔，其他" +
                                  std::to_string(others) + "笔。" + lines;
        // Unpaid items are an error for a payment but not for a query. With two paid and one
        // awaiting its result, PayTaxSFXY throws the summary, while a query with the same answer
        // sets it with code 0.
        if (others > 0 && channel != 0) throw Refused(text);
        error_->SetError(0, text);
    }

    // Passes channel 0, so the items keep the channel they were paid through. An empty list sends
    // no request.
    void askResults(const std::vector<ComPtr<TItem>>& own, bool) {
        if (own.empty()) return;
        pjson numbers = pjson::array();
        for (const auto& item : own) numbers.push_back(item->sbxh);
        applyResults(own, post("NS105", pjson{{"sbxhList", numbers}}, "获取缴款反馈失败："), 0, "获取缴款反馈");
    }

    ComPtr<TErrorInfo> error_;
    std::vector<ComPtr<TRecord>> last_;  // the records of the last load, which an export writes
    // The names are not yet fit for a path; SaveWSZM converts them when it writes.
    std::vector<std::pair<std::string, std::string>> certificates_;  // name, PDF bytes
};

}  // namespace scjypay

// Each call makes a separate manager with its own error text, last records and certificates, so
// calls that build on each other must go to the same one.
ComPtr<ISCJYTaxPayManager> NewScjyTaxPayManager() { return makeCom<scjypay::TSCJYTaxPayManager>(); }

// Without a factory nothing is created or registered. The local reference keeps the new manager
// alive while it is being handed over.
void RegisterScjyTaxPayManager(IServiceFactory* factory) {
    if (!factory) return;
    ComPtr<ISCJYTaxPayManager> manager = NewScjyTaxPayManager();
    factory->RegisterService(ISCJYTaxPayManager::IID, manager.get());
}

}  // namespace qwt
