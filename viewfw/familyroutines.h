#pragma once
// What the views of the income families with a main view of three steps (non-resident and
// classified income) share besides their tables: the host-function call with the caller's
// window, the texts and colours of fill and declaration states, the money text, the display of a
// manager's error information, and a guarded service checked before a user's action uses it.
#include <QColor>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/rtl/currency.h"
#include "viewfw/grid/vstcolumns.h"
#include "viewfw/viewservices.h"

namespace qwt {
struct IColumnInfos;
struct IErrorInfo;
struct IProgressView;
struct IQWT_DeclareInfo;
}

namespace qwt::viewfw::family {

// Opens the host function funcCode (completed by the menu service) with a copy of params that
// carries "Handle" = handle; when the host refuses, its "ExecuteMsg" is shown (also when empty). A
// missing service is told as "打开功能失败：…" and logged under `where`. Never raises.
void CallFunc(const char* where, const std::string& funcCode, const std::string& params, std::intptr_t handle);

// "未填写" (1), "已填写" (2), "填写不完整" (3), empty for anything else.
std::string GetFillStateText(int state);
bool IsDeclareSuccessText(const std::string& text);  // begins with "申报成功"
QColor GetDeclareKindColor(const std::string& text);
QColor GetDeclareStateColor(const std::string& text);
QColor GetDefaultTextColor(const std::string& text);  // always dark grey
// An amount with thousands separators and two decimals, no currency sign ("-1,234.50").
std::string FormatMoney(Currency value);

// A manager's error information as ShowResultMessage (viewfw/viewroutines.h) shows it, under the
// title "提示信息" with the button "关闭".
void ShowErrorInfo(IErrorInfo* info);

// The enabled entries of a family's category or report list, in order (Item is the family's
// category or report interface; the list answers GetCount and GetItem(index, ComPtr<Item>&)).
template <class Item, class List>
std::vector<ComPtr<Item>> EnabledEntries(List* list) {
    std::vector<ComPtr<Item>> out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<Item> entry;
        list->GetItem(i, entry);
        if (entry && entry->GetEnable()) out.push_back(entry);
    }
    return out;
}

// Whether an item manager's text of the column of prop is the plain amount text of the record's
// property (its own text, "#0.00"): the column in the manager's column set (a column missing from
// it shows no text), an amount column (types 2 and 3), and none of the names the families'
// managers spell their own way. The footer then adds the amounts as shown without the texts.
bool ShowsPlainAmountColumn(IColumnInfos* columns, const std::string& prop);

// The list grids' cells of a family's income records: the item manager's text of the property
// (TextOf). Writing changes nothing: records are edited in the editors and the grid's edit links.
// A row that is no record of the family is the grid's fault: it reaches the grid as notRecord.
template <class Record, class Manager>
class TItemTextValue : public ComObject<grid::IPropValue, grid::IAmountTextCells> {
public:
    using TextOf = void (Manager::*)(Record*, const std::string&, std::string&);
    TItemTextValue(ComPtr<Manager> manager, TextOf text, const char* notRecord)
        : manager_(std::move(manager)), text_(text), notRecord_(notRecord) {}
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override {
        auto item = RecordOf(row);
        std::string text;
        if (manager_) (manager_.get()->*text_)(item.get(), fieldName, text);
        out = std::move(text);
    }
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
    bool ShowsPlainAmount(const std::string& fieldName) override {
        ComPtr<IColumnInfos> columns;
        if (manager_) manager_->GetColumnInfos(columns);
        return ShowsPlainAmountColumn(columns.get(), fieldName);
    }

protected:
    ComPtr<Record> RecordOf(grid::RowObject row) const {
        auto item = row ? queryAs<Record>(row) : ComPtr<Record>();
        if (!item) throw std::invalid_argument(notRecord_);
        return item;
    }
    ComPtr<Manager> manager_;
    TextOf text_;
    const char* notRecord_;
};

// The host's boxes and progress view, and the texts of managers' error information.
void Info(const std::string& message);      // an information box
bool Ask(const std::string& question);      // yes or no; true for yes
ComPtr<IProgressView> Progress();           // the "Default" UI service's, none without it
// The progress of work the clerk did not start (the automatic feedback fetch), which must show no
// modal box: every page asks it here, the one place that switches it to the host's background
// progress.
ComPtr<IProgressView> BackgroundProgress();
std::string MessageOf(IErrorInfo* info);    // empty for none
std::string RecordText(IQWT_DeclareInfo* record, void (IQWT_DeclareInfo::*getter)(std::string&));
template <class M>
ComPtr<IErrorInfo> ErrorOf(M* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    return error;
}
template <class M>
std::string ErrorText(M* manager) {
    return MessageOf(ErrorOf(manager).get());
}

// A guarded service a user's action needs: the service, or none after "<action>失败：<failure
// text>" was told through the UI service (the getter already logged the reason).
template <class I>
ComPtr<I> NeedService(ComPtr<I> service, const std::string& action, const GuardedServiceText& text);
void TellMissingService(const std::string& action, const GuardedServiceText& text);

template <class I>
ComPtr<I> NeedService(ComPtr<I> service, const std::string& action, const GuardedServiceText& text) {
    if (!service) TellMissingService(action, text);
    return service;
}

}  // namespace qwt::viewfw::family
