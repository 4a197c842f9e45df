#pragma once
// Reads back what a QR picture holds, with a decoder independent of the encoder that drew it.
#include <QImage>
#include <string>

#include <ZXing/ReadBarcode.h>

namespace qwt::shell::login::test {

// The bytes of the one QR symbol in the picture; empty when none is found.
inline std::string L2DecodeQR(const QImage& picture) {
    if (picture.isNull()) return {};
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return {};
    const auto& bytes = result.bytes();
    return std::string(bytes.begin(), bytes.end());
}

inline std::string L2DecodeQRFile(const std::string& fileName) {
    return L2DecodeQR(QImage(QString::fromStdString(fileName)));
}

}  // namespace qwt::shell::login::test
