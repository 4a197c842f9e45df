#pragma once
// What the message area of a declaration desk shows of a failed check or a command's result:
// their error information names a report file with code 2 (its message the file's path), whose
// text is shown in its place. One reading for every family's core and page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/intf/businessobject.h"

namespace qwt {

// The text of a report file (read as LoadTextFileAsUtf8 reads it); none when no file is named or
// it is gone. A file there that cannot be read gives why, in its place.
std::optional<std::string> ReadDeskReport(const std::string& path);

// The text a failed check shows (title: the checked data's name), from what its error held
// (message, code) and its report file's text (fileText: the file code 2 names, none when gone):
// the report's text (replaces: it takes the place of what the message area held), a file gone
// said as the data not to be declared, no message at all as the data to be confirmed, else its
// message.
std::string DeskCheckText(const std::string& title, const std::string& message, std::int32_t code,
                          const std::optional<std::string>& fileText, bool& replaces);
// The same over a check's or a command's error information, its report file read here.
std::string DeskCheckReport(const std::string& title, IErrorInfo* error, bool& replaces);

// The text a command's result shows: the message of code 1 (and -1), the text of the report file
// code 2 names (the file removed after), nothing for other codes or a file gone.
std::string DeskResultText(IErrorInfo* error);

// Adds one manager result to the combined result of a deletion (made on first use): the texts
// gather in one temporary file that the combined result names (kind 2); a result of kind 2 adds
// its file's content and the file is removed; nothing at all reads "删除成功。".
void CombineResults(ComPtr<IErrorInfo>& combined, IErrorInfo* info);

// The findings of a check, one per line: kind 2 names a file of them (GBK or UTF-8), which is
// removed once read; another kind, its message. Raises std::runtime_error with the Chinese reason
// when the file cannot be read or is too large.
std::vector<std::string> ResultLines(IErrorInfo* info);

}  // namespace qwt
