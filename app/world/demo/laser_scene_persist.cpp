// The laser room's saved form: the heads, the running turn and its timer. Turn positions and
// head indices out of range come back within it, so a damaged save never aims outside the
// tables.
#include "app/world/demo/laser_scene.h"
#include "engine/core/timer.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cmath>

namespace {
// An infinite or undefined angle or rate has no sound meaning: the save is refused, named.
bool Finite(GPersistState& s, const char* name, float& value) {
    // A bad value is set to 0 as well as reported, so the scene holds no NaN even though the load
    // fails.
    if (std::isfinite(value))
        return true;
    s.Report(GPersistState::kBadFileFormat, "LaserScene: %s is not a finite number", name);
    value = 0.0f;
    return false;
}

bool PersistHead(GPersistState& s, const std::string& name, LaserHead& head) {
    GPersistScope scope(s, name.c_str(), GPersistScope::kGroup);
    bool ok = s.PersistModelAsText(scope.Name("beam").c_str(), head.beam);
    // The call stands before "&& ok" here and below, so the remaining members are still read after
    // one has failed.
    ok = s.PersistModelAsText(scope.Name("model").c_str(), head.model) && ok;
    ok = PersistVector(s, scope.Name("beamStart").c_str(), head.beamStart, GVector3()) && ok;
    ok = PersistVector(s, scope.Name("headPos").c_str(), head.headPos, GVector3()) && ok;
    {
        GPersistScope headings(s, "heading", GPersistScope::kPrefix);
        for (std::size_t j = 0; j < head.heading.size(); ++j)
            ok = PersistFloat(s, headings.Name(j).c_str(), head.heading[j], 0.0f) && ok;
    }
    ok = PersistInt(s, scope.Name("turn").c_str(), head.turn, 2) && ok;
    if (!s.IsSaving()) {
        // A position out of range is put right without failing the load, unlike a heading that is
        // not finite.
        if (head.turn < 0 || head.turn >= LaserHead::kTurns)
            head.turn = 2;
        for (float& heading : head.heading)
            ok = Finite(s, name.c_str(), heading) && ok;
    }
    return ok;
}

// Clamps instead of wrapping: 7.0 becomes 6.283 and -0.5 becomes 0. TurnAngle wraps its arguments
// again, so a full turn counts as 0 there.
float FiniteAngle(float angle) {
    return std::isfinite(angle) ? std::clamp(angle, 0.0f, LaserScene::kTwoPi) : 0.0f;
}
} // namespace

bool LaserScene::PersistMembers(void* object, GPersistState& s, int) {
    auto* scene = static_cast<LaserScene*>(object);
    bool ok = true;
    {
        // Groups do not nest in the text form: each head is a group of its own.
        GPersistScope heads(s, "mHeads", GPersistScope::kPrefix);
        for (std::size_t i = 0; i < scene->mHeads.size(); ++i)
            ok = PersistHead(s, heads.Name(i), scene->mHeads[i]) && ok;
    }
    ok = scene->mExternalNotify.Persist(s, "mExternalNotify") && ok;
    // Goes through a local copy so that a load does not overwrite the scene's pointer before the
    // old timer is released.
    Timer* timer = scene->mpLocalTimer;
    ok = PersistPointer(s, "mpLocalTimer", timer) && ok;
    ok = s.PersistModelAsText("wren", scene->wren) && ok;
    {
        GPersistScope models(s, "hitmodels", GPersistScope::kGroup);
        for (std::size_t i = 0; i < scene->hitmodels.size(); ++i)
            ok = s.PersistModelAsText(models.Name(i).c_str(), scene->hitmodels[i]) && ok;
    }
    ok = PersistBool(s, "turnLeft", scene->turnLeft, false) && ok;
    ok = PersistBool(s, "animFinished", scene->animFinished, true) && ok;
    ok = PersistBool(s, "lasersOn", scene->lasersOn, true) && ok;
    ok = PersistInt(s, "turnHead", scene->turnHead, 0) && ok;
    ok = PersistInt(s, "currHead", scene->currHead, -1) && ok;
    ok = PersistUInt(s, "lastUpdate", scene->lastUpdate, 0) && ok;
    ok = PersistFloat(s, "turnRate", scene->turnRate, 0.0f) && ok;
    ok = PersistFloat(s, "currHeading", scene->currHeading, 0.0f) && ok;
    ok = PersistFloat(s, "tgtHeading", scene->tgtHeading, 0.0f) && ok;
    // What follows repairs loaded values and must not touch a scene that is only being saved.
    if (s.IsSaving())
        return ok;
    // The new timer is taken only if the loader grants the claim, and the old one is released
    // first so that it is not lost. A null pointer in the save leaves the present timer in place.
    if (timer != scene->mpLocalTimer) {
        GPersistLoader* loader = s.GetLoader();
        if (timer != nullptr && loader != nullptr && loader->Claim(timer)) {
            scene->ReleaseTimer();
            scene->mpLocalTimer = timer;
        }
    }
    scene->turnHead = std::clamp(scene->turnHead, 0, kHeadCount - 1);
    // -1 is valid and means no head is rotating; another value outside 0 to 4 also becomes -1, so
    // a damaged index stops the rotation.
    if (scene->currHead < -1 || scene->currHead >= kHeadCount)
        scene->currHead = -1;
    // These come before the clamping, which would turn a NaN into 0 without a report.
    ok = Finite(s, "turnRate", scene->turnRate) && ok;
    ok = Finite(s, "currHeading", scene->currHeading) && ok;
    ok = Finite(s, "tgtHeading", scene->tgtHeading) && ok;
    scene->currHeading = FiniteAngle(scene->currHeading);
    scene->tgtHeading = FiniteAngle(scene->tgtHeading);
    return ok;
}
