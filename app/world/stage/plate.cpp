/*
 * Turns a saved description record into a control on a flat screen and answers the mouse for it. A
 * sprite record becomes a one-frame or cycling sequence, a hot spot record only a rectangle; both
 * constructors end in CopyDescription, which keeps the name, noun, verb and type that clicks, hit
 * tests and saves use later. Clicks and mouse moves go through IsOpaqueAt first, then ask the
 * current noun list for the noun's object. A loaded plate skips the records: it is made empty
 * through LoadPath and filled by PersistMembers.
 */
#include "app/world/stage/plate.h"

#include "app/actions/action_host.h"
#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/verb_table.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/ui_game_hooks.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <cstring>
#include <strings.h>

namespace {
GRuntimeClass* const kPlateBases[] = {&CyclerControl::sRuntimeClass};
void* MakePlate() {
    return new Plate(BroadcastTarget::LoadPath{});
}
// Indexed by PlateType, so the order must follow the enum. The same words are written to saves, so
// changing one makes older saves fall back to the default type.
constexpr const char* kPlateTypeNames[] = {"StaticSprite", "StripSequence", "SeriesSequence",
                                           "HotSpot"};
constexpr const char* kZoomCursor = "c_zoom";

const char* CycleNameOf(int cycle) {
    return CyclerControl::CycleName(cycle);
}

// Looked up afresh for each click or move, so no plate holds a pointer into a noun list that may
// be replaced. Null when there is no action manager or no current list.
NounObject* ObjectOfNoun(int noun) {
    ActionMgr* actions = GetActionMgr();
    NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
    return nouns != nullptr ? nouns->GetObject(noun) : nullptr;
}

CursorSpec* CursorOf(const char* name, bool lock) {
    CursorMgr* cursors = UIGame().GetCursorMgr();
    return cursors != nullptr ? cursors->GetCursorSpec(name, lock) : nullptr;
}
} // namespace

bool IsValidPlateType(int type) {
    return type >= PlateType_StaticSprite && type <= PlateType_HotSpot;
}

const char* PlateTypeToString(int type) {
    return IsValidPlateType(type) ? kPlateTypeNames[type] : "";
}

// The range check ends the loop, so the name table needs no separate count. "hotspot" matches at i
// = 3 and gives PlateType_HotSpot; a null name skips the loop and leaves 0.
bool StringToPlateType(const char* name, int& type) {
    type = 0;
    for (int i = 0; name != nullptr && IsValidPlateType(i); ++i) {
        if (strcasecmp(name, kPlateTypeNames[i]) == 0) {
            type = i;
            return true;
        }
    }
    return false;
}

bool PersistPlateTypeAsText(GPersistState& s, const char* name, int& type, int def) {
    std::string text = s.IsSaving() ? PlateTypeToString(type) : std::string();
    const bool read = s.PersistString(name, text);
    if (s.IsSaving())
        return read;
    // StringToPlateType has already set the type to 0 when it fails, so the caller's default must
    // be put in after it.
    if (read && StringToPlateType(text.c_str(), type))
        return true;
    type = def;
    return false;
}

// ---- descriptions ----

bool PlateSpec::PersistFields(GPersistState& s) {
    // Here and in the other Persist methods the call stands before "&& ok", so a failed member
    // does not stop the later ones from being read or written.
    bool ok = PersistString(s, "name", name, "");
    ok = PersistString(s, "alpha", alpha, "") && ok;
    ok = s.PersistNounAsText("noun", noun, 0) && ok;
    ok = s.PersistVerbAsText("verb", verb, 0) && ok;
    ok = PersistPlateTypeAsText(s, "type", type, 0) && ok;
    return ok;
}

bool PlateSpec::Persist(GPersistState& s, const char* group) {
    GPersistScope scope(s, group, GPersistScope::kGroup);
    return PersistFields(s);
}

// Calls PersistFields rather than the base Persist, which would open the group a second time
// inside this one.
bool SpritePlateSpec::Persist(GPersistState& s, const char* group) {
    GPersistScope scope(s, group, GPersistScope::kGroup);
    bool ok = PersistFields(s);
    ok = PersistBool(s, "hidden", hidden, false) && ok;
    ok = PersistPoint(s, "pos", pos, GPoint(0, 0)) && ok;
    ok = PersistValueName(s, "cycleType", cycleType, &CycleNameOf, CyclerControl::kCycleTypeCount,
                          0) &&
         ok;
    // A saved description without a count or rate means none, not the constructor's one frame.
    ok = PersistInt(s, "frameCount", frameCount, 0) && ok;
    ok = PersistInt(s, "frameRate", frameRate, 0) && ok;
    ok = PersistBool(s, "startAnim", startAnim, false) && ok;
    return ok;
}

bool HotSpotPlateSpec::Persist(GPersistState& s, const char* group) {
    GPersistScope scope(s, group, GPersistScope::kGroup);
    bool ok = PersistFields(s);
    ok = PersistBool(s, "disabled", disabled, false) && ok;
    ok = PersistRect(s, "rect", rect, GRect()) && ok;
    return ok;
}

// ---- plate ----

GRuntimeClass Plate::sRuntimeClass("Plate", 3, sizeof(Plate), GRuntimeClass::kDefaultOrder,
                                   &MakePlate, &Plate::PersistMembers, nullptr, 1, kPlateBases,
                                   &DeleteInstance<Plate>);

// Kept hidden until the picture, position and size are set. An alpha bitmap that is named but does
// not exist is passed over, and the picture is then drawn without the additive blend.
Plate::Plate(const SpritePlateSpec& desc) {
    sRuntimeClass.AddInstance(this);
    Show(false);
    std::uint32_t alpha = 0;
    if (!desc.alpha.empty() && gFileMgr != nullptr &&
        gFileMgr->Exists((desc.alpha + ".bmp").c_str()))
        if (Ventrix* engine = GetEngine())
            alpha = engine->LoadBitmap8(desc.alpha.c_str(), false);
    const bool strip = desc.type == PlateType_StripSequence;
    const bool picture = desc.type == PlateType_StaticSprite || strip;
    bool found = true;
    if (Ventrix* engine = GetEngine();
        engine != nullptr && picture && engine->TryLoadSprite(desc.name.c_str(), 0) == 0) {
        // A missing picture leaves the plate empty rather than ending the game.
        Report(kStreamSeriousError, 0, "Unable to find/load/read plate picture '%s'.\n",
               desc.name.c_str());
        found = false;
        SetPosition(desc.pos);
    }
    if (picture && found) {
        // A count of 0 or less is one frame; the sequence itself falls back on its own rate,
        // but a plate whose rate is 0 or less does not cycle.
        StripSequence sequence(desc.name, strip ? desc.frameCount : 1, strip ? desc.frameRate : 1);
        if (alpha != 0) {
            sequence.mBlitFx.mFunction = kBlitAdd;
            sequence.mBlitFx.mAlphaChannel = alpha;
        }
        SetPosition(desc.pos);
        SetSequence(sequence);
        // An unknown cycle type from a description falls back to forward, as does a still picture,
        // whose single frame has nothing to cycle.
        SetCycle(strip && IsValidCycle(desc.cycleType) ? desc.cycleType : kForward);
        SizeToFrame();
    }
    if (!desc.hidden)
        Show(true);
    // The sequence is null when the picture was missing or the type has none. A strip with a rate
    // of 0 is set to frame 0 but Loop is not called, so it stands still.
    if (desc.startAnim && desc.type != PlateType_StaticSprite && mSequence != nullptr) {
        SetFrame(0);
        mNextUpdate = 0;
        if (!strip || desc.frameRate > 0)
            Loop();
    }
    CopyDescription(desc);
}

// No sequence is set, so the rectangle is all there is to hit. A disabled hot spot is simply
// hidden.
Plate::Plate(const HotSpotPlateSpec& desc) {
    sRuntimeClass.AddInstance(this);
    SetRect(desc.rect);
    Show(!desc.disabled);
    CopyDescription(desc);
}

Plate::Plate(LoadPath path) : CyclerControl(path) {
    sRuntimeClass.AddInstance(this);
}

Plate::~Plate() {
    sRuntimeClass.RemoveInstance(this);
}

void Plate::CopyDescription(const PlateSpec& desc) {
    mName = desc.name;
    mNoun = desc.noun;
    mDefVerb = desc.verb;
    mType = desc.type;
}

// A hot spot has no frame whose pixels could be tested, so it is hit by its rectangle alone.
bool Plate::IsOpaqueAt(GPoint point) {
    if (mType == PlateType_HotSpot)
        return Control::ContainsPoint(point);
    return CyclerControl::HitTest(point);
}

bool Plate::OnClick(GPoint point, int) {
    if (!IsOpaqueAt(point) || mNoun == 0)
        return false;
    ActionMgr* actions = GetActionMgr();
    NounObject* object = ObjectOfNoun(mNoun);
    // The plate has a noun, so the click is used up even though nothing can be run for it.
    if (actions == nullptr || object == nullptr)
        return true;
    // A default verb runs at once; without one the chooser opens only if the object has a valid
    // verb. The click counts as handled in either case.
    if (const int verb = object->GetDefaultVerb(); verb != 0)
        actions->ExecuteAction(mNoun, verb, object, true, false);
    else if (object->HasValidVerb())
        GetActionHost().OpenVerbChooser(mNoun, point);
    return true;
}

// Only picks the cursor and returns false, so the move is not claimed. Off the opaque part, or
// with no noun, object or usable verb, the default cursor is set, which also clears a verb cursor
// left from an earlier move.
bool Plate::OnMouseMove(GPoint point, GPoint, int) {
    CursorSpec* cursor = nullptr;
    NounObject* object = mNoun != 0 && IsOpaqueAt(point) ? ObjectOfNoun(mNoun) : nullptr;
    if (object != nullptr) {
        if (const int verb = object->GetDefaultVerb(); verb != 0)
            cursor = CursorOf(VerbTable::Get().GetCursorName(verb).c_str(), false);
        else if (object->HasActions())
            cursor = CursorOf(kZoomCursor, false);
    }
    if (cursor == nullptr)
        cursor = CursorOf(nullptr, true);
    SetCursor(cursor);
    return false;
}

bool Plate::PersistMembers(void* object, GPersistState& s, int) {
    auto* plate = static_cast<Plate*>(object);
    bool ok = PersistString(s, "mName", plate->mName, "");
    ok = s.PersistNounAsText("mNoun", plate->mNoun, 0) && ok;
    ok = s.PersistVerbAsText("mDefVerb", plate->mDefVerb, 0) && ok;
    ok = PersistPlateTypeAsText(s, "mType", plate->mType, 0) && ok;
    return ok;
}
