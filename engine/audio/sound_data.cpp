/*
 * Loads RIFF WAVE files into memory and shares them by name. SoundDataCache looks a name up in
 * upper case and counts holders; on a miss it creates a GWaveData, whose LoadWave maps the file
 * and walks its chunks to locate the format and the audio bytes. The bytes come either from a
 * mapped file region or from a heap buffer handed in through SetDecodedData, and Unload releases
 * whichever is in use. An entry with more than one holder refuses new data.
 */
#include "engine/audio/sound_data.h"

#include "engine/audio/bit_stream.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/file_mgr.h"
#include "platform/audio/audio_types.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// This bound also keeps extraSize within 16 bits: 65536 - 18 = 65518.
constexpr int kMaxFormatBytes = 64 * 1024;

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool ReadU32(GMemoryBitStream& s, std::uint32_t& v) {
    std::uint8_t b[4];
    if (s.Read(b, 4) != 4)
        return false;
    v = Le32(b);
    return true;
}

// A format the device can play, or compressed data (only its tag is read).
bool AcceptableFormat(GWaveFormat& f) {
    if (!f.IsPcm())
        return true;
    // The file's own byte rate is replaced: 4-byte blocks at 44100 per second give 176400.
    f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
    plat::audio::WaveFormat w{f.formatTag,      f.channels,   f.samplesPerSec,
                              f.avgBytesPerSec, f.blockAlign, f.bitsPerSample};
    return plat::audio::IsPlayableFormat(w);
}

} // namespace

std::string SoundResourceName(const char* fileName) {
    std::string name = fileName ? fileName : "";
    for (char& c : name)
        c = static_cast<char>(ToUpperAscii(c));
    return name;
}

GSoundData::~GSoundData() {
    GSoundData::Unload();
}

void GSoundData::Unload() {
    if (mOwned) {
        mOwned.reset();
    } else if (gFileMgr) {
        if (regionHandle)
            gFileMgr->CloseRegion(regionHandle);
        if (fileHandle)
            gFileMgr->Close(fileHandle);
    }
    regionHandle = 0;
    fileHandle = 0;
    data = nullptr;
    dataSize = 0;
}

bool GSoundData::Load(const char* fileName) {
    if (!gFileMgr)
        return false;
    std::uint32_t file = 0;
    gFileMgr->Open(file, fileName, GFileMgr::kModeRead);
    if (!file) {
        if (Ventrix* engine = GetEngine())
            engine->NoteMissingResource("soundData", fileName);
        // The fallback ends up cached under the requested name, so Acquire finds it again without
        // another attempt to open the missing file.
        gFileMgr->Open(file, "default.wav", GFileMgr::kModeRead);
        if (!file)
            return false;
    }
    // Stored before mapping, so that Unload, which LoadWave calls on failure, can close the file
    // even when no region was made.
    fileHandle = file;
    gFileMgr->MapRegion(regionHandle, file, 0, -1);
    int32_t length = 0;
    data = regionHandle
               ? static_cast<const std::uint8_t*>(gFileMgr->GetRegionData(regionHandle, &length))
               : nullptr;
    dataSize = regionHandle ? gFileMgr->GetRegionSize(regionHandle) : 0;
    if (dataSize < 0)
        dataSize = 0;
    return data != nullptr;
}

void GSoundData::SetData(std::unique_ptr<std::uint8_t[]> buffer, int size) {
    if (useCount > 1)
        return; // the buffer is freed here: others still read the current data
    // Unload must come first: it resets mOwned and would free the new buffer if that were already
    // in place.
    Unload();
    mOwned = std::move(buffer);
    data = mOwned.get();
    dataSize = size;
}

void GWaveData::Unload() {
    GSoundData::Unload();
    format.reset();
    dataLength = 0;
    dataOffset = 0;
}

bool GWaveData::LoadWave() {
    if (dataLength > 0)
        return true;
    bool ok = Load(resName.c_str());
    if (ok)
        ok = ParseWave();
    if (!ok)
        Unload();
    return ok;
}

// Chunks follow each other with a pad byte after an odd size, as RIFF requires. Every size and
// offset is checked against the bytes there are; a "fmt " record is kept only when it is
// complete and (for PCM) playable; the extensible form with a PCM sub-format is PCM.
bool GWaveData::ParseWave() {
    format.reset();
    dataLength = 0;
    dataOffset = 0;
    if (!data || dataSize < 12)
        return false;
    GMemoryBitStream s;
    s.Attach(const_cast<std::uint8_t*>(data), dataSize, false, 1);
    std::uint32_t riff = 0, riffSize = 0, form = 0;
    if (!ReadU32(s, riff) || !ReadU32(s, riffSize) || !ReadU32(s, form))
        return false;
    if (riff != Le32(reinterpret_cast<const std::uint8_t*>("RIFF")) ||
        form != Le32(reinterpret_cast<const std::uint8_t*>("WAVE")))
        return false;
    const std::int64_t end = dataSize;
    std::int64_t pos = 12;
    while (pos + 8 <= end) {
        const std::uint32_t id = Le32(data + pos);
        // 64-bit arithmetic keeps body + size from wrapping for a chunk size near 4 GB.
        const std::int64_t size = Le32(data + pos + 4);
        const std::int64_t body = pos + 8;
        const std::int64_t next = body + size + (size & 1);
        if (id == Le32(reinterpret_cast<const std::uint8_t*>("data"))) {
            dataOffset = static_cast<int>(body);
            // A data chunk that claims 1000 bytes with 400 left is cut to 400.
            dataLength = static_cast<int>(std::min<std::int64_t>(size, end - body));
            // Data may precede the format, in which case the walk goes on to look for it.
            if (format)
                break;
        } else if (id == Le32(reinterpret_cast<const std::uint8_t*>("fmt "))) {
            // 14 bytes reach through blockAlign; the bit depth needs 16 and is set to 0 without
            // them.
            if (size < 14 || size > kMaxFormatBytes || body + size > end)
                break;
            const std::uint8_t* p = data + body;
            auto f = std::make_unique<GWaveFormat>();
            f->formatTag = Le16(p);
            f->channels = Le16(p + 2);
            f->samplesPerSec = Le32(p + 4);
            f->avgBytesPerSec = Le32(p + 8);
            f->blockAlign = Le16(p + 12);
            f->bitsPerSample = size >= 16 ? Le16(p + 14) : 0;
            // A 16-byte record counts as 18, giving extraSize 0 rather than a negative value; a
            // 40-byte one gives 22.
            const std::int64_t allocated = std::max<std::int64_t>(size, 18);
            f->extraSize = static_cast<std::uint16_t>(allocated - 18);
            if (size > 18)
                f->extra.assign(p + 18, p + size);
            // The first two bytes of the extensible form's sub-format, at offset 24, carry the
            // ordinary format tag, where 1 is PCM.
            if (f->formatTag == kFormatExtensible && size >= 40 && Le16(p + 24) == 1)
                f->formatTag = 1;
            if (!AcceptableFormat(*f))
                break;
            format = std::move(f);
        }
        if (next > end)
            break;
        pos = next;
    }
    if (!format || dataLength <= 0) {
        format.reset();
        dataLength = 0;
        return false;
    }
    // Whole blocks only: with blockAlign 4, 1003 bytes become 1000. Less than one block leaves 0,
    // which fails the load.
    if (format->IsPcm())
        dataLength -= dataLength % format->blockAlign;
    return dataLength > 0;
}

void GWaveData::SetDecodedData(const GWaveFormat& pcm, std::unique_ptr<std::uint8_t[]> buffer,
                               int size) {
    if (useCount > 1)
        return;
    GWaveData::Unload();
    SetData(std::move(buffer), size);
    // Set after SetData, whose virtual Unload call clears the format, length and offset. The pcm
    // argument must not refer to this entry's own format, which is freed by now.
    format = std::make_unique<GWaveFormat>(pcm);
    dataOffset = 0;
    dataLength = size;
}

GWaveData* SoundDataCache::Find(const char* fileName) {
    const std::string name = SoundResourceName(fileName);
    for (auto& e : mEntries)
        if (e->resName == name)
            return e.get();
    return nullptr;
}

GWaveData* SoundDataCache::Acquire(const char* fileName) {
    if (!fileName || std::strlen(fileName) > kSoundNameMax)
        return nullptr;
    if (GWaveData* found = Find(fileName)) {
        ++found->useCount;
        return found;
    }
    auto entry = std::make_unique<GWaveData>();
    entry->resName = SoundResourceName(fileName);
    // A failed load drops the entry here, so nothing is cached and a later call tries again.
    if (!entry->LoadWave())
        return nullptr;
    entry->useCount = 1;
    mEntries.push_back(std::move(entry));
    return mEntries.back().get();
}

void SoundDataCache::Release(GWaveData* entry) {
    if (!entry)
        return;
    // An entry that owns its buffer outlives its last holder until Purge or Clear; a mapped one is
    // erased at once, and its destructor closes the file.
    if (--entry->useCount > 0 || entry->OwnsBuffer())
        return;
    mEntries.remove_if([entry](const auto& e) { return e.get() == entry; });
}

void SoundDataCache::Purge() {
    mEntries.remove_if([](const auto& e) { return e->useCount <= 0; });
}

void SoundDataCache::Clear() {
    // Entries go whatever their use count, so pointers from Acquire must not be used afterwards.
    mEntries.clear();
}
