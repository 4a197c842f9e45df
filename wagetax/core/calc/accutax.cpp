// The earlier months' accumulated amounts from the local results or from the tax servers (ND001).
#include "wagetax/core/calc/accutax.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/fastjson.h"
#include "wagetax/core/calc/payeefinder.h"
#include "wagetax/core/calc/pretaxitem.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWrongSource = "系统异常，下载方式异常。";
constexpr const char* kUnzipFailed = "解析反馈文件失败。原因：解压缩失败。";
constexpr const char* kNotOneFile = "解析反馈文件失败。原因：解压缩后文件的数量不等于1。";
constexpr const char* kServiceCode = "ND001";

// The previous month's wage splits of normal wages and every accumulated non-wage result. Only
// the table names go into the text; the agent, the code and the month are bound.
const std::string kPreAccuSql =
    std::string("SELECT NSRID, (SRE + 0.0) AS SRE, (MSSR + 0.0) AS MSSR, (ZXKC + 0.0) AS ZXKC, (QTKC + 0.0) AS QTKC, "
                "(JMSE + 0.0) AS JMSE, (YKJSE + YBTSE + 0.0) AS YKJSE, (ZYKCDJZE + 0.0) AS ZYKCDJZE, 0.0 AS FY, SDXM, "
                "(JCFY + 0.0) AS JCFY FROM ") +
    kGzxjFcb +
    " WHERE KJYWRID = ? AND SDXM = ? AND SDYF = ? UNION ALL SELECT NSRID, (SRE + 0.0) AS SRE, (MSSR + 0.0) AS "
    "MSSR, 0.0 AS ZXKC, (QTKC + 0.0) AS QTKC, (JMSE + 0.0) AS JMSE, (YKJSE + YBTSE + 0.0) AS YKJSE, (ZYKCDJZE + "
    "0.0) AS ZYKCDJZE, (FY + 0.0) AS FY, SDXM, (JCFY + 0.0) AS JCFY FROM " +
    kFgzxjLjJsb + " WHERE KJYWRID = ? AND SDYF = ?";

// A sub-range of the progress bar for one step, ended however the step ends.
class Phase {
public:
    Phase(IProgressView* view, int from, int to) : view_(view) { view_->BeginPhase(from, to); }
    ~Phase() { view_->EndPhase(); }
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

private:
    IProgressView* view_;
};


// Each stored record with a payee that the new list lacks (by id and item) goes to `missing`;
// the progress advances over the stored records.
template <class Missing>
void forEachMissing(IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items, IProgressView* progress,
                    Missing&& missing) {
    const int count = existing->GetCount();
    std::string nsrid, sdxm;
    for (int i = 0; i < count; ++i) {
        ComPtr<IYKYJPreviousTaxItem> stored;
        existing->GetPreTaxItem(i, stored);
        if (!stored) continue;
        ComPtr<INsrItem> payee;
        stored->GetNsrItem(payee);
        if (!payee) continue;
        stored->GetNSRID(nsrid);
        stored->GetSDXM(sdxm);
        if (items->IndexOfItem(nsrid, sdxm) < 0) missing(stored.get());
        AdvanceProgress(progress, i + 1, count);
    }
}

// The random component of the online ranges: at least 1, at most `most`.
int jitter(int most) {
    return std::max(1, RandomBelow(most + 1));
}

ComPtr<IKjywrInfo> agentInfo() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("获取扣缴义务人信息失败。");
    return agent;
}

std::string prevMonthOf(const std::string& sdyf) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    std::string prev;
    if (funcs) funcs->GetPreMonth(sdyf, prev);
    if (prev.empty()) throw ServiceError("所得月份【" + sdyf + "】无效。");
    return prev;
}

// The calculation manager registered with the factory; one of this library's own otherwise (it
// keeps no state between calls that cleaning a month depends on).
ComPtr<IYKYJTaxCalcManager> taxCalcManager() {
    if (auto factory = GetServiceFactory()) {
        ComPtr<IInterface> instance;
        factory->GetService(IYKYJTaxCalcManager::IID, instance);
        if (auto manager = instance.as<IYKYJTaxCalcManager>()) return manager;
    }
    return queryAs<IYKYJTaxCalcManager>(makeCom<TYKYJTaxCalcManager>().get());
}

// An amount of the answer read straight into Currency; text that is no amount gives 0. The
// servers' plain form (an optional minus, up to 14 digits, up to four decimals) is read here in one
// pass: a million amounts in an answer made Currency's general reader a fifth of the download.
// Anything else (spaces, a plus, more digits or decimals) goes to that reader.
Currency amountText(const char* text) {
    if (!text) return Currency();
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::int64_t raw = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 14; ++p, ++digits) raw = raw * 10 + (*p - '0');
    if (digits > 0 && !(*p >= '0' && *p <= '9')) {
        int decimals = 0;
        if (*p == '.')
            for (++p; *p >= '0' && *p <= '9' && decimals < 4; ++p, ++decimals) raw = raw * 10 + (*p - '0');
        if (*p == '\0') {
            for (; decimals < 4; ++decimals) raw *= 10;
            return Currency::fromRaw(negative ? -raw : raw);
        }
    }
    auto value = Currency::parse(trimmedView(text));
    return value ? *value : Currency();
}

// The column of a field name; -1 when the parser has none of that name. The parser finds a
// column by the name's hash alone, so the name found is compared too: another field's amount
// must never be read for a missing one.
int columnOf(IFastJson* json, const char* name) {
    int column = -1;
    try {
        column = json->FieldIndex(name);
    } catch (const FastJsonError&) {
        return -1;
    }
    std::string found;
    if (column >= 0) json->FieldName(column, found);
    return sameText(found, name) ? column : -1;
}

// The column of a field the answer must have; raises as the parser does when it is missing.
int requiredColumn(IFastJson* json, const char* name) {
    const int column = columnOf(json, name);
    if (column < 0) throw FastJsonError(std::string("GetFieldIdx找不到目标字段！") + name);
    return column;
}

// The nested list of a member of the answer's top object; none when absent or empty.
ComPtr<IFastJson> memberList(IFastJson* top, const char* name) {
    ComPtr<IFastJson> out;
    if (!top || top->RowCount() == 0 || columnOf(top, name) < 0) return out;
    top->SubJson(name, out);
    return out;
}

std::string textAt(IFastJsonRow* row, int column) {
    std::string out;
    if (column >= 0) row->GetText(column, out);
    return out;
}

const char* rawAt(IFastJsonRow* row, int column) { return column >= 0 ? row->RawText(column) : nullptr; }

// The income part's columns, in the order of TMainSubNodeData.
constexpr const char* kPartFields[] = {"zrrdah", "sdxmDm",     "ljsre", "ljmssr", "ljzxkchj", "ljqtkchj",
                                       "ljjmse", "ljzykcdjze", "ljfy",  "ljyyjse", "ybtse",   "ljjbjcfy"};
constexpr std::size_t kJcfyField = 11;

TMainSubNodeData NewSubNodeData(IFastJsonRow* row, const std::vector<int>& c) {
    TMainSubNodeData sub;
    sub.zrrdah = textAt(row, c[0]);
    sub.sdxmDm = textAt(row, c[1]);
    Currency* amounts[] = {&sub.ljsre, &sub.ljmssr, &sub.ljzxkchj, &sub.ljqtkchj, &sub.ljjmse,
                           &sub.ljzykcdjze, &sub.ljfy, &sub.ljyyjse, &sub.ybtse, &sub.ljjbjcfy};
    for (std::size_t i = 0; i < std::size(amounts); ++i) *amounts[i] = amountText(rawAt(row, c[i + 2]));
    return sub;
}

// Appends a node for the row's payee, or a sub-node to the payee's node, without summing. A
// payee's rows mostly come one after another: the last node is tried before the index.
void appendSubNode(TMainNodes& nodes, TMainSubNodeData sub) {
    const std::size_t at = !nodes.nodes.empty() && nodes.nodes.back().zrrdah == sub.zrrdah ? nodes.nodes.size() - 1
                                                                                         : nodes.add(sub.zrrdah);
    nodes.nodes[at].subNodes.push_back(std::move(sub));
}

}  // namespace

TMainSubNodeData* TMainNodeData::subNodeOf(const std::string& sdxmDm) {
    for (auto& sub : subNodes)
        if (sub.sdxmDm == sdxmDm) return &sub;
    return nullptr;
}

std::uint64_t TMainNodes::digestOf(std::string_view zrrdah) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : zrrdah) h = (h ^ c) * 1099511628211ull;
    return h ^ (h >> 29);
}

void TMainNodes::reserve(std::size_t more) {
    nodes.reserve(nodes.size() + more);
    index_.reserve(nodes.size() + more);
}

std::size_t TMainNodes::find(std::string_view zrrdah) const {
    const int at = index_.find(digestOf(zrrdah), [&](int node) { return nodes[node].zrrdah == zrrdah; });
    return at < 0 ? npos : static_cast<std::size_t>(at);
}

std::size_t TMainNodes::add(std::string_view zrrdah) {
    if (const std::size_t at = find(zrrdah); at != npos) return at;
    nodes.emplace_back().zrrdah = zrrdah;
    index_.add(digestOf(zrrdah), static_cast<int>(nodes.size() - 1));
    return nodes.size() - 1;
}

// ---- the shared base ---------------------------------------------------------------------------

TBaseDownloader::TBaseDownloader(std::string sdyf)
    : sdyf_(std::move(sdyf)), agent_(CurrentAgentId()), errorInfo_(CreateErrorInfo()) {}

TBaseDownloader::~TBaseDownloader() = default;

bool TBaseDownloader::caught(const std::string& tag, const char* what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    errorInfo_->SetError(kCaughtException, text);
    return false;
}

ComPtr<IYKYJPreviousTaxItem> TBaseDownloader::newRecord(INsrItem* payee, const std::string& sdxm) const {
    auto record = makeCom<TYKYJPreviousTaxItem>(agent_);
    record->SetNsrItem(payee);
    record->SetSDYF(sdyf_);
    record->SetSDXM(sdxm);
    return ComPtr<IYKYJPreviousTaxItem>(static_cast<IYKYJPreviousTaxItem*>(record.get()));
}

ComPtr<IYKYJPreviousTaxItem> TBaseDownloader::zeroRecordOf(IYKYJPreviousTaxItem* stored) const {
    auto record = makeCom<TYKYJPreviousTaxItem>();
    ComPtr<INsrItem> payee;
    stored->GetNsrItem(payee);
    std::string sdyf, sdxm;
    stored->GetSDYF(sdyf);
    stored->GetSDXM(sdxm);
    record->SetKJYWRID(stored->GetKJYWRID());
    record->SetNsrItem(payee.get());
    record->SetSDYF(sdyf);
    record->SetSDXM(sdxm);
    return ComPtr<IYKYJPreviousTaxItem>(static_cast<IYKYJPreviousTaxItem*>(record.get()));
}

bool TBaseDownloader::loadExisting(ComPtr<IYKYJPreviousTaxItems>& existing, IProgressView* progress) {
    auto manager = GetPreviousTaxManager();
    if (!manager) throw ServiceError("创建预扣预缴往月累计数据下载管理接口失败！");
    if (manager->LoadData(existing, progress) == 0 && existing) return true;
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    if (error) errorInfo_->Assign(error.get());
    return false;
}

// ---- the local source --------------------------------------------------------------------------

bool TLocalDownloader::Download(IYKYJPreviousTaxItems* items, IProgressView* progress) {
    const std::string tag = "TLocalDownloader.Download";
    TraceScope trace(tag);
    try {
        auto view = ViewOr(progress);
        std::string prev;
        {
            Phase phase(view.get(), 0, 10);
            prev = prevMonthOf(sdyf_);
            if (!DealWithPreSDYF(prev, view.get())) return false;
        }
        ComPtr<IYKYJPreviousTaxItems> existing;
        {
            Phase phase(view.get(), 11, 30);
            if (!loadExisting(existing, view.get())) return false;
        }
        {
            Phase phase(view.get(), 31, 70);
            if (!LoadPreAccuData(prev, existing.get(), items, view.get())) return false;
        }
        Phase phase(view.get(), 71, 100);
        DealWithExistDatas(existing.get(), items, view.get());
        return true;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TLocalDownloader::DealWithPreSDYF(const std::string& prevSdyf, IProgressView* progress) {
    const std::string tag = "TLocalDownloader.DealWithPreSDYF";
    TraceScope trace(tag);
    try {
        // Every category manager of this library hands out the same declaration manager.
        ComPtr<IYKYJDeclareManager> declare;
        makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(declare);
        if (!declare) throw ServiceError("创建申报管理接口失败！");
        ComPtr<IQWT_DeclareInfo> info;
        declare->LoadData(prevSdyf, info);
        if (info && info->GetSBBZ() == 2) return true;  // a declared month stays as it was declared
        // An undeclared month may still hold results whose detail rows are gone.
        auto calc = taxCalcManager();
        if (calc->CleanDirtyData(prevSdyf, progress)) return true;
        ComPtr<IErrorInfo> error;
        calc->GetErrorInfo(error);
        if (error) errorInfo_->Assign(error.get());
        return false;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TLocalDownloader::LoadPreAccuData(const std::string& prevSdyf, IYKYJPreviousTaxItems* existing,
                                       IYKYJPreviousTaxItems* items, IProgressView* progress) {
    const std::string tag = "TLocalDownloader.LoadPreAccuData";
    TraceScope trace(tag);
    try {
        auto db = CalcDB();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!query) throw ServiceError("创建查询接口失败！");
        const std::int64_t agent = CurrentAgentId();
        const std::string wageCode = ItemCode(&ISDXMCodeDict::Get0101DM);
        std::string reason;
        if (!OpenBound(query.get(), kPreAccuSql, {agent, wageCode, prevSdyf, agent, prevSdyf}, reason)) {
            errorInfo_->SetError(1, DbFailureMessage(kDbFailed, reason));
            LogError(Format("%s 执行SQL【%s】异常，原因：%s。", tag, kPreAccuSql, reason));
            return false;
        }
        auto payees = LoadedPayees();
        if (!payees) throw ServiceError("请先调用TTaxNsrManager.Init函数");
        const std::int64_t payeeCount = payees->GetCount();
        std::int64_t read = 0;
        RowReader row(query.get());
        // The rows come in the order of their payees' ids: each is found next to the one before.
        PayeeFinder finder(payees.get());
        using Slot = RowReader::Slot;
        const Slot nsridAt = row.slot("NSRID"), sdxmAt = row.slot("SDXM"), sreAt = row.slot("SRE"),
                   mssrAt = row.slot("MSSR"), zxkcAt = row.slot("ZXKC"), qtkcAt = row.slot("QTKC"),
                   jmseAt = row.slot("JMSE"), ykjseAt = row.slot("YKJSE"), zykcdjzeAt = row.slot("ZYKCDJZE"),
                   fyAt = row.slot("FY"), jcfyAt = row.slot("JCFY");
        // With nothing stored for the month (its first download) every record is new: none is looked up.
        const bool compare = existing->GetCount() > 0;
        std::string nsrid, sdxm;
        while (row.valid() && !query->Eof()) {
            nsrid = row.text(nsridAt);
            ComPtr<INsrItem> payee = finder.find(nsrid);
            if (payee) {
                sdxm = row.text(sdxmAt);
                auto record = newRecord(payee.get(), sdxm);
                record->SetSRE(row.amount(sreAt));
                record->SetMSSR(row.amount(mssrAt));
                record->SetZXKC(row.amount(zxkcAt));
                record->SetQTKC(row.amount(qtkcAt));
                record->SetJMSE(row.amount(jmseAt));
                record->SetYKJSE(row.amount(ykjseAt));
                record->SetZYKCDJZE(row.amount(zykcdjzeAt));
                record->SetFY(row.amount(fyAt));
                record->SetJCFY(row.amount(jcfyAt));
                items->Add(record.get());
                // Compared while the new flag is still 0: a stored record waiting for its
                // recalculation (flag 1) stays marked. Found by the keys the record holds.
                ComPtr<IYKYJPreviousTaxItem> stored;
                if (compare) {
                    record->GetNSRID(nsrid);
                    existing->FindItem(nsrid, sdxm, stored);
                }
                if (stored && record->Equals(stored.get())) {
                    record->SetGXBZ(stored->GetGXBZ());
                } else {
                    record->SetGXBZ(1);
                    changed_ = true;
                }
            }
            // The statement tells no row count: the bar moves against the payees of the register.
            ++read;
            AdvanceProgress(progress, std::min(read, payeeCount), payeeCount);
            query->Next();
        }
        query->Close();
        return true;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

void TLocalDownloader::DealWithExistDatas(IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items,
                                          IProgressView* progress) {
    TraceScope trace("TLocalDownloader.DealWithExistDatas");
    forEachMissing(existing, items, progress, [&](IYKYJPreviousTaxItem* stored) {
        auto zero = zeroRecordOf(stored);
        zero->SetGXBZ(1);
        items->Add(zero.get());
        changed_ = true;
    });
}

// ---- the online source -------------------------------------------------------------------------

bool TServerDownloader::Download(IYKYJPreviousTaxItems* items, IProgressView* progress) {
    const std::string tag = "TServerDownloader.Download";
    TraceScope trace(tag);
    try {
        auto view = ViewOr(progress);
        const int r = jitter(2);
        std::string ownDept;
        agentInfo()->GetBMBH(ownDept);
        TMainNodes nodes;
        std::vector<std::string> depts;
        {
            Phase phase(view.get(), 0, r + 20);
            if (!DoDownloadData(ownDept, "Y", &depts, nodes)) return false;
        }
        {
            Phase phase(view.get(), r + 20, r + 40);
            const auto count = static_cast<std::int64_t>(depts.size());
            for (std::int64_t i = 0; i < count; ++i) {
                if (!DoDownloadData(depts[static_cast<std::size_t>(i)], "N", nullptr, nodes)) return false;
                AdvanceProgress(view.get(), i + 1, count);
            }
        }
        ComPtr<IYKYJPreviousTaxItems> existing;
        {
            Phase phase(view.get(), r + 40, r + 50);
            if (!loadExisting(existing, view.get())) return false;
        }
        {
            Phase phase(view.get(), r + 50, r + 90);
            if (!DoDataSwitch(existing.get(), items, nodes, view.get())) return false;
        }
        Phase phase(view.get(), r + 90, 100);
        return DoDealWithRemainData(existing.get(), items, view.get());
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TServerDownloader::DoDownloadData(const std::string& dept, const std::string& otherDepts,
                                       std::vector<std::string>* deptList, TMainNodes& nodes) {
    const std::string tag = "TServerDownloader.DoDownloadData";
    TraceScope trace(tag);
    try {
        std::string answer;
        if (!NetDownload(dept, otherDepts, answer)) return false;
        std::string text;
        const bool decoded = DecodeNetResponse(answer, text);
        answer = std::string();  // parsed in place: what is left of it is of no further use
        if (!decoded) return false;
        ComPtr<IFastJson> json;
        CreateFastJson(text, true, false, json);
        if (!DoParseIncomePart(memberList(json.get(), "wqsbljslbDTOList").get(), nodes)) return false;
        return DoParseDepartment(memberList(json.get(), "wqsbWfhbmbhDTOList").get(), deptList);
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TServerDownloader::NetDownload(const std::string& dept, const std::string& otherDepts, std::string& answer) {
    const std::string tag = "TServerDownloader.NetDownload";
    TraceScope trace(tag);
    try {
        answer.clear();
        std::string djxh;
        agentInfo()->GetDJXH(djxh);
        nlohmann::ordered_json request = nlohmann::ordered_json::object();
        request["djxh"] = djxh;
        request["bmbh"] = dept;
        request["sftshqqtbmsj"] = otherDepts;
        std::string first, last;
        if (!MonthBounds(sdyf_, first, last)) throw ServiceError("所得月份【" + sdyf_ + "】无效。");
        request["skssqq"] = first;
        request["skssqz"] = last;
        ComPtr<INetManager> net = GetGlobalNetManagerCloud();
        if (!net) throw ServiceError("创建网络通信接口失败！");
        ComPtr<INetInfo> info;
        net->NewNetInfo(kServiceCode, info);
        if (!info) throw ServiceError("创建网络请求失败！");
        info->SetRequestData(request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        if (net->HttpPost(info.get()) != 0) {
            ComPtr<IErrorInfo> error;
            net->GetErrorInfo(error);
            if (error) errorInfo_->Assign(error.get());
            return false;
        }
        info->GetResponseData(answer);
        return true;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TServerDownloader::DecodeNetResponse(std::string& answer, std::string& text) {
    const std::string tag = "TServerDownloader.DecodeNetResponse";
    TraceScope trace(tag);
    try {
        // The exchange has read the envelope as JSON already; the answer's own reader takes its
        // "data" text in place (the Base64 of the archive is nearly all of it) and decodes it
        // from there. A member that is no text decodes to no archive.
        std::string bytes;
        {
            ComPtr<IFastJson> envelope;
            CreateFastJson(answer, true, false, envelope);
            const int column = envelope && envelope->RowCount() == 1 ? columnOf(envelope.get(), "data") : -1;
            if (column >= 0) {
                ComPtr<IFastJsonRow> row;
                envelope->GetRow(0, row);
                const char* data = row->IsNested(column) ? nullptr : row->RawText(column);
                if (data) bytes = Base64DecodeStr(data);
            }
        }

        // Unpacked in memory: the answer's personal data never reaches the disk, and the base
        // functions refuse entries that would leave a folder, links and archives beyond the cap.
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (!funcs) throw ServiceError("创建基础函数接口失败！");
        // An archive that reads but holds no file, or several, is told apart from one that cannot be
        // read; no text at all is no archive.
        std::string names;
        int files = -1;
        if (funcs->UnzipEntry(bytes, "", text, names, files)) return true;
        const bool notOne = !bytes.empty() && files >= 0 && files != 1;
        errorInfo_->SetError(1, notOne ? kNotOneFile : kUnzipFailed);
        LogError(tag + " " + (notOne ? kNotOneFile : kUnzipFailed));
        return false;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TServerDownloader::DoParseIncomePart(IFastJson* rows, TMainNodes& nodes) {
    const std::string tag = "TServerDownloader.DoParseIncomePart";
    TraceScope trace(tag);
    try {
        if (!rows) return true;
        std::string ownDept;
        agentInfo()->GetBMBH(ownDept);
        const int bmbh = requiredColumn(rows, "bmbh");
        const int parts = requiredColumn(rows, "sbwqsjDTOList");
        const int count = rows->RowCount();
        // The single department of a first answer is taken as it comes; later answers are summed.
        const bool asItComes = count == 1 && nodes.nodes.empty();
        ComPtr<IFastJsonRow> row;
        for (int i = 0; i < count; ++i) {
            rows->GetRow(i, row);
            const std::string dept = textAt(row.get(), bmbh);
            ComPtr<IFastJson> list;
            if (row->IsNested(parts)) row->GetChild(parts, list);
            if (!list || list->RowCount() == 0) continue;
            if (sameText(dept, ownDept)) ownDeptHasData_ = true;
            // Every nested list has columns of its own, resolved from its first record.
            std::vector<int> columns;
            for (std::size_t f = 0; f < std::size(kPartFields); ++f) {
                if (f == kJcfyField) columns.push_back(columnOf(list.get(), kPartFields[f]));
                else columns.push_back(requiredColumn(list.get(), kPartFields[f]));
            }
            nodes.reserve(static_cast<std::size_t>(list->RowCount()));
            ComPtr<IFastJsonRow> part;
            for (int k = 0; k < list->RowCount(); ++k) {
                list->GetRow(k, part);
                if (asItComes) appendSubNode(nodes, NewSubNodeData(part.get(), columns));
                else if (!MergeData(nodes, part.get(), columns)) return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TServerDownloader::MergeData(TMainNodes& nodes, IFastJsonRow* row, const std::vector<int>& columns) {
    try {
        TMainSubNodeData sub = NewSubNodeData(row, columns);
        const std::size_t found = nodes.find(sub.zrrdah);
        if (found == TMainNodes::npos) {
            appendSubNode(nodes, std::move(sub));
            return true;
        }
        TMainNodeData& node = nodes.nodes[found];
        TMainSubNodeData* code = node.subNodeOf(sub.sdxmDm);
        if (!code) {
            node.subNodes.push_back(std::move(sub));
            return true;
        }
        // Several departments' amounts of one payee and item are summed; the basic deduction
        // accumulated is the largest any of them reports.
        TMainSubNodeData& held = *code;
        held.ljsre += sub.ljsre;
        held.ljmssr += sub.ljmssr;
        held.ljzxkchj += sub.ljzxkchj;
        held.ljqtkchj += sub.ljqtkchj;
        held.ljjmse += sub.ljjmse;
        held.ljzykcdjze += sub.ljzykcdjze;
        held.ljfy += sub.ljfy;
        held.ljyyjse += sub.ljyyjse;
        held.ybtse += sub.ybtse;
        if (columns[kJcfyField] >= 0) held.ljjbjcfy = std::max(held.ljjbjcfy, sub.ljjbjcfy);
        return true;
    } catch (const std::exception& e) {
        return caught("TServerDownloader.MergeData", e.what());
    }
}

bool TServerDownloader::DoParseDepartment(IFastJson* rows, std::vector<std::string>* deptList) {
    if (!rows || !deptList) return true;
    const int bmbh = requiredColumn(rows, "bmbh");
    ComPtr<IFastJsonRow> row;
    for (int i = 0; i < rows->RowCount(); ++i) {
        rows->GetRow(i, row);
        deptList->push_back(textAt(row.get(), bmbh));
    }
    return true;
}

bool TServerDownloader::DoDataSwitch(IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items,
                                     TMainNodes& nodes, IProgressView* progress) {
    const std::string tag = "TServerDownloader.DoDataSwitch";
    TraceScope trace(tag);
    try {
        auto payees = LoadedPayees();
        if (!payees) throw ServiceError("请先调用TTaxNsrManager.Init函数");
        const int count = payees->GetCount();
        std::string number, bound;
        // The answer lists the payees mostly in the register's order: the node after the last one
        // found is tried before the index (a node's number is its key there, so both find the same).
        std::size_t next = 0;
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        for (int i = 0; i < count; ++i) {
            ComPtr<INsrItem> payee;
            payees->GetItem(i, payee);
            if (payee) {
                payee->GetZRRDZDAH(number);
                std::size_t at = kNone;
                if (!number.empty()) {
                    if (next < nodes.nodes.size() && nodes.nodes[next].zrrdah == number) {
                        at = next;
                    } else {
                        at = nodes.find(number);
                    }
                }
                if (at == kNone) {
                    payee->GetBDDAH(bound);
                    for (const auto& part : split(bound, ",", true)) {
                        if ((at = nodes.find(part)) != kNone) break;
                    }
                }
                if (at != kNone) {
                    next = at + 1;
                    for (const auto& sub : nodes.nodes[at].subNodes)
                        items->Add(NewPreTaxItem(existing, sub, payee.get()).get());
                }
            }
            AdvanceProgress(progress, i + 1, count);
        }
        nodes.clear();
        return true;
    } catch (const std::exception& e) {
        nodes.clear();
        return caught(tag, e.what());
    }
}

ComPtr<IYKYJPreviousTaxItem> TServerDownloader::NewPreTaxItem(IYKYJPreviousTaxItems* existing,
                                                              const TMainSubNodeData& sub, INsrItem* payee) {
    auto record = newRecord(payee, sub.sdxmDm);
    record->SetSRE(sub.ljsre);
    record->SetMSSR(sub.ljmssr);
    record->SetZXKC(sub.ljzxkchj);
    record->SetQTKC(sub.ljqtkchj);
    record->SetJMSE(sub.ljjmse);
    record->SetZYKCDJZE(sub.ljzykcdjze);
    record->SetFY(sub.ljfy);
    record->SetYKJSE(sub.ljyyjse + sub.ybtse);
    record->SetJCFY(sub.ljjbjcfy);
    ComPtr<IYKYJPreviousTaxItem> stored;
    // The month's first download has nothing stored to compare with.
    if (existing->GetCount() > 0) {
        std::string nsrid;
        record->GetNSRID(nsrid);
        existing->FindItem(nsrid, sub.sdxmDm, stored);
    }
    // Compared after taking over the stored flag: only a difference in the amounts marks it.
    if (stored) record->SetGXBZ(stored->GetGXBZ());
    if (!stored || !record->Equals(stored.get())) {
        record->SetGXBZ(1);
        changed_ = true;
    }
    return record;
}

bool TServerDownloader::DoDealWithRemainData(IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items,
                                             IProgressView* progress) {
    const std::string tag = "TServerDownloader.DoDealWithRemainData";
    TraceScope trace(tag);
    try {
        forEachMissing(existing, items, progress, [&](IYKYJPreviousTaxItem* stored) {
            auto zero = zeroRecordOf(stored);
            // Only a record that had income is worth a recalculation.
            zero->SetGXBZ(stored->GetSRE().isZero() ? stored->GetGXBZ() : 1);
            items->Add(zero.get());
            if (zero->GetGXBZ() == 1) changed_ = true;
        });
        return true;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

// ---- the facade --------------------------------------------------------------------------------

TQWT_YKYJ_AccuTax_Downloader::TQWT_YKYJ_AccuTax_Downloader() : errorInfo_(CreateErrorInfo()) {}

TQWT_YKYJ_AccuTax_Downloader::~TQWT_YKYJ_AccuTax_Downloader() = default;

bool TQWT_YKYJ_AccuTax_Downloader::Download(const std::string& sdyf, IYKYJPreviousTaxItems* items,
                                            bool& ownDeptHasData, IProgressView* progress, TTaxBaseSource source) {
    const std::string tag = "TQWT_YKYJ_AccuTax_Downloader.Download";
    TraceScope trace(tag);
    try {
        // January starts the year: nothing accumulated before it.
        if (sdyf.size() >= 6 && sdyf.compare(4, 2, "01") == 0) return true;
        const bool done = DoDownload(sdyf, source, progress, items);
        ownDeptHasData = ownDeptHasData_;
        return done;
    } catch (const std::exception& e) {
        const std::string text = "[" + tag + "]" + e.what();
        LogError(text);
        errorInfo_->SetError(kCaughtException, text);
        return false;
    }
}

bool TQWT_YKYJ_AccuTax_Downloader::DoDownload(const std::string& sdyf, TTaxBaseSource source,
                                              IProgressView* progress, IYKYJPreviousTaxItems* items) {
    TraceScope trace("TQWT_YKYJ_AccuTax_Downloader.DoDownload");
    switch (source) {
    case TTaxBaseSource::tbsLocal:
        return DoLocalDownload(sdyf, progress, items);
    case TTaxBaseSource::tbsOnline:
        return DoServerDownload(sdyf, progress, items);
    }
    errorInfo_->SetError(1, kWrongSource);
    return false;
}

template <class Downloader>
bool TQWT_YKYJ_AccuTax_Downloader::run(const std::string& sdyf, IProgressView* progress,
                                       IYKYJPreviousTaxItems* items) {
    Downloader downloader(sdyf);
    if (!items) throw ServiceError("往月累计数据列表为空。");
    if (!downloader.Download(items, progress)) {
        errorInfo_->Assign(downloader.errorInfo());
        return false;
    }
    changed_ = downloader.changed();
    ownDeptHasData_ = downloader.ownDeptHasData();
    return true;
}

bool TQWT_YKYJ_AccuTax_Downloader::DoLocalDownload(const std::string& sdyf, IProgressView* progress,
                                                   IYKYJPreviousTaxItems* items) {
    TraceScope trace("TQWT_YKYJ_AccuTax_Downloader.DoLocalDownload");
    return run<TLocalDownloader>(sdyf, progress, items);
}

bool TQWT_YKYJ_AccuTax_Downloader::DoServerDownload(const std::string& sdyf, IProgressView* progress,
                                                    IYKYJPreviousTaxItems* items) {
    TraceScope trace("TQWT_YKYJ_AccuTax_Downloader.DoServerDownload");
    return run<TServerDownloader>(sdyf, progress, items);
}

}  // namespace qwt::wagetax
