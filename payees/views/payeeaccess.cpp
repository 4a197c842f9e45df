/*
 * Gives the grid the text of one cell and holds the table the grid's columns are built from. The
 * view hands each entry's field name to a grid column, and GetValue compares the name it gets with
 * the same strings. A new column therefore needs both a table entry and a branch in GetValue.
 */
#include "payees/views/payeeaccess.h"

#include "kernel/intf/payees.h"
#include "kernel/rtl/datetime.h"
#include "kernel/intf/payeecodes.h"

namespace qwt::payees::views {

using namespace payeecodes;

const PayeeColumn kPayeeColumns[] = {
    {"GH", "工号", 70},          {"XM", "姓名", 90},           {"ZZLX", "证件类型", 120},
    {"ZZHM", "证件号码", 170},   {"GJ", "国籍(地区)", 80},      {"XB", "性别", 50},
    {"CSNY", "出生日期", 90},    {"RZSGLX", "任职受雇从业类型", 130}, {"RZSGRQ", "任职受雇从业日期", 130},
    {"LXDH", "手机号码", 110},   {"NSRZT", "人员状态", 70},     {"SBZT", "报送状态", 80},
    {"FKXX", "反馈信息", 260},
};
const int kPayeeColumnCount = static_cast<int>(sizeof(kPayeeColumns) / sizeof(kPayeeColumns[0]));

namespace {

// A value of zero or less stands for no date and shows as blank.
std::string dayOf(TDateTime d) { return d.value > 0 ? dateToStr(d) : std::string(); }

}  // namespace

void TPayeeValueObject::GetValue(grid::RowObject row, const std::string& field, grid::GridValue& out) {
    // Cleared first, so a row that is no payee or a field without a branch leaves an empty value
    // and not an earlier cell's.
    out = std::monostate{};
    ComPtr<INsrItem> p = queryAs<INsrItem>(row);
    if (!p) return;
    std::string s;
    if (field == "GH") p->GetGH(s);
    else if (field == "XM") p->GetXM(s);
    else if (field == "ZZLX") {
        p->GetZZLX(s);
        s = NameOf(DocumentTypes(), s);
    } else if (field == "ZZHM") p->GetZZHM(s);
    else if (field == "GJ") {
        p->GetGJ(s);
        s = NameOf(Countries(), s);
    } else if (field == "XB") {
        p->GetXB(s);
        s = NameOf(Sexes(), s);
    } else if (field == "CSNY") s = dayOf(p->GetCSNY());
    else if (field == "RZSGLX") s = NameOf(EmploymentTypes(), std::to_string(p->GetRZSGLX()));
    else if (field == "RZSGRQ") s = dayOf(p->GetRZSGRQ());
    else if (field == "LXDH") p->GetLXDH(s);
    else if (field == "NSRZT") s = NameOf(PayeeStates(), std::to_string(p->GetNSRZT()));
    else if (field == "SBZT") s = NameOf(ReportStates(), std::to_string(p->GetSBZT()));
    else if (field == "FKXX") static_cast<IBusinessObject*>(p.get())->GetPropValueByName("FKXX", s);
    else return;
    out = s;
}

}  // namespace qwt::payees::views
