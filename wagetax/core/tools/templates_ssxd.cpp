// The non-resident taxpayer's report on treaty benefits: the template the relief schedule view
// fills once per filled treaty item (labels in columns 0 and 3, values in columns 1 and 4 of rows
// 3 to 11; 0-based).
#include <filesystem>
#include <string>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

void WriteSSXDReportTemplate(const std::string& app) {
    using qwt::excel::Range;
    auto wb = qwt::excel::Workbook::createEmpty();
    wb->renameSheet(0, "享受协定待遇信息报告表");
    auto s = wb->sheet(0);
    wb->setText(*s, 0, 0, "非居民纳税人享受协定待遇信息报告表");
    wb->merge(*s, Range{0, 0, 4, 0});
    wb->setText(*s, 0, 1, "一、非居民纳税人基本信息");
    const char* left[] = {"中文名称", "在居民国（地区）名称", "在中国的联系地址、邮政编码",
                          "在居民国（地区）的联系地址、邮政编码", "缔约对方国家（地区）", "享受协定名称", "",
                          "享受协定待遇所得金额", ""};
    const char* right[] = {"纳税人识别号", "在居民国（地区）的纳税人识别号", "在中国的联系电话",
                           "在居民国（地区）的联系电话", "电子邮箱", "适用协定条款名称", "是否取得税收居民身份证明",
                           "享受协定待遇减免税额", "受益所有人的政策依据及说明"};
    for (int i = 0; i < 9; ++i) {
        if (*left[i]) wb->setText(*s, 0, 3 + i, left[i]);
        wb->setText(*s, 3, 3 + i, right[i]);
    }
    for (int col = 0; col < 5; ++col) wb->fitColumn(*s, col);
    const std::string path = app + "Misc/Template/非居民纳税人享受协定待遇信息报告表.xlsx";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

}  // namespace qwt::wagetax::tools
