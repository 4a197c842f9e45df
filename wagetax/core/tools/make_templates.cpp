// Writes the spreadsheet templates of the withholding core into the program folder (argument:
// the program folder): the calculation-detail export, and the yearly basic-deduction list's
// import and export templates, the batch deletion's payee list, and the attached schedules'
// templates. Each holds its header rows; the program writes the data rows.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

void WriteCaptionTemplate(const std::string& path, std::initializer_list<const char*> captions) {
    auto wb = qwt::excel::Workbook::createEmpty();
    auto sheet = wb->sheet(0);
    int col = 0;
    for (const char* caption : captions) wb->setText(*sheet, col++, 0, caption);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb->saveAs(path);
}

}  // namespace qwt::wagetax::tools

int main(int argc, char** argv) {
    using namespace qwt::wagetax::tools;
    if (argc != 2) {
        std::fprintf(stderr, "usage: wagetax_templates <program folder>\n");
        return 2;
    }
    const std::string app = std::string(argv[1]) + "/AppModules/RAZERO/";
    try {
        WriteCaptionTemplate(app + "Misc/Template/综合所得预扣预缴.xls",
              {"工号", "姓名", "证件类型", "证件号码", "所得期间起", "所得期间止", "所得项目", "本期收入", "本期费用",
               "本期免税收入", "基本养老保险费", "基本医疗保险费", "失业保险费", "住房公积金", "企业(职业)年金",
               "商业健康保险", "税延养老保险", "其他", "累计收入额", "累计免税收入", "累计减除费用", "累计专项扣除",
               "累计子女教育", "累计继续教育", "累计住房贷款利息", "累计住房租金", "累计赡养老人", "累计其他扣除",
               "累计准予扣除的捐赠额", "累计应纳税所得额", "税率/预扣率", "速算扣除数", "累计应纳税额",
               "累计减免税额", "累计应扣缴税额", "累计已预缴税额", "累计应补(退)税额", "备注"});
        WriteCaptionTemplate(app + "Misc/Template/减除费用扣除确认导出模板.xls",
              {"姓名", "证件类型", "证件号码", "国籍(地区)", "是否确认享受扣除6万元减除费用"});
        WriteCaptionTemplate(app + "Help/zy/减除费用扣除确认导入模板.xls",
              {"姓名", "*证件类型", "*证件号码", "*是否确认享受扣除6万元减除费用"});
        // The batch deletion's payee list: the seven columns its import looks for; "*" marks the
        // required ones (the import drops it when it compares headers).
        WriteCaptionTemplate(app + "Help/zy/人员批量删除清册.xlsx",
              {"*姓名", "*证件类型", "*证件号码", "自然人档案号", "*税款所属月份", "*申报表类型", "*所得项目"});
        WriteJMTemplates(app);
        WriteSYJKBXTemplates(app);
        WriteSYYLBXTemplates(app);
        WriteZBXTemplates(app);
        WriteFormTemplate(app);
        WriteHallTemplates(app);
        WriteGQZRTemplate(app);
        WriteSSXDReportTemplate(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
