#include "app/screens/pause_layer.h"

#include "app/ui/control_persist.h"

#include "engine/core/ventrix.h"
#include "engine/display/hide_cursor.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/storage/persist_state.h"

namespace {
GRuntimeClass* const kPauseLayerBases[] = {&Layer::sRuntimeClass};
// After the layer classes: the picture is mended once the sprite member has been read.
constexpr int kPauseLayerOrder = GRuntimeClass::kDefaultOrder + 10;
constexpr std::uint32_t kBackColor = 0x202840; // 0x00RRGGBB
constexpr std::uint32_t kTextColor = 0x00F0F0F0;
constexpr std::uint32_t kTransparent = 0xFF00FF;

GRect Centred() {
    const GRect screen = GetScreenRect();
    const int left = (screen.left + screen.right) / 2 - PauseLayer::kWidth / 2;
    const int top = (screen.top + screen.bottom) / 2 - PauseLayer::kHeight / 2;
    return GRect(left, top, left + PauseLayer::kWidth, top + PauseLayer::kHeight);
}
void* MakePauseLayer() {
    return new PauseLayer(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass PauseLayer::sRuntimeClass("PauseLayer", 1, sizeof(PauseLayer), kPauseLayerOrder,
                                        &MakePauseLayer, &PauseLayer::PersistMembers, nullptr, 1,
                                        kPauseLayerBases, &DeleteInstance<PauseLayer>);

PauseLayer::PauseLayer() : Layer(Centred()) {
    sRuntimeClass.AddInstance(this);
    Show(true);
    MakePicture();
}

PauseLayer::PauseLayer(LoadPath path) : Layer(path) {
    sRuntimeClass.AddInstance(this);
}

PauseLayer::~PauseLayer() {
    mHideCursor.reset();
    if (mSprite != 0)
        if (Ventrix* engine = GetEngine())
            engine->UnlockSprite(mSprite);
    sRuntimeClass.RemoveInstance(this);
}

void PauseLayer::MakePicture() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mSprite != 0)
        return;
    // The game's own picture, centred on the screen, when its files have one (or the one drawn
    // for an earlier pause, while it is still loaded).
    const std::uint32_t own = engine->TryLoadSprite(kPicture, 0);
    GSprite* found = own != 0 ? engine->GetSprite(own) : nullptr;
    if (found != nullptr && found->IsLoaded() && found->GetSize().cx > 0 &&
        found->GetSize().cy > 0) {
        engine->LockSprite(own);
        const GSize size = found->GetSize();
        SetRect(GRect(0, 0, size.cx, size.cy));
        CenterIn(GetScreenRect());
        SetSprite(GPoint(mRect.left, mRect.top), own);
        return;
    }
    const std::uint32_t sprite = engine->CreateSprite(kPicture, kWidth, kHeight, kKindScreen);
    if (sprite == 0)
        return;
    engine->LockSprite(sprite);
    // Drawn here, not read from a file: a save keeps its pixels.
    if (GSprite* picture = engine->GetSprite(sprite))
        picture->SetSavePixels(true);
    engine->FillSprite(sprite, kBackColor, nullptr, 1.0f);
    engine->DrawSpriteText(sprite, "paused", GPoint(kWidth / 2 - 24, kHeight / 2 - 6), kTextColor,
                           kTransparent);
    SetSprite(GPoint(mRect.left, mRect.top), sprite);
}

bool PauseLayer::PersistMembers(void* object, GPersistState& s, int version) {
    auto* layer = static_cast<PauseLayer*>(object);
    // Saves of version 2 held no members: the pointer's hider came back with the layer's
    // activation.
    bool ok = true;
    if (s.IsSaving() || version != 2)
        ok = PersistOwned(s, "mHideCursor", layer->mHideCursor);
    if (s.IsSaving())
        return ok;
    // The picture came back with the engine's sprites, its pixels and the layer's lock;
    // without it the layer draws it again.
    if (Ventrix* engine = GetEngine(); engine != nullptr && layer->mSprite != 0)
        if (engine->GetSprite(layer->mSprite) == nullptr)
            layer->mSprite = 0;
    layer->MakePicture();
    return ok;
}

void PauseLayer::LoadResources() {
    MakePicture();
    Layer::LoadResources();
}

void PauseLayer::OnActivate(int time) {
    Layer::OnActivate(time);
    if (!mHideCursor) {
        mHideCursor = std::make_unique<HideCursor>();
        // A game saved while paused loads paused, the pointer still hidden.
        mHideCursor->SetSaved(true);
    }
}

void PauseLayer::OnDeactivate(int time) {
    Layer::OnDeactivate(time);
    mHideCursor.reset();
}
