/*
 * Stacks the captions upwards from the bottom edge of the screen and keeps the stack closed as
 * captions come and go. The deque owns them, newest first, while the parent's child list refers to
 * the same objects, so a caption is taken out of the child list before it is deleted. Each change
 * to the stack ends in UpdateBackground, which fits the shaded band to what is left. A speaker's
 * name leads to a colour through the colour file, and the colour to a font.
 */
#include "app/screens/caption_mgr.h"

#include "app/actions/noun_table.h"
#include "app/anim/screen_constants.h"
#include "app/ui/color_control.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "engine/core/file_origin.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/core/sound_services.h"
#include "engine/core/string_utils.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/registry.h"
#include "engine/storage/static_config.h"
#include "platform/audio/audio_device.h"

#include <algorithm>

namespace {
GRuntimeClass* const kCaptionMgrBases[] = {&ParentControl::sRuntimeClass};
constexpr int kMaxOpenAttempts = 25;

// The sound has given up starting, or its device reaches no speaker (a machine without a sound
// card): then captions are on unless the player said otherwise, or nobody would hear a line or
// read it.
bool SoundGaveUp() {
    // No sound manager counts as not given up. A closed device counts from the 25th attempt on, an
    // open one when it is silent.
    Ventrix* engine = GetEngine();
    GSoundMgr* sound = engine != nullptr ? engine->m_SoundMgr.get() : nullptr;
    if (sound == nullptr)
        return false;
    if (!sound->deviceOpen)
        return sound->openAttempts >= kMaxOpenAttempts;
    const plat::audio::AudioDevice* device = sound->GetAudioDevice();
    return device != nullptr && device->IsSilent();
}
} // namespace

// Order 510: after its own lists and its captions' timers, so that a load settles the captions
// against what those brought back.
GRuntimeClass CaptionMgr::sRuntimeClass("CaptionMgr", 7, sizeof(CaptionMgr), 510, nullptr,
                                        &CaptionMgr::PersistMembers, nullptr, 1, kCaptionMgrBases);

CaptionMgr::CaptionMgr() {
    sRuntimeClass.AddInstance(this);
    Init();
}

CaptionMgr::CaptionMgr(LoadPath path) : ParentControl(path) {
    sRuntimeClass.AddInstance(this);
    Init();
}

void CaptionMgr::Init() {
    // Forced, because mSoundGaveUp starts as false: with working sound an unforced call would
    // return early and leave the player's setting unread.
    UpdateEnabled(true);
    mBasePoint = GPoint(0, GetScreenGeometry().size.cy);
    mRect = GRect();
    if (App* app = GetApp(); app != nullptr && app->mStaticConfig != nullptr) {
        StaticConfig& config = *app->mStaticConfig;
        if (config.SetSection("Captions")) {
            mbUseBackground = config.GetBool("Shaded Captions", false);
            // The setting is a percentage: 50 becomes an opacity of 0.5.
            const float opacity =
                static_cast<float>(config.GetInt("Shaded Caption Darkness", 50)) * 0.01f;
            const unsigned color = config.GetColor("Shaded Caption Color", 0);
            if (opacity != mBackground.mOpacity)
                mBackground.mOpacity = opacity;
            if (color != mBackground.mColor)
                mBackground.mColor = color;
        }
    }
    // A failed read is reported and the set-up goes on. If the colour section cannot be found,
    // names get an empty colour and their captions the default font.
    if (!mConfig.Parse(true))
        Report(kStreamSeriousError, 0, "Error reading %s%s\n", kColorFile,
               FileOriginNote(kColorFile).c_str());
    for (const std::string& problem : mConfig.GetProblems())
        Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
    Show(true);
}

CaptionMgr::~CaptionMgr() {
    // Members are destroyed before the ParentControl base, so the band and the captions leave its
    // child list here, while they still exist.
    RemoveChild(&mBackground);
    while (!mCaptions.empty()) {
        RemoveChild(mCaptions.back().get());
        mCaptions.pop_back();
    }
    sRuntimeClass.RemoveInstance(this);
}

bool CaptionMgr::IsSkippingAction() const {
    App* app = GetApp();
    return app != nullptr && app->mGameState != nullptr && app->mGameState->IsSkipping();
}

void CaptionMgr::UpdateEnabled(bool force) {
    const bool gaveUp = SoundGaveUp();
    if (!force && gaveUp == mSoundGaveUp)
        return;
    mSoundGaveUp = gaveUp;
    GameEngine* game = GetGameEngine();
    // Settings given through SetSettings win over the game's; with neither, captions are on.
    Registry* settings = mSettings != nullptr ? mSettings
                         : game != nullptr    ? game->GetRegistry()
                                              : nullptr;
    mEnabled = settings != nullptr ? settings->GetCaptions(gaveUp) : true;
}

// A name with an empty value is treated like an unlisted one. The result is empty when the section
// or both keys give nothing.
std::string CaptionMgr::GetColorForName(const std::string& name) const {
    std::string color;
    if (mConfig.SetSection(kColorSection)) {
        color = mConfig.GetString(name, "");
        if (color.empty())
            color = mConfig.GetString(kNotListed, "");
    }
    for (char& c : color)
        c = ToLowerAscii(c);
    return color;
}

// A filled slot in mColorFonts wins over the look-up by name. Without one, "CherryRed" finds index
// 7 and asks for "f_cherryred". A null result makes the Caption constructor choose its default
// font.
Font* CaptionMgr::GetColorFont(const std::string& color) {
    const int index = FindCaptionColor(color);
    if (index < 0)
        return nullptr;
    if (Font* font = mColorFonts[static_cast<std::size_t>(index)])
        return font;
    FontMgr* fonts = GetFontMgr();
    return fonts != nullptr
               ? fonts->GetFont(
                     ("f_" + std::string(kCaptionColors[static_cast<std::size_t>(index)])).c_str())
               : nullptr;
}

void CaptionMgr::PreloadFontForNoun(int noun) {
    GetColorFont(GetColorForName(NounTable::GetName(noun)));
}

int CaptionMgr::AddCaptionForNoun(const std::string& text, int noun) {
    return AddCaption(text, GetColorForName(NounTable::GetName(noun)));
}

int CaptionMgr::AddCaption(const std::string& text, const std::string& color) {
    // The sound may have given up since the last caption, which can change whether this one is
    // shown.
    UpdateEnabled(false);
    if (!mEnabled || IsSkippingAction() || text.empty())
        return 0;
    // Makes room before the new caption goes in, dropping the oldest from the back. A load can
    // bring back more than three, hence a loop.
    while (mCaptions.size() >= kMaxShown) {
        RemoveChild(mCaptions.back().get());
        mCaptions.pop_back();
    }
    auto caption = std::make_unique<Caption>(mBasePoint, GetScreenGeometry().size.cx, text,
                                             GetColorFont(color));
    caption->mManager = this;
    AddChild(caption.get(), true);
    caption->Show(true);
    // Each older caption stands on the one below it.
    GPoint top(caption->GetRect().left, caption->GetRect().top);
    // With the base at 480 and a new caption 40 high, the next older one stands on 440; if that is
    // 20 high, the third stands on 420. The new caption joins the deque only after this loop, so
    // it is not moved onto itself.
    for (const auto& older : mCaptions) {
        older->SetLowerLeft(top);
        top = GPoint(older->GetRect().left, older->GetRect().top);
    }
    // Read now, because the move into the deque leaves the local pointer null.
    const int handle = caption->mHandle;
    mCaptions.push_front(std::move(caption));
    UpdateBackground();
    return handle;
}

Caption* CaptionMgr::FindCaption(int handle) const {
    // A caption can itself hold handle 0, the default a load gives, so 0 must be turned away
    // before the search.
    if (handle == 0)
        return nullptr;
    for (const auto& caption : mCaptions)
        if (caption->mHandle == handle)
            return caption.get();
    return nullptr;
}

void CaptionMgr::RemoveCaption(int handle) {
    const auto found = std::find_if(mCaptions.begin(), mCaptions.end(),
                                    [handle](const auto& c) { return c->mHandle == handle; });
    if (handle == 0 || found == mCaptions.end())
        return;
    // The older captions close the gap: each stands on the next newer one that stays.
    GPoint below = mBasePoint;
    // Newer captions lie below the gap and stay put. With captions at 440 to 480, 420 to 440 and
    // 400 to 420, removing the middle one moves the top one down to stand on 440.
    for (auto it = mCaptions.begin(); it != mCaptions.end(); ++it) {
        if (it == found)
            continue;
        if (it > found)
            (*it)->SetLowerLeft(below);
        below = GPoint((*it)->GetRect().left, (*it)->GetRect().top);
    }
    // Taken out of the deque first, since erasing invalidates the iterator. The caption then lives
    // until the end of this call, after the child list and the band have let it go.
    std::unique_ptr<Caption> gone = std::move(*found);
    mCaptions.erase(found);
    RemoveChild(gone.get());
    UpdateBackground();
}

void CaptionMgr::ClearCaptions() {
    while (!mCaptions.empty()) {
        RemoveChild(mCaptions.front().get());
        mCaptions.pop_front();
    }
    UpdateBackground();
}

void CaptionMgr::SetCaptionTimeout(int handle, int ms, int timeBase) {
    // The caption may already have been pushed out by newer ones; its handle then finds nothing
    // and no timer is made.
    if (Caption* caption = FindCaption(handle))
        caption->SetTimeout(ms, timeBase, this);
}

void CaptionMgr::UpdateBackground() {
    // The band leaves the children before the fit, or its old rectangle would count and the area
    // could not shrink with the captions. It returns at the back, so that the text is drawn over
    // it.
    RemoveChild(&mBackground);
    FitToChildren(false);
    if (!mbUseBackground || mCaptions.empty()) {
        mBackground.Show(false);
        return;
    }
    mBackground.SetRect(mRect);
    mBackground.Show(true);
    AddChildBack(&mBackground, true);
}

CaptionMgr* GetCaptionMgr() {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr ? layers->GetCaptionMgr() : nullptr;
}
