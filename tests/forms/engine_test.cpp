// SPDX-License-Identifier: GPL-3.0-or-later
// The forms engine's rules: nested Change and Click, unloading inside a
// handler, modal show with timers ticking, End and the end of the program,
// keys seen by the window first, buttons pressed as shown, the order of sorted
// lists.
#include "scripted.h"

#include "app/center_form.h"
#include "platform/forms/system.h"

#include <QCursor>
#include <QPushButton>
#include <QTimer>

using namespace forms;

namespace {

// What the probe windows did, kept outside them so that it can still be read after they are
// destroyed. Other derives from Probe and adds to the same numbers.
struct Counters {
    int loads = 0, unloads = 0, destroyed = 0, clicks = 0, ticks = 0;
    std::vector<int> changes;
    std::vector<std::string> events;
};
Counters counters;

// clang-format off
const FormSpec& probeLayout() {
    // Positions and sizes are in twips. The names are the keys the Probe constructor looks its
    // controls up by, so the two must be changed together. The two Cell entries share a name and
    // differ by index, which makes them a control array.
    static const FormSpec layout{
        .name = "probe", .caption = "Probe", .left = 7500, .top = 300, .width = 3000, .height = 2400,
        .controls = {
            {.kind = Kind::HScrollBar, .name = "Scroll", .left = 60, .top = 60, .width = 2000, .height = 240, .tabIndex = 2, .min = 0, .max = 32767},
            {.kind = Kind::CheckBox, .name = "Check", .caption = "Check", .left = 60, .top = 400, .width = 1200, .height = 240, .tabIndex = 1},
            {.kind = Kind::CommandButton, .name = "Button", .caption = "Button", .left = 60, .top = 800, .width = 1200, .height = 375, .tabIndex = 3},
            {.kind = Kind::Label, .name = "Cell", .index = 0, .caption = "0", .left = 60, .top = 1300, .width = 300, .height = 225},
            {.kind = Kind::Label, .name = "Cell", .index = 1, .caption = "1", .left = 420, .top = 1300, .width = 300, .height = 225},
            {.kind = Kind::Timer, .name = "Tick", .interval = 0},
            {.kind = Kind::ComboBox, .name = "SortedCombo", .left = 60, .top = 1600, .width = 1300, .height = 300, .tabIndex = 4, .style = ComboStyle::DropDownList, .sorted = true},
            {.kind = Kind::ListBox, .name = "SortedList", .left = 1500, .top = 1900, .width = 1400, .height = 450, .tabIndex = 5, .sorted = true},
        },
    };
    return layout;
}
// clang-format on

class Probe : public Form {
  public:
    // The base class is built from the layout first, so the controls exist when the references are
    // bound to them. The handlers are connected afterwards, in the body.
    Probe()
        : Form(probeLayout()), Scroll(control<ScrollBar>("Scroll")),
          Check(control<CheckBox>("Check")), Button(control<CommandButton>("Button")),
          Tick(control<Timer>("Tick")), Cell(array<Label>("Cell")),
          SortedCombo(control<ComboBox>("SortedCombo")),
          SortedList(control<ListBox>("SortedList")) {
        Scroll.onChange(&Probe::Scroll_Change);
        Check.onClick(&Probe::Check_Click);
        Button.onClick(&Probe::Button_Click);
        Tick.onTimer(&Probe::Tick_Timer);
        Cell.onClick(&Probe::Cell_Click);
        Cell.onDblClick(&Probe::Cell_DblClick);
    }
    // Counted apart from unloads: a window can be unloaded for some time before its object goes,
    // and several tests check that gap.
    ~Probe() override { ++counters.destroyed; }

    ScrollBar& Scroll;
    CheckBox& Check;
    CommandButton& Button;
    Timer& Tick;
    ControlArray<Label>& Cell;
    ComboBox& SortedCombo;
    ListBox& SortedList;
    // Filled in by a test to run its own code inside the handler; left empty, the handler only
    // counts.
    std::function<void()> onButton;
    std::function<void()> onTick;
    // Copied into Cancel by Form_Unload; a nonzero value keeps the window loaded.
    int cancelUnload = 0;
    // Zero takes no key, since a code equal to 0 would merely be set to 0 again.
    int takeKeyCode = 0, takeKeyAscii = 0; // keys the window keeps to itself
    sys::POINTAPI pointerAtDown;

  private:
    void Form_Load() override { ++counters.loads; }
    // The position is asked for inside the handler, because the answer during the event is what
    // the pointer test is about.
    void Form_MouseDown(int, int, float, float) override { sys::GetCursorPos(pointerAtDown); }
    // KeyCode is passed by reference, and setting it to 0 is how the window keeps a key from going
    // further. The event is logged first, so a key that is taken still appears in the list.
    void Form_KeyDown(int& KeyCode, int Shift) override {
        counters.events.push_back("down " + std::to_string(KeyCode) + " " + std::to_string(Shift));
        if (KeyCode == takeKeyCode)
            KeyCode = 0;
    }
    void Form_KeyPress(int& KeyAscii) override {
        counters.events.push_back("press " + std::to_string(KeyAscii));
        if (KeyAscii == takeKeyAscii)
            KeyAscii = 0;
    }
    // Counts the attempt even when it is cancelled. Other uses the same layout, so its line also
    // reads "unload probe".
    void Form_Unload(int& Cancel) override {
        ++counters.unloads;
        counters.events.push_back("unload " + name());
        Cancel = cancelUnload;
    }
    // Setting 13 records 13, then calls setValue(1), which enters this handler again and records 1
    // before the outer call returns. It ends there, because 1 is not 13.
    void Scroll_Change() {
        counters.changes.push_back(Scroll.value());
        if (Scroll.value() == 13)
            Scroll.setValue(1); // raises Change again, nested
    }
    void Check_Click() { ++counters.clicks; }
    // The click is counted before the hook runs, so a hook that blocks or unloads the window has
    // already been recorded.
    void Button_Click() {
        ++counters.clicks;
        if (onButton)
            onButton();
    }
    // Counted first, so that a hook testing for ticks == 3 acts during the third tick itself.
    void Tick_Timer() {
        ++counters.ticks;
        if (onTick)
            onTick();
    }
    void Cell_Click(int Index) { counters.events.push_back("click " + std::to_string(Index)); }
    void Cell_DblClick(int Index) {
        counters.events.push_back("dblclick " + std::to_string(Index));
    }
};

// A second window class, for modal show and the end of the program.
class Other final : public Probe {};

class EngineTest : public WindowTest {
  protected:
    // Cleared after the base class has set up, so each test starts counting from zero.
    void SetUp() override {
        WindowTest::SetUp();
        counters = {};
    }
};

} // namespace

// form() loads the window on the first call and gives the same object afterwards. Once settle()
// has destroyed it, a and b are dead, and the next form() loads a new one, bringing loads to 2.
TEST_F(EngineTest, OneInstancePerClassLoadedOnFirstUse) {
    EXPECT_FALSE(isLoaded<Probe>());
    Probe& a = form<Probe>();
    Probe& b = form<Probe>();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(counters.loads, 1);
    a.unload();
    settle();
    EXPECT_EQ(counters.destroyed, 1);
    form<Probe>();
    EXPECT_EQ(counters.loads, 2);
}

TEST_F(EngineTest, ValueChangedByCodeRaisesChangeNestedBeforeTheAssignmentReturns) {
    Probe& p = form<Probe>();
    // The list reads 13, 1 straight after the call, which shows that both events were raised
    // inside it and not queued.
    p.Scroll.setValue(13);
    EXPECT_EQ(counters.changes, (std::vector<int>{13, 1}));
    EXPECT_EQ(p.Scroll.value(), 1);
    p.Scroll.setValue(1); // no change, no event
    EXPECT_EQ(counters.changes.size(), 2u);

    // A check box raises Click, not Change, when code alters its value; setting the value it
    // already has raises nothing.
    p.Check.setValue(1);
    EXPECT_EQ(counters.clicks, 1);
    p.Check.setValue(1);
    EXPECT_EQ(counters.clicks, 1);
}

// Unloading takes effect at once for isLoaded and for events, but the object is kept until
// settle(). That is what lets the handler go on using p after p.unload().
TEST_F(EngineTest, WindowUnloadedInItsOwnHandlerGoesAfterTheHandlerAndGetsNoFurtherEvent) {
    Probe& p = form<Probe>();
    p.show();
    p.onButton = [&] {
        p.unload();
        // Still usable until the handler returns.
        p.Scroll.setValue(5);
        EXPECT_EQ(counters.destroyed, 0);
    };
    p.Button.press();
    EXPECT_FALSE(isLoaded<Probe>());
    EXPECT_EQ(counters.unloads, 1);
    EXPECT_TRUE(counters.changes.empty()) << "a dead window raised Change";
    p.Button.press(); // queued before destruction: dropped
    EXPECT_EQ(counters.clicks, 1);
    settle();
    EXPECT_EQ(counters.destroyed, 1);
}

// Must go without form(), which would load the window only to unload it; loads staying at 0 shows
// that none was created.
TEST_F(EngineTest, UnloadingAWindowThatIsNotLoadedDoesNothing) {
    unload<Probe>();
    EXPECT_EQ(counters.loads, 0);
    EXPECT_EQ(counters.unloads, 0);
}

// While Cancel comes back nonzero the window stays loaded, and a later unload asks the handler
// again instead of remembering the refusal.
TEST_F(EngineTest, UnloadCancelledByTheHandlerKeepsTheWindow) {
    Probe& p = form<Probe>();
    p.cancelUnload = 1;
    p.unload();
    EXPECT_TRUE(isLoaded<Probe>());
    p.cancelUnload = 0;
    p.unload();
    EXPECT_FALSE(isLoaded<Probe>());
}

// The second press of a double click gives dblclick without another click, so cell 0 logs exactly
// one of each.
TEST_F(EngineTest, ControlArrayHandlersGetTheIndexAndDoubleClickFollowsClick) {
    Probe& p = form<Probe>();
    p.show();
    QTest::mouseClick(widgetOf(p.Cell(1)), Qt::LeftButton);
    // A double click as X delivers it: press, release, then the second press.
    QTest::mouseClick(widgetOf(p.Cell(0)), Qt::LeftButton);
    QTest::mouseDClick(widgetOf(p.Cell(0)), Qt::LeftButton);
    EXPECT_EQ(counters.events, (std::vector<std::string>{"click 1", "click 0", "dblclick 0"}));
}

TEST_F(EngineTest, DisabledControlsRaiseNothing) {
    Probe& p = form<Probe>();
    p.show();
    p.Button.setEnabled(false);
    // Click and tick are raised directly, without a mouse or a wait, so it is the controls
    // themselves that must hold the event back while disabled.
    p.Button.raiseClick();
    p.Tick.setEnabled(false);
    p.Tick.elapse();
    EXPECT_EQ(counters.clicks, 0);
    EXPECT_EQ(counters.ticks, 0);
}

// The button handler stays inside show(Modal) until the owner's timer unloads the dialog on its
// third tick. If timers stood still during a modal show, the press would never return.
TEST_F(EngineTest, ModalShowWaitsUntilTheWindowClosesWhileTimersTick) {
    Probe& owner = form<Probe>();
    owner.show();
    owner.Tick.setInterval(5);
    Other& dialog = form<Other>();
    // Tests for exactly 3 so that the dialog is unloaded once; a later tick must not touch it
    // again.
    owner.onTick = [&] {
        if (counters.ticks == 3)
            dialog.unload();
    };
    bool returned = false;
    owner.onButton = [&] {
        dialog.show(Modal);
        returned = true;
    };
    owner.Button.press();
    EXPECT_TRUE(returned);
    // At least three, since another tick may arrive before the modal loop has ended.
    EXPECT_GE(counters.ticks, 3);
    EXPECT_FALSE(isLoaded<Other>());
}

// end() skips Form_Unload, so both windows close with unloads still at 0. In the next test, where
// the program ends by itself, the handlers do run.
TEST_F(EngineTest, EndClosesEverythingAndRunsNoUnloadHandler) {
    form<Probe>().show();
    form<Other>().show();
    end();
    EXPECT_TRUE(ending());
    EXPECT_EQ(counters.unloads, 0);
    EXPECT_FALSE(windowOf(form<Probe>())->isVisible());
}

// Hiding the last visible window is enough to end run(), even though nothing was unloaded. Both
// windows, the hidden one and the one never shown, then get their unload, hence 2.
TEST_F(EngineTest, ProgramEndsWhenNoWindowIsShownUnloadingTheHiddenOnesFirst) {
    Probe& shown = form<Probe>();
    shown.show();
    form<Other>(); // loaded, never shown
    // Queued beforehand because run() doesn't return until the program ends.
    QTimer::singleShot(0, [&] { shown.hide(); });
    EXPECT_EQ(forms::run(), 0);
    EXPECT_EQ(counters.unloads, 2);
    EXPECT_TRUE(loadedForms().empty());
}

TEST_F(EngineTest, ProgramGoesOnWhileAWindowIsShown) {
    Probe& p = form<Probe>();
    p.show();
    form<Other>().show();
    // Closing one window leaves the other: the loop must still be running
    // when the second closes.
    QTimer::singleShot(0, [&] { p.unload(); });
    // Fires well after the first window has gone. Had the loop stopped at that point, "other still
    // open" would be missing from between the two unloads.
    QTimer::singleShot(50, [&] {
        counters.events.push_back(isLoaded<Other>() ? "other still open" : "other gone");
        form<Other>().unload();
    });
    EXPECT_EQ(forms::run(), 0);
    EXPECT_EQ(counters.events,
              (std::vector<std::string>{"unload probe", "other still open", "unload probe"}));
}

TEST_F(EngineTest, CenterFormUsesScreenTwipsAndMayGoNegative) {
    Probe& p = form<Probe>();
    p.show();
    const double sw = screen().width(), sh = screen().height();
    struct Case {
        // Centring gives (screen - size) / 2: a window twice the screen's height gets (sh - 2 *
        // sh) / 2 = -sh / 2, and this must not be raised to 0.
        double w, h, left, top;
    } cases[] = {
        {sw, sh, 0, 0},
        {sw, 2 * sh, 0, -sh / 2},
        {3000, 1500, sw / 2 - 1500, sh / 2 - 750},
    };
    for (const Case& c : cases) {
        p.setWidth(c.w);
        p.setHeight(c.h);
        CenterForm(p);
        // The tolerance of 15 twips is one pixel, as a window can only stand on whole pixels.
        EXPECT_NEAR(p.left(), c.left, 15) << c.w << "x" << c.h;
        EXPECT_NEAR(p.top(), c.top, 15) << c.w << "x" << c.h;
    }
}

TEST_F(EngineTest, ScreenAndFonts) {
    // 1440 twips to the inch at 96 pixels to the inch makes 15 twips a pixel, whatever the real
    // screen reports.
    EXPECT_EQ(screen().twipsPerPixelX(), 15);
    EXPECT_GT(screen().width(), 0);
    EXPECT_GT(screen().fontCount(), 0);
    EXPECT_EQ(resolveFamily("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(resolveFamily("MS Serif"), "Liberation Serif");
}

TEST_F(EngineTest, SortedListsOrderTheirItemsWithoutRegardToCase) {
    Probe& p = form<Probe>();
    const std::vector<std::string> added = {"Nimbus Sans Narrow [UKWN]",
                                            "nimbus mono",
                                            "Zapf",
                                            "Nimbus Sans [urw]",
                                            "DejaVu Sans",
                                            "dejavu sans",
                                            "C059"};
    // Letters compare as lower case: "[" comes before "n" but after "N", so "Nimbus Sans [urw]"
    // goes ahead of "Nimbus Sans Narrow". The two DejaVu spellings count as equal and stay in the
    // order they were added.
    const std::vector<std::string> sorted = {
        "C059",        "DejaVu Sans",       "dejavu sans",
        "nimbus mono", "Nimbus Sans [urw]", "Nimbus Sans Narrow [UKWN]",
        "Zapf"};
    auto items = [](auto& list) {
        std::vector<std::string> v;
        for (int i = 0; i < list.listCount(); ++i)
            v.push_back(list.list(i));
        return v;
    };
    for (const std::string& item : added) {
        p.SortedCombo.addItem(item);
        p.SortedList.addItem(item);
    }
    EXPECT_EQ(items(p.SortedCombo), sorted);
    EXPECT_EQ(items(p.SortedList), sorted);
}

TEST_F(EngineTest, LayoutTwipsBecomePixels) {
    Probe& p = form<Probe>();
    // Twips divided by 15: left 420 gives 28, width 300 gives 20 and height 225 gives 15. The top,
    // 1300, gives 86.67 and is rounded to 87.
    EXPECT_EQ(widgetOf(p.Cell(1))->geometry(), QRect(28, 87, 20, 15));
    EXPECT_DOUBLE_EQ(p.Cell(1).left(), 420);
    p.Cell(1).setHeight(810);
    EXPECT_DOUBLE_EQ(p.Cell(1).height(), 810);
}

// The real pointer is moved to the corner before the press is sent, so a handler given the current
// position would see 0, 0 instead of the place of the press.
TEST_F(EngineTest, AHandlerAskingForThePointerSeesWhereItsEventFoundIt) {
    Probe& p = form<Probe>();
    p.show();
    QWidget* surface = forms::qt::surfaceOf(p);
    QPoint at(150, 100);
    QCursor::setPos(0, 0); // the pointer has moved on since the press
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    QPoint global = surface->mapToGlobal(at);
    EXPECT_EQ(p.pointerAtDown.x, global.x());
    EXPECT_EQ(p.pointerAtDown.y, global.y());
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
}

// With KeyPreview the window sees each key of its controls first: KeyDown
// with the key's code (the keypad's own) and shift state, then KeyPress with
// the character it types, none for Ctrl combinations; a key either of them
// takes goes no further.
TEST_F(EngineTest, KeyPreviewSeesKeyDownThenTheTypedCharacter) {
    Probe& p = form<Probe>();
    p.show();
    p.setKeyPreview(true);
    widgetOf(p.Check)->setFocus();
    QWindow* w = windowOf(p)->windowHandle();
    // The keys are typed at the window rather than at the check box, so they take the full route
    // through the preview to the focused control.
    typeKeys(w, "KP_Separator KP_7 7 plus ctrl+c Down");
    // Keypad 7 and plain 7 have different codes, 103 and 55, but type the same character 55. For
    // plus, Shift is logged as code 16 and then character 43. Ctrl+C logs 17 and 67 with shift
    // state 2 and no press.
    EXPECT_EQ(counters.events,
              (std::vector<std::string>{"down 108 0", "press 44", "down 103 0", "press 55",
                                        "down 55 0", "press 55", "down 16 1", "press 43",
                                        "down 17 2", "down 67 2", "down 40 0"}));

    // A space taken at KeyDown types no character at all; taken at KeyPress it is logged twice but
    // still doesn't reach the box; left alone it checks the box.
    struct Case {
        int takeKeyCode, takeKeyAscii;
        std::vector<std::string> events;
        int checked; // the space reached the check box
    } cases[] = {
        {32, 0, {"down 32 0"}, 0},
        {0, ' ', {"down 32 0", "press 32"}, 0},
        {0, 0, {"down 32 0", "press 32"}, 1},
    };
    widgetOf(p.Check)->setFocus(); // Down took it to the next control
    for (const Case& k : cases) {
        // Unchecked again for each row, so that a 1 afterwards can only come from the space.
        p.Check.setValue(0);
        counters.events.clear();
        p.takeKeyCode = k.takeKeyCode;
        p.takeKeyAscii = k.takeKeyAscii;
        typeKeys(w, "space");
        EXPECT_EQ(counters.events, k.events) << k.takeKeyCode << " " << k.takeKeyAscii;
        EXPECT_EQ(p.Check.value(), k.checked) << k.takeKeyCode << " " << k.takeKeyAscii;
    }
}

// A button pressed as shown clicks at once and is drawn down until a moment
// later, unless the mouse holds it by then; a disabled one does neither.
TEST_F(EngineTest, PressShownClicksAtOnceAndLetsTheButtonUpLater) {
    Probe& p = form<Probe>();
    p.show();
    auto* button = static_cast<QPushButton*>(widgetOf(p.Button));
    p.Button.pressShown();
    EXPECT_EQ(counters.clicks, 1);
    EXPECT_TRUE(button->isDown());
    waitFor([&] { return !button->isDown(); });
    EXPECT_FALSE(button->isDown());

    // Pressed with the mouse meanwhile, it stays down for the mouse to release.
    QWindow* w = windowOf(p)->windowHandle();
    const QPoint at = button->mapTo(windowOf(p), button->rect().center());
    p.Button.pressShown();
    QTest::mouseMove(w, at);
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    // The timer that lets the button up is a child of the button; waiting for it to run out shows
    // that it really fired while the mouse was holding the button.
    auto* letUp = button->findChild<QTimer*>();
    ASSERT_NE(letUp, nullptr);
    waitFor([&] { return !letUp->isActive(); });
    EXPECT_TRUE(button->isDown());
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    // One click from each of the two pressShown calls and one from the mouse release make 3.
    EXPECT_EQ(counters.clicks, 3);
    EXPECT_FALSE(button->isDown());

    p.Button.setEnabled(false);
    p.Button.pressShown();
    EXPECT_EQ(counters.clicks, 3);
    EXPECT_FALSE(button->isDown());
}
