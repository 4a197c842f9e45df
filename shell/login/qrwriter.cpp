#include "shell/login/qrwriter.h"

#include <qrencode.h>

#include <cstdio>
#include <memory>

#include "kernel/rtl/files.h"
#include "shell/login/loginparts.h"

namespace qwt::shell::login {

namespace qrwriter_detail {

// Caps the bitmap so a huge margin or module size cannot ask for gigabytes.
constexpr long long kMaxSidePixels = 8192;

void PutLE16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutLE32(std::string& out, std::uint32_t v) {
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, (v >> 16) & 0xFFFF);
}

QRecLevel LevelOf(int level) {
    switch (level) {
        case 1: return QR_ECLEVEL_M;
        case 2: return QR_ECLEVEL_Q;
        case 3: return QR_ECLEVEL_H;
        default: return QR_ECLEVEL_L;
    }
}

struct FreeCode {
    void operator()(QRcode* c) const { QRcode_free(c); }
};
struct FreeCodeList {
    void operator()(QRcode_List* l) const { QRcode_List_free(l); }
};

void WriteSymbol(const QRcode* code, const std::string& fileName, int margin, int moduleSize, std::uint32_t background,
                 std::uint32_t foreground) {
    const std::string bytes = QRBitmapBytes(code->data, code->width, margin, moduleSize, background, foreground);
    if (bytes.empty() || !SavePrivateFile(fileName, bytes)) throw SilentAbort();
}

}  // namespace qrwriter_detail

std::string QRBitmapBytes(const unsigned char* modules, int width, int margin, int moduleSize,
                          std::uint32_t background, std::uint32_t foreground) {
    using namespace qrwriter_detail;
    if (!modules || width <= 0 || margin < 0 || moduleSize <= 0) return {};
    const long long sideLL = (static_cast<long long>(width) + 2LL * margin) * moduleSize;
    if (sideLL > kMaxSidePixels) return {};
    const int side = static_cast<int>(sideLL);
    const int rowBytes = (side * 3 + 3) & ~3;  // rows are padded to whole 4-byte words
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(side);
    constexpr std::uint32_t kHeaders = 14 + 40;

    std::string out;
    out.reserve(kHeaders + imageSize);
    // File header.
    out += "BM";
    PutLE32(out, kHeaders + imageSize);
    PutLE32(out, 0);
    PutLE32(out, kHeaders);
    // Info header: 24 bits, no compression, 96 dpi.
    PutLE32(out, 40);
    PutLE32(out, static_cast<std::uint32_t>(side));
    PutLE32(out, static_cast<std::uint32_t>(side));  // positive height: rows stored bottom-up
    PutLE16(out, 1);
    PutLE16(out, 24);
    PutLE32(out, 0);
    PutLE32(out, imageSize);
    PutLE32(out, 3780);
    PutLE32(out, 3780);
    PutLE32(out, 0);
    PutLE32(out, 0);

    // Colour values hold red in the lowest byte; the file stores blue, green, red.
    auto pixel = [](std::uint32_t c) {
        return std::string{static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                           static_cast<char>(c & 0xFF)};
    };
    const std::string bg = pixel(background), fg = pixel(foreground);
    for (int y = side - 1; y >= 0; --y) {
        const int row = y / moduleSize - margin;
        std::string line;
        line.reserve(static_cast<std::size_t>(rowBytes));
        for (int x = 0; x < side; ++x) {
            const int col = x / moduleSize - margin;
            const bool dark = row >= 0 && row < width && col >= 0 && col < width &&
                              (modules[static_cast<std::size_t>(row) * width + col] & 1);
            line += dark ? fg : bg;
        }
        line.resize(static_cast<std::size_t>(rowBytes), '\0');
        out += line;
    }
    return out;
}

std::string StructuredSymbolFileName(const std::string& fileName, int n) {
    std::string base = fileName;
    std::string suffix;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".bmp") == 0) {
        base.resize(base.size() - 4);
        suffix = ".bmp";
    }
    char number[16];
    std::snprintf(number, sizeof number, "-%.2d", n);
    return base + number + suffix;
}

// The text is written as its bytes: every text of this program is UTF-8 already, so there is no
// code page to convert from whatever the raw flag says, and a Chinese address stays readable to
// phones, which expect UTF-8.
void WriteQRBitmap(const std::string& text, const std::string& fileName, int margin, std::uint32_t background,
                   std::uint32_t foreground, bool raw, int level, bool structured, bool eightBit, int moduleSize) {
    using namespace qrwriter_detail;
    (void)raw;
    if (text.empty() || (!eightBit && text.find('\0') != std::string::npos)) throw SilentAbort();
    const QRecLevel ec = LevelOf(level);
    if (structured) {
        // Structured append needs a version; the smallest one that takes a useful share of data.
        std::unique_ptr<QRcode_List, FreeCodeList> list(
            eightBit ? QRcode_encodeDataStructured(static_cast<int>(text.size()),
                                                   reinterpret_cast<const unsigned char*>(text.data()), 1, ec)
                     : QRcode_encodeStringStructured(text.c_str(), 1, ec, QR_MODE_8, 1));
        if (!list) throw SilentAbort();
        int n = 0;
        for (QRcode_List* e = list.get(); e; e = e->next)
            WriteSymbol(e->code, StructuredSymbolFileName(fileName, ++n), margin, moduleSize, background, foreground);
        return;
    }
    std::unique_ptr<QRcode, FreeCode> code(
        eightBit ? QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                                     1, ec)
                 : QRcode_encodeString(text.c_str(), 1, ec, QR_MODE_8, 1));
    if (!code) throw SilentAbort();
    WriteSymbol(code.get(), fileName, margin, moduleSize, background, foreground);
}

}  // namespace qwt::shell::login
