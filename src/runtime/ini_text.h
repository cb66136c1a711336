// SPDX-License-Identifier: GPL-3.0-or-later
// The text of an INI file, read and edited in memory: where a key's value
// lies, and the text after a key is set. No file is touched here; profile.*
// reads and writes the files (atomic_file.*).
//
// Format: "[Section]" lines and "key=value" lines. Section and key names are
// compared without regard to (ASCII) case; blanks (space, tab) around names,
// around "=" and at the ends of values are ignored; lines whose first
// non-blank character is ";" are comments; "\r\n" and "\n" both end lines;
// a UTF-8 byte-order mark is ignored. The first occurrence of a key wins,
// looking through repeated sections in file order. Lines before the first
// section and lines that are neither section nor key nor comment are kept
// but never read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ini {

// One key to set.
struct Entry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// The trimmed value of a key in the text; nothing when it is not there.
std::optional<std::string> valueIn(std::string_view text, std::string_view section,
                                   std::string_view key);

// A value's integer: an optional sign and digits at its start, clamped to
// the 32-bit range; 0 when it holds no number.
int integerOf(std::string_view value);

// The entry trimmed as it will be stored; nothing when one line cannot hold
// it (line breaks, "=" in a key, "]" in a section, a key starting with ";"
// or "[", empty names).
std::optional<Entry> usableEntry(Entry e);

// Sets one usable entry in the text: the value of the occurrence reads see
// is replaced, else the key is appended at the end of its (first) section,
// else its section at the end of the text. Every other line stays byte for
// byte; new lines end as the text's first line does.
void apply(std::string& text, const Entry& e);

} // namespace ini
