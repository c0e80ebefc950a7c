// Random streams of operations on a body-part channel whose owner records what it is asked.
// Every waiter hears exactly once (at the latest when the channel goes), the queue keeps
// within its length, and no request is started while it is already running.
#include "tests/actors/recording_channel.h"
#include "tests/support/test_engine.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Aborts instead of using assert, so a broken rule stops the run in builds with NDEBUG too.
void Require(bool condition) {
    if (!condition)
        std::abort();
}

class Waiter : public GNotifyTarget {
public:
    // A code not heard before starts at zero in the map, so its first delivery passes and a second
    // one aborts on the spot.
    void Notify(int code) override { Require(++heard[code] == 1); }
    std::map<int, int> heard;
};

// The owner ends the active request itself: it is no longer running.
void EndActive(RecordingChannel& channel) {
    if (RequestRef active = channel.GetActive())
        channel.running.erase(active->mId);
}

} // namespace

// Reads the input as pairs of an operation byte and an argument byte, checks the channel after
// each pair, and drops an odd last byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    // The engine outlives each input, so whatever is still queued is delivered before this input's
    // waiter exists.
    static TestEngine* engine = new TestEngine;
    engine->DeliverNotifications();
    Waiter waiter;
    int nextCode = 1;
    int now = 1;
    // Each waiter gets a code of its own, so codes 1 to nextCode - 1 can be accounted for one by
    // one at the end. A zero bit gives an empty notification and uses up no code.
    auto waiterFor = [&](std::uint8_t bit) {
        return bit != 0 ? GNotification(waiter.GetHandle(), nextCode++) : GNotification();
    };
    {
        // The inner scope destroys the channel before the last delivery and while the waiter is
        // still alive.
        auto channel = std::make_unique<RecordingChannel>();
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            const std::uint8_t op = data[i];
            const std::uint8_t arg = data[i + 1];
            switch (op % 11) {
            case 0: {
                RequestEntry e;
                // Bit 0x40 leaves the entry without a request. Otherwise 0x9D, which is 157, gives
                // Request(3, 30), priority 1, urgency 0 and a waiter.
                if ((arg & 0x40) == 0)
                    e.request = RequestRef(new Request(arg % 9 - 1, (arg >> 3) % 4 * 10));
                e.priority = arg % 4;
                e.urgency = (arg >> 2) % 3;
                e.notification = waiterFor(arg & 0x80);
                channel->Submit(e);
                break;
            }
            case 1:
                channel->SubmitWait(arg % 5 * 10, arg % 3, waiterFor(arg & 1));
                break;
            case 2:
                channel->Stop(arg % 3, waiterFor(arg & 1));
                break;
            case 3:
                channel->ClearPendingAndStop(arg % 3, waiterFor(arg & 1));
                break;
            case 4:
                EndActive(*channel);
                channel->Skip();
                break;
            case 5:
                EndActive(*channel);
                channel->ClearPendingAndSkip();
                break;
            case 6:
                EndActive(*channel);
                channel->Advance();
                break;
            case 7:
                // Time never runs backwards; an argument of 0 repeats the same moment.
                now += arg;
                channel->UpdateActive(now);
                break;
            case 8:
                engine->DeliverNotifications();
                break;
            case 9:
                channel->AdvanceIfWait();
                break;
            default:
                // The length, 1 to 3, changes only while nothing is pending, since a smaller limit
                // set over a longer queue would fail the size check below.
                if (!channel->HasPendingRequest())
                    channel->SetMaxLength(1 + arg % 3);
                break;
            }
            Require(channel->GetQueue().size() <= channel->GetMaxLength());
            Require(!channel->startedTwice);
        }
    }
    engine->DeliverNotifications();
    // A code that was never heard reads as zero here and fails.
    for (int code = 1; code < nextCode; ++code)
        Require(waiter.heard[code] == 1);
    return 0;
}
