// SPDX-License-Identifier: GPL-3.0-or-later
// Printed text shaped once: the glyphs painted are drawText's pixels, the
// region a change repaints holds every pixel that differs, and columns kept
// once painted are those pixels, in whatever font the system resolves.
#include "platform/forms/painted_columns.h"
#include "platform/forms/printed_text.h"
#include "platform/forms/widgets.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace forms;
using namespace forms::detail;

namespace {

// Also the size of the images compared below, since QImage equality needs equal sizes as well as
// equal pixels.
const QSize Strip(240, 40);
const QPointF Baseline(7.0, 28.0);
constexpr Colour Grey = 0xC0C0C0, Black = 0, Navy = 0x800000;

// Puts one line in the scene even for empty text, so sceneOf("") differs from a scene whose list
// of lines is empty.
Scene sceneOf(const std::string& text, const FontSpec& font = {}, Colour colour = Black,
              Colour back = Grey, QPointF at = Baseline) {
    return {.back = back,
            .lines = {{.baseline = at, .colour = colour, .shape = shapeText(font, text)}}};
}

QImage painted(const Scene& s) {
    // A QImage made from a size starts with undefined pixels, so the comparisons hold only if
    // paintScene covers the whole strip with the back colour.
    QImage image(Strip, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    paintScene(p, QRect(QPoint(0, 0), Strip), s);
    return image;
}

// The scene painted over `on` within the region only, as a partial repaint does.
QImage repainted(QImage on, const Scene& s, const QRegion& region) {
    // The image came by value, so painting detaches this copy and the caller's stays as it was.
    QPainter p(&on);
    // Pixels outside the clip keep the old scene, so a region that is too small shows up as stale
    // pixels in the result.
    p.setClipRegion(region);
    paintScene(p, QRect(QPoint(0, 0), Strip), s, &region);
    return on;
}

} // namespace

TEST(PrintedText, GlyphsPaintWhatDrawTextPaintsAndMeasureItsAdvance) {
    const std::vector<FontSpec> fonts = {
        {}, {.name = "", .size = 12, .bold = true}, {.name = "", .size = 20, .italic = true}};
    // Text where shaping can go beyond one glyph after another: kerning pairs, a possible ligature
    // in "ffi", a tab, right-to-left letters beside digits, and nothing at all.
    const std::vector<std::string> texts = {
        "9:05 PM - 88%", "Jun 25  12:55 AM - 100%",     "AV To Wa ffi",
        "a\tb",          "\u05e9\u05dc\u05d5\u05dd 12", ""};
    for (const FontSpec& font : fonts)
        for (const std::string& text : texts) {
            QImage expected(Strip, QImage::Format_ARGB32_Premultiplied);
            {
                // The inner block ends this painter before the image is compared.
                QPainter p(&expected);
                p.fillRect(expected.rect(), qtColour(Grey));
                p.setFont(qtFont(font));
                p.setPen(qtColour(Navy));
                p.drawText(Baseline, QString::fromStdString(text));
            }
            EXPECT_EQ(painted(sceneOf(text, font, Navy)), expected) << text << " " << font.size;
            EXPECT_EQ(shapeText(font, text)->width,
                      QFontMetricsF(qtFont(font)).horizontalAdvance(QString::fromStdString(text)))
                << text;
        }
}

TEST(PrintedText, TheChangedRegionHoldsEveryPixelThatDiffers) {
    // Between them the pairs change a digit, the length, either colour, the place by half a pixel,
    // and the font; the last two go from empty text to some and from a line to none.
    struct Case {
        Scene before, after;
    } cases[] = {
        {sceneOf("9:05 PM - 07%"), sceneOf("9:05 PM - 08%")},
        {sceneOf("9:59 PM - 07%"), sceneOf("10:00 PM - 07%")},
        {sceneOf("9:05 PM - 07%"), sceneOf("9:05 PM - 07%", {}, Navy)},
        {sceneOf("9:05 PM"), sceneOf("9:05 PM", {}, Black, Navy)},
        {sceneOf("9:05 PM"), sceneOf("9:05 PM", {}, Black, Grey, Baseline + QPointF(0.5, 0))},
        {sceneOf("Jun 5  9:05 PM"), sceneOf("Jun 5  9:05 PM", {.name = "", .size = 12})},
        {sceneOf("AV 1"), sceneOf("AV 7", {.name = "", .size = 20, .bold = true, .italic = true})},
        {sceneOf("WAVE 1", {.name = "", .size = 20, .italic = true}),
         sceneOf("WAVE 4", {.name = "", .size = 20, .italic = true})},
        {sceneOf(""), sceneOf("88%")},
        {sceneOf("88%"), Scene{.back = Grey, .lines = {}}},
    };
    for (const Case& k : cases) {
        // The last case has no line in its second scene, so lines[0] is read only after a check.
        const std::string what = (k.before.lines.empty() ? "" : k.before.lines[0].shape->text) +
                                 " -> " +
                                 (k.after.lines.empty() ? "" : k.after.lines[0].shape->text);
        const QImage before = painted(k.before), after = painted(k.after);
        const QRegion region = changedRegion(k.before, k.after, Strip);
        for (int y = 0; y < Strip.height(); ++y)
            for (int x = 0; x < Strip.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    // Stops at the first miss; a wrong region could otherwise report up to 240 *
                    // 40 = 9600 pixels.
                    ASSERT_TRUE(region.contains(QPoint(x, y))) << what << " at " << x << "," << y;
                }
        EXPECT_EQ(repainted(before, k.after, region), after) << what;
    }
}

TEST(PrintedText, ADigitThatChangesLeavesTheRestOfTheLineAlone) {
    const Scene before = sceneOf("9:05 PM - 07%"), after = sceneOf("9:05 PM - 08%");
    const QRegion region = changedRegion(before, after, Strip);
    ASSERT_FALSE(region.isEmpty());
    // The glyphs before the changed digit keep their places whatever the font.
    const qreal unchanged = shapeText({}, "9:05 PM - 0")->width;
    // Half the unchanged width leaves slack for a glyph that reaches left of its origin: were that
    // width 60, the region could start no further left than int(7 + 30) = 37.
    EXPECT_GE(region.boundingRect().left(), int(Baseline.x() + unchanged / 2));
    EXPECT_TRUE(changedRegion(after, sceneOf("9:05 PM - 08%"), Strip).isEmpty());
}

TEST(PaintedColumns, KeptColumnsShowWhatPaintingAfreshShows) {
    // Figures going back and forth, a colour and a font that come and go,
    // and a line that moves: whatever is copied back is what is painted.
    const FontSpec big{.name = "", .size = 12};
    // Order matters: each scene is compared with the one before it, and earlier figures return
    // after another colour, font or place has come between.
    const Scene steps[] = {
        sceneOf("9:05 PM - 42%"),
        sceneOf("9:05 PM - 43%"),
        sceneOf("9:05 PM - 42%"),
        sceneOf("9:05 PM - 51%"),
        sceneOf("9:05 PM - 43%", {}, Navy),
        sceneOf("9:05 PM - 42%", {}, Navy),
        sceneOf("9:05 PM - 43%"),
        sceneOf("9:05 PM - 42%", big),
        sceneOf("9:05 PM - 43%", big),
        sceneOf("9:05 PM - 42%"),
        sceneOf("9:06 PM - 42%"),
        sceneOf("9:05 PM - 42%", {}, Black, Grey, Baseline + QPointF(0.25, 0)),
        sceneOf("9:05 PM - 43%", {}, Black, Grey, Baseline + QPointF(0.25, 0)),
        sceneOf("9:05 PM - 42%"),
    };
    // The surface lies inside a larger image, as in a window's backing store.
    const QPoint offset(3, 5);
    // Makes 249 by 51 pixels; with the offset, a margin of 3 is left on the left, 5 above, and 6
    // on the right and below.
    QImage image(Strip + QSize(9, 11), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    // One object serves all the steps, so columns kept at one can be used at a later one.
    PaintedColumns columns;
    const QRect surface(offset, Strip);
    {
        // The first scene is painted without the columns object, giving the loop a picture of
        // steps[0] to start from.
        QPainter p(&image);
        p.translate(offset);
        paintScene(p, QRect(QPoint(0, 0), Strip), steps[0]);
    }
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        // In the surface's own coordinates, without the offset. The image must still show the
        // previous step here, as the region covers only what differs from it.
        const QRegion region = changedRegion(steps[i - 1], steps[i], Strip);
        const auto& shown = columns.bring(image, offset, steps[i], region);
        // Must stop the test on failure, because the loop below takes one entry of shown for each
        // rectangle.
        ASSERT_EQ(shown.size(), std::size_t(region.rectCount())) << i;
        // Compares the whole surface, so a change missed outside the region fails too.
        EXPECT_EQ(image.copy(surface), painted(steps[i])) << "step " << i;
        std::size_t k = 0;
        // The entries are expected in the region's own order of rectangles, each moved by the
        // offset to find its place in the larger image.
        for (const QRect& r : region)
            EXPECT_EQ(*shown[k++], image.copy(r.translated(offset))) << "step " << i;
        EXPECT_EQ(image.pixel(0, 0), QColor(Qt::magenta).rgb()) << "painted outside the surface";
    }
}
