// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/value.h"

#include "runtime/builtins.h"

namespace runtime {

Value Value::date(double serial) noexcept {
    // The DateSerial wrapper is what sets a date apart from a number: Value(2.0) and date(2.0) are
    // of different kinds and compare unequal.
    return Value(DateSerial{serial});
}

double Value::asNumber() const noexcept {
    if (const auto* n = std::get_if<double>(&data_)) {
        return *n;
    }
    if (const auto* d = std::get_if<DateSerial>(&data_)) {
        return d->serial;
    }
    return 0;
}

const std::string& Value::asText() const noexcept {
    // Static because a reference is returned. For a text the reference points into this Value and
    // is good only while that stays alive and unchanged.
    static const std::string empty;
    const auto* t = std::get_if<std::string>(&data_);
    return t != nullptr ? *t : empty;
}

std::string Value::toText() const {
    // kind() is the variant's index cast to Kind, so the enumerators and the variant's
    // alternatives must keep the same order.
    switch (kind()) {
    case Kind::Empty:
        return {};
    case Kind::Number:
        return builtins::displayText(asNumber());
    case Kind::Date:
        return builtins::dateText(asNumber());
    case Kind::Text:
        return asText();
    }
    return {};
}

std::optional<double> Value::toNumber() const {
    switch (kind()) {
    case Kind::Empty:
        return 0.0;
    case Kind::Number:
    case Kind::Date:
        return asNumber();
    case Kind::Text:
        return builtins::toNumber(asText());
    }
    return std::nullopt;
}

Value join(const Value& left, const Value& right) {
    // The result is a Text even when both sides are Empty.
    return Value(left.toText() + right.toText());
}

} // namespace runtime
