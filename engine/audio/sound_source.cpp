/*
 * Reads one sound out of a cache entry, either straight from its PCM bytes or through a decoder.
 * Open gets the entry and OpenDecoder prepares it. Read, Advance and Rewind check the entry's
 * format on each call: for PCM they move readPos, otherwise the decoder keeps the position. Read
 * and Advance also return true when there is nothing to read from, so a caller's loop ends.
 */
#include "engine/audio/sound_source.h"

#include "engine/audio/audio_decompresser.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GSoundSource::~GSoundSource() {
    // The decoder was opened on the entry's bytes, so it goes before the entry is released.
    decompresser.reset();
    if (mCache && waveData)
        mCache->Release(waveData);
}

bool GSoundSource::Open(const char* fileName) {
    waveData = mCache ? mCache->Acquire(fileName) : nullptr;
    return waveData && OpenDecoder();
}

bool GSoundSource::OpenDecoder() {
    if (!waveData || !waveData->format)
        return false;
    if (waveData->format->IsPcm())
        return true;
    decompresser = std::make_unique<XAudioDecompresser>();
    // A decoder that fails to open is dropped, which leaves GetFormat null and makes Read report
    // the end at once.
    if (!decompresser->Open(waveData->data + waveData->dataOffset, waveData->dataLength)) {
        decompresser.reset();
        if (Ventrix* engine = GetEngine())
            engine->Log("Cannot decompress sound '%s'.", waveData->resName.c_str());
        return false;
    }
    return true;
}

const GWaveFormat* GSoundSource::GetFormat() const {
    if (!waveData || !waveData->format)
        return nullptr;
    if (waveData->format->IsPcm())
        return waveData->format.get();
    return decompresser ? &decompresser->outputFormat : nullptr;
}

bool GSoundSource::Read(std::uint8_t* buffer, int length, int& got) {
    got = 0;
    if (!waveData || !waveData->data || !waveData->format)
        return true;
    if (waveData->format->IsPcm()) {
        // With 100 bytes left and 400 asked for, 100 are copied and the result is true; asking for
        // exactly 100 gives true as well. Advance can put readPos past the end, and the clamp to 0
        // then keeps the copy length from going negative.
        const std::int64_t remaining = std::max<std::int64_t>(0, waveData->dataLength - readPos);
        const std::int64_t k = std::min<std::int64_t>(length, remaining);
        if (k > 0) {
            std::memcpy(buffer, waveData->data + waveData->dataOffset + readPos,
                        static_cast<std::size_t>(k));
            got = static_cast<int>(k);
            readPos += k;
        }
        bytesProduced += got;
        return length >= remaining;
    }
    if (!decompresser)
        return true;
    const bool ended = decompresser->Read(buffer, length, got);
    bytesProduced += got;
    return ended;
}

void GSoundSource::Rewind() {
    readPos = 0;
    bytesProduced = 0;
    if (decompresser && waveData && waveData->format && !waveData->format->IsPcm())
        decompresser->Rewind();
}

bool GSoundSource::Advance(std::uint32_t ms) {
    if (!waveData || !waveData->format)
        return true;
    if (!waveData->format->IsPcm())
        return decompresser ? decompresser->Skip(ms) : true;
    const GWaveFormat& f = *waveData->format;
    // Whole sample frames only, so the data never plays shifted by part of a frame.
    const std::int64_t frames = (static_cast<std::int64_t>(f.samplesPerSec) * ms + 999) / 1000;
    // 1 ms at 44100 frames per second is 44.1 frames, rounded up to 45, or 180 bytes with a
    // blockAlign of 4.
    readPos += frames * f.blockAlign;
    return readPos >= waveData->dataLength;
}

void GSoundSource::DecodeAll() {
    if (!waveData || !waveData->format || waveData->format->IsPcm() || !decompresser)
        return;
    std::unique_ptr<std::uint8_t[]> buffer;
    int size = 0;
    // A failed or empty decode leaves the entry as it was.
    if (!decompresser->DecodeAll(buffer, size) || size <= 0)
        return;
    waveData->SetDecodedData(decompresser->outputFormat, std::move(buffer), size);
}
