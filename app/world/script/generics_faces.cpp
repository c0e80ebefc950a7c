// Script commands on actors' faces: moods, expressions, blinks, the eyes' glances and jitter,
// and head turns. Each hands the request to the face part that arbitrates it.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/world/script/generics.h"
#include "app/world/script/generics_cast.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"

namespace {
// The priority of scripted glances, as an autoscript's.
constexpr int kGlancePriority = 1;

// Null stands for an unknown name, an actor not present or one without an active face, so the
// commands below need a single test.
ActorFace* Face(const char* name) {
    Actor* actor = cast::FindActor(name);
    return actor != nullptr && actor->HasActiveFace() ? actor->GetFace() : nullptr;
}

// Both ends are allowed: -100 and 100 pass, 101 does not.
bool IsPercent(int value) {
    return value >= -100 && value <= 100;
}
} // namespace

// The empty name makes BlinkX skip the loading and pass animation 0 to the eyelids.
int Generics::Blink(int preload, const char* actorName) {
    return BlinkX(preload, actorName, "");
}

int Generics::BlinkX(int preload, const char* actorName, const char* blink) {
    ActorFace* face = Face(actorName);
    if (face == nullptr)
        return 1;
    std::uint32_t animation = 0;
    if (blink != nullptr && *blink != '\0') {
        Ventrix* engine = GetEngine();
        animation = engine != nullptr ? render::LoadAnimation(*engine, blink, -1, preload != 0) : 0;
        // Animation 0 already means that no blink was named, so a named one that fails to load
        // must stop here; otherwise it would run as the unnamed blink.
        if (animation == 0)
            return 1;
    }
    face->GetEyelids().Blink(animation, preload != 0);
    return 0;
}

// Clearing is setting the mood with the empty name.
int Generics::ClearMood(const char* actorName) {
    ActorFace* face = Face(actorName);
    if (face == nullptr)
        return 1;
    face->SetMood("");
    return 0;
}

int Generics::SetMood(int preload, const char* actorName, const char* mood) {
    ActorFace* face = Face(actorName);
    if (face == nullptr || mood == nullptr)
        return 1;
    // On preload the mood is only fetched, and the result dropped, so the face's current mood is
    // not set. Unlike Expression, this command lets an empty name through.
    if (preload)
        face->GetMood(mood, true);
    else
        face->SetMood(mood);
    return 0;
}

int Generics::Expression(int preload, const char* actorName, const char* expression) {
    ActorFace* face = Face(actorName);
    if (face == nullptr || expression == nullptr || *expression == '\0')
        return 1;
    if (preload)
        face->GetExpression(expression);
    else
        face->PlayExpression(expression);
    return 0;
}

int Generics::DisableEyeJitter(const char* actorName) {
    ActorFace* face = Face(actorName);
    if (face == nullptr)
        return 1;
    face->GetEyes().SetJitterDisabled(true);
    return 0;
}

int Generics::EnableEyeJitter(const char* actorName) {
    ActorFace* face = Face(actorName);
    if (face == nullptr)
        return 1;
    face->GetEyes().SetJitterDisabled(false);
    return 0;
}

// Touches only the jitter timer; switching jitter on or off is left to the two commands above.
int Generics::EyeJitter(const char* actorName) {
    ActorFace* face = Face(actorName);
    if (face == nullptr)
        return 1;
    face->GetEyes().ResetJitterTimer();
    return 0;
}

int Generics::Glance(GNotification* notify, const char* actorName, int percentX, int percentY,
                     int durationMs) {
    ActorFace* face = Face(actorName);
    // Everything is checked before the eyes are asked. A refused glance, such as one with percentX
    // 120 or a duration of 0, returns 1 without handing on the notification, so the caller has to
    // go by the return value.
    if (face == nullptr || !IsPercent(percentX) || !IsPercent(percentY) || durationMs <= 0)
        return 1;
    // A null notification becomes an empty one, since GlanceAt is handed an object and not a
    // pointer.
    face->GetEyes().GlanceAt(static_cast<float>(percentX), static_cast<float>(percentY), durationMs,
                             kGlancePriority, notify != nullptr ? *notify : GNotification());
    return 0;
}

int Generics::GlanceX(GNotification* notify, const char* actorName, int leftPercentX,
                      int leftPercentY, int rightPercentX, int rightPercentY, int durationMs) {
    ActorFace* face = Face(actorName);
    if (face == nullptr || !IsPercent(leftPercentX) || !IsPercent(leftPercentY) ||
        !IsPercent(rightPercentX) || !IsPercent(rightPercentY) || durationMs <= 0)
        return 1;
    // The left pair is passed as the point the glance starts from and the right pair as the point
    // it goes to, with one duration and one notification for the whole movement.
    face->GetEyes().GlanceFromTo(
        GFloatPoint(static_cast<float>(leftPercentX), static_cast<float>(leftPercentY)),
        GFloatPoint(static_cast<float>(rightPercentX), static_cast<float>(rightPercentY)),
        durationMs, kGlancePriority, notify != nullptr ? *notify : GNotification());
    return 0;
}

int Generics::TurnHead(GNotification* notify, const char* actorName, int percentX, int percentY,
                       int durationMs) {
    // Does not go through Face: what counts here is that the actor has a head turn, so an actor
    // without an active face can still be asked. The percentages follow the same limits as glances
    // but are passed as whole numbers and without a priority.
    Actor* actor = cast::FindActor(actorName);
    if (actor == nullptr || actor->GetHeadTurn() == nullptr || !IsPercent(percentX) ||
        !IsPercent(percentY) || durationMs <= 0)
        return 1;
    actor->TurnHead(percentX, percentY, durationMs, notify != nullptr ? *notify : GNotification());
    return 0;
}
