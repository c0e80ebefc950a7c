// The MPEG audio decoder through its memory input: options from the first bytes, up to 2000
// frames, a seek, and more frames.
#include "engine/audio/mpeg/mpeg_audio_decoder.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Three option bytes come first, so the minimum of four leaves at least one byte of audio.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 20))
        return 0;
    std::vector<std::uint8_t> bytes(data + 3, data + size);
    MpegAudioDecoder* d = nullptr;
    if (MpegAudioDecoder::Create(&d) != 0)
        return 0;
    d->SetChannelOption(data[0] & 3);
    d->SetDownsampleOption((data[0] >> 2) % 3);
    if (data[0] & 0x10)
        d->output.formatFlags &= ~mpeg::kFormat16Bit;
    if (data[0] & 0x20)
        d->output.formatFlags |= mpeg::kFormatMuLaw;
    if (data[0] & 0x40) {
        signed char gains[64];
        // The gains climb by one and wrap: from 120 they reach 127, then go on from -128.
        for (int i = 0; i < 64; ++i)
            gains[i] = static_cast<signed char>(data[1] + i);
        d->SetEqualizer(gains);
    }
    const int id = d->RegisterInputModule(&MpegAudioDecoder::MemoryInputModule());
    char name[64];
    // The memory input takes its block by name, size and address in hex, so 300 bytes start with
    // "12c@". The vector must stay alive and unresized while the input is open.
    std::snprintf(name, sizeof name, "%zx@%" PRIxPTR, bytes.size(),
                  reinterpret_cast<std::uintptr_t>(bytes.data()));
    if (d->SelectInput(name, id) == 0 && d->OpenInput() == 0) {
        for (int i = 0; i < 2000; ++i) {
            const int rc = d->DecodeFrame(nullptr);
            // A bad frame is passed over; any other nonzero result ends the loop.
            if (rc != 0 && rc != mpeg::kBadFrame)
                break;
        }
        d->SeekToFraction(data[2] / 255.0);
        // Only the end of input stops this loop early; other errors use up one of its 50 turns.
        for (int i = 0; i < 50; ++i)
            if (d->DecodeFrame(nullptr) == mpeg::kEndOfInput)
                break;
        d->SeekToTime(data[1]);
        d->DecodeFrame(nullptr);
    }
    MpegAudioDecoder::Destroy(d);
    return 0;
}
