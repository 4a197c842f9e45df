/*
 * Turns three small XML files into checked settings for printing reports. Each loader takes the
 * same path: loadXml reads the file and finds its root element, numberAttr and textAttr check
 * values, and badFormat words a refusal. A loader fills a local struct that starts with the
 * header's defaults and assigns it to out only at the end, so a failed load leaves the caller's
 * struct untouched. Absent attributes keep their defaults; only a column's field is required.
 */
#include "platform/hostsvc/print/layout.h"

#include <filesystem>
#include <pugixml.hpp>
#include <system_error>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt::hostsvc::print {

namespace fs = std::filesystem;

namespace {

// Reads and parses a file of ours; false with the reason (the file named by its name).
bool loadXml(const std::string& file, const char* root, pugi::xml_document& doc, pugi::xml_node& node,
             std::string& error) {
    const std::string name = "报表格式文件[" + fs::path(file).filename().string() + "]";
    std::error_code ec;
    // With an error code the test returns false instead of throwing, so a directory or an
    // unreachable path is also reported as not existing.
    if (file.empty() || !fs::is_regular_file(file, ec)) {
        error = name + "不存在。";
        return false;
    }
    // Checked before reading, so an oversized file is not pulled into memory; exactly 262144 bytes
    // still passes.
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        error = name + "过大，不能超过" + std::to_string(kMaxFileBytes / 1024) + "KB。";
        return false;
    }
    std::string bytes;
    try {
        bytes = LoadFileToString(file);
    } catch (const std::exception&) {
        error = name + "无法读取。";
        return false;
    }
    // load_buffer parses its own copy, so bytes may go out of scope while doc lives on.
    auto result = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        error = name + "不是有效的XML文件：" + result.description();
        return false;
    }
    // The node is only a handle into doc, which is why callers hold both and doc must outlive it.
    node = doc.child(root);
    if (!node) {
        error = name + "格式不正确：缺少根元素" + root + "。";
        return false;
    }
    return true;
}

// Always returns false, so a loader can set the reason and leave in one return statement.
bool badFormat(const std::string& file, const std::string& what, std::string& error) {
    error = "报表格式文件[" + fs::path(file).filename().string() + "]格式不正确：" + what;
    return false;
}

// A number attribute within [low, high]; the default when absent. False when it is given but no
// number or out of range.
bool numberAttr(const pugi::xml_node& node, const char* name, double low, double high, double& out) {
    auto attr = node.attribute(name);
    if (!attr) return true;
    double v = 0;
    if (!tryParseFloat(trim(attr.value()), v) || v < low || v > high) return false;
    out = v;
    return true;
}

// An attribute that is present but empty counts as given and replaces the default with an empty
// text.
bool textAttr(const pugi::xml_node& node, const char* name, std::string& out) {
    auto attr = node.attribute(name);
    if (!attr) return true;
    if (u8Length(attr.value()) > kMaxTextChars) return false;
    out = attr.value();
    return true;
}

}  // namespace

bool LoadReportLayout(const std::string& file, ReportLayout& out, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_node report;
    if (!loadXml(file, "Report", doc, report, error)) return false;
    ReportLayout layout;
    if (!textAttr(report, "title", layout.title))
        return badFormat(file, "标题不能超过" + std::to_string(kMaxTextChars) + "个字。", error);
    if (!numberAttr(report, "fontSize", 5, 20, layout.fontSize))
        return badFormat(file, "字号须在5到20之间。", error);
    for (auto node : report.children("Column")) {
        // Tested before the column is added: the 64th sees 63 and passes, the 65th sees 64 and
        // fails the whole file.
        if (layout.columns.size() >= kMaxColumns)
            return badFormat(file, "列数不能超过" + std::to_string(kMaxColumns) + "。", error);
        Column c;
        c.field = trim(node.attribute("field").value());
        // Counts from 1 for the reader: with two columns stored, a third without a field is
        // reported as column 3.
        if (c.field.empty()) return badFormat(file, "第" + std::to_string(layout.columns.size() + 1) + "列缺少字段名。", error);
        // Must precede textAttr, which leaves the caption alone when the attribute is absent.
        c.caption = c.field;
        if (!textAttr(node, "caption", c.caption))
            return badFormat(file, "列[" + c.field + "]的标题过长。", error);
        if (!numberAttr(node, "width", 0.1, 1000, c.width))
            return badFormat(file, "列[" + c.field + "]的宽度须在0.1到1000之间。", error);
        // numberAttr works on doubles, so the value takes a detour. The range is checked before
        // the cast drops the fraction: 2.7 becomes 2, but 6.5 is refused.
        double decimals = c.decimals;
        if (!numberAttr(node, "decimals", 0, 6, decimals))
            return badFormat(file, "列[" + c.field + "]的小数位数须在0到6之间。", error);
        c.decimals = static_cast<int>(decimals);
        if (auto align = node.attribute("align")) {
            const std::string a = lowerCase(trim(align.value()));
            if (a == "left") c.align = Align::Left;
            else if (a == "center") c.align = Align::Center;
            else if (a == "right") c.align = Align::Right;
            else return badFormat(file, "列[" + c.field + "]的对齐方式须为left、center或right。", error);
            // Tells an explicit left from the default left, which align alone cannot.
            c.alignGiven = true;
        }
        layout.columns.push_back(std::move(c));
    }
    if (layout.columns.empty()) return badFormat(file, "没有定义任何列。", error);
    out = std::move(layout);
    return true;
}

bool LoadPageSetup(const std::string& file, PageSetup& out, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_node node;
    if (!loadXml(file, "PrinterSet", doc, node, error)) return false;
    PageSetup setup;
    if (auto paper = node.attribute("paper")) {
        const std::string p = trim(paper.value());
        bool known = false;
        for (const char* name : {"A3", "A4", "A5", "B5", "Letter"})
            if (sameText(p, name)) {
                // Keeps the list's spelling, not the file's, so paper is always one of these five
                // names.
                setup.paper = name;
                known = true;
            }
        if (!known) return badFormat(file, "纸张须为A3、A4、A5、B5或Letter。", error);
    }
    if (auto orientation = node.attribute("orientation")) {
        const std::string o = lowerCase(trim(orientation.value()));
        if (o != "landscape" && o != "portrait") return badFormat(file, "纸张方向须为landscape或portrait。", error);
        // Only the two accepted words get here, so anything but landscape means portrait.
        setup.landscape = o == "landscape";
    }
    // The pointers lead into setup, so each margin is written in place and an absent one stays at
    // 10.
    for (auto [name, value] : {std::pair<const char*, double*>{"left", &setup.left}, {"top", &setup.top},
                               {"right", &setup.right}, {"bottom", &setup.bottom}})
        if (!numberAttr(node, name, 0, 50, *value)) return badFormat(file, "页边距须在0到50毫米之间。", error);
    out = setup;
    return true;
}

bool LoadPageFrame(const std::string& file, PageFrame& out, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_node node;
    if (!loadXml(file, "Frame", doc, node, error)) return false;
    PageFrame frame;
    if (!textAttr(node, "footer", frame.footer)) return badFormat(file, "页脚过长。", error);
    if (auto time = node.attribute("printTime")) {
        const std::string t = trim(time.value());
        // Strict on purpose of the format: a word such as true is refused, not read as off.
        if (t != "0" && t != "1") return badFormat(file, "printTime须为0或1。", error);
        frame.printTime = t == "1";
    }
    out = frame;
    return true;
}

}  // namespace qwt::hostsvc::print
