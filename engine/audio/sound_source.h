#pragma once
// One playing sound's reader over a cache entry: copies PCM bytes, or drives the decoder for
// compressed data, and can rewind and skip.
#include "engine/audio/sound_data.h"

#include <cstdint>
#include <memory>

#include "engine/audio/audio_decompresser.h"

class GSoundSource {
public:
    explicit GSoundSource(SoundDataCache* cache) : mCache(cache) {}
    ~GSoundSource();
    GSoundSource(const GSoundSource&) = delete;
    GSoundSource& operator=(const GSoundSource&) = delete;

    bool Open(const char* fileName);
    bool OpenDecoder();
    // The PCM format the data reads as; null without data.
    const GWaveFormat* GetFormat() const;
    // True when this read reached the end of the data.
    bool Read(std::uint8_t* buffer, int length, int& got);
    void Rewind();
    // Skips `ms` of sound; true when the skip reached the end.
    bool Advance(std::uint32_t ms);
    void DecodeAll();
    bool HasData() const { return waveData != nullptr; }

    GWaveData* waveData = nullptr;
    std::int64_t readPos = 0;
    std::int64_t bytesProduced = 0;
    std::unique_ptr<XAudioDecompresser> decompresser;

private:
    SoundDataCache* mCache;
};
