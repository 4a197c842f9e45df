// The yearly basic-deduction list's exchanges with the tax servers: the list they hold (ND006,
// paged), the declaration of the agent's confirmations (ND007, at once or in asynchronous
// batches), and the local store of what they gave or accepted.
#include <algorithm>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/rtl/json.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/getters.h"
#include "kernel/intf/httpclient.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

using namespace jcfy6w;

namespace {

using ojson = nlohmann::ordered_json;

// The limit is inclusive: 50 items still go in one request, and 51 take the asynchronous way.
constexpr int kSynLimit = 50;       // up to this many items are declared in one request
constexpr int kRequestSize = 50;    // items per asynchronous request
// Has to equal kRequestSize times kBatchRequests, here 50 * 20 = 1000. DoASynDeclare steps from
// batch to batch by this number but sends at most kBatchRequests requests in each, so a smaller
// product would leave items undeclared.
constexpr int kBatchSize = 1000;    // items per asynchronous batch
constexpr int kBatchRequests = 20;  // requests per batch
// Longer than any time-out of the channel: a request without an answer ends as a failure of
// its own before the wait runs out.
constexpr std::int32_t kFetchWaitMs = 180000;

// The servers' business codes that the views compare the error text with.
constexpr const char* kBusinessCodes[] = {
    "DC_BUSINESS_ERROR_ZHSDYKYJ_KCXXCJND_EMPTY",
    "DC_BUSINESS_ERROR_ZHSDYKYJ_XSKCND_BZFWN",
    "DC_BUSINESS_ERROR_ZHSDYKYJ_SFQYGJSJ_PZEMPTY",
    "DC_BUSINESS_ERROR_ZHSDYKYJ_QYGJSJ_BKCJ",
};

// The values are bound by position: agent first, then year, and for the single row the payee's
// NSRID last.
const std::string kDeleteYear = std::string("DELETE FROM ") + kKc6w + " WHERE KJYWRID = ? AND KCND = ?";
const std::string kDeleteOne = std::string("DELETE FROM ") + kKc6w + " WHERE KJYWRID = ? AND KCND = ? AND NSRID = ?";
// A payee of the year stored already is replaced (ListRowInsert).
const std::string kInsertOne = std::string("INSERT INTO ") + kKc6w + "(KJYWRID, KCND, NSRID, SFKC) VALUES(?, ?, ?, ?)";
// Takes the same four values in the same order as kInsertOne, because one row of values serves
// both statements.
const std::string kReplaceOne =
    std::string("INSERT OR REPLACE INTO ") + kKc6w + "(KJYWRID, KCND, NSRID, SFKC) VALUES(?, ?, ?, ?)";

// Compares the whole text, so a code with anything before or after it is not recognised.
bool isBusinessCode(const std::string& code) {
    return std::any_of(std::begin(kBusinessCodes), std::end(kBusinessCodes),
                       [&](const char* known) { return code == known; });
}

// A tag of its own for one asynchronous batch, from the cloud channel's client that carries it.
std::int32_t newTag() {
    const ComPtr<IHttpClient> client = GetGlobalCloudHttpClient();
    if (!client) throw ServiceError("创建网络通信接口失败！");
    return client->NewAsynTag();
}

ComPtr<INetManager> cloudManager() {
    ComPtr<INetManager> net = GetGlobalNetManagerCloud();
    if (!net) throw ServiceError("创建网络通信管理接口失败！");
    return net;
}

// A null info gives an empty text, which callers treat like an empty answer.
std::string responseOf(INetInfo* info) {
    std::string text;
    if (info) info->GetResponseData(text);
    return text;
}

// The answer's "data": the envelope's member, also when it travels as JSON text.
ojson dataOf(const ojson& envelope) {
    // A missing member, an envelope that is no object and inner text that does not parse all give
    // a JSON null. Callers therefore need a single is_object test before they read from the
    // result.
    if (!envelope.is_object()) return {};
    auto it = envelope.find("data");
    if (it == envelope.end()) return {};
    if (it->is_string()) {
        auto inner = ParseBoundedJson<ojson>(it->get<std::string>());
        return inner.is_discarded() ? ojson() : inner;
    }
    return *it;
}

// Gives a string without its quotes and any other value as JSON text, so 120 and "120" both become
// 120. A missing member and a null both give an empty text.
std::string textOf(const ojson& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// A count the servers send as a number or as text; anything else counts 0.
std::int64_t countOf(const ojson& object, const char* key) {
    long long value = 0;
    if (!tryParseInt(trim(textOf(object, key)), value)) return 0;
    return value;
}

// The list of rejected payees: in the answer's data first, else beside it in the envelope.
const ojson* errorListOf(const ojson& envelope, const ojson& data) {
    // The result points into data or envelope, so both must outlive its use. A member of that name
    // that is no array is passed over and the next holder is tried.
    for (const ojson* holder : {&data, &envelope}) {
        if (!holder->is_object()) continue;
        auto it = holder->find("errorList");
        if (it != holder->end() && it->is_array()) return &*it;
    }
    return nullptr;
}

}  // namespace

// Chooses what the user interface gets to see after a failed exchange. A known business code
// becomes the message itself; otherwise the manager's error is taken over. With neither at hand,
// errorInfo_ is left as it was.
void TQWT_YKYJ_Jcfy6wManager::TakeNetError(INetInfo* info, INetManager* net) {
    std::string code;
    // Callers without an answer pass null; the code then stays empty, matches nothing, and the
    // manager's error is used.
    if (info) info->GetErrorCode(code);
    if (isBusinessCode(code)) {
        errorInfo_->SetError(1, code);
        return;
    }
    ComPtr<IErrorInfo> error;
    if (net) net->GetErrorInfo(error);
    if (error) errorInfo_->Assign(error.get());
}

// ---- the servers' list (ND006) ------------------------------------------------------------------

std::int32_t TQWT_YKYJ_Jcfy6wManager::NetDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) {
    // Fetches the list without a filter and then stores it. items receives every listed payee
    // known locally, while confirmed receives only those with an answered choice, and only
    // confirmed goes to the database, where it replaces the agent's rows of the year.
    TraceScope trace(TagOf("NetDownLoad"));
    try {
        auto view = ViewOr(progress);
        if (!OpenList(items)) return -1;
        ProgressWindow window(view.get(), "正在处理数据，请稍候...");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> confirmed;
        return InTwoPhases(
                   view.get(), 80 + RandomBelow(5),
                   [&] { return DoNetDownload(items.get(), 0, confirmed, view.get()); },
                   [&] { return DoSaveData2DB(confirmed.get(), true, view.get()); })
                   ? 0
                   : -1;
    } catch (const std::exception& e) {
        return Caught("NetDownLoad", e);
    }
}

// Asks for kind 1 and then removes the payees it lists from the local store. The confirmed list is
// needed only as an argument of DoNetDownload and is not stored.
std::int32_t TQWT_YKYJ_Jcfy6wManager::DownloadNoKczz(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) {
    TraceScope trace(TagOf("DownloadNoKczz"));
    try {
        auto view = ViewOr(progress);
        MakeOrClear(items);
        ProgressWindow window(view.get(), "正在查询数据，请稍候...");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> confirmed;
        return InTwoPhases(
                   view.get(), 80 + RandomBelow(5),
                   [&] { return DoNetDownload(items.get(), 1, confirmed, view.get()); },
                   [&] { return DeleteItems(items.get(), view.get()); })
                   ? 0
                   : -1;
    } catch (const std::exception& e) {
        return Caught("DownloadNoKczz", e);
    }
}

// Asks for kind 2 and only hands the list back: nothing is written to or removed from the local
// store.
std::int32_t TQWT_YKYJ_Jcfy6wManager::DownloadNeedConfirmed(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items,
                                                            IProgressView* progress) {
    TraceScope trace(TagOf("DownloadNeedConfirmed"));
    try {
        auto view = ViewOr(progress);
        MakeOrClear(items);
        ProgressWindow window(view.get(), "正在处理中，请稍候...");
        ComPtr<IQWT_YKYJ_Jcfy6wItems> confirmed;
        return DoNetDownload(items.get(), 2, confirmed, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught("DownloadNeedConfirmed", e);
    }
}

// Reads the first page to learn total and page size, then fetches the remaining pages in order
// into the same two lists. A page that fails ends the download with false, and items may then hold
// the pages read before it.
bool TQWT_YKYJ_Jcfy6wManager::DoNetDownload(IQWT_YKYJ_Jcfy6wItems* items, int kind,
                                            ComPtr<IQWT_YKYJ_Jcfy6wItems>& confirmed, IProgressView* view) {
    MakeOrClear(confirmed);
    std::int64_t total = 0, pageSize = 0;
    const int firstEnd = 30 + RandomBelow(5);
    view->BeginPhase(0, firstEnd);
    const bool first = DoLoopDownload(1, items, total, pageSize, kind, confirmed.get(), view);
    view->EndPhase();
    if (!first) return false;
    // Keeps the division below from meeting a zero and ends a list that fits on one page. An
    // answer without usable counts gives 0 for both and stops here as well.
    if (pageSize <= 0 || pageSize >= total) return true;
    // Rounds up: a total of 120 with 50 to a page gives 2 full pages and 1 for the remaining 20,
    // so 3.
    const std::int64_t pages = total / pageSize + (total % pageSize > 0 ? 1 : 0);
    for (std::int64_t page = 2; page <= pages; ++page) {
        // Shares the progress left after the first page evenly among the others. With firstEnd 30
        // and 3 pages, page 2 runs from 30 to 65 and page 3 from 65 to 100. At least 2 pages exist
        // here, so the divisor is never 0.
        const auto from = static_cast<std::int32_t>(firstEnd + (100 - firstEnd) * (page - 2) / (pages - 1));
        const auto to = static_cast<std::int32_t>(firstEnd + (100 - firstEnd) * (page - 1) / (pages - 1));
        view->BeginPhase(from, to);
        // The counts of later pages are received but not used; the number of rounds stays the one
        // worked out from the first page.
        std::int64_t pageTotal = 0, pageSizeAgain = 0;
        const bool ok = DoLoopDownload(static_cast<int>(page), items, pageTotal, pageSizeAgain, kind,
                                       confirmed.get(), view);
        view->EndPhase();
        if (!ok) return false;
    }
    return true;
}

// Requests one page and adds its payees to the lists. False means the exchange failed and
// errorInfo_ was given the chance to take the reason; an answer without a list is an empty page
// and returns true.
bool TQWT_YKYJ_Jcfy6wManager::DoLoopDownload(int page, IQWT_YKYJ_Jcfy6wItems* items, std::int64_t& total,
                                             std::int64_t& pageSize, int kind, IQWT_YKYJ_Jcfy6wItems* confirmed,
                                             IProgressView* view) {
    // Cleared first so that the caller finds 0, not an old value, on the paths that return before
    // the answer is read.
    total = 0;
    pageSize = 0;
    ojson request = ojson::object();
    request["xskcnd"] = IncomeYear();
    request["pageNum"] = std::to_string(page);
    // Kind 0 sends neither filter and so asks for the whole list; kinds 1 and 2 differ in the
    // value of kczz, and kind 2 adds a second condition.
    if (kind == 1) request["kczz"] = "0";
    if (kind == 2) {
        request["kczz"] = "1";
        request["sfkcqnjcfy"] = "2";
    }
    auto net = cloudManager();
    ComPtr<INetInfo> info;
    net->NewNetInfo("ND006", info);
    if (!info) {
        TakeNetError(nullptr, net.get());
        return false;
    }
    info->SetRequestData(request.dump());
    if (net->HttpPost(info.get()) != 0) {
        TakeNetError(info.get(), net.get());
        return false;
    }

    // Text that does not parse ends up as a null data, which gives counts of 0 and an empty page
    // rather than an error.
    const auto envelope = ParseBoundedJson<ojson>(responseOf(info.get()));
    const ojson data = envelope.is_discarded() ? ojson() : dataOf(envelope);
    total = countOf(data, "total");
    pageSize = countOf(data, "pageSize");
    if (!data.is_object()) return true;
    auto list = data.find("mxList");
    if (list == data.end() || !list->is_array()) return true;

    auto payees = LoadedPayees();
    const auto count = static_cast<std::int64_t>(list->size());
    std::int64_t done = 0;
    for (const auto& element : *list) {
        Advance(view, ++done, count);
        const std::string zrrdah = textOf(element, "zrrdah");
        ComPtr<INsrItem> payee;
        // The servers name a payee by zrrdah, while the local records use the NSRID, so each entry
        // has to be translated. Entries without a local payee are left out of both lists.
        if (payees && !zrrdah.empty()) payees->GetNsrItemByDZDAH(zrrdah, payee);
        if (!payee) continue;
        std::string nsrid;
        payee->GetNSRID(nsrid);
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        NewJcfy6wItem(item);
        item->SetNSRID(nsrid);
        // "Y" and "N" are the two values that count as answered. An absent member or any other
        // text falls to the branch that lists the payee with 1 but does not put it among the
        // confirmed.
        const std::string choice = textOf(element, "sfqrkc");
        // Only an answered choice is kept; an open one is listed as taking the deduction.
        if (choice == "Y" || choice == "N") {
            item->SetSFKC(choice == "Y" ? 1 : 0);
            confirmed->AddItem(item.get());
        } else {
            item->SetSFKC(1);
        }
        items->AddItem(item.get());
    }
    return true;
}

// Removes the listed payees from the agent's rows of the income year, all in one transaction. A
// null or empty list is a success that does not touch the database.
bool TQWT_YKYJ_Jcfy6wManager::DeleteItems(IQWT_YKYJ_Jcfy6wItems* items, IProgressView* view) {
    if (!items || items->GetCount() == 0) return true;
    auto db = CalcDB();
    TransactionGuard transaction(db.get(), false);
    if (!transaction.opened()) {
        LogError(Format("TQWT_YKYJ_Jcfy6wManager.DeleteItems 执行SQL【%s】异常，原因：%s。", "BEGIN", transaction.failure()));
        errorInfo_->SetError(1, transaction.failureMessage(kDbFailed));
        return false;
    }
    auto command = NewCalcCommand();
    const std::int64_t agent = CurrentAgentId();
    const std::string year = IncomeYear();
    const int count = items->GetCount();
    for (int i = 0; i < count; ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        items->GetJcfy6wItem(i, item);
        // A null entry deletes nothing but still moves the progress on.
        if (item) {
            std::string nsrid, reason;
            item->GetNSRID(nsrid);
            // The values follow the placeholders of kDeleteOne. The first delete that fails
            // returns before the commit is reached, so the deletes before it are not committed by
            // this call.
            if (!ExecBound(command.get(), kDeleteOne, {agent, year, nsrid}, reason)) {
                LogError(Format("TQWT_YKYJ_Jcfy6wManager.DeleteItems 执行SQL【%s】异常，原因：%s。", kDeleteOne, reason));
                errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
                return false;
            }
        }
        Advance(view, i + 1, count);
    }
    if (!transaction.commit()) {
        LogError(Format("TQWT_YKYJ_Jcfy6wManager.DeleteItems 执行SQL【%s】异常，原因：%s。", "COMMIT", transaction.failure()));
        errorInfo_->SetError(1, transaction.failureMessage(kDbFailed));
        return false;
    }
    return true;
}

// ---- the declaration (ND007) --------------------------------------------------------------------

std::int32_t TQWT_YKYJ_Jcfy6wManager::SaveDatas(IQWT_YKYJ_Jcfy6wItems* items, ComPtr<IQWT_YKYJ_Jcfy6wItems>& failed,
                                                IProgressView* progress) {
    // Declares the items first and stores locally only what the servers did not reject. A return
    // of 0 does not say that every item was accepted: rejected ones are in failed, each with its
    // error code where the servers gave one, and the caller has to look there.
    TraceScope trace(TagOf("SaveDatas"));
    try {
        auto view = ViewOr(progress);
        // A refused run without a message of its own must not show an earlier one.
        errorInfo_->Reset();
        if (!items || items->GetCount() == 0) {
            errorInfo_->SetError(1, "参数异常，待保存数据不能为空。");
            return -1;
        }
        MakeOrClear(failed);
        // The share of the first phase in the progress is at least 71, because the random part
        // counts as 1 when it comes out as 0.
        const int split = std::max(1, RandomBelow(10)) + 70;
        ProgressWindow window(view.get(), "正在保存数据，请稍候...");
        // Filled by DoSaveData2Server and read by the second phase. If every item was rejected it
        // stays empty, and the second phase succeeds without opening a transaction.
        auto accepted = makeCom<TQWT_YKYJ_Jcfy6wItems>();
        return InTwoPhases(
                   view.get(), split,
                   [&] { return DoSaveData2Server(items, failed.get(), accepted.get(), view.get()); },
                   [&] { return accepted->GetCount() == 0 || DoSaveData2DB(accepted.get(), false, view.get()); })
                   ? 0
                   : -1;
    } catch (const std::exception& e) {
        return Caught("SaveDatas", e);
    }
}

// Picks the way of declaring by the number of items, then works out the accepted ones as items
// minus failed. Both ways report rejections through failed alone, so whatever is not in it counts
// as accepted.
bool TQWT_YKYJ_Jcfy6wManager::DoSaveData2Server(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed,
                                                IQWT_YKYJ_Jcfy6wItems* accepted, IProgressView* view) {
    const bool declared =
        items->GetCount() > kSynLimit ? DoASynDeclare(items, failed, view) : DoSynDeclare(items, failed);
    // accepted stays empty when the declaration fails, so nothing of it can be stored.
    if (!declared) return false;
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item, refused;
        items->GetJcfy6wItem(i, item);
        if (!item) continue;
        std::string nsrid;
        item->GetNSRID(nsrid);
        // The match is by NSRID, so if a payee stands in items twice and is rejected, both entries
        // are held back.
        failed->FindByNsrid(nsrid, refused);
        if (!refused) accepted->AddItem(item.get());
    }
    return true;
}

// Builds the request for the items from first to last, both included and counted from 0. An item
// without a payee cannot be named to the servers, so it goes to failed and not into the request.
// An empty result means nothing was left to send, and both callers end the declaration on it.
std::string TQWT_YKYJ_Jcfy6wManager::OrganiseRequest(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed,
                                                     int first, int last) {
    ojson list = ojson::array();
    for (int i = first; i <= last; ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        items->GetJcfy6wItem(i, item);
        if (!item) continue;
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        if (!payee) {
            failed->AddItem(item.get());
            continue;
        }
        std::string zrrdah;
        payee->GetZRRDZDAH(zrrdah);
        ojson element = ojson::object();
        // The same identifier comes back in the error list, where DoParseReport uses it to find
        // the payee again.
        element["zrrdah"] = zrrdah;
        // The choice travels as sfxskc here, whereas the list read by DoLoopDownload carries it as
        // sfqrkc. Any value other than 1 is sent as "N".
        element["sfxskc"] = item->GetSFKC() == 1 ? "Y" : "N";
        list.push_back(std::move(element));
    }
    if (list.empty()) return {};
    ojson request = ojson::object();
    request["xskcnd"] = IncomeYear();
    request["mxList"] = std::move(list);
    return request.dump();
}

// Sends all items in one request and waits for the answer, which DoParseReport then searches for
// rejections.
bool TQWT_YKYJ_Jcfy6wManager::DoSynDeclare(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed) {
    const std::string body = OrganiseRequest(items, failed, 0, items->GetCount() - 1);
    if (body.empty()) return false;
    auto net = cloudManager();
    ComPtr<INetInfo> info;
    net->NewNetInfo("ND007", info);
    if (!info) {
        TakeNetError(nullptr, net.get());
        return false;
    }
    info->SetRequestData(body);
    if (net->HttpPost(info.get()) == 0) return DoParseReport(info.get(), items, failed);
    TakeNetError(info.get(), net.get());
    return false;
}

// Splits the items into batches and these into requests. For 1120 items there are 2 batches: the
// first sends 20 requests for items 0 to 999, the second has 120 left and sends 3, for 1000 to
// 1049, 1050 to 1099 and 1100 to 1119. The answers of a batch are read to the end before the next
// batch is sent.
bool TQWT_YKYJ_Jcfy6wManager::DoASynDeclare(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed,
                                            IProgressView* view) {
    const int count = items->GetCount();
    const int batches = (count + kBatchSize - 1) / kBatchSize;
    auto net = cloudManager();
    for (int batch = 0; batch < batches; ++batch) {
        Advance(view, batch + 1, batches);
        // One tag joins the requests of a batch, so that their answers can be fetched and the rest
        // cancelled together. Each return below cancels it first.
        const std::int32_t tag = newTag();
        const int remaining = count - batch * kBatchSize;
        // The cap holds for full batches; the last one rounds its remainder up, so 120 items left
        // give 3 requests.
        const int requests = std::min(kBatchRequests, (remaining + kRequestSize - 1) / kRequestSize);
        for (int h = 0; h < requests; ++h) {
            const int first = batch * kBatchSize + h * kRequestSize;
            // The end is cut at count, so a short last request does not reach past the list. The 1
            // is taken off because OrganiseRequest includes last.
            const int last = std::min(first + kRequestSize, count) - 1;
            const std::string body = OrganiseRequest(items, failed, first, last);
            // Ends the whole declaration, not just this request, and drops the requests already
            // sent under the tag.
            if (body.empty()) {
                net->CancelAsynRequest(tag);
                return false;
            }
            ComPtr<INetInfo> info;
            net->NewNetInfo("ND007", info);
            if (!info) {
                TakeNetError(nullptr, net.get());
                net->CancelAsynRequest(tag);
                return false;
            }
            info->SetRequestData(body);
            // Success means only that the request was taken on; its answer comes later through
            // FetchDataMore. That is why a failure here passes no info and the manager's error is
            // used.
            if (net->AsynHttpPost(tag, info.get()) != 0) {
                TakeNetError(nullptr, net.get());
                net->CancelAsynRequest(tag);
                return false;
            }
        }
        // Answers are read while the manager says more are due; the first failure ends the
        // declaration.
        for (bool more = true; more;) {
            ComPtr<INetInfo> answer;
            if (net->FetchDataMore(tag, answer, more, kFetchWaitMs) != 0) {
                TakeNetError(answer.get(), net.get());
                net->CancelAsynRequest(tag);
                return false;
            }
            // An empty answer is passed over without ending the loop; whether to go on is decided
            // by more, which FetchDataMore sets.
            if (!responseOf(answer.get()).empty() && !DoParseReport(answer.get(), items, failed)) {
                net->CancelAsynRequest(tag);
                return false;
            }
            view->ProcessMessages();
        }
        // The tag is given up also after a batch that ran to its end, before the next one gets its
        // own.
        net->CancelAsynRequest(tag);
    }
    return true;
}

// Moves the payees named in the answer's error list to failed and writes the servers' code on
// each. An answer that does not parse or has no such list adds nothing to failed.
bool TQWT_YKYJ_Jcfy6wManager::DoParseReport(INetInfo* info, IQWT_YKYJ_Jcfy6wItems* items,
                                            IQWT_YKYJ_Jcfy6wItems* failed) {
    const auto envelope = ParseBoundedJson<ojson>(responseOf(info));
    if (envelope.is_discarded()) return true;
    const ojson data = dataOf(envelope);
    const ojson* list = errorListOf(envelope, data);
    if (!list) return true;
    auto payees = LoadedPayees();
    for (const auto& element : *list) {
        const std::string zrrdah = textOf(element, "zrrdah");
        ComPtr<INsrItem> payee;
        if (payees && !zrrdah.empty()) payees->GetNsrItemByDZDAH(zrrdah, payee);
        if (!payee) continue;
        std::string nsrid;
        payee->GetNSRID(nsrid);
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item, already;
        // Looked up among the items being declared, so a payee that the answer names but this run
        // did not send is ignored.
        items->FindByNsrid(nsrid, item);
        if (!item) continue;
        item->SetErrorCode(textOf(element, "code"));
        // A payee can be named more than once, in one answer or in several, and is still added a
        // single time. The code set above is then the latest one read.
        failed->FindByNsrid(nsrid, already);
        if (!already) failed->AddItem(item.get());
    }
    return true;
}

// ---- the local store ----------------------------------------------------------------------------

bool TQWT_YKYJ_Jcfy6wManager::DoSaveData2DB(IQWT_YKYJ_Jcfy6wItems* items, bool deleteFirst, IProgressView* view) {
    // Writes the items for the current agent and income year in one transaction, and marks income
    // for recalculation along the way. The download passes deleteFirst to replace the whole year;
    // the import and the declaration leave it off and change only the payees they bring.
    auto db = CalcDB();
    // Logs the statement with the reason, sets the message for the caller and gives false, so that
    // each failing step can return in a single expression.
    auto failure = [&](const std::string& sql, const std::string& reason) {
        LogError(Format("TQWT_YKYJ_Jcfy6wManager.DoSaveData2DB执行SQL【%s】异常，原因：%s。", sql, reason));
        errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
        return false;
    };
    // Opened before the delete, so that clearing the year and filling it again depend on the same
    // commit.
    TransactionGuard transaction(db.get(), false);
    if (!transaction.opened()) return failure("BEGIN", transaction.failure());
    auto command = NewCalcCommand();
    const std::int64_t agent = CurrentAgentId();
    const std::string year = IncomeYear();
    std::string reason;
    // With deleteFirst an empty list still clears the year, since the loop then adds nothing and
    // the commit follows.
    if (deleteFirst && !ExecBound(command.get(), kDeleteYear, {agent, year}, reason))
        return failure(kDeleteYear, reason);

    // Storing a confirmation marks the payee's income of the current month for recalculation,
    // as long as that month is not declared.
    ComPtr<IYKYJDeclareManager> declare;
    makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(declare);
    ComPtr<IQWT_DeclareInfo> info;
    if (declare) declare->GetDeclareInfo(info);
    // A missing manager or missing information counts as not declared, so the marks are then
    // written.
    const bool declared = info && info->GetSBBZ() == 2;
    const std::string month = SystemIncomeMonth();
    const std::string employee = EmploymentCode(&IRZSGCYLXCodeDict::GetEmployeeCode);
    const auto labour = ContinuousLabourCodes();
    const std::string markWages =
        "UPDATE " + DetailTableOf(CalcItemKind::Wage) + " SET GXBZ = ? WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ?";
    // The three placeholders at the end take the codes from ContinuousLabourCodes, so both have to
    // change together if their number does.
    const std::string markLabour = "UPDATE " + DetailTableOf(CalcItemKind::Labor) +
                                   " SET GXBZ = ? WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ? AND SDXM IN (?, ?, ?)";

    // Each statement of the loop on a command of its own, so that none is prepared again per row.
    ListRowInsert insert(db.get(), kInsertOne, kReplaceOne);
    auto wagesCommand = NewCalcCommand();
    auto labourCommand = NewCalcCommand();
    if (!insert.ready() || !command || !wagesCommand || !labourCommand) return failure(kInsertOne, "LCommand = nil");
    std::vector<DBRowValue> row;
    // A null list is treated as an empty one.
    const int count = items ? items->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        Advance(view, i, count);
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        items->GetJcfy6wItem(i, item);
        if (!item) continue;
        std::string nsrid;
        item->GetNSRID(nsrid);
        // Needed for the employment type below; an item whose payee is not found is neither stored
        // nor marked.
        auto payee = PayeeById(nsrid);
        if (!payee) continue;
        // The order has to match the column list of kInsertOne and kReplaceOne: agent, year,
        // NSRID, choice.
        RowValues(row).integer(agent).text(year).text(nsrid).integer(item->GetSFKC());
        if (!insert.run(row, reason)) return failure(kReplaceOne, reason);
        // Placed after the insert on purpose of order: in a declared month the confirmation is
        // still stored and only the marking is left out.
        if (declared) continue;
        // Employees have their wage rows marked, and every other employment type the labour rows
        // of the three codes. If the dictionary gives no employee code, all payees take the labour
        // branch.
        if (!employee.empty() && intToStr(payee->GetRZSGLX()) == employee) {
            if (!ExecBound(wagesCommand.get(), markWages, {std::int64_t{1}, agent, nsrid, month}, reason))
                return failure(markWages, reason);
        } else if (!ExecBound(labourCommand.get(), markLabour,
                              {std::int64_t{1}, agent, nsrid, month, labour[0], labour[1], labour[2]}, reason)) {
            return failure(markLabour, reason);
        }
    }
    // Nothing above is final before this succeeds; every failure in the loop returns without
    // reaching it.
    if (!transaction.commit()) return failure("COMMIT", transaction.failure());
    return true;
}

}  // namespace qwt::wagetax
