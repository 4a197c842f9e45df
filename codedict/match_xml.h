#pragma once
// The plain XML files of the column-matching and follow-along help dictionaries. Files written
// by older tools declare a Chinese code page, which pugixml does not read: such a file is read
// through UTF-8 and written back in its own code page. A write replaces the file only once the
// new content is complete, so a failed save never leaves half a file.
#include <string>

#include <pugixml.hpp>

namespace qwt::matchxml {

struct XmlFile {
    pugi::xml_document doc;
    bool gbk = false;  // the file declared a Chinese code page
};

// Raises std::runtime_error when the file is missing, unreadable, malformed or has no document
// element.
void Load(const std::string& fileName, XmlFile& file);
// Raises std::runtime_error when the file cannot be written.
void Save(const XmlFile& file, const std::string& fileName);

// Visits the element children only: comments and text between them are no entries.
template <class Visit>
void forEachElement(const pugi::xml_node& parent, Visit visit) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) visit(child);
}

}  // namespace qwt::matchxml
