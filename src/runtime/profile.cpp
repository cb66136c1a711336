// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/profile.h"

#include "runtime/ascii.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace profile {

namespace fs = std::filesystem;

namespace {

using ascii::isBlank;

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

// Where one section/key lives in the file's text, or where it would go.
struct Lookup {
    bool found = false;
    std::size_t valueBegin = 0, valueEnd = 0; // the trimmed value, when found
    bool sectionFound = false;
    std::size_t insertAt = 0; // end of the last key line (or header) of the first section
};

Lookup lookup(std::string_view text, std::string_view section, std::string_view key) {
    Lookup result;
    section = trim(section);
    key = trim(key);
    bool inSection = false;
    bool inFirstSection = false;
    std::size_t pos = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        pos = 3;
    }
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (end > pos && text[end - 1] == '\r') {
            --end;
        }
        const std::string_view line = text.substr(pos, end - pos);
        const std::string_view content = trim(line);
        if (!content.empty() && content[0] == '[') {
            const std::size_t close = content.find(']');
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
                    result.valueBegin = static_cast<std::size_t>(value.data() - text.data());
                    result.valueEnd = result.valueBegin + value.size();
                    return result;
                }
                if (inFirstSection) {
                    result.insertAt = next;
                }
            }
        }
        pos = next;
    }
    return result;
}

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// A whole regular file, or why it cannot be had. `missing` with no error
// when there is no file.
struct FileRead {
    std::error_code error;
    bool missing = false;
    std::string text;
    struct stat info {};
};

// Opens without blocking so that a FIFO in the file's place cannot hang the
// program; reads no more than maxFileSize.
FileRead readFile(const fs::path& file) {
    FileRead r;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.missing = errno == ENOENT;
        if (!r.missing) {
            r.error = lastError();
        }
        return r;
    }
    if (::fstat(fd, &r.info) != 0) {
        r.error = lastError();
    } else if (S_ISDIR(r.info.st_mode)) {
        r.error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(r.info.st_mode)) {
        r.error = Error::NotRegularFile;
    } else if (static_cast<std::uintmax_t>(r.info.st_size) > maxFileSize) {
        r.error = Error::TooLarge;
    }
    if (r.error) {
        ::close(fd);
        return r;
    }
    // The size may change while reading: read to the end, up to the limit.
    r.text.resize(static_cast<std::size_t>(r.info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == r.text.size()) {
            if (used > maxFileSize) {
                r.error = Error::TooLarge;
                break;
            }
            r.text.resize(std::min(used + 65536, maxFileSize + 1));
        }
        const ssize_t n = ::read(fd, r.text.data() + used, r.text.size() - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            r.error = lastError();
            break;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (r.error) {
        r.text.clear();
    } else {
        r.text.resize(used);
    }
    return r;
}

// The trimmed value of a key in a file's text.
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
        n = std::min(n * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) {
        n = -n;
    }
    return static_cast<int>(
        std::clamp(n, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// The file a chain of symbolic links ends at (it may not exist yet).
std::optional<fs::path> resolveLinks(fs::path p) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (!fs::is_symlink(st)) {
            return p;
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            return std::nullopt;
        }
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return std::nullopt;
}

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Temporaries are ".NAME.tmp-DIGITS" beside the file NAME.
std::string temporaryPrefix(const fs::path& file) {
    return "." + file.filename().string() + ".tmp-";
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 20 ||
        name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view digits = name.substr(prefix.size());
    return std::all_of(digits.begin(), digits.end(), ascii::isDigit);
}

void removeStaleTemporariesBeside(const fs::path& target) {
    DIR* folder = ::opendir(folderOf(target).c_str());
    if (folder == nullptr) {
        return;
    }
    const std::string prefix = temporaryPrefix(target);
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(folder)) {
        if (isTemporaryName(e->d_name, prefix)) {
            candidates.emplace_back(e->d_name);
        }
    }
    const int dfd = ::dirfd(folder);
    for (const std::string& name : candidates) {
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        // A live writer holds its lock; only what no one holds is debris.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(dfd, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(folder);
}

bool writeAll(int fd, std::string_view data, off_t offset) {
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Rewrites the file where it is, for a folder that cannot take a temporary.
// Room is reserved first where the file system allows, so that a full disk
// fails before a byte changes; a write that fails halfway puts the old
// content back as far as it can.
std::error_code writeInPlace(const fs::path& target, std::string_view text, const FileRead& old) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return lastError();
    }
    std::error_code error;
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        error = lastError();
    } else if (now.st_dev != old.info.st_dev || now.st_ino != old.info.st_ino) {
        // Replaced since it was read: its content is not what was edited.
        error = std::make_error_code(std::errc::resource_unavailable_try_again);
    } else if (text.size() > old.text.size() &&
               ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        error = lastError();
    } else if (!writeAll(fd, text, 0)) {
        error = lastError();
        if (writeAll(fd, old.text, 0)) {
            (void)::ftruncate(fd, static_cast<off_t>(old.text.size()));
        }
        (void)::fsync(fd);
    } else if ((text.size() < old.text.size() &&
                ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) ||
               ::fsync(fd) != 0) {
        error = lastError();
    }
    if (::close(fd) != 0 && !error) {
        error = lastError();
    }
    return error;
}

bool folderRefuses(int e) {
    return e == EACCES || e == EPERM;
}

// Writes `text` to a new file beside `target` and renames it over the
// target, so readers see the old file or the new one, never a part. The
// temporary stays locked while it exists, so that no one takes it for
// debris; see removeStaleTemporaryFiles.
std::error_code replaceFile(const fs::path& target, std::string_view text, const FileRead& old) {
    const fs::path dir = folderOf(target);
    std::random_device seed;
    std::mt19937_64 random(seed() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    std::string tmpName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpName = (dir / (temporaryPrefix(target) + std::to_string(random()))).string();
        // New files get 0666 less the umask, as any file the user creates.
        fd = ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            if (folderRefuses(errno) && !old.missing) {
                return writeInPlace(target, text, old);
            }
            return lastError();
        }
        struct stat st {};
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            // Taken for debris before the lock was held: try another name.
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    std::error_code error;
    if (!old.missing) {
        if (::fchmod(fd, old.info.st_mode & 07777) != 0) {
            error = lastError();
        } else if (old.info.st_uid != ::geteuid() || old.info.st_gid != ::getegid()) {
            // Only possible for a privileged writer; harmless to fail.
            (void)::fchown(fd, old.info.st_uid, old.info.st_gid);
        }
    }
    if (!error && (!writeAll(fd, text, 0) || ::fsync(fd) != 0)) {
        error = lastError();
    }
    bool renameRefused = false;
    if (!error && ::rename(tmpName.c_str(), target.c_str()) != 0) {
        error = lastError();
        renameRefused = folderRefuses(errno);
    }
    if (error) {
        ::unlink(tmpName.c_str());
        ::close(fd);
        // A sticky folder lets no one replace another user's file.
        if (renameRefused && !old.missing) {
            return writeInPlace(target, text, old);
        }
        return error;
    }
    ::close(fd);
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

bool validName(std::string_view name, std::string_view forbidden) {
    return !name.empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

// One entry, trimmed as it will be stored; empty when one line cannot hold it.
std::optional<Entry> usableEntry(Entry e) {
    e.section = trim(e.section);
    e.key = trim(e.key);
    // Blanks at the ends of a value cannot survive a read; store it as read.
    e.value = trim(e.value);
    if (!validName(e.section, "]\r\n") || !validName(e.key, "=\r\n") || e.key[0] == ';' ||
        e.key[0] == '[' || e.value.find_first_of("\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    return e;
}

// Sets one entry in the text, as a write of that key to the file would.
void apply(std::string& text, const Entry& e) {
    const std::size_t firstNl = text.find('\n');
    const std::string eol =
        (firstNl != std::string::npos && firstNl > 0 && text[firstNl - 1] == '\r') ? "\r\n" : "\n";
    const Lookup l = lookup(text, e.section, e.key);
    if (l.found) {
        text.replace(l.valueBegin, l.valueEnd - l.valueBegin, e.value);
        return;
    }
    const std::size_t at = l.sectionFound ? l.insertAt : text.size();
    std::string insert;
    if (at > 0 && text[at - 1] == '\r') {
        insert += '\n'; // completes a last line's "\r\n", keeping its value
    } else if (at > 0 && text[at - 1] != '\n') {
        insert += eol;
    }
    if (!l.sectionFound) {
        insert.append("[").append(e.section).append("]").append(eol);
    }
    insert.append(e.key).append("=").append(e.value).append(eol);
    text.insert(at, insert);
}

class ProfileErrors final : public std::error_category {
  public:
    const char* name() const noexcept override { return "profile"; }
    std::string message(int code) const override {
        switch (static_cast<Error>(code)) {
        case Error::NotRegularFile:
            return "not a regular file";
        case Error::TooLarge:
            return "larger than a settings file may be (" + std::to_string(maxFileSize >> 20) +
                   " MiB)";
        case Error::UnusableEntry:
            return "a name or value that one line cannot hold";
        }
        return "unknown error";
    }
};

} // namespace

const std::error_category& errorCategory() {
    static const ProfileErrors category;
    return category;
}

Snapshot::Snapshot(const fs::path& file) : text_(readFile(file).text) {}

std::optional<std::string> Snapshot::value(std::string_view section, std::string_view key) const {
    return valueIn(text_, section, key);
}

int Snapshot::getInt(std::string_view section, std::string_view key, int defaultValue) const {
    const auto v = value(section, key);
    return v ? integerOf(*v) : defaultValue;
}

std::string Snapshot::getString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    auto v = value(section, key);
    return v ? std::move(*v) : std::string(defaultValue);
}

int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const fs::path& file) {
    return Snapshot(file).getInt(section, key, defaultValue);
}

std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const fs::path& file) {
    return Snapshot(file).getString(section, key, defaultValue);
}

std::error_code writePrivateProfileStrings(std::span<const Entry> entries, const fs::path& file) {
    std::vector<Entry> usable;
    usable.reserve(entries.size());
    for (const Entry& e : entries) {
        const auto u = usableEntry(e);
        if (!u) {
            return Error::UnusableEntry;
        }
        usable.push_back(*u);
    }
    const auto target = resolveLinks(file);
    if (!target) {
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    removeStaleTemporariesBeside(*target);
    const FileRead old = readFile(*target);
    if (old.error) {
        return old.error;
    }
    // Room for every entry as a new section, so the edits never reallocate:
    // a save holds two copies of the file at most.
    std::size_t room = old.text.size();
    for (const Entry& e : usable) {
        room += e.section.size() + e.key.size() + e.value.size() + 8;
    }
    std::string text;
    text.reserve(room);
    text = old.text;
    for (const Entry& e : usable) {
        apply(text, e);
    }
    if (!old.missing && text == old.text) {
        return {};
    }
    if (text.size() > maxFileSize) {
        return Error::TooLarge;
    }
    if (old.missing) {
        std::error_code ec;
        fs::create_directories(folderOf(*target), ec);
        if (ec) {
            return ec;
        }
    } else if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
        // Permission bits, ACLs and read-only mounts decide, as for any write
        // the user would make; root may write anything.
        return lastError();
    }
    return replaceFile(*target, text, old);
}

bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const fs::path& file) {
    const Entry entry{section, key, value};
    return !writePrivateProfileStrings({&entry, 1}, file);
}

void removeStaleTemporaryFiles(const fs::path& file) {
    if (const auto target = resolveLinks(file)) {
        removeStaleTemporariesBeside(*target);
    }
}

std::string getWindowsDirectory() {
    if (const char* dir = std::getenv("MARNE_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
        std::string d = dir;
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
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    } else {
        home = ".";
    }
    return (fs::path(home) / ".config" / "marne").string();
}

} // namespace profile
