#pragma once
// The application's manager of place and time: it knows the current location and time block
// and performs every change of either (the time-block screen on a change of time block, the
// old stage unloaded, the new one built, the scene's enter action), runs the scripts' noun-verb
// timers and keeps the small record of recently used scene resources.
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"
#include "engine/core/timer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CharacterInfo;
class CharacterInfoTable;
struct FaceInfo;
struct FloorData;
class LayerPushOperation;
class SifConditions;
template <class T> class RefHolder;
class Stage;

// A script's noun-verb timer: when due, the noun's action for the verb runs.
class StageTimer : public Timer {
    G_DECLARE_RUNTIME_CLASS()

public:
    StageTimer();
    explicit StageTimer(LoadPath path);
    StageTimer(int noun, int verb, int period);
    ~StageTimer() override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::uint16_t mSerial = 0;
    int mNoun = 0;
    int mVerb = 0;
};

// Which frames a location's scene resources were in use.
struct SceneLoad {
    int location = 0;
    int firstFrame = 0;
    int lastFrame = 0;
    bool Persist(GPersistState& s, const char* name);
};

class StageMgr : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Notification codes: the upper 16 bits say what, the lower 16 which timer.
    enum : int { kCodeTimer = 0x10000, kCodeRemoveTitle = 0x20000 };
    // The map location: no stage is built there.
    static constexpr int kMapLocation = 47;
    // State messages of a change.
    enum : int { kStateLoaded = 1, kStateChanged = 2, kStateUnloadStart = 3, kStateUnloadEnd = 4 };
    static constexpr int kSoundFadeMs = 1250;
    static constexpr int kTimerRetryMs = 2000;

    StageMgr();
    explicit StageMgr(LoadPath path);
    ~StageMgr() override;
    StageMgr(const StageMgr&) = delete;
    StageMgr& operator=(const StageMgr&) = delete;

    void SetLocationTime(int location, int timeBlock, bool force, const GNotification& notify);
    void ChangeLocationTime(int location, int timeBlock, bool force, const GNotification& notify,
                            bool showTransition);
    void OnTimeBlockScreenDone(int location, int timeBlock, bool force,
                               const GNotification& notify);
    void UnloadStage();
    void LoadStage();
    void StartNewGame(const GNotification& notify);
    void ReloadCurrent(const GNotification& notify);
    void SetGameTimer(int noun, int verb, int ms);
    void Notify(int code) override;
    void OnEgoChanged();
    static int GetDiscForTimeBlock(int timeBlock);
    // The game's current disc becomes the time block's.
    static void SetDiscForTimeBlock(int timeBlock);
    void Reset();
    void Shutdown();
    // After a load the stage's scene takes its place in the game view and the camera again.
    void OnGameLoaded();

    // The first change of place starts the game (the application's second managers).
    virtual void OnFirstChange();
    // The time-block screen plays between two time blocks, and before a new game's first
    // place, and calls back when done; without a layer manager the change goes on at once.
    virtual void ShowTimeBlockScreen(int oldTimeBlock, int newTimeBlock, bool movie, int location,
                                     bool force, const GNotification& notify);
    // What stages read their section conditions through (null: the game's).
    void SetConditions(const SifConditions* conditions) { mConditions = conditions; }

    // The characters and faces the stage's actors are dressed from, read on first use (the
    // game's files are not open while the managers are made) and never saved.
    RefHolder<CharacterInfo> GetCharacterInfo(const std::string& name);
    RefHolder<FaceInfo> GetFaceInfo(const std::string& name);
    const CharacterInfoTable& GetCharacterTable();
    // The floor map and footstep tables, read after the characters and never saved.
    void LoadFloorData();
    const FloorData& GetFloorData();
    std::string GetFloorType(const std::string& modelName);

    Stage* GetStage() const { return mStage; }
    int GetLocation() const { return mCurrentLocation; }
    int GetTimeBlock() const { return mCurrentTime; }
    const std::vector<StageTimer*>& GetTimers() const { return mTimers; }
    const std::vector<SceneLoad>& GetSceneLoads() const { return mSceneDataLoadTimes; }
    void NoteSceneDataUse(int location, int frame);
    void TrimSceneDataCache(int location, int frame);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    Stage* mStage = nullptr;
    int mCurrentLocation = 0;
    int mCurrentTime = 0;
    int mLastLocation = 0;
    int mLastTime = 0;
    int mEgo = 0;
    bool mInitialized = false;
    std::vector<StageTimer*> mTimers; // owned
    bool mbPreventVerbCancel = false;
    bool mbVerbModal = false;
    int mSceneDataMaxDepth = 1;
    std::vector<SceneLoad> mSceneDataLoadTimes;
    // Frames counted by changes of place, for the resource records.
    int mFrame = 0;

private:
    void DeleteTimers();
    // With the engine's resource tracking on, a change of place unloads every unlocked resource
    // and starts a new block of the tracking report.
    void RestartResourceTracking();
    // Brings the game view to the top for a place with a stage: what covers it goes
    // (`uncovered`), and a view not in the stack is pushed, its first stage run; the push is
    // returned for its later stages (null when nothing had to be pushed).
    std::unique_ptr<LayerPushOperation> RaiseGameLayer(int location, bool& uncovered);
    void EvictOldest();
    int ComputeMaxDepth() const;

    const SifConditions* mConditions = nullptr;
    std::unique_ptr<CharacterInfoTable> mCharacterTable;
    std::unique_ptr<FloorData> mFloorData;
};
