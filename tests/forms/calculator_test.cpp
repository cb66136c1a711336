// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator window: its keys wired to the engine, the trace and memory
// lists, the clipboard, right-button drags between the display, the memory
// list and the start window's text box, File > About and Exit.
#include "fixtures.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"

#include <QAccessible>
#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWindow>

#include <sstream>

using namespace forms;

namespace {

const std::string HelpText =
    "Use you right mouse button to Drag and drop from the calculator to the text box and back, "
    "drag and drop from the calculators display to the list box memory and back.";

// The offscreen platform moves a window placed across its screen's left or top
// edge in by its 2-pixel frame.
constexpr double FakeFrame = 30;

class CalculatorTest : public WindowTest {
  protected:
    int beeps = 0;
    void SetUp() override {
        WindowTest::SetUp();
        sys::setBeepSink([this](int) { ++beeps; });
    }
    void TearDown() override {
        WindowTest::TearDown();
        sys::setBeepSink({});
    }
    Calculator& open() { return openCalculatorFromStart(); }
    static std::vector<std::string> items(const ListBox& l) {
        std::vector<std::string> out;
        for (int i = 0; i < l.listCount(); ++i)
            out.push_back(l.list(i));
        return out;
    }
    static QWidget* listArea(ListBox& l) {
        return static_cast<QListWidget*>(widgetOf(l))->viewport();
    }
    static QWidget* textArea(marne1& m) {
        return static_cast<QPlainTextEdit*>(widgetOf(m.Text1))->viewport();
    }
    // The start window and the calculator side by side, so that hit tests
    // between them never meet an overlap.
    static void apart(marne1& m, Calculator& c) {
        m.move(0, 0);
        c.move(0, 6000);
        settle();
    }
    static QAction* menuItem(Calculator& c, const QString& caption) {
        for (QAction* a : windowOf(c)->findChildren<QAction*>())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // A click as the window system delivers it, so that a modal window blocks it.
    static void systemClick(Calculator& c, Control& button) {
        QWidget* w = widgetOf(button);
        QPoint at = w->mapTo(windowOf(c), w->rect().center());
        QTest::mouseClick(windowOf(c)->windowHandle(), Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST_F(CalculatorTest, OpensBesideTheStartWindowFreshWithTheFocusOnC) {
    Calculator& c = open();
    marne1& m = form<marne1>();
    EXPECT_EQ(c.caption(), "Drag and Drop Calculator");
    EXPECT_TRUE(c.visible());
    EXPECT_NEAR(c.top(), m.top(), 15);
    EXPECT_NEAR(c.left(), m.left() - c.width() / 2, FakeFrame);
    EXPECT_EQ(c.Readout.caption(), "0.");
    EXPECT_EQ(c.List1.listCount(), 0);
    EXPECT_FALSE(c.List2.visible());
    EXPECT_FALSE(c.Command2.visible());
    EXPECT_NEAR(c.List1.height(), 1980, 15);
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(c.Cancel));
    EXPECT_TRUE(windowOf(c)->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(m.Text1.text(), HelpText);
}

TEST_F(CalculatorTest, PressingCalculatorAgainMovesTheSameWindowBackAndSetsTheTextOnce) {
    Calculator& c = open();
    marne1& m = form<marne1>();
    c.move(100, 100);
    m.Text1.setText("something else");
    m.Command3.press();
    settle();
    EXPECT_EQ(&form<Calculator>(), &c);
    const auto forms = loadedForms();
    EXPECT_EQ(std::count_if(forms.begin(), forms.end(),
                            [](Form* f) { return f->name() == "Calculator"; }),
              1);
    EXPECT_NEAR(c.top(), m.top(), 15);
    EXPECT_NEAR(c.left(), m.left() - c.width() / 2, FakeFrame);
    EXPECT_EQ(m.Text1.text(), HelpText);
}

// Each button reaches its own operation: the keys by their captions.
TEST_F(CalculatorTest, KeysDriveTheEngine) {
    struct Case {
        std::string keys, display;
    } cases[] = {
        {"7 8 9", "789."},     {"4 5 6 . 1 2 3 0", "456.1230"},
        {"1 + 2 =", "3"},      {"9 - 3 X 4 / 8 =", "3"},
        {"- 5", "-5."},        {"7 + 5 CE 2 =", "9"},
        {"7 + 5 C", "0."},     {"3 sq", " 9"},
        {"9 sqr", " 3"},       {"- 4 abs", " 4"},
        {"- 2 . 5 int", "-3"}, {". 5", "0.5"},
    };
    Calculator& c = open();
    for (const Case& k : cases) {
        pressKeys(c, "C " + k.keys);
        EXPECT_EQ(c.Readout.caption(), k.display) << k.keys;
    }
}

TEST_F(CalculatorTest, DivisionByZeroTellsTheUserAndKeepsTheRunningValue) {
    Calculator& c = open();
    pressKeys(c, "8 / 0 =");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Can't divide by zero");
    EXPECT_EQ(shown[0].type, 48);
    EXPECT_EQ(shown[0].title, "Marne Calc");
    EXPECT_EQ(c.Readout.caption(), "8.");
    pressKeys(c, "+ 1 =");
    EXPECT_EQ(c.Readout.caption(), "9");
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(CalculatorTest, TraceShowsTheListAndNoteAndShortensTheMemoryList) {
    Calculator& c = open();
    c.Command1.press();
    EXPECT_TRUE(c.List2.visible());
    EXPECT_TRUE(c.Command2.visible());
    EXPECT_NEAR(c.List1.height(), 810, 15);
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(c.List2));

    pressKeys(c, "1 + 2 =");
    EXPECT_EQ(items(c.List2), (std::vector<std::string>{"1.", "+", "2.", "=", "3"}));
    EXPECT_EQ(c.List2.listIndex(), 4);
    pressKeys(c, "C");
    EXPECT_EQ(items(c.List2),
              (std::vector<std::string>{"1.", "+", "2.", "=", "3", "Clear all", "0."}));
    EXPECT_EQ(c.List2.listIndex(), 6);

    c.Command1.press();
    EXPECT_FALSE(c.List2.visible());
    EXPECT_FALSE(c.Command2.visible());
    EXPECT_NEAR(c.List1.height(), 2000, 15);
    pressKeys(c, "4 + 4 ="); // not traced while off
    c.Command1.press();      // and the earlier lines are still there
    EXPECT_EQ(c.List2.listCount(), 7);
}

// What made each key slower as the trace grew: the list measured every line
// whenever one was appended. Now a key asks the size of as many lines at any
// length of the trace (bench/trace_bench.cpp times it).
TEST_F(CalculatorTest, AKeyMeasuresAsManyTraceLinesAtAnyLength) {
    class CountingDelegate final : public QStyledItemDelegate {
      public:
        using QStyledItemDelegate::QStyledItemDelegate;
        mutable int measured = 0;
        QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
            ++measured;
            return QStyledItemDelegate::sizeHint(o, i);
        }
    };
    Calculator& c = open();
    c.Command1.press();
    auto* list = static_cast<QListWidget*>(widgetOf(c.List2));
    auto* counting = new CountingDelegate(list);
    list->setItemDelegate(counting);
    auto measuredByAKey = [&](int lines) {
        pressKeys(c, "C");
        c.List2.clear();
        for (int i = 0; i < lines; ++i)
            c.List2.addItem(std::to_string(i) + ".");
        settle();
        counting->measured = 0;
        pressKeys(c, "7 +");
        settle();
        EXPECT_EQ(c.List2.listIndex(), lines + 1) << "the last line is selected";
        return counting->measured;
    };
    EXPECT_EQ(measuredByAKey(5000), measuredByAKey(50));
}

// The trace list as the user moves in it: the selected line always in view,
// a row a key, a page less one row, the ends, a click on a row.
TEST_F(CalculatorTest, TheTraceListShowsTheSelectedLineAndMovesByKeysAndClicks) {
    Calculator& c = open();
    c.Command1.press();
    for (int i = 0; i < 40; ++i)
        c.List2.addItem(std::to_string(i) + ".");
    auto* list = static_cast<QListWidget*>(widgetOf(c.List2));
    auto shown = [&](int row) {
        settle();
        return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
    };
    c.List2.setListIndex(39);
    EXPECT_TRUE(shown(39));
    EXPECT_FALSE(shown(0));
    const int rowHeight = list->visualItemRect(list->item(39)).height();
    ASSERT_GT(rowHeight, 0);
    const int page = list->viewport()->height() / rowHeight - 1;
    ASSERT_GT(page, 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 40 - (page + 1)) << "the last line at the bottom";

    list->setFocus();
    const std::vector<std::pair<Qt::Key, int>> moves = {
        {Qt::Key_Up, 38},   {Qt::Key_PageUp, 38 - page},  {Qt::Key_Home, 0}, {Qt::Key_Up, 0},
        {Qt::Key_Down, 1},  {Qt::Key_PageDown, 1 + page}, {Qt::Key_End, 39}, {Qt::Key_Down, 39},
        {Qt::Key_Left, 39}, {Qt::Key_PageDown, 39},
    };
    for (auto [key, row] : moves) {
        QTest::keyClick(list, key);
        EXPECT_EQ(c.List2.listIndex(), row) << QKeySequence(key).toString().toStdString();
        EXPECT_TRUE(shown(row)) << row;
    }
    const int top = list->verticalScrollBar()->value();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, rowHeight + rowHeight / 2));
    EXPECT_EQ(c.List2.listIndex(), top + 1);
    EXPECT_EQ(c.List2.text(), std::to_string(top + 1) + ".");
    EXPECT_EQ(list->verticalScrollBar()->value(), top) << "a click scrolls nothing";
}

// A screen reader reads each line of the trace and the selected one, and
// finds the line under a point (Qt's interfaces over the list's rows).
TEST_F(CalculatorTest, TheTraceReadsEachLineAndTheSelectedOne) {
    Calculator& c = open();
    c.Command1.press();
    pressKeys(c, "1 + 2 =");
    settle();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(widgetOf(c.List2));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const std::vector<std::string> lines = {"1.", "+", "2.", "=", "3"};
    ASSERT_EQ(list->childCount(), int(lines.size()));
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* line = list->child(i);
        ASSERT_NE(line, nullptr) << i;
        EXPECT_EQ(line->text(QAccessible::Name).toStdString(), lines[size_t(i)]);
        EXPECT_EQ(bool(line->state().selected), i == 4) << i;
        EXPECT_TRUE(list->rect().contains(line->rect())) << i;
        EXPECT_EQ(list->childAt(line->rect().center().x(), line->rect().center().y()), line) << i;
    }
    ASSERT_NE(list->tableInterface(), nullptr);
    const QList<QAccessibleInterface*> selected = list->tableInterface()->selectedCells();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0]->text(QAccessible::Name).toStdString(), "3");
}

// Every line of a list is one line tall, whatever its text holds, and keeps
// its whole text.
TEST_F(CalculatorTest, ListItemsShowOnOneLineAndKeepTheirText) {
    Calculator& c = open();
    auto* list = static_cast<QListWidget*>(widgetOf(c.List1));
    for (const char* item : {"1.", "two\nlines", "", "three\r\nmore\rlines"})
        c.List1.addItem(item);
    settle();
    const int oneLine = list->visualItemRect(list->item(0)).height();
    EXPECT_GT(oneLine, 0);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->visualItemRect(list->item(i)).height(), oneLine) << i;
    EXPECT_EQ(c.List1.list(1), "two\nlines");
    EXPECT_EQ(c.List1.list(3), "three\r\nmore\rlines");
}

TEST_F(CalculatorTest, NoteAppendsTheAnswerAndCancelAnEmptyLine) {
    Calculator& c = open();
    c.Command1.press();
    pressKeys(c, "5 +");
    const int selected = c.List2.listIndex();
    answers = {"first try"};
    c.Command2.press();
    c.Command2.press(); // no answer left: Cancel
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Enter Note: ");
    EXPECT_EQ(shown[0].type, -1);
    EXPECT_EQ(shown[0].title, "Marne Calc");
    EXPECT_EQ(items(c.List2), (std::vector<std::string>{"5.", "+", "first try", ""}));
    EXPECT_EQ(c.List2.listIndex(), selected);
}

TEST_F(CalculatorTest, DeleteRemovesTheSelectedItemAndSelectsTheFirst) {
    struct Case {
        std::vector<std::string> before;
        int selected;
        std::vector<std::string> after;
        int selectedAfter;
    } cases[] = {
        {{}, -1, {}, -1},
        {{"7."}, 0, {}, -1},
        {{"7."}, -1, {"7."}, 0}, // nothing removed, but the first is selected
        {{"1.", "2.", "3."}, 1, {"1.", "3."}, 0},
        {{"1.", "2.", "3."}, 2, {"1.", "2."}, 0},
    };
    Calculator& c = open();
    for (const Case& k : cases) {
        c.List1.clear();
        for (const auto& item : k.before)
            c.List1.addItem(item);
        c.List1.setListIndex(k.selected);
        c.Command5.press();
        EXPECT_EQ(items(c.List1), k.after) << k.before.size() << " items, " << k.selected;
        EXPECT_EQ(c.List1.listIndex(), k.selectedAfter) << k.before.size() << " items";
    }
}

TEST_F(CalculatorTest, CopyPutsTheDisplayOnTheClipboardUnlessItIsEmpty) {
    Calculator& c = open();
    pressKeys(c, "4 2");
    c.cop.press();
    EXPECT_EQ(clip, "42.");

    clip = "";
    c.past.press(); // an empty clipboard empties the display
    EXPECT_EQ(c.Readout.caption(), "");
    clip = "kept";
    c.cop.press();
    EXPECT_EQ(clip, "kept");
}

TEST_F(CalculatorTest, PastedTextTakesPartInTheNextKeyAsDisplayText) {
    struct Case {
        std::string before, pasted, after, display;
    } cases[] = {
        {"1 2", "7.", "+ 1 =", "8"},    // typing a number: the operator takes the pasted one
        {"5 +", "3.", "4", "4."},       // after an operator a digit replaces it
        {"1 2", "words", "+ 1 =", "1"}, // "+" reads words as 0
    };
    Calculator& c = open();
    for (const Case& k : cases) {
        pressKeys(c, "C " + k.before);
        clip = k.pasted;
        c.past.press();
        EXPECT_EQ(c.Readout.caption(), k.pasted);
        pressKeys(c, k.after);
        EXPECT_EQ(c.Readout.caption(), k.display) << k.before << " | " << k.pasted;
    }
}

// A clipboard whose owner never answered: Paste fails and changes nothing,
// so the next keys go on as if it had not been pressed.
TEST_F(CalculatorTest, PasteWithNoAnswerFromTheClipboardChangesNothing) {
    struct Case {
        std::string before, display, after, result;
    } cases[] = {
        {"1 2", "12.", "+ 1 =", "13"},
        {"5 +", "5.", "4 =", "9"},
        {"3 . 5", "3.5", "7 =", "3.57"},
    };
    Calculator& c = open();
    setClipboard(std::make_unique<SilentClipboard>());
    for (const Case& k : cases) {
        pressKeys(c, "C " + k.before);
        c.past.press();
        EXPECT_EQ(c.Readout.caption(), k.display) << k.before;
        pressKeys(c, k.after);
        EXPECT_EQ(c.Readout.caption(), k.result) << k.before;
    }
}

// Typed keys calculate as the buttons do, with the focus anywhere in the
// window (here the trace list, which the trace takes it to).
TEST_F(CalculatorTest, TypedKeysCalculate) {
    struct Case {
        std::string keys, display;
        std::vector<std::string> trace;
    } cases[] = {
        {"1 2 plus 3 Return", "15", {"12.", "+", "3.", "=", "15"}},
        {"KP_7 KP_Multiply KP_6 KP_Enter", "42", {"7.", "X", "6.", "=", "42"}},
        {"9 minus 3 slash 2 equal", "3", {"9.", "-", "3.", "/", "6", "2.", "=", "3"}},
        {"9 KP_Subtract 1 KP_Divide 4 KP_Enter", "2", {"9.", "-", "1.", "/", "8", "4.", "=", "2"}},
        {"4 x 2 asterisk 3 X 1 equal",
         "24",
         {"4.", "X", "2.", "X", "8", "3.", "X", "24", "1.", "=", "24"}},
        {"2 KP_Separator 5 KP_Add 1 period 5 Return", "4", {"2.5", "+", "1.5", "=", "4"}},
        {"KP_Decimal 2 5 KP_Add 1 Return", "1.25", {"0.25", "+", "1.", "=", "1.25"}},
        {"1 2 3 4 5 6 7 8 9 0", "1234567890.", {}},
        {"KP_9 KP_8 KP_7 KP_6 KP_5 KP_4 KP_3 KP_2 KP_1 KP_0", "9876543210.", {}},
        {"7 plus 5 Escape", "0.", {"7.", "+", "Clear all", "0."}},
        {"7 plus 5 Delete 2 equal", "9", {"7.", "+", "2.", "=", "9"}},
    };
    Calculator& c = open();
    c.Command1.press();
    for (const Case& k : cases) {
        pressKeys(c, "C");
        c.List2.clear();
        typeKeys(windowOf(c)->windowHandle(), k.keys);
        EXPECT_EQ(c.Readout.caption(), k.display) << k.keys;
        EXPECT_EQ(items(c.List2), k.trace) << k.keys;
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(CalculatorTest, CtrlCAndCtrlVCopyAndPasteAsTheButtonsDo) {
    struct Case {
        std::string clipBefore, keys, display, clipAfter;
        int beeps;
    } cases[] = {
        {"41.", "1 ctrl+v plus 1 Return ctrl+c", "42", "42", 0},
        // The pasted text has no "." for the digit to go in front of: refused.
        {"words", "1 ctrl+v 2 ctrl+c", "words", "words", 1},
    };
    Calculator& c = open();
    for (const Case& k : cases) {
        pressKeys(c, "C");
        clip = k.clipBefore;
        beeps = 0;
        typeKeys(windowOf(c)->windowHandle(), k.keys);
        EXPECT_EQ(c.Readout.caption(), k.display) << k.keys;
        EXPECT_EQ(clip, k.clipAfter) << k.keys;
        EXPECT_EQ(beeps, k.beeps) << k.keys;
    }
}

// Each key the calculator takes does what a click on its button does: the same
// display, trace lines, beep, message and clipboard, from states in which the
// buttons do different things (a digit refused, a division by zero).
TEST_F(CalculatorTest, EachTypedKeyDoesWhatAClickOnItsButtonDoes) {
    std::vector<std::pair<std::string, std::string>> keys{
        // the key, the caption of its button
        {"period", "."},    {"KP_Decimal", "."}, {"KP_Separator", "."}, {"plus", "+"},
        {"KP_Add", "+"},    {"minus", "-"},      {"KP_Subtract", "-"},  {"asterisk", "X"},
        {"x", "X"},         {"X", "X"},          {"KP_Multiply", "X"},  {"slash", "/"},
        {"KP_Divide", "/"}, {"equal", "="},      {"Return", "="},       {"KP_Enter", "="},
        {"Escape", "C"},    {"Delete", "CE"},    {"ctrl+c", "&Copy"},   {"ctrl+v", "&Paste"},
    };
    for (char d = '0'; d <= '9'; ++d) {
        keys.emplace_back(std::string(1, d), std::string(1, d));
        keys.emplace_back("KP_" + std::string(1, d), std::string(1, d));
    }
    Calculator& c = open();
    c.Command1.press();
    widgetOf(c.List1)->setFocus();
    auto outcome = [&](const std::string& before, const std::function<void()>& key) {
        pressKeys(c, "C");
        c.List2.clear();
        beeps = 0;
        shown.clear();
        clip = "7.5";
        pressKeys(c, before);
        key();
        std::ostringstream out;
        out << "display \"" << c.Readout.caption() << "\", trace";
        for (const auto& line : items(c.List2))
            out << " \"" << line << "\"";
        out << ", " << beeps << " beeps, " << shown.size() << " messages, clipboard \"" << clip
            << "\"";
        return out.str();
    };
    for (const char* before : {"1 2 + 3", "8 / 0", "3 sq", "-", "5 ="})
        for (const auto& keyAndCaption : keys) {
            // Named apart: clang 14 lets no lambda capture a structured binding.
            const std::string& key = keyAndCaption.first;
            const std::string& caption = keyAndCaption.second;
            std::string clicked = outcome(before, [&] { pressKeys(c, caption); });
            std::string typed =
                outcome(before, [&] { typeKeys(windowOf(c)->windowHandle(), key); });
            EXPECT_EQ(typed, clicked) << before << ", then " << key;
        }
}

// The button shows the press, as for its access key, while the click comes
// with the key; the focus stays where it was.
TEST_F(CalculatorTest, ATypedKeyShowsItsButtonPressedForAMoment) {
    Calculator& c = open();
    QWindow* w = windowOf(c)->windowHandle();
    auto* seven = static_cast<QPushButton*>(widgetOf(c.number(7)));
    // The press alone, delivered at once, with no turn of the event loop after it.
    Stroke s = stroke("KP_7");
    qt_handleKeyEvent(w, QEvent::KeyPress, s.key, s.modifiers, s.text);
    EXPECT_EQ(c.Readout.caption(), "7.");
    EXPECT_TRUE(seven->isDown());
    qt_handleKeyEvent(w, QEvent::KeyRelease, s.key, s.modifiers, s.text);
    EXPECT_TRUE(waitFor([&] { return !seven->isDown(); })) << "the key stayed down";
    EXPECT_EQ(c.Readout.caption(), "7.") << "pressed twice";
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(c.Cancel));
}

// A key typed while its own button is held down (by the mouse or by Space)
// clicks once, and the held press still clicks when it is let go.
TEST_F(CalculatorTest, AKeyTypedWhileItsButtonIsHeldKeepsTheHeldClick) {
    struct Case {
        const char* holder;
        std::function<void(QWindow*, QPoint)> hold, letGo;
    } cases[] = {
        {"mouse", [](QWindow* w, QPoint at) { QTest::mousePress(w, Qt::LeftButton, {}, at); },
         [](QWindow* w, QPoint at) { QTest::mouseRelease(w, Qt::LeftButton, {}, at); }},
        {"Space", [](QWindow* w, QPoint) { QTest::keyPress(w, Qt::Key_Space); },
         [](QWindow* w, QPoint) { QTest::keyRelease(w, Qt::Key_Space); }},
    };
    Calculator& c = open();
    QWindow* w = windowOf(c)->windowHandle();
    auto* five = static_cast<QPushButton*>(widgetOf(c.number(5)));
    for (const Case& k : cases) {
        pressKeys(c, "C");
        five->setFocus();
        QPoint at = five->mapTo(windowOf(c), five->rect().center());
        k.hold(w, at);
        ASSERT_TRUE(five->isDown()) << k.holder;
        typeKeys(w, "5");
        EXPECT_EQ(c.Readout.caption(), "5.") << k.holder;
        QTest::qWait(150); // longer than a typed key shows its press
        EXPECT_TRUE(five->isDown()) << k.holder << ": the held button came up";
        k.letGo(w, at);
        EXPECT_EQ(c.Readout.caption(), "55.") << k.holder << ": the held click was lost";
        EXPECT_FALSE(five->isDown()) << k.holder;
    }
}

// Keys the calculator does not use go on to the focused control: Space and Tab
// on a button, moving in a list; keys with Ctrl or Alt that are not the
// calculator's press nothing; and typing in another window stays there.
TEST_F(CalculatorTest, KeysTheCalculatorDoesNotUseReachTheFocusedControl) {
    Calculator& c = open();
    QWindow* w = windowOf(c)->windowHandle();
    widgetOf(c.number(7))->setFocus();
    typeKeys(w, "space");
    EXPECT_EQ(c.Readout.caption(), "7.");
    typeKeys(w, "Tab");
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(c.number(8)));
    typeKeys(w, "comma a c BackSpace ctrl+1 alt+2 ctrl+x");
    EXPECT_EQ(c.Readout.caption(), "7.");
    EXPECT_EQ(clip, "");

    for (const char* item : {"1.", "2.", "5."})
        c.List1.addItem(item);
    c.List1.setListIndex(0);
    widgetOf(c.List1)->setFocus();
    typeKeys(w, "Down");
    EXPECT_EQ(c.List1.listIndex(), 1);
    typeKeys(w, "End");
    EXPECT_EQ(c.List1.listIndex(), 2);
    typeKeys(w, "Up");
    EXPECT_EQ(c.List1.listIndex(), 1);
    // A digit is the calculator's, not a search among the list's items.
    typeKeys(w, "KP_5");
    EXPECT_EQ(c.Readout.caption(), "75.");
    EXPECT_EQ(c.List1.listIndex(), 1);

    marne1& m = form<marne1>();
    m.Text1.setText("");
    widgetOf(m.Text1)->setFocus();
    typeKeys(windowOf(m)->windowHandle(), "1 2 plus 3 Escape");
    EXPECT_EQ(m.Text1.text(), "12+3");
    EXPECT_EQ(c.Readout.caption(), "75.");
    EXPECT_EQ(beeps, 0);
}

// An access key presses its button as a click does, shown pressed for a moment first.
TEST_F(CalculatorTest, AccessKeysPressTraceAndNote) {
    Calculator& c = open();
    QTest::keyClick(windowOf(c)->windowHandle(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return c.List2.visible(); })) << "Alt+T did not press Trace";
    answers = {"by key"};
    QTest::keyClick(windowOf(c)->windowHandle(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return c.List2.listCount() == 1; })) << "Alt+N did not press Note";
    EXPECT_EQ(c.List2.list(0), "by key");
}

TEST_F(CalculatorTest, RightClickOnTheDisplayMakesTheNextDigitAppend) {
    Calculator& c = open();
    pressKeys(c, "1 +");
    rightDrag(widgetOf(c.Readout), widgetOf(c.Readout));
    EXPECT_EQ(dragSource(), nullptr);
    EXPECT_EQ(c.Readout.caption(), "1.");
    pressKeys(c, "2");
    EXPECT_EQ(c.Readout.caption(), "12.");
}

TEST_F(CalculatorTest, DisplayDraggedToTheMemoryListIsAppendedAndCarriedByLabel1) {
    Calculator& c = open();
    c.List1.addItem("first");
    pressKeys(c, "3 . 5");
    QTest::mousePress(widgetOf(c.Readout), Qt::RightButton, {}, QPoint(10, 12));
    EXPECT_EQ(dragSource(), &c.Label1);
    EXPECT_EQ(c.Label1.caption(), "3.5");
    EXPECT_FALSE(c.Label1.visible());
    EXPECT_EQ(c.Label1.dragIcon().pixmap()->cacheKey(), c.Readout.dragIcon().pixmap()->cacheKey());
    EXPECT_NEAR(c.Label1.left(), c.Readout.left() + c.Readout.width(), 15);
    EXPECT_NEAR(c.Label1.top() + c.Label1.height() / 2, c.Readout.top() + 12 * 15, 15);
    QTest::mouseRelease(listArea(c.List1), Qt::RightButton, {}, QPoint(20, 60));
    EXPECT_EQ(items(c.List1), (std::vector<std::string>{"first", "3.5"}));
    EXPECT_EQ(c.List1.listIndex(), 0);
    EXPECT_EQ(c.Readout.caption(), "3.5");
}

TEST_F(CalculatorTest, MemoryItemDroppedOnTheDisplayTakesPartInTheNextOperator) {
    Calculator& c = open();
    pressKeys(c, "3");
    rightDrag(widgetOf(c.Readout), listArea(c.List1));
    ASSERT_EQ(items(c.List1), std::vector<std::string>{"3."});
    pressKeys(c, "C 5 +");
    rightDrag(listArea(c.List1), widgetOf(c.Readout));
    EXPECT_EQ(c.Readout.caption(), "3.");
    pressKeys(c, "=");
    EXPECT_EQ(c.Readout.caption(), "8");
}

TEST_F(CalculatorTest, MemoryListDragCarriesTheSelectedItemWhereverThePointerIs) {
    Calculator& c = open();
    for (const char* item : {"a", "b", "c"})
        c.List1.addItem(item);
    c.List1.setListIndex(0);
    QListWidget* list = static_cast<QListWidget*>(widgetOf(c.List1));
    QPoint overC = list->visualItemRect(list->item(2)).center();
    QTest::mousePress(listArea(c.List1), Qt::RightButton, {}, overC);
    EXPECT_EQ(c.List1.listIndex(), 0) << "the right button changed the selection";
    EXPECT_EQ(c.Label1.dragIcon().pixmap()->cacheKey(), c.List1.dragIcon().pixmap()->cacheKey());
    EXPECT_NEAR(c.Label1.left(), c.List1.left(), 15);
    QTest::mouseRelease(listArea(c.List1), Qt::RightButton, {}, overC);
    EXPECT_EQ(items(c.List1), (std::vector<std::string>{"a", "b", "c", "a"}));

    c.List1.setListIndex(-1); // nothing selected: an empty item
    rightDrag(listArea(c.List1), listArea(c.List1));
    EXPECT_EQ(items(c.List1), (std::vector<std::string>{"a", "b", "c", "a", ""}));
    EXPECT_EQ(c.List1.listIndex(), 0);
}

TEST_F(CalculatorTest, OnlyTheRightButtonDragsAndAReleaseElsewhereChangesNothing) {
    Calculator& c = open();
    pressKeys(c, "6");
    QTest::mousePress(widgetOf(c.Readout), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dragSource(), nullptr);
    QTest::mouseRelease(widgetOf(c.Readout), Qt::LeftButton, {}, QPoint(10, 10));
    rightDrag(widgetOf(c.Readout), widgetOf(c.Cancel));
    rightDrag(widgetOf(c.Readout), widgetOf(c.Frame1));
    EXPECT_EQ(c.List1.listCount(), 0);
    EXPECT_EQ(c.Readout.caption(), "6.");
    pressKeys(c, "+ 1 ="); // the C under the release was not pressed
    EXPECT_EQ(c.Readout.caption(), "7");
}

TEST_F(CalculatorTest, DragsBetweenTheCalculatorAndTheStartWindowsTextBox) {
    Calculator& c = open();
    marne1& m = form<marne1>();
    apart(m, c);
    pressKeys(c, "2 5");
    m.Text1.setText("ab");
    m.Text1.setSelStart(1);
    m.Text1.setSelLength(0);
    rightDrag(widgetOf(c.Readout), textArea(m));
    EXPECT_EQ(m.Text1.text(), "a25.b");

    c.List1.addItem("memo");
    c.List1.setListIndex(0);
    m.Text1.setSelStart(0);
    m.Text1.setSelLength(1); // replaces the selection
    rightDrag(listArea(c.List1), textArea(m));
    EXPECT_EQ(m.Text1.text(), "memo25.b");

    rightDrag(textArea(m), listArea(c.List1), QPoint(5, 5));
    EXPECT_EQ(items(c.List1), (std::vector<std::string>{"memo", "memo25.b"}));
    m.Text1.setText("40");
    pressKeys(c, "C 2 X");
    rightDrag(textArea(m), widgetOf(c.Readout), QPoint(5, 5));
    EXPECT_EQ(c.Readout.caption(), "40");
    pressKeys(c, "=");
    EXPECT_EQ(c.Readout.caption(), "80");
}

TEST_F(CalculatorTest, ExitGivesAFreshCalculatorOnTheNextOpening) {
    struct Way {
        const char* name;
        std::function<void(Calculator&)> close;
    } ways[] = {
        {"Exit button", [](Calculator& c) { c.byby.press(); }},
        {"File > Exit", [](Calculator& c) { menuItem(c, "&Exit")->trigger(); }},
        {"title bar", [](Calculator& c) { windowOf(c)->close(); }},
    };
    for (const Way& way : ways) {
        Calculator& c = open();
        c.Command1.press();
        pressKeys(c, "5 +");
        c.List1.addItem("5.");
        way.close(c);
        EXPECT_FALSE(isLoaded<Calculator>()) << way.name;
        EXPECT_TRUE(isLoaded<marne1>()) << way.name;
        settle();
        form<marne1>().Command3.press();
        Calculator& again = form<Calculator>();
        EXPECT_EQ(again.Readout.caption(), "0.") << way.name;
        EXPECT_EQ(again.List1.listCount(), 0) << way.name;
        EXPECT_EQ(again.List2.listCount(), 0) << way.name;
        EXPECT_FALSE(again.List2.visible()) << way.name;
        EXPECT_EQ(again.engine().TraceOn, 0) << way.name;
        pressKeys(again, "2 ="); // no pending addition survived
        EXPECT_EQ(again.Readout.caption(), "2.") << way.name;
        again.byby.press();
        settle();
    }
}

TEST_F(CalculatorTest, FileAboutIsModalAndTheCalculatorWaitsForIt) {
    Calculator& c = open();
    bool checked = false;
    QTimer::singleShot(20, [&] {
        checked = true;
        ASSERT_TRUE(isLoaded<about>());
        about& a = form<about>();
        EXPECT_TRUE(windowOf(a)->isModal());
        // The calculator's own dialog, and above it although it is kept on top.
        EXPECT_EQ(windowOf(a)->windowHandle()->transientParent(), windowOf(c)->windowHandle());
        EXPECT_TRUE(windowOf(a)->windowFlags() & Qt::WindowStaysOnTopHint);
        systemClick(c, c.number(5));
        EXPECT_EQ(c.Readout.caption(), "0.") << "a key worked under the modal About";
        a.Command1.press();
    });
    QAction* item = menuItem(c, "About");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(isLoaded<about>());
    settle();
    systemClick(c, c.number(5)); // the same click once About is closed
    EXPECT_EQ(c.Readout.caption(), "5.");
}

TEST_F(CalculatorTest, TabVisitsTheControlsInTabIndexOrderFromC) {
    Calculator& c = open();
    auto nameOf = [&](QWidget* w) {
        for (auto& control : c.controls())
            if (widgetOf(*control) == w)
                return control->name() +
                       (control->index() >= 0 ? std::to_string(control->index()) : "");
        return std::string("?");
    };
    const std::vector<std::string> expected{
        "CancelEntry", "Operator1", "Operator3", "number7",   "number8",   "Operator0", "Operator4",
        "byby",        "number4",   "number2",   "number1",   "number0",   "Decimal",   "number9",
        "number5",     "number6",   "number3",   "Operator2", "List1",     "cop",       "past",
        "Command5",    "Command7",  "Command8",  "Command9",  "Command10", "Command1",  "Cancel"};
    std::vector<std::string> visited;
    QWidget* w = widgetOf(c.Cancel);
    while (visited.size() < expected.size()) {
        w = w->nextInFocusChain();
        if (w->isVisible() && w->focusPolicy() & Qt::TabFocus && w->window() == windowOf(c))
            visited.push_back(nameOf(w));
    }
    EXPECT_EQ(visited, expected);
}
