/*
 * Asks whether to quit and turns the answer into a call on the application or the layer manager.
 * The constructor makes the buttons from kButtons, and their codes are handled in Notify. While
 * the layer is active it holds one ForceShowCursor token in mShowCursor, made in OnActivate and
 * dropped in OnDeactivate or the destructor.
 */
#include "app/screens/confirm_quit_layer.h"

#include "app/screens/screen_layout.h"
#include "app/ui/control_persist.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"

namespace {
GRuntimeClass* const kConfirmQuitLayerBases[] = {&Layer::sRuntimeClass,
                                                 &GNotifyTarget::sRuntimeClass};
constexpr const char* kClick = "ZelButn-1";
const ScreenButton kButtons[] = {
    {{GPoint(261, 133), "qg_yes_u", "qg_yes_d", "qg_yes_h", nullptr, kClick, nullptr, 'Y', true,
      true, ConfirmQuitLayer::kYes},
     true,
     false},
    {{GPoint(418, 133), "qg_no_u", "qg_no_d", "qg_no_h", nullptr, kClick, nullptr, 'N', true, true,
      ConfirmQuitLayer::kNo},
     false,
     true},
};
void* Make() {
    return new ConfirmQuitLayer(BroadcastTarget::LoadPath{});
}
// Runs while the base class's arguments are being evaluated, so it is a free function that needs
// no layer. Without an engine the picture is 0.
std::uint32_t Picture() {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->TryLoadSprite("quitgame", 0) : 0;
}
} // namespace

GRuntimeClass ConfirmQuitLayer::sRuntimeClass("ConfirmQuitLayer", 4, sizeof(ConfirmQuitLayer),
                                              GRuntimeClass::kDefaultOrder, &Make,
                                              &ConfirmQuitLayer::PersistMembers, nullptr, 2,
                                              kConfirmQuitLayerBases,
                                              &DeleteInstance<ConfirmQuitLayer>);

ConfirmQuitLayer::ConfirmQuitLayer() : Layer(GPoint(0, 0), Picture()) {
    sRuntimeClass.AddInstance(this);
    mButtons = AddScreenButtons(*this, this, kButtons);
    CenterIn(GetScreenRect());
    Show(true);
}

ConfirmQuitLayer::ConfirmQuitLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

ConfirmQuitLayer::~ConfirmQuitLayer() {
    mShowCursor.reset();
    DeleteButtons(*this, mButtons);
    sRuntimeClass.RemoveInstance(this);
}

void ConfirmQuitLayer::OnActivate(int time) {
    Layer::OnActivate(time);
    // A token that is already held, such as one from a load, is kept: a new one would be built
    // before the old one was released, and so would find the pointer already forced on.
    if (!mShowCursor) {
        mShowCursor = std::make_unique<ForceShowCursor>();
        mShowCursor->SetSaved(true);
    }
}

void ConfirmQuitLayer::OnDeactivate(int time) {
    Layer::OnDeactivate(time);
    mShowCursor.reset();
}

void ConfirmQuitLayer::Notify(int code) {
    App* app = GetApp();
    switch (code) {
    case kYes:
        if (app != nullptr)
            app->Quit(true, true);
        // The pointer stays hidden while the program goes.
        if (mShowCursor)
            mShowCursor->SetOldShowCount(0);
        break;
    case kNo:
        // The question closes only while it is the top layer; a "no" that arrives when something
        // else lies over it changes nothing.
        if (app != nullptr && app->mLayerMgr != nullptr &&
            app->mLayerMgr->IsLayerOnTop(kLayerConfirmQuit))
            app->mLayerMgr->CloseLayer(kLayerConfirmQuit);
        break;
    // No button in kButtons carries this code. It also quits, but passes false as the second
    // argument and leaves the pointer's count alone.
    case kQuit:
        if (app != nullptr)
            app->Quit(true, false);
        break;
    default:
        break;
    }
}

bool ConfirmQuitLayer::PersistMembers(void* object, GPersistState& s, int version) {
    auto* layer = static_cast<ConfirmQuitLayer*>(object);
    // The result gathers both members: the token is still persisted when the buttons failed. After
    // loading version 3 the token stays null, and OnActivate makes one when it finds none.
    bool ok = PersistSequence(s, "mButtons", layer->mButtons);
    // Saves of version 3 did not hold the pointer's token.
    if (s.IsSaving() || version != 3)
        ok = PersistOwned(s, "mShowCursor", layer->mShowCursor) && ok;
    return ok;
}
