// ".gas" text from outside, read for a prop (restricted) and for an actor, then run on a stepped
// clock under a budget of wake-ups, taken through a clean-up and halted: nothing may crash or
// hang whatever the lines say.
#include "app/actors/actor.h"
#include "app/anim/autoscript.h"
#include "engine/core/line_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
class FuzzActor : public Actor {
public:
    FuzzActor() : Actor("EGO", kTypeActor, 0, 0) {}
};

void Drive(AutoScript& script) {
    int time = 0;
    script.Start();
    for (int i = 0; i < 300; ++i)
        script.OnUpdate(time += 997);
    script.BeginCleanup(GNotification(), GNotification(), false);
    for (int i = 0; i < 300; ++i)
        script.OnUpdate(time += 997);
    script.Stop(GNotification());
    for (int i = 0; i < 20; ++i)
        script.OnUpdate(time += 997);
    script.Halt();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size > 100000)
        return 0;
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::srand(static_cast<unsigned>(size));
    {
        FuzzActor prop;
        AutoScript script(static_cast<AnimProp*>(&prop));
        TextLineSource source(text);
        if (script.LoadFrom(source, "fuzz.gas", true))
            Drive(script);
    }
    FuzzActor actor;
    AutoScript script(&actor);
    TextLineSource source(text);
    script.LoadFrom(source, "fuzz.gas", false);
    Drive(script);
    return 0;
}
