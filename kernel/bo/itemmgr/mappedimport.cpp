/*
 * Turns the user's column mapping into entries_, one per mapping item, and then decides which
 * sheet rows to read. begin must succeed first, because the other steps use the open sheet and
 * index into entries_. After it, either firstRows or refusedRows fills rows_ and lines_. The
 * caller reads texts through cell, notes results through line and keeps them with joinedLines.
 */
#include "kernel/bo/itemmgr/mappedimport.h"

#include <algorithm>
#include <utility>

#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

bool MappedImport::begin(const std::string& fileName, IExcelColumnInfoItems* mapping, IColumnInfos* columns,
                         const MappedImportRules& rules, IErrorInfo* error) {
    if (!sheet_.open(fileName, error)) return false;
    for (int i = 0, n = mapping ? mapping->GetCount() : 0; i < n; ++i) {
        ComPtr<IExcelColumnInfoItem> item;
        mapping->GetItem(i, item);
        // A null item still yields a default entry, so an entry's index equals its index in the
        // mapping.
        MappedColumn e;
        if (item) {
            item->GetZDM(e.prop);
            item->GetCaption(e.header);
            item->GetXTSBX(e.caption);
            e.sheetColumn = item->GetColumnState() == TColumnState::csNotImport ? -1 : item->GetColumnIndex();
        }
        const std::string key = WithoutStars(e.caption);
        const int at = static_cast<int>(entries_.size());
        // A column marked as not imported has sheetColumn -1 and is passed over here, so it cannot
        // satisfy the must-import check below.
        if (e.sheetColumn >= 0) {
            if (key == "证件类型") typeAt_ = at;
            else if (key == "证件号码") numberAt_ = at;
            else if (std::find(rules.itemCaptions.begin(), rules.itemCaptions.end(), key) != rules.itemCaptions.end())
                itemAt_ = at;
        }
        e.column = key.empty() ? -1 : columns->IndexOfCaption(key);
        if (e.column < 0 && rules.starredCaptionFallback && !key.empty()) e.column = columns->IndexOfCaption(e.caption);
        if (e.column >= 0) columns->GetColumn(e.column, e.info);
        if (e.info) {
            e.info->GetPropName(e.prop);
            if (rules.captionFromColumns) e.info->GetCaption(e.caption);
            e.type = e.info->GetColumnType();
        } else {
            // Resetting the index keeps one rule for every entry: column is 0 or more only when
            // info is set.
            e.column = -1;
        }
        entries_.push_back(std::move(e));
    }
    std::vector<std::string> mapped;
    for (const auto& e : entries_) mapped.push_back(e.prop);
    if (!SheetImport::isTemplate(columns, mapped, error)) return false;
    if (typeAt_ < 0 || numberAt_ < 0) {
        error->SetError(rules.mustImportCode, Format("[%s]为必导入列，请重新选择。", typeAt_ < 0 ? "证件类型" : "证件号码"));
        return false;
    }
    return true;
}

std::string MappedImport::firstRows(std::initializer_list<int> headersAt, IProgressView* progress) {
    std::vector<std::string> captions;
    // itemAt_ may still be -1 after a successful begin, so negative indexes are skipped, as are
    // entries with a blank header.
    for (int at : headersAt)
        if (at >= 0 && !trim(entries_[static_cast<std::size_t>(at)].header).empty())
            captions.push_back(trim(entries_[static_cast<std::size_t>(at)].header));
    if (sheet_.rowsBelowHeader(captions, progress, rows_, lines_)) return {};
    std::string named;
    for (const auto& caption : captions) named += "[" + WithoutStars(caption) + "]";
    return "文件中未找到表头行（含有" + named + "的行），请保留导入模板的表头后重新导入。";
}

void MappedImport::refusedRows(const std::string& rowKeys, bool anyAccepted, const std::vector<int>& refusedRowIds) {
    lines_ = splitLines(rowKeys);
    if (!anyAccepted) std::fill(lines_.begin(), lines_.end(), std::string());
    // RowId counts from 1 and rows_ from 0, so RowId 5 adds row 4. Ids outside the sheet are
    // dropped.
    for (int rowId : refusedRowIds)
        if (rowId >= 1 && rowId <= sheet_.rows()) rows_.push_back(rowId - 1);
}

std::string& MappedImport::line(int r) {
    // Asking for row 7 of a 3-line list grows it to 8, the new lines empty. That growth may move
    // the strings, so a reference from an earlier call must not be kept. r must not be negative.
    if (r >= static_cast<int>(lines_.size())) lines_.resize(static_cast<std::size_t>(r) + 1);
    return lines_[static_cast<std::size_t>(r)];
}

std::string MappedImport::joinedLines() const {
    std::string out;
    // Empty lines are written too, which keeps each text at the position of its sheet row.
    for (const auto& l : lines_) out += l + "\r\n";
    return out;
}

std::string MappedImport::cell(int at, int r) const {
    return at < 0 ? std::string() : sheet_.cellText(entries_[static_cast<std::size_t>(at)].sheetColumn, r);
}

}  // namespace qwt
