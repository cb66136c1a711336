// SPDX-License-Identifier: GPL-3.0-or-later
// A window described as data: one FormSpec with its ControlSpec rows (in layout
// order, later rows above earlier ones) and its MenuSpec rows. Positions and
// sizes are twips (TwipsPerPixel to a logical pixel), colours red + 256 * green +
// 65536 * blue.
#pragma once

#include "runtime/appearance.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace forms {

using appearance::Colour;
using appearance::LightGrey;
using appearance::rgb;
using appearance::TwipsPerPixel;

enum class Kind {
    Label,
    TextBox,
    CommandButton,
    ListBox,
    ComboBox,
    CheckBox,
    HScrollBar,
    VScrollBar,
    Frame,
    PictureBox,
    Image,
    Line,
    Timer,
};

enum class Border {
    None,        // no frame, no title bar
    FixedSingle, // fixed single line
    Sizable,
    FixedDouble, // dialog frame
};

enum Align { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

// A label's frame: none, or a single line around it.
enum class BorderStyle { None = 0, FixedSingle = 1 };
// A label's background: see-through, or filled with its back colour.
enum class BackStyle { Transparent = 0, Opaque = 1 };
// A combo box: an editable drop-down, or a drop-down list to choose from only.
enum class ComboStyle { DropDown = 0, DropDownList = 2 };

struct FontSpec {
    std::string name; // empty: the window's font
    double size = 0;  // points
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

struct ControlSpec {
    Kind kind;
    std::string name;
    int index = -1;          // element of a control array; -1 when not an array
    std::string parent = {}; // frame the control lies in; empty: the window
    int parentIndex = -1;    // element of that frame when the frame is an array
    std::string caption = {};
    // Twips; for a line these are X1, Y1, X2, Y2.
    int left = 0, top = 0, width = 0, height = 0;
    int tabIndex = 0;
    bool visible = true;
    bool enabled = true;
    std::optional<Colour> backColor = {};
    std::optional<Colour> foreColor = {};
    FontSpec font = {};
    int alignment = AlignLeft;
    BorderStyle borderStyle = BorderStyle::None;
    BackStyle backStyle = BackStyle::Opaque;
    bool multiLine = false;                                                // text box
    ComboStyle style = ComboStyle::DropDown;                               // combo box
    bool sorted = false;                                                   // list and combo box
    int min = 0, max = 32767, smallChange = 1, largeChange = 1, value = 0; // scroll bar
    int interval = 0;                                                      // timer, ms
    bool timerEnabled = true;
    std::string picture = {};  // icon resource name, e.g. "hand_page"
    std::string dragIcon = {}; // icon resource name
    // What assistive technology calls a control that shows no caption of its
    // own ("Year"); a label's name while its caption is empty.
    std::string accessibleName = {};
};

// Rows of a control array laid out by one rule: rule(k) is element k's row.
template <class Rule> std::vector<ControlSpec> arrayRows(int count, Rule rule) {
    std::vector<ControlSpec> rows;
    rows.reserve(count);
    for (int k = 0; k < count; ++k)
        rows.push_back(rule(k));
    return rows;
}

// Blocks of rows one after the other, in layout order.
inline std::vector<ControlSpec> joinRows(std::initializer_list<std::vector<ControlSpec>> blocks) {
    std::vector<ControlSpec> rows;
    for (const auto& b : blocks)
        rows.insert(rows.end(), b.begin(), b.end());
    return rows;
}

struct MenuSpec {
    std::string name;
    std::string caption;
    std::string parent = {}; // empty: a menu of the menu bar
    bool checked = false;
    bool checkable = false; // an item that is switched on and off
    bool enabled = true;
    bool visible = true;
};

struct FormSpec {
    std::string name;
    std::string caption;
    int left = 0, top = 0, width = 0, height = 0; // client size, twips
    Border border = Border::Sizable;
    bool controlBox = true;
    bool minButton = true;
    bool maxButton = true;
    std::optional<Colour> backColor = {};
    std::optional<Colour> foreColor = {};
    FontSpec font = {}; // empty: appearance::DefaultFontName, DefaultFontSize
    std::string icon = {};
    bool keyPreview = false;
    bool showInTaskbar = true;   // false: neither task bars nor pagers list it
    bool everyWorkspace = false; // shown on every workspace of the desktop
    std::vector<ControlSpec> controls = {};
    std::vector<MenuSpec> menus = {};
};

} // namespace forms
