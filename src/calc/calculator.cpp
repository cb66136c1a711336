// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/calculator.h"

#include "app/about.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/engine.h"
#include "platform/forms/system.h"

using forms::CommandButton;

namespace {
// Joins the calculator's window to its engine: button handlers pass a key or a caption to engine_,
// then copy its display into Readout. Typed keys are looked up in two tables and press the
// matching button, so keyboard and mouse share one path. The engine reaches the window only
// through the outputs set in the constructor, which feed the trace list, message boxes and the
// beep. Drags out of the display or the memory list go through one hidden label that carries the
// text.
constexpr double CarrierWidth = 1000; // the carrier is never shown: any width serves

// The keyboard. Each key presses one button, exactly as a click on it does.
// A character is taken as typed, whatever key and shift state type it (the
// keypad's digits and operators included).
struct TypedKey {
    char typed;
    std::string_view button;
    // Tells apart the members of the number and Operator arrays; -1 is for a button that stands
    // alone, such as Decimal.
    int index = -1;
};
// The index is the button's place in its array, not the order of the characters: '*', 'x' and 'X'
// all press Operator 2, while '-' presses Operator 3.
constexpr TypedKey TypedKeys[] = {
    {'0', "number", 0},   {'1', "number", 1},   {'2', "number", 2},   {'3', "number", 3},
    {'4', "number", 4},   {'5', "number", 5},   {'6', "number", 6},   {'7', "number", 7},
    {'8', "number", 8},   {'9', "number", 9},   {'.', "Decimal"},     {'+', "Operator", 1},
    {'-', "Operator", 3}, {'*', "Operator", 2}, {'x', "Operator", 2}, {'X', "Operator", 2},
    {'/', "Operator", 0}, {'=', "Operator", 4},
};
// Keys that type no character of the table, by code and Ctrl/Alt state
// (Shift does not matter: a keypad key may come with it).
struct CodeKey {
    int keyCode;
    int ctrlAlt;
    std::string_view button;
    int index = -1;
};
// The Ctrl/Alt state must match exactly: Ctrl+Shift+C still copies, but Ctrl+Alt+C matches no row.
constexpr CodeKey CodeKeys[] = {
    {forms::KeyReturn, 0, "Operator", 4}, // the keypad's Enter too
    {forms::KeyEscape, 0, "Cancel"},      // Escape
    {forms::KeyDelete, 0, "CancelEntry"}, // Delete
    {forms::KeySeparator, 0, "Decimal"},  // the keypad's decimal key where it types ","
    {forms::KeyDecimal, 0, "Decimal"},    // the keypad's decimal key where it types "."
    {'C', forms::CtrlMask, "cop"},        // Ctrl+C
    {'V', forms::CtrlMask, "past"},       // Ctrl+V
};
} // namespace

Calculator::Calculator() : Form(calculatorLayout()) {
    number.onClick(&Calculator::number_Click);
    Decimal.onClick(&Calculator::Decimal_Click);
    Operator.onClick(&Calculator::Operator_Click);
    Cancel.onClick(&Calculator::Cancel_Click);
    CancelEntry.onClick(&Calculator::CancelEntry_Click);
    Command10.onClick(&Calculator::Command10_Click);
    Command7.onClick(&Calculator::Command7_Click);
    Command8.onClick(&Calculator::Command8_Click);
    Command9.onClick(&Calculator::Command9_Click);
    Command1.onClick(&Calculator::Command1_Click);
    Command2.onClick(&Calculator::Command2_Click);
    Command5.onClick(&Calculator::Command5_Click);
    cop.onClick(&Calculator::cop_Click);
    past.onClick(&Calculator::past_Click);
    Readout.onMouseDown(&Calculator::Readout_MouseDown);
    List1.onMouseDown(&Calculator::List1_MouseDown);
    Readout.onDragDrop(&Calculator::Readout_DragDrop);
    List1.onDragDrop(&Calculator::List1_DragDrop);
    byby.onClick(&Calculator::byby_Click);
    menuexit.onClick(&Calculator::menuexit_Click);
    menuabout.onClick(&Calculator::menuabout_Click);

    // showMessage hands the engine's type number straight to MessageBox, so the two sets of flags
    // must agree; this stops the build if they drift apart.
    static_assert(CalcEngine::divideByZeroType == (forms::MB_OK | forms::MB_ICONEXCLAMATION));
    engine_.setOutputs({
        .appendTrace = [this](const std::string& line) { List2.addItem(line); },
        .selectLastTrace = [this] { List2.setListIndex(List2.listCount() - 1); },
        .showMessage = [](const std::string& text, int type) { forms::MessageBox(text, type); },
        .beep = [] { sys::MessageBeep(forms::MB_ICONEXCLAMATION); },
    });
}

void Calculator::Form_Load() {
    engine_.initialise();
    [[maybe_unused]] int result = sys::KeepOnTop(hWnd(), true);
}

bool Calculator::pressForKey(std::string_view button, int index) {
    // The cast gives null both for a control that was not found and for one that is not a
    // CommandButton. The caller then leaves the key unconsumed.
    auto* b = dynamic_cast<CommandButton*>(findControl(button, index));
    if (!b)
        return false;
    b->pressShown();
    return true;
}

void Calculator::Form_KeyDown(int& KeyCode, int Shift) {
    const int ctrlAlt = Shift & (forms::CtrlMask | forms::AltMask);
    for (const CodeKey& k : CodeKeys)
        if (k.keyCode == KeyCode && k.ctrlAlt == ctrlAlt && pressForKey(k.button, k.index)) {
            // Zero marks the key as used. It is set only after a button was found, so other keys
            // keep their code.
            KeyCode = 0;
            return;
        }
}

void Calculator::Form_KeyPress(int& KeyAscii) {
    for (const TypedKey& k : TypedKeys)
        if (k.typed == KeyAscii && pressForKey(k.button, k.index)) {
            KeyAscii = 0;
            return;
        }
}

void Calculator::showDisplay() {
    Readout.setCaption(engine_.display());
}

// For engine operations that take no argument. Digits and operators need the button's caption, so
// their handlers call the engine themselves and refresh the display afterwards.
void Calculator::key(void (CalcEngine::*op)()) {
    (engine_.*op)();
    showDisplay();
}

void Calculator::number_Click(int Index) {
    // The caption is the engine's input, not just decoration: changing the text on a button
    // changes what is entered. The same holds for the operators.
    engine_.digitKey(number(Index).caption());
    showDisplay();
}

void Calculator::Decimal_Click() {
    key(&CalcEngine::decimalKey);
}

void Calculator::Operator_Click(int Index) {
    engine_.operatorKey(Operator(Index).caption());
    showDisplay();
}

void Calculator::Cancel_Click() {
    key(&CalcEngine::clearAll);
}

void Calculator::CancelEntry_Click() {
    key(&CalcEngine::clearEntry);
}

void Calculator::Command10_Click() {
    key(&CalcEngine::squareKey);
}

void Calculator::Command7_Click() {
    key(&CalcEngine::squareRootKey);
}

void Calculator::Command8_Click() {
    key(&CalcEngine::absoluteKey);
}

void Calculator::Command9_Click() {
    key(&CalcEngine::wholePartKey);
}

void Calculator::Command1_Click() {
    engine_.toggleTrace();
    // Read after the toggle, so this is the new state.
    if (engine_.TraceOn) {
        List2.setVisible(true);
        List2.setFocus(); // earlier lines stay
        // The memory list shrinks while the trace list is visible and gets its 2000 back when the
        // trace goes off.
        List1.setHeight(810);
        Command2.setVisible(true);
    } else {
        Command2.setVisible(false);
        List2.setVisible(false);
        List1.setHeight(2000);
    }
}

void Calculator::Command2_Click() {
    // Cancel gives "", which goes in as an empty line.
    List2.addItem(forms::AskText("Enter Note: "));
}

void Calculator::selectFirstWhenNoneSelected() {
    // Keep an item selected for the next Delete and drag; fails (skipped) when empty.
    if (List1.listIndex() < 0)
        List1.setListIndex(0);
}

void Calculator::Command5_Click() {
    List1.removeItem(List1.listIndex()); // nothing selected: skipped
    selectFirstWhenNoneSelected();
}

void Calculator::cop_Click() {
    // An empty display leaves the clipboard's contents alone.
    if (!engine_.display().empty())
        forms::clipboard().setText(engine_.display());
}

void Calculator::past_Click() {
    // An owner that never answered: the step fails and is skipped.
    if (auto text = forms::clipboard().getText()) {
        engine_.setDisplay(*text);
        showDisplay();
    }
}

void Calculator::beginCarrierDrag(const std::string& text, double left, double top,
                                  forms::Control& from) {
    // The label is the drag's source, so a drop handler reads this text through Source.text(). It
    // must be set before the drag begins.
    Label1.setCaption(text);
    double h = textHeight("A");
    // Centres the label on the given height: with top 300 and h 200 it spans 200 to 400.
    Label1.move(left, top - h / 2, CarrierWidth, h);
    Label1.drag();
    Label1.setDragIcon(from.dragIcon());
    Label1.drag(forms::DragBegin);
}

void Calculator::Readout_MouseDown(int Button, int, float, float Y) {
    if (Button != forms::RightButton)
        return;
    // Y counts from the top of Readout, so its own top is added to get a position in the window:
    // 120 + 45 = 165.
    beginCarrierDrag(engine_.display(), Readout.left() + Readout.width(), Readout.top() + Y,
                     Readout);
}

void Calculator::List1_MouseDown(int Button, int, float, float Y) {
    if (Button != forms::RightButton)
        return;
    beginCarrierDrag(List1.text(), List1.left(), List1.top() + Y, List1);
}

void Calculator::Readout_DragDrop(forms::Control& Source, float, float) {
    engine_.dropOnDisplay(Source.text());
    showDisplay();
}

void Calculator::List1_DragDrop(forms::Control& Source, float, float) {
    List1.addItem(Source.text());
    // The first item dropped into an empty list becomes the selected one; an existing selection is
    // left alone.
    selectFirstWhenNoneSelected();
}

void Calculator::byby_Click() {
    unload();
}

void Calculator::menuexit_Click() {
    unload();
}

void Calculator::menuabout_Click() {
    // Modal here, unlike the About window that opens with the start window.
    forms::form<about>().show(forms::Modal);
}
