#include "calc/core/calc_engine.h"

#include "runtime/builtins.h"

#include <cmath>

using platform::Value;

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

void CalcEngine::initialise() {
    DecimalOn = False;
    OpCount = 0;
    EntryState = "NONE";
    PendingOp = " ";
}

void CalcEngine::digitKey(std::string_view digit) {
    std::string text = display_;
    std::int16_t decimalOn = DecimalOn;
    if (EntryState != "NUMS") {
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
    if (EntryState == "NEG") {
        text = "-" + text;
    }
    display_ = std::move(text);
    DecimalOn = decimalOn;
    EntryState = "NUMS";
}

void CalcEngine::decimalKey() {
    if (EntryState == "NEG") {
        display_ = "-0.";
    } else if (EntryState != "NUMS") {
        display_ = "0.";
    }
    // While a number is being typed a second "." changes nothing.
    DecimalOn = True;
    EntryState = "NUMS";
}

void CalcEngine::operatorKey(std::string_view op) {
    // Work on copies: a refused key must leave every variable as it was.
    const std::string lastEntry = display_;
    std::int16_t opCount = OpCount;
    if (EntryState == "NUMS") {
        ++opCount;
    }
    std::string entryState = EntryState;

    switch (opCount) {
    case 0:
        // An operator before any number: a minus makes that number negative.
        if (op == "-" && entryState != "NEG") {
            display_ = "-" + display_;
            entryState = "NEG";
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
        if (op == "-" && entryState != "NUMS" && PendingOp != "=") {
            display_ = "-";
            entryState = "NEG";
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
    EntryState = std::move(entryState);
    // A negative entry keeps the operator pressed before it pending.
    if (EntryState != "NEG") {
        EntryState = "OPS";
        PendingOp = std::string(op);
    }
}

std::optional<Value> CalcEngine::applyPending(const Value& operand) const {
    if (PendingOp == "+") {
        // Through LeadingNumber, so that two texts are added, not joined, and
        // a running value "-" counts as 0.
        const std::optional<double> left = builtins::leadingNumberInRange(Accumulator.toText());
        const std::optional<double> right = builtins::leadingNumberInRange(operand.toText());
        if (!left || !right) {
            return std::nullopt;
        }
        return inRange(*left + *right);
    }
    if (PendingOp == "=") {
        // The number as typed starts a new chain.
        return operand;
    }
    if (PendingOp != "-" && PendingOp != "X" && PendingOp != "/") {
        return Accumulator;
    }
    const std::optional<double> right = operand.toNumber();
    if (!right) {
        return std::nullopt;
    }
    if (PendingOp == "/" && *right == 0) {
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
    if (PendingOp == "-") {
        return inRange(*left - *right);
    }
    if (PendingOp == "X") {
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
    EntryState = "NONE";
    PendingOp = " ";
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
    EntryState = "CE";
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
    EntryState = "NUMS";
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
