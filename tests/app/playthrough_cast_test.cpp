// The gallery played from its journal, one program start: Ines, who keeps it, turns her head
// after the player's pointer and to Wren while Wren talks to her, walks her round as a complex
// idle and rests between rounds glancing about (each idle handing over to the other), waits
// when Wren's walk meets hers in the gate, and the gate, shut on the walk map by the room's
// script, stops both walkers until the lever's script opens it, and shuts again; swung to by
// hand, its script finds Wren in the gap, and then Ines, and walks each out of it before it
// shuts, and Ines goes on with her round; looked at, the lever draws Wren to where she sees it,
// turned to it, while Ines turns her head round towards it as far as it goes and then back to
// the pointer; reached from a new game through the hall, and left by its south door back to the
// hall. Come back, Wren asks about the wall behind Ines, who holds still a moment and then turns
// round to it and ponders it, and the player walks Ines from her swaying idle to a clicked point
// and hands the gallery back to Wren; last, the console makes Ines's face anew in the middle of
// a blink, a mood and a wince, and none of them plays on, while her head and eyes go on
// following the pointer.
#include "tests/app/playthrough_run.h"

#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_walker.h"
#include "app/actors/boundary_map.h"
#include "app/actors/face_eyes.h"
#include "app/actors/head_turn.h"
#include "app/actors/walk_world.h"
#include "app/anim/model_object.h"
#include "app/ui/layer_mgr.h"
#include "app/world/script/generics_cast.h"
#include "engine/core/angles.h"
#include "engine/core/random.h"
#include "engine/core/ventrix.h"
#include "engine/display/mouse_painter.h"
#include "engine/render/camera_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Where an actor stands, how its walk and head are, as the test reads them off the game.
struct Seen {
    Actor* actor = nullptr;
    GVector3 at;
    int walk = -1;
    float heading = 0.0f;
    GFloatPoint head;
    GFloatPoint eye;
    int fidget = -1;
};

Seen Look(const char* name) {
    Seen s;
    s.actor = cast::FindActor(name);
    if (s.actor == nullptr || s.actor->GetWalkerMgr() == nullptr)
        return s;
    s.at = s.actor->GetWalkerPosition();
    s.walk = s.actor->GetWalkerMgr()->GetState();
    s.heading = s.actor->GetWalkerMgr()->GetHeading();
    if (s.actor->GetHeadTurn() != nullptr)
        s.head = s.actor->GetHeadTurn()->GetCurrentAngles();
    if (s.actor->GetFace() != nullptr)
        s.eye = s.actor->GetFace()->GetEyes().GetLeftOffset();
    s.fidget = s.actor->GetFidgetState();
    return s;
}

std::string Describe(const char* name, const Seen& s) {
    std::ostringstream out;
    out << name << " at " << std::lround(s.at.x) << " " << std::lround(s.at.z) << ", walk state "
        << s.walk << ", heading " << s.heading << ", head " << s.head.x << " " << s.head.y
        << ", eye " << s.eye.x << " " << s.eye.y << ", fidget " << s.fidget;
    return out.str();
}

// How far the way the head faces (the body's heading and the head's yaw) is from the way to a
// point on the floor plane.
float HeadOffFrom(const Seen& s, const GVector3& point) {
    const float to = std::atan2(point.x - s.at.x, point.z - s.at.z);
    return std::fabs(AngleDifference(to, s.heading + s.head.x));
}

float BodyOffFrom(const Seen& s, const GVector3& point) {
    const float to = std::atan2(point.x - s.at.x, point.z - s.at.z);
    return std::fabs(AngleDifference(to, s.heading));
}

// The rail across the gallery lies between z 240 and 272; the gate is its one gap, region 128
// of the walk map.
constexpr float kRailSouth = 240.0f, kRailNorth = 272.0f;
constexpr int kGate = 128;

bool InTheGate(const Seen& s) {
    return s.actor->GetWorld()->GetCollision()->IsInRegion(s.at, kGate);
}

bool StandsAt(const Seen& s, const GVector3& place) {
    return s.walk == ActorWalker::kIdle && std::hypot(s.at.x - place.x, s.at.z - place.z) < 3.0f;
}

// The near end of the ray through the pointer: where a look at the pointer aims.
GVector3 PointerPoint() {
    GVector3 near, far;
    render::ScreenPointToWorldRay(*GetEngine(), GMouse::Get().GetMousePos(), near, far);
    return near;
}

const std::vector<std::string> kStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};

TEST(JournalCast, TheGalleryJournalMeetsInesHerHeadHerIdlesTheWaitAndTheGate) {
    TempDir game;
    const auto at = [](std::uint32_t ms, bool open) {
        return PlayCheckpoint{
            ms, kLayerScene, "cst", "212p", kStartItems, {{"GalleryGateOpen", open}}, 0};
    };
    // The moments the check below looks further at.
    constexpr std::uint32_t kLooksAtThePlayer = 32600, kBothAtTheShutGate = 40700,
                            kLooksAtWren = 41350, kRestsAndGlances = 51850, kRoundAgain = 56600,
                            kWaitsForWren = 62600, kThroughTheGate = 65600, kShutAgain = 83600,
                            kGlancesAway = 84900, kWrenInTheGap = 92750, kWrenClearedOut = 95500,
                            kInesWalksOut = 105000, kInesClearedOut = 110500, kRoundGoesOn = 112500,
                            kLeverSeen = 117000, kPointerAgain = 120500, kHoldsStill = 155600,
                            kFacesTheWall = 157700, kPonders = 158500, kPlayedWalks = 166500,
                            kPlayedArrives = 173000, kWrenAgain = 175000, kFaceAnew = 191100,
                            kPointerRight = 194500, kPointerLeft = 197500;
    // Where the gate's script sends whoever stands in it: Wren south, Ines north.
    const GVector3 gateSouth(256.0f, 0.0f, 200.0f), gateNorth(256.0f, 0.0f, 320.0f);
    // Up the cellar's stairs to the hall, whose second door opens on the gallery.
    constexpr std::uint32_t kInTheHall = 23000, kBackInTheHall = 126000;
    // The centre of the gallery's west wall, behind Ines at her plinth; where she faces there, and
    // the point of the floor the player's click sends her to when the player has her.
    const GVector3 westWall(0.0f, 80.0f, 256.0f), plinth(96.0f, 0.0f, 400.0f),
        clicked(274.0f, 0.0f, 395.0f);
    constexpr float kFacingEast = 1.5707964f;
    const std::vector<PlayCheckpoint> played = {
        {kInTheHall, kLayerScene, "hal", "212p", kStartItems, {{"GalleryGateOpen", false}}, 0},
        at(kLooksAtThePlayer, false),
        at(kBothAtTheShutGate, false),
        at(kLooksAtWren, false),
        at(kRestsAndGlances, true),
        at(kRoundAgain, true),
        at(kWaitsForWren, true),
        at(kThroughTheGate, true),
        at(kShutAgain, false),
        at(kGlancesAway, false),
        at(kWrenInTheGap, true),
        at(kWrenClearedOut, true),
        at(kInesWalksOut, true),
        at(kInesClearedOut, false),
        at(kRoundGoesOn, false),
        at(kLeverSeen, false),
        at(kPointerAgain, false),
        // The gallery's south door leads back to the hall.
        {kBackInTheHall, kLayerScene, "hal", "212p", kStartItems, {{"GalleryGateOpen", false}}, 0},
        // And its second door into the gallery again.
        at(kHoldsStill, false),
        at(kFacesTheWall, false),
        at(kPonders, false),
        at(kPlayedWalks, false),
        at(kPlayedArrives, false),
        at(kWrenAgain, false),
        at(kFaceAnew, false),
        at(kPointerRight, false),
        at(kPointerLeft, false),
    };
    const auto check = [&](std::uint32_t when) -> ::testing::AssertionResult {
        if (when == kInTheHall || when == kBackInTheHall)
            return ::testing::AssertionSuccess();
        const Seen ines = Look("INES"), wren = Look("WREN");
        const auto fail = [&](const char* what) {
            return ::testing::AssertionFailure() << what << "\n"
                                                 << Describe("Ines", ines) << "\n"
                                                 << Describe("Wren", wren);
        };
        if (ines.actor == nullptr || wren.actor == nullptr)
            return fail("Ines or Wren is not in the gallery");
        switch (when) {
        case kLooksAtThePlayer: {
            // Standing at her plinth, her head turned from her body towards the pointer, whose
            // ray starts at the player's eye.
            const GVector3 eye = render::GetCameraEyePos(*GetEngine());
            if (ines.walk != ActorWalker::kIdle || ines.actor->GetHeadTurn() == nullptr ||
                std::fabs(ines.head.x) < 0.3f || HeadOffFrom(ines, eye) >= BodyOffFrom(ines, eye))
                return fail("Ines's head does not turn towards the player's pointer");
            break;
        }
        case kBothAtTheShutGate:
            // Wren's click beyond the rail, and Ines's round, both end at the shut gate.
            if (wren.walk != ActorWalker::kIdle || wren.at.z > kRailSouth ||
                ines.walk != ActorWalker::kIdle || ines.at.z < kRailNorth)
                return fail("the shut gate did not stop both walkers on their sides");
            break;
        case kLooksAtWren:
            // Wren talks to her across the rail: her head turns level to Wren.
            if (HeadOffFrom(ines, wren.at) > 0.15f || std::fabs(ines.head.y) > 0.1f)
                return fail("Ines's head does not look at Wren while Wren speaks");
            break;
        case kRestsAndGlances:
            // Her round handed over to her resting idle, whose glance puts her eyes at the side.
            if (ines.fidget != ActorFidget::kIdle || ines.walk != ActorWalker::kIdle ||
                std::fabs(ines.eye.x) < 1.99f)
                return fail("Ines does not rest and glance between her rounds");
            break;
        case kRoundAgain:
            // ...and the resting idle handed back to her round.
            if (ines.fidget != ActorFidget::kIdleComplex || ines.walk > ActorWalker::kWalking)
                return fail("Ines does not walk her round again");
            break;
        case kWaitsForWren:
            // Their walks meet in the open gate: she waits while Wren walks through.
            if (ines.walk != ActorWalker::kCollisionPause || ines.at.z < kRailSouth ||
                wren.walk > ActorWalker::kWalking)
                return fail("Ines does not wait for Wren in the gate");
            break;
        case kThroughTheGate:
            if (ines.at.z > kRailSouth || wren.at.z < kRailNorth + 50.0f)
                return fail("the two did not pass each other through the open gate");
            break;
        case kShutAgain:
            // The lever again: Wren back at it, south of the rail, and the gate shut.
            if (wren.at.z > kRailSouth || wren.walk != ActorWalker::kIdle)
                return fail("Wren is not back at the lever");
            break;
        case kGlancesAway:
            // Looked at, she glances into a corner: both eyes at the face's furthest reach each
            // way, where her resting glances only go sideways.
            if (std::fabs(ines.eye.x - 2.0f) > 0.01f || std::fabs(ines.eye.y + 1.0f) > 0.01f)
                return fail("Ines's eyes do not glance into the corner when Wren looks at her");
            break;
        case kWrenInTheGap:
            // Swinging the open gate to by hand, Wren steps into its gap first.
            if (!InTheGate(wren))
                return fail("Wren is not standing in the gate to swing it to");
            break;
        case kWrenClearedOut:
            // The script finds her in the gate and walks her out to its south side; Ines, whose
            // way home cuts the gap's corner, is in it now, and the gate stays open for her.
            if (!StandsAt(wren, gateSouth) || InTheGate(wren) || !InTheGate(ines))
                return fail("Wren was not walked out of the gate, or Ines is not in it");
            break;
        case kInesWalksOut:
            // Her round's walk home ended, she is on her way to the north side, and the script
            // that sent her still waits for her: the gate is open (the flag, checked with the
            // checkpoint) until she arrives.
            if (ines.walk > ActorWalker::kWalking || StandsAt(ines, gateNorth))
                return fail("Ines is not on her way out of the gate while it waits for her");
            break;
        case kInesClearedOut:
            // Her round finished, Ines walks out to the gate's north side, and only when she
            // stands there does the gate shut (the flag checked with the checkpoint).
            if (!StandsAt(ines, gateNorth) || InTheGate(ines) || !StandsAt(wren, gateSouth))
                return fail("Ines was not walked out of the gate before it shut");
            break;
        case kRoundGoesOn:
            // Walked out, she goes on with her round: no talk or listen asked for while her
            // round walked her (her answer to Wren, long over) keeps her standing.
            if (ines.fidget != ActorFidget::kIdleComplex || ines.walk > ActorWalker::kWalking)
                return fail("Ines does not go on with her round once the gate has shut");
            break;
        case kLeverSeen: {
            // Wren stands where she sees the lever, turned to it, and says so; Ines, who had
            // followed the pointer, holds her head turned fully right (to the nearest frame of
            // her head's animation) and a little down.
            ModelObject* lever = cast::FindModel("LEVER");
            GBox box;
            if (lever == nullptr || !wren.actor->GetWorld()->GetModelBox(*lever, box))
                return fail("the gallery has no lever");
            const float maxRight = ines.actor->GetHeadTurn()->GetMaxLimits()[kHeadRight];
            if (wren.walk != ActorWalker::kIdle || BodyOffFrom(wren, box.GetCenter()) > 0.27f ||
                !CaptionSays("A lever") || ines.head.x < 0.9f * maxRight || ines.head.y <= 0.0f)
                return fail("Wren does not face the lever, or Ines's head is not turned to it")
                       << "\nthe lever at " << box.GetCenter().x << " " << box.GetCenter().z
                       << ", Ines's head turns right up to " << maxRight;
            break;
        }
        case kPointerAgain: {
            // Wren's line over, Ines's head follows the pointer again.
            const GVector3 eye = render::GetCameraEyePos(*GetEngine());
            if (HeadOffFrom(ines, eye) >= BodyOffFrom(ines, eye))
                return fail("Ines's head does not go back to the player's pointer");
            break;
        }
        case kHoldsStill:
            // Asked about the wall behind her, she holds her eyes where they were and keeps her
            // body turned east for a moment, though the wall is far behind her.
            if (std::fabs(AngleDifference(ines.heading, kFacingEast)) > 0.01f ||
                BodyOffFrom(ines, westWall) < 1.0f || std::fabs(ines.eye.x + 0.879f) > 0.01f)
                return fail("Ines does not hold still a moment before she turns round");
            break;
        case kFacesTheWall:
            // Then her whole body turns round on the spot to the wall her head could not reach.
            if (!StandsAt(ines, plinth) || BodyOffFrom(ines, westWall) > 0.11f)
                return fail("Ines does not turn round to the west wall");
            break;
        case kPonders:
            // Facing it, she ponders it: her new idle turns her head along it.
            if (BodyOffFrom(ines, westWall) > 0.11f || ines.fidget != ActorFidget::kIdle ||
                std::fabs(ines.head.x) < 0.3f)
                return fail("Ines does not turn her head along the wall she faces");
            break;
        case kPlayedWalks:
            // The player has Ines now: a click on the floor while her head turned and she swayed
            // sets her walking at once.
            if (cast::FindEgo() != ines.actor || ines.walk > ActorWalker::kWalking ||
                std::hypot(ines.at.x - plinth.x, ines.at.z - plinth.z) < 5.0f)
                return fail("the player's Ines does not walk off from her plinth");
            break;
        case kPlayedArrives:
            // ...and on to where the player clicked, her idle no longer stopping her on the way.
            if (ines.walk != ActorWalker::kIdle ||
                std::hypot(ines.at.x - clicked.x, ines.at.z - clicked.z) > 8.0f)
                return fail("the player's Ines does not arrive where the player clicked");
            break;
        case kWrenAgain:
            // Talking to Wren hands the gallery back: Wren is the player's again.
            if (cast::FindEgo() != wren.actor || !CaptionSays("yours again"))
                return fail("the player does not have Wren again");
            break;
        case kFaceAnew:
            // The console's surfaces made Ines's face anew in the middle of her blink, her stern
            // brow and her wince: the new face shows none of them playing on.
            if (!ines.actor->HasActiveFace() || AnimationPlays("inesWince") ||
                AnimationPlays("inesSternOff") || AnimationPlays("ines_blink"))
                return fail("Ines's face made anew still plays the old face's expressions");
            break;
        case kPointerRight:
        case kPointerLeft: {
            // On her round, the new face's eyes look at the pointer, and her head, turned well
            // away from her body, faces it.
            const GVector3 pointer = PointerPoint();
            ActorFace* face = ines.actor->GetFace();
            if (face == nullptr || !face->GetEyes().GetGaze().HasRequestOfKind(Request::kLook) ||
                HeadOffFrom(ines, pointer) > 0.15f || BodyOffFrom(ines, pointer) < 0.3f)
                return fail("Ines's face made anew does not follow the pointer");
            break;
        }
        default:
            break;
        }
        return ::testing::AssertionSuccess();
    };
    const AtCheckpoint more = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        return check(checkpoint.at);
    };
    // Tests run before this one in the same process draw from the game's generators (the
    // C library's, and the program's own): a program started here must play as a fresh one
    // does, its walker pauses, and so Ines's idles, unmoved by them.
    GRandom::Global().Seed(7);
    std::srand(7);
    for (int i = 0; i < 400; ++i) {
        GRandom::Global().Next();
        std::rand();
    }
    EXPECT_EQ(RunInChild(game, "-window -nosound", "cast.jrn", played, false, {}, more), 0);
}

} // namespace
