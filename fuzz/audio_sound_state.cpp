// The sound manager's saved state (rolloff and listener) read from a mutated text save, then
// applied: the listener and the rolloff must stay finite.
#include "engine/audio/direct_sound_mgr.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"
#include "platform/audio/audio_device.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
    GDirectSoundMgr mgr;
    GMemoryInputStream in(data, static_cast<int32_t>(size));
    GTextPersistReader reader(nullptr, in);
    try {
        reader.BeginClass("GSoundMgr");
        reader.BeginInstance(0);
        GSoundMgr::PersistMembers(static_cast<GSoundMgr*>(&mgr), reader, 1);
    } catch (GPersistState::X) {
    }
    const GDirectSoundMgr::ListenerSnapshot l = mgr.GetListenerSnapshot();
    if (!std::isfinite(l.position.x) || !std::isfinite(l.heading) ||
        !std::isfinite(mgr.soundRolloff))
        std::abort();
    return 0;
}
