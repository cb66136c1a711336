// INI settings files: the three profile functions and the settings directory.
// The clock keeps CLOCK.INI through these; nothing else opens that file.
//
// Format: "[Section]" lines and "key=value" lines. Section and key names are
// compared without regard to (ASCII) case; blanks (space, tab) around names,
// around "=" and at the ends of values are ignored; lines whose first
// non-blank character is ";" are comments; "\r\n" and "\n" both end lines;
// a UTF-8 byte-order mark is ignored. The first occurrence of a key wins,
// looking through repeated sections in file order. Lines before the first
// section and lines that are neither section nor key nor comment are kept
// but never read.
//
// A file that cannot be read (missing, a directory, not a regular file,
// unreadable) reads as empty: every read gives its default.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace profile {

// The key's integer: blanks, an optional sign and digits at the value's
// start, clamped to the 32-bit range; 0 when the value holds no number;
// `defaultValue` when the file, section or key is missing.
int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);

// The key's whole value, untruncated; `defaultValue` when missing.
std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue,
                                    const std::filesystem::path& file);

// Sets section/key to value: replaces the value of the occurrence reads see,
// else appends the key at the end of its (first) section, else appends the
// section at the end of the file; creates the file and its directory. Every
// other line stays byte for byte. The file is replaced atomically (a unique
// temporary beside it, flushed, renamed over it) with its permissions kept;
// a symbolic link is followed and stays. Writing the value the file already
// holds leaves it untouched. Returns false, with the old file unchanged,
// when the file cannot be written, and for names or values that one line
// cannot hold (line breaks; "=" in a key; "]" in a section; empty names).
bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

// The settings directory: $MARNE_CONFIG_DIR when set, else
// $XDG_CONFIG_HOME/marne, else $HOME/.config/marne (empty variables and a
// relative XDG_CONFIG_HOME count as unset). No trailing "/"; not created.
std::string getWindowsDirectory();

} // namespace profile
