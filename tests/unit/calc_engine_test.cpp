// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator engine driven by key sequences written as text; the cases
// are in tests/data/calc_keys.txt, the driver in tests/support.
//
// Everything the engine sends out is recorded in one ordered log, and a case
// with a display compares the whole log, so a stray beep, message or trace
// line fails it.
#include "calc_driver.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

const CalcCaseFile& caseFile() {
    static const CalcCaseFile file = readCalcCases(MARNE_CALC_CASES);
    return file;
}

template <typename Pred> std::vector<CalcCase> casesWith(Pred pred) {
    std::vector<CalcCase> out;
    for (const CalcCase& c : caseFile().cases) {
        if (pred(c)) {
            out.push_back(c);
        }
    }
    return out;
}

void run(Calculator& calc, const std::string& keys) {
    std::string bad;
    const std::vector<Press> presses = parseKeys(keys, &bad);
    ASSERT_TRUE(bad.empty()) << "unknown key token '" << bad << "'";
    for (const Press& p : presses) {
        apply(calc.engine, p);
    }
}

std::string where(const CalcCase& c) {
    return "calc_keys.txt line " + std::to_string(c.line) + ", keys: " + c.keys;
}

TEST(CalcCaseFile, ReadsWhole) {
    EXPECT_EQ(caseFile().errors, std::vector<std::string>{});
    EXPECT_FALSE(caseFile().cases.empty());
}

// The fuzz seeds are the cases in the fuzz target's bytes: they must read
// back as the same keys.
TEST(CalcCaseFile, FuzzBytesReadBackAsTheKeys) {
    for (const CalcCase& c : caseFile().cases) {
        std::vector<Press> presses = parseKeys(c.keys);
        if (c.refused) {
            const std::vector<Press> more = parseKeys(*c.refused);
            presses.insert(presses.end(), more.begin(), more.end());
        }
        const std::string bytes = encodeBytes(presses);
        ByteKeys in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        std::vector<Press> back;
        while (!in.done()) {
            back.push_back(in.next());
        }
        for (Press& p : presses) {
            p.text.resize(std::min<std::size_t>(p.text.size(), 65535));
        }
        EXPECT_EQ(back, presses) << where(c);
    }
}

// ---- Key sequences: display and log -------------------------------------------

class CalcEngineKeys : public testing::TestWithParam<CalcCase> {};

TEST_P(CalcEngineKeys, DisplayAndOutputs) {
    const CalcCase& c = GetParam();
    Calculator calc;
    run(calc, c.keys);
    EXPECT_EQ(calc.engine.display(), *c.display) << where(c);
    EXPECT_EQ(calc.out.log, c.log) << where(c);
}

INSTANTIATE_TEST_SUITE_P(CalcKeySequences, CalcEngineKeys,
                         testing::ValuesIn(casesWith([](const CalcCase& c) {
                             return c.display.has_value();
                         })));

// ---- Key sequences: the variables afterwards ----------------------------------

class CalcEngineState : public testing::TestWithParam<CalcCase> {};

TEST_P(CalcEngineState, Variables) {
    const CalcCase& c = GetParam();
    Calculator calc;
    run(calc, c.keys);
    EXPECT_EQ(EngineState(calc.engine).variables(), *c.variables) << where(c);
}

INSTANTIATE_TEST_SUITE_P(CalcKeySequences, CalcEngineState,
                         testing::ValuesIn(casesWith([](const CalcCase& c) {
                             return c.variables.has_value();
                         })));

// Before Form_Load's part runs the variables hold their zero values and the
// display its layout text.
TEST(CalcEngineLoad, ZeroValuesUntilInitialised) {
    CalcEngine e;
    EXPECT_EQ(EngineState(e).text(),
              "display=\"0.\" TraceOn=0 DecimalOn=0 OpCount=0 EntryState=\"\" "
              "PendingOp=\"\" LastEntry=\"\" Accumulator=empty Operand=empty");
}

// ---- Refused keys: nothing changes, one beep ----------------------------------

class CalcEngineRefused : public testing::TestWithParam<CalcCase> {};

TEST_P(CalcEngineRefused, LeavesEverythingAndBeeps) {
    const CalcCase& c = GetParam();
    Calculator calc;
    run(calc, c.keys);
    const EngineState before(calc.engine);
    calc.out.clear();
    run(calc, *c.refused);
    EXPECT_EQ(EngineState(calc.engine).text(), before.text()) << where(c);
    EXPECT_EQ(calc.out.log, Log{beepMark}) << where(c);
}

INSTANTIATE_TEST_SUITE_P(CalcFailures, CalcEngineRefused,
                         testing::ValuesIn(casesWith([](const CalcCase& c) {
                             return c.refused.has_value();
                         })));

// ---- Long random sequences -----------------------------------------------------

const std::vector<std::string> outsideTexts = {
    "7", "3.5", "-2", "abc",   "",    "1e308", "-1e308", std::string(400, '9'),
    "-", " 9",  "0.", "1.2.3", "-0.", "12",    ".5",     "2.5E-07",
};

const std::vector<std::string> keyTokens = {
    "0", "1", "2", "5", "9", ".", "+", "-", "X", "/", "=", "C", "CE", "sq", "sqr", "abs", "int",
};

TEST(CalcEngineRandom, InvariantsHoldOverLongSequences) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        Calculator calc;
        for (int i = 0; i < 5000 && !testing::Test::HasFailure(); ++i) {
            Press press;
            const unsigned pick = rng() % 40;
            if (pick < 3) {
                press = {pick == 0 ? Key::Paste : Key::Drop,
                         outsideTexts[rng() % outsideTexts.size()]};
            } else if (pick == 3) {
                press = {Key::Trace, {}};
            } else {
                press = parseKeys(keyTokens[rng() % keyTokens.size()]).at(0);
            }
            const std::string before = EngineState(calc.engine).text();
            EXPECT_EQ(pressChecked(calc, press), std::vector<std::string>{})
                << "seed " << seed << " key " << i << " '" << press.text << "' from " << before;
        }
    }
}

} // namespace
