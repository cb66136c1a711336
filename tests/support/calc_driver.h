// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the calculator engine from tests, fuzz targets and benchmarks: one
// set of keys, one recorder of what the engine sends out, one snapshot of its
// state, one set of rules every key must keep, and the case file.
//
// Keys written as text: "1 + 2 =" presses 1, +, 2 and =. Tokens: a run of
// digits (one digit key each), ".", "+", "-", "X", "/", "=", "C", "CE", "sq",
// "sqr", "abs", "int", "trace" (the Trace button), "paste:TEXT" and
// "drop:TEXT" (the display written from outside; in TEXT "_" stands for a
// blank, "c{N}" for the character c N times, nothing after ":" is the empty
// text).
#pragma once

#include "calc/core/calc_engine.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Digits, operators and the display written from outside carry a text; the
// keys from Decimal on take nothing.
enum class Key {
    Digit,
    Operator,
    Paste,
    Drop,
    Decimal,
    ClearAll,
    ClearEntry,
    Square,
    Root,
    Absolute,
    Whole,
    Trace
};

struct Press {
    Key key;
    std::string text; // digit, operator caption, or pasted/dropped text
    friend bool operator==(const Press&, const Press&) = default;
};

bool isOperator(std::string_view s);
bool isOperator(CalcEngine::Op op);

// EntryState and PendingOp as the window's description writes them, in the
// order of their enumerators; the zero values are empty.
std::string_view name(CalcEngine::Entry s);
std::string_view name(CalcEngine::Op op);

// The presses a line of key tokens stands for; empty with `bad` set to the
// first unknown token when there is one.
std::vector<Press> parseKeys(std::string_view keys, std::string* bad = nullptr);
void apply(CalcEngine& e, const Press& p);

// The fuzz targets' input: each byte picks a key; paste and drop take the
// bytes that follow as their text (a length byte, two when the key byte's
// high bit is set). Running out of bytes gives zeros.
class ByteKeys {
  public:
    ByteKeys(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    Press next();

  private:
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};
// The bytes that ByteKeys reads back as these presses (texts cut to 64 KiB).
std::string encodeBytes(const std::vector<Press>& presses);

// Everything the engine sends out, in one ordered log: trace lines as they
// are and the markers below; the counts say the same without the texts.
using Log = std::vector<std::string>;
inline const std::string selectMark = "<select>";
inline const std::string beepMark = "<beep>";
std::string messageMark(const std::string& text, int type);

struct Recorder {
    bool keepLines = true;
    Log log;
    int beeps = 0;
    int messages = 0;
    int otherMessages = 0; // any message but the divide-by-zero one
    int traced = 0;        // trace lines and selections
    void clear() {
        log.clear();
        beeps = messages = otherMessages = traced = 0;
    }
};

// An engine wired to a recorder, initialised as the window does it.
struct Calculator {
    Recorder out;
    CalcEngine engine;
    explicit Calculator(bool keepLines = true);
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;
};

// The display and all eight variables. Values compare by kind and every digit,
// so that 0 and -0 differ.
struct EngineState {
    std::string display;
    decltype(CalcEngine::TraceOn) TraceOn;
    decltype(CalcEngine::DecimalOn) DecimalOn;
    decltype(CalcEngine::OpCount) OpCount;
    decltype(CalcEngine::EntryState) EntryState;
    decltype(CalcEngine::PendingOp) PendingOp;
    decltype(CalcEngine::LastEntry) LastEntry;
    runtime::Value Accumulator;
    runtime::Value Operand;

    explicit EngineState(const CalcEngine& e);
    // "TraceOn=0 DecimalOn=0 ... Operand=empty", the form of the case file.
    std::string variables() const;
    // The display and the variables.
    std::string text() const;
    friend bool operator==(const EngineState& a, const EngineState& b);
};

std::string describe(const runtime::Value& v);

// Presses one key and checks the rules that hold after every key: the
// variables stay in their ranges; a refused key beeps once and changes
// nothing; the divide-by-zero message, the only one, comes from one operator
// key with "/" pending; trace lines come only from keys while the trace is
// on; nothing throws. Gives the rules broken, none when all hold.
std::vector<std::string> pressChecked(Calculator& calc, const Press& p);

// One case of the case file: the keys from a blank start and what must hold
// afterwards. Each part is checked only when the file gives it.
struct CalcCase {
    int line = 0;
    std::string keys;
    std::optional<std::string> display; // with it, the whole output log is `log`
    Log log;
    std::optional<std::string> variables; // EngineState::variables()
    std::optional<std::string> refused;   // a key that must change nothing and beep
};

struct CalcCaseFile {
    std::vector<CalcCase> cases;
    std::vector<std::string> errors; // "line N: what"
};

CalcCaseFile readCalcCases(const std::filesystem::path& file);

} // namespace testsupport
