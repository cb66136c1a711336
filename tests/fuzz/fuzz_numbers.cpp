// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric conversions: the full conversion and LeadingNumber agree, and
// the display text of any double reads back within its fifteen digits.
#include "fuzz_support.h"
#include "runtime/builtins.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Checks the number conversions against one another on two views of the input: the bytes as text,
// and the same bytes copied into a double and a float. roundTrip receives the doubles from both
// views. It requires the number text to be the display text, with a blank in front when there is
// no minus sign, and the display text to read back. Infinities and NaN leave before the reading
// back.
void roundTrip(double x) {
    const std::string shown = builtins::displayText(x);
    const std::string number = builtins::numberText(x);
    fuzz::check(number == (shown[0] == '-' ? shown : " " + shown),
                "NumberText is display text with a blank");
    (void)builtins::formatValue(runtime::Value(x), "00%");
    (void)builtins::formatValue(runtime::Value(x), "#,##0.00");
    if (!std::isfinite(x)) {
        return;
    }
    const auto back = builtins::toNumber(shown);
    fuzz::check(back.has_value(), "display text is a number");
    // The bound is relative: rounding to fifteen digits is off by at most about 5e-15 of the
    // value, so 1e-14 leaves some room, and zero has to come back exactly.
    fuzz::check(std::fabs(*back - x) <= std::fabs(x) * 1e-14, "display text keeps 15 digits");
    fuzz::check(builtins::toNumber(number) == back, "NumberText reads as display text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double leading = builtins::leadingNumber(text);
    fuzz::check(!std::isnan(leading) && !std::isinf(leading), "LeadingNumber is finite");
    const auto checked = builtins::leadingNumberInRange(text);
    fuzz::check(!checked || *checked == leading, "the checked leading number agrees");
    // As leading is finite by the check above, a number beyond the range has to appear there as
    // plus or minus the largest double.
    fuzz::check(checked || std::fabs(leading) == std::numeric_limits<double>::max(),
                "only a number beyond the range is refused");
    if (const auto full = builtins::toNumber(text)) {
        fuzz::check(*full == leading, "a full number is also the leading number");
        fuzz::check(checked == full, "a full number is in range for the leading rule too");
        roundTrip(*full);
    }
    if (size >= sizeof(double)) {
        double x = 0;
        std::memcpy(&x, data, sizeof x);
        roundTrip(x);
        float f = 0;
        std::memcpy(&f, data, sizeof f);
        const std::string single = builtins::singleText(f);
        if (std::isfinite(f)) {
            const auto back = builtins::toNumber(single);
            fuzz::check(back.has_value() && static_cast<float>(*back) == f,
                        "single text reads back as the same float");
        }
    }
    return 0;
}
