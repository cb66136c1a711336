// The calculator engine driven by arbitrary input: each byte picks a key, and
// paste and drop operations take the bytes that follow as their text, so key
// sequences, binary texts, long texts and words all reach the engine.
//
// After every operation the engine's rules must hold: nothing throws; the
// variables keep their ranges (OpCount 0 or 1 between keys, EntryState and
// PendingOp past their zero values, TraceOn -1 or 0); a
// refused key beeps once and changes nothing; the divide-by-zero message
// comes only from an operator key with "/" pending; trace lines only while the
// trace is on.
#include "calc/calc_engine.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

struct Snapshot {
    std::string display;
    std::int16_t TraceOn, DecimalOn, OpCount;
    CalcEngine::Entry EntryState;
    CalcEngine::Op PendingOp;
    std::string LastEntry;
    platform::Value Accumulator, Operand;

    explicit Snapshot(const CalcEngine& e)
        : display(e.display()), TraceOn(e.TraceOn), DecimalOn(e.DecimalOn), OpCount(e.OpCount),
          EntryState(e.EntryState), PendingOp(e.PendingOp), LastEntry(e.LastEntry),
          Accumulator(e.Accumulator), Operand(e.Operand) {}

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct Outputs {
    int beeps = 0;
    int messages = 0;
    int traced = 0; // trace lines and selections
};

bool isOperator(CalcEngine::Op op) {
    return op != CalcEngine::Op::Empty && op != CalcEngine::Op::Blank;
}

// Reads the input front to back; running out of bytes gives zeros.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::string text(std::size_t length) {
        const std::size_t n = length < size_ - pos_ ? length : size_ - pos_;
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr std::string_view digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::string_view operators[] = {"+", "-", "X", "/", "="};

enum class Kind { Key, Operator, Outside, Trace };

// Presses what the next bytes say and tells what kind of operation it was.
Kind press(CalcEngine& e, Input& in) {
    const std::uint8_t b = in.byte();
    const unsigned op = b % 32;
    if (op < 10) {
        e.digitKey(digits[op]);
        return Kind::Key;
    }
    if (op < 15) {
        e.operatorKey(operators[op - 10]);
        return Kind::Operator;
    }
    switch (op) {
    case 15:
        e.decimalKey();
        return Kind::Key;
    case 16:
        e.clearAll();
        return Kind::Key;
    case 17:
        e.clearEntry();
        return Kind::Key;
    case 18:
        e.squareKey();
        return Kind::Key;
    case 19:
        e.squareRootKey();
        return Kind::Key;
    case 20:
        e.absoluteKey();
        return Kind::Key;
    case 21:
        e.wholePartKey();
        return Kind::Key;
    case 22:
        e.toggleTrace();
        return Kind::Trace;
    default:
        break;
    }
    // The rest write the display from outside: short texts most of the time,
    // long ones (up to 64 KiB) when the high bit is set.
    std::size_t length = in.byte();
    if ((b & 0x80) != 0) {
        length = length * 256 + in.byte();
    }
    std::string text = in.text(length);
    if ((op & 1) != 0) {
        e.setDisplay(std::move(text));
    } else {
        e.dropOnDisplay(std::move(text));
    }
    return Kind::Outside;
}

void checkInvariants(const CalcEngine& e) {
    fuzz::check(e.OpCount == 0 || e.OpCount == 1, "OpCount is 0 or 1 between keys");
    fuzz::check(e.EntryState != CalcEngine::Entry::Empty, "EntryState is one of its five states");
    fuzz::check(e.PendingOp != CalcEngine::Op::Empty, "PendingOp is blank or an operator");
    fuzz::check(e.OpCount == 0 || isOperator(e.PendingOp), "a taken operand has its operator");
    fuzz::check(e.TraceOn == 0 || e.TraceOn == -1, "TraceOn is -1 or 0");
    fuzz::check(e.DecimalOn == 0 || e.DecimalOn == -1, "DecimalOn is -1 or 0");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Outputs out;
    CalcEngine engine({
        .appendTrace = [&out](const std::string&) { ++out.traced; },
        .selectLastTrace = [&out] { ++out.traced; },
        .showMessage =
            [&out](const std::string& text, int type) {
                fuzz::check(text == CalcEngine::divideByZeroText &&
                                type == CalcEngine::divideByZeroType,
                            "the only message is the divide-by-zero one");
                ++out.messages;
            },
        .beep = [&out] { ++out.beeps; },
    });
    engine.initialise();
    checkInvariants(engine);

    Input in(data, size);
    while (!in.done()) {
        const Snapshot before(engine);
        out = {};
        Kind kind = Kind::Key;
        try {
            kind = press(engine, in);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "threw: %s\n", e.what());
            fuzz::fail("an operation threw");
        } catch (...) {
            fuzz::fail("an operation threw");
        }
        checkInvariants(engine);
        if (out.beeps != 0) {
            fuzz::check(out.beeps == 1 && out.messages == 0 && out.traced == 0,
                        "a refused key beeps once and says nothing else");
            fuzz::check(Snapshot(engine) == before, "a refused key changes nothing");
        }
        if (out.messages != 0) {
            fuzz::check(kind == Kind::Operator && before.PendingOp == CalcEngine::Op::Divide &&
                            out.messages == 1,
                        "the message comes from one operator key with / pending");
        }
        if (out.traced != 0) {
            fuzz::check(before.TraceOn != 0 && kind != Kind::Outside,
                        "trace lines only from keys while the trace is on");
        }
        if (kind == Kind::Outside) {
            fuzz::check(out.beeps == 0 && out.messages == 0, "writing the display is silent");
        }
    }
    return 0;
}
