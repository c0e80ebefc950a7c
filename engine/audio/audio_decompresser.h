#pragma once
// Decodes a block of MPEG audio in memory, frame by frame, into 16-bit PCM through the MPEG
// audio decoder and its memory input. The first frame after every rewind is dropped, leading
// silence at the start of the data and trailing silence of the last frame are trimmed.
#include "engine/audio/sound_data.h"

#include <cstdint>
#include <memory>

class MpegAudioDecoder;

class XAudioDecompresser {
public:
    XAudioDecompresser();
    ~XAudioDecompresser();
    XAudioDecompresser(const XAudioDecompresser&) = delete;
    XAudioDecompresser& operator=(const XAudioDecompresser&) = delete;

    // False when the data cannot be opened or holds no frame to play.
    bool Open(const std::uint8_t* data, int size);
    void Rewind();
    // True when the decoder gave no frame (end of data or an error).
    bool DecodeFrame();
    bool Read(std::uint8_t* buffer, int length, int& got);
    bool Skip(std::uint32_t ms);
    // The whole rest of the data; false when nothing could be decoded.
    bool DecodeAll(std::unique_ptr<std::uint8_t[]>& buffer, int& size);

    MpegAudioDecoder* decoder = nullptr;
    int inputId = -1;
    int pendingPos = 0;
    int pendingEnd = 0;
    GWaveFormat outputFormat;
    float bytesRatio = 1.0f;
    bool trimSilence = true;

    // Scales the size estimate of whole decodes; only grows during a run.
    static float decodeSizeScale;
};
