// The schedule documents that follow the return in the declaration archive: exemptions,
// commercial health insurance, tax-deferred pension insurance and donations. Each reads the
// month's schedule from its manager, writes its rows in blocks of 1,000 and is listed for the
// archive only when it holds a row.
//
// Every element text is escaped. The held names' numbering restarts with each row, as in the
// return's lists, so that a remark that happens to read like a placeholder stays as written
// instead of taking another payee's name.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/declare/month.h"
#include "kernel/bo/declare/schedulelines.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/intf/schedule.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/declare/reportgen_rows.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

namespace reportgen_schedules {

// The comprehensive-income module of the host's schedule manager.
constexpr std::int32_t kComprehensiveModule = 1;

// The elements a schedule row shares with the others after its number: the payee's name,
// document and registration numbers.
const std::string kPayeeTags[16] = {
    "<xm>",       "</xm>",       "<sfzjlxdm>", "</sfzjlxdm>", "<sfzjlxmc>",  "</sfzjlxmc>",  "<sfzjhm>", "</sfzjhm>",
    "<gjhdqszdm>", "</gjhdqszdm>", "<gjhdqmc>", "</gjhdqmc>",  "<djxh>", "</djxh>", "<zrrdah>", "</zrrdah>",
};

void element(std::string& row, const char* tag, std::string_view text) {
    row.append("<").append(tag).append(">").append(text).append("</").append(tag).append(">");
}

// The library's category manager: every instance hands out the same managers.
ComPtr<IQWT_YKYJ_CategoryManager> Category() { return makeCom<TQWT_YKYJ_CategoryManager>(); }

// The income month the declaration manager holds.
std::string DeclaredMonth() {
    ComPtr<IYKYJDeclareManager> declare;
    Category()->GetDeclareManager(declare);
    if (!declare) throw ServiceError("创建申报管理接口失败！");
    std::string sdyf;
    declare->GetSDYF(sdyf);
    return sdyf;
}

}  // namespace reportgen_schedules

using namespace reportgen_schedules;

// One schedule document: the prolog and list start tag when opened, rows in blocks of 1,000,
// the closing tags when finished. The file is closed on every way out.
class TReportFileGenerator::ScheduleDocument {
public:
    ScheduleDocument(TReportFileGenerator& generator, const ScheduleKind& kind)
        : generator_(generator), kind_(kind) {}

    void open(const std::string& folder) {
        path_ = folder + kind_.file;
        file_.open(path_);
        file_.write(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<taxML xsi:type=\"") + kind_.type +
                    "\" bbh=\"String\" xmlbh=\"String\" xmlmc=\"String\" xsi:schemaLocation=\"" + kTaxmlNamespace +
                    " " + kind_.schema + "\" xmlns=\"" + kTaxmlNamespace +
                    "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><" + kind_.list + ">");
    }
    // A new row: its start tag and number; the caller appends the rest and passes it to add.
    std::string begin() {
        generator_.FHeldNames.reset();
        generator_.startRow(kind_.caption, rows_ + 1);
        std::string row;
        row.reserve(1024);
        row.append("<").append(kind_.row).append(">");
        element(row, kind_.number, std::to_string(rows_ + 1));
        return row;
    }
    void add(std::string& row) {
        row.append("</").append(kind_.row).append(">");
        block_.push_back(generator_.EncodeLine(row));
        if (++rows_ % kReportPageRows != 0) return;
        file_.write(TReportFileGenerator::JoinLines(block_));
        block_.clear();
    }
    // The rest of the rows and the closing tags; the path of the finished document.
    std::string finish() {
        generator_.startRow(nullptr, 0);
        block_.push_back(std::string("</") + kind_.list + "></taxML>");
        file_.write(TReportFileGenerator::JoinLines(block_));
        block_.clear();
        file_.close();
        return path_;
    }
    std::int32_t rows() const { return rows_; }

private:
    TReportFileGenerator& generator_;
    const ScheduleKind& kind_;
    ReportFile file_;
    std::string path_;
    std::vector<std::string> block_;
    std::int32_t rows_ = 0;
};

const TReportFileGenerator::ScheduleKind TReportFileGenerator::kJMSXKind = {
    "TaxMLBd_A061001054.xml", "jmssxbgbYwbw", "TaxMLBd_A061001054_v1.1.xsd", "jmsxxlb", "jmssxMx", "xh", "减免事项附表"};
const TReportFileGenerator::ScheduleKind TReportFileGenerator::kSYJKBXKind = {
    "TaxMLBd_BDA0610855.xml", "syjkbxYwbw", "TaxMLBd_BDA0610855_v1.1.xsd", "syjkbxmxlb", "syjkbxmx", "mxxh", "商业健康保险附表"};
const TReportFileGenerator::ScheduleKind TReportFileGenerator::kSYYLBXKind = {
    "TaxMLBd_A061001051.xml", "syylbxYwbw", "TaxMLBd_A061001051_v1.1.xsd", "syylbxmxlb", "syylbxmx", "mxxh", "税延养老保险附表"};
// The servers' schema location of the donation schedule carries no ".xsd".
const TReportFileGenerator::ScheduleKind TReportFileGenerator::kJZKCFBKind = {
    "TaxMLBd_A061001059.xml", "gyjzkcYwbw", "TaxMLBd_A061001059_v1.1", "gyjzkcmxlb", "gyjzkcmx", "mxxh", "捐赠扣除附表"};

// Copies a schedule manager's error into the generator's; false, so that the declaration stops.
template <class Manager>
bool TReportFileGenerator::loadRefused(Manager* manager, const char* text) {
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    if (error && error->GetErrorCode() != 0) FErrorInfo->Assign(error.get());
    else
        setError(1, text);
    return false;
}

// The payee a schedule row is written for: the record's, else its summary's, else the staff
// register's entry of the id; a row no payee can be found for stops the document.
ComPtr<INsrItem> TReportFileGenerator::schedulePayee(ComPtr<INsrItem> record, INsrItem* summary,
                                                     const std::string& nsrid) {
    if (record) return record;
    if (summary) return ComPtr<INsrItem>(summary);
    ComPtr<INsrItem> found;
    if (ComPtr<ITaxNsrManager> payees = GetTaxNsrManager()) payees->GetNsrItemByNsrid(nsrid, found);
    if (!found) throw std::runtime_error("组织申报文件失败，附表数据中查询不到对应的人员信息。");
    return found;
}

// Finishes the document and lists it for the archive when it holds a row.
void TReportFileGenerator::listIfRows(ScheduleDocument& doc) {
    const std::string path = doc.finish();
    if (doc.rows() > 0) FFiles.push_back(path);
}

bool TReportFileGenerator::DoGenerateJMSX() {
    TraceScope trace("TReportFileGenerator.DoGenerateJMSX");
    try {
        ComPtr<IQWT_YKYJ_JMXXManager> manager;
        Category()->GetJMXXManager(manager);
        if (!manager) throw ServiceError("创建减免事项附表管理接口失败！");
        if (manager->Init(DeclaredMonth()) != 0) return loadRefused(manager.get(), "减免事项附表加载失败。");
        ReportDictionaries dicts;
        ComPtr<IJMXXYHCodeDict> relief = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
        ScheduleDocument doc(*this, kJMSXKind);
        doc.open(tempPath());
        auto writeKind = [&](IQWT_JMSummarys* list, const char* kind) {
            ForEachReliefLine(list, [&](IQWT_JMItem* item, INsrItem* summaryPayee) {
                ComPtr<INsrItem> own;
                item->GetNsrItem(own);
                std::string nsrid;
                item->GetNSRID(nsrid);
                ComPtr<INsrItem> payee = schedulePayee(own, summaryPayee, nsrid);
                std::string row = doc.begin();
                appendPayee(row, dicts, payee.get(), kPayeeTags);
                AppendReliefElements(row, dicts, relief.get(), item, kind);
                doc.add(row);
                return true;
            });
        };
        ComPtr<IQWT_JMSummarys> reductions;
        manager->GetJMSummarys(reductions);
        writeKind(reductions.get(), "1");
        // Tax-exempt income is declared from the income year 2020 on.
        ComPtr<ISysConfig> config = GetGlobalSysConfig();
        if (config && config->GetMSEnabled()) {
            ComPtr<IQWT_JMSummarys> exempt;
            manager->GetMSSDSummarys(exempt);
            writeKind(exempt.get(), "2");
        }
        listIfRows(doc);
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateJMSX", e);
    }
}

// Calls line(record, summary payee) for every record of every payee summary of an insurance
// schedule, in list order.
template <class Summary, class Items, class Item, class List, class Line>
void ForEachInsuranceRecord(List* list, Line line) {
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<Summary> summary;
        list->GetItem(i, summary);
        if (!summary) continue;
        ComPtr<Items> items;
        ComPtr<INsrItem> payee;
        summary->GetItems(items);
        summary->GetNsrItem(payee);
        for (int k = 0; items && k < items->GetCount(); ++k) {
            ComPtr<Item> item;
            items->GetItem(k, item);
            if (item) line(item.get(), payee.get());
        }
    }
}

// A new insurance row up to its payee's elements: the name of the summary's payee, the rest of
// the record's.
template <class Item>
std::string TReportFileGenerator::insuranceRow(ScheduleDocument& doc, ReportDictionaries& dicts, Item* item,
                                               INsrItem* summaryPayee) {
    ComPtr<INsrItem> own;
    item->GetNsrItem(own);
    ComPtr<INsrItem> payee = schedulePayee(own, summaryPayee, "");
    std::string row = doc.begin();
    appendPayee(row, dicts, payee.get(), kPayeeTags, summaryPayee);
    return row;
}

bool TReportFileGenerator::DoGenerateSYJKBX() {
    TraceScope trace("TReportFileGenerator.DoGenerateSYJKBX");
    try {
        ComPtr<IQWT_YKYJ_SYJKBXManager> manager;
        Category()->GetSYJKBXManager(manager);
        if (!manager) throw ServiceError("创建商业健康保险附表管理接口失败！");
        if (manager->Init(DeclaredMonth(), false) != 0)
            return loadRefused(manager.get(), "商业健康保险附表加载失败。");
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> list;
        manager->GetSYJKBXSummarys(list);
        if (!list || list->GetCount() == 0) return true;
        ReportDictionaries dicts;
        ScheduleDocument doc(*this, kSYJKBXKind);
        doc.open(tempPath());
        ForEachInsuranceRecord<IQWT_YKYJ_SYJKBXSummaryItem, IQWT_YKYJ_SYJKBXItems, IQWT_YKYJ_SYJKBXItem>(
            list.get(), [&](IQWT_YKYJ_SYJKBXItem* item, INsrItem* summaryPayee) {
                std::string sysbm;
                item->GetSYSBM(sysbm);
                const TDateTime effective = item->GetBDSXRQ();
                std::string row = insuranceRow(doc, dicts, item, summaryPayee);
                element(row, "sysbh", ElementText(sysbm));
                element(row, "ndbf", item->GetNDBF().toPlainString());
                element(row, "ydbf", item->GetYDBF().toPlainString());
                // A policy without an effective date gives an empty element, not the zero day.
                element(row, "bdsxrq", effective.value == 0 ? std::string() : dateToStr(effective));
                element(row, "bqkcje", item->GetBQKCJE().toPlainString());
                doc.add(row);
            });
        listIfRows(doc);
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateSYJKBX", e);
    }
}

bool TReportFileGenerator::DoGenerateSYYLBX() {
    TraceScope trace("TReportFileGenerator.DoGenerateSYYLBX");
    try {
        ComPtr<IQWT_YKYJ_SYYLBXManager> manager;
        Category()->GetSYYLBXManager(manager);
        if (!manager) throw ServiceError("创建税延养老保险附表管理接口失败！");
        if (manager->Init(DeclaredMonth(), true) != 0) return loadRefused(manager.get(), "税延养老保险附表加载失败。");
        ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> list;
        manager->GetSYYLBXSummarys(list);
        ReportDictionaries dicts;
        ScheduleDocument doc(*this, kSYYLBXKind);
        doc.open(tempPath());
        ForEachInsuranceRecord<IQWT_YKYJ_SYYLBXSummaryItem, IQWT_YKYJ_SYYLBXItems, IQWT_YKYJ_SYYLBXItem>(
            list.get(), [&](IQWT_YKYJ_SYYLBXItem* item, INsrItem* summaryPayee) {
                std::string account, first, last, check;
                item->GetSYYLZHBH(account);
                item->GetSBKCYF_Q(first);
                item->GetSBKCYF_Z(last);
                item->GetBSJYM(check);
                std::string row = insuranceRow(doc, dicts, item, summaryPayee);
                element(row, "syylzhbh", ElementText(account));
                element(row, "sbkcyfq", ElementText(first));
                element(row, "sbkcyfz", ElementText(last));
                element(row, "bsjym", ElementText(check));
                element(row, "ndbf", item->GetNDBF().toPlainString());
                element(row, "ydbf", item->GetYDBF().toPlainString());
                element(row, "bqkcje", item->GetBQKCJE().toPlainString());
                doc.add(row);
            });
        listIfRows(doc);
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateSYYLBX", e);
    }
}

bool TReportFileGenerator::DoGenerateJZKCFB() {
    TraceScope trace("TReportFileGenerator.DoGenerateJZKCFB");
    try {
        ComPtr<IQWT_ScheduleManager> manager;
        GetScheduleManager(manager);
        if (!manager) throw ServiceError("创建附表管理接口失败！");
        ComPtr<IQWT_JZKCSummarys> list;
        if (!LoadDonations(manager.get(), DeclaredMonth(), kComprehensiveModule, FErrorInfo.get(), list)) return false;
        ReportDictionaries dicts;
        // The ratio code of the 30 % deduction: the dictionary's first.
        std::string ratio30;
        GetCodeDict(&ICodeDictService::GetKCBLCodeDict)->GetKCBLCode_30(ratio30);
        ScheduleDocument doc(*this, kJZKCFBKind);
        doc.open(tempPath());
        ForEachDonation(list.get(), [&](INsrItem* payee, IQWT_JZKCSummary* entry, IQWT_JZKCItem* item) {
            std::string first, last;
            DonationDays(entry, first, last);
            std::string row = doc.begin();
            appendPayee(row, dicts, payee, kPayeeTags);
            AppendDonationElements(row, dicts, item, first, last, ratio30);
            doc.add(row);
            return true;
        });
        listIfRows(doc);
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateJZKCFB", e);
    }
}

}  // namespace qwt::wagetax
