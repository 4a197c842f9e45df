// The payment service's certificate, export and bank-side voucher operations: the records of the
// service are mapped onto the channel writers of pay/core/channels.
#include <filesystem>
#include <optional>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/paycert.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "pay/core/access.h"
#include "pay/core/channels/certificates.h"
#include "pay/core/channels/cloudcall.h"
#include "pay/core/channels/exports.h"
#include "pay/core/channels/families.h"
#include "pay/core/channels/vouchers.h"
#include "pay/core/k7/k7manager.h"
#include "pay/core/records/payrecords.h"

namespace qwt::pay {

namespace {

// Shared by both channels under code 2006006: downloadXmlVoucher gives it when the answer brings
// no files, downloadCloudVoucher when the body has no data object.
constexpr const char* kNoVoucher =
    "下载【银行端查询缴款凭证】失败，可能已通过其他渠道进行了申报作废、银行端缴税凭证打印或缴款操作，请确认。";
constexpr const char* kVoucherUnreadable = "获取银行端缴款凭证信息失败。";
constexpr const char* kVoucherDbFailure = "执行数据库操作失败，请联系主管税务机关。";

// An unset day, held either as MinDateTime or as 0, gives an empty cell instead of the date behind
// that value.
std::string exportDay(TDateTime day) {
    return day <= MinDateTime || day.value == 0 ? std::string() : formatDateTime("yyyy-mm-dd", day);
}

// Turns a getter with an out parameter into a value that can stand inside an expression. A null
// object gives an empty text, so the call can be put straight onto declarationOf for a record that
// has no declaration.
template <class Object>
std::string textOf(Object* object, void (Object::*getter)(std::string&)) {
    std::string out;
    if (object) (object->*getter)(out);
    return out;
}

// The braces fill ExportLine by position, so the order here has to follow its fields; GetYBTSE and
// GetSJSE swapped would still compile. l must not be null, since only the first value is read
// through textOf.
ExportLine lineOf(ITaxPayK7ZSPMItem* l) {
    return {textOf(l, &ITaxPayK7ZSPMItem::GetZSPMMC), l->GetSL(), exportDay(l->GetSKSSQ_Q()), exportDay(l->GetSKSSQ_Z()),
            l->GetYBTSE(), l->GetSJSE(), exportDay(l->GetJKQX())};
}

ExportBatch batchOf(ITaxPayK7PCItem* b) {
    ExportBatch out;
    out.sdyf = textOf(b, &ITaxPayK7PCItem::GetSDYF);
    out.bblb = textOf(b, &ITaxPayK7PCItem::GetBBLB);
    out.ybtse = b->GetYBTSE();
    out.sjse = b->GetSJSE();
    out.kkfhdm = textOf(b, &ITaxPayK7PCItem::GetKKFHDM);
    out.jkqx = exportDay(b->GetJKQX());
    out.jkrq = exportDay(b->GetJKRQ());
    b->GetJKZTMC(b->GetJKZT(), out.jkztText);
    ComPtr<ITaxPayK7ZSPMItems> lines;
    b->GetZSPMItems(lines);
    // A batch that hands back no line list is exported with its own values and no lines.
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<ITaxPayK7ZSPMItem> l;
        lines->GetItem(i, l);
        if (l) out.lines.push_back(lineOf(l.get()));
    }
    return out;
}

// Null entries are left out, so the running numbers in the workbooks count the batches kept: A,
// null, B become 1 and 2. A null list gives an empty vector, for which the export functions return
// -1.
std::vector<ExportBatch> batchesOf(ITaxPayK7PCItems* list) {
    std::vector<ExportBatch> out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        if (b) out.push_back(batchOf(b.get()));
    }
    return out;
}

// Gives null for a null record as well as for a record without a declaration; callers test the
// result or read it through textOf.
ComPtr<IQWT_DeclareInfo> declarationOf(ITaxPayYHDJKPZItem* record) {
    ComPtr<IQWT_DeclareInfo> d;
    if (record) record->GetDeclareInfo(d);
    return d;
}

// The stored form of a record, to move it on to its next issue.
VoucherIssue recordIssue(ITaxPayYHDJKPZItem* record, std::int64_t kjywrid) {
    // Copies the record as it stands, so both savers set its WYSBH before calling this. jkpzxx is
    // not filled here; saveCloudVoucher adds it afterwards.
    VoucherIssue issue;
    issue.kjywrid = kjywrid;
    issue.wysbh = textOf(record, &ITaxPayYHDJKPZItem::GetWYSBH);
    issue.yhdzsphm = textOf(record, &ITaxPayYHDJKPZItem::GetYHDZSPHM);
    issue.dycs = record->GetDYCS();
    issue.dysj = record->GetDYSJ();
    issue.sjje = record->GetSJJE();
    ComPtr<ITaxPayK7YHXXItem> bank;
    record->GetYHXX(bank);
    if (bank) {
        issue.khyhmc = textOf(bank.get(), &ITaxPayK7YHXXItem::GetKHYHMC);
        issue.fkrzh = textOf(bank.get(), &ITaxPayK7YHXXItem::GetFKRZH);
        issue.fkrmc = textOf(bank.get(), &ITaxPayK7YHXXItem::GetFKRMC);
    }
    return issue;
}

// The agent's part of a voucher sheet, and the payer account when there is one.
VoucherSheet sheetHead(TDateTime dysj, ITaxPayK7YHXXItem* bank) {
    VoucherSheet sheet;
    // The date is the caller's choice: both voucher loops pass the record's DYSJ, ReExportYHDJKPZ
    // passes today. bank may be null, and printVoucher uses hasBank to decide whether the three
    // account parameters are written.
    ComPtr<IKjywrInfo> agent = PayAgent();
    agent->GetKJYWRBM(sheet.kjywrbm);
    agent->GetKJYWRMC(sheet.kjywrmc);
    agent->GetZGSWJG(sheet.zgswjg);
    agent->GetZGSWJGMC(sheet.zgswjgmc);
    sheet.dysj = dysj;
    if (bank) {
        sheet.hasBank = true;
        bank->GetFKRMC(sheet.fkrmc);
        bank->GetKHYHMC(sheet.khyhmc);
        bank->GetFKRZH(sheet.fkrzh);
    }
    return sheet;
}

// The tax lines of a cloud answer, summed, and their total.
void cloudLines(const cjson& lines, const char* category, const char* item, VoucherSheet& sheet) {
    // Entries of 100.00 and 20.50 give the total 120.50. When lines is not an array, as with the
    // null default the callers pass for an absent member, no line is collected and the total is
    // zero.
    std::vector<VoucherLine> raw;
    Currency total;
    if (lines.is_array())
        for (const auto& l : lines) {
            // An entry without sjje adds nothing to the total but still becomes a line, with the
            // amount 0. A value that is no amount makes JsonMoney raise PayRefusal, which ends the
            // whole operation in its catch block.
            if (l.contains("sjje")) total = PayAdd(total, JsonMoney(l, "sjje"), "缴款凭证的实缴金额");
            raw.push_back({JsonText(l, category), JsonText(l, item), JsonMoney(l, "sjje")});
        }
    // The total was added up from the single entries, so it does not depend on how the lines are
    // put together here.
    sheet.lines = SumVoucherLines(raw);
    sheet.total = total;
    sheet.capitalTotal = CapitalAmount(total);
    sheet.keepSheetsWithoutLines = true;
}

}  // namespace

// ---- certificates ------------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::DownLoadJSPZItems(ComPtr<ITaxPayJSPZItems>& list, ITaxPayK7PCQueryCondition* condition,
                                                 IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.DownLoadJSPZItems");
    error_->Reset();
    // Returns with error_ just reset, so the caller gets -1 and no message.
    if (!condition) return -1;
    try {
        CertificateFilter filter;
        filter.jkzt = condition->GetJKZT();
        condition->GetSDYF_Q(filter.sdyfQ);
        condition->GetSDYF_Z(filter.sdyfZ);
        condition->GetSKJNFS(filter.skjnfs);
        // The pay:: prefix is needed: inside the class the plain name would find this member
        // function instead of the free function that does the download. An exception from it is
        // logged and becomes -1.
        return pay::DownLoadJSPZItems(list, filter, progress, error_.get());
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayK7Manager.DownLoadJSPZItems]") + e.what());
        return -1;
    }
}

// ---- list exports ------------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::ExprotObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.ExprotObjects");
    try {
        // Refusals in this method carry code 1; code 2 is kept for the report path after a
        // successful export.
        if (!info) return failed({1, "参数[AInfo]为空)"});
        ComPtr<IItems> items;
        info->GetExportItems(items);
        if (!items) return failed({1, "数据集对象为空。"});
        std::string kind, fileName;
        info->GetExportText(kind);
        info->GetFileName(fileName);
        TraceScope inner("TTaxPayK7Manager.DoExprotObjects");
        // Stays -1 for a kind that matches no branch, so such a call ends without a workbook and
        // without an error text.
        std::int32_t result = -1;
        if (kind == "JKMX" || kind == "LSCX_PC") {
            // The kind decides which interface the item list has to offer: batches for "JKMX" and
            // "LSCX_PC", detail lines for "LSCX_MX". A list of another sort is refused before a
            // workbook is opened.
            auto batches = items.as<ITaxPayK7PCItems>();
            if (!batches) return failed({1, "数据集对象不正确。"});
            result = kind == "JKMX" ? ExportPaymentDetails(fileName, batchesOf(batches.get()), progress)
                                    : ExportBatchHistory(fileName, batchesOf(batches.get()), progress);
        } else if (kind == "LSCX_MX") {
            auto lines = items.as<ITaxPayK7ZSPMItems>();
            if (!lines) return failed({1, "数据集对象不正确。"});
            std::vector<ExportLine> rows;
            for (int i = 0; i < lines->GetCount(); ++i) {
                ComPtr<ITaxPayK7ZSPMItem> l;
                lines->GetItem(i, l);
                if (l) rows.push_back(lineOf(l.get()));
            }
            // ExportLineHistory would give the same -1 for no rows; testing here also spares
            // loading the stored batches.
            if (rows.empty()) return -1;
            ComPtr<ITaxPayK7PCQueryCondition> all;
            CreatePCQueryCondition(all);
            ComPtr<ITaxPayK7PCItems> stored;
            // The rows carry no answer code of their own, so the batches are loaded under a newly
            // created condition to look up the one the lines belong to.
            if (LoadObjects(all.get(), stored, nullptr) != 0) return -1;
            ComPtr<ITaxPayK7ZSPMItem> first;
            lines->GetItem(0, first);
            std::optional<std::string> kkfhdm;
            // The first line's YZPZXH stands for all rows, so the lines handed over have to come
            // from one batch. If that batch has code "000", a line with SJSE 0 and YBTSE 50.00
            // shows 50.00; if no batch is found, kkfhdm stays empty and the same line shows 0.00.
            const int at = stored->IndexOfYZPZXH(textOf(first.get(), &ITaxPayK7ZSPMItem::GetYZPZXH));
            if (at >= 0) {
                ComPtr<ITaxPayK7PCItem> batch;
                stored->GetItem(at, batch);
                kkfhdm = textOf(batch.get(), &ITaxPayK7PCItem::GetKKFHDM);
            }
            result = ExportLineHistory(fileName, rows, kkfhdm, progress);
        }
        // Here the error object carries a message after success: code 2 with the path of the
        // report. If the report cannot be written, WriteExportReport raises and the call ends in
        // caught, with the workbook already saved.
        if (result == 0) error_->SetError(2, WriteExportReport(fileName));
        return result;
    } catch (const std::exception& e) {
        return caught("ExprotObjects", e);
    }
}

// ---- bank-side vouchers: the list and the table ------------------------------------------------


std::int32_t TTaxPayK7Manager::LoadTaxPayYHDJKPZObject(IInterface*, ComPtr<ITaxPayYHDJKPZItems>& list, IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.LoadTaxPayYHDJKPZObject");
    try {
        // A list handed in is reused and emptied at once, so its former records are gone even when
        // the load fails further down.
        if (!list) CreateYHDJKPZItems(list);
        list->Clear();
        DeclareList declarations;
        if (LoadDeclareInfos(nullptr, declarations) != 0) return -1;
        ComPtr<IDBMechanism> db = PayDatabase();
        // Done once before the loop, because each LatestVoucherIssue call below reads this table.
        EnsureVoucherTable(db.get());
        const std::int64_t kjywrid = PayAgent()->GetKJYWRID();
        const std::string month = CurrentIncomeMonth();
        for (const auto& d : declarations) {
            const std::int32_t paid = d->GetKKFKBZ();
            // A declaration enters the list only with the current income month, SBFKBZ 3 and
            // KKFKBZ 0 or 2; one with KKFKBZ 1, for example, is passed over. CancelYHJKPZ_Cloud
            // searches the list built here, so changing this condition also changes which local
            // vouchers it can remove.
            if (textOf(d.get(), &IQWT_DeclareInfo::GetSDYF) != month || d->GetSBFKBZ() != 3 || (paid != 0 && paid != 2))
                continue;
            std::optional<VoucherIssue> latest;
            try {
                // The inner try gives a failed query its own code 2002007 instead of leaving it to
                // caught. Returning at this point leaves the records added so far in the list.
                latest = LatestVoucherIssue(db.get(), textOf(d.get(), &IQWT_DeclareInfo::GetWYSBH), kjywrid);
            } catch (const std::exception& e) {
                LogError(std::string("[TTaxPayK7Manager.LoadTaxPayYHDJKPZObject]") + e.what());
                return failed({2002007, "查询数据库信息失败！"});
            }
            ComPtr<ITaxPayYHDJKPZItem> record;
            list->AddNew(record);
            record->SetDeclareInfo(d.get());
            if (latest) {
                record->SetWYSBH(latest->wysbh);
                record->SetYHDZSPHM(latest->yhdzsphm);
                record->SetDYCS(latest->dycs);
                record->SetDYSJ(latest->dysj);
                record->SetSJJE(latest->sjje);
                auto bank = makeCom<TTaxPayK7YHXXItem>();
                bank->SetKHYHMC(latest->khyhmc);
                bank->SetFKRZH(latest->fkrzh);
                bank->SetFKRMC(latest->fkrmc);
                record->SetYHXX(bank.get());
            } else {
                // A declaration without an issue gets explicit blanks. MinDateTime matters to both
                // voucher loops, which take such a DYSJ as unset and fill in the current time.
                // DYCS 0 makes a first print over the XML channel read "第 1 次打印".
                record->SetWYSBH("");
                record->SetYHDZSPHM("");
                record->SetDYCS(0);
                record->SetDYSJ(MinDateTime);
                record->SetSJJE(Currency());
                record->SetYHXX(nullptr);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadTaxPayYHDJKPZObject", e);
    }
}

// The rows of a voucher go with its numbers, and the declaration forgets them.
static std::int32_t deleteVoucher(ITaxPayYHDJKPZItem* record, IErrorInfo* error) {
    // Removes the rows and the declaration's number within one transaction: commit is reached only
    // after both steps worked. The record's own number is cleared last, so after a failure the
    // record still names its voucher. Without a declaration just the rows are removed.
    TraceScope trace("TTaxPayK7Manager.DoDeleteYHJKPZ");
    ComPtr<IDBMechanism> db = PayDatabase();
    EnsureVoucherTable(db.get());
    TransactionGuard transaction(db.get());
    std::string reason;
    if (!DeleteVoucherIssues(db.get(), textOf(record, &ITaxPayYHDJKPZItem::GetYHDZSPHM), reason)) {
        LogError("[TTaxPayK7Manager.DoDeleteYHJKPZ]" + reason);
        error->SetError(1000002, kVoucherDbFailure);
        return -1;
    }
    ComPtr<IQWT_DeclareInfo> d = declarationOf(record);
    if (d) {
        d->SetYHDZSPHM("");
        // SavePayDeclaration writes to the same error object, and the SetError that follows
        // replaces its message with the general database text.
        if (SavePayDeclaration(d.get(), error) != 0) {
            LogError("[TTaxPayK7Manager.DoDeleteYHJKPZ] 清空SBZB中的电子税票号出错");
            error->SetError(1000002, kVoucherDbFailure);
            return -1;
        }
    }
    transaction.commit();
    record->SetYHDZSPHM("");
    return 0;
}

std::int32_t TTaxPayK7Manager::CancelYHJKPZ(ITaxPayYHDJKPZItems* items, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.CancelYHJKPZ");
    error_->Reset();
    if (!items || items->GetCount() == 0) return -1;
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    // Standing outside the try block, it finishes the view on every return below, and after an
    // exception once caught has run. view is declared before it and so outlives the bare pointer
    // it holds.
    ProgressCloser close(view.get());
    try {
        view->Start("正在作废银行端缴税凭证", 100, "进度");
        view->SetPosition(50);
        view->ProcessMessages();
        std::string swjg;
        PayAgent()->GetZGSWJG(swjg);
        std::vector<ComPtr<ITaxPayYHDJKPZItem>> records;
        std::vector<std::string> numbers;
        cjson grid = cjson::array();
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<ITaxPayYHDJKPZItem> record;
            items->GetItem(i, record);
            if (!record) continue;
            // records and numbers grow together and skip null entries, so one index means the same
            // record in both. VoidOutcomeOf answers with these indexes, which can differ from the
            // positions in items.
            records.push_back(record);
            numbers.push_back(textOf(record.get(), &ITaxPayYHDJKPZItem::GetYHDZSPHM));
            // A record can hold several numbers joined by commas: "A,B" gives two grid entries
            // with the same swjg, while numbers keeps the joined text as one element.
            for (const auto& number : split(numbers.back(), ",", true))
                grid.push_back({{"swjg", swjg}, {"dzsphm", number}});
        }
        const CloudAnswer answer = PostJson("J015", cjson{{"pzzfxxGrid", grid}}.dump());
        // Any nonzero result ends the call here, unlike CancelYHJKPZ_Cloud, which still reads a
        // JSON object that came with one.
        if (answer.result != 0) {
            answer.copyErrorTo(error_.get());
            LogError("TTaxPayK7Manager.DoCancelYHJKPZ  " + answer.errorMessage);
            return -1;
        }
        const cjson body = ParseAnswer(answer.body);
        // contains has to come before the subscript: on a const JSON object, operator[] with an
        // absent key is undefined behaviour.
        if (!body.is_object() || !body.contains("data") || !body["data"].is_array()) {
            error_->SetError(1, "没有返回作废结果");
            LogError("TTaxPayK7Manager.DoCancelYHJKPZ  没有返回作废结果（LResponse = nil）");
            return -1;
        }
        std::vector<VoidEntry> entries;
        for (const auto& e : body["data"])
            entries.push_back({JsonText(e, "dzsphm"), JsonText(e, "kkfhDm") == "000", JsonText(e, "kkfhmc")});
        // For a record holding "A,B" where just A comes back with "000", the record is not fully
        // voided and is left out of the deletion below.
        const VoidOutcome outcome = VoidOutcomeOf(numbers, entries);
        std::string failures;
        for (const auto& [index, reason] : outcome.failures)
            failures += "\n\r" + GetBBLBMC(textOf(declarationOf(records[index].get()).get(), &IQWT_DeclareInfo::GetBBLB)) +
                        "作废失败：" + reason;
        // A record's rows go only when every number of it was voided: the numbers still valid
        // keep their voucher.
        for (std::size_t index : outcome.fullyVoided) {
            // The servers have already voided the numbers at this point, so a failed local
            // deletion goes into an error object of its own and does not change the outcome that
            // is reported.
            ComPtr<IErrorInfo> ignored = makeCom<TErrorInfo>();
            deleteVoucher(records[index].get(), ignored.get());
        }
        // Set even when no record failed, the text then being empty; the return value tells the
        // outcome, not the presence of code 1.
        error_->SetError(1, failures);
        return outcome.result;
    } catch (const std::exception& e) {
        return caught("CancelYHJKPZ", e);
    }
}

// ---- bank-side vouchers over the XML channel ---------------------------------------------------

namespace {

// What a printed voucher shows besides the sheet: its number, deadline and the count text.
struct PrintInput {
    VoucherSheet sheet;
    std::string number, deadline, countText, layout;
    std::string qrFolder;  // the XML channel names the QR picture's folder; empty for none
};

}  // namespace

// The portal agent's report printing of one voucher.
static std::int32_t printVoucher(const PrintInput& in, IErrorInfo* error) {
    // The report is fed in two ways: a list of "name=value" texts for the single fields, and a
    // data set with one row per tax line. Each factory may be absent, so the pointers are tested
    // on the way and one check refuses the print when the list or the data set could not be made.
    ComPtr<IBaseFuncs> bf = GetGlobalBaseFuncs();
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    ComPtr<IListFactory> lists;
    if (factory) factory->GetListFactory(lists);
    ComPtr<IStringList> params, qr;
    if (lists) {
        lists->NewStringList(params);
        lists->NewStringList(qr);
    }
    ComPtr<IMemDataSet> dataSet;
    if (bf) bf->NewMemDataSet(dataSet);
    if (!params || !dataSet) {
        error->SetError(1, kVoucherUnreadable);
        return -1;
    }
    const VoucherSheet& s = in.sheet;
    auto param = [&](const std::string& name, const std::string& value) { params->Add(name + "=" + value); };
    param("DZSPHM", in.number);
    param("DQRQ", formatDateTime("yyyy-mm-dd hh:nn:ss", s.dysj));
    param("NSRSBH", s.kjywrbm);
    param("NSRMC", s.kjywrmc);
    param("SKSSSWJGDM", s.zgswjg);
    // The account parameters are left out altogether when the record has no payer account, rather
    // than passed with empty values.
    if (s.hasBank) {
        param("FKRMC", s.fkrmc);
        param("KHYHMC", s.khyhmc);
        param("FKRZH", s.fkrzh);
    }
    param("SKSSSWJGMC", s.zgswjgmc);
    param("SKXJRQ", in.deadline);
    // Both totals are optional in the sheet, since an XML answer's node may lack them; a parameter
    // without a value is not added. A total of 1234.5 is passed as "￥1,234.50".
    if (s.capitalTotal) param("JEHJDX", *s.capitalTotal);
    if (s.total) param("JEHJXX", "￥" + FormatCurrency("#,##0.00", *s.total));
    param("DYCS", in.countText);
    // Despite its name, qrFolder holds what qrPicture returned: the bitmap's path, or the bare
    // folder when there is no picture. The cloud print leaves it empty, and PrintReport then gets
    // a null pointer instead of this list.
    if (!in.qrFolder.empty()) qr->Add("BmpQRCode=" + in.qrFolder);
    // The fields are defined before the data set is opened and filled. YJSE has the same type code
    // as the two names because its amount goes in as formatted text, 1234.5 as "1,234.50".
    dataSet->AddField("ZSXMMC", 1, 64);
    dataSet->AddField("ZSPMMC", 1, 64);
    dataSet->AddField("YJSE", 1, 32);
    dataSet->Open();
    for (const auto& line : s.lines) {
        dataSet->Append();
        dataSet->SetFieldText("ZSXMMC", line.category);
        dataSet->SetFieldText("ZSPMMC", line.item);
        dataSet->SetFieldText("YJSE", FormatCurrency("#,##0.00", line.amount));
    }
    std::string folder;
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetReportsPath(folder);
    ComPtr<IPlatformManager> platform = GetPlatformManager();
    std::string reason;
    // The paths are joined by plain concatenation, so GetReportsPath has to give a folder that
    // ends with its separator. Without a platform manager the call fails with an empty reason.
    if (!platform || !platform->PrintReport(folder + in.layout, folder + "rpt_DKDJYHDJKPZ.xml", folder + "PrinterSet.xml",
                                            1, 0, 0, dataSet.get(), params.get(), reason,
                                            in.qrFolder.empty() ? nullptr : qr.get())) {
        error->SetError(2002024, reason);
        return -1;
    }
    return 0;
}

// The voucher of a record's declaration from the XML channel (6060): the path of the answer's
// voucher file.
static std::int32_t downloadXmlVoucher(ITaxPayYHDJKPZItem* record, std::string& responseFile, IErrorInfo* error) {
    TraceScope trace("TTaxPayK7Manager.DoDownLoadYHJKPZ");
    // Cleared first, so that a path the caller already held cannot pass the check at the end as
    // this answer's file.
    responseFile.clear();
    std::string folder;
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetTempPath(folder);
    ComPtr<IKjywrInfo> agent = PayAgent();
    VoucherQuery query;
    agent->GetDJXH(query.djxh);
    agent->GetZGSWJG(query.swjgdm);
    agent->GetKJYWRBM(query.nsrsbh);
    query.wysbh = textOf(declarationOf(record).get(), &IQWT_DeclareInfo::GetWYSBH);
    // The name is fixed, so each record's query replaces the one before it; the file therefore has
    // to be written before its own HttpPost and cannot serve two requests at once.
    const std::string file = folder + "SKCX.xml";
    if (!SavePrivateFile(file, VoucherQueryDocument(query))) {
        error->SetError(1, "生成银行端缴款凭证查询报文失败。");
        return -1;
    }
    ComPtr<INetManager> net;
    if (auto vars = GetGlobalVars()) vars->GetNetManager(net);
    // Raised as an exception, as cloudcall's post does, and turned into a result by the catch in
    // PrintYHJKPZ or ExportYHJKPZ. post itself does not fit here, since this request sends and
    // receives files rather than a text.
    if (!net) throw ServiceError("创建网络通信接口失败！");
    ComPtr<INetInfo> info;
    net->NewNetInfo("6060", info);
    if (!info) throw ServiceError("创建网络请求失败！");
    ComPtr<INetFileItems> files;
    info->GetRequestFiles(files);
    ComPtr<INetFileItem> item;
    files->NewItem(item);
    std::string unique;
    if (auto bf = GetGlobalBaseFuncs()) bf->NewUniqueName(unique);
    // The name given to the servers is new for each request, while the path attached to it stays
    // the same.
    item->SetFileName("CompressedFile_" + unique + ".zip");
    item->SetFilePath(file);
    files->Add(item.get());
    const std::int32_t result = net->HttpPost(info.get());
    // Other nonzero results go on to the file check, where the files that came back decide. If
    // there are none, the user reads kNoVoucher and not the manager's error.
    if (IsTransportFailure(result)) {
        ComPtr<IErrorInfo> netError;
        net->GetErrorInfo(netError);
        if (netError) error->Assign(netError.get());
        return -1;
    }
    ComPtr<INetFileItems> answers;
    info->GetResponseFiles(answers);
    if (!answers || answers->GetCount() == 0) {
        error->SetError(2006006, kNoVoucher);
        return -1;
    }
    bool head = false;
    for (int i = 0; i < answers->GetCount(); ++i) {
        ComPtr<INetFileItem> answer;
        answers->GetItem(i, answer);
        if (!answer) continue;
        std::string name, path;
        answer->GetFileName(name);
        answer->GetFilePath(path);
        // Only the part after the last slash of either kind is compared, without regard to case,
        // so "out/sb_head.xml" is still the head file. Of several other files the last one is
        // taken as the voucher.
        const auto slash = name.find_last_of("/\\");
        if (sameText(slash == std::string::npos ? name : name.substr(slash + 1), "SB_HEAD.xml"))
            head = true;
        else
            responseFile = path;
    }
    // An answer needs the head file and a further one. Two files named SB_HEAD.xml reach the count
    // of 2 but leave responseFile empty, so they are refused too. The error goes out with its code
    // and no text.
    if (!head || answers->GetCount() < 2 || responseFile.empty()) {
        error->SetError(2006006, "");
        return -1;
    }
    return 0;
}

// The sheets of an XML-channel answer for a record.
static std::vector<VoucherSheet> xmlSheets(const std::vector<VoucherNode>& nodes, ITaxPayYHDJKPZItem* record) {
    ComPtr<ITaxPayK7YHXXItem> bank;
    record->GetYHXX(bank);
    std::vector<VoucherSheet> sheets;
    for (const auto& node : nodes) {
        // Agent, payer account and date are the same on each sheet; number, deadline, totals and
        // lines come from the node. The sheets keep the order of the nodes, and the print loop
        // relies on that when it uses one index for both.
        VoucherSheet sheet = sheetHead(record->GetDYSJ(), bank.get());
        sheet.dzsphm = node.dzsphm;
        sheet.jkqx = node.jkqx;
        sheet.capitalTotal = node.cnyjse;
        sheet.total = node.yjse;
        // One more than the record's count, because on this channel the issue is stored after the
        // output. The cloud print stores first and shows the count without adding to it.
        sheet.printCount = record->GetDYCS() + 1;
        sheet.lines = SumVoucherLines(node.lines);
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// Stores the answer's numbers as the record's next issue when they are new.
static std::int32_t saveXmlVoucher(const std::vector<VoucherNode>& nodes, ITaxPayYHDJKPZItem* record,
                                   IErrorInfo* error) {
    TraceScope trace("TTaxPayK7Manager.DoSaveYHDZSPHM");
    // An answer with several vouchers is stored as a single issue: their numbers become one joined
    // text and their amounts one total.
    const std::string numbers = JoinedVoucherNumbers(nodes);
    const Currency total = VoucherTotal(nodes);
    ComPtr<IQWT_DeclareInfo> d = declarationOf(record);
    // WYSBH and SJJE have to be in the record before recordIssue copies it; otherwise the issue
    // would be built from the former values.
    if (d) record->SetWYSBH(textOf(d.get(), &IQWT_DeclareInfo::GetWYSBH));
    record->SetSJJE(total);
    VoucherIssue issue = recordIssue(record, PayAgent()->GetKJYWRID());
    ComPtr<IDBMechanism> db = PayDatabase();
    EnsureVoucherTable(db.get());
    std::string reason;
    // -1 is a database failure. 0 means nothing new was stored, and the record's number and count
    // stay as they are. Otherwise issue holds the number and count to copy back into the record.
    const std::int32_t stored = StoreVoucherAnswer(db.get(), issue, numbers, total, reason);
    if (stored == -1) {
        LogError("[TTaxPayK7Manager.DoSaveYHDZSPHM]" + reason);
        error->SetError(1000002, kVoucherDbFailure);
        return -1;
    }
    if (stored == 0) return 0;
    record->SetYHDZSPHM(issue.yhdzsphm);
    record->SetDYCS(issue.dycs);
    if (d) {
        d->SetYHDZSPHM(numbers);
        // The issue is already stored here, so a declaration that cannot be saved does not make
        // the call fail; its error goes into an object that is dropped.
        ComPtr<IErrorInfo> ignored = makeCom<TErrorInfo>();
        SavePayDeclaration(d.get(), ignored.get());
    }
    return 0;
}

// The voucher's QR picture as a bitmap file of the temporary folder named after the declaration
// (a name the servers' text cannot turn into another path); the folder itself when the answer
// has none.
static std::string qrPicture(const VoucherNode& node, const std::string& folder, const std::string& wysbh) {
    const std::string code = node.qrCode.value_or("");
    if (code.empty()) {
        LogError("[TTaxPayK7Manager.InitYHJKPZPrintQRCode]没有返回二维码字符串");
        return folder;
    }
    // Base64 text comes in groups of four characters, so a text of 10 characters is not decoded at
    // all. Its bytes stay empty and the folder is returned, just as when the file cannot be
    // written.
    const std::string bytes = code.size() % 4 == 0 ? Base64DecodeStr(code) : std::string();
    const std::string file = folder + SafePathComponent(wysbh.empty() ? std::string("qrcode") : wysbh) + ".bmp";
    return !bytes.empty() && SavePrivateFile(file, bytes) ? file : folder;
}

// The shared loop of printing and exporting over the XML channel.
static std::int32_t xmlVoucherLoop(ITaxPayYHDJKPZItems* items, const std::string* fileName, IProgressView* progress,
                                   IErrorInfo* error) {
    // items must not be empty, since the step divides by its count; both callers refuse an empty
    // list first. A null fileName means printing. The first record that fails ends the loop, and
    // the records before it keep what was stored for them.
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    ProgressCloser close(view.get());
    view->Start("正在获取银行端缴税凭证", 100, "进度");
    view->SetPosition(0);
    // Whole-number division: three records move the bar by 33 each and end at 99, and more than
    // 100 records give a step of 0.
    const int step = 100 / items->GetCount();
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<ITaxPayYHDJKPZItem> record;
        items->GetItem(i, record);
        if (!record) continue;
        view->SetText(fileName ? "正在导出银行端缴税凭证" : "正在生成银行端缴税凭证打印预览");
        view->SetPosition(view->GetPosition() + step);
        view->ProcessMessages();
        std::string responseFile;
        if (downloadXmlVoucher(record.get(), responseFile, error) != 0) return -1;
        // Has to happen before xmlSheets and recordIssue read the time. A record that was issued
        // before keeps its earlier time, and that is the date its sheet shows.
        if (record->GetDYSJ() <= MinDateTime) record->SetDYSJ(now());
        std::vector<VoucherNode> nodes;
        // Tested apart from the parsing, so that a file that is not there gives another message
        // than one that cannot be parsed.
        if (!std::filesystem::exists(responseFile)) {
            error->SetError(1, kVoucherUnreadable);
            return -1;
        }
        if (!ReadVoucherAnswer(responseFile, nodes)) {
            error->SetError(fileName ? 1 : 2006010, "银行端缴款凭证解析出错");
            return -1;
        }
        const std::vector<VoucherSheet> sheets = xmlSheets(nodes, record.get());
        if (fileName) {
            std::string refusal;
            // Each record writes a workbook of its own: a second record never overwrites the first.
            if (ExportVoucherWorkbook(VoucherExportName(*fileName, static_cast<std::size_t>(i)), sheets, refusal) != 0) {
                // With an empty refusal the caller gets -1 and the error object stays as it was.
                if (!refusal.empty()) error->SetError(1, refusal);
                return -1;
            }
        } else {
            std::string tempFolder;
            if (auto subApp = GetGlobalSubAppInfo()) subApp->GetTempPath(tempFolder);
            const std::string wysbh = textOf(declarationOf(record.get()).get(), &IQWT_DeclareInfo::GetWYSBH);
            // Each voucher of the answer is printed on its own. The count is taken from the record
            // before the save, hence the added 1, and a failed print returns before anything of
            // this record is stored.
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                PrintInput in{sheets[n], nodes[n].dzsphm.value_or(""), nodes[n].jkqx.value_or(""),
                              "第 " + std::to_string(record->GetDYCS() + 1) + " 次打印", "rpt_DKDJYHDJKPZ.rav",
                              qrPicture(nodes[n], tempFolder, wysbh)};
                if (printVoucher(in, error) != 0) return -1;
            }
        }
        // Comes after the output, so a record whose print or export failed does not move on to its
        // next issue.
        if (saveXmlVoucher(nodes, record.get(), error) != 0) return -1;
    }
    return 0;
}

std::int32_t TTaxPayK7Manager::PrintYHJKPZ(ITaxPayYHDJKPZItems* items, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.PrintYHJKPZ");
    error_->Reset();
    if (!items || items->GetCount() == 0) return -1;
    try {
        // The null file name selects printing in the shared loop.
        return xmlVoucherLoop(items, nullptr, progress, error_.get());
    } catch (const std::exception& e) {
        return caught("PrintYHJKPZ", e);
    }
}

std::int32_t TTaxPayK7Manager::ExportYHJKPZ(ITaxPayYHDJKPZItems* items, const std::string& fileName,
                                            IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.ExportYHJKPZ");
    error_->Reset();
    if (!items || items->GetCount() == 0) return -1;
    try {
        // fileName is the base from which the loop derives one workbook name per record.
        return xmlVoucherLoop(items, &fileName, progress, error_.get());
    } catch (const std::exception& e) {
        return caught("ExportYHJKPZ", e);
    }
}

// ---- bank-side vouchers over the cloud channel -------------------------------------------------

namespace {

// The batch a record belongs to: the first whose SBXH is its declaration's.
ComPtr<ITaxPayK7PCItem> batchOfRecord(ITaxPayYHDJKPZItem* record, ITaxPayK7PCItems* batches) {
    // Without a match, or with a null batch list, the result is null, which makes cloudVoucherLoop
    // read the stored answer instead of asking the servers.
    const std::string sbxh = textOf(declarationOf(record).get(), &IQWT_DeclareInfo::GetSBXH);
    for (int i = 0; batches && i < batches->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        batches->GetItem(i, b);
        if (b && textOf(b.get(), &ITaxPayK7PCItem::GetSBXH) == sbxh) return b;
    }
    return {};
}

}  // namespace

// The voucher of a record's batch from the servers (NM006); 0 with the parsed answer.
static std::int32_t downloadCloudVoucher(ITaxPayK7PCItem* batch, cjson& response, IErrorInfo* error) {
    TraceScope trace("TTaxPayK7Manager.DoDownLoadYHJKPZ_Cloud");
    // Starts as an empty object and takes the body only after all checks, so a result of 0
    // promises a data object. cloudVoucherLoop and saveCloudVoucher build on that.
    response = cjson::object();
    std::string id, djxh;
    if (auto bf = GetGlobalBaseFuncs()) bf->NewUniqueName(id);
    PayAgent()->GetDJXH(djxh);
    cjson lines = cjson::array();
    ComPtr<ITaxPayK7ZSPMItems> items;
    batch->GetZSPMItems(items);
    for (int i = 0; items && i < items->GetCount(); ++i) {
        ComPtr<ITaxPayK7ZSPMItem> l;
        items->GetItem(i, l);
        if (!l) continue;
        // The amount sent as sjje is the line's YBTSE, not its SJSE. Both amounts go out as text
        // rounded half up to two decimals, 12.345 as "12.35".
        lines.push_back({{"sbxh", textOf(l.get(), &ITaxPayK7ZSPMItem::GetSBXH)},
                         {"ybtskxh", std::to_string(l->GetYZPZMXXH())},
                         {"sjje", l->GetYBTSE().round2(RoundMode::HalfUp).toString(2)},
                         {"znj", l->GetZNJ().round2(RoundMode::HalfUp).toString(2)},
                         {"skssswjgDm", textOf(l.get(), &ITaxPayK7ZSPMItem::GetSKSSSWJGDM)},
                         {"version", textOf(l.get(), &ITaxPayK7ZSPMItem::GetVERSION)}});
    }
    const cjson request{{"nsrlxDm", "1"}, {"yhhbDm", ""},     {"yhyywdDm", ""}, {"yhzh", ""},
                        {"nsrdah", djxh}, {"requestId", id}, {"jyqdDm", "13"}, {"kpSkDTOs", lines}};
    const CloudAnswer answer = PostCloud("NM006", request.dump());
    // A refusal by the servers is no transport failure: its body is still examined, and without a
    // data object the user reads kNoVoucher rather than the manager's message.
    if (IsTransportFailure(answer.result)) {
        answer.copyErrorTo(error);
        return -1;
    }
    const cjson body = ParseAnswer(answer.body);
    if (!body.is_object() || !body.contains("data") || !body["data"].is_object()) {
        error->SetError(2006006, kNoVoucher);
        return -1;
    }
    response = body;
    return 0;
}

// A record's stored answer for its current numbers.
static std::int32_t loadCloudVoucher(ITaxPayYHDJKPZItem* record, cjson& response, IErrorInfo* error) {
    TraceScope trace("TTaxPayK7Manager.DoLoadYHJKPZ_Cloud");
    try {
        ComPtr<IDBMechanism> db = PayDatabase();
        EnsureVoucherTable(db.get());
        // The row is looked up by the agent and the number the record holds now. A row without
        // jkpzxx counts as not found; saveXmlVoucher, for one, does not fill it.
        const auto issue = VoucherIssueByNumber(db.get(), PayAgent()->GetKJYWRID(),
                                                textOf(record, &ITaxPayYHDJKPZItem::GetYHDZSPHM));
        if (!issue || !issue->jkpzxx) {
            error->SetError(1, "没有查询到银行端缴款凭证信息。");
            LogError("[TTaxPayK7Manager.DoLoadYHJKPZ_Cloud] 没有查询到银行端缴款凭证信息。");
            return -1;
        }
        // A stored text that is no JSON gives null here and the result is still 0; the test of
        // data in cloudVoucherLoop then refuses it with kVoucherUnreadable.
        response = ParseAnswer(*issue->jkpzxx);
        return 0;
    } catch (const std::exception& e) {
        // Logged and turned into -1 without touching error, so the caller's error object stays as
        // it was.
        LogError(std::string("[TTaxPayK7Manager.DoLoadYHJKPZ_Cloud]") + e.what());
        return -1;
    }
}

// Stores the answer as the record's next issue when its number is new.
static std::int32_t saveCloudVoucher(const cjson& response, ITaxPayYHDJKPZItem* record, IErrorInfo* error) {
    TraceScope trace("TTaxPayK7Manager.DoSaveYHDJKPZXX_Cloud");
    // response must hold a data object, because the subscript on a const value needs the key to
    // exist. The loop calls this only for downloaded answers, where downloadCloudVoucher has
    // checked it.
    const cjson& data = response["data"];
    const std::string number = JsonText(data, "dzsphm");
    ComPtr<IQWT_DeclareInfo> d = declarationOf(record);
    if (d) record->SetWYSBH(textOf(d.get(), &IQWT_DeclareInfo::GetWYSBH));
    VoucherIssue issue = recordIssue(record, PayAgent()->GetKJYWRID());
    // The whole answer goes into the row, so loadCloudVoucher can later print or export the
    // voucher without asking the servers again.
    issue.jkpzxx = response.dump();
    ComPtr<IDBMechanism> db = PayDatabase();
    EnsureVoucherTable(db.get());
    std::string reason;
    // JsonMoney is evaluated before the call, so an sjzje that is no amount raises PayRefusal with
    // nothing stored. issue still carries the record's former amount; the new one is passed beside
    // it.
    const std::int32_t stored = StoreVoucherAnswer(db.get(), issue, number, JsonMoney(data, "sjzje"), reason);
    if (stored == -1) {
        LogError("[TTaxPayK7Manager.DoSaveYHDJKPZXX_Cloud]" + reason);
        error->SetError(1000002, kVoucherDbFailure);
        return -1;
    }
    // Set after the store, and also when the number was not new, so the record shows the answer's
    // amount in both cases.
    record->SetSJJE(JsonMoney(data, "sjzje"));
    if (stored == 0) return 0;
    record->SetYHDZSPHM(issue.yhdzsphm);
    record->SetDYCS(issue.dycs);
    if (d) {
        d->SetYHDZSPHM(number);
        // As in saveXmlVoucher, a failure here is dropped, because the issue itself is already
        // stored.
        ComPtr<IErrorInfo> ignored = makeCom<TErrorInfo>();
        SavePayDeclaration(d.get(), ignored.get());
    }
    return 0;
}

// The shared loop of printing and exporting over the cloud channel: each record's answer from the
// servers when its batch is in the list, else from the table; a new answer is stored before a
// print and after an export; then the record's own step.
template <class Step>
static std::int32_t cloudVoucherLoop(ITaxPayYHDJKPZItems* items, ITaxPayK7PCItems* batches, bool exporting,
                                     IProgressView* progress, IErrorInfo* error, Step&& step) {
    // items must not be empty, as the stride divides by its count. step gets the record's
    // position, the record, the answer's data object and the payer account, which may be null; a
    // nonzero result from it ends the loop.
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    ProgressCloser close(view.get());
    view->Start("正在获取银行端缴税凭证", 100, "进度");
    view->SetPosition(0);
    const int stride = 100 / items->GetCount();
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<ITaxPayYHDJKPZItem> record;
        items->GetItem(i, record);
        if (!record) continue;
        view->SetText(exporting ? "正在导出银行端缴税凭证" : "正在生成银行端缴税凭证打印预览");
        view->SetPosition(view->GetPosition() + stride);
        view->ProcessMessages();
        cjson response;
        ComPtr<ITaxPayK7PCItem> batch = batchOfRecord(record.get(), batches);
        // batch also decides about saving further down: an answer read from the table is not
        // stored a second time.
        const std::int32_t got = batch ? downloadCloudVoucher(batch.get(), response, error)
                                       : loadCloudVoucher(record.get(), response, error);
        if (got != 0) return -1;
        if (record->GetDYSJ() <= MinDateTime) record->SetDYSJ(now());
        // Printing stores first because the sheet shows the stored count. This may run before the
        // test of data below, since a batch means that the answer came from downloadCloudVoucher,
        // which has made the same test.
        if (batch && !exporting && saveCloudVoucher(response, record.get(), error) != 0) return -1;
        // Stops a stored answer that could not be read. step needs this, as the value() call on
        // anything but a JSON object would throw.
        if (!response.is_object() || !response.contains("data") || !response["data"].is_object()) {
            error->SetError(1, kVoucherUnreadable);
            return -1;
        }
        ComPtr<ITaxPayK7YHXXItem> bank;
        record->GetYHXX(bank);
        if (step(static_cast<std::size_t>(i), record.get(), response["data"], bank.get()) != 0) return -1;
        // An export is stored only after its workbook was written, so a failed export leaves the
        // record's number and count alone.
        if (batch && exporting && saveCloudVoucher(response, record.get(), error) != 0) return -1;
    }
    return 0;
}

std::int32_t TTaxPayK7Manager::ExportYHJKPZ_Cloud(ITaxPayYHDJKPZItems* items, ITaxPayK7PCItems* batches,
                                                  const std::string& fileName, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.ExportYHJKPZ_Cloud");
    error_->Reset();
    if (!items || items->GetCount() == 0) return -1;
    try {
        return cloudVoucherLoop(items, batches, true, progress, error_.get(),
                                [&](std::size_t i, ITaxPayYHDJKPZItem* record, const cjson& data, ITaxPayK7YHXXItem* bank) {
                                    VoucherSheet sheet = sheetHead(record->GetDYSJ(), bank);
                                    sheet.dzsphm = JsonText(data, "dzsphm");
                                    sheet.jkqx = JsonText(data, "spXjqx");
                                    // If spMxInfoDTOs is absent, value() gives the null default,
                                    // and the sheet gets no lines and a total of zero.
                                    cloudLines(data.value("spMxInfoDTOs", cjson()), "zsxmMc", "zspmMc", sheet);
                                    std::string refusal;
                                    // Each record writes a workbook of its own: a second record never
                                    // overwrites the first.
                                    if (ExportVoucherWorkbook(VoucherExportName(fileName, i), {sheet}, refusal) == 0)
                                        return 0;
                                    // A refusal text is reported under code 1; without one, just
                                    // -1 goes back to the loop.
                                    return refusal.empty() ? -1 : failed({1, refusal});
                                });
    } catch (const std::exception& e) {
        return caught("ExportYHJKPZ_Cloud", e);
    }
}

std::int32_t TTaxPayK7Manager::PrintYHJKPZ_Cloud(ITaxPayYHDJKPZItems* items, ITaxPayK7PCItems* batches,
                                                 IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.PrintYHJKPZ_Cloud");
    error_->Reset();
    if (!items || items->GetCount() == 0) return -1;
    try {
        return cloudVoucherLoop(items, batches, false, progress, error_.get(),
                                [&](std::size_t, ITaxPayYHDJKPZItem* record, const cjson& data, ITaxPayK7YHXXItem* bank) {
                                    // The save ran before the print: the count is the stored one.
                                    PrintInput in{sheetHead(record->GetDYSJ(), bank), JsonText(data, "dzsphm"),
                                                  JsonText(data, "spXjqx"),
                                                  "第 " + std::to_string(record->GetDYCS()) + " 次打印",
                                                  "rpt_DKDJYHDJKPZ_Cloud.rav", ""};
                                    // The sheet's lines and totals have to be filled in before
                                    // printVoucher, which reads them from in.
                                    cloudLines(data.value("spMxInfoDTOs", cjson()), "zsxmMc", "zspmMc", in.sheet);
                                    return printVoucher(in, error_.get());
                                });
    } catch (const std::exception& e) {
        return caught("PrintYHJKPZ_Cloud", e);
    }
}

std::int32_t TTaxPayK7Manager::CancelYHJKPZ_Cloud(ITaxPayJSPZItem* certificate, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.CancelYHJKPZ_Cloud");
    error_->Reset();
    if (!certificate) return -1;
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    ProgressCloser close(view.get());
    try {
        view->Start("正在进行作废", 100, "进度");
        view->SetPosition(50);
        view->ProcessMessages();
        std::string djxh, number, kinds;
        PayAgent()->GetDJXH(djxh);
        certificate->GetDZSPHM(number);
        certificate->GetBBMC(kinds);
        const CloudAnswer answer =
            PostCloud("NM007", cjson{{"nsrlxDm", "1"}, {"nsrdah", djxh}, {"dzsphm", number}}.dump());
        const cjson body = ParseAnswer(answer.body);
        // A nonzero result ends the call only when the body is no JSON object. Otherwise the
        // servers' own answer is used: {"type":"ERROR","errorMessage":"X"} reaches the test of
        // type below and reports X.
        if (answer.result != 0 && !body.is_object()) {
            answer.copyErrorTo(error_.get());
            LogError("TTaxPayK7Manager.DoCancelYHJKPZ_Cloud  " + answer.errorMessage);
            return -1;
        }
        if (!body.is_object()) {
            error_->SetError(1, "没有返回作废结果");
            LogError("TTaxPayK7Manager.DoCancelYHJKPZ_Cloud  没有返回作废结果（LResponse = nil）");
            return -1;
        }
        // Only the exact text "SUCCESS" passes; an absent type reads as empty and counts as a
        // refusal.
        if (JsonText(body, "type") != "SUCCESS")
            return failed({1, "\n\r" + kinds + "作废失败：" + JsonText(body, "errorMessage")});
        ComPtr<ITaxPayYHDJKPZItems> vouchers;
        // The servers have voided the voucher by now; what follows removes the local copy. The
        // certificate gives just a number, so the list is loaded anew and searched by the
        // declaration's number. The comparison is exact: a declaration holding "A,B" is not
        // matched by "A" and keeps its rows.
        if (LoadTaxPayYHDJKPZObject(nullptr, vouchers, nullptr) == 0)
            for (int i = 0; i < vouchers->GetCount(); ++i) {
                ComPtr<ITaxPayYHDJKPZItem> record;
                vouchers->GetItem(i, record);
                if (record && textOf(declarationOf(record.get()).get(), &IQWT_DeclareInfo::GetYHDZSPHM) == number) {
                    ComPtr<IErrorInfo> ignored = makeCom<TErrorInfo>();
                    deleteVoucher(record.get(), ignored.get());
                    break;
                }
            }
        // Loading the list may have left an error although the voiding worked; the reset makes
        // error_ agree with the 0 returned.
        error_->Reset();
        return 0;
    } catch (const std::exception& e) {
        return caught("CancelYHJKPZ_Cloud", e);
    }
}

std::int32_t TTaxPayK7Manager::GetTaxPaymentResult(ITaxPayYHDJKPZItem* voucher, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.GetTaxPaymentResult");
    error_->Reset();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    try {
        view->Start("正在获取税款明细状态", 100, "进度");
        // Declared after Start and inside the try block, so an exception moves the view to its
        // maximum and finishes it before the catch handler runs.
        ProgressCloser end(view.get(), true);
        view->SetPosition(20);
        ComPtr<IQWT_DeclareInfo> d = declarationOf(voucher);
        // Covers a null voucher as well, for which declarationOf gives null; no error text is set.
        if (!d) return -1;
        std::string djxh;
        PayAgent()->GetDJXH(djxh);
        const cjson request{{"nsrlxDm", "1"},
                            {"btzdwdjxh", ""},
                            {"nsrdah", djxh},
                            {"sbxh", textOf(d.get(), &IQWT_DeclareInfo::GetSBXH)}};
        const CloudAnswer answer = PostCloud("NM002", request.dump());
        if (answer.result != 0) {
            answer.copyErrorTo(error_.get());
            LogError("[TTaxPayK7Manager.DoGetTaxPaymentResult]  " + answer.errorMessage);
            return -1;
        }
        const cjson body = ParseAnswer(answer.body);
        // The null default folds several cases into one test: a body that is no object, one
        // without data, and data of another kind. An empty object is refused too, since its absent
        // ybtye would otherwise be read as a balance of 0.
        const cjson data = body.is_object() && body.contains("data") ? body["data"] : cjson(nullptr);
        if (!data.is_object() || data.empty()) {
            LogError("[TTaxPayK7Manager.DoGetTaxPaymentResult]没有返回明细状态。");
            return failed({1, "没有返回明细状态。"});
        }
        std::vector<std::string> codes;
        // A balance without a ticket list is read as an empty list.
        if (data.contains("spList") && data["spList"].is_array())
            for (const auto& entry : data["spList"]) codes.push_back(JsonText(entry, "jsztDm"));
        // The balance is rounded to two decimals first, so a remainder of 0.004 reaches
        // CloudPaymentFlag as 0.00.
        d->SetKKFKBZ(CloudPaymentFlag(JsonMoney(data, "ybtye").round2(RoundMode::HalfUp), codes));
        // The former KKFKXX text belongs to the former flag, so it is emptied along with setting
        // the new one, before both are saved.
        d->SetKKFKXX("");
        return SaveDeclareInfo(d.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("GetTaxPaymentResult", e);
    }
}

std::int32_t TTaxPayK7Manager::ReExportYHDJKPZ(ITaxPayJSPZItem* certificate, ITaxPayK7YHXXItem* account,
                                               const std::string& fileName, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.ReExportYHDJKPZ");
    error_->Reset();
    if (!certificate) return -1;
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    ProgressCloser close(view.get());
    try {
        view->Start("正在获取银行端缴税凭证", 100, "进度");
        view->SetPosition(20);
        view->ProcessMessages();
        std::string djxh, number;
        PayAgent()->GetDJXH(djxh);
        certificate->GetDZSPHM(number);
        const CloudAnswer answer =
            PostCloud("NA013", cjson{{"dzsphm", number}, {"nsrdah", djxh}, {"nsrlxDm", "1"}}.dump());
        // As in GetTaxPaymentResult, any nonzero result ends the call before the body is read.
        if (answer.result != 0) {
            answer.copyErrorTo(error_.get());
            return -1;
        }
        const cjson body = ParseAnswer(answer.body);
        // The first test has to stand before the subscript: it already refuses a body that is no
        // object and one without data, for which body["data"] on a const value would be undefined.
        if (IsEmptyOrNull(JsonText(body, "data")) || !body["data"].is_object())
            return failed({1, "没有返回欠税信息。"});
        view->SetText("正在导出银行端缴税凭证");
        view->SetPosition(70);
        view->ProcessMessages();
        const cjson& data = body["data"];
        // There is no voucher record here, so the sheet takes today's date and the account passed
        // in, which may be null. Nothing is read from or written to the voucher table.
        VoucherSheet sheet = sheetHead(today(), account);
        sheet.dzsphm = JsonText(data, "dzsphm");
        sheet.jkqx = JsonText(data, "spXjqx");
        // This answer spells its members differently from that of NM006: spMxDTOS, zsxmmc and
        // zspmmc instead of spMxInfoDTOs, zsxmMc and zspmMc. JSON member names are case-sensitive,
        // so the two sets cannot be interchanged.
        cloudLines(data.value("spMxDTOS", cjson()), "zsxmmc", "zspmmc", sheet);
        std::string refusal;
        // A single workbook is written, so the name is used as given and not passed through
        // VoucherExportName as in the loops.
        if (ExportVoucherWorkbook(fileName, {sheet}, refusal) != 0) return refusal.empty() ? -1 : failed({1, refusal});
        view->SetText("导出银行端缴税凭证成功");
        view->SetPosition(100);
        return 0;
    } catch (const std::exception& e) {
        // Unlike the methods that end in caught, an exception here is just logged and gives -1,
        // with nothing added to error_.
        LogError(std::string("[TTaxPayK7Manager.ReExportYHDJKPZ]") + e.what());
        return -1;
    }
}

}  // namespace qwt::pay
