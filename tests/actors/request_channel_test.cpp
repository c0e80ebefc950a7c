/*
 * Drives a request channel through submits, stops, timed waits and destruction, and checks which
 * requests start or get interrupted and when each waiter hears. A displaced request keeps the
 * channel until Advance ends it, so a new head may sit in the queue without having started;
 * urgency 2 makes the recording channel advance at once. Notifications are posted to the engine
 * first and reach a waiter on delivery, so the tests deliver before they compare counts.
 */
#include "tests/actors/recording_channel.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

namespace {

// Counts every notification by code.
class Waiter : public GNotifyTarget {
public:
    void Notify(int code) override { ++heard[code]; }
    // The notification names its target by handle and carries the code that Notify later counts.
    GNotification Make(int code) const { return GNotification(GetHandle(), code); }
    std::map<int, int> heard;
};

// The engine is declared first so that it outlives the channel, whose destructor still posts
// notifications.
struct ChannelFixture {
    TestEngine engine;
    RecordingChannel channel;
    Waiter waiter;
    // Holding a reference here keeps each request readable after the channel has let it go.
    std::vector<RequestRef> made;

    // A request of kind 1 (or the kind given) with priority and urgency; code 0: no waiter.
    int Put(int priority, int urgency = 0, int code = 0, int kind = Request::kExpression) {
        // The result is Submit's own: in the scenarios below 1 means the entry took over the head,
        // 2 that it replaced one behind the head, and 0 covers the first, queued and dropped
        // entries.
        RequestEntry e;
        e.request = RequestRef(new Request(kind));
        made.push_back(e.request);
        e.priority = priority;
        e.urgency = urgency;
        if (code != 0)
            e.notification = waiter.Make(code);
        return channel.Submit(e);
    }
    int Id(std::size_t i) const { return made[i]->mId; }
    void Deliver() { engine.DeliverNotifications(); }
    std::string Log() const {
        std::string out;
        for (const std::string& s : channel.log)
            out += (out.empty() ? "" : "; ") + s;
        return out;
    }
};

// One row of the table: run acts on a fresh fixture, and the last three fields are compared after
// a final delivery. The heard map must match exactly, so a code left out must not have been heard.
struct Scenario {
    const char* name;
    std::function<void(ChannelFixture&)> run;
    const char* log;          // what the parts were asked
    std::map<int, int> heard; // notifications each waiter code received
    std::size_t queued;       // entries left in the queue
};

} // namespace

TEST(RequestChannel, ScenariosFromTheArbitrationRules) {
    const std::vector<Scenario> scenarios = {
        {"a lower priority queues, a second one with the queue full is dropped",
         [](ChannelFixture& f) {
             EXPECT_EQ(f.Put(1), 0);
             EXPECT_EQ(f.Put(0), 0);
             // The queue ends with this entry and the old head; request 3 has not started because
             // request 1 is still winding down.
             EXPECT_EQ(f.Put(0, 0, 7), 1); // a waiter makes it priority 2: it takes the head
         },
         "start 1; interrupt 1 0",
         {},
         2},
        {"entries replaced behind the head or cut for length post their waiters at once",
         [](ChannelFixture& f) {
             f.Put(3);
             EXPECT_EQ(f.Put(0, 0, 5), 0); // a waiter lifts it to priority 2, behind the head
             EXPECT_EQ(f.Put(0, 0, 6), 2); // replaces it
             // Priority 4 beats 3, so the queue becomes 4, 3 and the waiter with code 6 falls off
             // the end and is posted.
             EXPECT_EQ(f.Put(4), 1);       // the old head is pushed back, the waiter cut off
         },
         "start 1; interrupt 1 0",
         {{5, 1}, {6, 1}},
         2},
        {"an equal priority replaces the running head and interrupts it; its waiter hears on "
         "the advance",
         [](ChannelFixture& f) {
             f.Put(2, 0, 5);
             EXPECT_EQ(f.Put(2), 1);
             f.Deliver();
             // Being displaced does not yet release waiter 5: its request is still winding down,
             // and the advance below both posts it and starts request 2.
             EXPECT_TRUE(f.waiter.heard.empty());
             f.channel.Advance(); // the first has wound down
         },
         "start 1; interrupt 1 0; start 2",
         {{5, 1}},
         1},
        {"a waiter forces priority 2",
         [](ChannelFixture& f) {
             f.Put(1);
             f.Put(0, 0, 3);
             EXPECT_EQ(f.channel.GetQueue().front().priority, 2);
         },
         "start 1; interrupt 1 0",
         {},
         2},
        {"Stop with urgency 2 on the one running request posts when the empty entry arrives",
         [](ChannelFixture& f) {
             f.Put(1);
             // Urgency 2 advances inside the interrupt, so the empty stop entry is reached before
             // Stop returns, hence true.
             EXPECT_TRUE(f.channel.Stop(2, f.waiter.Make(9)));
         },
         "start 1; interrupt 1 2",
         {{9, 1}},
         0},
        {"Stop with urgency 0 waits for the wind-down",
         [](ChannelFixture& f) {
             f.Put(1);
             // False tells the caller that the stop is still pending; code 9 is posted once the
             // advance reaches the stop entry.
             EXPECT_FALSE(f.channel.Stop(0, f.waiter.Make(9)));
             f.Deliver();
             EXPECT_TRUE(f.waiter.heard.empty());
             f.channel.Advance();
         },
         "start 1; interrupt 1 0",
         {{9, 1}},
         0},
        {"Stop on an idle channel posts at once",
         [](ChannelFixture& f) { EXPECT_TRUE(f.channel.Stop(0, f.waiter.Make(4))); },
         "",
         {{4, 1}},
         0},
        {"a waiting head displaced while another winds down posts at once",
         [](ChannelFixture& f) {
             f.Put(1);
             f.channel.Stop(0, f.waiter.Make(6)); // the stop entry waits at the head
             // The stop entry never ran, so its waiter 6 need not wait for a wind-down. Raising
             // the urgency from 0 to 2 ends request 1, and request 2 starts.
             f.Put(2, 2);                         // replaces it and raises the urgency
         },
         "start 1; interrupt 1 0; raise 1 0>2; start 2",
         {{6, 1}},
         1},
        {"ClearPendingAndStop drops the entries behind the head, posting them",
         [](ChannelFixture& f) {
             f.Put(2, 0, 1);
             f.Put(1, 0, 0);
             // The log has no start 2, which shows that the pending request was dropped rather
             // than run after the stop.
             f.channel.ClearPendingAndStop(2, f.waiter.Make(8));
         },
         "start 1; interrupt 1 2",
         {{1, 1}, {8, 1}},
         0},
        {"a higher priority preempts; the old head runs again after it",
         [](ChannelFixture& f) {
             f.Put(0, 0, 0);
             // Request 1 goes back behind the new head instead of being lost, so the Skip that
             // ends request 2 starts it a second time.
             f.Put(1, 2);
             f.channel.Skip();
         },
         "start 1; interrupt 1 2; start 2; start 1",
         {},
         1},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // Request numbers begin at 1 again in each fixture, which the expected logs rely on.
        ChannelFixture f;
        s.run(f);
        f.Deliver();
        EXPECT_EQ(f.Log(), s.log);
        EXPECT_EQ(f.waiter.heard, s.heard);
        EXPECT_EQ(f.channel.GetQueue().size(), s.queued);
    }
}

TEST(RequestChannel, WaitsEndAfterTheirDurationAndASecondWaitIsAnsweredAtOnce) {
    ChannelFixture f;
    f.channel.SubmitWait(100, 0, f.waiter.Make(1));
    // The second wait is not queued behind the first: the queue stays at one entry and code 2 is
    // posted without its 50 ever running.
    f.channel.SubmitWait(50, 0, f.waiter.Make(2));
    EXPECT_EQ(f.channel.GetQueue().size(), 1u);
    // The clock starts at the first update, not at the submit: 1000 + 100 gives an end of 1100, so
    // 1099 is still too early.
    f.channel.UpdateActive(1000);
    f.Deliver();
    EXPECT_EQ(f.waiter.heard, (std::map<int, int>{{2, 1}}));
    EXPECT_TRUE(f.channel.HasPendingRequest());
    f.channel.UpdateActive(1099);
    f.Deliver();
    EXPECT_TRUE(f.channel.HasPendingRequest());
    f.channel.UpdateActive(1100);
    f.Deliver();
    EXPECT_FALSE(f.channel.HasPendingRequest());
    EXPECT_EQ(f.waiter.heard, (std::map<int, int>{{1, 1}, {2, 1}}));
}

TEST(RequestChannel, DurationZeroLastsUntilEndedExceptForAWait) {
    ChannelFixture f;
    f.Put(1);
    f.channel.UpdateActive(10);
    // However late the time, a request without a duration stays active until something ends it.
    f.channel.UpdateActive(100000);
    f.Deliver();
    EXPECT_TRUE(f.channel.HasPendingRequest());

    ChannelFixture g;
    g.channel.SubmitWait(0, 0, g.waiter.Make(3));
    // For a wait, zero means no time at all, so the first update already ends it.
    g.channel.UpdateActive(10);
    g.Deliver();
    EXPECT_FALSE(g.channel.HasPendingRequest());
    EXPECT_EQ(g.waiter.heard, (std::map<int, int>{{3, 1}}));
}

TEST(RequestChannel, IdentitiesAreSerialsAndStaleCodesDoNotMatch) {
    ChannelFixture f;
    f.channel.SubmitWait(10, 0, GNotification());
    const int first = f.channel.GetActive()->mId;
    // The first update sets the start to 0, and the one at 10 reaches the end.
    f.channel.UpdateActive(0);
    f.channel.UpdateActive(10);
    f.Deliver();
    f.channel.SubmitWait(10, 0, GNotification());
    const int second = f.channel.GetActive()->mId;
    EXPECT_NE(first, second);
    EXPECT_EQ(second, first + 1);
    // The code is the request's own number, so a late one must not cut short the wait that now
    // runs.
    f.channel.Notify(first); // a late code of the earlier wait
    EXPECT_TRUE(f.channel.HasPendingRequest());
    f.channel.Notify(second);
    EXPECT_FALSE(f.channel.HasPendingRequest());
}

TEST(RequestChannel, HasRequestOfKindSkipsEmptyEntriesAndSeesTheWindingDownOne) {
    ChannelFixture f;
    f.Put(1, 0, 0, Request::kMood);
    f.channel.Stop(0, GNotification());
    // The queue holds just the empty stop entry now, so the match comes from the interrupted
    // request that has not finished yet.
    EXPECT_TRUE(f.channel.HasRequestOfKind(Request::kMood)); // winding down
    EXPECT_FALSE(f.channel.HasRequestOfKind(Request::kBlink));
    f.channel.Advance();
    EXPECT_FALSE(f.channel.HasPendingRequest());
    EXPECT_FALSE(f.channel.HasRequestOfKind(Request::kMood));
}

TEST(RequestChannel, DestroyingAChannelPostsItsWaiters) {
    TestEngine engine;
    Waiter waiter;
    {
        RecordingChannel channel;
        RequestEntry a;
        a.request = RequestRef(new Request(Request::kGlance));
        a.notification = waiter.Make(1);
        channel.Submit(a);
        RequestEntry b;
        b.request = RequestRef(new Request(Request::kGlance));
        b.priority = 2;
        b.notification = waiter.Make(2);
        // A waiter lifts the first entry to priority 2 as well, so this equal one displaces it.
        // Leaving the block then destroys the channel with one request winding down and one
        // waiting, and each waiter must hear exactly once.
        channel.Submit(b); // interrupts the first, which winds down
    }
    engine.DeliverNotifications();
    EXPECT_EQ(waiter.heard, (std::map<int, int>{{1, 1}, {2, 1}}));
}

namespace {
// A script may ask for any duration: the end saturates, so the longest request keeps running
// instead of wrapping round to an end in the past.
TEST(RequestChannel, TheLongestDurationEndsAtTheLastTimeNotBeforeItsStart) {
    Request longest(Request::kGlance, std::numeric_limits<int>::max());
    EXPECT_EQ(longest.Update(1000), 1000);
    // 1000 plus the largest int would overflow, so the end is held at the largest int.
    EXPECT_EQ(longest.mEndTime, std::numeric_limits<int>::max());
    // The lower bound holds too: -5 plus the smallest int stays at the smallest int.
    EXPECT_EQ(Request::EndAfter(-5, std::numeric_limits<int>::min()),
              std::numeric_limits<int>::min());
}
} // namespace
