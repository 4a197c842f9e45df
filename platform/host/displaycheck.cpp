/*
 * Judges from three environment values alone whether windows can be shown, without contacting a
 * display server, so a variable that is set counts as usable even if nothing answers there.
 */
#include "platform/host/displaycheck.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/rtl/text.h"

namespace qwt::host {

std::string MissingDisplayText(const char* qpaPlatform, const char* display, const char* waylandDisplay) {
    // An empty variable counts the same as an unset one.
    auto set = [](const char* v) { return v != nullptr && *v != '\0'; };
    if (set(qpaPlatform)) {
        for (const std::string& candidate : split(qpaPlatform, ";", true)) {
            // "name:option=value,...": only the name matters here.
            const std::string name = lowerCase(trim(std::string_view(candidate).substr(0, candidate.find(':'))));
            if (name.empty()) continue;
            if (name == "xcb") {
                // Without DISPLAY the loop moves on to the next candidate: "xcb;offscreen" passes
                // over xcb and succeeds at offscreen.
                if (set(display)) return {};
            } else if (name.rfind("wayland", 0) == 0) {
                // The prefix test lets variants such as "wayland-egl" follow the same rule as
                // plain "wayland".
                if (set(waylandDisplay)) return {};
            } else {
                return {};  // offscreen, minimal, vnc, eglfs, linuxfb: no display server to find
            }
        }
    } else if (set(display) || set(waylandDisplay)) {
        return {};
    }
    return "无法启动：没有可用的图形显示。本程序是图形界面程序，请在图形桌面中运行"
           "（需要设置 DISPLAY 或 WAYLAND_DISPLAY 环境变量）；没有显示器时只能以 "
           "QT_QPA_PLATFORM=offscreen 运行检查。";
}

bool ReportMissingDisplay() {
    const std::string text =
        MissingDisplayText(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (text.empty()) return false;
    std::fprintf(stderr, "%s\n", text.c_str());
    return true;
}

}  // namespace qwt::host
