// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/calculator.h"

using namespace forms;

namespace {
// Shared by the ten digits, Decimal and the Operator keys "+", "-" and "=", so one change here
// resizes all of those captions together. The other keypad keys don't follow it: "X" and "/" name
// System 9.75 in their own entries, and C and CE name MS Sans Serif at 12. A new digit-sized key
// has to name this constant, because its size isn't derived from the button's height.
const FontSpec keyFont{"MS Sans Serif", 13.5};
// Used by the three buttons that are only 195 high: Command1, Command2 and Command5. The other
// buttons are 255 to 495 high and either take a larger font or name none. Entries without a font,
// such as cop, past and the Math buttons, are unaffected by a change to either constant.
const FontSpec smallFont{"MS Serif", 8.25};
} // namespace

// clang-format off
const FormSpec& calculatorLayout() {
    // Built once, on the first call. Names are the link to the window: calculator.h looks controls
    // up by the same strings, so a rename here must be made there too. Entries named number or
    // Operator form one array, told apart by .index; for number the index equals the digit.
    // Captions are data as well: the engine takes an operator by its caption, so "X" changed to
    // "x" would become Op::Blank, and the next operator key would keep the running value and drop
    // the second operand. Initialisers must follow the spec's member order, .index before
    // .caption, or compilation fails.
    static const FormSpec layout{
        .name = "Calculator", .caption = "Drag and Drop Calculator",
        .left = 810, .top = 4485, .width = 5760, .height = 3390,
        .border = Border::FixedSingle, .minButton = false, .maxButton = false,
        .backColor = rgb(192, 192, 255), .font = {"System", 9.75}, .icon = "calculator",
        // Typed keys press the keypad whichever control has the focus.
        .keyPreview = true,
        .controls = {
            {.kind = Kind::CommandButton, .name = "Command2", .caption = "&Note", .left = 3660, .top = 2280, .width = 495, .height = 195, .tabIndex = 32, .visible = false, .font = smallFont},
            {.kind = Kind::CommandButton, .name = "Command1", .caption = "&Trace", .left = 4860, .top = 0, .width = 555, .height = 195, .tabIndex = 31, .font = smallFont},
            {.kind = Kind::ListBox, .name = "List2", .left = 3600, .top = 1080, .width = 1935, .height = 1200, .tabIndex = 30, .visible = false},
            {.kind = Kind::Frame, .name = "Frame1", .caption = "Math", .left = 3600, .top = 2640, .width = 1935, .height = 615, .tabIndex = 25, .backColor = rgb(192, 192, 192)},
            {.kind = Kind::CommandButton, .name = "Command10", .parent = "Frame1", .caption = "sq", .left = 0, .top = 360, .width = 495, .height = 255, .tabIndex = 29},
            {.kind = Kind::CommandButton, .name = "Command9", .parent = "Frame1", .caption = "int", .left = 1440, .top = 360, .width = 495, .height = 255, .tabIndex = 28},
            {.kind = Kind::CommandButton, .name = "Command8", .parent = "Frame1", .caption = "abs", .left = 960, .top = 360, .width = 495, .height = 255, .tabIndex = 27},
            {.kind = Kind::CommandButton, .name = "Command7", .parent = "Frame1", .caption = "sqr", .left = 480, .top = 360, .width = 495, .height = 255, .tabIndex = 26},
            {.kind = Kind::CommandButton, .name = "Command5", .caption = "&Delete", .left = 3660, .top = 0, .width = 675, .height = 195, .tabIndex = 23, .font = smallFont},
            {.kind = Kind::ListBox, .name = "List1", .left = 3600, .top = 180, .width = 1935, .height = 1980, .tabIndex = 20, .backColor = rgb(224, 224, 224), .dragIcon = "hand_left"},
            {.kind = Kind::CommandButton, .name = "past", .caption = "&Paste", .left = 60, .top = 2880, .width = 855, .height = 375, .tabIndex = 22},
            {.kind = Kind::CommandButton, .name = "cop", .caption = "&Copy", .left = 960, .top = 2880, .width = 915, .height = 375, .tabIndex = 21},
            {.kind = Kind::CommandButton, .name = "byby", .caption = "&Exit", .left = 2580, .top = 2640, .width = 735, .height = 375, .tabIndex = 8},
            {.kind = Kind::CommandButton, .name = "number", .index = 7, .caption = "7", .left = 240, .top = 720, .width = 495, .height = 495, .tabIndex = 4, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "number", .index = 8, .caption = "8", .left = 720, .top = 720, .width = 495, .height = 495, .tabIndex = 5, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "number", .index = 9, .caption = "9", .left = 1200, .top = 720, .width = 495, .height = 495, .tabIndex = 14, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "Cancel", .caption = "C", .left = 2040, .top = 720, .width = 495, .height = 495, .tabIndex = 0, .font = {"MS Sans Serif", 12}},
            {.kind = Kind::CommandButton, .name = "CancelEntry", .caption = "CE", .left = 2520, .top = 720, .width = 495, .height = 495, .tabIndex = 1, .font = {"MS Sans Serif", 12}},
            {.kind = Kind::CommandButton, .name = "number", .index = 4, .caption = "4", .left = 240, .top = 1200, .width = 495, .height = 495, .tabIndex = 9, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "number", .index = 5, .caption = "5", .left = 720, .top = 1200, .width = 495, .height = 495, .tabIndex = 15, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "number", .index = 6, .caption = "6", .left = 1200, .top = 1200, .width = 495, .height = 495, .tabIndex = 16, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "Operator", .index = 1, .caption = "+", .left = 2040, .top = 1680, .width = 495, .height = 495, .tabIndex = 2, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "Operator", .index = 3, .caption = "-", .left = 2520, .top = 1680, .width = 495, .height = 495, .tabIndex = 3, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "number", .index = 1, .caption = "1", .left = 240, .top = 1680, .width = 495, .height = 495, .tabIndex = 11, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "number", .index = 2, .caption = "2", .left = 720, .top = 1680, .width = 495, .height = 495, .tabIndex = 10, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "number", .index = 3, .caption = "3", .left = 1200, .top = 1680, .width = 495, .height = 495, .tabIndex = 17, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "Operator", .index = 2, .caption = "X", .left = 2040, .top = 1200, .width = 495, .height = 495, .tabIndex = 19, .font = {"System", 9.75}},
            {.kind = Kind::CommandButton, .name = "Operator", .index = 0, .caption = "/", .left = 2520, .top = 1200, .width = 495, .height = 495, .tabIndex = 6, .font = {"System", 9.75}},
            {.kind = Kind::CommandButton, .name = "number", .index = 0, .caption = "0", .left = 240, .top = 2280, .width = 855, .height = 375, .tabIndex = 12, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "Decimal", .caption = ".", .left = 1320, .top = 2280, .width = 375, .height = 360, .tabIndex = 13, .font = keyFont},
            {.kind = Kind::CommandButton, .name = "Operator", .index = 4, .caption = "=", .left = 1920, .top = 2280, .width = 615, .height = 375, .tabIndex = 7, .font = keyFont},
            // The drag carrier: never shown, below the client area.
            {.kind = Kind::Label, .name = "Label1", .caption = "Label1", .left = 1080, .top = 4920, .width = 1515, .height = 315, .tabIndex = 24, .visible = false},
            {.kind = Kind::Label, .name = "Readout", .caption = "0.", .left = 300, .top = 120, .width = 2655, .height = 375, .tabIndex = 18, .backColor = rgb(255, 255, 255), .foreColor = rgb(0, 0, 0), .font = {"MS Sans Serif", 12}, .alignment = AlignRight, .borderStyle = BorderStyle::FixedSingle, .dragIcon = "hand_right"},
        },
        .menus = {
            {.name = "menufile", .caption = "&File"},
            {.name = "menuexit", .caption = "&Exit", .parent = "menufile"},
            {.name = "menuabout", .caption = "About", .parent = "menufile"},
        },
    };
    // The reference stays valid until the program ends, because the layout is static, and callers
    // share one const object. Some positions depend on each other: digit keys stand 480 apart but
    // are 495 wide, so 7 ends at 735 while 8 starts at 720 and their edges overlap. Children of
    // Frame1 count from the frame's corner: "int" ends at 1440 + 495 = 1935, the frame's width.
    // List2 starts at 1080 while List1 reaches 180 + 1980 = 2160, so they overlap and List2 begins
    // hidden. The tabIndex values run from 0 to 32 without gap or duplicate.
    return layout;
}
// clang-format on
