// The yard's journal played: a new game, up the cellar stairs and through the hall's fourth door
// into the yard, and there the camera's glide on entering, a Ctrl-click on the tree beyond the
// walls that the camera refuses, a Ctrl-click on the bench that looks at it from the only side
// inside the walls and a second one that goes back, the loose flagstone's trigger met on the way
// to the sundial, the ring round it reached as a walk to a region, three taps on the floor that
// never walk Wren and ring the bell, the gnat's sound that follows her, the camera bar's
// thumbnails of the yard, the moon in the sky's pick mask; then the carving on the bench read,
// whose slow glide to the seat's view is saved, skipped by Escape and loaded again still
// gliding, the player looking round from the seat with keys and drags while the sundial's
// pillar bounds the camera, the camera bar's cut back to the gate, evening on a second
// reading watched from high over the ring by a forced cut, the developer's console over the
// evening yard (drawing modes, shadows, gamma, a cut by numbers, files copied out and written,
// a case tried), the gate's last look and pockets checked, and the console in the hall starting
// the story's data afresh. Then the study's lamp lit and flickering, the trapdoor under its
// rug down to Chamber One, dreamt through the first evening's card, Wren still there without her
// idle, her chat over the radio (the view narrowed, the chamber hushed while she speaks, the set
// warming up as the static answers, the view given back), the right-click bar's radio button
// calling the house and fading the dream out on the music box's film, and the console in the
// hall reading a flag, running a command from its text and calling the radio's program by name;
// last, the console's new game over the story (the noon card, the cellar) and its forced quit
// there, which leaves the game's view standing.
// Along the way the yard's scripts note what they found in story variables: the camera on entering,
// the flagstone's counts, the pockets. One program start; each checkpoint asserts what a player
// sees or hears.
#include "tests/app/playthrough_run.h"

#include "app/actions/conversation.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/time_blocks.h"
#include "app/screens/lsr_layer.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/screens/time_block_layer.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/anim_sequence.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_enums.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_controller.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/script/generics.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/plate.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/audio/direct_sound_buffer.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/audio/sound_channel_set.h"
#include "engine/core/sound_services.h"
#include "engine/core/string_utils.h"
#include "engine/display/display_state.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/surface.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/registry.h"
#include "platform/audio/sound_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

Camera& CurrentCamera() {
    return *GetApp()->mCamera;
}

CameraAngleSpec View() {
    return CurrentCamera().GetAppliedAngle();
}

std::string Describe(const CameraAngleSpec& a) {
    char text[160];
    std::snprintf(text, sizeof text, "heading %.3f pitch %.3f looking at (%.1f, %.1f, %.1f)",
                  static_cast<double>(a.mHorizAngle), static_cast<double>(a.mVertAngle),
                  static_cast<double>(a.mTarget.x), static_cast<double>(a.mTarget.y),
                  static_cast<double>(a.mTarget.z));
    return text;
}

Actor& Wren() {
    return *Scene::mpCurrentScene->mpSceneData->GetEgo();
}

GVector3 WrenAt() {
    return Wren().GetWalkerPosition();
}

// Where the gnat's whine is heard from: the mixer's position of the playing sound.
bool GnatAt(GVector3& where) {
    GSoundMgr* mixer = GetGameEngine()->m_SoundMgr.get();
    const int id = mixer != nullptr ? mixer->FindSoundByName("gnat.wav") : 0;
    const GVector3* position = id != 0 ? mixer->GetSoundPosition(id) : nullptr;
    if (position == nullptr)
        return false;
    where = *position;
    return true;
}

// The gnat is heard where Wren's figure stands: the middle of her model's box.
::testing::AssertionResult GnatOnWren(GVector3& heard) {
    const GVector3 figure = render::GetModelBounds(*GetGameEngine(), Wren().mHandle).GetCenter();
    if (!GnatAt(heard))
        return ::testing::AssertionFailure() << "no gnat playing";
    if ((heard - figure).Length() > 1.0f)
        return ::testing::AssertionFailure()
               << "the gnat is heard at (" << heard.x << ", " << heard.y << ", " << heard.z
               << "), Wren's figure stands round (" << figure.x << ", " << figure.y << ", "
               << figure.z << ")";
    return ::testing::AssertionSuccess();
}

// How the gnat sounds on the device: its pan (left below 0) and volume, in millibels.
struct Heard {
    std::int32_t pan = 0, volume = 0;
};

bool GnatHeard(Heard& heard) {
    auto* mixer = dynamic_cast<GDirectSoundMgr*>(GetGameEngine()->m_SoundMgr.get());
    const int id = mixer != nullptr ? mixer->FindSoundByName("gnat.wav") : 0;
    SoundHolder holder;
    if (id != 0)
        mixer->GetPlayingSet().Find(id, holder);
    auto* sound = dynamic_cast<GDirectSoundBuffer*>(holder.Get());
    return sound != nullptr && sound->dsBuffer != nullptr &&
           sound->dsBuffer->GetPan(&heard.pan) == 0 &&
           sound->dsBuffer->GetVolume(&heard.volume) == 0;
}

bool InRing(const GVector3& p) {
    return p.x >= 200.0f && p.x <= 312.0f && p.z >= 264.0f && p.z <= 376.0f;
}

// A thumbnail drawn from the scene: its picture is not one colour.
bool ThumbnailDrawn(const Thumbnail& thumb) {
    GSurface* surface = FindSpriteGSurface(*GetGameEngine(), thumb.GetViewSprite());
    if (surface == nullptr || surface->GetWidth() <= 0 || surface->GetHeight() <= 0)
        return false;
    const std::uint32_t first = surface->GetPixel(0, 0);
    for (int y = 0; y < surface->GetHeight(); y += 3)
        for (int x = 0; x < surface->GetWidth(); x += 3)
            if (surface->GetPixel(x, y) != first)
                return true;
    return false;
}

// The gate's boards as they stand on the screen from the gate's view: the mean of a patch.
std::uint32_t GatePatch() {
    GSurface* screen = FindSpriteGSurface(*GetGameEngine(), GetDisplayState().mScreenSprite);
    if (screen == nullptr)
        return 0;
    std::uint32_t sum[3] = {};
    for (int y = 200; y < 224; ++y)
        for (int x = 170; x < 206; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += (screen->GetPixel(x, y) >> (8 * c)) & 0xFF;
    const std::uint32_t n = 24 * 36;
    return (sum[2] / n) << 16 | (sum[1] / n) << 8 | sum[0] / n;
}

bool TopIsGlide() {
    return dynamic_cast<GlideController*>(CurrentCamera().GetTopController()) != nullptr;
}

// From the seat's view the camera walks north along the flagstones toward the sundial, whose
// pillar's south face stands at z 312: blocked, its eye keeps a camera's radius short of it.
::testing::AssertionResult StoppedShortOfTheDial() {
    const GVector3 eye = View().GetCameraPosition();
    if (eye.z < 280.0f || eye.z > 300.0f || std::fabs(eye.y - 30.0f) > 1.0f)
        return ::testing::AssertionFailure() << "the camera walked to " << Describe(View());
    return ::testing::AssertionSuccess();
}

// A story variable's value, -1 when the table has no such name.
int Variable(const char* name) {
    int id = -1;
    if (!GameVarTable::Lookup(name, id) || GetApp() == nullptr || GetApp()->mFlagMgr == nullptr)
        return -1;
    return GetApp()->mFlagMgr->GetIntVariable(id);
}

::testing::AssertionResult VariableIs(const char* name, int value) {
    const int now = Variable(name);
    if (now != value)
        return ::testing::AssertionFailure() << name << " is " << now << ", not " << value;
    return ::testing::AssertionSuccess();
}

// How the renderer draws the scene's surfaces and the models, and the shadows it casts.
::testing::AssertionResult Drawn(int scene, int model, int shadow) {
    const render::GRenderSettings& settings = render::GetRenderSettings();
    const int cast = GetGameEngine()->m_ShadowType;
    if (settings.m_SceneShadeMode != scene || settings.m_ModelShadeMode != model || cast != shadow)
        return ::testing::AssertionFailure()
               << "scene drawn " << settings.m_SceneShadeMode << ", models "
               << settings.m_ModelShadeMode << ", shadows " << cast;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FieldOfViewIs(float degrees) {
    const float now = GetApp()->mCamera->GetAngle().mFOV * 57.29578f;
    if (std::fabs(now - degrees) > 0.5f)
        return ::testing::AssertionFailure() << "the view is " << now << " degrees wide";
    return ::testing::AssertionSuccess();
}

bool OnTop(int layer) {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr && layers->IsLayerOnTop(layer);
}

// A file the program wrote: into the game's folder (the current directory while it runs)
// when the name is relative.
bool Written(const std::string& name) {
    std::error_code error;
    return std::filesystem::file_size(name, error) > 0 && !error;
}

// The name the game's next screen shot takes, where the player's settings keep them (the
// numbering is the game's own protected helper).
struct ShotNames : Generics {
    using Generics::NextScreenShotName;
};

std::string NextShot() {
    return ShotNames::NextScreenShotName(GetGameEngine()->GetRegistry()->GetScreenShotDirectory(),
                                         "ScreenShot_");
}

TEST(JournalWorld, TheYardJournalGlidesRefusesInspectsTriggersTapsFollowsAndLooksRound) {
    // The moment the yard comes, and the player's steps there after it (world.play).
    constexpr std::uint32_t kYard = 38200;
    constexpr std::uint32_t kGliding = kYard + 20, kArrived = kYard + 1000,
                            kTreeRefused = kYard + 1800, kInspecting = kYard + 3400,
                            kBack = kYard + 5400, kStone = kYard + 8400, kInRing = kYard + 13400,
                            kRung = kYard + 19000, kCameraBar = kYard + 23200,
                            kMoon = kYard + 26800, kReadAhead = kYard + 1400,
                            kCounted = kYard + 12000, kMoonKept = kYard + 29500;
    // The carving on the bench read, and the player looking round from the seat (world.play).
    constexpr std::uint32_t kSeatGlide = 73580, kSkipped = 74000, kBlocked = 75200,
                            kReloaded = 75320, kSeatAgain = 77000, kBlockedAgain = 78100,
                            kTurned = 78600, kLevelled = 78900, kDragged = 79400, kFlown = 79900,
                            kLifted = 80400, kGateView = 82600, kDusk = 87500, kEvening = 90500;
    // The developer's console over the evening yard, the gate, and the console in the hall.
    constexpr std::uint32_t kDeveloped = 96400, kChecked = 100200, kLastLook = 101900,
                            kPockets = 104000, kHall = 108000, kAfresh = 111000;
    // The study's lamp, the dream of Chamber One and its radio, and the console in the hall.
    constexpr std::uint32_t kLampLit = 129000, kLampFlickers = 129300, kEveningCard = 137000,
                            kSunSets = 137600, kWoken = 141500, kSpeaking = 146500,
                            kWarming = 149500, kChatted = 155500, kRadioBar = 156300,
                            kRadioAnswers = 157500, kFilm = 159500, kBackUp = 163000,
                            kConsoleCalls = 168000;
    // A new game started from the console over the story, and a forced quit typed in the cellar.
    constexpr std::uint32_t kNoonCard = 176000, kNewCellar = 179000, kQuitTakenBack = 183500;
    const auto at = [](std::uint32_t ms, bool inRing = false, bool rocked = false,
                       bool rung = false, const char* location = "wld", bool read = false,
                       bool dusk = false) {
        return InRoom(
            ms, location,
            {"YardInRing", "YardStoneRocked", "YardBellRung", "YardBenchRead", "YardDusk"},
            {inRing, rocked, rung, read, dusk});
    };
    // Past the bell: Wren stays in the ring; `read` while the carving holds the camera.
    const auto later = [&](std::uint32_t ms, bool read, bool dusk = false) {
        return at(ms, true, true, true, "wld", read, dusk);
    };
    // After the story's data started afresh: a place at a time, on a layer.
    const auto afresh = [&](std::uint32_t ms, const char* location, const char* timeBlock = "212p",
                            int layer = kLayerScene) {
        PlayCheckpoint where = at(ms, false, false, false, location);
        where.timeBlock = timeBlock;
        where.layer = layer;
        return where;
    };
    // The lamp's flame and the sun on the evening's card as first seen, to see them move.
    int flame = -1, sun = -1;
    CameraAngleSpec gateView, seatGlide, levelled, dragged, flown;
    GVector3 gnatAtStone, standing;
    std::uint32_t gateBoards = 0;
    // The doubled light's top and the render filters as the settings give them before the moon
    // is looked at.
    float lightTop = 0.0f;
    int lightFlags = 0;
    // The names the moon's picture and the console's picture of the screen's front take.
    std::string moonShot, frontShot;
    Heard byTheStone;
    const std::vector<Moment> moments = {
        // Entering, the camera is on its way down from over the ring to the gate's view.
        {at(kGliding),
         []() {
             const CameraAngleSpec now = View();
             if (!(now.mTarget.y > 125.0f && now.mTarget.y < 295.0f))
                 return ::testing::AssertionFailure() << "not gliding: " << Describe(now);
             return ::testing::AssertionSuccess();
         }},
        {at(kArrived),
         [&]() {
             gateView = View();
             if (std::fabs(gateView.mHorizAngle) > 0.01f || gateView.mTarget.y > 125.0f)
                 return ::testing::AssertionFailure()
                        << "not at the gate's view: " << Describe(gateView);
             return ::testing::AssertionSuccess();
         }},
        // Come to rest, the yard's entry found the camera as the player keeps it: glides on,
        // the scene's width of view and its far plane.
        {at(kReadAhead), []() { return VariableIs("YardView", 121); }},
        // The Ctrl-click landed on the tree, was taken as one (a plain click opens the tree's
        // verbs), and the camera stayed where it was.
        {at(kTreeRefused),
         [&]() {
             ModelObject* tree = Scene::mpCurrentScene->mpSceneData->FindModel("yard_tree");
             const GRect rect = tree != nullptr ? tree->GetScreenRect() : GRect();
             if (!(rect.left <= 320 && 320 < rect.right && rect.top <= 130 && 130 < rect.bottom))
                 return ::testing::AssertionFailure() << "the click missed the tree";
             if (VerbChooser::GetCurrent() != nullptr)
                 return ::testing::AssertionFailure() << "the click opened the tree's verbs";
             // Refused before any action: the tree's look, which says it is out of reach, never
             // ran.
             if (CaptionSays("out of reach"))
                 return ::testing::AssertionFailure() << "the tree's look ran";
             if (!View().IsEqual(gateView))
                 return ::testing::AssertionFailure() << "the camera moved to " << Describe(View());
             return ::testing::AssertionSuccess();
         }},
        // The bench looked at from the west: south of it lies outside the walls.
        {at(kInspecting),
         []() {
             const CameraAngleSpec now = View();
             const GVector3 eye = now.GetCameraPosition();
             if (std::fabs(now.mHorizAngle - 1.5707964f) > 0.01f || eye.x > 186.0f ||
                 eye.x < 8.0f || eye.z < 70.0f || eye.z > 130.0f)
                 return ::testing::AssertionFailure() << "the bench seen from " << Describe(now);
             return ::testing::AssertionSuccess();
         }},
        {at(kBack),
         [&]() {
             if (!View().IsEqual(gateView))
                 return ::testing::AssertionFailure() << "not back: " << Describe(View());
             return ::testing::AssertionSuccess();
         }},
        // The loose flagstone rocked under Wren on her way: its line, and the gnat with her.
        {at(kStone, false, true),
         [&]() {
             if (!CaptionSays("This stone rocks under my foot."))
                 return ::testing::AssertionFailure() << "no line of the loose flagstone";
             if (!GnatHeard(byTheStone))
                 return ::testing::AssertionFailure() << "the gnat is not heard";
             return GnatOnWren(gnatAtStone);
         }},
        // The flagstone counted its rock, Wren's word to herself and her topic of the weather,
        // and the push it interrupted is forgotten.
        {at(kCounted, false, true),
         []() {
             int sundial = 0;
             NounTable::Lookup("WLD_SUNDIAL", sundial);
             const int push = VerbTable::GetId("PUSH");
             FlagMgr& flags = *GetApp()->mFlagMgr;
             if (flags.GetNounVerbCount(sundial, push) != 0)
                 return ::testing::AssertionFailure() << "the push is still counted";
             if (!CaptionSays("Mind your feet") || !CaptionSays("settles back"))
                 return ::testing::AssertionFailure() << "no captions of the stone";
             return VariableIs("YardStoneCounts", 1101);
         }},
        {at(kInRing, true, true),
         [&]() {
             standing = WrenAt();
             if (!InRing(standing))
                 return ::testing::AssertionFailure()
                        << "Wren stands at (" << standing.x << ", " << standing.z << ")";
             GVector3 heard;
             auto follows = GnatOnWren(heard);
             if (follows && (heard - gnatAtStone).Length() < 50.0f)
                 return ::testing::AssertionFailure() << "the gnat stayed by the flagstone";
             // Heard from the camera over the south wall: left of it by the flagstone, nearer
             // the middle and louder in the ring.
             Heard inRing;
             if (follows && (!GnatHeard(inRing) || byTheStone.pan >= 0 ||
                             inRing.pan <= byTheStone.pan || inRing.volume <= byTheStone.volume))
                 return ::testing::AssertionFailure()
                        << "pan and volume " << byTheStone.pan << ", " << byTheStone.volume
                        << " by the flagstone, " << inRing.pan << ", " << inRing.volume
                        << " in the ring";
             return follows;
         }},
        // Three taps: the bell rang, and Wren never took a step.
        {at(kRung, true, true, true),
         [&]() {
             if ((WrenAt() - standing).Length() > 0.5f)
                 return ::testing::AssertionFailure() << "a tap walked Wren";
             if (!CaptionSays("a bell answers"))
                 return ::testing::AssertionFailure() << "no line of the bell";
             return ::testing::AssertionSuccess();
         }},
        // The camera bar shows the yard's two views, each drawn from the scene.
        {at(kCameraBar, true, true, true),
         [&]() {
             RCBar* bar = RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
             if (bar == nullptr || !bar->mCameraBar.IsVisible())
                 return ::testing::AssertionFailure() << "no camera bar";
             const CameraBar& cameras = bar->mCameraBar;
             const auto shows = [&](const char* name) {
                 for (int i = 0; i < cameras.mNumCameras; ++i)
                     if (cameras.mCameraAngles[static_cast<std::size_t>(i)] == name)
                         return true;
                 return false;
             };
             lightTop = render::GetRenderSettings().m_Light2xMax;
             lightFlags = render::GetRenderSettings().m_FilterFlags;
             moonShot = NextShot();
             if (!shows("gate") || !shows("over"))
                 return ::testing::AssertionFailure() << "the bar misses a view of the yard";
             for (int i = 0; i < cameras.mNumCameras; ++i)
                 if (!ThumbnailDrawn(*cameras.mThumbs[static_cast<std::size_t>(i)]))
                     return ::testing::AssertionFailure() << "thumbnail " << i << " is blank";
             return ::testing::AssertionSuccess();
         }},
        // The moon, clicked in the sky where its mask names it, is looked at.
        {at(kMoon, true, true, true),
         [&]() {
             if (!CaptionSays("A full moon"))
                 return ::testing::AssertionFailure() << "no line of the moon";
             // Moonlight while she looks: plain surfaces, flat figures, no shadows and no
             // doubled light, its top dimmed to about half.
             const render::GRenderSettings& settings = render::GetRenderSettings();
             if ((settings.m_FilterFlags & render::kFilter2xLighting) != 0 ||
                 settings.m_Light2xMax < lightTop * 0.4f - 0.001f ||
                 settings.m_Light2xMax > lightTop * 0.6f + 0.001f)
                 return ::testing::AssertionFailure()
                        << "the light is still doubled: filters " << settings.m_FilterFlags
                        << ", top " << settings.m_Light2xMax;
             return Drawn(render::kScenePlain, render::kModelFlat, kShadowNone);
         }},
        // Her look kept as a picture among the player's screen shots, and the yard's colours
        // back: its light as it was before the moon, single intensity as its light maps are
        // made, not doubled.
        {at(kMoonKept, true, true, true),
         [&]() {
             if (!Written(moonShot) || !CaptionSays("The moon watches"))
                 return ::testing::AssertionFailure() << "no picture of the moon";
             const render::GRenderSettings& settings = render::GetRenderSettings();
             if ((settings.m_FilterFlags & render::kFilter2xLighting) != 0 ||
                 settings.m_FilterFlags != lightFlags ||
                 std::fabs(settings.m_Light2xMax - lightTop) > 0.001f)
                 return ::testing::AssertionFailure()
                        << "the light is not the yard's own again: filters "
                        << settings.m_FilterFlags << " (before the moon " << lightFlags << "), top "
                        << settings.m_Light2xMax;
             return Drawn(render::kSceneLMaps, render::kModelDiffuse, kShadowBlobby);
         }},
        // The carving read: the view drops slowly toward the seat's height, not waited for, and
        // the player saves the game (F5) while it goes.
        {later(kSeatGlide, true),
         [&]() {
             seatGlide = View();
             if (!TopIsGlide() || !(seatGlide.mTarget.y > 40.0f && seatGlide.mTarget.y < 115.0f))
                 return ::testing::AssertionFailure() << "not gliding: " << Describe(seatGlide);
             return ::testing::AssertionSuccess();
         }},
        // Escape skipped the glide: the seat's view at once, the player's camera again, and the
        // near plane brought in so close to the pillar.
        {later(kSkipped, true),
         []() {
             const CameraAngleSpec now = View();
             if (TopIsGlide() || std::fabs(now.mTarget.y - 30.0f) > 0.01f ||
                 std::fabs(now.mTarget.z - 150.0f) > 0.01f)
                 return ::testing::AssertionFailure() << "not at the seat: " << Describe(now);
             if (std::fabs(CurrentCamera().GetFront() - 4.0f) > 0.01f)
                 return ::testing::AssertionFailure()
                        << "near plane at " << CurrentCamera().GetFront();
             return ::testing::AssertionSuccess();
         }},
        // The forward key held: the camera walks toward the sundial and stops at its pillar.
        {later(kBlocked, true), StoppedShortOfTheDial},
        // F6 loads the quick save: the glide goes on from where the save took it.
        {later(kReloaded, true),
         [&]() {
             const CameraAngleSpec now = View();
             if (!TopIsGlide() || now.mTarget.y > seatGlide.mTarget.y ||
                 now.mTarget.y < seatGlide.mTarget.y - 5.0f)
                 return ::testing::AssertionFailure() << "saved gliding at " << Describe(seatGlide)
                                                      << ", loaded at " << Describe(now);
             return ::testing::AssertionSuccess();
         }},
        {later(kSeatAgain, true),
         []() {
             if (TopIsGlide() || std::fabs(View().mTarget.z - 150.0f) > 0.01f)
                 return ::testing::AssertionFailure() << "not at the seat: " << Describe(View());
             // The load kept the view any talk would be watched from.
             if (CurrentCamera().GetDefaultDialogueAngle() !=
                 GetApp()->mCameraAngleMgr->GetAngle("gate"))
                 return ::testing::AssertionFailure() << "the talk's view was lost in the load";
             return ::testing::AssertionSuccess();
         }},
        // The pillar still stops the camera: the load brought its boundary back.
        {later(kBlockedAgain, true), StoppedShortOfTheDial},
        // The right key held turns the view to the right.
        {later(kTurned, true),
         []() {
             if (View().mHorizAngle < 0.3f)
                 return ::testing::AssertionFailure() << "not turned: " << Describe(View());
             return ::testing::AssertionSuccess();
         }},
        // Space levels the camera at a person's eye height over the flagstones.
        {later(kLevelled, true),
         [&]() {
             levelled = View();
             const GVector3 eye = levelled.GetCameraPosition();
             if (levelled.mVertAngle != 0.0f || std::fabs(eye.y - 60.0f) > 3.0f)
                 return ::testing::AssertionFailure() << "not level: " << Describe(levelled);
             return ::testing::AssertionSuccess();
         }},
        // A drag up the screen walks the camera forward along its heading (over the pillar's
        // top, which lifts it a little)...
        {later(kDragged, true),
         [&]() {
             dragged = View();
             const GVector3 step = dragged.mTarget - levelled.mTarget;
             if (step.Length() < 5.0f ||
                 std::fabs(std::atan2(step.x, step.z) - levelled.mHorizAngle) > 0.05f)
                 return ::testing::AssertionFailure() << "dragged to " << Describe(dragged);
             return ::testing::AssertionSuccess();
         }},
        // ...with the middle button held as well, it flies on...
        {later(kFlown, true),
         [&]() {
             flown = View();
             if ((flown.mTarget - dragged.mTarget).Length() < 3.0f)
                 return ::testing::AssertionFailure() << "not flown: " << Describe(flown);
             return ::testing::AssertionSuccess();
         }},
        // ...and with the right one, it moves level: up and to the side, the heading kept.
        {later(kLifted, true),
         [&]() {
             const CameraAngleSpec now = View();
             if (now.mTarget.y < flown.mTarget.y + 1.0f || now.mHorizAngle != flown.mHorizAngle)
                 return ::testing::AssertionFailure() << "not lifted: " << Describe(now);
             return ::testing::AssertionSuccess();
         }},
        // The camera bar's thumbnail of the gate's view cut back to it; the bar closed.
        {later(kGateView, true),
         [&]() {
             if (!View().IsEqual(gateView))
                 return ::testing::AssertionFailure() << "not at the gate: " << Describe(View());
             gateBoards = GatePatch();
             return ::testing::AssertionSuccess();
         }},
        // Read again: the camera is free of the pillar, and evening has come, watched from high
        // over the ring, come to by a cut: the tree beyond the wall is lost in the dusk, and the
        // gate stands open where its boards were drawn.
        {later(kDusk, false),
         [&]() {
             const CameraAngle* over = GetApp()->mCameraAngleMgr->GetAngle("over");
             if (over == nullptr || !View().IsEqual(*over) || !CurrentCamera().IsForcingCuts() ||
                 !CaptionSays("Evening already"))
                 return ::testing::AssertionFailure()
                        << "not watching evening from over the ring: " << Describe(View());
             Ventrix& engine = *GetGameEngine();
             SceneData& data = *Scene::mpCurrentScene->mpSceneData;
             ModelObject* dial = data.FindModel("yard_sundial");
             ModelObject* tree = data.FindModel("yard_tree");
             if (dial == nullptr || CurrentCamera().IsBoundaryModel(dial->mHandle, true))
                 return ::testing::AssertionFailure() << "the pillar still bounds the camera";
             if (std::fabs(CurrentCamera().GetFront() - 12.0f) > 0.01f)
                 return ::testing::AssertionFailure()
                        << "near plane at " << CurrentCamera().GetFront();
             if (tree == nullptr || render::IsModelVisible(engine, tree->mHandle))
                 return ::testing::AssertionFailure() << "the tree is still there";
             if (render::IsSceneModelVisible(engine, data.mCurScene, "GATE_BOARDS"))
                 return ::testing::AssertionFailure() << "the gate's boards are still there";
             return ::testing::AssertionSuccess();
         }},
        // Said, the view is back at the gate, and the camera glides again when asked to.
        {later(kEvening, false, true),
         [&]() {
             if (!View().IsEqual(gateView) || CurrentCamera().IsForcingCuts())
                 return ::testing::AssertionFailure() << "not back: " << Describe(View());
             if (GatePatch() == gateBoards)
                 return ::testing::AssertionFailure() << "the gate's boards are still drawn";
             // The seat's view is one of the yard's own now, and the flagstones have lost their
             // sunlit light maps.
             const CameraAngle* seat = GetApp()->mCameraAngleMgr->GetAngle("seat");
             if (seat == nullptr || seat->mType != kCameraRoom)
                 return ::testing::AssertionFailure() << "the seat's view is not the yard's own";
             return Drawn(render::kScenePlain, render::kModelDiffuse, kShadowBlobby);
         }},
        // The console's first line: the yard in bare lines with the models' own shadows, the
        // surfaces' quality back where it was and drawing whole, the gamma's raise refused (a
        // window shows the 3D device's frames through the desktop's ramp, which is not the
        // game's to change), the camera unbounded and cut to the numbers given, and the files
        // written.
        {later(kDeveloped, false, true),
         [&]() {
             frontShot = NextShot();
             const render::GRenderSettings& settings = render::GetRenderSettings();
             if (settings.m_SurfaceQuality != 1 || GetGameEngine()->IsIncrementalRendering())
                 return ::testing::AssertionFailure() << "surfaces " << settings.m_SurfaceQuality;
             if (settings.IsGammaAdjustable() || std::fabs(settings.m_Gamma - 1.0f) > 0.001f)
                 return ::testing::AssertionFailure() << "gamma " << settings.m_Gamma;
             const CameraAngleSpec now = View();
             if (CurrentCamera().UsesBoundaries() ||
                 std::fabs(now.mHorizAngle - 1.5707964f) > 0.001f ||
                 (now.mTarget - GVector3(256.0f, 0.0f, 300.0f)).Length() > 0.01f)
                 return ::testing::AssertionFailure() << "the view cut to " << Describe(now);
             for (const char* file :
                  {"extracted/WLD.SIF", "extracted/WLD.NVC", "extracted/yard.stk", "archive.txt",
                   "pause.bmp", "flags_000.bmp", "sky.bmp"})
                 if (!Written(file))
                     return ::testing::AssertionFailure() << file << " was not written";
             std::ifstream listing("archive.txt");
             std::stringstream text;
             text << listing.rdbuf();
             if (text.str().find("wld.sif") == std::string::npos &&
                 text.str().find("WLD.SIF") == std::string::npos)
                 return ::testing::AssertionFailure() << "the listing misses the yard's file";
             return Drawn(render::kSceneWireframeNoFill, render::kModelWireframeNoFill,
                          kShadowModel);
         }},
        // The second: the front of the screen kept, the evening's drawing and the bounded
        // gate's view back, and the case tried held while its condition was in.
        {later(kChecked, false, true),
         [&]() {
             const bool shot = Written(frontShot);
             // Both pictures are the test's own: they leave no files where the settings keep
             // the player's shots.
             std::error_code error;
             std::filesystem::remove(moonShot, error);
             std::filesystem::remove(frontShot, error);
             if (!shot)
                 return ::testing::AssertionFailure() << "no picture of the screen's front";
             const render::GRenderSettings& settings = render::GetRenderSettings();
             if (std::fabs(settings.m_Gamma - 1.0f) > 0.001f)
                 return ::testing::AssertionFailure() << "gamma " << settings.m_Gamma;
             if (!CurrentCamera().UsesBoundaries() || !View().IsEqual(gateView))
                 return ::testing::AssertionFailure() << "not at the gate: " << Describe(View());
             auto drawn = Drawn(render::kScenePlain, render::kModelDiffuse, kShadowBlobby);
             return drawn ? VariableIs("YardChecked", 1) : drawn;
         }},
        // At the gate Wren looks back at the dial from the seat; no click cancels her, and any
        // talk would be seen from the gate's view or from over the ring.
        {later(kLastLook, false, true),
         []() {
             if (!CaptionSays("One last look"))
                 return ::testing::AssertionFailure() << "no last look";
             ModelObject* dial = Scene::mpCurrentScene->mpSceneData->FindModel("yard_sundial");
             if (dial == nullptr || CurrentCamera().GetLastObject() != dial)
                 return ::testing::AssertionFailure() << "not looking at the dial";
             StageMgr* stages = GetStageMgr();
             if (!stages->mbVerbModal || !stages->mbPreventVerbCancel)
                 return ::testing::AssertionFailure() << "her search can be cancelled";
             const CameraAngle* gate = GetApp()->mCameraAngleMgr->GetAngle("gate");
             if (Stage::mpCurrentStage->mConversations->GetDialogueCameraCount() != 2 ||
                 CurrentCamera().GetDefaultDialogueAngle() != gate ||
                 CurrentCamera().IsCinematicsEnabled())
                 return ::testing::AssertionFailure() << "the talk's cameras are not set";
             return ::testing::AssertionSuccess();
         }},
        // Her book open over her pockets at its next page; the camera in her hand.
        {[&]() {
             PlayCheckpoint where = later(kPockets, false, true);
             where.layer = kLayerLSR;
             return where;
         }(),
         [&]() {
             if (!CaptionSays("Nothing in the book"))
                 return ::testing::AssertionFailure() << "no line of the book";
             auto* book = dynamic_cast<LSRLayer*>(GetLayerMgr()->GetLayer(kLayerLSR, false));
             if (!OnTop(kLayerLSR) || book == nullptr)
                 return ::testing::AssertionFailure() << "the book is not open";
             return VariableIs("YardPockets", 111);
         }},
        // The gate leads back to the hall: the yard's drawing and cinematic views as they were, the
        // pockets shut, and the gnat left behind.
        {at(kHall, true, true, true, "hal", false, true),
         []() {
             GVector3 gnat;
             if (GnatAt(gnat))
                 return ::testing::AssertionFailure() << "the gnat came along";
             if (OnTop(kLayerLSR) || OnTop(kLayerInventory) || GetStageMgr()->mbVerbModal ||
                 GetStageMgr()->mbPreventVerbCancel)
                 return ::testing::AssertionFailure() << "her search is still on";
             if (!CurrentCamera().IsCinematicsEnabled())
                 return ::testing::AssertionFailure() << "the cinematic views are still off";
             return Drawn(render::kSceneLMaps, render::kModelDiffuse, kShadowBlobby);
         }},
        // The story's data afresh: the yard's flags down, its counts and the visits at nought.
        {at(kAfresh, false, false, false, "hal", false, false),
         []() {
             auto taps = VariableIs("YardTaps", 0);
             return taps ? VariableIs("RoomEntries", 0) : taps;
         }},
        // At the study's desk the lamp is lit from its menu, and its flame flickers: its plate
        // plays its cels forth and back.
        {afresh(kLampLit, "wid", "212p", kLayerInset),
         [&]() {
             Inset* desk = GetCurrentInset();
             Plate* lamp = desk != nullptr ? desk->FindPlate("desk_lamp") : nullptr;
             if (lamp == nullptr || !lamp->IsVisible() || !lamp->IsCycling())
                 return ::testing::AssertionFailure() << "the lamp is not lit and flickering";
             flame = lamp->GetCurrentFrame();
             return ::testing::AssertionSuccess();
         }},
        {afresh(kLampFlickers, "wid", "212p", kLayerInset),
         [&]() {
             Inset* desk = GetCurrentInset();
             Plate* lamp = desk != nullptr ? desk->FindPlate("desk_lamp") : nullptr;
             if (lamp == nullptr || lamp->GetCurrentFrame() == flame)
                 return ::testing::AssertionFailure() << "the flame stands still at " << flame;
             return ::testing::AssertionSuccess();
         }},
        // Down the trapdoor under the rug, the night passes: the first evening's card, the sun
        // rising on it in pictures of their own.
        {afresh(kEveningCard, "wid", "212p", kLayerTimeBlock),
         [&]() {
             auto* card =
                 dynamic_cast<TimeBlockLayer*>(GetLayerMgr()->GetLayer(kLayerTimeBlock, false));
             int evening = 0;
             FindTimeBlockByCode("106p", evening);
             if (card == nullptr || card->mExitTime != evening || card->mCard == nullptr ||
                 dynamic_cast<const SeriesSequence*>(card->mCard->mSequence.get()) == nullptr)
                 return ::testing::AssertionFailure() << "not the first evening's card";
             sun = card->mCard->GetCurrentFrame();
             return ::testing::AssertionSuccess();
         }},
        {afresh(kSunSets, "wid", "212p", kLayerTimeBlock),
         [&]() {
             auto* card =
                 dynamic_cast<TimeBlockLayer*>(GetLayerMgr()->GetLayer(kLayerTimeBlock, false));
             if (card == nullptr || card->mCard == nullptr || card->mCard->GetCurrentFrame() == sun)
                 return ::testing::AssertionFailure() << "the sun stands still at " << sun;
             return ::testing::AssertionSuccess();
         }},
        // Chamber One, dreamt on the first evening: Wren sits still, her idle fidget gone, and
        // the rain drums on the trapdoor.
        {afresh(kWoken, "te1", "106p"),
         []() {
             ActorFidget* fidget = Wren().GetFidgetMgr();
             if (fidget == nullptr || fidget->GetPlayingScript() != nullptr)
                 return ::testing::AssertionFailure() << "Wren still fidgets";
             if (!CaptionSays("The first evening again") || !SoundTrackRuns("lib_rain"))
                 return ::testing::AssertionFailure() << "no waking line over the rain";
             return ::testing::AssertionSuccess();
         }},
        // Chatting over the radio she leans in, the view narrowed on the set, and speaks into it,
        // everything else hushed: the rain is gone, the set's hum heard.
        {afresh(kSpeaking, "te1", "106p"),
         []() {
             if (!CaptionSays("Anyone listening?") || SoundTrackRuns("lib_rain"))
                 return ::testing::AssertionFailure() << "no line over a hushed chamber";
             if (GetGameEngine()->m_SoundMgr->FindSoundByName("hum.wav") == 0)
                 return ::testing::AssertionFailure() << "the set's hum is not heard";
             return FieldOfViewIs(30.0f);
         }},
        // Then the set shakes as it warms up, she rises on her toes, and the static answers.
        {afresh(kWarming, "te1", "106p"),
         []() {
             if (!AnimationPlays("te1_warm") || !CaptionSays("The static hisses back"))
                 return ::testing::AssertionFailure() << "the set does not warm up and answer";
             return FieldOfViewIs(30.0f);
         }},
        // Once done, the view is as wide as before and the chat is counted.
        {afresh(kChatted, "te1", "106p"),
         []() {
             if (GetApp()->mFlagMgr->GetChatCount(NounTable::GetId("CHAMBER_RADIO")) != 1)
                 return ::testing::AssertionFailure() << "the chat is not counted";
             return FieldOfViewIs(60.0f);
         }},
        // The right-click bar has the radio button where the hint's would be, ready to press.
        {afresh(kRadioBar, "te1", "106p"),
         []() {
             RCBar* bar = RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
             if (bar == nullptr || bar->mRadioBtn == nullptr || bar->mHintBtn != nullptr ||
                 !bar->mRadioBtn->IsEnabled())
                 return ::testing::AssertionFailure() << "no radio button to press";
             return ::testing::AssertionSuccess();
         }},
        // The radio calls the house: Madame Roux answers.
        {afresh(kRadioAnswers, "te1", "106p"),
         []() {
             if (!CaptionSays("Supper is on the table"))
                 return ::testing::AssertionFailure() << "no answer on the radio";
             return VariableIs("RadioCalls", 1);
         }},
        // The dream fades out on the music box's film, on the whole screen; Wren wakes in the hall.
        {afresh(kFilm, "te1", "106p", kLayerMovie), []() { return VariableIs("RadioCalls", 1); }},
        {afresh(kBackUp, "hal", "106p"), []() { return VariableIs("RadioCalls", 1); }},
        // The console's line: the lamp's flag read as lit, a command run from its text and the
        // radio's two lines called by its program's name, each a call more.
        {afresh(kConsoleCalls, "hal", "106p"),
         []() {
             if (!CaptionSays("The radio crackles under the floor."))
                 return ::testing::AssertionFailure() << "no crackle";
             auto lamp = VariableIs("LampRead", 1);
             return lamp ? VariableIs("RadioCalls", 4) : lamp;
         }},
        // The console's new game over the running story: the noon card, waiting for the player,
        // then the cellar with Wren at its door.
        {afresh(kNoonCard, "hal", "106p", kLayerTimeBlock),
         []() {
             auto* card =
                 dynamic_cast<TimeBlockLayer*>(GetLayerMgr()->GetLayer(kLayerTimeBlock, false));
             int noon = 0;
             FindTimeBlockByCode("212p", noon);
             if (card == nullptr || card->mExitTime != noon)
                 return ::testing::AssertionFailure() << "not the noon card";
             return ::testing::AssertionSuccess();
         }},
        {afresh(kNewCellar, "cse", "212p"),
         []() {
             if ((WrenAt() - GVector3(256.0f, 0.0f, 40.0f)).Length() > 1.0f)
                 return ::testing::AssertionFailure() << "Wren is not at the cellar's door";
             return ::testing::AssertionSuccess();
         }},
        // The forced quit typed in the cellar closes nothing and asks nothing: the game's view
        // stands and Wren walks where the floor was clicked.
        {afresh(kQuitTakenBack, "cse", "212p"),
         []() {
             if (GetLayerMgr()->IsLayerInStack(kLayerConfirmQuit))
                 return ::testing::AssertionFailure() << "the quit question shows";
             if ((WrenAt() - GVector3(256.0f, 0.0f, 40.0f)).Length() < 20.0f)
                 return ::testing::AssertionFailure() << "Wren stays at the door";
             return ::testing::AssertionSuccess();
         }},
    };
    TempDir game;
    EXPECT_EQ(RunMoments(game, "-window", "world.jrn", moments), 0);
}

} // namespace
