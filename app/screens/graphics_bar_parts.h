#pragma once
// What the graphics bar and the advanced graphics bar share: the texts that stand in the
// framed boxes beside their buttons, the pop-up list each box opens, and the indicator
// pictures.
#include "app/screens/selection_box.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Button;
class GNotifyTarget;
class TextControl;

// The abort code of a bar's selection box.
constexpr int kSelectionAborted = 106;
// The font of the box texts and the rows.
constexpr const char* kBoxFont = "f_arial_t8";

// Shows the value in the box: the text spans from the bar's left plus the box's x (inside the
// frame's side, sideWidth wide) to the button's left, and from the button's top down to the
// bar's top plus the box's y.
void SetBoxText(TextControl& text, const std::string& value, const GRect& bar, GPoint boxPos,
                const Button& button, int sideWidth);
// A row of a list: its text and the code it posts to the owner.
using SelectionRow = std::pair<std::string, int>;
// Closes an open list; otherwise opens one at the point over the current layer with the rows,
// a click outside posting the abort code to the owner.
void ToggleSelectionBox(std::unique_ptr<SelectionDisplayBox>& box, GNotifyTarget& owner,
                        GPoint origin, GSize size, const std::vector<SelectionRow>& rows);
// A string resource of the localised strings, or the fallback when the strings lack it.
std::string GetStringResource(int id, const char* fallback);
// Closes the right-click bar.
void CloseRCBar();
