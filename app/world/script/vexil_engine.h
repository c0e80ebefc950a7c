#pragma once
// The game's one door to scripts: it owns the script engine (bound to the game's handlers),
// turns command texts into small named programs, evaluates integer expressions, starts script
// functions in the three run modes and carries background scripts across a save and a load.

#include "engine/core/runtime_class.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GNotification;
class GPersistState;
class Generics;
class ParentControl;
class ScriptFunctionTable;
class XVexilEngine;
class XVexilExportTable;
class XVexilMachine;
class XVexilProgram;

class VexilEngine {
    G_DECLARE_RUNTIME_CLASS()

public:
    /// One script whose running function is a background function, as a save keeps it.
    struct BackgroundVexil {
        std::string mVexilName;
        std::string mFunctionName;
        ParentControl* mLayer = nullptr;
        bool Persist(GPersistState& state, const char* name);
    };

    /// What marks a function as a background function: it restarts after a load.
    static constexpr const char* kBackgroundMark = "_Background$";
    /// The longest expression text `EvaluateInt` takes once wrapped.
    static constexpr std::size_t kEvaluateBufferSize = 1000;

    /// The game's facade: a script engine whose exported functions call `generics`.
    explicit VexilEngine(Generics& generics);
    /// The factory's: no script engine until a load restores one.
    VexilEngine();
    virtual ~VexilEngine();
    VexilEngine(const VexilEngine&) = delete;
    VexilEngine& operator=(const VexilEngine&) = delete;

    /// Binds the exported functions of an engine a load brought back to `generics` (a loaded
    /// engine comes with the built-in table only) and reinstalls the game's reporter. Call it
    /// before `RestartBackgroundScripts`. Makes a script engine when the load gave none.
    void BindGenerics(Generics& generics);

    // ---- command texts ----
    /// "`name`:n" from the snippet counter; "#" text is a whole program, other text the body
    /// of one function (text that closes that function and adds others is refused). Handle or
    /// -1 (the errors go to the error file under that name).
    int CompileSnippet(const char* name, const char* text);
    /// Compiles the text and runs its first function to its first wait. When it does not
    /// compile the notification (or an empty one) is posted once and the result is false.
    bool RunCommand(const char* name, const char* text, const GNotification* notify = nullptr,
                    ParentControl* layer = nullptr);
    /// Compiles the text and runs its preload pass; true when that pass ran.
    bool PreloadCommand(const char* name, const char* text);
    /// True and the value when the expression ran to its end at once; false and 0 otherwise,
    /// also for text that is too long or would reach outside the expression.
    bool EvaluateInt(const char* expression, int& value);
    /// True when the text compiles as a command; the errors go to the error file.
    bool CheckSyntax(const char* text);
    /// After a load: queues each saved background function again from its start.
    void RestartBackgroundScripts();

    // ---- programs and functions ----
    /// ".vxl" is added when missing; a loaded program is returned as it is. `fileMissing` is
    /// set when no file could be opened.
    int LoadProgram(const char* name, bool* fileMissing = nullptr);
    /// A compiled image or source text; handle or -1.
    int BuildProgram(const char* name, const void* buffer, std::size_t length);
    void UnloadProgram(int handle);
    /// Counts a use and stamps the program's last use with the game time.
    void AddProgramUse(int handle);
    void DropProgramUse(int handle);
    int FindProgram(const char* name) const;
    bool IsProgramLoaded(const char* name) const;
    /// An empty or null function: whether the program exports any.
    bool HasExport(int handle, const char* function) const;
    int GetExportCount(int handle) const;
    const char* GetExportName(int handle, int index) const;
    /// A null or empty function starts the first export. Machine id or -1; on failure the
    /// notification is posted at once. Queued scripts first run at the layer's next update.
    int QueueFunction(int handle, const char* function, const GNotification* notify,
                      ParentControl* layer);
    int StartFunction(int handle, const char* function, const GNotification* notify,
                      ParentControl* layer);
    /// Runs the function's preload pass; true when it ran to its end.
    bool PreloadFunction(int handle, const char* function);
    int LoadAndQueueFunction(const char* program, const char* function, const GNotification* notify,
                             ParentControl* layer);
    int LoadAndStartFunction(const char* program, const char* function, const GNotification* notify,
                             ParentControl* layer);
    /// Stops the program's scripts, drops every use and unloads it.
    void ReleaseProgram(int handle);
    void ReleaseAllPrograms();
    /// Releases each program in use whose first running script is bound to a layer of `stop`
    /// or not of `keep`.
    void ReleaseProgramsByLayer(const std::vector<ParentControl*>* stop,
                                const std::vector<ParentControl*>* keep);
    void StopAllScripts();
    void StopScript(int id);
    void StopProgramScripts(int handle);
    void SuspendScript(int id);
    void ResumeScript(int id);
    XVexilProgram* GetProgram(int handle) const;
    XVexilMachine* GetMachine(int id) const;
    const XVexilExportTable& GetExportTable() const;
    void SetPrintInfos(bool print);
    bool GetPrintInfos() const;

    /// The script engine itself (null only in a factory-made facade before its load).
    XVexilEngine* GetScriptEngine() const { return mEngine.get(); }
    const std::vector<BackgroundVexil>& GetBackgroundVexil() const { return mBackgroundVexil; }
    static int GetSnippetCounter();

    /// "mEngine", then "mBackgroundVexil" (gathered while saving).
    static bool PersistMembers(void* object, GPersistState& state, int version);
    /// "counter": a load never lowers the running counter.
    static bool PersistStatics(GPersistState& state, int version);

private:
    void InstallReporter();
    int CallFunction(int handle, const char* function, const GNotification* notify,
                     ParentControl* layer, int mode);
    void GatherBackgroundScripts();

    // Before the engine: the engine's table points into these records.
    std::unique_ptr<ScriptFunctionTable> mFunctions;
    std::unique_ptr<XVexilEngine> mEngine;
    std::vector<BackgroundVexil> mBackgroundVexil;
    // Shared by every facade of the run, so snippet names never repeat.
    static int sCounter;
};
