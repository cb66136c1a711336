// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of a window as the user sees it, for `--screenshot`.
#pragma once

#include "platform/forms/form.h"

#include <optional>
#include <string>

namespace forms {

// Shows the window and writes its picture, with a plain title bar when it has
// one, to the PNG file at path (a file name in the local encoding), whole or
// not at all. Returns why when it cannot be written.
std::optional<std::string> screenshot(Form& f, const std::string& path);

} // namespace forms
