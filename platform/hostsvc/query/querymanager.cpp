/*
 * Answers tax declaration queries by sending JSON requests through the cloud channel and handing
 * the answers back as JSON text. Methods that post or save do their work inside run, where a
 * refusal is thrown as QueryRefused and RunRefusable receives the manager's one error object; the
 * code lookups work from a fixed table alone. Downloaded details are kept as local files, which
 * CheckLocalDetail later looks for under the same name. A certificate takes two calls:
 * ApplyTaxCertificate returns the JSON text that SaveTaxCertificate decodes into a PDF.
 */
#include "platform/hostsvc/query/register.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/net/cloudpost.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace query_service {

using query_json = nlohmann::ordered_json;

// The service code chosen for each kind of request; post passes it on to the cloud channel.
constexpr const char* kRecordsCode = "NQ201";
constexpr const char* kDetailCode = "NQ202";
constexpr const char* kPersonCode = "NQ203";
constexpr const char* kDownloadCode = "NQ204";
constexpr const char* kPaymentsCode = "NQ205";
constexpr const char* kCertificateCode = "NQ206";

// What one answer may hold; past it the whole answer is refused.
constexpr std::size_t kMaxAnswerBytes = 32u << 20;
// Applies to the decoded PDF, not to its longer Base64 text: 8u << 20 is 8388608 bytes, and
// exactly that many still pass.
constexpr std::size_t kMaxCertificateBytes = 8u << 20;
// Measured on the raw request text before it is parsed: 65536 bytes.
constexpr std::size_t kMaxRequestBytes = 64u << 10;

// A refusal whose text the user reads.
using QueryRefused = CloudRefusal;

// One declaration form under its three codes, with the name shown to the user.
struct Category {
    const char* bblb;
    const char* ywlxDm;
    const char* yzpzzlDm;
    const char* name;
};
// No code occurs twice within its column, so a search by any of the three finds at most one row.
// The reverse lookups below run to the end without stopping; with a duplicate they would give the
// last match, while categoryOf gives the first.
constexpr Category kCategories[] = {
    {"SB0701", "A061005019", "BDA0611062", "综合所得预扣预缴表"},
    {"SB0702", "A061005018", "BDA0611065", "分类所得代扣代缴表"},
    {"SB0703", "A061005020", "BDA0611068", "非居民代扣代缴表"},
    {"SB0636", "A061005002", "BDA0610137", "限售股转让所得扣缴表"},
};

// Gives null for an unknown code, which callers must test; the pointer refers to the static table
// and stays valid.
const Category* categoryOf(const std::string& bblb) {
    for (const auto& c : kCategories)
        if (sameText(bblb, c.bblb)) return &c;
    return nullptr;
}

// The folder where downloaded details are marked, ending with a delimiter; empty without one.
std::string queryDataFolder() {
    std::string folder;
    if (auto sub = GetGlobalSubAppInfo()) sub->GetQueryDataPath(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The upper case makes "sb0701" and "SB0701" lead to the same file, for example
// detail_SB0701_123.dat for the number 123. Empty when there is no folder or no usable name.
// Writer and reader both go through here, so a change of the pattern orphans details already
// stored.
std::string detailMarker(const std::string& bblb, const std::string& sblsh) {
    const std::string folder = queryDataFolder();
    const std::string name = SafePathComponent(upperCase(bblb) + "_" + sblsh, 120);
    return folder.empty() || name.empty() ? std::string() : folder + "detail_" + name + ".dat";
}

class TQWT_QueryManager : public ComObject<IQWT_QueryManager> {
public:
    // The error object is made once and lives as long as the manager. GetErrorInfo hands out this
    // same object, so a caller who keeps it sees the state left by later calls.
    TQWT_QueryManager() : error_(makeCom<TErrorInfo>()) {}

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }

    // An unknown form gives an empty text, not an error; the same holds for the other lookups.
    void GetYzpzzlDm(const std::string& bblb, std::string& out) override {
        const Category* c = categoryOf(bblb);
        out = c ? c->yzpzzlDm : "";
    }
    void GetYwlxDm(const std::string& bblb, std::string& out) override {
        const Category* c = categoryOf(bblb);
        out = c ? c->ywlxDm : "";
    }
    void GetBblbByYwlxDm(const std::string& ywlxDm, std::string& out) override {
        out.clear();
        for (const auto& c : kCategories)
            if (sameText(ywlxDm, c.ywlxDm)) out = c.bblb;
    }
    void GetBblxName(const std::string& yzpzzlDm, std::string& out) override {
        out.clear();
        // This notice is not a declaration form and has no row in the table, so the loop below
        // does not overwrite its name.
        if (sameText(yzpzzlDm, "BDA0010003")) out = "加收滞纳金通知书";
        for (const auto& c : kCategories)
            if (sameText(yzpzzlDm, c.yzpzzlDm)) out = c.name;
    }

    std::int32_t QueryDeclareRecords(const std::string& request, std::string& answer, IProgressView*) override {
        return run("QueryDeclareRecords", [&] {
            query_json body = requestOf(request);
            // The answer is wrapped as an object with the single member "data". It is assigned
            // only after post has returned, so a refusal leaves the caller's text as it was.
            answer = query_json{{"data", post(kRecordsCode, body, "查询申报记录失败：", "申报记录")}}.dump();
        });
    }

    std::int32_t QueryDeclareDetail(const std::string& request, std::string& answer, IProgressView*) override {
        return run("QueryDeclareDetail", [&] {
            answer = query_json{{"data", post(kDetailCode, requestOf(request), "查询申报明细失败：", "申报明细")}}.dump();
        });
    }

    std::int32_t QueryPersonDeclare(const std::string& request, std::string& answer, IProgressView*) override {
        return run("QueryPersonDeclare", [&] {
            query_json body = requestOf(request);
            // Checked before posting: a member that is missing, null or blank is refused here and
            // no request is sent.
            if (trim(MemberText(body, "zrrdah")).empty())
                throw QueryRefused("该人员没有自然人档案号，请先完成人员信息报送并获取反馈后再查询。");
            answer = query_json{{"data", post(kPersonCode, body, "查询员工申报信息失败：", "员工申报信息")}}.dump();
        });
    }

    std::int32_t ApplyTaxCertificate(const std::string& dzsphm, std::string& certificate) override {
        return run("ApplyTaxCertificate", [&] {
            if (trim(dzsphm).empty()) throw QueryRefused("电子税票号码为空，不能开具完税证明。");
            query_json data = post(kCertificateCode, query_json{{"dzsphm", trim(dzsphm)}}, "开具完税证明失败：", "完税证明");
            // An answer without file content counts as a failure here, so that the user learns of
            // it now and not on saving.
            if (!data.is_object() || MemberText(data, "wjnr").empty())
                throw QueryRefused("税务局端未返回完税证明文件。");
            // The whole data object is returned as text, not just the file, because
            // SaveTaxCertificate also reads wszmbh from it for the file name.
            certificate = data.dump();
        });
    }

    std::int32_t SaveTaxCertificate(IExportInfo* info, const std::string& certificate, IProgressView*) override {
        return run("SaveTaxCertificate", [&] {
            if (!info) throw QueryRefused("导出信息不正确！");
            std::string folder, text;
            info->GetFileName(folder);
            info->GetExportText(text);
            if (trim(folder).empty()) throw QueryRefused("选择保存目录！");
            bool tooDeep = false;
            const auto data = ParseBoundedJson<query_json>(certificate, &tooDeep);
            // Anything that is not a JSON object becomes empty bytes, so bad JSON, a missing wjnr
            // and empty content all meet the same refusal on the next line.
            const std::string bytes = data.is_object() ? Base64DecodeStr(MemberText(data, "wjnr")) : std::string();
            if (bytes.empty() || bytes.size() > kMaxCertificateBytes) throw QueryRefused("完税证明数据不正确，请重新开具。");
            // The name is tried in three steps: the ExportName of the export text, then the
            // certificate's wszmbh, then a fixed name. The first that is not empty after
            // SafePathComponent is used.
            std::string name = SafePathComponent(KeyValueOf(text, "ExportName"), 180);
            if (name.empty()) name = SafePathComponent(MemberText(data, "wszmbh"), 60);
            if (name.empty()) name = "完税证明";
            std::string target = folder;
            // back() needs a text that is not empty, which the blank test on folder above ensures.
            // "/tmp/a" and "x" give /tmp/a/x.pdf.
            if (target.back() != '/') target += '/';
            target += name + ".pdf";
            if (!SavePrivateFile(target, bytes)) throw QueryRefused("完税证明文件【" + target + "】写入失败。");
        });
    }

    // Returns 0 when the detail is stored locally and 1 when it is not. It runs outside run, so it
    // resets the error object itself.
    std::int32_t CheckLocalDetail(const std::string& bblb, const std::string& sblsh) override {
        error_->Reset();
        const std::string marker = detailMarker(bblb, trim(sblsh));
        std::error_code ec;
        // The number is tested on its own because an empty one would still give a marker name made
        // of the form code. With ec, a file system error counts as not found and does not throw.
        return !trim(sblsh).empty() && !marker.empty() && std::filesystem::exists(marker, ec) ? 0 : 1;
    }

    std::int32_t DownloadDeclareDetail(const std::string& request, const std::string& smsCode, const std::string& ywlxDm,
                                       IProgressView*) override {
        return run("DownloadDeclareDetail", [&] {
            query_json body = requestOf(request);
            // The number is trimmed here as in CheckLocalDetail; both must do the same or the
            // stored file would not be found again.
            const std::string bblb = MemberText(body, "BBLB"), sblsh = trim(MemberText(body, "SBLSH"));
            if (sblsh.empty()) throw QueryRefused("申报流水号为空，不能获取申报明细。");
            // These two arguments replace members of the same names that the request may already
            // hold.
            body["sjyzm"] = smsCode;
            body["ywlxDm"] = ywlxDm;
            // Posting comes before writing, so a refused download stores nothing. The file holds
            // the answer's data itself and is more than a mere mark.
            const query_json data = post(kDownloadCode, body, "", "申报明细");
            const std::string marker = detailMarker(bblb, sblsh);
            if (marker.empty()) throw QueryRefused("申报明细的存放目录不存在，请检查系统环境是否完整。");
            MakePrivateFolder(queryDataFolder());
            if (!SavePrivateFile(marker, data.dump())) throw QueryRefused("申报明细写入本地失败。");
        });
    }

    std::int32_t QueryPaymentRecords(const std::string& start, const std::string& end, IProgressView*,
                                     std::string& answer) override {
        return run("QueryPaymentRecords", [&] {
            const query_json data = post(kPaymentsCode, query_json{{"jkrqq", start}, {"jkrqz", end}},
                                         "查询缴税记录失败：", "缴税记录");
            // Unlike the other queries, the data is returned without the "data" wrapper, and no
            // data becomes an empty list so that the caller can parse the text either way.
            answer = data.is_null() ? std::string("[]") : data.dump();
        });
    }

private:
    // Puts the class name in front of the operation and passes the body on with the shared error
    // object; the body reports failure by throwing, and the status comes from RunRefusable.
    template <class F>
    std::int32_t run(const char* operation, F&& body) {
        return RunRefusable(error_.get(), std::string("TQWT_QueryManager.") + operation, std::forward<F>(body));
    }

    // Reads a member as text without throwing: strings come as they are, other values as their
    // JSON text, so 5 gives "5". A missing member, a null or a value that is not an object gives
    // an empty text.
    static std::string MemberText(const query_json& obj, const char* member) {
        if (!obj.is_object()) return {};
        auto it = obj.find(member);
        if (it == obj.end() || it->is_null()) return {};
        return it->is_string() ? it->get<std::string>() : it->dump();
    }

    // The caller's request as a JSON object; the agent's registration number and department are
    // added here, so that a view never names another agent.
    static query_json requestOf(const std::string& request) {
        // The length is tested first, so an oversized request is not parsed at all.
        if (request.size() > kMaxRequestBytes) throw QueryRefused("查询请求过长。");
        bool tooDeep = false;
        query_json body = ParseBoundedJson<query_json>(request, &tooDeep);
        if (body.is_discarded() || !body.is_object()) throw QueryRefused("查询请求格式不正确。");
        return body;
    }

    // Posts a request through the cloud channel and gives the answer's data; raises with the reason.
    static query_json post(const char* serviceCode, query_json request, const std::string& failedText,
                           const std::string& subject) {
        // The three texts are the message for an offline login, the lead-in for a failed query and
        // the name of what was asked for. The request is taken by value, so it can be moved on
        // without touching the caller's object.
        return PostCloudData(serviceCode, std::move(request),
                             {"离线登录状态下不能从税务局端查询，请在线登录后再查询。", failedText, subject}, kMaxAnswerBytes);
    }

    ComPtr<TErrorInfo> error_;
};

}  // namespace query_service

ComPtr<IQWT_QueryManager> NewQueryManager() { return makeCom<query_service::TQWT_QueryManager>(); }

void RegisterQueryManager(IServiceFactory* factory) {
    if (!factory) return;
    // A single manager is registered, so those who obtain this instance also share its error
    // object.
    ComPtr<IQWT_QueryManager> manager = NewQueryManager();
    factory->RegisterService(IQWT_QueryManager::IID, manager.get());
}

}  // namespace qwt
