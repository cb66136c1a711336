// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/atomic_file.h"

#include "runtime/ascii.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace atomicfile {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Reads what `fd` (just opened, or -1 with errno set) holds.
Contents readOpened(int fd) {
    Contents r;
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

// Temporaries are ".NAME.tmp-DIGITS" beside the file NAME.
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".tmp-";
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 20 ||
        name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view digits = name.substr(prefix.size());
    return std::all_of(digits.begin(), digits.end(), ascii::isDigit);
}

// The folder opened for reading its entries and syncing; -1 when it cannot be.
int openFolder(const Place& place) {
    return ::openat(place.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void removeStaleTemporariesBeside(const Place& place) {
    const int listing = openFolder(place);
    DIR* folder = listing < 0 ? nullptr : ::fdopendir(listing);
    if (folder == nullptr) {
        if (listing >= 0) {
            ::close(listing);
        }
        return;
    }
    const std::string prefix = temporaryPrefix(place.name());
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

std::size_t pageSize() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// Rewrites the file where it is, for a folder that cannot take a temporary:
// one write of at most a page, padded to the old length, then the cut (see
// replace() in the header). Room is reserved first where the file system
// allows, so that a full disk fails before a byte changes; a write that
// fails puts the old content back as far as it can.
std::error_code writeInPlace(const Place& place, std::string_view text, const Contents& old) {
    if (std::max(text.size(), old.text.size()) > pageSize()) {
        return Error::InPlaceTooLarge;
    }
    std::string padded(text);
    if (padded.size() < old.text.size()) {
        padded.resize(old.text.size(), '\n');
    }
    const int fd = ::openat(place.folder(), place.name().c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
    } else if (padded.size() > old.text.size() &&
               ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(padded.size())) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        error = lastError();
    } else if (!writeAll(fd, padded, 0)) {
        error = lastError();
        // Best effort to put the old text back; the write's error is the one to report.
        if (writeAll(fd, old.text, 0) &&
            ::ftruncate(fd, static_cast<off_t>(old.text.size())) != 0) {
        }
        (void)::fsync(fd);
    } else if ((text.size() < padded.size() &&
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

class FileErrors final : public std::error_category {
  public:
    const char* name() const noexcept override { return "atomic file"; }
    std::string message(int code) const override {
        switch (static_cast<Error>(code)) {
        case Error::NotRegularFile:
            return "not a regular file";
        case Error::TooLarge:
            return "larger than a settings file may be (" + std::to_string(maxFileSize >> 20) +
                   " MiB)";
        case Error::UntrustedLink:
            return "not following a symbolic link that another user owns or could replace";
        case Error::InPlaceTooLarge:
            return "the folder takes no new file, and the file is too large to rewrite in "
                   "place safely (" +
                   std::to_string(pageSize() >> 10) + " KiB at most)";
        }
        return "unknown error";
    }
};

} // namespace

const std::error_category& errorCategory() {
    static const FileErrors category;
    return category;
}

namespace {

// A link may be followed when neither it nor its folder is in another
// user's hands: the user's or root's, in a folder that only they can write.
bool trusted(const struct stat& link, const struct stat& folder) {
    const uid_t me = ::geteuid();
    const auto ours = [me](uid_t owner) { return owner == me || owner == 0; };
    return ours(link.st_uid) && ours(folder.st_uid) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void pushParts(std::deque<std::string>& parts, std::string_view path) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        std::string part(path.substr(at, slash - at));
        if (!part.empty() && part != ".") {
            found.push_back(std::move(part));
        }
        at = slash + 1;
    }
    parts.insert(parts.begin(), found.begin(), found.end());
}

// Replaces the folder held by `fd` with `next`; false (errno set) when next failed.
bool moveTo(int& fd, int next) {
    if (next < 0) {
        return false;
    }
    ::close(fd);
    fd = next;
    return true;
}

int openRoot(bool absolute) {
    return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

Place::~Place() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

Place::Place(Place&& other) noexcept : folder_(other.folder_), name_(std::move(other.name_)) {
    other.folder_ = -1;
}

Place& Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0) {
            ::close(folder_);
        }
        folder_ = other.folder_;
        name_ = std::move(other.name_);
        other.folder_ = -1;
    }
    return *this;
}

std::error_code locate(const fs::path& file, Place& place, bool createFolders) {
    const std::string& path = file.native();
    if (path.empty()) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    int dir = openRoot(path[0] == '/');
    if (dir < 0) {
        return lastError();
    }
    std::deque<std::string> parts;
    pushParts(parts, path);
    int links = 0;
    std::error_code error;
    while (!parts.empty() && !error) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "..") {
            if (!moveTo(dir, ::openat(dir, "..", O_PATH | O_DIRECTORY | O_CLOEXEC))) {
                error = lastError();
            }
            continue;
        }
        struct stat st {};
        if (::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error = lastError();
            } else if (last) {
                place = Place();
                place.folder_ = dir;
                place.name_ = part;
                return {};
            } else if (!createFolders) {
                error = lastError();
            } else if (::mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) {
                error = lastError();
            } else {
                parts.push_front(part); // made: go in next round
            }
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat folder {};
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(dir, part.c_str(), target, sizeof target);
            if (++links > 40) {
                error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            } else if (::fstat(dir, &folder) != 0 || n < 0) {
                error = lastError();
            } else if (!trusted(st, folder)) {
                error = Error::UntrustedLink;
            } else if (n == 0 || static_cast<std::size_t>(n) == sizeof target) {
                error = std::make_error_code(std::errc::filename_too_long);
            } else {
                const std::string_view to(target, static_cast<std::size_t>(n));
                if (to[0] == '/' && !moveTo(dir, openRoot(true))) {
                    error = lastError();
                }
                pushParts(parts, to);
            }
            continue;
        }
        if (last) {
            place = Place();
            place.folder_ = dir;
            place.name_ = part;
            return {};
        }
        if (!moveTo(dir,
                    ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))) {
            error = lastError();
        }
    }
    ::close(dir);
    // A path that ends in a folder names no file.
    return error ? error : std::make_error_code(std::errc::is_a_directory);
}

Contents read(const fs::path& file) {
    return readOpened(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

Contents read(const Place& place) {
    return readOpened(::openat(place.folder(), place.name().c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
}

Contents inspect(const Place& place) {
    Contents r;
    if (::fstatat(place.folder(), place.name().c_str(), &r.info, AT_SYMLINK_NOFOLLOW) != 0) {
        r.missing = errno == ENOENT;
        if (!r.missing) {
            r.error = lastError();
        }
    }
    return r;
}

// Writes `text` to a new file beside the target and renames it over the
// target, so readers see the old file or the new one, never a part. The
// temporary stays locked while it exists, so that no one takes it for
// debris; see removeStaleTemporaries.
std::error_code replace(const Place& place, std::string_view text, const Contents& old,
                        const Replacing& how) {
    const int dir = place.folder();
    const char* name = place.name().c_str();
    const bool inPlace = how.inPlace && !old.missing && S_ISREG(old.info.st_mode);
    // Created with the mode it ends with: never readable by more users meanwhile.
    const mode_t mode = old.missing ? how.newFileMode : (old.info.st_mode & 0777);
    std::random_device seed;
    std::mt19937_64 random(seed() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    std::string tmpName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpName = temporaryPrefix(place.name()) + std::to_string(random());
        fd = ::openat(dir, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            if (folderRefuses(errno) && inPlace) {
                return writeInPlace(place, text, old);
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
        // The umask may have narrowed the mode; the old file's is kept whole.
        if (::fchmod(fd, old.info.st_mode & 07777) != 0) {
            error = lastError();
        } else if (old.info.st_uid != ::geteuid() || old.info.st_gid != ::getegid()) {
            // Only possible for a privileged writer; harmless to fail.
            if (::fchown(fd, old.info.st_uid, old.info.st_gid) != 0) {
            }
        }
    }
    if (!error && (!writeAll(fd, text, 0) || ::fsync(fd) != 0)) {
        error = lastError();
    }
    bool renameRefused = false;
    if (!error && ::renameat(dir, tmpName.c_str(), dir, name) != 0) {
        error = lastError();
        renameRefused = folderRefuses(errno);
    }
    if (error) {
        ::unlinkat(dir, tmpName.c_str(), 0);
        ::close(fd);
        // A sticky folder lets no one replace another user's file.
        if (renameRefused && inPlace) {
            return writeInPlace(place, text, old);
        }
        return error;
    }
    ::close(fd);
    // Make the rename itself durable.
    const int listing = openFolder(place);
    if (listing >= 0) {
        (void)::fsync(listing);
        ::close(listing);
    }
    return {};
}

void removeStaleTemporaries(const Place& place) {
    removeStaleTemporariesBeside(place);
}

} // namespace atomicfile
