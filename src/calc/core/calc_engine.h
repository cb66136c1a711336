// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's arithmetic, apart from its window.
//
//   buttons (calculator.cpp) --keys--> CalcEngine --display text--> Readout
//                                          |--trace lines---------> List2
//                                          |--message-------------> message box
//                                          '--beep----------------> MessageBeep
//
// The display text is the entry buffer and the result at once: digits edit
// it, an operator key reads it, applies the operator pressed before it to
// the running value and writes the result back. Evaluation is strictly left
// to right. Numbers travel as display text and become numbers only when
// computed with, through the mixed values and built-ins of runtime/.
//
// The window owns the controls; after each key it copies display() into
// Readout. Paste and drops write the display from outside through
// setDisplay() and dropOnDisplay().
//
// A key that meets a text it cannot compute with, a number or a result
// beyond the range of a double, or the square root of a negative value
// changes nothing at all and beeps; so does a digit that has no "." to go in
// front of. Every text the display shows reads back, the largest double's
// rounded "1.79769313486232E+308" included.
#pragma once

#include "runtime/value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class CalcEngine {
  public:
    // What the window connects. Any of them may be left empty.
    struct Outputs {
        std::function<void(const std::string& line)> appendTrace; // List2.AddItem
        std::function<void()> selectLastTrace;                    // List2.ListIndex = ListCount - 1
        std::function<void(const std::string& text, int type)> showMessage; // modal MsgBox
        std::function<void()> beep;                                         // the warning beep
    };

    // Where the entry stands. Empty is the zero value, before initialise().
    enum class Entry {
        Empty,
        NONE, // no number entered since the last clear
        NUMS, // a number is being typed
        NEG,  // a minus waits for the number it makes negative
        OPS,  // an operator key was the last key
        CE,   // the entry was cleared; the pending operation survives
    };
    // The operator waiting to be applied: Blank (" ") before any, else the
    // operator key pressed last. Empty is the zero value, before initialise().
    enum class Op { Empty, Blank, Divide, Add, Multiply, Subtract, Equals };
    // The operator of an operator key's caption; Blank for any other text.
    static Op opOfKey(std::string_view op);

    static constexpr const char* divideByZeroText = "Can't divide by zero";
    static constexpr int divideByZeroType = 48; // OK button, exclamation icon

    CalcEngine() = default;
    explicit CalcEngine(Outputs outputs) : outputs_(std::move(outputs)) {}
    void setOutputs(Outputs outputs) { outputs_ = std::move(outputs); }

    // Form_Load's part. Until it runs the variables hold their zero values.
    void initialise();

    void digitKey(std::string_view digit); // caption of number(Index): "0".."9"
    void decimalKey();
    void operatorKey(std::string_view op); // caption of Operator(Index): "/" "+" "X" "-" "="
    void clearAll();                       // "C"
    void clearEntry();                     // "CE"
    void squareKey();                      // "sq"
    void squareRootKey();                  // "sqr"
    void absoluteKey();                    // "abs"
    void wholePartKey();                   // "int"

    // The caption of Readout, "0." from the layout.
    const std::string& display() const noexcept { return display_; }
    // Paste: the display alone changes; the next key treats the text like
    // any other display text.
    void setDisplay(std::string text) { display_ = std::move(text); }
    // A drop on the display: the text becomes the number being entered.
    void dropOnDisplay(std::string text);

    // The Trace button: TraceOn := Not TraceOn. The window reads TraceOn
    // afterwards to show or hide the trace list.
    void toggleTrace() noexcept { TraceOn = static_cast<std::int16_t>(~TraceOn); }

    // The form-level variables. Flags are 16-bit: -1 true, 0 false, any
    // non-zero value counts as set. Public so that the window's handlers
    // and tests read them by the names the handlers use; the operations
    // above are what changes them.
    std::int16_t TraceOn = 0;   // trace lines go to List2
    std::int16_t DecimalOn = 0; // a "." was typed in this entry: digits append
    std::int16_t OpCount = 0;   // 0 no number yet, 1 first operand taken, 2 second one complete
    Entry EntryState = Entry::Empty;
    Op PendingOp = Op::Empty;
    std::string LastEntry;      // display saved by every operator key
    runtime::Value Accumulator; // the running value
    runtime::Value Operand;     // right-hand side of the operation being applied

  private:
    void trace(const std::string& line) const;
    void selectLastTrace() const;
    void beep() const;
    // Applies PendingOp to Accumulator and Operand; empty when the key must
    // be refused.
    std::optional<runtime::Value> applyPending(const runtime::Value& operand) const;
    // Shows NumberText(x), or refuses the key when x is no finite number.
    void showFunctionResult(std::optional<double> x);

    std::string display_ = "0.";
    Outputs outputs_;
};
