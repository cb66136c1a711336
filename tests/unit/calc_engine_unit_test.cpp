// The calculator engine driven by key sequences written as text: "1 + 2 ="
// presses 1, +, 2 and =. Tokens: a run of digits (one digit key each), ".",
// "+", "-", "X", "/", "=", "C", "CE", "sq", "sqr", "abs", "int", "trace"
// (the Trace button), "paste:TEXT" and "drop:TEXT" (the display written from
// outside; "_" in TEXT stands for a blank, nothing after ":" is the empty
// text).
//
// Everything the engine sends out is recorded in one ordered log: trace
// lines as they are, and the markers below. Each row compares the whole
// log, so a stray beep, message or trace line fails it.
#include "calc/calc_engine.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::Value;
using Log = std::vector<std::string>;

const std::string S = "<select>";
const std::string B = "<beep>";
const std::string M = "<message 48: Can't divide by zero>";

struct Calculator {
    CalcEngine engine;
    Log log;

    Calculator() {
        engine.setOutputs({
            .appendTrace = [this](const std::string& line) { log.push_back(line); },
            .selectLastTrace = [this] { log.push_back(S); },
            .showMessage =
                [this](const std::string& text, int type) {
                    log.push_back("<message " + std::to_string(type) + ": " + text + ">");
                },
            .beep = [this] { log.push_back(B); },
        });
        engine.initialise();
    }
};

std::string outsideText(std::string_view token, std::size_t prefix) {
    std::string text(token.substr(prefix));
    for (char& c : text) {
        if (c == '_') {
            c = ' ';
        }
    }
    return text;
}

// Presses one token; false when the token is unknown.
bool press(CalcEngine& e, std::string_view token) {
    if (token.starts_with("paste:")) {
        e.setDisplay(outsideText(token, 6));
    } else if (token.starts_with("drop:")) {
        e.dropOnDisplay(outsideText(token, 5));
    } else if (!token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos) {
        for (char d : token) {
            e.digitKey(std::string(1, d));
        }
    } else if (token == ".") {
        e.decimalKey();
    } else if (token == "+" || token == "-" || token == "X" || token == "/" || token == "=") {
        e.operatorKey(token);
    } else if (token == "C") {
        e.clearAll();
    } else if (token == "CE") {
        e.clearEntry();
    } else if (token == "sq") {
        e.squareKey();
    } else if (token == "sqr") {
        e.squareRootKey();
    } else if (token == "abs") {
        e.absoluteKey();
    } else if (token == "int") {
        e.wholePartKey();
    } else if (token == "trace") {
        e.toggleTrace();
    } else {
        return false;
    }
    return true;
}

void run(CalcEngine& e, std::string_view keys) {
    std::istringstream in{std::string(keys)};
    std::string token;
    while (in >> token) {
        ASSERT_TRUE(press(e, token)) << "unknown key token '" << token << "'";
    }
}

// A mixed value with its kind and, for numbers, every digit of the double.
std::string describe(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Empty:
        return "empty";
    case Value::Kind::Number: {
        std::array<char, 40> buf{};
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v.asNumber());
        return "number " + std::string(buf.data(), res.ptr);
    }
    case Value::Kind::Date:
        return "date";
    case Value::Kind::Text:
        return "text \"" + v.asText() + "\"";
    }
    return "?";
}

// EntryState and PendingOp as the window's description writes them, in the
// order of their enumerators; the zero values are empty.
std::string_view name(CalcEngine::Entry s) {
    constexpr std::string_view names[] = {"", "NONE", "NUMS", "NEG", "OPS", "CE"};
    return names[static_cast<int>(s)];
}

std::string_view name(CalcEngine::Op op) {
    constexpr std::string_view names[] = {"", " ", "/", "+", "X", "-", "="};
    return names[static_cast<int>(op)];
}

// The display and all eight variables, for comparing whole states.
std::string state(const CalcEngine& e) {
    std::ostringstream out;
    out << "display=\"" << e.display() << "\" TraceOn=" << e.TraceOn << " DecimalOn=" << e.DecimalOn
        << " OpCount=" << e.OpCount << " EntryState=\"" << name(e.EntryState) << "\" PendingOp=\""
        << name(e.PendingOp) << "\" LastEntry=\"" << e.LastEntry
        << "\" Accumulator=" << describe(e.Accumulator) << " Operand=" << describe(e.Operand);
    return out.str();
}

// ---- Key sequences: display and log -------------------------------------------

struct KeysCase {
    const char* keys;
    const char* display;
    Log log = {};
};

const KeysCase keysCases[] = {
    {"", "0."},
    // Entry editing.
    {"1 2", "12."},
    {"5 3 . 2", "53.2"},
    {". 5", "0.5"},
    {"1 . . 5", "1.5"},
    {"- .", "-0."},
    {"- 5", "-5."},
    {"- -", "-0."},
    {"paste:7 -", "-7"}, // the minus goes in front of whatever the display shows
    // Chains, strictly left to right, no repetition of the last operation.
    {"1 + 2 =", "3"},
    {"1 + 2 +", "3"},
    {"1 + 2 + 3 =", "6"},
    {"2 + 3 X 4 =", "20"},
    {"9 - 4 / 2 =", "2.5"},
    {"5 =", "5."},
    {"5 = =", "5."},
    {"1 + 2 = =", "3"},
    {"1 + 2 = 4", "4."},
    {"1 / 3 =", "0.333333333333333"},
    {"- . 5 X 3 =", "-1.5"},
    {"10000000 X 100000000 =", "1E+15"},
    // Minus after an operator starts a negative number; after "=" it subtracts.
    {"5 + - 3 =", "2"},
    {"5 = - 3 =", "2"},
    {"5 + - + 3 =", "-3"},
    {"5 X - 3 =", "-15"},
    // Addition reads the number at the start of each side's display text.
    {"drop:4x + 2 =", "6"},
    // Clearing.
    {"7 + 5 CE 2 =", "9"},
    {"7 + 5 C =", "0."},
    {"7 + 5 C 1 + 1 =", "2"},
    // Function keys: NumberText, and the digit that follows.
    {"3 sq", " 9"},
    {"9 sqr", " 3"},
    {"- 4 abs", " 4"},
    {"- 2 . 5 int", "-3"},
    {"2 . 5 int", " 2"},
    {"- sq", " 0"},
    {"2 . 5 sq 1", " 6.251"},
    {"2 sqr 5", " 15."},
    {"3 sq 1", " 9", {B}},
    {"3 sq + 1 =", "10"},
    {"2 X 3 sq =", "18"},
    // The top of the range: the largest double shows rounded above itself
    // and still reads back as that double.
    {"100 sq sq sq sq sq sq sq X 100 sq sq sq sq X 100 sq sq sq X 100 sq X 1 . 797693134862315 = "
     "abs",
     " 1.79769313486232E+308"},
    {"drop:1.797693134862315 X drop:1E+308 = - 1 =", "1.79769313486232E+308"},
    {"drop:1.797693134862315 X drop:1E+308 = / 2 =", "8.98846567431158E+307"},
    {"drop:-1.797693134862315 X drop:1E+308 = / 2 =", "-8.98846567431158E+307"},
    {"paste:-1.79769313486232E+308 abs", " 1.79769313486232E+308"},
    {"paste:1.79769313486232E+308 sqr", " 1.34078079299426E+154"},
    {"paste:1.79769313486232E+308 int", " 1.79769313486232E+308"},
    {"drop:1.79769313486232E+308 + drop:-1.79769313486232E+308 =", "0"},
    // Division by zero: message, then the running value goes on.
    {"8 / 0 =", "8.", {M}},
    {"8 / - . 0 0 =", "8.", {M}},
    {"8 / 0 = + 1 =", "9", {M}},
    {"8 / 0 X", "8.", {M}},
    // The display written from outside.
    {"5 + drop:3. =", "8"},
    {"1 + drop:1. 2", "12."},
    {"5 + 2 paste:3. =", "8"},
    {"5 + paste:3. 4", "4."},
    {"drop:2.5 7", "27."},
    {". 5 drop:abc 7", "abc7"},
    {"drop:12 5", "12", {B}},
    {"drop:_9 + 1 =", "10"},
    {"paste:", ""},
    // Trace lines, each group followed by selecting the last line.
    {"trace 1 + 2 =", "3", {"1.", "+", S, "2.", "=", "3", S}},
    {"trace - 5 + 2 =", "-3", {"-", "-0.", S, "-5.", "+", S, "2.", "=", "-3", S}},
    {"trace 5 + - 3 =", "2", {"5.", "+", S, "-", "-", S, "-3.", "=", "2", S}},
    {"trace 8 / 0 =", "8.", {"8.", "/", S, M, "0.", "=", "8.", S}},
    {"trace 7 + C", "0.", {"7.", "+", S, "Clear all", "0.", S}},
    {"trace 3 sq CE 5", "5.", {}},
    {"trace 1 + trace 2 =", "3", {"1.", "+", S}},
};

class CalcEngineKeys : public testing::TestWithParam<KeysCase> {};

TEST_P(CalcEngineKeys, DisplayAndOutputs) {
    const KeysCase& c = GetParam();
    Calculator calc;
    run(calc.engine, c.keys);
    EXPECT_EQ(calc.engine.display(), c.display) << "keys: " << c.keys;
    EXPECT_EQ(calc.log, c.log) << "keys: " << c.keys;
}

INSTANTIATE_TEST_SUITE_P(CalcKeySequences, CalcEngineKeys, testing::ValuesIn(keysCases));

// ---- Key sequences: the variables afterwards ----------------------------------

struct StateCase {
    const char* keys;
    std::int16_t traceOn;
    std::int16_t decimalOn;
    std::int16_t opCount;
    const char* entryState;
    const char* pendingOp;
    const char* lastEntry;
    Value accumulator;
    Value operand;
};

const StateCase stateCases[] = {
    // keys, TraceOn, DecimalOn, OpCount, EntryState, PendingOp, LastEntry, Accumulator, Operand
    {"", 0, 0, 0, "NONE", " ", "", Value(), Value()},
    {"5 .", 0, -1, 0, "NUMS", " ", "", Value(), Value()},
    {"-", 0, 0, 0, "NEG", " ", "0.", Value(), Value()},
    {"5 +", 0, 0, 1, "OPS", "+", "5.", Value("5."), Value()},
    {"5 + -", 0, 0, 1, "NEG", "+", "5.", Value("5."), Value()},
    {"5 + 3 X", 0, 0, 1, "OPS", "X", "3.", Value(8), Value("3.")},
    {"5 + 3 CE", 0, 0, 1, "CE", "+", "5.", Value("5."), Value()},
    {"5 + 3 X C", 0, 0, 0, "NONE", " ", "3.", Value(0), Value(0)},
    {"1 + 2 = 4 =", 0, 0, 1, "OPS", "=", "4.", Value("4."), Value("4.")},
    {"8 / 0 =", 0, 0, 1, "OPS", "=", "0.", Value("8."), Value("0.")},
    {"1 / 3 + 0 +", 0, 0, 1, "OPS", "+", "0.", Value(0.333333333333333), Value("0.")},
    {". 5 drop:7", 0, -1, 0, "NUMS", " ", "", Value(), Value()},
    {"5 + paste:9 sq", 0, 0, 1, "OPS", "+", "5.", Value("5."), Value()},
    {"trace", -1, 0, 0, "NONE", " ", "", Value(), Value()},
    {"trace trace", 0, 0, 0, "NONE", " ", "", Value(), Value()},
};

class CalcEngineState : public testing::TestWithParam<StateCase> {};

TEST_P(CalcEngineState, Variables) {
    const StateCase& c = GetParam();
    Calculator calc;
    run(calc.engine, c.keys);
    const CalcEngine& e = calc.engine;
    SCOPED_TRACE(std::string("keys: ") + c.keys);
    EXPECT_EQ(e.TraceOn, c.traceOn);
    EXPECT_EQ(e.DecimalOn, c.decimalOn);
    EXPECT_EQ(e.OpCount, c.opCount);
    EXPECT_EQ(name(e.EntryState), c.entryState);
    EXPECT_EQ(name(e.PendingOp), c.pendingOp);
    EXPECT_EQ(e.LastEntry, c.lastEntry);
    EXPECT_EQ(describe(e.Accumulator), describe(c.accumulator));
    EXPECT_EQ(describe(e.Operand), describe(c.operand));
}

INSTANTIATE_TEST_SUITE_P(CalcKeySequences, CalcEngineState, testing::ValuesIn(stateCases));

// Before Form_Load's part runs the variables hold their zero values and the
// display its layout text.
TEST(CalcEngineLoad, ZeroValuesUntilInitialised) {
    CalcEngine e;
    EXPECT_EQ(state(e), "display=\"0.\" TraceOn=0 DecimalOn=0 OpCount=0 EntryState=\"\" "
                        "PendingOp=\"\" LastEntry=\"\" Accumulator=empty Operand=empty");
}

// ---- Refused keys: nothing changes, one beep ----------------------------------

struct RefusedCase {
    const char* before; // keys that set the scene, trace on
    const char* key;    // the key that must be refused
};

// Digits beyond the range of a double, dropped whole.
const std::string hugeDrop = "drop:" + std::string(200000, '9');
const std::string hugeOperand = "5 + " + hugeDrop;

const RefusedCase refusedCases[] = {
    {"3 sq", "7"},                     // no "." to put the digit in front of
    {"drop:12", "5"},                  //   the same after a drop
    {"5 - - X 3", "="},                // running value "-"
    {"drop:abc X 2", "="},             // running value a word
    {"8 / drop:abc", "="},             // divisor a word: no message either
    {"5 X drop:ten", "="},             // operand a word
    {"drop:1e308 X drop:10", "="},     // beyond the range of a double
    {"drop:1e308 + drop:1e308", "="},  //   by addition
    {"drop:-1e308 - drop:1e308", "="}, //   by subtraction
    {"drop:1e308 / drop:0.001", "+"},  //   by division
    {"drop:1e200", "sq"},              //   by squaring
    {"drop:1e999", "sq"},              // input beyond the range, whichever key reads it
    {"drop:1E+400 + 1", "="},
    {"5 + drop:-1E+400", "="},
    {"drop:1E+400", "int"},
    {"drop:1.79769313486233E+308", "sqr"},
    {hugeDrop.c_str(), "int"},
    {hugeOperand.c_str(), "+"},
    {"- 4", "sqr"},        // square root of a negative value
    {"drop:abc", "sqr"},   // a word
    {"paste:", "abs"},     // the empty text
    {"drop:1.2.3", "abs"}, // no number as a whole
};

class CalcEngineRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(CalcEngineRefused, LeavesEverythingAndBeeps) {
    const RefusedCase& c = GetParam();
    Calculator calc;
    run(calc.engine, std::string("trace ") + c.before);
    const std::string before = state(calc.engine);
    calc.log.clear();
    run(calc.engine, c.key);
    EXPECT_EQ(state(calc.engine), before) << "key " << c.key << " after " << c.before;
    EXPECT_EQ(calc.log, Log{B}) << "key " << c.key << " after " << c.before;
}

INSTANTIATE_TEST_SUITE_P(CalcFailures, CalcEngineRefused, testing::ValuesIn(refusedCases));

// ---- Long random sequences -----------------------------------------------------

const std::vector<std::string> outsideTexts = {
    "7", "3.5", "-2", "abc",   "",    "1e308", "-1e308", std::string(400, '9'),
    "-", " 9",  "0.", "1.2.3", "-0.", "12",    ".5",     "2.5E-07",
};

const std::vector<std::string> keyTokens = {
    "0", "1", "2", "5", "9", ".", "+", "-", "X", "/", "=", "C", "CE", "sq", "sqr", "abs", "int",
};

bool isOperator(CalcEngine::Op op) {
    return op != CalcEngine::Op::Empty && op != CalcEngine::Op::Blank;
}

TEST(CalcEngineRandom, InvariantsHoldOverLongSequences) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        Calculator calc;
        for (int i = 0; i < 5000 && !testing::Test::HasFailure(); ++i) {
            std::string token;
            const unsigned pick = rng() % 40;
            if (pick < 3) {
                token =
                    (pick == 0 ? "paste:" : "drop:") + outsideTexts[rng() % outsideTexts.size()];
            } else if (pick == 3) {
                token = "trace";
            } else {
                token = keyTokens[rng() % keyTokens.size()];
            }
            const std::string before = state(calc.engine);
            const CalcEngine::Op pendingBefore = calc.engine.PendingOp;
            const bool traceBefore = calc.engine.TraceOn != 0;
            calc.log.clear();
            // Tokens from the text lists may hold blanks; press them whole.
            EXPECT_NO_THROW(ASSERT_TRUE(press(calc.engine, token)));

            const CalcEngine& e = calc.engine;
            SCOPED_TRACE("seed " + std::to_string(seed) + " key " + std::to_string(i) + " '" +
                         token + "' from " + before);
            // A finished key never leaves the second-operand step behind.
            EXPECT_TRUE(e.OpCount == 0 || e.OpCount == 1) << e.OpCount;
            EXPECT_NE(e.EntryState, CalcEngine::Entry::Empty);
            EXPECT_NE(e.PendingOp, CalcEngine::Op::Empty);
            if (e.OpCount != 0) {
                EXPECT_TRUE(isOperator(e.PendingOp)) << name(e.PendingOp);
            }
            EXPECT_TRUE(e.TraceOn == 0 || e.TraceOn == -1) << e.TraceOn;
            for (const std::string& entry : calc.log) {
                if (entry == B) {
                    EXPECT_EQ(calc.log, Log{B});
                    EXPECT_EQ(state(e), before);
                } else if (entry == M) {
                    EXPECT_TRUE(isOperator(CalcEngine::opOfKey(token)));
                    EXPECT_EQ(pendingBefore, CalcEngine::Op::Divide);
                } else {
                    // Trace lines and selections only while the trace is on.
                    EXPECT_TRUE(traceBefore);
                }
            }
        }
    }
}

} // namespace
