// The built program folder holds every file the code opens by name from it (templates, data files,
// configuration), and the templates the views hand out are copied out private to the user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appsvc/menu.h"
#include "kernel/rtl/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "launcher/core/regionfiles.h"
#include "net/netsettings.h"
#include "payees/core/nsrcolumns.h"
#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/schedules/jm_import.h"
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/schedules/zbx_syjkbx_manager.h"
#include "wagetax/core/tools/import_templates.h"
#include "wagetax/views/templatefiles.h"

namespace qwt::wagetax::views {
namespace {

namespace fs = std::filesystem;

const std::string kApp = std::string(QWT_APP_DIR) + "/";
// The withholding sub-application's folder and the folders its accessors name (ISubAppInfo).
const std::string kSub = "AppModules/RAZERO/";
const std::string kHelp = kSub + "Help/";
const std::string kTemplates = kSub + "Misc/Template/";
const std::string kConfigs = kSub + "Configs/";
const std::string kColumns = kConfigs + "ColumnInfos/";
const std::string kReports = kSub + "Report/";

// Every file, relative to the program folder, that the code opens by name and that must be there
// for its action to work. Files the program makes itself when missing (settings, databases, logs)
// or goes on without (pictures, optional tools) are not listed. Names come from the code's own
// constants where a header exposes them; the others are the literals of the file named beside them.
std::vector<std::string> FilesTheCodeOpens() {
    std::vector<std::string> files = {
        // the host and the platform (platform/host, platform/hostsvc/base)
        "ServiceConfig.app",
        "Common/Platform.ini",
        "Common/Host.ini",
        launcher::kStaticInfoFile,
        // the sub-application's settings and the network layer (kernel/globalvars/sysconfig.cpp, net/)
        kSub + "SysConfig.cfg",
        kSub + kNetCommunicationFile,
        kSub + kSxfwCommunicationFile,
        kSub + kActionIniFile,
        kSub + kActionsIniFile,
        // the declaration security page (shell/settings/passwordpages.cpp)
        kSub + "AppComs/crypt/cryptConfig.xml",
        // code lists and configuration below Configs (codedict/, appsvc/menu.h, viewfw/dialogs)
        kConfigs + "sdxxGz.dat",
        kConfigs + "ssxdGz.dat",
        kConfigs + "ssxdGz_2020.dat",
        kConfigs + "jmxxGz.dat",
        kConfigs + "gjhdqGz.dat",
        kConfigs + "xlGz.dat",
        kConfigs + "JMXXYH.dat",
        kConfigs + "FollowHelp.dat",
        kConfigs + "JSGSConfig.dat",
        kConfigs + "AppDownLoad.dat",
        kConfigs + "DOZAInfoDict.xml",
        kConfigs + appsvc::kMenuConfigFile,
        // reports and their print layouts (codedict/region_payee.cpp, wagetax/core/schedules/zbx_*)
        kReports + "CantonCode4.dat",
        kReports + kZbxSyjkbxPrintConfig,
        kReports + "rpt_zbxsyylbx.xml",
        kReports + "nsrjcxxNJXX.rav",
        kReports + "PrinterSet.xml",
        // column sets (wagetax/core/managers/itemmanager_columns.cpp, records/hzxm_manager.cpp,
        // wagetax/views/calctaxview.cpp)
        kColumns + "QWT_YKYJ_HZSBMXB.dat",
        kColumns + "QWT_YKYJ_CalcTax.dat",
        kColumns + "QWT_YKYJ_CalcTax_QNJ.dat",
        kColumns + "QWT_YKYJ_CalcTax_NTBC.dat",
        kColumns + "QWT_YKYJ_CalcTax_NJLQ.dat",
        kColumns + "QWT_YKYJ_CalcTax_JCLDHTYCXBC.dat",
        kColumns + "QWT_YKYJ_CalcTax_YQFZRSRMXB.dat",
        kColumns + "QWT_YKYJ_CalcTax_DWDJXZGSF.dat",
        kColumns + "QWT_YKYJ_CalcTax_AccuLabor.dat",
        kColumns + "QWT_YKYJ_CalcTax_LWBC.dat",
        kColumns + "QWT_YKYJ_CalcTax_GCSD.dat",
        kColumns + "QWT_YKYJ_CalcTax_TXQSD.dat",
        kColumns + "QWT_YKYJ_CalcTax_TQTX.dat",
        kColumns + "QWT_YKYJ_CalcTax_GQJL.dat",
        kColumns + "QWT_YKYJ_CalcTax_SSDYXSYYLJ.dat",
        // templates below the help folder
        kHelp + kHealthImportTemplate,
        kHelp + kPensionImportTemplate,
        kHelp + kBatchDeleteTemplate,
        kHelp + "zy/" + kSyjkbxImportTemplateName,
        kHelp + "zy/税延型商业养老保险税前扣除明细表导入模板.xlsx",  // wagetax/core/schedules/syylbx_manager.cpp
        kSub + jm::kImportTemplateFile,
        kSub + "Help/zy/减除费用扣除确认导入模板.xls",                  // wagetax/core/calc/jcfy6w_excel.cpp
        kSub + "Help/zy/XXXX年XX月_综合所得申报.xlsx",                 // wagetax/core/export/genreport.cpp
        kSub + "Help/zy/zhsdykyjsbb_template.xlsx",                    // wagetax/core/export/hallexport_detail.cpp
        kSub + "Help/zy/扣缴个人所得税申报表（适用于综合所得预扣预缴）汇总申报.xlsx",  // hallexport_summary.cpp
        kSub + "Help/zy/fjmdkdjsbb_template.xlsx",                     // nonres/core/declare/hallpackage.cpp
        kSub + "Help/zy/flsddkdjbgb_template.xlsx",                    // classinc/core/declare/hallexport.cpp
        // templates below the templates folder
        kTemplates + kSyjkbxFormTemplateName,
        kTemplates + "税延养老保险扣除情况明细表_导出模板.xlsx",  // wagetax/core/schedules/syylbx_io.cpp
        kTemplates + kZbxSyjkbxTemplateName,
        kTemplates + "保险信息平台税延养老保险导出模板.xlsx",  // wagetax/core/schedules/zbx_syylbx_io.cpp
        kTemplates + jm::kReportTemplateFile,
        kTemplates + "减除费用扣除确认导出模板.xls",  // wagetax/core/calc/jcfy6w_excel.cpp
        kTemplates + "综合所得预扣预缴.xls",          // wagetax/core/calc/calcmgr_export.cpp
        kTemplates + payees::kPayeeTemplateFile,
        // the query views (query/core/queryexports.cpp, persondata.cpp, reportdata.cpp)
        kSub + "Help/zy/查询统计_综合所得申报.xlsx",
        kSub + "Help/zy/查询统计_分类所得申报.xlsx",
        kSub + "Help/zy/查询统计_非居民所得申报.xlsx",
        kSub + "Help/zy/查询统计_限售股所得申报.xlsx",
        kTemplates + "单位申报记录查询.xlsx",
        kTemplates + "员工申报情况汇总.xlsx",
        kTemplates + "支付综合所得和扣缴个人所得税情况明细表.xlsx",
        kTemplates + "支付分类所得和扣缴个人所得税情况明细表.xlsx",
        kColumns + "QWT_Query_ZHSDYKYJB.dat",
        kColumns + "QWT_Query_XSGZRKJB.dat",
        kColumns + "QWT_GRSBQuery_HZ.dat",
        kColumns + "QWT_GRSBQuery_YKYJ.dat",
        kColumns + "QWT_GRSBQuery_FLSD.dat",
        kColumns + "QWT_GRSBQuery_XSGZR.dat",
        kColumns + "QWT_GRSBQuery_FJM.dat",
        // the non-resident schedules (nonres/core/schedules/jmxx_io.cpp, kernel/bo/equity/gqzr_manager.cpp)
        kSub + "Help/zy/非居民所得减免事项附表导入模板.xlsx",
        kTemplates + "非居民减免信息导出.xlsx",
        kTemplates + "非居民_个人股东股权转让信息表.xlsx",
        // the classified schedules (classinc/core/schedules/jmxx_io.cpp, jmxx_manager.cpp, jzxx_manager.cpp)
        kSub + "Help/zy/分类所得减免事项附表导入模板.xlsx",
        kColumns + "FLSD_QTFB_JMSXFB_JMSXEdit.dat",
        kColumns + "FLSD_QTFB_JMSXFB_MSSREdit.dat",
        kColumns + "FLSD_QTFB_JZQKFB_Edit.dat",
    };
    // Each income item's import template and column set.
    for (const auto& item : kImportTemplates) {
        files.push_back(kHelp + "zy/" + item.name + ".xlsx");
        files.push_back(kColumns + item.columnFile + ".dat");
    }
    return files;
}

TEST(ProgramFolderTest, HoldsEveryFileTheCodeOpensByName) {
    std::vector<std::string> missing;
    for (const std::string& file : FilesTheCodeOpens()) {
        std::error_code ec;
        if (!fs::is_regular_file(kApp + file, ec) || fs::file_size(kApp + file, ec) == 0) missing.push_back(file);
    }
    EXPECT_TRUE(missing.empty()) << "missing from " << kApp << ":\n" << [&] {
        std::string list;
        for (const auto& m : missing) list += "  " + m + "\n";
        return list;
    }();
}

class TemplateDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePrivateFolder(dir_.string())); }
    static unsigned modeOf(const fs::path& file) {
        struct stat st{};
        return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    const qwt::test::TempFolder tmp_{"qwt_template_download_"};
    const fs::path dir_ = tmp_ / "download";
};

// Each template a view hands out, copied from the program folder as the download does: over a file
// others could read, the copy is the template byte for byte, 0600, and opens as a workbook.
TEST_F(TemplateDownloadTest, CopiesEachViewTemplateOutPrivately) {
    for (const char* name : {kHealthImportTemplate, kPensionImportTemplate, kBatchDeleteTemplate}) {
        SCOPED_TRACE(name);
        const std::string source = kApp + kHelp + name;
        const fs::path target = dir_ / TemplateTargetName(fs::path(name).stem().string());
        ASSERT_TRUE(SavePrivateFile(target.string(), "old"));
        fs::permissions(target, fs::perms(0644));
        ASSERT_TRUE(CopyTemplateOut(source, target.string()));
        EXPECT_EQ(LoadFileToString(target.string()), LoadFileToString(source));
        EXPECT_EQ(modeOf(target), 0600u);
        EXPECT_NO_THROW(excel::Workbook::open(target.string(), {}));
    }
}

// The batch deletion reads these columns by their header (without "*"); a template without one of
// them is refused by its own import.
TEST_F(TemplateDownloadTest, BatchDeleteTemplateCarriesTheColumnsItsImportReads) {
    auto wb = excel::Workbook::open(kApp + kHelp + kBatchDeleteTemplate, {});
    auto sheet = wb->sheet(0);
    std::vector<std::string> headers;
    for (int col = 0; col < wb->usedCols(*sheet); ++col) {
        std::string text = wb->text(*sheet, col, 0);
        std::erase(text, '*');
        headers.push_back(text);
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"姓名", "证件类型", "证件号码", "自然人档案号", "税款所属月份",
                                                  "申报表类型", "所得项目"}));
}

TEST_F(TemplateDownloadTest, MissingTemplateWritesNothing) {
    const fs::path target = dir_ / "copy.xlsx";
    EXPECT_FALSE(CopyTemplateOut((dir_ / "absent.xlsx").string(), target.string()));
    EXPECT_FALSE(fs::exists(target));
}

TEST(TemplateTargetNameTest, EndsInXlsxOnce) {
    const struct {
        const char* chosen;
        const char* target;
    } cases[] = {
        {"人员批量删除清册", "人员批量删除清册.xlsx"},
        {"  模板.xlsx  ", "模板.xlsx"},
        {"/tmp/模板.XLSX", "/tmp/模板.XLSX"},
        {"模板.xls", "模板.xls.xlsx"},
        {"x", "x.xlsx"},
    };
    for (const auto& c : cases) EXPECT_EQ(TemplateTargetName(c.chosen), c.target) << c.chosen;
}

}  // namespace
}  // namespace qwt::wagetax::views
