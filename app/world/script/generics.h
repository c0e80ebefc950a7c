#pragma once
// The object every script command is a method of: the game's handlers for exported script
// functions call `Generics` and nothing else. One method per production and development
// function (declared from the engine's table at build time, see tools/gengenerics); three
// methods serve several script functions each. A method returns the handler's code: 0 done or
// started (a wait notification it was given is posted when the work ends), 1 nothing to wait
// for, 3 stop the calling script.

#include "app/world/script/generic_jobs.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class GNotification;
class GPersistState;
class ParentControl;
class VexilEngine;
struct XVexilContext;

class Generics {
    G_DECLARE_RUNTIME_CLASS()
    /// The commands that call, load and stop scripts go through `vexil` once it is set.
    explicit Generics(VexilEngine* vexil = nullptr);
    virtual ~Generics();
    Generics(const Generics&) = delete;
    Generics& operator=(const Generics&) = delete;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // ---- deferred jobs, timers and machines ----
    /// A change of place or time block (0: keep the current one) once no action plays; the
    /// script's notification is posted when the change is complete.
    void WarpTo(GNotification* notify, int location, bool force);
    void WarpToLocationTime(GNotification* notify, int location, int timeBlock, bool force);
    void WarpToTime(GNotification* notify, int timeBlock, bool force);
    /// A timer the calling script waits on; 1 (nothing started) when it does not wait.
    int SetTimer(GNotification* notify, XVexilContext* context, int ms);
    /// Every timer of a background function becomes due at `time`.
    void SetBackgroundTimersDue(int time);
    /// Takes the machine; it leaves (and is deleted) after its last step.
    void AddFSM(GenericFSM* fsm);
    void RemoveFSM(GenericFSM* fsm);
    GenericWaiter& GetWaiter() { return mWaiter; }
    /// Reads "<location> <time block>" or "<time block> <location>" (either may be left out
    /// after the first); false when a code given is unknown or nothing is given.
    static bool ParseWarp(std::string_view text, int& location, int& timeBlock);
    /// `Warp`; the console warps with force on.
    int WarpCommand(GNotification* notify, const char* text, bool force);
    const std::vector<GenericTimer*>& GetTimers() const { return mTimers; }
    /// Deletes every script timer; their waiting scripts are gone by then.
    void ClearTimers();
    const std::vector<GenericFSM*>& GetFSMs() const { return mFSMs; }

    void SetVexilEngine(VexilEngine* vexil) { mVexil = vexil; }
    VexilEngine* GetVexilEngine() const { return mVexil; }

#include "app/world/script/generics_methods.inc"

    // ---- one implementation behind several script functions ----
    /// StartAnimation, LoopAnimation, StartMoveAnimation, StartMom, StartYak: kind -1
    /// ordinary, 1 lip-sync, 2 talking.
    int StartAnimation(int preload, GNotification* notify, int kind, int loop, int move,
                       const char* name);
    /// PlayFullScreenMovie, PlayFullScreenMovieX, PlayMovie.
    int PlayMovie(int preload, GNotification* notify, const char* name, int fullScreen,
                  int autoClose);
    /// CallVexil, CallDefaultVexil, CallGlobalVexil, CallIndexedVexil, Call, CallGlobal: a
    /// null or empty function is the program's first export; a null layer the current one.
    int CallVexil(int preload, GNotification* notify, const char* program, const char* function,
                  ParentControl* layer);

    /// EnableInterpolation, DisableInterpolation: the switch for animations made later, every
    /// loaded animation and the walkers' animations.
    static void SetInterpolation(bool on);

    /// Reads a file ahead by its kind (extension), for a preload pass; 1 when it is missing or
    /// cannot be read. `function` names the function of a program to preload.
    int Preload(const char* fileName, const char* function);

    // ---- texts of the scene, debugging and file commands ----
    /// The dialogue camera names of a text split at spaces, commas and tabs, at most six.
    static std::vector<std::string> SplitCameraNames(std::string_view text);
    struct DebugFlags {
        std::uint32_t bits = 0;
        bool heapCheck = false; // named a heap check, which changes nothing
    };
    /// Reads "A|B|..." of the engine's debug flags ("All", "None") or one heap-check name;
    /// false for a name of neither.
    static bool ReadDebugFlags(std::string_view text, DebugFlags& out);
    /// Where an archive entry is extracted to inside the directory; false for a name that
    /// would land outside it ("..", a root, a drive letter) or is empty.
    static bool ExtractTarget(const std::string& directory, std::string_view name,
                              std::string& target);

    /// The layer that global calls bind to; null without an interface.
    static ParentControl* GetPausingGlobalLayer();

    /// The script functions that still answer "not available yet", in table order.
    static std::span<const char* const> GetPendingCommands();

    /// Writes nothing to the result but its empty value, logs "Script function NAME is not
    /// available yet" the first time per name, and returns 1 so a waiting script goes on.
    int NotAvailable(const char* name);
    int NotAvailable(const char* name, int* result);
    int NotAvailable(const char* name, float* result);
    int NotAvailable(const char* name, const char** result);

protected:
    /// Where a screen shot goes: the first free "<directory><base>_NNN.png", or "" when all
    /// thousand names are taken.
    static std::string NextScreenShotName(const std::string& directory, const std::string& base);
    int SaveScreenShot(bool front);

    std::vector<GenericTimer*> mTimers;
    GenericWaiter mWaiter;
    std::vector<GenericFSM*> mFSMs;
    std::string mLastDialogue;

private:
    // ---- actor commands that share a body ----
    int SetFidgetScript(int preload, GNotification* notify, int kind, const char* actorName,
                        const char* gasName);
    int StartFidgetOf(GNotification* notify, int kind, const char* actorName);
    int StartLines(int preload, GNotification* notify, const char* licensePlate, int numLines,
                   bool fidgets);
    int ContinueLines(int preload, GNotification* notify, int numLines, bool fidgets);
    // The preload pass of dialogue: the lines' ".yak" files from `mLastDialogue` on, which
    // moves past each line loaded. A continued dialogue ends quietly at a missing line.
    int PreloadDialogueLines(int numLines, bool continued);

    VexilEngine* mVexil;
    // A text a command returns lives here until the script has copied it.
    std::string mReturnText;
    // Names of script functions, which live as long as the program.
    std::unordered_set<std::string_view> mReportedPending;
};
