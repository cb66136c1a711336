// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/profile.h"

#include "runtime/atomic_file.h"
#include "runtime/ini_text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace profile {

namespace fs = std::filesystem;

namespace {

class ProfileErrors final : public std::error_category {
  public:
    const char* name() const noexcept override { return "profile"; }
    std::string message(int code) const override {
        switch (static_cast<Error>(code)) {
        case Error::UnusableEntry:
            return "a name or value that one line cannot hold";
        case Error::NoSettingsFolder:
            return "no settings folder (HOME is not set and the system knows no home for this "
                   "user)";
        }
        return "unknown error";
    }
};

} // namespace

const std::error_category& errorCategory() {
    // One shared object, because error codes compare their categories by address.
    static const ProfileErrors category;
    return category;
}

// Only the text is kept: the getters report no read error, and later changes to the file do not
// show.
Snapshot::Snapshot(const fs::path& file) : text_(atomicfile::read(file).text) {}

std::optional<std::string> Snapshot::value(std::string_view section, std::string_view key) const {
    return ini::valueIn(text_, section, key);
}

int Snapshot::getInt(std::string_view section, std::string_view key, int defaultValue) const {
    const auto v = value(section, key);
    // The default stands in for an absent key only; a value that is present goes to integerOf,
    // even when it holds no number.
    return v ? ini::integerOf(*v) : defaultValue;
}

std::string Snapshot::getString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    auto v = value(section, key);
    return v ? std::move(*v) : std::string(defaultValue);
}

int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const fs::path& file) {
    // Reads the whole file on each call, so several keys are cheaper, and consistent with each
    // other, through one Snapshot.
    return Snapshot(file).getInt(section, key, defaultValue);
}

std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const fs::path& file) {
    return Snapshot(file).getString(section, key, defaultValue);
}

std::error_code writePrivateProfileStrings(std::span<const Entry> entries, const fs::path& file) {
    // Every entry is checked before the file is touched, so one bad entry refuses the whole batch.
    std::vector<Entry> usable;
    usable.reserve(entries.size());
    for (const Entry& e : entries) {
        const auto u = ini::usableEntry(e);
        if (!u) {
            return Error::UnusableEntry;
        }
        usable.push_back(*u);
    }
    if (file.empty()) {
        return Error::NoSettingsFolder;
    }
    atomicfile::Place place;
    if (const std::error_code located = atomicfile::locate(file, place, true)) {
        return located;
    }
    atomicfile::removeStaleTemporaries(place);
    const atomicfile::Contents old = atomicfile::read(place);
    // Stopping here keeps a file that could not be read from being replaced by one holding just
    // the new entries. A missing file is told apart by old.missing and goes on to be created.
    if (old.error) {
        return old.error;
    }
    // Room for every entry as a new section, so the edits never reallocate:
    // a save holds two copies of the file at most.
    std::size_t room = old.text.size();
    for (const Entry& e : usable) {
        // The 8 spare bytes are for what surrounds the three parts, such as the brackets and the
        // equals sign. Section "Clock", key "Left" and value "10" add 5 + 4 + 2 + 8 = 19.
        room += e.section.size() + e.key.size() + e.value.size() + 8;
    }
    std::string text;
    text.reserve(room);
    // Assigned after the reserve so that the copy lands in the larger buffer. old.text itself must
    // stay unedited, since it is compared with the result below and handed to replace().
    text = old.text;
    for (const Entry& e : usable) {
        // Each entry edits the text its predecessors left, so when a key is given twice the later
        // value wins.
        ini::apply(text, e);
    }
    // Comes before the permission check, so saving unchanged settings to a read-only file
    // succeeds. A missing file is still written, even with no entries.
    if (!old.missing && text == old.text) {
        return {};
    }
    if (text.size() > maxFileSize) {
        return atomicfile::Error::TooLarge;
    }
    // A rename asks for write permission on the folder, not on the file, so without this check a
    // read-only file would be replaced. AT_EACCESS tests the effective user, the one a real write
    // would run as.
    if (!old.missing && ::faccessat(place.folder(), place.name().c_str(), W_OK, AT_EACCESS) != 0) {
        // Permission bits, ACLs and read-only mounts decide, as for any write
        // the user would make; root may write anything.
        return {errno, std::generic_category()};
    }
    return atomicfile::replace(place, text, old, {.newFileMode = 0600, .inPlace = true});
}

bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const fs::path& file) {
    const Entry entry{section, key, value};
    // An error_code converts to true when it holds an error, hence the negation.
    return !writePrivateProfileStrings({&entry, 1}, file);
}

void removeStaleTemporaryFiles(const fs::path& file) {
    atomicfile::Place place;
    if (!atomicfile::locate(file, place, false)) {
        atomicfile::removeStaleTemporaries(place);
    }
}

std::string getWindowsDirectory() {
    if (const char* dir = std::getenv("MARNE_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
        std::string d = dir;
        // Stops at one character so that the root folder stays "/", while "/tmp/m//" becomes
        // "/tmp/m".
        while (d.size() > 1 && d.back() == '/') {
            d.pop_back();
        }
        return d;
    }
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return (fs::path(xdg) / "marne").string();
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
        // HOME wins over the passwd entry, which is looked up only when HOME is unset or empty.
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    } else {
        return {}; // nowhere of the user's own: not the working folder
    }
    return (fs::path(home) / ".config" / "marne").string();
}

} // namespace profile
