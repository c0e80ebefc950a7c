// Any bytes as a save game file: the header probe and the header read with its thumbnail.
#include "engine/display/display_state.h"
#include "engine/savegame/save_game_header.h"
#include "engine/storage/binary_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"
#include "platform/display/display_device.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Set up once per process and kept for all inputs; the display state is filled in before the
    // engine is constructed.
    static TestEngine* engine = [] {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        return new TestEngine;
    }();
    {
        // The probe gets its own header and stream, so the full read below starts again at the
        // first byte. It runs outside the try, so an exception from it would end the run.
        SaveGameHeader header;
        GMemoryInputStream probe(data, static_cast<int32_t>(size));
        header.Probe(SaveGameHeader::kProductId, probe);
    }
    try {
        SaveGameHeader header;
        GMemoryInputStream in(data, static_cast<int32_t>(size));
        // The size test comes first, so bytes 4 to 7 exist when read. Anything shorter, or without
        // "Save" there, is read as text.
        if (size >= 8 && data[4] == 'S' && data[5] == 'a' && data[6] == 'v' && data[7] == 'e') {
            GBinaryPersistReader reader(nullptr, in);
            header.Persist(reader, false);
        } else {
            GTextPersistReader reader(nullptr, in);
            header.Persist(reader, false);
        }
    } catch (...) {
        // Refused headers end in a persistence code.
    }
    // Reached after a refused header too, so sprites do not pile up from input to input.
    engine->m_Sprites.Clear();
    return 0;
}
