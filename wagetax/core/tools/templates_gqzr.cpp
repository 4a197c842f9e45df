// The individual shareholder's equity-transfer information sheet: the template the equity-transfer
// schedule fills once per record (header cells of rows 1 to 3, the enterprise in row 7, five
// prepared detail rows from row 10; 0-based), shared by the families that carry the schedule.
#include <filesystem>
#include <string>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

void WriteGQZRTemplate(const std::string& app) {
    using qwt::excel::Range;
    auto wb = qwt::excel::Workbook::createEmpty();
    wb->renameSheet(0, "个人股东股权转让信息表");
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, "个人股东股权转让信息表");
    wb->merge(*s, Range{0, 0, 14, 0});
    wb->setText(*s, 0, 1, "所属期：");
    wb->merge(*s, Range{0, 1, 14, 1});
    wb->setText(*s, 0, 2, "申报类型：");
    wb->setText(*s, 0, 3, "扣缴义务人纳税人识别号（统一社会信用代码）：");
    wb->setText(*s, 8, 3, "扣缴义务人名称：");
    wb->setText(*s, 0, 5, "被投资企业情况");
    wb->merge(*s, Range{0, 5, 14, 5});
    const char* enterprise[] = {"被投资企业名称", "统一社会信用代码", "", "注册资本（投资额）", "", "股权转让时间", "",
                                "股权转让时净资产账面价值", "", "实收资本", "资本公积", "盈余公积", "未分配利润",
                                "其他", "被投资企业资产公允价值"};
    for (int col = 0; col < 15; ++col)
        if (*enterprise[col]) wb->setText(*s, col, 6, enterprise[col]);
    wb->setText(*s, 0, 8, "股权转让明细");
    wb->merge(*s, Range{0, 8, 14, 8});
    const char* details[] = {"转让方姓名", "纳税人识别号", "转让合同编号", "股权转让份额", "转让股权占企业总股份比重（%）",
                             "股权转让合同（协议）价格", "股权原值", "相关合理税费", "是否分期缴纳", "备案编号",
                             "受让方类型", "受让方名称", "受让方纳税人识别号", "与转让方关系", "备注"};
    for (int col = 0; col < 15; ++col) wb->setText(*s, col, 9, details[col]);
    // Rows 10 to 14 are the prepared detail rows; the declaration below moves down with inserted rows.
    wb->setText(*s, 0, 16, "谨声明：本表是根据国家税收法律法规及相关规定填报的，是真实的、可靠的、完整的。");
    wb->merge(*s, Range{0, 16, 14, 16});
    for (int col = 0; col < 15; ++col) wb->fitColumn(*s, col);
    const std::string path = app + "Misc/Template/非居民_个人股东股权转让信息表.xlsx";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

}  // namespace qwt::wagetax::tools
