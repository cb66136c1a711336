// SPDX-License-Identifier: GPL-3.0-or-later
// The start window and the About window.
#include "scripted.h"

#include "app/about.h"
#include "app/marne1.h"

#include "platform/forms/testing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace forms;

namespace {

// The windows come from the engine that WindowTest shuts down after each test, so no test sees
// another's windows, text or drag.
class StartWindowTest : public WindowTest {
  protected:
    // Events are run before returning, so that focus and visibility have settled when a test reads
    // them. The reference is good only while the window stays loaded.
    marne1& start() {
        marne1& m = form<marne1>();
        m.show();
        settle();
        return m;
    }
    // A QPlainTextEdit is a scroll area and takes its mouse events on the viewport, so simulated
    // presses must go there and not to the box itself. The cast is unchecked: Text1 has to be a
    // QPlainTextEdit.
    static QWidget* textArea(marne1& m) {
        return static_cast<QPlainTextEdit*>(widgetOf(m.Text1))->viewport();
    }
    // Right-button drag from Text1, released over target.
    static void dragTextTo(marne1& m, QWidget* target, QPoint at = {}) {
        QTest::mousePress(textArea(m), Qt::RightButton, {}, QPoint(5, 5));
        // A null point stands for the target's centre. QPoint(0, 0) is null too, so the very
        // corner can't be asked for.
        QTest::mouseRelease(target, Qt::RightButton, {},
                            at.isNull() ? target->rect().center() : at);
    }
};

} // namespace

TEST_F(StartWindowTest, LoadShowsAboutAndCentresTheStartWindowWithFocusInTheTextBox) {
    marne1& m = start();
    // Asked before form<about>(), which hands out a window even after About was unloaded, as a
    // later test relies on, and so could not tell whether loading the start window had brought it
    // up.
    ASSERT_TRUE(isLoaded<about>());
    about& a = form<about>();
    EXPECT_TRUE(a.visible());
    EXPECT_NEAR(a.left(), 200, 15);
    EXPECT_NEAR(a.top(), 200, 15);
    // Centred while loading, by its frame: known before the window is first shown.
    EXPECT_NEAR(m.left(), screen().width() / 2 - m.width() / 2, 15);
    // With a screen 1080 high and a window 400 high the middle is 540 - 200 = 340, and anything
    // from 325 to 355 passes.
    EXPECT_NEAR(m.top(), screen().height() / 2 - m.height() / 2, 15);
    EXPECT_GT(m.width(), m.scaleWidth()); // the platform's frame is counted
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(m.Text1));
    EXPECT_EQ(m.caption(), "Marne Demo");
    EXPECT_FALSE(m.Command5.visible());
}

TEST_F(StartWindowTest, TabVisitsTheButtonsInTabIndexOrder) {
    marne1& m = start();
    std::vector<std::string> visited;
    QWidget* w = widgetOf(m.Text1);
    for (int i = 0; i < 5; ++i) {
        // The chain holds every widget of the window, also those Tab passes over, so hidden ones
        // and those without the TabFocus bit are skipped. The chain is a ring: the inner loop ends
        // because some widget in it does qualify.
        w = w->nextInFocusChain();
        while (!(w->isVisible() && w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        visited.push_back(w->objectName().toStdString());
    }
    // Text1 is where the walk starts and is not recorded. Command5 is absent because it is hidden,
    // as the load test checks.
    EXPECT_EQ(visited, (std::vector<std::string>{"Command1", "Command2", "Command3", "Command4",
                                                 "Command6"}));
}

TEST_F(StartWindowTest, OnlyARightPressStartsADragWithThePictureAsPointer) {
    marne1& m = start();
    QTest::mousePress(textArea(m), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dragSource(), nullptr);
    // Ends the left click, so that the right press below starts with no button held.
    QTest::mouseRelease(textArea(m), Qt::LeftButton, {}, QPoint(5, 5));

    m.Text1.setText(""); // an empty box drags too
    QTest::mousePress(textArea(m), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(dragSource(), &m.Text1);
    // Fatal, because the next line dereferences the icon's pixmap.
    ASSERT_FALSE(m.Text1.dragIcon().empty());
    // Equal cache keys mean that both are the same pixmap data, not just two pictures that look
    // alike.
    EXPECT_EQ(m.Text1.dragIcon().pixmap()->cacheKey(), m.Picture1.picture().pixmap()->cacheKey());
    QTest::mouseRelease(textArea(m), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(dragSource(), nullptr);
}

TEST_F(StartWindowTest, DroppingTheTextBoxOnItselfInsertsItsTextAtTheCaret) {
    // The result is the text before selStart, then the whole old text, then what followed the
    // selection. For "abc" with start 1 and length 1 that is "a" + "abc" + "c" = "aabcc".
    struct Case {
        std::string text;
        int selStart, selLength;
        std::string after;
    } cases[] = {
        {"abc", 1, 0, "aabcbc"}, // at the caret
        {"abc", 1, 1, "aabcc"},  // replacing the selection
        {"abc", 0, 3, "abc"},    // all selected: replaced by itself
        {"", 0, 0, ""},
    };
    marne1& m = start();
    for (const Case& c : cases) {
        // The text goes first because the offsets count within it.
        m.Text1.setText(c.text);
        m.Text1.setSelStart(c.selStart);
        m.Text1.setSelLength(c.selLength);
        // Released at the centre of the box, yet the text is expected at the selection: the drop
        // point plays no part.
        dragTextTo(m, textArea(m));
        EXPECT_EQ(m.Text1.text(), c.after) << c.text << " " << c.selStart << "+" << c.selLength;
    }
}

// Equal texts; a difference is told by sizes and where it starts, not in megabytes.
testing::AssertionResult sameText(const std::string& got, const std::string& want) {
    if (got == want)
        return testing::AssertionSuccess();
    // Given both ends, mismatch stops at the shorter text. "abc" against "abd" differs from byte
    // 2; "ab" against "abc" also reports 2, the shorter length.
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    return testing::AssertionFailure()
           << got.size() << " bytes where " << want.size() << " were expected, differing from byte "
           << (at.first - got.begin());
}

// A text longer than the box shows: the box shows its beginning and a marker
// standing for the rest, and every way text leaves it carries the whole.
TEST_F(StartWindowTest, ALongTextIsShownInPartAndKeptWholeThroughEveryEdit) {
    using detail::TextArea;
    constexpr std::size_t W = TextArea::ShownLength;
    // One letter fills exactly the part shown and the other the rest, so a wrong cut changes the
    // text.
    const std::string a(W, 'a'), b(W, 'b');
    const std::string along = a + b; // twice what is shown, with no break opportunity
    struct Case {
        const char* what;
        std::string text;
        // Left empty where setting the text is the whole case.
        std::function<void(marne1&, QWidget*)> edit;
        std::string after;
    } cases[] = {
        {"set", along, {}, along},
        {"a text that just fits", a, {}, a},
        {"dropped on itself at the start", along,
         [&](marne1& m, QWidget*) { dragTextTo(m, textArea(m)); }, along + along},
        {"a paste into an empty box", "",
         [&](marne1&, QWidget* box) {
             // The engine's clipboard, which the box pastes from; Qt's own is used only for the
             // copy check further down.
             clip = along;
             QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
         },
         along},
        {"a paste over the marker", along,
         [&](marne1& m, QWidget* box) {
             clip = "-";
             // Selects the last letter shown and the marker after it. The marker stands for all of
             // b, so one "-" replaces that letter and the whole rest.
             m.Text1.setSelStart(int(W) - 1);
             m.Text1.setSelLength(2);
             QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
         },
         std::string(W - 1, 'a') + "-"},
        {"typed at the start", along, [](marne1&, QWidget* box) { QTest::keyClicks(box, "xy"); },
         "xy" + along},
        {"typed at the end", along,
         [](marne1&, QWidget* box) {
             // The caret lands behind the marker, so the letter must follow the hidden rest and
             // not the part shown.
             QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(box, "z");
         },
         along + "z"},
        {"all selected and deleted", along,
         [](marne1&, QWidget* box) {
             QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(box, Qt::Key_Delete);
         },
         ""},
        {"all selected and typed over", along,
         [](marne1&, QWidget* box) {
             QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(box, "q");
         },
         "q"},
        {"the marker deleted", along,
         [](marne1&, QWidget* box) {
             QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
             // One Backspace takes the marker and with it all W letters it stands for.
             QTest::keyClick(box, Qt::Key_Backspace);
         },
         a},
        {"the marker deleted and the deletion undone", along,
         [](marne1&, QWidget* box) {
             QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(box, Qt::Key_Backspace);
             // Lets whatever the deletion queued run before the undo key arrives. The undo is not
             // expected to bring the rest back: the text stays a, shown without a marker.
             QApplication::processEvents();
             QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
         },
         a},
        {"a selection in the part shown replaced", along,
         [](marne1& m, QWidget*) {
             // Takes out letters 1 and 2, leaving 1 + 1 + (W - 3) characters before b; the hidden
             // rest must survive an edit that doesn't touch the marker.
             m.Text1.setSelStart(1);
             m.Text1.setSelLength(2);
             m.Text1.setSelText("-");
         },
         "a-" + std::string(W - 3, 'a') + b},
        {"line breaks in the rest", a + "\r\nb\rc", {}, a + "\nb\nc"},
        {"a character cut in two",
         std::string(W - 1, 'a') + "\U0001F600" + b,
         {},
         std::string(W - 1, 'a') + "\U0001F600" + b},
    };
    marne1& m = start();
    auto* box = static_cast<QPlainTextEdit*>(widgetOf(m.Text1));
    for (const Case& c : cases) {
        m.Text1.setText("");
        m.Text1.setText(c.text);
        if (c.edit)
            c.edit(m, box);
        EXPECT_TRUE(sameText(m.Text1.text(), c.after)) << c.what;
        const QString shown = box->toPlainText();
        const QString whole = QString::fromStdString(c.after);
        // Sizes here are UTF-16 units, not bytes: the character in the last case counts as two,
        // one on each side of the cut at W.
        if (whole.size() <= qsizetype(W)) {
            EXPECT_EQ(shown, whole) << c.what;
        } else {
            // Room for the marker and the two letters of "xy", the longest text typed into a box
            // that is already full.
            EXPECT_LE(shown.size(), qsizetype(W) + 3) << c.what;
            EXPECT_TRUE(shown.contains(QChar(TextArea::Marker))) << c.what;
        }
        // Copied whole, as a drag carries it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(sameText(m.Text1.selText(), c.after)) << c.what;
        // Emptied so that an earlier case's copy can't pass for this one. It also serves the
        // deleted case, where nothing is selected and an empty clipboard is the right answer.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(sameText(QGuiApplication::clipboard()->text().toStdString(), c.after))
            << c.what;
    }
}

TEST_F(StartWindowTest, DroppingElsewhereChangesNothing) {
    marne1& m = start();
    QWidget* targets[] = {widgetOf(m.Label1), widgetOf(m.Command1), widgetOf(m.Command3),
                          widgetOf(m.Demo)};
    for (QWidget* t : targets) {
        // Demo gets a fixed point in its own coordinates; the null point gives the others their
        // centre.
        dragTextTo(m, t, t == widgetOf(m.Demo) ? QPoint(20, 160) : QPoint());
        EXPECT_EQ(m.Text1.text(), "Try an option.") << t->objectName().toStdString();
        EXPECT_EQ(dragSource(), nullptr);
    }
    EXPECT_FALSE(ending()) << "a drop on Done pressed it";
    // Over another window of the program, which has no drop target there.
    dragTextTo(m, widgetOf(form<about>().Label1));
    EXPECT_EQ(m.Text1.text(), "Try an option.");
}

TEST_F(StartWindowTest, DoneEndsTheProgram) {
    marne1& m = start();
    m.Command1.press();
    EXPECT_TRUE(ending());
    // Both windows must be hidden as soon as the press returns, with no events run in between.
    EXPECT_FALSE(windowOf(m)->isVisible());
    EXPECT_FALSE(windowOf(form<about>())->isVisible());
}

TEST_F(StartWindowTest, AboutOkUnloadsAndTheNextShowIsBackAtTheCorner) {
    start();
    about& a = form<about>();
    // Far from the corner, so that a position kept from the old window would fail the checks
    // below.
    a.move(3000, 3000);
    a.Command1.press();
    EXPECT_FALSE(isLoaded<about>());
    // Runs the deferred destruction of the old window before a new one is made; a must not be used
    // from here on.
    settle();
    about& again = form<about>();
    again.show();
    EXPECT_NEAR(again.left(), 200, 15);
    EXPECT_NEAR(again.top(), 200, 15);
}

TEST_F(StartWindowTest, ClosingTheStartWindowByItsTitleBarUnloadsItAlone) {
    marne1& m = start();
    windowOf(m)->close();
    // Asked by type, since m may be gone once the window has closed.
    EXPECT_FALSE(isLoaded<marne1>());
    EXPECT_TRUE(isLoaded<about>());
}

TEST_F(StartWindowTest, AboutShownModallyWhileShownModelesslyWaitsForOk) {
    start();
    about& a = form<about>();
    bool waited = false;
    // Queued before the modal show, which runs its own event loop until the window goes: only this
    // callback presses OK, and without it the test would hang.
    QTimer::singleShot(20, [&] {
        waited = true;
        EXPECT_TRUE(windowOf(a)->isModal());
        a.Command1.press();
    });
    a.show(Modal);
    // Had show returned at once, the timer would not have fired yet and this would still be false.
    EXPECT_TRUE(waited);
    EXPECT_FALSE(isLoaded<about>());
}
