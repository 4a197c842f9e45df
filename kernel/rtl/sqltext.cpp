#include "kernel/rtl/sqltext.h"

#include <cctype>

#include "kernel/rtl/text.h"

namespace qwt {

std::string QuotedSQL(std::string_view text) { return "'" + replaceAll(text, "'", "''") + "'"; }

std::string FormatSQLArgs(std::string_view fmt, std::initializer_list<FmtArg> args, std::string_view pattern) {
    // Each placeholder is formatted on its own, so that a pattern placeholder can take its text
    // argument quoted (quotes doubled) while the others keep Format's behaviour.
    const FmtArg* argv = args.begin();
    const std::size_t argc = args.size();
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if (!pattern.empty() && i + pattern.size() <= fmt.size() && sameText(fmt.substr(i, pattern.size()), pattern)) {
            if (next >= argc) throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
            const auto& v = argv[next++].value();
            if (auto* sv = std::get_if<std::string_view>(&v))
                out += QuotedSQL(*sv);
            else
                out += "'" + formatArgs("%s", {argv[next - 1]}) + "'";  // raises: %q takes text only
            i += pattern.size();
            continue;
        }
        // One ordinary placeholder: [index:][-][width][.prec]type
        std::size_t j = i + 1;
        std::size_t index = next;
        std::size_t k = j;
        while (k < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[k]))) ++k;
        if (k < fmt.size() && fmt[k] == ':' && k > j) {
            index = static_cast<std::size_t>(std::stoul(std::string(fmt.substr(j, k - j))));
            j = k + 1;
        }
        std::size_t specStart = j;
        while (j < fmt.size() && (fmt[j] == '-' || fmt[j] == '.' || std::isdigit(static_cast<unsigned char>(fmt[j])))) ++j;
        if (j >= fmt.size()) throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
        if (index >= argc) throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
        std::string placeholder = "%" + std::string(fmt.substr(specStart, j - specStart + 1));
        out += formatArgs(placeholder, {argv[index]});
        next = index + 1;
        i = j + 1;
    }
    return out;
}

}  // namespace qwt
