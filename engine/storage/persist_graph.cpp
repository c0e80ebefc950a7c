/*
 * Saves the registered objects of a running program and makes them again from a save. BuildMaps
 * orders instances by address to pair an object with those lying inside it, and WriteObjects
 * stores both maps, the engine's section and the class blocks. On loading, ReadMaps comes first:
 * it makes or finds the objects and keys them by their saved ids, so ReadObjects can resolve
 * pointers to objects whose data is still unread. The loader also notes what it made, who holds it
 * and what was claimed, and Release uses this to free objects with holders first.
 */
#include "engine/storage/persist_graph.h"

#include "engine/core/class_list_changes.h"
#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"
#include "engine/storage/core_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_header.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Every class by its lower-cased name, the first in the list winning a name two share. Kept
// while the class list stays as it is: a program has hundreds of classes, a save maps a few,
// and building the index anew made it most of a small load's work.
const std::unordered_map<std::string, GRuntimeClass*>& ClassesByName() {
    // One index per thread, so no lock is needed. The returned reference shows new contents once
    // the class list has changed and the same thread calls again.
    thread_local std::unordered_map<std::string, GRuntimeClass*> byName;
    thread_local unsigned builtAt = 0;
    thread_local bool built = false;
    // `built` is needed because the change counter could itself be 0 at the first call and match
    // the initial `builtAt`.
    if (!built || builtAt != RuntimeClassListChanges()) {
        byName.clear();
        for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr;
             cls = cls->m_Next) {
            std::string key = cls->m_Name;
            LowerString(key);
            byName.try_emplace(key, cls);
        }
        builtAt = RuntimeClassListChanges();
        built = true;
    }
    return byName;
}

// Each row splits one phase into three ranges by their borders: the second row gives them 5, 5 and
// 90 percent. The saver uses the first two rows, the loader the last two.
constexpr float kSubRanges[4][4] = {
    {0.0f, 0.5f, 1.0f, 1.0f},
    {0.0f, 0.05f, 0.1f, 1.0f},
    {0.0f, 0.05f, 1.0f, 1.0f},
    {0.0f, 1.0f, 1.0f, 1.0f},
};

std::atomic<int> sSessionSerial{0};

// Classes without callbacks still appear in the maps but get no data block. Saver and loader both
// ask here, which keeps their blocks in step.
bool HasCallbacks(const GRuntimeClass* cls) {
    return cls->m_PersistMembers != nullptr || cls->m_PersistStatic != nullptr;
}

// Sorts `items`, which is made of runs that are each sorted already (`bounds` holds where each
// begins, and the end), by merging neighbouring runs until one is left.
template <class T, class Less>
void MergeSortedRuns(std::vector<T>& items, std::vector<std::size_t> bounds, Less less) {
    // With bounds {0, 3, 5, 9} the first round merges 0-3 with 3-5 and copies 5-9, leaving {0, 5,
    // 9}; the second round leaves {0, 9} and the loop ends. Empty runs do no harm, and bounds of
    // just {0} skip the loop.
    std::vector<T> merged(items.size());
    while (bounds.size() > 2) {
        std::vector<std::size_t> next{0};
        for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
            const auto begin = items.begin();
            const std::size_t mid = bounds[r + 1];
            // An odd run at the end is merged with an empty one. It must still be copied, because
            // the swap below makes `merged` the whole result.
            const std::size_t end = r + 2 < bounds.size() ? bounds[r + 2] : mid;
            std::merge(begin + static_cast<std::ptrdiff_t>(bounds[r]),
                       begin + static_cast<std::ptrdiff_t>(mid),
                       begin + static_cast<std::ptrdiff_t>(mid),
                       begin + static_cast<std::ptrdiff_t>(end),
                       merged.begin() + static_cast<std::ptrdiff_t>(bounds[r]), less);
            next.push_back(end);
        }
        items.swap(merged);
        bounds = std::move(next);
    }
}

// A stable sort by class order: few classes, many instances, so each entry goes straight to
// its class order's place.
void SortByClassOrder(std::vector<GPersistSaver::InstanceEntry>& entries) {
    // Compared as unsigned, as in the sort of mClasses, so both agree on the order and a negative
    // value would come last.
    auto order = [](const GPersistSaver::InstanceEntry& entry) {
        return static_cast<unsigned>(entry.object.record->mClass->m_Order);
    };
    std::map<unsigned, std::size_t> start;
    for (const auto& entry : entries)
        ++start[order(entry)];
    std::size_t at = 0;
    // Turns counts into first positions: counts of 3 and 2 become 0 and 3, with `at` ending at 5.
    for (auto& [key, count] : start)
        at += std::exchange(count, at);
    std::vector<GPersistSaver::InstanceEntry> sorted(entries.size());
    // Each entry takes its class order's next free place, which keeps entries of equal order in
    // the sequence they came in.
    for (auto& entry : entries)
        sorted[start[order(entry)]++] = std::move(entry);
    entries.swap(sorted);
}

} // namespace

int NextSessionSerial() {
    // Counts up atomically, so two saves never share a number within a run until the counter
    // wraps; the first gets 1.
    return ++sSessionSerial;
}

// A table number outside 0 to 3 falls back to the last row, where the first range covers the whole
// phase.
GPersistProgressStep::GPersistProgressStep(GPersistState& state, bool saving, int phase, int table)
    : mState(state), mSaving(saving), mPhase(phase), mTable(table < 0 || table > 3 ? 3 : table) {}

GPersistProgressStep::~GPersistProgressStep() {
    // Reports the phase as complete however the scope is left, an early return or an exception
    // included.
    Send(1.0f);
}

void GPersistProgressStep::SetRange(int range, int items) {
    range = std::clamp(range, 0, 2);
    mStart = kSubRanges[mTable][range];
    // For table 1, range 2 and 9 items, the range starts at 0.1 and is 0.9 wide, so a step is 0.1.
    // With no items the step is 0, which avoids a division by zero.
    const float width = kSubRanges[mTable][range + 1] - mStart;
    mStep = items > 0 ? width / static_cast<float>(items) : 0.0f;
    mCount = 0;
    Send(mStart);
}

void GPersistProgressStep::Step() {
    ++mCount;
    // Computed from the count instead of added up, so rounding errors do not gather over many
    // steps.
    Send(mStart + static_cast<float>(mCount) * mStep);
}

void GPersistProgressStep::Send(float fraction) {
    if (mSaving)
        mState.ReportSaveProgress(mPhase, fraction);
    else
        mState.ReportLoadProgress(mPhase, fraction);
}

// ---------------------------------------------------------------------------------------------

GPersistSaver::GPersistSaver(GPersistEngine* engine) : mEngine(engine) {
    InstallCorePersistence();
}
GPersistSaver::~GPersistSaver() = default;

// Fills mClasses and mInstances for WriteObjects, which must follow while the objects still exist
// and have not moved, as the maps keep their addresses and pointers to their records.
void GPersistSaver::BuildMaps(GPersistState& state) {
    mClasses.clear();
    mInstances.clear();
    GPersistProgressStep progress(state, true, 1, 0);
    progress.SetRange(0, GRuntimeClass::GetClassCount());

    struct Placed {
        uintptr_t address;
        int hierarchy;
        int classId;
        GRuntimeClass* cls;
        GInstanceRecord* record;
    };
    // Counted beforehand so that `all` is allocated once.
    std::size_t total = 0;
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next)
        total += cls->GetInstances().size();
    std::vector<Placed> all;
    all.reserve(total);
    // Where each class's instances begin in `all`: each class lists them in address order.
    std::vector<std::size_t> runs{0};
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next) {
        const auto& instances = cls->GetInstances();
        // A class with static data to save stays in the map even when it has no instances.
        if (!instances.empty() || cls->m_PersistStatic != nullptr) {
            ClassEntry entry{cls, {}};
            entry.bySerial.reserve(instances.size());
            const int hierarchy = cls->GetHierarchySize();
            for (const auto& [address, record] : instances) {
                void* object = const_cast<void*>(address);
                // The class's own record: the save marks ghosts in it.
                auto* mutableRecord = const_cast<GInstanceRecord*>(&record);
                entry.bySerial.emplace_back(record.mSerial, Object{object, mutableRecord});
                all.push_back(Placed{reinterpret_cast<uintptr_t>(address), hierarchy,
                                     cls->m_ClassId, cls, mutableRecord});
            }
            // One object a serial: should two share one, the one highest in memory stands.
            auto& list = entry.bySerial;
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Keeps the last of each group of equal serials, which the stable sort left in address
            // order: serials 4, 4, 7 keep the second 4 and the 7.
            auto kept = list.begin();
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it + 1 == list.end() || (it + 1)->first != it->first)
                    *kept++ = *it;
            list.erase(kept, list.end());
            mClasses.push_back(std::move(entry));
            // The end of this class's run is the start of the next, and the last value closes the
            // list as MergeSortedRuns expects.
            runs.push_back(all.size());
        }
        progress.Step();
    }
    std::stable_sort(mClasses.begin(), mClasses.end(),
                     [](const ClassEntry& a, const ClassEntry& b) {
                         const auto oa = static_cast<unsigned>(a.cls->m_Order);
                         const auto ob = static_cast<unsigned>(b.cls->m_Order);
                         if (oa != ob)
                             return oa < ob;
                         return CompareNoCase(a.cls->m_Name, b.cls->m_Name) < 0;
                     });
    // At one address the class with the larger hierarchy comes first, so a derived object precedes
    // its own base parts and becomes the outer one. The class id settles what is left, so the
    // result does not depend on the order of the class list.
    MergeSortedRuns(all, std::move(runs), [](const Placed& a, const Placed& b) {
        if (a.address != b.address)
            return a.address < b.address;
        if (a.hierarchy != b.hierarchy)
            return a.hierarchy > b.hierarchy;
        return a.classId < b.classId;
    });

    progress.SetRange(1, static_cast<int>(all.size()));
    mInstances.reserve(all.size());
    // Sweeps the address order once. An object at 1000 with size 64 takes in what starts up to
    // 1063; the first object from 1064 on is the next outer one.
    for (std::size_t i = 0; i < all.size();) {
        const Placed& outer = all[i];
        // An object no load could make again (its class has no factory and it is not found
        // again as a core object) stays out of the save with what lies inside it, so the save
        // it is in still loads.
        if ((outer.record->mKind == kInstanceDefault || outer.record->mKind == kInstanceDynamic) &&
            outer.cls->m_Factory == nullptr)
            outer.record->mKind = kInstanceGhost;
        const bool ghost = outer.record->mKind == kInstanceGhost;
        // A size below 1 counts as 1, so the object still covers others registered at its own
        // address.
        const uintptr_t end =
            outer.address + static_cast<uintptr_t>(std::max(outer.cls->m_Size, 1));
        InstanceEntry entry{Object{reinterpret_cast<void*>(outer.address), outer.record}, {}};
        std::size_t j = i + 1;
        for (; j < all.size() && all[j].address < end; ++j) {
            const Placed& inner = all[j];
            if (ghost) {
                // Ghosts pass their state on to what lies inside them, as those objects would
                // vanish with their container.
                inner.record->mKind = kInstanceGhost;
                continue;
            }
            // An object kept as core marks its base parts core as well (a load finds the whole
            // object by either class): a base part is no stray object inside another.
            const bool basePart =
                inner.record->mKind == outer.record->mKind && outer.cls->IsKindOf(inner.cls);
            // The mismatch is just reported; the inner object is still listed as contained.
            if (inner.record->mKind != kInstanceDefault && !basePart)
                state.Report(GPersistState::kUnexpectedLeaf,
                             "Outer class is '%s', inner class is '%s'", outer.cls->m_Name,
                             inner.cls->m_Name);
            entry.contained.push_back(Object{reinterpret_cast<void*>(inner.address), inner.record});
        }
        if (!ghost)
            mInstances.push_back(std::move(entry));
        // Moves past the outer object and what it took in. `j` starts at i + 1, so the sweep
        // advances at least by one.
        for (; i < j; ++i)
            progress.Step();
    }
    // Ghosts (and what lies inside them) are in neither map.
    for (ClassEntry& entry : mClasses)
        std::erase_if(entry.bySerial,
                      [](const auto& item) { return item.second.record->mKind == kInstanceGhost; });
    // Runs after the ghosts are gone from the serial lists, since this may have emptied a class
    // that had instances before.
    std::erase_if(mClasses, [](const ClassEntry& entry) {
        return entry.bySerial.empty() && entry.cls->m_PersistStatic == nullptr;
    });
    // The entries came in address order; ordered by class order, address order within each.
    SortByClassOrder(mInstances);
}

void GPersistSaver::WriteHeader(GPersistState& state, GPersistHeader& header) {
    // A new session number and time for each save, set before the header goes out.
    header.mSessionSerialId = static_cast<uint32_t>(NextSessionSerial());
    header.StampTime();
    header.Persist(state, true);
}

void GPersistSaver::RewriteHeader(GPersistState& state, GPersistHeader& header, uint32_t fileSize,
                                  uint32_t checksum) {
    // File size and checksum are known only when the rest is written, so the header is written a
    // second time over the first. A text save keeps its first header.
    if (state.IsText())
        return;
    header.mFileSize = fileSize;
    header.mChecksum = checksum;
    state.Rewind();
    header.Persist(state, true);
}

// BuildMaps must have run. The sections are written in the order in which ReadMaps and then
// ReadObjects read them, and a binary save depends on that order.
void GPersistSaver::WriteObjects(GPersistState& state) {
    GPersistProgressStep progress(state, true, 3, 1);
    progress.SetRange(0, 1);
    state.BeginSection("Class Map");
    // The persist calls take a variable they can also load into, so values are copied to locals
    // first and the classes and records stay unchanged.
    int count = static_cast<int>(mClasses.size());
    PersistInt(state, "count", count, 0);
    for (std::size_t n = 0; n < mClasses.size(); ++n) {
        GPersistScope member(state, state.EntryName(n).c_str(), GPersistScope::kMember);
        std::string name = mClasses[n].cls->m_Name;
        state.PersistString("name", name);
        int id = mClasses[n].cls->m_ClassId;
        PersistInt(state, "serial id", id, 0);
    }
    state.EndSection();

    progress.SetRange(1, 1);
    state.BeginSection("Instance Map");
    count = static_cast<int>(mInstances.size());
    PersistInt(state, "count", count, 0);
    for (std::size_t n = 0; n < mInstances.size(); ++n) {
        const InstanceEntry& entry = mInstances[n];
        GPersistScope member(state, state.EntryName(n).c_str(), GPersistScope::kMember);
        int classId = entry.object.record->mClass->m_ClassId;
        int serial = entry.object.record->mSerial;
        bool core = entry.object.record->mKind == kInstanceCore;
        int contained = static_cast<int>(entry.contained.size());
        PersistInt(state, "class id", classId, 0);
        PersistInt(state, "instance id", serial, 0);
        PersistBool(state, "isCore", core, false);
        PersistInt(state, "contained count", contained, 0);
        for (std::size_t j = 0; j < entry.contained.size(); ++j) {
            const Object& inner = entry.contained[j];
            int innerClass = inner.record->mClass->m_ClassId;
            int innerSerial = inner.record->mSerial;
            // Distance from the start of the outer object: an inner one at 1016 in an outer one at
            // 1000 gives 16. The loader adds it to the new object's address to find the same part
            // again.
            int offset = static_cast<int>(reinterpret_cast<uintptr_t>(inner.address) -
                                          reinterpret_cast<uintptr_t>(entry.object.address));
            PersistInt(state, state.EntryName(j, "c").c_str(), innerClass, 0);
            PersistInt(state, state.EntryName(j, "i").c_str(), innerSerial, 0);
            PersistInt(state, state.EntryName(j, "o").c_str(), offset, 0);
        }
    }
    state.EndSection();

    state.BeginSection("Ventrix Persistence");
    int resources = mEngine != nullptr ? mEngine->CountResources(state) : 0;
    PersistInt(state, "count", resources, 0);
    state.EndSection();

    progress.SetRange(2, static_cast<int>(mClasses.size()) + 1);
    // Having no engine counts as done, so neither call below is reached with a null pointer.
    bool engineDone = mEngine == nullptr;
    for (const ClassEntry& entry : mClasses) {
        GRuntimeClass* cls = entry.cls;
        if (!HasCallbacks(cls))
            continue;
        // The engine's data goes in front of the first class with callbacks whose order is above
        // 50, or after the last class if there is none. ReadObjectsOf applies the same test; the
        // two must change together.
        if (!engineDone && static_cast<unsigned>(cls->m_Order) > 50) {
            mEngine->PersistEngine(state, progress);
            engineDone = true;
        }
        state.BeginClass(cls->m_Name);
        int version = cls->m_Version;
        int size = cls->m_Size;
        // Must equal the number of entries written below, so it skips ghosts by the same test; the
        // loader reads exactly that many.
        int instances = 0;
        for (const auto& [serial, object] : entry.bySerial)
            instances += object.record->mKind != kInstanceGhost ? 1 : 0;
        PersistInt(state, "@ Version", version, 0);
        PersistInt(state, "@ Object Size", size, 0);
        PersistInt(state, "@ Instance Count", instances, 0);
        if (cls->m_PersistStatic != nullptr)
            cls->m_PersistStatic(state, cls->m_Version);
        if (cls->m_PersistMembers != nullptr) {
            int index = 0;
            for (const auto& [serial, object] : entry.bySerial) {
                if (object.record->mKind == kInstanceGhost)
                    continue;
                // Numbers the instances actually written, without gaps, as the loader counts from
                // 0.
                state.BeginInstance(index++);
                int id = serial;
                PersistInt(state, "@ Serial ID", id, 0);
                cls->m_PersistMembers(object.address, state, cls->m_Version);
                state.EndInstance();
            }
        }
        state.EndClass();
        progress.Step();
    }
    if (!engineDone)
        mEngine->PersistEngine(state, progress);
    if (mEngine != nullptr)
        mEngine->ResourcesLoaded(state);
}

// ---------------------------------------------------------------------------------------------

GPersistLoader::GPersistLoader(GPersistEngine* engine) : mEngine(engine) {
    InstallCorePersistence();
}
GPersistLoader::~GPersistLoader() = default;

GRuntimeClass* GPersistLoader::FindClassById(int classId) const {
    const auto it = mClassById.find(classId);
    return it == mClassById.end() ? nullptr : it->second;
}

// As FindClassById, but a failure is also reported while a load is under way.
GRuntimeClass* GPersistLoader::ResolveClass(int classId) {
    GRuntimeClass* cls = FindClassById(classId);
    if (cls == nullptr && mState != nullptr)
        mState->Report(GPersistState::kPointerLookupFailure,
                       "RTTI database lookup of dynamic instance failed on class ID %d", classId);
    return cls;
}

// Asks the class for the serial and compares the address, without touching the object. This also
// tells apart a new object that was given a freed one's address, as long as its serial differs.
bool GPersistLoader::IsAlive(const Placed& placed) {
    return placed.object != nullptr &&
           placed.cls->FindInstanceBySerial(placed.serial) == placed.object;
}

// On failure the result and `*cls` are both null. The ids are those of the save, not of the
// running program.
void* GPersistLoader::Resolve(int classId, int instanceId, GRuntimeClass** cls, bool hold) {
    const auto found = mInstances.find(Key(classId, instanceId));
    const Placed* placed = found != mInstances.end() ? &found->second : nullptr;
    // A smart reference may have deleted a loaded object already (a crafted save can drop its
    // count to zero mid-load); only objects still registered are handed out.
    if (placed == nullptr || !IsAlive(*placed)) {
        if (cls != nullptr)
            *cls = nullptr;
        if (mState != nullptr)
            mState->Report(GPersistState::kPointerLookupFailure,
                           "RTTI database lookup of dynamic instance failed on class ID %d "
                           "instance ID %d",
                           classId, instanceId);
        return nullptr;
    }
    if (cls != nullptr)
        *cls = placed->cls;
    // Records that the object being read now points to this one. Objects this load did not make
    // are not its to free, so they need no record.
    if (hold && placed->made != kOutside)
        Hold(placed->made);
    return placed->object;
}

// Succeeds once for an object this load made, so two owners cannot both take it. Parts inside an
// object are not in mCreatedIndex and cannot be claimed.
bool GPersistLoader::Claim(const void* object) {
    const auto found = mCreatedIndex.find(object);
    if (found == mCreatedIndex.end() || !mClaimed.insert(object).second)
        return false;
    Hold(found->second);
    return true;
}

int GPersistLoader::FreeUnclaimed(const GRuntimeClass& cls) {
    if (cls.m_Destroy == nullptr)
        return 0;
    // Gathered first: a destroyer may free others of the class (never a claimed one, which has
    // its owner), so each is checked again before it goes.
    std::vector<std::size_t> unclaimed;
    for (std::size_t i = 0; i < mCreated.size(); ++i)
        if (mCreated[i].second == &cls && mClaimed.count(mCreated[i].first) == 0)
            unclaimed.push_back(i);
    int freed = 0;
    for (const std::size_t i : unclaimed) {
        // Objects that were never registered have no serial to check by and are left to Release.
        if (mCreatedSerial[i] < 0 || !IsMadeAlive(i))
            continue;
        cls.m_Destroy(mCreated[i].first);
        ++freed;
    }
    return freed;
}

// Gives an object that the load did not make a holder number of its own: the first gets kOutside -
// 1, the second kOutside - 2. IsHolderThere turns these back into positions 0 and 1.
int GPersistLoader::Outsider(const Placed& placed) {
    mOutsiders.push_back(placed);
    return kOutside - static_cast<int>(mOutsiders.size());
}

bool GPersistLoader::IsHolderThere(int holder) const {
    // The engine's sections and claims made outside any object's data stand for the engine,
    // which outlives every load.
    if (holder == kOutside)
        return true;
    return IsAlive(mOutsiders[static_cast<std::size_t>(kOutside - 1 - holder)]);
}

// A pointer from an object to itself says nothing about who owns it and is left out.
void GPersistLoader::Hold(int made) {
    if (made != mReading)
        mHeld.emplace_back(mReading, made);
}

// Objects made before a read error are released before the error goes on. A false result releases
// nothing: what was made stays for the caller to keep or release.
bool GPersistLoader::ReadMaps(GPersistState& state) {
    try {
        return ReadMapsOf(state);
    } catch (...) {
        ReleaseMade();
        throw;
    }
}

bool GPersistLoader::ReadMapsOf(GPersistState& state) {
    mState = &state;
    // Forgets an earlier load without freeing its objects, so those to be released must be
    // released before this point.
    mClassById.clear();
    mClassList.clear();
    mInstances.clear();
    mCreated.clear();
    mCreatedSerial.clear();
    mCreatedIndex.clear();
    mClaimed.clear();
    mHeld.clear();
    mOutsiders.clear();
    mReading = kOutside;
    bool ok = true;
    GPersistProgressStep progress(state, false, 4, 2);

    const std::unordered_map<std::string, GRuntimeClass*>& byName = ClassesByName();

    std::unordered_map<const GRuntimeClass*, int> mappedIds;
    state.BeginSection("Class Map");
    uint32_t count = 0;
    if (!PersistUInt(state, "count", count, 0)) {
        state.Report(GPersistState::kBadFileFormat, "No class map");
        ok = false;
    }
    state.CheckCount(count);
    progress.SetRange(0, static_cast<int>(count));
    for (uint32_t n = 0; n < count; ++n) {
        GPersistScope member(state, state.EntryName(n).c_str(), GPersistScope::kMember);
        std::string name;
        int id = 0;
        state.PersistString("name", name);
        PersistInt(state, "serial id", id, 0);
        std::string key = name;
        LowerString(key);
        const auto found = byName.find(key);
        const auto mapped = found != byName.end() ? mappedIds.find(found->second) : mappedIds.end();
        if (mapped != mappedIds.end()) {
            // A saver maps each class once. The same class under several ids would read its
            // instance section once per id, which makes a hostile save's load quadratic.
            state.Report(GPersistState::kBadFileFormat, "Class '%s' mapped twice (IDs #%d and #%d)",
                         name.c_str(), mapped->second, id);
            // The null entry keeps the class's place in the list; ReadObjectsOf refuses a binary
            // save that has one.
            mClassList.emplace_back(nullptr, id);
            ok = false;
        } else if (found != byName.end() && mClassById.count(id) != 0) {
            // Two classes under one id would hand one class's objects to another's callback.
            state.Report(GPersistState::kBadFileFormat, "Class ID #%d of '%s' used twice", id,
                         name.c_str());
            mClassList.emplace_back(nullptr, id);
            ok = false;
        } else if (found == byName.end()) {
            state.Report(GPersistState::kClassMissing,
                         "Cannot find saved class '%s' in RTTI database", name.c_str());
            mClassList.emplace_back(nullptr, id);
            ok = false;
        } else {
            mClassById[id] = found->second;
            mappedIds.emplace(found->second, id);
            mClassList.emplace_back(found->second, id);
        }
        progress.Step();
    }
    state.EndSection();

    state.BeginSection("Instance Map");
    count = 0;
    if (!PersistUInt(state, "count", count, 0)) {
        state.Report(GPersistState::kBadFileFormat, "No instance map");
        ok = false;
    }
    // Has to come before the reserve calls, which allocate by this number.
    state.CheckCount(count);
    progress.SetRange(1, static_cast<int>(count));
    // The count is bounded by the save's size, so this reserves no more than it holds.
    mInstances.reserve(count);
    mCreated.reserve(count);
    mCreatedSerial.reserve(count);
    mCreatedIndex.reserve(count);
    for (uint32_t n = 0; n < count; ++n) {
        GPersistScope member(state, state.EntryName(n).c_str(), GPersistScope::kMember);
        int classId = 0;
        int instanceId = 0;
        bool core = false;
        uint32_t contained = 0;
        PersistInt(state, "class id", classId, 0);
        PersistInt(state, "instance id", instanceId, 0);
        PersistBool(state, "isCore", core, false);
        PersistUInt(state, "contained count", contained, 0);
        state.CheckCount(contained);

        GRuntimeClass* cls = FindClassById(classId);
        void* object = nullptr;
        int serial = 0;
        int made = kOutside;
        if (cls == nullptr) {
            state.Report(GPersistState::kClassMissing,
                         "Cannot resolve saved class by ID #%d in save-to-RTTI database", classId);
            ok = false;
        } else if (mInstances.count(Key(classId, instanceId)) != 0) {
            state.Report(GPersistState::kBadFileFormat, "Instance #%d of class '%s' listed twice",
                         instanceId, cls->m_Name);
            ok = false;
        } else if (core) {
            // Core objects belong to the running program: they are looked up by the saved serial,
            // not made, so `made` stays kOutside and Release leaves them alone.
            object = cls->FindInstanceBySerial(instanceId);
            serial = instanceId;
            if (object == nullptr) {
                state.Report(GPersistState::kPointerLookupFailure,
                             "Core instance #%d of class '%s' not found in RTTI database",
                             instanceId, cls->m_Name);
                ok = false;
            }
        } else if (cls->m_Factory == nullptr) {
            state.Report(GPersistState::kAbstractClass,
                         "Saved instance of type '%s' is abstract in RTTI - cannot instantiate",
                         cls->m_Name);
            ok = false;
        } else {
            object = cls->m_Factory();
            GInstanceRecord* record = object != nullptr ? cls->FindInstance(object) : nullptr;
            // Whatever a factory made for a load is dynamic, whichever factory it was.
            if (record != nullptr)
                record->mKind = kInstanceDynamic;
            if (object != nullptr) {
                // The index in mCreated names this object in mHeld and mCreatedIndex.
                // mCreatedSerial grows in step with mCreated; -1 there marks an object without a
                // record.
                made = static_cast<int>(mCreated.size());
                mCreated.emplace_back(object, cls);
                mCreatedSerial.push_back(record != nullptr ? record->mSerial : -1);
                mCreatedIndex.emplace(object, made);
            }
            if (record != nullptr) {
                serial = record->mSerial;
            } else {
                // An object that is not registered under its class is never handed out (its
                // data and the pointers to it report it missing), but it is still this load's.
                object = nullptr;
            }
        }
        // Ties the saved ids to the new object and its new serial. Saved instance 12 may now be
        // 40: pointers in the save still ask for 12, while IsAlive checks 40.
        if (object != nullptr)
            mInstances.emplace(Key(classId, instanceId), Placed{object, cls, serial, made});

        // The three values are read even when the outer object is missing, because in a binary
        // save the next entry starts right after them.
        for (uint32_t j = 0; j < contained; ++j) {
            int innerClassId = 0;
            int innerId = 0;
            int offset = 0;
            PersistInt(state, state.EntryName(j, "c").c_str(), innerClassId, 0);
            PersistInt(state, state.EntryName(j, "i").c_str(), innerId, 0);
            PersistInt(state, state.EntryName(j, "o").c_str(), offset, 0);
            GRuntimeClass* inner = FindClassById(innerClassId);
            if (inner == nullptr) {
                state.Report(GPersistState::kClassMissing,
                             "Cannot resolve contained saved class by ID #%d in save-to-RTTI "
                             "database",
                             innerClassId);
                ok = false;
                continue;
            }
            if (object == nullptr)
                continue;
            // Only compared with registered addresses, never dereferenced.
            const uintptr_t address = reinterpret_cast<uintptr_t>(object) +
                                      static_cast<uintptr_t>(static_cast<intptr_t>(offset));
            // The offset comes from the save and the class may have another size now; for a size
            // of 64 the last valid offset is 63.
            const bool inside = offset >= 0 && offset < cls->m_Size;
            const GInstanceRecord* record =
                inside ? inner->FindInstance(reinterpret_cast<const void*>(address)) : nullptr;
            if (record == nullptr || mInstances.count(Key(innerClassId, innerId)) != 0) {
                state.Report(GPersistState::kContainedChanged,
                             "Contained class instance offset mismatch for '%s' - class structure "
                             "for leaf (container) class '%s' may have changed",
                             inner->m_Name, cls->m_Name);
                ok = false;
                continue;
            }
            // A contained part shares the `made` index of its outer object, so holding the part
            // keeps the whole object.
            mInstances.emplace(Key(innerClassId, innerId), Placed{reinterpret_cast<void*>(address),
                                                                  inner, record->mSerial, made});
        }
        progress.Step();
    }
    state.EndSection();
    return ok;
}

// Needs a finished ReadMaps. A false result leaves the made objects in place, while an exception
// releases those that nothing outside holds.
bool GPersistLoader::ReadObjects(GPersistState& state) {
    try {
        const bool read = ReadObjectsOf(state);
        // The reader ends with the load; a look-up after it reports nowhere rather than to it.
        mState = nullptr;
        return read;
    } catch (...) {
        // A failed load's reader goes too, and with it the steps its objects asked for.
        mState = nullptr;
        mReading = kOutside;
        mAfterRead.clear();
        ReleaseMade();
        throw;
    }
}

bool GPersistLoader::ReadObjectsOf(GPersistState& state) {
    mState = &state;
    // Runs however the load ends, a thrown read error included.
    struct Finish {
        ~Finish() { FinishCoreLoad(); }
    } finish;
    GPersistProgressStep progress(state, false, 5, 3);
    bool ok = true;
    // Checked before anything is read: a block of an unknown class has no callback that could read
    // past it, so what follows it in a binary save could not be reached.
    if (!state.IsText()) {
        for (const auto& [cls, id] : mClassList) {
            if (cls == nullptr) {
                state.Report(GPersistState::kClassMissing,
                             "Cannot read past the data of unknown class ID #%d", id);
                return false;
            }
        }
    }
    state.BeginSection("Ventrix Persistence");
    int resources = 0;
    PersistInt(state, "count", resources, 0);
    state.EndSection();

    progress.SetRange(0, static_cast<int>(mClassList.size()) + 1);
    bool engineDone = mEngine == nullptr;
    // The order of the saved class map, which is also the order in which the saver wrote the
    // blocks.
    for (const auto& [cls, savedId] : mClassList) {
        if (cls == nullptr || !HasCallbacks(cls))
            continue;
        if (!engineDone && static_cast<unsigned>(cls->m_Order) > 50) {
            mEngine->PersistEngine(state, progress);
            engineDone = true;
        }
        state.BeginClass(cls->m_Name);
        int version = 0;
        int size = 0;
        uint32_t instances = 0;
        PersistInt(state, "@ Version", version, 0);
        PersistInt(state, "@ Object Size", size, 0);
        PersistUInt(state, "@ Instance Count", instances, 0);
        state.CheckCount(instances);
        // Version and size differences are reported but do not stop the load. The callbacks
        // receive the saved version, so they can tell which layout they are reading.
        if (version != cls->m_Version)
            state.Report(GPersistState::kVersionMismatch,
                         "Class '%s' version mismatch - save is %d, RTTI is %d", cls->m_Name,
                         version, cls->m_Version);
        if (size != cls->m_Size)
            state.Report(GPersistState::kSizeMismatch,
                         "Class '%s' size mismatch - save is %d, RTTI is %d", cls->m_Name, size,
                         cls->m_Size);
        if (cls->m_PersistStatic != nullptr)
            cls->m_PersistStatic(state, version);
        if (cls->m_PersistMembers != nullptr) {
            for (uint32_t k = 0; k < instances; ++k) {
                state.BeginInstance(static_cast<int>(k));
                int serial = 0;
                PersistInt(state, "@ Serial ID", serial, 0);
                const auto found = mInstances.find(Key(savedId, serial));
                const Placed* placed = found != mInstances.end() ? &found->second : nullptr;
                // Checked again for each object, since reading an earlier one may have deleted it.
                if (placed != nullptr && placed->cls == cls && IsAlive(*placed)) {
                    // From here to the reset below, Hold books pointers to this object. A
                    // contained part books them to its outer object; one from outside gets its own
                    // number, so that Release can later see whether it still exists.
                    mReading = placed->made != kOutside ? placed->made : Outsider(*placed);
                    cls->m_PersistMembers(placed->object, state, version);
                    mReading = kOutside;
                } else {
                    state.Report(GPersistState::kPointerLookupFailure,
                                 "Instance #%d of class '%s' not found in RTTI database", serial,
                                 cls->m_Name);
                    // A text save goes on with the next instance, so one missing object does not
                    // cost the others their data.
                    ok = false;
                    if (!state.IsText()) {
                        // The instance's data cannot be skipped in a binary save.
                        state.EndInstance();
                        state.EndClass();
                        return false;
                    }
                }
                state.EndInstance();
            }
        }
        state.EndClass();
        progress.Step();
    }
    if (!engineDone)
        mEngine->PersistEngine(state, progress);
    // Runs when the objects and the engine's section have been read, so a step can rely on other
    // objects' data. The list is moved out first, because a step may call RunAfterRead and change
    // mAfterRead.
    for (const AfterReadFn step : std::exchange(mAfterRead, {}))
        step(state);
    if (mEngine != nullptr)
        mEngine->ResourcesLoaded(state);
    return ok;
}

// Null and repeated steps are ignored, so many objects can ask for the same step and it runs once,
// in the order of first request.
void GPersistLoader::RunAfterRead(AfterReadFn step) {
    if (step != nullptr &&
        std::find(mAfterRead.begin(), mAfterRead.end(), step) == mAfterRead.end())
        mAfterRead.push_back(step);
}

bool GPersistLoader::IsMadeAlive(std::size_t index) const {
    const auto& [object, cls] = mCreated[index];
    // Never handed out, so nothing but this load can have freed it.
    if (mCreatedSerial[index] < 0)
        return true;
    return cls->FindInstanceBySerial(mCreatedSerial[index]) == object;
}

// Keeps what something outside the load still holds, together with the objects linked to it.
int GPersistLoader::ReleaseMade() {
    return Release(true);
}

// Ignores holders outside the load. What remains are living objects whose class has no destroyer
// and those linked to them.
int GPersistLoader::ReleaseAllMade() {
    return Release(false);
}

// Works in four steps: group linked objects, mark the groups with no tie to the outside, free them
// with holders first, then renumber what is kept. Returns the number of destroy calls made here;
// objects that went along with their owner are not counted.
int GPersistLoader::Release(bool keepHeld) {
    const std::size_t count = mCreated.size();
    // Objects linked by pointers in either direction stand or fall together: one of them taken
    // from outside may be owned, or reached, through any other.
    std::vector<std::size_t> group(count + 1);
    for (std::size_t i = 0; i <= count; ++i)
        group[i] = i;
    // Follows the links to the group's representative and shortens the path on the way, so long
    // chains stay cheap to search.
    auto find = [&](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    // One extra slot stands for everything outside the load; a group joined to it is kept.
    const std::size_t outside = count;
    auto slot = [&](int made) { return made < 0 ? outside : static_cast<std::size_t>(made); };
    // With links 0 to 1 and outside to 1, objects 0 and 1 are kept and an unlinked object 2 is
    // freed. A link from an outside object that no longer exists does not count.
    for (const auto& [holder, held] : mHeld)
        if (holder >= 0 || (keepHeld && IsHolderThere(holder)))
            group[find(slot(holder))] = find(slot(held));
    // An object that cannot be destroyed stays, and so do its neighbours, since it may point to
    // them.
    for (std::size_t i = 0; i < count; ++i)
        if (mCreated[i].second->m_Destroy == nullptr && IsMadeAlive(i))
            group[find(i)] = find(outside);

    std::vector<bool> freeing(count);
    for (std::size_t i = 0; i < count; ++i)
        freeing[i] = find(i) != find(outside);

    // Holders first, so that an owner takes what it owns along and a destructor never meets a
    // neighbour already freed: the reverse of the order in which a walk along the pointers
    // finishes with each object puts every holder before what it holds, except within a ring,
    // which is entered at an object nobody claimed where there is one.
    std::vector<std::vector<std::size_t>> holds(count);
    // A held object marked for freeing has its holder in the same group, so that holder is being
    // freed too.
    for (const auto& [holder, held] : mHeld)
        if (holder >= 0 && freeing[static_cast<std::size_t>(held)])
            holds[static_cast<std::size_t>(holder)].push_back(static_cast<std::size_t>(held));
    std::vector<std::size_t> starts;
    // Two passes put the unclaimed objects before the claimed ones, which have an owner that
    // should go first.
    for (int claimed = 0; claimed < 2; ++claimed)
        for (std::size_t i = 0; i < count; ++i)
            if (freeing[i] && (mClaimed.count(mCreated[i].first) != 0) == (claimed == 1))
                starts.push_back(i);
    std::vector<std::size_t> order;
    order.reserve(count);
    std::vector<bool> seen(count);
    // An explicit stack instead of recursion, so that a long chain of objects cannot exhaust the
    // call stack.
    std::vector<std::pair<std::size_t, std::size_t>> walk; // (object, next pointer to follow)
    for (std::size_t start : starts) {
        if (seen[start])
            continue;
        seen[start] = true;
        walk.emplace_back(start, 0);
        while (!walk.empty()) {
            auto& [at, next] = walk.back();
            if (next < holds[at].size()) {
                // `next` is advanced before the push below, which may move the stack's storage and
                // leave `at` and `next` dangling.
                const std::size_t held = holds[at][next++];
                if (!seen[held]) {
                    seen[held] = true;
                    walk.emplace_back(held, 0);
                }
                continue;
            }
            order.push_back(at);
            walk.pop_back();
        }
    }
    // A chain A to B to C finishes as C, B, A; reversed, A is destroyed first.
    std::reverse(order.begin(), order.end());

    int freed = 0;
    for (std::size_t i : order) {
        // An owner destroyed earlier in this loop may have taken this object along.
        if (!IsMadeAlive(i))
            continue;
        mCreated[i].second->m_Destroy(mCreated[i].first);
        ++freed;
    }
    std::vector<std::pair<void*, GRuntimeClass*>> kept;
    std::vector<int> keptSerials;
    // Maps old positions to new ones: if objects 1 and 3 out of four are kept, they become 0 and
    // 1.
    std::vector<int> keptAt(count, kOutside);
    for (std::size_t i = 0; i < count; ++i) {
        // An object outside the freed groups can be gone as well, for instance deleted by a
        // reference during the load.
        if (freeing[i] || (mCreatedSerial[i] >= 0 && !IsMadeAlive(i)))
            continue;
        keptAt[i] = static_cast<int>(kept.size());
        kept.push_back(mCreated[i]);
        keptSerials.push_back(mCreatedSerial[i]);
    }
    mCreated = std::move(kept);
    mCreatedSerial = std::move(keptSerials);
    // Who holds what among the kept objects stays known, so that freeing them later still
    // frees holders first.
    std::vector<std::pair<int, int>> held;
    for (const auto& [holder, object] : mHeld) {
        const int at = keptAt[static_cast<std::size_t>(object)];
        // Negative numbers refer to mOutsiders, which is not rearranged, so they carry over
        // unchanged.
        const int by = holder < 0 ? holder : keptAt[static_cast<std::size_t>(holder)];
        if (at != kOutside && (holder < 0 || by != kOutside))
            held.emplace_back(by, at);
    }
    mHeld = std::move(held);
    // Positions have shifted, so the index by address is built anew.
    mCreatedIndex.clear();
    for (std::size_t i = 0; i < mCreated.size(); ++i)
        mCreatedIndex.emplace(mCreated[i].first, static_cast<int>(i));
    // A freed object's address may be given to a new one, which no claim may refuse.
    std::erase_if(mClaimed, [&](const void* object) { return mCreatedIndex.count(object) == 0; });
    // The entries still carry old `made` numbers and may name freed objects, so after a release no
    // saved id resolves until the next ReadMaps.
    mInstances.clear();
    // The stream may be gone by now: a later look-up reports nowhere.
    mState = nullptr;
    return freed;
}
