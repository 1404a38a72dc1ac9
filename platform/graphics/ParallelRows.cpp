// Row-parallel loops of the picture routines on a small pool of worker threads.
#include "ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace graphics {

namespace {

thread_local bool tInPool = false;

// Worker threads kept for the picture routines, so a call does not pay for starting threads.
// One job runs at a time; the caller works on it too. A worker that finishes waits a little while
// on its own before it sleeps: picture routines come in series (a zoom, then a copy, then the
// next picture), and a worker still awake takes the next job without a wake-up through the
// system.
class Pool {
public:
    static Pool &Instance()
    {
        static Pool pool;
        return pool;
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto &t : threads_)
            t.join();
    }

    // Runs helperTask on up to `helpers` pool threads while the caller runs callerTask, and
    // returns when every thread has left its task. Helpers that have not started by the time
    // the caller is done are not started any more.
    void Run(int helpers, const std::function<void()> &helperTask, const std::function<void()> &callerTask)
    {
        std::lock_guard<std::mutex> job(jobMutex_);
        bool sleepers = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (int(threads_.size()) < helpers) {
                try {
                    threads_.emplace_back([this] { Work(); });
                } catch (const std::system_error &) {
                    break; // fewer threads: the others share the work
                }
            }
            task_.store(&helperTask, std::memory_order_relaxed);
            wanted_.store(std::min(helpers, int(threads_.size())), std::memory_order_release);
            sleepers = sleeping_ > 0;
        }
        if (sleepers)
            wake_.notify_all();
        std::exception_ptr error;
        try {
            callerTask();
        } catch (...) {
            error = std::current_exception();
        }
        wanted_.store(0, std::memory_order_release);
        // The helpers end about when the caller does: wait for them awake first.
        for (int i = 0; i < kSpins && running_.load(std::memory_order_acquire) != 0; ++i)
            Pause();
        if (running_.load(std::memory_order_acquire) != 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return running_.load(std::memory_order_acquire) == 0; });
        }
        if (error)
            std::rethrow_exception(error);
    }

private:
    // Some tens of microseconds of waiting awake.
    static constexpr int kSpins = 2000;

    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    // The task of a slot of the current job, or nullptr when there is none. A thread counts as
    // running before it takes a slot, so that the caller never sees none running while one may
    // still start its task.
    const std::function<void()> *TakeSlot()
    {
        running_.fetch_add(1, std::memory_order_acq_rel);
        int wanted = wanted_.load(std::memory_order_acquire);
        while (wanted > 0 &&
               !wanted_.compare_exchange_weak(wanted, wanted - 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        }
        if (wanted > 0)
            return task_.load(std::memory_order_relaxed);
        Leave();
        return nullptr;
    }

    void Leave()
    {
        if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }

    bool Ready() const
    {
        return stop_.load(std::memory_order_acquire) || wanted_.load(std::memory_order_acquire) > 0;
    }

    void Work()
    {
        tInPool = true;
        for (;;) {
            if (const std::function<void()> *task = TakeSlot()) {
                (*task)(); // never throws: the task catches its body's exceptions
                Leave();
                continue;
            }
            for (int i = 0; i < kSpins && !Ready(); ++i)
                Pause();
            if (!Ready()) {
                std::unique_lock<std::mutex> lock(mutex_);
                ++sleeping_;
                wake_.wait(lock, [this] { return Ready(); });
                --sleeping_;
            }
            if (stop_.load(std::memory_order_acquire))
                return;
        }
    }

    std::mutex jobMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    std::atomic<const std::function<void()> *> task_{nullptr};
    std::atomic<int> wanted_{0};
    std::atomic<int> running_{0};
    std::atomic<bool> stop_{false};
    int sleeping_ = 0; // under mutex_
};

} // namespace

namespace {

std::string FileText(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return file ? text.str() : std::string();
}

} // namespace

int CgroupCpuLimit(const std::string &mountInfo, const std::string &cgroups)
{
    // The v2 tree's mount point and the part of the hierarchy it shows.
    std::string mount, mountRoot;
    std::istringstream mounts(mountInfo);
    for (std::string line; std::getline(mounts, line);) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0)
            continue;
        std::istringstream fields(line.substr(0, dash));
        std::string id, parent, device;
        fields >> id >> parent >> device >> mountRoot >> mount;
        break;
    }
    std::string path;
    std::istringstream groups(cgroups);
    for (std::string line; std::getline(groups, line);)
        if (line.compare(0, 3, "0::") == 0)
            path = line.substr(3);
    if (mount.empty() || path.empty() || path[0] != '/' || path.find("/..") != std::string::npos)
        return 0;
    if (mountRoot != "/" && path.compare(0, mountRoot.size(), mountRoot) == 0)
        path.erase(0, mountRoot.size());
    int limit = 0;
    for (;;) {
        const int here = CpusAllowedBy(FileText(mount + path + "/cpu.max"));
        if (here > 0 && (limit == 0 || here < limit))
            limit = here;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            break;
        path.erase(slash);
    }
    return limit;
}

namespace {

// CPUs the calling thread may run on; 0 when unknown.
int AffinityCpus()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return 0;
}

} // namespace

int CpusAllowedBy(const std::string &cpuMax)
{
    std::istringstream fields(cpuMax);
    std::string quota;
    long long period = 100000;
    if (!(fields >> quota) || quota == "max")
        return 0;
    fields >> period;
    char *end = nullptr;
    errno = 0;
    const long long q = std::strtoll(quota.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || q <= 0 || period <= 0)
        return 0;
    return int(std::min<long long>((q + period - 1) / period, INT_MAX));
}

int PictureThreads()
{
    static const int cgroupLimit =
        CgroupCpuLimit(FileText("/proc/self/mountinfo"), FileText("/proc/self/cgroup"));
    int cpus = AffinityCpus();
    if (cpus <= 0)
        cpus = int(std::thread::hardware_concurrency());
    if (cgroupLimit > 0)
        cpus = std::min(cpus, cgroupLimit);
    return std::clamp(cpus, 1, 8);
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
    // A call from inside a pool thread runs on that thread alone.
    const int threads = tInPool ? 1 : std::min(PictureThreads(), blocks);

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

    if (threads <= 1)
        work(true);
    else
        Pool::Instance().Run(threads - 1, [&] { work(false); },
                             [&] {
                                 try {
                                     work(true);
                                 } catch (...) {
                                     failed = true; // a failed progress call stops the helpers too
                                     throw;
                                 }
                             });
    if (error)
        std::rethrow_exception(error);
    if (finished)
        finished(rows);
}

} // namespace graphics
