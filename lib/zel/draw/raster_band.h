// The painter's own banded finish: it builds round rectangles whose middle
// rows it knows to be identical, so it skips the comparison the public
// raster::finish_banded makes. Only the painter (and the rasteriser) include
// this; any other caller uses raster::finish_banded.
#pragma once
#include <cstdint>

#include "zel/draw/raster.h"

namespace raster {

// Finishes with rows a..b-1 known identical, unchecked: rows a+1..b-1 read
// row a and their deltas are zeroed only where row a has edges.
void finish_band_trusted(Raster* r, std::uint64_t a, std::uint64_t b);

} // namespace raster
