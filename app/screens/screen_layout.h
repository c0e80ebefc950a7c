#pragma once
// What the game's flat screens share: pictures drawn for 640 x 480 stretched to the screen,
// controls kept at the same relative place on a larger screen, and buttons made from tables.
#include "app/ui/button.h"
#include "engine/core/notify.h"

#include <cstdint>
#include <span>
#include <vector>

class Control;
class Layer;

// Nothing on a 640 x 480 screen; otherwise the control keeps its size and its centre moves to
// the centre of its rectangle scaled to the screen.
void ScaleCenterToScreen(Control& control);

// The layer's picture is let go (unlocked when `locked`, then unloaded) and cleared.
void DropLayerPicture(Layer& layer, bool& locked);

// Loads the picture (the held one when given), stretched to the screen, and makes it the
// layer's sprite at its top-left; returns it (0 when it could not be found).
std::uint32_t FitPictureToScreen(Layer& layer, const char* name);

// A screen's button: its look (origin relative to the layer) and whether Enter or Escape
// presses it.
struct ScreenButton {
    ButtonSpec mButton;
    bool mDefault = false;
    bool mCancel = false;
};

// One button per entry, notifying the target, added on top of the layer's children.
std::vector<Button*> AddScreenButtons(Layer& layer, const GNotifyTarget* target,
                                      std::span<const ScreenButton> table);
// Each button back at its table origin, then kept at its relative place on the screen.
void PlaceButtonsOnScreen(const Layer& layer, const std::vector<Button*>& buttons,
                          std::span<const ScreenButton> table);
// The buttons leave the layer and are deleted.
void DeleteButtons(Layer& layer, std::vector<Button*>& buttons);
