/*
 * Fetches the agent's messages from the servers and keeps them, sends confirmation invitations,
 * and asks which payees are still to confirm. These requests go through post, which sends the
 * JSON, limits the answer's size and gives back its data object; noticeOf and personOf then check
 * the entries and turn them into objects. FetchNotices replaces the kept messages from a worker
 * thread and LoadNotices hands them out, with one mutex over the messages and the error
 * information. Inside, failures travel as exceptions, and the public methods turn them into a log
 * line and an error code.
 */
#include "platform/hostsvc/notice/register.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/net/netfailure.h"
#include "kernel/intf/company.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/notice/noticerepairs.h"

namespace qwt {

namespace notice_service {

constexpr const char* kNoticeServiceCode = "NX001";
constexpr const char* kPendingServiceCode = "NX002";
constexpr const char* kInviteServiceCode = "NX003";

using notice_json = nlohmann::ordered_json;

// What one fetch takes from the servers; past a cap the whole answer is refused and the messages
// kept before stay as they were.
constexpr std::size_t kMaxAnswerBytes = 4u << 20;
constexpr std::size_t kMaxNotices = 500;
// The limits named Chars are compared with u8Length, so they count characters and not bytes.
constexpr std::size_t kMaxTitleChars = 200;
constexpr std::size_t kMaxContentChars = 20000;
// Counted in bytes, unlike the other text limits: 16 * 1024 = 16384.
constexpr std::size_t kMaxExtensionBytes = 16u << 10;
constexpr std::size_t kMaxTypeChars = 32;
constexpr std::size_t kMaxTimeChars = 32;
// The invitations: persons per send, payees per query, and the texts of one person.
constexpr std::size_t kMaxInvitedPersons = 1000;
constexpr std::size_t kMaxAskedPayees = 100000;
constexpr std::size_t kMaxPersonFieldChars = 100;

// A fetch that failed: the message the error information carries.
class FetchRefused : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A missing or null member gives an empty text. Other kinds of value come back as their JSON text,
// so an id sent as 12 reads the same as one sent as "12".
std::string memberText(const notice_json& obj, const char* member) {
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// A person of an invitation: the texts the dialogs read by name.
class TNoticeInfo : public TBusinessObject {
    // These names are how propText and the sorting reach the fields, so they must match the names
    // used there letter for letter.
    QWT_PROPERTIES(TNoticeInfo, TBusinessObject,
        prop("NSRID", &TNoticeInfo::nsrid),
        prop("XM", &TNoticeInfo::xm),
        prop("ZZLX", &TNoticeInfo::zzlx),
        prop("ZZHM", &TNoticeInfo::zzhm),
        prop("GJDQ", &TNoticeInfo::gjdq),
        prop("QRZT", &TNoticeInfo::qrzt),
        prop("YQQRZT", &TNoticeInfo::yqqrzt))

public:
    std::string nsrid, xm, zzlx, zzhm, gjdq, qrzt, yqqrzt;
};

// A null item gives an empty text, so callers need no test of their own.
std::string propText(IBusinessObject* item, const char* name) {
    std::string out;
    if (item) item->GetPropValueByName(name, out);
    return out;
}

// Accepts exactly one digit from 0 to 3; an empty text, "4" and "01" are refused.
bool isConfirmationStatus(const std::string& code) { return code.size() == 1 && code[0] >= '0' && code[0] <= '3'; }

// A person of the servers' list of payees still to confirm; raises with the reason past a cap.
ComPtr<TNoticeInfo> personOf(const notice_json& entry, std::size_t position) {
    // The position counts from 1, as it appears in the message to the user.
    const std::string where = "税务局端返回的第" + std::to_string(position) + "位待确认纳税人";
    if (!entry.is_object()) throw FetchRefused(where + "格式不正确，未予接收。");
    auto person = makeCom<TNoticeInfo>();
    person->nsrid = memberText(entry, "nsrid");
    person->xm = memberText(entry, "xm");
    person->zzlx = memberText(entry, "zzlx");
    person->zzhm = memberText(entry, "zzhm");
    person->gjdq = memberText(entry, "gjdq");
    person->yqqrzt = memberText(entry, "yqqrzt");
    // Both fields start from the one status the servers send under yqqrzt, just as
    // SendConfirmInvitation later writes both together.
    person->qrzt = person->yqqrzt;
    // The status is left out of this list because the check below admits only a single digit.
    for (const std::string* field : {&person->nsrid, &person->xm, &person->zzlx, &person->zzhm, &person->gjdq})
        if (u8Length(*field) > kMaxPersonFieldChars) throw FetchRefused(where + "的信息过长，未予接收。");
    // SendConfirmInvitation matches the servers' results to persons by these two texts, so a
    // person without them could not be recognised.
    if (person->zzlx.empty() || person->zzhm.empty()) throw FetchRefused(where + "缺少证件类型或证件号码，未予接收。");
    if (!isConfirmationStatus(person->yqqrzt)) throw FetchRefused(where + "的确认状态无效，未予接收。");
    return person;
}

// A list of persons that tolerates wrong indexes: reading outside the range gives null and
// deleting there does nothing. Null items are not taken in, so the sorting can use the entries
// unchecked.
class TNoticeInfos : public ComObject<INoticeInfos> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void GetItem(std::int32_t index, ComPtr<IBusinessObject>& out) override {
        out = index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    // Returns the new item's index, or -1 for a null item.
    std::int32_t Add(IBusinessObject* item) override {
        if (!item) return -1;
        items_.emplace_back(item);
        return GetCount() - 1;
    }
    void Delete(std::int32_t index) override {
        if (index >= 0 && index < GetCount()) items_.erase(items_.begin() + index);
    }
    void Clear() override { items_.clear(); }
    // Stable: entries equal in both fields keep their order.
    void Sort(const std::string& field1, const std::string& field2, bool ascending1, bool ascending2) override {
        auto texts = [&](IBusinessObject* item) {
            std::string a, b;
            item->GetPropValueByName(field1, a);
            item->GetPropValueByName(field2, b);
            return std::make_pair(a, b);
        };
        // Values are compared as text, so "10" comes before "9". Descending order swaps the
        // operands and does not negate the result: equal entries must compare as false both ways,
        // or the sort's behaviour would be undefined.
        std::stable_sort(items_.begin(), items_.end(), [&](const ComPtr<IBusinessObject>& x, const ComPtr<IBusinessObject>& y) {
            const auto [x1, x2] = texts(x.get());
            const auto [y1, y2] = texts(y.get());
            if (x1 != y1) return ascending1 ? x1 < y1 : y1 < x1;
            return ascending2 ? x2 < y2 : y2 < x2;
        });
    }

private:
    std::vector<ComPtr<IBusinessObject>> items_;
};

// A message of the centre as the centre keeps it.
class TNoticeItem : public ComObject<INoticeItem> {
public:
    std::int32_t GetNumber() override { return number; }
    void GetTitle(std::string& out) override { out = title; }
    void GetContent(std::string& out) override { out = content; }
    void GetTime(std::string& out) override { out = time; }
    void GetTypeCode(std::string& out) override { out = type; }
    void GetExtension(std::string& out) override { out = extension; }
    // Changes the object itself. LoadNotices passes on the kept objects and not copies, so the new
    // text shows up in later loads until a fetch replaces the messages.
    void SetExtension(const std::string& value) override { extension = value; }

    std::int32_t number = 0;
    std::string title, content, time, type, extension;
};

// One notice of the servers' list; raises with the reason past a cap.
ComPtr<TNoticeItem> noticeOf(const notice_json& entry, std::size_t position) {
    const std::string where = "税务局端返回的第" + std::to_string(position) + "条消息";
    if (!entry.is_object()) throw FetchRefused(where + "格式不正确，未予接收。");
    auto item = makeCom<TNoticeItem>();
    long long number = 0;
    // The id may come as a number or as text and must lie between 0 and 2147483647. The test is
    // made on the wide type, so the cast below loses nothing.
    if (!tryParseInt(memberText(entry, "id"), number) || number < 0 || number > std::numeric_limits<std::int32_t>::max())
        throw FetchRefused(where + "的编号无效，未予接收。");
    item->number = static_cast<std::int32_t>(number);
    // Trimmed because LoadNotices compares the type exactly; a blank around it would hide the
    // message from the filter.
    item->type = trim(memberText(entry, "xxlx"));
    item->title = memberText(entry, "bt");
    item->content = memberText(entry, "nr");
    item->time = memberText(entry, "sj");
    item->extension = memberText(entry, "ywkzzd");
    if (item->type.empty() || u8Length(item->type) > kMaxTypeChars) throw FetchRefused(where + "的类型无效，未予接收。");
    if (u8Length(item->title) > kMaxTitleChars)
        throw FetchRefused(where + "的标题超过" + std::to_string(kMaxTitleChars) + "个字，未予接收。");
    if (u8Length(item->content) > kMaxContentChars)
        throw FetchRefused(where + "的内容超过" + std::to_string(kMaxContentChars) + "个字，未予接收。");
    if (u8Length(item->time) > kMaxTimeChars) throw FetchRefused(where + "的时间无效，未予接收。");
    if (item->extension.size() > kMaxExtensionBytes)
        throw FetchRefused(where + "的业务扩展信息超过16KB，未予接收。");
    return item;
}

// Follows the same index rules as the list of persons: null for a wrong index, -1 for adding null.
class TNoticeItems : public ComObject<INoticeItems> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void GetItem(std::int32_t index, ComPtr<INoticeItem>& out) override {
        out = index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    std::int32_t Add(INoticeItem* item) override {
        if (!item) return -1;
        items_.emplace_back(item);
        return GetCount() - 1;
    }
    void Clear() override { items_.clear(); }

private:
    std::vector<ComPtr<INoticeItem>> items_;
};

// Carries the caller's filter to LoadNotices, which reads the types straight from this class.
class TNoticeCondition : public ComObject<INoticeCondition> {
public:
    void SetReadState(const std::string& value) override { readState = value; }
    void SetOwnOnly(bool value) override { ownOnly = value; }
    void SetScope(const std::string& value) override { scope = value; }
    void SetTypes(const std::string& typeList) override { types = typeList; }

    std::string readState, scope, types;
    bool ownOnly = false;
};

class TNoticeManager : public ComObject<INoticeManager, INoticeRepairs> {
public:
    // One error object serves the manager for its whole life, so a caller that keeps what
    // GetErrorInfo gave sees the outcome of later calls too.
    TNoticeManager() : error_(makeCom<TErrorInfo>()) {}

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void NewNoticeList(ComPtr<INoticeInfos>& out) override { out = makeCom<TNoticeInfos>(); }

    // Sends the invitations (NX003) and writes the servers' status into every person sent, so
    // that a list showing them shows the change. True when every person was sent.
    bool SendConfirmInvitation(const std::string& code, const std::string& sdyf, INoticeInfos* persons, TDateTime time,
                               IProgressView*) override {
        TraceScope trace("TNoticeManager.SendConfirmInvitation");
        try {
            // The checks that need no server come first, so a refused call sends nothing.
            if (!validMonth(sdyf)) throw FetchRefused("所得月份【" + sdyf + "】无效。");
            const std::int32_t count = persons ? persons->GetCount() : 0;
            if (count <= 0) throw FetchRefused("所选纳税人均在等待确认，无需再次发起确认邀请。");
            if (static_cast<std::size_t>(count) > kMaxInvitedPersons)
                throw FetchRefused("一次最多向" + std::to_string(kMaxInvitedPersons) + "位纳税人发起确认邀请，请分批选择后再发起。");
            if (offline()) throw FetchRefused("离线登录状态下不能发起确认邀请，请在线登录后再发起。");
            // Holds the persons that really go out. Null entries are skipped, so this count, and
            // not the list's, is the one the answer is measured against.
            std::vector<ComPtr<IBusinessObject>> sent;
            notice_json list = notice_json::array();
            for (std::int32_t i = 0; i < count; ++i) {
                ComPtr<IBusinessObject> person;
                persons->GetItem(i, person);
                if (!person) continue;
                list.push_back({{"nsrid", propText(person.get(), "NSRID")}, {"xm", propText(person.get(), "XM")},
                                {"zzlx", propText(person.get(), "ZZLX")}, {"zzhm", propText(person.get(), "ZZHM")},
                                {"gjdq", propText(person.get(), "GJDQ")}});
                sent.push_back(person);
            }
            const notice_json data = post(kInviteServiceCode, notice_json{{"djxh", agentDjxh()}, {"ywdm", code}, {"sdyf", sdyf},
                                                                          {"yqsj", dateTimeToStr(time)}, {"ryList", list}},
                                          "发起确认邀请失败：", "确认邀请结果");
            const auto results = data.find("ryList");
            // Fewer results than persons are accepted, and those without one are reported as
            // failed below. More results than persons cannot belong to this request and are
            // refused.
            if (results == data.end() || !results->is_array() || results->size() > sent.size())
                throw std::runtime_error("税务局端返回的确认邀请结果格式不正确。");
            std::size_t succeeded = 0;
            std::string failures;
            for (const auto& person : sent) {
                const std::string zzlx = propText(person.get(), "ZZLX"), zzhm = propText(person.get(), "ZZHM");
                // Results are matched by document type and number, not by their position in the
                // answer. The loop does not stop at a match, so the last of several matching
                // results counts.
                const notice_json* result = nullptr;
                for (const auto& r : *results)
                    if (r.is_object() && memberText(r, "zzlx") == zzlx && memberText(r, "zzhm") == zzhm) result = &r;
                const std::string status = result ? memberText(*result, "yqqrzt") : std::string();
                // A valid status is taken over even when this person's invitation failed; a
                // missing or invalid one leaves the old status standing.
                if (isConfirmationStatus(status)) {
                    person->SetPropValueByName("YQQRZT", status);
                    person->SetPropValueByName("QRZT", status);
                }
                // Success is decided by this mark alone, not by the status written above.
                if (result && memberText(*result, "cgbz") == "Y") {
                    ++succeeded;
                    continue;
                }
                std::string reason = result ? memberText(*result, "sbyy") : std::string();
                if (reason.empty()) reason = "税务局端未返回该纳税人的发起结果。";
                // The servers' reason is cut to 100 characters, so that a long one cannot swamp
                // the message.
                failures += "\n姓名【" + propText(person.get(), "XM") + "】：" + u8Substr(reason, 0, kMaxPersonFieldChars);
            }
            std::string summary = "已成功向" + std::to_string(succeeded) + "位纳税人发起确认邀请。";
            if (failures.empty()) {
                // Code 0 with a text is success with something to show; only code 0 with an empty
                // text resets the error information.
                setError(0, summary);
                LogInfoFmt("[TNoticeManager.SendConfirmInvitation]发起确认邀请%d人", static_cast<int>(succeeded));
                return true;
            }
            // With 3 persons sent and 2 successes, the text names 2 invited and 3 - 2 = 1 not
            // invited, followed by one line for that person.
            setError(1, summary + "以下" + std::to_string(sent.size() - succeeded) + "位纳税人未发起：" + failures);
            return false;
        } catch (const FetchRefused& e) {
            // FetchRefused is itself a runtime_error, so its handler has to stand before the
            // general one. A refusal gives code 1 and a warning; other exceptions give -1 and an
            // error in the log.
            LogWarning(std::string("[TNoticeManager.SendConfirmInvitation]") + e.what());
            setError(1, e.what());
        } catch (const std::exception& e) {
            LogError(std::string("[TNoticeManager.SendConfirmInvitation]") + e.what());
            setError(-1, e.what());
        }
        return false;
    }

    // Fills the list with the month's payees the servers hold as still to confirm (NX002).
    // After an offline login there is nobody to ask, and nobody is held as pending.
    std::int32_t QueryPendingConfirmations(const std::string& sdyf, const std::string& payeeIds, IProgressView*,
                                           TDateTime declareTime, INoticeInfos* list) override {
        TraceScope trace("TNoticeManager.QueryPendingConfirmations");
        setError(0, "");
        if (!validMonth(sdyf)) {
            setError(1, "所得月份【" + sdyf + "】无效。");
            return -1;
        }
        if (!list) {
            setError(1, "未提供待确认人员列表。");
            return -1;
        }
        // Emptied before anything is asked, so a failed query leaves no persons of an earlier one
        // behind.
        list->Clear();
        try {
            notice_json ids = notice_json::array();
            // Blank entries are dropped, so "a, ,b" asks for two payees.
            for (const std::string& id : split(payeeIds, ","))
                if (!trim(id).empty()) ids.push_back(trim(id));
            // With nobody to ask about or no network login, the result is success with an empty
            // list.
            if (ids.empty() || offline()) return 0;
            if (ids.size() > kMaxAskedPayees)
                throw FetchRefused("一次最多查询" + std::to_string(kMaxAskedPayees) + "位纳税人的确认状态。");
            const notice_json data = post(kPendingServiceCode, notice_json{{"djxh", agentDjxh()}, {"sdyf", sdyf},
                                                                           {"sbsj", dateTimeToStr(declareTime)}, {"nsridList", ids}},
                                          "查询纳税人确认状态失败：", "待确认纳税人数据");
            const auto persons = data.find("ryList");
            // A missing list means that nobody is pending and is not an error.
            if (persons == data.end() || persons->is_null()) return 0;
            if (!persons->is_array()) throw std::runtime_error("税务局端返回的待确认纳税人列表格式不正确。");
            // The answer can only name payees that were asked about, so a longer list is refused.
            if (persons->size() > ids.size()) throw FetchRefused("税务局端返回的待确认纳税人多于所查询的纳税人，未予接收。");
            // The entries are checked into this vector first. personOf throws on a bad one, and
            // then none of them reaches the caller's list.
            std::vector<ComPtr<TNoticeInfo>> taken;
            for (const auto& entry : *persons) taken.push_back(personOf(entry, taken.size() + 1));
            for (const auto& person : taken) list->Add(person.get());
            return 0;
        } catch (const FetchRefused& e) {
            LogWarning(std::string("[TNoticeManager.QueryPendingConfirmations]") + e.what());
            setError(1, e.what());
        } catch (const std::exception& e) {
            LogError(std::string("[TNoticeManager.QueryPendingConfirmations]") + e.what());
            setError(-1, e.what());
        }
        return -1;
    }

    std::int32_t MarkExpiredNoticesRead(const std::string& now) override {
        TraceScope trace("TNoticeManager.MarkExpiredNoticesRead");
        setError(0, "");
        try {
            // This call reports failure by throwing; the handler turns that into code 1 and the
            // result -1.
            notices::MarkExpiredNoticesRead(GetGlobalDBMechanism().get(), now);
            return 0;
        } catch (const std::exception& e) {
            LogError(std::string("[TNoticeManager.MarkExpiredNoticesRead]") + e.what());
            setError(1, e.what());
            return -1;
        }
    }

    void NewCondition(ComPtr<INoticeCondition>& out) override { out = makeCom<TNoticeCondition>(); }
    void NewNoticeItems(ComPtr<INoticeItems>& out) override { out = makeCom<TNoticeItems>(); }

    // The messages kept of the types the condition names (all when it names none).
    std::int32_t LoadNotices(INoticeCondition* condition, INoticeItems* list) override {
        TraceScope trace("TNoticeManager.LoadNotices");
        if (!list) {
            setError(1, "未提供消息列表。");
            return -1;
        }
        std::string types;
        // A null condition, or one of another class, leaves the types empty, and then the filter
        // lets everything through.
        if (auto* own = dynamic_cast<TNoticeCondition*>(condition)) types = own->types;
        // Separators on both ends make the search match whole types: "01;02" becomes ";01;02;",
        // where ";01;" is found but ";1;" is not.
        const std::string wrapped = ";" + types + ";";
        list->Clear();
        std::lock_guard<std::mutex> guard(mutex_);
        // Reset directly and not through setError, which would lock the mutex this thread already
        // holds.
        error_->Reset();
        for (const auto& item : kept_)
            if (types.empty() || wrapped.find(";" + item->type + ";") != std::string::npos) list->Add(item.get());
        return 0;
    }

    // Asks the servers for the agent's pending messages (NX001) and keeps what they answer in
    // place of what was kept. Runs on a worker thread: nothing of the manager is touched outside
    // the mutex, and the network is used only through the cloud channel's manager. Without a
    // network login there is nobody to ask: nothing is fetched.
    void FetchNotices(std::int32_t) override {
        TraceScope trace("TNoticeManager.FetchNotices");
        try {
            auto company = GetDOZACompanyManager();
            if (!company || company->GetIdentifyMethod() == TIdentifyMethod::imOffline) {
                LogInfo("[TNoticeManager.FetchNotices]离线登录，不从税务局端获取消息");
                setError(0, "");
                return;
            }
            // The network call runs before the mutex is taken, so LoadNotices and GetMessageCount
            // do not wait for the servers. If it throws, the kept messages stay untouched.
            std::vector<ComPtr<TNoticeItem>> fetched = fetch();
            std::lock_guard<std::mutex> guard(mutex_);
            kept_ = std::move(fetched);
            error_->Reset();
            LogInfoFmt("[TNoticeManager.FetchNotices]获取消息%d条", static_cast<int>(kept_.size()));
        } catch (const FetchRefused& e) {
            LogWarning(std::string("[TNoticeManager.FetchNotices]") + e.what());
            // The guard belongs to the try block and is released by the time a handler runs, so
            // setError can lock again.
            setError(1, e.what());
        } catch (const std::exception& e) {
            LogError(std::string("[TNoticeManager.FetchNotices]") + e.what());
            setError(-1, e.what());
        }
    }

    std::int32_t GetMessageCount() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return static_cast<std::int32_t>(kept_.size());
    }

private:
    // Takes the mutex itself, so it must not be called while the mutex is held.
    void setError(std::int32_t code, const std::string& text) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (code == 0 && text.empty()) error_->Reset();
        else error_->SetError(code, text);
    }

    // Expects six characters whose last two give a month: "202402" leaves 2 and passes, while
    // "202400" and "202413" leave 0 and 13 and fail. The year is not checked.
    static bool validMonth(const std::string& sdyf) {
        long long month = 0;
        return sdyf.size() == 6 && tryParseInt(sdyf, month) && month % 100 >= 1 && month % 100 <= 12;
    }

    // Without a company manager there is no login to speak of, so that counts as offline as well.
    static bool offline() {
        auto company = GetDOZACompanyManager();
        return !company || company->GetIdentifyMethod() == TIdentifyMethod::imOffline;
    }

    // Without a current agent the text is empty, and the request is still sent with it.
    static std::string agentDjxh() {
        std::string djxh;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetDJXH(djxh);
        return djxh;
    }

    // Posts a request through the cloud channel and gives the answer's data object; raises with
    // the reason (a failed post's reason after `failedText`).
    static notice_json post(const char* serviceCode, const notice_json& request, const std::string& failedText,
                            const std::string& subject) {
        ComPtr<INetManager> net = GetGlobalNetManagerCloud();
        if (!net) throw FetchRefused("创建网络通信接口失败！");
        ComPtr<INetInfo> info;
        net->NewNetInfo(serviceCode, info);
        if (!info) throw FetchRefused("创建网络请求失败！");
        info->SetRequestData(request.dump());
        if (net->HttpPost(info.get()) != 0) throw FetchRefused(failedText + NetFailureText(net.get(), info.get()));
        std::string response;
        info->GetResponseData(response);
        // Measured before parsing, so an oversized answer costs no parsing.
        if (response.size() > kMaxAnswerBytes) throw FetchRefused("税务局端返回的" + subject + "超过4MB，未予接收。");
        bool tooDeep = false;
        const auto answer = ParseBoundedJson<notice_json>(response, &tooDeep);
        if (answer.is_discarded() || !answer.is_object())
            throw std::runtime_error(JsonRefusedText("税务局端返回的" + subject + "格式不正确。", tooDeep));
        // The answer is const, and reading a missing member of a const object with [] is
        // undefined, hence the test first. No data at all counts as an empty object.
        notice_json data = answer.contains("data") ? answer["data"] : notice_json::object();
        // The data may itself be JSON packed in a string, which is parsed a second time. If that
        // fails, the result is no object and is refused below.
        if (data.is_string()) data = ParseBoundedJson<notice_json>(data.get<std::string>(), &tooDeep);
        // A null becomes an empty object, so callers can look up members without checking the kind
        // first.
        if (data.is_null()) data = notice_json::object();
        if (!data.is_object()) throw std::runtime_error(JsonRefusedText("税务局端返回的" + subject + "格式不正确。", tooDeep));
        return data;
    }

    // The servers' list of the current agent; raises with the reason.
    std::vector<ComPtr<TNoticeItem>> fetch() {
        // Gives the messages sorted by their time as text, which matches the order in time only
        // when the times share one form with the largest unit first. Messages with equal times
        // keep the servers' order.
        const notice_json data = post(kNoticeServiceCode, notice_json{{"djxh", agentDjxh()}}, "获取消息失败：", "消息数据");
        auto list = data.find("xxList");
        std::vector<ComPtr<TNoticeItem>> out;
        // No list means no messages. This is a valid answer, so FetchNotices then replaces the
        // kept messages with none.
        if (list == data.end() || list->is_null()) return out;
        if (!list->is_array()) throw std::runtime_error("税务局端返回的消息列表格式不正确。");
        if (list->size() > kMaxNotices)
            throw FetchRefused("税务局端返回的消息超过" + std::to_string(kMaxNotices) + "条，未予接收。");
        // The size of the result so far plus 1 is the entry's position. One bad entry throws, and
        // the whole answer is given up with it.
        for (const auto& entry : *list) out.push_back(noticeOf(entry, out.size() + 1));
        // Newest first, as the home page lists them.
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->time > b->time; });
        return out;
    }

    ComPtr<TErrorInfo> error_;  // written only under mutex_: the fetch runs on a worker thread
    std::mutex mutex_;  // guards kept_ and error_
    // Replaced as a whole by a successful fetch and not changed entry by entry, so a load sees
    // either the old set or the new one.
    std::vector<ComPtr<TNoticeItem>> kept_;
};

}  // namespace notice_service

ComPtr<INoticeManager> NewNoticeManager() { return makeCom<notice_service::TNoticeManager>(); }

// Registers a finished object and not a recipe for one, so the messages and the error information
// belong to this one manager. A null factory is ignored.
void RegisterNoticeManager(IServiceFactory* factory) {
    if (!factory) return;
    ComPtr<INoticeManager> manager = NewNoticeManager();
    factory->RegisterService(INoticeManager::IID, manager.get());
}

}  // namespace qwt
