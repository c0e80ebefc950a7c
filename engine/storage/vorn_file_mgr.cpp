/*
 * Serves files by bare name out of Vorn archives, or from loose files that an archive's index
 * points to. Rescan registers the archives it finds, RebuildLists turns their directories into two
 * ranked lists, and Locate walks those lists to answer a query or to open an entry as a reader
 * behind a handle. When a directory or its data is missing, the walk may stop for a disc prompt,
 * which rescans and replaces both lists, so no directory ref may be taken as current after a
 * prompt. The public calls that touch this state hold mLock, and some run inside others (the
 * prompt calls Rescan), so the same thread must be able to take the lock again.
 */
#include "engine/storage/vorn_file_mgr.h"

#include "engine/core/pause_cookie.h"
#include "engine/core/regex.h"
#include "engine/core/runtime_class.h"
#include "engine/core/ventrix.h"
#include "engine/storage/archive_error.h"
#include "engine/storage/directory_walker.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/entry_reader.h"
#include "engine/storage/file_finder.h"
#include "engine/storage/vorn_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// One directory as found in one archive. `archive` holds the name index and `dataArchive` the
// bytes, which may be the same object; `dataArchive` stays null while no registered archive has
// the wanted file name. RebuildLists makes new refs each time, so two refs to the same directory
// are matched by directoryId, not by pointer.
struct VornDirectoryRef {
    uint32_t indexId = 0;
    uint32_t directoryId = 0;
    std::string name;
    int disc = 0;
    int defaultPriority = 0;
    std::string dataArchiveName;
    uint32_t dataSectionId = 0;
    std::shared_ptr<VornArchive> archive;
    std::shared_ptr<VornArchive> dataArchive;
    // Lets DataAvailable answer yes without looking for a data section. It is set only for
    // archives with a path table.
    bool selfContained = false;
};

// A place in mPrimary or mSecondary. The priority is the effective one: Insert has already
// replaced -1 by the directory's default.
struct VornFileMgr::Listed {
    std::shared_ptr<VornDirectoryRef> ref;
    int priority = 0;
};

// What to prompt for. With `ref` set, the disc number and the description come from the ref and
// the two fields here are ignored; without it, the fields are used and one completed wait ends the
// prompt.
struct VornFileMgr::DiscRequest {
    std::shared_ptr<VornDirectoryRef> ref;
    int disc = -1;
    std::string description;
    // When false, the open entries are decoded before the archives on removable drives are closed.
    bool keepOpenEntries = false;
    bool cancelNotAllowed = false;
    // When true, the prompt is satisfied once the directory's index can be read, even if its data
    // is still missing.
    bool directoryOnly = false;
};

namespace {

// A handle holds the table slot in its low 16 bits and the object's serial in the high 16: serial
// 5 in slot 2 gives 0x00050002.
constexpr uint32_t kSlotMask = 0xFFFF;

// Only bare names are served. Null, an empty name, or one with a slash, backslash or colon
// anywhere is refused before any archive is asked.
bool ServedName(const char* name) {
    return name && *name && !std::strpbrk(name, "/\\:");
}

// `length` counts the terminator, so a text of 4 characters needs a length of 5. A null path or a
// length below 1 leaves the buffer untouched.
void CopyPath(const std::string& text, char* path, int32_t length) {
    if (!path || length < 1) {
        return;
    }
    if (text.size() >= size_t(length)) {
        path[0] = '\0'; // a path that does not fit is no path
        return;
    }
    std::memcpy(path, text.c_str(), text.size() + 1);
}

// Takes the first empty slot before growing the table, so slot numbers are reused and only the
// serial in a handle tells the old owner from the new one. The item is moved away, so a caller
// must read its serial first.
template <class T>
int32_t PlaceInSlot(std::vector<std::shared_ptr<T>>& table, std::shared_ptr<T> item) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = std::move(item);
            return int32_t(i);
        }
    }
    // The last slot a handle can express is 0xFFFF. A table of 65535 items may still grow by one;
    // at 65536 with no empty slot the item is refused with -1.
    if (table.size() > kSlotMask) {
        return -1;
    }
    table.push_back(std::move(item));
    return int32_t(table.size() - 1);
}

GRuntimeClass* const kVornFileMgrBases[] = {&GFileMgr::sRuntimeClass};

} // namespace

GRuntimeClass VornFileMgr::sRuntimeClass("VornFileMgr", 1, sizeof(VornFileMgr), 500, nullptr,
                                         nullptr, nullptr, 1, kVornFileMgrBases);

// "Fast Spin Down" (section "Resources") is read by the caller and passed in.
VornFileMgr::VornFileMgr(GDiscMgr* discMgr, bool fastSpinDown) : mpDiscMgr(discMgr) {
    // One setting gives both start values. SetPreload can change the first later on; the second
    // decides whether MapRegion touches a new region's whole length.
    mbPreload = fastSpinDown;
    mbTouchRegions = fastSpinDown;
    sRuntimeClass.AddInstance(this);
}

GRuntimeClass* VornFileMgr::GetRuntimeClass() const {
    return &sRuntimeClass;
}

// Lets go from the users down to what they use: regions, readers, directory refs, then the
// archives. Each ReleaseUser gives back the use that RegisterArchive took.
VornFileMgr::~VornFileMgr() {
    sRuntimeClass.RemoveInstance(this);
    mRegions.clear();
    mHandles.clear();
    mpCurrent.reset();
    mPrimary.clear();
    mSecondary.clear();
    for (auto& r : mRegistry) {
        r.archive->ReleaseUser();
    }
    mRegistry.clear();
    mKeptSources.clear();
}

void VornFileMgr::SetGameHooks(GameHooks hooks) {
    std::lock_guard guard(mLock);
    mHooks = std::move(hooks);
}

// ---- handles ----

std::shared_ptr<EntryReader> VornFileMgr::Reader(uint32_t file) const {
    // A slot may have been refilled since the handle was given out. Comparing the serial turns
    // such an old handle into null instead of another file's reader.
    const uint32_t slot = file & kSlotMask;
    if (slot >= mHandles.size() || !mHandles[slot] || mHandles[slot]->GetSerial() != file >> 16) {
        return nullptr;
    }
    return mHandles[slot];
}

// The same check as in Reader, but against the table of regions: file handles and region handles
// number their slots separately and are not interchangeable.
std::shared_ptr<EntryRegion> VornFileMgr::Region(uint32_t region) const {
    const uint32_t slot = region & kSlotMask;
    if (slot >= mRegions.size() || !mRegions[slot] || mRegions[slot]->GetSerial() != region >> 16) {
        return nullptr;
    }
    return mRegions[slot];
}

// The handle is cleared first and written only on success, so 0 tells the caller that the open
// failed. The search may prompt for a disc, and UserAbort or ArchiveReadError can leave through
// here.
void VornFileMgr::Open(uint32_t& file, const char* name, int32_t mode) {
    std::lock_guard guard(mLock);
    file = 0;
    Locate(name, mode, &file, nullptr, 0, false);
}

// A region can outlast the handle of its file. Whichever of Close and CloseRegion leaves the
// reader without users is the one that lets its source go.
int32_t VornFileMgr::CloseRegion(uint32_t region) {
    std::lock_guard guard(mLock);
    auto held = Region(region);
    if (!held) {
        return -1;
    }
    mRegions[region & kSlotMask].reset();
    // `held` keeps the region alive after its slot is emptied, and the owner is fetched before
    // Release so that its user count can still be asked afterwards.
    auto owner = held->GetOwner();
    held->Release();
    if (owner && owner->GetUserCount() == 0) {
        DropSourceIfUnused(owner->GetSource());
    }
    return 0;
}

int32_t VornFileMgr::Close(uint32_t file) {
    std::lock_guard guard(mLock);
    auto reader = Reader(file);
    if (!reader) {
        return -1;
    }
    // The handle goes now; the reader itself lives on while regions of it are mapped.
    mHandles[file & kSlotMask].reset();
    if (reader->ReleaseUser() == 0) {
        DropSourceIfUnused(reader->GetSource());
    }
    return 0;
}

// Forgets the source of a loose file once no handle reads it. Registered archives are left alone
// here; they go only in Rescan or with the manager.
void VornFileMgr::DropSourceIfUnused(const std::shared_ptr<DataSource>& source) {
    for (const auto& r : mRegistry) {
        if (r.archive == source) {
            return;
        }
    }
    if (IsReadBy(source.get())) {
        return;
    }
    mKeptSources.erase(std::remove(mKeptSources.begin(), mKeptSources.end(), source),
                       mKeptSources.end());
}

// Returns whole items, not bytes: with size 4 and count 3 the reader is asked for 12 bytes, and if
// it delivers 10 the result is 2.
int32_t VornFileMgr::Read(uint32_t file, void* buffer, int32_t size, int32_t count) {
    std::lock_guard guard(mLock);
    auto reader = Reader(file);
    // Multiplied in 64 bits, because 65536 * 65536 would overflow an int32_t. A total beyond
    // INT32_MAX is refused as a read of 0 items.
    const int64_t total = int64_t(size) * count;
    if (!reader || size <= 0 || count <= 0 || total > INT32_MAX) {
        return 0;
    }
    return reader->Read(buffer, int(total)) / size;
}

// Entries are read-only, so a write reports 0 items written. Locate likewise refuses every mode
// but reading.
int32_t VornFileMgr::Write(uint32_t, const void*, int32_t, int32_t) {
    return 0;
}

int32_t VornFileMgr::ReadLine(uint32_t file, char* buffer, int32_t bufferSize) {
    std::lock_guard guard(mLock);
    auto reader = Reader(file);
    return reader ? reader->ReadLine(buffer, bufferSize) : 0;
}

int32_t VornFileMgr::Seek(uint32_t file, int32_t offset, int32_t origin) {
    std::lock_guard guard(mLock);
    auto reader = Reader(file);
    return reader ? reader->Seek(offset, origin) : -1;
}

int32_t VornFileMgr::Tell(uint32_t file) {
    std::lock_guard guard(mLock);
    auto reader = Reader(file);
    return reader ? reader->Tell() : -1;
}

int32_t VornFileMgr::GetRegionSize(uint32_t region) {
    std::lock_guard guard(mLock);
    auto held = Region(region);
    return held ? int32_t(held->GetLength()) : -1;
}

int32_t VornFileMgr::GetSize(uint32_t file) {
    std::lock_guard guard(mLock);
    auto reader = Reader(file);
    return reader ? int32_t(reader->GetSize()) : -1;
}

// `region` stays 0 when the file handle is stale, the range cannot be mapped or the region table
// is full.
void VornFileMgr::MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) {
    std::lock_guard guard(mLock);
    region = 0;
    auto reader = Reader(file);
    if (!reader) {
        return;
    }
    auto mapped = reader->MapRegion(offset, length);
    if (!mapped) {
        return;
    }
    if (mbTouchRegions) {
        mapped->GetView().Touch(0, mapped->GetLength());
    }
    // Must be read before the move below, which leaves `mapped` empty.
    const uint16_t serial = mapped->GetSerial();
    const int32_t slot = PlaceInSlot(mRegions, std::move(mapped));
    if (slot >= 0) {
        region = (uint32_t(serial) << 16) | uint32_t(slot);
    }
}

const void* VornFileMgr::GetRegionData(uint32_t region, int32_t* length) {
    std::lock_guard guard(mLock);
    auto held = Region(region);
    if (!held) {
        return nullptr;
    }
    if (length) {
        *length = int32_t(held->GetLength());
    }
    const uint8_t* data = held->GetData();
    // Null data is a failure only when the region has a length; an empty region may have none. The
    // report names the owning entry if there still is one, and null goes back to the caller in
    // both cases.
    if (!data && held->GetLength() > 0) {
        const auto& owner = held->GetOwner();
        ReportStorage(true, owner ? CriticalResourceMessage(owner->GetName(), owner->GetPath())
                                  : CriticalResourceMessage("", ""));
    }
    return data;
}

int32_t VornFileMgr::TouchRegion(uint32_t region, int32_t offset, int32_t length) {
    std::lock_guard guard(mLock);
    auto held = Region(region);
    if (!held) {
        return -1;
    }
    held->GetView().Touch(uint32_t(std::max(offset, 0)), uint32_t(length));
    return 0;
}

int32_t VornFileMgr::LockRegion(uint32_t region) {
    std::lock_guard guard(mLock);
    auto held = Region(region);
    return held ? held->GetView().Lock() : -1;
}

int32_t VornFileMgr::UnlockRegion(uint32_t region) {
    std::lock_guard guard(mLock);
    auto held = Region(region);
    return held ? held->GetView().Unlock() : -1;
}

int32_t VornFileMgr::GetRegionLockCount(uint32_t region) {
    std::lock_guard guard(mLock);
    auto held = Region(region);
    return held ? held->GetView().GetUseCount() : -1;
}

// True for a loose file with its full path, and true with an empty path for an entry stored in an
// archive, which has no path of its own. An empty path therefore does not mean "not found". The
// search may prompt for a disc.
bool VornFileMgr::FindFile(const char* name, char* path, int32_t length) {
    std::lock_guard guard(mLock);
    return Locate(name, GFileMgr::kModeRead, nullptr, path, length, false);
}

// A buffer of one byte has room for the terminator alone, so CopyPath stores an empty string
// whatever the path is, and only the result counts.
bool VornFileMgr::Exists(const char* name) {
    char path[1];
    return FindFile(name, path, sizeof path);
}

// Unlike Exists, this does not prompt: with noPrompt set, Locate skips the passes over directories
// whose index or data is missing.
bool VornFileMgr::IsAvailable(const char* name) {
    std::lock_guard guard(mLock);
    return Locate(name, GFileMgr::kModeRead, nullptr, nullptr, 0, true);
}

// ---- settings ----

void VornFileMgr::AddSearchDirectories(std::string& failures, const char* list, int priority) {
    // Only records the directories; their archives are registered by the next Rescan.
    std::lock_guard guard(mLock);
    DirectoryWalker walker(list);
    std::string directory;
    while (walker.Next(directory, &failures)) {
        // Without trailing separators "C:\Game\" and "c:\game" give the same key, C:\GAME, and
        // count as one directory. The size test keeps a lone "/" from becoming empty.
        while (directory.size() > 1 && (directory.back() == '\\' || directory.back() == '/')) {
            directory.pop_back();
        }
        const std::string key = UpperCase(directory);
        auto it = std::find_if(mSearchDirectories.begin(), mSearchDirectories.end(),
                               [&](const SearchDirectory& d) { return d.key == key; });
        if (it != mSearchDirectories.end()) {
            // A directory given twice keeps its higher priority. As -1 stands for each Vorn
            // directory's own default, an explicit 0 or more replaces it.
            it->priority = std::max(it->priority, priority);
        } else {
            mSearchDirectories.push_back({directory, key, priority});
        }
    }
}

void VornFileMgr::AddRemovablePaths(std::string& failures, const char* list) {
    std::lock_guard guard(mLock);
    DirectoryWalker walker(list);
    std::string directory;
    while (walker.Next(directory, &failures)) {
        // Upper-cased because CloseRemovableArchives compares these as prefixes of the upper-cased
        // directory keys.
        mRemovablePatterns.push_back(UpperCase(directory));
    }
}

void VornFileMgr::SetCopyStoredEntries(bool on) {
    std::lock_guard guard(mLock);
    mbCopyStoredEntries = on;
}

// Turning it on also covers the entries that are already open; turning it off leaves what has been
// decoded as it is.
void VornFileMgr::SetPreload(bool on) {
    std::lock_guard guard(mLock);
    mbPreload = on;
    if (on) {
        DecodeOpenEntries();
    }
}

void VornFileMgr::SetPromptEnabled(bool on) {
    std::lock_guard guard(mLock);
    mbPromptEnabled = on;
}

void VornFileMgr::DecodeOpenEntries() {
    for (auto& reader : mHandles) {
        if (reader) {
            reader->DecodeAll();
        }
    }
}

// ---- registering and ranking ----

bool VornFileMgr::OnDiscDrive(const std::string& path) const {
    // Without a disc manager no path counts as lying on a disc drive.
    return mpDiscMgr && mpDiscMgr->IsOnDiscDrive(path);
}

// Keeps mRegistry sorted by falling priority, equal ones in the order they came: with 5, 3, 3 a
// new 4 goes after the 5 and a new 3 goes to the end. The same file in the same directory is
// registered once; a second call can only raise its priority, which moves it forward.
void VornFileMgr::RegisterArchive(const std::string& directory, const std::string& fileName,
                                  int priority) {
    const std::string dirKey = UpperCase(directory);
    const std::string nameKey = UpperCase(fileName);
    for (size_t i = 0; i < mRegistry.size(); ++i) {
        auto& r = mRegistry[i];
        if (r.archive->GetDirectoryKey() == dirKey && r.archive->GetFileNameKey() == nameKey) {
            if (priority > r.priority) {
                // Copied before the erase, since `r` refers into the vector that is about to
                // shift.
                Registered moved{r.archive, priority};
                mRegistry.erase(mRegistry.begin() + long(i));
                auto at = std::find_if(mRegistry.begin(), mRegistry.end(),
                                       [&](const Registered& x) { return x.priority < priority; });
                mRegistry.insert(at, moved);
            }
            return;
        }
    }
    auto archive = std::make_shared<VornArchive>(directory, fileName);
    // This use is given back by ReleaseUser when the archive leaves the registry. The release hook
    // captures `this`, so it must not be called once the manager is gone.
    archive->AddUser();
    archive->SetReleaseHook([this](const std::string& name) { return ReleaseArchive(name); });
    auto at = std::find_if(mRegistry.begin(), mRegistry.end(),
                           [&](const Registered& x) { return x.priority < priority; });
    mRegistry.insert(at, Registered{archive, priority});
    mKeptSources.push_back(archive);
}

void VornFileMgr::Rescan() {
    std::lock_guard guard(mLock);
    // A working copy: directories found on the discs are added for this scan only, and do not
    // linger in mSearchDirectories after the disc is taken out.
    auto directories = mSearchDirectories;
    if (mpDiscMgr) {
        std::vector<std::string> drives;
        mpDiscMgr->ListDrivesWithDisc(drives);
        for (const auto& letter : drives) {
            const std::string root = mpDiscMgr->GetDriveRoot(letter);
            if (root.empty()) {
                continue;
            }
            DirectoryWalker walker((root + "/*").c_str());
            std::string directory;
            while (walker.Next(directory, nullptr)) {
                const std::string key = UpperCase(directory);
                auto it = std::find_if(directories.begin(), directories.end(),
                                       [&](const SearchDirectory& d) { return d.key == key; });
                if (it == directories.end()) {
                    // Priority -1 leaves the rank to the default stored with each Vorn directory.
                    // A directory that is also a configured one keeps its configured priority.
                    directories.push_back({directory, key, -1});
                }
            }
        }
    }
    for (const auto& d : directories) {
        FileFinder finder((d.directory + "/*.vrn").c_str());
        while (finder.Next()) {
            if (!finder.IsDirectory()) {
                RegisterArchive(d.directory, finder.GetName(), d.priority);
            }
        }
    }
    // The lists must be rebuilt before the registry is thinned out, because the loop below asks
    // them which archives are in use.
    RebuildLists();
    // Archives that serve no directory's data go.
    for (auto it = mRegistry.begin(); it != mRegistry.end();) {
        bool serves = false;
        for (const auto* list : {&mPrimary, &mSecondary}) {
            for (const auto& l : *list) {
                // Only the data side counts. An archive that holds just an index leaves the
                // registry as well, but the refs in the lists still share the object, and a later
                // scan registers the file again if it finds it.
                serves = serves || l.ref->dataArchive == it->archive;
            }
        }
        if (serves) {
            ++it;
            continue;
        }
        // Held across the erase so that the archive can still be released. If a handle reads it,
        // it stays in mKeptSources, where CloseRemovableArchives can reach it.
        auto archive = it->archive;
        it = mRegistry.erase(it);
        archive->ReleaseUser();
        if (!IsReadBy(archive.get())) {
            mKeptSources.erase(std::remove(mKeptSources.begin(), mKeptSources.end(), archive),
                               mKeptSources.end());
        }
    }
}

void VornFileMgr::RebuildLists() {
    // Every ref is made anew below, so the current directory is remembered by id. `hadCurrent` is
    // kept apart because an id of 0 alone would not show whether there was one.
    const uint32_t currentId = mpCurrent ? mpCurrent->directoryId : 0;
    const bool hadCurrent = mpCurrent != nullptr;
    mPrimary.clear();
    mSecondary.clear();
    mpCurrent.reset();
    for (const auto& r : mRegistry) {
        if (!r.archive->Ready()) {
            // An archive that is not ready and left no error text is passed over without a report.
            if (!r.archive->GetError().empty()) {
                ReportStorage(false, r.archive->GetError());
            }
            continue;
        }
        for (uint32_t indexId : r.archive->GetIndexIds()) {
            VornDirectoryInfo info;
            if (!r.archive->GetDirectoryInfo(indexId, info)) {
                continue;
            }
            auto ref = std::make_shared<VornDirectoryRef>();
            ref->indexId = indexId;
            ref->directoryId = info.directoryId;
            ref->name = info.name;
            ref->disc = int(info.disc);
            ref->defaultPriority = int(info.defaultPriority);
            ref->dataArchiveName = info.dataArchive;
            ref->dataSectionId = info.dataSectionId;
            ref->archive = r.archive;
            // Data in the same archive is linked at once; a named data archive is linked only
            // after all refs are inserted. While Insert ranks two directories, `dataArchive` is
            // therefore null for those whose data lies elsewhere.
            if (info.dataArchive.empty()) {
                ref->dataArchive = r.archive;
            }
            // With a path table, a directory counts as self-contained if it names no other data
            // archive or has at least one loose entry.
            if (r.archive->HasPathTable()) {
                ref->selfContained =
                    info.dataArchive.empty() || r.archive->HasLooseEntries(indexId);
            }
            Insert(ref, r.priority);
        }
    }
    // The data archive is linked by file name, without regard to case (names are registered
    // upper-cased).
    for (auto* list : {&mPrimary, &mSecondary}) {
        for (auto& l : *list) {
            if (l.ref->dataArchive || l.ref->dataArchiveName.empty()) {
                continue;
            }
            const std::string key = UpperCase(l.ref->dataArchiveName);
            // The registry is sorted by priority, so the first archive with that name is the
            // highest ranked one. If none matches, `dataArchive` stays null and DataAvailable
            // reports the data as missing.
            for (const auto& r : mRegistry) {
                if (r.archive->GetFileNameKey() == key) {
                    l.ref->dataArchive = r.archive;
                    break;
                }
            }
        }
    }
    if (hadCurrent) {
        for (const auto& l : mPrimary) {
            if (l.ref->directoryId == currentId) {
                mpCurrent = l.ref;
                break;
            }
        }
    }
}

// Keeps a directory id in at most one of the two lists. Any priority but 0 belongs to mPrimary and
// pushes out a copy in mSecondary; 0 belongs to mSecondary and yields to a copy in mPrimary. For
// example, -1 with a default of 3 enters mPrimary at 3, while -1 with a default of 0 enters
// mSecondary.
bool VornFileMgr::Insert(const std::shared_ptr<VornDirectoryRef>& ref, int priority) {
    if (priority == -1) {
        priority = ref->defaultPriority;
    }
    if (priority != 0) {
        auto it = std::find_if(mSecondary.begin(), mSecondary.end(), [&](const Listed& l) {
            return l.ref->directoryId == ref->directoryId;
        });
        if (it != mSecondary.end()) {
            mSecondary.erase(it);
        }
        return InsertInto(mPrimary, ref, priority);
    }
    for (const auto& l : mPrimary) {
        if (l.ref->directoryId == ref->directoryId) {
            return false;
        }
    }
    return InsertInto(mSecondary, ref, priority);
}

// Keeps the list sorted by falling priority with each directory id in it once. Given A at 5 and B
// at 3, adding B at 4 puts it behind A and removes the old B, while adding A at 3 meets the A at 5
// first and returns false. At equal priority Preferred decides, and a winner takes over the old
// place.
bool VornFileMgr::InsertInto(std::vector<Listed>& list,
                             const std::shared_ptr<VornDirectoryRef>& ref, int priority) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].priority < priority) {
            list.insert(list.begin() + long(i), Listed{ref, priority});
            // Starts behind the new item, which has the same id. One removal is enough, as the id
            // was in the list at most once before.
            for (size_t j = i + 1; j < list.size(); ++j) {
                if (list[j].ref->directoryId == ref->directoryId) {
                    list.erase(list.begin() + long(j));
                    break;
                }
            }
            return true;
        }
        if (list[i].ref->directoryId == ref->directoryId) {
            if (list[i].priority != priority || !Preferred(*ref, *list[i].ref)) {
                return false;
            }
            list[i].ref = ref;
            return true;
        }
    }
    list.push_back(Listed{ref, priority});
    return true;
}

bool VornFileMgr::Preferred(VornDirectoryRef& added, VornDirectoryRef& existing) {
    // The data archives are compared only when both are linked; otherwise the archives holding the
    // indexes are. In RebuildLists that means a directory with its data elsewhere is ranked by its
    // index archive.
    const bool byData = added.dataArchive && existing.dataArchive;
    const VornArchive& a = byData ? *added.dataArchive : *added.archive;
    const VornArchive& b = byData ? *existing.dataArchive : *existing.archive;
    const int order = CompareArchives(a, b);
    if (order != 0) {
        return order > 0;
    }
    // Equal both ways: the new one wins unless only it lies on a disc drive.
    return !(OnDiscDrive(a.GetDirectory()) && !OnDiscDrive(b.GetDirectory()));
}

// ---- availability ----

bool VornFileMgr::DirectoryAvailable(VornDirectoryRef& ref) {
    // Ready opens the archive on demand, so asking this can reach the drive.
    return ref.archive->Ready() && ref.archive->HasIndex(ref.indexId);
}

// A linked data archive is required in every case, so callers may use `dataArchive` after a true
// result. A self-contained directory is then accepted without opening that archive; for others the
// data section must be found in it.
bool VornFileMgr::DataAvailable(VornDirectoryRef& ref) {
    if (!ref.dataArchive) {
        return false;
    }
    if (ref.selfContained) {
        return true;
    }
    uint32_t base = 0;
    return ref.dataArchive->Ready() && ref.dataArchive->FindDataSection(ref.dataSectionId, base);
}

// The way to get the current ref after a prompt has rebuilt the lists. Null when the directory is
// in neither list.
std::shared_ptr<VornDirectoryRef> VornFileMgr::FindRef(uint32_t directoryId) {
    for (const auto* list : {&mPrimary, &mSecondary}) {
        for (const auto& l : *list) {
            if (l.ref->directoryId == directoryId) {
                return l.ref;
            }
        }
    }
    return nullptr;
}

// Checks only primary directories with disc number 0 whose index can be read: their data must be
// present and must not lie on a disc drive. `missing` receives the first failure, as a full path,
// or as the bare archive name if no such archive is registered.
bool VornFileMgr::ValidateInstall(std::string* missing) {
    std::lock_guard guard(mLock);
    for (auto& l : mPrimary) {
        auto& ref = *l.ref;
        if (ref.disc != 0 || !DirectoryAvailable(ref)) {
            continue;
        }
        if (!DataAvailable(ref) || OnDiscDrive(ref.dataArchive->GetDirectory())) {
            if (missing) {
                *missing = ref.dataArchive ? ref.dataArchive->GetFullPath() : ref.dataArchiveName;
            }
            return false;
        }
    }
    return true;
}

bool VornFileMgr::IsDirectoryAvailable(uint32_t directoryId) {
    std::lock_guard guard(mLock);
    auto ref = FindRef(directoryId);
    return ref && DataAvailable(*ref);
}

void VornFileMgr::FindFiles(const std::function<bool(const std::string&)>& matches,
                            std::vector<std::string>& out) {
    std::lock_guard guard(mLock);
    // `matches` runs under the lock and in the middle of the live lists, so it must not start
    // anything that rescans. Matches are appended to `out`, and a name held by several directories
    // appears once for each.
    for (const auto* list : {&mPrimary, &mSecondary}) {
        for (const auto& l : *list) {
            if (!DataAvailable(*l.ref)) {
                continue;
            }
            for (const auto& name : l.ref->archive->ListNames(l.ref->indexId)) {
                if (matches(name)) {
                    out.push_back(name);
                }
            }
        }
    }
}

void VornFileMgr::FindFiles(Regex& expression, std::vector<std::string>& out) {
    FindFiles([&](const std::string& name) { return expression.Match(name.c_str()) >= 0; }, out);
}

// ---- finding a name ----

bool VornFileMgr::Locate(const char* name, int32_t mode, uint32_t* handle, char* path,
                         int32_t length, bool noPrompt) {
    // Any other mode and any name with a path in it are refused before the search starts.
    if (mode != GFileMgr::kModeRead || !ServedName(name)) {
        return false;
    }
    const std::string upper = UpperCase(name);
    // The search goes on only while the answer is kNotHere; kFound and kStop both end it. Primary
    // directories are asked only where index and data are both there.
    Answer answer = TryList(mPrimary, kBothAvailable, upper, handle, path, length, noPrompt, false);
    if (answer == kNotHere && mpCurrent && DirectoryAvailable(*mpCurrent) &&
        DataAvailable(*mpCurrent)) {
        bool prompted = false;
        answer = TryDirectory(mpCurrent, upper, handle, path, length, noPrompt, prompted);
    }
    // The passes run from cheap to disruptive: directories that are complete, then those lacking
    // data, then those lacking even the index. The player is thus asked for a disc only after
    // every complete directory has failed, and with noPrompt only the first pass runs.
    for (Test test : {kBothAvailable, kDataMissing, kDirectoryMissing}) {
        if (answer != kNotHere || (noPrompt && test != kBothAvailable)) {
            break;
        }
        answer = TryList(mSecondary, test, upper, handle, path, length, noPrompt, true);
    }
    return answer == kFound;
}

std::string VornFileMgr::DescribeOrigin(const char* name) {
    std::lock_guard guard(mLock);
    if (name == nullptr || !ServedName(name))
        return std::string();
    const std::string upper = UpperCase(name);
    std::vector<std::string> looked;
    bool hidden = false;
    // Reports on the indexes that can be read now and does not prompt. The first stored or loose
    // entry gives the answer; whether its data can be reached is not checked.
    for (const auto* list : {&mPrimary, &mSecondary}) {
        for (const auto& l : *list) {
            VornDirectoryRef& ref = *l.ref;
            if (hidden || !DirectoryAvailable(ref))
                continue;
            const std::string path = ref.archive->GetFullPath();
            const int64_t at = ref.archive->Lookup(ref.indexId, upper);
            VornEntryInfo entry;
            const bool listed = at >= 0 && ref.archive->ReadEntry(ref.indexId, uint32_t(at), entry);
            if (listed && entry.kind == vorn::kEntryLoose)
                return "at " + entry.path + "\\" + entry.name + ", listed in " + path;
            if (listed && entry.kind == vorn::kEntryStored)
                return "in " + (ref.dataArchive ? ref.dataArchive->GetFullPath() : path);
            if (std::find(looked.begin(), looked.end(), path) == looked.end())
                looked.push_back(path);
            // A hidden name ends the search, as it does for an open.
            hidden = listed && entry.kind == vorn::kEntryHidden;
        }
    }
    std::string text;
    // Builds "not in A, B" from the archives looked through. The text stays empty when no index
    // could be read.
    for (const std::string& path : looked)
        text += (text.empty() ? "not in " : ", ") + path;
    return text;
}

VornFileMgr::Answer VornFileMgr::TryList(std::vector<Listed>& list, Test test,
                                         const std::string& name, uint32_t* handle, char* path,
                                         int32_t length, bool noPrompt, bool secondary) {
    // A prompt may rescan and rebuild the list; the walk then starts again, a bounded number
    // of times, over a fresh copy.
    for (int restarts = 0; restarts < 8; ++restarts) {
        // The copy shares the refs, so the loop and its refs stay valid while a prompt inside
        // TryDirectory clears and refills the real list.
        const auto snapshot = list;
        bool restart = false;
        for (const auto& l : snapshot) {
            auto& ref = *l.ref;
            if (l.ref == mpCurrent) {
                continue;
            }
            const bool dir = DirectoryAvailable(ref);
            const bool data = dir && DataAvailable(ref);
            // The three tests exclude one another, so a directory belongs to exactly one pass. A
            // missing index counts as kDirectoryMissing whatever the state of its data.
            const bool applies = test == kBothAvailable ? dir && data
                                 : test == kDataMissing ? dir && !data
                                                        : !dir;
            if (!applies) {
                continue;
            }
            bool prompted = false;
            const Answer answer =
                TryDirectory(l.ref, name, handle, path, length, noPrompt, prompted);
            // Only an open makes a secondary directory the current one, not a query. Locate then
            // asks it right after the primary list, ahead of the other secondary directories.
            if (answer == kFound && secondary && handle) {
                mpCurrent = l.ref;
            }
            if (answer != kNotHere) {
                return answer;
            }
            // The name was not here, but the prompt has rescanned, so the remaining refs of the
            // snapshot are out of date.
            if (prompted) {
                restart = true;
                break;
            }
        }
        // A full walk without a prompt has asked every directory that fits the test, so its "not
        // here" is final.
        if (!restart) {
            return kNotHere;
        }
    }
    return kNotHere;
}

VornFileMgr::Answer VornFileMgr::TryDirectory(std::shared_ptr<VornDirectoryRef> ref,
                                              const std::string& name, uint32_t* handle, char* path,
                                              int32_t length, bool noPrompt, bool& prompted) {
    if (!DirectoryAvailable(*ref)) {
        if (noPrompt) {
            return kNotHere;
        }
        DiscRequest request;
        request.ref = ref;
        // No prompt could be shown. The search stops here instead of falling through to
        // directories further down.
        if (!PromptForDisc(request)) {
            return kStop;
        }
        prompted = true;
        if (!DirectoryAvailable(*ref)) {
            return kNotHere;
        }
    }
    // 64 bits wide, so that -1 for "no such name" cannot be mistaken for a 32-bit offset.
    int64_t at = ref->archive->Lookup(ref->indexId, name);
    VornEntryInfo entry;
    if (at < 0 || !ref->archive->ReadEntry(ref->indexId, uint32_t(at), entry)) {
        return kNotHere;
    }
    // A hidden name ends the search as "not found" for every query alike, so that Exists
    // never reports a name that Open refuses.
    if (entry.kind == vorn::kEntryHidden) {
        return kStop;
    }
    if (entry.kind != vorn::kEntryStored && entry.kind != vorn::kEntryLoose) {
        return kNotHere;
    }
    // No handle means a query. It is answered from the index alone, before the data is looked for,
    // so a name whose data disc is absent is found without a further prompt.
    if (!handle) {
        CopyPath(entry.kind == vorn::kEntryLoose ? entry.path + "\\" + entry.name : "", path,
                 length);
        return kFound;
    }

    std::shared_ptr<EntryReader> reader;
    if (entry.kind == vorn::kEntryLoose) {
        auto source = std::make_shared<FileDataSource>(entry.path, entry.name);
        // Opened now because the reader needs the file's size. A listed file that cannot be opened
        // counts as not here, and the search goes on.
        if (!source->EnsureOpen()) {
            return kNotHere;
        }
        reader = std::make_shared<EntryReader>(source, entry.name, source->GetFullPath(), 0,
                                               source->GetSize());
        // Kept in this list so that CloseRemovableArchives can close the file when its drive is
        // wanted; DropSourceIfUnused takes it out again.
        mKeptSources.push_back(source);
    } else {
        if (!DataAvailable(*ref)) {
            if (noPrompt) {
                return kNotHere;
            }
            DiscRequest request;
            request.ref = ref;
            if (!PromptForDisc(request)) {
                return kStop;
            }
            prompted = true;
            // The prompt has replaced every ref, and the directory may now come from another
            // archive with other offsets. Both the ref and the entry are therefore fetched again,
            // and the entry must still be a stored one.
            ref = FindRef(ref->directoryId);
            if (!ref || !DirectoryAvailable(*ref) || !DataAvailable(*ref)) {
                return kNotHere;
            }
            at = ref->archive->Lookup(ref->indexId, name);
            if (at < 0 || !ref->archive->ReadEntry(ref->indexId, uint32_t(at), entry) ||
                entry.kind != vorn::kEntryStored) {
                return kNotHere;
            }
        }
        uint32_t base = 0;
        if (!ref->dataArchive->FindDataSection(ref->dataSectionId, base)) {
            return kNotHere;
        }
        // Added in 64 bits: a base of 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and pass
        // the size check below, while here it gives 0x100000010 and fails. Only after the check is
        // the offset narrowed.
        const uint64_t offset = uint64_t(base) + entry.dataOffset;
        if (offset + entry.storedSize > ref->dataArchive->GetSize()) {
            // The archive is cut short or damaged: the data the game needs is not there.
            ReportStorage(true,
                          CriticalResourceMessage(entry.name, ref->dataArchive->GetFullPath()));
            throw ArchiveReadError(kCriticalResourceText, "entry '" + entry.name + "' of '" +
                                                              ref->dataArchive->GetFullPath() +
                                                              "' lies outside the archive");
        }
        reader = std::make_shared<EntryReader>(ref->dataArchive, entry.name,
                                               ref->dataArchive->GetFullPath(), uint32_t(offset),
                                               entry.storedSize);
    }
    if (entry.compression != vorn::kCompressNone) {
        reader->StartDecoding(entry.compression == vorn::kCompressZlib  ? EntryReader::kDecodeZlib
                              : entry.compression == vorn::kCompressLzo ? EntryReader::kDecodeLzo
                                                                        : 0x100 + entry.compression,
                              mbPreload || mbDiscChanged);
    } else if (mbCopyStoredEntries || mbPreload || mbDiscChanged) {
        reader->StartDecoding(EntryReader::kDecodeCopy, mbPreload || mbDiscChanged);
    }
    // The use that belongs to the handle; Close gives it back.
    reader->AddUser();
    const uint16_t serial = reader->GetSerial();
    const int32_t slot = PlaceInSlot(mHandles, std::move(reader));
    // The handle table is full. The search stops, since another directory would meet the same full
    // table.
    if (slot < 0) {
        return kStop;
    }
    *handle = (uint32_t(serial) << 16) | uint32_t(slot);
    return kFound;
}

// Looks at the open handles only, so a reader whose handle is closed but whose regions are still
// mapped does not count. Both sources of a reader are compared, as the packed one can differ from
// the one it reads from.
bool VornFileMgr::IsReadBy(const DataSource* source) const {
    for (const auto& reader : mHandles) {
        if (reader &&
            (reader->GetSource().get() == source || reader->GetPackedSource().get() == source)) {
            return true;
        }
    }
    return false;
}

// ---- discs ----

bool VornFileMgr::PromptForDisc(const DiscRequest& request) {
    // False means only that no prompt could be made. True means the prompt has ended, not that the
    // right disc was found, so a caller that needs the data must test again.
    if (!mbPromptEnabled || !mpDiscMgr) {
        return false;
    }
    if (!request.keepOpenEntries) {
        // Done before the loop closes the archives on removable drives, while their data can still
        // be read.
        DecodeOpenEntries();
    }
    int disc = request.disc;
    std::string description = request.description;
    if (request.ref) {
        disc = request.ref->disc;
        description = request.ref->dataArchiveName.empty() ? request.ref->archive->GetFileName()
                                                           : request.ref->dataArchiveName;
    }
    // A directory without a disc number of its own is asked for as disc 1.
    if (disc <= 0) {
        disc = 1;
    }
    const int currentDisc = mHooks.currentDisc ? mHooks.currentDisc() : 0;
    // While this is set, entries are opened with a decoder even if they are uncompressed. It stays
    // set after the prompt until VerifyDisc finds the disc complete. Without the hook the current
    // disc is 0, so any disc asked for counts as changed.
    mbDiscChanged = disc != currentDisc;
    // The game stands still while the player changes discs: its sound tracks and the engine's
    // animations pause, and exactly those go on when the prompt ends, however it ends.
    struct RequestPause {
        explicit RequestPause(const GameHooks& hooks) : mHooks(hooks) {
            if (mHooks.pauseSoundTracks)
                mHooks.pauseSoundTracks();
            if (Ventrix* engine = GetEngine())
                engine->PauseAnimations(&mCookie);
        }
        ~RequestPause() {
            if (Ventrix* engine = GetEngine())
                engine->ResumeAnimations(&mCookie);
            if (mHooks.resumeSoundTracks)
                mHooks.resumeSoundTracks();
        }
        const GameHooks& mHooks;
        GPauseCookie mCookie;
    } pause(mHooks);
    mpDiscMgr->StartPrompt(disc, description.c_str(), !request.cancelNotAllowed);
    int wanted = disc;
    for (;;) {
        std::vector<std::shared_ptr<DataSource>> suppressed;
        CloseRemovableArchives(true, &suppressed);
        const int result = mpDiscMgr->WaitForDisc(wanted);
        // Must come before Rescan, which makes the archives ready again and so needs them able to
        // open.
        for (auto& s : suppressed) {
            s->Unsuppress();
        }
        if (result == GDiscMgr::kWaitQuit) {
            // The player's quit wins over the prompt, whether or not cancelling is allowed;
            // the disc manager hands the quit back to the main loop.
            mpDiscMgr->EndPrompt();
            // The throw skips the EndPrompt after the loop, hence the one above it. `pause` is
            // undone by its destructor on this way out too.
            throw UserAbort{};
        }
        Rescan();
        if (mHooks.refreshDiscRoot) {
            mHooks.refreshDiscRoot();
        }
        if (!request.ref) {
            break;
        }
        bool found = false;
        for (const auto* list : {&mPrimary, &mSecondary}) {
            for (const auto& l : *list) {
                // Compared by id, because Rescan has replaced the refs and request.ref is no
                // longer in the lists.
                if (l.ref->directoryId == request.ref->directoryId && DirectoryAvailable(*l.ref) &&
                    (request.directoryOnly || DataAvailable(*l.ref))) {
                    found = true;
                }
            }
        }
        if (found) {
            break;
        }
        // Goes on to the next disc and wraps to 1 after the last one that has a description. With
        // three discs and disc 2 wanted, the waits are for 2, 3 and 1; then `wanted` is 2 again
        // and the loop ends.
        ++wanted;
        const std::string text = mHooks.discDescription ? mHooks.discDescription(wanted) : "";
        if (text.empty()) {
            wanted = 1;
        }
        // Every disc was offered once: the caller tests availability again.
        if (wanted == disc) {
            break;
        }
    }
    mpDiscMgr->EndPrompt();
    return true;
}

void VornFileMgr::CloseRemovableArchives(bool force,
                                         std::vector<std::shared_ptr<DataSource>>* closed) {
    // The configured patterns plus the root of every drive the disc manager lists, with or without
    // a disc in it, for this call only.
    auto patterns = mRemovablePatterns;
    if (mpDiscMgr) {
        std::vector<std::string> drives;
        mpDiscMgr->ListDrives(drives);
        for (const auto& letter : drives) {
            const std::string root = mpDiscMgr->GetDriveRoot(letter);
            if (!root.empty()) {
                patterns.push_back(UpperCase(root));
            }
        }
    }
    for (const auto& source : mKeptSources) {
        auto* file = dynamic_cast<FileDataSource*>(source.get());
        if (!file) {
            continue;
        }
        const std::string key = file->GetDirectoryKey();
        const bool removable = std::any_of(patterns.begin(), patterns.end(), [&](auto& p) {
            // A prefix test: the key "D:\GAME" starts with the root "D:\" and so lies on that
            // drive. A key shorter than the pattern does not match.
            return key.compare(0, p.size(), p) == 0;
        });
        // Without `force`, only sources that are open and read by no handle are closed. With it,
        // every removable source is closed, even under open readers.
        if (!removable || (!force && (!file->IsOpen() || IsReadBy(file)))) {
            continue;
        }
        file->CloseSource();
        // A caller that passes a list gets the sources back suppressed and must call Unsuppress on
        // each of them.
        if (closed) {
            file->Suppress();
            closed->push_back(source);
        }
    }
}

// Prompts for the disc if a directory on it lacks its data, or else if the game's own check of the
// disc's files fails.
void VornFileMgr::VerifyDisc(int disc, bool keepOpenEntries) {
    std::lock_guard guard(mLock);
    for (const auto* list : {&mPrimary, &mSecondary}) {
        for (const auto& l : *list) {
            if (l.ref->disc == disc && !DataAvailable(*l.ref)) {
                DiscRequest request;
                request.ref = l.ref;
                request.keepOpenEntries = keepOpenEntries;
                PromptForDisc(request);
                // Leaves at once, because the prompt has rebuilt the lists these loops walk.
                return;
            }
        }
    }
    // The game replaces the description by the first file it misses.
    std::string missing = "<Verification>";
    // Without a hook the disc counts as complete. This is the one place where mbDiscChanged is
    // cleared.
    if (!mHooks.checkDiscFiles || mHooks.checkDiscFiles(disc, missing)) {
        mbDiscChanged = false;
        return;
    }
    DiscRequest request;
    request.disc = disc;
    request.description = missing;
    request.keepOpenEntries = keepOpenEntries;
    PromptForDisc(request);
}

void VornFileMgr::OnMediaChanged() {
    std::lock_guard guard(mLock);
    // Archives that are being read stay open; the others on removable drives are closed first, so
    // that Rescan opens them afresh from whatever medium is now there.
    CloseRemovableArchives(false, nullptr);
    Rescan();
}

// The release hook of every registered archive. Closes at most one open archive of that name,
// preferring one that nobody reads, and returns whether it did.
bool VornFileMgr::ReleaseArchive(const std::string& fileName) {
    std::lock_guard guard(mLock);
    const std::string key = UpperCase(fileName);
    std::vector<std::shared_ptr<VornArchive>> candidates;
    for (const auto& r : mRegistry) {
        if (r.archive->IsOpen() && r.archive->GetFileNameKey() == key) {
            candidates.push_back(r.archive);
        }
    }
    for (auto& archive : candidates) {
        if (!IsReadBy(archive.get())) {
            archive->CloseSource();
            return true;
        }
    }
    // All candidates have readers now. One may still be closed under them, provided that none has
    // regions mapped or is in the middle of decoding.
    for (auto& archive : candidates) {
        bool closable = true;
        for (auto& reader : mHandles) {
            if (!reader ||
                (reader->GetSource() != archive && reader->GetPackedSource() != archive)) {
                continue;
            }
            if (reader->HasRegions()) {
                closable = false;
                break;
            }
            if (reader->IsDecoding()) {
                // Finishes the decoding but still leaves this archive open for now; a later call
                // may then find it closable.
                reader->DecodeAll();
                closable = false;
                break;
            }
        }
        if (closable) {
            archive->CloseSource();
            return true;
        }
    }
    return false;
}

// "Fixed" means not on a disc drive, so without a disc manager any open archive of that name
// qualifies.
bool VornFileMgr::HasOpenFixedArchive(const std::string& fileName) {
    std::lock_guard guard(mLock);
    const std::string key = UpperCase(fileName);
    for (const auto& r : mRegistry) {
        if (r.archive->IsOpen() && r.archive->GetFileNameKey() == key &&
            !OnDiscDrive(r.archive->GetDirectory())) {
            return true;
        }
    }
    return false;
}
