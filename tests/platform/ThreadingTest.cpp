// Calls sent to the user-interface thread, the ticket critical section, named memory blocks.
#include "TestSupport.h"

#include "vcl/SyncObjs.h"
#include "win32/MainThread.h"
#include "win32/SharedBlock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

} // namespace

TEST(SendToMainThread, RunsOnTheUserInterfaceThreadAndWaits)
{
    QThread *ui = QCoreApplication::instance()->thread();
    // On the user-interface thread itself: at once.
    QThread *ranOn = nullptr;
    EXPECT_TRUE(win32::SendToMainThread([&] { ranOn = QThread::currentThread(); }));
    EXPECT_EQ(ranOn, ui);

    std::atomic<bool> returned{false};
    std::atomic<int> seenAfterReturn{-1};
    int value = 0;
    std::string error;
    std::thread worker([&] {
        win32::SendToMainThread([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        seenAfterReturn = value; // the call has run when it returns
        try {
            win32::SendToMainThread([] { throw std::runtime_error("from the handler"); });
        } catch (const std::runtime_error &e) {
            error = e.what();
        }
        returned = true;
    });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, ui);
    EXPECT_EQ(seenAfterReturn.load(), 42);
    EXPECT_EQ(error, "from the handler");
}

TEST(SendToMainThread, CallerOnTheSameProcessorAsTheUserInterface)
{
    // Both threads on one processor, as a busy machine often places them: every call still
    // runs, in order, on the user-interface thread, and has run when it returns.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &saved)) {
            CPU_SET(c, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    QThread *ui = QCoreApplication::instance()->thread();
    constexpr int kCalls = 2000;
    std::vector<int> order;
    std::atomic<int> wrongThread{0}, notYetRun{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        sched_setaffinity(0, sizeof one, &one);
        for (int i = 0; i < kCalls; ++i) {
            win32::SendToMainThread([&, i] {
                if (QThread::currentThread() != ui)
                    ++wrongThread;
                order.push_back(i);
            });
            if (static_cast<int>(order.size()) != i + 1)
                ++notYetRun;
        }
        returned = true;
    });
    const bool done = testsupport::PumpUntil([&] { return returned.load(); });
    worker.join();
    sched_setaffinity(0, sizeof saved, &saved);
    ASSERT_TRUE(done);
    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_EQ(notYetRun.load(), 0);
    ASSERT_EQ(order.size(), static_cast<size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(order[i], i);
}

TEST(SendToMainThread, CancelledCallsReturnWithoutRunning)
{
    win32::CallCancel cancel;
    std::atomic<int> result{-1};
    bool ran = false;
    std::thread worker([&] { result = win32::SendToMainThread([&] { ran = true; }, &cancel) ? 1 : 0; });
    // The user-interface thread is busy (it processes no events): the caller waits until the
    // cancel wakes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), -1);
    cancel.Cancel();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    // The dropped call never runs, even when its event is processed later.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(win32::SendToMainThread([&] { ran = true; }, &cancel));
    EXPECT_FALSE(ran);
}

TEST(CriticalSection, ThreadsAcquireInTheOrderOfTheirTickets)
{
    vcl::TCriticalSection lock;
    lock.Acquire();
    const int n = 6;
    std::vector<vcl::TCriticalSection::Ticket> tickets;
    for (int i = 0; i < n; ++i)
        tickets.push_back(lock.TakeTicket());
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    // Started in reverse order, so that the scheduler's order is not the tickets' order.
    for (int i = n - 1; i >= 0; --i) {
        threads.emplace_back([&, i] {
            if (!lock.Acquire(tickets[static_cast<size_t>(i)], {}))
                return;
            {
                std::lock_guard<std::mutex> g(orderMutex);
                order.push_back(i);
            }
            lock.Release();
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.Release();
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(CriticalSection, GivenUpPlacesAreSkipped)
{
    vcl::TCriticalSection lock;
    lock.Acquire();
    const auto cancelled = lock.TakeTicket();
    const auto unused = lock.TakeTicket();
    const auto last = lock.TakeTicket();
    std::atomic<bool> stop{false};
    std::atomic<int> cancelledResult{-1};
    std::atomic<bool> lastAcquired{false};
    std::thread waiter([&] { cancelledResult = lock.Acquire(cancelled, [&] { return stop.load(); }) ? 1 : 0; });
    std::thread lastThread([&] {
        lastAcquired = lock.Acquire(last, {});
        lock.Release();
    });
    stop = true;
    lock.WakeWaiters();
    waiter.join();
    EXPECT_EQ(cancelledResult.load(), 0);
    lock.GiveUp(unused);
    lock.Release();
    lastThread.join();
    EXPECT_TRUE(lastAcquired.load());
}

TEST(NamedBlock, SharedByNameWhileHeldAndPrivateToTheProcess)
{
    const QString name = QStringLiteral("test-block");
    EXPECT_EQ(win32::NamedBlock::Open(name), nullptr);
    EXPECT_EQ(win32::NamedBlock::CreateOrOpen(QString(), 8), nullptr);
    EXPECT_EQ(win32::NamedBlock::CreateOrOpen(name, 0), nullptr);

    auto writer = win32::NamedBlock::CreateOrOpen(name, 16);
    ASSERT_NE(writer, nullptr);
    // A second create opens the same block and keeps its size.
    auto again = win32::NamedBlock::CreateOrOpen(name, 64);
    EXPECT_EQ(again, writer);
    EXPECT_EQ(again->Size(), 16u);
    win32::BlockView writerView = win32::BlockView::Map(writer, 16);
    ASSERT_TRUE(writerView);
    EXPECT_EQ(writerView.Data()[15], 0);
    writerView.Data()[3] = 7;

    auto reader = win32::NamedBlock::Open(name);
    win32::BlockView readerView = win32::BlockView::Map(reader, 16);
    ASSERT_TRUE(readerView);
    EXPECT_EQ(readerView.Data()[3], 7);
    EXPECT_FALSE(win32::BlockView::Map(reader, 17));
    EXPECT_FALSE(win32::BlockView::Map(nullptr, 16));

    // A view keeps the block alive after every handle is closed.
    writer.reset();
    again.reset();
    reader.reset();
    EXPECT_NE(win32::NamedBlock::Open(name), nullptr);
    writerView.Reset();
    readerView.Reset();
    EXPECT_FALSE(readerView);
    EXPECT_EQ(win32::NamedBlock::Open(name), nullptr);
    // A new block of the name starts from zeros.
    auto fresh = win32::NamedBlock::CreateOrOpen(name, 16);
    EXPECT_EQ(win32::BlockView::Map(fresh, 16).Data()[3], 0);
}
