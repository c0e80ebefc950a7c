#pragma once
// One inventory item full screen: its large picture, a plate standing for the item's noun, on
// a black backdrop with an exit button. The picture exists only while the layer is on top; the
// layer closes itself when an action leaves the ego without the item.
#include "app/ui/button.h"
#include "app/ui/color_control.h"
#include "app/ui/layer.h"
#include "engine/core/notify.h"

class GPersistState;
class Plate;

class CloseUpLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kExitCode = 0;
    static constexpr int kPageCount = 4;

    CloseUpLayer();
    explicit CloseUpLayer(BroadcastTarget::LoadPath path);
    ~CloseUpLayer() override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The script command's and the right-click bar's way in: shows the item (an inventory row)
    // over whatever is on top; false when the layer cannot be opened.
    static bool Inspect(int item);
    // Closes the close-up when it is open.
    static void UnInspect();

    void OnLayerMessage1031(ParentControl*, ParentControl*) override {}
    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnLayerMessage1033(ParentControl* layer, ParentControl* other) override;
    void OnStateMessage(int state) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    void Notify(int code) override;

    // Items whose close-up stays open when they leave the inventory.
    static bool StaysOpen(int item);

    Plate* GetCloseUp() const { return mCloseUp; }
    Button& GetExitButton() { return mExit; }
    ColorControl& GetBackdrop() { return mBackdrop; }

    int mItem = 0;
    Plate* mCloseUp = nullptr;
    // Never filled here; kept centred when some screen fills them.
    Plate* mPages[kPageCount] = {};

private:
    void DeletePlate();
    // After a load: only plates this load made and nobody else took stay.
    void AdoptLoadedPlates(GPersistState& state);
    ColorControl mBackdrop;
    Button mExit;
    bool mHasExit = false;
};
