/*
 * Guards the size before loading, so an oversized file never reaches memory, then picks the
 * encoding from the bytes themselves.
 */
#include "viewfw/textfile.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt::viewfw {

std::string LoadTextFileAsUtf8(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("读取结果文件失败：" + path);
    if (size > kMaxResultTextBytes)
        throw std::runtime_error("结果文件过大（超过" + std::to_string(kMaxResultTextBytes >> 20) + "MB），无法显示：" + path);
    std::string bytes = LoadFileToString(path);
    std::string_view text(bytes);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (isValidUtf8(text)) return std::string(text);
    // GBK conversion starts again from all of bytes, so a mark skipped in text is still part of
    // its input.
    return fromGbk(bytes);
}

}  // namespace qwt::viewfw
