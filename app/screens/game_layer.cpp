#include "app/screens/game_layer.h"

#include "app/anim/animator.h"
#include "app/screens/pause_button.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/world/app.h"
#include "app/world/demo_room.h"
#include "app/world/game_engine.h"
#include "app/world/scene.h"
#include "engine/core/region.h"
#include "engine/core/ventrix.h"

namespace {
GRuntimeClass* const kViewBases[] = {&Control::sRuntimeClass};
GRuntimeClass* const kLayerBases[] = {&Layer::sRuntimeClass};
constexpr std::uint32_t kStartScreenColor = 0x1E3A5F; // 0x00RRGGBB
constexpr std::uint32_t kTitleColor = 0x00F0F0F0;     // 0x00BBGGRR
constexpr std::uint32_t kTransparent = 0xFF00FF;
} // namespace

GRuntimeClass GameView::sRuntimeClass("GameView", 1, sizeof(GameView), GRuntimeClass::kDefaultOrder,
                                      nullptr, nullptr, nullptr, 1, kViewBases);
GRuntimeClass GameLayer::sRuntimeClass("GameLayer", 1, sizeof(GameLayer),
                                       GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                       kLayerBases);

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

GameLayer::GameLayer() : Layer(GetScreenRect()), mCentre(std::make_unique<GameView>(mRect)) {
    sRuntimeClass.AddInstance(this);
    AddChild(mCentre.get());
    Show(true);
    mCentre->Show(true);
    if (InterfaceMgr* ui = GetInterfaceMgr(); ui != nullptr && ui->GetGlobalLayer() != nullptr)
        mPauseButton = PauseButton::Make(*ui->GetGlobalLayer());
    JoinAnimator();
}

void GameLayer::JoinAnimator() {
    if (App* app = GetApp(); app != nullptr && app->mAnimator != nullptr)
        app->mAnimator->Init(this);
}

GameLayer::GameLayer(LoadPath path) : Layer(path) {
    sRuntimeClass.AddInstance(this);
}

GameLayer::~GameLayer() {
    if (App* app = GetApp();
        app != nullptr && app->mAnimator != nullptr && app->mAnimator->GetGameLayer() == this)
        app->mAnimator->Shutdown();
    RemoveChild(mCentre.get());
    sRuntimeClass.RemoveInstance(this);
}
