#pragma once
// What the thirteen per-type managers add to the base alike: the table, the column file, the
// template and the write statements of their income type (its layout), and the rules several of
// them share (the employee rule, the codes of a group of items, the treaty-rate text, the single
// save through the list save). Each type's class names itself, answers its own interface and
// overrides what only it does.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/intf/dicts.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/managers/layouts.h"

namespace qwt::nonres {

using ItemCodeReader = void (ISDXMCodeDict::*)(std::string&);

class TFJMTypedManager : public TQWT_FJM_TaxItemManager {
public:
    // The type's code is read from the income-item dictionary; name is its Chinese name (the
    // types whose name the dictionary gives override GetSDXMMC). Raises when the dictionary
    // cannot be had: the manager is then not made.
    TFJMTypedManager(ManagerKind kind, ItemCodeReader code, const char* name);

    void GetTableName(std::string& out) override { out = layout_.table; }
    void GetBGTableName(std::string& out) override { out = layout_.backupTable; }
    void GetSDXMMC(std::string& out) override { out = name_; }
    void GetColumnConfigName(std::string& out) override { out = layout_.columnFile; }

    // A record of another type leaves the statement empty with error 1000001 naming the builder.
    void GetInsertSQL(IQWT_FJM_TaxItem* item, SaveStatement& out) override;
    bool GetDeleteSQL(IQWT_FJM_TaxItem* item, SaveStatement& out) override;
    void GetUpdateSQL(IQWT_FJM_TaxItem* item, SaveStatement& out) override;
    // The base's common columns, then the type's own.
    void DoReadItemField(const std::string& field, IDBValue* value, IQWT_FJM_TaxItem* item) override;

    // The item codes of a type covering a group of items (its code list); the base's single code
    // otherwise.
    std::int32_t GetSDXMList(std::string& codes) override;
    bool IsSupportSDXM(const std::string& sdxm) override;

protected:
    const NonresItemLayout& layout() const { return layout_; }
    // The group's codes, read from the dictionary at each use; a type of one code leaves it empty.
    std::vector<ItemCodeReader> CodeReaders;

    // The base's payee rule, then from the withholding month on rule(the payee's employment type),
    // which answers 0 or -1 with the property and the reason set; an exception is caught, logged
    // and answered -1.
    std::int32_t PayeeRuleFromWithholdingMonth(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item,
                                               const std::function<std::int32_t(std::int32_t)>& rule);
    // From the withholding month on, only employees and full-time intern students may have
    // records of the type ("SFGY", code 2002027); the base's rule first.
    std::int32_t EmployeeRule(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item);
    // A batch edit of the income drops the applicable formula, which the new income may not fit.
    void ClearFormulaOnIncomeEdit(IQWT_FJM_TaxItem* item, const std::string& field);
    // One record saved through the list save, so that it runs the same steps before and after.
    std::int32_t SaveThroughList(IQWT_FJM_TaxItem* item, std::string& command);
    // The treaty rate -1 reads "不享受" in the grid and the spreadsheet, and back.
    static bool TreatyRateText(const std::string& value, IColumnInfo* column, std::string& out);
    static bool TreatyRateFromText(IQWT_FJM_TaxItem* item, IColumnInfo* column, const std::string& text);
    // The first loaded record of the item's code (letters compared without case) copied into item;
    // refused when the code is not the type's, with "【code】不是有效的<what>代码。".
    std::int32_t PickLoadedByCode(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded, bool& found, const char* what);

private:
    // Fills a statement for the layout's record, or raises std::runtime_error.
    using StatementFill = void (*)(const NonresItemLayout&, IQWT_FJM_TaxItem*, SaveStatement&);
    // The statement filled, or out emptied and the failure told under operation's name.
    void buildStatement(const char* operation, IQWT_FJM_TaxItem* item, SaveStatement& out, StatementFill fill);

    const NonresItemLayout& layout_;
    std::string name_;
};


}  // namespace qwt::nonres
