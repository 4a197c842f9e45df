// What a desk's message area shows of a failed check or a command's result whose error names a
// report file (code 2): the file's text in place of what the area held, a file gone said as the
// data not to be declared, no message as the data to be confirmed, and a command's result file
// removed once read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/bo/declare/reporttext.h"
#include "kernel/info/errorinfo.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/textfile.h"
#include "kernel/tests/support/tempfolder.h"

namespace qwt::test {
namespace reporttext_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;

const std::string kReport = "“获取反馈”操作完成。\r\n申报成功，应补（退）税额600.00元。";

fs::path ReportFile(const TempFolder& dir, const char* tag, const std::string& bytes) {
    const fs::path file = dir / tag;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
}

ComPtr<TErrorInfo> Error(std::int32_t code, const std::string& message) {
    auto error = makeCom<TErrorInfo>();
    error->SetError(code, message);
    return error;
}

TEST(DeskReportText, ACheckShowsItsReportOrSaysWhyItsDataIsWrong) {
    const TempFolder dir("desk_report_");
    const fs::path gbk = ReportFile(dir, "gbk", toGbk(kReport));
    const fs::path gone = dir / "gone";
    const struct {
        const char* name;
        std::int32_t code;
        std::string message;
        std::string text;
        bool replaces;
    } cases[] = {
        {"a report file in GBK", 2, gbk.string(), kReport, true},
        {"a report file gone", 2, gone.string(), "反馈数据不正确，不能申报。", false},
        {"no message at all", 2, "", "反馈数据不正确，请确认。", false},
        {"a message of its own", 1, "服务器繁忙。", "服务器繁忙。", false},
        {"a path under another code is a message", 0, gbk.string(), gbk.string(), false},
    };
    for (const auto& c : cases) {
        bool replaces = !c.replaces;
        EXPECT_EQ(DeskCheckReport("反馈", Error(c.code, c.message).get(), replaces), c.text) << c.name;
        EXPECT_EQ(replaces, c.replaces) << c.name;
    }
    bool replaces = true;
    EXPECT_EQ(DeskCheckReport("反馈", nullptr, replaces), "反馈数据不正确，请确认。");
    EXPECT_FALSE(replaces);
    EXPECT_TRUE(fs::exists(gbk)) << "a check's report stays for its own export";
}

TEST(DeskReportText, ACommandsResultShowsItsMessageOrItsFileWhichGoesOnceRead) {
    const TempFolder dir("desk_report_");
    const fs::path utf8 = ReportFile(dir, "utf8", kReport);
    const fs::path big = ReportFile(dir, "big", std::string(kMaxResultTextBytes + 1, 'x'));
    const struct {
        const char* name;
        std::int32_t code;
        std::string message;
        std::string text;
    } cases[] = {
        {"a result file", 2, utf8.string(), kReport},
        {"the same file again: gone", 2, utf8.string(), ""},
        {"a file too large: why, in its place", 2, big.string(), "结果文件过大（超过16MB），无法显示：" + big.string()},
        {"code 1", 1, "作废成功。", "作废成功。"},
        {"code -1", -1, "网络异常。", "网络异常。"},
        {"code 0 says nothing", 0, "完成", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeskResultText(Error(c.code, c.message).get()), c.text) << c.name;
    }
    EXPECT_FALSE(fs::exists(big)) << "a result file is removed when read, readable or not";
    EXPECT_EQ(DeskResultText(nullptr), "");
    EXPECT_EQ(ReadDeskReport(""), std::nullopt);
}

}  // namespace reporttext_cases
}  // namespace qwt::test
