#include "kernel/bo/declare/reporttext.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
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

// Adds one result to the combined result of a deletion: the texts are gathered in one temporary
// file, which the combined result (kind 2) names.
void CombineResults(ComPtr<IErrorInfo>& combined, IErrorInfo* info) {
    try {
        if (!combined) combined = makeCom<TErrorInfo>();
        std::string file;
        if (combined->GetErrorCode() == 2) combined->GetErrorMsg(file);
        if (file.empty()) GetBaseFuncs()->GetTempFileName(".~tmp", file);
        std::string text;
        std::error_code ec;
        // The combined file is ours, written as UTF-8 below.
        if (std::filesystem::exists(file, ec)) text = LoadFileToString(file);
        if (!text.empty()) text += "\r\n";
        if (info) {
            std::string message;
            info->GetErrorMsg(message);
            if (info->GetErrorCode() == 2) {
                if (!message.empty() && std::filesystem::exists(message, ec)) {
                    // The manager's report may be GBK; one that cannot be read stays on disk and
                    // the combined result shown to the user says why in its place.
                    try {
                        text += LoadTextFileAsUtf8(message);
                        std::filesystem::remove(message, ec);
                    } catch (const std::runtime_error& e) {
                        text += e.what();
                    }
                }
            } else {
                text += message;
            }
        }
        if (trim(text).empty()) text = "删除成功。";
        SavePrivateFile(file, text);
        combined->SetError(2, file);
    } catch (const std::exception& e) {
        // Merging error lists is best effort: the caller shows the errors it holds.
        LogError(std::string("[CombineResults]") + e.what());
    }
}

std::vector<std::string> ResultLines(IErrorInfo* info) {
    std::string text;
    if (info) info->GetErrorMsg(text);
    if (info && info->GetErrorCode() == 2) {
        const std::string file = text;
        text.clear();
        std::error_code ec;
        if (!file.empty() && std::filesystem::exists(file, ec)) {
            text = LoadTextFileAsUtf8(file);  // kept when refused
            std::filesystem::remove(file, ec);
        }
    }
    std::vector<std::string> lines;
    for (const auto& line : split(replaceAll(text, "\r", ""), "\n", true)) lines.push_back(line);
    return lines;
}

}  // namespace qwt
