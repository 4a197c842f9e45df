// The tax-deferred pension insurance schedule's import and export templates.
#include <filesystem>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

namespace {

// The schedule's declaration form: title (row 0), period (row 1), agent (row 4), the two header
// rows (5, 6), nineteen prepared detail rows (7 to 25) and the declaration below them. The
// program fills the period, the agent and the detail rows and inserts rows below row 7 when
// there are more than nineteen.
void writeSyylbxDeclarationForm(const std::string& path) {
    auto wb = qwt::excel::Workbook::createEmpty();
    auto sheet = wb->sheet(0);
    auto& s = *sheet;
    wb->setText(s, 0, 0, "税延养老保险扣除情况明细表");
    wb->merge(s, {0, 0, 9, 0});
    wb->setText(s, 0, 1, "税款所属期：年    月    日至    年    月    日");
    wb->merge(s, {0, 1, 6, 1});
    wb->setText(s, 7, 1, "金额单位：人民币元（列至角分）");
    wb->setText(s, 0, 4, "扣缴义务人名称：");
    wb->merge(s, {0, 4, 2, 4});
    wb->setText(s, 5, 4, "扣缴义务人纳税人识别号（统一社会信用代码）：");
    wb->merge(s, {5, 4, 6, 4});
    const char* headers[] = {"序号",       "姓名",         "身份证件类型", "身份证件号码", "税延养老账户编号",
                             "申报扣除月份", "报税校验码", "年度保费",     "月度保费",     "本期扣除金额"};
    for (int col = 0; col < 10; ++col) {
        wb->setText(s, col, 5, headers[col]);
        wb->merge(s, {col, 5, col, 6});
    }
    wb->setText(s, 0, 26, "谨声明：本表是根据国家税收法律法规及相关规定填报的，是真实的、可靠的、完整的。");
    wb->merge(s, {0, 26, 9, 26});
    wb->setText(s, 0, 27, "扣缴义务人（签章）：");
    wb->setText(s, 7, 27, "年    月    日");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

}  // namespace

void WriteSYYLBXTemplates(const std::string& app) {
    WriteCaptionTemplate(app + "Help/zy/税延型商业养老保险税前扣除明细表导入模板.xlsx",
                         {"*姓名", "*证件类型", "*证件号码", "*税延养老账号编号", "*申报扣除月份", "*报税校验码",
                          "*年度保费", "*月度保费", "*本期扣除金额"});
    writeSyylbxDeclarationForm(app + "Misc/Template/税延养老保险扣除情况明细表_导出模板.xlsx");
}

}  // namespace qwt::wagetax::tools
