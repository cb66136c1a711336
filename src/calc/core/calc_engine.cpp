// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/core/calc_engine.h"

#include "runtime/builtins.h"

#include <cmath>

using runtime::Value;

namespace {

bool isSet(std::int16_t flag) {
    return flag != 0;
}

constexpr std::int16_t True = -1;
constexpr std::int16_t False = 0;

// A computed number the display can take; infinities mean the range of a
// double was left.
std::optional<double> inRange(double x) {
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    return x;
}

} // namespace

CalcEngine::Op CalcEngine::opOfKey(std::string_view op) {
    struct Key {
        std::string_view caption;
        Op op;
    };
    static constexpr Key keys[] = {
        {"/", Op::Divide},   {"+", Op::Add},    {"X", Op::Multiply},
        {"-", Op::Subtract}, {"=", Op::Equals},
    };
    for (const Key& k : keys)
        if (k.caption == op)
            return k.op;
    return Op::Blank;
}

void CalcEngine::initialise() {
    DecimalOn = False;
    OpCount = 0;
    EntryState = Entry::NONE;
    PendingOp = Op::Blank;
}

void CalcEngine::digitKey(std::string_view digit) {
    std::string text = display_;
    std::int16_t decimalOn = DecimalOn;
    if (EntryState != Entry::NUMS) {
        text = ".";
        decimalOn = False;
    }
    if (isSet(decimalOn)) {
        text += digit;
    } else {
        const auto point = text.find('.');
        if (point == std::string::npos) {
            // Nothing to insert in front of (a pasted, dropped or computed
            // text): the key is ignored.
            beep();
            return;
        }
        text = text.substr(0, point) + std::string(digit) + ".";
    }
    if (EntryState == Entry::NEG) {
        text = "-" + text;
    }
    display_ = std::move(text);
    DecimalOn = decimalOn;
    EntryState = Entry::NUMS;
}

void CalcEngine::decimalKey() {
    if (EntryState == Entry::NEG) {
        display_ = "-0.";
    } else if (EntryState != Entry::NUMS) {
        display_ = "0.";
    }
    // While a number is being typed a second "." changes nothing.
    DecimalOn = True;
    EntryState = Entry::NUMS;
}

void CalcEngine::operatorKey(std::string_view op) {
    // Work on copies: a refused key must leave every variable as it was.
    const std::string lastEntry = display_;
    std::int16_t opCount = OpCount;
    if (EntryState == Entry::NUMS) {
        ++opCount;
    }
    Entry entryState = EntryState;

    switch (opCount) {
    case 0:
        // An operator before any number: a minus makes that number negative.
        if (op == "-" && entryState != Entry::NEG) {
            display_ = "-" + display_;
            entryState = Entry::NEG;
        }
        if (isSet(TraceOn)) {
            trace(std::string(op));
            trace(display_);
            selectLastTrace();
        }
        break;
    case 1:
        // The display still shows the running value (or the first operand).
        Accumulator = Value(display_);
        // A minus right after another operator starts a negative number;
        // right after "=" it subtracts.
        if (op == "-" && entryState != Entry::NUMS && PendingOp != Op::Equals) {
            display_ = "-";
            entryState = Entry::NEG;
        }
        if (isSet(TraceOn)) {
            trace(display_);
            trace(std::string(op));
            selectLastTrace();
        }
        break;
    case 2: {
        const Value operand(lastEntry);
        std::optional<Value> result = applyPending(operand);
        if (!result) {
            beep();
            return;
        }
        Operand = operand;
        Accumulator = std::move(*result);
        if (isSet(TraceOn)) {
            trace(display_);
        }
        display_ = Accumulator.toText();
        if (isSet(TraceOn)) {
            trace(std::string(op));
            trace(display_);
            selectLastTrace();
        }
        opCount = 1;
        break;
    }
    default:
        break;
    }

    LastEntry = lastEntry;
    OpCount = opCount;
    EntryState = entryState;
    // A negative entry keeps the operator pressed before it pending.
    if (EntryState != Entry::NEG) {
        EntryState = Entry::OPS;
        PendingOp = opOfKey(op);
    }
}

std::optional<Value> CalcEngine::applyPending(const Value& operand) const {
    if (PendingOp == Op::Add) {
        // Through LeadingNumber, so that two texts are added, not joined, and
        // a running value "-" counts as 0.
        const std::optional<double> left = builtins::leadingNumberInRange(Accumulator.toText());
        const std::optional<double> right = builtins::leadingNumberInRange(operand.toText());
        if (!left || !right) {
            return std::nullopt;
        }
        return inRange(*left + *right);
    }
    if (PendingOp == Op::Equals) {
        // The number as typed starts a new chain.
        return operand;
    }
    if (PendingOp != Op::Subtract && PendingOp != Op::Multiply && PendingOp != Op::Divide) {
        return Accumulator;
    }
    const std::optional<double> right = operand.toNumber();
    if (!right) {
        return std::nullopt;
    }
    if (PendingOp == Op::Divide && *right == 0) {
        // The key goes on after the message, with the running value kept.
        if (outputs_.showMessage) {
            outputs_.showMessage(divideByZeroText, divideByZeroType);
        }
        return Accumulator;
    }
    const std::optional<double> left = Accumulator.toNumber();
    if (!left) {
        return std::nullopt;
    }
    if (PendingOp == Op::Subtract) {
        return inRange(*left - *right);
    }
    if (PendingOp == Op::Multiply) {
        return inRange(*left * *right);
    }
    return inRange(*left / *right);
}

void CalcEngine::clearAll() {
    display_ = "0.";
    Accumulator = 0;
    Operand = 0;
    DecimalOn = False;
    OpCount = 0;
    EntryState = Entry::NONE;
    PendingOp = Op::Blank;
    if (isSet(TraceOn)) {
        trace("Clear all");
        trace(display_);
        selectLastTrace();
    }
}

void CalcEngine::clearEntry() {
    // The pending operation survives and continues with the next number.
    display_ = "0.";
    DecimalOn = False;
    EntryState = Entry::CE;
}

void CalcEngine::squareKey() {
    const std::optional<double> x = builtins::leadingNumberInRange(display_);
    showFunctionResult(x ? inRange(*x * *x) : std::nullopt);
}

void CalcEngine::squareRootKey() {
    const std::optional<double> x = builtins::toNumber(display_);
    showFunctionResult(x ? builtins::squareRoot(*x) : std::nullopt);
}

void CalcEngine::absoluteKey() {
    const std::optional<double> x = builtins::toNumber(display_);
    showFunctionResult(x ? std::optional<double>(builtins::absolute(*x)) : std::nullopt);
}

void CalcEngine::wholePartKey() {
    const std::optional<double> x = builtins::leadingNumberInRange(display_);
    showFunctionResult(x ? std::optional<double>(builtins::floorValue(*x)) : std::nullopt);
}

void CalcEngine::showFunctionResult(std::optional<double> x) {
    if (!x || !std::isfinite(*x)) {
        beep();
        return;
    }
    // EntryState stays: a digit typed next edits this text.
    display_ = builtins::numberText(*x);
}

void CalcEngine::dropOnDisplay(std::string text) {
    display_ = std::move(text);
    EntryState = Entry::NUMS;
}

void CalcEngine::trace(const std::string& line) const {
    if (outputs_.appendTrace) {
        outputs_.appendTrace(line);
    }
}

void CalcEngine::selectLastTrace() const {
    if (outputs_.selectLastTrace) {
        outputs_.selectLastTrace();
    }
}

void CalcEngine::beep() const {
    if (outputs_.beep) {
        outputs_.beep();
    }
}
