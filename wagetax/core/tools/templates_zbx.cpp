// The insurance platform's export templates: one header row; the program writes a row per
// policy below it.
#include <string>

#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

void WriteZBXTemplates(const std::string& app) {
    WriteCaptionTemplate(app + "Misc/Template/保险信息平台商业健康保险导出模板.xlsx",
                         {"工号", "姓名", "国籍(地区)", "证件类型", "证件号码", "税优识别码", "年度保费",
                          "年度可抵扣保费", "月度保费", "月度可抵扣保费", "保单生效日期", "抵扣状态", "数据修改时间"});
    WriteCaptionTemplate(app + "Misc/Template/保险信息平台税延养老保险导出模板.xlsx",
                         {"工号", "姓名", "国籍(地区)", "证件类型", "证件号码", "税延养老账户编码", "报税校验码",
                          "月度保费", "年度保费", "月度平均保费", "缴费期起", "缴费期止", "申报扣除月份", "抵扣状态",
                          "数据修改时间"});
}

}  // namespace qwt::wagetax::tools
