#pragma once
// One picture or one invisible click area of a flat screen (an inset, the inventory, a
// close-up), described by a small record that its owner fills in and saves by name. A plate
// may stand for a noun: a click runs the noun's default verb or opens the verb chooser, and
// the cursor over it shows the verb a click would run.
#include "app/ui/cycler_control.h"

#include <string>

class GPersistState;

enum PlateType : int {
    PlateType_StaticSprite = 0,
    PlateType_StripSequence = 1,
    // Built with no sequence: never drawn, never hit.
    PlateType_SeriesSequence = 2,
    PlateType_HotSpot = 3,
};
bool IsValidPlateType(int type);
// The name of a valid type, "" otherwise.
const char* PlateTypeToString(int type);
// Ignoring case; 0 and false for a name that is no type.
bool StringToPlateType(const char* name, int& type);
// The type by name in both save forms; a missing member or unknown name stores the default
// and gives false.
bool PersistPlateTypeAsText(GPersistState& state, const char* name, int& type, int def);

struct PlateSpec {
    std::string name;
    std::string alpha;
    int noun = 0;
    int verb = 0;
    int type = PlateType_StaticSprite;

    // The five members inside the caller's group.
    bool PersistFields(GPersistState& state);
    bool Persist(GPersistState& state, const char* group);
};

struct SpritePlateSpec : PlateSpec {
    bool hidden = false;
    GPoint pos;
    int cycleType = CyclerControl::kForward;
    int frameCount = 1;
    int frameRate = 15;
    bool startAnim = false;

    bool Persist(GPersistState& state, const char* group);
};

struct HotSpotPlateSpec : PlateSpec {
    HotSpotPlateSpec() { type = PlateType_HotSpot; }
    bool disabled = false;
    GRect rect;

    bool Persist(GPersistState& state, const char* group);
};

class Plate : public CyclerControl {
    G_DECLARE_RUNTIME_CLASS()
    explicit Plate(const SpritePlateSpec& desc);
    explicit Plate(const HotSpotPlateSpec& desc);
    explicit Plate(LoadPath path);
    ~Plate() override;

    bool OnClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    // A hot spot anywhere inside its rectangle while shown; a picture where its current frame
    // is opaque.
    bool IsOpaqueAt(GPoint point);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::string mName;
    int mNoun = 0;
    int mDefVerb = 0;
    int mType = PlateType_StaticSprite;

private:
    void CopyDescription(const PlateSpec& desc);
};
