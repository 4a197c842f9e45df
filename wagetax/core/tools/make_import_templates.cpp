// Writes the import templates of the fourteen comprehensive-income items into the program folder
// (arguments: the folder of the readable column files, the program folder). Each template is the
// header row of its item's importable columns in column order, a required column's caption
// preceded by "*", so that a template always matches the columns the import maps.
#include <cstdio>
#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "platform/hostsvc/excel/workbook.h"

namespace {

// The column file of each item and the item's name, the template's name.
struct Template {
    const char* columnFile;
    const char* name;
};

constexpr Template kTemplates[] = {
    {"QWT_YKYJ_GZXJMXB", "正常工资薪金所得"},
    {"QWT_YKYJ_LWBCAccumulateMXB", "劳务报酬所得（保险营销员、证券经纪人、其他连续劳务）"},
    {"QWT_YKYJ_LWBCMXB", "劳务报酬所得（一般劳务、其他非连续劳务）"},
    {"QWT_YKYJ_GCSDMXB", "稿酬所得"},
    {"QWT_YKYJ_TXQSYFMXB", "特许权使用费所得"},
    {"QWT_YKYJ_QNJMXB", "全年一次性奖金收入"},
    {"QWT_YKYJ_NJLQMXB", "年金领取"},
    {"QWT_YKYJ_GRGQJLSRMXB", "个人股权激励收入"},
    {"QWT_YKYJ_JCLDHTYCXBC", "解除劳动合同一次性补偿金"},
    {"QWT_YKYJ_TQTXMXB", "提前退休一次性补贴"},
    {"QWT_YKYJ_YQFZRSRMXB", "央企负责人绩效薪金延期兑现收入和任期奖励"},
    {"QWT_YKYJ_DWDJXZGSFMXB", "单位低价向职工售房"},
    {"QWT_YKYJ_NTBCMXB", "内退一次性补偿金"},
    {"QWT_YKYJ_SSDYXSYYLJMXB", "税收递延型商业养老金"},
};

void writeTemplate(const std::filesystem::path& columns, const std::filesystem::path& target) {
    pugi::xml_document doc;
    const auto parsed = doc.load_file(columns.c_str());
    if (!parsed) throw std::runtime_error(columns.string() + ": " + parsed.description());
    auto wb = qwt::excel::Workbook::createEmpty();
    auto sheet = wb->sheet(0);
    int col = 0;
    for (pugi::xml_node column : doc.document_element().children()) {
        if (std::string(column.attribute("IsImport").value()) != "1") continue;
        std::string caption = column.attribute("Caption").value();
        if (std::string(column.attribute("IsMust").value()) == "1") caption = "*" + caption;
        wb->setText(*sheet, col, 0, caption);
        wb->fitColumn(*sheet, col);
        ++col;
    }
    if (col == 0) throw std::runtime_error(columns.string() + ": no importable column");
    std::filesystem::create_directories(target.parent_path());
    wb->saveAs(target.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wagetax_import_templates <column folder> <program folder>\n");
        return 2;
    }
    const std::filesystem::path columns(argv[1]);
    const std::filesystem::path help = std::filesystem::path(argv[2]) / "AppModules/RAZERO/Help/zy";
    try {
        for (const Template& t : kTemplates)
            writeTemplate(columns / (std::string(t.columnFile) + ".xml"), help / (std::string(t.name) + ".xlsx"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
