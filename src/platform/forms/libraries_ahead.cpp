// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/libraries_ahead.h"

#include "platform/forms/font_setup.h"

#include <QtGlobal>

#include <X11/Xlib.h>

#include <dlfcn.h>

namespace forms {

namespace {

// The loader's work nests shallowly: a small stack, as for the fonts.
constexpr std::size_t StackBytes = 256 * 1024;

void* open(void* files) {
    // Never closed: Qt keeps its plugin to the end.
    for (const std::string& f : *static_cast<const std::vector<std::string>*>(files))
        ::dlopen(f.c_str(), RTLD_LAZY);
    // Xlib reads its tables for the locale (files under /usr/share/X11/locale)
    // the first time a window is named, Qt's first while it connects; kept
    // per locale, under Xlib's own lock.
    XSupportsLocale();
    return nullptr;
}

// The file the QtCore in use was loaded from.
std::string qtCoreFile() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&qVersion), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

} // namespace

std::vector<std::string> librariesAhead(const std::vector<std::string>& platforms,
                                        const std::string& qtCore) {
    if (platforms.empty() || platforms.front() != "xcb")
        return {};
    const std::size_t slash = qtCore.rfind('/');
    if (slash == std::string::npos)
        return {};
    return {qtCore.substr(0, slash + 1) + "libQt6XcbQpa.so." + std::to_string(QT_VERSION_MAJOR),
            "libXcursor.so.1"};
}

LibrariesAhead::LibrariesAhead(const std::vector<std::string>& platforms)
    : files_(librariesAhead(platforms, qtCoreFile())) {
    running_ = !files_.empty() && startAside(thread_, open, &files_, StackBytes);
}

void LibrariesAhead::wait() {
    if (!running_)
        return;
    pthread_join(thread_, nullptr);
    running_ = false;
}

} // namespace forms
