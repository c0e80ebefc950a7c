#pragma once
// Sound files in memory. Every sound is a RIFF WAVE file whose data chunk holds PCM or MPEG
// audio; files are mapped through the current file manager and shared by name and use count in
// the sound-data cache, which also keeps whole decodes of compressed sounds for later use.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The "fmt " record: the 18 bytes of the wave format and its extra bytes.
struct GWaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
    std::vector<std::uint8_t> extra;

    bool IsPcm() const { return formatTag == 1; }
};

constexpr int kSoundNameMax = 30;

class GSoundData {
public:
    GSoundData() = default;
    virtual ~GSoundData();
    GSoundData(const GSoundData&) = delete;
    GSoundData& operator=(const GSoundData&) = delete;

    virtual void Unload();
    // Maps the named file (or "default.wav" when it is missing) whole.
    virtual bool Load(const char* fileName);
    // The entry takes the heap buffer (when no one else holds it).
    void SetData(std::unique_ptr<std::uint8_t[]> buffer, int size);
    bool OwnsBuffer() const { return mOwned != nullptr; }

    const std::uint8_t* data = nullptr;
    int dataSize = 0;
    std::uint32_t fileHandle = 0;
    std::uint32_t regionHandle = 0;
    std::string resName; // upper-cased, at most 30 characters
    int useCount = 0;

protected:
    std::unique_ptr<std::uint8_t[]> mOwned;
};

class GWaveData : public GSoundData {
public:
    void Unload() override;
    bool LoadWave();
    // Parses the RIFF WAVE bytes at `data` (see the .cpp for what is accepted).
    bool ParseWave();
    void SetDecodedData(const GWaveFormat& pcm, std::unique_ptr<std::uint8_t[]> buffer, int size);

    std::unique_ptr<GWaveFormat> format;
    int dataLength = 0;
    int dataOffset = 0;
};

class SoundDataCache {
public:
    ~SoundDataCache() { Clear(); }
    // The entry of that name with one more holder, loading it when new; null when it cannot
    // be loaded (or the name is longer than the cache keeps).
    GWaveData* Acquire(const char* fileName);
    void Release(GWaveData* entry);
    void Purge();
    void Clear();
    std::size_t Size() const { return mEntries.size(); }
    GWaveData* Find(const char* fileName);

private:
    std::list<std::unique_ptr<GWaveData>> mEntries;
};

// Upper-cased copy of a sound name as the cache keeps it.
std::string SoundResourceName(const char* fileName);
