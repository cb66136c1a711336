// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/full_date.h"

#include "runtime/builtins.h"

// Formats the serial as weekday, day, month and year; empty on failure.
std::string FullDate(double serial) {
    return builtins::formatValue(runtime::Value::date(serial), "dddd, d mmmm yyyy").value_or("");
}
