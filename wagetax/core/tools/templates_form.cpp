// The declaration form's template: the sheet "个人所得税扣缴申报表" with its title, the three header
// lines the program fills, four heading rows over the forty columns, six prepared data rows, the
// totals row and the foot. The exporter relies on the row numbers: data from row 8, totals in
// row 14 (both 0-based), the foot below moving down with inserted rows.
#include <filesystem>
#include <string>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

namespace {

using qwt::excel::Range;
using qwt::excel::Sheet;
using qwt::excel::Workbook;

constexpr int kLastCol = 39;
constexpr int kFirstDataRow = 8;
constexpr int kTotalsRow = 14;

// A heading cell spanning columns c1..c2 and rows r1..r2 (merged when more than one cell).
struct Heading {
    int c1, r1, c2, r2;
    const char* text;
};

constexpr Heading kHeadings[] = {
    {0, 4, 0, 6, "序号"},
    {1, 4, 1, 6, "姓名"},
    {2, 4, 2, 6, "身份证件类型"},
    {3, 4, 3, 6, "身份证件号码"},
    {4, 4, 4, 6, "纳税人识别号"},
    {5, 4, 5, 6, "是否为非居民个人"},
    {6, 4, 6, 6, "所得项目"},
    {7, 4, 20, 4, "本月（次）情况"},
    {7, 5, 9, 5, "收入额计算"},
    {7, 6, 7, 6, "收入"},
    {8, 6, 8, 6, "费用"},
    {9, 6, 9, 6, "免税收入"},
    {10, 5, 10, 6, "减除费用"},
    {11, 5, 14, 5, "专项扣除"},
    {11, 6, 11, 6, "基本养老保险费"},
    {12, 6, 12, 6, "基本医疗保险费"},
    {13, 6, 13, 6, "失业保险费"},
    {14, 6, 14, 6, "住房公积金"},
    {15, 5, 20, 5, "其他扣除"},
    {15, 6, 15, 6, "年金"},
    {16, 6, 16, 6, "商业健康保险"},
    {17, 6, 17, 6, "税延养老保险"},
    {18, 6, 18, 6, "财产原值"},
    {19, 6, 19, 6, "允许扣除的税费"},
    {20, 6, 20, 6, "其他"},
    {21, 4, 29, 4, "累计情况（工资、薪金）"},
    {21, 5, 21, 6, "累计收入额"},
    {22, 5, 22, 6, "累计减除费用"},
    {23, 5, 23, 6, "累计专项扣除"},
    {24, 5, 28, 5, "累计专项附加扣除"},
    {24, 6, 24, 6, "子女教育"},
    {25, 6, 25, 6, "赡养老人"},
    {26, 6, 26, 6, "住房贷款利息"},
    {27, 6, 27, 6, "住房租金"},
    {28, 6, 28, 6, "继续教育"},
    {29, 5, 29, 6, "累计其他扣除"},
    {30, 4, 30, 6, "减按计税比例"},
    {31, 4, 31, 6, "准予扣除的捐赠额"},
    {32, 4, 38, 4, "税款计算"},
    {32, 5, 32, 6, "应纳税所得额"},
    {33, 5, 33, 6, "税率/预扣率"},
    {34, 5, 34, 6, "速算扣除数"},
    {35, 5, 35, 6, "应纳税额"},
    {36, 5, 36, 6, "减免税额"},
    {37, 5, 37, 6, "已扣缴税额"},
    {38, 5, 38, 6, "应补/退税额"},
    {39, 4, 39, 6, "备注"},
};

// Columns written as amounts (the rate column 33 shows a percentage, the texts none).
bool isAmountColumn(int col) { return (col >= 7 && col <= 29) || col == 31 || col == 32 || (col >= 34 && col <= 38); }

void fullWidthLine(Workbook& wb, Sheet& s, int row, const char* text) {
    wb.setText(s, 0, row, text);
    wb.merge(s, Range{0, row, kLastCol, row});
}

}  // namespace

void WriteFormTemplate(const std::string& app) {
    auto wb = Workbook::createEmpty();
    wb->renameSheet(0, "个人所得税扣缴申报表");
    auto s = wb->sheet(0);

    for (const Heading& h : kHeadings) {
        wb->setText(*s, h.c1, h.r1, h.text);
        if (h.c1 != h.c2 || h.r1 != h.r2) wb->merge(*s, Range{h.c1, h.r1, h.c2, h.r2});
    }
    // The form numbers its columns in the last heading row.
    for (int col = 0; col <= kLastCol; ++col) wb->setText(*s, col, 7, std::to_string(col + 1));
    // Widths from the headings alone: the full-width lines and the foot would make column 0 wide.
    for (int col = 0; col <= kLastCol; ++col) wb->fitColumn(*s, col);

    fullWidthLine(*wb, *s, 0, "个人所得税扣缴申报表");
    // The period, the agent's name and the agent's number: the exporter writes them.
    fullWidthLine(*wb, *s, 1, "税款所属期：");
    fullWidthLine(*wb, *s, 2, "扣缴义务人名称：");
    fullWidthLine(*wb, *s, 3, "扣缴义务人纳税人识别号（统一社会信用代码）：");

    const std::uint32_t money = wb->numFmtStyle(0, "#,##0.00", 4);
    const std::uint32_t rate = wb->numFmtStyle(0, "0.00%", 10);
    for (int row = kFirstDataRow; row <= kTotalsRow; ++row) {
        for (int col = 7; col <= kLastCol; ++col) {
            if (isAmountColumn(col)) wb->cellFor(*s, col, row).style = money;
            else if (col == 33) wb->cellFor(*s, col, row).style = rate;
        }
    }
    wb->setText(*s, 0, kTotalsRow, "合计");
    wb->merge(*s, Range{0, kTotalsRow, 6, kTotalsRow});

    const int foot = kTotalsRow + 2;
    fullWidthLine(*wb, *s, foot,
                  "谨声明：本扣缴申报表是根据国家税收法律法规及相关规定填报的，对填报内容（附带资料）的真实性、"
                  "可靠性、完整性负责。");
    wb->setText(*s, 30, foot + 1, "扣缴义务人（签章）：");
    wb->setText(*s, 36, foot + 1, "年    月    日");
    wb->setText(*s, 0, foot + 3, "经办人签字：");
    wb->setText(*s, 0, foot + 4, "经办人身份证件号码：");
    wb->setText(*s, 0, foot + 5, "代理机构签章：");
    wb->setText(*s, 0, foot + 6, "代理机构统一社会信用代码：");
    wb->setText(*s, 21, foot + 3, "受理人：");
    wb->setText(*s, 21, foot + 4, "受理税务机关（章）：");
    wb->setText(*s, 21, foot + 5, "受理日期：    年    月    日");

    // The non-resident family's standard form has a template of its own name with the same layout.
    for (const char* file : {"XXXX年XX月_综合所得申报.xlsx", "企业信息_非居民所得申报_yyyymm.xlsx"}) {
        const std::string path = app + "Help/zy/" + file;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        wb->saveAs(path);
    }
}

}  // namespace qwt::wagetax::tools
