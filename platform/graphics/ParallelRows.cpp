#include "ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace graphics {

int PictureThreads()
{
    static const int threads = [] {
        const unsigned n = std::thread::hardware_concurrency();
        return int(std::clamp(n, 1u, 8u));
    }();
    return threads;
}

int RowsPerBlock(int width, int pixelsPerBlock)
{
    return std::max(1, pixelsPerBlock / std::max(1, width));
}

void ParallelRows(int rows, int block, const std::function<void(int, int)> &body,
                  const std::function<void(int)> &finished)
{
    if (rows <= 0)
        return;
    block = std::max(1, block);
    const int blocks = int((int64_t(rows) + block - 1) / block);
    const int threads = std::min(PictureThreads(), blocks);

    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;

    auto work = [&](bool reporting) {
        for (;;) {
            if (failed.load(std::memory_order_relaxed))
                return;
            const int index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= blocks)
                return;
            const int first = int(int64_t(index) * block);
            const int last = int(std::min<int64_t>(rows, int64_t(first) + block));
            try {
                body(first, last);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (!error)
                    error = std::current_exception();
                failed = true;
                return;
            }
            const int total = done.fetch_add(last - first, std::memory_order_acq_rel) + (last - first);
            if (reporting && finished)
                finished(total);
        }
    };

    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads > 0 ? threads - 1 : 0));
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work, false);
        } catch (const std::system_error &) {
            break; // fewer threads: the others share the work
        }
    }
    try {
        work(true);
    } catch (...) {
        // Only the progress callback can get here; stop the helpers before passing it on.
        failed = true;
        for (auto &t : helpers)
            t.join();
        throw;
    }
    for (auto &t : helpers)
        t.join();
    if (error)
        std::rethrow_exception(error);
    if (finished)
        finished(rows);
}

} // namespace graphics
