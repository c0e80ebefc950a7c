// Percents and durations from outside through the glance, head-turn and look-at commands on a
// stand-in actor with a face: values outside -100..100 or durations of 0 or less give 1 and
// change nothing; components texts, box names and times in seconds of any bytes; every call
// answers 0 or 1 at once.
#include "app/actions/game_vocabulary.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/anim/animator.h"
#include "app/screens/screen_services.h"
#include "app/world/game/app.h"
#include "app/world/script/generics.h"
#include "tests/support/test_engine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
class FaceActor : public Actor {
public:
    FaceActor() : Actor("TOBIAH", ModelObject::kTypeActor, 507, 0) {}
    bool HasActiveFace() override { return true; }
    ActorFace* GetFace() override { return &face; }
    ActorFace face;
};

int Take(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t v = 0;
    const std::size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    // Mostly near the range's edges, sometimes anywhere.
    return (v & 0x100) != 0 ? v : static_cast<int>(static_cast<std::int8_t>(v)) * 2;
}

bool InRange(int percent) {
    return percent >= -100 && percent <= 100;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TestEngine engine;
    static const bool installed = (InstallGameVocabulary(), true);
    (void)installed;
    InstallScreens();
    static App app(nullptr, nullptr);
    static FaceActor actor;
    static const bool added = (app.mAnimator->AddActor(&actor), actor.SetupLookit(), true);
    (void)added;
    if (size < 1 || size > 256)
        return 0;
    const int which = data[0] % 6;
    ++data;
    --size;
    const int x1 = Take(data, size), y1 = Take(data, size), x2 = Take(data, size),
              y2 = Take(data, size), ms = Take(data, size);
    Generics& g = *app.mGenerics;
    const char* name = (x1 & 1) != 0 ? "tobiah" : "TOBIAH";
    int rc = -1;
    bool valid = false;
    switch (which) {
    case 0:
        rc = g.Glance(nullptr, name, x1, y1, ms);
        valid = InRange(x1) && InRange(y1) && ms > 0;
        break;
    case 1:
        rc = g.GlanceX(nullptr, name, x1, y1, x2, y2, ms);
        valid = InRange(x1) && InRange(y1) && InRange(x2) && InRange(y2) && ms > 0;
        break;
    case 2:
        // The stand-in has no head to turn: refused whatever the values.
        rc = g.TurnHead(nullptr, name, x1, y1, ms);
        break;
    default: {
        // The rest of the bytes are a components text or a box name; ms's bits a time.
        const std::string text(reinterpret_cast<const char*>(data), size);
        float seconds = 0.0f;
        std::memcpy(&seconds, &ms, sizeof seconds);
        const bool time = std::isfinite(seconds) && seconds >= 0.0f;
        if (which == 3) {
            rc = g.LookitPoint(name, static_cast<float>(x1), static_cast<float>(y1),
                               static_cast<float>(x2), text.c_str(), seconds);
            valid = time;
        } else if (which == 4) {
            rc = (y2 & 1) != 0 ? g.LookitLock(name, text.c_str(), seconds)
                               : g.LookitUnlock(name, text.c_str());
            valid = (y2 & 1) == 0 || time;
        } else {
            // No scene: no model to look at, whatever the mesh and box.
            rc = g.LookitModelX(name, "crate", x2, text.c_str(), 0.0f, 1.0f, 2.0f, "A", seconds);
        }
        break;
    }
    }
    if (rc != (valid ? 0 : 1))
        __builtin_trap();
    actor.face.UpdateActive(ms);
    engine.DeliverNotifications();
    return 0;
}
