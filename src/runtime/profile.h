// SPDX-License-Identifier: GPL-3.0-or-later
// INI settings files: the three profile functions, a write of several keys at
// once, and the settings directory. The clock keeps CLOCK.INI through these;
// nothing else opens that file. The text's format is ini_text.h's; files are
// read and replaced whole by atomic_file.h.
//
// A file that cannot be read (missing, a directory, not a regular file,
// unreadable, larger than maxFileSize) reads as empty: every read gives its
// default. A file larger than maxFileSize is never rewritten either.
#pragma once

#include "runtime/atomic_file.h"
#include "runtime/ini_text.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace profile {

using atomicfile::maxFileSize;

// Why a write failed where neither the system nor atomicfile::Error says.
enum class Error {
    UnusableEntry = 1, // a name or value that one line cannot hold
    NoSettingsFolder,  // the file's name is empty: getWindowsDirectory() found none
};
const std::error_category& errorCategory();
inline std::error_code make_error_code(Error e) {
    return {static_cast<int>(e), errorCategory()};
}

// The key's integer: blanks, an optional sign and digits at the value's
// start, clamped to the 32-bit range; 0 when the value holds no number;
// `defaultValue` when the file, section or key is missing.
int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);

// The key's whole value, untruncated; `defaultValue` when missing.
std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue,
                                    const std::filesystem::path& file);

// A file read once, for reading many keys: the same answers as the two
// functions above give for the file as it was when read.
class Snapshot {
  public:
    explicit Snapshot(const std::filesystem::path& file);
    int getInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;

  private:
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string text_;
};

// One key to set.
using ini::Entry;

// Sets each entry in turn, giving the bytes that as many
// writePrivateProfileString calls in that order would give, with one read
// and at most one write of the file. An entry replaces the value of the
// occurrence reads see, else is appended at the end of its (first) section,
// else its section is appended at the end of the file. Every other line
// stays byte for byte. Nothing is written when the file already holds the
// result.
//
// The file is replaced atomically (a unique temporary beside it, created
// with the final mode, flushed and renamed over it) with its permissions
// kept; a symbolic link is followed and stays, when the user can trust it
// (atomic_file.h: the user's own, in a folder no other user may write). A
// file the user may not write is never replaced. Where the folder cannot
// take the temporary (read-only, or sticky and the file is someone else's)
// a writable file of up to a page is rewritten in place, in one write that
// a kill cannot tear. A missing file is created, mode 0600, with its folders.
//
// On failure nothing is written and the reason is returned: errno's (the
// file or folder may not be written, the disk is full, ...), atomicfile's
// or Error's.
// Names and values are checked first: line breaks, "=" in a key, "]" in a
// section, a key starting with ";" or "[", and empty names are refused.
std::error_code writePrivateProfileStrings(std::span<const Entry> entries,
                                           const std::filesystem::path& file);

// One entry; false on any failure.
bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

// Removes what writers killed mid-save left beside the file: temporaries of
// the writers' naming that no live writer holds (a writer keeps its
// temporary locked from creating it until it is renamed or removed). Writes
// do this themselves; readers call it once per load. Errors are ignored.
void removeStaleTemporaryFiles(const std::filesystem::path& file);

// The settings directory: $MARNE_CONFIG_DIR when set, else
// $XDG_CONFIG_HOME/marne, else $HOME/.config/marne (empty variables and a
// relative XDG_CONFIG_HOME count as unset). No trailing "/"; not created.
// Empty when there is no home either (no HOME and no passwd entry).
std::string getWindowsDirectory();

} // namespace profile

template <> struct std::is_error_code_enum<profile::Error> : std::true_type {};
