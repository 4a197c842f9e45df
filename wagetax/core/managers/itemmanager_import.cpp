// Spreadsheet import of the item managers' records: the sheet's rows become records of the item,
// matched to their payees and checked, in an accepted and a rejected list; nothing is saved here.
// Also the item's import template and its download.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/loghold.h"
#include "kernel/bo/itemmgr/sheetimport.h"
#include "kernel/bo/keyeditems.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/bo/itemmgr/importedcells.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitem.h"
#include "wagetax/core/records/taxitem_gzxj.h"

namespace qwt::wagetax {

namespace {

// True when `t` is already the plain text of the amount it reads as with `places` decimals: an
// optional minus before a nonzero value, no leading zero, no trailing zero or point, at most
// `places` decimals (so nothing was rounded). Most cells of a sheet are written so.
bool isPlainAmountText(std::string_view t, int places) {
    std::size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    const std::size_t intBegin = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const std::size_t intDigits = i - intBegin;
    if (intDigits == 0 || (intDigits > 1 && t[intBegin] == '0')) return false;
    if (i == t.size()) return intBegin == 0 || t[intBegin] != '0';  // "-0" reads as "0"
    if (t[i] != '.') return false;
    const std::size_t fracBegin = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const std::size_t fracDigits = i - fracBegin;
    return i == t.size() && fracDigits > 0 && fracDigits <= static_cast<std::size_t>(places) && t[i - 1] != '0';
}

// The payee keys an import met, each told once: the texts side by side in one buffer, found
// through the kernel's table of first positions. No allocation per row.
class SeenTexts {
public:
    void reserve(std::size_t count) {
        spans_.reserve(count);
        first_.reserve(count);
    }
    // False when the text was met before; else keeps it.
    bool insert(std::string_view text) {
        const int position = static_cast<int>(spans_.size());
        const auto textAt = [this](int at, std::string& out) {
            const auto& span = spans_[static_cast<std::size_t>(at)];
            out.assign(texts_, span.first, span.second);
            return true;
        };
        if (first_.firstOrNote(text, position, textAt) >= 0) return false;
        spans_.push_back({texts_.size(), text.size()});
        texts_.append(text);
        return true;
    }

private:
    std::string texts_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // offset and length in texts_
    FirstPositions<> first_;
};

constexpr std::int32_t kItemMgrMustImport = 2002021;
constexpr const char* kMustImport = "[%s]为必导入列，请重新选择。";
constexpr const char* kDuplicatePayee = "模板中该人员存在多条数据，请检查后重新导入。";
constexpr const char* kBadNumber = "数据格式不正确";
// A cell text no document could hold (isXmlText): the sheet row and the column's caption.
constexpr const char* kBadCellText = "第%d行[%s]含有控制字符或无效编码的文字，请修改后重新导入。";

// Share prices of equity incentives keep four decimals; every other amount two.
constexpr const char* kSharePrices[] = {"GPQQXQGPMGJG", "GPQQZFMGSQJG", "GPZZXQRGPJG",
                                        "GPZZSQRGPJG",  "XZXGPDJRJG",   "XZXGPJJZJG"};

// The sheet row a record was read from: kept with a record of this library, else the first entry
// of its ExcelContent.
int contentRow(IQWT_YKYJ_TaxItem* item) {
    if (const auto* own = dynamic_cast<const TQWT_YKYJ_TaxItem*>(item); own && own->ImportedSheetRow() >= 0)
        return own->ImportedSheetRow();
    std::string content;
    item->GetExcelContent(content);
    return FirstRowId(content, 0);
}

// An error of the import itself on the record (see AddImportError).
void addImportError(IQWT_YKYJ_TaxItem* item, const std::string& prop, const std::string& text, int rowNo) {
    std::string current;
    item->GetErrorMsg(current);
    AddImportError(current, prop, text, rowNo);
    item->SetErrorMsg(current);
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

}  // namespace

std::int32_t TQWT_YKYJ_TaxItemManager::ImportExcelObjects(const std::string& fileName, IQWT_YKYJ_TaxItems* items,
                                                          IQWT_YKYJ_TaxItems* failedItems,
                                                          const TExcelColumnInfoRec* columnMap,
                                                          std::int32_t columnCount, std::string& rowKeys,
                                                          IProgressView* progress) {
    TraceScope trace(TraceName("ImportExcelObjects"));
    try {
        ErrorInfo->Reset();
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoImportExcelObjects(fileName, items, failedItems, columnMap, columnCount, rowKeys, view.get());
    } catch (const std::exception& e) {
        Fail("ImportExcelObjects", e.what());
        return -1;
    }
}

// One spreadsheet import, step by step: open the sheet and check it is the template, find the
// key columns and the rows to read, then make, fill and check a record per row, and put the
// accepted and rejected records in sheet order.
class TQWT_YKYJ_TaxItemManager::ExcelImport {
public:
    ExcelImport(TQWT_YKYJ_TaxItemManager& manager, IQWT_YKYJ_TaxItems* items, IQWT_YKYJ_TaxItems* failedItems,
                const TExcelColumnInfoRec* columnMap, std::int32_t columnCount, IProgressView* progress)
        : m_(manager), items_(items), failedItems_(failedItems), columnMap_(columnMap), columnCount_(columnCount),
          progress_(progress) {}
    ExcelImport(const ExcelImport&) = delete;
    ExcelImport& operator=(const ExcelImport&) = delete;

    std::int32_t Run(const std::string& fileName, std::string& rowKeys) {
        if (!openSheet(fileName) || !checkTemplate() || !findKeyColumns()) return -1;
        chooseRows(rowKeys);
        progress_->SetMax(static_cast<std::int32_t>(rows_.size()));
        progress_->SetPosition(0);
        prepareRows();
        NewItemDefaults defaults(m_);
        for (std::size_t i = 0; i < rows_.size() && !stopped_; ++i) {
            progress_->SetPosition(static_cast<std::int32_t>(i + 1));
            progress_->ProcessMessages();
            importRow(rows_[i]);
        }
        if (m_.NoWYID)
            restoreSheetOrderByPayee();
        else
            restoreSheetOrderByRow();
        rowKeys = joinLines(keys_);
        progress_->SetPosition(progress_->GetMax());
        return 0;
    }

private:
    // One entry of the column map as the import uses it.
    struct MapEntry {
        const TExcelColumnInfoRec* rec = nullptr;
        int column = -1;  // the manager's column of the caption; -1 none
        ComPtr<IColumnInfo> info;  // that column
        std::string prop;
        std::int32_t type = 0;
        bool sharePrice = false;
        // The properties the row walk treats apart, told once rather than per cell.
        bool mssd = false, ljsre = false, ykjse = false, annuityWay = false;
        PropRoute route;  // the property in the records' table, found at the first record set
    };

    struct KeyColumn {
        int index = -1;
        std::string caption;
    };

    // What a row brought before its record is checked.
    struct RowRecord {
        int r = 0;
        std::string rowText;
        std::string code;
        std::string itemError;
        ComPtr<IQWT_YKYJ_TaxItem> item;
        bool emptyLJSRE = false, emptyYKJSE = false;
    };

    bool refuse(std::int32_t code, const std::string& text) {
        m_.ErrorInfo->SetError(code, text);
        return false;
    }

    bool openSheet(const std::string& fileName) {
        if (!sheet_.open(fileName, m_.ErrorInfo.get())) return false;
        cells_ = sheet_.cells();
        sheetRows_ = sheet_.rows();
        sheetCols_ = sheet_.cols();
        return true;
    }

    // Every required column that may be imported is mapped.
    bool checkTemplate() {
        std::vector<std::string> mapped;
        for (int i = 0; i < columnCount_; ++i) mapped.push_back(columnMap_[i].PropName);
        return SheetImport::isTemplate(m_.ColumnInfos.get(), mapped, m_.ErrorInfo.get());
    }

    bool findKeyColumns() {
        for (int i = 0; i < columnCount_; ++i) {
            const std::string caption = WithoutStars(columnMap_[i].Caption);
            KeyColumn* key = nullptr;
            if (caption == "证件类型" || caption == "证照类型") key = &typeColumn_;
            else if (caption == "证件号码" || caption == "证照号码") key = &numberColumn_;
            else if (caption == "所得项目" || caption == "年金类型") key = &itemColumn_;
            if (!key) continue;
            key->index = columnMap_[i].ExcelIndex;
            key->caption = columnMap_[i].ExcelCaption;
        }
        if (typeColumn_.index < 0) return refuse(kItemMgrMustImport, Format(kMustImport, "证件类型"));
        if (numberColumn_.index < 0) return refuse(kItemMgrMustImport, Format(kMustImport, "证件号码"));
        return true;
    }

    std::string cellText(int col, int row) {
        std::string text;
        if (col >= 0 && col < sheetCols_) cells_->GetCellText(col, row, text);
        return text;
    }

    // The trimmed text of a cell, in `buffer` (its room kept for the next row).
    const std::string& trimmedCell(int col, int row, std::string& buffer) {
        buffer.clear();
        if (col >= 0 && col < sheetCols_) cells_->GetCellText(col, row, buffer);
        const std::string_view kept = trimmedView(buffer);
        if (kept.size() != buffer.size()) buffer.assign(kept.data(), kept.size());
        return buffer;
    }

    // The rows of an earlier import's rejects when rowKeys carries its keys, else every row below
    // the header.
    void chooseRows(const std::string& rowKeys) {
        if (!rowKeys.empty())
            chooseRejectedRows(rowKeys);
        else
            chooseRowsBelowHeader();
    }

    void chooseRejectedRows(const std::string& rowKeys) {
        keys_ = splitLines(rowKeys);
        if (items_->GetCount() == 0) std::fill(keys_.begin(), keys_.end(), std::string());
        const int failed = failedItems_->GetCount();
        progress_->SetMax(failed);
        for (int i = 0; i < failed; ++i) {
            progress_->SetPosition(i + 1);
            ComPtr<IQWT_YKYJ_TaxItem> item;
            failedItems_->GetTaxItem(i, item);
            if (!item) continue;
            std::string errors;
            item->GetErrorMsg(errors);
            const int rowId = FirstRowId(errors, 0);
            // A row the sheet no longer has holds nothing to read.
            if (rowId >= 1 && rowId <= sheetRows_) rows_.push_back(rowId - 1);
        }
        failedItems_->Clear();
    }

    void chooseRowsBelowHeader() {
        std::vector<std::string> captions;
        for (const KeyColumn* key : {&typeColumn_, &numberColumn_, &itemColumn_}) {
            const std::string caption = trim(key->caption);
            if (key->index >= 0 && !caption.empty()) captions.push_back(caption);
        }
        sheet_.rowsBelowHeader(captions, progress_, rows_, keys_);
    }

    std::string& keyLine(int r) {
        if (r >= static_cast<int>(keys_.size())) keys_.resize(r + 1);
        return keys_[r];
    }

    // What every row shares: the codes, the map entries with their columns, the freeze.
    void prepareRows() {
        wageGroup_ = ItemCode(&ISDXMCodeDict::Get0100DM);
        normalWage_ = ItemCode(&ISDXMCodeDict::Get0101DM);
        labour_ = ItemCode(&ISDXMCodeDict::Get0400DM);
        generalLabour_ = ItemCode(&ISDXMCodeDict::Get0401DM);
        continuousLabour_ = ItemCode(&ISDXMCodeDict::Get0402DM);
        compensation_ = ItemCode(&ISDXMCodeDict::Get0108DM);
        equity_ = ItemCode(&ISDXMCodeDict::Get0109DM);
        handlesEquity_ = m_.IsMySDXM(equity_);
        handlesAnnuity_ = m_.IsMySDXM(ItemCode(&ISDXMCodeDict::Get0110DM));
        frozen_ = WageDeductionsFrozen(m_.SDXM);
        incomeItems_ = IncomeItemDict();
        documentTypes_ = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);

        entries_.assign(columnCount_, MapEntry());
        for (int i = 0; i < columnCount_; ++i) {
            MapEntry& e = entries_[i];
            e.rec = &columnMap_[i];
            if (e.rec->ExcelIndex < 0) continue;
            e.column = m_.ColumnInfos->IndexOfCaption(WithoutStars(e.rec->Caption));
            if (e.column < 0) continue;
            ComPtr<IColumnInfo> column;
            m_.ColumnInfos->GetColumn(e.column, column);
            if (!column) {
                e.column = -1;
                continue;
            }
            column->GetPropName(e.prop);
            e.type = column->GetColumnType();
            e.info = column;
            e.sharePrice = handlesEquity_ && std::find(std::begin(kSharePrices), std::end(kSharePrices), e.prop) !=
                                                 std::end(kSharePrices);
            e.mssd = e.prop == "MSSD";
            e.ljsre = e.prop == "LJSRE";
            e.ykjse = e.prop == "YKJSE";
            e.annuityWay = handlesAnnuity_ && (e.prop == "LQFS" || e.prop == "LQYY");
        }
        raw_.assign(entries_.size(), std::string());
        batch_ = std::make_shared<ImportedCells>(entries_.size(), rows_.size());
        payeeKeys_.reserve(rows_.size());
    }

    // Every record starts with the same tag and most rows set the same columns: the tags are
    // worked out once per starting tag and column list rather than once per row.
    // The keys are made in a buffer kept from row to row: only a new one is copied.
    const std::string& newRecordTag(const std::string& tag) {
        tagKey_.assign(1, '\x01');
        tagKey_ += tag;
        return tags_.get(tagKey_, [&] {
            std::string t = tag;
            SetParam(t, "EDITSTATE", "3");
            SetParam(t, "SAVETYPE", "INSERT");
            return t;
        });
    }
    const std::string& importedTag(const std::string& tag, const std::string& changed) {
        tagKey_.assign(tag);
        tagKey_ += '\x02';
        tagKey_ += changed;
        return tags_.get(tagKey_, [&] {
            std::string t = tag;
            if (frozen_ && !HasParam(t, "FIELDFILTER")) SetParam(t, "FIELDFILTER", "LJZXFJKC");
            SetParam(t, "COL_USERCHANGE", changed);
            return t;
        });
    }

    void importRow(int r) {
        RowRecord row;
        row.r = r;
        row.rowText = std::to_string(r + 1);
        if (!makeRecord(row)) return;

        // In buffers kept from row to row: a document number is longer than a string holds in place.
        documentTypes_->GetCodeByNameEx(trimmedCell(typeColumn_.index, r, cell_), documentType_);
        const std::string& number = trimmedCell(numberColumn_.index, r, number_);
        if (number.empty()) return;  // no payee to match: the row is left out
        std::string& payeeKey = payeeKey_;
        payeeKey.assign(documentType_).append(1, '_').append(number);

        readContent(row);
        if (!fillRecord(row)) {
            failedItems_->AddTaxItem(row.item.get());
            return;
        }
        row.item->SetErrorMsg("[]");
        if (m_.UpdateNsrInfo(payeeKey, row.item.get(), r + 1, 0, 0) != 0) {
            failedItems_->AddTaxItem(row.item.get());
            return;
        }
        checkAndPlace(row);
    }

    // The row's income item, and the refusal of a row whose item the manager cannot take.
    std::string itemCodeOfRow(int r, std::string& fallback, std::string& itemError) {
        auto codeOfCell = [&]() {
            std::string found;
            const std::string name = trim(cellText(itemColumn_.index, r));
            if (itemColumn_.index >= 0 && !name.empty()) incomeItems_->GetCodeByNameEx(name, found);
            return found;
        };
        const std::string& sdxm = m_.SDXM;
        fallback = sdxm;
        std::string code;
        if (sdxm == wageGroup_) {
            fallback = normalWage_;
            code = codeOfCell();
            if (code.empty()) code = normalWage_;
        } else if (sdxm == normalWage_) {
            code = normalWage_;
        } else if (sdxm == labour_ || sdxm == continuousLabour_) {
            fallback = sdxm == labour_ ? generalLabour_ : continuousLabour_;
            code = codeOfCell();
            if (code.empty()) itemError = "所得项目不能为空。";
            else if (!m_.IsMySDXM(code)) itemError = "所得项目选择错误，请检查。";
            if (!itemError.empty()) code = fallback;
        } else {
            code = sdxm;
        }
        return code;
    }

    // A new record of the row's item; false stops the import when not even the fallback item
    // can be made.
    bool makeRecord(RowRecord& row) {
        std::string fallback;
        row.code = itemCodeOfRow(row.r, fallback, row.itemError);
        if (m_.NewTaxItem(row.item, row.code) != 0 || !row.item) {
            // A row naming an item this manager does not keep is refused on its own; the rows
            // after it are still read.
            std::string reason;
            m_.ErrorInfo->GetErrorMsg(reason);
            if (row.code == fallback || m_.NewTaxItem(row.item, fallback) != 0 || !row.item) {
                stopped_ = true;
                return false;
            }
            row.itemError = reason.empty() ? Format("不支持的所得项目类型[%s]！", row.code) : reason;
        }
        row.item->GetTag(tag_);
        row.item->SetTag(newRecordTag(tag_));
        return true;
    }

    // The row's cells as read, kept in the import's batch; the record makes its ExcelContent
    // from there when asked for.
    void readContent(const RowRecord& row) {
        for (auto& text : raw_) text.clear();
        const std::size_t at = batch_->beginRow(row.r);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const int col = entries_[i].rec->ExcelIndex;
            if (col >= 0 && col < sheetCols_) cells_->GetCellText(col, row.r, raw_[i]);
            batch_->addCell(raw_[i]);
        }
        if (auto* own = dynamic_cast<TQWT_YKYJ_TaxItem*>(row.item.get())) {
            own->SetImportedRow(batch_, at);
        } else {
            std::string content;
            batch_->contentOf(at, content);
            row.item->SetExcelContent(content);
        }
    }

    // Sets the record's columns from the cells; false when a cell was refused.
    bool fillRecord(RowRecord& row) {
        IQWT_YKYJ_TaxItem* item = row.item.get();
        const int rowNo = row.r + 1;
        bool failed = false;
        if (!row.itemError.empty()) {
            addImportError(item, "SDXM", row.itemError, rowNo);
            failed = true;
        }
        bool walkBroken = false;
        std::string& changed = changed_;
        changed.assign(1, '|');
        std::string& text = text_;
        const bool compensation = row.code == compensation_, equity = row.code == equity_;
        for (std::size_t i = 0; i < entries_.size() && !walkBroken; ++i) {
            MapEntry& e = entries_[i];
            if (e.column < 0) continue;
            cells_->GetCellProblem(e.rec->ExcelIndex, row.r, problem_);
            if (!problem_.empty()) {
                addImportError(item, e.rec->PropName, problem_, rowNo);
                failed = true;
                continue;
            }
            const std::string_view trimmed = trimmedView(raw_[i]);
            // Most mapped cells of a row are blank: told before anything is copied.
            if (trimmed.empty() && !(compensation && e.mssd)) {
                if (equity && e.ljsre) row.emptyLJSRE = true;
                if (equity && e.ykjse) row.emptyYKJSE = true;
                continue;
            }
            text.assign(trimmed.data(), trimmed.size());
            // A text of no more bytes than the cap has no more characters either.
            if (text.size() > kImportMaxCellChars && u8Length(text) > kImportMaxCellChars) {
                addImportError(item, e.rec->PropName, ImportCellTooLongText(), rowNo);
                failed = true;
                continue;
            }
            const bool amount = e.type == kColumnAmount || e.type == kColumnNumber;
            Currency value;
            if (amount) {
                const ImportAmount read = ReadImportAmount(text.empty() ? "0" : text, e.sharePrice ? 4 : 2, value);
                if (read != ImportAmount::Read) {
                    addImportError(item, e.rec->PropName,
                                   read == ImportAmount::NotNumber ? std::string(kBadNumber)
                                                                   : Format(kTooLargeMsg, WithoutStars(e.rec->Caption)),
                                   rowNo);
                    failed = true;
                    continue;
                }
                if (!isPlainAmountText(text, e.sharePrice ? 4 : 2)) text = value.toPlainString();
            } else if (!isXmlText(text)) {
                addImportError(item, e.rec->PropName, Format(kBadCellText, rowNo, WithoutStars(e.rec->Caption)), rowNo);
                failed = true;
                continue;
            } else if (e.annuityWay) {
                item->SetTagValue(e.prop, text);
            }
            try {
                if (amount)
                    m_.SetAmountOfColumn(item, e.info.get(), e.prop, text, value, &e.route);
                else
                    m_.SetTextOfColumn(item, e.info.get(), e.prop, text, &e.route);
            } catch (const std::exception& ex) {
                // The refusal belongs to the cell that was set, so that the list marks that cell.
                addImportError(item, e.rec->PropName, ex.what(), rowNo);
                failed = true;
                walkBroken = true;
                break;
            }
            changed += e.prop;
            changed += '|';
        }
        if (!walkBroken) {
            item->GetTag(tag_);
            item->SetTag(importedTag(tag_, changed));
        }
        return !failed;
    }

    // Calculates and checks the record, and puts it in the accepted or the rejected list.
    void checkAndPlace(RowRecord& row) {
        IQWT_YKYJ_TaxItem* item = row.item.get();
        if (m_.SDXM == equity_ && row.emptyLJSRE && row.emptyYKJSE) {
            if (auto shares = row.item.as<IQWT_YKYJ_TaxItemGQJL>()) {
                shares->LoadPreMonthLJSRE();
                shares->LoadPreMonthYKJSE();
            }
        }
        m_.DoAfterImportRow(item);
        item->Calc("SAVETYPE=IMPORT_EXCEL;");
        const bool checkFailed = item->Verify(row.rowText) == -1;

        std::string nsrid;
        item->GetNSRID(nsrid);
        const bool duplicate = m_.NoWYID && markDuplicatePayee(row, nsrid);
        if (checkFailed || duplicate) {
            std::string errors;
            item->GetErrorMsg(errors);
            LogError("[" + m_.TraceName("DoImportExcelObjects") + "]" + errors);
            errors = WithoutHints(errors);
            item->SetErrorMsg(errors);
            if (errors != "[]") {
                failedItems_->AddTaxItem(item);
                return;
            }
        }
        keyLine(row.r) = nsrid;
        items_->AddTaxItem(item);
    }

    // A payee met on an earlier row: both rows are refused. True when this row is a duplicate.
    bool markDuplicatePayee(RowRecord& row, const std::string& nsrid) {
        IQWT_YKYJ_TaxItem* item = row.item.get();
        std::string& recordKey = recordKey_;
        item->GetZZLX(recordKey);
        item->GetZZHM(zzhm_);
        recordKey += '_';
        recordKey += zzhm_;
        bool duplicate = false;
        // One look-up both tells a payee met before and keeps a new one.
        if (!payeeKeys_.insert(recordKey)) {
            const int inFailed = failedItems_->IndexOfNSRID(nsrid);
            if (inFailed >= 0) {
                ComPtr<IQWT_YKYJ_TaxItem> earlier;
                failedItems_->GetTaxItem(inFailed, earlier);
                earlier->AddError("", kDuplicatePayee, std::to_string(contentRow(earlier.get()) + 1), false, false);
                item->AddError("", kDuplicatePayee, row.rowText, false, false);
                duplicate = true;
            }
            const int inItems = items_->IndexOfNSRID(nsrid);
            if (inItems >= 0) {
                ComPtr<IQWT_YKYJ_TaxItem> earlier;
                items_->GetTaxItem(inItems, earlier);
                const int earlierRow = contentRow(earlier.get());
                earlier->AddError("", kDuplicatePayee, std::to_string(earlierRow + 1), false, false);
                items_->Remove(earlier.get());
                failedItems_->AddTaxItem(earlier.get());
                if (earlierRow >= 0) keyLine(earlierRow).clear();
                keyLine(row.r).clear();
                item->AddError("", kDuplicatePayee, row.rowText, false, false);
                duplicate = true;
            }
        }
        return duplicate;
    }

    // Records of payees keyed by row go back in the sheet's order, the others after them.
    void restoreSheetOrderByPayee() {
        std::vector<ComPtr<IQWT_YKYJ_TaxItem>> ordered;
        // Placed records are told by their place in the list: a list holds a record once.
        const int count = items_->GetCount();
        std::vector<char> placed(static_cast<std::size_t>(count), 0);
        ordered.reserve(static_cast<std::size_t>(count));
        bool moved = false;
        for (std::size_t r = 0; r < keys_.size(); ++r) {
            if (r % 100 == 0) progress_->ProcessMessages();
            if (keys_[r].empty()) continue;
            const int at = items_->IndexOfNSRID(keys_[r]);
            if (at < 0 || at >= count || placed[static_cast<std::size_t>(at)]) continue;
            ComPtr<IQWT_YKYJ_TaxItem> item;
            items_->GetTaxItem(at, item);
            if (!item) continue;
            placed[static_cast<std::size_t>(at)] = 1;
            if (at != static_cast<int>(ordered.size())) moved = true;
            ordered.push_back(item);
        }
        if (!moved) return;
        std::vector<ComPtr<IQWT_YKYJ_TaxItem>> rest;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> item;
            items_->GetTaxItem(i, item);
            if (item && !placed[static_cast<std::size_t>(i)]) rest.push_back(item);
        }
        items_->Clear();
        for (auto& item : ordered) items_->AddTaxItem(item.get());
        for (auto& item : rest) items_->AddTaxItem(item.get());
    }

    // Both lists sorted by the row each record came from.
    void restoreSheetOrderByRow() {
        for (IQWT_YKYJ_TaxItems* list : {items_, failedItems_}) {
            std::vector<std::pair<int, ComPtr<IQWT_YKYJ_TaxItem>>> sorted;
            for (int i = 0, n = list->GetCount(); i < n; ++i) {
                ComPtr<IQWT_YKYJ_TaxItem> item;
                list->GetTaxItem(i, item);
                if (item) sorted.emplace_back(contentRow(item.get()), item);
            }
            auto byRow = [](const auto& a, const auto& b) { return a.first < b.first; };
            if (std::is_sorted(sorted.begin(), sorted.end(), byRow)) continue;
            std::stable_sort(sorted.begin(), sorted.end(), byRow);
            list->Clear();
            for (auto& entry : sorted) list->AddTaxItem(entry.second.get());
        }
    }

    TQWT_YKYJ_TaxItemManager& m_;
    IQWT_YKYJ_TaxItems* const items_;
    IQWT_YKYJ_TaxItems* const failedItems_;
    const TExcelColumnInfoRec* const columnMap_;
    const std::int32_t columnCount_;
    IProgressView* const progress_;

    SheetImport sheet_;     // the workbook, closed at the end
    IExcelCells* cells_ = nullptr;
    int sheetRows_ = 0, sheetCols_ = 0;
    KeyColumn typeColumn_, numberColumn_, itemColumn_;
    std::vector<std::string> keys_;  // per sheet row, the payee it gave (rowKeys)
    std::vector<int> rows_;          // the sheet rows to read

    std::string wageGroup_, normalWage_, labour_, generalLabour_, continuousLabour_, compensation_, equity_;
    bool handlesEquity_ = false, handlesAnnuity_ = false, frozen_ = false;
    ComPtr<ISDXMCodeDict> incomeItems_;
    ComPtr<IZZLXCodeDict> documentTypes_;
    std::vector<MapEntry> entries_;
    TagRewrites<> tags_;
    std::shared_ptr<ImportedCells> batch_;  // every read row's cells, for the records' ExcelContent
    std::string changed_, text_, problem_, tag_, tagKey_, recordKey_, zzhm_, cell_, number_, documentType_,
        payeeKey_;  // a row's buffers, kept from row to row
    std::vector<std::string> raw_;   // the row's cell texts, in map order
    SeenTexts payeeKeys_;
    bool stopped_ = false;
};

std::int32_t TQWT_YKYJ_TaxItemManager::DoImportExcelObjects(const std::string& fileName, IQWT_YKYJ_TaxItems* items,
                                                            IQWT_YKYJ_TaxItems* failedItems,
                                                            const TExcelColumnInfoRec* columnMap,
                                                            std::int32_t columnCount, std::string& rowKeys,
                                                            IProgressView* progress) {
    TraceScope trace(TraceName("DoImportExcelObjects"));
    ProgressRun run(progress);
    try {
        if (!items || !failedItems) throw std::invalid_argument("导入结果列表不能为空。");
        if (!columnMap || columnCount < 0) columnCount = 0;
        importedProps_.clear();
        // A column the file did not have has no cell to write back: the record's value stands.
        for (std::int32_t i = 0; i < columnCount; ++i)
            importedProps_.push_back(columnMap[i].ExcelIndex >= 0 ? columnMap[i].PropName : std::string());
        run.start("正在导入数据，请稍候...", 100, "进度");
        ExcelImport import(*this, items, failedItems, columnMap, columnCount, progress);
        // One reading of the month's parameters for every wage record the rows make.
        RecordRun records;
        const LogSettingHold logging;  // each row's checks and calculation trace their steps
        return import.Run(fileName, rowKeys);
    } catch (const std::exception& e) {
        Fail("DoImportExcelObjects", e.what());
        return -1;
    }
}

void TQWT_YKYJ_TaxItemManager::GetTempletFileName(std::string& out) {
    out.clear();
    try {
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) return;
        std::string help;
        subApp->GetHelpPath(help);
        // The template is an .xlsx workbook under the item's name.
        out = help + "zy/" + TempletName + ".xlsx";
    } catch (const std::exception& e) {
        LogError("[" + TraceName("GetTempletFileName") + "]" + e.what());
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DownLoadTemplet() {
    TraceScope trace(TraceName("DownLoadTemplet"));
    try {
        ErrorInfo->Reset();
        std::string templateFile;
        GetTempletFileName(templateFile);
        return DownloadItemTemplate(templateFile, TempletName, "xlsx", ErrorInfo.get());
    } catch (const std::exception& e) {
        Fail("DownLoadTemplet", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
