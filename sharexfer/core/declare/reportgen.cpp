// The restricted-share declaration documents, written with the declarations' taxML writer: every
// text escaped and passed through GBK, a name GBK cannot hold kept whole through the name table,
// the number forms and the 0600 document file shared with the other income families.
#include "sharexfer/core/declare/reportgen.h"

#include <exception>
#include <filesystem>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declareinfo.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/company.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/identity.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kGenTag = "TReportFileGenerator.";
// The two documents that can go into one declaration package. The business document is also the
// source of the query copy; the certificate request is made only for records with SYBZ 0.
constexpr const char* kBusinessFile = "TaxMLBd_BDA0610137.xml";
constexpr const char* kCertificateFile = "TaxML_I_GS_SB_010_Request.xml";
// The user sees this general text, while the log gets the number of the record concerned.
constexpr const char* kAbnormalData = "存在异常数据，请联系主管税务机关。";
constexpr const char* kBadRate =
    "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。";
// Totals of the month past this are not accepted by the servers' documents.
const Currency kTotalLimit = Currency::fromInt(9999999999999LL);  // within the money type's range

// Turns a getter that fills an output parameter into one that returns its text, so the agent's
// fields can stand inside the long concatenations below.
std::string agentField(IKjywrInfo* agent, void (IKjywrInfo::*getter)(std::string&)) {
    std::string v;
    (agent->*getter)(v);
    return v;
}

// One result row as text. Keys are stored in upper case, so a lookup must be too: the alias count1
// is read as COUNT1. An unknown column reads as empty text, just like NULL, so a misspelt name
// raises no error.
struct Row {
    std::map<std::string, std::string> fields;
    const std::string& operator[](const std::string& k) const {
        // Static because a reference is returned; a local string would be gone by the time the
        // caller reads it.
        static const std::string empty;
        const auto it = fields.find(k);
        return it == fields.end() ? empty : it->second;
    }
};

// Every row of the statement by upper-cased column names (NULL empty); false with the reason.
bool readRows(const std::string& sql, const BoundValues& values, std::vector<Row>& rows, std::string& reason) {
    ComPtr<IDBQuery> query;
    GetGlobalDBMechanism()->NewQuery(0, query);
    if (!query || !OpenQuery(query.get(), sql, values, reason)) return false;
    // The record object is fetched once, before the loop, and read again after each Next.
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    for (; !query->Eof(); query->Next()) {
        Row row;
        for (int f = 0; f < record->GetFieldCount(); ++f) {
            std::string name, text;
            record->GetFieldName(f, name);
            ComPtr<IDBValue> v;
            // NULL leaves the text empty, but the column is still entered in the row.
            if (record->GetValueByIndex(f, v) && v && !v->IsNull()) v->AsText(text);
            row.fields[upperCase(name)] = text;
        }
        rows.push_back(std::move(row));
    }
    query->Close();
    return true;
}

// Empty or unreadable text counts as zero, so a NULL sum needs no special case. The rest is
// rounded to two decimals: "12.345" can no longer be told from a two-decimal amount afterwards.
// Values that need more places must not go through here.
Currency moneyOf(const std::string& text) {
    double d = 0.0;
    if (!tryParseFloat(trim(text), d)) return Currency();
    return Currency::fromDouble(d).round2();
}

// Both documents share this root element. The schema location is a pair, the namespace and then
// the schema file, so the space between them matters.
std::string rootStart(const char* type, const char* schema) {
    return std::string("<taxML xsi:type=\"") + type + "\" xmlbh=\"v1.0\" bbh=\"String\" xmlmc=\"String\" " +
           "xsi:schemaLocation=\"" + kTaxmlNamespace + " " + schema + "\" xmlns=\"" + kTaxmlNamespace +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
}

void writeFile(const std::string& path, const std::string& text) {
    TaxmlFile file;
    file.open(path);
    file.write(text);
    file.close();
}

}  // namespace

TXSGReportFileGenerator::TXSGReportFileGenerator() { error_ = CreateErrorInfo(); }

// The result is false by design, so a failing branch can set the error and leave in one statement.
bool TXSGReportFileGenerator::fail(std::int32_t code, const std::string& text) {
    error_->SetError(code, text);
    return false;
}

bool TXSGReportFileGenerator::caught(const char* operation, const std::exception& e) {
    const std::string text = std::string("[") + kGenTag + operation + "]" + e.what();
    LogError(text);
    error_->SetError(1000001, text);
    return false;
}

// Throws when no usable folder is known, so it must be called where exceptions are caught. The
// public entry points in this file do that.
std::string TXSGReportFileGenerator::workFolder() const {
    auto subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string folder;
    subApp->GetTempPath(folder);
    if (folder.empty()) throw std::runtime_error("临时目录不可用。");
    // File names are appended directly to the result. Without the separator, "/tmp/a" and "x.xml"
    // would give "/tmp/ax.xml", a file outside the folder.
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    MakePrivateFolder(folder);
    return folder;
}

// Reads the month twice with the same key, first for totals and then for the single records, and
// joins head, rows and totals into one text. info_ must be set beforehand. The output is assigned
// only at the end, so a failure leaves the caller's text unchanged.
bool TXSGReportFileGenerator::BusinessDocument(std::string& out) {
    TraceScope trace(std::string(kGenTag) + "GenerateRptXSG");
    try {
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        std::string sdyf;
        info_->GetSDYF(sdyf);
        // The values are bound by position, so both statements must name KJYWRID before SDYF.
        const BoundValues key{std::int64_t{agent->GetKJYWRID()}, sdyf};
        std::vector<Row> totals;
        std::string reason;
        if (!readRows(std::string("SELECT count(*) as count1, Min(QSRQ) as qsrq1, Max(ZZRQ) as zzrq1, SUM(YZSFHJ) + "
                                  "0.00 as XJHJ, SUM(YNSSDE) + 0.00 as YNSSDZE, SUM(YNSE) + 0.00 as YNSE FROM ") +
                          kXSGTable + " WHERE kjywrid = ? and SDYF = ? ",
                      key, totals, reason) ||
            totals.empty()) {
            LogError(std::string(kGenTag) + "GenerateRptXSG " + reason);
            return false;
        }
        const Row& t = totals.front();
        const Currency xjhj = moneyOf(t["XJHJ"]), ynssdze = moneyOf(t["YNSSDZE"]), ynse = moneyOf(t["YNSE"]);
        // The three totals are tested in order and the first one over the limit is named in the
        // message. A total equal to the limit passes; 0.01 more is refused.
        const char* over = xjhj > kTotalLimit ? "小计" : ynssdze > kTotalLimit ? "应纳税所得额" : ynse > kTotalLimit ? "应纳税额" : nullptr;
        if (over)
            return fail(1, Format("当前月份【限售股转让所得报告表】【%s项】合计值超上限，本系统暂不支持申报，请至税局办税服务厅处理。",
                                  over));
        const std::string totalsPart = "    <xjhj>" + TaxmlMoney2(xjhj) + "</xjhj><ynssdehj>" + TaxmlMoney2(ynssdze) +
                                       "</ynssdehj><kjsehj>" + TaxmlMoney2(ynse) + "</kjsehj>\r\n";

        // The filer's name comes from the agent's data, with a fixed wording when that is empty.
        // After a login by account or QR code the identity manager is asked for the name instead,
        // so this must come after the fallback.
        std::string filer = agentField(agent.get(), &IKjywrInfo::GetBSRXM);
        if (filer.empty()) filer = "未实名";
        if (auto company = GetDOZACompanyManager()) {
            const TIdentifyMethod method = company->GetIdentifyMethod();
            if (method == TIdentifyMethod::imAccount || method == TIdentifyMethod::imQRCode)
                if (auto identity = GetIdentityManager()) identity->GetXM(filer);
        }
        const std::string day = dateToStr(today());
        // SYBZ 0 selects the agent's ZGSWJG and any other value ZGSWSKFJ_DM. The same field later
        // decides whether a certificate request is made.
        const std::string swjg = info_->GetSYBZ() == 0 ? agentField(agent.get(), &IKjywrInfo::GetZGSWJG)
                                                       : agentField(agent.get(), &IKjywrInfo::GetZGSWSKFJ_DM);
        // Cuts a time part off the stored date: "2024-03-01 00:00:00" becomes "2024-03-01".
        // Shorter or empty text passes unchanged.
        auto dateOnly = [](const std::string& text) { return text.substr(0, 10); };
        const std::string head =
            "    <kjywrbm>" + TaxmlText(agentField(agent.get(), &IKjywrInfo::GetKJYWRBM)) + "</kjywrbm><hyDm>" +
            TaxmlText(agentField(agent.get(), &IKjywrInfo::GetHYDM)) + "</hyDm><djzclxDm>" +
            TaxmlText(agentField(agent.get(), &IKjywrInfo::GetJJLX)) + "</djzclxDm><kjywrdjxh>" +
            TaxmlText(agentField(agent.get(), &IKjywrInfo::GetDJXH)) + "</kjywrdjxh><tbrq>" + day + "</tbrq><sbrq>" +
            day + "</sbrq><kjrs>" + t["COUNT1"] + "</kjrs><skssqq>" + dateOnly(t["QSRQ1"]) + "</skssqq><skssqz>" +
            dateOnly(t["ZZRQ1"]) + "</skssqz><kjywrmc>" + TaxmlText(agentField(agent.get(), &IKjywrInfo::GetKJYWRMC)) +
            "</kjywrmc><dz>" + TaxmlText(agentField(agent.get(), &IKjywrInfo::GetLXDZ)) + "</dz><dh>" +
            TaxmlText(agentField(agent.get(), &IKjywrInfo::GetLXDH)) + "</dh><jbrxm>" + TaxmlText(filer) +
            "</jbrxm><slrDm>99999999999</slrDm><slrxm>受理人</slrxm><slrq>" + day + "</slrq><slswjg>" +
            TaxmlText(swjg) + "</slswjg><sblxDm>" + std::to_string(info_->GetSBLX()) + "</sblxDm><ssglyDm>" +
            TaxmlText(agentField(agent.get(), &IKjywrInfo::GetSSGLY_DM)) + "</ssglyDm><jdxzDm>" +
            TaxmlText(agentField(agent.get(), &IKjywrInfo::GetJDXZDM)) + "</jdxzDm>";

        std::vector<Row> rows;
        // Ordering by rowid keeps the numbering steady between runs on unchanged data, so a record
        // number in the log can be found again.
        if (!readRows(std::string("select x.*, n.nsrsbh, n.zzlx, n.zzhm, n.xm, n.GJ, n.ZRRDJXH, n.ZRRDZDAH from ") +
                          kXSGTable +
                          " x, QWT_NSRJCXXZB n where x.kjywrid = ?  and x.SDYF = ? and x.kjywrid=n.kjywrid and "
                          "x.nsrid=n.nsrid order by x.rowid",
                      key, rows, reason)) {
            LogError(std::string(kGenTag) + "GenerateRptXSG " + reason);
            return false;
        }
        auto zzlxDict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        auto gjDict = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
        std::string body;
        TaxmlNames names;
        int xh = 0;
        for (const Row& r : rows) {
            ++xh;
            // The name enters the row as a placeholder, and encode on the same object handles the
            // finished row. Both calls must use this one TaxmlNames, which lives across the whole
            // loop.
            const std::string xm = names.placeholder(trim(r["XM"]));
            std::string typeCode, typeName, country;
            zzlxDict->GetNewDMByDM(r["ZZLX"], typeCode);
            zzlxDict->GetNameByCode(r["ZZLX"], typeName);
            gjDict->GetNameByCode(r["GJ"], country);
            const std::string zzhm = TaxmlText(trim(r["ZZHM"]));
            // Name and number are trimmed first, so blanks alone count as empty, and a ZZLX that
            // yields no new code is caught here too. One such record stops the whole document; it
            // is not skipped.
            if (xm.empty() || typeCode.empty() || zzhm.empty()) {
                LogError(Format("第[%d]条记录的姓名、证件类型或证件号码为空！", xh));  // no personal data in the log
                return fail(1, kAbnormalData);
            }
            // The rate is judged in the form the document would carry. Rounding to two decimals
            // comes first, so a missing rate, unreadable text and a rate like 0.004 all arrive as
            // zero and are refused, while 0.2 passes.
            const Currency sl = moneyOf(r["SL"]);
            const std::string rate = TaxmlRate(sl);
            if (rate == "0") {
                LogError(Format("第[%d]条记录存在税率为：%s的异常数据。", xh, rate));
                return fail(1, kBadRate);
            }
            // The price is parsed directly because it is written with six decimals: 12.3456
            // becomes 12.345600, where moneyOf would have made it 12.35.
            double price = 0.0;
            tryParseFloat(r["MGJSJG"], price);
            body += names.encode("    <xsgzrsdkjgrsdsbgbMx><xh>" + std::to_string(xh) + "</xh><nsrxm>" + xm + "</nsrxm><sfzjlxDm>" +
                    TaxmlText(typeCode) + "</sfzjlxDm><sfzjlxMc>" + TaxmlText(typeName) + "</sfzjlxMc><sfzjhm>" + zzhm +
                    "</sfzjhm><nsrsbh>" + TaxmlText(r["NSRSBH"]) + "</nsrsbh><djxh>" + TaxmlText(r["ZRRDJXH"]) +
                    "</djxh><zrrdah>" + TaxmlText(r["ZRRDZDAH"]) + "</zrrdah><gjhdqszdm>" + TaxmlText(r["GJ"]) +
                    "</gjhdqszdm><gjhdqmc>" + TaxmlText(country) + "</gjhdqmc><zqzhh>" + TaxmlText(r["ZQZH"]) +
                    "</zqzhh><gpDm>" + TaxmlText(r["GPDM"]) + "</gpDm><gpmc>" + TaxmlText(r["GPMC"]) + "</gpmc><mgjsjg>" +
                    FormatFloat("0.000000", price) + "</mgjsjg><zrgs>" + TaxmlText(r["ZRGS"]) + "</zrgs><zrsre>" +
                    TaxmlMoney2(moneyOf(r["SRE"])) + "</zrsre><xj>" + TaxmlMoney2(moneyOf(r["YZSFHJ"])) + "</xj><xsgyz>" +
                    TaxmlMoney2(moneyOf(r["XSGYZ"])) + "</xsgyz><hlsf>" + TaxmlMoney2(moneyOf(r["HLSF"])) +
                    "</hlsf><ynssde>" + TaxmlMoney2(moneyOf(r["YNSSDE"])) + "</ynssde><sl1>" + rate + "</sl1><kjse>" +
                    TaxmlMoney2(moneyOf(r["YNSE"])) + "</kjse></xsgzrsdkjgrsdsbgbMx>\r\n");
        }
        // The order of the parts is fixed by the nesting: head, then the record rows, then the
        // totals, with the latter two inside the body element.
        out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") +
              rootStart("xsgzrsdkjgrsdsbgbYwbw", "TaxMLBDA0610137_v1.0.xsd") + "\r\n" +
              " <xsgzrsdkjgrsdsbgbBzds>\r\n  <xsgzrsdkjgrsdsbgbHead>\r\n" + head +
              "\r\n  </xsgzrsdkjgrsdsbgbHead>\r\n  <xsgzrsdkjgrsdsbgbBody>\r\n   <xsgzrsdkjgrsdsbgb>\r\n" + body +
              "   </xsgzrsdkjgrsdsbgb>\r\n   <xsgzrsdkjgrsdsbgbHj>\r\n" + totalsPart +
              "   </xsgzrsdkjgrsdsbgbHj>\r\n  </xsgzrsdkjgrsdsbgbBody>\r\n  <bodyAffix>text</bodyAffix>\r\n "
              "</xsgzrsdkjgrsdsbgbBzds>\r\n</taxML>";
        return true;
    } catch (const std::exception& e) {
        return caught("GenerateRptXSG", e);
    }
}

// Expects info_ to be set and files_ to be cleared by the caller. The path is added only after the
// file is written, which makes files_.front() the business document in both callers.
bool TXSGReportFileGenerator::GenerateBusinessReportFile() {
    std::string text;
    if (!BusinessDocument(text)) return false;
    const std::string path = workFolder() + kBusinessFile;
    writeFile(path, text);
    files_.push_back(path);
    return true;
}

// Groups the month in SQL and then merges groups that end up with the same levy code, rate and
// registration type. Two kinds of ZZLX with one registration type, 3 and 2 records at the same
// rate, become one entry with count 5. Entries are added to the caller's vector, which is expected
// to be empty.
std::int32_t TXSGReportFileGenerator::StatCertificate(std::vector<THZInfo>& entries) {
    TraceScope trace("TGenerateReportFile.StatCertificate");
    try {
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        std::string sdyf;
        info_->GetSDYF(sdyf);
        std::vector<Row> rows;
        std::string reason;
        // The left join keeps transfers that have no person row; their ZZLX reads as empty text.
        // YNSE is summed under two names, so YNSE and SJYNSE start out equal, and MSXMHJ is a
        // constant 0.
        if (!readRows(std::string("select A.SDXM, A.SL, B.ZZLX, COUNT(1) + 0 as RecordCount, SUM(A.SRE) + 0.00 as SRE, "
                                  "SUM(A.YNSE) + 0.00 as YNSE, SUM(A.JMSE) + 0.00 as JMSE, SUM(A.YNSSDE) + 0.00 as "
                                  "YNSSDE, SUM(A.YNSE) + 0.00 as SJYNSE, 0 as MSXMHJ, SUM(A.YSBSE) + 0.00 AS YJSE  from ") +
                          kXSGTable +
                          " A LEFT JOIN QWT_NSRJCXXZB B ON A.NSRID = B.NSRID AND A.KJYWRID = B.KJYWRID where "
                          "A.KJYWRID = ? and A.SDYF = ? group by A.SDXM, A.SL, B.ZZLX ORDER BY A.SDXM",
                      {std::int64_t{agent->GetKJYWRID()}, sdyf}, rows, reason)) {
            LogError("[TGenerateReportFile.StatCertificate]" + reason);
            error_->SetError(1, "执行数据库操作失败，请联系主管税务机关。");
            return -1;
        }
        // A grouped query returns no row for an empty month, unlike the plain totals in
        // BusinessDocument, so this test is enough to detect one.
        if (rows.empty()) {
            error_->SetError(1000001, "统计应征凭证信息失败。原因：没有统计到有效的数据。");
            return -1;
        }
        auto sdxmDict = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
        auto zzlxDict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        for (const Row& r : rows) {
            THZInfo e;
            e.sdxm = r["SDXM"];
            sdxmDict->GetZSPMDMByCode(e.sdxm, e.zspmDm);
            e.sl = moneyOf(r["SL"]);
            zzlxDict->GetZRRDJZCLXByCode(r["ZZLX"], e.registrationType);
            long long n = 0;
            tryParseInt(r["RECORDCOUNT"], n);
            e.count = static_cast<std::int32_t>(n);
            // Records at rate zero count in count but not in taxedCount: 4 records at rate 0 give
            // 4 and 0.
            e.taxedCount = e.sl != Currency() ? e.count : 0;
            e.ynse = moneyOf(r["YNSE"]);
            e.jmse = moneyOf(r["JMSE"]);
            e.sre = moneyOf(r["SRE"]);
            e.ynssde = moneyOf(r["YNSSDE"]);
            e.sjynse = moneyOf(r["SJYNSE"]);
            e.msxmhj = moneyOf(r["MSXMHJ"]);
            e.yjse = moneyOf(r["YJSE"]);
            // The three values that make an entry unique. The rate is compared after rounding to
            // two decimals, so rates that differ only beyond that fall together.
            auto same = [&](const THZInfo& o) {
                return sameText(o.zspmDm, e.zspmDm) && o.sl == e.sl && o.registrationType == e.registrationType;
            };
            // A new combination is appended, which keeps the order of the query. In a merge the
            // first group's sdxm stays, and the item code written later is looked up from it.
            auto it = std::find_if(entries.begin(), entries.end(), same);
            if (it == entries.end()) {
                entries.push_back(e);
                continue;
            }
            it->count += e.count;
            // The rates are equal at this point, so testing the new group's rate decides for the
            // merged entry as well.
            it->taxedCount = e.sl != Currency() ? e.count + it->taxedCount : 0;
            it->ynse += e.ynse;
            it->jmse += e.jmse;
            it->sre += e.sre;
            it->ynssde += e.ynssde;
            it->sjynse += e.sjynse;
            it->msxmhj += e.msxmhj;
            it->yjse += e.yjse;
        }
        return 0;
    } catch (const std::exception& e) {
        caught("StatCertificate", e);
        return -1;
    }
}

// Writes one row for each merged entry that is kept. StatCertificate has already set the error
// when it fails, so only the status is passed on.
std::int32_t TXSGReportFileGenerator::GenerateCertificateFile() {
    TraceScope trace(std::string(kGenTag) + "GenerateCertificateFile");
    try {
        std::vector<THZInfo> entries;
        if (StatCertificate(entries) != 0) return -1;
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        auto sysConfig = GetGlobalSysConfig();
        // Without a system configuration nothing is dropped.
        const bool kickOutZero = sysConfig && sysConfig->GetisKickOutZeroIncome();
        std::string sdyf;
        info_->GetSDYF(sdyf);
        TDateTime first, last;
        // The period here is derived from the income month itself, whereas the business document
        // takes the earliest and latest dates of the records.
        MonthPeriod(sdyf, first, last);
        auto sdxmDict = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
        auto field = [&](void (IKjywrInfo::*getter)(std::string&)) { return TaxmlText(agentField(agent.get(), getter)); };
        const std::string day = dateToStr(today());
        std::string rows;
        int written = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const THZInfo& e = entries[i];
            const bool lastEntry = i + 1 == entries.size();
            // Entries without a positive sum are left out when the setting asks for it, but the
            // request must not end up without rows. With three zero entries the first two are
            // skipped, and the third is written because it is the last and nothing was written
            // before it.
            if (kickOutZero && !(lastEntry && written == 0) && e.sre + e.msxmhj + e.ynssde <= Currency()) continue;
            std::string itemCode;
            // Looked up before the number is raised. When a code is missing, fail returns false,
            // so the conditional that follows yields -1.
            sdxmDict->GetSDXMDMNew(e.sdxm, itemCode);
            // A row that cannot be written fails the request: no entry is dropped silently.
            if (itemCode.empty() || e.zspmDm.empty())
                return fail(1, Format("所得项目[%s]的征收品目代码不存在，无法生成应征凭证。", e.sdxm)) ? 0 : -1;
            // Numbers the rows written, not the entries: if the first entry was skipped, the
            // second gets 1.
            ++written;
            // Two fields take their value from a differently named member: ybtse carries sjynse
            // and mssre carries msxmhj. Elements without a value are written empty and not left
            // out. kjskrc holds the taxed count and zfsrrc the full one.
            rows += " <sbbyzxx><xh>" + std::to_string(written) + "</xh><kjywrdjxh>" + field(&IKjywrInfo::GetDJXH) +
                    "</kjywrdjxh><kjywrsbh>" + field(&IKjywrInfo::GetKJYWRBM) + "</kjywrsbh><kjywrmc>" +
                    field(&IKjywrInfo::GetKJYWRMC) + "</kjywrmc><zsjgDm></zsjgDm><zgswjgDm>" +
                    field(&IKjywrInfo::GetZGSWJG) + "</zgswjgDm> <zgswskfjDm>" + field(&IKjywrInfo::GetZGSWSKFJ_DM) +
                    "</zgswskfjDm><djzclxDm>" + field(&IKjywrInfo::GetJJLX) + "</djzclxDm><dwlsgxDm>" +
                    field(&IKjywrInfo::GetDWLSGX_DM) + "</dwlsgxDm><zsxmDm>10106</zsxmDm><grsdssdxmDm>" +
                    TaxmlText(itemCode) + "</grsdssdxmDm><zspmDm>" + TaxmlText(e.zspmDm) + "</zspmDm><skssqq>" +
                    dateToStr(first) + "</skssqq><skssqz>" + dateToStr(last) + "</skssqz><hssrtjlx>" +
                    TaxmlText(e.registrationType) + "</hssrtjlx><sl1>" + TaxmlRate(e.sl) +
                    "</sl1><yjse>" + TaxmlMoney(e.yjse) + "</yjse><ybtse>" + TaxmlMoney(e.sjynse) +
                    "</ybtse><ynssde>" + TaxmlMoney(e.ynssde) + "</ynssde><ynse>" + TaxmlMoney(e.ynse) +
                    "</ynse><jmse>" + TaxmlMoney(e.jmse) + "</jmse><mssre>" + TaxmlMoney(e.msxmhj) +
                    "</mssre><sre>" + TaxmlMoney(e.sre) +
                    "</sre><yzpzzlDm>BDA0610137</yzpzzlDm><jkqx></jkqx><yskmDm></yskmDm><ysfpblDm></ysfpblDm><skgkDm>"
                    "</skgkDm><zsdlfsDm></zsdlfsDm><nssbrq>" +
                    day + "</nssbrq><skzlDm></skzlDm><sksxDm></sksxDm><sbfsDm>32</sbfsDm><yjkqx></yjkqx><yzfsrq></yzfsrq><hyDm>" +
                    field(&IKjywrInfo::GetHYDM) + "</hyDm><zsfsDm></zsfsDm><zzsnsrlxDm></zzsnsrlxDm><kssl>0</kssl><kjskrc>" +
                    std::to_string(e.taxedCount) + "</kjskrc><zfsrrc>" + std::to_string(e.count) +
                    "</zfsrrc><jsyj></jsyj><kcse></kcse><jdxzDm>" + field(&IKjywrInfo::GetJDXZDM) + "</jdxzDm><ssglyDm>" +
                    field(&IKjywrInfo::GetSSGLY_DM) + "</ssglyDm><skssswjgDm></skssswjgDm><lrrDm>99999999999</lrrDm>"
                    "<zcbbtzsxh></zcbbtzsxh></sbbyzxx>\r\n";
        }
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") +
                                 rootStart("sbbyzxxbcrequest", "TaxML_I_GS_SB_010_Request_V1.0.xsd") +
                                 "<sbbyzxxHead>  <sfmxsb>1</sfmxsb></sbbyzxxHead>" + rows + "</taxML>";
        const std::string path = workFolder() + kCertificateFile;
        writeFile(path, text);
        // Listed only after the write, so the zip step is not given a file that was never
        // finished.
        files_.push_back(path);
        return 0;
    } catch (const std::exception& e) {
        caught("GenerateCertificateFile", e);
        return -1;
    }
}

// Builds the business document, stores its query copy, adds the certificate request where needed
// and zips what files_ holds. The caller receives only the path of the zip. progress is used
// without a test and must not be null.
bool TXSGReportFileGenerator::GenerateReportFile(IQWT_DeclareInfo* info, std::vector<std::string>& files,
                                                 IProgressView* progress) {
    TraceScope trace(std::string(kGenTag) + "GenerateReportFile");
    try {
        // Paths from an earlier run must go first; otherwise front() would name an old document
        // and the old files would be packed again.
        files_.clear();
        files.clear();
        info_ = info;
        if (!GenerateBusinessReportFile()) return false;
        std::string message;
        // The query copy is made from the unzipped business document. Its failure is logged and
        // the declaration goes on, since the package does not depend on it.
        if (EncryptToQueryFile(info, files_.front(), message, 0) != 0)
            LogError(std::string(kGenTag) + "GenerateReportFile 保存查询报文失败：" + message);
        progress->SetPosition(40);
        // Only SYBZ 0 gets the certificate request; for other values the package holds the
        // business document alone. The error object already carries the reason when this step
        // fails.
        if (info->GetSYBZ() == 0 && GenerateCertificateFile() != 0) return false;
        progress->SetPosition(70);
        std::string kind;
        // The record's report category goes into the choice of the package path.
        info->GetBBLB(kind);
        const std::string zip = TaxmlPackagePath(workFolder(), kind);
        if (!TaxmlZip(files_, zip)) {
            LogError(std::string(kGenTag) + "GenerateReportFile 压缩业务报文失败。");
            return fail(1000001, "组织申报文件失败。原因：压缩业务报文时失败。");
        }
        files.push_back(zip);
        progress->SetPosition(100);
        return true;
    } catch (const std::exception& e) {
        return caught("GenerateReportFile", e);
    }
}

// Produces the business document alone, without certificate request or package, and leaves the
// result's path in filePath.
bool TXSGReportFileGenerator::GenerateQueryFile(IQWT_DeclareInfo* info, std::string& filePath) {
    TraceScope trace(std::string(kGenTag) + "GenerateQueryFile");
    try {
        // Cleared so that front() below is the document just written and not one from an earlier
        // call on the same object.
        files_.clear();
        info_ = info;
        if (!GenerateBusinessReportFile()) return false;
        // The declaration writer's query file: zipped, encrypted under the record's SBLSH, the
        // record's own query copy made and the temporary folder cleared.
        return TaxmlQueryFile(files_.front(), info, filePath, error_.get());
    } catch (const std::exception& e) {
        return caught("GenerateQueryFile", e);
    }
}

}  // namespace qwt::sharexfer
