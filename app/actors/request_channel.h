#pragma once
// Arbitration of one body part between everyone who wants to move it: requests queue by
// priority, the head of the queue runs, and one of the same or a higher priority interrupts
// it and lets it wind down before the next starts. Whoever submits a request may ask to be
// told when it is over; every such notification is posted exactly once, also when the entry
// is dropped, so no waiter hangs.
#include "engine/core/notify.h"
#include "engine/core/ref_holder.h"

#include <cstdint>
#include <vector>

class Request {
public:
    enum : int {
        kWait = -1,
        kMood = 0,
        kExpression = 1,
        kBlink = 2,
        kMouth = 3,
        kGlance = 4,
        kHeadTurn = 5,
        kEyeOffset = 6,
        kHeadTurnBlend = 7,
        kLook = 8,
    };

    // A duration of 0 lasts until someone ends the request, except for a wait, which ends at
    // its first update.
    explicit Request(int kind, int duration = 0) : mKind(kind), mDuration(duration) {}
    virtual ~Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Starts the timing on the first call; answers now while running, else what Finish
    // answers (the request has then posted its end to its channel).
    virtual int Update(int now);
    // Posts the end to the channel once; 0.
    virtual int Finish();

    int GetKind() const { return mKind; }
    // The serial the channel knows the request by (0 until submitted).
    int GetId() const { return mId; }
    // The time a span of ms after start ends; a script may ask for any span, so it saturates
    // instead of wrapping round.
    static int EndAfter(int start, int duration);

    // Restarts the timing with another duration.
    void Restart(int duration) {
        mDuration = duration;
        mEndTime = 0;
    }

    int mKind;
    int mEndTime = 0; // ms of game time; 0: not started
    int mDuration = 0;
    int mId = 0;
    GNotification mDoneNotification;
};

using RequestRef = RefHolder<Request>;

struct RequestEntry {
    RequestRef request; // empty: completes the moment it reaches the head
    int priority = 0;
    int urgency = 0; // 2: whatever this entry displaces stops at once
    GNotification notification;
};

class RequestChannel : public GNotifyTarget {
public:
    enum : int { kAppendedOrDropped = 0, kFront = 1, kQueued = 2 };

    RequestChannel() = default;
    ~RequestChannel() override;

    // Ends a wait whose identity is code.
    void Notify(int code) override;
    // kFront when the entry took the head from another, kQueued when it went in before
    // others behind the head, else it was appended or, with no room, dropped (its
    // notification is then posted).
    virtual int Submit(RequestEntry entry);
    virtual void SubmitWait(int duration, int urgency, const GNotification& notification);
    virtual void AdvanceIfWait();
    virtual void ClearPendingAndStop(int urgency, const GNotification& notification);
    // True when the stop is immediate (urgency 2) or there was nothing to stop.
    virtual bool Stop(int urgency, const GNotification& notification);
    virtual void ClearPendingAndSkip();
    virtual void Skip();
    virtual void UpdateActive(int now);

    // The active request is over: posts its entry's notification and starts the next.
    void Advance();
    void StartOrAdvance(const RequestRef& request);
    RequestRef GetActive() const;
    RequestRef GetHead() const;
    bool HasPendingRequest() const { return mInterrupted.request || !mQueue.empty(); }
    bool HasRequestOfKind(int kind) const;
    bool PeekHead(RequestEntry& out) const;
    // Whether the active request is the one known by code.
    bool IsActiveRequest(int code) const;

    const std::vector<RequestEntry>& GetQueue() const { return mQueue; }
    const RequestEntry& GetInterrupted() const { return mInterrupted; }
    void SetMaxLength(std::uint32_t length) { mMaxLength = length < 1 ? 1 : length; }
    std::uint32_t GetMaxLength() const { return mMaxLength; }

protected:
    // The request that entry displaced must end: abruptly with urgency 2, else wind down.
    virtual void Interrupt(const RequestRef& request, int urgency) = 0;
    virtual void RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) = 0;
    virtual void Start(const RequestRef& request) = 0;

private:
    void Identify(Request& request);
    // Drops the queued entries behind the head, posting their notifications.
    void ClearPending();

    std::vector<RequestEntry> mQueue;
    std::uint32_t mMaxLength = 2;
    RequestEntry mInterrupted;
    int mNextId = 0;
};
