// Row-parallel loops of the picture routines on a small pool of worker threads.
#pragma once

#include <functional>
#include <string>

namespace graphics {

// Number of threads the picture routines use: the CPUs the calling thread may run on (its
// affinity), no more than the process's cgroup allows (cpu.max), at most 8.
int PictureThreads();

// CPUs a cgroup v2 cpu.max text ("quota period" or "max period") allows, rounded up; 0 for no
// limit or a text that cannot be read.
int CpusAllowedBy(const std::string &cpuMax);

// The tightest cpu.max from a process's cgroup up to the root of the cgroup v2 tree, given the
// texts of /proc/<pid>/mountinfo and /proc/<pid>/cgroup; 0 when there is none.
int CgroupCpuLimit(const std::string &mountInfo, const std::string &cgroups);

// Runs body(first, last) over the rows [0, rows) in blocks of `block` rows, on up to
// PictureThreads() threads, never more threads than blocks; the calling thread works too. A
// block is the least work worth a thread of its own: a single block runs on the calling thread
// alone, so small pictures pay for no threads. `finished`, when given, is called on the calling
// thread only, with the number of rows finished so far (non-decreasing, last call with `rows`).
// An exception from a body is rethrown on the calling thread once every thread has stopped.
void ParallelRows(int rows, int block, const std::function<void(int first, int last)> &body,
                  const std::function<void(int finished)> &finished = {});

// A block size that gives each block about `pixelsPerBlock` pixels of a row `width` pixels wide.
int RowsPerBlock(int width, int pixelsPerBlock = 65536);

} // namespace graphics
