#pragma once
// What the kit's input controls keep of a view's validation: whether an error text is shown, the
// text itself and the side the balloon points from. A non-empty text with htErr marks the control
// as in error (the error frame colour below).
#include <cstdint>

#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

enum THintType : std::uint8_t { htNull, htErr };
enum TArrowDirection : std::uint8_t { adDefault, adTop, adBottom, adLeft, adRight };

inline constexpr TColor kErrorFrameColor = 0x4155FC;
// The face of a disabled input control.
inline constexpr TColor kDisabledFace = 0xF5F2F0;

}  // namespace qwt::kit
