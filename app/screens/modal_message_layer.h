#pragma once
// A short text in a framed box centred on the screen, with OK or with yes and no. The layout
// comes from "msgbox.txt"; a press tells the optional target the answer and closes the box.
#include "app/ui/appearance_util.h"
#include "app/ui/layer.h"
#include "app/ui/notify_target_ref.h"
#include "engine/core/notify.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Button;
class ForceShowCursor;
class TextBox;

// Where the box's parts go, for a text measured by `measure` (wrap width -> the wrapped
// text's widest line and height).
struct MessageBoxLayout {
    GRect mBox;
    GRect mText;
    std::vector<GRect> mButtons; // OK; or yes, no
};
using MeasureWrapped = std::function<GSize(int width)>;

// Widens the wrap width from `width` toward a text twice as wide as high, never trying a width
// above `limit`; returns the width kept.
int WidenMessageText(int width, int limit, const MeasureWrapped& measure);

MessageBoxLayout LayOutMessageBox(int type, GSize screen, GSize minSize, GPoint textOffset,
                                  const std::vector<GSize>& buttonSizes,
                                  const MeasureWrapped& measure);

class ModalMessageLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum : int { kTypeOk = 0, kTypeYesNo = 4 };
    // Answers: four characters, "MS" then the rest, the first in the top byte.
    static constexpr int kAnswerOk = 0x4D534F4B;
    static constexpr int kAnswerYes = 0x4D535953;
    static constexpr int kAnswerNo = 0x4D534E4F;
    static constexpr int kMaxTextWidth = 640;
    static constexpr const char* kLayoutFile = "msgbox";

    ModalMessageLayer();
    explicit ModalMessageLayer(BroadcastTarget::LoadPath path);
    ~ModalMessageLayer() override;

    void SetText(const std::string& text) { mTextString = text; }
    void SetTarget(GNotifyTarget* target) { mpTarget.Set(target); }
    void SetType(int type) { mType = type; }
    // Makes the buttons and the text for the type and the text set, and sizes the box.
    void Build();

    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;
    void Notify(int code) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<ForceShowCursor> mShowCursor;
    TextBox* mpText = nullptr;
    std::vector<Button*> mpButtons;
    NotifyTargetRef mpTarget;
    int mType = kTypeOk;
    std::string mTextString;

private:
    void Clear();

    // Drawn from the layout file at each build; a load builds it again.
    AppearanceUtil mFrame;
};
