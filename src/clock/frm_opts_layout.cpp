// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/frm_opts.h"

using namespace forms;

// clang-format off
const FormSpec& FRM_OptsLayout() {
    // Built once, on the first call; later calls find it ready. The names and array indices here
    // are the keys by which FRM_Opts asks for its controls, so a renamed entry has to be renamed
    // in the class too. A child's left and top count from its frame: CHK_Date stands at 300 inside
    // "Display...", whose own top is 960. The frames come before their children, and each tabIndex
    // from 0 to 16 is used once, so a new control needs a number of its own. Designated
    // initialisers must keep the order in which the fields are declared, or the list does not
    // compile.
    static const FormSpec layout{
        .name = "FRM_Opts", .caption = "Clock Setup",
        .left = 1845, .top = 1665, .width = 5130, .height = 2490,
        .border = Border::FixedSingle, .controlBox = false, .minButton = false, .maxButton = false,
        .backColor = LightGrey,
        // Enter answers "&Hide", wherever the focus is.
        .keyPreview = true,
        .controls = {
            {.kind = Kind::Frame, .name = "Frame", .index = 0, .caption = "Colors", .left = 120, .top = 120, .width = 4710, .height = 660, .tabIndex = 14, .backColor = LightGrey},
            {.kind = Kind::ComboBox, .name = "CMB_Back", .parent = "Frame", .parentIndex = 0, .left = 120, .top = 240, .width = 1965, .height = 300, .tabIndex = 0, .style = ComboStyle::DropDownList, .accessibleName = "Background colour"},
            {.kind = Kind::ComboBox, .name = "CMB_Fore", .parent = "Frame", .parentIndex = 0, .left = 2400, .top = 240, .width = 1965, .height = 300, .tabIndex = 1, .style = ComboStyle::DropDownList, .accessibleName = "Text colour"},
            {.kind = Kind::Frame, .name = "Frame", .index = 1, .caption = "Display...", .left = 60, .top = 960, .width = 4815, .height = 1065, .tabIndex = 12, .backColor = LightGrey},
            {.kind = Kind::CheckBox, .name = "CHK_Date", .parent = "Frame", .parentIndex = 1, .caption = "Date", .left = 75, .top = 300, .width = 990, .height = 240, .tabIndex = 2, .backColor = LightGrey},
            {.kind = Kind::CheckBox, .name = "CHK_Time", .parent = "Frame", .parentIndex = 1, .caption = "Time", .left = 1275, .top = 300, .width = 915, .height = 240, .tabIndex = 3, .backColor = LightGrey},
            {.kind = Kind::CheckBox, .name = "CHK_Free", .parent = "Frame", .parentIndex = 1, .caption = "System resources free", .left = 75, .top = 600, .width = 2190, .height = 315, .tabIndex = 4, .backColor = LightGrey},
            {.kind = Kind::ComboBox, .name = "CMB_Font", .parent = "Frame", .parentIndex = 1, .left = 2400, .top = 315, .width = 2145, .height = 300, .tabIndex = 5, .style = ComboStyle::DropDownList, .sorted = true, .accessibleName = "Font"},
            {.kind = Kind::ComboBox, .name = "CMB_Size", .parent = "Frame", .parentIndex = 1, .caption = "Combo1", .left = 2400, .top = 675, .width = 1215, .height = 300, .tabIndex = 6, .style = ComboStyle::DropDown, .accessibleName = "Font size"},
            // The alarm group lies beyond the window's right edge, hidden.
            {.kind = Kind::Frame, .name = "Frame", .index = 2, .left = 7440, .top = 360, .width = 1965, .height = 1800, .tabIndex = 15, .visible = false, .backColor = LightGrey, .accessibleName = "Alarm"},
            {.kind = Kind::CheckBox, .name = "CHK_Alarm", .parent = "Frame", .parentIndex = 2, .caption = "Alarm", .left = 150, .top = 150, .width = 1215, .height = 222, .tabIndex = 7, .visible = false, .backColor = LightGrey},
            {.kind = Kind::TextBox, .name = "TXT_Alarm", .parent = "Frame", .parentIndex = 2, .left = 150, .top = 450, .width = 840, .height = 300, .tabIndex = 8, .visible = false, .backColor = LightGrey, .accessibleName = "Alarm time"},
            {.kind = Kind::ComboBox, .name = "CMB_AMPM", .parent = "Frame", .parentIndex = 2, .left = 1050, .top = 450, .width = 765, .height = 300, .tabIndex = 9, .visible = false, .style = ComboStyle::DropDownList, .accessibleName = "AM or PM"},
            {.kind = Kind::Label, .name = "Label1", .index = 5, .parent = "Frame", .parentIndex = 2, .caption = "Message", .left = 0, .top = 840, .width = 1455, .height = 225, .tabIndex = 13, .visible = false, .backColor = LightGrey},
            {.kind = Kind::TextBox, .name = "TXT_Message", .parent = "Frame", .parentIndex = 2, .left = 0, .top = 1020, .width = 1665, .height = 645, .tabIndex = 10, .visible = false, .backColor = LightGrey, .multiLine = true, .accessibleName = "Message"},
            {.kind = Kind::CommandButton, .name = "BUT_OK", .caption = "&Hide", .left = 180, .top = 2100, .width = 1125, .height = 375, .tabIndex = 11},
            {.kind = Kind::CommandButton, .name = "Command4", .caption = "Quit", .left = 3840, .top = 2100, .width = 1035, .height = 375, .tabIndex = 16},
        },
    };
    // The caller gets a reference to the one static object, which lives until the program ends;
    // nobody owns or frees it, and it cannot be changed through this reference. The sizes in it
    // fit closely: the buttons start at 2100 and are 375 high, so they end at 2475 in a window
    // 2490 high, and a lower row needs a larger height. With controlBox off the title bar offers
    // no way to close, which leaves the two buttons. The alarm frame starts at 7440, past the
    // width of 5130, and it and its children are also set invisible on their own.
    return layout;
}
// clang-format on
