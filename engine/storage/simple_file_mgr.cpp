/*
 * Hands out files and regions of files as 32-bit handles, each naming a slot in a growing table.
 * OpenNative fills a file slot: a non-empty file opened for reading is brought whole into memory,
 * any other stays open for system calls, and the read, seek and tell operations branch on which of
 * the two they find. MapRegion gives out stretches of that memory, so closing a file also closes
 * its regions. The check value stored in both slot and handle tells a live handle from a stale
 * one.
 */
#include "engine/storage/simple_file_mgr.h"

#include "engine/core/runtime_class.h"
#include "engine/storage/copy_line.h"

#include "platform/os/file.h"
#include "platform/os/native_path.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Shared by all managers; atomic because each manager draws under its own lock.
std::atomic<uint16_t> gCheckCounter{0};

constexpr size_t kGrowBy = 10;
constexpr int64_t kMapThreshold = 256 * 1024; // smaller files are read, not mapped
constexpr size_t kMaxSlots = 0x10000;         // the index lives in the low 16 bits of a handle

// Index 3 with check 5 gives 0x00050003. The check is not 0 for a slot in use, so neither is the
// handle, and 0 can mean failure.
uint32_t MakeHandle(size_t index, uint16_t check) {
    return static_cast<uint32_t>(index) | (static_cast<uint32_t>(check) << 16);
}

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

} // namespace

// One open file. A check of 0 marks the slot as free. When data is set the file is read-only and
// lives in memory; when it is null the operations go to the system file.
struct GSimpleFileMgr::FileSlot {
    uint16_t check = 0;
    plat::File file;              // closed once the whole file is mapped
    plat::MappedView view;        // large files opened for reading
    std::unique_ptr<char[]> copy; // small files opened for reading, read whole
    const char* data = nullptr;   // the whole file in memory (view or copy), or null
    int64_t size = 0;             // read once at open
    int64_t position = 0;         // mapped files only
};

// A stretch of a file's memory. The data pointer is borrowed from the file slot, and the full file
// handle is kept so that closing the file can find its regions.
struct GSimpleFileMgr::RegionSlot {
    uint16_t check = 0;
    const char* data = nullptr;
    int32_t length = 0;
    int32_t lockCount = 0;
    uint32_t file = 0;
};

namespace {

void* MakeSimpleFileMgr() {
    return new GSimpleFileMgr;
}

// A manager keeps nothing across a save: files are opened again by name.
bool PersistNothing(void*, GPersistState&, int) {
    return true;
}

GRuntimeClass* const kSimpleFileMgrBases[] = {&GFileMgr::sRuntimeClass};

} // namespace

GRuntimeClass GSimpleFileMgr::sRuntimeClass("GSimpleFileMgr", 1, sizeof(GSimpleFileMgr), 10,
                                            &MakeSimpleFileMgr, &PersistNothing, nullptr, 1,
                                            kSimpleFileMgrBases, &DeleteInstance<GSimpleFileMgr>);

GSimpleFileMgr::GSimpleFileMgr() {
    sRuntimeClass.AddInstance(this);
}

GSimpleFileMgr::~GSimpleFileMgr() {
    sRuntimeClass.RemoveInstance(this);
    // Close takes the same lock again, which works because the mutex is recursive.
    std::lock_guard guard(mLock);
    for (size_t i = 0; i < mFiles.size(); ++i)
        if (mFiles[i]->check)
            Close(MakeHandle(i, mFiles[i]->check));
}

GRuntimeClass* GSimpleFileMgr::GetRuntimeClass() const {
    return &sRuntimeClass;
}

// Draws the next value without a lock. When another thread changes the counter first, the failed
// exchange reloads old and the step is worked out again, so two draws do not take the same step.
// After 0xFFFF comes 1, because 0 marks a free slot.
uint16_t GSimpleFileMgr::NextCheckValue() {
    uint16_t old = gCheckCounter.load(std::memory_order_relaxed);
    uint16_t next;
    do {
        next = old == 0xFFFF ? 1 : static_cast<uint16_t>(old + 1);
    } while (!gCheckCounter.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next;
}

// The next draw gives the value after this one: seeding 0xFFFE yields 0xFFFF, then 1.
void GSimpleFileMgr::SeedCheckCounter(uint16_t value) {
    gCheckCounter.store(value);
}

// Returns null for handle 0, an index beyond the table, or a check that differs from the slot's. A
// slot used again has drawn a new check, so a handle from its earlier file no longer matches.
// Callers hold the lock.
GSimpleFileMgr::FileSlot* GSimpleFileMgr::FindFileSlot(uint32_t file) {
    size_t index = file & 0xFFFF;
    auto check = static_cast<uint16_t>(file >> 16);
    if (check == 0 || index >= mFiles.size() || mFiles[index]->check != check)
        return nullptr;
    return mFiles[index].get();
}

// Works as FindFileSlot does, but region slots are stored by value, so the pointer is good only
// until the table grows.
GSimpleFileMgr::RegionSlot* GSimpleFileMgr::FindRegionSlot(uint32_t region) {
    size_t index = region & 0xFFFF;
    auto check = static_cast<uint16_t>(region >> 16);
    if (check == 0 || index >= mRegions.size() || mRegions[index].check != check)
        return nullptr;
    return &mRegions[index];
}

void GSimpleFileMgr::Open(uint32_t& file, const char* name, int32_t mode) {
    // Cleared before the name is tested, so a null or empty name also leaves the caller with
    // handle 0.
    file = 0;
    if (!name || !*name)
        return;
    OpenNative(file, plat::NativePath(name), mode);
}

// Takes the first free slot and marks it used only at the very end. Each early return therefore
// leaves the slot free and the caller's handle at 0.
void GSimpleFileMgr::OpenNative(uint32_t& file, const std::string& path, int32_t mode) {
    std::lock_guard guard(mLock);
    file = 0;
    if (path.empty() || mode < kModeRead || mode > kModeReadWrite)
        return;
    size_t index = 0;
    while (index < mFiles.size() && mFiles[index]->check)
        index++;
    if (index == mFiles.size()) {
        // The table grows ten slots at a time and must stay addressable by 16 bits: from 65520 it
        // can still grow to 65530, but the next step would pass 65536 and is refused.
        if (mFiles.size() + kGrowBy > kMaxSlots)
            return;
        for (size_t i = 0; i < kGrowBy; ++i)
            mFiles.push_back(std::make_unique<FileSlot>());
    }
    FileSlot& slot = *mFiles[index];
    plat::OpenMode how = mode == kModeRead     ? plat::OpenMode::ReadExisting
                         : mode == kModeCreate ? plat::OpenMode::CreateForWrite
                                               : plat::OpenMode::ReadWriteOrCreate;
    if (!slot.file.Open(path, how))
        return;
    int64_t size = slot.file.Size();
    // Sizes and positions are 32-bit in this interface: larger files are refused.
    if (size < 0 || size > INT32_MAX) {
        slot.file.Close();
        return;
    }
    slot.size = size;
    slot.position = 0;
    // An empty file has nothing to map, so it keeps its system file open and data stays null;
    // reads from it then go through the system.
    if (mode == kModeRead && size > 0) {
        // Unmapping costs more than reading a small file, so those are read whole instead;
        // either way every later operation works on the file's bytes in memory.
        bool ok;
        if (size < kMapThreshold) {
            slot.copy = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
            // A short read counts as failure, since later operations trust size as the number of
            // bytes in memory.
            ok = slot.file.Read(slot.copy.get(), static_cast<size_t>(size)) == size;
            slot.data = slot.copy.get();
        } else {
            ok = slot.view.Map(slot.file, 0, static_cast<size_t>(size), plat::MapAccess::Read);
            slot.data = static_cast<const char*>(slot.view.Data());
        }
        // The bytes are now reached through the copy or the view, so the system file is not needed
        // any more, whether or not loading worked.
        slot.file.Close();
        if (!ok) {
            // The slot goes back to the free state. A data pointer left behind would make the next
            // file opened in this slot look like one held in memory.
            slot.view.Unmap();
            slot.copy.reset();
            slot.data = nullptr;
            return;
        }
    }
    // From here on the slot is in use and the handle resolves.
    slot.check = NextCheckValue();
    file = MakeHandle(index, slot.check);
}

// Compares whole handles, check included, so only regions of this particular opening are dropped.
// Resetting a slot clears its check, which makes the region's handle stale.
void GSimpleFileMgr::CloseRegionsOf(uint32_t file) {
    for (RegionSlot& r : mRegions)
        if (r.check && r.file == file)
            r = RegionSlot{};
}

int32_t GSimpleFileMgr::Close(uint32_t file) {
    std::lock_guard guard(mLock);
    FileSlot* slot = FindFileSlot(file);
    if (!slot)
        return -1;
    // A region points into the view, so it cannot outlive it.
    CloseRegionsOf(file);
    bool ok = slot->view.Unmap();
    slot->copy.reset();
    slot->data = nullptr;
    // Close stands before the && so that it runs even when unmapping failed; either failure gives
    // -1.
    ok = slot->file.Close() && ok;
    // Frees the slot for the next open and stops the old handle from resolving.
    slot->check = 0;
    slot->size = 0;
    slot->position = 0;
    return ok ? 0 : -1;
}

int32_t GSimpleFileMgr::Read(uint32_t file, void* buffer, int32_t size, int32_t count) {
    std::lock_guard guard(mLock);
    FileSlot* slot = FindFileSlot(file);
    if (!slot || !buffer || size <= 0 || count <= 0)
        return 0;
    // Widened to 64 bits before multiplying, because two large 32-bit factors would overflow.
    int64_t wanted = static_cast<int64_t>(size) * count;
    if (slot->data) {
        // Reading stops at the end of the file but still consumes a partial last element. With 10
        // bytes left, size 4 and count 3, all 10 bytes are copied, the position moves by 10 and
        // the result is 2.
        int64_t bytes = std::min(wanted, slot->size - slot->position);
        if (bytes <= 0)
            return 0;
        std::memcpy(buffer, slot->data + slot->position, static_cast<size_t>(bytes));
        slot->position += bytes;
        return static_cast<int32_t>(bytes / size);
    }
    int64_t got = slot->file.Read(buffer, static_cast<size_t>(wanted));
    return got < 0 ? 0 : static_cast<int32_t>(got / size);
}

int32_t GSimpleFileMgr::Write(uint32_t file, const void* buffer, int32_t size, int32_t count) {
    std::lock_guard guard(mLock);
    FileSlot* slot = FindFileSlot(file);
    // A file held in memory was opened for reading, so writing to it is refused.
    if (!slot || slot->data || count < 0 || size < 0)
        return 0;
    // Elements of size 0 count as written without touching the file, which also keeps the division
    // below from dividing by zero.
    if (size == 0)
        return count;
    if (!buffer || !slot->file.IsOpen())
        return 0;
    int64_t bytes = static_cast<int64_t>(size) * count;
    int64_t put = slot->file.Write(buffer, static_cast<size_t>(bytes));
    return put < 0 ? 0 : static_cast<int32_t>(put / size);
}

int32_t GSimpleFileMgr::ReadLine(uint32_t file, char* buffer, int32_t bufferSize) {
    std::lock_guard guard(mLock);
    FileSlot* slot = FindFileSlot(file);
    if (!slot || !buffer || bufferSize <= 0)
        return 0;
    if (slot->data) {
        const char* at = slot->data + slot->position;
        int32_t stored = CopyLine(at, slot->size - slot->position, buffer, bufferSize);
        slot->position += stored;
        return stored;
    }
    // One byte is kept for the terminator. A buffer of one byte gets an empty text and the result
    // 0.
    int32_t room = bufferSize - 1;
    int32_t stored = 0;
    {
        // Read ahead in small pieces and give back what follows the line end.
        char scratch[100];
        while (room > 0) {
            // Asking for no more than the room left means that whatever arrives fits the buffer,
            // even without a line end.
            int64_t got = slot->file.Read(scratch, static_cast<size_t>(std::min(room, 100)));
            if (got < 0) {
                // An error drops what earlier pieces stored, so the caller gets an empty text
                // rather than part of a line.
                stored = 0;
                break;
            }
            if (got == 0)
                break;
            int32_t used = 0;
            bool ended = false;
            while (used < got) {
                char c = scratch[used++];
                buffer[stored++] = c;
                if (c == '\n') {
                    ended = true;
                    break;
                }
            }
            if (ended) {
                // If 100 bytes came and the line ended with the 30th, this moves back 70, so the
                // next read starts at the following line. If that fails, the line is given up as
                // well.
                if (used < got && slot->file.Seek(used - got, plat::SeekFrom::Current) < 0)
                    stored = 0;
                break;
            }
            room -= used;
        }
    }
    buffer[stored] = '\0';
    return stored;
}

int32_t GSimpleFileMgr::Seek(uint32_t file, int32_t offset, int32_t origin) {
    std::lock_guard guard(mLock);
    FileSlot* slot = FindFileSlot(file);
    if (!slot || origin < kSeekBegin || origin > kSeekEnd)
        return -1;
    if (slot->data) {
        // Origin 2 counts back from the end here; only offset 0 is used with it.
        int64_t target = origin == kSeekBegin     ? offset
                         : origin == kSeekCurrent ? slot->position + offset
                                                  : slot->size - offset;
        // The position just past the last byte is allowed; a refused seek leaves the old position
        // in place.
        if (target < 0 || target > slot->size)
            return -1;
        slot->position = target;
        return 0;
    }
    plat::SeekFrom from = origin == kSeekBegin     ? plat::SeekFrom::Begin
                          : origin == kSeekCurrent ? plat::SeekFrom::Current
                                                   : plat::SeekFrom::End;
    return slot->file.Seek(offset, from) < 0 ? -1 : 0;
}

int32_t GSimpleFileMgr::Tell(uint32_t file) {
    std::lock_guard guard(mLock);
    FileSlot* slot = FindFileSlot(file);
    if (!slot)
        return -1;
    // Files in memory have their system file closed, so the position kept in the slot is the only
    // one there is.
    int64_t at = slot->data ? slot->position : slot->file.Tell();
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int32_t GSimpleFileMgr::GetSize(uint32_t file) {
    std::lock_guard guard(mLock);
    FileSlot* slot = FindFileSlot(file);
    if (!slot)
        return -1;
    // Files written through the handle grow: ask the system rather than report the size
    // they had when they were opened.
    int64_t size = slot->data ? slot->size : slot->file.Size();
    return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

void GSimpleFileMgr::MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) {
    std::lock_guard guard(mLock);
    region = 0;
    size_t index = 0;
    while (index < mRegions.size() && mRegions[index].check)
        index++;
    if (index == mRegions.size()) {
        if (mRegions.size() + kGrowBy > kMaxSlots)
            return;
        // Growing may move the slots, so the reference to the new region's slot is taken only
        // after this.
        mRegions.resize(mRegions.size() + kGrowBy);
    }
    FileSlot* slot = FindFileSlot(file);
    if (!slot || !slot->data || offset < 0 || offset > slot->size || length < -1)
        return;
    int64_t len = length;
    // A length of 0 or -1 means the rest of the file: offset 200 in a file of 1000 bytes gives
    // 800. At the very end nothing is left, and no region is made.
    if (len <= 0) {
        if (offset == slot->size)
            return;
        len = slot->size - offset;
    }
    // The sum is 64-bit, so a large offset and length cannot wrap round and pass the test.
    if (offset + len > slot->size)
        return;
    RegionSlot& r = mRegions[index];
    r.data = slot->data + offset;
    r.length = static_cast<int32_t>(len);
    r.lockCount = 0;
    r.file = file;
    r.check = NextCheckValue();
    region = MakeHandle(index, r.check);
}

int32_t GSimpleFileMgr::CloseRegion(uint32_t region) {
    std::lock_guard guard(mLock);
    RegionSlot* r = FindRegionSlot(region);
    if (!r)
        return -1;
    *r = RegionSlot{};
    return 0;
}

int32_t GSimpleFileMgr::GetRegionSize(uint32_t region) {
    std::lock_guard guard(mLock);
    RegionSlot* r = FindRegionSlot(region);
    return r ? r->length : -1;
}

// The pointer leads into the file's own memory. It stays good until the file is closed, and
// closing the region does not free it.
const void* GSimpleFileMgr::GetRegionData(uint32_t region, int32_t* length) {
    std::lock_guard guard(mLock);
    RegionSlot* r = FindRegionSlot(region);
    if (!r)
        return nullptr;
    if (length)
        *length = r->length;
    return r->data;
}

int32_t GSimpleFileMgr::TouchRegion(uint32_t region, int32_t offset, int32_t length) {
    std::lock_guard guard(mLock);
    RegionSlot* r = FindRegionSlot(region);
    if (!r || offset < 0 || offset > r->length || length < -1)
        return -1;
    // As in MapRegion, 0 or -1 means everything from the offset on, but here an empty rest
    // succeeds with nothing to read.
    int64_t len = length <= 0 ? r->length - offset : length;
    if (offset + len > r->length)
        return -1;
    if (len == 0)
        return 0;
    // Every page from the one holding the first byte; the first read is the byte itself,
    // since the page may begin before the file's memory.
    const size_t page = plat::PageSize();
    auto first = reinterpret_cast<uintptr_t>(r->data + offset);
    auto end = first + static_cast<uintptr_t>(len);
    // Volatile keeps the compiler from dropping reads whose result is not used.
    volatile char sink = 0;
    // With pages of 4096, a first byte at address 10000 and a length of 5000, the reads fall on
    // 10000 and 12288; the next step, 16384, is past the end at 15000.
    for (uintptr_t at = first - first % page; at < end; at += page)
        sink = *reinterpret_cast<const volatile char*>(std::max(at, first));
    (void)sink;
    return 0;
}

// Returns the new count. The count is only kept and reported: closing the region or its file does
// not look at it.
int32_t GSimpleFileMgr::LockRegion(uint32_t region) {
    std::lock_guard guard(mLock);
    RegionSlot* r = FindRegionSlot(region);
    return r ? ++r->lockCount : -1;
}

int32_t GSimpleFileMgr::UnlockRegion(uint32_t region) {
    std::lock_guard guard(mLock);
    RegionSlot* r = FindRegionSlot(region);
    return r ? --r->lockCount : -1;
}

int32_t GSimpleFileMgr::GetRegionLockCount(uint32_t region) {
    std::lock_guard guard(mLock);
    RegionSlot* r = FindRegionSlot(region);
    return r ? r->lockCount : -1;
}

bool GSimpleFileMgr::FindFile(const char* name, char* path, int32_t length) {
    std::lock_guard guard(mLock);
    if (!name || !*name)
        return false;
    std::string found;
    std::string wanted(name);
    if (HasWildcard(wanted)) {
        // The first entry, in listing order, whose name matches the last component.
        size_t cut = wanted.find_last_of("\\/");
        std::string dir = cut == std::string::npos ? std::string(".") : wanted.substr(0, cut + 1);
        std::string pattern = cut == std::string::npos ? wanted : wanted.substr(cut + 1);
        std::vector<plat::DirEntry> entries;
        // Wildcards work only in the last component, so one in the directory part finds nothing.
        if (HasWildcard(dir) || !plat::ListDirectory(dir, entries))
            return false;
        for (const plat::DirEntry& e : entries)
            if (!e.isDirectory && plat::MatchesPattern(pattern, e.name)) {
                found = plat::CanonicalPath(dir + "/" + e.name);
                break;
            }
    } else {
        found = plat::CanonicalPath(wanted);
        // A directory of that name does not count as a file found.
        if (!found.empty() && !plat::IsFile(found))
            found.clear();
    }
    if (found.empty())
        return false;
    if (path && length > 0) {
        // A path that does not fit is not cut short: the caller gets an empty text.
        if (found.size() < static_cast<size_t>(length))
            std::memcpy(path, found.c_str(), found.size() + 1);
        else
            path[0] = '\0';
    }
    // The result tells whether the file exists, so it is true even when path is null or too short
    // for the text.
    return true;
}
