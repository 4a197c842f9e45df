// Result files the core writes for the agent to read: GBK (the feedback files) and UTF-8 both come
// out as the same UTF-8 text; unreadable and oversized files are refused in Chinese.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kernel/rtl/text.h"
#include "kernel/rtl/textfile.h"
#include "kernel/tests/support/tempfolder.h"

using namespace qwt;

namespace {

class ResultTextFile : public ::testing::Test {
protected:
    const qwt::test::TempFolder dir{"rtl_textfile_"};
    const std::filesystem::path file = dir / "result.txt";
    void write(const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
};

TEST_F(ResultTextFile, GbkAndUtf8ComeOutAsTheSameText) {
    const std::string feedback = "“获取反馈”操作完成。\r\n申报成功,待缴款";
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"GBK", toGbk(feedback), feedback},
        {"UTF-8", feedback, feedback},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + feedback, feedback},
        {"ASCII", "ok\r\n", "ok\r\n"},
        {"empty", "", ""},
        // Bytes no GBK character has keep their place as a replacement, nothing else is lost.
        {"broken GBK", toGbk("申报") + "\xFF" + toGbk("成功"), "申报\xEF\xBF\xBD成功"},
    };
    for (const auto& c : cases) {
        write(c.bytes);
        EXPECT_EQ(LoadTextFileAsUtf8(file.string()), c.text) << c.what;
    }
}

TEST_F(ResultTextFile, AMissingOrOversizedFileIsRefusedInChinese) {
    try {
        LoadTextFileAsUtf8(file.string());
        ADD_FAILURE() << "a missing file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("读取结果文件失败"), std::string::npos) << e.what();
    }
    write("");
    std::filesystem::resize_file(file, kMaxResultTextBytes + 1);
    try {
        LoadTextFileAsUtf8(file.string());
        ADD_FAILURE() << "an oversized file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("结果文件过大"), std::string::npos) << e.what();
    }
    std::filesystem::resize_file(file, kMaxResultTextBytes);
    EXPECT_EQ(LoadTextFileAsUtf8(file.string()).size(), kMaxResultTextBytes) << "the cap itself is read";
}

}  // namespace
