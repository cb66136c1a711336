// SPDX-License-Identifier: GPL-3.0-or-later
// The font configuration read on a thread of its own while Qt starts, and
// the font list made there once the application exists: only where nothing
// the thread reads can change under it, and nothing is held that the windows
// would miss.
#include "platform/forms/font_setup.h"

#include <QFontDatabase>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(FontSetUp, ReadsAsideOnlyWithoutAStartUpIdOrALimitOfAddressSpace) {
    struct Case {
        const char* startupId;
        bool limited;
        bool aside;
    };
    const Case cases[] = {
        {nullptr, false, true},
        {"launcher-1_TIME42", false, false}, // Qt removes it while it starts
        {"", false, false},                  // set, even empty: removed too
        {nullptr, true, false},              // the thread's arena would count
        {"launcher-1_TIME42", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forms::canReadFontsAside(c.startupId, c.limited), c.aside)
            << (c.startupId ? c.startupId : "(unset)") << (c.limited ? ", limited" : "");
}

// The environment as the program finds it, restored after the test.
class StartUpId {
  public:
    explicit StartUpId(const char* value) {
        if (const char* v = std::getenv("DESKTOP_STARTUP_ID"))
            saved_ = v;
        if (value)
            ::setenv("DESKTOP_STARTUP_ID", value, 1);
        else
            ::unsetenv("DESKTOP_STARTUP_ID");
    }
    ~StartUpId() {
        if (saved_)
            ::setenv("DESKTOP_STARTUP_ID", saved_->c_str(), 1);
        else
            ::unsetenv("DESKTOP_STARTUP_ID");
    }

  private:
    std::optional<std::string> saved_;
};

TEST(FontSetUp, BeginsUnlessALauncherLeftItsId) {
    {
        StartUpId none(nullptr);
        forms::FontSetUp fonts;
        EXPECT_TRUE(fonts.begun());
        fonts.wait();
        fonts.wait(); // a second wait returns at once
    }
    {
        StartUpId launcher("launcher-1_TIME42");
        forms::FontSetUp fonts;
        EXPECT_FALSE(fonts.begun());
        fonts.wait();
        fonts.listFamilies(); // Qt lists them itself, as it always would
    }
}

// The window tests' application exists: the thread goes on to list the fonts
// into Qt's database when told, and ends either way.
TEST(FontSetUp, ListsTheFamiliesOnceToldAndEndsUntoldToo) {
    StartUpId none(nullptr);
    {
        forms::FontSetUp fonts;
        fonts.wait();
    }
    forms::FontSetUp fonts;
    fonts.listFamilies();
    fonts.listFamilies(); // told once
    fonts.wait();
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

} // namespace
