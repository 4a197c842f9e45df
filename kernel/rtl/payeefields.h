#pragma once
// What a payee's document number and birth date may be, as the tax servers check them: the
// register refuses them when collected and the stand-in when reported, with the same words.
#include <string>
#include <string_view>

namespace qwt {

// Why a document number is not one of its type, naming the field; empty when it is. The resident
// identity card has its own check (length, check character, birth date) in the register. Every
// passport, travel permit, residence permit and work permit is letters and digits only; the other
// kinds (其他个人证件, 特殊证件类型) may not hold the markup and quoting characters.
std::string DocumentNumberRefusal(std::string_view zzlx, std::string_view zzhm);

// Why a birth date is refused: after today, or after the employment date. The dates are
// "yyyy-MM-dd" texts (empty: not given); empty when it is acceptable.
std::string BirthDateRefusal(std::string_view birth, std::string_view hired, std::string_view today);

}  // namespace qwt
