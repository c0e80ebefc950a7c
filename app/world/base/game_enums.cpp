/*
 * Converts the game's enumeration values to names and back through constant tables. Each GameEnum
 * pairs a name array with the value of its first row and its rules for a failed search, so
 * ToString and FromString are the same code for all of them. Sound types go through a separate
 * table because their values are bits. InstallGameEnumerations hands the layer, approach and model
 * conversions to the engine, and has to run before anything relies on those names.
 */
#include "app/world/base/game_enums.h"

#include "engine/core/string_utils.h"
#include "engine/storage/name_tables.h"

namespace {

// Takes the array by reference, so the length comes from its type and a mere pointer does not
// compile.
template <int N> constexpr int Count(const char* const (&)[N]) {
    return N;
}

// In this and the following tables a row's position determines its value, so inserting or
// reordering names renumbers everything after the change.
const char* const kGameStates[] = {"IdleState", "PlayingActionState", "SkippingActionState",
                                   "PlayingMovieState", "ZelterHandsOffState"};
const char* const kLayerTypes[] = {"CloseUp",      "ConfigControls", "ConfirmQuit", "Fingerprint",
                                   "GameHelp",     "Inset",          "Inventory",   "LSR",
                                   "ModalMessage", "Movie",          "Pause",       "Scene",
                                   "TimeBlock",    "Title",          "Death",       "Finished"};
const char* const kErrorSeverities[] = {"Unknown", "Fatal", "SeriousError", "ResTrack"};
const char* const kInvItemStates[] = {"Unknown", "NotPlaced", "Placed", "WrenHas",
                                      "TobyHas", "BothHave",  "Used"};
const char* const kPuzzleTypes[] = {"Normal",        "Bridge", "Chess",    "Circle",
                                    "CoordinateDev", "Demon",  "Hex",      "Laser",
                                    "Angels",        "Holy",   "Langolier"};
const char* const kInsetTypes[] = {"Normal"};
const char* const kModelTypes[] = {"Ego",   "Actor",   "Prop",   "GasProp",
                                   "Scene", "HitTest", "NoClick"};
const char* const kApproachTypes[] = {"NoApproach",    "WalkTo",       "WalkToAnim", "WalkNear",
                                      "WalkNearModel", "WalkToRegion", "TurnTo",     "TurnToModel",
                                      "WalkToSee",     "UserWalk"};
const char* const kCameraTypes[] = {"Unknown", "Inspect", "Room", "Cinematic", "Dialogue"};
const char* const kTextAlignments[] = {"Baseline", "Center", "AbsoluteCenter", "AbsoluteBottom",
                                       "AbsoluteTop"};
const char* const kSwingStates[] = {"MidSwing", "UpSwing", "DownSwing"};
const char* const kPendulumEgoStates[] = {
    "TobyOut",      "TobyRing",          "TobyPend",
    "TobyAltar",    "TobyDying",         "TobyDyingRing",
    "TobyDeadRing", "TobyJumpingToRing", "TobyFinishingJumpToRing",
    "TobyRingAnim", "TobyPendAnim"};
// Rows must stand in the order of the UIKeyType enumerators in the header, since a row's index is
// used as the enumerator's value.
const char* const kUIKeyTypes[] = {"UIKeyType_Back",
                                   "UIKeyType_Top",
                                   "UIKeyType_Inventory",
                                   "UIKeyType_Pause",
                                   "UIKeyType_Pause2",
                                   "UIKeyType_QuickSave",
                                   "UIKeyType_QuickLoad",
                                   "UIKeyType_GammaUp",
                                   "UIKeyType_GammaDown",
                                   "UIKeyType_Help",
                                   "UIKeyType_Help2",
                                   "UIKeyType_Console",
                                   "UIKeyType_SkipAction",
                                   "UIKeyType_SkipGlide",
                                   "UIKeyType_SkipEgoWalk",
                                   "UIKeyType_SkipDialogueLine",
                                   "UIKeyType_SkipMovie",
                                   "UIKeyType_ForwardCamera",
                                   "UIKeyType_BackwardCamera",
                                   "UIKeyType_LeftCamera",
                                   "UIKeyType_RightCamera",
                                   "UIKeyType_ForwardCamera2",
                                   "UIKeyType_BackwardCamera2",
                                   "UIKeyType_LeftCamera2",
                                   "UIKeyType_RightCamera2",
                                   "UIKeyType_LevelCamera",
                                   "UIKeyType_WalkCameraMod",
                                   "UIKeyType_FlyCameraMod",
                                   "UIKeyType_StrafeCameraMod",
                                   "UIKeyType_PitchCameraMod",
                                   "UIKeyType_LevelCameraMod",
                                   "UIKeyType_FastCameraMod"};
// Catches a name added without its enumerator, or the reverse; it compares only the counts, so two
// swapped rows still compile.
static_assert(Count(kUIKeyTypes) == UIKeyType_Count);

// Values first..: rows searched from `searchFrom`, `unknown` on a miss (or the old value).
constexpr GameEnum Make(const char* const* names, int count, int first, int searchFrom, int unknown,
                        bool keepOnFail = false) {
    // The fields are filled by position in the order GameEnum declares them, which puts first
    // before count, unlike this function's parameters.
    return {names, first, count, searchFrom, unknown, keepOnFail};
}

} // namespace

// A miss yields 0, which is also IdleState, so only FromString's return value tells the two apart.
const GameEnum kGameState = Make(kGameStates, Count(kGameStates), 0, 0, 0);
// The search skips row 0: "CloseUp" is written for value 0, but reading it fails and gives -1.
const GameEnum kLayerType = Make(kLayerTypes, Count(kLayerTypes), 0, 1, -1);
// Same names and values as kLayerType, but searched from row 0, so value 0 survives being written
// and read back.
const GameEnum kLayerTypeInSaves = Make(kLayerTypes, Count(kLayerTypes), 0, 0, -1);
// Values start at -1, so "Unknown" is -1 and "Fatal" is 0. Searching from row 1 makes the text
// "Unknown" fail, though the out value is still -1.
const GameEnum kErrorSeverity = Make(kErrorSeverities, Count(kErrorSeverities), -1, 1, -1);
const GameEnum kInvItemState = Make(kInvItemStates, Count(kInvItemStates), -1, 1, -1);
const GameEnum kPuzzleType = Make(kPuzzleTypes, Count(kPuzzleTypes), 0, 0, 0);
const GameEnum kInsetType = Make(kInsetTypes, Count(kInsetTypes), 0, 0, 0);
// The only entry that keeps the old value: after a miss the caller's variable is untouched and the
// 0 given as unknown goes unused.
const GameEnum kModelType = Make(kModelTypes, Count(kModelTypes), 0, 0, 0, true);
const GameEnum kApproachType = Make(kApproachTypes, Count(kApproachTypes), 0, 0, 0);
const GameEnum kCameraType = Make(kCameraTypes, Count(kCameraTypes), -1, 1, -1);
const GameEnum kTextAlignment = Make(kTextAlignments, Count(kTextAlignments), 0, 0, 0);
const GameEnum kSwingState = Make(kSwingStates, Count(kSwingStates), 0, 0, 0);
const GameEnum kPendulumEgoState = Make(kPendulumEgoStates, Count(kPendulumEgoStates), 0, 0, 0);
// Row 0 is a real action here, so a miss gives -1 rather than a value that could index a key.
const GameEnum kUIKeyType = Make(kUIKeyTypes, Count(kUIKeyTypes), 0, 0, -1);

// Never returns null, so the result can be used as a string without a test; the range check also
// guards the array index.
const char* GameEnum::ToString(int value) const {
    // Subtracting first turns a value into a row: for kInvItemState, value 2 reads row 2 - (-1) =
    // 3, "WrenHas".
    return IsValid(value) ? names[value - first] : "";
}

// Null text takes the same path as an unmatched name, so the out value follows the enumeration's
// miss rule in both cases.
bool GameEnum::FromString(const char* text, int& value) const {
    if (text != nullptr) {
        for (int row = searchFrom; row < count; ++row) {
            if (StrEqualNoCase(text, names[row])) {
                // The reverse of ToString's index: "wrenhas" in kInvItemState matches row 3 and
                // gives -1 + 3 = 2.
                value = first + row;
                return true;
            }
        }
    }
    if (!keepOnFail)
        value = unknown;
    return false;
}

namespace {

struct SoundName {
    int type;
    const char* name;
};
const SoundName kSoundTypes[] = {{1, "SFX"}, {2, "Ambient"}, {4, "Music"}, {8, "Dialogue"}};

} // namespace

const char* SoundTypeToString(int type) {
    // Compares the whole value, not single bits: 3, which is SFX and Ambient together, matches no
    // row.
    for (const SoundName& s : kSoundTypes)
        if (s.type == type)
            return s.name;
    return "Unknown";
}

// Leaves type unchanged on null or an unmatched name, unlike GameEnum::FromString, which usually
// overwrites its out value; callers must set a default or test the result.
bool SoundTypeFromString(const char* text, int& type) {
    if (text == nullptr)
        return false;
    for (const SoundName& s : kSoundTypes) {
        if (StrEqualNoCase(text, s.name)) {
            type = s.type;
            return true;
        }
    }
    return false;
}

namespace {

// Layer types are written through kLayerType but read through kLayerTypeInSaves. Both share one
// name table and first value, so the numbers agree, and only the second accepts "CloseUp".
const GameEnumTables kEnumTables = {
    {[](int v) { return kLayerType.ToString(v); },
     [](const char* t, int& v) { return kLayerTypeInSaves.FromString(t, v); }},
    {[](int v) { return kApproachType.ToString(v); },
     [](const char* t, int& v) { return kApproachType.FromString(t, v); }},
    {[](int v) { return kModelType.ToString(v); },
     [](const char* t, int& v) { return kModelType.FromString(t, v); }},
};

} // namespace

void InstallGameEnumerations() {
    // Passes a pointer to the table, whose static storage keeps it valid after this call returns.
    InstallGameEnumTables(&kEnumTables);
}
