/*
 * Keeps whole files as strings in a map and serves reads and mappings straight from them. Put
 * fills the map; Open and MapRegion each claim a slot in their own table and hand back its number,
 * which the later calls resolve through Get. A slot points at the held string instead of copying
 * it, so a Put on a name shows through handles and regions already open on it. A region carries
 * its own pointer and so outlives the file handle it was made from.
 */
#pragma once
// A file manager over files the fixture holds in memory, read as the game's own managers read
// a folder: names compare without regard to case, a file opens for reading only, and a region
// maps bytes that exist (an empty file maps none). A target that writes its input's parts as
// files for the game to read by name hands them over here, without the system calls of a
// folder on disk, which were a sixth of such an input's time.
#include "engine/core/runtime_class.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_support {

class HeldFiles : public GFileMgr {
public:
    // True when the file changed.
    bool Put(std::string_view name, std::string_view bytes) {
        // Indexing creates a missing entry, so putting empty bytes under a new name returns false,
        // yet the empty file exists from then on and can be opened.
        std::string& held = mFiles[Lower(name)];
        if (held == bytes)
            return false;
        held.assign(bytes);
        return true;
    }

    void Open(uint32_t& file, const char* name, int32_t mode) override {
        // Zero is the failure answer: Get refuses it, so later calls on a failed open fail too.
        file = 0;
        const std::string* bytes = Find(name);
        if (bytes == nullptr || mode != kModeRead)
            return;
        file = Take(mOpen, Slot{bytes, 0, 0});
    }
    int32_t Close(uint32_t file) override { return Drop(mOpen, file); }
    int32_t Read(uint32_t file, void* buffer, int32_t size, int32_t count) override {
        Slot* slot = Get(mOpen, file);
        if (slot == nullptr || size <= 0 || count <= 0)
            return 0;
        const int32_t left = Length(*slot->bytes) - slot->offset;
        // Only whole items are handed out: with 10 bytes left, size 4 and count 5, two items are
        // copied and the position moves by 8, leaving the last 2 bytes unread.
        const int32_t whole = std::min(count, left / size);
        std::memcpy(buffer, slot->bytes->data() + slot->offset,
                    static_cast<std::size_t>(whole) * static_cast<std::size_t>(size));
        slot->offset += whole * size;
        return whole;
    }
    int32_t Write(uint32_t, const void*, int32_t, int32_t) override { return 0; }
    int32_t ReadLine(uint32_t file, char* buffer, int32_t bufferSize) override {
        Slot* slot = Get(mOpen, file);
        if (slot == nullptr || buffer == nullptr || bufferSize <= 0)
            return 0;
        int32_t stored = 0;
        // One byte stays reserved for the terminator. The newline is kept, and a line longer than
        // the buffer comes out in pieces: "ab\n" with a buffer of 3 gives "ab", then "\n". At the
        // end of the file the result is 0 and an empty string.
        while (stored + 1 < bufferSize && slot->offset < Length(*slot->bytes)) {
            const char c = (*slot->bytes)[static_cast<std::size_t>(slot->offset++)];
            buffer[stored++] = c;
            if (c == '\n')
                break;
        }
        buffer[stored] = '\0';
        return stored;
    }
    int32_t Seek(uint32_t file, int32_t offset, int32_t origin) override {
        Slot* slot = Get(mOpen, file);
        if (slot == nullptr)
            return -1;
        const int64_t base = origin == kSeekBegin ? 0
                             : origin == kSeekEnd ? Length(*slot->bytes)
                                                  : slot->offset;
        // The sum is taken in 64 bits so that it cannot overflow before the range check. The end
        // itself is a valid position; a refused seek leaves the old one.
        const int64_t at = base + offset;
        if (at < 0 || at > Length(*slot->bytes))
            return -1;
        slot->offset = static_cast<int32_t>(at);
        return 0;
    }
    int32_t Tell(uint32_t file) override {
        const Slot* slot = Get(mOpen, file);
        return slot != nullptr ? slot->offset : -1;
    }
    int32_t GetSize(uint32_t file) override {
        const Slot* slot = Get(mOpen, file);
        return slot != nullptr ? Length(*slot->bytes) : -1;
    }
    void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) override {
        region = 0;
        const Slot* slot = Get(mOpen, file);
        if (slot == nullptr)
            return;
        const int32_t size = Length(*slot->bytes);
        if (offset < 0 || offset > size || length < -1)
            return;
        // A length of 0 or -1 means the rest of the file: in 10 bytes, offset 4 with -1 maps 6. An
        // explicit length past the end, such as 7 there, is refused, not shortened.
        const int32_t mapped = length <= 0 ? size - offset : length;
        if (mapped <= 0 || mapped > size - offset)
            return;
        region = Take(mRegions, Slot{slot->bytes, offset, mapped});
    }
    const void* GetRegionData(uint32_t region, int32_t* length) override {
        const Slot* slot = Get(mRegions, region);
        if (slot == nullptr)
            return nullptr;
        if (length != nullptr)
            *length = slot->length;
        // The pointer leads into the held string, so it holds only until a Put changes that file.
        return slot->bytes->data() + slot->offset;
    }
    int32_t GetRegionSize(uint32_t region) override {
        const Slot* slot = Get(mRegions, region);
        return slot != nullptr ? slot->length : -1;
    }
    int32_t CloseRegion(uint32_t region) override { return Drop(mRegions, region); }
    int32_t TouchRegion(uint32_t region, int32_t, int32_t) override {
        return Get(mRegions, region) != nullptr ? 0 : -1;
    }
    int32_t LockRegion(uint32_t region) override { return TouchRegion(region, 0, 0); }
    int32_t UnlockRegion(uint32_t region) override { return TouchRegion(region, 0, 0); }
    // Locks are not counted: an open region reports 0 even after LockRegion.
    int32_t GetRegionLockCount(uint32_t region) override {
        return Get(mRegions, region) != nullptr ? 0 : -1;
    }
    bool FindFile(const char* name, char* path, int32_t length) override {
        const bool found = Find(name) != nullptr;
        if (path != nullptr && length > 0) {
            // The path is the name as the caller spelled it, not the lowered key, cut to fit; a
            // miss leaves an empty string.
            const std::size_t copied =
                found ? std::min(std::strlen(name), static_cast<std::size_t>(length - 1)) : 0;
            std::memcpy(path, name, copied);
            path[copied] = '\0';
        }
        return found;
    }
    GRuntimeClass* GetRuntimeClass() const override { return &GFileMgr::sRuntimeClass; }

private:
    // An open file or a mapped region: the file's bytes, a position or start, a length.
    struct Slot {
        // Null marks a free slot, which is what Take looks for and Get rejects.
        const std::string* bytes = nullptr;
        int32_t offset = 0;
        int32_t length = 0;
    };

    static std::string Lower(std::string_view name) {
        std::string lower(name);
        // The cast to unsigned char matters: tolower is undefined for negative values other than
        // EOF, which bytes above 127 can be.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }
    static int32_t Length(const std::string& bytes) { return static_cast<int32_t>(bytes.size()); }
    const std::string* Find(const char* name) const {
        if (name == nullptr || *name == '\0')
            return nullptr;
        const auto found = mFiles.find(Lower(name));
        return found != mFiles.end() ? &found->second : nullptr;
    }
    // Handles are slot numbers from 1; a closed slot is taken again by the next open.
    static uint32_t Take(std::vector<Slot>& slots, Slot slot) {
        auto free = std::find_if(slots.begin(), slots.end(),
                                 [](const Slot& s) { return s.bytes == nullptr; });
        if (free == slots.end())
            free = slots.insert(slots.end(), Slot{});
        *free = slot;
        return static_cast<uint32_t>(free - slots.begin()) + 1;
    }
    // The pointer returned is good only until the next Take on the same table, since growth may
    // move the slots.
    static Slot* Get(std::vector<Slot>& slots, uint32_t handle) {
        if (handle == 0 || handle > slots.size() || slots[handle - 1].bytes == nullptr)
            return nullptr;
        return &slots[handle - 1];
    }
    static int32_t Drop(std::vector<Slot>& slots, uint32_t handle) {
        Slot* slot = Get(slots, handle);
        if (slot == nullptr)
            return -1;
        *slot = Slot{};
        return 0;
    }

    // Keys are lowered names. Map nodes stay put when others are added, and none is erased, so the
    // pointers in the slots remain valid.
    std::map<std::string, std::string> mFiles;
    std::vector<Slot> mOpen;
    std::vector<Slot> mRegions;
};

} // namespace fuzz_support
