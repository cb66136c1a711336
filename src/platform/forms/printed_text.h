// SPDX-License-Identifier: GPL-3.0-or-later
// Text printed on a window's surface, shaped once: the width a handler
// measures and the glyphs the surface paints come from one layout, so a
// line measured and then printed is not laid out twice. Painting the glyphs
// gives the pixels QPainter::drawText gives for the same text and font.
//
// What a surface shows is a Scene; changedRegion tells where two scenes
// differ, so a new line that changes a digit repaints that digit only;
// keyOf what decides the pixels of a rectangle of it.
#pragma once

#include "platform/forms/layout.h"

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace forms::detail {

struct ShapedText {
    FontSpec font;
    std::string text;
    QList<QGlyphRun> runs; // placed below a line top at 0
    qreal lineAscent = 0;  // the runs' baseline below that top
    qreal width = 0;       // the advance, pixels
    int ascent = 0;        // the font's rounded ascent: a print's baseline below its top
    // Every glyph of the runs, in order, and the columns its pixels may reach.
    struct Glyph {
        qsizetype run;
        quint32 index;
        QPointF at; // as in the run
        qreal left, right;
    };
    std::vector<Glyph> glyphs;
};

// The layout of text in font; the last few texts asked for are kept.
std::shared_ptr<const ShapedText> shapeText(const FontSpec& font, const std::string& text);

struct PrintedLine {
    QPointF baseline; // pixels
    Colour colour = 0;
    std::shared_ptr<const ShapedText> shape;
};

struct Scene {
    Colour back = 0;
    std::vector<PrintedLine> lines;
};

// Fills area with the back colour and draws the lines, as drawText would;
// only the glyphs that reach into `region` when it is given.
void paintScene(QPainter& p, const QRect& area, const Scene& scene,
                const QRegion* region = nullptr);

// Every pixel of a surface of `size` that differs between `before` and
// `after` lies in the region (it may hold more): columns of the full height
// around each glyph that changed, all of the surface when the back colour or
// the set of lines changed.
QRegion changedRegion(const Scene& before, const Scene& after, QSize size);

// What decides the pixels of a rectangle of a surface: its back colour and,
// in painting order, the glyphs that reach into it, each with its place,
// font and colour. Equal keys, equal pixels (where paintScene draws glyph
// runs: at a device pixel ratio of 1).
struct ColumnsKey {
    struct Glyph {
        quint32 index;
        qreal x, y; // where the glyph is drawn, surface pixels
        Colour colour;
        QRawFont font;
        bool operator==(const Glyph& o) const {
            return index == o.index && x == o.x && y == o.y && colour == o.colour && font == o.font;
        }
    };
    QRect rect;
    Colour back = 0;
    std::vector<Glyph> glyphs;
    bool operator==(const ColumnsKey&) const = default;
};

// The key of `rect` in `scene`, into `key` (whose storage is reused).
void keyOf(const Scene& scene, const QRect& rect, ColumnsKey& key);

} // namespace forms::detail
