/*
 * Reads an XML file into a pugixml tree and writes the tree back, going through UTF-8 in both
 * directions. Load cuts off a declaration that names a Chinese code page, converts the rest and
 * notes the fact in the gbk flag; Save relies on that flag to convert back and write a new
 * declaration.
 */
#include "codedict/match_xml.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt::matchxml {

namespace {

// The default flags of pugixml drop declarations and comments. Keeping both in the tree lets Save
// write them out again.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;

// The declaration's code page when it names a Chinese one; the rest of the text goes to Body.
bool splitGbkDeclaration(const std::string& bytes, std::string& body) {
    std::size_t start = 0;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return false;  // a byte-order mark means UTF-8
    if (bytes.compare(start, 5, "<?xml") != 0) return false;
    const std::size_t end = bytes.find("?>");
    if (end == std::string::npos) return false;
    const std::string decl = lowerCase(std::string_view(bytes).substr(0, end));
    for (const char* cp : {"gbk", "gb2312", "gb18030"}) {
        // The name must fill the whole quoted value, in either kind of quotes. The declaration was
        // lowercased above, so "GB2312" matches too.
        if (decl.find(std::string("\"") + cp + "\"") != std::string::npos ||
            decl.find(std::string("'") + cp + "'") != std::string::npos) {
            body = bytes.substr(end + 2);
            return true;
        }
    }
    return false;
}

}  // namespace

void Load(const std::string& fileName, XmlFile& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) throw std::runtime_error("文件不存在：" + fileName);
    const std::string bytes = LoadFileToString(fileName);
    std::string text;
    file.gbk = splitGbkDeclaration(bytes, text);
    if (file.gbk)
        text = fromGbk(text);
    else
        text = bytes;
    file.doc.reset();
    const pugi::xml_parse_result parsed =
        file.doc.load_buffer(text.data(), text.size(), kParseFlags, pugi::encoding_utf8);
    if (!parsed) throw std::runtime_error(std::string("文件格式错误：") + parsed.description());
    if (!file.doc.document_element()) throw std::runtime_error("文件没有根节点：" + fileName);
}

void Save(const XmlFile& file, const std::string& fileName) {
    std::ostringstream out;
    if (file.gbk) {
        // The tree has no declaration, since Load cut it off. The flag stops pugixml from adding
        // its own, which would end up as a second one after the line put in front below.
        file.doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    } else {
        file.doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    }
    std::string bytes = out.str();
    // All three accepted names come back as GBK: a file declared as gb2312 is rewritten with
    // encoding="GBK".
    if (file.gbk) bytes = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" + toGbk(bytes);

    if (!SavePrivateFile(fileName, bytes)) throw std::runtime_error("写入文件失败：" + fileName);
}

}  // namespace qwt::matchxml
