// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/frm_date.h"

using namespace forms;

namespace {

// Day cell k of the grid: row k div 7, column k mod 7 (0 = Sunday, in red).
ControlSpec dayCell(int k) {
    // The grid has 37 cells, k = 0 to 36, because the longest case is a 31-day month starting on a
    // Saturday: 6 empty cells and 31 days. Its last day is k = 36, row 5, column 1. ShowMonth
    // clears exactly this range, so the two limits must change together.
    const int row = k / 7, column = k % 7;
    // Columns are 450 twips apart and 465 wide, so neighbours share 15 twips; k = 36 lands at left
    // 570, top 1920 and ends at 2160, above the ok button at 2340. Cells start without a border
    // because a border marks the picked day: ShowMonth looks for bordered cells to find the box it
    // has to remove. Tab indexes run from 10 to 46, just before ok at 47.
    return {.kind = Kind::Label,
            .name = "lblDay",
            .index = k,
            .caption = "1",
            .left = 120 + 450 * column,
            .top = 720 + 240 * row,
            .width = 465,
            .height = 240,
            .tabIndex = 10 + k,
            .foreColor = column == 0 ? rgb(255, 0, 0) : rgb(0, 0, 0),
            .alignment = AlignCenter,
            .borderStyle = BorderStyle::None,
            .backStyle = BackStyle::Transparent};
}

} // namespace

// clang-format off
const FormSpec& frmDateLayout() {
    // Built once, on the first call. Image1's width of 3225 is 215 pixels at 15 twips each,
    // matching the strip columns 0 to 214 by which frmDate picks a button, so a resized strip
    // needs new column limits there. The control box is not switched off here, and closing by the
    // title bar counts as a cancel in Form_Unload.
    static const FormSpec layout{
        .name = "frmDate", .caption = "Select Date",
        .left = 1725, .top = 1590, .width = 3390, .height = 2775,
        .border = Border::FixedDouble, .minButton = false, .maxButton = false,
        .backColor = rgb(192, 192, 192),
        // Every key-down reaches Form_KeyDown first, although ok has the focus.
        .keyPreview = true,
        .controls = joinRows({
            {
                // The strip: year back, month back, Today, month on, year on.
                {.kind = Kind::Image, .name = "Image1", .left = 90, .top = 60, .width = 3225, .height = 255, .tabIndex = 0, .picture = "picker_strip", .accessibleName = "Month and year"},
                {.kind = Kind::Label, .name = "lbl", .index = 0, .caption = "Sun", .left = 120, .top = 390, .width = 480, .height = 225, .tabIndex = 1, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "lbl", .index = 1, .caption = "Mon", .left = 600, .top = 390, .width = 480, .height = 225, .tabIndex = 2, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "lbl", .index = 2, .caption = "Tue", .left = 1050, .top = 390, .width = 480, .height = 225, .tabIndex = 3, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "lbl", .index = 3, .caption = "Wed", .left = 1500, .top = 390, .width = 480, .height = 225, .tabIndex = 4, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "lbl", .index = 4, .caption = "Thu", .left = 1950, .top = 390, .width = 480, .height = 225, .tabIndex = 5, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "lbl", .index = 5, .caption = "Fri", .left = 2370, .top = 390, .width = 480, .height = 225, .tabIndex = 6, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Label, .name = "lbl", .index = 6, .caption = "Sat", .left = 2820, .top = 390, .width = 480, .height = 225, .tabIndex = 7, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = BackStyle::Transparent},
                {.kind = Kind::Line, .name = "Line1", .index = 0, .left = 0, .top = 645, .width = 3480, .height = 645, .tabIndex = 8, .foreColor = rgb(128, 128, 128), .accessibleName = "Separator"},
                {.kind = Kind::Line, .name = "Line1", .index = 1, .left = -30, .top = 660, .width = 3480, .height = 660, .tabIndex = 9, .foreColor = rgb(255, 255, 255), .accessibleName = "Separator"},
            },
            arrayRows(37, dayCell),
            {
                {.kind = Kind::CommandButton, .name = "Command1", .caption = "ok", .left = 1920, .top = 2340, .width = 1035, .height = 315, .tabIndex = 47},
            },
        }),
    };
    // The reference stays valid after the call because the layout is static.
    return layout;
}
// clang-format on
