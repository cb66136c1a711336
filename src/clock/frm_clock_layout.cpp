// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/frm_clock.h"

using namespace forms;

// clang-format off
const FormSpec& FRM_ClockLayout() {
    // Position and size are replaced while loading; the caption is never
    // drawn, it names the strip to task lists and screen readers.
    static const FormSpec layout{
        .name = "FRM_Clock", .caption = "Clock",
        .left = 1515, .top = 7335, .width = 1440, .height = 240,
        .border = Border::None, .controlBox = false, .minButton = false, .maxButton = false,
        .showInTaskbar = false, .everyWorkspace = true,
        .controls = {
            {.kind = Kind::Timer, .name = "Timer1", .interval = 2000},
        },
    };
    return layout;
}
// clang-format on
