// The workshop's journal: a new game, the hall, then the workshop, where Madame Roux and the music
// box idle by their autoscripts. Wren walking off sends Roux to wind the box (her eyes glance at
// it, its tune starts); Wren coming close makes the box chime for as long as it turns and Roux
// scold (the camera cut to the box, her stern brow, the tune stopped); talking to Roux on her
// rounds takes her back to her bench through her idle's clean-up before she answers; looking at
// the box runs the room's script through a script-command event; the door leads back to the hall.
#include "tests/app/playthrough_run.h"

#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/face_eyes.h"
#include "app/actors/face_layer.h"
#include "app/actors/request_channel.h"
#include "app/ui/layer_mgr.h"
#include "app/world/app.h"
#include "app/world/camera_angle.h"
#include "app/world/game_camera.h"
#include "app/world/game_engine.h"
#include "app/world/generics_cast.h"
#include "app/world/sound_track.h"
#include "app/world/sound_track_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The landlady as the workshop built her.
Actor* Roux() {
    return cast::FindActor("LANDLADY");
}

bool TrackRuns(const char* name) {
    for (const auto& track : GetApp()->mSoundTrackMgr->GetRunningTracks())
        if (track->GetName().find(name) != std::string::npos)
            return true;
    return false;
}

// The sprite Roux's brow shows, by name; empty without one.
std::string RouxBrow() {
    Actor* roux = Roux();
    ActorFace* face = roux != nullptr ? roux->GetFace() : nullptr;
    if (face == nullptr || face->GetForehead().GetShown() == 0)
        return "";
    char name[64] = {};
    GetGameEngine()->GetSpriteName(face->GetForehead().GetShown(), name, sizeof name);
    return name;
}

// Whether the camera shows the room's view of that name.
bool ViewIs(const char* angle) {
    const CameraAngle* view = GetApp()->mCameraAngleMgr->GetAngle(angle);
    return view != nullptr && GetApp()->mCamera->GetAppliedAngle().IsEqual(*view);
}

std::string Place(Actor* actor) {
    if (actor == nullptr)
        return "none";
    const GVector3 at = actor->GetWalkerPosition();
    return std::to_string(std::lround(at.x)) + " " + std::to_string(std::lround(at.z));
}

std::string Playing() {
    std::string text;
    render::ForEachAnimation(
        *GetGameEngine(),
        [](render::GAnimation& animation, void* data) {
            if (animation.IsPlaying())
                *static_cast<std::string*>(data) += std::string(animation.GetName()) + " ";
            return true;
        },
        &text);
    return text;
}

std::string Tracks() {
    std::string text;
    for (const auto& track : GetApp()->mSoundTrackMgr->GetRunningTracks())
        text += track->GetName() + " ";
    return text;
}

// Madame Roux's place on the floor, within a unit.
bool RouxAt(float x, float z) {
    Actor* roux = Roux();
    if (roux == nullptr)
        return false;
    const GVector3 at = roux->GetWalkerPosition();
    return std::fabs(at.x - x) < 1.0f && std::fabs(at.z - z) < 1.0f;
}

bool Plays(const char* name) {
    return (" " + Playing()).find(std::string(" ") + name + " ") != std::string::npos;
}

// The workshop after a new game, the hall and its third door, one program start: Roux by the
// door while Wren stands near; Wren walking to the window sends her to wind the box, her eyes
// glancing down at it and its tune starting; Wren at the box makes it chime and Roux scold (the
// cut to the box's view, her stern brow, the tune stopped, the cut back); Wren's word to Roux on
// her rounds takes her back to her bench by her idle's clean-up, which sets its flag; looking at
// the box runs the room's script by its script-command event, which sets its own.
TEST(JournalAutos, TheWorkshopsAutoscriptsAndAnimationEventsPlayForThePlayer) {
    TempDir game;
    const std::vector<std::string> held = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
    const auto at = [&](std::uint32_t ms, bool bench = false, bool wound = false) {
        return PlayCheckpoint{
            ms, kLayerScene, "aut", "212p", held, {{"RouxAtBench", bench}, {"BoxWound", wound}}, 0};
    };
    constexpr std::uint32_t kEntered = 34500, kGlance = 51000, kTune = 52500, kChime = 56500,
                            kScold = 59000, kTuneStopped = 60000, kCutBack = 61000, kTalk = 64000,
                            kBench = 86500, kInspected = 94500;
    const std::vector<PlayCheckpoint> played = {
        at(kEntered),     at(kGlance),  at(kTune), at(kChime),       at(kScold),
        at(kTuneStopped), at(kCutBack), at(kTalk), at(kBench, true), at(kInspected, true, true),
    };
    const AtCheckpoint more = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        const auto fail = [&](const char* what) {
            return ::testing::AssertionFailure()
                   << what << " at " << checkpoint.at << ": roux " << Place(Roux()) << ", brow "
                   << RouxBrow() << ", tracks " << Tracks() << ", playing " << Playing();
        };
        Actor* roux = Roux();
        switch (checkpoint.at) {
        case kEntered:
            if (!RouxAt(170, 110) || TrackRuns("aut_tune") || RouxBrow() != "ROUX_FOREHEAD")
                return fail("Roux is not by the door, calm, with the box silent");
            break;
        case kGlance: {
            // Her eyes glance to the corner of their reach, at the box, as she winds it.
            FaceEyes& eyes = roux->GetFace()->GetEyes();
            const RequestRef gaze = eyes.GetGaze().GetActive();
            if (!Plays("AUT_ROUX_WIND") || !RouxAt(170, 300) || !gaze ||
                gaze->mKind != Request::kGlance || std::fabs(eyes.GetLeftOffset().x) < 2.0f)
                return fail("Roux is not winding the box with her eyes on it");
            break;
        }
        case kTune:
            if (!TrackRuns("aut_tune"))
                return fail("the box's tune did not start");
            break;
        case kChime:
            if (!TrackRuns("aut_chime") || !Plays("AUT_BOX_CHIME") || !TrackRuns("aut_tune"))
                return fail("the box does not chime over its tune");
            break;
        case kScold:
            if (!ViewIs("box_view") || RouxBrow() != "ROUX_STERN" || !Plays("AUT_ROUX_SCOLD"))
                return fail("no scolding: the box's view and Roux's stern brow");
            break;
        case kTuneStopped:
            if (TrackRuns("aut_tune") || TrackRuns("aut_chime") || !ViewIs("box_view"))
                return fail("the tune, or the chime after its turn, plays on");
            break;
        case kCutBack:
            if (!ViewIs("south"))
                return fail("the camera did not cut back to the room");
            break;
        case kTalk:
            // Wren speaks; Roux has left her rounds' line for her bench.
            if (!Plays("EAUT0000001") || roux->GetWalkerPosition().z >= 420.0f)
                return fail("no word to Roux, or Roux still on her rounds");
            break;
        case kBench:
            // Her clean-up cleared her mood: the stern brow is gone.
            if (!RouxAt(90, 140) || RouxBrow() != "ROUX_FOREHEAD")
                return fail("Roux is not at her bench, calm");
            break;
        default:
            break;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_EQ(RunInChild(game, "-window -nosound", "autos.jrn", played, false, {}, more), 0);
}

} // namespace
