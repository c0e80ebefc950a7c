#pragma once
// Saving and loading whole object graphs: every live object of every registered class,
// with a class map and an instance map, so pointers between objects are written as
// (class id, instance id) pairs and resolved on loading.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class GPersistState;
class GPersistHeader;
class GRuntimeClass;
struct GInstanceRecord;

// Progress within one phase of a save or load; Step() advances one item.
class GPersistProgressStep {
public:
    // Sub-range tables of the phases: 0 BuildMaps, 1 WriteObjects, 2 ReadMaps, 3 ReadObjects.
    GPersistProgressStep(GPersistState& state, bool saving, int phase, int table);
    virtual ~GPersistProgressStep();
    GPersistProgressStep(const GPersistProgressStep&) = delete;
    GPersistProgressStep& operator=(const GPersistProgressStep&) = delete;

    // Moves to sub-range `range` covering `items` steps.
    void SetRange(int range, int items);
    virtual void Step();

private:
    void Send(float fraction);
    GPersistState& mState;
    bool mSaving;
    int mPhase;
    int mTable;
    float mStart = 0.0f;
    float mStep = 0.0f;
    int mCount = 0;
};

// The engine's part of a save: its resources, written among the class blocks.
class GPersistEngine {
public:
    virtual ~GPersistEngine() = default;
    virtual int CountResources(GPersistState& state) = 0;
    virtual void PersistEngine(GPersistState& state, GPersistProgressStep& step) = 0;
    // After-load hooks of the resources.
    virtual void ResourcesLoaded(GPersistState& state) = 0;
};

class GPersistSaver {
public:
    explicit GPersistSaver(GPersistEngine* engine = nullptr);
    ~GPersistSaver();

    void BuildMaps(GPersistState& state);
    void WriteHeader(GPersistState& state, GPersistHeader& header);
    void WriteObjects(GPersistState& state);
    // Binary streams only: stores size and checksum and writes the header again.
    void RewriteHeader(GPersistState& state, GPersistHeader& header, uint32_t fileSize,
                       uint32_t checksum);

    struct Object {
        void* address;
        GInstanceRecord* record;
    };
    struct ClassEntry {
        GRuntimeClass* cls;
        // In serial order, each serial once (a class numbers its instances itself).
        std::vector<std::pair<int, Object>> bySerial;
    };
    struct InstanceEntry {
        Object object;
        std::vector<Object> contained;
    };
    const std::vector<ClassEntry>& GetClassMap() const { return mClasses; }
    const std::vector<InstanceEntry>& GetInstanceMap() const { return mInstances; }

private:
    GPersistEngine* mEngine;
    std::vector<ClassEntry> mClasses;
    std::vector<InstanceEntry> mInstances;
};

class GPersistLoader {
public:
    explicit GPersistLoader(GPersistEngine* engine = nullptr);
    ~GPersistLoader();

    // True when every saved class and instance could be placed.
    bool ReadMaps(GPersistState& state);
    // True when every saved instance was found. A binary save naming a class this build
    // does not know cannot be read past that class, so it fails before reading objects.
    bool ReadObjects(GPersistState& state);

    // A first pass over a save, from its maps on: true when its maps (and, in a text save,
    // its class blocks) are whole and every class and core object they name is here, so that
    // ReadMaps (and a text save's ReadObjects) cannot fail part-way through. Nothing is
    // created, changed or reported; `why` says what is wrong. Values are data: not judged.
    bool CheckStructure(GPersistState& state, std::string& why) const;

    // Reports code 9 through `state` when given one.
    GRuntimeClass* ResolveClass(int classId);
    // An object of this load by its saved ids. A look-up that holds records that the object
    // being read took it: one taken by an object the load did not make stays when the load
    // fails (see ReleaseMade). A weak one records nothing, for pointers to objects owned
    // elsewhere.
    void* Resolve(int classId, int instanceId, GRuntimeClass** cls = nullptr, bool hold = true);
    GRuntimeClass* FindClassById(int classId) const;
    void SetState(GPersistState* state) { mState = state; }

    // True the first time an object that this load made is claimed by an owner: a crafted save
    // must not give one object to two owners that would both delete it, nor make an owner of
    // an object the load did not make (a core object, or one embedded in another).
    bool Claim(const void* object);
    // Frees the objects of the class that this load made, that are still registered and that
    // no owner claimed: a class whose objects live only inside an owner (a control's tip) may
    // come in a save without one (its owner was left out), and nothing else would free them.
    // Run once every object is read (RunAfterRead); returns how many were freed.
    int FreeUnclaimed(const GRuntimeClass& cls);

    // A step that judges what several objects read hold together (links that only make sense
    // once both ends are read): run once every object is read, before the engine's resources
    // are told, in the order first asked for; asked for again in the same load it runs once. A
    // load that stops part-way runs none.
    using AfterReadFn = void (*)(GPersistState& state);
    void RunAfterRead(AfterReadFn step);

    // Objects made by ReadMaps (not the core ones found) and not freed again, in creation order.
    const std::vector<std::pair<void*, GRuntimeClass*>>& GetCreated() const { return mCreated; }

    // Frees what this load made that nothing outside it can hold: a load that fails leaves no
    // object of its own behind. An object stays when an object the load did not make (a core
    // object, the engine's sections) and that is still there took a pointer to it or to
    // anything linked with it by pointers, or when its class has no destroyer: its holder
    // releases it. Once a holder is gone (a given-up game's managers deleted), a release again
    // frees what only it held, whoever owned it before. The rest goes,
    // holders before what they hold, each only while it is still registered (an owner may
    // have taken it along). Nothing is resolved afterwards. ReadMaps and ReadObjects do this
    // themselves when a read error is thrown; returns how many objects were freed.
    int ReleaseMade();
    // Frees everything this load made that is still registered and has a destroyer, whoever
    // took a pointer to it, in the same order: for a caller whose own objects have let go of
    // what the load gave them (a harness emptying its world after every load). What an earlier
    // release kept is freed as well, its holders still first.
    int ReleaseAllMade();

private:
    // Serials are never reused, so a placed object is still the one placed exactly while its
    // class finds it by the serial it had (a hash look-up, where a search by address walks a
    // tree): a smart reference may have deleted it meanwhile.
    struct Placed {
        void* object;
        GRuntimeClass* cls;
        int serial;
        // The made object this is or lies in (an index of mCreated), -1 for a core one.
        int made;
    };
    static constexpr int kOutside = -1;
    static std::uint64_t Key(int classId, int instanceId) {
        return (std::uint64_t{static_cast<std::uint32_t>(classId)} << 32) |
               static_cast<std::uint32_t>(instanceId);
    }
    static bool IsAlive(const Placed& placed);

    GPersistEngine* mEngine;
    GPersistState* mState = nullptr;
    std::map<int, GRuntimeClass*> mClassById;
    std::vector<std::pair<GRuntimeClass*, int>> mClassList;
    std::unordered_map<std::uint64_t, Placed> mInstances;
    bool ReadMapsOf(GPersistState& state);
    bool ReadObjectsOf(GPersistState& state);
    bool IsMadeAlive(std::size_t index) const;
    int Release(bool keepHeld);
    void Hold(int made);
    // The holder number of a core object whose data is read: below kOutside.
    int Outsider(const Placed& placed);
    bool IsHolderThere(int holder) const;

    std::vector<std::pair<void*, GRuntimeClass*>> mCreated;
    // Per made object: its serial, -1 when its class did not register it (never handed out).
    std::vector<int> mCreatedSerial;
    std::unordered_map<const void*, int> mCreatedIndex;
    std::unordered_set<const void*> mClaimed;
    // Who took a pointer to which made object while the objects were read: (holder, held),
    // the holder kOutside for the engine's sections, and below it a core object of mOutsiders.
    std::vector<std::pair<int, int>> mHeld;
    std::vector<Placed> mOutsiders;
    int mReading = kOutside;
    std::vector<AfterReadFn> mAfterRead;
};

// The next session serial id of this run (the first save gets 1).
int NextSessionSerial();
