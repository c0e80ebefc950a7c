/*
 * Carries scene records to and from storage field by field, with the same code for saving and
 * loading, as the persist state decides the direction. A record's Persist opens a scope under the
 * name its caller gives, then passes its fields with their keys and defaults; the scope must live
 * until the last field is done. A field that fails makes the result false but does not stop the
 * later ones. The camera kinds share one helper for their common fields. Actors can be turned into
 * model records, and both kinds load their resources through the same function.
 */
#include "app/anim/sif_records.h"

#include "app/anim/screen_constants.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <deque>

namespace {

// The verb ToModelDesc gives to each actor, since SifActor has no verb field of its own.
constexpr int kVerbZoom = 345;

// Engine resources named by a record, loaded so that entering the scene finds them.
void PreloadResources(const std::string& model, const std::string& shadowTexture,
                      const std::string& initAnim) {
    Ventrix* engine = GetEngine();
    // Without an engine nothing is loaded, and both Preload methods still return true.
    if (engine == nullptr)
        return;
    // Each name is tested by itself, so a record that names only an animation still gets that one
    // loaded.
    if (!model.empty())
        render::LoadModel(*engine, model.c_str(), 0, true);
    if (!shadowTexture.empty())
        render::LoadTexture(shadowTexture.c_str());
    if (!initAnim.empty())
        render::LoadAnimation(*engine, initAnim.c_str(), -1, true);
}

// The default is the unset point, 2^31 in both coordinates, so a real 0, 0 stays distinct from a
// pair nobody gave.
bool PersistPair(GPersistState& s, const char* name, GFloatPoint& value) {
    return PersistFloatPoint(s, name, value, kUnsetFloatPoint);
}

} // namespace

// Starts with the same marker that Persist passes as the default, so a new record and a defaulted
// one look alike.
SifBoundary::SifBoundary() : size(kUnsetFloatPoint), offset(kUnsetFloatPoint) {}

bool SifBoundary::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "name", name, "");
    // The call stands to the left of && so that it runs even when ok is already false; the other
    // way round, the first failure would skip the remaining fields.
    ok = PersistPair(s, "size", size) && ok;
    ok = PersistPair(s, "offset", offset) && ok;
    return ok;
}

bool SifCameraBounds::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistSequence(s, "names", names, GPersistScope::kPrefix);
    // std::vector<bool> packs its elements into bits and cannot hand out a bool&, so the flags go
    // through a deque, whose elements are real bools.
    std::deque<bool> flags(bIsDynamics.begin(), bIsDynamics.end());
    ok = PersistSequence(s, "bIsDynamics", flags, GPersistScope::kPrefix) && ok;
    // Only a load changes the copy, so only then is it written back.
    if (!s.IsSaving())
        bIsDynamics.assign(flags.begin(), flags.end());
    return ok;
}

// The remaining fields take their starting values from the header.
ModelDesc::ModelDesc() : fullLight(kUnsetVector) {}

// Covers the model, the shadow texture and the first animation; gasFile is not among what is
// loaded.
bool ModelDesc::Preload() const {
    PreloadResources(model, shadowTexture, initAnim);
    return true;
}

// The defaults repeat the starting values in the header, such as ModelType_Scene and -1 for the
// two ranges. Change them together, or a defaulted field will differ from that of a new record.
bool ModelDesc::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "model", model, "");
    ok = s.PersistNounAsText("noun", noun, 0) && ok;
    ok = s.PersistNounTypeAsText("type", type, ModelType_Scene) && ok;
    ok = s.PersistVerbAsText("verb", verb, 0) && ok;
    ok = PersistBool(s, "hidden", hidden, false) && ok;
    ok = PersistBool(s, "fixedLight", fixedLight, false) && ok;
    ok = PersistVector(s, "fullLight", fullLight, kUnsetVector) && ok;
    ok = PersistFloat(s, "ambientRange", ambientRange, -1.0f) && ok;
    ok = PersistFloat(s, "swAmbientRange", swAmbientRange, -1.0f) && ok;
    ok = PersistBool(s, "shadow", shadow, false) && ok;
    ok = PersistString(s, "shadowTexture", shadowTexture, "") && ok;
    ok = PersistString(s, "initAnim", initAnim, "") && ok;
    ok = PersistString(s, "gasFile", gasFile, "") && ok;
    return ok;
}

SifActor::SifActor() : fullLight(kUnsetVector) {}

// Copies the fields both records have. The position label and the idle, talk and listen names have
// no place in ModelDesc and are dropped, while gasFile stays empty.
ModelDesc SifActor::ToModelDesc() const {
    ModelDesc d;
    d.model = model;
    d.noun = noun;
    // The type comes from the ego flag alone: true gives 0, false gives 1, so the result never
    // keeps the ModelType_Scene that a new ModelDesc starts with.
    d.type = ego ? ModelType_Ego : ModelType_Actor;
    d.verb = kVerbZoom;
    d.hidden = hidden;
    d.fixedLight = fixedLight;
    d.fullLight = fullLight;
    d.ambientRange = ambientRange;
    d.swAmbientRange = swAmbientRange;
    // Must be copied even when nobody set it, because an actor starts with a shadow and a
    // ModelDesc without one.
    d.shadow = shadow;
    d.shadowTexture = shadowTexture;
    d.initAnim = initAnim;
    return d;
}

bool SifActor::Preload() const {
    PreloadResources(model, shadowTexture, initAnim);
    return true;
}

bool SifActor::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "model", model, "");
    ok = s.PersistNounAsText("noun", noun, 0) && ok;
    ok = PersistString(s, "posLabel", posLabel, "") && ok;
    ok = PersistString(s, "idle", idle, "") && ok;
    ok = PersistString(s, "talk", talk, "") && ok;
    ok = PersistString(s, "listen", listen, "") && ok;
    ok = PersistBool(s, "hidden", hidden, false) && ok;
    ok = PersistBool(s, "ego", ego, false) && ok;
    ok = PersistBool(s, "fixedLight", fixedLight, false) && ok;
    ok = PersistVector(s, "fullLight", fullLight, kUnsetVector) && ok;
    ok = PersistFloat(s, "ambientRange", ambientRange, -1.0f) && ok;
    ok = PersistFloat(s, "swAmbientRange", swAmbientRange, -1.0f) && ok;
    // True here but false in ModelDesc::Persist, each matching its own record's starting value.
    ok = PersistBool(s, "shadow", shadow, true) && ok;
    ok = PersistString(s, "shadowTexture", shadowTexture, "") && ok;
    ok = PersistString(s, "initAnim", initAnim, "") && ok;
    return ok;
}

SifCamera::SifCamera() : angle(kUnsetFloatPoint), pos(kUnsetVector) {}

// Opens no scope itself: the caller's scope must already be open, so that the shared keys lie
// beside those a derived camera adds.
bool SifCamera::PersistFields(GPersistState& s) {
    bool ok = PersistString(s, "label", label, "");
    ok = PersistPair(s, "angle", angle) && ok;
    ok = PersistVector(s, "pos", pos, kUnsetVector) && ok;
    ok = PersistFloat(s, "fov", fov, 0.0f) && ok;
    return ok;
}

bool SifCamera::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    return PersistFields(s);
}

// Hides SifCamera::Persist rather than overriding it, as that is not virtual. Called through a
// SifCamera reference, the base version would run and leave out noun and model.
bool SifInspectCamera::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistFields(s);
    ok = s.PersistNounAsText("noun", noun, 0) && ok;
    ok = PersistString(s, "model", model, "") && ok;
    return ok;
}

bool SifDialogueCamera::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistFields(s);
    ok = PersistString(s, "dialogue", dialogue, "") && ok;
    ok = PersistBool(s, "final", final, false) && ok;
    ok = PersistBool(s, "initial", initial, false) && ok;
    return ok;
}

bool SifPosition::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "label", label, "");
    // The default is a plain GVector3 and not the unset marker a camera uses, so a missing
    // position cannot be told from a given one of that value.
    ok = PersistVector(s, "pos", pos, GVector3{}) && ok;
    ok = PersistFloat(s, "heading", heading, 0.0f) && ok;
    ok = PersistString(s, "camera", camera, "") && ok;
    return ok;
}

bool SifRegion::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "label", label, "");
    // The marker comes in only as this default; SifRegion has no constructor that sets it
    // beforehand.
    ok = PersistFloatRect(s, "rect", rect, kUnsetFloatRect) && ok;
    return ok;
}

bool SifTrigger::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = s.PersistNounAsText("noun", noun, 0);
    ok = PersistFloatRect(s, "rect", rect, kUnsetFloatRect) && ok;
    return ok;
}

bool SifListener::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "dialogue", dialogue, "");
    // The actor is a noun number and takes the same noun call as the other records, with 0 as the
    // default.
    ok = s.PersistNounAsText("actor", actor, 0) && ok;
    ok = PersistString(s, "talk", talk, "") && ok;
    ok = PersistString(s, "listen", listen, "") && ok;
    ok = PersistString(s, "enter", enter, "") && ok;
    ok = PersistString(s, "exit", exit, "") && ok;
    return ok;
}

bool SifTransition::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "label", label, "");
    // Plain text, unlike the ModelType number in ModelDesc::type, and no value is checked here.
    ok = PersistString(s, "type", type, "") && ok;
    ok = PersistString(s, "target", target, "") && ok;
    return ok;
}

bool SifGroup::Persist(GPersistState& s, const char* scopeName) {
    GPersistScope scope(s, scopeName, GPersistScope::kMember);
    bool ok = PersistString(s, "groupName", groupName, "");
    ok = PersistSequence(s, "groupModelList", groupModelList, GPersistScope::kPrefix) && ok;
    return ok;
}
