// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/marne1.h"

using namespace forms;

// clang-format off
const FormSpec& marne1Layout() {
    // Built once, on the first call. Positions and sizes are in twips, 15 to a pixel at 96 dots
    // per inch, so the width of 6675 is 445 pixels. The frame sits at 0, 0, so a position inside
    // it is also a position in the window. It is 45 twips taller than the window's 3330, which
    // leaves no uncovered strip at the bottom. The names must match those that marne1 passes to
    // control(), and each parent must name the frame. Command5 starts hidden until a clock has
    // been opened, and Picture1 is hidden because it serves only as the drag pointer.
    static const FormSpec layout{
        .name = "marne1", .caption = "Marne Demo",
        .left = 2445, .top = 2820, .width = 6675, .height = 3330,
        .border = Border::FixedDouble, .minButton = false, .maxButton = false,
        .controls = {
            // Every control lies in the frame Demo, which covers the window.
            {.kind = Kind::Frame, .name = "Demo", .caption = " Demo   ", .left = 0, .top = 0, .width = 6675, .height = 3375, .tabIndex = 0, .backColor = rgb(192, 192, 192), .foreColor = rgb(0, 0, 0), .font = {"MS Sans Serif", 13.5}},
            {.kind = Kind::TextBox, .name = "Text1", .parent = "Demo", .caption = "Try an option.", .left = 2820, .top = 360, .width = 3795, .height = 1995, .tabIndex = 1, .backColor = rgb(255, 255, 255), .font = {"MS Sans Serif", 9.75}, .multiLine = true, .accessibleName = "Help text"},
            {.kind = Kind::CommandButton, .name = "Command1", .parent = "Demo", .caption = "Done", .left = 5340, .top = 2760, .width = 1215, .height = 435, .tabIndex = 2},
            {.kind = Kind::PictureBox, .name = "Picture1", .parent = "Demo", .left = 240, .top = 2520, .width = 555, .height = 615, .tabIndex = 3, .visible = false, .picture = "hand_page", .accessibleName = "Drag pointer"},
            {.kind = Kind::CommandButton, .name = "Command2", .parent = "Demo", .caption = "Clock", .left = 1920, .top = 2520, .width = 1095, .height = 375, .tabIndex = 4},
            {.kind = Kind::CommandButton, .name = "Command3", .parent = "Demo", .caption = "Calculator", .left = 3660, .top = 2640, .width = 1095, .height = 375, .tabIndex = 5},
            {.kind = Kind::CommandButton, .name = "Command4", .parent = "Demo", .caption = "Calendar", .left = 780, .top = 2520, .width = 1035, .height = 375, .tabIndex = 6},
            {.kind = Kind::CommandButton, .name = "Command5", .parent = "Demo", .caption = "Options", .left = 1920, .top = 2880, .width = 1095, .height = 375, .tabIndex = 7, .visible = false},
            {.kind = Kind::Label, .name = "Label1", .parent = "Demo", .caption = "Read the text box captions", .left = 300, .top = 480, .width = 2355, .height = 1095, .tabIndex = 8, .backColor = rgb(192, 192, 255), .font = {"MS Sans Serif", 13.5}, .alignment = AlignCenter, .borderStyle = BorderStyle::FixedSingle},
            {.kind = Kind::CommandButton, .name = "Command6", .parent = "Demo", .caption = "Calendar2", .left = 780, .top = 2880, .width = 1035, .height = 375, .tabIndex = 9},
        },
    };
    // A reference to the static object, which outlives every window built from it; the const keeps
    // callers from altering the shared layout.
    return layout;
}
// clang-format on
