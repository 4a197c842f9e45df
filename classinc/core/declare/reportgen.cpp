/*
 * Builds the XML documents of a month's classified-income declaration and packs them, returning
 * four key sums as JSON. GenerateReportFile gives the base class the return and three schedules as
 * steps in a fixed order, followed by a closing step that packs. The return is streamed page by
 * page from the database while totals_ is summed, so its totals section and the JSON can be
 * written only afterwards. The schedules take their rows from managers and enter their paths in
 * files_. All of them share names_, which is reset per row in the return and per document in the
 * schedules.
 */
#include "classinc/core/declare/reportgen.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/declare/rowvalues.h"
#include "kernel/bo/declare/month.h"
#include "kernel/bo/declare/schedulelines.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/classincsched.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

const TaxmlScheduleKind kFLSDReliefSchedule{"TaxMLBd_A061001054.xml", "jmssxbgbYwbw", "TaxMLBd_A061001054_v1.1.xsd",
                                            "jmsxxlb", "jmssxMx", true};

namespace {

// Serves both as the LIMIT and as the end test in writeDetails. With 2500 rows the pages hold
// 1000, 1000 and 500; with exactly 2000 a third, empty page ends the loop.
constexpr std::int64_t kPageRows = 1000;
constexpr const char* kGenPackagePrefix = "SB0702";
constexpr const char* kGenDbFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kGenRateRefused =
    "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。";
// A page of the month's detail rows; ROWID keeps the order the same from page to page and run to run.
constexpr const char* kGenPage =
    "SELECT * FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ? ORDER BY ROWID LIMIT ? OFFSET ?";

// The fifteen totals: their column, their element.
const char* const kTotalColumns[kFLSDTotalCount] = {"SRE",      "MSSD",    "JCFY",  "CCYZ",     "YXKCSF",
                                                    "TZDK",     "QT",      "SQKCXMHJ", "ZYKCJZE", "YNSSDE",
                                                    "YNSE",     "JMSE",    "YINGKJSE", "YKJSE",   "YBTSE"};
// Their names in a refusal.
const char* const kTotalNames[kFLSDTotalCount] = {
    "收入额",       "免税收入",   "减除费用",   "财产原值",     "允许扣除的税费",
    "投资抵扣",     "其他",       "税前扣除项目合计", "准予扣除的捐赠额", "应纳税所得额",
    "应纳税额",     "减免税额",   "应扣缴税额", "已扣缴税额",   "应补（退）税额"};
// Position i must mean the same in kTotalColumns, kTotalNames and here; index 10, for example, is
// YNSE, 应纳税额 and hjYnse. GenerateReportFile also picks its sums by these positions. The order
// differs from that of the row elements below.
const char* const kTotalTags[kFLSDTotalCount] = {"hjSre",      "hjMssr",    "hjJcfy",  "hjCcyz",    "hjYxkcdsf",
                                                 "hjTzdk",     "hjQtje",    "hjSqkcxmhj", "hjZykcdjze", "hjYnssde",
                                                 "hjYnse",     "hjJmse",    "hjYingkjse", "hjYikjse", "hjYbtse"};
// Row elements after sdxmmc up to the rate, and after it, with their columns.
const std::pair<const char*, const char*> kAmountsBeforeRate[] = {
    {"sre", "SRE"},   {"mssr", "MSSD"},         {"ccyz", "CCYZ"}, {"yxkcdsf", "YXKCSF"},    {"tzdk", "TZDK"},
    {"qtje", "QT"},   {"sqkcxmhj", "SQKCXMHJ"}, {"jcfy", "JCFY"}, {"zykcdjze", "ZYKCJZE"}, {"ynssde", "YNSSDE"}};
// Elements are written in table order, with sl1 between the two tables. The tags yingkjse and
// yikjse look alike but belong to YINGKJSE and YKJSE.
const std::pair<const char*, const char*> kAmountsAfterRate[] = {
    {"ynse", "YNSE"}, {"jmse", "JMSE"}, {"yingkjse", "YINGKJSE"}, {"yikjse", "YKJSE"}, {"ybtse", "YBTSE"}};

// A stored amount in its shortest form; a NULL column gives an empty element.
std::string storedText(IDBRecord* row, const char* column) {
    return ColumnIsNull(row, column) ? std::string() : TaxmlMoney(ColumnAmount(row, column));
}

std::string itemCode(ISDXMCodeDict* dict, void (ISDXMCodeDict::*getter)(std::string&)) {
    std::string code;
    (dict->*getter)(code);
    return code;
}

// Gives an empty text when there is no business information. If both periods are empty they
// compare as equal, and writeDetails then still checks the payee's state.
std::string periodText(void (ISystemBusinessInfo::*reader)(std::string&)) {
    std::string text;
    if (auto periods = GetGlobalSystemBusinessInfo()) (periods.get()->*reader)(text);
    return text;
}

}  // namespace

TFLSDReportFileGenerator::TFLSDReportFileGenerator() : TaxmlReportGenerator(kFLSDTotalCount) {}

// The number beside each step is its progress mark; the closing step goes on from 70 to 100. The
// return must stay first, because the sums below are read from the totals_ it fills.
bool TFLSDReportFileGenerator::GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, std::string& totals,
                                                  IProgressView* progress) {
    return generate(info, progress,
                    {{[this] { return returnDocument("DoGenerateFLSD"); }, 30},
                     {[this] { return DoGenerateJMSX(); }, 45},
                     {[this] { return DoGenerateJZKCFB(); }, 55},
                     {[this] { return DoGenerateGQZRFB(); }, 65}},
                    [&](IProgressView* view) {
                        view->SetPosition(70);
                        // If packing fails, totals keeps what the caller passed in and the
                        // progress stays at 70.
                        if (!pack(kGenPackagePrefix, package)) return false;
                        // The totals as numbers: income, tax payable, to withhold, to pay.
                        nlohmann::ordered_json sums;
                        // The indexes are positions in kTotalColumns: 0 is SRE, 10 YNSE, 12
                        // YINGKJSE and 14 YBTSE. The ordered JSON type keeps the keys in the order
                        // they are set here.
                        sums["sre"] = totals_[0].toDouble();
                        sums["ynse"] = totals_[10].toDouble();
                        sums["yingkjse"] = totals_[12].toDouble();
                        sums["ybtse"] = totals_[14].toDouble();
                        totals = sums.dump();
                        view->SetPosition(100);
                        return true;
                    });
}

// ---- the return ---------------------------------------------------------------------------------

bool TFLSDReportFileGenerator::writeReturn(std::string& path) {
    // Cleared for each run, since writeDetails only adds to them and a second run would otherwise
    // include the sums of the first.
    for (auto& total : totals_) total = Currency();
    path = TaxmlTempFolder() + kFLSDReturnFile;
    TaxmlFile file;
    file.open(path);
    file.write(TaxmlHeader("flsddkdjbgbYwbw", "TaxMLBd_A061005018_v1.1.xsd", false, nullptr, true));
    file.write(TaxmlHead(info_.get(), "slswjgDm", "slswjgMc", false));
    file.write("<body><flsddkdjbgbMxLb>");
    // A refusal leaves before the closing elements are written, so the file on disk is then an
    // incomplete document and must not be used.
    if (!writeDetails(file)) return false;
    // The sums follow the list because totals_ is complete only when writeDetails has returned.
    std::string summary = "</flsddkdjbgbMxLb><flsddkdjbgbMxHj>";
    for (int i = 0; i < kFLSDTotalCount; ++i) AppendTaxmlElement(summary, kTotalTags[i], TaxmlMoney2(totals_[i]));
    summary += "</flsddkdjbgbMxHj></body><bodyAffix>text</bodyAffix></taxML>";
    file.write(summary);
    file.close();
    return true;
}

// Writes the detail rows and sums them. Problems are handled in two ways: a missing or abnormal
// payee is noted and reading goes on, so that one run reports all of them, while a database error
// or a zero rate ends the run at once.
bool TFLSDReportFileGenerator::writeDetails(TaxmlFile& file) {
    const char* operation = "TReportFileGenerator.DoGenerateDKDJSDXMDetail";
    TaxmlDictionaries dicts;
    ISDXMCodeDict* items = dicts.items();
    const std::string dividends[] = {itemCode(items, &ISDXMCodeDict::Get0701DM),
                                     itemCode(items, &ISDXMCodeDict::Get0702DM),
                                     itemCode(items, &ISDXMCodeDict::Get0709DM)};
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    std::string sdyf;
    info_->GetSDYF(sdyf);
    // Payees no longer in normal state may not have income once the income month has caught up
    // with the withholding month.
    const bool stateChecked = periodText(&ISystemBusinessInfo::GetSDYF) >= periodText(&ISystemBusinessInfo::GetKJYF);
    ComPtr<IDBQuery> query;
    GetGlobalDBMechanism()->NewQuery(0, query);
    if (!query) throw ServiceError("数据库连接不可用。");
    std::string errors;
    // read counts the fetched rows and is the next OFFSET; written counts the rows put out and
    // gives xh. If 3 of the first 1000 rows are refused, written is 997 but the next page must
    // start at 1000. Using written there would read rows twice.
    std::int64_t read = 0, written = 0;
    for (;;) {
        std::string reason;
        // The same query object is opened again for each page with a new offset, which is why it
        // is closed at the end of every pass.
        if (!OpenQuery(query.get(), kGenPage, {std::int64_t{agent->GetKJYWRID()}, sdyf, kPageRows, read}, reason)) {
            LogError(Format("%s 执行SQL【%s】异常，原因：%s。", operation, kGenPage, reason));
            return fail(1, DbFailureMessage(kGenDbFailed, reason));
        }
        std::vector<std::string> page;
        std::int64_t rows = 0;
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        for (; row && !query->Eof(); query->Next()) {
            ++rows;
            // Protected names last for a single row here, so encode has to be called on the
            // finished row before the next reset.
            names_.reset();
            const std::string nsrid = ColumnText(row.get(), "NSRID");
            const std::string sdxm = ColumnText(row.get(), "SDXM");
            ComPtr<INsrItem> payee;
            FindNsrItem(nsrid, payee);
            if (!payee) {
                errors += Format("纳税人ID【%s】不存在对应的人员信息。", nsrid) + "\n";
                LogError(Format("%s 纳税人ID【%s】不存在对应的人员信息。", operation, nsrid));
                // The row is left out of the list and of the totals, but it is already counted in
                // rows, so paging stays right.
                continue;
            }
            const bool virtualPayee = IsVirtualNsr(payee.get());
            const std::string xm = FieldText(payee.get(), &INsrItem::GetXM);
            const std::string zzlx = FieldText(payee.get(), &INsrItem::GetZZLX);
            const std::string zzhm = FieldText(payee.get(), &INsrItem::GetZZHM);
            // State 1 is the abnormal one. The periods behind stateChecked are compared as text,
            // which orders them properly only while both have the same fixed-width form, such as
            // 202403 against 202402. Collective payees are exempt from the check.
            if (stateChecked && !virtualPayee && payee->GetNSRZT() == 1) {
                std::string itemName;
                // An item code unknown to the dictionary leaves the name blank in the message
                // instead of stopping the check.
                if (items->IndexOfCode(sdxm) >= 0) items->GetNameByCode(sdxm, itemName);
                errors += Format("【%s：%s】状态为【非正常】，但存在【%s】收入，请修改。", xm, zzhm, itemName) + "\n";
                LogError(Format("姓名：%s，证件类型：%s，证件号码：%s人员状态为非正常，但又存在收入。", xm, zzlx, zzhm));
                continue;
            }
            const std::string rate = TaxmlRate(ColumnAmount(row.get(), "SL"));
            // Tested on the formatted rate, so it relies on TaxmlRate giving exactly "0" for zero.
            // The run ends here with its own message, and the problems collected in errors up to
            // then are not reported.
            if (rate == "0") {
                query->Close();
                LogError(Format("姓名：%s，证件类型：%s，证件号码：%s人员存在税率为：%s的异常数据。", xm, zzlx, zzhm, rate));
                return fail(1, kGenRateRefused);
            }
            const std::string gj = FieldText(payee.get(), &INsrItem::GetGJ);
            // written is raised only two lines further down, so the +1 makes this number equal to
            // the row's xh: both are 1 for the first row.
            startRow(kFLSDDetailListCaption, static_cast<std::int32_t>(written + 1));
            std::string r = "<flsddkdjbgbMx>";
            AppendTaxmlElement(r, "xh", std::to_string(++written));
            // A collective payee gets 0 here and its identity elements below are written empty.
            // They are not omitted, so every row has the same elements.
            AppendTaxmlElement(r, "sfmxsb", virtualPayee ? "0" : "1");
            AppendTaxmlElement(r, "nsrxm", virtualPayee ? "" : names_.placeholder(xm));
            AppendTaxmlElement(r, "sfzjlxdm", virtualPayee ? "" : dicts.documentNewCode(zzlx));
            AppendTaxmlElement(r, "sfzjlxmc", virtualPayee ? "" : dicts.documentName(zzlx));
            AppendTaxmlElement(r, "sfzjhm", virtualPayee ? "" : TaxmlText(zzhm));
            AppendTaxmlElement(r, "gjhdqszdm", virtualPayee ? "" : TaxmlText(gj));
            AppendTaxmlElement(r, "gjhdqmc", virtualPayee ? "" : dicts.countryName(gj));
            AppendTaxmlElement(r, "djxh", virtualPayee ? "" : TaxmlText(FieldText(payee.get(), &INsrItem::GetZRRDJXH)));
            AppendTaxmlElement(r, "zrrdah",
                               virtualPayee ? "" : TaxmlText(FieldText(payee.get(), &INsrItem::GetZRRDZDAH)));
            AppendTaxmlElement(r, "sdxmdm", dicts.itemNewCode(sdxm));
            AppendTaxmlElement(r, "sdxmmc", dicts.itemName(sdxm));
            for (const auto& [tag, column] : kAmountsBeforeRate) AppendTaxmlElement(r, tag, storedText(row.get(), column));
            AppendTaxmlElement(r, "sl1", rate);
            for (const auto& [tag, column] : kAmountsAfterRate) AppendTaxmlElement(r, tag, storedText(row.get(), column));
            AppendTaxmlElement(r, "bz", TaxmlText(ColumnText(row.get(), "BZ")));
            bool dividend = false;
            // Empty codes are passed over so that a row without an item code is not taken for a
            // dividend.
            for (const auto& code : dividends) dividend = dividend || (!code.empty() && sdxm == code);
            // Stays empty for items that are not dividends. For a dividend, NULL gives "0", and a
            // percentage becomes a fraction rounded half up to two decimals: 50 gives 0.5, and
            // 12.5 gives 0.125 and then 0.13.
            std::string jjbl;
            if (dividend)
                jjbl = ColumnIsNull(row.get(), "JJBL")
                           ? "0"
                           : TaxmlMoney(ColumnAmount(row.get(), "JJBL").div(Currency::fromInt(100), RoundMode::HalfUp)
                                            .round2(RoundMode::HalfUp));
            AppendTaxmlElement(r, "jjbl", jjbl);
            r += "</flsddkdjbgbMx>";
            // Reached only by rows that passed the checks, so the totals agree with the listed
            // rows. The name goes along for use in a refusal.
            for (int i = 0; i < kFLSDTotalCount; ++i) addToTotal(static_cast<std::size_t>(i), ColumnAmount(row.get(), kTotalColumns[i]), kTotalNames[i]);
            page.push_back(names_.encode(r));
        }
        // Ends the row context set by startRow, so that a later failure is not attributed to the
        // last row of this page.
        startRow(nullptr, 0);
        query->Close();
        read += rows;
        // The page is written in one go and then dropped, so no more than kPageRows encoded rows
        // are held in memory at a time.
        file.write(TaxmlJoin(page));
        if (rows < kPageRows) break;
    }
    // Reported only after the last page, so the user gets the full list of payees to correct. The
    // trim takes off the final line break.
    if (!errors.empty()) return fail(1, trim(errors));
    return true;
}

// ---- the schedules ------------------------------------------------------------------------------

ComPtr<INsrItem> TFLSDReportFileGenerator::registeredPayee(const std::string& nsrid) {
    ComPtr<INsrItem> payee;
    FindNsrItem(nsrid, payee);
    return payee;
}

bool TFLSDReportFileGenerator::DoGenerateJMSX() {
    return document("DoGenerateJMSX", [&] {
        // The schedule managers are an optional part of the program: without the relief one the
        // month has no reliefs, and the schedule goes out empty.
        auto manager = GetFLSDManager(FLSDManager::JMXX).as<IQWT_FLSD_JMXXManager>();
        std::string sdyf;
        info_->GetSDYF(sdyf);
        // This Init reports failure by a value other than 0, the opposite of the equity-transfer
        // manager's Init in DoGenerateGQZRFB. The manager's reason is copied into error_ for the
        // caller.
        if (manager && manager->Init(sdyf, "") != 0) {
            ComPtr<IErrorInfo> reason;
            manager->GetErrorInfo(reason);
            if (reason) error_->Assign(reason.get());
            return false;
        }
        TaxmlDictionaries dicts;
        ComPtr<IJMXXYHCodeDict> relief = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
        // Each document starts its protected names afresh; within it they are kept row to row.
        names_.reset();
        TaxmlScheduleDoc doc(kFLSDReliefSchedule, TaxmlTempFolder());
        // Hands each payee lookup on to schedulePayee together with this document's operation
        // name. DoGenerateGQZRFB does the same under its own name.
        const TaxmlPayeeOf payeeOf = [&](ComPtr<INsrItem> own, const std::string& nsrid) {
            return schedulePayee(own, nsrid, "DoGenerateJMSX");
        };
        // Both lists stay null when there is no manager, and WriteReliefRows is then called with
        // null lists.
        ComPtr<IQWT_FLSD_JMSummarys> reductions, exempt;
        if (manager) {
            manager->GetJMSummarys(reductions);
            manager->GetMSSummarys(exempt);
        }
        // Reductions are written first under kind "1" and exempt income after them under "2", both
        // into the same document.
        WriteReliefRows(doc, dicts, names_, relief.get(), reductions.get(), "1", payeeOf);
        WriteReliefRows(doc, dicts, names_, relief.get(), exempt.get(), "2", payeeOf);
        // Part of every declaration, also without rows.
        doc.finish(true);
        // Listed only after finish has completed the document, since files_ is what later goes
        // into the package.
        files_.push_back(doc.path());
        return true;
    });
}

bool TFLSDReportFileGenerator::DoGenerateJZKCFB() {
    return document("DoGenerateJZKCFB", [&] {
        ComPtr<IQWT_ScheduleManager> manager = GetFLSDHostScheduleManager();
        if (!manager) throw ServiceError("创建附表管理接口失败！");
        std::string sdyf;
        info_->GetSDYF(sdyf);
        ComPtr<IQWT_JZKCSummarys> list;
        // The loader receives error_ and reports its own reason, so returning false is enough.
        if (!LoadDonations(manager.get(), sdyf, 2, error_.get(), list)) return false;
        TaxmlDictionaries dicts;
        std::string ratio30;
        GetCodeDict(&ICodeDictService::GetKCBLCodeDict)->GetKCBLCode_30(ratio30);
        names_.reset();
        TaxmlScheduleDoc doc(kTaxmlDonationSchedule, TaxmlTempFolder());
        WriteDonationRows(doc, dicts, names_, list.get(), ratio30);
        // Without rows the file is closed and removed: it goes into no package.
        doc.finishListed(files_, doc.rows() > 0);
        // Removed only after finishListed has closed the file. The row count decides both steps,
        // so a path kept in files_ never points to a file deleted here.
        if (doc.rows() == 0) std::remove(doc.path().c_str());
        return true;
    });
}

bool TFLSDReportFileGenerator::DoGenerateGQZRFB() {
    return document("DoGenerateGQZRFB", [&] {
        // Without the equity-transfer manager (optional) the month has no transfers to carry.
        auto manager = GetFLSDManager(FLSDManager::GQZRFB).as<IGQZRFB_Manager>();
        // Succeeds without creating a document, so nothing is added to files_ in this case.
        if (!manager) return true;
        // Here a false result means failure, unlike the relief manager, whose Init returns 0 on
        // success.
        if (!manager->Init(0, nullptr)) {
            ComPtr<IErrorInfo> reason;
            manager->GetErrorInfo(reason);
            if (reason) error_->Assign(reason.get());
            return false;
        }
        TaxmlDictionaries dicts;
        // The report's payees are passed to WriteEquityRows in addition to the lookup callback
        // below, which goes through schedulePayee.
        ComPtr<INsrItems> payees = ReportPayees();
        names_.reset();
        TaxmlScheduleDoc doc(kTaxmlEquitySchedule, TaxmlTempFolder());
        ComPtr<IGQZR_Items> transfers;
        manager->GetItems(transfers);
        WriteEquityRows(doc, dicts, names_, transfers.get(), payees.get(),
                        [&](ComPtr<INsrItem> own, const std::string& nsrid) {
                            return schedulePayee(own, nsrid, "DoGenerateGQZRFB");
                        });
        doc.finishListed(files_);
        return true;
    });
}

}  // namespace qwt::classinc
