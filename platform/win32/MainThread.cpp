// Calls run on the user-interface thread from other threads: sent and waited for, or posted.
#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <sched.h>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace win32 {

namespace {

enum class CallState { Queued, Running, Done, Dropped };

struct PendingCall {
    const std::function<void()> *fn = nullptr;
    // Changed under g_mutex; read without it while spinning.
    std::atomic<CallState> state{CallState::Queued};
    std::exception_ptr error;
};

// One lock for every call: few threads ever call at once.
std::mutex g_mutex;
// Callers wait on this one for their call to be done (or cancelled).
std::condition_variable g_changed;
// The user-interface thread waits on this one for a caller's next call.
std::condition_variable g_queued;
std::deque<std::shared_ptr<PendingCall>> g_queue;
std::atomic<int> g_queued_count{0};
bool g_drainPosted = false;
bool g_lingering = false;

// A caller usually sends its next call a few microseconds after the last one returned: the
// user-interface thread waits that long for it instead of going back to its event loop, and
// returns to the loop after a slice at the latest, so that windows keep painting. Both sides
// spin briefly before they sleep: a hand-over then costs no wake-up.
constexpr auto kLinger = std::chrono::microseconds(400);
constexpr auto kSlice = std::chrono::milliseconds(40);
constexpr auto kSpin = std::chrono::microseconds(40);

// The processor each side last ran on. On a busy machine the scheduler often puts the caller
// and the user-interface thread on one processor; a side that spins there only keeps the other
// from running, so it sleeps at once instead.
std::atomic<int> g_uiCpu{-1};
std::atomic<int> g_callerCpu{-1};

// Spins until done() or kSpin has passed; mine is this side's processor, partner the other's.
template <class Done>
bool SpinUntil(std::atomic<int> &mine, const std::atomic<int> &partner, Done done)
{
    const int cpu = sched_getcpu();
    mine.store(cpu, std::memory_order_relaxed);
    if (cpu >= 0 && partner.load(std::memory_order_relaxed) == cpu)
        return done();
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0;; ++i) {
        if (done())
            return true;
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
}

void PostDrain(QCoreApplication *app);

// Runs the queued calls on the user-interface thread.
void Drain()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    g_drainPosted = false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        while (!g_queue.empty() && g_queue.front()->state != CallState::Queued) {
            g_queue.pop_front(); // dropped by a caller that gave up
            --g_queued_count;
        }
        if (g_queue.empty()) {
            g_lingering = true;
            lock.unlock();
            SpinUntil(g_uiCpu, g_callerCpu, [] { return g_queued_count.load() > 0; });
            lock.lock();
            const bool more = g_queued.wait_for(lock, kLinger, [] { return !g_queue.empty(); });
            g_lingering = false;
            if (!more)
                break;
            continue;
        }
        if (std::chrono::steady_clock::now() - start > kSlice)
            break;
        const std::shared_ptr<PendingCall> call = g_queue.front();
        g_queue.pop_front();
        --g_queued_count;
        call->state = CallState::Running;
        lock.unlock();
        try {
            (*call->fn)();
        } catch (...) {
            call->error = std::current_exception();
        }
        lock.lock();
        call->state = CallState::Done;
        g_changed.notify_all();
    }
    const bool repost = !g_queue.empty() && !g_drainPosted;
    if (repost)
        g_drainPosted = true;
    lock.unlock();
    if (repost)
        PostDrain(QCoreApplication::instance());
}

void PostDrain(QCoreApplication *app)
{
    if (app)
        QMetaObject::invokeMethod(app, [] { Drain(); }, Qt::QueuedConnection);
}

} // namespace

void CallCancel::Cancel()
{
    cancelled_.store(true);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_changed.notify_all();
}

bool SendToMainThread(const std::function<void()> &fn, const CallCancel *cancel)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || (cancel && cancel->Cancelled()))
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<PendingCall>();
    call->fn = &fn;
    std::unique_lock<std::mutex> lock(g_mutex);
    g_queue.push_back(call);
    ++g_queued_count;
    if (g_lingering) {
        g_queued.notify_one();
    } else if (!g_drainPosted) {
        g_drainPosted = true;
        lock.unlock();
        PostDrain(app);
        lock.lock();
    }
    lock.unlock();
    SpinUntil(g_callerCpu, g_uiCpu, [&] { return call->state.load() == CallState::Done; });
    lock.lock();
    g_changed.wait(lock, [&] {
        return call->state == CallState::Done
            || (call->state == CallState::Queued && cancel && cancel->Cancelled());
    });
    if (call->state != CallState::Done) {
        call->state = CallState::Dropped;
        return false;
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return true;
}

bool PostToMainThread(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    return true;
}

} // namespace win32
