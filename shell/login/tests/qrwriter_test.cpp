// The QR bitmap writer: the file layout read byte by byte, the picture read back by a decoder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "kernel/rtl/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "shell/login/loginparts.h"
#include "shell/login/qrwriter.h"
#include "shell/login/tests/qrdecode.h"
#include "shell/login/tests/loginfixture.h"

namespace qwt::shell::login::test {
namespace {

std::uint32_t L2Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

class L2QRWriter : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    qwt::test::TempFolder tmp_{"l2qr_"};
    std::filesystem::path folder_ = tmp_.path();
};

TEST_F(L2QRWriter, VersionOneWithMarginTwoAndModuleThreeIsA75PixelBitmap) {
    const std::string name = file("ewm.bmp");
    // Red background and a foreground whose three bytes differ show the order of the colour bytes.
    const std::uint32_t background = 0x0000FF, foreground = 0x804020;
    WriteQRBitmap("QWT", name, 2, background, foreground, false, 0, false, false, 3);
    const std::string b = LoadFileToString(name);
    const int rowBytes = 228;  // 75 pixels of 3 bytes, padded to a multiple of 4
    ASSERT_EQ(b.size(), 54u + rowBytes * 75u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(L2Le(b, 2, 4), b.size());
    EXPECT_EQ(L2Le(b, 10, 4), 54u);
    EXPECT_EQ(L2Le(b, 14, 4), 40u);
    EXPECT_EQ(L2Le(b, 18, 4), 75u);
    EXPECT_EQ(L2Le(b, 22, 4), 75u);  // positive: bottom-up rows
    EXPECT_EQ(L2Le(b, 26, 2), 1u);
    EXPECT_EQ(L2Le(b, 28, 2), 24u);
    EXPECT_EQ(L2Le(b, 30, 4), 0u);
    auto pixel = [&](int x, int yFromTop) {
        const std::size_t at = 54 + static_cast<std::size_t>(74 - yFromTop) * rowBytes + x * 3;
        return b.substr(at, 3);
    };
    EXPECT_EQ(pixel(0, 0), std::string("\x00\x00\xFF", 3));  // margin: background, stored blue-green-red
    EXPECT_EQ(pixel(6, 6), std::string("\x80\x40\x20", 3));  // first module of the top-left finder
    EXPECT_EQ(pixel(8, 8), std::string("\x80\x40\x20", 3));
    EXPECT_EQ(pixel(9, 9), std::string("\x00\x00\xFF", 3));  // the finder's light ring
    EXPECT_EQ(pixel(68, 6), std::string("\x80\x40\x20", 3));  // top-right finder, last module column
    EXPECT_EQ(pixel(69, 6), std::string("\x00\x00\xFF", 3));
    EXPECT_EQ(b.substr(54 + 225, 3), std::string("\x00\x00\x00", 3));  // row padding
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(L2QRWriter, WrittenCodesDecodeBack) {
    for (const std::string& text : {std::string("https://app.example.invalid/download"),
                                   std::string("扫码下载青禾手机端 https://例子.example/应用?a=1&b=2"),
                                   std::string(300, 'x')}) {
        SCOPED_TRACE(text);
        const std::string name = file("code.bmp");
        WriteQRBitmap(text, name, 2, 16777215, 0, false, 0, false, false, 3);
        EXPECT_EQ(L2DecodeQRFile(name), text);
        WriteQRBitmap(text, name, 2, 16777215, 0, true, 3, false, true, 5);  // data encoder, level H
        EXPECT_EQ(L2DecodeQRFile(name), text);
    }
}

TEST_F(L2QRWriter, StructuredSeriesIsNumberedFromOne) {
    const std::string text(120, 'A');
    WriteQRBitmap(text, file("series.bmp"), 2, 16777215, 0, false, 0, true, false, 3);
    EXPECT_TRUE(std::filesystem::exists(file("series-01.bmp")));
    EXPECT_TRUE(std::filesystem::exists(file("series-02.bmp")));
    EXPECT_FALSE(std::filesystem::exists(file("series.bmp")));
    WriteQRBitmap(text, file("plain"), 2, 16777215, 0, false, 0, true, false, 3);
    EXPECT_TRUE(std::filesystem::exists(file("plain-01")));
    EXPECT_EQ(StructuredSymbolFileName("a/b.bmp", 12), "a/b-12.bmp");
}

TEST_F(L2QRWriter, TextThatCannotBeEncodedAbortsSilentlyWithoutAFile) {
    for (const std::string& text : {std::string(), std::string(8000, 'z')}) {
        const std::string name = file("none.bmp");
        EXPECT_THROW(WriteQRBitmap(text, name, 2, 16777215, 0, false, 0, false, false, 3), SilentAbort);
        EXPECT_FALSE(std::filesystem::exists(name));
    }
    // A picture too large to be sensible is refused as well.
    EXPECT_THROW(WriteQRBitmap("x", file("big.bmp"), 2, 16777215, 0, false, 0, false, false, 100000), SilentAbort);
}

}  // namespace
}  // namespace qwt::shell::login::test
