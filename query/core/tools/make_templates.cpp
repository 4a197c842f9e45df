// Writes the query views' workbook templates into the program folder (argument: the program
// folder). Each holds its headings and prepared rows; the exports rely on the row numbers noted
// beside each writer and fill the rest.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/hostsvc/excel/workbook.h"

namespace {

using qwt::excel::Workbook;

void save(Workbook& wb, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb.saveAs(path);
}

void headings(Workbook& wb, int sheet, int row, std::initializer_list<const char*> captions) {
    auto s = wb.sheet(sheet);
    int col = 0;
    for (const char* c : captions) wb.setText(*s, col++, row, c);
}

// The comprehensive-layout detail form: title row 0, rows 1-3 for the period, the agent and its
// number, headings in rows 4-7, six data rows from 8, totals in row 14.
void detailForm(const std::string& path, const char* title) {
    auto wb = Workbook::createEmpty();
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, title);
    wb->setText(*s, 0, 1, "税款所属期：");
    wb->setText(*s, 0, 2, "扣缴义务人名称：");
    wb->setText(*s, 0, 3, "扣缴义务人纳税人识别号（统一社会信用代码）：");
    headings(*wb, 0, 4,
             {"序号", "姓名", "身份证件类型", "身份证件号码", "纳税人识别号", "是否为非居民个人", "所得项目", "收入",
              "费用", "免税收入", "减除费用", "基本养老保险费", "基本医疗保险费", "失业保险费", "住房公积金", "年金",
              "商业健康保险", "税延养老保险", "财产原值", "允许扣除的税费", "其他", "累计收入额", "累计减除费用",
              "累计专项扣除", "子女教育", "赡养老人", "住房贷款利息", "住房租金", "继续教育", "累计其他扣除",
              "减按计税比例", "准予扣除的捐赠额", "应纳税所得额", "税率/预扣率", "速算扣除数", "应纳税额",
              "减免税额", "已扣缴税额", "应补/退税额", "备注"});
    wb->setText(*s, 0, 14, "合计");
    save(*wb, path);
}

// The restricted-share form: headings to row 8, thirteen data rows from 9, totals in row 22.
void restrictedForm(const std::string& path) {
    auto wb = Workbook::createEmpty();
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, "限售股转让所得扣缴个人所得税报告表");
    wb->setText(*s, 0, 1, "扣缴义务人编码：");
    wb->setText(*s, 0, 3, "扣缴义务人名称：");
    headings(*wb, 0, 7,
             {"序号", "纳税人姓名", "身份证照类型", "身份证照号码", "", "证券账户号", "股票代码", "股票名称",
              "每股计税价格", "转让股数", "", "转让收入额", "小计", "原值", "合理税费", "", "应纳税所得额", "税率",
              "应扣缴税额"});
    wb->setText(*s, 0, 22, "合计");
    save(*wb, path);
}

// The declaration list: the agent in rows 1 and 2, headings in row 3, data from row 4.
void declarationList(const std::string& path) {
    auto wb = Workbook::createEmpty();
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, "单位申报记录");
    headings(*wb, 0, 3,
             {"税款所属期", "报表名称", "申报人次", "当期收入", "应补（退）税额", "申报类型", "申报渠道", "申报时间",
              "申报状态"});
    save(*wb, path);
}

// The per-person summary: five sheets, each with the period placeholder in row 1, the agent in
// row 2, the person in row 3, headings in row 4 and sixteen data rows from 5.
void personSummary(const std::string& path) {
    auto wb = Workbook::createEmpty();
    const char* names[] = {"汇总", "综合所得", "分类所得", "限售股转让所得", "非居民所得"};
    wb->renameSheet(0, names[0]);
    for (int i = 1; i < 5; ++i) wb->addSheet(names[i]);
    for (int i = 0; i < 5; ++i) {
        auto s = wb->sheet(i);
        wb->setText(*s, 0, 0, std::string("员工申报情况（") + names[i] + "）");
        wb->setText(*s, 0, 1, "税款所属期：YYYY年MM月DD日 至 YYYY年MM月DD日");
        wb->setText(*s, 0, 2, "扣缴义务人名称：");
        wb->setText(*s, 0, 3, "姓名：");
        wb->setText(*s, 0, 4, "税款所属期");
        wb->setText(*s, 1, 4, "所得项目");
    }
    save(*wb, path);
}

// The per-person statements: payee in row 1, four sections of three data rows (7, 12, 17, 22)
// each followed by its total row, the grand total in row 26 and the agent in row 27.
void personStatement(const std::string& path, const char* title, std::initializer_list<const char*> sections) {
    auto wb = Workbook::createEmpty();
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, title);
    wb->setText(*s, 0, 1, "姓名：");
    int row = 5;
    for (const char* section : sections) {
        wb->setText(*s, 0, row, section);
        wb->setText(*s, 0, row + 5, "小计");
        row += 5;
    }
    wb->setText(*s, 0, 26, "合计");
    wb->setText(*s, 0, 27, "扣缴义务人：");
    save(*wb, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: query_templates <program folder>\n");
        return 2;
    }
    const std::string app = std::string(argv[1]) + "/AppModules/RAZERO/";
    try {
        detailForm(app + "Help/zy/查询统计_综合所得申报.xlsx", "个人所得税扣缴申报表（综合所得）");
        detailForm(app + "Help/zy/查询统计_分类所得申报.xlsx", "个人所得税扣缴申报表（分类所得）");
        detailForm(app + "Help/zy/查询统计_非居民所得申报.xlsx", "个人所得税扣缴申报表（非居民所得）");
        restrictedForm(app + "Help/zy/查询统计_限售股所得申报.xlsx");
        declarationList(app + "Misc/Template/单位申报记录查询.xlsx");
        personSummary(app + "Misc/Template/员工申报情况汇总.xlsx");
        personStatement(app + "Misc/Template/支付综合所得和扣缴个人所得税情况明细表.xlsx",
                        "支付综合所得和扣缴个人所得税情况明细表",
                        {"一、工资、薪金所得", "二、劳务报酬所得", "三、稿酬所得", "四、特许权使用费所得"});
        personStatement(app + "Misc/Template/支付分类所得和扣缴个人所得税情况明细表.xlsx",
                        "支付分类所得和扣缴个人所得税情况明细表",
                        {"一、利息、股息、红利所得", "二、财产租赁所得", "三、财产转让所得", "四、偶然所得"});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
