// Spreadsheet import, the import template and the export of a non-resident item manager. The
// export and the template download are the ones every income family shares
// (kernel/bo/itemmgr); the import reads the sheet through the shared sheet reader.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/bo/itemmgr/export.h"
#include "kernel/bo/itemmgr/importedcells.h"
#include "kernel/bo/itemmgr/mappedimport.h"
#include "kernel/bo/itemmgr/sheetimport.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/keyeditems.h"
#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/loghold.h"
#include "kernel/rtl/json.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/records/taxitem.h"

namespace qwt::nonres {

namespace {

ComPtr<IQWT_FJM_TaxItem> fjmRecordOf(IInterface* entry) { return ComPtr<IInterface>(entry).as<IQWT_FJM_TaxItem>(); }

// The cells of an export of the manager's records: the display text of each served column, the
// stored value of an amount.
ExportSheet fjmRecordSheet(TQWT_FJM_TaxItemManager& m, std::vector<ExportColumn> columns) {
    ExportSheet sheet;
    sheet.columns = std::move(columns);
    sheet.cell = [&m](IInterface* entry, const ExportColumn& column, std::string& text) {
        auto item = fjmRecordOf(entry);
        if (!item) return;
        m.GetTextByColumn(item.get(), column.source, text);
        // An amount cell is written as a number: a rate shown with "%" or a treaty rate shown as
        // not claimed would be written as 0, so the cell takes the stored amount.
        if (!column.numeric()) return;
        ComPtr<IColumnInfos> own;
        m.GetColumnInfos(own);
        std::string prop;
        if (own && ColumnAt(own.get(), column.source, prop) && item->HasProperty(prop))
            item->GetPropValueByName(prop, text);
    };
    return sheet;
}

}  // namespace

// One spreadsheet import of non-resident records: the sheet opened and checked through the shared
// reader, then a record per row made, matched to its payee, checked for the income item the payee
// may have, filled, calculated and verified, into the accepted or the refused list.
class TQWT_FJM_TaxItemManager::FJMSheetImport : private MappedImport {
public:
    FJMSheetImport(TQWT_FJM_TaxItemManager& m, IQWT_FJM_TaxItems* items, IQWT_FJM_TaxItems* failed,
                   IProgressView* progress)
        : m_(m), items_(items), failed_(failed), progress_(progress) {}

    std::int32_t run(const std::string& fileName, IExcelColumnInfoItems* columns, std::string& rowText) {
        MappedImportRules rules;
        rules.itemCaptions = {"所得项目"};
        rules.mustImportCode = kMustImportColumn;
        if (!begin(fileName, columns, m_.ColumnInfos.get(), rules, m_.ErrorInfo.get())) return -1;
        incomeItems_ = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
        documentTypes_ = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        lateMonth_ = m_.IncomeMonth() >= m_.WithholdingMonth();
        if (rowText.empty()) {
            if (const std::string refusal = firstRows({typeAt_, numberAt_}, progress_); !refusal.empty()) {
                m_.ErrorInfo->SetError(1, refusal);
                return -1;
            }
        } else {
            chooseRefusedRows(rowText);
        }
        progress_->SetMax(static_cast<std::int32_t>(rows_.size()));
        prepareRows();
        collective_.emplace(true);
        TQWT_FJM_TaxItemManager::PeriodHold period(m_);
        RecordRun records;  // one reading of the month's parameters for every record the rows make
        const LogSettingHold logging;  // each row's checks and calculation trace their steps
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            progress_->SetPosition(static_cast<std::int32_t>(i + 1));
            progress_->ProcessMessages();
            const std::int32_t result = importRow(rows_[i]);
            if (result < 0) return -1;  // an income item this manager does not handle
            if (result > 0) break;      // no record could be made: what was read stands
        }
        sortBySheetRow(items_);
        sortBySheetRow(failed_);
        rowText = joinedLines();
        return 0;
    }

private:
    static constexpr std::int32_t kMustImportColumn = 2002021;

    // The key of the record met at a position of met_.
    struct MetKey {
        FJMSheetImport* self;
        bool operator()(int at, std::string& out) const {
            self->met_[static_cast<std::size_t>(at)].record->GetUniqueKey(out);
            return true;
        }
    };
    MetKey metKey() { return MetKey{this}; }

    // A re-import reads the rows the refused records came from, and starts the refused list anew.
    void chooseRefusedRows(const std::string& rowText) {
        std::string key;
        // From the last record back, so that of two listed records of one key the later is met.
        for (int i = items_->GetCount(); i-- > 0 && m_.CheckRepeatNsr;) {
            ComPtr<IQWT_FJM_TaxItem> r;
            items_->GetTaxItem(i, r);
            if (!r) continue;
            r->GetUniqueKey(key);
            if (seen_.firstOrNote(key, static_cast<int>(met_.size()), metKey()) < 0) met_.push_back({r, -1});
        }
        std::vector<int> rowIds;
        std::string errors;
        for (int i = 0, n = failed_->GetCount(); i < n; ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            failed_->GetTaxItem(i, r);
            if (!r) continue;
            r->GetErrorMsg(errors);
            rowIds.push_back(FirstRowId(errors, 0));
        }
        refusedRows(rowText, items_->GetCount() > 0, rowIds);
        failed_->Clear();
    }

    // What every row shares: the batch of the rows' cells, each entry's caption and the column
    // its text is set through, the row's buffers.
    void prepareRows() {
        batch_ = std::make_shared<ImportedCells>(entries_.size(), rows_.size());
        raw_.assign(entries_.size(), std::string());
        captions_.assign(entries_.size(), std::string());
        setAt_.assign(entries_.size(), -1);
        rowOf_.reserve(rows_.size());
        seen_.reserve(met_.size() + rows_.size());
        met_.reserve(met_.size() + rows_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].info) continue;
            entries_[i].info->GetCaption(captions_[i]);
            setAt_[i] = ColumnIndexOf(m_.ColumnInfos.get(), captions_[i], true);
        }
    }

    // The row's cells into the buffers and the batch; the record keeps its place there and
    // writes its ExcelContent, [{"RowId":r,"ColId":i,"Value":text},...], when asked for.
    void readRow(int r) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            raw_[i].clear();
            const int col = entries_[i].sheetColumn;
            if (col >= 0 && col < sheet_.cols()) sheet_.cells()->GetCellText(col, r, raw_[i]);
        }
    }
    void keepRow(IQWT_FJM_TaxItem* record, int r) {
        const std::size_t at = batch_->beginRow(r);
        for (const std::string& text : raw_) batch_->addCell(text);
        if (auto* own = dynamic_cast<TQWT_FJM_TaxItem*>(record)) {
            own->SetImportedRow(batch_, at);
        } else {
            batch_->contentOf(at, content_);
            record->SetExcelContent(content_);
        }
    }
    const std::string& rawAt(int at) const {
        static const std::string none;
        return at < 0 ? none : raw_[static_cast<std::size_t>(at)];
    }

    std::string itemName(const std::string& code) {
        std::string name;
        incomeItems_->GetNameByCode(code, name);
        return name.empty() ? code : name;
    }

    void refuse(IQWT_FJM_TaxItem* r, const std::string& prop, const std::string& text, int row) {
        std::string errors;
        r->GetErrorMsg(errors);
        AddImportError(errors, prop, text, row + 1);
        r->SetErrorMsg(errors);
        failed_->AddTaxItem(r);
    }

    // Why the payee may not have a record of the code; empty when it may.
    std::string payeeRefusal(INsrItem* payee, const std::string& code, std::string& prop) {
        if (payee->GetSBFS() == 2) {
            prop = "XM";
            return "申报方式为\"汇总申报\"的人员不允许填写非居民所得";
        }
        if (lateMonth_ && (code == "0401" || code == "0402" || code == "0403" || code == "0499")) {
            const std::int32_t kind = payee->GetRZSGLX();
            const bool refused = (kind == 21 && code == "0403") || (kind == 22 && code == "0402") ||
                                 (kind == 29 && (code == "0402" || code == "0403"));
            if (refused) {
                prop = "SDXM";
                return Format("不支持的所得项目类型[%s]！", itemName(code));
            }
        }
        return {};
    }

    // 0 the row was taken (accepted or refused), -1 the import ends, 1 no further rows.
    std::int32_t importRow(int r) {
        readRow(r);
        std::string code = m_.SDXM;
        bool tested = true;
        std::string name;
        if (itemAt_ >= 0) {
            name = trim(rawAt(itemAt_));
            std::string found;
            if (!name.empty()) incomeItems_->GetCodeByName(name, found);
            if (found.empty())
                tested = false;
            else
                code = found;
        }
        if (!m_.IsSupportSDXM(code)) {
            m_.ErrorInfo->SetError(1, Format("不支持的所得项目[%s]！", itemName(code)));
            return -1;
        }
        ComPtr<IQWT_FJM_TaxItem> r0;
        if (m_.NewTaxItem(r0, code) != 0 || !r0) return 1;
        IQWT_FJM_TaxItem* record = r0.get();
        // Most records start with the same tag: its rewrite is worked out once.
        record->GetTag(tag_);
        tagKey_.assign(1, '\x01');
        tagKey_ += tag_;
        record->SetTag(tags_.get(tagKey_, [&] {
            std::string t = tag_;
            SetParam(t, "EDITSTATE", "3");
            SetParam(t, "SAVETYPE", "INSERT");
            return t;
        }));
        std::string own;
        record->GetSDXM(own);
        if (own != code) record->SetSDXM(code);

        std::string documentType;
        documentTypes_->GetCodeByName(trim(rawAt(typeAt_)), documentType);
        const std::string number = trim(rawAt(numberAt_));
        keepRow(record, r);
        rowOf_.set(numberOf(record), r);

        if (!tested) {
            // A text that names no item is told with its row: a header moved by a column puts
            // another column's text here.
            refuse(record, "SDXM",
                   name.empty() ? std::string("所得项目不能为空")
                                : Format("第%d行[所得项目]：不支持的所得项目[%s]！请检查表头是否与数据列对齐。", r + 1, name),
                   r);
            return 0;
        }
        if (m_.SDXM == "0701" && code == "0708") {
            refuse(record, "SDXM", Format("不支持的所得项目[%s]！", itemName(code)), r);
            return 0;
        }
        ComPtr<INsrItems> payees = loadedRegister();
        const int at = payees ? payees->IndexOfZZLXZZHM(documentType, number) : -1;
        ComPtr<INsrItem> payee;
        if (at >= 0) payees->GetNsrItem(at, payee);
        if (!payee) {
            refuse(record, "ZZHM", Format("当前企业没有证件号码为[%s]的人员信息，请检查。", number), r);
            return 0;
        }
        std::string prop;
        const std::string refusal = payeeRefusal(payee.get(), code, prop);
        if (!refusal.empty()) {
            refuse(record, prop, refusal, r);
            return 0;
        }

        m_.DoBeforeImportItem(record);
        if (!fill(record, code, r)) {
            failed_->AddTaxItem(record);
            return 0;
        }
        if (m_.UpdateFoundNsrInfo(documentType, number, payee.get(), record, r + 1, *collective_) != 0) {
            failed_->AddTaxItem(record);
            return 0;
        }
        if (emptyLJXQSR_ && emptyYKJSE_ && m_.DoUpdateTaxItemBasicData(record, nullptr, false) != 0) {
            std::string text;
            m_.ErrorInfo->GetErrorMsg(text);
            refuse(record, "", text, r);
            return 0;
        }
        if (record->CalcTax(calcTag_) != 0) {
            refuse(record, "", "算税出错", r);
            return 0;
        }
        m_.DoAfterImportItem(record);
        bool refused = record->Verify(std::to_string(r + 1)) == -1;
        if (m_.CheckRepeatNsr && markDuplicate(r0, r)) refused = true;
        if (refused) {
            failed_->AddTaxItem(record);
            return 0;
        }
        record->GetNSRID(line(r));
        items_->AddTaxItem(record);
        return 0;
    }

    // Stores the row's cells into the record; false when a cell was refused.
    bool fill(IQWT_FJM_TaxItem* record, const std::string& code, int r) {
        emptyLJXQSR_ = emptyYKJSE_ = false;
        std::string& changed = changed_;
        changed.assign(1, '|');
        bool failed = false;
        std::string& problem = problem_;
        std::string& text = text_;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const MappedColumn& e = entries_[i];
            const int at = static_cast<int>(i);
            if (e.column < 0 || e.sheetColumn < 0 || at == typeAt_ || at == numberAt_ || at == itemAt_) continue;
            const std::string& caption = captions_[i];
            sheet_.cells()->GetCellProblem(e.sheetColumn, r, problem);
            if (!problem.empty()) {
                failed = markCell(record, e.prop, problem, r);
                continue;
            }
            const std::string_view trimmed = trimmedView(raw_[i]);
            text.assign(trimmed.data(), trimmed.size());
            if (code == "0109" && text.empty() && e.prop == "LJXQSR") emptyLJXQSR_ = true;
            if (code == "0109" && text.empty() && e.prop == "YKJSE") emptyYKJSE_ = true;
            if (text.empty() && !(code == "0108" && e.prop == "MSSD")) continue;
            if (u8Length(text) > kImportMaxCellChars) {
                failed = markCell(record, e.prop, ImportCellTooLongText(), r);
                continue;
            }
            if (e.type == 2 || e.type == 3) {
                Currency value;
                const bool sharePrice = m_.IsSupportSDXM("0109") && isSharePrice(e.prop);
                const ImportAmount read = ReadImportAmount(text.empty() ? "0" : text, sharePrice ? 4 : 2, value);
                if (read != ImportAmount::Read) {
                    failed = markCell(record, e.prop,
                                      read == ImportAmount::NotNumber ? std::string("数据格式不正确")
                                                                      : Format(kTooLargeMsg, WithoutStars(caption)),
                                      r);
                    continue;
                }
                text = value.toPlainString();
            } else if (e.type == 10 && e.prop == "JJBL" && code != "0701" && code != "0702" && code != "0709") {
                text = "0.0";
            } else if (!isXmlText(text)) {
                failed = markCell(record, e.prop,
                                  Format("第%d行[%s]含有控制字符或无效编码的文字，请修改后重新导入。", r + 1,
                                         WithoutStars(caption)),
                                  r);
                continue;
            }
            try {
                if (setAt_[i] >= 0) m_.SetTextByColumn(record, setAt_[i], text);
            } catch (const std::exception& ex) {
                markCell(record, e.prop, ex.what(), r);  // the refusal belongs to its own cell
                return false;
            }
            changed += e.prop;
            changed += '|';
        }
        if (failed) return false;
        record->GetTag(tag_);
        tagKey_.assign(tag_);
        tagKey_ += '\x02';
        tagKey_ += changed;
        record->SetTag(tags_.get(tagKey_, [&] {
            std::string t = tag_;
            SetParam(t, "COL_USERCHANGE", changed);
            return t;
        }));
        return true;
    }

    static bool isSharePrice(const std::string& prop) {
        for (const char* p : {"GPQQXQGPMGJG", "GPQQZFMGSQJG", "GPZZXQRGPJG", "GPZZSQRGPJG", "XZXGPDJRJG", "XZXGPJJZJG"})
            if (prop == p) return true;
        return false;
    }

    static bool markCell(IQWT_FJM_TaxItem* r, const std::string& prop, const std::string& text, int row) {
        std::string errors;
        r->GetErrorMsg(errors);
        AddImportError(errors, prop, text, row + 1);
        r->SetErrorMsg(errors);
        return true;
    }

    // A record whose own key (payee, month and item, or its row id for the types keyed by it)
    // an earlier row already had: both are refused, naming their rows. True for a duplicate.
    bool markDuplicate(const ComPtr<IQWT_FJM_TaxItem>& record, int r) {
        static const char* const kDuplicate = "模板中该人员存在多条数据，请检查后重新导入。";
        std::string& key = key_;
        record->GetUniqueKey(key);
        // One look-up both tells a key met before and notes a new one.
        const int first = seen_.firstOrNote(key, static_cast<int>(met_.size()), metKey());
        if (first < 0) {
            met_.push_back({record, r});
            return false;
        }
        const ComPtr<IQWT_FJM_TaxItem> earlier = met_[static_cast<std::size_t>(first)].record;
        int earlierRow = met_[static_cast<std::size_t>(first)].row;
        if (earlierRow < 0) {
            std::string content;
            earlier->GetExcelContent(content);
            earlierRow = FirstRowId(content, -1);
        }
        earlier->AddError("", kDuplicate, std::to_string(earlierRow + 1), false);
        if (items_->IndexOf(earlier.get()) >= 0) {
            items_->Remove(earlier.get());
            failed_->AddTaxItem(earlier.get());
            if (earlierRow >= 0) line(earlierRow).clear();
        }
        record->AddError("", kDuplicate, std::to_string(r + 1), false);
        line(r).clear();
        return true;
    }

    // Both lists in the order of the sheet rows their records came from (a refused record of an
    // earlier import, without a row of this one, first).
    void sortBySheetRow(IQWT_FJM_TaxItems* list) {
        // Mostly in order already: the rows alone are read first, and nothing moves when they are.
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(list->GetCount()));
        bool whole = true;
        for (int i = 0, n = list->GetCount(); i < n && whole; ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            list->GetTaxItem(i, r);
            if (r)
                rows.push_back(rowOf_.find(numberOf(r.get())));
            else
                whole = false;
        }
        if (whole && std::is_sorted(rows.begin(), rows.end())) return;
        std::vector<std::pair<int, ComPtr<IQWT_FJM_TaxItem>>> sorted;
        for (int i = 0, n = list->GetCount(); i < n; ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            list->GetTaxItem(i, r);
            if (!r) continue;
            sorted.emplace_back(rowOf_.find(numberOf(r.get())), r);
        }
        auto byRow = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (std::is_sorted(sorted.begin(), sorted.end(), byRow)) return;
        std::stable_sort(sorted.begin(), sorted.end(), byRow);
        list->Clear();
        for (auto& entry : sorted) list->AddTaxItem(entry.second.get());
    }

    static std::uint64_t numberOf(IQWT_FJM_TaxItem* record) { return reinterpret_cast<std::uintptr_t>(record); }

    ComPtr<INsrItems> loadedRegister() {
        if (!register_) {
            ComPtr<ITaxNsrManager> staff = TryGetTaxNsrManager();
            if (!staff) throw ServiceError("创建人员信息管理接口失败！");
            if (!staff->IsInitialized()) staff->Init("", 0);
            staff->GetNsrItems(register_);
        }
        return register_;
    }

    TQWT_FJM_TaxItemManager& m_;
    IQWT_FJM_TaxItems* const items_;
    IQWT_FJM_TaxItems* const failed_;
    IProgressView* const progress_;
    std::shared_ptr<ImportedCells> batch_;  // every read row's cells, for the records' ExcelContent
    std::vector<std::string> raw_;          // the row's cell texts, in map order
    std::vector<std::string> captions_;     // per entry, its column's caption
    std::vector<int> setAt_;                // per entry, the column its text is set through; -1 none
    std::string content_, changed_, problem_, text_, tag_, tagKey_, key_;  // a row's buffers, kept from row to row
    TagRewrites<> tags_;
    // The records whose keys the duplicate check met, each with its sheet row (-1 for a record
    // listed before this import), and the first of them of each key.
    struct Met {
        ComPtr<IQWT_FJM_TaxItem> record;
        int row;
    };
    std::vector<Met> met_;
    FirstPositions<> seen_;
    PositionTable rowOf_;  // the sheet row of each record made, by its address
    ComPtr<ISDXMCodeDict> incomeItems_;
    ComPtr<IZZLXCodeDict> documentTypes_;
    ComPtr<INsrItems> register_;
    std::optional<CollectivePayeeIds> collective_;  // the collective payees' ids, read once for the rows
    std::string calcTag_ = "SAVETYPE=IMPORT_EXCEL;";
    bool lateMonth_ = false;
    bool emptyLJXQSR_ = false, emptyYKJSE_ = false;
};

std::int32_t TQWT_FJM_TaxItemManager::DownLoadTemplet() {
    TraceScope trace(TraceName("DownLoadTemplet"));
    try {
        ErrorInfo->Reset();
        std::string templateFile;
        GetTempletFileName(templateFile);
        return DownloadItemTemplate(templateFile, TempletName, TempletExtension, ErrorInfo.get());
    } catch (const std::exception& e) {
        Fail("DownLoadTemplet", e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemManager::ExportObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace(TraceName("ExportObjects"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        const ExportSheet sheet = fjmRecordSheet(*this, ExportableColumns(ColumnInfos.get()));
        return ExportItemRecords(ErrorInfo.get(), info, sheet, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ExportObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemManager::ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) {
    TraceScope trace(TraceName("ExportObjects"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        auto chosen = columns ? ChosenExportColumns(columns, ColumnInfos.get()) : std::vector<ExportColumn>{};
        const ExportSheet sheet = fjmRecordSheet(*this, std::move(chosen));
        return ExportItemRecords(ErrorInfo.get(), info, sheet, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ExportObjects", e.what());
        return -1;
    }
}

// The refused rows under the imported sheet's own headings: the numbered messages first, then
// the cells as the import read them.
std::int32_t TQWT_FJM_TaxItemManager::ExportErrorObjects(IExportInfo* info, IExcelColumnInfoItems* headings,
                                                         IProgressView* progress) {
    TraceScope trace(TraceName("ExportErrorObjects"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        const ExportSheet sheet = RefusedRowsSheet(
            headings, [](IInterface* entry, std::string& out) { fjmRecordOf(entry)->GetErrorMsg(out); },
            [](IInterface* entry, std::string& out) { fjmRecordOf(entry)->GetExcelContent(out); });
        return ExportItemRecords(ErrorInfo.get(), info, sheet, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ExportErrorObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemManager::ImportExcelObjects(const std::string& fileName, IQWT_FJM_TaxItems* items,
                                                         IProgressView* progress, std::string& report,
                                                         IExcelColumnInfoItems* columns,
                                                         IQWT_FJM_TaxItems* failedItems) {
    TraceScope trace(TraceName("ImportExcelObjects"));
    try {
        ErrorInfo->Reset();
        if (!items || !failedItems) throw std::invalid_argument("导入结果列表不能为空。");
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        ProgressRun run(view.get());
        run.start("正在导入数据，请稍候...", 100, "进度");
        FJMSheetImport import(*this, items, failedItems, view.get());
        return import.run(fileName, columns, report);
    } catch (const std::exception& e) {
        Fail("DoImportExcelObjects", e.what());
        return -1;
    }
}

}  // namespace qwt::nonres
