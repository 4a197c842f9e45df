// Spreadsheet import and export of a classified-income item manager: the system template's rows
// with a text report, a workbook read through the user's column mapping (header found, refused
// rows kept for a corrected re-import, sheet order kept), and the exports every family shares
// (kernel/bo/itemmgr).
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "classinc/core/managers/manager.h"
#include "kernel/bo/itemmgr/export.h"
#include "kernel/bo/itemmgr/mappedimport.h"
#include "kernel/bo/itemmgr/sheetimport.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

// Put on both rows of a payee found twice, the earlier one as well as the current one, each entry
// with its own sheet row.
constexpr const char* kDuplicatePayee = "模板中该人员存在多条数据，请检查后重新导入。";
constexpr const char* kImportRule = "===================================================\r\n";

ComPtr<IQWT_FLSD_TaxItem> flsdRecordOf(IInterface* entry) { return ComPtr<IInterface>(entry).as<IQWT_FLSD_TaxItem>(); }

// Takes the zero-based sheet row and records it one higher, as the user counts rows: row 4 here is
// stored as 5. The existing error list is read, extended and written back, so a row with several
// bad cells keeps an entry for each.
void addRowError(IQWT_FLSD_TaxItem* r, const std::string& prop, const std::string& text, int row) {
    std::string errors;
    r->GetErrorMsg(errors);
    AddImportError(errors, prop, text, row + 1);
    r->SetErrorMsg(errors);
}

// Works only on a record whose raw cells importRow has stored: the row comes from the RowId in
// that JSON. It is zero-based there, so messages add 1 to the result.
int firstRowOf(IQWT_FLSD_TaxItem* r) {
    std::string content;
    r->GetExcelContent(content);
    return FirstRowId(content, 0);
}

// An amount cell at two places as plain text; the refusal as the withholding import words it
// ("数据格式不正确", or the range text naming the column) when it cannot be taken.
std::string amountText(const std::string& cell, const std::string& caption, std::string& out) {
    // An empty return means the amount was taken; other text is the refusal. A blank or all-space
    // cell is read as "0", so a missing amount becomes zero and is not refused.
    Currency value;
    switch (ReadImportAmount(trim(cell).empty() ? "0" : trim(cell), 2, value)) {
        // out is written only here, after the cell has been read for the last time.
        // DoImportObjects relies on that by passing the same string as cell and out, and on a
        // refusal the string keeps its old text.
        case ImportAmount::Read: out = value.toPlainString(); return {};
        case ImportAmount::NotNumber: return "数据格式不正确";
        case ImportAmount::OutOfRange: break;
    }
    return Format(kTooLargeMsg, WithoutStars(caption));
}

// The item codes for which JJBL keeps the cell's value. For other codes both imports store "0.0",
// whatever the sheet says.
bool isDividendWithShare(const std::string& code) {
    return IsItemCode(code, {&ISDXMCodeDict::Get0701DM, &ISDXMCodeDict::Get0702DM, &ISDXMCodeDict::Get0709DM});
}

}  // namespace

// ---- the mapped import ----------------------------------------------------------------------------

class TQWT_FLSD_TaxItemManager::FLSDSheetImport : private MappedImport {
public:
    // Both lists and the progress view are kept as plain pointers, so they must outlive this
    // object, and progress must not be null because run uses it unchecked.
    FLSDSheetImport(TQWT_FLSD_TaxItemManager& m, IQWT_FLSD_TaxItems* correct, IQWT_FLSD_TaxItems* faulty,
                    IProgressView* progress)
        : m_(m), correct_(correct), faulty_(faulty), progress_(progress) {}

    // rowKeys goes both ways: empty on entry means a first import, otherwise it is the result of
    // an earlier run and only refused rows are read again. On a -1 return it is left as it was,
    // though the two lists may already hold records from the rows read before the stop.
    std::int32_t run(const std::string& fileName, IExcelColumnInfoItems* mapping, std::string& rowKeys) {
        MappedImportRules rules;
        rules.itemCaptions = {"所得项目", "年金类型"};
        rules.starredCaptionFallback = true;
        rules.captionFromColumns = true;
        rules.mustImportCode = kFLSDMustImport;
        if (!begin(fileName, mapping, m_.ColumnInfos.get(), rules, m_.ErrorInfo.get())) return -1;
        // Every name stands between two bars, as in "|SRE|MSSD|", so a search for "|SRE|" cannot
        // hit part of a longer property name. Mapped headings without a column of this manager are
        // left out.
        changedProps_ = "|";
        for (const auto& e : entries_)
            if (e.column >= 0) changedProps_ += e.prop + "|";
        items_ = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
        types_ = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        if (rowKeys.empty()) {
            if (const std::string refusal = firstRows({typeAt_, numberAt_, itemAt_}, progress_); !refusal.empty()) {
                m_.ErrorInfo->SetError(1, refusal);
                return -1;
            }
        } else {
            chooseRefusedRows(rowKeys);
        }
        progress_->SetMax(static_cast<std::int32_t>(rows_.size()));
        // Has to live across the whole row loop so that new records share one month, period and
        // set of rates. Its destructor ends the hold on the early return as well.
        PassHold hold(m_);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            progress_->SetPosition(static_cast<std::int32_t>(i + 1));
            progress_->ProcessMessages();
            if (importRow(rows_[i]) != 0) return -1;  // an income item this manager does not take
        }
        // With the save filter on, a payee occurs at most once in the correct list, so a payee id
        // is enough to find a row's record. Without it one payee may have several rows, the id is
        // ambiguous, and the order has to come from each record's own sheet row.
        if (m_.UseSaveFilter) {
            restoreRowOrder();
        } else {
            sortBySheetRow(correct_);
        }
        sortBySheetRow(faulty_);
        // Taken last, when rows refused as duplicates have had their ids cleared. The caller hands
        // this text back for a re-import.
        rowKeys = joinedLines();
        return 0;
    }

private:
    // A re-import reads again the rows the refused records came from; the refused list starts anew.
    void chooseRefusedRows(const std::string& rowKeys) {
        std::vector<int> rowIds;
        std::string errors;
        for (int i = 0, n = faulty_->GetCount(); i < n; ++i) {
            auto r = FLSDRecordAt(faulty_, i);
            if (!r) continue;
            r->GetErrorMsg(errors);
            rowIds.push_back(FirstRowId(errors, 0));
        }
        refusedRows(rowKeys, correct_->GetCount() > 0, rowIds);
        // The list may be emptied only now, because the loop above reads the row numbers out of
        // its records' error entries.
        faulty_->Clear();
        // The records accepted before keep their keys: a payee refused then may come back now.
        std::string zzlx, zzhm;
        for (int i = 0, n = correct_->GetCount(); i < n; ++i)
            if (auto r = FLSDRecordAt(correct_, i)) {
                r->GetZZLX(zzlx);
                r->GetZZHM(zzhm);
                // Must be built exactly as importRow builds its key, document type code,
                // underscore, number. Otherwise a re-imported row would not be recognised as a
                // second row of a payee accepted earlier.
                seen_.insert(zzlx + "_" + zzhm);
            }
    }

    std::string itemName(const std::string& code) {
        std::string name;
        items_->GetNameByCode(code, name);
        return name.empty() ? code : name;
    }

    bool blank(int r) const {
        // Looks at all columns of the sheet, not just the mapped ones, so text in an unmapped
        // column is enough to make the row count as filled.
        for (int c = 0; c < sheet_.cols(); ++c)
            if (!trim(sheet_.cellText(c, r)).empty()) return false;
        return true;
    }

    // 0 the row was taken (correct or faulty), -1 the import ends.
    std::int32_t importRow(int r) {
        // A refused row the agent has since emptied is no record (a re-import reads it again).
        if (blank(r)) return 0;
        const std::string itemText = trim(cell(itemAt_, r));
        // Without an item column every row takes the manager's current item. With one, the cell
        // must resolve through the dictionary; an empty or unknown text leaves code empty and ends
        // the whole import, not just this row, since a wrong item usually means the headings are
        // off.
        std::string code = itemAt_ < 0 ? m_.SDXM : std::string();
        if (itemAt_ >= 0 && !itemText.empty()) items_->GetCodeByAny(itemText, code);
        if (code.empty()) {
            m_.ErrorInfo->SetError(1, itemText.empty()
                                          ? Format("[%s]为空，不能导入！", entries_[static_cast<std::size_t>(itemAt_)].caption)
                                          // The row and column are named: a header moved by a
                                          // column puts another column's text here.
                                          : Format("第%d行[%s]：不支持的所得项目[%s]！请检查表头是否与数据列对齐。", r + 1,
                                                   WithoutStars(entries_[static_cast<std::size_t>(itemAt_)].caption),
                                                   itemText));
            return -1;
        }
        // A code the dictionary knows but this family does not accept also stops the import.
        // Records already placed in the lists stay there.
        if (!m_.IsOwnSDXM(code)) {
            m_.ErrorInfo->SetError(1, Format("不支持的所得项目[%s]！", itemName(code)));
            return -1;
        }
        ComPtr<IQWT_FLSD_TaxItem> made;
        if (m_.DoNewTaxItem(made, code) != 0 || !made) {
            if (made) {
                addRowError(made.get(), "SDXM", ErrorTextOf(m_.ErrorInfo.get()), r);
                faulty_->AddTaxItem(made.get());
            }
            return 0;
        }
        IQWT_FLSD_TaxItem* record = made.get();
        record->SetTagValue("EDITSTATE", "3");
        record->SetTagValue("SAVETYPE", "INSERT");
        std::string type;
        types_->GetCodeByAny(trim(cell(typeAt_, r)), type);
        const std::string number = trim(cell(numberAt_, r));
        if (number.empty()) return 0;  // a row without a document number is no record
        const std::string key = type + "_" + number;
        // The raw cells as the record keeps them: [{"RowId":r,"ColId":i,"Value":text},...].
        std::string content = "[";
        // ColId is the position in the mapping, not the sheet column, and RowId is zero-based. The
        // third mapped heading in the fifth sheet row gives {"RowId":4,"ColId":2,...}. firstRowOf
        // reads the row back from this text, and ExportErrorObjects uses it to show the cells
        // again.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (i) content += ',';
            content += "{\"RowId\":" + std::to_string(r) + ",\"ColId\":" + std::to_string(i) + ",\"Value\":";
            // Compact output with non-ASCII characters escaped. The replace handler matters: by
            // default dump throws on invalid UTF-8, and one damaged cell would then abort the
            // import before the check in fill could refuse it.
            content += nlohmann::json(cell(static_cast<int>(i), r))
                           .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
            content += '}';
        }
        content += ']';
        // Stored before the checks that follow, so a record refused by any of them still carries
        // its cells and its row for sorting and for the export of refused rows.
        record->SetExcelContent(content);
        // Reached only when IsOwnSDXM has accepted the code. Unlike the item errors above, this
        // one refuses the single row and lets the import go on.
        if (IsItemCode(code, {&ISDXMCodeDict::Get0708DM})) {
            addRowError(record, "SDXM", Format("不支持的所得项目[%s]！", itemName(code)), r);
            faulty_->AddTaxItem(record);
            return 0;
        }
        if (!fill(record, code, r)) {
            faulty_->AddTaxItem(record);
            return 0;
        }
        record->SetErrorMsg("");
        // Comes after the cells are stored and before the tax is worked out. The row number is
        // passed along so that the failure can be recorded on the record itself, which is why no
        // addRowError follows here.
        if (m_.UpdateNsrInfo(key, record, false, 0, r + 1) != 0) {
            faulty_->AddTaxItem(record);
            return 0;
        }
        std::string params;
        // Names all mapped columns of the import, while the tag that fill leaves on the record
        // names the columns it stored for this row, without the document type, number and item
        // columns.
        SetParam(params, "COL_USERCHANGE", changedProps_);
        SetParam(params, "EDITSTATE", "3");
        SetParam(params, "EXCEL_ROW", std::to_string(r + 1));
        if (record->CalcTax(params) != 0) {
            std::string reason;
            record->GetFirstErrorMsg(reason);
            if (reason.empty()) reason = ErrorTextOf(m_.ErrorInfo.get());
            addRowError(record, "XM", reason, r);
            faulty_->AddTaxItem(record);
            return 0;
        }
        std::string caption;
        // The result is held back until the duplicate check has run, so a row that fails
        // verification still takes part in finding duplicates.
        const std::int32_t check = m_.VerifyObject(record, caption, params);
        const bool duplicate = checkDuplicate(made, type + "_" + number, r);
        // Must follow checkDuplicate, or each row would find its own key. Rows refused earlier, by
        // a bad cell, the payee update or the tax calculation, never get here, so their keys are
        // not entered and a later row of the same payee is not held to be a duplicate of them.
        seen_.insert(type + "_" + number);
        // A failed check alone does not refuse the row. It is refused only if entries remain once
        // WithoutHints has gone over them; with an empty list or "[]" left, it goes on to the
        // correct list.
        if (check == -1 || duplicate) {
            std::string errors;
            record->GetErrorMsg(errors);
            record->SetErrorMsg(WithoutHints(errors));
            record->GetErrorMsg(errors);
            if (errors != "[]" && !errors.empty()) {
                faulty_->AddTaxItem(record);
                return 0;
            }
        }
        std::string nsrid;
        record->GetNSRID(nsrid);
        // The payee id becomes this sheet row's key. restoreRowOrder looks records up by it, and
        // it is part of the row keys returned to the caller.
        line(r) = nsrid;
        correct_->AddTaxItem(record);
        return 0;
    }

    // Stores the row's mapped cells; false when a cell was refused.
    bool fill(IQWT_FLSD_TaxItem* record, const std::string& code, int r) {
        // A refused cell sets this flag and the loop goes on, so the user sees all such problems
        // of a row in one pass. Only a refusal thrown by the setter ends the row at once.
        bool failed = false;
        std::string changed = "|", problem;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const MappedColumn& e = entries_[i];
            const int at = static_cast<int>(i);
            // Columns that match nothing in the manager or the sheet are passed over. Document
            // type, number and item are skipped because importRow has already dealt with them. All
            // three positions count mapping entries, not sheet columns.
            if (e.column < 0 || e.sheetColumn < 0 || at == typeAt_ || at == numberAt_ || at == itemAt_) continue;
            sheet_.cells()->GetCellProblem(e.sheetColumn, r, problem);
            if (!problem.empty()) {
                addRowError(record, e.prop, problem, r);
                failed = true;
                continue;
            }
            std::string text = trim(cell(at, r));
            // Counts characters, not bytes: a Chinese character takes three bytes in UTF-8 but
            // counts once.
            if (u8Length(text) > kImportMaxCellChars) {
                addRowError(record, e.prop, ImportCellTooLongText(), r);
                failed = true;
                continue;
            }
            if (e.type == 2 || e.type == 3) {
                std::string value;
                if (const std::string refusal = amountText(text, e.caption, value); !refusal.empty()) {
                    addRowError(record, e.prop, refusal, r);
                    failed = true;
                    continue;
                }
                // The exempt part of a 9999 record is a quarter of its income when left empty.
                if (text.empty() && e.prop == "MSSD" && IsItemCode(code, {&ISDXMCodeDict::Get9999DM}))
                    value = RoundMoney(record->GetSRE().mulInt(25).divInt(100), 2).toPlainString();
                // From here on the text is the normalised amount, so a blank cell is stored as
                // zero. For an empty MSSD of a 9999 record it is worked out from the income the
                // record holds at this moment: 1000.00 gives 1000.00 * 25 / 100 = 250.00.
                text = value;
            } else if (e.type == 10 && e.prop == "JJBL") {
                // A blank share means the full 100.00 for the dividend codes; for other codes the
                // cell's text is ignored.
                text = isDividendWithShare(code) ? (text.empty() ? "100.00" : text) : "0.0";
            } else if (!isXmlText(text)) {
                addRowError(record, e.prop,
                            Format("第%d行[%s]含有控制字符或无效编码的文字，请修改后重新导入。", r + 1,
                                   WithoutStars(e.caption)),
                            r);
                failed = true;
                continue;
            }
            try {
                m_.SetDisplayValueByCaption(record, e.caption, text);
            } catch (const std::exception& ex) {
                addRowError(record, e.prop, ex.what(), r);  // the refusal belongs to its own cell
                return false;
            }
            changed += e.prop + "|";
        }
        if (failed) return false;
        // Reached only when no cell was refused, so the tag never describes a half-filled record.
        record->SetTagValue("COL_USERCHANGE", changed);
        return true;
    }

    // With the save filter on, one payee may have one row: a second row refuses both, naming
    // their rows (the earlier one leaves the correct list).
    bool checkDuplicate(const ComPtr<IQWT_FLSD_TaxItem>& record, const std::string& key, int r) {
        // The key of type and number only tells whether the payee came up before; the records are
        // then found by NSRID, which is why this runs after UpdateNsrInfo. With the save filter
        // off, repeated payees are allowed.
        if (!m_.UseSaveFilter || !seen_.count(key)) return false;
        std::string nsrid;
        record->GetNSRID(nsrid);
        bool duplicate = false;
        // An earlier row may already be refused, for its own errors or as a duplicate. Say sheet
        // rows 4 and 8 hold the same payee: row 8 moves row 4 from correct to faulty and is
        // refused too. A third copy in row 10 then finds row 4 here, adds another entry to it and
        // is refused as well.
        if (const int at = faulty_->IndexOfNSRID(nsrid); at >= 0) {
            auto earlier = FLSDRecordAt(faulty_, at);
            earlier->AddErrorInfo("", kDuplicatePayee, false, std::to_string(firstRowOf(earlier.get()) + 1));
            duplicate = true;
        }
        if (const int at = correct_->IndexOfNSRID(nsrid); at >= 0) {
            auto earlier = FLSDRecordAt(correct_, at);
            const int row = firstRowOf(earlier.get());
            earlier->AddErrorInfo("", kDuplicatePayee, false, std::to_string(row + 1));
            // The local pointer keeps the record alive while it changes lists, so removing it from
            // the correct list cannot free it.
            faulty_->AddTaxItem(earlier.get());
            correct_->Delete(at);
            // Neither row may keep a payee id, since neither is accepted now. An empty key is
            // skipped by restoreRowOrder.
            line(row).clear();
            line(r).clear();
            duplicate = true;
        }
        // The current record is only marked here; importRow puts it into the faulty list.
        if (duplicate) record->AddErrorInfo("", kDuplicatePayee, false, std::to_string(r + 1));
        return duplicate;
    }

    // The correct records in the order of the row keys (payee ids by sheet row): a re-imported
    // record takes its row's place among those kept from before.
    void restoreRowOrder() {
        // With keys "A", "", "B" and a correct list of B, A, C the result is A, B, C. The set
        // keeps a record from being placed twice, and records no key names follow at the end in
        // their present order, so none is lost.
        std::vector<ComPtr<IQWT_FLSD_TaxItem>> ordered;
        std::unordered_set<IQWT_FLSD_TaxItem*> placed;
        for (const auto& id : lines_) {
            if (id.empty()) continue;
            const int at = correct_->IndexOfNSRID(id);
            if (at < 0) continue;
            auto r = FLSDRecordAt(correct_, at);
            if (r && placed.insert(r.get()).second) ordered.push_back(r);
        }
        for (int i = 0; i < correct_->GetCount(); ++i) {
            auto r = FLSDRecordAt(correct_, i);
            if (r && !placed.count(r.get())) ordered.push_back(r);
        }
        // The vector holds references to the records, so clearing the list does not destroy them
        // before they are added again.
        correct_->Clear();
        for (auto& r : ordered) correct_->AddTaxItem(r.get());
    }

    // The list in the order of the sheet rows its records came from.
    static void sortBySheetRow(IQWT_FLSD_TaxItems* list) {
        std::vector<std::pair<int, ComPtr<IQWT_FLSD_TaxItem>>> sorted;
        for (int i = 0, n = list->GetCount(); i < n; ++i)
            if (auto r = FLSDRecordAt(list, i)) sorted.emplace_back(firstRowOf(r.get()), r);
        auto byRow = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (std::is_sorted(sorted.begin(), sorted.end(), byRow)) return;
        // Stable, so records with the same sheet row keep their order. The list is rebuilt only
        // when it is out of order.
        std::stable_sort(sorted.begin(), sorted.end(), byRow);
        list->Clear();
        for (auto& entry : sorted) list->AddTaxItem(entry.second.get());
    }

    TQWT_FLSD_TaxItemManager& m_;
    IQWT_FLSD_TaxItems* const correct_;
    IQWT_FLSD_TaxItems* const faulty_;
    IProgressView* const progress_;
    std::string changedProps_;
    // Keys of type code and number for the rows that reached the duplicate check, and on a
    // re-import also for the records accepted before. A key stays after its record has moved to
    // the faulty list, which lets third and later copies be caught.
    std::unordered_set<std::string> seen_;
    ComPtr<ISDXMCodeDict> items_;
    ComPtr<IZZLXCodeDict> types_;
};

std::int32_t TQWT_FLSD_TaxItemManager::ImportExcelObjects(const std::string& fileName, IQWT_FLSD_TaxItems* correct,
                                                          IQWT_FLSD_TaxItems* faulty, IExcelColumnInfoItems* mapping,
                                                          std::string& rowKeys, IProgressView* progress) {
    TraceScope trace(TraceName("ImportExcelObjects"));
    try {
        ErrorInfo->Reset();
        // Thrown inside the try on purpose of the common exit: like other exceptions here it ends
        // in Fail and a return of -1, and none leaves this method.
        if (!correct || !faulty) throw std::invalid_argument("导入结果列表不能为空。");
        // The import reports progress for each row without a null check, so a caller without a
        // view gets the default one.
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        ProgressRun run(view.get());
        run.start("正在导入数据，请稍候...", 100, "进度");
        FLSDSheetImport import(*this, correct, faulty, view.get());
        return import.run(fileName, mapping, rowKeys);
    } catch (const std::exception& e) {
        Fail("DoImportExcelObjects", e.what());
        return -1;
    }
}

// ---- the template import ------------------------------------------------------------------------------

bool TQWT_FLSD_TaxItemManager::GetTemplateHash(const std::string& fileName, std::uint32_t& hash,
                                               std::string& message) {
    return WorkbookHeaderHash(fileName, hash, message);
}

// Compares only the heading rows, by hash, of the chosen file and the shipped template named after
// the item's full name. Data rows do not matter, but a renamed, moved or added heading makes the
// file refused.
bool TQWT_FLSD_TaxItemManager::CheckTemplateFile(const std::string& fileName, std::string& message) {
    std::string caption, help;
    GetSDXMFullName(caption);
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (subApp) subApp->GetHelpPath(help);
    // The templates ship as workbooks of the shared template writer.
    const std::string templateFile = help + "zy/" + caption + ".xlsx";
    // This overload returns false on a file system error and does not throw, so a template that
    // cannot be reached is reported as missing.
    std::error_code ec;
    if (!std::filesystem::exists(templateFile, ec)) {
        message = Format("系统模板文件[%s]不存在，导入失败", caption);
        return false;
    }
    std::uint32_t own = 0, theirs = 0;
    // The hash function fills message itself on failure. The user's file is read only after the
    // template's hash has been obtained.
    if (!GetTemplateHash(templateFile, own, message) || !GetTemplateHash(fileName, theirs, message)) return false;
    if (own != theirs) {
        message = "您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。";
        return false;
    }
    return true;
}

std::int32_t TQWT_FLSD_TaxItemManager::ImportObjects(ComPtr<IQWT_FLSD_TaxItems>& items, const std::string& fileName,
                                                     IProgressView* progress) {
    TraceScope trace(TraceName("ImportObjects"));
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "ImportObjects",
                            [&](IProgressView* view) -> std::int32_t {
        // Refused before the file is touched, so nothing is read for a month that has already been
        // declared.
        if (MonthDeclared()) {
            ErrorInfo->SetError(kFLSDDeclared,
                                Format("发放月份[%s]的数据已经正常申报，不能再重新生成数据！", IncomeMonth()));
            return -1;
        }
        // A list passed in is added to and not cleared; one is made only when the caller has none.
        if (!items) NewTaxItems(items);
        return DoImportObjects(items, fileName, view);
    });
}

std::int32_t TQWT_FLSD_TaxItemManager::DoImportObjects(ComPtr<IQWT_FLSD_TaxItems>& items, const std::string& fileName,
                                                       IProgressView* progress) {
    TraceScope trace("TTaxItemManager.DoImportObjects");
    try {
        ErrorInfo->Reset();
        std::error_code ec;
        if (!std::filesystem::exists(fileName, ec)) {
            ErrorInfo->SetError(1, Format("您选择的导入文件[%s]不存在！", fileName));
            return -1;
        }
        // Lower-cased first, so "DATA.XLSX" is accepted as well.
        const std::string ext = lowerCase(std::filesystem::path(fileName).extension().string());
        if (ext != ".xls" && ext != ".xlsx" && ext != ".et") {
            ErrorInfo->SetError(1, "不支持该类型文件的导入。");
            return -1;
        }
        std::string message;
        if (!CheckTemplateFile(fileName, message)) {
            ErrorInfo->SetError(1, message);
            return -1;
        }
        ProgressRun run(progress);
        run.start("正在导入文件，请稍等", 100, "进度");
        SheetImport sheet;
        if (!sheet.open(fileName, ErrorInfo.get())) {
            // Replaces the code of the failed open but keeps its message, which is read before the
            // new error is set.
            ErrorInfo->SetError(kFLSDOpenFailed, ErrorTextOf(ErrorInfo.get()));
            return -1;
        }
        int typeCol = -1, numberCol = -1, itemCol = -1;
        std::vector<std::string> headers;
        for (int c = 0; c < sheet.cols(); ++c) {
            // Required headings may carry stars; without them "*证件类型" is found as "证件类型". The
            // cleaned texts are kept because the cell loop looks the manager's columns up by them.
            const std::string header = replaceAll(sheet.cellText(c, 0), "*", "");
            headers.push_back(header);
            if (sameText(header, "证件类型")) typeCol = c;
            else if (sameText(header, "证件号码")) numberCol = c;
            else if (sameText(header, "所得项目")) itemCol = c;
        }
        if (typeCol < 0 || numberCol < 0) {
            ErrorInfo->SetError(kFLSDMustImport, Format("[%s]为必导入列，请重新选择。", typeCol < 0 ? "证件类型" : "证件号码"));
            return -1;
        }
        std::string name;
        GetSDXMName(name);
        std::string lines;
        auto report = [&](const std::string& first, const std::string& why) {
            lines += Format("\r\n%s\r\n%s\r\n\r\n", first, why);
        };
        run->SetMax(sheet.rows());
        auto incomeItems = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
        auto documentTypes = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        int empty = 0;
        // Covers all rows below, so the values for new records are worked out once per import.
        PassHold hold(*this);
        for (int r = 1; r < sheet.rows(); ++r) {
            run->SetPosition(r);
            run->SetText(Format("正在读取文件[%d/%d]", r, sheet.rows()));
            run->ProcessMessages();
            const std::string typeText = trim(sheet.cellText(typeCol, r));
            const std::string number = trim(sheet.cellText(numberCol, r));
            std::string line = Format("行:%d,证件类型:%s,证件号码:%s ", r + 1, typeText, number);
            bool blank = true;
            for (int c = 0; c < sheet.cols() && blank; ++c) blank = trim(sheet.cellText(c, r)).empty();
            if (blank) {
                ++empty;
                continue;
            }
            ComPtr<IQWT_FLSD_TaxItem> record;
            // A record that cannot be made ends the reading but not the import: the rows taken so
            // far stay in the list and the report is still written.
            if (NewTaxItem(record) != 0 || !record) {
                report(line, ErrorTextOf(ErrorInfo.get()));
                ErrorInfo->Reset();
                break;
            }
            record->SetTagValue("EDITSTATE", "3");
            record->SetTagValue("SAVETYPE", "INSERT");
            std::string code;
            // Without an item column the code the new record already has is used. A text the
            // dictionary cannot resolve refuses only this row, whereas the mapped import stops
            // there.
            if (itemCol >= 0)
                incomeItems->GetCodeByAny(trim(sheet.cellText(itemCol, r)), code);
            else
                record->GetSDXM(code);
            if (code.empty()) {
                report(line, "所得项目不能为空。");
                continue;
            }
            std::string own;
            record->GetSDXM(own);
            if (own != code) record->SetSDXM(code);
            std::string type;
            documentTypes->GetCodeByAny(typeText, type);
            // The payee is attached before the cells are read, the reverse of the mapped import.
            // No sheet row is passed, because a failure goes into the text report and the record
            // is dropped.
            if (UpdateNsrInfo(type + "_" + number, record.get(), false, 0, -1) != 0) {
                report(line, ErrorTextOf(ErrorInfo.get()));
                continue;
            }
            bool dropped = false;
            for (int c = 0; c < sheet.cols() && !dropped; ++c) {
                if (c == typeCol || c == numberCol) continue;
                const std::string& header = headers[static_cast<std::size_t>(c)];
                const int at = ColumnInfos->IndexOfCaption(header);
                std::string text = trim(sheet.cellText(c, r));
                // An empty cell leaves the value the new record already has. The mapped import
                // differs: it stores a blank amount as zero.
                if (at < 0 || text.empty()) continue;
                std::string prop;
                const std::int32_t kind = ColumnAt(ColumnInfos.get(), at, prop)->GetColumnType();
                // An amount that cannot be taken refuses its row, never reads as 0.
                std::string refusal = kind == 2 || kind == 3 ? amountText(text, header, text) : std::string();
                if (kind == 10 && prop == "JJBL" && !isDividendWithShare(code)) text = "0.0";
                try {
                    if (refusal.empty()) SetDisplayValue(record.get(), at, text);
                } catch (const std::exception& e) {
                    refusal = e.what();
                }
                if (!refusal.empty()) {
                    report(Format("行:%d 列:%d 列名:[%s]", r + 1, c + 1, header), refusal);
                    // Ends the row at its first refused cell, so the report names one cell per row
                    // even if others are bad too.
                    dropped = true;
                }
            }
            if (dropped) continue;
            std::string xm, zzlx, zzhm;
            record->GetXM(xm);
            record->GetZZLX(zzlx);
            record->GetZZHM(zzhm);
            std::string typeName;
            documentTypes->GetNameByCode(zzlx, typeName);
            // Rebuilt from the record, which by now has its payee, so later messages can name the
            // person.
            line = Format("行:%d ", r + 1) + Format("姓名：%s  证件类型：%s  证件号码：%s", xm, typeName, zzhm);
            std::string params;
            SetParam(params, "EDITSTATE", "3");
            SetParam(params, "EXCEL_ROW", std::to_string(r + 1));
            if (record->CalcTax(params) != 0) {
                std::string reason;
                record->GetFirstErrorMsg(reason);
                report(line, reason);
                // Cleared so that this row's message cannot turn up in the report of a later one.
                ErrorInfo->Reset();
                continue;
            }
            std::string caption;
            const std::int32_t check = VerifyObject(record.get(), caption, params);
            if (check != 0) {
                report(line, ErrorTextOf(ErrorInfo.get()));
                ErrorInfo->Reset();
            }
            // Only -1 keeps the row out. Another non-zero result is reported above and the record
            // is still added, so a row can appear both in the report and in the list.
            if (check != -1) items->AddTaxItem(record.get());
        }
        // Leaves out the heading and the blank rows: 13 sheet rows with 2 blank ones give 10. The
        // lower bound keeps an empty sheet from giving -1.
        const int read = std::max(0, sheet.rows() - empty - 1);
        const std::string text = std::string(kImportRule) + name + " 导入信息\r\n" + kImportRule + "\r\n" + kImportRule +
                                 Format("共读取[%d]条信息，其中[%d]条信息正确，可以导入。", read, items->GetCount()) +
                                 "\r\n" + kImportRule + "\r\n" + lines;
        // Set on success too: the caller gets the report through the error information while the
        // method returns 0, even when every row was refused.
        ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(text));
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxItemManager.DoImportObjects]") + e.what());
        ErrorInfo->SetError(kItemMgrCaught, std::string("[TTaxItemManager.DoImportObjects]") + e.what());
        return -1;
    }
}

// ---- exports ----------------------------------------------------------------------------------------

namespace {

ExportSheet flsdRecordSheet(TQWT_FLSD_TaxItemManager& m, std::vector<ExportColumn> columns) {
    ExportSheet sheet;
    sheet.columns = std::move(columns);
    // Holds the manager by reference, so the sheet must not outlive it. The column's source is the
    // index GetDisplayValue expects, and so exported cells read as they do on screen. An entry
    // that is no record of this kind leaves the text untouched.
    sheet.cell = [&m](IInterface* entry, const ExportColumn& column, std::string& text) {
        if (auto item = flsdRecordOf(entry)) m.GetDisplayValue(item.get(), column.source, text);
    };
    return sheet;
}

}  // namespace

std::int32_t TQWT_FLSD_TaxItemManager::ExportObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace(TraceName("ExportObjects"));
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "ExportObjects",
                            [&](IProgressView* view) -> std::int32_t {
        const ExportSheet sheet = flsdRecordSheet(*this, ExportableColumns(ColumnInfos.get()));
        return ExportItemRecords(ErrorInfo.get(), info, sheet, view) == 0 ? 0 : -1;
    });
}

std::int32_t TQWT_FLSD_TaxItemManager::ExportObjects(IExportInfo* info, IColumnInfos* columns,
                                                     IProgressView* progress) {
    TraceScope trace(TraceName("ExportObjects"));
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "ExportObjects",
                            [&](IProgressView* view) -> std::int32_t {
        // No selection gives an empty column list, not all exportable columns; those come from the
        // overload without a column argument.
        auto chosen = columns ? ChosenExportColumns(columns, ColumnInfos.get()) : std::vector<ExportColumn>{};
        const ExportSheet sheet = flsdRecordSheet(*this, std::move(chosen));
        return ExportItemRecords(ErrorInfo.get(), info, sheet, view) == 0 ? 0 : -1;
    });
}

// The refused rows under the imported sheet's own headings: the numbered messages first, then the
// cells as the import read them.
std::int32_t TQWT_FLSD_TaxItemManager::ExportErrorObjects(IExportInfo* info, IExcelColumnInfoItems* mapping,
                                                          IProgressView* progress) {
    TraceScope trace(TraceName("ExportErrorObjects"));
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "ExportErrorObjects",
                            [&](IProgressView* view) -> std::int32_t {
        // The mapping has to be the one used for the import, because the stored cells refer to its
        // entries by position. Messages and cells come from what importRow left on each record, so
        // the workbook itself is not read again.
        const ExportSheet sheet = RefusedRowsSheet(
            mapping, [](IInterface* entry, std::string& out) { flsdRecordOf(entry)->GetErrorMsg(out); },
            [](IInterface* entry, std::string& out) { flsdRecordOf(entry)->GetExcelContent(out); });
        return ExportItemRecords(ErrorInfo.get(), info, sheet, view) == 0 ? 0 : -1;
    });
}

}  // namespace qwt::classinc
