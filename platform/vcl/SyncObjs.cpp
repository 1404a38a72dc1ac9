// A critical section that threads acquire strictly in the order of their tickets.
#include "SyncObjs.h"

namespace vcl {

TCriticalSection::Ticket TCriticalSection::TakeTicket()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return next_++;
}

void TCriticalSection::Acquire()
{
    // Waits with no cancel check, so it blocks until every earlier ticket is released or given up.
    Acquire(TakeTicket(), {});
}

bool TCriticalSection::Acquire(Ticket ticket, const std::function<bool()> &cancelled)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A waiter whose turn has come and finds the section free takes it, even if cancelled.
    turn_.wait(lock, [&] { return (serving_ == ticket && !held_) || (cancelled && cancelled()); });
    if (serving_ == ticket && !held_) {
        held_ = true;
        return true;
    }
    // Recording the abandoned ticket lets Release or GiveUp skip it; otherwise later tickets would
    // wait forever.
    abandoned_.insert(ticket);
    return false;
}

void TCriticalSection::Release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!held_)
        return;
    held_ = false;
    ++serving_;
    SkipAbandoned();
    turn_.notify_all();
}

void TCriticalSection::GiveUp(Ticket ticket)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A ticket already served, or one holding the section now, needs no skipping.
    if (ticket < serving_ || (ticket == serving_ && held_))
        return;
    abandoned_.insert(ticket);
    if (!held_)
        SkipAbandoned();
    turn_.notify_all();
}

void TCriticalSection::WakeWaiters()
{
    std::lock_guard<std::mutex> lock(mutex_);
    turn_.notify_all();
}

void TCriticalSection::SkipAbandoned()
{
    // Skips a run of consecutive abandoned tickets, e.g. serving_ 5 with 5 and 6 abandoned ends at
    // 7.
    for (auto it = abandoned_.find(serving_); it != abandoned_.end() && *it == serving_;
         it = abandoned_.find(serving_)) {
        abandoned_.erase(it);
        ++serving_;
    }
}

} // namespace vcl
