// A critical section that threads acquire strictly in the order of their tickets.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace vcl {

// A lock that threads take strictly in turn: each takes a place in the queue (a ticket) and
// acquires when its turn comes, so threads acquire in the order their places were taken, not in
// the order the scheduler happens to wake them. Not re-entrant.
class TCriticalSection {
public:
    using Ticket = std::uint64_t;

    // Takes a place and waits for it.
    void Acquire();
    void Release();

    // A place in the queue for a thread that will acquire later.
    Ticket TakeTicket();
    // Waits for the ticket's turn and acquires (true). When cancelled() turns true before the
    // turn has come, the place is given up and the call returns false; WakeWaiters() makes the
    // waiting threads check cancelled() again.
    bool Acquire(Ticket ticket, const std::function<bool()> &cancelled);
    // Gives up a place that will never be used.
    void GiveUp(Ticket ticket);
    void WakeWaiters();

private:
    void SkipAbandoned();

    std::mutex mutex_;
    std::condition_variable turn_;
    Ticket next_ = 0;
    Ticket serving_ = 0;
    bool held_ = false;
    std::set<Ticket> abandoned_;
};

} // namespace vcl
