#pragma once
// The QR image writer: one QR symbol (or a structured-append series) drawn into 24-bit BMP files.
// WriteQRBitmap itself is declared in loginparts.h, where its callers meet it; this header offers
// the bitmap step alone for callers that already hold the modules.
#include <cstdint>
#include <string>
#include <vector>

namespace qwt::shell::login {

// The bytes of a 24-bit BMP file of the square symbol: `width` modules per side, a module is dark
// when the lowest bit of its byte in `modules` (row by row) is set; `margin` light modules around
// it and `moduleSize` pixels per module. Colours are platform colour values (red in the lowest
// byte).
std::string QRBitmapBytes(const unsigned char* modules, int width, int margin, int moduleSize,
                          std::uint32_t background, std::uint32_t foreground);

// The file name of the n-th symbol (from 1) of a structured series written under fileName.
std::string StructuredSymbolFileName(const std::string& fileName, int n);

}  // namespace qwt::shell::login
