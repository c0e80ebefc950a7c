#include "app/screens/game_layer.h"

#include "app/screens/rc_bar_popper.h"

#include "app/actors/actor.h"
#include "app/actors/actor_walker.h"
#include "app/anim/animator.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/pause_button.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/demo/demo_room.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/ui_translator.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <vector>

namespace {
GRuntimeClass* const kViewBases[] = {&Control::sRuntimeClass};
GRuntimeClass* const kLayerBases[] = {&Layer::sRuntimeClass};
constexpr std::uint32_t kStartScreenColor = 0x1E3A5F; // 0x00RRGGBB
constexpr std::uint32_t kTitleColor = 0x00F0F0F0;     // 0x00BBGGRR
constexpr std::uint32_t kTransparent = 0xFF00FF;

// Finishes the actor's walk at once; scene models that are no actors, or actors without a
// walker, have no walk to finish.
void SkipActorWalk(ModelObject* model) {
    auto* actor = dynamic_cast<Actor*>(model);
    if (ActorWalker* walker = actor != nullptr ? actor->GetWalkerMgr() : nullptr)
        walker->SkipWalk();
}

void* MakeGameLayer() {
    return new GameLayer(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass GameView::sRuntimeClass("GameView", 1, sizeof(GameView), GRuntimeClass::kDefaultOrder,
                                      nullptr, nullptr, nullptr, 1, kViewBases);
// The layer manager owns a loaded game layer. Its members load before the layer manager lets
// the old layer go (classes of one order load by name), so the animator has moved on by then.
GRuntimeClass GameLayer::sRuntimeClass("GameLayer", 1, sizeof(GameLayer), 200, &MakeGameLayer,
                                       &GameLayer::PersistMembers, nullptr, 1, kLayerBases,
                                       &DeleteInstance<GameLayer>);

GameView::GameView(const GRect& rect) : Control(rect) {
    sRuntimeClass.AddInstance(this);
}
GameView::GameView(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}
GameView::~GameView() {
    sRuntimeClass.RemoveInstance(this);
}

void GameView::OnUpdate(int time) {
    // A stage's scene draws the location itself.
    if (Scene::mpCurrentScene != nullptr)
        return;
    GameEngine* game = GetGameEngine();
    if (game != nullptr && game->GetRoom() != nullptr)
        game->GetRoom()->Advance(time);
    // The scene changes every frame.
    Invalidate();
}

void GameView::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || Scene::mpCurrentScene != nullptr)
        return;
    GameEngine* game = GetGameEngine();
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    if (game != nullptr && game->GetRoom() != nullptr) {
        game->GetRoom()->Draw();
    } else if (clip != nullptr) {
        for (const GRect& r : *clip)
            FillOnto(target, kStartScreenColor, &r, 1.0f);
    } else {
        FillOnto(target, kStartScreenColor, &mRect, 1.0f);
    }
    engine->DrawSpriteText(target, "tq5 demo", GPoint(mRect.left + 12, mRect.top + 12), kTitleColor,
                           kTransparent);
}

GameLayer::GameLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    Show(true);
    MakeParts();
}

GameLayer::GameLayer(LoadPath path) : Layer(path) {
    sRuntimeClass.AddInstance(this);
}

GameLayer::~GameLayer() {
    if (App* app = GetApp();
        app != nullptr && app->mAnimator != nullptr && app->mAnimator->GetGameLayer() == this)
        app->mAnimator->Shutdown();
    if (mRoomView != nullptr)
        RemoveChild(mRoomView.get());
    SetCenter(nullptr);
    sRuntimeClass.RemoveInstance(this);
}

void GameLayer::MakeParts() {
    if (CaptionMgr* captions = GetCaptionMgr())
        AddChild(captions, false);
    // The demo's showcase room lies under everything, the centre included.
    mRoomView = std::make_unique<GameView>(GetScreenRect());
    AddChildBack(mRoomView.get());
    mRoomView->Show(true);
    if (InterfaceMgr* ui = GetInterfaceMgr(); ui != nullptr && ui->GetGlobalLayer() != nullptr)
        mPauseButton = PauseButton::Make(*ui->GetGlobalLayer());
    JoinAnimator();
    JoinRCBarPopper(*this);
}

void GameLayer::OnGameLoaded() {
    JoinRCBarPopper(*this);
    // The captions go back over everything, also after a save that did not list them.
    if (CaptionMgr* captions = GetCaptionMgr()) {
        RemoveChild(captions);
        AddChild(captions, false);
    }
}

void GameLayer::JoinAnimator() {
    if (App* app = GetApp(); app != nullptr && app->mAnimator != nullptr)
        app->mAnimator->Init(this);
}

void GameLayer::DropCenter(const Control* center) {
    if (center == nullptr)
        return;
    std::vector<GameLayer*> showing;
    for (const auto& [address, record] : sRuntimeClass.GetInstances())
        if (auto* layer = static_cast<GameLayer*>(const_cast<void*>(address));
            layer->mCenter == center)
            showing.push_back(layer);
    for (GameLayer* layer : showing)
        layer->SetCenter(nullptr);
}

void GameLayer::SetCenter(Control* center) {
    // A loaded centre is listed only once the layer's children are read, after its members.
    if (mCenter != nullptr && HasChild(mCenter))
        RemoveChild(mCenter);
    mCenter = center;
    if (mCenter == nullptr)
        return;
    // Under the captions and whatever comes later, above only the showcase room.
    if (mRoomView != nullptr && HasChild(mRoomView.get()))
        InsertChildBefore(mRoomView.get(), mCenter, true);
    else
        AddChildBack(mCenter, true);
}

bool GameLayer::OnKeyDown(int key, int flags) {
    if (Layer::OnKeyDown(key, flags))
        return true;
    InterfaceMgr* ui = GetInterfaceMgr();
    UITranslator* keys = ui != nullptr ? ui->GetUITranslator() : nullptr;
    Scene* scene = Scene::mpCurrentScene;
    if (keys == nullptr || scene == nullptr || scene->GetSceneData() == nullptr ||
        key != keys->GetKey(UIKeyType_SkipEgoWalk))
        return false;
    // Every actor's walk ends at once.
    for (ModelObject* actor : scene->GetSceneData()->mActors)
        SkipActorWalk(actor);
    return true;
}

bool GameLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<GameLayer*>(object);
    const bool ok = PersistPointer(s, "mCenter", layer->mCenter);
    // Only a scene or an inset lets the layers that show it know of its end (DropCenter).
    if (!s.IsSaving() && layer->mCenter != nullptr &&
        dynamic_cast<Scene*>(layer->mCenter) == nullptr &&
        dynamic_cast<Inset*>(layer->mCenter) == nullptr) {
        s.Report(GPersistState::kBadFileFormat,
                 "GameLayer: a centre that is neither a scene nor an inset is refused");
        layer->mCenter = nullptr;
    }
    // The parts no save holds are made again: the showcase room, the captions, the pause
    // button (the old layer takes its own away when it goes), and the animator plays through
    // the loaded layer as it did through the one it replaced.
    if (!s.IsSaving() && layer->mRoomView == nullptr)
        layer->MakeParts();
    return ok;
}

GameLayer* FindGameLayer(int type) {
    App* app = GetApp();
    if (app == nullptr || app->mLayerMgr == nullptr)
        return nullptr;
    return dynamic_cast<GameLayer*>(app->mLayerMgr->GetLayer(type, false));
}
