// SPDX-License-Identifier: GPL-3.0-or-later
// The pixels of a surface's changed columns, kept once painted. The clock's
// free figure goes back and forth between a few values, and its minutes come
// round again: a digit shown before is copied back rather than blended
// afresh. A copy touches a few hundred bytes; painting wakes the raster
// engine, whose code and tables an idle clock finds out of every cache.
#pragma once

#include "platform/forms/printed_text.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <array>
#include <cstdint>
#include <vector>

namespace forms::detail {

class PaintedColumns {
  public:
    // Brings the rectangles of `region` of a surface up to `scene` in
    // `image`, which holds the surface with its top left at `offset`:
    // copies the pixels kept for equal keys and paints the others (as
    // paintScene does within the region), keeping what it painted. Returns
    // the pixels now in each rectangle, in the region's order, as images of
    // the rectangle's size and the image's format; valid until the next call.
    const std::vector<const QImage*>& bring(QImage& image, QPoint offset, const Scene& scene,
                                            const QRegion& region);

    // Rectangles of a region the kept pixels are good for at most.
    static constexpr int MostRects = 8;

  private:
    struct Entry {
        ColumnsKey key;
        QImage pixels;
        std::uint64_t used = 0; // 0: empty
    };
    static constexpr std::size_t Kept = 48; // a few hundred bytes each
    // The largest rectangle kept, in pixels: a digit's columns, not a line.
    static constexpr int LargestKept = 64 * 64;
    Entry* find(const ColumnsKey& key);
    Entry& vacant();

    std::array<Entry, Kept> entries_;
    std::uint64_t clock_ = 0;
    std::vector<const QImage*> shown_;
    std::vector<ColumnsKey> keys_;
    std::vector<QImage> unkept_; // painted pixels too large to keep
};

} // namespace forms::detail
