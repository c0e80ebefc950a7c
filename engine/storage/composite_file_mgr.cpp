/*
 * Joins several file managers into one by forwarding each call to a child. A caller's handle names
 * an entry in one of two tables: Store makes entries, Resolve turns them into a child pointer and
 * that child's own handle, and Release frees them. Open and MapRegion call the child first and
 * record its answer afterwards, while Close and CloseRegion free the entry before the child
 * closes. The lock is not recursive, so it must be let go before another locking method is called.
 */
#include "engine/storage/composite_file_mgr.h"

#include "engine/core/runtime_class.h"

namespace {

GRuntimeClass* const kFileMgrBases[] = {&GFileMgr::sRuntimeClass};

constexpr size_t kMaxEntries = 0x10000; // the index lives in the low 16 bits

} // namespace

GRuntimeClass FileMgr::sRuntimeClass("FileMgr", 1, sizeof(FileMgr), 500, nullptr, nullptr, nullptr,
                                     1, kFileMgrBases);

// Each table starts with one reserved entry, so real indexes begin at 1 and a handle of 0 can
// stand for failure.
FileMgr::FileMgr() : mFiles(1), mRegions(1) {
    sRuntimeClass.AddInstance(this);
}

// Open files are not closed and children are not deleted: they belong to others.
FileMgr::~FileMgr() {
    sRuntimeClass.RemoveInstance(this);
}

GRuntimeClass* FileMgr::GetRuntimeClass() const {
    return &sRuntimeClass;
}

// Both tables are renumbered under the same lock as the insert, so Resolve cannot meet a shifted
// list with old indexes. With two children, inserting at 1 turns entries of child 1 into child 2;
// free entries hold -1, below any valid position, and stay free.
bool FileMgr::AddFileMgr(int32_t position, GFileMgr* mgr) {
    std::lock_guard guard(mLock);
    if (!mgr || position < 0 || static_cast<size_t>(position) > mChildren.size())
        return false;
    mChildren.insert(mChildren.begin() + position, mgr);
    for (auto* table : {&mFiles, &mRegions})
        for (Entry& e : *table)
            if (e.child >= position)
                e.child++;
    return true;
}

bool FileMgr::AppendFileMgr(GFileMgr* mgr) {
    return AddFileMgr(GetFileMgrCount(), mgr);
}

int32_t FileMgr::GetFileMgrCount() const {
    std::lock_guard guard(mLock);
    return static_cast<int32_t>(mChildren.size());
}

GFileMgr* FileMgr::GetFileMgr(int32_t index) const {
    std::lock_guard guard(mLock);
    return index >= 0 && static_cast<size_t>(index) < mChildren.size() ? mChildren[index] : nullptr;
}

// Hands out a copy, so that loops can call the children without the lock while a manager is being
// inserted.
std::vector<GFileMgr*> FileMgr::Children() const {
    std::lock_guard guard(mLock);
    return mChildren;
}

// Handle 0x00020003 means entry 3, generation 2. An index out of range, a free entry or another
// generation gives an empty Target, whose null mgr the callers turn into their own failure value.
FileMgr::Target FileMgr::Resolve(const std::vector<Entry>& table, uint32_t handle) const {
    std::lock_guard guard(mLock);
    size_t index = handle & 0xFFFF;
    if (index == 0 || index >= table.size())
        return {};
    const Entry& e = table[index];
    if (e.child < 0 || e.generation != static_cast<uint16_t>(handle >> 16))
        return {};
    // Children are never removed, so the pointer stays good after the lock is let go.
    return {mChildren[static_cast<size_t>(e.child)], e.handle};
}

// Takes the lowest free entry and grows the table only when there is none; a full table gives 0,
// and the caller must then close the child's handle itself. Entry 1 first gives 0x00010001 and,
// after a release, 0x00020001. The generation wraps at 16 bits, but the index is at least 1, so a
// stored handle is never 0.
uint32_t FileMgr::Store(std::vector<Entry>& table, int32_t child, uint32_t handle) {
    std::lock_guard guard(mLock);
    size_t index = 1;
    while (index < table.size() && table[index].child >= 0)
        index++;
    if (index == table.size()) {
        if (table.size() >= kMaxEntries)
            return 0;
        table.emplace_back();
    }
    Entry& e = table[index];
    e.child = child;
    e.handle = handle;
    e.generation++;
    return static_cast<uint32_t>(index) | (static_cast<uint32_t>(e.generation) << 16);
}

// Leaves the generation alone for Store to raise at the next use; resetting it would let old
// handles match again. A handle of another generation changes nothing.
void FileMgr::Release(std::vector<Entry>& table, uint32_t handle) {
    std::lock_guard guard(mLock);
    size_t index = handle & 0xFFFF;
    if (index > 0 && index < table.size() &&
        table[index].generation == static_cast<uint16_t>(handle >> 16)) {
        table[index].child = -1;
        table[index].handle = 0;
    }
}

void FileMgr::Open(uint32_t& file, const char* name, int32_t mode) {
    file = 0;
    std::vector<GFileMgr*> children = Children();
    for (size_t i = 0; i < children.size(); ++i) {
        uint32_t local = 0;
        children[i]->Open(local, name, mode);
        if (local == 0)
            continue;
        // The child may have moved if a manager was inserted meanwhile: find it again.
        int32_t child = -1;
        {
            std::lock_guard guard(mLock);
            for (size_t j = 0; j < mChildren.size(); ++j)
                if (mChildren[j] == children[i]) {
                    child = static_cast<int32_t>(j);
                    break;
                }
        }
        // Without an entry the caller could never close the child's file, so it is closed here and
        // the result stays 0.
        file = child < 0 ? 0 : Store(mFiles, child, local);
        if (file == 0)
            children[i]->Close(local);
        return;
    }
}

// The entry goes first, so the handle is dead even when the child's Close reports an error, which
// is passed on.
int32_t FileMgr::Close(uint32_t file) {
    Target t = Resolve(mFiles, file);
    if (!t.mgr)
        return -1;
    Release(mFiles, file);
    return t.mgr->Close(t.handle);
}

int32_t FileMgr::Read(uint32_t file, void* buffer, int32_t size, int32_t count) {
    Target t = Resolve(mFiles, file);
    return t.mgr ? t.mgr->Read(t.handle, buffer, size, count) : 0;
}

int32_t FileMgr::Write(uint32_t file, const void* buffer, int32_t size, int32_t count) {
    Target t = Resolve(mFiles, file);
    return t.mgr ? t.mgr->Write(t.handle, buffer, size, count) : 0;
}

int32_t FileMgr::ReadLine(uint32_t file, char* buffer, int32_t bufferSize) {
    Target t = Resolve(mFiles, file);
    return t.mgr ? t.mgr->ReadLine(t.handle, buffer, bufferSize) : 0;
}

int32_t FileMgr::Seek(uint32_t file, int32_t offset, int32_t origin) {
    Target t = Resolve(mFiles, file);
    return t.mgr ? t.mgr->Seek(t.handle, offset, origin) : -1;
}

int32_t FileMgr::Tell(uint32_t file) {
    Target t = Resolve(mFiles, file);
    return t.mgr ? t.mgr->Tell(t.handle) : -1;
}

int32_t FileMgr::GetSize(uint32_t file) {
    Target t = Resolve(mFiles, file);
    return t.mgr ? t.mgr->GetSize(t.handle) : -1;
}

int32_t FileMgr::Rewind(uint32_t file) {
    return Seek(file, 0, kSeekBegin);
}

void FileMgr::MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) {
    region = 0;
    Target t = Resolve(mFiles, file);
    if (!t.mgr)
        return;
    uint32_t local = 0;
    t.mgr->MapRegion(local, t.handle, offset, length);
    if (local == 0)
        return;
    // Store needs the child's index, which Target does not carry, so it is read again from the
    // file's entry. If the file was closed meanwhile the index is -1, or the generation differs
    // once the entry is reused; either way the new region is closed again.
    int32_t child = -1;
    {
        std::lock_guard guard(mLock);
        size_t index = file & 0xFFFF;
        if (index < mFiles.size() && mFiles[index].generation == static_cast<uint16_t>(file >> 16))
            child = mFiles[index].child;
    }
    region = child < 0 ? 0 : Store(mRegions, child, local);
    if (region == 0)
        t.mgr->CloseRegion(local);
}

int32_t FileMgr::CloseRegion(uint32_t region) {
    Target t = Resolve(mRegions, region);
    if (!t.mgr)
        return -1;
    Release(mRegions, region);
    return t.mgr->CloseRegion(t.handle);
}

int32_t FileMgr::GetRegionSize(uint32_t region) {
    Target t = Resolve(mRegions, region);
    return t.mgr ? t.mgr->GetRegionSize(t.handle) : -1;
}

// For an invalid region `length` is not written, so test the pointer before using it.
const void* FileMgr::GetRegionData(uint32_t region, int32_t* length) {
    Target t = Resolve(mRegions, region);
    return t.mgr ? t.mgr->GetRegionData(t.handle, length) : nullptr;
}

// An invalid region gives -1 here, as the interface promises, so it cannot be taken for a
// lock count of 0.
int32_t FileMgr::TouchRegion(uint32_t region, int32_t offset, int32_t length) {
    Target t = Resolve(mRegions, region);
    return t.mgr ? t.mgr->TouchRegion(t.handle, offset, length) : -1;
}

int32_t FileMgr::LockRegion(uint32_t region) {
    Target t = Resolve(mRegions, region);
    return t.mgr ? t.mgr->LockRegion(t.handle) : -1;
}

int32_t FileMgr::UnlockRegion(uint32_t region) {
    Target t = Resolve(mRegions, region);
    return t.mgr ? t.mgr->UnlockRegion(t.handle) : -1;
}

int32_t FileMgr::GetRegionLockCount(uint32_t region) {
    Target t = Resolve(mRegions, region);
    return t.mgr ? t.mgr->GetRegionLockCount(t.handle) : -1;
}

bool FileMgr::FindFile(const char* name, char* path, int32_t length) {
    for (GFileMgr* child : Children())
        if (child->FindFile(name, path, length))
            return true;
    return false;
}

bool FileMgr::Exists(const char* name) {
    for (GFileMgr* child : Children())
        if (child->Exists(name))
            return true;
    return false;
}

bool FileMgr::IsAvailable(const char* name) {
    for (GFileMgr* child : Children())
        if (child->IsAvailable(name))
            return true;
    return false;
}
