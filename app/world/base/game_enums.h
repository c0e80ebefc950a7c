#pragma once
// The game's small enumerations. Their values travel through scripts, data files and saves
// by name, so each keeps the name table and the lookup rule the data was written with.

// One enumeration: the names of the values first .. first + count - 1, in order.
struct GameEnum {
    const char* const* names;
    int first;
    int count;
    // Rows before this one are never matched by name (a value that may be shown but not
    // asked for).
    int searchFrom;
    // What a failed FromString leaves in its out value, unless keepOnFail.
    int unknown;
    bool keepOnFail;

    bool IsValid(int value) const { return value >= first && value < first + count; }
    // "" for a value outside the enumeration.
    const char* ToString(int value) const;
    // Case-blind search in table order; the value found, or the enumeration's unknown.
    bool FromString(const char* text, int& value) const;
};

extern const GameEnum kGameState;
extern const GameEnum kLayerType;
// The layer types as saves read them: every name, "CloseUp" too, comes back as its value.
extern const GameEnum kLayerTypeInSaves;
extern const GameEnum kErrorSeverity;
extern const GameEnum kInvItemState;
extern const GameEnum kPuzzleType;
extern const GameEnum kInsetType;
extern const GameEnum kModelType;
extern const GameEnum kApproachType;
extern const GameEnum kCameraType;
extern const GameEnum kTextAlignment;
extern const GameEnum kSwingState;
extern const GameEnum kPendulumEgoState;
extern const GameEnum kUIKeyType;

// The actions a key can be bound to; the key translator keeps one key per value.
enum UIKeyType {
    UIKeyType_Back,
    UIKeyType_Top,
    UIKeyType_Inventory,
    UIKeyType_Pause,
    UIKeyType_Pause2,
    UIKeyType_QuickSave,
    UIKeyType_QuickLoad,
    UIKeyType_GammaUp,
    UIKeyType_GammaDown,
    UIKeyType_Help,
    UIKeyType_Help2,
    UIKeyType_Console,
    UIKeyType_SkipAction,
    UIKeyType_SkipGlide,
    UIKeyType_SkipEgoWalk,
    UIKeyType_SkipDialogueLine,
    UIKeyType_SkipMovie,
    UIKeyType_ForwardCamera,
    UIKeyType_BackwardCamera,
    UIKeyType_LeftCamera,
    UIKeyType_RightCamera,
    UIKeyType_ForwardCamera2,
    UIKeyType_BackwardCamera2,
    UIKeyType_LeftCamera2,
    UIKeyType_RightCamera2,
    UIKeyType_LevelCamera,
    UIKeyType_WalkCameraMod,
    UIKeyType_FlyCameraMod,
    UIKeyType_StrafeCameraMod,
    UIKeyType_PitchCameraMod,
    UIKeyType_LevelCameraMod,
    UIKeyType_FastCameraMod,
    UIKeyType_Count
};

// Sound types are bits, not rows: 1 "SFX", 2 "Ambient", 4 "Music", 8 "Dialogue"; any other
// value is "Unknown", and only the four names are read back.
const char* SoundTypeToString(int type);
bool SoundTypeFromString(const char* text, int& type);

// Makes saves write layer, approach and model types by the game's names and numbers.
void InstallGameEnumerations();
