/*
 * Builds the XML documents of a month's non-resident return and packs them into one package. The
 * return comes first, its rows read straight from the labour table and then the other table and
 * summed in totals_; the relief, treaty, equity-transfer and donation schedules follow. The steps
 * share state: files_ gathers the finished schedules, names_ supplies the payee names of the row
 * being built, and jmxx_ carries the relief schedule loaded by DoGenerateJMSX into DoGenerateSSXD,
 * so those two must keep their order. Packing is the closing step.
 */
#include "nonres/core/declare/reportgen.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/bo/declare/month.h"
#include "kernel/bo/declare/schedulelines.h"
#include "kernel/bo/declare/taxmlsched.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/nonressched.h"
#include "kernel/intf/schedule.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/declare/formrows.h"

namespace qwt::nonres {

namespace {

// Lead text of a database failure; DbFailureMessage is given the reason along with it, while the
// SQL text goes to the log.
constexpr const char* kGenDbFailed = "执行数据库操作失败，请联系主管税务机关。";
// The refusal shown to the user names no payee; the person and the rate concerned are written to
// the log just before it.
constexpr const char* kGenRateRefused =
    "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。";

// The detail of the return: every record of the month, in the order stored (the ORDER BY keeps
// the rows in one order from run to run), read in one pass and written in batches.
constexpr const char* kGenLabourRows =
    "SELECT NSRID, SDXM, (SRE + ifnull(LJXQSR, 0.0) + 0.0) AS SRE, MSSD, 0.0 AS CCYZ, YXKCSF, (QT + ZYCB + 0.0) AS QT, "
    "SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, (ifnull(XDJM, 0.0) + JMSE + 0.0) AS JMSE, YKJSE, YBTSE, BZ, "
    "FY, XDSL, 0.0 AS JJBL FROM QWT_FJM_LDSDB WHERE KJYWRID = ? AND SDYF = ? ORDER BY ROWID";
// Returns the same column names as the labour query, so detailPass can read either result by name.
// Columns a table does not supply are filled with 0.0: the fee FY and SSKCS here, CCYZ and JJBL in
// the labour query. The reduction joins two stored amounts: with JMSE 50 a NULL XDJM gives 50 and
// an XDJM of 30 gives 80.
constexpr const char* kGenOtherRows =
    "SELECT NSRID, SDXM, SRE, MSSD, CCYZ, YXKCSF, QT, SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, 0.0 AS SSKCS, YNSE, "
    "(ifnull(XDJM, 0.0) + JMSE + 0.0) AS JMSE, YKJSE, YBTSE, BZ, 0.0 AS FY, XDSL, JJBL FROM QWT_FJM_FLDSDB "
    "WHERE KJYWRID = ? AND SDYF = ? ORDER BY ROWID";

// The amount columns of a detail row, in the order of the totals.
const char* const kGenTotalColumns[kFJMTotalCount] = {"SRE",      "FY",     "MSSD", "CCYZ", "YXKCSF",
                                                      "QT",       "SQKCXMHJ", "JCFY", "ZYKCDJZE", "YNSSDE",
                                                      "YNSE",     "JMSE",   "YKJSE", "YBTSE"};
// Their names in a refusal.
const char* const kGenTotalNames[kFJMTotalCount] = {
    "收入额",   "费用",           "免税收入", "财产原值",         "允许扣除的税费", "其他",     "税前扣除项目合计",
    "减除费用", "准予扣除的捐赠额", "应纳税所得额", "应纳税额", "减免税额",       "已扣缴税额", "应补（退）税额"};
// Columns, names and tags run in parallel with totals_ by index, so an entry added or moved in one
// array must be changed in all of them. The fee must stay at index 1, which detailPass tests by
// number.
const char* const kGenTotalTags[kFJMTotalCount] = {"hjSre",  "hjFy",      "hjMssr",     "hjCcyz",  "hjYxkcdsf",
                                                   "hjQtje", "hjSqkcxmhj", "hjJcfy",    "hjZykcdjze", "hjYnssde",
                                                   "hjYnse", "hjJmse",    "hjYikjse",   "hjYbtse"};


// The treaty document is described here, while the other three schedules use kinds declared in the
// shared headers.
const TaxmlScheduleKind kGenSSXD{"TaxMLBd_A061001055.xml", "ssxdbgbYwbw", "TaxMLBd_A061001055_v1.1.xsd", "ssxdlb",
                                 "ssxdMx"};

// A missing column and a NULL both give zero. Where NULL has a meaning of its own, as for SL, XDSL
// and JJBL, the caller has to test FormRowNull first.
Currency genAmount(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(column, value) || !value || value->IsNull()) return Currency();
    return StoredAmount(value.get());
}

// A stored amount as the documents write it: two decimals; "0" when the column is NULL.
std::string genStored(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(column, value) || !value || value->IsNull()) return "0";
    // Rounds half up to two decimals: 12.345 is written as 12.35. The totals round in the same
    // way.
    return TaxmlMoney2(StoredAmount(value.get()).round2(RoundMode::HalfUp));
}

// Turns a dictionary getter with an output parameter into a return value, so that writeReturn can
// fill its codes in single assignments.
std::string genDictCode(ISDXMCodeDict* dict, void (ISDXMCodeDict::*getter)(std::string&)) {
    std::string code;
    (dict->*getter)(code);
    return code;
}

}  // namespace


// What both detail passes need, read once by writeReturn before the first row so that the register
// and the item codes are not fetched again for each record.
struct TFJMReportFileGenerator::Run {
    TaxmlDictionaries dicts;
    ComPtr<INsrItems> payees = ReportPayees();
    // Ids that stand for no single person. A record of the second table carrying one of them is
    // written without payee data.
    std::string reserved[3];
    std::string labourCode, authorCode, royaltyCode, dividendCodes[3];
    std::int64_t agent = 0;
    std::string sdyf;
};

// The base class is told how many totals to keep, one for each entry of kGenTotalColumns.
TFJMReportFileGenerator::TFJMReportFileGenerator() : TaxmlReportGenerator(kFJMTotalCount) {}

// Compares the whole text exactly: "第四条" gives "3", and "其他" gives "9". Any other text, the empty
// one included, gives an empty string, and the document then carries the element without a value.
std::string TFJMReportFileGenerator::TreatyArticleCode(const std::string& zcbh) {
    static const std::pair<const char*, const char*> codes[] = {
        {"第二条", "0"}, {"第三条第（一）项", "1"}, {"第三条第（二）项", "2"}, {"第四条", "3"}, {"其他", "9"}};
    for (const auto& [text, code] : codes)
        if (zcbh == text) return code;
    return {};
}

// The steps run in the order listed, and DoGenerateJMSX has to stay ahead of DoGenerateSSXD, which
// reads the schedule it loaded. The numbers beside the steps rise from 20 to 80, and the closing
// step sets 90 once the package is written.
bool TFJMReportFileGenerator::GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, IProgressView* progress) {
    return generate(info, progress,
                    {{[this] { return returnDocument("DoGenerateFJM"); }, 20},
                     {[this] { return DoGenerateJMSX(); }, 40},
                     {[this] { return DoGenerateSSXD(); }, 50},
                     {[this] { return DoGenerateGQZRFB(); }, 60},
                     {[this] { return DoGenerateJZKCFB(); }, 80}},
                    [&](IProgressView* view) {
                        // A failed pack returns before the progress moves, so 90 is shown only for
                        // a package that was written.
                        if (!pack(kFJMPackagePrefix, package)) return false;
                        view->SetPosition(90);
                        view->ProcessMessages();
                        return true;
                    });
}

// ---- the return ---------------------------------------------------------------------------------

bool TFJMReportFileGenerator::writeReturn(std::string& path) {
    // The totals are members and would otherwise carry the sums of an earlier run into this
    // return.
    for (auto& total : totals_) total = Currency();
    path = TaxmlTempFolder() + kFJMReturnFile;
    TaxmlFile file;
    file.open(path);
    file.write(TaxmlHeader("fjmdkdjbgbYwbw", "TaxMLBd_A061005020_v1.1.xsd", true));
    file.write(headText());
    // The document is written front to back: the list is opened here, detailPass streams the rows
    // into it, and the totals follow when both passes have summed them.
    file.write("<body><fjmdkdjbgbMxLb>");
    Run run;
    run.agent = FJMCurrentAgent();
    info_->GetSDYF(run.sdyf);
    IZZLXCodeDict* types = run.dicts.documents();
    // These keys are the reserved ids that detailPass compares with NSRID.
    types->GetSSGSGDZKey(run.reserved[0]);
    types->GetNCXYSKey(run.reserved[1]);
    types->GetHZSBKey(run.reserved[2]);
    ISDXMCodeDict* items = run.dicts.items();
    run.labourCode = genDictCode(items, &ISDXMCodeDict::Get0400DM);
    run.authorCode = genDictCode(items, &ISDXMCodeDict::Get0500DM);
    run.royaltyCode = genDictCode(items, &ISDXMCodeDict::Get0600DM);
    run.dividendCodes[0] = genDictCode(items, &ISDXMCodeDict::Get0701DM);
    run.dividendCodes[1] = genDictCode(items, &ISDXMCodeDict::Get0702DM);
    run.dividendCodes[2] = genDictCode(items, &ISDXMCodeDict::Get0709DM);
    // The number runs on through both passes: after three labour rows the first row of the other
    // table is number 4.
    rowNumber_ = 0;
    // Labour records come first. A failure in either pass leaves the method before the closing
    // elements are written, and the false result reports it.
    if (!detailPass(file, run, true) || !detailPass(file, run, false)) return false;
    std::string summary = "</fjmdkdjbgbMxLb><fjmdkdjbgbMxHj>";
    // Must come after both passes, which fill the totals; the tags are taken by the same index.
    for (int i = 0; i < kFJMTotalCount; ++i) AppendTaxmlElement(summary, kGenTotalTags[i], TaxmlMoney2(totals_[i]));
    summary += "</fjmdkdjbgbMxHj></body><bodyAffix>text</bodyAffix></taxML>";
    file.write(summary);
    file.close();
    return true;
}

std::string TFJMReportFileGenerator::headText() { return TaxmlHead(info_.get(), "slswjgDm", "slswjgMc"); }

// Writes the records of one table as rows of the return and adds their amounts to the totals. The
// first record with an unknown payee or a zero rate ends the pass and with it the return. Both
// passes write to the same file and count on in rowNumber_, so they have to run one after the
// other.
bool TFJMReportFileGenerator::detailPass(TaxmlFile& file, Run& run, bool labour) {
    const char* operation = "DoGenerateFJMSDXMDetail";
    const char* sql = labour ? kGenLabourRows : kGenOtherRows;
    ComPtr<IDBQuery> query;
    FJMDeclareDatabase()->NewQuery(0, query);
    std::string reason;
    // The values are bound in the order of the question marks: the agent first, then the month.
    if (!OpenQuery(query.get(), sql, {run.agent, run.sdyf}, reason)) {
        LogError(Format("TReportFileGenerator.%s 执行SQL【%s】异常，原因：%s。", operation, sql, reason));
        return fail(1, DbFailureMessage(kGenDbFailed, reason));
    }
    // Closes the query on every way out, including the refusals inside the loop and exceptions. It
    // is declared after the query pointer, so it runs while the query still exists.
    struct Closer {
        IDBQuery* q;
        ~Closer() { q->Close(); }
    } closer{query.get()};
    TaxmlBatch batch(file);
    ComPtr<IDBRecord> row;
    // The record is fetched once and read again after each Next, so the loop relies on it
    // following the cursor. With no record the loop does not run and the pass succeeds without
    // rows.
    query->GetRecord(row);
    for (; row && !query->Eof(); query->Next()) {
        // Names belong to one row: they are cleared here, filled while the row is built and used
        // up by encode before the next record starts.
        names_.reset();
        // Notes the row in work for messages. It is one more than rowNumber_ because the counter
        // moves only when the row passes its checks and is built.
        startRow(kFJMDetailListCaption, rowNumber_ + 1);
        const std::string nsrid = FormRowText(row.get(), "NSRID");
        const std::string sdxm = FormRowText(row.get(), "SDXM");
        // Only the second table may hold records under a reserved id. In the labour pass an id
        // without a registered payee is refused. Empty reserved ids are ignored, as they would
        // match a record without an id.
        bool collective = false;
        if (!labour)
            for (const auto& id : run.reserved) collective = collective || (!id.empty() && sameText(id, nsrid));
        ComPtr<INsrItem> payee;
        if (!collective) {
            payee = PayeeIn(run.payees.get(), nsrid);
            if (!payee) {
                LogError(Format("TReportFileGenerator.%s 纳税人ID【%s】无对应的人员信息。", operation, nsrid));
                return fail(1, kTaxmlGenPayeeMissing);
            }
        }
        const std::string rate = FormRowNull(row.get(), "SL") ? "0" : TaxmlRate(genAmount(row.get(), "SL"));
        // The test is on the text as it would be written, so it catches a NULL rate as well as one
        // that TaxmlRate writes as 0. It comes before anything of the row is built, so a refused
        // record takes no number and adds nothing to the totals.
        if (rate == "0") {
            std::string zzlx = FormPayeeText(payee.get(), &INsrItem::GetZZLX);
            if (!labour) zzlx = run.dicts.documentNewCode(zzlx);
            LogError(Format("姓名：%s，证件类型：%s，证件号码：%s人员存在税率为：%s的异常数据。",
                            FormPayeeText(payee.get(), &INsrItem::GetXM), zzlx,
                            FormPayeeText(payee.get(), &INsrItem::GetZZHM), rate));
            return fail(1, kGenRateRefused);
        }
        std::string r = "<fjmdkdjbgbMx>";
        AppendTaxmlElement(r, "xh", std::to_string(++rowNumber_));
        const std::string zzlx = FormPayeeText(payee.get(), &INsrItem::GetZZLX);
        const std::string gj = FormPayeeText(payee.get(), &INsrItem::GetGJ);
        // The name goes in as a placeholder, which encode deals with when the row is complete,
        // rather than through TaxmlText like the other texts. A collective record has no payee and
        // gets empty elements here.
        AppendTaxmlElement(r, "nsrxm", payee ? names_.placeholder(FormPayeeText(payee.get(), &INsrItem::GetXM)) : "");
        AppendTaxmlElement(r, "sfzjlxdm", payee ? run.dicts.documentNewCode(zzlx) : "");
        AppendTaxmlElement(r, "sfzjlxmc", payee ? run.dicts.documentName(zzlx) : "");
        AppendTaxmlElement(r, "sfzjhm", TaxmlText(FormPayeeText(payee.get(), &INsrItem::GetZZHM)));
        AppendTaxmlElement(r, "gjhdqszdm", TaxmlText(gj));
        AppendTaxmlElement(r, "gjhdqmc", payee ? run.dicts.countryName(gj) : "");
        AppendTaxmlElement(r, "djxh", TaxmlText(FormPayeeText(payee.get(), &INsrItem::GetZRRDJXH)));
        AppendTaxmlElement(r, "zrrdah", TaxmlText(FormPayeeText(payee.get(), &INsrItem::GetZRRDZDAH)));
        // Labour remuneration is declared under its general sub-item.
        AppendTaxmlElement(r, "sdxmdm",
                           labour && sdxm == "0400" ? std::string("0401") : run.dicts.itemNewCode(sdxm));
        // The name is looked up by the stored code, so a labour record of 0400 shows code 0401
        // beside the name belonging to 0400.
        AppendTaxmlElement(r, "sdxmmc", run.dicts.itemName(sdxm));
        AppendTaxmlElement(r, "sre", genStored(row.get(), "SRE"));
        // Labour items match by the first two characters, so with a labour code of 0400 the
        // sub-item 0401 counts too; the author and royalty items must match in full. For other
        // items the fee element stays empty, and the total leaves the fee out as well.
        const bool feeItem = labour && (sdxm.substr(0, 2) == run.labourCode.substr(0, 2) ||
                                        sdxm == run.authorCode || sdxm == run.royaltyCode);
        AppendTaxmlElement(r, "fy", feeItem ? genStored(row.get(), "FY") : "");
        AppendTaxmlElement(r, "mssr", genStored(row.get(), "MSSD"));
        AppendTaxmlElement(r, "ccyz", genStored(row.get(), "CCYZ"));
        AppendTaxmlElement(r, "yxkcdsf", genStored(row.get(), "YXKCSF"));
        AppendTaxmlElement(r, "qtje", genStored(row.get(), "QT"));
        AppendTaxmlElement(r, "sqkcxmhj", genStored(row.get(), "SQKCXMHJ"));
        AppendTaxmlElement(r, "jcfy", genStored(row.get(), "JCFY"));
        AppendTaxmlElement(r, "zykcdjze", genStored(row.get(), "ZYKCDJZE"));
        AppendTaxmlElement(r, "ynssde", genStored(row.get(), "YNSSDE"));
        AppendTaxmlElement(r, "sl1", rate);
        AppendTaxmlElement(r, "sskcs", genStored(row.get(), "SSKCS"));
        AppendTaxmlElement(r, "ynse", genStored(row.get(), "YNSE"));
        AppendTaxmlElement(r, "jmse", genStored(row.get(), "JMSE"));
        AppendTaxmlElement(r, "yikjse", genStored(row.get(), "YKJSE"));
        AppendTaxmlElement(r, "ybtse", genStored(row.get(), "YBTSE"));
        AppendTaxmlElement(r, "bz", TaxmlText(FormRowText(row.get(), "BZ")));
        // NULL and -1 both mean that no treaty rate applies and leave the element empty. Zero is a
        // rate of its own and is written.
        const bool noTreaty = FormRowNull(row.get(), "XDSL") || genAmount(row.get(), "XDSL") == Currency::fromInt(-1);
        AppendTaxmlElement(r, "xdsl", noTreaty ? "" : TaxmlRate(genAmount(row.get(), "XDSL")));
        bool dividend = false;
        // An empty dictionary code is passed over, so a record without an item is not taken for a
        // dividend.
        for (const auto& code : run.dividendCodes) dividend = dividend || (!code.empty() && sdxm == code);
        std::string jjbl;
        // The stored value is a percentage and the document takes a fraction: 50 becomes 0.5. A
        // dividend with a NULL value gets "0", and any other item gets an empty element.
        if (dividend)
            jjbl = FormRowNull(row.get(), "JJBL")
                       ? "0"
                       : TaxmlMoney(genAmount(row.get(), "JJBL").div(Currency::fromInt(100), RoundMode::HalfUp)
                                        .round2(RoundMode::HalfUp));
        AppendTaxmlElement(r, "jjbl", jjbl);
        r += "</fjmdkdjbgbMx>";
        for (int i = 0; i < kFJMTotalCount; ++i) {
            // The fee counts where the row carries it.
            if (i == 1 && !feeItem) continue;
            // Each amount is rounded before it is added, so a total equals the sum of the figures
            // printed: two amounts of 1.005 appear as 1.01 each and add up to 2.02, not 2.01. The
            // name is passed along for a refusal.
            addToTotal(static_cast<std::size_t>(i), genAmount(row.get(), kGenTotalColumns[i]).round2(RoundMode::HalfUp), kGenTotalNames[i]);
        }
        batch.add(names_.encode(r));
    }
    // Clears the row noted for messages, so that a later failure is not pinned on the last record.
    startRow(nullptr, 0);
    // Must run before the pass returns: the next pass and the totals go to the same file and would
    // otherwise land ahead of rows still held in the batch.
    batch.flush();
    return true;
}

// ---- the schedules ------------------------------------------------------------------------------

ComPtr<INsrItem> TFJMReportFileGenerator::registeredPayee(const std::string& nsrid) {
    // Asks for the register at each call, which suits single lookups; the detail passes use the
    // list held in Run instead.
    return PayeeIn(ReportPayees().get(), nsrid);
}

// Puts both kinds of relief into one document: the reductions first with the mark "1", then the
// tax-free income with "2".
bool TFJMReportFileGenerator::DoGenerateJMSX() {
    return document("DoGenerateJMSX", [&] {
        std::string sdyf;
        info_->GetSDYF(sdyf);
        // Kept in a member because DoGenerateSSXD takes its treaty items from the same loaded
        // schedule.
        jmxx_ = LoadedFJMReliefSchedule(sdyf, error_.get());
        if (!jmxx_) return false;
        TaxmlDictionaries dicts;
        ComPtr<IJMXXYHCodeDict> relief = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
        TaxmlScheduleDoc doc(kTaxmlReliefSchedule, TaxmlTempFolder());
        const TaxmlPayeeOf payeeOf = [&](ComPtr<INsrItem> own, const std::string& nsrid) {
            return schedulePayee(own, nsrid, "DoGenerateJMSX");
        };
        ComPtr<IQWT_FJM_JMSummarys> reductions, exempt;
        jmxx_->GetJSSummarys(reductions);
        jmxx_->GetMSSummarys(exempt);
        WriteReliefRows(doc, dicts, names_, relief.get(), reductions.get(), "1", payeeOf);
        WriteReliefRows(doc, dicts, names_, relief.get(), exempt.get(), "2", payeeOf);
        doc.finishListed(files_);
        return true;
    });
}

// Loads nothing itself: without jmxx_ there are no treaty items and the document has no rows. It
// is finished in that case too, unlike the donation document.
bool TFJMReportFileGenerator::DoGenerateSSXD() {
    return document("DoGenerateSSXD", [&] {
        // The treaty list the exemption schedule's Init has just loaded.
        ComPtr<IQWT_FJM_SSXDItems> treaties;
        if (jmxx_) jmxx_->GetSSXDItems(treaties);
        TaxmlDictionaries dicts;
        ComPtr<IJMXXCodeDict> relief = GetCodeDict(&ICodeDictService::GetJMXXCodeDict);
        TaxmlScheduleDoc doc(kGenSSXD, TaxmlTempFolder());
        for (int i = 0; treaties && i < treaties->Count(); ++i) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            treaties->GetItem(i, item);
            if (!item) continue;
            auto text = [&](void (IQWT_FJM_SSXDItem::*getter)(std::string&)) {
                std::string value;
                (item.get()->*getter)(value);
                return value;
            };
            ComPtr<INsrItem> own;
            item->GetNsrItem(own);
            ComPtr<INsrItem> payee = schedulePayee(own, text(&IQWT_FJM_SSXDItem::GetNSRID), "DoGenerateSSXD");
            const std::string xdnr = text(&IQWT_FJM_SSXDItem::GetXDNR);
            const std::string sdxm = text(&IQWT_FJM_SSXDItem::GetSDXM);
            std::string residence = text(&IQWT_FJM_SSXDItem::GetJMG_DQ);
            // The residence stated in the treaty item comes first; the payee's nationality stands
            // in only when that is empty.
            if (residence.empty()) residence = FormPayeeText(payee.get(), &INsrItem::GetGJ);
            std::string contentName, itemCode, itemName, natureCode, natureName;
            relief->GetXDNRMCByDM(xdnr, contentName);
            // The item code has to be fetched before the nature code and name, since both of those
            // are looked up by the content code and the item code together.
            relief->GetXDJMSXDMByXDNR(xdnr, itemCode);
            relief->GetXDJMSXMCByXDNR(xdnr, itemName);
            relief->GetXDJMXZDM(xdnr, itemCode, natureCode);
            relief->GetXDJMXZMC(xdnr, itemCode, natureName);
            const std::string partner = text(&IQWT_FJM_SSXDItem::GetXDGJDM);
            std::string row = doc.begin();
            AppendTaxmlElement(row, "xh", std::to_string(doc.rows()));
            AppendTaxmlPayee(row, dicts, names_, payee.get(), &residence);
            AppendTaxmlElement(row, "sdxmdm", dicts.itemNewCode(sdxm));
            AppendTaxmlElement(row, "sdxmmc", dicts.itemName(sdxm));
            AppendTaxmlElement(row, "sdlxDm", TaxmlText(xdnr));
            AppendTaxmlElement(row, "sdlxmc", TaxmlText(contentName));
            AppendTaxmlElement(row, "xdgjhdqDm", TaxmlText(partner));
            AppendTaxmlElement(row, "xdgjhdqmc", dicts.countryName(partner));
            AppendTaxmlElement(row, "ssxdDm", TaxmlText(text(&IQWT_FJM_SSXDItem::GetSSXDDM)));
            AppendTaxmlElement(row, "ssxdmc", TaxmlText(text(&IQWT_FJM_SSXDItem::GetSSXDMCJTK)));
            AppendTaxmlElement(row, "ssxdtk", TaxmlText(text(&IQWT_FJM_SSXDItem::GetSSXDTK)));
            AppendTaxmlElement(row, "jmse", TaxmlMoney(item->GetJMSE()));
            AppendTaxmlElement(row, "jmsxDm", TaxmlText(itemCode));
            AppendTaxmlElement(row, "jmsxmc", TaxmlText(itemName));
            AppendTaxmlElement(row, "jmxzDm", TaxmlText(natureCode));
            AppendTaxmlElement(row, "jmxzmc", TaxmlText(natureName));
            AppendTaxmlElement(row, "zwxm", TaxmlText(text(&IQWT_FJM_SSXDItem::GetZWMC)));
            AppendTaxmlElement(row, "zzgdnsrsbh", TaxmlText(FormPayeeText(payee.get(), &INsrItem::GetNSRSBH)));
            AppendTaxmlElement(row, "zzgdlxdh", TaxmlText(text(&IQWT_FJM_SSXDItem::GetLXDH)));
            AppendTaxmlElement(row, "zzgdyzbm", TaxmlText(text(&IQWT_FJM_SSXDItem::GetYZBM)));
            AppendTaxmlElement(row, "zzgdlxdz", TaxmlText(text(&IQWT_FJM_SSXDItem::GetLXDZ_XXDZ)));
            AppendTaxmlElement(row, "zjmgdqmc", TaxmlText(text(&IQWT_FJM_SSXDItem::GetJMG_MC)));
            AppendTaxmlElement(row, "zjmgdqnsrsbh", TaxmlText(text(&IQWT_FJM_SSXDItem::GetJMG_NSRSBH)));
            AppendTaxmlElement(row, "zjmgdqlxdh", TaxmlText(text(&IQWT_FJM_SSXDItem::GetJMG_LXDH)));
            AppendTaxmlElement(row, "zjmgdqyzbm", TaxmlText(text(&IQWT_FJM_SSXDItem::GetJMG_YZBM)));
            AppendTaxmlElement(row, "zjmgdqlxdz", TaxmlText(text(&IQWT_FJM_SSXDItem::GetJMG_LXDZ)));
            AppendTaxmlElement(row, "dzyx", TaxmlText(text(&IQWT_FJM_SSXDItem::GetDZYX)));
            AppendTaxmlElement(row, "xsxddysdje", TaxmlMoney(item->GetSRE()));
            AppendTaxmlElement(row, "fjmsfqdssjmsfzm", TaxmlText(text(&IQWT_FJM_SSXDItem::GetSFQDZM)));
            // The document takes the short code of the article, not its text, and stays empty for
            // an article TreatyArticleCode does not list.
            AppendTaxmlElement(row, "fjmnszcyj", TreatyArticleCode(text(&IQWT_FJM_SSXDItem::GetZCBH)));
            AppendTaxmlElement(row, "qsm", TaxmlText(text(&IQWT_FJM_SSXDItem::GetSM)));
            doc.add(names_.encode(row));
        }
        doc.finishListed(files_);
        return true;
    });
}

// The equity schedule is loaded for this document alone, and a failed load fails the step. The
// register list is fetched once and passed to WriteEquityRows, with schedulePayee as its way to
// settle a payee.
bool TFJMReportFileGenerator::DoGenerateGQZRFB() {
    return document("DoGenerateGQZRFB", [&] {
        ComPtr<IGQZRFB_Manager> manager = LoadedFJMEquitySchedule(error_.get());
        if (!manager) return false;
        TaxmlDictionaries dicts;
        ComPtr<INsrItems> payees = ReportPayees();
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

bool TFJMReportFileGenerator::DoGenerateJZKCFB() {
    return document("DoGenerateJZKCFB", [&] {
        ComPtr<IQWT_ScheduleManager> manager = GetFJMDonationScheduleManager();
        std::string sdyf;
        info_->GetSDYF(sdyf);
        ComPtr<IQWT_JZKCSummarys> list;
        // A failed load ends the step as a failure, whereas a month without donations goes on and
        // merely yields no document.
        if (!LoadDonations(manager.get(), sdyf, kFJMDonationModule, error_.get(), list)) return false;
        TaxmlDictionaries dicts;
        // The dictionary's code for this ratio is read once and handed to WriteDonationRows, so
        // that no code is fixed here.
        std::string ratio30;
        GetCodeDict(&ICodeDictService::GetKCBLCodeDict)->GetKCBLCode_30(ratio30);
        TaxmlScheduleDoc doc(kTaxmlDonationSchedule, TaxmlTempFolder());
        WriteDonationRows(doc, dicts, names_, list.get(), ratio30);
        // Without rows the document stays unfinished and out of the package.
        doc.finishListed(files_, doc.rows() > 0);
        return true;
    });
}

}  // namespace qwt::nonres
