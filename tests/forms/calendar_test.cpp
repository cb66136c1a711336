// SPDX-License-Identifier: GPL-3.0-or-later
// The month calendar: every month's grid against Python's calendar module, the
// highlight rules, paging by month holder, year bar and buttons, hiding, stay
// on top, and its opening beside the start window.
#include "scripted.h"

#include "app/marne1.h"
#include "calendar/calendar.h"
#include "runtime/builtins.h"

#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScrollBar>

#include <sstream>

using namespace forms;

namespace {

// The result of makeDate is dereferenced unchecked, so the three numbers must form a date it
// accepts.
double serialOf(int y, int m, int d) {
    return *builtins::makeDate(y, m, d);
}

class CalendarTest : public WindowTest {
  protected:
    // The time source is set through a free function and so outlives the fixture object. Without
    // the reset, the fixed date of one test would still hold in the next.
    void TearDown() override {
        WindowTest::TearDown();
        builtins::setTimeSource({});
    }
    // Fixes the clock at six in the morning of the given day: serials count days, so 0.25 is a
    // quarter of one. The fraction makes the form cope with a time of day too. Call it before
    // open(), because loading the form picks the month and the highlight from today.
    static void today(int y, int m, int d) {
        builtins::setTimeSource([=] { return serialOf(y, m, d) + 0.25; });
    }
    // The reference is good only while the form stays loaded. Tests that call shutdown() in a loop
    // must call open() again in each round.
    Calendar& open() {
        Calendar& c = form<Calendar>();
        c.show();
        settle();
        return c;
    }
    // The cells shown highlighted: the back colour painted and the colours swapped.
    static std::vector<int> highlighted(Calendar& c) {
        std::vector<int> cells;
        // The grid is six weeks of seven days, cells 0 to 41, with Sunday in the first column.
        for (int k = 0; k <= 41; ++k)
            if (c.Zorv3d1(k).backStyle() != forms::BackStyle::Transparent)
                cells.push_back(k);
        return cells;
    }
    // The highlighted cell's caption, after checking that it is the only one.
    static std::string highlightedDay(Calendar& c) {
        auto cells = highlighted(c);
        // One comparison checks two things: that a single cell is painted, and that it is the cell
        // the form records in HiCell.
        EXPECT_EQ(cells, std::vector<int>{c.HiCell});
        Label& cell = c.Zorv3d1(c.HiCell);
        EXPECT_EQ(cell.backColor(), c.NormFore);
        EXPECT_EQ(cell.foreColor(), c.NormBack);
        return cell.caption();
    }
    // The year's caption begins with a space, so joining the two gives "January 1994" without a
    // separator.
    static std::string shown(Calendar& c) { return c.TextMonth.caption() + c.Yr.caption(); }
    // Looks a day up by its whole caption, which numberText writes with a leading space (" 12").
    // The result is -1 when the shown month lacks that day, so a caller that uses it as a cell
    // index must ask for a day the month has.
    static int cellOf(Calendar& c, int day) {
        for (int k = 0; k <= 41; ++k)
            if (c.Zorv3d1(k).caption() == builtins::numberText(day))
                return k;
        return -1;
    }
    // Drives the month bar by keys, since it lies below the client area where no click reaches it.
    // The bar gets the focus first.
    static void stepMonthHolder(Calendar& c, Qt::Key k) {
        c.MonthScroll.setFocus();
        QTest::keyClick(widgetOf(c.MonthScroll), k);
    }
};

} // namespace

TEST_F(CalendarTest, EveryMonthFrom1753To2078MatchesPythonsCalendar) {
    today(1994, 1, 12);
    QProcess python;
    // Python prints one line per month: year, month, column of the 1st, number of days, name. Its
    // weekdays count from Monday as 0, so (wd + 1) % 7 turns them into Sunday-first columns:
    // Saturday 5 becomes 6, Sunday 6 becomes 0.
    python.start(MARNE_PYTHON3,
                 {"-c", "import calendar\n"
                        "for y in range(1753, 2079):\n"
                        "    for m in range(1, 13):\n"
                        "        wd, n = calendar.monthrange(y, m)\n"
                        "        print(y, m, (wd + 1) % 7, n, calendar.month_name[m])\n"});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0);
    std::istringstream in(python.readAllStandardOutput().toStdString());

    Calendar& c = open();
    // Mismatches are gathered as text and compared once at the end, so a failure lists the months
    // and cells concerned.
    std::vector<std::string> wrong;
    int months = 0, y, m, first, days;
    std::string name;
    while (in >> y >> m >> first >> days >> name) {
        ++months;
        // Python's list runs in month order, so the year changes only every twelfth line. The form
        // then still stands on the last month pressed, until the button below picks January.
        if (c.YearScroll.value() != y)
            c.YearScroll.setValue(y);
        // The month buttons are indexed from 0, so January is Command3(0).
        c.Command3(m - 1).press();
        std::ostringstream where;
        where << m << "/" << y << ": ";
        if (c.TextMonth.caption() != name || c.Yr.caption() != " " + std::to_string(y) ||
            c.Mnth.caption() != builtins::numberText(m) ||
            c.MonthValue.text() != builtins::numberText(m))
            wrong.push_back(where.str() + "title " + shown(c));
        for (int k = 0; k <= 41; ++k) {
            // January 1994 has first = 6 and days = 31: cells 6 to 36 are days, and cell 17 must
            // read " 12". Cells on either side must be empty and disabled.
            bool isDay = k >= first && k < first + days;
            std::string want = isDay ? " " + std::to_string(k - first + 1) : "";
            if (c.Zorv3d1(k).caption() != want || c.Zorv3d1(k).enabled() != isDay)
                wrong.push_back(where.str() + "cell " + std::to_string(k) + " '" +
                                c.Zorv3d1(k).caption() + "'");
        }
        // Counts painted cells whatever their caption, because the highlight may rest on a blank
        // cell. Which cell it should be is left to TheHighlightFollowsItsRules.
        if (highlighted(c).size() != 1)
            wrong.push_back(where.str() + "highlight");
        // Keeps the report short when every month is off.
        if (wrong.size() > 20)
            break;
    }
    // 326 years of 12 months make 3912. Without this check, empty or cut-off output from Python
    // would leave the list of mismatches empty and the test would pass.
    EXPECT_EQ(months, (2078 - 1753 + 1) * 12);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST_F(CalendarTest, LoadShowsTodaysMonthWithTodayHighlighted) {
    today(1994, 1, 12);
    Calendar& c = open();
    EXPECT_EQ(shown(c), "January 1994");
    EXPECT_EQ(c.YearScroll.value(), 1994);
    EXPECT_EQ(c.MonthScroll.value(), 1);
    EXPECT_EQ(highlightedDay(c), " 12");
    EXPECT_EQ(c.HiCell, 6 + 11); // 1 January 1994 is a Saturday
    EXPECT_FALSE(c.TodayMode);
    EXPECT_EQ(c.PickDay, 0);
    EXPECT_EQ(c.TodayDay, 12);
    EXPECT_EQ(c.caption(), "Calendar");
    EXPECT_FALSE(c.menustay.checked());
    // The month's 31 days end in cell 36, so the last five cells are blank.
    for (int k : {37, 38, 39, 40, 41})
        EXPECT_FALSE(c.Zorv3d1(k).enabled());
}

// A step of the user, then the day the highlight should be on.
struct Step {
    const char* what;
    std::function<void(Calendar&)> act;
    const char* shown;
    const char* day; // caption of the highlighted cell
};

// The steps of a case run in order on one form, each from the state the step before it left.
struct HighlightCase {
    const char* name;
    int y, m, d; // today
    std::vector<Step> steps;
};

TEST_F(CalendarTest, TheHighlightFollowsItsRules) {
    // These helpers return the action to run later, so they capture their arguments by value: the
    // parameter is gone by the time the step runs.
    auto button = [](int month) { return [=](Calendar& c) { c.Command3(month - 1).press(); }; };
    auto year = [](int delta) {
        return [=](Calendar& c) { c.YearScroll.setValue(c.YearScroll.value() + delta); };
    };
    // The cell is looked up when the step runs, not when the table is built, because a day's cell
    // depends on the month then shown.
    auto click = [](int day) {
        return [=](Calendar& c) {
            QTest::mouseClick(widgetOf(c.Zorv3d1(cellOf(c, day))), Qt::LeftButton);
        };
    };
    auto dblclick = [](int day) {
        return [=](Calendar& c) {
            // Looked up once, so that all the events of the double click reach the same cell.
            QWidget* w = widgetOf(c.Zorv3d1(cellOf(c, day)));
            QTest::mouseClick(w, Qt::LeftButton); // as the window system delivers it
            QTest::mouseDClick(w, Qt::LeftButton);
            QTest::mouseRelease(w, Qt::LeftButton);
        };
    };
    auto todayButton = [](Calendar& c) { c.Command1.press(); };
    // A month button goes back to today's day number, cut to the month's length: from the 31st,
    // April gives 30 and February then 28. Paging years keeps a clicked day; with none clicked it
    // keeps the cell, even a blank one. Leaving 29 February is different: that day is cell 30 in
    // 2000, which holds the 27th in 2001, yet the 28th is expected.
    const HighlightCase cases[] = {
        {"today the 31st, a 30-day month",
         1995,
         3,
         31,
         {{"April", button(4), "April 1995", " 30"},
          {"February", button(2), "February 1995", " 28"}}},
        {"day 31 clicked, then a 30-day month, today the 12th",
         1995,
         1,
         12,
         {{"click 31", click(31), "January 1995", " 31"},
          {"April", button(4), "April 1995", " 12"}}},
        {"a clicked day stays through year paging",
         1995,
         1,
         12,
         {{"click 15", click(15), "January 1995", " 15"},
          {"next year", year(1), "January 1996", " 15"},
          {"ten years back", year(-10), "January 1986", " 15"}}},
        {"after Today, year paging keeps the grid position",
         1994,
         1,
         12,
         // 12 January 1994 is cell 17; in 1995 cell 17 holds the 18th.
         {{"next year", year(1), "January 1995", " 18"},
          // In 1997 the 1st is a Wednesday: cell 17 holds the 15th.
          {"two years on", year(2), "January 1997", " 15"},
          {"Today", todayButton, "January 1994", " 12"}}},
        {"after Today on a cell that becomes blank",
         1994,
         1,
         31,
         // 31 January 1994 is cell 36; in 1995 the month ends in cell 30.
         {{"next year", year(1), "January 1995", ""}}},
        {"today 29 February",
         2000,
         2,
         29,
         {{"next year", year(1), "February 2001", " 28"},
          // Cell 31 held 28 February 2001; in 2004 the month ends in cell 28.
          {"a leap year again", year(3), "February 2004", ""}}},
        {"a double click highlights as a click does",
         1995,
         1,
         12,
         {{"double click 20", dblclick(20), "January 1995", " 20"},
          {"next year", year(1), "January 1996", " 20"}}},
        {"a month button returns to today's day number",
         1995,
         1,
         12,
         {{"click 3", click(3), "January 1995", " 3"},
          {"March", button(3), "March 1995", " 12"},
          // PickDay is 0 again: the grid position stays (cell 14, the 10th).
          {"next year", year(1), "March 1996", " 10"}}},
    };
    for (const HighlightCase& hc : cases) {
        SCOPED_TRACE(hc.name);
        today(hc.y, hc.m, hc.d);
        Calendar& c = open();
        EXPECT_EQ(highlightedDay(c), builtins::numberText(hc.d));
        for (const Step& s : hc.steps) {
            SCOPED_TRACE(s.what);
            s.act(c);
            EXPECT_EQ(shown(c), s.shown);
            EXPECT_EQ(highlightedDay(c), s.day);
        }
        // Unloads the form, so that the next case loads a new one under its own date. The
        // reference c must not be used after this.
        shutdown();
    }
}

TEST_F(CalendarTest, AClickSetsPickDayAndEndsTodayMode) {
    today(1995, 1, 12);
    Calendar& c = open();
    QTest::mouseClick(widgetOf(c.Zorv3d1(cellOf(c, 20))), Qt::LeftButton);
    EXPECT_EQ(c.PickDay, 20);
    EXPECT_FALSE(c.TodayMode);
    // Blank cells are disabled: a click on one changes nothing.
    int blank = 41;
    // A month ends in cell 36 at the latest (a 1st in cell 6 plus 30 days), so cell 41 is blank
    // whatever month is shown.
    ASSERT_EQ(c.Zorv3d1(blank).caption(), "");
    QTest::mouseClick(widgetOf(c.Zorv3d1(blank)), Qt::LeftButton);
    EXPECT_EQ(c.PickDay, 20);
    EXPECT_EQ(highlightedDay(c), " 20");
}

TEST_F(CalendarTest, TheMonthHolderWrapsIntoTheNextAndPreviousYear) {
    struct Case {
        int y, m;
        Qt::Key key;
        const char* shown;
    };
    // The bar reaches one step past either end of the year: Home lands on the previous December
    // and End on the next January. At the limits of the year range that step must leave the form
    // on the last or first month it can show.
    const Case cases[] = {
        {1995, 12, Qt::Key_Right, "January 1996"},
        {1996, 1, Qt::Key_Left, "December 1995"},
        {1995, 6, Qt::Key_Right, "July 1995"},
        {1995, 6, Qt::Key_PageDown, "January 1996"}, // 6 + 10 is past the holder's end
        {1995, 6, Qt::Key_Home, "December 1994"},
        {1995, 6, Qt::Key_End, "January 1996"},
        // The ends of the year range: no year outside it is asked for.
        {2078, 12, Qt::Key_Right, "December 2078"},
        {1753, 1, Qt::Key_Left, "January 1753"},
        {2078, 11, Qt::Key_PageDown, "December 2078"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.shown) + " from " + std::to_string(k.m) + "/" +
                     std::to_string(k.y));
        today(1995, 1, 12);
        Calendar& c = open();
        c.YearScroll.setValue(k.y);
        c.Command3(k.m - 1).press();
        stepMonthHolder(c, k.key);
        EXPECT_EQ(shown(c), k.shown);
        EXPECT_GE(c.YearScroll.value(), 1753);
        EXPECT_LE(c.YearScroll.value(), 2078);
        EXPECT_EQ(highlighted(c).size(), 1u);
        shutdown();
    }
}

TEST_F(CalendarTest, TheYearBarStepsByOneAndByTenWithinItsRange) {
    today(1995, 1, 12);
    Calendar& c = open();
    c.YearScroll.setFocus();
    QTest::keyClick(widgetOf(c.YearScroll), Qt::Key_Down);
    EXPECT_EQ(shown(c), "January 1996");
    QTest::keyClick(widgetOf(c.YearScroll), Qt::Key_PageDown);
    EXPECT_EQ(shown(c), "January 2006");
    // 2075 plus a page of ten would be 2085; the bar stops at 2078.
    c.YearScroll.setValue(2075);
    QTest::keyClick(widgetOf(c.YearScroll), Qt::Key_PageDown);
    EXPECT_EQ(shown(c), "January 2078");
}

TEST_F(CalendarTest, ATodayOutsideTheYearRangeShowsTheNearestEnd) {
    struct Case {
        int y, m, d;
        const char* shown;
    };
    // Month and year both move to the end of the range: June 2100 gives December 2078, not June
    // 2078. The last case is the final day inside the range and must show its own month.
    for (const Case& k : {Case{2100, 6, 15, "December 2078"}, Case{1700, 6, 15, "January 1753"},
                          Case{2078, 12, 31, "December 2078"}}) {
        SCOPED_TRACE(k.shown);
        today(k.y, k.m, k.d);
        Calendar& c = open();
        EXPECT_EQ(shown(c), k.shown);
        EXPECT_EQ(highlighted(c).size(), 1u);
        // The Today button has to limit the date just as loading does.
        c.Command1.press();
        EXPECT_EQ(shown(c), k.shown);
        shutdown();
    }
}

TEST_F(CalendarTest, LeapYearsFollowTheGregorianRule) {
    today(1995, 1, 12);
    Calendar& c = open();
    for (auto [y, last] : {std::pair{2000, 29}, {1900, 28}, {1996, 29}, {1997, 28}, {1800, 28}}) {
        SCOPED_TRACE(y);
        c.YearScroll.setValue(y);
        c.Command3(1).press();
        // Finding the last day and missing the one after it fixes the length: 2000 has a 29th but
        // no 30th, 1900 a 28th but no 29th.
        EXPECT_NE(cellOf(c, last), -1);
        EXPECT_EQ(cellOf(c, last + 1), -1);
    }
    // February 2015 starts on a Sunday and fills cells 0..27 exactly.
    c.YearScroll.setValue(2015);
    c.Command3(1).press();
    EXPECT_EQ(cellOf(c, 1), 0);
    EXPECT_EQ(cellOf(c, 28), 27);
    for (int k = 28; k <= 41; ++k)
        EXPECT_FALSE(c.Zorv3d1(k).enabled()) << k;
}

TEST_F(CalendarTest, TabVisitsTheUnseenMonthHolderToo) {
    today(1995, 1, 12);
    Calendar& c = open();
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(c.Command1));
    std::vector<std::string> visited;
    QWidget* w = widgetOf(c.Command1);
    for (int i = 0; i < 5; ++i) {
        w = w->nextInFocusChain();
        // The focus chain also holds widgets that Tab passes over, so these are skipped. The chain
        // is a ring and Command1 itself qualifies, so the search ends.
        while (!(w->isVisible() && w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        visited.push_back(w->objectName().toStdString());
    }
    // The month buttons share one object name, so the last two entries show only that Tab goes on
    // into them, not which ones it visits.
    EXPECT_EQ(visited, (std::vector<std::string>{"Command2", "MonthScroll", "YearScroll",
                                                 "Command3", "Command3"}));
    // Unseen: it lies below the client area.
    EXPECT_GE(c.MonthScroll.top(), c.scaleHeight());
    // The month bar must stay a visible widget, or Tab would skip it; it is unseen by its position
    // alone. Mnth likewise lies to the right of the client area, while MonthValue is really
    // hidden.
    EXPECT_GE(c.Mnth.left(), c.scaleWidth());
    EXPECT_FALSE(c.MonthValue.visible());
}

TEST_F(CalendarTest, OkAndClosingFromOutsideHideAndKeepEverything) {
    today(1995, 1, 12);
    Calendar& c = open();
    // Puts the form in a state that loading would not give: May 2001, the 9th, the menu item
    // checked. The day is clicked after the month button, which would set PickDay back to 0.
    c.YearScroll.setValue(2001);
    c.Command3(4).press();
    QTest::mouseClick(widgetOf(c.Zorv3d1(cellOf(c, 9))), Qt::LeftButton);
    c.menustay.raiseClick();
    for (auto close : {std::function<void()>([&] { c.Command2.press(); }),
                       std::function<void()>([&] { windowOf(c)->close(); })}) {
        close();
        settle();
        // An ASSERT, because c would refer to a destroyed form if closing had unloaded it.
        ASSERT_TRUE(isLoaded<Calendar>());
        EXPECT_FALSE(c.visible());
        c.show();
        settle();
        // The same address shows that the form was kept and not loaded anew.
        EXPECT_EQ(&form<Calendar>(), &c);
        EXPECT_EQ(shown(c), "May 2001");
        EXPECT_EQ(highlightedDay(c), " 9");
        EXPECT_EQ(c.PickDay, 9);
        EXPECT_TRUE(c.menustay.checked());
    }
}

TEST_F(CalendarTest, StayOnTopTogglesTheCheckAndTheStackingByMouseAndKeys) {
    today(1995, 1, 12);
    Calendar& c = open();
    QWidget* window = windowOf(c);
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* options = bar->actions().value(0);
    ASSERT_NE(options, nullptr);
    QMenu* popup = options->menu();
    QAction* item = popup->actions().value(0);
    ASSERT_EQ(item->text(), "&Stay on Top");
    struct Way {
        const char* name;
        // A failed ASSERT inside one of these functions leaves only that function; the checks in
        // the loop below still run.
        std::function<void()> choose;
    } ways[] = {
        {"Alt+O, S",
         [&] {
             ASSERT_TRUE(QTest::qWaitForWindowActive(window));
             QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::AltModifier);
             ASSERT_TRUE(popup->isVisible());
             QTest::keyClick(popup, Qt::Key_S);
         }},
        {"mouse",
         [&] {
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(options).center());
             ASSERT_TRUE(popup->isVisible());
             QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
         }},
    };
    // In Qt, changing a window's flags with setWindowFlags hides the window, so each toggle is
    // also checked for a form that is still shown and in its old place.
    double left = c.left(), top = c.top();
    // Carried over from one way to the next: three toggles by keys end with it on, so the first
    // mouse click must turn it off.
    bool on = false;
    for (const Way& way : ways) {
        for (int i = 0; i < 3; ++i) {
            on = !on;
            way.choose();
            settle();
            EXPECT_FALSE(popup->isVisible()) << way.name;
            EXPECT_EQ(c.menustay.checked(), on) << way.name << " " << i;
            EXPECT_EQ(item->isChecked(), on) << way.name << " " << i << ": the mark drawn";
            EXPECT_EQ(bool(window->windowFlags() & Qt::WindowStaysOnTopHint), on) << way.name;
            EXPECT_TRUE(c.visible());
            EXPECT_EQ(c.left(), left);
            EXPECT_EQ(c.top(), top);
        }
    }
}

TEST_F(CalendarTest, TheStartWindowsCalendarButtonPlacesItBesideTheStartWindow) {
    today(1995, 1, 12);
    marne1& m = form<marne1>();
    m.show();
    settle();
    m.Command4.press();
    settle();
    ASSERT_TRUE(isLoaded<Calendar>());
    Calendar& c = form<Calendar>();
    EXPECT_TRUE(c.visible());
    // Positions are in twips, 15 to a pixel, so the tolerance is one pixel.
    EXPECT_NEAR(c.top(), m.top(), 15);
    // The calendar's middle lies on the start window's left edge: with that edge at 3000 and a
    // calendar 2000 wide, its left would be 2000.
    EXPECT_NEAR(c.left() + c.width() / 2, m.left(), 15);
    EXPECT_EQ(m.Text1.text(), "The clock and calendar are provided as a bonus addon.");
    // Moved away and opened again: the same window, back beside the start window.
    c.Command3(5).press();
    // Moved away so that the second press has to place it again; otherwise the checks below would
    // hold without any move.
    c.move(0, 0);
    m.Command4.press();
    settle();
    EXPECT_EQ(&form<Calendar>(), &c);
    EXPECT_EQ(shown(c), "June 1995");
    EXPECT_NEAR(c.top(), m.top(), 15);
    EXPECT_NEAR(c.left() + c.width() / 2, m.left(), 15);
}
