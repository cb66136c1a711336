// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 plugin's libraries opened on a thread of their own before Qt starts:
// only those of the platform Qt will try first, from beside the QtCore in use.
#include "platform/forms/libraries_ahead.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using Files = std::vector<std::string>;

TEST(LibrariesAhead, OnlyWhereX11ComesFirstAndFromBesideQtCore) {
    const std::string core = "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6";
    const Files x11 = {"/usr/lib/x86_64-linux-gnu/libQt6XcbQpa.so.6", "libXcursor.so.1"};
    struct Case {
        Files platforms;
        std::string qtCore;
        Files opened;
    };
    const Case cases[] = {
        {{"xcb"}, core, x11},
        {{"xcb", "wayland"}, core, x11},
        {{"wayland", "xcb"}, core, {}}, // a Wayland session tries Wayland first
        {{"offscreen"}, core, {}},      // screenshots
        {{}, core, {}},
        {{"xcb"},
         "/opt/qt6/lib/libQt6Core.so.6",
         {"/opt/qt6/lib/libQt6XcbQpa.so.6", "libXcursor.so.1"}},
        {{"xcb"}, "", {}}, // QtCore's file unknown: nothing guessed
    };
    for (const Case& c : cases) {
        std::string asked;
        for (const std::string& p : c.platforms)
            asked += p + ";";
        EXPECT_EQ(forms::librariesAhead(c.platforms, c.qtCore), c.opened)
            << asked << " " << c.qtCore;
    }
}

bool loaded(const char* soname) {
    void* h = ::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (h)
        ::dlclose(h);
    return h != nullptr;
}

TEST(LibrariesAhead, OpensTheX11LibrariesAndNothingForAnotherPlatform) {
    // The window tests run offscreen: nothing of X11's is open before.
    ASSERT_FALSE(loaded("libQt6XcbQpa.so.6"));
    {
        forms::LibrariesAhead ahead({"offscreen"});
        EXPECT_FALSE(ahead.begun());
    }
    EXPECT_FALSE(loaded("libQt6XcbQpa.so.6"));
    forms::LibrariesAhead ahead({"xcb"});
    EXPECT_TRUE(ahead.begun());
    ahead.wait();
    EXPECT_FALSE(ahead.begun());
    EXPECT_TRUE(loaded("libQt6XcbQpa.so.6"));
    EXPECT_TRUE(loaded("libXcursor.so.1"));
}

} // namespace
