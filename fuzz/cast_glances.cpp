// Percents and durations from outside through the glance, head-turn and blink commands on a
// stand-in actor with a face: values outside -100..100 or durations of 0 or less give 1 and
// change nothing; every call answers 0 or 1 at once.
#include "app/actions/game_vocabulary.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/anim/animator.h"
#include "app/world/app.h"
#include "app/world/generics.h"
#include "tests/support/test_engine.h"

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
    static App app(nullptr, nullptr);
    static FaceActor actor;
    static const bool added = (app.mAnimator->AddActor(&actor), true);
    (void)added;
    if (size < 1 || size > 256)
        return 0;
    const int which = data[0] % 3;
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
    default:
        rc = g.TurnHead(nullptr, name, x1, y1, ms);
        valid = InRange(x1) && InRange(y1) && ms > 0;
        break;
    }
    if (rc != (valid ? 0 : 1))
        __builtin_trap();
    actor.face.UpdateActive(ms);
    engine.DeliverNotifications();
    return 0;
}
