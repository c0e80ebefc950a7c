#pragma once
// A channel whose parts only record what the channel asks of them. A displaced request winds
// down until the test (or the fuzz stream) ends it, unless the urgency is 2.
#include "app/actors/request_channel.h"

#include <set>
#include <string>
#include <vector>

class RecordingChannel : public RequestChannel {
public:
    void Notify(int code) override {
        RequestChannel::Notify(code);
        // Timed requests of the recording kind end when their time is up.
        if (IsActiveRequest(code) && GetActive()->mKind != Request::kWait)
            Advance();
    }
    std::vector<std::string> log;
    std::set<int> running; // ids started and not yet over
    bool startedTwice = false;

protected:
    void Start(const RequestRef& r) override {
        log.push_back("start " + std::to_string(r->mId));
        if (!running.insert(r->mId).second)
            startedTwice = true;
    }
    void Interrupt(const RequestRef& r, int urgency) override {
        log.push_back("interrupt " + std::to_string(r->mId) + " " + std::to_string(urgency));
        running.erase(r->mId);
        if (urgency == 2)
            Advance();
    }
    void RaiseUrgency(const RequestRef& r, int from, int to) override {
        log.push_back("raise " + std::to_string(r->mId) + " " + std::to_string(from) + ">" +
                      std::to_string(to));
        if (to == 2)
            Advance();
    }
};
