// ".anm" animation text: read, played to the end in uneven steps, stopped and detached.
// Without an engine and a file manager, names of models, actions and sounds resolve to
// nothing; the reader's rules and the playback of what it kept are what is exercised.
#include "engine/core/line_reader.h"
#include "engine/render/animation.h"
#include "engine/render/render_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    render::GAnimation animation("fuzz");
    TextLineSource source(std::string(reinterpret_cast<const char*>(data), size));
    try {
        animation.ReadFile(source, "fuzz.anm");
        animation.m_FrameRate = 7;
        animation.Play(false, nullptr);
        // Bounded: frame counts come from the text, time steps grow.
        for (int step = 1, tick = 0; animation.IsPlaying() && tick < 64;
             ++tick, step = step < (1 << 26) ? step * 3 : step)
            animation.Update(step, 0);
        animation.Play(true, nullptr);
        animation.Update(0, 0);
        animation.Update(20, 0);
        animation.Pause();
        animation.Resume();
        animation.SkipFrames(2, 0);
        animation.Stop(0, true);
        animation.Detach(nullptr);
    } catch (const render::GRenderFileError&) {
    }
    return 0;
}
