/*
 * Parses configuration text with pugixml and returns the document together with its checked root,
 * so that the typed nodes callers walk point into a tree they own.
 */
#include "kernel/bo/categoryconfig.h"

#include <stdexcept>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {

void TXMLNode::setText(const char* name, const std::string& value) {
    pugi::xml_attribute a = node_.attribute(name);
    // Setting a value through an empty attribute handle does nothing, so a missing attribute is
    // appended first.
    if (!a) a = node_.append_attribute(name);
    a.set_value(value.c_str());
}

int TXMLRepType::GetTYPE() const {
    long long n = 0;
    const std::string value = text("TYPE");
    // An absent TYPE never reads as one of the group kinds.
    if (!tryParseInt(trim(value), n)) throw std::invalid_argument("'" + value + "' is not a valid integer value");
    return static_cast<int>(n);
}

CategoryConfigDocument LoadRootText(const std::string& xml) {
    CategoryConfigDocument doc;
    // Held on the heap so that moving the result leaves the tree in place and root still points
    // into it.
    doc.document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed = doc.document->load_string(xml.c_str());
    if (!parsed) throw std::runtime_error(std::string("配置文件格式错误：") + parsed.description());
    pugi::xml_node root = doc.document->document_element();
    // The std::string makes this compare characters rather than addresses; case counts, so "root"
    // is refused.
    if (std::string(root.name()) != TXMLRootType::Tag) throw std::runtime_error("配置文件缺少Root节点。");
    doc.root = TXMLRootType(root);
    return doc;
}

CategoryConfigDocument LoadRoot(const std::string& fileName) { return LoadRootText(LoadFileToString(fileName)); }

}  // namespace qwt
