#pragma once
// The one object through which the game uses scripts: loads programs by name, keeps them in a
// cache of slots, starts their functions on script machines, hands out and completes the wait
// handles machines wait on, owns the export table and the reporters.

#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"
#include "engine/script/reporter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GPersistState;
class ParentControl;
class XVexilCompiler;
class XVexilExportTable;
class XVexilMachine;
class XVexilProgram;

class XVexilEngine : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    /// The cache reuses program slots only once this many exist.
    static constexpr std::size_t kProgramCacheSlots = 20;
    /// Wait handles carry the slot index in 16 bits.
    static constexpr std::size_t kMaxNotifySlots = 0x10000;

    /// kStartUnhosted starts the machine on no layer and does not run it: the caller steps it
    /// at once and stops it unless it returned, as no layer's update ever will. Conditions and
    /// expressions run so, without joining and leaving a layer's list for one step.
    enum CallMode : int { kQueue = 0, kRunToYield = 1, kRunToCompletion = 2, kStartUnhosted = 3 };

    XVexilEngine(int compileMode, int functionSet);
    /// `exports` replaces the built-in table (the game's handlers, or tests' stubs).
    XVexilEngine(int compileMode, int functionSet, std::unique_ptr<XVexilExportTable> exports);
    ~XVexilEngine() override;

    void Notify(int code) override { OnNotify(code); }

    /// Handle of the loaded program, or -1. `fileMissing` is set when no file could be opened.
    int LoadProgram(const char* name, int unused = 0, bool* fileMissing = nullptr);
    /// Loads an image or source text from memory; handle or -1.
    int BuildProgram(const char* name, const std::uint8_t* buffer, std::size_t size);
    /// Handle of the active program of that name (".vxl" optional, any letter case), or -1.
    int FindProgram(const char* name) const;
    /// True when the text compiles and binds without errors.
    bool CheckSyntax(const std::uint8_t* buffer, std::size_t size);
    void DeactivateProgram(int handle);
    void ReleaseProgram(int handle);
    /// With neither list every active program is released; see the .cpp for the lists.
    void ReleaseAllPrograms(const std::vector<ParentControl*>* release,
                            const std::vector<ParentControl*>* keep);
    bool HasFunction(int handle, const char* name) const;
    int GetFunctionCount(int handle) const;
    /// Null when the function has no name or does not exist.
    const char* GetFunctionName(int handle, int n) const;

    /// Starts a function (null or "" = function 0) in one of the call modes; machine id or -1.
    int CallFunction(int handle, const char* function, const GNotification* completion,
                     ParentControl* host, int mode);
    void StopMachine(int id);
    void StopProgramMachines(int handle);
    void StopAllMachines();
    XVexilMachine* SuspendMachine(int id);
    XVexilMachine* ResumeMachine(int id);
    void ListMachines(std::vector<int>& ids) const;

    /// A wait handle for wait record `index` of the machine.
    std::uint32_t AllocateWaitHandle(XVexilMachine* machine, std::uint32_t index);
    /// The machine no longer listens on the handle; the slot stays in use until it completes.
    void DetachWait(std::uint32_t handle, const XVexilMachine* machine);
    /// Completes the wait handle equal to the code; stale or unknown codes are ignored.
    void OnNotify(int code);

    /// Takes ownership; null returns to the built-in reporter.
    void SetUserReporter(std::unique_ptr<ZReporter> reporter);
    ZReporter& GetReporter() const { return *mReporter; }
    const XVexilExportTable& GetExportTable() const { return *mpExports; }
    /// Gives an engine that holds no program another table (the game binds its handlers to an
    /// engine a save brought back). False, and nothing changes, while any program slot is
    /// taken: its imports point into the old table.
    bool ReplaceExportTable(std::unique_ptr<XVexilExportTable> exports);

    XVexilProgram* GetProgram(int handle) const;
    XVexilMachine* GetMachine(int id) const;
    int GetMachineId(const XVexilMachine* machine) const;
    std::size_t GetProgramSlotCount() const { return mPrograms.size(); }
    std::size_t GetMachineCount() const { return mMachines.size(); }

    /// The wait-handle table as a save keeps it.
    struct NotifySlotState {
        std::uint16_t mMagic = 0;
        bool mIsUsed = false;
        /// "mMagic" and "mIsUsed" inside the element's own scope.
        bool Persist(GPersistState& state, const char* name);
    };
    std::vector<NotifySlotState> SaveNotifies() const;
    /// Restores the table from a save: no slot names a machine afterwards, so a wait handed
    /// out before the save frees its slot and resumes nothing. False (table unchanged) when the
    /// count cannot be a table of 16-bit handles.
    bool LoadNotifies(const std::vector<NotifySlotState>& slots);

    /// Member callback of the class record: "mCompileMode" and "mFunctionSet" by the names of
    /// their values (unknown names give "Release" and "debug") and "mNotifies" as a container.
    /// A stored notify count above 65536 fails the member and leaves the table as it was.
    static bool PersistMembers(void* object, GPersistState& state, int flags);

    int mCompileMode;
    int mFunctionSet;

    // Seams to the engine object and the interface layers, used by the machines too.
    static std::uint32_t Now();
    static void PostNotify(const GNotification& notification);
    static ParentControl* CurrentLayer();
    static void AttachToHost(ParentControl* host, XVexilMachine* machine);
    static void DetachFromHost(ParentControl* host, XVexilMachine* machine);

private:
    struct NotifySlot {
        std::uint16_t mGeneration = 0;
        std::uint16_t mInUse = 0;
        XVexilMachine* mpMachine = nullptr;
        std::uint32_t mIndex = 0;
    };

    std::size_t TakeProgramSlot();
    bool IsProgramRunning(const XVexilProgram* program) const;
    XVexilMachine* TakeMachine(std::size_t& index);
    int Fail(const GNotification* completion);

    std::vector<std::unique_ptr<XVexilProgram>> mPrograms;
    ZBasicReporter mBuiltInReporter;
    std::unique_ptr<ZReporter> mUserReporter;
    ZReporter* mReporter;
    std::vector<NotifySlot> mNotifies;
    std::vector<std::unique_ptr<XVexilMachine>> mMachines;
    std::unique_ptr<XVexilExportTable> mpExports;
    // Kept between builds: a game compiles a snippet for every expression it evaluates.
    std::unique_ptr<XVexilCompiler> mCompiler;
};
