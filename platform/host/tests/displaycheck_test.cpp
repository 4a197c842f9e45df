// The host says in Chinese that it needs a display, before Qt could abort in English.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/host/displaycheck.h"

namespace qwt::host {
namespace {

TEST(DisplayCheck, UsablePlatformsAndTheirDisplays) {
    struct Case {
        const char* qpa;
        const char* display;
        const char* wayland;
        bool usable;
    };
    // Null and empty variables both count as unset. A platform named alone needs its own display:
    // xcb with only a Wayland display is unusable, and so is wayland with only DISPLAY. In a list
    // one usable entry is enough, so "xcb;offscreen" passes with no display at all.
    const Case cases[] = {
        {nullptr, ":0", nullptr, true},
        {nullptr, nullptr, "wayland-0", true},
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
        {"offscreen", nullptr, nullptr, true},
        {"minimal", nullptr, nullptr, true},
        {"xcb", nullptr, "wayland-0", false},
        {"xcb", ":1", nullptr, true},
        {"XCB:nomitshm", ":1", nullptr, true},
        {"wayland", ":0", nullptr, false},
        {"wayland-egl", nullptr, "wayland-0", true},
        {"wayland;xcb", ":0", nullptr, true},  // the list falls back to the next platform
        {"wayland;xcb", nullptr, nullptr, false},
        {"xcb;offscreen", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        const std::string text = MissingDisplayText(c.qpa, c.display, c.wayland);
        // An empty text means usable; the failure message names the three inputs because all cases
        // share this line.
        EXPECT_EQ(text.empty(), c.usable) << (c.qpa ? c.qpa : "(unset)") << ' ' << (c.display ? c.display : "-") << ' '
                                          << (c.wayland ? c.wayland : "-");
    }
    EXPECT_NE(MissingDisplayText(nullptr, nullptr, nullptr).find("没有可用的图形显示"), std::string::npos);
}

TEST(DisplayCheck, TheHostWithoutADisplayExitsWithTheChineseText) {
    // Removes the variables the test itself runs with, so the result does not depend on the
    // machine's display; 2>&1 brings stderr into the pipe.
    const std::string command =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + QWT_HOST_EXE + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    // Compares the whole output, so one extra line from Qt would fail the test.
    EXPECT_EQ(output, MissingDisplayText(nullptr, nullptr, nullptr) + "\n");
}

}  // namespace
}  // namespace qwt::host
