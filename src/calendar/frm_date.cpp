// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/frm_date.h"

#include "calendar/date_request.h"
#include "calendar/full_date.h"
#include "platform/forms/engine.h"
#include "platform/forms/system.h"
#include "runtime/builtins.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using builtins::numberText;
using forms::BorderStyle;
using runtime::Value;

namespace {

// GoDate's codes.
enum GoCode {
    GoYearBack = 0,
    GoMonthBack = 1,
    GoToday = 2,
    GoMonthOn = 3,
    GoYearOn = 4,
    GoDayBack = 5,
    GoDayOn = 6,
    GoWeekBack = 7,
    GoWeekOn = 8,
};

// What each code does to PickedDate by AddToDate, in code order; today is
// no step.
struct Step {
    const char* interval;
    int number;
};
constexpr Step Steps[] = {
    {"yyyy", -1}, // 0 one year back
    {"m", -1},    // 1 one month back
    {"", 0},      // 2 today
    {"m", 1},     // 3 one month on
    {"yyyy", 1},  // 4 one year on
    {"y", -1},    // 5 one day back
    {"y", 1},     // 6 one day on
    {"ww", -1},   // 7 one week back
    {"ww", 1},    // 8 one week on
};

// The strip image's buttons by pixel column, first to last (0..214), and the
// GoDate code each gives; columns 43..84 and 131..172 are plain strip. The
// rectangle inverted on a release is 16 pixels high and ends at invertRight:
// the first button's whole width, one column short of the others.
struct StripButton {
    const char* name;
    int first, last;
    int invertRight;
    int code;
};
constexpr StripButton StripButtons[] = {
    {"Previous year", 0, 20, 21, GoYearBack}, {"Previous month", 21, 42, 42, GoMonthBack},
    {"Today", 85, 130, 130, GoToday},         {"Next month", 173, 194, 194, GoMonthOn},
    {"Next year", 195, 214, 214, GoYearOn},
};
constexpr int InvertedHeight = 16;

// The button under pixel column x; the outer buttons also take a release
// beyond the strip's ends (the image has the mouse until it is released).
const StripButton* stripButtonAt(double x) {
    const auto n = std::size(StripButtons);
    for (std::size_t i = 0; i < n; ++i) {
        const StripButton& b = StripButtons[i];
        if ((i == 0 || x >= b.first) && (i == n - 1 || x < b.last + 1))
            return &b;
    }
    return nullptr;
}

std::string plain(int n) {
    return std::to_string(n);
}

struct Parts {
    int d, m, y;
};

// Day, month and year of PickedDate; empty when it holds no date.
std::optional<Parts> picked() {
    auto d = builtins::day(PickedDate);
    auto m = builtins::month(PickedDate);
    auto y = builtins::year(PickedDate);
    if (!d || !m || !y)
        return std::nullopt;
    return Parts{*d, *m, *y};
}

// Column (0 = Sunday) of the first day of month m of year y, read back from
// the weekday of its month/day/year text.
int firstColumn(int m, int y) {
    auto w = builtins::formatValue(Value(numberText(m) + "/1/" + numberText(y)), "w");
    return int(std::floor(builtins::leadingNumber(w.value_or("1")))) - 1;
}

} // namespace

frmDate::frmDate() : Form(frmDateLayout()) {
    lblDay.onClick(&frmDate::lblDay_Click);
    lblDay.onDblClick(&frmDate::lblDay_DblClick);
    Image1.onMouseDown(&frmDate::Image1_MouseDown);
    Image1.onMouseUp(&frmDate::Image1_MouseUp);
    Command1.onClick(&frmDate::Command1_Click);
    // The strip's buttons for assistive technology; pressing one is a left
    // click on its columns.
    std::vector<forms::Control::AccessiblePart> parts;
    for (const StripButton& b : StripButtons)
        parts.push_back({b.name, b.first * double(forms::TwipsPerPixel), 0,
                         (b.last + 1 - b.first) * double(forms::TwipsPerPixel), Image1.height()});
    Image1.setAccessibleParts(std::move(parts));
}

void frmDate::Form_Load() {
    ShowMonth();
}

void frmDate::Form_Unload(int&) {
    // The title bar's close button and the window manager cancel.
    if (!settled_)
        PickedOK = Value(FlagFalse);
}

void frmDate::CloseWith(int flag) {
    PickedOK = Value(flag);
    Close();
}

void frmDate::Close() {
    settled_ = true;
    unload();
}

void frmDate::ShowMonth() {
    auto p = picked();
    if (!p)
        return;
    auto [d, m, y] = *p;
    int off = firstColumn(m, y);
    // Gregorian month lengths, so that no day offered is one that does not exist.
    int dim = builtins::daysInMonth(y, m);
    if (d > dim)
        d = dim;
    if (auto date = builtins::parseDate(plain(m) + "/" + plain(d) + "/" + plain(y)))
        PickedDate = Value::date(*date);
    if (m != ShownMonth || y != ShownYear) {
        for (int k = 0; k <= 36; ++k) {
            lblDay(k).setCaption("");
            Box(k, false);
            lblDay(k).setAccessibleName("");
        }
        for (int i = 1; i <= dim; ++i) {
            lblDay(off + i - 1).setCaption(plain(i));
            auto serial = builtins::makeDate(y, m, i);
            lblDay(off + i - 1).setAccessibleName(serial ? FullDate(*serial) : std::string());
        }
        setCaption(builtins::formatValue(PickedDate, "mmmm, yyyy").value_or(""));
    } else {
        for (int k = 0; k <= 36; ++k)
            if (lblDay(k).borderStyle() != BorderStyle::None)
                Box(k, false);
    }
    Box(off + d - 1, true);
    ShownMonth = m;
    ShownYear = y;
}

void frmDate::GoDate(int code) {
    std::optional<Value> next;
    if (code == GoToday) {
        if (auto text = builtins::formatValue(builtins::now(), "m/d/yyyy"))
            if (auto today = builtins::parseDate(*text))
                next = Value::date(*today);
    } else if (code >= 0 && code < int(std::size(Steps))) {
        next = builtins::addToDate(Steps[code].interval, Steps[code].number, PickedDate);
    }
    // A step out of the date range goes nowhere.
    if (!next)
        return;
    PickedDate = *next;
    ShowMonth();
}

void frmDate::Form_KeyDown(int& KeyCode, int) {
    struct Key {
        int keyCode;
        void (*action)(frmDate&);
    };
    static constexpr Key keys[] = {
        {forms::KeyPageUp, [](frmDate& f) { f.GoDate(GoMonthBack); }},
        {forms::KeyPageDown, [](frmDate& f) { f.GoDate(GoMonthOn); }},
        {forms::KeyEnd, [](frmDate& f) { f.GoLastDay(); }},
        {forms::KeyHome, [](frmDate& f) { f.GoFirstDay(); }},
        {forms::KeyLeft, [](frmDate& f) { f.GoDate(GoDayBack); }},
        {forms::KeyUp, [](frmDate& f) { f.GoDate(GoWeekBack); }},
        {forms::KeyRight, [](frmDate& f) { f.GoDate(GoDayOn); }},
        {forms::KeyDown, [](frmDate& f) { f.GoDate(GoWeekOn); }},
        {forms::KeyReturn, [](frmDate& f) { f.CloseWith(FlagTrue); }},
        {forms::KeyEscape, [](frmDate& f) { f.CloseWith(FlagFalse); }},
    };
    auto k = std::ranges::find(keys, KeyCode, &Key::keyCode);
    if (k == std::end(keys))
        return; // not ours: the ok button may have it
    k->action(*this);
    // Handled here, and only here: the ok button does not see it as well.
    KeyCode = 0;
}

void frmDate::GoLastDay() {
    if (auto p = picked()) {
        PickedDate =
            Value(plain(p->m) + "/" + plain(builtins::daysInMonth(p->y, p->m)) + "/" + plain(p->y));
        ShowMonth();
    }
}

void frmDate::GoFirstDay() {
    if (auto p = picked()) {
        PickedDate = Value(plain(p->m) + "/1/" + plain(p->y));
        ShowMonth();
    }
}

void frmDate::lblDay_Click(int Index) {
    std::string day = lblDay(Index).caption();
    if (day.empty())
        return;
    auto p = picked();
    if (!p)
        return;
    int off = firstColumn(p->m, p->y);
    Box(off + p->d - 1, false);
    PickedDate = Value(numberText(p->m) + "/" + day + "/" + numberText(p->y));
    Box(off + int(builtins::leadingNumber(day)) - 1, true);
}

// The picked day's box; assistive technology reads the boxed day as the
// selected one, where its focus is.
void frmDate::Box(int k, bool on) {
    lblDay(k).setBorderStyle(on ? BorderStyle::FixedSingle : BorderStyle::None);
    lblDay(k).setAccessibleSelected(on);
}

void frmDate::lblDay_DblClick(int Index) {
    lblDay_Click(Index);
    CloseWith(FlagTrue);
}

void frmDate::Image1_MouseDown(int, int, float, float) {
    Image1.refresh();
}

void frmDate::Image1_MouseUp(int Button, int, float X, float) {
    if (Button != forms::LeftButton)
        return;
    double x = X / forms::screen().twipsPerPixelX();
    const StripButton* b = stripButtonAt(x);
    if (!b)
        return;
    int L = int(std::lround(Image1.left() / forms::screen().twipsPerPixelX()));
    int T = int(std::lround(Image1.top() / forms::screen().twipsPerPixelY()));
    sys::InvertRect(hDC(), {L + b->first, T, L + b->invertRight, T + InvertedHeight});
    GoDate(b->code);
    // Let the inverted button and the new month be seen before the strip is
    // repainted.
    forms::paintPending();
    Image1.refresh();
}

void frmDate::Command1_Click() {
    CloseWith(FlagTrue);
}
