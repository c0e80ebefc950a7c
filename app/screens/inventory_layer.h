#pragma once
// The inventory: a full-screen layer over a faded still of the game view, with the items
// the ego holds as a grid of 100 x 100 plates, a page of rows at a time, a frame around the
// active item and an exit button. It also gives every stage the inventory's nouns, their
// built-in actions and the inventory's noun-verb-case files.
#include "app/ui/button.h"
#include "app/ui/layer.h"
#include "app/ui/scroll_target.h"
#include "app/world/stage/inventory_load.h"
#include "engine/core/notify.h"
#include "engine/display/auto_sprite.h"

#include "engine/core/string_utils.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

class ActionData;
class GPersistState;
class NounList;
class Plate;
class ScrollBar;

class InventoryLayer : public Layer, public ScrollTarget, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kCellSize = 100;
    static constexpr int kExitCode = 0;
    static constexpr int kScrollBarWidth = 22;
    // The item rows a grid looks at (row 0 is no item).
    static constexpr int kLastItem = kLastInventoryItem;

    InventoryLayer();
    explicit InventoryLayer(BroadcastTarget::LoadPath path);
    ~InventoryLayer() override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    void OnMessage(int id) override;
    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnLayerMessage1034(ParentControl* popped, ParentControl* below) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    bool OnClick(GPoint point, int flags) override;
    bool OnKeyDown(int key, int flags) override;
    void SetScrollPosition(int row) override;
    void Notify(int code) override;

    // The flag manager's news: the ego's active item changed; an item's status changed.
    void SetActiveItem();
    void RebuildPlates();
    void ClearPlates();
    void LayoutPlates();

    // The grid for a screen size.
    static int Columns(GSize screen) { return screen.cx / kCellSize - 1; }
    static int ShownRows(GSize screen) { return screen.cy / kCellSize - 1; }
    static GPoint GridOrigin(GSize screen);

    // An item's art by its noun name in "InventorySprites.txt": "undefined" when unlisted.
    std::string GetItemBaseName(int item);
    // The right-click bar's button and the close-up's picture of an item.
    std::string GetItemIconName(int item) { return GetItemBaseName(item) + "3"; }
    std::string GetCloseUpName(int item) { return GetItemBaseName(item) + "6_alpha"; }

    // Stage build: the item nouns, their built-in actions and the day's "inv_" files.
    static void LoadInventory(int timeBlock, NounList& nouns, ActionData& actions) {
        LoadInventoryActions(timeBlock, nouns, actions);
    }
    // SCANNER actions come with time blocks from the sixth on.
    static void AddItemActions(int noun, ActionData& actions, bool sign, int timeBlock) {
        AddInventoryItemActions(noun, actions, sign, timeBlock);
    }

    const std::deque<Plate*>& GetPlates() const { return mPlates; }
    Plate* GetCurrentPlate() const { return mCurrentPlate; }
    int GetCurrentRow() const { return mCurrentRow; }
    ScrollBar* GetScrollBar() const { return mScrollBar.get(); }
    SpriteControl* GetHighlight() const { return mHighlight.get(); }
    Button& GetExitButton() { return mExit; }

    Plate* mCurrentPlate = nullptr;
    GAutoSprite mScreenShot;
    std::uint32_t mScreenShotColor = 0x646464;
    float mScreenShotOpacity = 0.3f;
    std::unique_ptr<ScrollBar> mScrollBar;
    std::unique_ptr<SpriteControl> mHighlight;
    // "InventorySprites.txt": item noun name to art base name.
    std::map<std::string, std::string, NoCaseLess> mSprites;
    bool mSpritesRead = false;
    std::deque<Plate*> mPlates;
    int mCurrentRow = 0;

private:
    // The top-left corner of the plate at that place in the grid; false when it is not shown.
    bool CellOrigin(std::size_t index, GPoint& at) const;
    void MakeHighlight();
    // After a load: the plates the load made for this layer, and the frame again.
    void AdoptLoadedPlates(GPersistState& state);
    // The frame's place among the children, as a new layer has it.
    void PlaceHighlight();
    // After every object of a load is read: the frame of each inventory the load made.
    static void PlaceLoadedHighlights(GPersistState& state);
    void MakeScrollBar();
    void UpdateScrollRange();
    void OpenSprites();
    SpriteControl mBackground;
    Button mExit;
    bool mHasExit = false;
};
