// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/ini_text.h"

#include "runtime/ascii.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace ini {

namespace {

using ascii::isBlank;

// Returns a view into the same buffer rather than a copy; lookup() depends on that to turn a
// trimmed value back into an offset.
std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) {
        ++b;
    }
    while (e > b && isBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

// Where one section/key lives in the text, or where it would go.
struct Lookup {
    bool found = false;
    std::size_t valueBegin = 0, valueEnd = 0; // the trimmed value, when found
    bool sectionFound = false;
    std::size_t insertAt = 0; // end of the last key line (or header) of the first section
};

// Scans line by line and returns at the first matching key, even one in a later repeat of the
// section. Only when nothing matches does the caller need sectionFound and insertAt.
Lookup lookup(std::string_view text, std::string_view section, std::string_view key) {
    Lookup result;
    section = trim(section);
    key = trim(key);
    bool inSection = false;
    bool inFirstSection = false;
    std::size_t pos = 0;
    // Skipped so that a header on the very first line still starts with "[".
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        pos = 3;
    }
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        // The "\r" belongs to the line ending; left in, it would become part of the value.
        if (end > pos && text[end - 1] == '\r') {
            --end;
        }
        const std::string_view line = text.substr(pos, end - pos);
        const std::string_view content = trim(line);
        if (!content.empty() && content[0] == '[') {
            const std::size_t close = content.find(']');
            // A "[" line with no "]" changes nothing: the keys below it still count towards the
            // section before it.
            if (close != std::string_view::npos) {
                inSection = ascii::equalsNoCase(trim(content.substr(1, close - 1)), section);
                inFirstSection = inSection && !result.sectionFound;
                if (inFirstSection) {
                    result.sectionFound = true;
                    result.insertAt = next;
                }
            }
        } else if (inSection && !content.empty() && content[0] != ';') {
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos) {
                if (ascii::equalsNoCase(trim(line.substr(0, eq)), key)) {
                    const std::string_view after = line.substr(eq + 1);
                    const std::string_view value = trim(after);
                    result.found = true;
                    // Both views share one buffer, so the pointer difference is the offset. It
                    // holds for an empty value too: "k=" gives a zero-length span just after "=".
                    result.valueBegin = static_cast<std::size_t>(value.data() - text.data());
                    result.valueEnd = result.valueBegin + value.size();
                    return result;
                }
                // Only key lines move the insertion point, so blank lines and comments that close
                // a section stay below an added key. In "[A]\nx=1\n\n[B]\n" a new key of A goes in
                // at offset 8, before the blank line.
                if (inFirstSection) {
                    result.insertAt = next;
                }
            }
        }
        pos = next;
    }
    return result;
}

bool validName(std::string_view name, std::string_view forbidden) {
    return !name.empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

} // namespace

std::optional<std::string> valueIn(std::string_view text, std::string_view section,
                                   std::string_view key) {
    const Lookup l = lookup(text, section, key);
    if (!l.found) {
        return std::nullopt;
    }
    return std::string(text.substr(l.valueBegin, l.valueEnd - l.valueBegin));
}

int integerOf(std::string_view v) {
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    long long n = 0;
    for (const char c : v) {
        if (!ascii::isDigit(c)) {
            break;
        }
        // Capping at INT_MAX + 1 on every digit keeps n * 10 far from overflowing, yet leaves room
        // for INT_MIN: "-2147483648" comes out exact, while "2147483648" is clamped to INT_MAX
        // below.
        n = std::min(n * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) {
        n = -n;
    }
    return static_cast<int>(
        std::clamp(n, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

std::optional<Entry> usableEntry(Entry e) {
    e.section = trim(e.section);
    e.key = trim(e.key);
    // Blanks at the ends of a value cannot survive a read; store it as read.
    e.value = trim(e.value);
    // The key's validName() test must come before e.key[0], since it rules out an empty key.
    if (!validName(e.section, "]\r\n") || !validName(e.key, "=\r\n") || e.key[0] == ';' ||
        e.key[0] == '[' || e.value.find_first_of("\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    return e;
}

// Expects an entry that went through usableEntry(); nothing is checked again here.
void apply(std::string& text, const Entry& e) {
    const std::size_t firstNl = text.find('\n');
    const std::string eol =
        (firstNl != std::string::npos && firstNl > 0 && text[firstNl - 1] == '\r') ? "\r\n" : "\n";
    const Lookup l = lookup(text, e.section, e.key);
    if (l.found) {
        // Only the value's span changes: setting 22 in "k = 1 ; \r\n" replaces "1 ;" and keeps the
        // blanks and line ending around it.
        text.replace(l.valueBegin, l.valueEnd - l.valueBegin, e.value);
        return;
    }
    const std::size_t at = l.sectionFound ? l.insertAt : text.size();
    std::string insert;
    if (at > 0 && text[at - 1] == '\r') {
        insert += '\n'; // completes a last line's "\r\n", keeping its value
    } else if (at > 0 && text[at - 1] != '\n') {
        // An unterminated last line is ended first: adding y=2 to "[A]\nx=1" gives
        // "[A]\nx=1\ny=2\n".
        insert += eol;
    }
    if (!l.sectionFound) {
        insert.append("[").append(e.section).append("]").append(eol);
    }
    insert.append(e.key).append("=").append(e.value).append(eol);
    text.insert(at, insert);
}

} // namespace ini
