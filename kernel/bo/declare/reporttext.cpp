#include "kernel/bo/declare/reporttext.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "kernel/rtl/textfile.h"

namespace qwt {

std::optional<std::string> ReadDeskReport(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    try {
        return LoadTextFileAsUtf8(path);
    } catch (const std::exception& e) {
        return std::string(e.what());  // why the report cannot be shown, in its place
    }
}

std::string DeskCheckText(const std::string& title, const std::string& message, std::int32_t code,
                          const std::optional<std::string>& fileText, bool& replaces) {
    replaces = false;
    if (message.empty()) return title + "数据不正确，请确认。";
    if (code != 2) return message;
    if (fileText) {
        replaces = true;
        return *fileText;
    }
    return title + "数据不正确，不能申报。";
}

std::string DeskCheckReport(const std::string& title, IErrorInfo* error, bool& replaces) {
    std::string message;
    std::int32_t code = 0;
    if (error) {
        error->GetErrorMsg(message);
        code = error->GetErrorCode();
    }
    return DeskCheckText(title, message, code, code == 2 ? ReadDeskReport(message) : std::nullopt, replaces);
}

std::string DeskResultText(IErrorInfo* error) {
    std::string message;
    if (error) error->GetErrorMsg(message);
    const std::int32_t code = error ? error->GetErrorCode() : 0;
    if (code == 1 || code == -1) return message;
    if (code != 2) return {};
    auto text = ReadDeskReport(message);
    if (!text) return {};
    std::error_code ec;
    std::filesystem::remove(message, ec);
    return *text;
}

}  // namespace qwt
