#pragma once
// The head document "SB_HEAD.xml" of a tax server's answer: the servers' error code and message,
// read from the document's bytes so that the reading can be tried on any input.
#include <string>
#include <string_view>

namespace qwt {

struct SBHeadAnswer {
    bool hasError = false;  // the document holds a GGCW element
    std::string code;       // GGCWDM, blanks trimmed ("" when the servers gave none)
    std::string shownCode;  // GGCWDM as written, for the user's message
    std::string message;    // GGCWXX
};

enum class SBHeadRead {
    Read,       // the answer is in out (hasError false: no error element)
    NotXml,     // not a well-formed XML document
    NoMessage,  // an error element without its code or its message
};

SBHeadRead ReadSBHead(std::string_view xml, SBHeadAnswer& out);

}  // namespace qwt
