// SPDX-License-Identifier: GPL-3.0-or-later
// Keys every window answers: Enter presses the button that has the focus, as
// Space does, where the window's own keys leave Enter alone; Escape closes
// the About window.
#include "fixtures.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calendar/calendar.h"
#include "calendar/frm_date.h"

#include <QTest>

#include <functional>

using namespace forms;

namespace {

class Keyboard : public SettingsTest {
  protected:
    static void keyOn(Control& c, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        c.setFocus();
        QTest::keyClick(widgetOf(c), key, mods);
        settle();
    }
};

TEST_F(Keyboard, EnterAndKeypadEnterPressTheFocusedButton) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {"Return", Qt::Key_Return, {}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, {}},
    };
    for (const Case& k : cases) {
        // About's only button: the window goes.
        about& a = form<about>();
        a.show();
        settle();
        keyOn(a.Command1, k.key, k.mods);
        EXPECT_FALSE(isLoaded<about>()) << k.what;

        // The start window's Calendar2 opens the date picker.
        marne1& m = form<marne1>();
        m.show();
        settle();
        keyOn(m.Command6, k.key, k.mods);
        EXPECT_TRUE(isLoaded<frmDate>()) << k.what;
        unload<frmDate>();

        // The month calendar's OK hides it.
        Calendar& c = form<Calendar>();
        c.show();
        settle();
        keyOn(c.Command2, k.key, k.mods);
        EXPECT_FALSE(c.visible()) << k.what;
        shutdown();
        settle();
    }
}

TEST_F(Keyboard, CtrlEnterPressesNothing) {
    about& a = form<about>();
    a.show();
    settle();
    keyOn(a.Command1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(isLoaded<about>());
}

TEST_F(Keyboard, EscapeClosesTheAboutWindowAndOnlyIt) {
    marne1& m = form<marne1>();
    m.show();
    settle();
    ASSERT_TRUE(isLoaded<about>()); // opened by the start window
    about& a = form<about>();
    keyOn(a.Command1, Qt::Key_Escape);
    EXPECT_FALSE(isLoaded<about>());
    EXPECT_TRUE(m.visible());
    // Escape elsewhere closes nothing.
    keyOn(m.Command2, Qt::Key_Escape);
    EXPECT_TRUE(m.visible());
}

} // namespace
