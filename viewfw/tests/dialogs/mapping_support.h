/*
 * Supplies the mapping tests with a match dictionary held in memory, real workbooks on disk and
 * column sets built from short lists. A test fills the dictionary through add or takes wageDict,
 * then hands it to the encoder, which asks it about header captions. A match marks the returned
 * item with the pass that found it, so dictionary and items share that state. Calls that would
 * save, clear or teach the dictionary are only counted or recorded, leaving the fields as the test
 * set them.
 */
#pragma once
// What the mapping tests share: a column-matching dictionary of known fields, workbooks written
// through the spreadsheet service, column sets and a scratch folder per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/info/columns.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/excel/register.h"

namespace g2test {

using namespace qwt;

// One dictionary field with its captions. The members are public because the dictionary below
// reads them directly and writes kind_ on a match.
class FakeMatchItem : public ComObject<IMatchDictItem> {
public:
    FakeMatchItem(std::string field, std::string base, std::vector<std::string> extra)
        : field_(std::move(field)), base_(std::move(base)), extra_(std::move(extra)) {}
    void GetBaseCaption(std::string& out) override { out = base_; }
    // Every caption ends with a line break, the last one included.
    void GetExCaptionsText(std::string& out) override {
        out.clear();
        for (const auto& e : extra_) out += e + "\r\n";
    }
    void GetFieldName(std::string& out) override { out = field_; }
    void GetUserCaption(std::string& out) override { out = user_; }
    void SetBaseCaption(const std::string& v) override { base_ = v; }
    void SetFieldName(const std::string& v) override { field_ = v; }
    void SetUserCaption(const std::string& v) override { user_ = v; }
    std::int32_t IndexOfExCaption(const std::string& caption) override {
        for (std::size_t i = 0; i < extra_.size(); ++i)
            if (sameText(extra_[i], caption)) return static_cast<std::int32_t>(i);
        return -1;
    }
    std::int32_t AddExCaption(const std::string& caption) override {
        extra_.push_back(caption);
        return static_cast<std::int32_t>(extra_.size()) - 1;
    }
    std::int32_t GetMatchKind() override { return kind_; }
    void SetMatchKind(std::int32_t kind) override { kind_ = kind; }

    std::string field_, base_, user_;
    std::vector<std::string> extra_;
    // The pass of the latest match, 1 to 4, or 0 before any. A later match on the same item
    // overwrites it.
    std::int32_t kind_ = 0;
};

// The four passes of the real dictionary (learned, base, further caption, contained) over fields
// given by the test; "match.xml" is the only file it loads.
class FakeMatchDict : public ComObject<IInterLigentMatchDict> {
public:
    void add(std::string field, std::string base, std::vector<std::string> extra = {}) {
        items_.push_back(makeCom<FakeMatchItem>(std::move(field), std::move(base), std::move(extra)));
    }
    // Compares the file name only and opens nothing, so no match.xml has to exist. The path is
    // recorded even when it is refused.
    bool LoadDict(const std::string& fileName) override {
        loaded = fileName;
        return std::filesystem::path(fileName).filename() == "match.xml";
    }
    std::int32_t SetSection(const std::string& name) override {
        section = name;
        return 1;
    }
    void GetItem(std::int32_t index, ComPtr<IMatchDictItem>& out) override {
        out = index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    // Each pass runs over all items before the next begins, so an exact caption on a late item
    // beats a contained one on an early item. "员工姓名" is found in pass 3 as a further caption of
    // XM, before pass 4 could find 姓名 inside it. Within a pass the first item added wins; with no
    // match the output stays null.
    void MatchCaption(const std::string& header, ComPtr<IMatchDictItem>& out) override {
        out = nullptr;
        auto found = [&](FakeMatchItem* item, int pass) {
            item->kind_ = pass;
            out = item;
        };
        for (auto& i : items_)
            if (!i->user_.empty() && sameText(i->user_, header)) return found(i.get(), 1);
        for (auto& i : items_)
            if (sameText(i->base_, header)) return found(i.get(), 2);
        for (auto& i : items_)
            if (i->IndexOfExCaption(header) >= 0) return found(i.get(), 3);
        for (auto& i : items_) {
            // An empty base caption would be found in any header, so it is passed over.
            if (!i->base_.empty() && header.find(i->base_) != std::string::npos) return found(i.get(), 4);
            for (const auto& e : i->extra_)
                if (header.find(e) != std::string::npos) return found(i.get(), 4);
        }
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void Clear() override { ++clears; }  // the fields stay: the test gave them
    void Save() override { ++saves; }
    // Only noted as "header=caption:field"; the items do not learn it, so pass 1 matches nothing
    // until a user caption is set on an item.
    void SetUserMapping(const std::string& header, const std::string& newCaption, const std::string& field) override {
        taught.push_back(header + "=" + newCaption + ":" + field);
    }
    // The loop runs to the end, so the last of several items with the same field name is returned.
    void FindByFieldName(const std::string& field, ComPtr<IMatchDictItem>& out) override {
        out = nullptr;
        for (auto& i : items_)
            if (i->field_ == field) out = i;
    }
    void GetCaptionsText(std::string& out) override {
        out.clear();
        for (auto& i : items_) {
            if (!i->user_.empty()) out += i->user_ + "\r\n";
            out += i->base_ + "\r\n";
            for (const auto& e : i->extra_) out += e + "\r\n";
        }
    }
    void UpdateDict() override {}

    std::vector<ComPtr<FakeMatchItem>> items_;
    std::string loaded, section;
    std::vector<std::string> taught;
    int clears = 0, saves = 0;
};

// The fields of a wage sheet the tests import.
inline ComPtr<FakeMatchDict> wageDict() {
    auto d = makeCom<FakeMatchDict>();
    d->add("XM", "姓名", {"员工姓名"});
    d->add("ZZHM", "证件号码", {"身份证号", "身份证件号码"});
    d->add("SRE", "收入额", {"本期收入", "工资"});
    d->add("BZ", "备注");
    return d;
}

// Writes rows (row 0 first) into the first sheet of a new workbook.
inline void writeSheet(const std::string& file, const std::vector<std::vector<std::string>>& rows) {
    auto excel = NewExcelService();
    excel->CloseWorkBook();
    ComPtr<IExcelSheet> sheet;
    excel->GetActiveSheet(sheet);
    ASSERT_TRUE(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty()) cells->SetText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    ASSERT_TRUE(excel->SaveAs(file));
}

struct Col {
    const char* prop;
    const char* caption;
    bool must;
    // On by default, so a list entry names it only to keep a column out of the import.
    bool import = true;
};

// Adds the columns in the order of the list, which the records and import pairs built from the set
// then follow.
inline ComPtr<IColumnInfos> columns(const std::vector<Col>& cols) {
    auto set = makeCom<TColumnInfos>();
    for (const auto& c : cols) {
        auto info = makeCom<TColumnInfo>();
        info->SetPropName(c.prop);
        info->SetCaption(c.caption);
        info->SetIsMust(c.must);
        info->SetIsImport(c.import);
        set->Add(info.get());
    }
    return set;
}

}  // namespace g2test
