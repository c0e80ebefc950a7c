#pragma once
// Saving and loading the game as one ".tq5" file: the save game header, then the object graph,
// compressed in the binary form. A save is built in memory and replaces the file in one step,
// so an interrupted save leaves the previous one whole; a load checks the whole file before
// the running game is touched.
#include "engine/core/system_time.h"
#include "engine/core/ui_message.h"

#include <memory>
#include <string>

class GPersistEngine;
class GPersistLoader;
class GPersistProgress;
class SaveGameHeader;

// What the last save or load did; the crash journal prints it.
struct SaveJournal {
    std::string mName;
    int mExecutableBuild = 0;
    int mExecutableMode = 0;
    GSystemTime mTimestamp{};
    int mWarnings = 0;
    bool mSuccess = false;

    // Six labelled lines, or "<No recorded journal data>\n" for an empty record.
    std::string Print() const;
};

// The game's side of a save or load. Every operation has a neutral default.
class SaveGameHost {
public:
    virtual ~SaveGameHost() = default;
    // The engine's resources, written among the objects; null for none.
    virtual GPersistEngine* GetPersistEngine() { return nullptr; }
    // Location, time block, score and disc into the header.
    virtual void CaptureGameState(SaveGameHeader&) {}
    // Interface broadcasts: 1125/1126 save, 1127/1128 load, 1129 screen change.
    virtual void Broadcast(int, int = 0, int = 0) {}
    // The running game is about to be replaced by the loaded one.
    virtual void ReleaseGame();
    // The loaded game is complete.
    virtual void OnGameLoaded() {}
    // The loaded game, its interface told of any change of screen size, takes the player's
    // input up again.
    virtual void ResumeAfterLoad() {}
    // A load that failed after the running game was given up hands its loader over: what the
    // game's objects took from it stays theirs until they let go of it, and only then can the
    // rest be freed (GPersistLoader::ReleaseAllMade). Dropped by default: whatever the game's
    // objects hold stays with them.
    virtual void KeepGivenUpLoad(std::unique_ptr<GPersistLoader> loader);
    // The save directory a bare name is put in (the "Save Game Path" setting as the settings
    // store reads it); empty: a name is used as given.
    virtual std::string GetSaveDirectory() { return {}; }
    // Before anything else: the game closes its overlays and settles its activation.
    virtual void PrepareForSaveOrLoad() {}
    // The progress screen the game shows from now on (null for none), and its end.
    virtual GPersistProgress* BeginProgress(bool /*saving*/) { return nullptr; }
    virtual void EndProgress() {}
    // Failures and warnings for the player (the engine's message box by default).
    virtual void ShowMessage(const std::string& text);
    // The pause after a save or load that went through, with the finished progress screen
    // still up (a sleep by default).
    virtual void Linger(int ms);
};

// The engine's side of a save filled from what the engine has: its resource tables among the
// objects, and the interface broadcasts through the interface hooks.
class EngineSaveHost : public SaveGameHost {
public:
    EngineSaveHost();
    ~EngineSaveHost() override;
    GPersistEngine* GetPersistEngine() override { return mPersistEngine.get(); }
    void Broadcast(int message, int value1 = 0, int value2 = 0) override;

private:
    std::unique_ptr<GPersistEngine> mPersistEngine;
};

// Thrown when a load failed after the running game was replaced: nothing can go on.
constexpr int kGameStateLost = 0x43525348;

// "name" + ".tq5" when it has no dot; the save directory in front when it has no "\" and no
// ":" (and no "/"). `saveDir` is the "Save Game Path" setting.
std::string BuildSavePath(const std::string& name, const std::string& saveDir);
// True when the file is a save of this game. Never throws.
bool IsSaveFile(const std::string& path);
// Reads the header of a save of this game (description, thumbnail, ...) for a load screen;
// false when the file is not one. Never throws.
bool ReadSaveHeader(const std::string& path, SaveGameHeader& header);

// `name` becomes the file's path through BuildSavePath with the host's save directory.
bool SaveGame(SaveGameHost& host, SaveJournal& journal, const std::string& name,
              const std::string& description, bool binary, int timeBlockOverride);
bool LoadGame(SaveGameHost& host, SaveJournal& journal, const std::string& name);

// "An error occurred while saving the game: 'Write error'" and the like, followed by a line
// naming the file (as the system writes its path) when one is given.
std::string SaveFailureText(bool saving, int code, const std::string& path = std::string());
