// Saved fidget managers, collision-pause timers and constrainers from outside (the first byte
// picks the class and the form), then worked: the fidget manager hears every code and stops,
// the timer fires, the constrainer constrains. Whatever the save says, each ends in bounded
// time and nothing is deleted twice.
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_schedule.h"
#include "app/actors/constrainer.h"
#include "fuzz/persist_read.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FlatFloor : public ConstrainerWorld {
public:
    bool ProbeFloor(GVector3& p) override {
        if (!(p.x > -1000.0f && p.x < 1000.0f)) {
            return false;
        }
        p.y = 0.0f;
        return true;
    }
    bool GetModelBounds(std::uint32_t, GBox& b) override {
        b = GBox{GVector3(-5, 0, -5), GVector3(5, 10, 5)};
        return true;
    }
    bool GetSceneBox(GBox& b) override {
        b = GBox{GVector3(-100, -100, -100), GVector3(100, 100, 100)};
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 100000) {
        return 0;
    }
    const bool text = (data[0] & 1) != 0;
    switch ((data[0] >> 1) % 3) {
    case 0: {
        ActorFidget fidget(GNotifyTarget::LoadPath{});
        bool loaded = false;
        ReadSavedInstance(data + 1, size - 1, text, "ActorFidget", [&](GPersistState& s) {
            ActorFidget::PersistMembers(&fidget, s, 3);
            loaded = true;
        });
        if (!loaded)
            break;
        fidget.OnGameLoaded(nullptr);
        for (int code = -1; code <= 5; ++code) {
            fidget.Notify(code);
        }
        if (fidget.GetPendingCount() < 0) {
            std::abort();
        }
        fidget.RequestFidget(ActorFidget::kKindTalk);
        fidget.ApplyNextFidget();
        fidget.StopFidget(ActorFidget::kFlagDelete, GNotification());
        fidget.StopNow();
        break;
    }
    case 1: {
        auto* timer = new ActorSchedule(BroadcastTarget::LoadPath{});
        ReadSavedInstance(data + 1, size - 1, text, "ActorSchedule",
                          [&](GPersistState& s) { ActorSchedule::PersistMembers(timer, s, 1); });
        // No walker owns a timer read on its own: when due it goes by itself.
        timer->mWalker = nullptr;
        timer->mRunning = true;
        timer->mIsActive = true;
        timer->mNextUpdate = 0;
        timer->OnUpdate(1);
        if (ActorSchedule::sRuntimeClass.FindInstance(timer) != nullptr) {
            delete timer; // a timer the save left unable to fire
        }
        break;
    }
    default: {
        BasicConstrainer k;
        FlatFloor world;
        k.SetWorld(&world);
        // A read that fails part-way fails the load, which drops the object: only a
        // constrainer read to its end is used, as in the game.
        bool loaded = false;
        ReadSavedInstance(data + 1, size - 1, text, "BasicConstrainer", [&](GPersistState& s) {
            BasicConstrainer::PersistMembers(&k, s, 1);
            loaded = true;
        });
        GVector3 a(1, 2, 3);
        GVector3 b(4, 5, 6);
        GVector3 c(7, 8, 9);
        if (loaded)
            (void)k.Constrain(a, b, c);
        break;
    }
    }
    return 0;
}
