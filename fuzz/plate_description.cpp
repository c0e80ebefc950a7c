// Plate descriptions from a text save's member lines: a description read from whatever the bytes
// hold, a plate built from it, hit across its rectangle and cycled. Reading fails or succeeds; the
// plate is built either way, never with more frames than a strip can hold.
#include "app/actions/game_vocabulary.h"
#include "app/world/stage/plate.h"
#include "tests/support/persist_roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (InstallGameVocabulary(), true);
    (void)installed;
    if (size < 1 || size > 16 * 1024)
        return 0;
    const bool hotSpot = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    SpritePlateSpec sprite;
    HotSpotPlateSpec spot;
    try {
        PersistRead(text, true, "Desc", [&](GPersistState& s) {
            if (hotSpot)
                spot.Persist(s, "desc");
            else
                sprite.Persist(s, "desc");
        });
    } catch (GPersistState::X) {
        // A save that does not read is the save's problem; the description keeps what was read.
    }
    if (!IsValidPlateType(sprite.type) || !IsValidPlateType(spot.type))
        __builtin_trap();
    // Bounded: a strip has at most a frame per pixel of a large sprite.
    sprite.frameCount = sprite.frameCount % 4096;
    const std::unique_ptr<Plate> plate =
        hotSpot ? std::make_unique<Plate>(spot) : std::make_unique<Plate>(sprite);
    const GRect r = plate->GetRect();
    for (int i = 0; i < 8; ++i)
        plate->IsOpaqueAt(
            GPoint(r.left + (r.right - r.left) / 8 * i, r.top + (r.bottom - r.top) / 8 * i));
    for (int t = 0; t < 8; ++t)
        plate->OnUpdate(t * 100);
    return 0;
}
