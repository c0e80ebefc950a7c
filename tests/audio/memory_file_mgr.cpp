/*
 * Serves file calls from byte strings held in memory. Opening a known name yields a handle with
 * its own read position, and a mapped region records that handle, through which its bytes are
 * found. Handles and regions draw numbers from one counter that starts at 1, so 0 means failure
 * for both.
 */
#include "tests/audio/memory_file_mgr.h"

#include "engine/core/string_utils.h"

#include <algorithm>
#include <cstring>

namespace {
// A null name becomes the empty string.
std::string Upper(const char* name) {
    std::string s = name ? name : "";
    for (char& c : s)
        c = ToUpperAscii(c);
    return s;
}
} // namespace

MemoryFileMgr::MemoryFileMgr() = default;
MemoryFileMgr::~MemoryFileMgr() = default;

void MemoryFileMgr::Put(const std::string& name, std::vector<std::uint8_t> bytes) {
    mFiles[Upper(name.c_str())] = std::move(bytes);
}

void MemoryFileMgr::Open(uint32_t& file, const char* name, int32_t) {
    file = 0;
    const std::string key = Upper(name);
    if (!mFiles.count(key))
        return;
    file = mNext++;
    mOpen[file] = {key, 0};
}

int32_t MemoryFileMgr::CloseRegion(uint32_t region) {
    return mRegions.erase(region) ? 0 : -1;
}

int32_t MemoryFileMgr::Close(uint32_t file) {
    return mOpen.erase(file) ? 0 : -1;
}

// Copies whole items only: with 10 bytes left, five items of 4 give 2, and the position moves by
// 8.
int32_t MemoryFileMgr::Read(uint32_t file, void* buffer, int32_t size, int32_t count) {
    auto it = mOpen.find(file);
    if (it == mOpen.end() || size <= 0 || count <= 0)
        return 0;
    const auto& bytes = mFiles[it->second.first];
    const int32_t left = static_cast<int32_t>(bytes.size()) - it->second.second;
    const int32_t whole = std::min(count, left / size);
    std::memcpy(buffer, bytes.data() + it->second.second, static_cast<std::size_t>(whole * size));
    it->second.second += whole * size;
    return whole;
}

int32_t MemoryFileMgr::Seek(uint32_t file, int32_t offset, int32_t origin) {
    auto it = mOpen.find(file);
    if (it == mOpen.end())
        return -1;
    const int32_t size = static_cast<int32_t>(mFiles[it->second.first].size());
    const int32_t base = origin == kSeekBegin ? 0 : origin == kSeekEnd ? size : it->second.second;
    // A target outside the file stops at its nearer end and still counts as success.
    it->second.second = std::clamp(base + offset, 0, size);
    return 0;
}

int32_t MemoryFileMgr::Tell(uint32_t file) {
    auto it = mOpen.find(file);
    return it == mOpen.end() ? -1 : it->second.second;
}

int32_t MemoryFileMgr::GetRegionSize(uint32_t region) {
    auto it = mRegions.find(region);
    if (it == mRegions.end())
        return -1;
    return static_cast<int32_t>(mFiles[mOpen[it->second].first].size());
}

// Offset and length are ignored: a region covers the whole file.
void MemoryFileMgr::MapRegion(uint32_t& region, uint32_t file, int32_t, int32_t) {
    region = 0;
    if (!mOpen.count(file))
        return;
    region = mNext++;
    mRegions[region] = file;
}

const void* MemoryFileMgr::GetRegionData(uint32_t region, int32_t* length) {
    auto it = mRegions.find(region);
    if (it == mRegions.end())
        return nullptr;
    const auto& bytes = mFiles[mOpen[it->second].first];
    if (length)
        *length = static_cast<int32_t>(bytes.size());
    return bytes.data();
}

bool MemoryFileMgr::FindFile(const char* name, char* path, int32_t length) {
    if (!mFiles.count(Upper(name)))
        return false;
    // The name is copied as the caller spelled it. strncpy adds no terminator when it cuts, so one
    // is set: length 5 turns "drip.wav" into "drip".
    if (length > 0) {
        std::strncpy(path, name, static_cast<std::size_t>(length - 1));
        path[length - 1] = '\0';
    }
    return true;
}
