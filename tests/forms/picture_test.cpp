// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures are XPM, which Qt reads itself: decoding one loads
// none of Qt's image plugins (each would otherwise be loaded to be asked
// whether it reads the file), and the picture is the one the file draws.
#include "platform/forms/controls.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

bool imagePluginLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str().find("/imageformats/") != std::string::npos;
}

TEST(Picture, DecodesWithoutLoadingImagePluginsAndAsTheFileDraws) {
    ASSERT_FALSE(imagePluginLoaded());
    const forms::Picture clock = forms::Picture::fromResource("clock");
    ASSERT_NE(clock.pixmap(), nullptr);
    EXPECT_FALSE(imagePluginLoaded());
    // The same pixels as Qt's own guess of the format gives (which does load
    // the plugins, so it comes last).
    const QImage asGuessed(":/icons/clock.xpm");
    ASSERT_FALSE(asGuessed.isNull());
    EXPECT_EQ(clock.pixmap()->toImage().convertToFormat(QImage::Format_ARGB32),
              asGuessed.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(forms::Picture::fromResource("no such picture").empty());
}

} // namespace
