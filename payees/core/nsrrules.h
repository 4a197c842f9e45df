#pragma once
// The register's checks of a payee record: required fields, the document number of the resident
// identity card, and the special characters a name may not hold.
#include <string>
#include <string_view>
#include <vector>

namespace qwt::payees {

class TNsrItem;

struct Finding {
    std::string propName;
    std::string message;
};

// The 59 characters a name may not hold, in their listed order.
const std::vector<std::string>& SpecialChars();
bool HasSpecialChar(std::string_view text);
// The first eleven, each in single quotes, joined by commas, followed by "等".
std::string SpecialCharsText();

// An 18-character resident identity card number: 17 digits and a check character (digit or
// X) that matches, with a valid birth date.
bool IsValidIdCardNumber(std::string_view number);
// The check character of a 17-digit body; 0 when the body is not 17 digits.
char IdCardCheckChar(std::string_view body17);

// Every finding of the record; empty when it is acceptable.
std::vector<Finding> CheckNsrItem(const TNsrItem& item);

}  // namespace qwt::payees
