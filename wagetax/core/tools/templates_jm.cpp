// The tax-exemption schedule's templates: the import template (a data sheet of eight captions
// and a code sheet the program fills with the month's items and natures) and the report form
// of the export, whose row numbers the export's row arithmetic relies on.
#include <filesystem>
#include <string>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

namespace {

using qwt::excel::Range;
using qwt::excel::Sheet;
using qwt::excel::Workbook;

void saveTemplate(Workbook& wb, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb.saveAs(path);
}

void writeImportTemplate(const std::string& path) {
    auto wb = Workbook::createEmpty();
    wb->renameSheet(0, "减免事项附表");
    auto data = wb->sheet(0);
    const char* captions[] = {"*姓名",     "*证件类型", "*证件号码", "*所得项目",
                              "*减免方式", "*减免事项", "*减免性质", "*减免税额（免税收入）"};
    for (int col = 0; col < 8; ++col) wb->setText(*data, col, 0, captions[col]);
    for (int col = 0; col < 8; ++col) wb->fitColumn(*data, col);

    // The program writes the valid combinations from row 2 on.
    auto codes = wb->addSheet("减免事项代码");
    wb->setText(*codes, 0, 0, "减免事项及减免性质代码（按当前税款所属期有效的减免事项生成）");
    wb->merge(*codes, Range{0, 0, 5, 0});
    const char* heads[] = {"减免方式", "所得项目", "减免事项代码", "减免事项名称", "减免性质代码", "减免性质名称"};
    for (int col = 0; col < 6; ++col) wb->setText(*codes, col, 1, heads[col]);
    for (int col = 0; col < 6; ++col) wb->fitColumn(*codes, col);
    saveTemplate(*wb, path);
}

// One section of the report form: its title row, its caption row, five prepared line rows and
// its total row, starting at `top`.
void writeSection(Workbook& wb, Sheet& s, int top, const char* title, const char* amountCaption) {
    wb.setText(s, 0, top, title);
    wb.merge(s, Range{0, top, 8, top});
    const int head = top + 1;
    const char* caps[] = {"序号", "纳税人姓名", "纳税人识别号", "所得项目", "", "减免事项", "", "减免性质", amountCaption};
    for (int col = 0; col < 9; ++col)
        if (*caps[col]) wb.setText(s, col, head, caps[col]);
    wb.merge(s, Range{3, head, 4, head});
    wb.merge(s, Range{5, head, 6, head});
    for (int row = head + 1; row <= head + 5; ++row) {
        wb.merge(s, Range{3, row, 4, row});
        wb.merge(s, Range{5, row, 6, row});
    }
    const int total = head + 6;
    wb.setText(s, 0, total, "合计");
    wb.merge(s, Range{0, total, 7, total});
}

// Row numbers (0-based): 1 period, 2 agent, 3-10 the reduction section (lines 5-9, total 10),
// 11-18 the tax-free section (lines 13-17, total 18), 20-26 the declaration, 28 the grand total.
// With the treaty section (the non-resident form), 20-27 are that section (lines 22-26, total 27)
// and the declaration follows the grand total.
void writeReportTemplate(const std::string& path, bool treaties = false) {
    auto wb = Workbook::createEmpty();
    wb->renameSheet(0, "减免事项报告表");
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, "个人所得税减免税事项报告表");
    wb->merge(*s, Range{0, 0, 8, 0});
    wb->setText(*s, 0, 1, "所属期：");
    wb->merge(*s, Range{0, 1, 8, 1});
    wb->setText(*s, 0, 2, "扣缴义务人名称：");
    wb->merge(*s, Range{0, 2, 1, 2});
    wb->merge(*s, Range{2, 2, 4, 2});
    wb->setText(*s, 5, 2, "扣缴义务人纳税人识别号：");
    wb->merge(*s, Range{5, 2, 6, 2});
    wb->merge(*s, Range{7, 2, 8, 2});
    writeSection(*wb, *s, 3, "一、减免税额", "减免税额");
    writeSection(*wb, *s, 11, "二、免税收入", "免税收入");
    const int declaration = treaties ? 30 : 20;
    if (treaties) {
        wb->setText(*s, 0, 20, "三、税收协定");
        wb->merge(*s, Range{0, 20, 8, 20});
        const char* caps[] = {"序号", "纳税人姓名", "纳税人识别号", "税收协定名称", "国家（地区）", "条款", "", "", "减免税额"};
        for (int col = 0; col < 9; ++col)
            if (*caps[col]) wb->setText(*s, col, 21, caps[col]);
        for (int row = 21; row <= 26; ++row) wb->merge(*s, Range{5, row, 6, row});
        wb->setText(*s, 0, 27, "合计");
        wb->merge(*s, Range{0, 27, 7, 27});
    }
    wb->setText(*s, 0, declaration, "谨声明：本表是根据国家税收法律法规及相关规定填报的，是真实的、可靠的、完整的。");
    wb->merge(*s, Range{0, declaration, 8, declaration});
    wb->setText(*s, 0, declaration + 2, "扣缴义务人（签章）：");
    wb->setText(*s, 5, declaration + 2, "年    月    日");
    wb->setText(*s, 0, declaration + 4, "经办人签字：");
    wb->setText(*s, 5, declaration + 4, "受理人：");
    wb->setText(*s, 0, declaration + 5, "经办人身份证件号码：");
    wb->setText(*s, 5, declaration + 5, "受理税务机关（章）：");
    wb->setText(*s, 0, declaration + 6, "代理机构签章：");
    wb->setText(*s, 5, declaration + 6, "受理日期：    年    月    日");
    wb->setText(*s, 0, 28, "减免税额及免税收入合计");
    wb->merge(*s, Range{0, 28, 7, 28});
    for (int col = 0; col < 9; ++col) wb->fitColumn(*s, col);
    saveTemplate(*wb, path);
}

}  // namespace

void WriteJMTemplates(const std::string& app) {
    writeImportTemplate(app + "Help/zy/综合所得减免事项附表导入模板.xlsx");
    writeReportTemplate(app + "Misc/Template/减免信息导出.xlsx");
    // The non-resident schedule: the same import layout, and the report form with its treaty section.
    writeImportTemplate(app + "Help/zy/非居民所得减免事项附表导入模板.xlsx");
    writeReportTemplate(app + "Misc/Template/非居民减免信息导出.xlsx", true);
    // The classified-income schedule: the same import layout; its report form is the withholding one.
    writeImportTemplate(app + "Help/zy/分类所得减免事项附表导入模板.xlsx");
}

}  // namespace qwt::wagetax::tools
