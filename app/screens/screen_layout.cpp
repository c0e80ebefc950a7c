/*
 * Fits pictures and buttons laid out for a 640 by 480 design to the current screen. Pictures are
 * resized to fill it, while buttons keep their size and only their centres move. AddScreenButtons
 * places buttons at their unscaled table origins, so PlaceButtonsOnScreen has to follow on other
 * screen sizes. It returns each button to its table origin before scaling, so repeated calls do
 * not add up.
 */
#include "app/screens/screen_layout.h"

#include "app/ui/layer.h"
#include "app/ui/scale_rect.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"

namespace {
constexpr GSize kDesignSize(640, 480);
}

void ScaleCenterToScreen(Control& control) {
    if (GetScreenRect() == GRect(0, 0, kDesignSize.cx, kDesignSize.cy))
        return;
    const GRect r = control.GetRect();
    GRect scaled = r;
    ScaleRectToScreen(scaled);
    // Moves by the distance between the two centres. On a 1280 by 960 screen, a 100 by 40 control
    // at (100, 100) has its centre at (150, 120); the scaled centre is (300, 240), so it moves by
    // (150, 120).
    control.MoveBy((scaled.left + scaled.right) / 2 - (r.left + r.right) / 2,
                   (scaled.top + scaled.bottom) / 2 - (r.top + r.bottom) / 2);
}

std::uint32_t FitPictureToScreen(Layer& layer, const char* name) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 0;
    std::uint32_t sprite = layer.mSprite;
    if (sprite == 0)
        sprite = engine->TryLoadSprite(name, 0);
    if (sprite == 0)
        return 0;
    const GRect screen = GetScreenRect();
    const GSize want(screen.right - screen.left, screen.bottom - screen.top);
    const GSize have = engine->GetSpriteSize(sprite);
    if (have != want) {
        // A picture stretched before is read again, so a second stretch starts from the file.
        if (GSprite* picture = engine->GetSprite(sprite)) {
            if (have != kDesignSize) {
                picture->Unload();
                picture->TryLoad();
            }
            picture->Resize(want, false);
        }
    }
    layer.SetSprite(GPoint(layer.mRect.left, layer.mRect.top), sprite);
    return sprite;
}

void DropLayerPicture(Layer& layer, bool& locked) {
    if (layer.mSprite == 0)
        return;
    if (Ventrix* engine = GetEngine()) {
        if (locked)
            engine->UnlockSprite(layer.mSprite);
        engine->UnloadSprite(layer.mSprite);
    }
    // Cleared along with the sprite, so a second call returns early and cannot unlock twice.
    locked = false;
    layer.ClearSprite();
}

std::vector<Button*> AddScreenButtons(Layer& layer, const GNotifyTarget* target,
                                      std::span<const ScreenButton> table) {
    std::vector<Button*> buttons;
    Ventrix* engine = GetEngine();
    for (const ScreenButton& entry : table) {
        // A copy, because the names and origin are changed below and the table's own origins are
        // needed again for later placing.
        ButtonSpec placed = entry.mButton;
        // A picture the game's files lack is left out rather than stopping the game.
        for (const char** name : {&placed.mUp, &placed.mDown, &placed.mHover, &placed.mDisabled})
            if (*name != nullptr && (engine == nullptr || engine->TryLoadSprite(*name, 0) == 0))
                *name = nullptr;
        placed.mOrigin =
            GPoint(layer.mRect.left + placed.mOrigin.x, layer.mRect.top + placed.mOrigin.y);
        auto* button = new Button();
        button->LoadSpec(placed, target);
        button->mDefault = entry.mDefault;
        button->mCancel = entry.mCancel;
        layer.AddChild(button, true);
        buttons.push_back(button);
    }
    return buttons;
}

void PlaceButtonsOnScreen(const Layer& layer, const std::vector<Button*>& buttons,
                          std::span<const ScreenButton> table) {
    // Buttons and entries are paired by index, so both must keep the order AddScreenButtons made;
    // the loop stops at the shorter one.
    for (std::size_t i = 0; i < buttons.size() && i < table.size(); ++i) {
        const GPoint origin = table[i].mButton.mOrigin;
        buttons[i]->MoveTo(GPoint(layer.mRect.left + origin.x, layer.mRect.top + origin.y));
        ScaleCenterToScreen(*buttons[i]);
    }
}

void DeleteButtons(Layer& layer, std::vector<Button*>& buttons) {
    for (Button* button : buttons) {
        // Taken out before the delete, so the layer is not left with a pointer to a freed button.
        layer.RemoveChild(button);
        delete button;
    }
    buttons.clear();
}
