// The staff collection screen's operations of the register: search, the user's save and delete
// with their refusals, the report of payees to the tax servers and the fetch of their state.
#include "payees/core/nsrcollect.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/payeefields.h"
#include "kernel/rtl/files.h"
#include "kernel/net/netfailure.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "payees/core/nsrcolumns.h"
#include "payees/core/nsrdao.h"
#include "payees/core/nsritem.h"
#include "payees/core/nsritems.h"
#include "payees/core/nsrmanager.h"

namespace qwt::payees {

namespace collect_detail {  // named: the library's files compile in batches

using ojson = nlohmann::ordered_json;

// The employment types of the employment-type dictionary.
constexpr std::int32_t kEmploymentTypes[] = {10, 21, 22, 23, 29};
// Longest text the servers' feedback may put into a payee's field.
constexpr std::size_t kMaxFeedbackText = 1000;

// Fields the servers hold of a payee: a change of one means reporting again.
constexpr int kReportedTexts[] = {T_XM, T_ZZLX, T_ZZHM, T_GJ, T_XB, T_LXDH, T_WJR_XM, T_CJZH, T_LSZH};
constexpr int kReportedInts[] = {I_NSRZT, I_RZSGLX, I_SFCJ, I_SFGL, I_SFLS};
// These are compared by day through dayText, so a different time of day alone does not cause a new
// report.
constexpr int kReportedDates[] = {D_CSNY, D_RZSGRQ, D_LZRQ};

// Carries a refusal in words meant for the user; the public operations catch it as std::exception
// and pass it to fail() under their own name.
class CollectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Accepts ASCII digits only: full-width digits or a number with spaces or a country prefix fail on
// the length or on a character. An empty text fails too, so callers test for it first.
bool isMobileNumber(const std::string& s) {
    if (s.size() != 11 || s[0] != '1') return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Birth date and sex code ("1" male, "2" female) of a valid resident identity card number.
void idCardFacts(const std::string& number, TDateTime& birth, std::string& sex) {
    // Positions count from 0 in the 18-character number: characters 6 to 13 hold the birth date,
    // so "19900307" there gives 1990, 3 and 7. Character 16 is odd for a man and even for a woman.
    // The number must have passed IsValidIdCardNumber, as neither the length nor the digits are
    // checked here.
    const int y = std::stoi(number.substr(6, 4)), m = std::stoi(number.substr(10, 2)),
              d = std::stoi(number.substr(12, 2));
    birth = encodeDate(y, m, d);
    sex = ((number[16] - '0') % 2 == 1) ? "1" : "2";
}

// An unset date becomes empty text instead of the text of the zero date; both the request and the
// comparison of two records rely on this.
std::string dayText(TDateTime d) { return hasDate(d) ? dateToStr(d) : std::string(); }

// Builds the servers' form of one payee. Numbers and states go out as texts, dates as days, and
// the ordered JSON type keeps the fields in the order they are set here.
ojson reportedPayee(const TNsrItem& p) {
    ojson o = ojson::object();
    o["nsrid"] = p.text(T_NSRID);
    o["xm"] = p.text(T_XM);
    o["zzlx"] = p.text(T_ZZLX);
    o["zzhm"] = p.text(T_ZZHM);
    o["gj"] = p.text(T_GJ);
    o["xb"] = p.text(T_XB);
    o["csny"] = dayText(p.date(D_CSNY));
    o["nsrzt"] = std::to_string(p.integer(I_NSRZT));
    o["rzsglx"] = std::to_string(p.integer(I_RZSGLX));
    o["rzsgrq"] = dayText(p.date(D_RZSGRQ));
    o["lzrq"] = dayText(p.date(D_LZRQ));
    o["lxdh"] = p.text(T_LXDH);
    o["sfcj"] = std::to_string(p.integer(I_SFCJ));
    o["sfgl"] = std::to_string(p.integer(I_SFGL));
    o["sfls"] = std::to_string(p.integer(I_SFLS));
    o["wjrxm"] = p.text(T_WJR_XM);
    return o;
}

// Missing, null and non-object input all read as empty. A value that is not a string is taken in
// its JSON form, so a state sent as the number 2 and one sent as "2" both give "2".
std::string textOf(const ojson& o, const char* key) {
    if (!o.is_object()) return {};
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// A text of the servers' feedback: refused past the cap.
std::string feedbackText(const ojson& o, const char* key) {
    // The cap counts bytes, not characters: 1000 bytes pass and 1001 raise. Raising abandons the
    // current batch before any of it is stored.
    std::string s = textOf(o, key);
    if (s.size() > kMaxFeedbackText) throw CollectError("税务局端返回的人员反馈信息过长，请稍后重试。");
    return s;
}

// The loaded payees in either report state.
std::vector<ComPtr<TNsrItem>> inStates(TNsrItems& items, std::int32_t a, std::int32_t b) {
    // The result holds its own references to the payees, so storing one batch does not disturb the
    // list the later batches are cut from. Passing the same state twice selects just that state.
    std::vector<ComPtr<TNsrItem>> out;
    for (int i = 0; i < items.count(); ++i) {
        ComPtr<TNsrItem> p = implOf(items.nsr(i));
        if (p && (p->integer(I_SBZT) == a || p->integer(I_SBZT) == b)) out.push_back(p);
    }
    return out;
}

// Hands the number back unchanged when there is one, so a request is never built with an empty
// djxh; action completes the sentence shown to the user.
std::string requireDjxh(std::string djxh, const char* action) {
    if (djxh.empty()) throw CollectError(std::string("未取得扣缴单位的登记序号，请重新登录后再") + action + "。");
    return djxh;
}

ComPtr<IProgressView> progressOr(IProgressView* progress) {
    return progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
}

// The payees [from, to) of each batch the servers take at once, under one progress.
template <class SendBatch>
void inBatches(std::size_t total, IProgressView& view, const char* title, SendBatch&& sendBatch) {
    // With a batch size of 100, 250 payees would give [0,100), [100,200) and [200,250). The
    // position moves only after a batch returned. An exception from sendBatch stops the loop at
    // once, and closing the view is left to the caller.
    view.Start(title, static_cast<std::int32_t>(total), "进度");
    for (std::size_t from = 0; from < total; from += kReportBatch) {
        const std::size_t to = std::min(total, from + kReportBatch);
        sendBatch(from, to);
        view.SetPosition(static_cast<std::int32_t>(to));
    }
}

// A copy to change and store: the loaded payee changes only once the store succeeded.
ComPtr<TNsrItem> copyOf(TNsrItem& payee) {
    ComPtr<INsrItem> c;
    payee.Clone(c);
    return implOf(c.get());
}

}  // namespace collect_detail

using namespace collect_detail;

// A state outside the four known ones gives an empty text, so a caller can show the result without
// checking the value first.
const char* ReportStateName(std::int32_t sbzt) {
    switch (sbzt) {
        case kReportToSend: return "待报送";
        case kReportWaiting: return "报送中";
        case kReportSucceeded: return "报送成功";
        case kReportRefused: return "报送失败";
        default: return "";
    }
}

// Completes a record from its card number and reports contradictions. It changes the item, but
// only where a field is empty: a birth date or sex already entered is kept and yields a finding
// when it differs. Another document type or an invalid number returns no finding and changes
// nothing.
std::vector<Finding> FillFromIdCard(TNsrItem& item) {
    std::vector<Finding> out;
    const std::string zzhm = trim(item.text(T_ZZHM));
    if (trim(item.text(T_ZZLX)) != kResidentIdCard || !IsValidIdCardNumber(zzhm)) return out;
    TDateTime birth;
    std::string sex;
    idCardFacts(zzhm, birth, sex);
    // The entered date is cut to its day before comparing, because the date from the card number
    // has no time of day.
    if (!hasDate(item.date(D_CSNY)))
        item.dateRef(D_CSNY) = birth;
    else if (dateOf(item.date(D_CSNY)).value != birth.value)
        out.push_back({"CSNY", "出生日期与居民身份证号码不一致。"});
    if (trim(item.text(T_XB)).empty())
        item.textRef(T_XB) = sex;
    else if (trim(item.text(T_XB)) != sex)
        out.push_back({"XB", "性别与居民身份证号码不一致。"});
    return out;
}

// Gathers all findings instead of stopping at the first, so the user can correct them in one go;
// an empty list means the record passed. The item may come back with birth date and sex filled in
// from its card number.
std::vector<Finding> CheckCollectedItem(TNsrItem& item) {
    std::vector<Finding> out;
    const std::string zzlx = trim(item.text(T_ZZLX));
    const std::string zzhm = trim(item.text(T_ZZHM));
    if (trim(item.text(T_GJ)).empty()) out.push_back({"GJ", "国籍(地区)不能为空。"});
    bool knownType = false;
    for (std::int32_t t : kEmploymentTypes) knownType = knownType || item.integer(I_RZSGLX) == t;
    if (!knownType) out.push_back({"RZSGLX", "任职受雇从业类型不能为空。"});
    if (!hasDate(item.date(D_RZSGRQ))) out.push_back({"RZSGRQ", "任职受雇从业日期不能为空。"});
    // This has to come before the birth date check below, which then also sees a date just taken
    // from the card number. Holders of other documents must enter sex and birth date themselves.
    if (zzlx == kResidentIdCard && IsValidIdCardNumber(zzhm)) {
        for (auto& f : FillFromIdCard(item)) out.push_back(std::move(f));
    } else if (zzlx != kResidentIdCard) {
        if (trim(item.text(T_XB)).empty()) out.push_back({"XB", "性别不能为空。"});
        if (!hasDate(item.date(D_CSNY))) out.push_back({"CSNY", "出生日期不能为空。"});
    }
    // The three days are passed as text, with an unset one empty; an empty answer means there is
    // no objection.
    if (std::string why = BirthDateRefusal(dayText(item.date(D_CSNY)), dayText(item.date(D_RZSGRQ)), dateToStr(now()));
        !why.empty())
        out.push_back({"CSNY", std::move(why)});
    const std::string phone = trim(item.text(T_LXDH));
    // The phone number is optional: an empty one passes, and only a number that was entered has to
    // have the right form.
    if (!phone.empty() && !isMobileNumber(phone)) out.push_back({"LXDH", "手机号码应为以1开头的11位数字。"});
    // Compared by day and only when both dates are set, so leaving on the day of hiring is
    // allowed.
    if (hasDate(item.date(D_LZRQ)) && hasDate(item.date(D_RZSGRQ)) &&
        dateOf(item.date(D_LZRQ)).value < dateOf(item.date(D_RZSGRQ)).value)
        out.push_back({"LZRQ", "离职日期不能早于任职受雇从业日期。"});
    return out;
}

// Decides whether a saved change has to reach the servers again. Surrounding blanks and times of
// day are ignored, so retyping a name with a trailing space does not send the payee once more.
bool ReportedFieldsDiffer(const TNsrItem& a, const TNsrItem& b) {
    for (int s : kReportedTexts)
        if (trim(a.text(s)) != trim(b.text(s))) return true;
    for (int s : kReportedInts)
        if (a.integer(s) != b.integer(s)) return true;
    for (int s : kReportedDates)
        if (dayText(a.date(s)) != dayText(b.date(s))) return true;
    return false;
}

// The feedback text belongs to the previous report and would be misleading beside the new state,
// so both change together.
void MarkToReport(TNsrItem& item) {
    item.intRef(I_SBZT) = kReportToSend;
    item.textRef(T_FKXX).clear();
}

// The archive number is tested as well as the state because a changed payee goes back to waiting
// to be sent while SaveCollectedNsrItem keeps its number; by the state alone it would count as
// never reported.
bool EverReported(const TNsrItem& item) {
    return !item.text(T_ZRRDZDAH).empty() || item.integer(I_SBZT) == kReportSucceeded;
}

// ---- the register's operations ---------------------------------------------------------------

ComPtr<INetManager> TTaxNsrManager::netManager() { return GetGlobalNetManagerCloud(); }

// Returns empty text when no agent is loaded; requireDjxh turns that into a refusal when a request
// needs the number.
std::string TTaxNsrManager::agentDjxh() {
    std::string djxh;
    if (auto agent = GetGlobalKjywrInfo()) agent->GetDJXH(djxh);
    return djxh;
}

std::string TTaxNsrManager::templatesFolder() {
    std::string folder;
    if (auto sub = GetGlobalSubAppInfo()) sub->GetTemplatesPath(folder);
    return folder;
}

// Finds payees by part of the name, of T_XM_PY or of the document number; an empty search text
// finds everyone. The previous content of out is dropped first.
std::int32_t TTaxNsrManager::SearchNsrItems(const std::string& text, INsrItems* out) {
    try {
        requireInit();
        if (!out) throw CollectError("人员列表为空。");
        const std::string upper = upperCase(trim(text));
        const std::string lower = lowerCase(trim(text));
        out->Clear();
        for (int i = 0; i < items_->count(); ++i) {
            ComPtr<TNsrItem> p = implOf(items_->nsr(i));
            if (!p) continue;
            // Name and document number are raised to upper case on both sides. T_XM_PY is compared
            // as stored with the lower-case search text, so it matches only where it is held in
            // lower case.
            const bool hit = upper.empty() || upperCase(p->text(T_XM)).find(upper) != std::string::npos ||
                             p->text(T_XM_PY).find(lower) != std::string::npos ||
                             upperCase(p->text(T_ZZHM)).find(upper) != std::string::npos;
            if (hit) out->Add(static_cast<INsrItem*>(p.get()));
        }
        error_->Reset();
        return 0;
    } catch (const std::exception& e) {
        return fail("SearchNsrItems", e);
    }
}

// Saves one payee from the screen, new when its NSRID is empty and otherwise a change of the
// loaded one. The order is identity lock, field checks, duplicate check, report state, store, and
// only then the caller's record.
std::int32_t TTaxNsrManager::SaveCollectedNsrItem(INsrItem* item) {
    try {
        requireInit();
        if (!item) throw CollectError("人员信息为空。");
        // Worked on in a copy: a refusal leaves the caller's record as it was.
        ComPtr<INsrItem> copy;
        item->Clone(copy);
        ComPtr<TNsrItem> rec = ownRecord(copy.get());
        const std::string id = rec->text(T_NSRID);
        ComPtr<TNsrItem> old;
        if (!id.empty()) {
            old = implOf(items_->nsr(items_->IndexOfNSRID(id)));
            if (!old) throw CollectError("该人员不存在或已被删除，请刷新后重试。");
            // The servers know a reported payee by this document, so type and number are locked
            // from then on, even while a later change waits to be sent.
            if (EverReported(*old) && (!sameText(old->text(T_ZZLX), rec->text(T_ZZLX)) ||
                                       !sameText(old->text(T_ZZHM), rec->text(T_ZZHM))))
                throw CollectError("该人员已报送成功，不允许修改证件类型和证件号码。");
        }
        // Both groups of checks end up in one message. They run before the comparison with the old
        // record because CheckCollectedItem can fill birth date and sex, which are among the
        // reported fields.
        std::string msg;
        for (const auto& f : CheckNsrItem(*rec)) msg += f.message + "\r\n";
        for (const auto& f : CheckCollectedItem(*rec)) msg += f.message + "\r\n";
        if (!msg.empty()) throw CollectError(msg);

        // A negative index means nobody holds this document. When a payee is changed, finding the
        // payee itself is no duplicate.
        const int holder = items_->IndexOfDocument(rec->text(T_ZZLX), rec->text(T_ZZHM));
        if (old) {
            if (holder >= 0 && holder != items_->IndexOfNSRID(id))
                throw CollectError("证件类型和证件号码与其他人员重复。");
            // The report's own fields stay as the register holds them.
            rec->intRef(I_SBZT) = old->integer(I_SBZT);
            rec->intRef(I_RZZT) = old->integer(I_RZZT);
            rec->textRef(T_FKXX) = old->text(T_FKXX);
            rec->textRef(T_ZRRDZDAH) = old->text(T_ZRRDZDAH);
            rec->textRef(T_ZRRDJXH) = old->text(T_ZRRDJXH);
            // Has to follow the copying above, which would otherwise put the old state and
            // feedback back over the mark.
            if (ReportedFieldsDiffer(*old, *rec)) MarkToReport(*rec);
        } else {
            if (holder >= 0) throw CollectError("证件类型和证件号码与已采集的人员重复。");
            MarkToReport(*rec);
            // A new payee has no answer from the servers yet, so values the caller brought along
            // in these fields are dropped.
            rec->intRef(I_RZZT) = 0;
            rec->textRef(T_ZRRDZDAH).clear();
            rec->textRef(T_ZRRDJXH).clear();
        }
        auto list = NewNsrItemList();
        list->Add(static_cast<INsrItem*>(rec.get()));
        if (SaveObjects(list.get(), nullptr) != 0) return -1;
        // A record of the module's own class takes over everything that was stored. Another
        // implementation of the interface is given the id, the report state, and the sex and birth
        // date the checks may have filled in.
        if (ComPtr<TNsrItem> own = implOf(item))
            own->copyValuesFrom(*rec);
        else {
            item->SetNSRID(rec->text(T_NSRID));
            item->SetSBZT(rec->integer(I_SBZT));
            item->SetXB(rec->text(T_XB));
            item->SetCSNY(rec->date(D_CSNY));
        }
        return 0;
    } catch (const std::exception& e) {
        return fail("SaveCollectedNsrItem", e);
    }
}

// The whole selection is checked before anything is deleted, so one payee already reported refuses
// the request for all of them.
std::int32_t TTaxNsrManager::DeleteCollectedNsrItems(INsrItems* items, IProgressView* progress) {
    try {
        requireInit();
        if (!items || items->GetCount() == 0) throw CollectError("请选择要删除的人员。");
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<INsrItem> item;
            items->GetItem(i, item);
            std::string id;
            if (item) item->GetNSRID(id);
            ComPtr<TNsrItem> held = implOf(items_->nsr(items_->IndexOfNSRID(id)));
            if (held && EverReported(*held))
                throw CollectError("人员[" + held->text(T_XM) +
                                   "]已报送成功，不允许删除；如已离职，请修改其人员状态为“非正常”并填写离职日期后报送。");
        }
        return DeleteObjects(items, progress);
    } catch (const std::exception& e) {
        return fail("DeleteCollectedNsrItems", e);
    }
}

// The path is emptied at the start and set only after the file was written, so a caller never gets
// the path of a failed copy.
std::int32_t TTaxNsrManager::SaveImportTemplate(const std::string& folder, std::string& path) {
    path.clear();
    try {
        namespace fs = std::filesystem;
        if (trim(folder).empty()) throw CollectError("请选择模板的保存位置。");
        const fs::path source = fs::path(templatesFolder()) / kPayeeTemplateFile;
        // With an error code the file system tests answer false instead of raising, so an
        // unreachable folder ends in the refusals below.
        std::error_code ec;
        if (!fs::is_regular_file(source, ec)) throw CollectError("模板文件不存在！");
        if (!fs::is_directory(folder, ec)) throw CollectError("保存位置不是可用的文件夹。");
        const std::string target = (fs::path(folder) / kPayeeTemplateFile).string();
        if (!SavePrivateFile(target, LoadFileToString(source.string())))
            throw CollectError("模板下载失败：文件保存到目标路径失败。");
        path = target;
        error_->Reset();
        return 0;
    } catch (const std::exception& e) {
        return fail("SaveImportTemplate", e);
    }
}

// Posts one request of the payee services; the answer's "data", or raises with the reason.
ojson TTaxNsrManager::postPayeeService(const std::string& code, ojson body) {
    // Each failure on the way raises, from a missing network object to an answer that is not JSON,
    // so callers handle only the returned data.
    ComPtr<INetManager> net = netManager();
    if (!net) throw CollectError("创建网络通信接口失败！");
    ComPtr<INetInfo> info;
    net->NewNetInfo(code, info);
    if (!info) throw CollectError("创建网络请求失败！");
    // Invalid UTF-8 in a payee's text is replaced by the substitute character; the default
    // handling of dump would raise and stop the whole batch.
    info->SetRequestData(body.dump(-1, ' ', false, ojson::error_handler_t::replace));
    if (net->HttpPost(info.get()) != 0) throw CollectError(NetFailureText(net.get(), info.get()));
    std::string response;
    info->GetResponseData(response);
    bool tooDeep = false;
    auto answer = ParseBoundedJson<ojson>(response, &tooDeep);
    if (answer.is_discarded() || !answer.is_object())
        throw CollectError(JsonRefusedText("税务局端返回的数据格式不正确。", tooDeep));
    // The data may be absent, a JSON value, or a string that itself contains JSON and is parsed a
    // second time. Absent data becomes an empty object, and the kind of any other value is left
    // for the caller to check.
    auto data = answer.find("data");
    if (data == answer.end()) return ojson::object();
    if (data->is_string()) {
        auto inner = ParseBoundedJson<ojson>(data->get<std::string>(), &tooDeep);
        if (inner.is_discarded()) throw CollectError(JsonRefusedText("税务局端返回的数据格式不正确。", tooDeep));
        return inner;
    }
    return *data;
}

// Stores the changed copies in one transaction and takes them into the loaded list (the callers
// rebuild the statistics once at the end).
void TTaxNsrManager::storeStates(const std::vector<ComPtr<TNsrItem>>& changed) {
    if (changed.empty()) return;
    std::vector<TNsrItem*> raw;
    for (const auto& c : changed) raw.push_back(c.get());
    // The save comes first: if it raises, applySaved has not run and the loaded list still shows
    // the old states. The raw pointers stay valid because changed holds the references.
    TNsrDAO(ctx_.db.get(), ctx_.kjywrid).save(raw);
    const int month = statisticsMonth();
    for (auto* r : raw) applySaved(r, month, false);
}

// Sends the payees waiting to be sent and those refused before, batch by batch, and moves each to
// waiting. FetchReportFeedback later turns waiting into succeeded or refused, and a change to a
// reported field leads back to waiting to be sent.
std::int32_t TTaxNsrManager::ReportNsrItems(IProgressView* progress, std::int32_t& count) {
    count = 0;
    ComPtr<IProgressView> view = progressOr(progress);
    try {
        requireInit();
        const auto due = inStates(*items_, kReportToSend, kReportRefused);
        // Nothing to send is a success with a count of 0, decided before the registration number
        // is required.
        if (due.empty()) {
            error_->Reset();
            return 0;
        }
        const std::string djxh = requireDjxh(agentDjxh(), "报送");
        inBatches(due.size(), *view, "正在报送人员信息。。", [&](std::size_t from, std::size_t to) {
            ojson body = ojson::object();
            body["djxh"] = djxh;
            ojson list = ojson::array();
            for (std::size_t i = from; i < to; ++i) list.push_back(reportedPayee(*due[i]));
            body["ryxxList"] = std::move(list);
            postPayeeService(kReportServiceCode, std::move(body));
            // The servers hold this batch: it waits for the feedback whatever the later batches do.
            std::vector<ComPtr<TNsrItem>> sent;
            for (std::size_t i = from; i < to; ++i) {
                ComPtr<TNsrItem> copy = copyOf(*due[i]);
                copy->intRef(I_SBZT) = kReportWaiting;
                copy->textRef(T_FKXX).clear();
                sent.push_back(copy);
            }
            storeStates(sent);
            // Raised only after the batch was both accepted and stored, so after a failure count
            // still tells how many payees the earlier batches covered.
            count += static_cast<std::int32_t>(to - from);
        });
        rebuildStatistics();
        view->Finish();
        error_->Reset();
        LogInfoFmt("[TTaxNsrManager.ReportNsrItems]报送人员%d人。", count);
        return 0;
    } catch (const std::exception& e) {
        // Batches stored before the failure have already changed the loaded list, so the
        // statistics have to follow even though the operation fails.
        if (count > 0) rebuildStatistics();
        view->Finish();
        return fail("ReportNsrItems", e);
    }
}

// Asks for the result of every waiting payee and stores what the servers have decided. Payees
// without a final answer stay waiting and are asked about again on the next call.
std::int32_t TTaxNsrManager::FetchReportFeedback(IProgressView* progress, std::int32_t& succeeded,
                                                 std::int32_t& failed) {
    succeeded = failed = 0;
    ComPtr<IProgressView> view = progressOr(progress);
    try {
        requireInit();
        const auto waiting = inStates(*items_, kReportWaiting, kReportWaiting);
        if (waiting.empty()) {
            error_->Reset();
            return 0;
        }
        const std::string djxh = requireDjxh(agentDjxh(), "获取反馈");
        inBatches(waiting.size(), *view, "正在获取人员报送反馈。。", [&](std::size_t from, std::size_t to) {
            // Keyed by NSRID, so answers may come in any order and are matched to the payees of
            // this batch only.
            std::map<std::string, ComPtr<TNsrItem>> asked;
            ojson body = ojson::object();
            body["djxh"] = djxh;
            ojson list = ojson::array();
            for (std::size_t i = from; i < to; ++i) {
                list.push_back(ojson{{"nsrid", waiting[i]->text(T_NSRID)}});
                asked[waiting[i]->text(T_NSRID)] = waiting[i];
            }
            body["ryList"] = std::move(list);
            const ojson data = postPayeeService(kFeedbackServiceCode, std::move(body));
            // For data that is not an object the search is skipped, and the test below refuses it
            // before the iterator is looked at.
            auto answers = data.is_object() ? data.find("fkList") : data.end();
            if (!data.is_object() || answers == data.end() || !answers->is_array())
                throw CollectError("税务局端返回的人员反馈数据格式不正确。");
            if (answers->size() > asked.size()) throw CollectError("税务局端返回的人员反馈数据条数不正确。");
            std::vector<ComPtr<TNsrItem>> changed;
            for (const auto& a : *answers) {
                auto it = asked.find(feedbackText(a, "nsrid"));
                if (it == asked.end()) continue;  // not one of ours: ignored
                const std::string state = feedbackText(a, "sbzt");
                if (state != "2" && state != "3") continue;  // still being processed
                ComPtr<TNsrItem> copy = copyOf(*it->second);
                copy->textRef(T_FKXX) = feedbackText(a, "fkxx");
                if (state == "2") {
                    copy->intRef(I_SBZT) = kReportSucceeded;
                    copy->textRef(T_ZRRDZDAH) = feedbackText(a, "zrrdzdah");
                    copy->textRef(T_ZRRDJXH) = feedbackText(a, "zrrdjxh");
                    long long rzzt = 0;
                    // A value that is missing, not a number or outside 0 to 9 leaves the payee's
                    // present I_RZZT as it is, without failing the feedback.
                    if (tryParseInt(feedbackText(a, "rzzt"), rzzt) && rzzt >= 0 && rzzt <= 9)
                        copy->intRef(I_RZZT) = static_cast<std::int32_t>(rzzt);
                    // EverReported relies on this number. Raising here drops the whole batch, as
                    // its copies are stored only after the loop.
                    if (copy->text(T_ZRRDZDAH).empty()) throw CollectError("税务局端返回的报送成功人员缺少自然人档案号。");
                    ++succeeded;
                } else {
                    copy->intRef(I_SBZT) = kReportRefused;
                    // A refused payee gets a general text when the servers give no reason, so its
                    // feedback is never blank.
                    if (copy->text(T_FKXX).empty()) copy->textRef(T_FKXX) = "报送失败";
                    ++failed;
                }
                changed.push_back(copy);
                // Removing the entry makes a second answer for the same payee count as unknown, so
                // each payee is changed and counted once at most.
                asked.erase(it);
            }
            // Stored only when every answer of the batch was read without an objection; batches
            // stored earlier remain.
            storeStates(changed);
        });
        rebuildStatistics();
        view->Finish();
        error_->Reset();
        LogInfoFmt("[TTaxNsrManager.FetchReportFeedback]报送成功%d人，失败%d人。", succeeded, failed);
        return 0;
    } catch (const std::exception& e) {
        rebuildStatistics();
        view->Finish();
        return fail("FetchReportFeedback", e);
    }
}

}  // namespace qwt::payees
