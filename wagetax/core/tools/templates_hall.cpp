// The hall filing package's templates: the detail workbook (the return's main sheet and the
// attached schedules' sheets, every copy of the package starts from it) and the summary workbook.
// The program writes the header values into row 2 and 3 beside the labels, the totals into row 8
// and the data rows from row 9 of the main sheets and from row 3 of the schedules.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

namespace {

using qwt::excel::Range;
using qwt::excel::Sheet;
using qwt::excel::Workbook;

// Builds blank filing workbooks from literal caption lists and saves each to its own path. A main
// sheet gets its title in row 0, header labels in rows 2 and 3, captions in row 6 and a total
// label in row 8; further sheets get a title and one caption row. Rows and columns count from 0,
// and a caption's place in its list is its column, so inserting or reordering one moves the column
// that data must be written to. The entry function at the end runs the four writers one after
// another, and they share only the helpers and the payee captions. Columns are fitted after their
// caption is written, so the width follows the caption.
void captionRow(Workbook& wb, Sheet& s, int row, const std::vector<const char*>& captions) {
    int col = 0;
    for (const char* caption : captions) {
        wb.setText(s, col, row, caption);
        wb.fitColumn(s, col++);
    }
}

// lastCol is the index of the last column and is included in the merge, so callers pass the
// caption count less one: 42 captions give 41.
void titleRow(Workbook& wb, Sheet& s, const char* title, int lastCol) {
    wb.setText(s, 0, 0, title);
    wb.merge(s, Range{0, 0, lastCol, 0});
}

// Labels of the header values: each label sits one column left of its value.
void labels(Workbook& wb, Sheet& s, int row, const std::vector<std::pair<int, const char*>>& cells) {
    // Callers pass the value's column and the label goes one to its left, so value column 3 puts
    // the label in column 2. A value column must therefore be at least 1.
    for (const auto& [col, text] : cells) wb.setText(s, col - 1, row, text);
}

// The first sheet named and titled, with the agent's header labels: cols are the value columns
// of the agent's code, name, first and last day (row 2) and of the department flag, number and
// name (row 3).
std::shared_ptr<Sheet> headedSheet(Workbook& wb, const char* name, int lastCol, const int (&cols)[4]) {
    // The new workbook's existing sheet 0 is renamed rather than a sheet added, so the main sheet
    // stays first and the schedules follow it.
    wb.renameSheet(0, name);
    auto s = wb.sheet(0);
    titleRow(wb, *s, name, lastCol);
    labels(wb, *s, 2,
           {{cols[0], "扣缴义务人纳税人识别号："}, {cols[1], "扣缴义务人名称："}, {cols[2], "所属期起："},
            {cols[3], "所属期止："}});
    // Row 3 reuses the first three value columns, so the department values line up under the
    // agent's code, name and first day; cols[3] serves row 2 alone.
    labels(wb, *s, 3, {{cols[0], "是否分部门申报："}, {cols[1], "部门编号："}, {cols[2], "部门名称："}});
    return s;
}

// These take columns 0 to 4 on the sheets that use them, so the first caption added by withPayee
// is column 5.
const std::vector<const char*> kPayeeCaptions = {"序号", "*姓名", "*证件类型", "*证件号码", "国籍(地区)"};

// Works on a copy, so the shared payee list stays the same for the next sheet.
std::vector<const char*> withPayee(std::vector<const char*> more) {
    std::vector<const char*> all = kPayeeCaptions;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

void writeDetailTemplate(const std::string& path) {
    auto wb = Workbook::createEmpty();
    // 41 is the last of 42 columns: 5 payee captions and the 37 listed below. Adding a caption
    // means raising it too, or the title no longer spans the table.
    auto main = headedSheet(*wb, "扣缴个人所得税申报表（适用于综合所得预扣预缴）", 41, {3, 9, 15, 21});
    // A second pass over row 2 adds two labels the other main sheets built by headedSheet do not
    // share in position; they land in columns 26 and 32, to the right of the agent's last label in
    // column 20.
    labels(*wb, *main, 2, {{27, "填表日期："}, {33, "经办人："}});
    captionRow(*wb, *main, 6,
               withPayee({"*所得项目", "本期收入", "本期费用", "本期免税收入", "本期减除费用", "是否一次性领取",
                          "领取方式", "领取原因", "已完税缴费额", "全部缴费额", "分摊年度数", "基本养老保险费",
                          "基本医疗保险费", "失业保险费", "住房公积金", "专项扣除合计", "累计子女教育",
                          "累计赡养老人", "累计住房贷款利息", "累计住房租金", "累计继续教育",
                          "累计专项附加扣除合计", "企业(职业)年金", "商业健康保险", "税延养老保险",
                          "允许扣除的税费", "其他", "其他扣除合计", "准予扣除的捐赠额", "应纳税所得额",
                          "税率/预扣率(速算扣除数)", "速算扣除数", "应纳税额", "减免税额", "已扣缴税额",
                          "是否重新计算累计减除费用", "备注"}));
    wb->setText(*main, 0, 8, "合计");
    // The merge covers the payee columns and the income item (0 to 5) and stops before column 6,
    // the first amount, so the totals keep their own cells.
    wb->merge(*main, Range{0, 8, 5, 8});

    // dataRow is the first row for data, and the captions go directly above it: 3 puts them in row
    // 2. The title's width comes from the caption count, so these sheets need no separate column
    // number.
    auto schedule = [&](const char* name, int dataRow, const std::vector<const char*>& captions) {
        auto s = wb->addSheet(name);
        titleRow(*wb, *s, name, static_cast<int>(captions.size()) - 1);
        captionRow(*wb, *s, dataRow - 1, captions);
    };
    schedule("减免事项报告表（减免税额明细）", 3, withPayee({"*所得项目", "*减免事项", "*减免性质", "*减免税额"}));
    schedule("减免事项报告表（免税收入明细）", 3, withPayee({"*所得项目", "*免税事项", "*免税性质", "*免税收入"}));
    schedule("商业保险附表", 3, withPayee({"*税优识别码", "*保单生效日期", "*月度保费", "*年度保费", "*本期扣除金额"}));
    schedule("税延养老保险附表", 3,
             withPayee({"*税延养老账户编号", "*申报扣除期起", "*申报扣除期止", "*报税校验码", "*年度保费",
                        "*月度保费", "*本期扣除金额"}));
    schedule("捐赠扣除明细", 3,
             withPayee({"*所得项目", "受赠单位类型", "*受赠单位纳税人识别号", "*受赠单位名称", "*捐赠凭证号",
                        "*捐赠日期", "*捐赠金额", "*扣除比例", "*实际扣除金额", "备注"}));
    // This sheet has no serial number, puts the document number before its type, and has its
    // captions in row 1 directly under the title. Code that fills it can't reuse the column order
    // or the start row of the other schedules.
    schedule("纳税人名单", 2, {"*姓名", "*证件号码", "*证件类型", "国籍(地区)", "*是否扣除减除费用"});

    // Creates the missing folders before saving; folders that already exist are left as they are.
    // A failure here throws and the workbook is not saved.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

void writeSummaryTemplate(const std::string& path) {
    auto wb = Workbook::createEmpty();
    // There are no payee columns here, since the rows are per income item. The 36 captions end at
    // column 35, and the value columns put the row 2 labels in columns 3, 12, 21 and 30.
    auto s = headedSheet(*wb, "扣缴个人所得税申报表（适用于综合所得预扣预缴）汇总申报", 35, {4, 13, 22, 31});
    captionRow(*wb, *s, 6,
               {"序号", "*所得项目", "本期收入", "累计收入", "本期费用", "累计费用", "本期减除费用", "累计减除费用",
                "基本养老保险费", "基本医疗保险费", "失业保险费", "住房公积金", "本期专项扣除合计", "累计专项扣除",
                "累计子女教育", "累计赡养老人", "累计住房贷款利息", "累计住房租金", "累计继续教育",
                "累计专项附加扣除合计", "企业(职业)年金", "允许扣除的税费", "其他", "本期其他扣除合计",
                "累计其他扣除", "本期准予扣除的捐赠额", "累计准予扣除的捐赠额", "累计应纳税所得额",
                "税率/预扣率(速算扣除数)", "速算扣除数", "累计应纳税额", "累计应扣缴税额", "本期已扣缴税额",
                "累计已扣缴税额", "应补(退)税额", "备注"});
    // The total label sits in column 1, under the income item, and column 0 with the serial number
    // stays empty.
    wb->setText(*s, 1, 8, "合计");
    // Columns 28 and 29 hold the tax rate and the quick deduction, which have no meaningful sum,
    // so the totals row shows a dash in each. The two indexes must move with the captions.
    wb->setText(*s, 28, 8, "-");
    wb->setText(*s, 29, 8, "-");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

// The non-resident hall template: the return's sheet (header rows 2 and 3, totals row 8, data from
// row 9) and the relief, treaty, equity-transfer and donation sheets.
void writeFJMHallTemplate(const std::string& path) {
    auto wb = Workbook::createEmpty();
    // 24 is the last of 25 columns, 5 for the payee and 20 listed below. The row 2 labels from
    // here fall in columns 2, 4, 7 and 10.
    auto main = headedSheet(*wb, "非居民个人所得税代扣代缴申报表", 24, {3, 5, 8, 11});
    labels(*wb, *main, 2, {{15, "填表日期："}, {19, "经办人："}});
    captionRow(*wb, *main, 6,
               withPayee({"*所得项目", "收入额", "费用", "免税收入", "财产原值", "允许扣除的税费", "其他",
                          "扣除项目合计", "减除费用", "减按计税比例", "准予扣除的捐赠额", "应纳税所得额",
                          "税率/预扣率(速算扣除数)", "速算扣除数", "应纳税额", "协定税率", "减免税额",
                          "已扣缴税额", "应补(退)税额", "备注"}));
    // The label is not merged here, unlike on the comprehensive-income main sheet, so columns 1 to
    // 5 of the totals row remain separate cells.
    wb->setText(*main, 0, 8, "合计");
    auto schedule = [&](const char* name, int dataRow, const std::vector<const char*>& captions) {
        auto s = wb->addSheet(name);
        titleRow(*wb, *s, name, static_cast<int>(captions.size()) - 1);
        captionRow(*wb, *s, dataRow - 1, captions);
    };
    // Data starts at row 4 on this sheet, so the captions are in row 3. The same sheet in the
    // other two packages starts at row 3, so the start row can't be shared between them.
    schedule("减免事项报告表（减免税额明细）", 4, withPayee({"*所得项目", "*减免事项", "*减免性质", "*减免税额"}));
    schedule("减免事项报告表（免税收入明细）", 4, withPayee({"*所得项目", "*免税事项", "*免税性质", "*免税收入"}));
    schedule("减免事项报告表（税收协定部分）", 4,
             withPayee({"电子邮箱", "外文姓名", "联系电话", "邮政编码", "联系地址", "*协定国家", "居民国机构名称",
                        "居民国纳税人识别号", "居民国联系电话", "居民国邮政编码", "居民国联系地址", "*所得项目",
                        "*协定内容", "*协定条款", "*收入额", "*减免税额", "是否取得居民身份证明", "证明编号", "说明"}));
    // The 32 columns describe the transfer first, so the payee's name is only at column 14 and
    // withPayee does not fit. With data from row 5, the captions are in row 4.
    schedule("个人股东股权转让信息表", 5,
             {"序号", "申报类型", "转让合同编号", "被投资企业纳税人识别号", "被投资企业名称", "注册资本",
              "股权转让时间", "净资产金额", "实收资本", "资本公积", "盈余公积", "未分配利润", "其他资产",
              "固定资产等增值", "*姓名", "*证件类型", "*证件号码", "国籍(地区)", "转让份额", "占股比例",
              "转让价格", "股权原值", "合理税费", "是否分期缴纳", "备案编号", "备注", "受让方类型", "所在省份",
              "受让方识别号", "受让方名称", "与转让方关系", "受让方备注"});
    schedule("捐赠扣除明细", 4,
             withPayee({"*所得项目", "受赠单位类型", "*受赠单位纳税人识别号", "*受赠单位名称", "*捐赠凭证号",
                        "*捐赠日期", "*捐赠金额", "*扣除比例", "*实际扣除金额", "备注"}));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

// The classified-income hall template: the return's sheet (header values in row 2 at columns 3,
// 7, 11, 15, 19 and the handler in row 3 column 3, totals row 8, data from row 9) and the relief,
// exempt-income, equity-transfer and donation sheets.
void writeFLSDHallTemplate(const std::string& path) {
    auto wb = Workbook::createEmpty();
    const char* name = "扣缴个人所得税申报表（适用于分类所得代扣代缴）";
    // headedSheet is not used because this form has no department labels: row 3 holds just the
    // handler, and row 2 has five labels, in columns 2, 6, 10, 14 and 18.
    wb->renameSheet(0, name);
    auto main = wb->sheet(0);
    titleRow(*wb, *main, name, 24);
    labels(*wb, *main, 2,
           {{3, "扣缴义务人纳税人识别号："}, {7, "扣缴义务人名称："}, {11, "所属期起："}, {15, "所属期止："},
            {19, "填表日期："}});
    labels(*wb, *main, 3, {{3, "经办人："}});
    // The detail-filing flag at column 1 pushes the name to column 2, so the list is written out
    // in full instead of going through withPayee. Its 25 captions match the last column 24 given
    // to the title.
    captionRow(*wb, *main, 6,
               {"序号", "是否明细申报", "*姓名", "*证件类型", "*证件号码", "国籍(地区)", "*所得项目", "收入额",
                "免税收入", "财产原值", "允许扣除的税费", "投资抵扣", "其他", "扣除项目合计", "减除费用",
                "准予扣除的捐赠额", "减按计税比例", "应纳税所得额", "税率", "应纳税额", "减免税额", "应扣缴税额",
                "已扣缴税额", "应补(退)税额", "备注"});
    wb->setText(*main, 0, 8, "合计");
    auto schedule = [&](const char* sheet, int dataRow, const std::vector<const char*>& captions) {
        auto s = wb->addSheet(sheet);
        titleRow(*wb, *s, sheet, static_cast<int>(captions.size()) - 1);
        captionRow(*wb, *s, dataRow - 1, captions);
    };
    schedule("减免事项报告表（减免税额明细）", 3, withPayee({"*所得项目", "*减免事项", "*减免性质", "*减免税额"}));
    schedule("减免事项报告表（免税收入明细）", 3, withPayee({"*所得项目", "*免税事项", "*免税性质", "*免税收入"}));
    // The captions and start row are the same as on the non-resident package's sheet, but the list
    // is a separate copy, so a column change has to be made in both.
    schedule("个人股东股权转让信息表", 5,
             {"序号", "申报类型", "转让合同编号", "被投资企业纳税人识别号", "被投资企业名称", "注册资本",
              "股权转让时间", "净资产金额", "实收资本", "资本公积", "盈余公积", "未分配利润", "其他资产",
              "固定资产等增值", "*姓名", "*证件类型", "*证件号码", "国籍(地区)", "转让份额", "占股比例",
              "转让价格", "股权原值", "合理税费", "是否分期缴纳", "备案编号", "备注", "受让方类型", "所在省份",
              "受让方识别号", "受让方名称", "与转让方关系", "受让方备注"});
    schedule("捐赠扣除明细", 3,
             withPayee({"*所得项目", "受赠单位类型", "*受赠单位纳税人识别号", "*受赠单位名称", "*捐赠凭证号",
                        "*捐赠日期", "*捐赠金额", "*扣除比例", "*实际扣除金额", "备注"}));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

}  // namespace

// app is joined directly to the relative paths, so it must end with a path separator. An exception
// in one writer leaves the templates after it unwritten.
void WriteHallTemplates(const std::string& app) {
    writeFLSDHallTemplate(app + "Help/zy/flsddkdjbgb_template.xlsx");
    writeFJMHallTemplate(app + "Help/zy/fjmdkdjsbb_template.xlsx");
    writeDetailTemplate(app + "Help/zy/zhsdykyjsbb_template.xlsx");
    writeSummaryTemplate(app + "Help/zy/扣缴个人所得税申报表（适用于综合所得预扣预缴）汇总申报.xlsx");
}

}  // namespace qwt::wagetax::tools
