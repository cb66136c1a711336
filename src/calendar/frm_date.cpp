#include "calendar/frm_date.h"

#include "app/date_request.h"
#include "platform/forms/engine.h"
#include "platform/forms/system.h"
#include "runtime/builtins.h"

#include <cmath>
#include <optional>
#include <string>

using builtins::numberText;
using platform::Value;

namespace {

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

// A day cell's accessible description: the whole date ("Friday, 5 June 2026").
std::string fullDate(int m, int d, int y) {
    auto serial = builtins::makeDate(y, m, d);
    return serial ? builtins::formatValue(Value::date(*serial), "dddd, d mmmm yyyy").value_or("")
                  : std::string();
}

} // namespace

frmDate::frmDate()
    : Form(frmDateLayout()), Image1(control<forms::Image>("Image1")),
      lbl(array<forms::Label>("lbl")), Line1(array<forms::Line>("Line1")),
      lblDay(array<forms::Label>("lblDay")), Command1(control<forms::CommandButton>("Command1")) {
    lblDay.onClick(&frmDate::lblDay_Click);
    lblDay.onDblClick(&frmDate::lblDay_DblClick);
    Image1.onMouseDown(&frmDate::Image1_MouseDown);
    Image1.onMouseUp(&frmDate::Image1_MouseUp);
    Command1.onClick(&frmDate::Command1_Click);
    // The strip's buttons by pixel column (see Image1_MouseUp), for assistive
    // technology; pressing one is a left click there.
    constexpr double T = 15, H = 255;
    Image1.setAccessibleParts({{"Previous year", 0, 0, 21 * T, H},
                               {"Previous month", 21 * T, 0, 22 * T, H},
                               {"Today", 85 * T, 0, 46 * T, H},
                               {"Next month", 173 * T, 0, 22 * T, H},
                               {"Next year", 195 * T, 0, 20 * T, H}});
}

void frmDate::Form_Load() {
    ShowMonth();
}

void frmDate::Form_Unload(int&) {
    // The title bar's close button and the window manager cancel.
    if (!settled_)
        PickedOK = Value(FlagFalse);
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
            lblDay(k).setBorderStyle(0);
            lblDay(k).setAccessibleDescription("");
        }
        for (int i = 1; i <= dim; ++i) {
            lblDay(off + i - 1).setCaption(plain(i));
            lblDay(off + i - 1).setAccessibleDescription(fullDate(m, i, y));
        }
        setCaption(builtins::formatValue(PickedDate, "mmmm, yyyy").value_or(""));
    } else {
        for (int k = 0; k <= 36; ++k)
            if (lblDay(k).borderStyle() != 0)
                lblDay(k).setBorderStyle(0);
    }
    lblDay(off + d - 1).setBorderStyle(1);
    ShownMonth = m;
    ShownYear = y;
}

void frmDate::GoDate(int code) {
    std::optional<Value> next;
    switch (code) {
    case 0:
        next = builtins::addToDate("yyyy", -1, PickedDate);
        break;
    case 1:
        next = builtins::addToDate("m", -1, PickedDate);
        break;
    case 2:
        if (auto text = builtins::formatValue(builtins::now(), "m/d/yyyy"))
            if (auto today = builtins::parseDate(*text))
                next = Value::date(*today);
        break;
    case 3:
        next = builtins::addToDate("m", 1, PickedDate);
        break;
    case 4:
        next = builtins::addToDate("yyyy", 1, PickedDate);
        break;
    case 5:
        next = builtins::addToDate("y", -1, PickedDate);
        break;
    case 6:
        next = builtins::addToDate("y", 1, PickedDate);
        break;
    case 7:
        next = builtins::addToDate("ww", -1, PickedDate);
        break;
    case 8:
        next = builtins::addToDate("ww", 1, PickedDate);
        break;
    default:
        break;
    }
    // A step out of the date range goes nowhere.
    if (!next)
        return;
    PickedDate = *next;
    ShowMonth();
}

void frmDate::Form_KeyDown(int& KeyCode, int) {
    switch (KeyCode) {
    case 33:
        GoDate(1);
        break;
    case 34:
        GoDate(3);
        break;
    case 35:
        if (auto p = picked()) {
            PickedDate = Value(plain(p->m) + "/" + plain(builtins::daysInMonth(p->y, p->m)) + "/" +
                               plain(p->y));
            ShowMonth();
        }
        break;
    case 36:
        if (auto p = picked()) {
            PickedDate = Value(plain(p->m) + "/1/" + plain(p->y));
            ShowMonth();
        }
        break;
    case 37:
        GoDate(5);
        break;
    case 38:
        GoDate(7);
        break;
    case 39:
        GoDate(6);
        break;
    case 40:
        GoDate(8);
        break;
    case 13:
        PickedOK = Value(FlagTrue);
        Close();
        break;
    case 27:
        PickedOK = Value(FlagFalse);
        Close();
        break;
    default:
        return; // not ours: the ok button may have it
    }
    // Handled here, and only here: the ok button does not see it as well.
    KeyCode = 0;
}

void frmDate::lblDay_Click(int Index) {
    std::string day = lblDay(Index).caption();
    if (day.empty())
        return;
    auto p = picked();
    if (!p)
        return;
    int off = firstColumn(p->m, p->y);
    lblDay(off + p->d - 1).setBorderStyle(0);
    PickedDate = Value(numberText(p->m) + "/" + day + "/" + numberText(p->y));
    lblDay(off + int(builtins::leadingNumber(day)) - 1).setBorderStyle(1);
}

void frmDate::lblDay_DblClick(int Index) {
    lblDay_Click(Index);
    PickedOK = Value(FlagTrue);
    Close();
}

void frmDate::Image1_MouseDown(int, int, float, float) {
    Image1.refresh();
}

void frmDate::Image1_MouseUp(int Button, int, float X, float) {
    if (Button != forms::LeftButton)
        return;
    double x = X / forms::screen().twipsPerPixelX();
    int L = int(std::lround(Image1.left() / forms::screen().twipsPerPixelX()));
    int T = int(std::lround(Image1.top() / forms::screen().twipsPerPixelY()));
    int code = 0;
    sys::RECT r;
    if (x < 21) {
        r = {L, T, L + 21, T + 16};
        code = 0;
    } else if (x < 43) {
        r = {L + 21, T, L + 42, T + 16};
        code = 1;
    } else if (x >= 85 && x < 131) {
        r = {L + 85, T, L + 130, T + 16};
        code = 2;
    } else if (x >= 173 && x < 195) {
        r = {L + 173, T, L + 194, T + 16};
        code = 3;
    } else if (x >= 195) {
        r = {L + 195, T, L + 214, T + 16};
        code = 4;
    } else {
        return;
    }
    sys::InvertRect(hDC(), r);
    GoDate(code);
    // Let the inverted button and the new month be seen before the strip is
    // repainted.
    forms::paintPending();
    Image1.refresh();
}

void frmDate::Command1_Click() {
    PickedOK = Value(FlagTrue);
    Close();
}
