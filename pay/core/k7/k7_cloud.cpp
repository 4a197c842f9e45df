// The cloud and JSON channels of the payment service: the agreement and bank-account downloads
// (NM003, NM005), the JSON deduction request of batches without a declaration serial (J026), and
// the declaration-serial flows: arrears (NM001), deduction (NM004) and the result query (NM002).
#include <exception>
#include <map>
#include <string>
#include <unordered_map>

#include "kernel/rtl/json.h"
#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "pay/core/access.h"
#include "pay/core/k7/k7manager.h"
#include "pay/core/k7/k7status.h"
#include "pay/core/records/payrecords.h"

namespace qwt::pay {

namespace {

using ojson = nlohmann::ordered_json;

constexpr const char* kPrincipalTax = "10";  // the tax-payment-kind dictionary's principal tax
// Takes the month text first and the report's name second, both as strings; the order of the
// arguments must follow.
constexpr const char* kUnclearLine =
    "【%s】[%s]，缴款状态不明，请确认账户是否扣款成功或联系税局查询缴款情况。若缴款成功，可从申报表报送界面更新缴款结果（建议第"
    "二天更新）。若缴款失败，请重新缴款。";

// Writes the body on one line with non-ASCII characters left as UTF-8. The replace handler matters
// for names and messages from outside: with the default handler an invalid byte sequence would
// throw, whereas here it becomes the replacement character and the request still goes out.
std::string cloudText(const ojson& body) {
    return body.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// Raises an exception instead of giving null, so callers use the result without a test. It has to
// be called inside their try block, which turns the exception into a return code.
ComPtr<INetManager> cloudNet() {
    ComPtr<INetManager> net = GetGlobalNetManagerCloud();
    if (!net) throw ServiceError("创建网络通信接口失败！");
    return net;
}

// The counterpart of cloudNet for the JSON channel. The manager comes from the global variables,
// and missing variables and a missing manager end in the same exception.
ComPtr<INetManager> jsonNet() {
    ComPtr<INetManager> net;
    if (auto gv = GetGlobalVars()) gv->GetGlobalNetManagerJson(net);
    if (!net) throw ServiceError("创建网络通信接口失败！");
    return net;
}

// Wraps the getters that answer through an out parameter, so that a value can be used inside an
// expression. The batch must not be null, since it is dereferenced at once.
std::string batchText(ITaxPayK7PCItem* b, void (ITaxPayK7PCItem::*get)(std::string&)) {
    std::string out;
    (b->*get)(out);
    return out;
}

std::string lineText(ITaxPayK7ZSPMItem* l, void (ITaxPayK7ZSPMItem::*get)(std::string&)) {
    std::string out;
    (l->*get)(out);
    return out;
}

// The batches of a list by the serials that name them: a batch's own SBXH and each of its lines'.
// A serial matches regardless of case, and of two batches it names the earlier in the list is
// taken, as a scan of the list would; one index for the whole answer keeps a long list linear.
class BatchesBySerial {
public:
    // emplace leaves an existing key alone, and that is what makes the earlier batch win; an
    // assignment through the brackets would let the later one replace it. Each batch enters its
    // own serial before those of its lines. If "ab12" is the serial of batch 0 and of a line in
    // batch 1, a search for "AB12" gives batch 0.
    explicit BatchesBySerial(ITaxPayK7PCItems* list) {
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<ITaxPayK7PCItem> b;
            list->GetItem(i, b);
            if (!b) continue;
            bySerial_.emplace(upperCase(batchText(b.get(), &ITaxPayK7PCItem::GetSBXH)), b);
            ComPtr<ITaxPayK7ZSPMItems> lines;
            b->GetZSPMItems(lines);
            for (int j = 0; j < lines->GetCount(); ++j) {
                ComPtr<ITaxPayK7ZSPMItem> l;
                lines->GetItem(j, l);
                if (l) bySerial_.emplace(upperCase(lineText(l.get(), &ITaxPayK7ZSPMItem::GetSBXH)), b);
            }
        }
    }
    // Gives an empty pointer for an unknown serial. The key is upper-cased here just as it was
    // when the index was built; changing one side alone would break the match.
    ComPtr<ITaxPayK7PCItem> find(const std::string& serial) const {
        const auto found = bySerial_.find(upperCase(serial));
        return found == bySerial_.end() ? ComPtr<ITaxPayK7PCItem>() : found->second;
    }

private:
    std::unordered_map<std::string, ComPtr<ITaxPayK7PCItem>> bySerial_;
};

}  // namespace

// --- agreements ---------------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::DoDownLoadXYCloud(std::string& response, IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DoDownLoadXYCloud");
    try {
        ojson body{{"zjlxdm", ""}, {"zjhm", ""}, {"xm", ""}, {"gjdqdm", ""}, {"nsrlxDm", "1"}};
        ComPtr<INetManager> net = cloudNet();
        return postJson(net.get(), "NM003", cloudText(body), response) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("DoDownLoadXYCloud", e);
    }
}

// Turns the answer into agreement items, removes duplicates and stores the rest through
// UpdateSFXY. The list is created if the caller passes none and is cleared before parsing, so an
// unreadable answer leaves it empty rather than with old entries.
std::int32_t TTaxPayK7Manager::DoSaveXYCloud(const std::string& response, ComPtr<ITaxPayK7XYItems>& list,
                                             IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DoSaveXYCloud");
    try {
        if (!list) CreateXYItems(list);
        list->Clear();
        const nlohmann::json answer = ParseBoundedJson<nlohmann::json>(response);
        if (answer.is_discarded() || !answer.is_object() || !answer.contains("data") || !answer["data"].is_array())
            throw std::runtime_error("三方协议应答中没有data数组。");
        // Pairs each member of the answer with the item property it fills. A further field needs
        // only another pair here, as long as the item knows the property by that name.
        static const std::pair<const char*, const char*> fields[] = {
            {"sfxydjuuid", "SFXYDJUUID"}, {"djxh", "DJXH"},         {"skssswjgDm", "SKSSSWJGDM"},
            {"sfxyh", "SFXYH"},           {"yhhbDm", "YHHBDM"},     {"yhhbMc", "YHHBMC"},
            {"yhyywdDm", "YHYYWDDM"},     {"xzqhszDm", "XZQHSZDM"}, {"qsyhhh", "QSYHHH"},
            {"khyhhh", "KHYHHH"},         {"jkzh", "JKZH"},         {"jkzhmc", "JKZHMC"},
            {"sfxyztDm", "SFXYZTDM"},     {"sfxyyzxx", "SFXYYZXX"}, {"sfxyyztgRq", "SFXYYZTGRQ"},
            {"pkbz", "PKBZ"},             {"sjtbSj", "SJTBSJ"}};
        // Taken once before the loop, so that all the agreements of one answer carry the same
        // GXSJ.
        const TDateTime stamp = now();
        for (const auto& e : answer["data"]) {
            ComPtr<ITaxPayK7XYItem> a;
            list->AddNew(a);
            for (const auto& [member, prop] : fields) a->SetPropValueByName(prop, PayJsonText(e, member));
            a->SetGXSJ(stamp);
        }
        // One agreement per number: of two, the one verified later stays; on equal dates the
        // later in the answer.
        auto verified = [&](int i) {
            ComPtr<ITaxPayK7XYItem> a;
            list->GetItem(i, a);
            std::string d;
            a->GetSFXYYZTGRQ(d);
            return PayDate(d);
        };
        auto number = [&](int i) {
            ComPtr<ITaxPayK7XYItem> a;
            list->GetItem(i, a);
            std::string n;
            a->GetSFXYH(n);
            return n;
        };
        // Both loops run from the end, so a deletion never moves an entry still to be visited, and
        // the entries above i are already unique. Take one number with dates 1, 3 and 3 at
        // positions 0, 1 and 2. At i = 1 the dates are equal and position 1 is deleted; at i = 0
        // the older date goes too, leaving the last entry.
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            for (int j = list->GetCount() - 1; j > i; --j) {
                if (number(i) != number(j)) continue;
                // Once i itself is deleted, its index names another entry, so the inner loop must
                // stop. When j is deleted instead, i stays valid and the comparison goes on
                // downwards.
                if (verified(i) <= verified(j)) {
                    list->Delete(i);
                    break;
                }
                list->Delete(j);
            }
        }
        return UpdateSFXY(list.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("DoSaveXYCloud", e);
    }
}

// --- the JSON deduction request -----------------------------------------------------------------

std::int32_t TTaxPayK7Manager::BuildKKQQJson(std::string& request, ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list) {
    TraceScope trace("TTaxPayK7Manager.BuildKKQQFile");
    if (!list || list->GetCount() == 0) {
        error_->SetError(2006007, "生成扣款请求文件失败！具体信息：不存在应征明细数据！");
        return -1;
    }
    std::string djxh, sfxyh, swjg, nsrsbh;
    if (agreement) {
        agreement->GetDJXH(djxh);
        agreement->GetSFXYH(sfxyh);
        agreement->GetSKSSSWJGDM(swjg);
    }
    PayAgent()->GetKJYWRBM(nsrsbh);
    ojson grid = ojson::array();
    std::string yblsh;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        if (!b) continue;
        if (i == 0) b->GetYBLSH(yblsh);
        // Batches with a serial belong to DoPayTaxQDSY, and without this test both channels would
        // ask for the same deduction. Of three batches with the serials "", "77" and "", two
        // entries go into the grid. It stays empty when all have serials, so PayTax_YB calls this
        // channel only if it saw a batch without one.
        if (!batchText(b.get(), &ITaxPayK7PCItem::GetSBXH).empty()) continue;
        grid.push_back(ojson{{"yzpzxh", batchText(b.get(), &ITaxPayK7PCItem::GetYZPZXH)}});
    }
    ojson body{{"zzdjxh", djxh},    {"nsrsbh", nsrsbh},  {"yzpzxhGridlb", grid}, {"sfxyh", sfxyh},
               {"zgswjgDm", swjg}, {"lrrDm", "99999999999"}, {"yblsh", yblsh}};
    request = cloudText(body);
    return 0;
}

// A refusal from BuildKKQQJson is passed on before any connection is fetched. The 0 at the end
// says the request was delivered, not that anything was paid: the batches keep the in-process code
// they were given beforehand.
std::int32_t TTaxPayK7Manager::DoPayTaxUnCloud(ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list, IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DoPayTaxUnCloud");
    try {
        std::string request;
        if (const std::int32_t r = BuildKKQQJson(request, agreement, list); r != 0) return r;
        std::string response;
        ComPtr<INetManager> net = jsonNet();
        // The answer is not read: the result query settles the batches later.
        return postJson(net.get(), "J026", request, response) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("DoPayTaxUnCloud", e);
    }
}

// --- bank accounts ------------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::DownLoadYHXX(ComPtr<ITaxPayK7YHXXItems>& list, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.DownLoadYHXX");
    error_->Reset();
    if (!list) list = makeCom<TTaxPayK7YHXXItems>();
    list->Clear();
    // Declared outside the try block because the handler below also moves the progress to its end.
    PayProgress view(progress, "正在获取缴款银行信息", 20);
    try {
        ComPtr<INetManager> net = cloudNet();
        ComPtr<IKjywrInfo> agent = PayAgent();
        std::string djxh, swjg;
        agent->GetDJXH(djxh);
        agent->GetZGSWJG(swjg);
        // Shared by both answers, which differ only in the names of the members for the account
        // number and the account name; the caller passes these as zh and mc. The bank name is read
        // from the same member in both.
        auto addAccounts = [&](const std::string& response, const char* zh, const char* mc) {
            const nlohmann::json answer = ParseBoundedJson<nlohmann::json>(response);
            if (answer.is_discarded() || !answer.is_object() || !answer.contains("data") || !answer["data"].is_array())
                throw std::runtime_error("银行账户应答中没有data数组。");
            for (const auto& e : answer["data"]) {
                const std::string account = PayJsonText(e, zh);
                ComPtr<ITaxPayK7YHXXItem> found;
                // An account is kept once, under its number, and the first entry wins. An account
                // present in both answers therefore keeps the names that came with the agreements,
                // which depends on the order of the two requests.
                list->FindByFKRZH(account, found);
                if (found) continue;
                auto item = makeCom<TTaxPayK7YHXXItem>();
                item->SetKHYHMC(PayJsonText(e, "yhyywdMc"));
                item->SetFKRZH(account);
                item->SetFKRMC(PayJsonText(e, mc));
                list->Add(static_cast<ITaxPayK7YHXXItem*>(item.get()));
            }
        };
        std::string response;
        if (!postJson(net.get(), "NM003", cloudText(ojson{{"djxh", djxh}, {"nsrlxDm", "1"}}), response)) return -1;
        addAccounts(response, "jkzh", "jkzhmc");
        if (!postJson(net.get(), "NM005", cloudText(ojson{{"djxh", djxh}, {"swjgDm", swjg}}), response)) return -1;
        addAccounts(response, "yhzh", "yhzhmc");
        view.at(100);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayK7Manager.DownLoadYHXX]") + e.what());
        view.at(100);
        return -1;
    }
}

// --- arrears of serial-numbered declarations ----------------------------------------------------

std::int32_t TTaxPayK7Manager::DoDownLoadMXQDSY(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                                IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DoDownLoadMXQDSY");
    try {
        if (!list) CreatePCItems(list);
        list->Clear();
        const std::string djxh = PayAgentDjxh();
        ojson body{{"nsrlxDm", "1"}, {"nsrdah", djxh}, {"sbxhs", ojson::array()}};
        DeclareList infos;
        if (LoadDeclareInfos(condition, infos) != 0) return -1;
        // The declarations asked for by serial, regardless of case; of two with one serial the
        // first asked answers for it, as a scan would.
        std::unordered_map<std::string, ComPtr<IQWT_DeclareInfo>> asked;
        // Only records with SYBZ 1 and a serial are asked about. The same map later decides which
        // entries of the answer are accepted.
        for (const auto& info : PayToPayInPeriod(infos, condition)) {
            std::string sbxh;
            info->GetSBXH(sbxh);
            if (info->GetSYBZ() != 1 || sbxh.empty()) continue;
            // A serial of digits travels as a JSON number.
            ojson value = ParseBoundedJson<ojson>(sbxh);
            body["sbxhs"].push_back(value.is_discarded() ? ojson(sbxh) : value);
            asked.emplace(upperCase(sbxh), info);
        }
        // The batches made here by WYSBH, so that each line finds its batch without a scan.
        std::unordered_map<std::string, ComPtr<ITaxPayK7PCItem>> batchOf;
        // Nothing to ask about is not an error, so this leaves with 1 before a connection is
        // fetched, and the list stays empty.
        if (body["sbxhs"].empty()) return 1;
        std::string response;
        ComPtr<INetManager> net = cloudNet();
        if (!postJson(net.get(), "NM001", cloudText(body), response)) return -1;
        const nlohmann::json answer = ParseBoundedJson<nlohmann::json>(response);
        if (answer.is_discarded() || !answer.is_object() || !answer.contains("data") || !answer["data"].is_array()) {
            error_->SetError(1, "下载欠税信息非标准格式，请联系主管税务机关。");
            LogError("[TTaxPayK7Manager.DoDownLoadMXQDSY]下载欠税信息非标准格式。");
            return -1;
        }
        for (const auto& e : answer["data"]) {
            const std::string kind = PayJsonText(e, "skzlDm");
            if (kind.empty()) continue;
            // Any kind other than principal tax is matched by zsSbxh instead of its own sbxh. The
            // own serial is still stored on the line further down, so BatchesBySerial can later
            // find the batch by either the declaration's serial or the line's.
            const std::string serial = kind == kPrincipalTax ? PayJsonText(e, "sbxh") : PayJsonText(e, "zsSbxh");
            if (serial.empty()) continue;
            const auto askedFor = asked.find(upperCase(serial));
            // Entries for a serial that was not asked about are dropped without a message, so they
            // never create a batch.
            if (askedFor == asked.end()) continue;
            const ComPtr<IQWT_DeclareInfo>& record = askedFor->second;
            std::string wysbh, sdyf, bblb, sbxh;
            record->GetWYSBH(wysbh);
            record->GetSDYF(sdyf);
            record->GetBBLB(bblb);
            record->GetSBXH(sbxh);
            // A reference into the map: the brackets create an empty pointer for a new WYSBH, and
            // AddNew then fills the map entry and the list together. Later entries of the same
            // declaration find the batch here and add only their line, so the values set in the
            // block below come from the first entry.
            ComPtr<ITaxPayK7PCItem>& b = batchOf[wysbh];
            if (!b) {
                list->AddNew(b);
                b->SetWYSBH(wysbh);
                b->SetYZPZXH(serial);
                b->SetSDYF(sdyf);
                b->SetBBLB(bblb);
                b->SetJKZT(record->GetKKFKBZ());
                b->SetJKRQ(now());
                b->SetSBXH(sbxh);
                b->SetQDSY(1);
            }
            ComPtr<ITaxPayK7ZSPMItems> lines;
            b->GetZSPMItems(lines);
            ComPtr<ITaxPayK7ZSPMItem> l;
            lines->AddNew(l);
            l->SetWYSBH(wysbh);
            l->SetYZPZXH(serial);
            long long n = 0;
            // Text that is not a number gives 0. DoPayTaxQDSY sends this value back to the service
            // as ybtskxh.
            l->SetYZPZMXXH(tryParseInt(PayJsonText(e, "ybtskxh"), n) ? static_cast<std::int32_t>(n) : 0);
            // Rounded to cents before it is summed, because DoPayTaxQDSY sends the amount with two
            // decimals; the batch total then equals the sum of what is sent.
            l->SetYBTSE(AnswerArrears(PayJsonText(e, "ybtye"), "ybtye").round2());
            l->SetZSSWJGDM(PayJsonText(e, "zgswjgDm"));
            l->SetZSXMDM(PayJsonText(e, "zsxmDm"));
            l->SetZSXMMC(PayJsonText(e, "zsxmMc"));
            l->SetZSPMDM(PayJsonText(e, "zspmDm"));
            l->SetZSPMMC(PayJsonText(e, "zspmMc"));
            // The rate travels as a fraction; the line keeps it in percent.
            l->SetSL(Currency::parse(PayJsonText(e, "sl")).value_or(Currency()).mul(Currency::fromInt(100)));
            l->SetSKSSQ_Q(PayDate(PayJsonText(e, "skssqq")));
            l->SetSKSSQ_Z(PayDate(PayJsonText(e, "skssqz")));
            l->SetJKQX(PayDate(PayJsonText(e, "jkqx")));
            l->SetZNJ(AnswerArrears(PayJsonText(e, "znj"), "znj").round2());
            l->SetZNTS(PayJsonMoney(e, "znts"));
            l->SetSKSSSWJGDM(PayJsonText(e, "skssswjgDm"));
            l->SetSKSSSWJGMC(PayJsonText(e, "skssswjgMc"));
            l->SetVERSION(PayJsonText(e, "version"));
            l->SetSKZLDM(kind);
            l->SetSBXH(PayJsonText(e, "sbxh"));
            const std::string total = "申报记录[" + wysbh + "]的欠税金额";
            // The amount owed is the line's YBTSE plus its ZNJ. Entries of 100.00 with 0.50 and
            // 20.00 with 0.00 bring the batch to 100.50 and then 120.50. The text passed along
            // names the declaration, so a sum past the range can be traced to its record.
            const Currency owed = PayAdd(l->GetYBTSE(), l->GetZNJ(), total);
            b->SetYBTSE(PayAdd(b->GetYBTSE(), owed, total));
            b->SetYBTSEHZ(PayAdd(b->GetYBTSEHZ(), owed, total));
            b->SetSJSEHZ(PayAdd(b->GetSJSEHZ(), l->GetSJSE(), "申报记录[" + wysbh + "]的应缴税额"));
            // Overwritten by each entry, so the batch ends with the JKQX of the last one read.
            b->SetJKQX(l->GetJKQX());
            b->SetKKFKTBBZ(0);
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("DoDownLoadMXQDSY", e);
    }
}

// --- deduction of serial-numbered batches -------------------------------------------------------

std::int32_t TTaxPayK7Manager::DoPayTaxQDSY(ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list,
                                            IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.DoPayTaxQDSY");
    try {
        const std::string djxh = PayAgentDjxh();
        ojson dto = ojson::object();
        static const std::pair<const char*, const char*> fields[] = {
            {"djxh", "DJXH"},         {"skssswjgdm", "SKSSSWJGDM"}, {"sfxyh", "SFXYH"},       {"yhhbdm", "YHHBDM"},
            {"yhyywddm", "YHYYWDDM"}, {"xzqhszdm", "XZQHSZDM"},     {"qsyhhh", "QSYHHH"},     {"khyhhh", "KHYHHH"},
            {"jkzh", "JKZH"},         {"jkzhmc", "JKZHMC"},         {"sfxyztdm", "SFXYZTDM"}, {"sfxyyzxx", "SFXYYZXX"},
            {"sfxyyztgrq", "SFXYYZTGRQ"}, {"pkbz", "PKBZ"}};
        // Without an agreement each member is still written, as an empty string, so the shape of
        // the request does not depend on the argument.
        for (const auto& [member, prop] : fields) {
            std::string v;
            if (agreement) agreement->GetPropValueByName(prop, v);
            dto[member] = v;
        }
        // Only the batches that carry a declaration serial go out here.
        ComPtr<ITaxPayK7PCItems> asked;
        CreatePCItems(asked);
        ojson lines = ojson::array();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<ITaxPayK7PCItem> b;
            list->GetItem(i, b);
            if (!b || batchText(b.get(), &ITaxPayK7PCItem::GetSBXH).empty()) continue;
            asked->AddItem(b.get());
            ComPtr<ITaxPayK7ZSPMItems> zspm;
            b->GetZSPMItems(zspm);
            // The lines of all the batches go into one flat array: two batches with two and three
            // lines give five entries. Nothing in an entry names the batch, so the answer is
            // matched back by serial alone.
            for (int j = 0; j < zspm->GetCount(); ++j) {
                ComPtr<ITaxPayK7ZSPMItem> l;
                zspm->GetItem(j, l);
                lines.push_back(ojson{{"sbxh", lineText(l.get(), &ITaxPayK7ZSPMItem::GetSBXH)},
                                      {"ybtskxh", std::to_string(l->GetYZPZMXXH())},
                                      {"sjje", l->GetYBTSE().toString(2)},
                                      {"znj", l->GetZNJ().toString(2)},
                                      {"skssswjgDm", lineText(l.get(), &ITaxPayK7ZSPMItem::GetSKSSSWJGDM)},
                                      {"version", lineText(l.get(), &ITaxPayK7ZSPMItem::GetVERSION)}});
            }
        }
        ojson body{{"dljsLx", "2"}, {"dljsDah", djxh}, {"jyqdDm", "13"}, {"sfxyInfoDTO", dto}};
        // The array is built by name so that its single object stays wrapped in an array.
        // requestId is drawn anew on every call, so a repeated payment never reuses the earlier
        // one.
        body["mxList"] = ojson::array(
            {ojson{{"requestId", PayUniqueId()}, {"nsrlxDm", "1"}, {"nsrdah", djxh}, {"kpSkDTOs", lines}}});
        std::string response;
        ComPtr<INetManager> net = cloudNet();
        if (!postJson(net.get(), "NM004", cloudText(body), response)) {
            // Not delivered, or the answer lost: what the servers did is asked batch by batch.
            const std::int32_t r = FeedBack_YB(nullptr, asked.get(), progress);
            std::string message;
            BulidErrorMsgAfterFeedBack(asked.get(), message);
            error_->SetError(1, message);
            return r;
        }
        const nlohmann::json answer = ParseBoundedJson<nlohmann::json>(response);
        // An answer that cannot be parsed is passed on as a null value and then reported like one
        // without a data array. DealWithKKFK_QDSY also gives 2 for an unclear payment, and here
        // everything but 0 becomes -1.
        return DealWithKKFK_QDSY(asked.get(), answer.is_discarded() ? nlohmann::json() : answer, progress) == 0 ? 0
                                                                                                                : -1;
    } catch (const std::exception& e) {
        return caught("DoPayTaxQDSY", e);
    }
}

// Handles the answer to NM004 in stages. A refusal of the whole request marks all batches as
// failed. Otherwise the results are gathered per batch, turned into a return code for each, and
// stored for the batches the answer named.
std::int32_t TTaxPayK7Manager::DealWithKKFK_QDSY(ITaxPayK7PCItems* list, const nlohmann::json& answer,
                                                 IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DealWithKKFK_QDSY");
    try {
        // contains has to come first: on a constant value the brackets require the member to
        // exist. The pointer refers into answer and is valid only as long as that is.
        const nlohmann::json* data = answer.is_object() && answer.contains("data") ? &answer["data"] : nullptr;
        if (!data || !data->is_array()) {
            error_->SetError(1, "解析扣款反馈异常，请联系主管税务机关。");
            LogError("TTaxPayK7Manager.DealWithKKFK_QDSY 反馈报文中data不是数组类型：not Assigned(LArray)。");
            return -1;
        }
        // Only the first element is read. An empty array is replaced by an empty object, which has
        // no sfcg and so takes the refusal branch below with an empty reason.
        const nlohmann::json first = data->empty() ? nlohmann::json::object() : (*data)[0];
        std::vector<BatchSnapshot> before;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<ITaxPayK7PCItem> b;
            list->GetItem(i, b);
            before.emplace_back(b.get());
        }
        // Both updates share one transaction, and commit is reached only after each of them has
        // given 0.
        auto store = [&]() -> std::int32_t {
            ComPtr<IDBMechanism> db = PayDatabase();
            TransactionGuard tx(db.get());
            if (const std::int32_t r = UpdateJKZB(list, nullptr); r != 0) return r;
            if (const std::int32_t r = UpadteJKZT(list); r != 0) return r;
            tx.commit();
            return 0;
        };
        // The batches have already been changed in memory when this runs. A failure code and an
        // exception both put the snapshots back, so that what is shown does not run ahead of what
        // is stored.
        auto storeOrRestore = [&]() -> std::int32_t {
            std::int32_t r;
            try {
                r = store();
            } catch (...) {
                for (const auto& s : before) s.restore();
                throw;
            }
            if (r != 0)
                for (const auto& s : before) s.restore();
            return r;
        };
        // The request was refused as a whole: each batch gets the same code and reason. The marks
        // are stored before the message is set, and the result is -1 even when storing succeeds.
        if (PayJsonText(first, "sfcg") != "Y") {
            const std::string failMsg = PayJsonText(first, "failMsg");
            for (int i = 0; i < list->GetCount(); ++i) {
                ComPtr<ITaxPayK7PCItem> b;
                list->GetItem(i, b);
                b->SetKKFHDM("002");
                b->SetKKFHMC(failMsg);
            }
            if (const std::int32_t r = storeOrRestore(); r != 0) return r;
            error_->SetError(1, "缴税失败，" + failMsg);
            LogError("TTaxPayK7Manager.DealWithKKFK_QDSY failMsg：" + failMsg);
            return -1;
        }
        // The marks of each batch named by this answer, collected afresh.
        std::map<ITaxPayK7PCItem*, std::string> marks;
        // Holds the batches in the order the answer first names them, whereas the map is ordered
        // by address. The pointers kept here also hold references to the batches whose raw
        // addresses serve as keys.
        std::vector<ComPtr<ITaxPayK7PCItem>> named;
        std::string message;
        // Puts the line break only between lines, so the message neither begins nor ends with one.
        auto addLine = [&](const std::string& line) {
            if (!message.empty()) message += "\r\n";
            message += line;
        };
        const BatchesBySerial batches(list);
        const nlohmann::json results =
            first.contains("sfxyKkResultList") && first["sfxyKkResultList"].is_array() ? first["sfxyKkResultList"]
                                                                                        : nlohmann::json::array();
        for (const auto& r : results) {
            const std::string code = PayJsonText(r, "code");
            const std::string text = PayJsonText(r, "message");
            // These two codes are compared regardless of case. Any other code counts as paid and
            // adds "0" to the mark.
            const bool isError = sameText(code, "ERROR"), unclear = sameText(code, "ZTBM");
            if (!r.contains("sbxhs") || !r["sbxhs"].is_array()) continue;
            ComPtr<ITaxPayK7PCItem> last;
            for (const auto& v : r["sbxhs"]) {
                // A serial may come back as a string or as a number. dump turns the number 12345
                // into "12345", the form under which the index holds it; on a string it would add
                // quotation marks, so strings are read directly.
                const std::string serial = v.is_string() ? trim(v.get<std::string>()) : v.dump();
                last = batches.find(serial);
                if (!last) continue;
                if (!marks.count(last.get())) named.push_back(last);
                // One digit is added for each time a result names the batch, so a batch whose
                // lines were answered separately collects several. A paid line and an unclear one
                // give "02".
                marks[last.get()] += isError ? "1" : unclear ? "2" : "0";
                if ((isError || unclear) && !text.empty()) addLine(text);
                last->SetKKFHMC(text);
            }
            if (last) last->SetDZSPHM(PayJsonText(r, "dzsphm"));
        }
        std::int32_t status = 0;
        for (const auto& b : named) {
            const std::string& m = marks[b.get()];
            // The worst mark decides for the whole batch: a failure outweighs an unclear state,
            // and that outweighs success. "021" gives 002, "02" gives 004, and only a mark made up
            // entirely of zeros gives 000.
            if (m.find('1') != std::string::npos) {
                b->SetKKFHDM("002");
                status = -1;
            } else if (m.find('2') != std::string::npos) {
                b->SetKKFHDM("004");
                status = 2;
                addLine(Format(kUnclearLine, PayMonthText(batchText(b.get(), &ITaxPayK7PCItem::GetSDYF)),
                               GetBBLBMC(batchText(b.get(), &ITaxPayK7PCItem::GetBBLB))));
            } else {
                b->SetKKFHDM("000");
                status = 0;
                ComPtr<ITaxPayK7ZSPMItems> lines;
                b->GetZSPMItems(lines);
                // The paid amount is worked out only while the batch has none, so a figure already
                // there is kept. Lines of 100.00 with 0.50 and 20.00 with 0.00 get 100.50 and
                // 20.00, and the batch gets 120.50.
                if (b->GetSJSE() == Currency() && lines->GetCount() > 0) {
                    Currency paid;
                    for (int j = 0; j < lines->GetCount(); ++j) {
                        ComPtr<ITaxPayK7ZSPMItem> l;
                        lines->GetItem(j, l);
                        l->SetSJSE(PayAdd(l->GetYBTSE(), l->GetZNJ(), "缴款明细的实缴税额"));
                        paid = PayAdd(paid, l->GetSJSE(), "缴款明细的实缴税额");
                    }
                    b->SetSJSE(paid);
                }
            }
        }
        error_->SetError(1, message);
        // Only the batches this answer settled are stored; the others keep their stored state
        // for the result query.
        ComPtr<ITaxPayK7PCItems> settled;
        CreatePCItems(settled);
        for (const auto& b : named) settled->AddItem(b.get());
        before.clear();
        for (const auto& b : named) before.emplace_back(b.get());
        ComPtr<IDBMechanism> db = PayDatabase();
        std::int32_t r = 0;
        {
            TransactionGuard tx(db.get());
            r = UpdateJKZB(settled.get(), nullptr);
            if (r == 0) r = UpadteJKZT(settled.get());
            if (r == 0) tx.commit();
        }
        if (r != 0) {
            // Not stored: nothing shows as settled; the result query settles it later.
            for (int i = 0; i < list->GetCount(); ++i) {
                ComPtr<ITaxPayK7PCItem> b;
                list->GetItem(i, b);
                // Only batches named by the answer are set back. The others were not changed by it
                // and are left alone.
                if (marks.count(b.get())) {
                    b->SetKKFHDM("003");
                    b->SetJKZT(PayPending);
                }
            }
            return r;
        }
        return status;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayK7Manager.DealWithKKFK_QDSY]") + e.what());
        return -1;
    }
}

// Sums up the batches by their return codes. FeedBack_YB has to run first, as DoPayTaxQDSY does
// it, because the codes that query sets are what is counted. The message is cleared before the try
// block, so an exception leaves it empty.
void TTaxPayK7Manager::BulidErrorMsgAfterFeedBack(ITaxPayK7PCItems* list, std::string& message) {
    TraceScope trace("TTaxPayK7Manager.BulidErrorMsgAfterFeedBack");
    message.clear();
    try {
        int total = 0, paid = 0, failed = 0, unclear = 0, pending = 0, nothing = 0;
        std::string lines;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<ITaxPayK7PCItem> b;
            list->GetItem(i, b);
            if (!b) continue;
            ++total;
            const std::string code = batchText(b.get(), &ITaxPayK7PCItem::GetKKFHDM);
            const std::string month = PayMonthText(batchText(b.get(), &ITaxPayK7PCItem::GetSDYF));
            const std::string name = GetBBLBMC(batchText(b.get(), &ITaxPayK7PCItem::GetBBLB));
            if (code == "004") {
                ++unclear;
                lines += Format("【%s】[%s]，缴款状态不明，请确认账户是否扣款成功或联系税局查询缴款情况。若缴款成功，可通过【更新状态】按钮更"
                                "新缴款结果（建议第二天更新）。若缴款失败，请重新缴款。",
                                month, name);
            } else if (code == "003") {
                // DoFeedBackOnQDSY never sets this code. A batch still has it when its query broke
                // off before an outcome was stored, so it keeps the mark it had when it was sent.
                ++pending;
                lines += Format("【%s】[%s]，缴款未完成。", month, name);
            } else if (code == "005") {
                ++nothing;
                lines += Format("【%s】[%s]，无需缴款。", month, name);
            } else if (code.empty()) {
                // The empty code is what DoFeedBackOnQDSY sets for an unpaid batch, so it counts
                // as a failure here.
                ++failed;
                lines += Format("【%s】[%s]，缴款失败，原因：缴款失败，请稍后重新发起缴款。", month, name);
            } else {
                ++paid;
            }
        }
        // One plain sentence is enough when all batches ended alike. A mixture, such as two paid
        // and one unclear, gets the counts followed by the collected lines; paid batches add no
        // line.
        if (paid == total)
            message = "缴款成功。";
        else if (unclear == total)
            message = "当前税款状态不明，请稍后通过【更新状态】按钮更新缴款状态。";
        else if (failed == total)
            message = "系统异常，请重试。";
        else if (pending == total)
            message = "缴款未完成，请点击【更新状态】按钮查询缴款结果。";
        else if (nothing == total)
            message = "无需缴款。";
        else
            message = Format("本次共为%d位人员进行缴款，其中缴款成功%d条，缴款失败%d条，处理中%d条。", total, paid, failed,
                             unclear) +
                      "\r\n异常记录如下：" + lines;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayK7Manager.BulidErrorMsgAfterFeedBack]") + e.what());
    }
}

// --- the result query ---------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::DoFeedBackOnQDSY(ITaxPayK7PCItem* batch, IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DoFeedBackOnQDSY");
    try {
        ojson body{{"nsrlxDm", "1"},
                   {"nsrdah", PayAgentDjxh()},
                   {"sbxh", batchText(batch, &ITaxPayK7PCItem::GetSBXH)},
                   {"btzdwdjxh", ""}};
        std::string response;
        ComPtr<INetManager> net = cloudNet();
        if (!postJson(net.get(), "NM002", cloudText(body), response)) return -1;
        const nlohmann::json answer = ParseBoundedJson<nlohmann::json>(response);
        const nlohmann::json data =
            !answer.is_discarded() && answer.is_object() && answer.contains("data") ? answer["data"] : nlohmann::json();
        if (!data.is_object()) {
            error_->SetError(1, "没有返回明细状态。");
            LogError("[TTaxPayK7Manager.DoFeedBackOnQDSY] 没有返回明细状态。");
            return -1;
        }
        const Currency balance = PayJsonMoney(data, "ybtye");
        // any1 records that some entry is in state A1, and any3 that some entry is in neither A1
        // nor A2. An entry in A2 sets neither, so a list of A2 alone leaves both false.
        bool any1 = false, any3 = false;
        const bool listed = data.contains("spList") && data["spList"].is_array() && !data["spList"].empty();
        if (listed)
            for (const auto& s : data["spList"]) {
                const std::string state = PayJsonText(s, "jsztDm");
                if (state == "A1")
                    any1 = true;
                else if (state != "A2")
                    any3 = true;
            }
        // Outcomes: the return code, the declaration's flag and the result.
        struct Outcome {
            const char* code;
            std::int32_t flag;
            std::int32_t result;
        };
        constexpr Outcome paid{"000", PayDone, 0}, nothing{"005", PayNothing, 0}, unclear{"004", PayUnclear, 2},
            unpaid{"", PayNone, -1};
        // The balance is tested first, then the states. With 50.00 left, states A2 and B1 give
        // unclear, while any A1, or A2 alone, gives unpaid. With nothing left, an empty list means
        // there was nothing to pay, A2 throughout means paid, any A1 means unpaid, and another
        // state without A1 means unclear. A negative balance counts as nothing to pay, whatever
        // the states.
        Outcome outcome = unpaid;
        if (balance < Currency())
            outcome = nothing;
        else if (balance > Currency())
            outcome = any3 && !any1 ? unclear : unpaid;
        else if (!listed)
            outcome = nothing;
        else
            outcome = any1 ? unpaid : any3 ? unclear : paid;

        // Opened only after the answer has been read, so the transaction does not span the
        // request. It covers the batch row and the declaration record, which must change together.
        ComPtr<IDBMechanism> db = PayDatabase();
        TransactionGuard tx(db.get());
        DeclareList infos;
        if (LoadDeclareInfos(nullptr, infos) != 0) return -1;
        const std::string wysbh = batchText(batch, &ITaxPayK7PCItem::GetWYSBH);
        ComPtr<IQWT_DeclareInfo> record;
        for (const auto& info : infos) {
            std::string id;
            info->GetWYSBH(id);
            if (id == wysbh) {
                record = info;
                break;
            }
        }
        if (!record) {
            error_->SetError(1, "未查询到对应的申报明细。");
            LogError(Format("TTaxPayK7Manager.DoFeedBackOnQDSY 唯一识别号【%s】无对应的申报明细。", wysbh));
            return -1;
        }
        // The batch row first: when it cannot be stored, neither the record nor the batch in
        // memory claims the outcome.
        BatchSnapshot before(batch);
        batch->SetKKFHDM(outcome.code);
        // Derived from the code just set rather than chosen separately, so the two always match.
        batch->SetJKZT(StatusOfReturnCode(outcome.code));
        // UpdateJKZB works on lists, so the single batch is wrapped in one.
        ComPtr<ITaxPayK7PCItems> one;
        CreatePCItems(one);
        one->AddItem(batch);
        if (const std::int32_t r = UpdateJKZB(one.get(), nullptr); r != 0) {
            before.restore();
            return r;
        }
        // The snapshot covers the batch alone, so the two values of the declaration are kept by
        // hand. They must be read before the new ones are set.
        const std::int32_t oldFlag = record->GetKKFKBZ();
        std::string oldText;
        record->GetKKFKXX(oldText);
        record->SetKKFKBZ(outcome.flag);
        record->SetKKFKXX("");
        if (SaveDeclareInfo(record.get()) != 0) {
            record->SetKKFKBZ(oldFlag);
            record->SetKKFKXX(oldText);
            before.restore();
            return -1;
        }
        // A commit can fail after both updates have succeeded. The record and the batch in memory
        // are then put back together, since neither change was kept.
        if (!tx.commit()) {
            record->SetKKFKBZ(oldFlag);
            record->SetKKFKXX(oldText);
            before.restore();
            return dbFailed("COMMIT", tx.failure());
        }
        return outcome.result;
    } catch (const std::exception& e) {
        return caught("DoFeedBackOnQDSY", e);
    }
}

// Queries the given batches, or, if there is no list, loads the pending ones that match the
// condition. One of the two must be present. It gives 0 when all are settled, -1 when every batch
// failed or the work could not start, and 1 for anything between.
std::int32_t TTaxPayK7Manager::FeedBack_YB(ITaxPayK7PCQueryCondition* condition, ITaxPayK7PCItems* list,
                                           IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.FeedBack_YB");
    error_->Reset();
    if (!list && !condition) return -1;
    try {
        PayProgress view(progress, "正在获取缴款反馈信息", 20);
        ComPtr<ITaxPayK7PCItems> batches(list);
        if (!batches) {
            // Written into the caller's own condition, which keeps this state after the call.
            condition->SetJKZT(PayPending);
            if (LoadObjects(condition, batches, nullptr) != 0) return -1;
        }
        if (batches->GetCount() == 0) {
            LogError("[TTaxPayK7Manager.FeedBack_YB] 没有需要获取反馈的数据！");
            error_->SetError(1, "没有需要获取反馈的数据！");
            return -1;
        }
        view.say("正在获取缴款反馈", 50);
        int failedCount = 0, unsettled = 0;
        std::string collected;
        for (int i = 0; i < batches->GetCount(); ++i) {
            ComPtr<ITaxPayK7PCItem> b;
            batches->GetItem(i, b);
            // Each batch is stored in a transaction of its own, so a failure on one leaves those
            // already settled as they are and the loop carries on.
            const std::int32_t r = DoFeedBackOnQDSY(b.get(), view.view());
            if (r == -1) ++failedCount;
            if (r == 2) ++unsettled;
            if (r == -1 || r == 2) {
                std::string text;
                error_->GetErrorMsg(text);
                collected += "\n\r" + text;
            }
        }
        std::int32_t result;
        // With three batches, one paid, one unclear and one failed give 1, and so do three unclear
        // ones; only three failures give -1. error_ receives a text in each case, including
        // success, so callers have to go by the returned number.
        if (failedCount == 0 && unsettled == 0) {
            error_->SetError(1, "缴款成功！");
            result = 0;
        } else if (failedCount == batches->GetCount()) {
            error_->SetError(1, "缴款失败！" + collected);
            result = -1;
        } else {
            error_->SetError(1, "缴款已完成！" + collected);
            result = 1;
        }
        PayLog("用户进行了异步缴款反馈。");
        view.at(100);
        return result;
    } catch (const std::exception& e) {
        return caught("FeedBack_YB", e);
    }
}

}  // namespace qwt::pay
