/*
 * Runs requests one at a time from a queue ordered by falling priority. When Submit displaces a
 * running head, the old request is parked in mInterrupted and counts as the active one while the
 * new head waits. Advance empties that slot, or removes the head if the slot is empty, and starts
 * what is then in front. An entry without a request is a stop mark, which is removed instead of
 * started.
 */
#include "app/actors/request_channel.h"

#include <algorithm>
#include <climits>
#include <utility>

// Returns now while running and 0 once done. The end is fixed on the first update: a duration of
// 500 first seen at 1000 ends at 1500. A duration of 0 runs until something else ends it, except
// for a wait, which finishes on its first update.
int Request::Update(int now) {
    if (mEndTime == 0)
        mEndTime = EndAfter(now, mDuration);
    const bool untilEnded = mDuration == 0 && mKind != kWait;
    if (untilEnded || (mDuration != 0 && now < mEndTime))
        return now;
    return Finish();
}

// Summed in 64 bits and clamped, so a long duration near INT_MAX cannot overflow.
int Request::EndAfter(int start, int duration) {
    return static_cast<int>(
        std::clamp<long long>(static_cast<long long>(start) + duration, INT_MIN, INT_MAX));
}

int Request::Finish() {
    mDoneNotification.Send();
    return 0;
}

RequestChannel::~RequestChannel() {
    // Whoever waits on an entry hears of its end also when the part goes away.
    mInterrupted.notification.Send();
    for (RequestEntry& e : mQueue)
        e.notification.Send();
}

void RequestChannel::Identify(Request& request) {
    // A serial, not the request's address: codes are 32 bits and stale codes must not match.
    if (request.mId != 0)
        return;
    if (++mNextId <= 0)
        mNextId = 1;
    request.mId = mNextId;
    request.mDoneNotification.Set(this, request.mId);
}

int RequestChannel::Submit(RequestEntry entry) {
    if (entry.notification.m_Target != 0)
        entry.priority = 2;
    if (entry.request)
        Identify(*entry.request);

    int result = kAppendedOrDropped;
    bool startNow = false;
    RequestEntry displaced;
    std::size_t i = 0;
    // Finds the first entry of equal or lower priority; an equal one is replaced, a lower one
    // pushed back. With priorities 2, 1 queued, a new 1 replaces the second entry; with only 1
    // queued, a new 2 goes in front.
    while (i < mQueue.size() && mQueue[i].priority > entry.priority)
        ++i;
    // Read now, since entry is moved from below.
    const int urgency = entry.urgency;
    if (i < mQueue.size()) {
        if (i == 0) {
            // The head's waiter goes with the displaced copy while the head winds down.
            displaced = mQueue[0];
            mQueue[0].notification.Clear();
            startNow = true;
            result = kFront;
        } else {
            result = kQueued;
        }
        if (mQueue[i].priority == entry.priority) {
            // An entry replaced behind the head never runs: its waiter hears of it now.
            if (i != 0)
                mQueue[i].notification.Send();
            mQueue[i] = std::move(entry);
        } else {
            mQueue.insert(mQueue.begin() + static_cast<std::ptrdiff_t>(i), std::move(entry));
            while (mQueue.size() > mMaxLength) {
                mQueue.back().notification.Send();
                mQueue.pop_back();
            }
            if (i == 0 && mQueue.size() > 1) {
                // The old head stays queued and runs again later: its waiter waits for that.
                mQueue[1].notification = displaced.notification;
                displaced.notification.Clear();
            }
        }
    } else if (mQueue.size() < mMaxLength) {
        mQueue.push_back(std::move(entry));
        startNow = mQueue.size() == 1;
    } else {
        entry.notification.Send();
        return kAppendedOrDropped;
    }

    if (mInterrupted.request) {
        // The displaced head was itself only waiting: it never ran, and ends here.
        displaced.notification.Send();
        if (mInterrupted.urgency < urgency) {
            const int old = mInterrupted.urgency;
            mInterrupted.urgency = urgency;
            // A reference of its own keeps the request alive should the call change the slot.
            RequestRef request = mInterrupted.request;
            RaiseUrgency(request, old, urgency);
        }
    } else if (displaced.request) {
        // The new head is not started here: it waits until Advance has emptied the slot.
        mInterrupted = std::move(displaced);
        if (mInterrupted.urgency < urgency)
            mInterrupted.urgency = urgency;
        RequestRef request = mInterrupted.request;
        Interrupt(request, mInterrupted.urgency);
    } else {
        displaced.notification.Send();
        if (startNow && !mQueue.empty()) {
            RequestRef request = mQueue.front().request;
            StartOrAdvance(request);
        }
    }
    return result;
}

void RequestChannel::Advance() {
    if (mInterrupted.request) {
        // Taken out before Send, so that a receiver calling back in does not find the ended entry
        // still active.
        RequestEntry ended = std::move(mInterrupted);
        mInterrupted = RequestEntry();
        ended.notification.Send();
    } else if (!mQueue.empty()) {
        RequestEntry ended = std::move(mQueue.front());
        mQueue.erase(mQueue.begin());
        ended.notification.Send();
    } else {
        return;
    }
    if (mQueue.empty())
        return;
    RequestRef next = mQueue.front().request;
    StartOrAdvance(next);
}

// For a stop mark Advance removes the entry, tells its waiter and comes back here with the next
// one. Each round takes one entry out, which ends the recursion.
void RequestChannel::StartOrAdvance(const RequestRef& request) {
    if (request)
        Start(request);
    else
        Advance();
}

RequestRef RequestChannel::GetActive() const {
    if (mInterrupted.request)
        return mInterrupted.request;
    if (!mQueue.empty())
        return mQueue.front().request;
    return RequestRef();
}

RequestRef RequestChannel::GetHead() const {
    return mQueue.empty() ? RequestRef() : mQueue.front().request;
}

// Code 0 never matches, since it marks a request without a serial.
bool RequestChannel::IsActiveRequest(int code) const {
    const RequestRef active = GetActive();
    return active && code != 0 && active->mId == code;
}

bool RequestChannel::HasRequestOfKind(int kind) const {
    if (mInterrupted.request && mInterrupted.request->mKind == kind)
        return true;
    for (const RequestEntry& e : mQueue)
        if (e.request && e.request->mKind == kind)
            return true;
    return false;
}

bool RequestChannel::PeekHead(RequestEntry& out) const {
    if (mQueue.empty())
        return false;
    out = mQueue.front();
    return true;
}

// A late code from an earlier request fails the match and is ignored, and a request that is not a
// wait is left alone.
void RequestChannel::Notify(int code) {
    const RequestRef active = GetActive();
    if (active && active->mKind == Request::kWait && IsActiveRequest(code))
        Advance();
}

void RequestChannel::SubmitWait(int duration, int urgency, const GNotification& notification) {
    const RequestRef active = GetActive();
    if (active && active->mKind == Request::kWait) {
        // The running wait stands for this one too; its caller is not left waiting.
        GNotification n = notification;
        n.Send();
        return;
    }
    RequestEntry e;
    e.request = RequestRef(new Request(Request::kWait, duration));
    e.priority = 2;
    e.urgency = urgency;
    e.notification = notification;
    Submit(std::move(e));
}

void RequestChannel::AdvanceIfWait() {
    const RequestRef active = GetActive();
    if (active && active->mKind == Request::kWait)
        Advance();
}

// Submits a stop mark, so a running head goes through Interrupt and entries behind it can still
// run afterwards. True means that nothing was pending or that urgency is 2.
bool RequestChannel::Stop(int urgency, const GNotification& notification) {
    if (!HasPendingRequest()) {
        GNotification n = notification;
        n.Send();
        return true;
    }
    RequestEntry e;
    e.priority = mQueue.empty() ? 2 : mQueue.front().priority;
    e.urgency = urgency;
    e.notification = notification;
    // A waiter lifts the stop to priority 2; the head must still be replaced, not pushed
    // back to run again after the stop.
    if (notification.m_Target != 0)
        e.priority = 2;
    // Equal priorities make Submit replace the head: a head of 1 is raised to 2 to meet a stop
    // that has a waiter.
    if (!mQueue.empty() && mQueue.front().priority < e.priority)
        mQueue.front().priority = e.priority;
    Submit(std::move(e));
    return urgency == 2;
}

// The head stays, running or not; the waiters of dropped entries are told, last entry first.
void RequestChannel::ClearPending() {
    while (mQueue.size() > 1) {
        mQueue.back().notification.Send();
        mQueue.pop_back();
    }
}

void RequestChannel::ClearPendingAndStop(int urgency, const GNotification& notification) {
    // Clearing first leaves nothing behind the stop to be started after it.
    ClearPending();
    Stop(urgency, notification);
}

void RequestChannel::ClearPendingAndSkip() {
    ClearPending();
    Skip();
}

// Unlike Stop this does not go through Interrupt: the active entry is dropped at once and the next
// one started.
void RequestChannel::Skip() {
    if (HasPendingRequest())
        Advance();
}

void RequestChannel::UpdateActive(int now) {
    if (!HasPendingRequest())
        return;
    // Held for the whole call, as finishing sends a notification that may lead to the entry's
    // removal.
    RequestRef active = GetActive();
    if (active)
        active->Update(now);
}
