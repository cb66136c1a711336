// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads in each window, through Qt's accessibility
// interfaces: names, values and descriptions of representative controls, the
// clock's printed line, and the picker's strip buttons pressed by their action.
#include "fixtures.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "calendar/calendar.h"
#include "calendar/date_request.h"
#include "calendar/frm_date.h"
#include "clock/core/clock_settings.h"
#include "clock/frm_clock.h"
#include "clock/frm_opts.h"
#include "platform/forms/system.h"
#include "runtime/builtins.h"

#include <QAccessible>
#include <QTemporaryDir>

using namespace forms;
using runtime::Value;

namespace {

// Takes real calendar dates only: the result of makeDate is dereferenced with no check.
double serialOf(int y, int m, int d) {
    return *builtins::makeDate(y, m, d);
}

QAccessibleInterface* of(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}
QAccessibleInterface* of(Control& c) {
    return of(forms::qt::widgetOf(c));
}
QAccessibleInterface* of(Form& f) {
    return of(forms::qt::windowOf(f));
}
// A form is read through two interfaces: its window, which is named by the caption, and its
// surface, which carries what is drawn there, such as the clock's line.
QAccessibleInterface* surfaceOf(Form& f) {
    return of(forms::qt::surfaceOf(f));
}
std::string trimmed(const std::string& s) {
    return QString::fromStdString(s).trimmed().toStdString();
}
// The placeholder makes a comparison fail with a readable message where a null interface would
// crash the test. It is not empty, so a test that only asks for some name has to check the pointer
// first.
std::string name(QAccessibleInterface* i) {
    return i ? i->text(QAccessible::Name).toStdString() : "(no interface)";
}
std::string value(QAccessibleInterface* i) {
    return i ? i->text(QAccessible::Value).toStdString() : "(no interface)";
}
std::string description(QAccessibleInterface* i) {
    return i ? i->text(QAccessible::Description).toStdString() : "(no interface)";
}

// Fixes the time and clears the picker's shared variables before each test, then opens windows on
// request. A test that needs another time or a picked date sets it before open(), because the
// window is shown there.
class AccessibilityTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Noon of Tuesday 22 December 2026.
        at(serialOf(2026, 12, 22) + 0.5);
        // These two outlive a test, so a date picked in one would otherwise be the starting date
        // of the next.
        PickedDate = Value();
        PickedOK = Value();
    }
    void at(double serial) { time = serial; }
    // Returns once the events that showing causes are settled, so names and rectangles can be read
    // at once. The reference is to the form that form<F>() gives, not to a copy.
    template <class F> F& open() {
        F& f = form<F>();
        f.show();
        settle();
        return f;
    }
};

TEST_F(AccessibilityTest, EveryShownControlOfEveryWindowHasAName) {
    // Gives the picker a month of its own to open on, apart from the fixture's December 2026.
    PickedDate = Value(serialOf(1994, 1, 31));
    std::vector<Form*> windows = {&open<marne1>(),    &open<about>(),    &open<Calculator>(),
                                  &open<FRM_Clock>(), &open<FRM_Opts>(), &open<Calendar>(),
                                  &open<frmDate>()};
    for (Form* f : windows) {
        EXPECT_EQ(name(of(*f)), f->caption()) << f->name();
        EXPECT_EQ(of(*f)->role(), QAccessible::Window) << f->name();
        for (auto& c : f->controls()) {
            if (!forms::qt::widgetOf(*c))
                continue; // a timer
            QAccessibleInterface* i = of(*c);
            ASSERT_NE(i, nullptr) << f->name() << "." << c->name();
            EXPECT_TRUE(i->isValid());
            // A label that shows nothing (a blank day cell) is hidden instead.
            if (i->state().invisible)
                continue;
            EXPECT_FALSE(name(i).empty())
                << f->name() << "." << c->name() << "(" << c->index() << ")";
        }
    }
}

TEST_F(AccessibilityTest, TheCalculatorDisplayReadsAsStaticTextThatFollowsTheKeys) {
    Calculator& c = open<Calculator>();
    // Fetched once and read again after the keys, so the interface has to follow the label and not
    // keep the text it had at first.
    QAccessibleInterface* display = of(c.Readout);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->role(), QAccessible::StaticText);
    EXPECT_EQ(value(display), "0.");
    EXPECT_EQ(name(display), "0.");
    // Presses 1 + 2 =. The sum reads "3" without the point that the starting "0." has.
    c.number(1).press();
    c.Operator(1).press();
    c.number(2).press();
    c.Operator(4).press();
    EXPECT_EQ(value(display), "3");
    EXPECT_EQ(name(display), "3");

    EXPECT_EQ(name(of(c.number(7))), "7");
    EXPECT_EQ(name(of(c.cop)), "Copy"); // "&Copy", without the mnemonic sign
    EXPECT_EQ(of(c.cop)->role(), QAccessible::Button);
    EXPECT_EQ(name(of(c.List1)), "Memory");
    EXPECT_EQ(name(of(c.List2)), "Trace");
    EXPECT_EQ(name(of(c.Frame1)), "Math");
}

TEST_F(AccessibilityTest, TheClockSurfaceReadsTheLineOfEveryDraw) {
    // Evening, so that the line is "9:05 PM - 88%".
    at(serialOf(2026, 12, 22) + (21 * 60 + 5) / 1440.0);
    // 21:05 is minute 1265 of 1440, or 0.878 of the day, and 21:06 is 0.879. Both round to 88%, so
    // only the minute differs between the two expected lines.
    FRM_Clock& c = open<FRM_Clock>();
    QAccessibleInterface* s = surfaceOf(c);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(name(s), "9:05 PM - 88%");
    EXPECT_EQ(value(s), c.display());
    EXPECT_EQ(name(of(c)), "Clock");

    at(serialOf(2026, 12, 22) + (21 * 60 + 6) / 1440.0);
    // Runs the timer's handler by hand, so the test need not wait for a real tick. Moving the time
    // alone draws nothing new.
    c.Timer1.elapse();
    EXPECT_EQ(name(s), "9:06 PM - 88%");
    EXPECT_EQ(value(s), "9:06 PM - 88%");
}

TEST_F(AccessibilityTest, CalendarCellsCarryTheirFullDate) {
    Calendar& c = open<Calendar>();
    EXPECT_EQ(name(of(c.TextMonth)), "December");
    EXPECT_EQ(value(of(c.Yr)), "2026");
    int found = 0;
    // Six rows of seven days, of which December fills 31 cells; the others must be blank, hidden
    // and without a description.
    for (int k = 0; k <= 41; ++k) {
        QAccessibleInterface* cell = of(c.Zorv3d1(k));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::StaticText);
        const std::string day = trimmed(c.Zorv3d1(k).caption());
        if (day.empty()) {
            EXPECT_EQ(description(cell), "") << k;
            EXPECT_TRUE(cell->state().invisible) << k;
            continue;
        }
        EXPECT_EQ(name(cell), day);
        if (day == "22") {
            EXPECT_EQ(description(cell), "Tuesday, 22 December 2026");
            ++found;
        }
        if (day == "1") {
            EXPECT_EQ(description(cell), "Tuesday, 1 December 2026");
            ++found;
        }
    }
    // Counts the cells for the 1st and the 22nd, so that the loop cannot pass on a calendar with
    // blank cells only, or with a day shown twice.
    EXPECT_EQ(found, 2);

    // Another month: the descriptions follow the captions.
    c.Command3(1).press(); // February of the same year
    settle();
    for (int k = 0; k <= 41; ++k) {
        if (trimmed(c.Zorv3d1(k).caption()) == "28") {
            EXPECT_EQ(description(of(c.Zorv3d1(k))), "Saturday, 28 February 2026");
        } else if (c.Zorv3d1(k).caption().empty()) {
            EXPECT_EQ(description(of(c.Zorv3d1(k))), "") << k;
        }
    }
}

TEST_F(AccessibilityTest, ThePickerReadsItsTitleAndCells) {
    PickedDate = Value(serialOf(1994, 1, 31));
    frmDate& f = open<frmDate>();
    EXPECT_EQ(name(of(f)), "January, 1994");
    // 37 cells hold the longest case, 31 days after six blank cells. January 1994 is such a month:
    // it starts on a Saturday in a week that starts on Sunday.
    bool seen = false;
    for (int k = 0; k <= 36; ++k)
        if (f.lblDay(k).caption() == "31") {
            EXPECT_EQ(name(of(f.lblDay(k))), "31");
            EXPECT_EQ(description(of(f.lblDay(k))), "Monday, 31 January 1994");
            seen = true;
        }
    EXPECT_TRUE(seen);
    EXPECT_EQ(name(of(f.lbl(0))), "Sun");
    EXPECT_EQ(name(of(f.Command1)), "ok");
}

TEST_F(AccessibilityTest, ThePickerStripOffersFiveButtonsThatPressAsClicks) {
    PickedDate = Value(serialOf(1994, 1, 31));
    frmDate& f = open<frmDate>();
    QAccessibleInterface* strip = of(f.Image1);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::ToolBar);
    ASSERT_EQ(strip->childCount(), 5);
    const char* names[] = {"Previous year", "Previous month", "Today", "Next month", "Next year"};
    // Screen coordinates, as are the buttons' rectangles and the point that childAt() takes, so
    // they compare without mapping.
    QRect area = strip->rect();
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* b = strip->child(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(name(b), names[i]);
        EXPECT_EQ(b->role(), QAccessible::Button);
        // Parent, index and hit test must all lead back to the same interface object, since the
        // pointers themselves are compared.
        EXPECT_EQ(b->parent(), strip);
        EXPECT_EQ(strip->indexOfChild(b), i);
        EXPECT_TRUE(area.contains(b->rect())) << names[i];
        EXPECT_EQ(strip->childAt(b->rect().center().x(), b->rect().center().y()), b);
        ASSERT_NE(b->actionInterface(), nullptr);
        EXPECT_TRUE(b->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    // Asks the strip for the child anew at each press and settles afterwards, so the caption read
    // next is the one after the move.
    auto press = [&](int i) {
        strip->child(i)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
    };
    // From January 1994, a year on gives January 1995, a month back crosses into December 1994, a
    // year back gives December 1993, and a month on crosses into January 1994 again.
    press(4);
    EXPECT_EQ(f.caption(), "January, 1995");
    EXPECT_EQ(name(of(f)), "January, 1995");
    press(1);
    EXPECT_EQ(f.caption(), "December, 1994");
    press(0);
    EXPECT_EQ(f.caption(), "December, 1993");
    press(3);
    EXPECT_EQ(f.caption(), "January, 1994");
    press(2); // today: 22 December 2026
    EXPECT_EQ(f.caption(), "December, 2026");
    // The press has already stored the new date in PickedDate, without ok being pressed.
    EXPECT_EQ(builtins::dateText(*builtins::toDate(PickedDate)), "12/22/2026");
    // A strip button moves the date and leaves the picker open.
    EXPECT_TRUE(f.loaded());
}

TEST_F(AccessibilityTest, ADisabledStripIgnoresPresses) {
    PickedDate = Value(serialOf(1994, 1, 31));
    frmDate& f = open<frmDate>();
    f.Image1.setEnabled(false);
    QAccessibleInterface* b = of(f.Image1)->child(4);
    EXPECT_TRUE(b->state().disabled);
    // The action is called directly, past any check that a mouse click would meet, so the disabled
    // state has to be honoured in the action itself. Child 4 is "Next year": a press that worked
    // would show January, 1995.
    b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(f.caption(), "January, 1994");
}

} // namespace
