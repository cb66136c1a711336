// SPDX-License-Identifier: GPL-3.0-or-later
// The clock strip and its setup window, driven through the engine with a
// fixed time, a fixed free-resources percentage and a fresh settings folder
// per test: the line, sizing, the alarm, dragging, saving, closing, and what
// the setup window preselects and applies.
#include "files.h"
#include "fixtures.h"

#include "app/marne1.h"
#include "clock/core/clock_line.h"
#include "clock/core/clock_settings.h"
#include "clock/frm_clock.h"
#include "clock/frm_opts.h"
#include "platform/forms/system.h"
#include "platform/forms/testing.h"
#include "runtime/builtins.h"
#include "runtime/end_signals.h"
#include "runtime/folder_lock.h"

#include <QBackingStore>
#include <QCursor>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace forms;
using deskclock::ClockSettings;
using namespace std::chrono_literals;

namespace {

// Tuesday 5 June 2001, 9:05:00 PM.
double eveningOf5June() {
    return *builtins::makeDateTime(2001, 6, 5, 21, 5, 0);
}

// A message box that lets the clock tick while it is open, as a real one does.
class TickingDialogs final : public Dialogs {
  public:
    std::vector<ScriptedDialogs::Shown>* shown;
    std::function<void()> whileOpen;
    explicit TickingDialogs(std::vector<ScriptedDialogs::Shown>& s) : shown(&s) {}
    int messageBox(const std::string& text, int type, const std::string& title) override {
        shown->push_back({text, type, title});
        // Only while the first box is open, so a clock that rings again fails
        // the test instead of recursing.
        if (auto ticks = std::exchange(whileOpen, nullptr))
            ticks();
        return 1;
    }
    std::string askText(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
};

class ClockTest : public SettingsTest {
  protected:
    ClockTest() { time = eveningOf5June(); }
    void putIni(const std::string& text) const { testsupport::writeFile(iniPath(), text); }
    std::optional<std::string> ini() const {
        if (!std::filesystem::exists(iniPath()))
            return std::nullopt;
        return testsupport::readFile(iniPath());
    }

    marne1& startWindow() {
        marne1& m = form<marne1>();
        m.show();
        return m;
    }
    // The start window once its Clock button has opened the clock and the
    // setup window's Quit has closed it again.
    marne1& startWindowAfterTheClockClosed() {
        marne1& m = startWindow();
        m.Command2.press();
        form<FRM_Opts>().Command4.press();
        settle();
        return m;
    }
    FRM_Clock& clock() {
        FRM_Clock& c = form<FRM_Clock>();
        settle();
        return c;
    }
    // Opens the setup window as a click on the strip does.
    FRM_Opts& setup(FRM_Clock& c) {
        c.raiseClick();
        settle();
        return form<FRM_Opts>();
    }
    static std::string printedLine(FRM_Clock& c) {
        std::string line;
        for (const auto& p : c.printed())
            line += p.text;
        return line;
    }
    // A pointer event at a screen pixel, as the engine delivers it.
    static void pointer(FRM_Clock& c, QPoint at, void (Form::*raise)(int, int, float, float),
                        int button, int shift = 0) {
        QCursor::setPos(at);
        (c.*raise)(button, shift, 0, 0);
    }
    // The left button on the strip as the window system delivers it, in
    // screen pixels: a press at the first point, the pointer through the
    // others, the release at the last; `gap` milliseconds after the previous
    // gesture, so that a short gap makes a double click of two.
    static void leftGesture(FRM_Clock& c, const std::vector<QPoint>& points, int gap = 1000) {
        QWindow* w = windowOf(c)->windowHandle();
        QTest::lastMouseTimestamp += gap;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const bool first = i == 0;
            const QPointF global = points[i];
            qt_handleMouseEvent(w, w->mapFromGlobal(global), global, Qt::LeftButton,
                                first ? Qt::LeftButton : Qt::NoButton,
                                first ? QEvent::MouseButtonPress : QEvent::MouseMove, {},
                                ++QTest::lastMouseTimestamp);
            QApplication::processEvents();
        }
        const QPointF global = points.back();
        qt_handleMouseEvent(w, w->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, {}, ++QTest::lastMouseTimestamp);
        QApplication::processEvents();
    }
    // The nine keys in their fixed order; `on` is how the shown items read:
    // -1 from the defaults, 1 once the setup window's boxes have stored them.
    static std::string expectedFile(int top, int left, const std::string& on = "-1") {
        return "[Position]\nTop=" + std::to_string(top) + "\nLeft=" + std::to_string(left) +
               "\n[Colour]\nBackground=12632256\nForeground=0\n[Options]\nDate=0\nTime=" + on +
               "\nFree=" + on + "\n[Typeface]\nFont=MS Sans Serif\nFontsize=8.25\n";
    }
};

} // namespace

TEST_F(ClockTest, WithoutAFileTheClockOpensAtTheDefaultPlaceShowingTimeAndFree) {
    FRM_Clock& c = clock();
    const auto home =
        deskclock::DefaultPosition(std::int32_t(screen().width()), std::int32_t(screen().height()));
    EXPECT_NEAR(c.left(), home.Left, 15);
    EXPECT_NEAR(c.top(), home.Top, 15);
    EXPECT_TRUE(c.visible());
    EXPECT_EQ(c.fontName(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(c.fontSize(), 8.25);
    EXPECT_EQ(c.display(), "9:05 PM - 88%");
    EXPECT_EQ(printedLine(c), c.display());
    EXPECT_FALSE(ini()) << "loading wrote the file";
}

TEST_F(ClockTest, TheLineAndTheStripSizeFollowTheShownItems) {
    struct Case {
        int date, time, free;
        std::string line;
    } cases[] = {
        {0, 0, 0, ""},
        {0, -1, 0, "9:05 PM"},
        {-1, 0, -1, "Jun 5 - 88%"},
        {-1, -1, -1, "Jun 5  9:05 PM - 88%"},
        {1, 0, 0, "Jun 5"},
        {0, 0, 1, "88%"},
    };
    for (const Case& k : cases) {
        putIni("[Options]\nDate=" + std::to_string(k.date) + "\nTime=" + std::to_string(k.time) +
               "\nFree=" + std::to_string(k.free) + "\n");
        FRM_Clock& c = clock();
        c.Timer1.elapse();
        EXPECT_EQ(c.display(), k.line) << k.date << k.time << k.free;
        EXPECT_EQ(printedLine(c), k.line);
        const std::string sample = deskclock::SampleText(ClockSettings);
        // Sized by the sample, never below a strip that can still be clicked.
        EXPECT_NEAR(c.width(), std::max(c.textWidth(sample) * 1.05, 16.0 * 15), 15) << sample;
        EXPECT_NEAR(c.height(), std::max(c.textHeight(sample) * 1.15, 8.0 * 15), 15) << sample;
        if (!k.line.empty()) {
            ASSERT_EQ(c.printed().size(), 1U);
            EXPECT_NEAR(c.printed()[0].x, (c.width() - c.textWidth(k.line)) / 2, 1);
        }
        shutdown();
    }
}

namespace {

// The regions a widget is asked to paint.
class PaintRecorder final : public QObject {
  public:
    QRegion painted;
    explicit PaintRecorder(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// What the window system was last handed: the window's backing store.
QImage shownOn(QWidget* surface) {
    QBackingStore* store = surface->window()->backingStore();
    const auto* image = dynamic_cast<QImage*>(store ? store->paintDevice() : nullptr);
    if (!image)
        return {};
    return image->copy(QRect(surface->mapTo(surface->window(), QPoint(0, 0)), surface->size()))
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(ClockTest, ATickThatChangesTheFreeFigureRepaintsItsDigitsAlone) {
    FRM_Clock& c = clock();
    QWidget* surface = qt::surfaceOf(c);
    c.Timer1.elapse();
    settle();
    PaintRecorder recorder(surface);
    freePercent = 87;
    c.Timer1.elapse();
    settle();
    ASSERT_EQ(c.display(), "9:05 PM - 87%");
    ASSERT_FALSE(recorder.painted.isEmpty());
    // "9:05 PM - " keeps its pixels: the repaint starts past its middle.
    EXPECT_GT(recorder.painted.boundingRect().left(),
              surface->width() / 2 - int(c.textWidth("9:05 PM - 87%") / 15 / 2) +
                  int(c.textWidth("9:05 PM - ") / 15 / 2));
    const QImage shown = shownOn(surface);
    ASSERT_FALSE(shown.isNull()) << "no image behind the window";
    EXPECT_EQ(shown, surface->grab().toImage().convertToFormat(QImage::Format_RGB32))
        << "the strip differs from the line painted afresh";
}

TEST_F(ClockTest, FreeResourcesShowWithAtLeastTwoDigits) {
    struct Case {
        int percent;
        std::string line;
    } cases[] = {{5, "05%"}, {0, "00%"}, {100, "100%"}, {42, "42%"}};
    putIni("[Options]\nTime=0\n");
    FRM_Clock& c = clock();
    for (const Case& k : cases) {
        freePercent = k.percent;
        c.Timer1.elapse();
        EXPECT_EQ(c.display(), k.line);
    }
}

// Reading the free memory is a quarter of an idle tick (the kernel writes all
// of /proc/meminfo each time): a line without the figure does without it,
// and picks it up at the tick after the setup window turns it on.
TEST_F(ClockTest, OnlyALineShowingTheFreeFigureReadsTheFreeMemory) {
    int readings = 0;
    sys::setFreeResourcesSource([&] {
        ++readings;
        return freePercent;
    });
    putIni("[Options]\nDate=-1\nFree=0\n");
    FRM_Clock& c = clock();
    c.Timer1.elapse();
    c.Timer1.elapse();
    EXPECT_EQ(c.display(), "Jun 5  9:05 PM");
    EXPECT_EQ(readings, 0);
    ClockSettings.ShowFree = 1;
    c.Timer1.elapse();
    EXPECT_EQ(c.display(), "Jun 5  9:05 PM - 88%");
    EXPECT_EQ(readings, 1);
}

TEST_F(ClockTest, TheTickRedrawsWithTheNewTime) {
    FRM_Clock& c = clock();
    time = *builtins::makeDateTime(2001, 6, 5, 0, 7, 59);
    c.Timer1.elapse();
    EXPECT_EQ(c.display(), "12:07 AM - 88%");
    EXPECT_EQ(c.Timer1.interval(), 2000);
    EXPECT_TRUE(c.Timer1.enabled());
}

TEST_F(ClockTest, AnAlarmEarlierThanNowRingsOnceWithTheDefaultMessage) {
    FRM_Clock& c = clock();
    ClockSettings.AlarmOn = deskclock::FlagOn;
    ClockSettings.AlarmTime = *builtins::makeTime(21, 4, 0); // a minute ago
    ClockSettings.AlarmMsg = "";
    c.Timer1.elapse();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].text, "It's that time!");
    EXPECT_EQ(shown[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(shown[0].title, "Alarm");
    EXPECT_EQ(ClockSettings.AlarmMsg, "It's that time!");
    EXPECT_EQ(ClockSettings.AlarmOn, 0);
    // Clearing the box loaded the setup window without showing it.
    ASSERT_TRUE(isLoaded<FRM_Opts>());
    EXPECT_FALSE(form<FRM_Opts>().visible());
    EXPECT_EQ(form<FRM_Opts>().CHK_Alarm.value(), 0);
    c.Timer1.elapse();
    EXPECT_EQ(shown.size(), 1U) << "rang twice";
}

TEST_F(ClockTest, AnAlarmNotYetDueStaysArmed) {
    FRM_Clock& c = clock();
    ClockSettings.AlarmOn = deskclock::FlagOn;
    ClockSettings.AlarmMsg = "Tea";
    for (double alarm : {*builtins::makeTime(21, 5, 0), *builtins::makeTime(22, 0, 0)}) {
        ClockSettings.AlarmTime = alarm;
        c.Timer1.elapse();
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(deskclock::isOn(ClockSettings.AlarmOn));
    }
    time += 1.0 / 24; // 10:05 PM: past both
    c.Timer1.elapse();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].text, "Tea");
}

TEST_F(ClockTest, TicksWhileTheAlarmBoxIsOpenDoNotRingAgain) {
    auto dialogs = std::make_unique<TickingDialogs>(shown);
    TickingDialogs* ticking = dialogs.get();
    setDialogs(std::move(dialogs));
    FRM_Clock& c = clock();
    ticking->whileOpen = [&] {
        c.Timer1.elapse();
        c.Timer1.elapse();
    };
    ClockSettings.AlarmOn = deskclock::FlagOn;
    ClockSettings.AlarmTime = *builtins::makeTime(6, 30, 0);
    c.Timer1.elapse();
    EXPECT_EQ(shown.size(), 1U);
    EXPECT_EQ(ClockSettings.AlarmOn, 0);
}

TEST_F(ClockTest, DraggingKeepsTheGrabPointAndTheDropIsSaved) {
    FRM_Clock& c = clock();
    c.move(3000, 1500); // 200, 100 pixels
    const QPoint grab(230, 105);
    pointer(c, grab, &Form::raiseMouseDown, LeftButton);
    EXPECT_EQ(c.mousePointer(), PointerSizeAll);
    const QPoint steps[] = {{240, 140}, {100, 300}, {5, 400}};
    for (QPoint at : steps) {
        pointer(c, at, &Form::raiseMouseMove, LeftButton);
        EXPECT_NEAR(c.left(), (at.x() - 30) * 15, 1) << at.x();
        EXPECT_NEAR(c.top(), (at.y() - 5) * 15, 1) << at.y();
    }
    // Partly off the screen is allowed.
    pointer(c, {10, 450}, &Form::raiseMouseUp, LeftButton);
    EXPECT_NEAR(c.left(), -20 * 15, 1);
    EXPECT_NEAR(c.top(), 445 * 15, 1);
    EXPECT_EQ(c.mousePointer(), PointerDefault);
    EXPECT_FALSE(isLoaded<FRM_Opts>()) << "a drag opened the setup window";
    // A move without the left button down does not drag.
    pointer(c, {300, 300}, &Form::raiseMouseMove, 0);
    EXPECT_NEAR(c.left(), -20 * 15, 1);

    pointer(c, {300, 300}, &Form::raiseMouseUp, RightButton, CtrlMask);
    EXPECT_EQ(ini(), expectedFile(445 * 15, -20 * 15));
}

// SIGTERM to a program whose user-interface thread never takes the request:
// the signal thread's last words end it.
[[noreturn]] static void endBySignalWhileBusy() {
    sys::blockEndSignals();
    sys::EndSignals ending({.askToEnd = [] {}, .exitStatus = 0, .grace = 20ms});
    ::kill(::getpid(), SIGTERM);
    for (;;)
        ::pause();
}

// A signal that finds the user-interface thread busy (it never takes the
// request) still saves what the clock shows: its place after a drag and what
// the setup window changed since the last save.
TEST_F(ClockTest, AnEndingSignalThatFindsTheProgramBusySavesWhatTheClockLastShowed) {
    FRM_Clock& c = clock();
    c.move(3000, 1500);
    FRM_Opts& o = setup(c); // saves
    pointer(c, {230, 105}, &Form::raiseMouseDown, LeftButton);
    pointer(c, {100, 300}, &Form::raiseMouseMove, LeftButton);
    o.CHK_Date.setValue(1); // the last event: one of the setup window's
    std::filesystem::remove(iniPath());
    EXPECT_EXIT(endBySignalWhileBusy(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ini(), "[Position]\nTop=" + std::to_string(295 * 15) +
                         "\nLeft=" + std::to_string(70 * 15) +
                         "\n[Colour]\nBackground=12632256\nForeground=0\n[Options]\nDate=1\nTime=1"
                         "\nFree=1\n[Typeface]\nFont=MS Sans Serif\nFontsize=8.25\n");
}

// The program's End saves nothing, not even when a signal comes meanwhile.
TEST_F(ClockTest, AfterEndAnEndingSignalSavesNothing) {
    FRM_Clock& c = clock();
    pointer(c, {230, 105}, &Form::raiseMouseDown, LeftButton);
    pointer(c, {100, 300}, &Form::raiseMouseMove, LeftButton);
    forms::end();
    EXPECT_EXIT(endBySignalWhileBusy(), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(ini());
}

// However short, a drag that moved the strip is no click: no setup window
// and no save. A press and release in one place is, and so is a double click.
TEST_F(ClockTest, ADragThatMovedTheStripIsNeverAClick) {
    const QPoint at(210, 105); // on the strip, moved to 200, 100 pixels
    const QPoint right1 = at + QPoint(1, 0), right5 = at + QPoint(5, 0);
    const QPoint down9 = at + QPoint(0, 9), left3 = at + QPoint(-3, 2);
    using Moves = std::vector<std::vector<QPoint>>;
    const struct {
        const char* what;
        Moves gestures; // each a press, moves and a release; 100 ms apart
        bool click;
        QPoint strip; // where the strip ends, pixels
    } cases[] = {
        {"a move of one pixel", {{at, right1}}, false, {201, 100}},
        {"a move of nine pixels", {{at, down9}}, false, {200, 109}},
        {"out and back", {{at, right5, at}}, false, {200, 100}},
        {"two short drags in quick succession", {{at, right5}, {right5, left3}}, false, {197, 102}},
        {"a short drag, then a press and release in one place",
         {{at, right5}, {right5}},
         true,
         {205, 100}},
        {"a press and release in one place", {{at}}, true, {200, 100}},
        {"a double click", {{at}, {at}}, true, {200, 100}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        FRM_Clock& c = clock();
        c.move(3000, 1500);
        settle();
        for (const auto& gesture : k.gestures)
            leftGesture(c, gesture, 100);
        EXPECT_EQ(QPoint(int(std::lround(c.left() / 15)), int(std::lround(c.top() / 15))), k.strip);
        EXPECT_EQ(isLoaded<FRM_Opts>(), k.click);
        EXPECT_EQ(ini().has_value(), k.click);
        shutdown();
        std::filesystem::remove(iniPath());
    }
}

TEST_F(ClockTest, CtrlRightReleaseSavesAndClosesTheClockAndTheSetupWindow) {
    FRM_Clock& c = clock();
    c.move(1500, 750);
    FRM_Opts& o = setup(c);
    EXPECT_TRUE(o.visible());
    std::filesystem::remove(iniPath()); // the opening saved; the close must save again
    pointer(c, {0, 0}, &Form::raiseMouseUp, RightButton, CtrlMask);
    EXPECT_FALSE(isLoaded<FRM_Clock>());
    EXPECT_FALSE(isLoaded<FRM_Opts>());
    EXPECT_EQ(ini(), expectedFile(750, 1500, "1"));
}

TEST_F(ClockTest, CtrlRightReleaseWithNoSetupWindowClosesTheClockAlone) {
    FRM_Clock& c = clock();
    pointer(c, {0, 0}, &Form::raiseMouseUp, RightButton, CtrlMask);
    EXPECT_FALSE(isLoaded<FRM_Clock>());
    EXPECT_FALSE(isLoaded<FRM_Opts>()) << "closing loaded the setup window";
    EXPECT_TRUE(ini());
}

TEST_F(ClockTest, ClickDoubleClickAndRightReleaseOpenTheSetupWindowAndSave) {
    using Open = std::function<void(FRM_Clock&)>;
    const std::pair<const char*, Open> ways[] = {
        {"click", [](FRM_Clock& c) { c.raiseClick(); }},
        {"double click", [](FRM_Clock& c) { c.raiseDblClick(); }},
        {"right release",
         [](FRM_Clock& c) {
             pointer(c, {0, 0}, &Form::raiseMouseUp, RightButton);
         }},
    };
    for (const auto& [name, open] : ways) {
        FRM_Clock& c = clock();
        open(c);
        EXPECT_TRUE(isLoaded<FRM_Opts>() && form<FRM_Opts>().visible()) << name;
        EXPECT_TRUE(isLoaded<FRM_Clock>()) << name;
        EXPECT_TRUE(c.Timer1.enabled()) << name;
        EXPECT_TRUE(ini()) << name;
        shutdown();
        std::filesystem::remove(iniPath());
    }
}

TEST_F(ClockTest, QuitSavesAndClosesBothWindows) {
    FRM_Clock& c = clock();
    c.move(4500, 300);
    FRM_Opts& o = setup(c);
    std::filesystem::remove(iniPath());
    o.Command4.press();
    EXPECT_FALSE(isLoaded<FRM_Clock>());
    EXPECT_FALSE(isLoaded<FRM_Opts>());
    EXPECT_EQ(ini(), expectedFile(300, 4500, "1"));
}

TEST_F(ClockTest, ClosingTheStripByTheWindowManagerSaves) {
    FRM_Clock& c = clock();
    windowOf(c)->close();
    EXPECT_FALSE(isLoaded<FRM_Clock>());
    EXPECT_TRUE(ini());
}

TEST_F(ClockTest, HideAppliesColoursAtTheNextTickAndFontAndSizeAtTheNextOpening) {
    FRM_Clock& c = clock();
    FRM_Opts& o = setup(c);
    const double oldHeight = c.height();
    o.CMB_Back.setListIndex(1);  // Blue
    o.CMB_Fore.setListIndex(14); // Light Yellow
    const std::string family = screen().fonts(0);
    for (int i = 0; i < o.CMB_Font.listCount(); ++i)
        if (o.CMB_Font.list(i) == family)
            o.CMB_Font.setListIndex(i);
    o.CMB_Size.setText("24");
    o.BUT_OK.press();
    EXPECT_FALSE(isLoaded<FRM_Opts>());
    EXPECT_EQ(ClockSettings.BackColour, 8388608U);
    EXPECT_EQ(ClockSettings.ForeColour, 65535U);
    EXPECT_EQ(ClockSettings.ClockFont, family);
    EXPECT_FLOAT_EQ(ClockSettings.ClockFontSize, 24);

    c.Timer1.elapse();
    EXPECT_EQ(c.backColor(), 8388608U);
    EXPECT_EQ(c.foreColor(), 65535U);
    EXPECT_DOUBLE_EQ(c.fontSize(), 8.25) << "the font applies only at the next opening";

    settle();
    setup(c);
    EXPECT_EQ(c.fontName(), family);
    EXPECT_DOUBLE_EQ(c.fontSize(), 24);
    EXPECT_GT(c.height(), oldHeight);
    const std::string file = ini().value_or("");
    EXPECT_NE(file.find("Background=8388608\nForeground=65535\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Font=" + family + "\nFontsize=24\n"), std::string::npos) << file;
}

TEST_F(ClockTest, EachColourOpensOnTheLowestEntryHoldingIt) {
    FRM_Clock& c = clock();
    FRM_Opts& probe = setup(c);
    const auto values = probe.ColourValue;
    EXPECT_EQ(probe.ColourName[16], "Desktop");
    EXPECT_EQ(probe.ColourName[20], "Menu bar text");
    probe.BUT_OK.press();
    settle();
    for (int n = 0; n < FRM_Opts::ColourCount; ++n) {
        ClockSettings.BackColour = values[n];
        ClockSettings.ForeColour = values[FRM_Opts::ColourCount - 1 - n];
        FRM_Opts& o = form<FRM_Opts>();
        const auto lowest = [&](forms::Colour v) {
            return int(std::find(values.begin(), values.end(), v) - values.begin());
        };
        EXPECT_EQ(o.CMB_Back.listIndex(), lowest(values[n])) << n;
        EXPECT_EQ(o.CMB_Fore.listIndex(), lowest(values[FRM_Opts::ColourCount - 1 - n])) << n;
        unload<FRM_Opts>();
        settle();
    }
    // Black is also the fallback's neighbour: entry 0, never a later copy.
    ClockSettings.ForeColour = 0;
    EXPECT_EQ(form<FRM_Opts>().CMB_Fore.listIndex(), 0);
}

TEST_F(ClockTest, AColourOfNoEntryOpensOnTheFallbackAndHideKeepsItUnlessChanged) {
    putIni("[Colour]\nBackground=123456\nForeground=654321\n");
    FRM_Clock& c = clock();
    FRM_Opts& o = setup(c);
    EXPECT_EQ(o.CMB_Back.text(), "Desktop");
    EXPECT_EQ(o.CMB_Fore.text(), "Menu bar text");
    o.BUT_OK.press();
    EXPECT_EQ(ClockSettings.BackColour, 123456U);
    EXPECT_EQ(ClockSettings.ForeColour, 654321U);

    settle();
    FRM_Opts& again = setup(c);
    again.CMB_Fore.setListIndex(4); // Red
    again.BUT_OK.press();
    EXPECT_EQ(ClockSettings.BackColour, 123456U);
    EXPECT_EQ(ClockSettings.ForeColour, 128U);
}

TEST_F(ClockTest, TheSizeBoxShowsTheSizeAndHideKeepsWhatIsNoSize) {
    struct Case {
        std::string stored;    // Fontsize in the file
        std::string boxText;   // what the box opens with
        int listIndex;         // the entry selected, -1 for none
        std::string typed;     // typed before "&Hide"; "" types nothing
        float after;           // ClockFontSize after "&Hide"
        std::string savedSize; // Fontsize at the next save
    } cases[] = {
        {"13.5", "13.5", 5, "", 13.5F, "13.5"},
        {"10", "10", -1, "", 10, "10"},
        {"10", "10", -1, "abc", 10, "10"},
        {"10", "10", -1, "0", 10, "10"},
        {"10", "10", -1, "-4", 10, "10"},
        {"10", "10", -1, "9999", 10, "10"},
        {"8.25", "8.25", 2, "10.1", 10.1F, "10.1"},
        {"8.25", "8.25", 2, "7 points", 7, "7"},
        {"0", "8.25", 2, "", 8.25F, "8.25"},
        {"1E-07", "8.25", 2, "", 8.25F, "8.25"},
        {"8.25", "8.25", 2, ".5", 8.25F, "8.25"},
        {"8.25", "8.25", 2, "0.0000001", 8.25F, "8.25"},
        {"1", "1", -1, "", 1, "1"},
    };
    for (const Case& k : cases) {
        putIni("[Typeface]\nFontsize=" + k.stored + "\n");
        FRM_Clock& c = clock();
        FRM_Opts& o = setup(c);
        EXPECT_EQ(o.CMB_Size.text(), k.boxText) << k.stored;
        EXPECT_EQ(o.CMB_Size.listIndex(), k.listIndex) << k.stored;
        if (!k.typed.empty())
            o.CMB_Size.setText(k.typed);
        o.BUT_OK.press();
        EXPECT_FLOAT_EQ(ClockSettings.ClockFontSize, k.after) << k.stored << " " << k.typed;
        pointer(c, {0, 0}, &Form::raiseMouseUp, RightButton, CtrlMask);
        const std::string file = ini().value_or("");
        EXPECT_NE(file.find("Fontsize=" + k.savedSize + "\n"), std::string::npos) << file;
        shutdown();
        ClockSettings = {};
    }
}

// The size box takes what is typed as it is: no entry completes it.
TEST_F(ClockTest, TheSizeBoxStoresTheTypedNumber) {
    struct Case {
        std::string keys, boxText;
        float stored;
    } cases[] = {
        {"1", "1", 1}, {"2", "2", 2},     {"8", "8", 8},
        {"9", "9", 9}, {"1 3", "13", 13}, {"1 8 period 5", "18.5", 18.5F},
        {"6", "6", 6},
    };
    for (const Case& k : cases) {
        FRM_Clock& c = clock();
        FRM_Opts& o = setup(c);
        widgetOf(o.CMB_Size)->setFocus();
        o.CMB_Size.setText("");
        typeKeys(windowOf(o)->windowHandle(), k.keys);
        EXPECT_EQ(o.CMB_Size.text(), k.boxText) << k.keys;
        o.BUT_OK.press();
        EXPECT_FLOAT_EQ(ClockSettings.ClockFontSize, k.stored) << k.keys;
        shutdown();
        ClockSettings = {};
    }
}

TEST_F(ClockTest, TheFontBoxSelectsTheClockFontOrNothingAndHideKeepsAnUnlistedName) {
    putIni("[Typeface]\nFont=No Such Family 0x7f\n");
    FRM_Clock& c = clock();
    FRM_Opts& o = setup(c);
    // Whatever fonts are installed: every screen font, in the box's own order,
    // letters compared without regard to case.
    std::vector<std::string> fonts, listed;
    for (int i = 0; i < screen().fontCount(); ++i)
        fonts.push_back(screen().fonts(i));
    std::stable_sort(fonts.begin(), fonts.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b),
                                Qt::CaseInsensitive) < 0;
    });
    for (int i = 0; i < o.CMB_Font.listCount(); ++i)
        listed.push_back(o.CMB_Font.list(i));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed, fonts);
    EXPECT_EQ(o.CMB_Font.listIndex(), -1);
    o.BUT_OK.press();
    EXPECT_EQ(ClockSettings.ClockFont, "No Such Family 0x7f");

    ClockSettings.ClockFont = o.CMB_Font.list(0);
    settle();
    FRM_Opts& again = setup(c);
    EXPECT_EQ(again.CMB_Font.text(), ClockSettings.ClockFont);
}

TEST_F(ClockTest, TheFontBoxShowsTheFontThatStandsInForAMissingOne) {
    // No settings file: the clock's font is "MS Sans Serif", which no Linux
    // desktop has; the box shows the family that draws it instead of nothing.
    FRM_Clock& c = clock();
    FRM_Opts& o = setup(c);
    ASSERT_EQ(ClockSettings.ClockFont, "MS Sans Serif");
    const std::string used = resolveFamily("MS Sans Serif");
    ASSERT_NE(used, "MS Sans Serif");
    EXPECT_EQ(o.CMB_Font.text(), used);
    EXPECT_GE(o.CMB_Font.listIndex(), 0);
    // Left as it is, "&Hide" keeps the clock's own name; another font chosen wins.
    o.BUT_OK.press();
    EXPECT_EQ(ClockSettings.ClockFont, "MS Sans Serif");
    settle();
    FRM_Opts& again = setup(c);
    const int other = again.CMB_Font.listIndex() == 0 ? 1 : 0;
    again.CMB_Font.setListIndex(other);
    const std::string chosen = again.CMB_Font.list(other);
    again.BUT_OK.press();
    EXPECT_EQ(ClockSettings.ClockFont, chosen);
}

TEST_F(ClockTest, CheckBoxesChangeTheLineAtTheNextTickWithoutHide) {
    FRM_Clock& c = clock();
    FRM_Opts& o = setup(c);
    EXPECT_EQ(o.CHK_Date.value(), 0);
    EXPECT_EQ(o.CHK_Time.value(), 1);
    EXPECT_EQ(o.CHK_Free.value(), 1);
    struct Step {
        CheckBox* box;
        int value;
        std::string line;
    } steps[] = {
        {&o.CHK_Date, 1, "Jun 5  9:05 PM - 88%"},
        {&o.CHK_Time, 0, "Jun 5 - 88%"},
        {&o.CHK_Free, 0, "Jun 5"},
        {&o.CHK_Date, 0, ""},
        {&o.CHK_Time, 1, "9:05 PM"},
    };
    for (const Step& s : steps) {
        QTest::mouseClick(widgetOf(*s.box), Qt::LeftButton);
        EXPECT_EQ(s.box->value(), s.value);
        c.Timer1.elapse();
        EXPECT_EQ(c.display(), s.line);
    }
    EXPECT_TRUE(o.visible());
    EXPECT_EQ(ClockSettings.ShowTime, 1) << "a box stores its Value";
}

TEST_F(ClockTest, HideLeavesTheAlarmOffWithoutATimeAndArmsItWithOne) {
    FRM_Clock& c = clock();
    FRM_Opts& o = setup(c);
    o.CHK_Alarm.setValue(1);
    EXPECT_TRUE(deskclock::isOn(ClockSettings.AlarmOn));
    o.BUT_OK.press();
    EXPECT_EQ(ClockSettings.AlarmOn, 0) << "no alarm time";

    settle();
    FRM_Opts& again = setup(c);
    EXPECT_EQ(again.CHK_Alarm.value(), 0);
    EXPECT_EQ(again.CMB_AMPM.text(), "PM");
    again.CHK_Alarm.setValue(1);
    again.TXT_Alarm.setText("6:30");
    again.TXT_Message.setText("Train");
    again.BUT_OK.press();
    EXPECT_EQ(ClockSettings.AlarmOn, deskclock::FlagOn);
    EXPECT_DOUBLE_EQ(ClockSettings.AlarmTime, *builtins::makeTime(18, 30, 0));
    c.Timer1.elapse();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].text, "Train");
}

TEST_F(ClockTest, TheAmPmBoxFollowsTheTimeOfDay) {
    struct Case {
        int h, m, s;
        std::string selected;
    } cases[] = {
        {11, 59, 59, "AM"}, {12, 0, 0, "AM"}, {12, 0, 1, "PM"}, {0, 0, 0, "AM"}, {23, 0, 0, "PM"}};
    FRM_Clock& c = clock();
    for (const Case& k : cases) {
        time = *builtins::makeDateTime(2001, 6, 5, k.h, k.m, k.s);
        FRM_Opts& o = setup(c);
        EXPECT_EQ(o.CMB_AMPM.text(), k.selected) << k.h << ":" << k.m << ":" << k.s;
        unload<FRM_Opts>();
        settle();
    }
}

TEST_F(ClockTest, EnterAnswersHideAndTheWindowManagerCloseAppliesNothing) {
    FRM_Clock& c = clock();
    FRM_Opts& o = setup(c);
    o.CMB_Back.setListIndex(2);
    windowOf(o)->close();
    EXPECT_FALSE(isLoaded<FRM_Opts>());
    EXPECT_EQ(ClockSettings.BackColour, deskclock::DefaultBackColour);

    settle();
    FRM_Opts& again = setup(c);
    again.CMB_Back.setListIndex(2);
    again.CHK_Date.setFocus();
    QTest::keyClick(widgetOf(again.CHK_Date), Qt::Key_Return);
    EXPECT_FALSE(isLoaded<FRM_Opts>());
    EXPECT_EQ(ClockSettings.BackColour, 32768U);
}

TEST_F(ClockTest, APositionOffEveryScreenOrShowingASliverComesBackToTheDefault) {
    const auto home =
        deskclock::DefaultPosition(std::int32_t(screen().width()), std::int32_t(screen().height()));
    struct Case {
        int top, left;
        bool kept;
    } cases[] = {
        {-100000, -100000, false},
        {100000, 300, false},
        {300, 40000, false},
        {-60, -300, true}, // partly on the screen
        {1500, 3000, true},
        // Less than half its height or 16 pixels of its width shown: a sliver
        // nobody finds, brought back too (the screen is 800 pixels, 12000 twips).
        {1500, 12000 - 2 * 15, false},
        {1500, -1230 + 15 * 15, false},
        {-180, 3000, false},
        {1500, 12000 - 16 * 15, true},
        {-90, 3000, true},
    };
    for (const Case& k : cases) {
        putIni("[Position]\nTop=" + std::to_string(k.top) + "\nLeft=" + std::to_string(k.left) +
               "\n");
        FRM_Clock& c = clock();
        EXPECT_NEAR(c.top(), k.kept ? k.top : home.Top, 15) << k.top << "," << k.left;
        EXPECT_NEAR(c.left(), k.kept ? k.left : home.Left, 15) << k.top << "," << k.left;
        shutdown();
    }
}

// Where a shown window cannot be moved by the program, the default place at
// the top may lie under the manager's own panel (weston's) for good: the strip
// with no place saved opens centred; a saved place is kept.
TEST_F(ClockTest, WhereShownWindowsStayPutTheStripWithoutASavedPlaceOpensCentred) {
    qt::pretendPlacedByCompositor(true);
    FRM_Clock& c = clock();
    EXPECT_NEAR(c.left() + c.width() / 2, screen().width() / 2, 15);
    EXPECT_NEAR(c.top() + c.height() / 2, screen().height() / 2, 15);
    shutdown();
    putIni("[Position]\nTop=1500\nLeft=3000\n");
    FRM_Clock& saved = clock();
    EXPECT_NEAR(saved.top(), 1500, 15);
    EXPECT_NEAR(saved.left(), 3000, 15);
    shutdown();
    qt::pretendPlacedByCompositor(false);
}

TEST_F(ClockTest, ClockInTheStartWindowOpensBothBesideIt) {
    marne1& m = startWindow();
    settle();
    m.Command2.press();
    settle();
    ASSERT_TRUE(isLoaded<FRM_Clock>());
    EXPECT_TRUE(form<FRM_Clock>().visible());
    EXPECT_TRUE(m.Command5.visible());
    EXPECT_EQ(m.Text1.text(), "The clock and calendar are provided as a bonus.");
    FRM_Opts& o = form<FRM_Opts>();
    EXPECT_TRUE(o.visible());
    EXPECT_EQ(o.caption(), "Clock Setup");
    EXPECT_NEAR(o.top(), m.top(), 15);
    EXPECT_NEAR(o.left(), m.left() - o.width() / 2, 15);
    EXPECT_FALSE(ini()) << "opening from the start window does not save";

    FRM_Clock* first = &form<FRM_Clock>();
    o.move(0, 0);
    m.Command2.press();
    EXPECT_EQ(&form<FRM_Clock>(), first);
    EXPECT_EQ(&form<FRM_Opts>(), &o);
    EXPECT_NEAR(o.left(), m.left() - o.width() / 2, 15) << "not moved back";
}

// The Clock button asks for the strip's focus, then for the setup window's. A
// manager that acts on the strip's request after it focused the setup window
// (xfwm4 under load) hands the strip the focus with a time no later than the
// setup window's: the setup window is asked for again, not for ever against
// a manager that insists. A later time is the user's choice through the
// manager, and a key pressed in the program is the user's too.
TEST_F(ClockTest, AStaleFocusTheManagerHandsTheStripGoesBackToTheSetupWindow) {
    constexpr std::uint32_t setupGiven = 5000;
    struct Case {
        const char* name;
        std::uint32_t stripGiven; // the strip's hand-over
        bool userFirst;           // a key pressed before it
        bool back;
    };
    for (const Case& k : {Case{"at the setup window's time", setupGiven, false, true},
                          Case{"before it", setupGiven - 40, false, true},
                          Case{"later: the user's choice", setupGiven + 40, false, false},
                          Case{"after the user's key", setupGiven, true, false}}) {
        SCOPED_TRACE(k.name);
        marne1& m = startWindow();
        m.Command2.press();
        QWidget* strip = windowOf(form<FRM_Clock>());
        QWidget* setup = windowOf(form<FRM_Opts>());
        qt::managerGaveFocus(form<FRM_Opts>(), setupGiven);
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == setup; }));
        if (k.userFirst)
            QTest::keyClick(setup, Qt::Key_Shift);
        // The manager hands the strip the focus, and again each time it went
        // back, until it is left where the manager put it.
        int backs = 0;
        for (int round = 0; round < 10; ++round) {
            qt::managerGaveFocus(form<FRM_Clock>(), k.stripGiven);
            strip->activateWindow();
            for (int turns = 0; turns < 3; ++turns)
                settle(); // the focus moved, the decision, the request
            if (QApplication::activeWindow() != setup)
                break;
            ++backs;
        }
        EXPECT_EQ(QApplication::activeWindow(), strip);
        if (k.back)
            EXPECT_TRUE(backs > 0 && backs < 10) << backs;
        else
            EXPECT_EQ(backs, 0);
        forms::shutdown();
    }
}

TEST_F(ClockTest, OptionsWithTheClockClosedOpensTheClockFirst) {
    marne1& m = startWindowAfterTheClockClosed();
    ASSERT_FALSE(isLoaded<FRM_Clock>());
    m.Command5.press();
    settle();
    EXPECT_TRUE(isLoaded<FRM_Clock>());
    EXPECT_TRUE(form<FRM_Opts>().visible());
    form<FRM_Opts>().Command4.press();
    EXPECT_FALSE(isLoaded<FRM_Clock>());
}

// Another process's clock, as far as the settings folder can tell.
class OtherClock {
  public:
    explicit OtherClock(const std::filesystem::path& folder)
        : lock_(folder, "CLOCK.LCK", folderlock::RuntimeFolderFromEnvironment()) {}
    folderlock::Outcome outcome() const { return lock_.outcome(); }
    int calls() { return lock_.takeCalls(); }

  private:
    folderlock::FolderLock lock_;
};

TEST_F(ClockTest, TheStartWindowTellsOfTheClockOfAnotherProcessAndOpensNoSecond) {
    marne1& m = startWindowAfterTheClockClosed();
    ASSERT_FALSE(isLoaded<FRM_Clock>());
    const std::string text = m.Text1.text();
    const auto saved = ini();
    shown.clear();

    OtherClock other(dir.path().toStdString());
    ASSERT_EQ(other.outcome(), folderlock::Outcome::Held);
    for (CommandButton* button : {&m.Command2, &m.Command5}) {
        SCOPED_TRACE(button->name());
        button->press();
        settle();
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].text, "The clock is already running.");
        EXPECT_EQ(shown[0].type, MB_ICONINFORMATION);
        EXPECT_EQ(shown[0].title, ApplicationTitle);
        EXPECT_FALSE(isLoaded<FRM_Clock>());
        EXPECT_FALSE(isLoaded<FRM_Opts>());
        EXPECT_EQ(m.Text1.text(), text);
        EXPECT_EQ(other.calls(), 1) << "the running clock was not asked forward";
        shown.clear();
    }
    EXPECT_EQ(ini(), saved);
}

// A lock file that is no file to lock keeps the clock closed, and the start
// window says why instead of pretending the clock runs.
TEST_F(ClockTest, TheStartWindowTellsWhyTheClockCannotStart) {
    marne1& m = startWindowAfterTheClockClosed();
    const std::filesystem::path folder = dir.path().toStdString();
    std::filesystem::remove(folder / "CLOCK.LCK");
    std::filesystem::create_symlink(folder / "elsewhere", folder / "CLOCK.LCK");
    shown.clear();
    for (CommandButton* button : {&m.Command2, &m.Command5}) {
        SCOPED_TRACE(button->name());
        button->press();
        settle();
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].text, "The clock cannot start: cannot lock " +
                                     (folder / "CLOCK.LCK").string() + ": it is a symbolic link.");
        EXPECT_EQ(shown[0].type, MB_ICONEXCLAMATION);
        EXPECT_FALSE(isLoaded<FRM_Clock>());
        EXPECT_FALSE(isLoaded<FRM_Opts>());
        shown.clear();
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
}

TEST_F(ClockTest, TheClockHoldsTheSettingsFolderUntilItClosesAndFlashesWhenAsked) {
    marne1& m = startWindow();
    m.Command2.press();
    FRM_Clock& c = clock();
    const auto corner = [&] { return windowOf(c)->grab().toImage().pixelColor(1, 1); };
    const QColor back(192, 192, 192), inverted(63, 63, 63);
    ASSERT_EQ(corner(), back);

    EXPECT_EQ(OtherClock(dir.path().toStdString()).outcome(), folderlock::Outcome::HeldElsewhere);
    settle();
    EXPECT_EQ(corner(), inverted) << "asked forward, the strip did not flash";
    // Three flashes: back, inverted, back, inverted, back.
    int flips = 0;
    QColor last = inverted;
    EXPECT_TRUE(waitFor([&] {
        if (const QColor now = corner(); now != last) {
            EXPECT_EQ(now, last == back ? inverted : back);
            last = now;
            ++flips;
        }
        return flips == 5;
    }));
    EXPECT_EQ(corner(), back);
    EXPECT_TRUE(shown.empty());

    form<FRM_Opts>().Command4.press();
    ASSERT_FALSE(isLoaded<FRM_Clock>());
    EXPECT_TRUE(ini());
    EXPECT_EQ(OtherClock(dir.path().toStdString()).outcome(), folderlock::Outcome::Held);
}

TEST_F(ClockTest, DoneWritesNoSettingsFile) {
    marne1& m = startWindow();
    m.Command2.press();
    settle();
    form<FRM_Opts>().CHK_Date.setValue(1);
    m.Command1.press();
    EXPECT_TRUE(ending());
    EXPECT_FALSE(ini());
}

// The free share of memory that the clock line shows, from the text of /proc/meminfo.
TEST(FreeMemory, PercentFromMeminfoText) {
    struct Case {
        std::string_view meminfo;
        int percent;
    };
    const Case cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    4000000 kB\n", 25},
        {"MemAvailable: 50 kB\nMemTotal: 200 kB", 25}, // any order, no last newline
        {"  MemTotal:\t1000 kB\n  MemAvailable:\t999 kB\n", 99},
        {"MemTotal: 1000 kB\nMemAvailable: 2000 kB\n", 100}, // at most all of it
        {"MemTotal: 1000 kB\nMemAvailable: +10 kB\n", 1},
        {"MemTotal: 1000 kB\n", -1}, // nothing available named
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", -1},
        {"MemTotal: lots\nMemAvailable: 10 kB\n", -1},
        {"MemTotal:1000 kB\nMemAvailable: 10 kB\n", -1}, // "MemTotal:1000" is no key
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys::freePercentFromMeminfo(c.meminfo), c.percent) << c.meminfo;
    const int real = sys::GetFreeSystemResources(0);
    EXPECT_GE(real, 0);
    EXPECT_LE(real, 100);
}

// A manager may give the strip a size of its own (sway: at least 75x50): the
// strip's colour fills all of it and the line is centred in it.
TEST_F(ClockTest, ASizeTheWindowManagerImposesIsFilledAndTheLineCentredInIt) {
    FRM_Clock& c = clock();
    QWidget* w = qt::windowOf(c);
    const QSize imposed(w->width() + 40, 50);
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(imposed); // as the platform does on the manager's ConfigureNotify
    settle();
    EXPECT_EQ(qt::surfaceOf(c)->geometry(), QRect(QPoint(0, 0), imposed));
    c.Timer1.elapse();
    ASSERT_EQ(c.printed().size(), 1U);
    const auto& p = c.printed().front();
    EXPECT_NEAR(p.x, (imposed.width() * 15 - c.textWidth(p.text)) / 2, 1);
    EXPECT_NEAR(p.y, (imposed.height() * 15 - c.textHeight(p.text) * 1.05) / 2, 1);
}

// On a Wayland display the compositor places windows and tells no program
// where they are: the clock keeps the position it read.
TEST_F(ClockTest, WhereThePlatformTellsNoPositionTheReadOneIsSavedBack) {
    putIni("[Position]\nTop=1500\nLeft=3000\n");
    qt::pretendPlacedByCompositor(true);
    FRM_Clock& c = clock();
    c.move(4500, 6000);
    unload<FRM_Clock>();
    settle();
    qt::pretendPlacedByCompositor(false);
    EXPECT_EQ(ini(), expectedFile(1500, 3000));
}
