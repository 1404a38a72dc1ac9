// Calls run on the user-interface thread from other threads: sent and waited for, or posted.
#pragma once

#include <atomic>
#include <functional>

namespace win32 {

// The first message number free for a program's own window messages.
constexpr unsigned WM_USER = 0x0400;

// Cancels the synchronous calls of one thread: once set, a call that the user-interface thread
// has not yet taken up is dropped and its caller returns at once, and every later call returns
// at once without running.
class CallCancel {
public:
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

// Runs fn on the user-interface thread (the thread of the application object) and waits until
// it has run, as a window message sent synchronously does. On the user-interface thread itself
// fn runs at once. An exception that fn throws comes back to the caller. Returns false when fn
// did not run: the call was cancelled first, or there is no application object.
bool SendToMainThread(const std::function<void()> &fn, const CallCancel *cancel = nullptr);

// Queues fn to run on the user-interface thread later, without waiting; false when there is no
// application object.
bool PostToMainThread(std::function<void()> fn);

} // namespace win32
