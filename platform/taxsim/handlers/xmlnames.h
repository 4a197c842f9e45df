#pragma once
// Reading the returns' XML by local names: the packages the client sends prefix their elements
// with a namespace the stand-in does not check.
#include <string>

#include <pugixml.hpp>

namespace qwt::taxsim {

// A name without its namespace prefix.
inline std::string LocalName(const char* name) {
    std::string n = name;
    const auto colon = n.find(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
}

// The first child element of that local name; none: an empty node.
inline pugi::xml_node ChildNamed(pugi::xml_node node, const char* name) {
    for (auto c : node.children())
        if (c.type() == pugi::node_element && LocalName(c.name()) == name) return c;
    return {};
}

}  // namespace qwt::taxsim
