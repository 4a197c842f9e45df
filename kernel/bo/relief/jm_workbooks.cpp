// The exemption schedule's workbook parts both families write alike: a report form's section of
// lines, the list rows in the import template's layout and the code sheet's valid items.
#include "kernel/bo/relief/jm_workbooks.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kernel/bo/relief/jm_import.h"
#include "kernel/bo/relief/jm_records.h"
#include "kernel/getters.h"
#include "kernel/info/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

int countOf(IQWT_YKYJ_JMSummarys* list) { return list ? list->GetCount() : 0; }

// The payee of a detail line, else its summary's.
ComPtr<INsrItem> payeeOf(IQWT_YKYJ_JMItem* detail, IQWT_YKYJ_JMSummary* summary) {
    ComPtr<INsrItem> payee;
    if (detail) detail->GetNsrItem(payee);
    if (!payee && summary) summary->GetNsrItem(payee);
    return payee;
}

// The lines of a dictionary's list text ("a\r\nb\r\n"); an empty line inside stays, so that the
// code and the name lists keep their pairing.
std::vector<std::string> listLines(const std::string& text) {
    std::vector<std::string> out = split(text, "\r\n");
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace

void JMWriteMoney(IExcelCells* cells, int col, int row, Currency amount) {
    cells->SetNumberDecimals(col, row, amount.round2().toDouble(), 2);
}

Currency JMWriteSection(IExcelSheet* sheet, IExcelCells* cells, IQWT_YKYJ_JMSummarys* list, std::int32_t mode,
                        int firstRow, int lastPrepared) {
    auto reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    auto items = IncomeItemDict();
    // The rows past the prepared ones are inserted in one step (the same rows, merged the same
    // way, as one insertion per line), so that a long section costs no more than a short one.
    int lines = 0;
    for (int i = 0; i < countOf(list); ++i) {
        ComPtr<IQWT_YKYJ_JMSummary> summary;
        list->GetItem(i, summary);
        ComPtr<IQWT_YKYJ_JMItems> details;
        if (summary) summary->GetJMItems(details);
        if (details) lines += details->GetCount();
    }
    const int extra = lines - (lastPrepared - firstRow + 1);
    if (extra > 0) {
        sheet->InsertRows(lastPrepared + 1, extra);
        for (int r = lastPrepared + 1; r <= lastPrepared + extra; ++r) {
            sheet->MergeCells(3, r, 4, r);
            sheet->MergeCells(5, r, 6, r);
        }
    }
    Currency total;
    int row = firstRow;
    for (int i = 0; i < countOf(list); ++i) {
        ComPtr<IQWT_YKYJ_JMSummary> summary;
        list->GetItem(i, summary);
        if (!summary) continue;
        ComPtr<IQWT_YKYJ_JMItems> details;
        summary->GetJMItems(details);
        for (int d = 0; details && d < details->GetCount(); ++d) {
            ComPtr<IQWT_YKYJ_JMItem> detail;
            details->GetItem(d, detail);
            if (!detail) continue;
            auto payee = payeeOf(detail.get(), summary.get());
            std::string sdxm, jmsx, jmxz, itemName, reliefName, natureName;
            detail->GetSDXM(sdxm);
            detail->GetJMSX(jmsx);
            detail->GetJMXZ(jmxz);
            items->GetNameByCode(sdxm, itemName);
            reliefs->GetYHJMSXMCByDM(jmsx, reliefName);
            reliefs->GetYHJMXZMCByDM(mode, sdxm, jmsx, jmxz, natureName);
            cells->SetInteger(0, row, row - (firstRow - 1));
            cells->SetText(1, row, JMText(payee.get(), &INsrItem::GetXM));
            cells->SetText(2, row, JMText(payee.get(), &INsrItem::GetNSRSBH));
            cells->SetText(3, row, itemName);
            cells->SetText(5, row, reliefName);
            cells->SetText(7, row, natureName);
            JMWriteMoney(cells, 8, row, detail->GetJMJE());
            total += detail->GetJMJE();
            ++row;
        }
    }
    JMWriteMoney(cells, 8, std::max(row, lastPrepared + 1), total);
    return total;
}

std::int32_t JMWriteListRows(IQWT_YKYJ_JMSummarys* list, IExcelCells* cells, int& row, const std::string& managerClass) {
    try {
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        auto items = IncomeItemDict();
        auto writePayee = [&](INsrItem* payee, const std::string& sdxm, std::int32_t mode) {
            std::string typeName, itemName;
            types->GetNameByCode(JMText(payee, &INsrItem::GetZZLX), typeName);
            items->GetNameByCode(sdxm, itemName);
            cells->SetText(0, row, JMText(payee, &INsrItem::GetXM));
            cells->SetText(1, row, typeName);
            cells->SetText(2, row, JMText(payee, &INsrItem::GetZZHM));
            cells->SetText(3, row, itemName);
            cells->SetText(4, row, jm::ModeText(mode));
        };
        for (int i = 0; i < countOf(list); ++i) {
            ComPtr<IQWT_YKYJ_JMSummary> summary;
            list->GetItem(i, summary);
            if (!summary) continue;
            const std::int32_t mode = summary->GetJMFS();
            ComPtr<IQWT_YKYJ_JMItems> details;
            summary->GetJMItems(details);
            const int count = details ? details->GetCount() : 0;
            if (count == 0) {
                ++row;
                ComPtr<INsrItem> payee;
                summary->GetNsrItem(payee);
                std::string sdxm;
                summary->GetSDXM(sdxm);
                writePayee(payee.get(), sdxm, mode);
                continue;
            }
            for (int d = 0; d < count; ++d) {
                ComPtr<IQWT_YKYJ_JMItem> detail;
                details->GetItem(d, detail);
                if (!detail) continue;
                ++row;
                std::string sdxm, jmsx, jmxz;
                detail->GetSDXM(sdxm);
                detail->GetJMSX(jmsx);
                detail->GetJMXZ(jmxz);
                writePayee(payeeOf(detail.get(), summary.get()).get(), sdxm, mode);
                cells->SetText(5, row, jmsx);
                cells->SetText(6, row, jmxz);
                JMWriteMoney(cells, 7, row, detail->GetJMJE());
            }
        }
        return 0;
    } catch (const std::exception& e) {
        LogError("[" + managerClass + ".ExportObjectsWithList.WriteToExcel]" + e.what());
        return -1;
    }
}

bool JMWriteCodeRows(std::int32_t mode, const std::string& sdxm, const std::string& first, const std::string& last,
                     int& row, IExcelSheet* sheet) {
    auto reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    auto incomeItems = IncomeItemDict();
    std::string text;
    reliefs->GetQJJMSXDMText(mode, sdxm, first, last, text);
    const auto itemCodes = listLines(text);
    reliefs->GetQJJMSXMCText(mode, sdxm, first, last, text);
    const auto itemNames = listLines(text);
    if (itemCodes.empty()) return false;
    std::string itemName;
    incomeItems->GetNameByCode(sdxm, itemName);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    for (std::size_t i = 0; i < itemCodes.size(); ++i) {
        reliefs->GetQJJMXZDMText(mode, sdxm, itemCodes[i], first, last, text);
        const auto natureCodes = listLines(text);
        reliefs->GetQJJMXZMCText(mode, sdxm, itemCodes[i], first, last, text);
        const auto natureNames = listLines(text);
        for (std::size_t n = 0; n < natureCodes.size(); ++n) {
            cells->SetText(0, row, jm::ModeText(mode));
            cells->SetText(1, row, itemName);
            cells->SetText(2, row, itemCodes[i]);
            cells->SetText(3, row, i < itemNames.size() ? itemNames[i] : std::string());
            cells->SetText(4, row, natureCodes[n]);
            cells->SetText(5, row, n < natureNames.size() ? natureNames[n] : std::string());
            ++row;
            // Whatever the template holds below the codes moves down with them.
            sheet->InsertRows(row, 1);
        }
    }
    return true;
}

}  // namespace qwt
