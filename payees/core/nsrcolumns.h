#pragma once
// The columns of the payee workbook: the import reads them by caption, the export and the shipped
// import template write them in this order.
namespace qwt::payees {

struct ExcelColumn {
    const char* caption;
    const char* field;
    bool required;
};

inline constexpr ExcelColumn kPayeeWorkbookColumns[] = {
    {"工号", "GH", false},
    {"姓名", "XM", true},
    {"证件类型", "ZZLX", true},
    {"证件号码", "ZZHM", true},
    {"国籍(地区)", "GJ", false},
    {"性别", "XB", false},
    {"出生日期", "CSNY", false},
    {"人员状态", "NSRZT", false},
    {"任职受雇从业类型", "RZSGLX", false},
    {"任职受雇从业日期", "RZSGRQ", false},
    {"离职日期", "LZRQ", false},
    {"手机号码", "LXDH", false},
    {"是否残疾", "SFCJ", false},
    {"是否孤老", "SFGL", false},
    {"是否烈属", "SFLS", false},
    {"是否扣除减除费用", "SFKCJCFY", false},
    {"纳税人识别号", "NSRSBH", false},
    {"中文名", "WJR_XM", false},
    {"备注", "BZ", false},
};

// The import template's file name in the program's template folder.
inline constexpr const char* kPayeeTemplateFile = "人员信息采集导入模板.xlsx";

}  // namespace qwt::payees
