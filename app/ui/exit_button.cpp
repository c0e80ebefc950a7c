/*
 * Sets up a caller's button as the shared Escape exit button, but only after each of its four
 * pictures has loaded, so a false return leaves the button untouched.
 */
#include "app/ui/exit_button.h"

#include "app/ui/button.h"
#include "app/ui/layer.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"

namespace {
constexpr int kKeyEscape = 27;
constexpr const char* kLooks[] = {"exitn", "exitd", "exithov", "exitdis"};
} // namespace

bool LoadExitButton(Button& button, const GNotifyTarget* target, const char* toolTipKey,
                    int notifyCode) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return false;
    for (const char* look : kLooks) {
        if (engine->TryLoadSprite(look, 0) == 0) {
            Report(kStreamSeriousError, 0, "Unable to find/load/read exit button picture '%s'.\n",
                   look);
            return false;
        }
    }
    ButtonSpec exit;
    exit.mOrigin = GPoint(5, 445);
    exit.mUp = kLooks[0];
    exit.mDown = kLooks[1];
    exit.mHover = kLooks[2];
    exit.mDisabled = kLooks[3];
    exit.mShortcutKey = kKeyEscape;
    exit.mNotifyCode = notifyCode;
    button.LoadSpec(exit, target);
    button.SetToolTipId(toolTipKey);
    // Replaces the spec's fixed origin, which suits a screen 480 high (480 - 35 = 445), with one
    // measured from the actual screen's bottom.
    button.MoveTo(GPoint(5, GetScreenRect().bottom - 35));
    return true;
}
