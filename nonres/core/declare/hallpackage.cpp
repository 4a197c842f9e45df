#include "nonres/core/declare/hallpackage.h"

#include <exception>
#include <filesystem>
#include <string>

#include "kernel/bo/declare/schedulelines.h"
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
#include "nonres/core/declare/formrows.h"

namespace qwt::nonres {

namespace {

constexpr const char* kHallTag = "TQWT_FJM_ExportHallExcel";
constexpr const char* kHallTemplate = "Help/zy/fjmdkdjsbb_template.xlsx";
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

}  // namespace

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
        progress_->Start("", kFJMHallSteps, "进度");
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
        payees_ = std::make_unique<FormPayees>();
        ISDXMCodeDict* items = dicts_->taxml.items();
        items->Get0400DM(dicts_->labourCode);
        items->Get0500DM(dicts_->authorCode);
        items->Get0600DM(dicts_->royaltyCode);
        items->Get0701DM(dicts_->dividends[0]);
        items->Get0702DM(dicts_->dividends[1]);
        items->Get0709DM(dicts_->dividends[2]);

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
        progress_->SetText(Format("正在导出[%d/%d]，请稍等", progress_->GetPosition() + 1, kFJMHallSteps));
        progress_->ProcessMessages();
        int row = kFJMHallFirstRow;
        if (!exportRows(true, cells, row) || !exportRows(false, cells, row)) return -1;
        cells = copies_->SheetCells(kFJMHallReturnSheet);
        if (cells) DoExportSummaryData(cells.get());
        if (!copies_->SaveOpen()) return -1;
        using namespace std::placeholders;
        const bool schedules =
            exportSheet(kFJMHallReductions, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJMSX, this, 0, _1, _2, _3)) &&
            exportSheet(kFJMHallTaxFree, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJMSX, this, 1, _1, _2, _3)) &&
            exportSheet(kFJMHallTreaty, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJMSXSSXD, this, _1, _2, _3)) &&
            exportSheet(kFJMHallEquity, std::bind(&TQWT_FJM_ExportHallExcel::DoExportGRGDGQZR, this, _1, _2, _3)) &&
            exportSheet(kFJMHallDonations, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJZKCFB, this, _1, _2, _3));
        if (!schedules) return -1;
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
    ComPtr<IDBQuery> query = OpenFormRows(sql, BoundValues{FJMCurrentAgent(), sdyf_}, tag, error_.get());
    if (!query) return false;
    struct Closer {
        IDBQuery* q;
        ~Closer() { q->Close(); }
    } closer{query.get()};
    Dicts& d = *dicts_;
    ComPtr<IDBRecord> rec;
    query->GetRecord(rec);
    for (; rec && !query->Eof(); query->Next()) {
        const std::string sdxm = FormRowText(rec.get(), "SDXM");
        ComPtr<INsrItem> payee;
        if (!payees_->Find(FormRowText(rec.get(), "NSRID"), !labour, tag, error_.get(), payee)) return false;
        const std::string rate = FormRowNull(rec.get(), "SL") ? "0" : TaxmlRate(FormRowAmount(rec.get(), "SL"));
        if (rate == "0") {
            RefuseFormRate(payee.get(), rate, error_.get());
            return false;
        }
        // A full copy moves on before the row is written: exactly 5,000 rows leave no empty copy.
        if (!copies_->Advance(row, cells, kFJMHallReturnSheet, kFJMHallFirstRow, kFJMHallRowsPerCopy)) return false;
        const bool noTreaty =
            FormRowNull(rec.get(), "XDSL") || FormRowAmount(rec.get(), "XDSL") == Currency::fromInt(-1);
        const std::string treatyRate = noTreaty ? std::string() : TaxmlRate(FormRowAmount(rec.get(), "XDSL"));
        const std::string itemName = d.item(labour && sdxm == "0400" ? std::string("0401") : sdxm);
        IExcelCells* c = cells.get();
        auto number = [&](int col, const char* column) {
            c->SetNumber(col, row, FormRowAmount(rec.get(), column).toDouble());
        };
        c->SetText(1, row, FormPayeeText(payee.get(), &INsrItem::GetXM));
        const std::string zzlx = FormPayeeText(payee.get(), &INsrItem::GetZZLX);
        const std::string gj = FormPayeeText(payee.get(), &INsrItem::GetGJ);
        c->SetText(2, row, labour || !zzlx.empty() ? d.names.document(zzlx) : std::string());
        c->SetText(3, row, FormPayeeText(payee.get(), &INsrItem::GetZZHM));
        c->SetText(4, row, labour || !gj.empty() ? d.names.country(gj) : std::string());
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
                         FormRowAmount(rec.get(), "JJBL").div(Currency::fromInt(100), RoundMode::HalfUp)
                             .round2(RoundMode::HalfUp).toDouble());
        else
            c->SetText(14, row, "");
        number(15, "ZYKCDJZE");
        number(16, "YNSSDE");
        const Currency sskcs = FormRowAmount(rec.get(), "SSKCS");
        c->SetText(17, row, labour ? Format("%s(%s)", rate, sskcs.toString(2)) : Format("%s(%s)", rate, itemName));
        number(18, "SSKCS");
        number(19, "YNSE");
        c->SetText(20, row, treatyRate.empty() ? std::string()
                                                : Format("%s(%s)", treatyRate, labour ? d.item(sdxm) : itemName));
        number(21, "JMSE");
        number(22, "YKJSE");
        number(23, "YBTSE");
        c->SetText(24, row, FormRowText(rec.get(), "BZ"));
        for (std::size_t i = 0; i < totals_.size(); ++i) totals_[i] += FormRowAmount(rec.get(), kHallSummed[i]);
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
