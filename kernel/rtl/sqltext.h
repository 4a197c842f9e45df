#pragma once
// SQL text with values quoted in it, for the statements that cannot bind a parameter.
#include <initializer_list>
#include <string>
#include <string_view>

#include "kernel/rtl/format.h"

namespace qwt {

// Formats SQL text: every occurrence of Pattern (case ignored; callers pass "%q") takes a text
// argument and becomes that text in single quotes with every quote inside doubled, so that a
// value can never end the quoted text; the other placeholders format as Format does.
std::string FormatSQLArgs(std::string_view fmt, std::initializer_list<FmtArg> args, std::string_view pattern = "%q");
template <class... A>
std::string FormatSQL(std::string_view fmt, const A&... args) {
    return FormatSQLArgs(fmt, {FmtArg(args)...});
}
// A text quoted for SQL: 'it''s'.
std::string QuotedSQL(std::string_view text);

}  // namespace qwt
