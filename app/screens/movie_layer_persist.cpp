// The movie layer's saved form, and what a script's preload pass does with a movie.
#include "app/anim/anim_base.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/movie_layer.h"
#include "app/ui/control_persist.h"
#include "app/world/game/game_state.h"
#include "engine/core/ventrix.h"
#include "engine/display/hide_cursor.h"
#include "engine/display/movie.h"
#include "engine/display/movie_persist.h"
#include "engine/render/anim_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace {
// The subtitle animation by name: handles do not outlive the run.
bool PersistSubtitles(GPersistState& s, const char* name, std::uint32_t& handle) {
    Ventrix* engine = GetEngine();
    std::string text;
    if (s.IsSaving() && engine != nullptr && handle != 0) {
        char buffer[256] = {};
        if (render::GetAnimationName(*engine, handle, buffer, sizeof buffer))
            text = buffer;
    }
    const bool ok = PersistString(s, name, text, "");
    if (s.IsSaving())
        return ok;
    handle = 0;
    const std::string base = text.substr(0, text.find('.'));
    if (!base.empty() && engine != nullptr && gFileMgr != nullptr &&
        gFileMgr->Exists((base + ".yak").c_str()))
        handle = render::LoadAnimation(*engine, base.c_str(), AnimBase::kTypeYak, true);
    return ok;
}
} // namespace

bool MovieLayer::PreloadMovie(const char* name) {
    const std::string movie = name != nullptr ? name : "";
    const std::size_t dot = movie.find('.');
    const std::string file = dot == std::string::npos ? movie + ".bik" : movie;
    return !movie.empty() && gFileMgr != nullptr && gFileMgr->Exists(file.c_str());
}

bool MovieLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<MovieLayer*>(object);
    bool ok = PersistMovie(s, "mpMovie", layer->mpMovie);
    ok = PersistBool(s, "mbFullScreen", layer->mbFullScreen, false) && ok;
    ok = layer->mExternalNotify.Persist(s, "mExternalNotify") && ok;
    // The lock and the hider are not objects of a save: what is kept is whether the layer held
    // them. The loaded state stack already holds the movie's state, and the loaded cursor its
    // show count.
    bool locked = layer->pMovieLock != nullptr;
    bool hiding = layer->pHideCursor != nullptr;
    ok = PersistBool(s, "pMovieLock", locked, false) && ok;
    ok = PersistBool(s, "pHideCursor", hiding, false) && ok;
    ok = PersistBool(s, "mCloseWhenDone", layer->mCloseWhenDone, true) && ok;
    ok = PersistBool(s, "mAddedControls", layer->mAddedControls, false) && ok;
    ok = PersistSubtitles(s, "mSubtitles", layer->mSubtitles) && ok;
    std::vector<Control*> bars = layer->mpBackgrounds;
    ok = PersistSequence(s, "mpBackgrounds", bars) && ok;
    if (s.IsSaving())
        return ok;

    layer->pMovieLock.reset();
    if (locked && layer->mpMovie != nullptr)
        layer->pMovieLock = GameStateLock::Adopt(kPlayingMovieState);
    layer->pHideCursor.reset();
    if (hiding && layer->mpMovie != nullptr)
        layer->pHideCursor = std::make_unique<HideCursor>();

    // The bars are the layer's: those this load made, once each; the old ones go.
    GPersistLoader* loader = s.GetLoader();
    std::vector<Control*> loaded;
    std::unordered_set<Control*> seen;
    for (Control* bar : bars)
        if (bar != nullptr && seen.insert(bar).second && loader != nullptr && loader->Claim(bar))
            loaded.push_back(bar);
    layer->RemoveBars();
    for (Control* bar : loaded) {
        if (!layer->HasChild(bar))
            layer->AddChild(bar);
        layer->mpBackgrounds.push_back(bar);
    }
    // The caption manager is not the save's: it joins the layer again.
    CaptionMgr* captions = GetCaptionMgr();
    if (layer->mAddedControls && captions != nullptr && !layer->HasChild(captions))
        layer->AddChild(captions, true);
    if (captions == nullptr)
        layer->mAddedControls = false;
    return ok;
}
