#pragma once
// The kit's colour values and rectangles, free of Qt: a colour is 0x00BBGGRR (red in the low
// byte) or a system colour (0xFF in the top byte); a rectangle is (Left, Top, Right, Bottom)
// with Right and Bottom outside it, as the kit's drawing routines count.
#include <cstdint>

namespace qwt::kit {

using TColor = std::int32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;
// System colours: the index of the system colour in the low byte.
inline constexpr TColor clScrollBar = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clInactiveCaption = static_cast<TColor>(0xFF000003u);
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010u);
inline constexpr TColor clBtnText = static_cast<TColor>(0xFF000012u);
inline constexpr TColor clInactiveCaptionText = static_cast<TColor>(0xFF000013u);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0xFF000014u);
inline constexpr TColor cl3DDkShadow = static_cast<TColor>(0xFF000015u);
inline constexpr TColor cl3DLight = static_cast<TColor>(0xFF000016u);

// Frames of input controls in error, and the face of a disabled input control.
inline constexpr TColor kErrorFrameColor = 0x4155FC;
inline constexpr TColor kDisabledFace = 0xF5F2F0;

constexpr bool IsSystemColor(TColor c) { return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0xFF000000u; }

// The RGB value of a colour; system colours take the classic desktop values so that drawing is
// the same on every machine.
TColor ColorToRGB(TColor c);

constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

// Stores a property's new value; true when it differed (the caller then repaints).
template <class T>
bool StoreChanged(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Sides of a rectangle, as a set: left 1, top 2, right 4, bottom 8.
enum TSide : std::uint8_t { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
using TSides = std::uint8_t;
inline constexpr TSides AllSides = sdLeft | sdTop | sdRight | sdBottom;

}  // namespace qwt::kit
