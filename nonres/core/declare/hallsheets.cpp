// The hall package's schedule sheets: reductions, tax-free income, treaty benefits, equity
// transfers and donations, each written from copy 0 of the package on and moving to a further
// copy when its rows per copy are full.
#include <exception>
#include <string>

#include "kernel/bo/declare/schedulelines.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/equitysched.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "nonres/core/access.h"
#include "nonres/core/declare/hallpackage.h"
#include "nonres/core/declare/reportgen.h"

namespace qwt::nonres {

namespace {

// Shared prefix of the operation names: guarded and linePayee each append "." and the operation,
// so a reductions failure is reported as TQWT_FJM_ExportHallExcel.DoExportJMSX whichever of the
// two reports it.
constexpr const char* kSheetTag = "TQWT_FJM_ExportHallExcel";

// "__code__name__" of a code with its name.
std::string sheetMarked(const std::string& code, const std::string& name) { return "__" + code + "__" + name + "__"; }

}  // namespace

// Takes the sheet's layout from the caller and hands it on to the writer with the cells and the
// next free row. Cells and row go by reference because the writer may move on to a further copy in
// the middle of its rows, and the calls after that must see the new copy.
bool TQWT_FJM_ExportHallExcel::exportSheet(
    const FJMHallSheet& sheet, const std::function<bool(const FJMHallSheet&, ComPtr<IExcelCells>&, int&)>& rows) {
    // A copy that cannot be opened fails the package: a sheet left out would go to the hall
    // without a word.
    if (!copies_->Open(0, sheet.name)) return false;
    ComPtr<IExcelCells> cells = copies_->SheetCells(sheet.name);
    // The copy can be open and still lack a sheet of this name, so the message is set here; a bare
    // false would leave the caller nothing to show.
    if (!cells) {
        error_->SetError(1, "Excel模板文件读取出错。");
        return false;
    }
    progress_->SetPosition(progress_->GetPosition() + 1);
    // The position counts finished steps and the text names the one in work: entered at position
    // 3, the bar moves to 4 and the text reads 5/11.
    progress_->SetText(Format("正在导出[%d/%d]，请稍等", progress_->GetPosition() + 1, kFJMHallSteps));
    progress_->ProcessMessages();
    int row = sheet.first;
    // The copy still open at the end is saved here, and only after the writer succeeded; a writer
    // that returned false ends the sheet without this save.
    return rows(sheet, cells, row) && copies_->SaveOpen();
}

// Passes the body's own result through unchanged, so a plain false is taken as a failure already
// reported and caught is not called for it. Only exceptions derived from std::exception are turned
// into false. The trace scope is opened outside the try block and is therefore still open while
// the exception is recorded.
bool TQWT_FJM_ExportHallExcel::guarded(const char* operation, const std::function<bool()>& body) {
    const std::string tag = std::string(kSheetTag) + "." + operation;
    TraceScope trace(tag);
    try {
        return body();
    } catch (const std::exception& e) {
        caught(tag, e.what());
        return false;
    }
}

// Call it once before the first cell of each row. Rows per copy count from the first data row:
// with first 4 and 4999 rows a copy holds rows 4 to 5002. Advance may change both row and cells,
// so a raw cells pointer taken before this call must not be used after it.
bool TQWT_FJM_ExportHallExcel::nextRow(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row) {
    return copies_->Advance(row, cells, sheet.name, sheet.first, sheet.rowsPerCopy);
}

// Fills columns 1 to 4, the common start of the relief, treaty and donation rows; the equity sheet
// has its own layout and does not use it. The document type and the country are turned from codes
// into the hall's wording through dicts_, which must be set up before any sheet is written.
void TQWT_FJM_ExportHallExcel::writePayee(IExcelCells* cells, int row, INsrItem* payee) {
    cells->SetText(1, row, FormTextOf(payee, &INsrItem::GetXM));
    cells->SetText(2, row, dicts_->names.document(FormTextOf(payee, &INsrItem::GetZZLX)));
    cells->SetText(3, row, FormTextOf(payee, &INsrItem::GetZZHM));
    cells->SetText(4, row, dicts_->names.country(FormTextOf(payee, &INsrItem::GetGJ)));
}

// The first two sources answer at once without touching the register, so an id missing there does
// no harm to a line that brings its payee along. A null result can come only from the register
// lookup, and the callers end their sheet on it.
ComPtr<INsrItem> TQWT_FJM_ExportHallExcel::linePayee(ComPtr<INsrItem> own, INsrItem* summary, const std::string& nsrid,
                                                     const char* operation) {
    if (own) return own;
    if (summary) return ComPtr<INsrItem>(summary);
    ComPtr<INsrItem> found;
    // Success is judged by found alone: it stays null when the lookup gives no payee.
    payees_->Find(nsrid, false, std::string(kSheetTag) + "." + operation, error_.get(), found);
    return found;
}

// DoExportJMSX and DoExportJMSXSSXD share the one loaded schedule, so their sheets show the same
// data. A failed load leaves reliefs_ null and is tried again at the next call.
ComPtr<IQWT_FJM_JMXXManager> TQWT_FJM_ExportHallExcel::reliefs() {
    if (!reliefs_) reliefs_ = LoadedFJMReliefSchedule(sdyf_, error_.get());
    return reliefs_;
}

// Serves two sheets with one row layout; mode picks the list and goes on to WriteHallReliefCells,
// so the two must agree with the sheet passed in. The result of the line loop is the result of the
// sheet.
bool TQWT_FJM_ExportHallExcel::DoExportJMSX(std::int32_t mode, const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells,
                                            int& row) {
    return guarded("DoExportJMSX", [&] {
        ComPtr<IQWT_FJM_JMXXManager> manager = reliefs();
        if (!manager) return false;
        ComPtr<IQWT_FJM_JMSummarys> list;
        // Mode 0 reads the tax reductions, any other mode the tax-free income.
        if (mode == 0) manager->GetJSSummarys(list);
        else manager->GetMSSummarys(list);
        return ForEachReliefLine(list.get(), [&](IQWT_JMItem* item, INsrItem* summaryPayee) {
            ComPtr<INsrItem> own;
            item->GetNsrItem(own);
            ComPtr<INsrItem> payee =
                linePayee(own, summaryPayee, FormTextOf(item, &IQWT_JMItem::GetNSRID), "DoExportJMSX");
            // The payee is settled first, so a line that fails for want of one does not open a
            // further copy.
            if (!payee || !nextRow(sheet, cells, row)) return false;
            writePayee(cells.get(), row, payee.get());
            WriteHallReliefCells(cells.get(), row, dicts_->names, mode, FormTextOf(item, &IQWT_JMItem::GetSDXM),
                                 FormTextOf(item, &IQWT_JMItem::GetJMSX),
                                 FormTextOf(item, &IQWT_JMItem::GetJMXZ), item->GetJMJE());
            ++row;
            progress_->ProcessMessages();
            return true;
        });
    });
}

// Writes one row of 23 columns for each treaty item. A null list gives a sheet without rows and
// still succeeds, and a null item is passed over without using up a row.
bool TQWT_FJM_ExportHallExcel::DoExportJMSXSSXD(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row) {
    return guarded("DoExportJMSXSSXD", [&] {
        ComPtr<IQWT_FJM_JMXXManager> manager = reliefs();
        if (!manager) return false;
        ComPtr<IQWT_FJM_SSXDItems> treaties;
        manager->GetSSXDItems(treaties);
        ComPtr<IJMXXCodeDict> relief = GetCodeDict(&ICodeDictService::GetJMXXCodeDict);
        ComPtr<ISIFUCodeDict> yesNo = GetCodeDict(&ICodeDictService::GetSIFUCodeDict);
        ComPtr<IGJDQCodeDict> countries = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
        // All three dictionaries are required here; the exception is caught by guarded, which
        // makes it the failure of this sheet.
        if (!relief || !yesNo || !countries) throw ServiceError("创建代码字典接口失败！");
        for (int i = 0; treaties && i < treaties->Count(); ++i) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            treaties->GetItem(i, item);
            if (!item) continue;
            auto text = [&](void (IQWT_FJM_SSXDItem::*getter)(std::string&)) { return FormTextOf(item.get(), getter); };
            ComPtr<INsrItem> own;
            item->GetNsrItem(own);
            // Treaty items are not grouped under summaries, so the search goes from the item's own
            // payee straight to the register.
            ComPtr<INsrItem> payee = linePayee(own, nullptr, text(&IQWT_FJM_SSXDItem::GetNSRID), "DoExportJMSXSSXD");
            if (!payee || !nextRow(sheet, cells, row)) return false;
            IExcelCells* c = cells.get();
            writePayee(c, row, payee.get());
            c->SetText(5, row, text(&IQWT_FJM_SSXDItem::GetDZYX));
            c->SetText(6, row, FormTextOf(payee.get(), &INsrItem::GetWJR_XM));
            c->SetText(7, row, FormTextOf(payee.get(), &INsrItem::GetLXDH));
            c->SetText(8, row, text(&IQWT_FJM_SSXDItem::GetYZBM));
            c->SetText(9, row, text(&IQWT_FJM_SSXDItem::GetLXDZ_XXDZ));
            const std::string partner = text(&IQWT_FJM_SSXDItem::GetXDGJDM);
            std::string name;
            // A country code the dictionary does not know is still written, with an empty name
            // after it: a code X then shows as "__X__". Unlike sheetMarked, this form has no
            // closing underscores after the name.
            if (countries->IndexOfCode(partner) >= 0) countries->GetNameByCode(partner, name);
            c->SetText(10, row, "__" + partner + "__" + name);
            c->SetText(11, row, text(&IQWT_FJM_SSXDItem::GetJMG_MC));
            c->SetText(12, row, text(&IQWT_FJM_SSXDItem::GetJMG_NSRSBH));
            c->SetText(13, row, text(&IQWT_FJM_SSXDItem::GetJMG_LXDH));
            c->SetText(14, row, text(&IQWT_FJM_SSXDItem::GetJMG_YZBM));
            c->SetText(15, row, text(&IQWT_FJM_SSXDItem::GetJMG_LXDZ));
            c->SetText(16, row, dicts_->item(text(&IQWT_FJM_SSXDItem::GetSDXM)));
            const std::string xdnr = text(&IQWT_FJM_SSXDItem::GetXDNR);
            relief->GetXDNRMCByDM(xdnr, name);
            c->SetText(17, row, sheetMarked(xdnr, name));
            const std::string treaty = text(&IQWT_FJM_SSXDItem::GetSSXDDM);
            relief->GetSSXDMCByDM(treaty, name);
            c->SetText(18, row, sheetMarked(treaty, name));
            c->SetNumber(19, row, item->GetSRE().toDouble());
            c->SetNumber(20, row, item->GetJMSE().toDouble());
            yesNo->GetMCBySFDM(text(&IQWT_FJM_SSXDItem::GetSFQDZM), name);
            c->SetText(21, row, name);
            c->SetText(22, row, text(&IQWT_FJM_SSXDItem::GetZCBH));
            c->SetText(23, row, text(&IQWT_FJM_SSXDItem::GetSM));
            ++row;
            progress_->ProcessMessages();
        }
        return true;
    });
}

// Works with two callbacks: the first runs for a transfer and settles its transferor, the second
// writes one row for each of its detail lines. The columns of the transfer are therefore repeated
// on every line of the same transfer.
bool TQWT_FJM_ExportHallExcel::DoExportGRGDGQZR(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row) {
    return guarded("DoExportGRGDGQZR", [&] {
        ComPtr<IGQZRFB_Manager> manager = LoadedFJMEquitySchedule(error_.get());
        if (!manager) return false;
        ComPtr<IJZDZCodeDict> places = GetCodeDict(&ICodeDictService::GetJZDZCodeDict);
        ComPtr<IGQZR_Items> transfers;
        manager->GetItems(transfers);
        // Declared outside the callbacks because it carries the transferor from the first to the
        // second. It serves column 17 alone, and a missing one does not stop the sheet; name and
        // document in columns 14 to 16 come from the transfer itself.
        ComPtr<INsrItem> transferor;
        return ForEachTransferLine(
            transfers.get(),
            [&](IGQZR_Item* t) {
                // The transferor's nationality is the register's: a transfer without its payee shows none.
                t->GetNsrItem(transferor);
                if (!transferor) transferor = payees_->Registered(FormTextOf(t, &IGQZR_Item::GetNSRID));
                return true;
            },
            [&](IGQZR_Item* t, IGQZR_MXItem* line) {
                auto tt = [&](void (IGQZR_Item::*getter)(std::string&)) { return FormTextOf(t, getter); };
                auto lt = [&](void (IGQZR_MXItem::*getter)(std::string&)) { return FormTextOf(line, getter); };
                if (!nextRow(sheet, cells, row)) return false;
                IExcelCells* c = cells.get();
                auto number = [&](int col, Currency value) { c->SetNumber(col, row, value.toDouble()); };
                // Only 0 stands for a declaration by the withholding agent; every other value is
                // shown as one by the invested company.
                c->SetText(1, row, t->GetGQZRGRSDSSBLX() == 0 ? "扣缴义务人申报" : "被投资企业申报");
                c->SetText(2, row, lt(&IGQZR_MXItem::GetCRF_ZRHTBH));
                c->SetText(3, row, tt(&IGQZR_Item::GetBTZQYKJYWRBM));
                c->SetText(4, row, tt(&IGQZR_Item::GetBTZQYMC));
                number(5, t->GetBTZQYZCZB());
                // A transfer without its date leaves the cell empty rather than show the zero day.
                const TDateTime when = t->GetGQZRSJ();
                // Both a raw value of 0.0 and MinDateTime count as no date.
                if (when.value != 0.0 && !(when == MinDateTime)) c->SetDateTime(6, row, when);
                number(7, t->GetZRSQYZMJZCJE());
                number(8, t->GetSSZB());
                number(9, t->GetZBGJ());
                number(10, t->GetYYGJ());
                number(11, t->GetWFPLR());
                number(12, t->GetQTZCJE());
                number(13, t->GetYYGDZCDQYZRSJZCGYJZ());
                c->SetText(14, row, tt(&IGQZR_Item::GetXM));
                c->SetText(15, row, dicts_->names.document(tt(&IGQZR_Item::GetZZLX)));
                c->SetText(16, row, tt(&IGQZR_Item::GetZZHM));
                c->SetText(17, row, dicts_->names.country(FormPayeeText(transferor.get(), &INsrItem::GetGJ)));
                number(18, line->GetCRF_GQZRFE());
                // This column asks for 4 decimals, so it bypasses the number helper the amounts
                // use.
                c->SetNumberDecimals(19, row, line->GetCRF_ZRGQZQYZGFBZ().toDouble(), 4);
                number(20, line->GetCRF_GQZRHTXYJG());
                number(21, line->GetCRF_GQYZ());
                number(22, line->GetCRF_XGHLSF());
                c->SetText(23, row, line->GetCRF_SFFQDYNS() ? "是" : "否");
                c->SetText(24, row, lt(&IGQZR_MXItem::GetCRF_BABH));
                c->SetText(25, row, lt(&IGQZR_MXItem::GetCRF_BZ));
                c->SetText(26, row, line->GetSRF_SRFLX() == 1 ? "自然人" : "组织");
                const std::string province = lt(&IGQZR_MXItem::GetSRF_SZSF);
                std::string provinceName;
                // The place dictionary is optional here: without it, or without a province code,
                // the name stays empty and the row is still written.
                if (!province.empty() && places) places->GetProvinceNameByCode(province, provinceName);
                // The cell is left empty unless a name was found, so a bare province code is never
                // shown.
                c->SetText(27, row, provinceName.empty() ? std::string() : "__" + province + "__" + provinceName);
                c->SetText(28, row, lt(&IGQZR_MXItem::GetSRF_KJYWRBM));
                c->SetText(29, row, lt(&IGQZR_MXItem::GetSRF_KJYWRMC));
                const std::int32_t relation = line->GetSRF_YGQCRFGX();
                // The code is padded to two digits: 1 gives "__01__直系亲属__" and 2 gives
                // "__02__非直系亲属__". Any value but 1 is worded as not a direct relative.
                c->SetText(30, row, Format("__%.2d__%s__", relation, relation == 1 ? "直系亲属" : "非直系亲属"));
                c->SetText(31, row, lt(&IGQZR_MXItem::GetSRF_BZ));
                ++row;
                progress_->ProcessMessages();
                return true;
            });
    });
}

// The donations of the payees declared in detail, from the host's schedule manager.
bool TQWT_FJM_ExportHallExcel::DoExportJZKCFB(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row) {
    return guarded("DoExportJZKCFB", [&] {
        ComPtr<IQWT_ScheduleManager> manager = GetFJMDonationScheduleManager();
        ComPtr<IQWT_JZKCSummarys> list;
        if (!LoadDonations(manager.get(), sdyf_, kFJMDonationModule, error_.get(), list)) return false;
        std::string detail;
        if (ComPtr<ISBFSCodeDict> modes = GetCodeDict(&ICodeDictService::GetSBFSCodeDict))
            modes->GetDetailDeclareCode(detail);
        // Without the dictionary, or with an empty code from it, the payees whose SBFS is 1 are
        // the ones exported.
        if (detail.empty()) detail = "1";
        return ForEachDonation(list.get(), [&](INsrItem* payee, IQWT_JZKCSummary*, IQWT_JZKCItem* item) {
            // Returning true passes over this donation and keeps the loop going; false would end
            // the sheet as failed. The test stands before nextRow so that a skipped donation uses
            // no row. With detail "1", a payee with SBFS 1 is written and one with 2 is not.
            if (std::to_string(payee->GetSBFS()) != detail) return true;
            if (!nextRow(sheet, cells, row)) return false;
            writePayee(cells.get(), row, payee);
            WriteHallDonationCells(cells.get(), row, dicts_->names, item);
            ++row;
            progress_->ProcessMessages();
            return true;
        });
    });
}

}  // namespace qwt::nonres
