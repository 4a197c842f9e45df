#pragma once
// The stand-in's local time as the tax server writes it: "yyyy-MM-dd hh:mm:ss".
#include <ctime>
#include <string>

namespace qwt::taxsim {

inline std::string LocalTimeText(std::time_t at = std::time(nullptr)) {
    std::tm tm{};
    localtime_r(&at, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace qwt::taxsim
