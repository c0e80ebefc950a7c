#include "app/screens/pause_layer.h"

#include "engine/core/ventrix.h"
#include "engine/display/surface.h"

namespace {
GRuntimeClass* const kBases[] = {&Layer::sRuntimeClass};
constexpr std::uint32_t kBackColor = 0x202840; // 0x00RRGGBB
constexpr std::uint32_t kTextColor = 0x00F0F0F0;
constexpr std::uint32_t kTransparent = 0xFF00FF;

GRect Centred() {
    const GRect screen = GetScreenRect();
    const int left = (screen.left + screen.right) / 2 - PauseLayer::kWidth / 2;
    const int top = (screen.top + screen.bottom) / 2 - PauseLayer::kHeight / 2;
    return GRect(left, top, left + PauseLayer::kWidth, top + PauseLayer::kHeight);
}
} // namespace

GRuntimeClass PauseLayer::sRuntimeClass("PauseLayer", 1, sizeof(PauseLayer),
                                        GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                        kBases);

PauseLayer::PauseLayer() : Layer(Centred()) {
    sRuntimeClass.AddInstance(this);
    Show(true);
    MakePicture();
}

PauseLayer::PauseLayer(LoadPath path) : Layer(path) {
    sRuntimeClass.AddInstance(this);
}

PauseLayer::~PauseLayer() {
    if (mSprite != 0)
        if (Ventrix* engine = GetEngine())
            engine->UnlockSprite(mSprite);
    sRuntimeClass.RemoveInstance(this);
}

void PauseLayer::MakePicture() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mSprite != 0)
        return;
    const std::uint32_t sprite = engine->CreateSprite("paused", kWidth, kHeight, kKindScreen);
    if (sprite == 0)
        return;
    engine->LockSprite(sprite);
    engine->FillSprite(sprite, kBackColor, nullptr, 1.0f);
    engine->DrawSpriteText(sprite, "paused", GPoint(kWidth / 2 - 24, kHeight / 2 - 6), kTextColor,
                           kTransparent);
    SetSprite(GPoint(mRect.left, mRect.top), sprite);
}

void PauseLayer::LoadResources() {
    MakePicture();
    Layer::LoadResources();
}
