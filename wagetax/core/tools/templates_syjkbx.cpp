// The commercial health insurance schedule's import and export templates.
#include <filesystem>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

namespace {

// The schedule form: title, the period line the export fills, the agent's row, two header rows,
// 19 data rows from row 6, then the declaration at the foot that inserted rows push down.
void writeSyjkbxForm(const std::string& path) {
    auto wb = qwt::excel::Workbook::createEmpty();
    auto sheet = wb->sheet(0);
    auto& s = *sheet;
    wb->setText(s, 0, 0, "商业健康保险税前扣除情况明细表");
    wb->merge(s, {0, 0, 8, 0});
    wb->setText(s, 0, 1, "税款所属期：年    月    日至    年    月    日");
    wb->merge(s, {0, 1, 8, 1});
    wb->setText(s, 0, 2, "金额单位：人民币元（列至角分）");
    wb->setText(s, 0, 3, "扣缴义务人名称：");
    wb->setText(s, 4, 3, "扣缴义务人纳税人识别号（统一社会信用代码）：");
    const char* headers[] = {"序号",       "姓名",     "证件类型", "证件号码",    "税优识别码",
                             "保单生效日期", "年度保费", "月度保费", "本期扣除金额"};
    for (int c = 0; c < 9; ++c) {
        wb->setText(s, c, 4, headers[c]);
        wb->setText(s, c, 5, std::to_string(c + 1));
    }
    wb->setText(s, 0, 25, "谨声明：本表是根据国家税收法律法规及相关规定填报的，是真实的、可靠的、完整的。");
    wb->merge(s, {0, 25, 8, 25});
    wb->setText(s, 0, 26, "扣缴义务人（签章）：");
    wb->setText(s, 6, 26, "年    月    日");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

}  // namespace

void WriteSYJKBXTemplates(const std::string& app) {
    WriteCaptionTemplate(app + "Help/zy/商业健康保险税前扣除情况明细表导入模板.xlsx",
                         {"*姓名", "*证件类型", "*证件号码", "*税优识别码", "*保单生效日期", "*年度保费", "*月度保费",
                          "*本期扣除金额"});
    writeSyjkbxForm(app + "Misc/Template/商业健康保险税前扣除情况明细表_导出模板.xlsx");
}

}  // namespace qwt::wagetax::tools
