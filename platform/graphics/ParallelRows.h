#pragma once

#include <functional>

namespace graphics {

// Number of threads the picture routines use (the machine's cores, at most 8).
int PictureThreads();

// Runs body(first, last) over the rows [0, rows) in blocks of `block` rows, on up to
// PictureThreads() threads; the calling thread works too. A single block runs on the calling
// thread alone. `finished`, when given, is called on the calling thread only, with the number of
// rows finished so far (non-decreasing, last call with `rows`). An exception from a body is
// rethrown on the calling thread once every thread has stopped.
void ParallelRows(int rows, int block, const std::function<void(int first, int last)> &body,
                  const std::function<void(int finished)> &finished = {});

// A block size that gives each block about `pixelsPerBlock` pixels of a row `width` pixels wide.
int RowsPerBlock(int width, int pixelsPerBlock = 65536);

} // namespace graphics
