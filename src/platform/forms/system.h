// SPDX-License-Identifier: GPL-3.0-or-later
// Operating-system services the windows call: stacking above ordinary
// windows, mouse capture, the pointer, free memory, the warning sound,
// inverting a rectangle of a window until it is repainted, and showing the
// user where a window is.
#pragma once

#include "platform/forms/form.h"

#include <functional>
#include <string_view>

namespace sys {

inline constexpr int HWND_TOPMOST = -1;
inline constexpr int HWND_NOTOPMOST = -2;
inline constexpr int SWP_NOSIZE = 0x01;
inline constexpr int SWP_NOMOVE = 0x02;
inline constexpr int SWP_NOACTIVATE = 0x10;
inline constexpr int SWP_SHOWWINDOW = 0x40;

struct POINTAPI {
    int x = 0;
    int y = 0;
};

struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// insertAfter HWND_TOPMOST keeps the window above every ordinary window,
// HWND_NOTOPMOST takes it out of that band. Returns non-zero on success.
int SetWindowPos(forms::WindowHandle hWnd, int insertAfter, int x, int y, int cx, int cy,
                 int flags);

// SetWindowPos as the windows call it to stay up: above every ordinary window
// (or back among them when `on` is false), shown, without moving, resizing
// or taking the focus. Returns what SetWindowPos returns.
int KeepOnTop(forms::WindowHandle hWnd, bool on);

// Mouse input keeps coming to the window while the pointer is outside it.
int SetCapture(forms::WindowHandle hWnd);
void ReleaseCapture();

// The pointer in screen pixels; inside a mouse event's handler, where that event
// found it.
void GetCursorPos(POINTAPI& point);

// Percentage (0-100) of memory still available; every kind reads the same.
inline constexpr int GFSR_SYSTEMRESOURCES = 0;
int GetFreeSystemResources(int kind);
// Tests install a fixed percentage; an empty function restores the real one.
void setFreeResourcesSource(std::function<int()> source);
// The same from the text of /proc/meminfo; -1 when it names no total.
int freePercentFromMeminfo(std::string_view meminfo);

void MessageBeep(int type);
// Tests hear the beeps instead of the speaker; an empty function restores it.
void setBeepSink(std::function<void(int type)> sink);

// Inverts the rectangle (window pixels) until that area is repainted.
void InvertRect(forms::DeviceContext hDC, const RECT& r);

// Raises the window above the others of its band, without activating it.
void BringWindowToTop(forms::WindowHandle hWnd);

// Shows the window's client area inverted `times` times, for a moment each,
// so that the user sees where the window is. Asked again while flashing, it
// flashes as often again from there.
void FlashWindow(forms::WindowHandle hWnd, int times);

} // namespace sys
