// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/painted_columns.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace forms::detail {

namespace {

// Copies row by row with memcpy at 4 bytes a pixel. Both images must therefore have the same
// 32-bit format, and `pixels` placed at `at` must lie wholly inside `image`, since nothing is
// clipped or converted.
void copyInto(QImage& image, QPoint at, const QImage& pixels) {
    const qsizetype row = qsizetype(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(image.scanLine(at.y() + y) + qsizetype(at.x()) * 4, pixels.constScanLine(y),
                    std::size_t(row));
}

} // namespace

PaintedColumns::Entry* PaintedColumns::find(const ColumnsKey& key) {
    for (Entry& e : entries_)
        if (e.used && e.key == key)
            return &e;
    return nullptr;
}

// The entry used least lately; never one handed out by the call going on,
// since a call holds at most MostRects of them.
PaintedColumns::Entry& PaintedColumns::vacant() {
    // Entries not in use carry 0 and so go first. After that the smallest stamp goes.
    return *std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
}

const std::vector<const QImage*>& PaintedColumns::bring(QImage& image, QPoint offset,
                                                        const Scene& scene, const QRegion& region) {
    // The first call stamps with 1, so 0 stays free to mean an empty entry.
    ++clock_;
    shown_.clear();
    unkept_.clear();
    const int count = region.rectCount();
    // The list grows but is not shrunk, so the glyph storage inside each key serves later calls
    // too.
    if (keys_.size() < std::size_t(count))
        keys_.resize(std::size_t(count));
    QRegion missing;
    int k = 0;
    for (const QRect& r : region) {
        ColumnsKey& key = keys_[std::size_t(k++)];
        keyOf(scene, r, key);
        Entry* e = find(key);
        if (e && e->pixels.format() != image.format()) {
            e->used = 0; // kept from a backing store of another kind
            e = nullptr;
        }
        if (e) {
            // Stamping a hit with this call's clock keeps vacant() from handing its entry to a
            // rectangle painted below, while shown_ still points at its pixels.
            e->used = clock_;
            copyInto(image, r.topLeft() + offset, e->pixels);
            shown_.push_back(&e->pixels);
        } else {
            missing += r;
            shown_.push_back(nullptr);
        }
    }
    if (missing.isEmpty())
        return shown_;
    {
        // The painter lives in its own block so that it has finished with `image` before pixels
        // are copied out of it below.
        QPainter p(&image);
        p.translate(offset);
        p.setClipRegion(missing);
        // Columns run from the top; the glyphs drawn are those reaching in.
        paintScene(p, QRect(QPoint(0, 0), missing.boundingRect().bottomRight()), scene, &missing);
    }
    unkept_.reserve(std::size_t(count)); // the pointers handed out stay put
    k = 0;
    for (const QRect& r : region) {
        const ColumnsKey& key = keys_[std::size_t(k)];
        if (!shown_[std::size_t(k)]) {
            QImage pixels = image.copy(r.translated(offset));
            // A 20 by 40 rectangle (800 pixels) is kept; one of 300 by 40 (12000) exceeds 4096 and
            // goes to unkept_, which lasts until the next call.
            if (count <= MostRects && r.width() * r.height() <= LargestKept) {
                Entry& e = vacant();
                e.key = key;
                e.pixels = std::move(pixels);
                e.used = clock_;
                shown_[std::size_t(k)] = &e.pixels;
            } else {
                unkept_.push_back(std::move(pixels));
                shown_[std::size_t(k)] = &unkept_.back();
            }
        }
        ++k;
    }
    return shown_;
}

} // namespace forms::detail
