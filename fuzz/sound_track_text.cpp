// ".stk" text from outside, with a "Restore" section or without: read into a track, stepped on a
// clock, its state written, read into a second track and written again. Entries written once
// must come back the same.
#include "app/world/sound/sound_track.h"
#include "engine/storage/g_config_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// The written state without its "Restore" section (a re-read steps its state back by design).
std::string Entries(SndTrack& track) {
    GConfigFile file("fuzz.stk");
    track.WriteState(file);
    file.RemoveSection("Restore");
    return file.WriteToString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size > 100000)
        return 0;
    GConfigFile file("fuzz.stk");
    if (!file.ParseText(std::string(reinterpret_cast<const char*>(bytes), size)))
        return 0;
    std::srand(static_cast<unsigned>(size));
    SndTrack track("fuzz.stk", nullptr);
    track.ReadFromConfig(file);
    track.Start();
    int time = 0;
    for (int i = 0; i < 200 && !track.HasEnded(); ++i) {
        track.OnUpdate(time += 331);
        if (i % 7 == 0)
            track.Notify(SndTrack::kSoundEnded);
    }
    GConfigFile state("fuzz.stk");
    track.WriteState(state);
    SndTrack second("fuzz.stk", nullptr);
    second.ReadFromConfig(state);
    const std::string once = Entries(second);
    GConfigFile again("fuzz.stk");
    second.WriteState(again);
    SndTrack third("fuzz.stk", nullptr);
    third.ReadFromConfig(again);
    if (Entries(third) != once)
        __builtin_trap();
    return 0;
}
