// Row-parallel loops: every row once, errors passed on, and as many threads as the process may use.
#include "base/Exception.h"
#include "graphics/ParallelRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

// For each pair of row count and block size, every row visit is counted atomically, because blocks
// may run at once on several threads. It records whether any block ran off the calling thread and
// checks that the progress callback runs on the caller with counts that never go down.
TEST(ParallelRows, CoversEveryRowOnceAndReportsOnTheCallingThread)
{
    for (int rows : {0, 1, 7, 1000}) {
        for (int block : {1, 3, 64, 5000}) {
            // std::atomic cannot be copied, so the vector is given its size at construction and
            // never resized.
            std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
            const auto caller = std::this_thread::get_id();
            std::atomic<bool> elsewhere{false};
            int last = -1;
            bool ordered = true;
            graphics::ParallelRows(
                rows, block,
                [&](int first, int end) {
                    for (int r = first; r < end; ++r)
                        seen[size_t(r)]++;
                    if (std::this_thread::get_id() != caller)
                        elsewhere = true;
                },
                [&](int finished) {
                    ordered = ordered && finished >= last && std::this_thread::get_id() == caller;
                    last = finished;
                });
            for (int r = 0; r < rows; ++r)
                ASSERT_EQ(seen[size_t(r)].load(), 1) << rows << "/" << block << " row " << r;
            EXPECT_TRUE(ordered);
            // With one block or no rows, the work is expected to stay on the calling thread.
            if (block >= rows) {
                EXPECT_FALSE(elsewhere) << "a single block runs on the calling thread";
            }
            // The last progress count must equal the row count. With zero rows no progress is
            // reported at all, so last stays -1.
            EXPECT_EQ(last, rows > 0 ? rows : -1);
        }
    }
}

TEST(ParallelRows, CallsInSeriesAndFromTwoThreadsEachCoverEveryRowOnce)
{
    // Back to back the workers take the next call while still awake; after a pause they have
    // gone to sleep and are woken. Two callers take turns.
    auto series = [](int calls, bool *ok) {
        for (int i = 0; i < calls; ++i) {
            // The row count varies from 1 to 300 and the block size from 1 to 5, so consecutive
            // calls differ.
            const int rows = 1 + i % 300;
            std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
            graphics::ParallelRows(rows, 1 + i % 5, [&](int first, int end) {
                for (int r = first; r < end; ++r)
                    seen[size_t(r)]++;
            });
            for (int r = 0; r < rows; ++r)
                if (seen[size_t(r)].load() != 1)
                    *ok = false;
            // Every hundredth call pauses 2 ms, long enough for idle workers to go to sleep before
            // the next call.
            if (i % 100 == 99)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    bool mine = true, theirs = true;
    // The second thread runs the same series at the same time. Each series writes only its own
    // flag.
    std::thread other(series, 500, &theirs);
    series(500, &mine);
    other.join();
    EXPECT_TRUE(mine);
    EXPECT_TRUE(theirs);
}

TEST(ParallelRows, PassesOnAnExceptionFromAWorker)
{
    // With blocks of one row, exactly one block starts at row 517 and throws. The exception must
    // come out of ParallelRows on the caller.
    EXPECT_THROW(graphics::ParallelRows(1000, 1,
                                        [](int first, int) {
                                            if (first == 517)
                                                throw vcl::Exception(QStringLiteral("row 517"));
                                        }),
                 vcl::Exception);
}

#if defined(__linux__)
TEST(ParallelRows, UsesNoMoreThreadsThanTheCpuAffinityAllows)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // Restore puts the original affinity back at scope exit, also when an ASSERT below returns
    // early.
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof set, &set); }
    } restore{all};
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // pid 0 makes this apply to the calling thread: only its first allowed CPU is left.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

    EXPECT_EQ(graphics::PictureThreads(), 1);
    std::mutex lock;
    std::set<std::thread::id> threads;
    graphics::ParallelRows(64, 1, [&](int, int) {
        std::lock_guard<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
    });
    // Every block ran on the calling thread itself.
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});

    if (CPU_COUNT(&all) >= 2) {
        // Finds the next allowed CPU after the first one, so that exactly two are allowed.
        int second = first + 1;
        while (!CPU_ISSET(second, &all))
            ++second;
        CPU_SET(second, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_GE(graphics::PictureThreads(), 1);
        EXPECT_LE(graphics::PictureThreads(), 2);
    }
}
#endif

TEST(ParallelRows, ReadsTheCgroupCpuLimit)
{
    // Each text is a cpu.max line, a quota then a period. 200000 over 100000 gives 2, 150000
    // rounds up to 2, 50000 gives 1, and 400000 over 50000 gives 8. A lone 100000 gives 1. max,
    // empty, malformed, negative or zero-period texts give 0.
    const struct {
        const char *text;
        int cpus;
    } cases[] = {
        {"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000", 1},
        {"400000 50000", 8},  {"100000", 1},           {"", 0},              {"abc 100000", 0},
        {"-5 100000", 0},     {"100000 0", 0},         {"12x 100000", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(graphics::CpusAllowedBy(c.text), c.cpus) << c.text;
}

TEST(ParallelRows, TakesTheTightestCpuMaxOnTheWayUpTheCgroupTree)
{
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString mount = tree.filePath(QStringLiteral("unified"));
    // An ASSERT inside this lambda returns only from the lambda, not from the test.
    auto write = [&](const QString &folder, const char *text) {
        ASSERT_TRUE(QDir().mkpath(mount + folder));
        QFile file(mount + folder + QStringLiteral("/cpu.max"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The leaf is unlimited, its parent allows 3 CPUs, and the root is unlimited, so the walk up
    // must find the parent's limit.
    write(QStringLiteral("/app.slice/run.scope"), "max 100000\n");
    write(QStringLiteral("/app.slice"), "300000 100000\n");
    write(QString(), "max 100000\n");
    // These follow /proc/self/mountinfo: the fields are id, parent, device, root within the
    // filesystem, mount point and options, then the type after the dash. The cgroup2 tree is
    // mounted from its root at mount.
    const std::string mountInfo = "30 25 0:26 / /proc rw - proc proc rw\n"
                                  "41 31 0:38 / " + mount.toStdString() + " rw,relatime - cgroup2 cgroup2 rw\n";
    // In the cgroup text, only the line starting 0:: names the v2 group. The v1 memory line is
    // ignored.
    EXPECT_EQ(graphics::CgroupCpuLimit(mountInfo, "4:memory:/x\n0::/app.slice/run.scope\n"), 3);
    EXPECT_EQ(graphics::CgroupCpuLimit(mountInfo, "0::/app.slice\n"), 3);
    EXPECT_EQ(graphics::CgroupCpuLimit(mountInfo, "0::/\n"), 0);
    write(QStringLiteral("/app.slice/run.scope"), "150000 100000\n");
    // The leaf's 150000 over 100000 rounds up to 2, which is tighter than the parent's 3.
    EXPECT_EQ(graphics::CgroupCpuLimit(mountInfo, "0::/app.slice/run.scope\n"), 2);

    // A mount that shows only part of the tree (a container's own cgroup at its root).
    const std::string inner = "41 31 0:38 /app.slice " + mount.toStdString() + "/app.slice rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(graphics::CgroupCpuLimit(inner, "0::/app.slice/run.scope\n"), 2);
    // No cgroup v2 tree, or no line for it.
    EXPECT_EQ(graphics::CgroupCpuLimit("30 25 0:26 / /proc rw - proc proc rw\n", "0::/app.slice\n"), 0);
    EXPECT_EQ(graphics::CgroupCpuLimit(mountInfo, "4:cpu:/\n"), 0);
}
