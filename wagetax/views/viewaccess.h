#pragma once
// How the withholding grids read their cells and colour the declaration states: the value
// accessors of the income-item records (TTaxItemValueObject), of their check results
// (TTaxItemBaseErrorValueObject) and of the calculation items (TTaxCalcItemValueObject), and the
// colours of a declaration's status and kind texts. The accessors only read: the views change
// records through their editors and managers.
#include <QColor>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::wagetax::views {

// "待申报" grey, any text beginning with "申报成功" green, "申报失败" red, the three texts of work
// in progress ("申报处理中", "作废处理中", "更正处理中") blue, anything else dark grey.
QColor GetYKYJStatusColor(const std::string& status);
// "更正申报" blue, "正常申报" green, anything else dark grey.
QColor GetYKYJTypeColor(const std::string& kind);

// A record's cell as its manager writes the property's text.
class TTaxItemValueObject : public ComObject<grid::IPropValue, grid::IAmountTextCells> {
public:
    explicit TTaxItemValueObject(ComPtr<IQWT_YKYJ_TaxItemManager> manager) : manager_(std::move(manager)) {}
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override;
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
    bool ShowsPlainAmount(const std::string& fieldName) override;

private:
    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
};

// A record's check result: "ERRORMSG" its error lines, "SDXM" and "ZZLX" the names of its codes,
// any other field the record's own text.
class TTaxItemBaseErrorValueObject : public ComObject<grid::IPropValue> {
public:
    explicit TTaxItemBaseErrorValueObject(ComPtr<IQWT_YKYJ_TaxItemManager> manager) : manager_(std::move(manager)) {}
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override;
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
    // The error messages of a check result (a JSON array of "PropName", "ErrorMsg" and "Type";
    // "Hint" entries left out), one per line (CR LF); what was gathered when the text breaks off.
    static std::string FormatErrorMsg(IQWT_YKYJ_TaxItem* record);

private:
    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
};

// A calculation item's cell: the payee's staff number, name, document type and number (the
// item's own texts without a payee), the income item's name, any other field the item's text.
class TTaxCalcItemValueObject : public ComObject<grid::IPropValue> {
public:
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override;
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
};

}  // namespace qwt::wagetax::views
