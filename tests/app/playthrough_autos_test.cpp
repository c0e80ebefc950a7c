// The workshop's journal: a new game, the hall, then the workshop, where Madame Roux and the music
// box idle by their autoscripts. Wren walking off sends Roux to wind the box (her eyes glance at
// it, its tune starts); Wren coming close makes the box chime for as long as it turns and Roux
// scold (the camera cut to the box, her stern brow, the tune stopped); talking to Roux on her
// rounds takes her back to her bench through her idle's clean-up while she answers, and there she
// takes up the bench idle it hands her to; looking at the box runs the room's script through a
// script-command event; talking to her at her bench
// draws her into a conversation by her bench idle's talk clean-up, and a word to her after it
// takes her back by its other clean-up, whose animation chain plays first; the held lipstick
// offered to her, who has no use of her own for it, draws Wren's answer for any woman; the door
// leads back to the hall, where a click at Wren's feet leaves her standing.
#include "tests/app/playthrough_run.h"

#include "app/actions/locations.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/face_eyes.h"
#include "app/actors/face_layer.h"
#include "app/actors/request_channel.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/script/generics_cast.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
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

// Whether the game counts Madame Roux in the room of that code.
bool RouxCountedIn(const char* code) {
    FlagMgr* flags = GetApp()->mFlagMgr;
    int row = 0, location = 0;
    return flags != nullptr && ActorTable::Lookup("LANDLADY", row) &&
           FindLocationByCode(code, location) && flags->GetActorLocation(row) == location;
}

// The item Wren holds ready, by its noun's name; empty with none.
std::string Held() {
    const int item = GetApp()->mFlagMgr->GetEgoActiveInvItem();
    return item > 0 ? GetInvItemNounName(item) : "";
}

bool BarShows() {
    const RCBar* bar = RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
    return bar != nullptr && bar->IsVisible();
}

// Wren's place on the floor, within a unit.
bool WrenAt(float x, float z) {
    const GVector3 at = cast::FindActor("WREN")->GetWalkerPosition();
    return std::fabs(at.x - x) < 1.0f && std::fabs(at.z - z) < 1.0f;
}

// The workshop after a new game, the hall and its third door, one program start: Roux by the
// door while Wren stands near; Wren walking to the window sends her to wind the box, counted the
// workshop's from then on, frowning at the box as she comes to face it, her eyes glancing down at
// it and its tune starting; Wren at the box makes it chime and Roux scold (the cut to the box's
// view, her stern brow, the tune stopped, the cut back), after which she calms; Wren's word to Roux
// on her rounds takes her back to her bench by her idle's clean-up, which sets its flag and hands
// her to her bench idle: she smooths her apron there on her own and looks up at Wren, again and
// again, not left leaning in as a listener once her answer is over; looking at the box runs the
// room's script by its script-command event, which sets its own. Talking to her at her bench, in
// that idle, draws her into a conversation, whose talk clean-up walks her to the far side of the
// box and sets its flag before the first line; Wren's word to her there runs her bench idle's
// clean-up: the nod and the curtsy its animation chain follows from her apron's smoothing, then the
// walk back to her bench, which clears that flag; the lipstick Wren holds, offered to Roux, draws
// Wren's answer for any woman, over which a typed letter changes nothing, a right click pops the
// bar and a middle click puts it away as Escape does; the door leads back to the hall, where a
// click at Wren's feet leaves her standing.
TEST(JournalAutos, TheWorkshopsAutoscriptsAndAnimationEventsPlayForThePlayer) {
    constexpr std::uint32_t kStepping = 105000, kAsked = 112000, kAnswered = 114000, kNod = 118000,
                            kCurtsy = 119500, kBackAtBench = 135000, kOffered = 139200,
                            kBarOverLine = 139500, kBarAway = 140000, kHall = 153000,
                            kAtHerFeet = 162500;
    const auto at = [](std::uint32_t ms, bool bench = false, bool wound = false, bool byBox = false,
                       const char* location = "aut") {
        return InRoom(ms, location, {"RouxAtBench", "BoxWound", "RouxByBox"},
                      {bench, wound, byBox});
    };
    const auto fail = [](const char* what) {
        return ::testing::AssertionFailure()
               << what << ": roux " << Place(Roux()) << ", brow " << RouxBrow() << ", tracks "
               << Tracks() << ", playing " << Playing();
    };
    const auto holds = [&](bool held, const char* what) {
        return held ? ::testing::AssertionSuccess() : fail(what);
    };
    const std::vector<Moment> moments = {
        {at(34500),
         [&] {
             return holds(RouxAt(170, 110) && !TrackRuns("aut_tune") &&
                              RouxBrow() == "ROUX_FOREHEAD",
                          "Roux is not by the door, calm, with the box silent");
         }},
        // Off her place by the door, the game counts her the workshop's; arrived beside the box
        // and facing it, she frowns at it before she winds it.
        {at(51000),
         [&] {
             return holds(RouxCountedIn("aut") && RouxAt(170, 300) && RouxBrow() == "ROUX_STERN",
                          "Roux is not counted in the workshop, or does not frown at the box");
         }},
        // Her eyes glance to the corner of their reach, at the box, as she winds it.
        {at(51000),
         [&] {
             FaceEyes& eyes = Roux()->GetFace()->GetEyes();
             const RequestRef gaze = eyes.GetGaze().GetActive();
             return holds(Plays("AUT_ROUX_WIND") && RouxAt(170, 300) && gaze &&
                              gaze->mKind == Request::kGlance &&
                              std::fabs(eyes.GetLeftOffset().x) >= 2.0f,
                          "Roux is not winding the box with her eyes on it");
         }},
        {at(52500), [&] { return holds(TrackRuns("aut_tune"), "the box's tune did not start"); }},
        {at(56500),
         [&] {
             return holds(TrackRuns("aut_chime") && Plays("AUT_BOX_CHIME") && TrackRuns("aut_tune"),
                          "the box does not chime over its tune");
         }},
        {at(59000),
         [&] {
             return holds(ViewIs("box_view") && RouxBrow() == "ROUX_STERN" &&
                              Plays("AUT_ROUX_SCOLD"),
                          "no scolding: the box's view and Roux's stern brow");
         }},
        {at(60000),
         [&] {
             return holds(!TrackRuns("aut_tune") && !TrackRuns("aut_chime") && ViewIs("box_view"),
                          "the tune, or the chime after its turn, plays on");
         }},
        {at(61000),
         [&] { return holds(ViewIs("south"), "the camera did not cut back to the room"); }},
        // Her scolding over, she calms down: her brow smooths while she makes her rounds.
        {at(62500),
         [&] {
             return holds(RouxBrow() == "ROUX_FOREHEAD" && !RouxAt(170, 300),
                          "Roux does not calm down after scolding");
         }},
        // Wren speaks; Roux has left her rounds' line for her bench.
        {at(64000),
         [&] {
             return holds(Plays("EAUT0000001") && Roux()->GetWalkerPosition().z < 420.0f,
                          "no word to Roux, or Roux still on her rounds");
         }},
        // Her clean-up cleared her mood (the stern brow is gone) and handed her to her bench
        // idle, which she takes up at once: no one else starts it.
        {at(86500, true),
         [&] {
             return holds(RouxAt(90, 140) && RouxBrow() == "ROUX_FOREHEAD" &&
                              Plays("ROUX_FIDGET") && !Plays("ROUX_TILT"),
                          "Roux is not at her bench, calm, smoothing her apron");
         }},
        // Her apron smoothed, her eyes go up to Wren (her bench idle's LOOKAT).
        {at(89000, true),
         [&] {
             FaceEyes& eyes = Roux()->GetFace()->GetEyes();
             const RequestRef gaze = eyes.GetGaze().GetActive();
             return holds(gaze && gaze->mKind == Request::kLook &&
                              std::fabs(eyes.GetLeftOffset().x) >= 0.5f,
                          "Roux's eyes do not go to Wren after she smooths her apron");
         }},
        // Her answer long over, she goes on smoothing her apron rather than leaning in to listen,
        // her eyes off Wren again (STOPLOOKAT).
        {at(94500, true, true),
         [&] {
             const RequestRef gaze = Roux()->GetFace()->GetEyes().GetGaze().GetActive();
             return holds(RouxAt(90, 140) && Plays("ROUX_FIDGET") && !Plays("ROUX_TILT") &&
                              !(gaze && gaze->mKind == Request::kLook),
                          "Roux does not go on in her bench idle, her eyes off Wren");
         }},
        // Wren's word at her bench: the conversation's talk clean-up walks her to the far side of
        // the box before its first line.
        {at(kStepping, true, true),
         [&] {
             return holds(!RouxAt(90, 140) && !RouxAt(340, 300) &&
                              !CaptionSays("Will you show me how it plays?"),
                          "Roux is not on her way to the box before the conversation");
         }},
        {at(kAsked, true, true, true),
         [&] {
             return holds(RouxAt(340, 300) && CaptionSays("Will you show me how it plays?"),
                          "Roux is not across the box, listening to Wren");
         }},
        {at(kAnswered, true, true, true),
         [&] {
             return holds(RouxAt(340, 300) && CaptionSays("One turn of the key"),
                          "Roux does not answer across the box");
         }},
        {at(kNod, true, true, true),
         [&] {
             return holds(RouxAt(340, 300) && Plays("ROUX_NOD") && !Plays("ROUX_TILT"),
                          "Roux does not nod across the box");
         }},
        {at(kCurtsy, true, true, true),
         [&] {
             return holds(RouxAt(340, 300) && Plays("ROUX_TILT") && !Plays("ROUX_NOD"),
                          "Roux does not curtsy after her nod");
         }},
        {at(kBackAtBench, true, true, false),
         [&] { return holds(RouxAt(90, 140), "Roux is not back at her bench"); }},
        // Offered the lipstick Wren holds, Roux has no use for it: Wren's answer for any woman,
        // on which the letter typed changes nothing.
        {at(kOffered, true, true, false),
         [&] {
             return holds(Held() == "LIPSTICK" && RouxAt(90, 140) && !BarShows() &&
                              CaptionSays("That is no use here."),
                          "the lipstick offered to Roux draws no answer");
         }},
        // A right click while Wren speaks pops the bar over her line...
        {at(kBarOverLine, true, true, false),
         [&] {
             return holds(BarShows() && CaptionSays("That is no use here."),
                          "no bar over Wren's line");
         }},
        // ...and a middle click, the game's Escape, puts it away; her line goes on.
        {at(kBarAway, true, true, false),
         [&] {
             return holds(!BarShows() && CaptionSays("That is no use here."),
                          "the middle click left the bar, or cut the line");
         }},
        {at(kHall, true, true, false, "hal"), {}},
        // A click at her feet: she is there already, and stands.
        {at(kAtHerFeet, true, true, false, "hal"),
         [&] { return holds(WrenAt(48, 240), "a click at Wren's feet moved her"); }},
    };
    TempDir game;
    EXPECT_EQ(RunMoments(game, "-window -nosound", "autos.jrn", moments), 0);
}

} // namespace
