// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/calendar.h"

using namespace forms;

// Colours written as 0xBBGGRR are forms::Colour values as they stand. The "M"
// is 195 wide rather than 135: in the installed fonts it needs 10 pixels.
namespace {

// Day cell k of the grid: row k div 7, column k mod 7 (0 = Sunday). The last
// cell sits 15 twips lower than its row.
ControlSpec dayCell(int k) {
    // Whole division counts the weeks above the cell and the remainder is its weekday: k = 27 is
    // row 3, column 6, and k = 41 is row 5, column 6, the last of six rows. Six rows are needed
    // because a 31-day month that starts on a Saturday fills cells 6 to 36, and cells 35 and 36
    // are in row 5.
    const int row = k / 7, column = k % 7;
    // Positions are in twips. Cells stand 360 apart but are 375 wide, and rows 210 apart but 225
    // high, so neighbours overlap by 15: k = 8 lands at left 480, top 945. The weekday letters in
    // CalendarLayout use the same 360 step, so a change of step here has to move them too, or they
    // no longer head their columns. Tab indexes run from 22 to 63, between those of the value
    // holders at 20, 21 and 64, and must not run into them.
    ControlSpec cell{.kind = Kind::Label,
                     .name = "Zorv3d1",
                     .index = k,
                     .caption = "88",
                     .left = 120 + 360 * column,
                     .top = k == 41 ? 1800 : 735 + 210 * row,
                     .width = 375,
                     .height = 225,
                     .tabIndex = 22 + k,
                     .backStyle = BackStyle::Transparent};
    // The cells listed are the whole Saturday column (6, 13, 20, 27, 34, 41) and two Friday cells,
    // 33 and 40. Every other cell leaves both colours at the ControlSpec default.
    switch (k) {
    case 6:
    case 13:
    case 20:
    case 33:
    case 34:
    case 40:
    case 41:
        // In 0xBBGGRR order this is full blue with green and red at C0, a pale blue. The text
        // colour stays at its default.
        cell.backColor = 0xFFC0C0;
        break;
    // Row 3, column 6: the one cell with a text colour of its own, a dark purple (blue and red at
    // 40) on cyan (blue and green full, no red).
    case 27:
        cell.backColor = 0xFFFF00;
        cell.foreColor = 0x400040;
        break;
    default:
        break;
    }
    return cell;
}

} // namespace

// clang-format off
const FormSpec& CalendarLayout() {
    // Built on the first call and kept until the program ends. The names and indexes are those
    // Calendar's members ask for, so a control renamed here must be renamed there as well. Index
    // order is not always screen order: Label2 runs from 7 to 13, with Monday at 7 and Sunday at
    // 8, while Command3 is in month order, 0 for Jan to 11 for Dec, with July starting the second
    // row. MonthValue lies partly within the form's width of 3045, so what keeps it from showing
    // is visible = false, not its place.
    static const FormSpec layout{
        .name = "Calendar", .caption = "Calendar",
        .left = 1755, .top = 2160, .width = 3045, .height = 3255,
        .border = Border::FixedSingle, .controlBox = false, .minButton = false, .maxButton = false,
        .backColor = rgb(192, 192, 192),
        .icon = "calendar",
        .controls = joinRows({
            {
                {.kind = Kind::Label, .name = "TextMonth", .caption = "Feb", .left = 300, .top = 0, .width = 2550, .height = 270, .tabIndex = 19, .backColor = 0x80C0FF, .font = {"MS Sans Serif", 12}, .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Yr", .caption = "1991", .left = 255, .top = 240, .width = 2550, .height = 225, .tabIndex = 16, .backColor = 0x80C0FF, .font = {"MS Sans Serif", 9.75}, .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Label2", .index = 7, .caption = "M", .left = 480, .top = 525, .width = 195, .height = 255, .tabIndex = 7, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Label2", .index = 8, .caption = "S", .left = 120, .top = 525, .width = 135, .height = 255, .tabIndex = 8, .foreColor = 0x0000FF, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Label2", .index = 9, .caption = "T", .left = 840, .top = 525, .width = 135, .height = 255, .tabIndex = 9, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Label2", .index = 10, .caption = "W", .left = 1200, .top = 525, .width = 255, .height = 255, .tabIndex = 10, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Label2", .index = 11, .caption = "T", .left = 1560, .top = 525, .width = 135, .height = 255, .tabIndex = 11, .backColor = 0x80C0FF, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Label2", .index = 12, .caption = "F", .left = 1920, .top = 525, .width = 135, .height = 255, .tabIndex = 12, .backColor = 0x80C0FF, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "Label2", .index = 13, .caption = "S", .left = 2280, .top = 525, .width = 135, .height = 255, .tabIndex = 13, .backColor = 0x80C0FF, .foreColor = 0xFF0000, .backStyle = BackStyle::Transparent},
            },
            arrayRows(42, dayCell),
            {
                {.kind = Kind::VScrollBar, .name = "YearScroll", .left = 2745, .top = 600, .width = 255, .height = 1335, .tabIndex = 65, .min = 1753, .max = 2078, .smallChange = 1, .largeChange = 10, .value = 1753, .accessibleName = "Year"},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 0, .caption = "Jan", .left = 240, .top = 2100, .width = 435, .height = 315, .tabIndex = 67},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 1, .caption = "Feb", .left = 660, .top = 2100, .width = 435, .height = 315, .tabIndex = 68},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 2, .caption = "Mar", .left = 1095, .top = 2100, .width = 435, .height = 315, .tabIndex = 69},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 3, .caption = "Apr", .left = 1530, .top = 2100, .width = 435, .height = 315, .tabIndex = 70},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 4, .caption = "May", .left = 1965, .top = 2100, .width = 435, .height = 315, .tabIndex = 71},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 5, .caption = "Jun", .left = 2400, .top = 2100, .width = 435, .height = 315, .tabIndex = 72},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 6, .caption = "Jul", .left = 240, .top = 2400, .width = 435, .height = 315, .tabIndex = 73},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 7, .caption = "Aug", .left = 660, .top = 2400, .width = 435, .height = 315, .tabIndex = 74},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 8, .caption = "Sep", .left = 1095, .top = 2400, .width = 435, .height = 315, .tabIndex = 75},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 9, .caption = "Oct", .left = 1530, .top = 2400, .width = 435, .height = 315, .tabIndex = 76},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 10, .caption = "Nov", .left = 1965, .top = 2400, .width = 435, .height = 315, .tabIndex = 77},
                {.kind = Kind::CommandButton, .name = "Command3", .index = 11, .caption = "Dec", .left = 2400, .top = 2400, .width = 435, .height = 315, .tabIndex = 78},
                {.kind = Kind::CommandButton, .name = "Command1", .caption = "Today", .left = 240, .top = 2820, .width = 840, .height = 345, .tabIndex = 17},
                {.kind = Kind::CommandButton, .name = "Command2", .caption = "OK", .left = 2040, .top = 2820, .width = 840, .height = 345, .tabIndex = 18},
                // The value holders: below and right of the client area, or invisible.
                {.kind = Kind::HScrollBar, .name = "MonthScroll", .left = 240, .top = 3360, .width = 2490, .height = 240, .tabIndex = 64, .min = 0, .max = 13, .smallChange = 1, .largeChange = 10, .value = 0, .accessibleName = "Month"},
                {.kind = Kind::Label, .name = "Mnth", .caption = "Mnth", .left = 3600, .top = 105, .width = 1815, .height = 435, .tabIndex = 21},
                {.kind = Kind::TextBox, .name = "MonthValue", .left = 2760, .top = 120, .width = 390, .height = 330, .tabIndex = 20, .visible = false, .accessibleName = "Month number"},
            },
        }),
        .menus = {
            {.name = "menuopt", .caption = "&Options"},
            {.name = "menustay", .caption = "&Stay on Top", .parent = "menuopt", .checkable = true},
        },
    };
    // Callers share this one object through a const reference, which stays valid because the
    // layout is static and not a local of one call.
    return layout;
}
// clang-format on
