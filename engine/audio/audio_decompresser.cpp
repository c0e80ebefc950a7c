/*
 * Turns a block of MPEG audio in memory into PCM, one frame at a time. Open hands the block to the
 * decoder and takes the output format from the second frame, so it has to succeed before Read,
 * Skip or DecodeAll is used. Decoded PCM stays in the decoder's output buffer, where pendingPos
 * and pendingEnd mark the part not yet handed out. Read copies from that window and asks
 * DecodeFrame for more when it is empty, and DecodeAll repeats Read with larger buffers until the
 * data ends.
 */
#include "engine/audio/audio_decompresser.h"

#include "engine/audio/mpeg/mpeg_audio_decoder.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

float XAudioDecompresser::decodeSizeScale = 1.0f;

namespace {
// Whole decodes beyond this are refused, so a hostile stream cannot take all memory.
constexpr std::int64_t kMaxDecodedBytes = 256ll * 1024 * 1024;
} // namespace

XAudioDecompresser::XAudioDecompresser() {
    MpegAudioDecoder::Create(&decoder);
}

XAudioDecompresser::~XAudioDecompresser() {
    if (decoder) {
        decoder->CloseInput();
        decoder->ReleaseInput();
        MpegAudioDecoder::Destroy(decoder);
    }
}

bool XAudioDecompresser::Open(const std::uint8_t* data, int size) {
    if (!decoder)
        return false;
    if (!data || size <= 0) {
        if (Ventrix* engine = GetEngine())
            engine->Log("XAudioDecompresser::Open: Invalid memory pointer 0x%08" PRIxPTR
                        ", size %d\n",
                        reinterpret_cast<std::uintptr_t>(data), size);
        return false;
    }
    inputId = decoder->RegisterInputModule(&MpegAudioDecoder::MemoryInputModule());
    char name[64];
    // The block's address and size reach the decoder only inside this name, both in hex: 4096
    // bytes at 0x1A2B00 give "1000@1A2B00".
    std::snprintf(name, sizeof name, "%x@%" PRIxPTR, static_cast<unsigned>(size),
                  reinterpret_cast<std::uintptr_t>(data));
    if (decoder->SelectInput(name, inputId) != 0 || decoder->OpenInput() != 0)
        return false;
    Rewind();
    const std::int64_t before = decoder->input.position;
    if (DecodeFrame())
        return false; // no frame to play: the format would stay empty
    const auto& out = decoder->outputBuffer;
    outputFormat = GWaveFormat();
    outputFormat.formatTag = 1;
    outputFormat.channels = out.stereo ? 2 : 1;
    outputFormat.samplesPerSec = static_cast<std::uint32_t>(out.sampleRate);
    outputFormat.bitsPerSample = static_cast<std::uint16_t>(8 * out.bytesPerSample);
    outputFormat.blockAlign =
        static_cast<std::uint16_t>(outputFormat.channels * outputFormat.bitsPerSample / 8);
    outputFormat.avgBytesPerSec = outputFormat.blockAlign * outputFormat.samplesPerSec;
    const std::int64_t consumed = decoder->input.position - before;
    // PCM bytes per compressed byte: 4608 bytes out of 418 read give about 11. It must stay above
    // zero because Skip divides by it.
    bytesRatio = consumed > 0 ? static_cast<float>(out.size) / static_cast<float>(consumed) : 1.0f;
    if (!(bytesRatio > 0.0f))
        bytesRatio = 1.0f;
    return outputFormat.blockAlign > 0 && outputFormat.samplesPerSec > 0;
}

// The frame decoded here is thrown away by emptying the window again, so the next DecodeFrame
// delivers the second one.
void XAudioDecompresser::Rewind() {
    decoder->SeekToFraction(0.0);
    pendingPos = pendingEnd = 0;
    DecodeFrame();
    pendingPos = pendingEnd = 0;
}

bool XAudioDecompresser::DecodeFrame() {
    if (pendingPos < pendingEnd)
        return false;
    pendingPos = pendingEnd = 0;
    // Taken before decoding, since the decoder moves the input position.
    const bool atStart = decoder->input.position == 0;
    if (decoder->DecodeFrame(nullptr) != 0)
        return true;
    const auto& out = decoder->outputBuffer;
    pendingEnd = out.size;
    // Silence is cut in whole sample frames, so the channels stay in step: ten silent 4-byte
    // frames in front put pendingPos at 40. A frame cut away completely leaves an empty window,
    // and Read decodes the next.
    const int sample = outputFormat.blockAlign == 2 ? 2 : 4;
    const std::uint8_t* pcm = static_cast<const std::uint8_t*>(out.pcm);
    auto zero = [pcm, sample](int at) {
        for (int i = 0; i < sample; ++i)
            if (pcm[at + i] != 0)
                return false;
        return true;
    };
    if (atStart) {
        while (pendingPos + sample <= pendingEnd && zero(pendingPos))
            pendingPos += sample;
    } else if (decoder->input.position == decoder->input.size && trimSilence) {
        while (pendingEnd - sample >= pendingPos && pendingEnd >= sample &&
               zero(pendingEnd - sample))
            pendingEnd -= sample;
    }
    return false;
}

// The result can be true with got above zero, when the data ends partway. A request filled exactly
// returns false without looking ahead, so the end shows on the next call.
bool XAudioDecompresser::Read(std::uint8_t* buffer, int length, int& got) {
    got = 0;
    bool ended = false;
    while (length > 0 && !ended) {
        const int n = std::min(length, pendingEnd - pendingPos);
        if (n > 0) {
            std::memcpy(buffer,
                        static_cast<const std::uint8_t*>(decoder->outputBuffer.pcm) + pendingPos,
                        static_cast<std::size_t>(n));
            buffer += n;
            got += n;
            pendingPos += n;
            length -= n;
        }
        if (length > 0)
            ended = DecodeFrame();
    }
    return ended;
}

bool XAudioDecompresser::Skip(std::uint32_t ms) {
    // 500 ms at 176400 bytes per second are 88200 PCM bytes, or 8018 compressed bytes at a ratio
    // of 11. The cap below keeps the integer conversion in range.
    const double bytes = outputFormat.avgBytesPerSec * (ms * 0.001) / bytesRatio + 0.5;
    const std::int64_t offset =
        decoder->input.position + static_cast<std::int64_t>(std::min(bytes, 2.0e9));
    decoder->SeekToOffset(offset);
    pendingPos = pendingEnd = 0;
    return decoder->status.position >= 1.0f;
}

bool XAudioDecompresser::DecodeAll(std::unique_ptr<std::uint8_t[]>& buffer, int& size) {
    buffer.reset();
    size = 0;
    if (outputFormat.avgBytesPerSec == 0)
        return false;
    for (;;) {
        const double seconds = static_cast<double>(decoder->input.duration) + 1.0;
        // A duration of 3 seconds at 176400 bytes per second reserves 4 seconds, 705600 bytes, at
        // scale 1. A buffer filled before the end raises the scale shared by all instances, and
        // the next round keeps the data and reads on.
        std::int64_t estimate = static_cast<std::int64_t>(
            seconds * outputFormat.avgBytesPerSec * decodeSizeScale + 0.5);
        // Never less than the space for one more frame, so every round makes progress.
        estimate = std::max<std::int64_t>(estimate, size + 4608 * 2);
        if (estimate > kMaxDecodedBytes)
            return false;
        auto bigger = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(estimate));
        if (size > 0)
            std::memcpy(bigger.get(), buffer.get(), static_cast<std::size_t>(size));
        buffer = std::move(bigger);
        int got = 0;
        const bool ended = Read(buffer.get() + size, static_cast<int>(estimate - size), got);
        size += got;
        if (ended)
            return true;
        decodeSizeScale += 0.01f;
    }
}
