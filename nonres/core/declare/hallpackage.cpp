#include "nonres/core/declare/hallpackage.h"

#include <exception>
#include <filesystem>
#include <string>

#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/info/storedvalues.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"

namespace qwt::nonres {

namespace {

constexpr const char* kHallTag = "TQWT_FJM_ExportHallExcel";
constexpr const char* kHallTemplate = "Help/zy/fjmdkdjsbb_template.xlsx";
constexpr int kHallSteps = 11;
constexpr const char* kHallLabourRows =
    "SELECT NSRID, SDXM, (SRE + ifnull(LJXQSR, 0.0) + 0.0) AS SRE, MSSD, 0.0 AS CCYZ, YXKCSF, (QT + ZYCB + 0.0) AS QT, "
    "SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, (JMSE + ifnull(XDJM, 0.0) + 0.0) AS JMSE, YKJSE, YBTSE, BZ, "
    "ifnull(FY, 0.00) AS FY, XDSL, 0.0 AS JJBL FROM QWT_FJM_LDSDB WHERE KJYWRID = ? AND SDYF = ? ORDER BY SDXM, ROWID";
constexpr const char* kHallOtherRows =
    "SELECT NSRID, SDXM, SRE, MSSD, CCYZ, YXKCSF, QT, SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, 0.0 AS SSKCS, YNSE, "
    "(JMSE + ifnull(XDJM, 0.0) + 0.0) AS JMSE, YKJSE, YBTSE, BZ, 0.0 AS FY, XDSL, JJBL FROM QWT_FJM_FLDSDB "
    "WHERE KJYWRID = ? AND SDYF = ? ORDER BY SDXM, ROWID";
// The row's columns summed into the totals, in the order of the totals.
constexpr const char* kHallSummed[14] = {"SRE",      "FY",     "MSSD", "CCYZ", "YXKCSF", "QT",    "SQKCXMHJ",
                                         "JCFY",     "ZYKCDJZE", "YNSSDE", "YNSE", "JMSE",   "YKJSE", "YBTSE"};
// The totals' columns in row 8.
constexpr int kHallTotalColumns[14] = {6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19, 21, 22, 23};
constexpr int kHallTotalsRow = 8;

Currency hallAmount(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(column, value) || !value || value->IsNull()) return Currency();
    return StoredAmount(value.get());
}

bool hallNull(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    return !row->GetValueByName(column, value) || !value || value->IsNull();
}

std::string hallText(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    std::string text;
    if (row->GetValueByName(column, value) && value && !value->IsNull()) value->AsText(text);
    return text;
}

std::string hallPayeeText(INsrItem* payee, void (INsrItem::*getter)(std::string&)) {
    std::string text;
    if (payee) (payee->*getter)(text);
    return text;
}

// Full-width brackets of the dictionary's names as the hall's sheets spell them.
std::string hallNormalised(std::string name) {
    name = replaceAll(name, "（", "(");
    return replaceAll(name, "）", ")");
}

}  // namespace

struct TQWT_FJM_ExportHallExcel::Dicts {
    TaxmlDictionaries taxml;
    ComPtr<IGJDQCodeDict> countries = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
    std::string labourCode, authorCode, royaltyCode, dividends[3], reserved[3];

    std::string item(const std::string& code) {
        std::string name;
        if (taxml.items()->IndexOfCode(code) >= 0) taxml.items()->GetNameByCode(code, name);
        return hallNormalised(name);
    }
    std::string document(const std::string& code) {
        std::string name;
        if (taxml.documents()->IndexOfCode(code) >= 0) taxml.documents()->GetNameByCode(code, name);
        return code + "|" + name;
    }
    std::string country(const std::string& code) {
        std::string name;
        if (countries && countries->IndexOfCode(code) >= 0) countries->GetNameByCode(code, name);
        return code + "|" + name;
    }
};

TQWT_FJM_ExportHallExcel::TQWT_FJM_ExportHallExcel() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

TQWT_FJM_ExportHallExcel::~TQWT_FJM_ExportHallExcel() = default;

std::string TQWT_FJM_ExportHallExcel::PackageName(const std::string& agentName, const std::string& month) {
    // The agent's name and the month are texts we do not control: one path component each.
    return Format("%s_非居民个人所得税代扣代缴申报表_%s.zip", SafePathComponent(agentName, 120),
                  SafePathComponent(month));
}

std::string TQWT_FJM_ExportHallExcel::WorkFolder() {
    return HallWorkFolder();
}

std::int32_t TQWT_FJM_ExportHallExcel::fail(const std::string& text) {
    error_->SetError(1, text);
    return -1;
}

std::int32_t TQWT_FJM_ExportHallExcel::caught(const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

std::int32_t TQWT_FJM_ExportHallExcel::ExportExcel(IQWT_DeclareInfo* info, const std::string& target,
                                                   const std::string& note, IProgressView* progress) {
    TraceScope trace("TQWT_FJM_AbstractExportExcel.ExportExcel:[" + note + "]");
    try {
        const std::string folder = WorkFolder();
        if (!ResetHallWorkFolder(folder)) return fail("创建临时目录失败：" + folder);
        if (!info) {
            LogError("TQWT_FJM_AbstractExportExcel.ExportExcel ADeclareInfo = nil，提示：参数异常。");
            return fail("参数异常。");
        }
        info_ = ComPtr<IQWT_DeclareInfo>(info);
        info_->GetSDYF(sdyf_);
        progress_ = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoExportExcel(target);
    } catch (const std::exception& e) {
        return caught("TQWT_FJM_AbstractExportExcel.ExportExcel", e.what());
    }
}

std::int32_t TQWT_FJM_ExportHallExcel::DoExportExcel(const std::string& target) {
    const std::string tag = std::string(kHallTag) + ".DoExportExcel";
    TraceScope trace(tag);
    struct Finish {
        IProgressView* view;
        ~Finish() { view->Finish(); }
    } finish{progress_.get()};
    try {
        progress_->Start("", kHallSteps, "进度");
        progress_->SetPosition(0);
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) throw ServiceError("创建全局访问接口失败！");
        std::string templatePath;
        subApp->GetPath(templatePath);
        if (!templatePath.empty() && templatePath.back() != '/') templatePath += '/';
        templatePath += kHallTemplate;
        const std::string folder = WorkFolder();
        dicts_ = std::make_unique<Dicts>();
        ISDXMCodeDict* items = dicts_->taxml.items();
        items->Get0400DM(dicts_->labourCode);
        items->Get0500DM(dicts_->authorCode);
        items->Get0600DM(dicts_->royaltyCode);
        items->Get0701DM(dicts_->dividends[0]);
        items->Get0702DM(dicts_->dividends[1]);
        items->Get0709DM(dicts_->dividends[2]);
        dicts_->taxml.documents()->GetSSGSGDZKey(dicts_->reserved[0]);
        dicts_->taxml.documents()->GetNCXYSKey(dicts_->reserved[1]);
        dicts_->taxml.documents()->GetHZSBKey(dicts_->reserved[2]);

        HallCopies::Layout layout{templatePath,
                                  [folder](int n) {
                                      return folder + (n == 0 ? std::string("fjmdkdjsbb_template.xlsx")
                                                              : Format("fjmdkdjsbb_template%d.xlsx", n));
                                  },
                                  kFJMHallReturnSheet, "[TQWT_FJM_ExportHallExcel.switchToFileEx]"};
        copies_ = std::make_unique<HallCopies>(
            layout, excel, error_.get(),
            [this](IExcelCells* cells) {
                DoExportSummaryData(cells);
                totals_.fill(Currency());
            },
            [this](IExcelCells* cells) { DoExportMisc(cells); });

        if (!copies_->Open(0, kFJMHallReturnSheet)) return -1;
        ComPtr<IExcelCells> cells = copies_->SheetCells(kFJMHallReturnSheet);
        if (!cells) return fail("Excel模板文件读取出错。");
        progress_->SetText(Format("正在导出[%d/%d]，请稍等", progress_->GetPosition() + 1, kHallSteps));
        progress_->ProcessMessages();
        int row = kFJMHallFirstRow;
        if (!exportRows(true, cells, row) || !exportRows(false, cells, row)) return -1;
        cells = copies_->SheetCells(kFJMHallReturnSheet);
        if (cells) DoExportSummaryData(cells.get());
        if (!copies_->SaveOpen()) return -1;
        copies_->Close();

        std::string agentName;
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        const std::string archive = folder + PackageName(agentName, sdyf_);
        if (!copies_->Zip(archive)) return -1;
        if (!SavePrivateFile(target, LoadFileToString(archive))) return fail("复制文件失败：" + target);
        progress_->SetPosition(progress_->GetMax());
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

bool TQWT_FJM_ExportHallExcel::exportRows(bool labour, ComPtr<IExcelCells>& cells, int& row) {
    const std::string operation = labour ? "DoExportFJMLDSD" : "DoExportFJMFLSD";
    const std::string tag = std::string(kHallTag) + "." + operation;
    TraceScope trace(tag);
    const char* sql = labour ? kHallLabourRows : kHallOtherRows;
    ComPtr<IDBMechanism> db = FJMDeclareDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw ServiceError("创建数据库查询对象失败！");
    std::string reason;
    if (!OpenQuery(query.get(), sql, BoundValues{FJMCurrentAgent(), sdyf_}, reason)) {
        LogError(Format("%s 执行SQL【%s】异常，原因：%s。", tag, sql, reason));
        fail(DbFailureMessage("执行数据库操作失败，请联系主管税务机关。", reason));
        return false;
    }
    struct Closer {
        IDBQuery* q;
        ~Closer() { q->Close(); }
    } closer{query.get()};
    ComPtr<INsrItems> payees = ReportPayees();
    Dicts& d = *dicts_;
    ComPtr<IDBRecord> rec;
    query->GetRecord(rec);
    for (; rec && !query->Eof(); query->Next()) {
        const std::string nsrid = hallText(rec.get(), "NSRID");
        const std::string sdxm = hallText(rec.get(), "SDXM");
        bool placeholder = false;
        if (!labour)
            for (const auto& id : d.reserved) placeholder = placeholder || (!id.empty() && sameText(id, nsrid));
        ComPtr<INsrItem> payee;
        if (!placeholder) {
            payee = PayeeIn(payees.get(), nsrid);
            if (!payee) {
                LogError(Format("%s 纳税人ID【%s】无对应的人员信息。", tag, nsrid));
                fail(labour ? "导出申报表失败，明细数据中查询不到对应的人员信息。"
                            : "组织申报文件失败，明细数据中查询不到对应的人员信息。");
                return false;
            }
        }
        const std::string rate = hallNull(rec.get(), "SL") ? "0" : TaxmlRate(hallAmount(rec.get(), "SL"));
        if (rate == "0") {
            LogError(Format("姓名：%s，证件类型：%s，证件号码：%s人员存在税率为：%s的异常数据。",
                            hallPayeeText(payee.get(), &INsrItem::GetXM),
                            hallPayeeText(payee.get(), &INsrItem::GetZZLX),
                            hallPayeeText(payee.get(), &INsrItem::GetZZHM), rate));
            fail("系统检测到您本次申报数据中存在税率非法的异常数据。");
            return false;
        }
        // A full copy moves on before the row is written: exactly 5,000 rows leave no empty copy.
        if (!copies_->Advance(row, cells, kFJMHallReturnSheet, kFJMHallFirstRow, kFJMHallRowsPerCopy)) return false;
        const bool noTreaty =
            hallNull(rec.get(), "XDSL") || hallAmount(rec.get(), "XDSL") == Currency::fromInt(-1);
        const std::string treatyRate = noTreaty ? std::string() : TaxmlRate(hallAmount(rec.get(), "XDSL"));
        const std::string itemName = d.item(labour && sdxm == "0400" ? std::string("0401") : sdxm);
        IExcelCells* c = cells.get();
        auto number = [&](int col, const char* column) {
            c->SetNumber(col, row, hallAmount(rec.get(), column).toDouble());
        };
        c->SetText(1, row, hallPayeeText(payee.get(), &INsrItem::GetXM));
        const std::string zzlx = hallPayeeText(payee.get(), &INsrItem::GetZZLX);
        const std::string gj = hallPayeeText(payee.get(), &INsrItem::GetGJ);
        c->SetText(2, row, labour || !zzlx.empty() ? d.document(zzlx) : std::string());
        c->SetText(3, row, hallPayeeText(payee.get(), &INsrItem::GetZZHM));
        c->SetText(4, row, labour || !gj.empty() ? d.country(gj) : std::string());
        c->SetText(5, row, itemName);
        number(6, "SRE");
        const bool feeItem = labour && (sdxm.substr(0, 2) == d.labourCode.substr(0, 2) || sdxm == d.authorCode ||
                                        sdxm == d.royaltyCode);
        if (labour && !feeItem) c->SetText(7, row, "0.00");
        else number(7, "FY");
        number(8, "MSSD");
        number(9, "CCYZ");
        number(10, "YXKCSF");
        number(11, "QT");
        number(12, "SQKCXMHJ");
        number(13, "JCFY");
        bool dividend = false;
        for (const auto& code : d.dividends) dividend = dividend || (!code.empty() && sdxm == code);
        if (dividend)
            c->SetNumber(14, row,
                         hallAmount(rec.get(), "JJBL").div(Currency::fromInt(100), RoundMode::HalfUp)
                             .round2(RoundMode::HalfUp).toDouble());
        else
            c->SetText(14, row, "");
        number(15, "ZYKCDJZE");
        number(16, "YNSSDE");
        const Currency sskcs = hallAmount(rec.get(), "SSKCS");
        c->SetText(17, row, labour ? Format("%s(%s)", rate, sskcs.toString(2)) : Format("%s(%s)", rate, itemName));
        number(18, "SSKCS");
        number(19, "YNSE");
        c->SetText(20, row, treatyRate.empty() ? std::string()
                                                : Format("%s(%s)", treatyRate, labour ? d.item(sdxm) : itemName));
        number(21, "JMSE");
        number(22, "YKJSE");
        number(23, "YBTSE");
        c->SetText(24, row, hallText(rec.get(), "BZ"));
        for (std::size_t i = 0; i < totals_.size(); ++i) totals_[i] += hallAmount(rec.get(), kHallSummed[i]);
        ++row;
        progress_->ProcessMessages();
    }
    return true;
}

void TQWT_FJM_ExportHallExcel::DoExportMisc(IExcelCells* cells) {
    TraceScope trace(std::string(kHallTag) + ".DoExportMisc");
    WriteHallAgentHeader(cells, sdyf_, {3, 5, 8, 11});
    cells->SetText(15, 2, dateToStr(today()));
    cells->SetText(19, 2, HallOperatorName());
}

void TQWT_FJM_ExportHallExcel::DoExportSummaryData(IExcelCells* cells) {
    for (std::size_t i = 0; i < totals_.size(); ++i)
        cells->SetNumber(kHallTotalColumns[i], kHallTotalsRow, totals_[i].toDouble());
}

}  // namespace qwt::nonres
