// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc_driver.h"

#include <array>
#include <charconv>
#include <exception>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <type_traits>

namespace testsupport {

namespace {

// Turns key text or fuzz bytes into presses, sends them to a CalcEngine and checks what comes out.
// parseKeys and ByteKeys::next both yield presses, and encodeBytes writes the bytes that next
// reads, so those two have to change together. Calculator connects the engine's outputs to a
// recorder, which pressChecked clears before a press and examines after it, next to an EngineState
// taken beforehand. readCalcCases loads the case file and leaves the key texts unparsed.
constexpr std::array<std::string_view, 5> operators = {"+", "-", "X", "/", "="};

// The keys that take nothing, in the order of Key and of their fuzz bytes.
struct PlainKey {
    std::string_view token;
    Key key;
    void (CalcEngine::*press)();
};
// The entry at index i has to be the key numbered Key::Decimal + i, because apply and encodeBytes
// find their place through plainIndex and not by searching.
constexpr std::array<PlainKey, 8> plainKeys = {{
    {".", Key::Decimal, &CalcEngine::decimalKey},
    {"C", Key::ClearAll, &CalcEngine::clearAll},
    {"CE", Key::ClearEntry, &CalcEngine::clearEntry},
    {"sq", Key::Square, &CalcEngine::squareKey},
    {"sqr", Key::Root, &CalcEngine::squareRootKey},
    {"abs", Key::Absolute, &CalcEngine::absoluteKey},
    {"int", Key::Whole, &CalcEngine::wholePartKey},
    {"trace", Key::Trace, &CalcEngine::toggleTrace},
}};

// Valid just for the keys of the table above; a key numbered below Decimal would wrap round to a
// huge index. Callers handle digits, operators, paste and drop in cases of their own first.
std::size_t plainIndex(Key k) {
    return static_cast<std::size_t>(k) - static_cast<std::size_t>(Key::Decimal);
}

// "_" is a blank, "c{N}" is c N times.
std::string outsideText(std::string_view s) {
    std::string text;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] == '_' ? ' ' : s[i];
        std::size_t count = 1;
        // For "a{3}b" the count becomes 3 and i moves to the closing brace, so the loop goes on
        // with b and the result is "aaab". "_{3}" gives three blanks.
        if (i + 1 < s.size() && s[i + 1] == '{') {
            const auto close = s.find('}', i + 2);
            if (close != std::string_view::npos) {
                const auto res = std::from_chars(s.data() + i + 2, s.data() + close, count);
                if (res.ptr == s.data() + close) {
                    i = close;
                } else {
                    // from_chars may have stored the digits before a stray character, so the count
                    // is reset; "a{3x}" then stays as it is written.
                    count = 1;
                }
            }
        }
        text.append(count, c);
    }
    return text;
}

// Appends the presses of one token, or returns false and appends nothing. A run of digits becomes
// one press per digit, so "12" gives two, while "-5" is refused, being neither all digits nor an
// operator.
bool parseToken(std::string_view token, std::vector<Press>& out) {
    if (token.starts_with("paste:")) {
        out.push_back({Key::Paste, outsideText(token.substr(6))});
    } else if (token.starts_with("drop:")) {
        out.push_back({Key::Drop, outsideText(token.substr(5))});
    } else if (!token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos) {
        for (char d : token) {
            out.push_back({Key::Digit, std::string(1, d)});
        }
    } else if (isOperator(token)) {
        out.push_back({Key::Operator, std::string(token)});
    } else {
        for (const PlainKey& k : plainKeys) {
            if (k.token == token) {
                out.push_back({k.key, {}});
                return true;
            }
        }
        return false;
    }
    return true;
}

// Fields print as themselves; a field of enum type as its number.
template <typename T> void put(std::ostream& out, const T& v) {
    // if constexpr keeps the plain output from being compiled for a scoped enum, which has no
    // stream operator.
    if constexpr (std::is_enum_v<T>) {
        out << static_cast<long long>(v);
    } else {
        out << v;
    }
}

template <typename T> void putQuoted(std::ostream& out, const T& v) {
    out << '"' << v << '"';
}

} // namespace

std::string_view name(CalcEngine::Entry s) {
    // Indexed by the number of the enum value, so the names have to stay in the order of Entry.
    constexpr std::string_view names[] = {"", "NONE", "NUMS", "NEG", "OPS", "CE"};
    return names[static_cast<int>(s)];
}

std::string_view name(CalcEngine::Op op) {
    // The same holds here for the order of Op. The first two names stand for the values that
    // isOperator rejects.
    constexpr std::string_view names[] = {"", " ", "/", "+", "X", "-", "="};
    return names[static_cast<int>(op)];
}

bool isOperator(CalcEngine::Op op) {
    return op != CalcEngine::Op::Empty && op != CalcEngine::Op::Blank;
}

// The match is exact, so "X" is an operator and "x" is not.
bool isOperator(std::string_view s) {
    for (std::string_view op : operators) {
        if (s == op) {
            return true;
        }
    }
    return false;
}

std::vector<Press> parseKeys(std::string_view keys, std::string* bad) {
    std::vector<Press> out;
    std::istringstream in{std::string(keys)};
    std::string token;
    while (in >> token) {
        if (!parseToken(token, out)) {
            if (bad != nullptr) {
                *bad = token;
            }
            // The presses of earlier tokens are dropped as well. Blank input also gives an empty
            // list, so a caller can tell the two apart just by bad, which is left untouched on
            // success.
            return {};
        }
    }
    return out;
}

void apply(CalcEngine& e, const Press& p) {
    switch (p.key) {
    case Key::Digit:
        e.digitKey(p.text);
        break;
    case Key::Operator:
        e.operatorKey(p.text);
        break;
    case Key::Paste:
        e.setDisplay(p.text);
        break;
    case Key::Drop:
        e.dropOnDisplay(p.text);
        break;
    default:
        (e.*plainKeys[plainIndex(p.key)].press)();
        break;
    }
}

// ---- Bytes -------------------------------------------------------------------

namespace {
// Key bytes below 32; the rest of 23..31 write the display, odd ones as a
// paste, even ones as a drop.
constexpr std::uint8_t firstOperatorByte = 10;
// Bytes 10 to 14 index operators and 15 to 22 index plainKeys: 10 plus five operators is 15, and
// 15 plus eight plain keys is 23. A new entry in either table moves the constants after it and
// changes what existing seeds mean.
constexpr std::uint8_t firstPlainByte = 15;
constexpr std::uint8_t pasteByte = 23;
constexpr std::uint8_t dropByte = 24;
constexpr std::uint8_t longText = 0x80;
} // namespace

Press ByteKeys::next() {
    const std::uint8_t b = byte();
    // The low five bits choose the key, so 42 gives 10, which is "+". The top bit matters to paste
    // and drop alone.
    const unsigned op = b % 32;
    if (op < firstOperatorByte) {
        return {Key::Digit, std::string(1, static_cast<char>('0' + op))};
    }
    if (op < firstPlainByte) {
        return {Key::Operator, std::string(operators[op - firstOperatorByte])};
    }
    if (op < pasteByte) {
        return {plainKeys[op - firstPlainByte].key, {}};
    }
    std::size_t length = byte();
    // With the top bit set the length takes two bytes, high one first: 1 and 44 make 300.
    if ((b & longText) != 0) {
        length = length * 256 + byte();
    }
    // A length beyond the end of the input is cut to what is left, so any bytes make a valid
    // press.
    const std::size_t n = length < size_ - pos_ ? length : size_ - pos_;
    std::string text(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return {(op & 1) != 0 ? Key::Paste : Key::Drop, std::move(text)};
}

// The inverse of ByteKeys::next for presses whose text is at most 65535 characters long.
std::string encodeBytes(const std::vector<Press>& presses) {
    std::string out;
    for (const Press& p : presses) {
        switch (p.key) {
        case Key::Digit:
            out += static_cast<char>(p.text[0] - '0');
            break;
        case Key::Operator:
            // The position in the table is the byte's offset; a text that is not in the table adds
            // no byte.
            for (std::size_t i = 0; i < operators.size(); ++i) {
                if (operators[i] == p.text) {
                    out += static_cast<char>(firstOperatorByte + i);
                }
            }
            break;
        case Key::Paste:
        case Key::Drop: {
            // Two length bytes hold no more than 65535, so longer text is cut. A paste of 300
            // characters becomes 151 (23 with the top bit), 1, 44 and then the text.
            const std::size_t n = p.text.size() < 65536 ? p.text.size() : 65535;
            const std::uint8_t b = p.key == Key::Paste ? pasteByte : dropByte;
            if (n > 255) {
                out += static_cast<char>(b | longText);
                out += static_cast<char>(n / 256);
            } else {
                out += static_cast<char>(b);
            }
            out += static_cast<char>(n % 256);
            out.append(p.text, 0, n);
            break;
        }
        default:
            out += static_cast<char>(firstPlainByte + plainIndex(p.key));
            break;
        }
    }
    return out;
}

// ---- Outputs and state -------------------------------------------------------

std::string messageMark(const std::string& text, int type) {
    // Has the <marker> form that parseLog reads. The text must not contain '>', because parseLog
    // ends the item there.
    return "<message " + std::to_string(type) + ": " + text + ">";
}

Calculator::Calculator(bool keepLines) {
    // Without keepLines the counters still run, and they are all that pressChecked needs, so a
    // long run does not pile up lines.
    out.keepLines = keepLines;
    // The callbacks hold this, so the object has to stay at its address for as long as the engine
    // may call them.
    engine.setOutputs({
        .appendTrace =
            [this](const std::string& line) {
                ++out.traced;
                if (out.keepLines) {
                    out.log.push_back(line);
                }
            },
        .selectLastTrace =
            [this] {
                // Selecting the last line counts as trace output too, so traced is not a count of
                // lines.
                ++out.traced;
                if (out.keepLines) {
                    out.log.push_back(selectMark);
                }
            },
        .showMessage =
            [this](const std::string& text, int type) {
                ++out.messages;
                // A message with the right text but another type, or the reverse, counts as a
                // different message.
                if (text != CalcEngine::divideByZeroText || type != CalcEngine::divideByZeroType) {
                    ++out.otherMessages;
                }
                if (out.keepLines) {
                    out.log.push_back(messageMark(text, type));
                }
            },
        .beep =
            [this] {
                ++out.beeps;
                if (out.keepLines) {
                    out.log.push_back(beepMark);
                }
            },
    });
    // Comes after setOutputs so that anything reported during initialisation reaches the recorder.
    engine.initialise();
}

std::string describe(const runtime::Value& v) {
    using Kind = runtime::Value::Kind;
    switch (v.kind()) {
    case Kind::Empty:
        return "empty";
    case Kind::Number: {
        std::array<char, 40> buf{};
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so different numbers do not look equal when operator== compares these texts.
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v.asNumber());
        return "number " + std::string(buf.data(), res.ptr);
    }
    case Kind::Date:
        return "date";
    case Kind::Text:
        return "text \"" + v.asText() + "\"";
    }
    return "?";
}

// The snapshot that pressChecked compares with. A field added here also needs a line in
// operator==, or a refused key could change it unnoticed.
EngineState::EngineState(const CalcEngine& e)
    : display(e.display()), TraceOn(e.TraceOn), DecimalOn(e.DecimalOn), OpCount(e.OpCount),
      EntryState(e.EntryState), PendingOp(e.PendingOp), LastEntry(e.LastEntry),
      Accumulator(e.Accumulator), Operand(e.Operand) {}

std::string EngineState::variables() const {
    std::ostringstream out;
    out << "TraceOn=";
    put(out, TraceOn);
    out << " DecimalOn=";
    put(out, DecimalOn);
    out << " OpCount=";
    put(out, OpCount);
    out << " EntryState=";
    putQuoted(out, name(EntryState));
    out << " PendingOp=";
    putQuoted(out, name(PendingOp));
    out << " LastEntry=\"" << LastEntry << "\" Accumulator=" << describe(Accumulator)
        << " Operand=" << describe(Operand);
    return out.str();
}

std::string EngineState::text() const {
    return "display=\"" + display + "\" " + variables();
}

// The two values are compared through describe, which includes the kind: the number 5 and the text
// "5" are different.
bool operator==(const EngineState& a, const EngineState& b) {
    return a.display == b.display && a.TraceOn == b.TraceOn && a.DecimalOn == b.DecimalOn &&
           a.OpCount == b.OpCount && a.EntryState == b.EntryState && a.PendingOp == b.PendingOp &&
           a.LastEntry == b.LastEntry && describe(a.Accumulator) == describe(b.Accumulator) &&
           describe(a.Operand) == describe(b.Operand);
}

// ---- Rules -------------------------------------------------------------------

std::vector<std::string> pressChecked(Calculator& calc, const Press& p) {
    std::vector<std::string> broken;
    const auto check = [&broken](bool ok, const char* rule) {
        if (!ok) {
            broken.emplace_back(rule);
        }
    };
    // Has to be taken before apply, as the rules for refusals, messages and trace lines below
    // refer to the state the key met.
    const EngineState before(calc.engine);
    // Clears the counts of earlier presses, so that the rules judge this one alone.
    calc.out.clear();
    try {
        apply(calc.engine, p);
    } catch (const std::exception& e) {
        // An exception becomes a broken rule and the checks below still run, which shows the state
        // it left behind.
        broken.push_back(std::string("an operation threw: ") + e.what());
    } catch (...) {
        broken.emplace_back("an operation threw");
    }
    const CalcEngine& e = calc.engine;
    const Recorder& out = calc.out;
    check(e.OpCount == 0 || e.OpCount == 1, "OpCount is 0 or 1 between keys");
    check(e.EntryState != CalcEngine::Entry::Empty, "EntryState is one of its five states");
    check(e.PendingOp != CalcEngine::Op::Empty, "PendingOp is blank or an operator");
    // With OpCount at 1 a first operand is waiting, which makes sense only with an operator to
    // apply to it.
    check(e.OpCount == 0 || isOperator(e.PendingOp), "a taken operand has its operator");
    check(e.TraceOn == 0 || e.TraceOn == -1, "TraceOn is -1 or 0");
    check(e.DecimalOn == 0 || e.DecimalOn == -1, "DecimalOn is -1 or 0");
    // A beep marks the key as refused, so it may not come with a message, trace output or any
    // change of state.
    if (out.beeps != 0) {
        check(out.beeps == 1 && out.messages == 0 && out.traced == 0,
              "a refused key beeps once and says nothing else");
        check(EngineState(e) == before, "a refused key changes nothing");
    }
    check(out.otherMessages == 0, "the only message is the divide-by-zero one");
    if (out.messages != 0) {
        // Looks at the operator pending before the press, since the key may have replaced it by
        // now. In "6 / 0 =" the message may come at "=", where "/" is pending.
        check(p.key == Key::Operator && before.PendingOp == CalcEngine::Op::Divide &&
                  out.messages == 1,
              "the message comes from one operator key with / pending");
    }
    const bool outside = p.key == Key::Paste || p.key == Key::Drop;
    if (out.traced != 0) {
        // Goes by the trace setting before the press: the key that turns the trace on may not
        // write a line yet, the one that turns it off still may.
        check(before.TraceOn != 0 && !outside, "trace lines only from keys while the trace is on");
    }
    if (outside) {
        check(out.beeps == 0 && out.messages == 0, "writing the display is silent");
    }
    return broken;
}

// ---- The case file -----------------------------------------------------------

namespace {

// `"text"` items and `<marker>` items, blank separated.
bool parseLog(std::istream& in, Log& log) {
    // Running out of input after blanks ends the loop, so an empty log line is valid and adds
    // nothing.
    for (char c; in >> std::ws && in.get(c);) {
        if (c == '"') {
            // Puts the opening quote back, because std::quoted needs to see it to read up to the
            // closing one; inside, a backslash escapes a quote.
            in.unget();
            std::string item;
            if (!(in >> std::quoted(item))) {
                return false;
            }
            log.push_back(item);
        } else if (c == '<') {
            std::string rest;
            if (!std::getline(in, rest, '>')) {
                return false;
            }
            // getline drops the '>' it stops at and the '<' was already taken, so both are put
            // back.
            log.push_back("<" + rest + ">");
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// A keys line opens a case and the lines after it fill that case until the next one. Errors are
// collected with their line number and reading goes on, so one run reports all the bad lines.
CalcCaseFile readCalcCases(const std::filesystem::path& file) {
    CalcCaseFile result;
    std::ifstream in(file);
    if (!in) {
        result.errors.push_back("cannot read " + file.string());
        return result;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto error = [&](const std::string& what) {
            result.errors.push_back("line " + std::to_string(number) + ": " + what);
        };
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto blank = line.find(' ');
        // Without a blank in the line, blank is npos and substr takes the whole line as the word.
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "keys") {
            CalcCase c;
            // The number of the keys line; calc_seeds names its seed files by it.
            c.line = number;
            c.keys = rest;
            result.cases.push_back(std::move(c));
            continue;
        }
        // Guards the back() below, which needs at least one case.
        if (result.cases.empty()) {
            error("\"" + word + "\" before the first keys line");
            continue;
        }
        CalcCase& c = result.cases.back();
        std::istringstream fields(rest);
        if (word == "display") {
            std::string text;
            // std::quoted also accepts a bare word, so the first character is checked as well;
            // rest.empty() comes before rest[0] for a line with no text.
            if (!(fields >> std::quoted(text)) || rest.empty() || rest[0] != '"') {
                error("display wants a quoted text");
            }
            c.display = text;
        } else if (word == "log") {
            // Items are appended, so a second log line in the same case continues the first.
            if (!parseLog(fields, c.log)) {
                error("log wants \"text\" and <marker> items");
            }
        } else if (word == "state") {
            c.variables = rest;
        } else if (word == "refused") {
            // A refused line without text still sets a value, an empty one, which differs from
            // having no such line.
            c.refused = rest;
        } else {
            error("unknown line \"" + word + "\"");
        }
    }
    return result;
}

} // namespace testsupport
