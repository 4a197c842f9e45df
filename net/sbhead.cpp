/*
 * Reads a tax server's XML answer with pugixml and sorts it into four outcomes: unparsable, no
 * error element, an incomplete error, or an error with code and message.
 */
#include "net/sbhead.h"

#include <pugixml.hpp>

#include "kernel/rtl/text.h"

namespace qwt {

SBHeadRead ReadSBHead(std::string_view xml, SBHeadAnswer& out) {
    out = SBHeadAnswer{};
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()) || !doc.document_element()) return SBHeadRead::NotXml;
    const pugi::xml_node root = doc.document_element();
    pugi::xml_node ggcw = root.child("GGCW");
    // A GGCW directly under the root wins; otherwise the first descendant so named is taken.
    if (!ggcw) ggcw = root.find_node([](pugi::xml_node n) { return std::string_view(n.name()) == "GGCW"; });
    if (!ggcw) return SBHeadRead::Read;
    const pugi::xml_node dm = ggcw.child("GGCWDM");
    const pugi::xml_node xx = ggcw.child("GGCWXX");
    if (!dm || !xx) return SBHeadRead::NoMessage;
    out.hasError = true;
    out.shownCode = dm.text().as_string();
    out.code = trim(out.shownCode);
    out.message = xx.text().as_string();
    return SBHeadRead::Read;
}

}  // namespace qwt
