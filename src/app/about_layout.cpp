// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about.h"

using namespace forms;

// clang-format off
const FormSpec& aboutLayout() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. The about class finds its controls by the names given here, so a name must change in
    // both places. Form_Load replaces left and top with 200 each.
    static const FormSpec layout{
        .name = "about", .caption = "About",
        .left = 945, .top = 1365, .width = 4875, .height = 2955,
        .border = Border::FixedSingle, .minButton = false, .maxButton = false,
        .backColor = rgb(192, 192, 192),
        .keyPreview = true, // Escape closes it, whatever has the focus
        .controls = {
            {.kind = Kind::Label, .name = "Label1", .caption = "", .left = 60, .top = 60, .width = 4695, .height = 555, .tabIndex = 0, .foreColor = rgb(0, 0, 255), .font = {"MS Sans Serif", 18}, .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
            {.kind = Kind::CommandButton, .name = "Command1", .caption = "Ok - fine!", .left = 1260, .top = 2400, .width = 1815, .height = 495, .tabIndex = 2},
        },
    };
    return layout;
}
// clang-format on
