// SPDX-License-Identifier: GPL-3.0-or-later
// The date picker and the date request: keys, the button strip, day clicks,
// the ways of closing, and RequestDate's answer for each.
#include "scripted.h"

#include "app/marne1.h"
#include "calendar/date_request.h"
#include "calendar/frm_date.h"
#include "runtime/builtins.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

using namespace forms;
using runtime::Value;

namespace {

// Takes only dates that exist: the result of makeDate is dereferenced unchecked, so an impossible
// day must not be passed in here.
double serialOf(int y, int m, int d) {
    return *builtins::makeDate(y, m, d);
}

// Drives the picker as a user would. The picker reports through the globals PickedDate and
// PickedOK, so the tests read those rather than a return value, and helpers taking a frmDate& need
// it still loaded.
class PickerTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Noon of 5 June 2001 is "now" for the Today button.
        builtins::setTimeSource([] { return serialOf(2001, 6, 5) + 0.5; });
        // Both globals outlive the window, so they go back to unassigned here; otherwise a date or
        // flag left by one test would be the starting state of the next.
        PickedDate = Value();
        PickedOK = Value();
    }
    // The fixed clock stays in place while the base class tears down, and is then replaced by an
    // empty source so that later tests don't run in June 2001.
    void TearDown() override {
        WindowTest::TearDown();
        builtins::setTimeSource({});
    }

    // The date has to be in PickedDate before the form is shown, since the picker draws from that
    // global. The reference returned is good only until the form is unloaded and settle() has run.
    frmDate& open(const Value& date) {
        PickedDate = date;
        frmDate& f = form<frmDate>();
        f.show();
        settle();
        return f;
    }
    // PickedDate may hold a date or month/day/year text; going through toDate first gives both the
    // same spelling, so "1/12/1994" compares equal either way.
    static std::string picked() {
        auto d = builtins::toDate(PickedDate);
        return d ? builtins::dateText(*d) : "(no date)";
    }
    // The one boxed cell; -1 when none is, -2 when several are.
    static int boxed(frmDate& f) {
        // With cells 2 and 5 boxed, found goes from -1 to 2 and then to -2; a third box keeps it
        // at -2, because only -1 lets an index in.
        int found = -1;
        // 37 cells are enough for any month: up to 6 blanks before the 1st plus 31 days, so the
        // last index is 36.
        for (int k = 0; k <= 36; ++k)
            if (f.lblDay(k).borderStyle() != forms::BorderStyle::None)
                found = found == -1 ? k : -2;
        return found;
    }
    // As the window system delivers one: press, release, double click, release.
    static void doubleClick(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::mouseDClick(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
    }
    // Sent to Command1 because it has the focus once the picker is open; the form has to act on
    // navigation keys although a button receives them.
    static void key(frmDate& f, Qt::Key k) { QTest::keyClick(widgetOf(f.Command1), k); }
    // Press and release fall on the same point, so only the x position decides which button of the
    // strip is meant; the height of 8 is the same for each call.
    static void stripRelease(frmDate& f, int column, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* strip = widgetOf(f.Image1);
        QTest::mousePress(strip, button, {}, QPoint(column, 8));
        QTest::mouseRelease(strip, button, {}, QPoint(column, 8));
    }
};

} // namespace

// An unassigned value counts as serial 0, which is 30 December 1899. That month began on a Friday,
// cell 5 when Sunday is cell 0, so the 30th is in cell 5 + 29 = 34 and the 31st in 35.
TEST_F(PickerTest, TheUnassignedDateShowsDayZeroOfTheDateScale) {
    frmDate& f = open(Value());
    EXPECT_EQ(f.caption(), "December, 1899");
    EXPECT_EQ(f.lblDay(5).caption(), "1");
    EXPECT_EQ(f.lblDay(4).caption(), "");
    EXPECT_EQ(f.lblDay(35).caption(), "31");
    EXPECT_EQ(boxed(f), 34);
    EXPECT_EQ(f.lblDay(34).caption(), "30");
    EXPECT_TRUE(PickedDate.isDate()); // a draw leaves a date
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(f.Command1));
}

// 1 January 1994 was a Saturday, so the 1st is in cell 6 and the 31st in 6 + 30 = 36, the far end
// of the grid.
TEST_F(PickerTest, ALongMonthStartingOnSaturdayUsesTheLastCell) {
    frmDate& f = open(Value("1/31/1994"));
    EXPECT_EQ(f.caption(), "January, 1994");
    EXPECT_EQ(f.lblDay(6).caption(), "1");
    EXPECT_EQ(f.lblDay(36).caption(), "31");
    // Cells before the 1st must be blank rather than show days of the month before.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(f.lblDay(k).caption(), "") << k;
    EXPECT_EQ(boxed(f), 36);
}

// One key press from a given start. An empty cell doesn't skip the check: the box is then compared
// with where it was before the key. An empty title does change the path, since the window is
// expected to be gone.
struct KeyCase {
    const char* start;
    Qt::Key key;
    const char* date;
    std::optional<int> cell;          // the boxed cell afterwards; empty: the one boxed before
    std::optional<std::string> title; // the caption afterwards; empty: the picker closed
};

TEST_F(PickerTest, KeysMoveThePickedDate) {
    // Cells follow from the weekday of the 1st. February 1994 began on a Tuesday, cell 2, so its
    // 28th is in 2 + 27 = 29. Up goes back seven days: 3 March becomes 24 February, in cell 2 + 23
    // = 25.
    const KeyCase cases[] = {
        {"1/31/1994", Qt::Key_PageDown, "2/28/1994", 29, "February, 1994"},
        {"3/31/1994", Qt::Key_PageUp, "2/28/1994", 29, "February, 1994"},
        {"3/17/1994", Qt::Key_Home, "3/1/1994", 2, "March, 1994"},
        {"3/17/1994", Qt::Key_End, "3/31/1994", 32, "March, 1994"},
        {"1/31/1994", Qt::Key_Right, "2/1/1994", 2, "February, 1994"},
        {"3/3/1994", Qt::Key_Up, "2/24/1994", 25, "February, 1994"},
        {"3/17/1994", Qt::Key_Left, "3/16/1994", 17, "March, 1994"},
        {"3/17/1994", Qt::Key_Down, "3/24/1994", 25, "March, 1994"},
        {"1/31/1994", Qt::Key_Enter, "1/31/1994", {}, {}}, // closes, as OK does
        // Gregorian month lengths: 1900 has no 29 February.
        {"2/15/1900", Qt::Key_End, "2/28/1900", 31, "February, 1900"},
        {"1/31/2000", Qt::Key_PageDown, "2/29/2000", 30, "February, 2000"},
        // Steps out of the date range go nowhere.
        {"12/31/9999", Qt::Key_Right, "12/31/9999", {}, "December, 9999"},
        {"1/1/100", Qt::Key_Left, "1/1/100", {}, "January, 100"},
        {"12/1/9999", Qt::Key_PageDown, "12/1/9999", {}, "December, 9999"},
        // A key outside the table does nothing.
        {"3/17/1994", Qt::Key_A, "3/17/1994", 18, "March, 1994"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " key " + std::to_string(c.key));
        frmDate& f = open(Value(c.start));
        // Read before the key is sent, because a refused step at either end of the date range must
        // leave the box exactly here.
        int before = boxed(f);
        key(f, c.key);
        settle();
        EXPECT_EQ(picked(), c.date);
        // The form has been destroyed by now in this case, so this branch looks only at the
        // globals and at isLoaded, and leaves f alone.
        if (!c.title) {
            EXPECT_FALSE(isLoaded<frmDate>());
            EXPECT_TRUE(PickedOKIsTrue());
            continue;
        }
        // Stops the test if the picker closed unexpectedly, as the lines below use f.
        ASSERT_TRUE(isLoaded<frmDate>());
        EXPECT_EQ(boxed(f), c.cell.value_or(before));
        EXPECT_EQ(f.caption(), *c.title);
        // Each row needs a newly loaded picker. Without the unload, the next open() would get this
        // instance again, with its grid already drawn.
        unload<frmDate>();
        settle();
    }
}

// The day is shortened to fit and the original isn't remembered: 31 March goes back to 28
// February, and forward again to 28 March, not to the 31st.
TEST_F(PickerTest, AMonthStepFromADayTheTargetLacksLandsOnItsLastDay) {
    frmDate& f = open(Value("3/31/1994"));
    key(f, Qt::Key_PageUp);
    EXPECT_EQ(picked(), "2/28/1994");
    key(f, Qt::Key_PageDown); // from the 28th: the 28th
    EXPECT_EQ(picked(), "3/28/1994");
}

// Both keys stay inside the shown month, so only the box may move: to cell 2 for 1 March and to
// cell 32 for the 31st. The last check confirms that the day captions are still where they were.
TEST_F(PickerTest, HomeAndEndKeepTheGridAndTheTitle) {
    frmDate& f = open(Value("3/17/1994"));
    key(f, Qt::Key_Home);
    EXPECT_EQ(f.ShownMonth, 3);
    EXPECT_EQ(f.ShownYear, 1994);
    EXPECT_EQ(boxed(f), 2);
    key(f, Qt::Key_End);
    EXPECT_EQ(boxed(f), 32);
    EXPECT_EQ(f.caption(), "March, 1994");
    EXPECT_EQ(f.lblDay(2).caption(), "1");
}

// A click at one pixel column of the strip, with the date it must leave when starting from 17
// March 1994.
struct StripCase {
    int column;
    Qt::MouseButton button;
    const char* date;
};

TEST_F(PickerTest, TheStripsButtonsByPixelColumn) {
    // The rows sit on both sides of each border, so a range that is off by one pixel fails: 20 and
    // 21, 42 and 43, 84 and 85, 130 and 131, 172 and 173, 194 and 195. Where nothing should
    // happen, the start date is expected back.
    const StripCase cases[] = {
        {10, Qt::LeftButton, "3/17/1993"}, // year back
        {20, Qt::LeftButton, "3/17/1993"}, // its last column
        {21, Qt::LeftButton, "2/17/1994"}, // month back from its first column
        {42, Qt::LeftButton, "2/17/1994"}, // to its last
        {43, Qt::LeftButton, "3/17/1994"}, // plain strip
        {60, Qt::LeftButton, "3/17/1994"},
        {84, Qt::LeftButton, "3/17/1994"},
        {85, Qt::LeftButton, "6/5/2001"}, // today, without its time
        {130, Qt::LeftButton, "6/5/2001"},
        {131, Qt::LeftButton, "3/17/1994"}, // plain strip
        {172, Qt::LeftButton, "3/17/1994"},
        {173, Qt::LeftButton, "4/17/1994"}, // month on
        {194, Qt::LeftButton, "4/17/1994"},
        {195, Qt::LeftButton, "3/17/1995"}, // year on
        {214, Qt::LeftButton, "3/17/1995"},
        {100, Qt::RightButton, "3/17/1994"}, // only the left button counts
        {200, Qt::RightButton, "3/17/1994"},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.column));
        frmDate& f = open(Value("3/17/1994"));
        stripRelease(f, c.column, c.button);
        settle();
        EXPECT_EQ(picked(), c.date);
        // Works out the expected cell from the date. March 1993 began on a Monday, for which
        // dayOfWeek gives 2, so the 17th is in cell 2 - 1 + 17 - 1 = 17.
        EXPECT_EQ(boxed(f), [&] {
            auto d = *builtins::parseDate(c.date);
            int first = builtins::dayOfWeek(serialOf(builtins::year(d), builtins::month(d), 1));
            return first - 1 + builtins::day(d) - 1;
        }());
        unload<frmDate>();
        settle();
    }
}

// Compares pictures of the window before and after, so a button left drawn as pressed shows up as
// a difference. Column 30 is month back and 180 is month on; the 17th exists in both months, so
// the pair returns to the start.
TEST_F(PickerTest, TheStripsFlashIsGoneOnceTheButtonIsReleased) {
    frmDate& f = open(Value("3/17/1994"));
    QImage before = windowOf(f)->grab().toImage();
    stripRelease(f, 30);
    stripRelease(f, 180); // back to March
    settle();
    // The pictures are comparable only if the picker is back on the same date, so the test ends
    // here otherwise.
    ASSERT_EQ(picked(), "3/17/1994");
    QImage after = windowOf(f)->grab().toImage();
    QRect button(0, 0, before.width(), 30); // the strip and its surroundings
    EXPECT_EQ(before.copy(button), after.copy(button));
}

// A day click moves the box directly and leaves text in PickedDate, whereas navigation redraws and
// leaves a date. The next key must be able to start from that text.
TEST_F(PickerTest, DayClicksMoveTheBoxAndThePickedDateWithoutARedraw) {
    frmDate& f = open(Value("1/31/1994"));
    QTest::mouseClick(widgetOf(f.lblDay(0)), Qt::LeftButton); // empty cell
    EXPECT_EQ(picked(), "1/31/1994");
    EXPECT_EQ(boxed(f), 36);

    // January 1994 starts in cell 6, so cell 17 is day 17 - 6 + 1 = 12.
    QTest::mouseClick(widgetOf(f.lblDay(17)), Qt::LeftButton);
    EXPECT_EQ(picked(), "1/12/1994");
    EXPECT_TRUE(PickedDate.isText()); // month/day/year text until the next draw
    EXPECT_EQ(boxed(f), 17);
    EXPECT_EQ(f.caption(), "January, 1994");
    EXPECT_TRUE(isLoaded<frmDate>());

    key(f, Qt::Key_Right); // navigation goes on from the clicked day
    EXPECT_EQ(picked(), "1/13/1994");
    EXPECT_EQ(boxed(f), 18);
}

// The first click of the pair picks the 12th and the second accepts it, so both the date and the
// flag must be set by the time the form is gone.
TEST_F(PickerTest, ADoubleClickOnADayAccepts) {
    frmDate& f = open(Value("1/31/1994"));
    doubleClick(widgetOf(f.lblDay(17)));
    settle();
    EXPECT_EQ(picked(), "1/12/1994");
    EXPECT_TRUE(PickedOKIsTrue());
    EXPECT_FALSE(isLoaded<frmDate>());
}

// Accepting and cancelling differ in the flag alone. PickedDate is not rolled back on a cancel, so
// a caller has to look at the flag before using the date.
TEST_F(PickerTest, EveryWayOfClosingUnloadsAndSetsTheFlag) {
    struct Case {
        const char* how;
        std::function<void(frmDate&)> close;
        bool accepted;
    };
    const Case cases[] = {
        {"Enter", [](frmDate& f) { key(f, Qt::Key_Return); }, true},
        {"keypad Enter", [](frmDate& f) { key(f, Qt::Key_Enter); }, true},
        {"ok", [](frmDate& f) { QTest::mouseClick(widgetOf(f.Command1), Qt::LeftButton); }, true},
        {"space on ok", [](frmDate& f) { key(f, Qt::Key_Space); }, true},
        {"Escape", [](frmDate& f) { key(f, Qt::Key_Escape); }, false},
        {"title bar", [](frmDate& f) { windowOf(f)->close(); }, false},
    };
    // Each way of closing is tried with the flag unassigned, true and false beforehand. A close
    // that left the flag untouched would pass for one starting value but fail for another.
    for (const Value& before : {Value(), Value(FlagTrue), Value(FlagFalse)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.how) + " after " + before.toText());
            frmDate& f = open(Value("1/31/1994"));
            key(f, Qt::Key_PageDown);
            // Set after the picker is open and has handled a key, so that closing is the only
            // thing left that can change it.
            PickedOK = before;
            c.close(f);
            settle();
            EXPECT_FALSE(isLoaded<frmDate>());
            EXPECT_EQ(PickedOKIsTrue(), c.accepted);
            EXPECT_EQ(picked(), "2/28/1994"); // the last navigated date stays
        }
    }
}

// Once settle() has run after Escape, f must not be used; the second open() gives a newly loaded
// form, drawn again from PickedDate.
TEST_F(PickerTest, AReloadedPickerStartsAfresh) {
    frmDate& f = open(Value("1/31/1994"));
    key(f, Qt::Key_Escape);
    settle();
    frmDate& g = open(Value("1/31/1994"));
    EXPECT_EQ(g.caption(), "January, 1994");
    EXPECT_EQ(boxed(g), 36);
    EXPECT_EQ(g.lblDay(6).caption(), "1");
}

// The press returns while the picker is still open, which is what lets the test go on to inspect
// it. PickedDate is unassigned after SetUp, hence December 1899.
TEST_F(PickerTest, TheStartWindowsCalendar2OpensThePickerModelessly) {
    marne1& m = form<marne1>();
    m.show();
    settle();
    m.Command6.press();
    settle();
    ASSERT_TRUE(isLoaded<frmDate>());
    frmDate& f = form<frmDate>();
    EXPECT_TRUE(f.visible());
    EXPECT_EQ(f.caption(), "December, 1899");
    EXPECT_FALSE(windowOf(f)->isModal());
    m.Command6.press(); // the same window again
    EXPECT_EQ(&form<frmDate>(), &f);
}

// ---- RequestDate ------------------------------------------------------------

namespace {

// RequestDate blocks until the picker closes, so the user's part has to be queued beforehand and
// run from inside its event loop.
class RequestTest : public PickerTest {
  protected:
    // Runs the user's actions once the modal picker is up, then the request.
    Value request(const Value& date, std::function<void(frmDate&)> user) {
        bool ran = false;
        // Queued before the call to RequestDate, as nothing after that call runs until the picker
        // is closed. Capturing by reference works because this function is still waiting when the
        // timer fires.
        QTimer::singleShot(0, [&] {
            ran = true;
            ASSERT_TRUE(isLoaded<frmDate>());
            frmDate& f = form<frmDate>();
            EXPECT_TRUE(windowOf(f)->isModal());
            user(f);
            if (isLoaded<frmDate>()) { // keep a failing test from hanging
                ADD_FAILURE() << "picker still open";
                f.unload();
            }
        });
        Value r = RequestDate(date);
        // Without this, a request that returned before the timer fired could give the expected
        // answer with none of the user's actions done.
        EXPECT_TRUE(ran);
        settle();
        return r;
    }
    // Makes dates and refusals comparable as one string. A cancel answers with a value that is no
    // date and whose text is 0, giving "False:0".
    static std::string text(const Value& v) {
        return v.isDate() ? builtins::dateText(v.asNumber()) : "False:" + v.toText();
    }
};

} // namespace

TEST_F(RequestTest, TheAnswerForEachWayOfClosing) {
    struct Case {
        const char* how;
        Value start;
        std::function<void(frmDate&)> user;
        const char* result;
    };
    // The date value carries 0.75 of a day, 18:00, and is still expected as the plain date. The
    // two navigation rows show that the same PageDown counts when accepted and is dropped when
    // cancelled.
    const Case cases[] = {
        {"accept", Value("1/31/1994"), [](frmDate& f) { key(f, Qt::Key_Return); }, "1/31/1994"},
        {"a date value", Value::date(serialOf(1994, 1, 31) + 0.75),
         [](frmDate& f) { key(f, Qt::Key_Return); }, "1/31/1994"},
        {"cancel", Value("1/31/1994"), [](frmDate& f) { key(f, Qt::Key_Escape); }, "False:0"},
        {"navigate, accept", Value("1/31/1994"),
         [](frmDate& f) {
             key(f, Qt::Key_PageDown);
             key(f, Qt::Key_Return);
         },
         "2/28/1994"},
        {"click a day, ok", Value("1/31/1994"),
         [](frmDate& f) {
             QTest::mouseClick(widgetOf(f.lblDay(17)), Qt::LeftButton);
             QTest::mouseClick(widgetOf(f.Command1), Qt::LeftButton);
         },
         "1/12/1994"},
        {"navigate, cancel", Value("1/31/1994"),
         [](frmDate& f) {
             key(f, Qt::Key_PageDown);
             key(f, Qt::Key_Escape);
         },
         "False:0"},
        {"title bar", Value("1/31/1994"), [](frmDate& f) { windowOf(f)->close(); }, "False:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(text(request(c.start, c.user)), c.result);
        EXPECT_FALSE(isLoaded<frmDate>());
    }
}

// The flag is global and still true from the first request. RequestDate has to clear it before
// showing the picker, or closing by the title bar could be taken for an acceptance.
TEST_F(RequestTest, AnEarlierAcceptanceDoesNotTurnALaterCancelIntoADate) {
    ASSERT_EQ(text(request(Value("1/31/1994"), [](frmDate& f) { key(f, Qt::Key_Return); })),
              "1/31/1994");
    // The rest proves something only if the flag really is true at this point.
    ASSERT_TRUE(PickedOKIsTrue());
    bool resetBeforeShowing = false;
    EXPECT_EQ(text(request(Value("3/17/1994"),
                           [&](frmDate& f) {
                               // Read while the picker is up and before it is closed, which
                               // separates a reset made by RequestDate from one made by the
                               // closing.
                               resetBeforeShowing = !PickedOKIsTrue();
                               windowOf(f)->close();
                           })),
              "False:0");
    EXPECT_TRUE(resetBeforeShowing);
    EXPECT_FALSE(PickedOKIsTrue());
}

TEST_F(RequestTest, ATextThatIsNoDateIsRefusedBeforeThePickerOpens) {
    // Covers a day February lacks, an empty text, a word, year-first order, and a month 13 that
    // must not be reread as day/month.
    for (const char* bad : {"2/30/1994", "", "tomorrow", "1994-01-31", "13/1/1994"}) {
        SCOPED_TRACE(bad);
        // No timer is queued here to close a picker, so the refusal has to come before the modal
        // loop starts.
        EXPECT_THROW(RequestDate(Value(bad)), std::invalid_argument);
        EXPECT_FALSE(isLoaded<frmDate>());
    }
}

TEST(StrftimeDate, FormatsTheDatePart) {
    struct Case {
        int y, m, d;
        const char* format;
        const char* text;
    };
    // 28 February is day 31 + 28 = 59, padded to 059. 31 December 2000 is day 366 of a leap year,
    // and a Sunday that starts week 53 when weeks are counted from the first Sunday.
    const Case cases[] = {
        {1994, 2, 28, "%-m/%-d/%Y", "2/28/1994"},
        {1994, 2, 28, "%Y-%m-%d", "1994-02-28"},
        {1994, 2, 28, "%A %j", "Monday 059"},
        {2000, 12, 31, "%a %j %U", "Sun 366 53"},
        {1994, 2, 28, "", ""},
        {1994, 2, 28, "%%", "%"},
        {100, 1, 1, "%-m/%-d/%Y", "1/1/100"},
        {9999, 12, 31, "%d.%m.%Y", "31.12.9999"},
        {1994, 2, 28, "%H:%M", "00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Noon goes in, yet the %H:%M row expects 00:00: the time of day in the argument is
        // dropped before formatting.
        EXPECT_EQ(strftimeDate(*builtins::makeDateTime(c.y, c.m, c.d, 12, 0, 0), c.format), c.text);
    }
}

// 43691 names of six letters make 262146 characters, so a result cut off at some buffer size would
// show in the length.
TEST(StrftimeDate, ALongResultIsWhole) {
    std::string format, text;
    for (int i = 0; i < 43691; ++i) {
        format += "%A";
        text += "Monday";
    }
    const std::string result = strftimeDate(serialOf(1994, 1, 31), format);
    EXPECT_EQ(result.size(), text.size());
    // Compared inside EXPECT_TRUE so that a failure doesn't print both huge strings; the size
    // check above gives the useful number.
    EXPECT_TRUE(result == text);
    // The number in the format is a field width: "Monday" is padded to a million characters, a
    // long result from a very short format.
    EXPECT_EQ(strftimeDate(serialOf(1994, 1, 31), "%1000000A").size(), 1000000u);
}

// The time fields are those of the day's first moment in the local zone, as
// `date -d YYYY-MM-DD` gives them.
TEST(StrftimeDate, TimeFieldsAreTheLocalStartOfTheDay) {
    struct Case {
        const char* zone;
        int y, m, d;
        const char* text;
    };
    // The seconds show the offset at work: New York in July is four hours behind UTC, so
    // 1593820800 + 14400 = 1593835200. Berlin in 1600 has local mean time, 53 minutes 28 seconds
    // ahead; %z shows only +0053, but the seconds value includes the 28.
    const Case cases[] = {
        {"UTC", 2020, 7, 4, "2020-07-04 00:00:00 UTC +0000 1593820800 Sat 186"},
        {"America/New_York", 2020, 7, 4, "2020-07-04 00:00:00 EDT -0400 1593835200 Sat 186"},
        {"America/New_York", 2020, 1, 15, "2020-01-15 00:00:00 EST -0500 1579064400 Wed 015"},
        {"America/St_Johns", 2020, 7, 4, "2020-07-04 00:00:00 NDT -0230 1593829800 Sat 186"},
        {"Australia/Lord_Howe", 2020, 7, 4, "2020-07-04 00:00:00 +1030 +1030 1593783000 Sat 186"},
        {"Asia/Beirut", 2018, 11, 4, "2018-11-04 00:00:00 EET +0200 1541282400 Sun 308"},
        {"Europe/Berlin", 1600, 2, 29, "1600-02-29 00:00:00 LMT +0053 -11671001608 Tue 060"},
        {"America/New_York", 9999, 12, 31, "9999-12-31 00:00:00 EST -0500 253402232400 Fri 365"},
        // Midnight skipped by a change to summer time: the day starts at 01:00.
        {"America/Sao_Paulo", 2018, 11, 4, "2018-11-04 01:00:00 -02 -0200 1541300400 Sun 308"},
        {"Asia/Beirut", 2020, 3, 29, "2020-03-29 01:00:00 EEST +0300 1585432800 Sun 089"},
        // A day the zone skipped altogether keeps its date, at midnight of the
        // offset it would have had.
        {"Pacific/Apia", 2011, 12, 30, "2011-12-30 00:00:00 -10 -1000 1325239200 Fri 364"},
    };
    const char* saved = std::getenv("TZ");
    // Copied at once, because the setenv calls below may invalidate the pointer. After that, saved
    // serves only to tell whether TZ was set.
    const std::string before = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(strftimeDate(serialOf(c.y, c.m, c.d), "%F %T %Z %z %s %a %j"), c.text);
    }
    // An unset TZ and an empty one mean different things to the C library, so a variable that
    // wasn't there is removed again rather than set to an empty text.
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
