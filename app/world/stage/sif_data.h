#pragma once
// A location's scene description for one time block, read from the location's ".sif" file
// and the file of the location in that time block: the BSP scene and its settings, the
// models, actors, cameras, positions, regions, triggers, sound tracks, groups, and the
// lists of inset and noun-verb-case files the stage loads. Reading it registers the
// scene's nouns and gives every noun its default inspect actions.

#include "app/anim/sif_records.h"
#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class ActionData;
class NounList;

// What section headers ask of the story state; the game's flags and the script engine
// unless a reader is given its own.
class SifConditions {
public:
    virtual ~SifConditions() = default;
    // A name that is no flag, or the "Unknown" flag, counts as clear.
    virtual bool IsFlagSet(const std::string& name) const;
    // False when the expression cannot be evaluated.
    virtual bool EvaluateInt(const std::string& expression, int& value) const;
};

class SifData {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Scene types of GENERAL "custom".
    enum : int { kSceneNormal = 0, kSceneLaser = 7, kSceneLangolier = 10 };
    // Room cameras beyond this many become cinematic cameras.
    static constexpr std::size_t kMaxRoomCameras = 6;

    SifData();
    // Reads "<location>.sif", then "<location><time block>.sif"; missing files add nothing.
    SifData(int location, int timeBlock, NounList* nouns, ActionData* actions,
            const SifConditions* conditions = nullptr);
    ~SifData();
    SifData(const SifData&) = delete;
    SifData& operator=(const SifData&) = delete;

    // False when the file cannot be opened.
    bool ReadFile(const char* name);
    // The lines of one file; `name` names it in reports.
    void ReadText(const std::string& text, const char* name);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    NounList* mpNouns = nullptr;
    ActionData* mpActions = nullptr;
    std::string mNetPath;
    std::string mSceneModel;
    float mFrontClip = 0.0f;
    float mBackClip = 0.0f;
    std::string mFloorName;
    SifBoundary mBoundary;
    SifCameraBounds mCamBounds;
    GVector3 mGlobalLight{1.0f, 1.0f, 1.0f};
    std::array<std::string, 6> mSkyNames;
    bool mUseSkybox = false;
    float mDefaultFOV = 1.0471975f;
    int mSceneType = kSceneNormal;
    std::vector<SifActor> mActors;
    SifActor mEgo;
    std::vector<ModelDesc> mModels;
    std::vector<SifInspectCamera> mInspectCams;
    std::vector<SifCamera> mRoomCams;
    std::string mDefaultCam;
    std::vector<SifCamera> mCineCams;
    std::vector<SifDialogueCamera> mDlgCams;
    std::vector<SifPosition> mPositions;
    std::vector<SifRegion> mRegions;
    std::vector<SifTrigger> mTriggers;
    std::vector<std::string> mSoundTrks;
    std::vector<std::string> mActionFiles;
    std::vector<std::string> mInsetFiles;
    std::vector<SifListener> mListeners;
    std::vector<SifTransition> mTransitions;
    std::map<std::string, SifGroup, NoCaseLess> mGroups;
    std::vector<std::string> mCameraLabels;

private:
    // The section parser lines are handed to; -1 ignores them.
    struct ReadState {
        int section = -1;
        bool active = true;
        bool seenHeader = false;
        const char* file = "";
        int line = 0;
    };
    void ReadHeader(const std::string& text, ReadState& state) const;
    bool ReadLine(const std::string& text, int section);
    bool ReadGeneral(const std::string& text);
    void AddInspectActions(int noun);
    void AddDefaultActions();

    const SifConditions* mConditions = nullptr;
};
