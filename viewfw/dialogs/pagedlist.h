#pragma once
// What the paged list views of every family build alike: grid columns from the managers' column
// descriptions with their footers, the head and search controls, and the pager row with its page
// size kept per user.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "viewfw/controls/popmenu.h"

#include "kernel/getters.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"

class QLabel;
class QWidget;

namespace qwt::grid {
class TVSTColumn;
class TVSTColumns;
}  // namespace qwt::grid
namespace qwt::kit {
class TQWTComboBox;
class TQWTEdit;
class TQWTSpeedButton;
class TPopControl;
}  // namespace qwt::kit

namespace qwt::viewfw::paged {

// A new instance of a list, pager or export-information service through the factory's
// create-by-GUID; none when the factory cannot make one.
template <class I>
ComPtr<I> NewFactoryObject() {
    auto factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> inst;
    if (!factory->CreateService(serviceIidOf<I>().toString(), I::IID, inst) || !inst) return {};
    return inst.template as<I>();
}
inline ComPtr<IColumnInfos> NewColumnInfos() { return NewFactoryObject<IColumnInfos>(); }

// A grid column's alignment, sort and display by its column information's type: text left (the
// staff number "GH" sorted by the compare event), types 1 to 3 right and numeric (display 1), 6 to
// 8 right and numeric (display 2), 10 right by the compare event, 11 yes/no. Type 12 is text when
// twelveAsText, else it keeps the grid's defaults like any other type.
void SetColumnByType(grid::TVSTColumn* column, std::int32_t type, bool twelveAsText);
// The first column of the paged views' grids: the 30-pixel fixed check column, the columns
// cleared before it.
void ResetToCheckColumn(grid::TVSTColumns& columns);
// A grid column from its column information: field, visibility, caption, property, fixing and
// width, then the settings by type above.
void SetColumnFromInfo(grid::TVSTColumn* column, IColumnInfo* info, bool twelveAsText);
// The footer of the staff number "GH" reads "合计", that of the name "XM" counts the records;
// any other column totals its amounts when summed.
void SetColumnFooter(grid::TVSTColumn* column, bool summed);

// The controls of the paged views: a label (bold when asked), a dialog-style button and a search
// edit of at most 40 characters, each named.
QLabel* NewLabel(QWidget* parent, const char* text, bool bold = false, const char* name = nullptr);
kit::TQWTSpeedButton* NewButton(QWidget* parent, const char* caption, int width, const char* name);
kit::TQWTEdit* NewSearchEdit(QWidget* parent, const char* name, const char* caption);

// The pager bar of the paged views: previous, "page/pages", next, "共N条记录" and the page size edit.
struct PagerBar {
    kit::TQWTSpeedButton* pre = nullptr;
    QLabel* info = nullptr;
    kit::TQWTSpeedButton* next = nullptr;
    QLabel* count = nullptr;
    kit::TQWTEdit* size = nullptr;
};
// Makes the bar's controls (children of parent) into the view's members and the row that holds
// them.
QWidget* NewPagerBar(QWidget* parent, kit::TQWTSpeedButton*& pre, QLabel*& count, kit::TQWTSpeedButton*& next,
                     QLabel*& info, kit::TQWTEdit*& size);
// The labels and the buttons' enabling for the pager's state; to page 1 first when reset.
void ShowPagerState(IPageInfo* pager, const PagerBar& bar, bool reset);
// A size typed past 10000 is put back to 10000 with "每页最多显示10000条！".
void CapPageSizeEdit(kit::TQWTEdit* edit);
// The size the edit gives (1000 unless a number of at least 1, at most 10000); the edit then
// shows that size. True when it differs from the pager's: the pager takes it and it is stored
// per user under "SysConfig"/"PageSize".
bool ApplyPageSize(IPageInfo* pager, kit::TQWTEdit* edit);

// A drop-down button of the paged views' tool row, named.
kit::TPopControl* NewPop(QWidget* parent, const char* caption, int width, const char* name);

// The entries of a view's drop-downs, each with the drop-down it belongs to, kept in the order
// they were added; enabling one rebuilds the drop-downs.
struct PopEntry {
    kit::TPopRec rec;
    kit::TPopControl* owner = nullptr;
};
class PopEntries {
public:
    void Clear() { entries_.clear(); }
    void Add(kit::TPopControl* owner, const char* caption, const char* key, bool visible = true);
    // Refills every drop-down named from the entries.
    void Rebuild(std::initializer_list<kit::TPopControl*> pops) const;
    const PopEntry* Find(const std::string& key) const;  // by name, without regard to case
    // False when no entry has that name.
    bool SetEnabled(const std::string& key, bool enabled);
    const std::vector<PopEntry>& Entries() const { return entries_; }

private:
    std::vector<PopEntry> entries_;
};

// The search row of the paged views, hidden: staff number, name and document number (at most 40
// characters each), the disabled/lonely-elderly/martyr's-family choice, "查询" and "重置".
struct SearchRow {
    kit::TQWTEdit* gh = nullptr;
    kit::TQWTEdit* xm = nullptr;
    kit::TQWTEdit* zzhm = nullptr;
    kit::TQWTComboBox* marks = nullptr;
    kit::TQWTSpeedButton* search = nullptr;
    kit::TQWTSpeedButton* clear = nullptr;
};
QWidget* NewSearchPanel(QWidget* parent, SearchRow& row);
// Fills the choice with the yes/no dictionary's captions, its prompt first and chosen; a failure
// is logged under tag.
void FillYesNoChoice(kit::TQWTComboBox* combo, const char* tag);
// The query's tri-state filter for the choice: any for the prompt, else 1 yes, 0 no.
std::uint8_t YesNoFilterOf(kit::TQWTComboBox* combo);
// Empties the row's edits and chooses the prompt.
void ResetSearchRow(const SearchRow& row);

// The workbook an export of the month's records goes to: "<month>_<caption>" offered under the
// title "导出<caption>", the name made a workbook's and checked for writing. False when the user
// cancelled or the file cannot be written.
bool ChooseExportFile(const std::string& sdyf, const std::string& caption, std::string& file);
// The workbook the refused rows of an import go to: "<caption>错误数据_<month>_<agent>(<code>)"
// offered, made a workbook's and checked for writing; a file another program holds open is told
// ("…文件正在被使用…") and refused. False when nothing is to be written.
bool ChooseErrorExportFile(const std::string& sdyf, const std::string& caption, std::string& file);

// The records to keep of an import: of rows with the same key (agent, payee, month and item,
// letters compared without case) the last one, the kept rows in their sheet order.
template <class Item, class Items>
std::vector<ComPtr<Item>> DedupByKey(Items* rows) {
    std::vector<ComPtr<Item>> kept;
    if (!rows) return kept;
    std::vector<std::string> keys;
    for (int i = rows->GetCount() - 1; i >= 0; --i) {
        ComPtr<Item> item;
        rows->GetTaxItem(i, item);
        if (!item) continue;
        std::string nsrid, sdyf, sdxm;
        item->GetNSRID(nsrid);
        item->GetSDYF(sdyf);
        item->GetSDXM(sdxm);
        std::string key = std::to_string(item->GetKJYWRID()) + "_" + nsrid + "_" + sdyf + "_" + sdxm;
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(key);
        kept.push_back(item);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// The workbook file of an export: the chosen name trimmed, with the ".xlsx" the written workbook
// always has (an old-format ".xls" name takes the new suffix).
std::string ExportFileName(const std::string& chosen);

}  // namespace qwt::viewfw::paged
