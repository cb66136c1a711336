#include "calendar/frm_date.h"

using namespace forms;

// clang-format off
const FormSpec& frmDateLayout() {
    static const FormSpec layout{
        .name = "frmDate", .caption = "Select Date",
        .left = 1725, .top = 1590, .width = 3390, .height = 2775,
        .border = Border::FixedDouble, .minButton = false, .maxButton = false,
        .backColor = rgb(192, 192, 192),
        // Every key-down reaches Form_KeyDown first, although ok has the focus.
        .keyPreview = true,
        .controls = {
            // The strip: year back, month back, Today, month on, year on.
            {.kind = Kind::Image, .name = "Image1", .left = 90, .top = 60, .width = 3225, .height = 255, .tabIndex = 0, .picture = "picker_strip"},
            {.kind = Kind::Label, .name = "lbl", .index = 0, .caption = "Sun", .left = 120, .top = 390, .width = 480, .height = 225, .tabIndex = 1, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .backStyle = 0},
            {.kind = Kind::Label, .name = "lbl", .index = 1, .caption = "Mon", .left = 600, .top = 390, .width = 480, .height = 225, .tabIndex = 2, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = 0},
            {.kind = Kind::Label, .name = "lbl", .index = 2, .caption = "Tue", .left = 1050, .top = 390, .width = 480, .height = 225, .tabIndex = 3, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = 0},
            {.kind = Kind::Label, .name = "lbl", .index = 3, .caption = "Wed", .left = 1500, .top = 390, .width = 480, .height = 225, .tabIndex = 4, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = 0},
            {.kind = Kind::Label, .name = "lbl", .index = 4, .caption = "Thu", .left = 1950, .top = 390, .width = 480, .height = 225, .tabIndex = 5, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = 0},
            {.kind = Kind::Label, .name = "lbl", .index = 5, .caption = "Fri", .left = 2370, .top = 390, .width = 480, .height = 225, .tabIndex = 6, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = 0},
            {.kind = Kind::Label, .name = "lbl", .index = 6, .caption = "Sat", .left = 2820, .top = 390, .width = 480, .height = 225, .tabIndex = 7, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .backStyle = 0},
            {.kind = Kind::Line, .name = "Line1", .index = 0, .left = 0, .top = 645, .width = 3480, .height = 645, .tabIndex = 8, .foreColor = rgb(128, 128, 128)},
            {.kind = Kind::Line, .name = "Line1", .index = 1, .left = -30, .top = 660, .width = 3480, .height = 660, .tabIndex = 9, .foreColor = rgb(255, 255, 255)},
            {.kind = Kind::Label, .name = "lblDay", .index = 0, .caption = "1", .left = 120, .top = 720, .width = 465, .height = 240, .tabIndex = 10, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 1, .caption = "1", .left = 570, .top = 720, .width = 465, .height = 240, .tabIndex = 11, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 2, .caption = "1", .left = 1020, .top = 720, .width = 465, .height = 240, .tabIndex = 12, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 3, .caption = "1", .left = 1470, .top = 720, .width = 465, .height = 240, .tabIndex = 13, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 4, .caption = "1", .left = 1920, .top = 720, .width = 465, .height = 240, .tabIndex = 14, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 5, .caption = "1", .left = 2370, .top = 720, .width = 465, .height = 240, .tabIndex = 15, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 6, .caption = "1", .left = 2820, .top = 720, .width = 465, .height = 240, .tabIndex = 16, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 7, .caption = "1", .left = 120, .top = 960, .width = 465, .height = 240, .tabIndex = 17, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 8, .caption = "1", .left = 570, .top = 960, .width = 465, .height = 240, .tabIndex = 18, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 9, .caption = "1", .left = 1020, .top = 960, .width = 465, .height = 240, .tabIndex = 19, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 10, .caption = "1", .left = 1470, .top = 960, .width = 465, .height = 240, .tabIndex = 20, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 11, .caption = "1", .left = 1920, .top = 960, .width = 465, .height = 240, .tabIndex = 21, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 12, .caption = "1", .left = 2370, .top = 960, .width = 465, .height = 240, .tabIndex = 22, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 13, .caption = "1", .left = 2820, .top = 960, .width = 465, .height = 240, .tabIndex = 23, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 14, .caption = "1", .left = 120, .top = 1200, .width = 465, .height = 240, .tabIndex = 24, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 15, .caption = "1", .left = 570, .top = 1200, .width = 465, .height = 240, .tabIndex = 25, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 16, .caption = "1", .left = 1020, .top = 1200, .width = 465, .height = 240, .tabIndex = 26, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 17, .caption = "1", .left = 1470, .top = 1200, .width = 465, .height = 240, .tabIndex = 27, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 18, .caption = "1", .left = 1920, .top = 1200, .width = 465, .height = 240, .tabIndex = 28, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 19, .caption = "1", .left = 2370, .top = 1200, .width = 465, .height = 240, .tabIndex = 29, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 20, .caption = "1", .left = 2820, .top = 1200, .width = 465, .height = 240, .tabIndex = 30, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 21, .caption = "1", .left = 120, .top = 1440, .width = 465, .height = 240, .tabIndex = 31, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 22, .caption = "1", .left = 570, .top = 1440, .width = 465, .height = 240, .tabIndex = 32, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 23, .caption = "1", .left = 1020, .top = 1440, .width = 465, .height = 240, .tabIndex = 33, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 24, .caption = "1", .left = 1470, .top = 1440, .width = 465, .height = 240, .tabIndex = 34, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 25, .caption = "1", .left = 1920, .top = 1440, .width = 465, .height = 240, .tabIndex = 35, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 26, .caption = "1", .left = 2370, .top = 1440, .width = 465, .height = 240, .tabIndex = 36, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 27, .caption = "1", .left = 2820, .top = 1440, .width = 465, .height = 240, .tabIndex = 37, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 28, .caption = "1", .left = 120, .top = 1680, .width = 465, .height = 240, .tabIndex = 38, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 29, .caption = "1", .left = 570, .top = 1680, .width = 465, .height = 240, .tabIndex = 39, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 30, .caption = "1", .left = 1020, .top = 1680, .width = 465, .height = 240, .tabIndex = 40, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 31, .caption = "1", .left = 1470, .top = 1680, .width = 465, .height = 240, .tabIndex = 41, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 32, .caption = "1", .left = 1920, .top = 1680, .width = 465, .height = 240, .tabIndex = 42, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 33, .caption = "1", .left = 2370, .top = 1680, .width = 465, .height = 240, .tabIndex = 43, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 34, .caption = "1", .left = 2820, .top = 1680, .width = 465, .height = 240, .tabIndex = 44, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 35, .caption = "1", .left = 120, .top = 1920, .width = 465, .height = 240, .tabIndex = 45, .foreColor = rgb(255, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::Label, .name = "lblDay", .index = 36, .caption = "1", .left = 570, .top = 1920, .width = 465, .height = 240, .tabIndex = 46, .foreColor = rgb(0, 0, 0), .alignment = AlignCenter, .borderStyle = 0, .backStyle = 0},
            {.kind = Kind::CommandButton, .name = "Command1", .caption = "ok", .left = 1920, .top = 2340, .width = 1035, .height = 315, .tabIndex = 47},
        },
    };
    return layout;
}
// clang-format on
