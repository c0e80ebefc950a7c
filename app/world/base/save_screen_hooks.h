#pragma once
// What a save, a load or an extraction asks of the screens: whether the game may be saved over
// the layer on top, the overlays closed before the save's objects are gathered, and the screens
// shown while the frame loop stands still (the save's or load's progress, a copy's progress
// bar, the prompt for another disc). The screens install their hooks at start-up. Without them
// the game is never saved from the game's own paths, nothing is closed, and nothing is shown.
#include <memory>

class GDiscPrompter;
class GPersistProgress;

// A bar counting the steps of a long piece of work; shown while it exists.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetTotal(int total) = 0;
    virtual void Advance(int steps) = 0;
};

class SaveScreenHooks {
public:
    virtual ~SaveScreenHooks() = default;
    // Whether the game may be saved with a top layer of that type now.
    virtual bool CanSaveGame(int layerType, bool interruptible, int location);
    // Whether the player's quick key may load a game with a top layer of that type now.
    virtual bool CanLoadGame(int layerType);
    virtual void CloseSaveOverlays();
    // Null when nothing shows the progress.
    virtual std::unique_ptr<GPersistProgress> MakeProgressReporter(bool saving);
    virtual std::unique_ptr<ProgressSink> MakeProgressBar();
    // Null leaves the disc manager's own prompter in place.
    virtual std::unique_ptr<GDiscPrompter> MakeDiscPrompter();
};

// The installed hooks, or the quiet ones.
SaveScreenHooks& GetSaveScreenHooks();
// Null puts the quiet hooks back. The caller keeps ownership.
void InstallSaveScreenHooks(SaveScreenHooks* hooks);
