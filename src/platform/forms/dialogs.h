// SPDX-License-Identifier: GPL-3.0-or-later
// Message box, input box and clipboard behind small interfaces, so that window
// tests can answer dialogs from a script. The real ones are Qt's.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace forms {

// The title of message and input boxes that have none of their own.
inline constexpr const char* ApplicationTitle = "Marne Calc";
// How long a paste waits for the clipboard's owner before it gives up.
inline constexpr int ClipboardPatienceMs = 1500;

enum {
    MB_OK = 0,
    MB_ICONSTOP = 16,
    MB_ICONQUESTION = 32,
    MB_ICONEXCLAMATION = 48,
    MB_ICONINFORMATION = 64
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Shows text with the icon and buttons of type; returns the button pressed (1 = OK).
    virtual int messageBox(const std::string& text, int type, const std::string& title) = 0;
    // Asks for a line of text; "" when cancelled.
    virtual std::string askText(const std::string& prompt, const std::string& title,
                                const std::string& defaultText) = 0;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text) = 0;
    // "" when the clipboard holds no text; nothing when its owner did not
    // answer in time (ClipboardPatienceMs), so that a paste can fail.
    virtual std::optional<std::string> getText() = 0;
    // The same for the text last selected in any program, which a middle
    // click pastes (X's primary selection); nothing where there is none.
    virtual std::optional<std::string> getSelectedText() = 0;
};

Dialogs& dialogs();
Clipboard& clipboard();
// Replace the services (tests); nullptr restores the real ones.
void setDialogs(std::unique_ptr<Dialogs> d);
void setClipboard(std::unique_ptr<Clipboard> c);

// The built-in forms with the engine's defaults for an absent title.
int MessageBox(const std::string& text, int type = MB_OK, const std::string& title = "");
std::string AskText(const std::string& prompt, const std::string& title = "",
                    const std::string& defaultText = "");

} // namespace forms
