// SPDX-License-Identifier: GPL-3.0-or-later
// Date serials of known days for case tables; a day that does not exist
// throws, which fails the test that names it.
#pragma once

#include "runtime/builtins.h"

namespace testsupport {

inline double date(int y, int m, int d) {
    return builtins::makeDate(y, m, d).value();
}

inline double dateTime(int y, int mo, int d, int h, int mi, int s) {
    return builtins::makeDateTime(y, mo, d, h, mi, s).value();
}

} // namespace testsupport
