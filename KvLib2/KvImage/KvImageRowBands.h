// The codecs' work on whole rows (a plain BMP's pixels read and turned red first) is cut into
// bands of rows that run on the workers. Each band reads and writes only its own rows, so the
// bytes never depend on the cut.
#pragma once

#include <cstddef>
#include <functional>

// Calls band (from, to) over [0, rows) in bands of at most about KvImageBandBytes () bytes of
// `rowBytes` a row (a row at least), taken in order by the calling thread and the workers;
// returns once every band has ended, throwing again what a band threw.
void KvForEachRowBand(long rows, size_t rowBytes, const std::function<void(long, long)>& band);

// The bytes a band holds: 1 MiB, or what a test has set (0 sets it back).
size_t KvImageBandBytes();
void KvSetImageBandBytesForTesting(size_t bytes);
