// The game's animation text of each kind (".anm", ".mom", ".yak" chosen by the first byte)
// through the whole load: the engine's sections, "[TQ5]" and "[OPTIONS]", sorting and the
// folding of lip-sync lines, then played to the end in growing steps. The rest of the input is
// also offered as single "[TQ5]" and "[OPTIONS]" lines under every mask. Without an engine,
// names resolve to nothing and the world answers "nothing there".
#include "app/anim/anim_base.h"
#include "engine/core/line_reader.h"
#include "engine/render/render_error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int type = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<AnimBase> animation(
        static_cast<AnimBase*>(AnimBase::Create("fuzz", type, 0, nullptr)));
    TextLineSource source(text);
    try {
        animation->ReadText(source, "fuzz");
        animation->Play(false, nullptr);
        for (int step = 1, tick = 0; animation->IsPlaying() && tick < 64;
             ++tick, step = step < (1 << 26) ? step * 3 : step)
            animation->Update(step, 0);
        animation->Stop(0xFFFF, false);
    } catch (const render::GRenderFileError&) {
    }
    const std::size_t comma = text.find(',');
    const std::string keyword = text.substr(0, comma == std::string::npos ? text.size() : comma);
    const char* arguments = comma == std::string::npos ? "" : text.c_str() + comma + 1;
    for (int mask : {static_cast<int>(kAnmEventMask), static_cast<int>(kMomEventMask),
                     static_cast<int>(kYakEventMask), 0, -1})
        for (const char* section : {"[TQ5]", "[OPTIONS]"}) {
            animation->m_EventMask = mask;
            animation->HandleLine(0, section, keyword.c_str(), arguments);
        }
    return 0;
}
