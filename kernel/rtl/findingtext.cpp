/*
 * Prefixes a message with its column's caption where that adds something.
 */
#include "kernel/rtl/findingtext.h"

namespace qwt {

std::string ColumnNamedFinding(std::string caption, const std::string& message) {
    // Only leading stars go; an all-star caption gives npos and is emptied.
    caption.erase(0, caption.find_first_not_of('*'));
    if (caption.empty() || message.find(caption) != std::string::npos) return message;
    return "【" + caption + "】：" + message;
}

}  // namespace qwt
