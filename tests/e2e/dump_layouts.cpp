// SPDX-License-Identifier: GPL-3.0-or-later
// Every window's layout table as JSON, for the end-to-end tests (layouts.py):
// they click where the program itself puts a control, with no copy of its
// twips. Reads the tables only; no window is made.
#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "calendar/calendar.h"
#include "calendar/frm_date.h"
#include "clock/frm_clock.h"
#include "clock/frm_opts.h"

#include <cstdio>
#include <string>

namespace {

// The result includes the surrounding quotes, so callers add none. Only the quote, the backslash
// and bytes below 0x20 are escaped; bytes from 0x80 up pass unchanged, so the output is valid JSON
// text when the input is UTF-8.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    // Unsigned, because a negative char would pass the c < 0x20 test and be escaped as a control
    // character.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

int main() {
    const forms::FormSpec* windows[] = {&marne1Layout(),    &aboutLayout(),    &calculatorLayout(),
                                        &FRM_ClockLayout(), &FRM_OptsLayout(), &CalendarLayout(),
                                        &frmDateLayout()};
    std::printf("{");
    // Empty before the first window and a comma afterwards, since JSON allows none after the last
    // entry. The inner loop does the same for controls.
    const char* windowComma = "";
    for (const forms::FormSpec* w : windows) {
        std::printf("%s\n%s: {\"caption\": %s, \"width\": %d, \"height\": %d, \"controls\": [",
                    windowComma, quoted(w->name).c_str(), quoted(w->caption).c_str(), w->width,
                    w->height);
        const char* comma = "";
        for (const forms::ControlSpec& c : w->controls) {
            // The strings from quoted() live until this call ends, so their c_str() pointers stay
            // good while it prints.
            std::printf(
                "%s\n  {\"name\": %s, \"index\": %d, \"parent\": %s, \"parentIndex\": %d, "
                "\"caption\": %s, \"left\": %d, \"top\": %d, \"width\": %d, \"height\": %d}",
                comma, quoted(c.name).c_str(), c.index, quoted(c.parent).c_str(), c.parentIndex,
                quoted(c.caption).c_str(), c.left, c.top, c.width, c.height);
            comma = ",";
        }
        std::printf("]}");
        windowComma = ",";
    }
    std::printf("\n}\n");
    return 0;
}
