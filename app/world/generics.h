#pragma once
// The object every script command is a method of: the game's handlers for exported script
// functions call `Generics` and nothing else. One method per production and development
// function (declared from the engine's table at build time, see tools/gengenerics); three
// methods serve several script functions each. A method returns the handler's code: 0 done or
// started (a wait notification it was given is posted when the work ends), 1 nothing to wait
// for, 3 stop the calling script.

#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

class GNotification;
class ParentControl;
class VexilEngine;
struct XVexilContext;

class Generics {
public:
    /// The commands that call, load and stop scripts go through `vexil` once it is set.
    explicit Generics(VexilEngine* vexil = nullptr);
    virtual ~Generics();
    Generics(const Generics&) = delete;
    Generics& operator=(const Generics&) = delete;

    void SetVexilEngine(VexilEngine* vexil) { mVexil = vexil; }
    VexilEngine* GetVexilEngine() const { return mVexil; }

#include "app/world/generics_methods.inc"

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

private:
    VexilEngine* mVexil;
    // Names of script functions, which live as long as the program.
    std::unordered_set<std::string_view> mReportedPending;
};
