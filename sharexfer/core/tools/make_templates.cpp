// Writes the restricted-share form templates into the program folder (argument: the program
// folder): the standard form "限售股扣缴报告表" (its header, 13 detail rows from row 9 and the
// totals row 22) and the hall sheet "限售股申报表" (its header labels in row 2, captions in row 4,
// data from row 5). The export fills the cells beside the labels and the rows below the captions.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hostsvc/excel/workbook.h"

namespace {

using qwt::excel::Range;
using qwt::excel::Workbook;

void row(Workbook& wb, qwt::excel::Sheet& s, int r, const std::vector<const char*>& texts) {
    int c = 0;
    for (const char* t : texts) {
        wb.setText(s, c, r, t);
        wb.fitColumn(s, c++);
    }
}

void standard(const std::filesystem::path& file) {
    auto wb = Workbook::createEmpty();
    wb->renameSheet(0, "限售股扣缴报告表");
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, "限售股转让所得扣缴个人所得税报告表");
    wb->merge(*s, Range{0, 0, 18, 0});
    wb->setText(*s, 0, 3, "扣缴义务人名称：");
    row(*wb, *s, 8,
        {"序号", "纳税人姓名", "身份证照类型", "身份证照号码", "", "证券账户号", "股票代码", "股票名称", "每股计税价格",
         "转让股数", "", "转让收入额", "小计", "限售股原值", "合理税费", "", "应纳税所得额", "税率", "扣缴税额"});
    wb->setText(*s, 0, 22, "合计");
    wb->saveAs(file.string());
}

void hall(const std::filesystem::path& file) {
    auto wb = Workbook::createEmpty();
    wb->renameSheet(0, "限售股申报表");
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, "限售股申报表");
    wb->merge(*s, Range{0, 0, 15, 0});
    for (const auto& [col, text] : std::vector<std::pair<int, const char*>>{
             {0, "扣缴义务人编码："}, {2, "扣缴义务人名称："}, {5, "填表人："}, {7, "所属期起："}, {9, "所属期止："}})
        wb->setText(*s, col, 2, text);
    row(*wb, *s, 4,
        {"*姓名", "*证件类型", "*证件号码", "*国籍(地区)", "*证券账户号", "*股票代码", "*股票名称", "*每股计税价格",
         "*转让股数", "转让收入额", "小计", "限售股原值", "合理税费", "应纳税所得额", "税率", "扣缴税额"});
    wb->saveAs(file.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sharexfer_templates <program folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path help = std::filesystem::path(argv[1]) / "AppModules/RAZERO/Help/zy";
        std::filesystem::create_directories(help);
        standard(help / "企业名称_限售股所得申报_yyyymm.xlsx");
        hall(help / "限售股申报表.xlsx");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
