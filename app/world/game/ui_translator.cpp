#include "app/world/game/ui_translator.h"

#include "app/actions/conversation.h"
#include "app/actions/dialogue_mgr.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/storage/registry.h"
#include "platform/os/settings_hive.h"

#include <algorithm>

namespace {
GRuntimeClass* const kUiTranslatorBases[] = {&ParentControl::sRuntimeClass};

constexpr float kGammaStep = 0.1f;
constexpr float kGammaMax = 4.0f;
constexpr float kGammaMin = 0.5f;

bool IsIdle() {
    App* app = GetApp();
    return app == nullptr || app->mGameState == nullptr || app->mGameState->IsIdle();
}

bool NoDialogueSequence() {
    const DialogueMgr* dialogue = GetDialogueMgr();
    return dialogue == nullptr || !dialogue->mSequencePlaying;
}
// A script holds the verbs modal while the player must answer its chooser.
bool VerbsNotModal() {
    const StageMgr* stages = GetStageMgr();
    return stages == nullptr || !stages->mbVerbModal;
}
// A conversation still waiting on its listeners' turns must not be paused under them.
bool ConversationWaiting() {
    const Stage* stage = Stage::mpCurrentStage;
    if (stage == nullptr || stage->mConversations == nullptr)
        return false;
    const Conversation* conversation = stage->mConversations->GetCurrent();
    return conversation != nullptr && conversation->mNotifyCount != 0;
}
} // namespace

GRuntimeClass UITranslator::sRuntimeClass("UITranslator", 1, sizeof(UITranslator),
                                          GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                          1, kUiTranslatorBases);

UITranslator::UITranslator() {
    sRuntimeClass.AddInstance(this);
    LoadKeys();
}

UITranslator::UITranslator(LoadPath path) : ParentControl(path) {
    sRuntimeClass.AddInstance(this);
    LoadKeys();
}

UITranslator::~UITranslator() {
    sRuntimeClass.RemoveInstance(this);
}

Registry& UITranslator::Settings() {
    if (GameEngine* game = GetGameEngine(); game != nullptr && game->GetRegistry() != nullptr)
        return *game->GetRegistry();
    if (!mDefaults)
        mDefaults = std::make_unique<Registry>(nullptr, nullptr, std::string());
    return *mDefaults;
}

void UITranslator::LoadKeys() {
    Registry& settings = Settings();
    for (int action = 0; action < UIKeyType_Count; ++action)
        mKeys[action] = settings.GetKeyBinding(action);
}

void UITranslator::SetKey(int action, int key) {
    if (action < 0 || action >= UIKeyType_Count)
        return;
    mKeys[action] = key;
    Settings().SetKeyBinding(action, key);
}

int UITranslator::GetKey(int action) const {
    return action >= 0 && action < UIKeyType_Count ? mKeys[action] : 0;
}

bool UITranslator::OnKeyDown(int key, int) {
    if ((GetGameInputFlags(false) & (kButtonShift | kButtonCtrl | kButtonAlt)) != 0)
        return false;
    LayerMgr* layers = GetLayerMgr();
    if (layers == nullptr)
        return false;
    const int type = layers->GetCurrentLayerType();
    const int* found = std::find(mKeys, mKeys + UIKeyType_Count, key);
    const int action = static_cast<int>(found - mKeys);
    if (action > UIKeyType_Help2)
        return false;
    auto closeable = [] { return IsIdle() && NoDialogueSequence(); };
    switch (action) {
    case UIKeyType_Back:
        if ((type == kLayerCloseUp || type == kLayerFingerprint || type == kLayerLSR) &&
            closeable()) {
            layers->CloseLayer(type);
            return true;
        }
        return false;
    case UIKeyType_Top:
        if ((type == kLayerCloseUp || type == kLayerFingerprint) && closeable()) {
            layers->CloseLayer(type);
            layers->GetLayer(kLayerInventory, true);
            if (layers->IsLayerOnTop(kLayerInventory))
                layers->CloseLayer(kLayerInventory);
            return true;
        }
        return false;
    case UIKeyType_Inventory:
        if (type == kLayerInventory && closeable()) {
            layers->CloseLayer(kLayerInventory);
            return true;
        }
        if (type == kLayerScene && IsIdle() && VerbsNotModal())
            return layers->OpenLayer(kLayerInventory, 1);
        return false;
    case UIKeyType_Pause:
    case UIKeyType_Pause2:
        if (type == kLayerPause) {
            layers->CloseLayer(kLayerPause);
            return true;
        }
        if ((type == kLayerMovie || type == kLayerScene) && !ConversationWaiting())
            return layers->OpenLayer(kLayerPause, 0);
        return false;
    case UIKeyType_QuickSave:
    case UIKeyType_QuickLoad:
        return true;
    case UIKeyType_GammaUp:
    case UIKeyType_GammaDown:
        if (type == kLayerScene) {
            App* app = GetApp();
            if (app != nullptr && app->mGenerics != nullptr) {
                const float step = action == UIKeyType_GammaUp ? kGammaStep : -kGammaStep;
                float gamma = 1.0f;
                app->mGenerics->GetGamma(&gamma);
                app->mGenerics->SetGamma(std::clamp(gamma + step, kGammaMin, kGammaMax));
            }
        }
        return false;
    case UIKeyType_Help:
    case UIKeyType_Help2:
        // The title is where a new player first looks for the keys: the help shows over it as
        // over the game view (the title holds its music while covered and goes on after).
        if (type == kLayerScene || type == kLayerTitle) {
            if (IsIdle() && VerbsNotModal())
                layers->OpenLayer(kLayerGameHelp, 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}
