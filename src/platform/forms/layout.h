// A window described as data: one FormSpec with its ControlSpec rows (in layout
// order, later rows above earlier ones) and its MenuSpec rows. Positions and
// sizes are twips (15 per logical pixel), colours red + 256 * green + 65536 * blue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace forms {

using Colour = std::uint32_t;

constexpr Colour rgb(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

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

struct FontSpec {
    std::string name; // empty: the window's font
    double size = 0;  // points
    bool bold = false;
    bool italic = false;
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
    int borderStyle = 0;    // 1: single line
    int backStyle = 1;      // 0: transparent
    bool multiLine = false; // text box
    int style = 0;          // combo box: 0 editable drop-down, 2 drop-down list
    bool sorted = false;    // list and combo box
    int min = 0, max = 32767, smallChange = 1, largeChange = 1, value = 0; // scroll bar
    int interval = 0;                                                      // timer, ms
    bool timerEnabled = true;
    std::string picture = {};  // icon resource name, e.g. "hand_page"
    std::string dragIcon = {}; // icon resource name
};

struct MenuSpec {
    std::string name;
    std::string caption;
    std::string parent = {}; // empty: a menu of the menu bar
    bool checked = false;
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
    FontSpec font = {}; // empty: "MS Sans Serif" 8.25
    std::string icon = {};
    bool keyPreview = false;
    bool showInTaskbar = true;   // false: neither task bars nor pagers list it
    bool everyWorkspace = false; // shown on every workspace of the desktop
    std::vector<ControlSpec> controls = {};
    std::vector<MenuSpec> menus = {};
};

} // namespace forms
