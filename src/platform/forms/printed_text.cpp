// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/printed_text.h"

#include "platform/forms/widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace forms::detail {

namespace {

// The clock's line takes turns between a few texts; longer texts are not kept.
constexpr std::size_t Kept = 8, Longest = 256;

// Oldest first. There is no lock, so calls that reach this list must not overlap between threads.
std::vector<std::shared_ptr<const ShapedText>>& kept() {
    static std::vector<std::shared_ptr<const ShapedText>> shapes;
    return shapes;
}

// Antialiasing and hinting may reach a little past a glyph's outline.
int inkMargin(const QRawFont& font) {
    // A 16 pixel font gets 2 + 1 = 3 pixels on each side, a 40 pixel font 2 + 3 = 5.
    return 2 + int(std::ceil(font.pixelSize() / 16.0));
}

// Works out left and right from the line's start, not from the surface, so the shape can be kept
// and printed anywhere. Ink from 10.3 to 17.6 with a margin of 3 is recorded as 7 to 21.
void listGlyphs(ShapedText& s) {
    for (qsizetype r = 0; r < s.runs.size(); ++r) {
        const QGlyphRun& run = s.runs[r];
        const QRawFont font = run.rawFont();
        const int m = inkMargin(font);
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QRectF ink = font.boundingRect(indexes[i]).translated(positions[i]);
            s.glyphs.push_back({.run = r,
                                .index = indexes[i],
                                .at = positions[i],
                                .left = std::floor(ink.left()) - m,
                                .right = std::ceil(ink.right()) + m});
        }
    }
}

// Lays the text out as a single line with no width set. If no valid line results, runs and glyphs
// stay empty and the width 0, but the font's ascent is still filled in.
std::shared_ptr<const ShapedText> shape(const FontSpec& font, const std::string& text) {
    auto s = std::make_shared<ShapedText>();
    s->font = font;
    s->text = text;
    const QFont qf = qtFont(font);
    QTextLayout layout(QString::fromStdString(text), qf);
    layout.setCacheEnabled(true); // else the glyph runs shape the text again
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid()) {
        s->runs = line.glyphRuns();
        s->lineAscent = line.ascent();
        s->width = line.horizontalAdvance();
        listGlyphs(*s);
    }
    s->ascent = QFontMetrics(qf).ascent();
    return s;
}

// The columns a glyph's pixels may reach, the surface's height tall.
QRect columnsOf(const PrintedLine& l, const ShapedText::Glyph& g, int height) {
    // Rounds outwards: a glyph recorded as 7 to 21 on a baseline at x 100.5 covers 107 up to 122,
    // 15 columns. The width is at least 1, so the rectangle is not empty sideways.
    const int left = int(std::floor(l.baseline.x() + g.left));
    const int right = int(std::ceil(l.baseline.x() + g.right));
    return QRect(left, 0, std::max(1, right - left), height);
}

QRegion columnsOf(const PrintedLine& l, int height) {
    QRegion r;
    for (const ShapedText::Glyph& g : l.shape->glyphs)
        r += columnsOf(l, g, height);
    return r;
}

// Compares the glyph, its place and its font, but not its colour, which changedRegion settles
// beforehand. A glyph pushed along by a wider one before it counts as changed, because its
// position in the run differs.
bool sameGlyph(const PrintedLine& a, const ShapedText::Glyph& ga, const PrintedLine& b,
               const ShapedText::Glyph& gb) {
    return ga.index == gb.index && ga.at == gb.at && a.baseline == b.baseline &&
           a.shape->lineAscent == b.shape->lineAscent &&
           a.shape->runs[ga.run].rawFont() == b.shape->runs[gb.run].rawFont();
}

} // namespace

// A hit returns the very same object, which lets changedRegion pass over an unchanged line by
// comparing pointers. Hits do not reorder the list, so the shape dropped when it is full is the
// one made first. Whoever still holds a dropped shape keeps it alive.
std::shared_ptr<const ShapedText> shapeText(const FontSpec& font, const std::string& text) {
    auto& shapes = kept();
    for (const auto& s : shapes)
        if (s->text == text && s->font == font)
            return s;
    auto s = shape(font, text);
    // Counted in bytes of UTF-8, not in characters. A longer text is shaped afresh at each call.
    if (text.size() <= Longest) {
        if (shapes.size() == Kept)
            shapes.erase(shapes.begin());
        shapes.push_back(s);
    }
    return s;
}

// Fills the whole of `area` even when `region` is given, and draws chosen glyphs entire, so the
// caller must set the clip to the region first, as PaintedColumns::bring does. Glyph columns are
// measured from row 0, so with a region `area` has to start at the top of the surface.
void paintScene(QPainter& p, const QRect& area, const Scene& scene, const QRegion* region) {
    p.fillRect(area, qtColour(scene.back));
    // At other ratios Qt lays text out for the device: the shapes made for
    // measuring would place glyphs a little differently.
    const bool devicePixels = p.device()->devicePixelRatioF() == 1.0;
    for (const PrintedLine& l : scene.lines) {
        p.setPen(qtColour(l.colour));
        if (!devicePixels) {
            p.setFont(qtFont(l.shape->font));
            p.drawText(l.baseline, QString::fromStdString(l.shape->text));
            continue;
        }
        // The runs are placed below a line top at 0, so the origin is the baseline less the line's
        // ascent: a baseline at 30 with an ascent of 12.5 draws from 17.5.
        const QPointF top = l.baseline - QPointF(0, l.shape->lineAscent);
        if (!region) {
            for (const QGlyphRun& r : l.shape->runs)
                p.drawGlyphRun(top, r);
            continue;
        }
        // Blending a glyph costs more than choosing it: the glyphs outside
        // the region would be clipped away to nothing.
        for (qsizetype r = 0; r < l.shape->runs.size(); ++r) {
            QList<quint32> indexes;
            QList<QPointF> positions;
            for (const ShapedText::Glyph& g : l.shape->glyphs)
                if (g.run == r && region->intersects(columnsOf(l, g, area.height()))) {
                    indexes.push_back(g.index);
                    positions.push_back(g.at);
                }
            if (indexes.isEmpty())
                continue;
            // The setters change this copy only; the run inside the shared shape must stay whole
            // for later paints.
            QGlyphRun some = l.shape->runs[r];
            some.setGlyphIndexes(indexes);
            some.setPositions(positions);
            p.drawGlyphRun(top, some);
        }
    }
}

// Pairs lines by their index and glyphs by their place in the line. Going from "12:34" to "12:35"
// with digits of equal width, only the last pair differs and only its columns are returned.
QRegion changedRegion(const Scene& before, const Scene& after, QSize size) {
    const QRect all(QPoint(0, 0), size);
    if (before.back != after.back || before.lines.size() != after.lines.size())
        return all;
    QRegion changed;
    for (std::size_t i = 0; i < before.lines.size(); ++i) {
        const PrintedLine& a = before.lines[i];
        const PrintedLine& b = after.lines[i];
        if (a.shape == b.shape && a.baseline == b.baseline && a.colour == b.colour)
            continue;
        const auto& ga = a.shape->glyphs;
        const auto& gb = b.shape->glyphs;
        // With another colour every glyph differs, and with another count the glyphs cannot be
        // paired, so the columns of both lines are taken whole.
        if (a.colour != b.colour || ga.size() != gb.size()) {
            changed += columnsOf(a, size.height());
            changed += columnsOf(b, size.height());
            continue;
        }
        for (std::size_t k = 0; k < ga.size(); ++k)
            if (!sameGlyph(a, ga[k], b, gb[k])) {
                // Both places are needed: the old one to clear the former glyph, the new one to
                // draw its successor.
                changed += columnsOf(a, ga[k], size.height());
                changed += columnsOf(b, gb[k], size.height());
            }
    }
    // Margins and lines that run off the edge can reach outside the surface.
    return changed & all;
}

// Records each glyph where paintScene draws it, the line top plus the position in the run, so the
// key depends on the resulting place and not on how the text was split into runs. The rectangle is
// part of the key too: the same digit elsewhere does not match.
void keyOf(const Scene& scene, const QRect& rect, ColumnsKey& key) {
    key.rect = rect;
    key.back = scene.back;
    key.glyphs.clear();
    // Columns start at row 0 and must reach the rectangle's last row: for one with bottom 19 the
    // height is 20. The test then turns on the horizontal overlap alone.
    const int height = rect.bottom() + 1;
    for (const PrintedLine& l : scene.lines) {
        const QPointF top = l.baseline - QPointF(0, l.shape->lineAscent);
        for (const ShapedText::Glyph& g : l.shape->glyphs)
            if (rect.intersects(columnsOf(l, g, height)))
                key.glyphs.push_back({.index = g.index,
                                      .x = top.x() + g.at.x(),
                                      .y = top.y() + g.at.y(),
                                      .colour = l.colour,
                                      .font = l.shape->runs[g.run].rawFont()});
    }
}

} // namespace forms::detail
