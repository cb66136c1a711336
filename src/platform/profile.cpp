/*
 * Reads and writes single values in INI files by scanning the text afresh on each call; no parsed
 * copy is kept between calls. Reads and writes go through the same scan, which reports byte
 * offsets into the text, so a write changes the very occurrence a read would return and copies the
 * bytes around it unchanged. Reading treats a failure as an absent value, while writing tells a
 * missing file, which it creates, from an unreadable one, which it leaves alone. New text reaches
 * the disk as a temporary file renamed over the target.
 */
#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace profile {

namespace fs = std::filesystem;

namespace {

// Larger files are not settings files; they read as empty and are not
// rewritten.
constexpr off_t maxFileSize = off_t{256} * 1024 * 1024;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into `s`, not a copy: lookup() turns its address back into an offset. An
// all-blank input gives an empty view at the end of `s`, so its address is still usable.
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

// Bytes outside A-Z pass unchanged, so accented letters in UTF-8 names must match exactly.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Where one section/key lives in the file's text, or where it would go.
struct Lookup {
    bool found = false;
    // Byte offsets into the text given to lookup(), end exclusive; equal for an empty value.
    std::size_t valueBegin = 0, valueEnd = 0; // the trimmed value, when found
    bool sectionFound = false;
    std::size_t insertAt = 0; // end of the last key line (or header) of the first section
};

// Scans line by line and stops at the first match. In "[A]\nx=1\n; note\n", key x of section A
// gives valueBegin 6 and valueEnd 7. Key y is not found: the header sets insertAt to 4, the x line
// moves it to 8 and the comment leaves it there, so y would go in just above the comment.
Lookup lookup(std::string_view text, std::string_view section, std::string_view key) {
    Lookup result;
    section = trim(section);
    key = trim(key);
    // True in every section of the wanted name, so that a key can be found in a repeated one;
    // inFirstSection is true in the first alone, which keeps insertAt there.
    bool inSection = false;
    bool inFirstSection = false;
    std::size_t pos = 0;
    // Left in place, the mark would hide a "[" that opens the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        pos = 3;
    }
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        // trim() does not count "\r" as a blank, so without this a value in a "\r\n" file would
        // end in it.
        if (end > pos && text[end - 1] == '\r') {
            --end;
        }
        const std::string_view line = text.substr(pos, end - pos);
        const std::string_view content = trim(line);
        if (!content.empty() && content[0] == '[') {
            // A "[" line with no "]" is ignored and the current section goes on, even if the line
            // holds an "=".
            const std::size_t close = content.find(']');
            if (close != std::string_view::npos) {
                inSection = sameName(trim(content.substr(1, close - 1)), section);
                inFirstSection = inSection && !result.sectionFound;
                if (inFirstSection) {
                    result.sectionFound = true;
                    result.insertAt = next;
                }
            }
        } else if (inSection && !content.empty() && content[0] != ';') {
            // Only the first "=" splits the line: "a=b=c" is key a with value "b=c".
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos) {
                if (sameName(trim(line.substr(0, eq)), key)) {
                    const std::string_view after = line.substr(eq + 1);
                    const std::string_view value = trim(after);
                    result.found = true;
                    // `value` still points into `text`, so the difference of the two addresses is
                    // its offset.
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

// Missing and Unreadable are the same to a read, but a write may create only a Missing file;
// overwriting an Unreadable one would lose its content.
enum class ReadStatus { Ok, Missing, Unreadable };

// Reads a regular file whole. Opens without blocking so that a FIFO in the
// file's place cannot hang the program.
ReadStatus readFile(const fs::path& file, std::string& out, struct stat* info = nullptr) {
    out.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT also covers a missing folder, which writePrivateProfileString() then creates.
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxFileSize) {
        ::close(fd);
        return ReadStatus::Unreadable;
    }
    // The size is only a first guess, as the file may change meanwhile; the loop goes on until
    // read() returns 0. For 100 bytes the buffer fills, grows to 4196, the next read gives 0 and
    // the text is cut back to 100.
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= static_cast<std::size_t>(maxFileSize)) {
                ::close(fd);
                out.clear();
                return ReadStatus::Unreadable;
            }
            out.resize(out.size() + 4096);
        }
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            out.clear();
            return ReadStatus::Unreadable;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    if (info != nullptr) {
        *info = st;
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// Empty when the file cannot be read or the key is not in it; a key with nothing after "=" gives
// an empty string instead.
std::optional<std::string> readValue(std::string_view section, std::string_view key,
                                     const fs::path& file) {
    // One buffer for the nine reads of a load: a fresh allocation per read
    // costs more than the scan for files of a few hundred kilobytes.
    thread_local std::string text;
    std::optional<std::string> value;
    if (readFile(file, text) == ReadStatus::Ok) {
        const Lookup l = lookup(text, section, key);
        if (l.found) {
            value = text.substr(l.valueBegin, l.valueEnd - l.valueBegin);
        }
    }
    if (text.capacity() > (std::size_t{4} << 20)) {
        // clear() would keep the capacity; swapping with a temporary frees it.
        std::string().swap(text); // do not keep a huge file's memory
    } else {
        text.clear();
    }
    return value;
}

// The file a chain of symbolic links ends at (it may not exist yet).
std::optional<fs::path> resolveLinks(fs::path p) {
    // The limit ends a loop of links, such as a to b to a, with no result.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        // A path that does not exist is no link either, so it is returned as the place for a new
        // file.
        if (!fs::is_symlink(st)) {
            return p;
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            return std::nullopt;
        }
        // A relative target counts from the link's folder: /a/x.ini linking to ../b/y.ini gives
        // /a/../b/y.ini.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return std::nullopt;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as failure, or the loop might never end.
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes `text` to a new file beside `target` and renames it over the
// target, so readers see the old file or the new one, never a part.
bool replaceFile(const fs::path& target, std::string_view text, const struct stat* old) {
    // The temporary must share the target's folder, because rename() does not work across file
    // systems.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device seed;
    std::mt19937_64 random(seed() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    std::string tmpName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpName = (dir / ("." + target.filename().string() + ".tmp-" + std::to_string(random())))
                      .string();
        // New files get 0666 less the umask, as any file the user creates.
        fd = ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error would recur.
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    if (old != nullptr) {
        // The umask may have narrowed the mode at creation, so the old file's bits are set
        // explicitly.
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
            // Only possible for a privileged writer; harmless to fail.
            (void)::fchown(fd, old->st_uid, old->st_gid);
        }
    }
    // Synced before the rename; otherwise a crash could leave the name on a file whose data never
    // reached the disk.
    ok = ok && writeAll(fd, text) && ::fsync(fd) == 0;
    // close() stands first so that it runs even after a failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpName.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a failure here does not change the result.
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool validName(std::string_view name, std::string_view forbidden) {
    return !name.empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

} // namespace

// Digits are read up to the first other character: "12abc" gives 12. A key that is present but
// holds no leading number gives 0, not the default.
int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const fs::path& file) {
    const auto value = readValue(section, key, file);
    if (!value) {
        return defaultValue;
    }
    std::string_view v = *value;
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    long long n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9') {
            break;
        }
        // Holding n at INT_MAX + 1 keeps long digit strings from overflowing, yet leaves room for
        // INT_MIN: "-99999999999" stops at 2147483648 and negates to exactly INT_MIN, while
        // without the sign the clamp below gives INT_MAX.
        n = std::min(n * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) {
        n = -n;
    }
    return static_cast<int>(
        std::clamp(n, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

std::string getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const fs::path& file) {
    auto value = readValue(section, key, file);
    return value ? std::move(*value) : std::string(defaultValue);
}

bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const fs::path& file) {
    section = trim(section);
    key = trim(key);
    // Blanks at the ends of a value cannot survive a read; store it as read.
    value = trim(value);
    // Refuses what lookup() could not read back: a key starting with ";" would be a comment, one
    // starting with "[" a header. The names are trimmed first, so leading blanks cannot hide
    // either character.
    if (!validName(section, "]\r\n") || !validName(key, "=\r\n") || key[0] == ';' ||
        key[0] == '[' || value.find_first_of("\r\n") != std::string_view::npos) {
        return false;
    }
    // Renaming over the link itself would replace the link, so all later steps use the file it
    // leads to.
    const auto target = resolveLinks(file);
    if (!target) {
        return false;
    }
    std::string text;
    struct stat info {};
    const ReadStatus status = readFile(*target, text, &info);
    if (status == ReadStatus::Unreadable) {
        return false;
    }
    const std::size_t firstNl = text.find('\n');
    // The first line decides the line ending for all that is added; a file without line breaks
    // gets "\n".
    const std::string eol =
        (firstNl != std::string::npos && firstNl > 0 && text[firstNl - 1] == '\r') ? "\r\n" : "\n";
    const Lookup l = lookup(text, section, key);
    std::string updated;
    if (l.found) {
        if (std::string_view(text).substr(l.valueBegin, l.valueEnd - l.valueBegin) == value) {
            return true;
        }
        // Only the trimmed value is swapped, so blanks around it stay: writing 25 over "x = 1 "
        // gives "x = 25 ".
        updated.reserve(text.size() + value.size());
        updated.append(text, 0, l.valueBegin);
        updated.append(value);
        updated.append(text, l.valueEnd);
    } else {
        const std::size_t at = l.sectionFound ? l.insertAt : text.size();
        std::string insert;
        // The insertion must start on a new line. Adding y=2 to "[A]\nx=1" inserts "\ny=2\n" at
        // offset 7, since the last line has no ending of its own.
        if (at > 0 && text[at - 1] == '\r') {
            insert += '\n'; // completes a last line's "\r\n", keeping its value
        } else if (at > 0 && text[at - 1] != '\n') {
            insert += eol;
        }
        if (!l.sectionFound) {
            insert.append("[").append(section).append("]").append(eol);
        }
        insert.append(key).append("=").append(value).append(eol);
        updated.reserve(text.size() + insert.size());
        updated.append(text, 0, at);
        updated.append(insert);
        updated.append(text, at);
    }
    if (status == ReadStatus::Missing) {
        std::error_code ec;
        if (target->has_parent_path()) {
            fs::create_directories(target->parent_path(), ec);
            if (ec) {
                return false;
            }
        }
    }
    // `info` is filled only by a successful read; for a new file it is still zero, and passing it
    // on would set a mode of 0.
    return replaceFile(*target, updated, status == ReadStatus::Ok ? &info : nullptr);
}

std::string getWindowsDirectory() {
    if (const char* dir = std::getenv("MARNE_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
        std::string d = dir;
        // Stops at one character so that "/" stays the root.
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
        // An unset or empty HOME falls back on the user's passwd entry, then on the current
        // directory.
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    } else {
        home = ".";
    }
    return (fs::path(home) / ".config" / "marne").string();
}

} // namespace profile
