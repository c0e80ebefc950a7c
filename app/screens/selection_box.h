#pragma once
// The small pop-up list of the graphics bars: a framed grey box of text rows, the row under
// the pointer highlighted; releasing the button on a row posts its notification, a click or a
// key outside the box posts the owner's abort notification. The owner deletes the box.
#include "app/ui/appearance_util.h"
#include "app/ui/color_control.h"
#include "engine/core/notify.h"
#include "engine/core/parent_control.h"
#include "engine/core/runtime_class.h"

#include <memory>
#include <string>
#include <vector>

class Font;
class GPersistState;
class MouseTrap;
class TextControl;

struct SelectionItem {
    // A group holding "mText" and "mNotify".
    bool Persist(GPersistState& state, const char* name);

    std::string mText;
    GNotification mNotify;
};

class SelectionDisplayBox : public ParentControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr const char* kFont = "f_arial_t8";

    // The box and its trap join the layer that is current now, and leave that layer.
    SelectionDisplayBox(GPoint origin, GSize size, const GNotification* abort);
    ~SelectionDisplayBox() override;

    void AddItem(const SelectionItem& item);
    // On top of the layer the box was made over, shown.
    void AddToLayer();
    // Row i's rectangle in a box of that rectangle.
    GRect RowRect(const GRect& box, int i) const;
    int GetRowCount() const { return static_cast<int>(mItems.size()); }
    TextControl& GetRow(int i) const { return *mText[i]; }
    ColorControl& GetHighlight() { return mHighlight; }

    bool OnMouseOver(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;
    void Notify(int code) override;
    // The rows, the font by name and the abort notification; a load lays the rows out again
    // from the box's place, as they were added.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::vector<SelectionItem> mItems;
    std::vector<std::unique_ptr<TextControl>> mText;
    Font* mpFont = nullptr;
    ColorControl mHighlight;
    std::unique_ptr<MouseTrap> mTrap;
    GNotification mAbortNotify;
    AppearanceUtil mFrame;

private:
    int RowAt(GPoint point) const;
    int LineHeight() const;
    int LineExtra() const;
    int SideWidth() const;
    // The layer the box was added to.
    ParentControl* mLayer = nullptr;
};
