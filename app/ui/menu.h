#pragma once
// A menu bar or drop-down drawn with the game's bitmap fonts: a row or column of text items,
// separators and sub-menu items with a highlighted selection that follows the mouse and the
// arrow keys. An item posts a notification, runs a line of script or opens a sub-menu beside
// it; sub-menus are children of the menu that opens them and close as a chain. A sub-menu may
// be shared by several items: the last item that lets go of it deletes it.
#include "engine/core/notify.h"
#include "engine/core/parent_control.h"

#include <cstdint>
#include <string>
#include <vector>

class BackgroundControl;
class Font;
class GPersistState;

// The look of a menu, copied into every menu (and its sub-menus).
struct MenuStyle {
    bool Persist(GPersistState& state, const char* name);

    std::uint32_t mOrient = 0; // 0 items left to right, 1 top to bottom
    Font* mNormalFont = nullptr;
    Font* mSelectedFont = nullptr;
    std::uint32_t mSelectedColor = 0xE0C09E;
    float mSelectedOpacity = 0.4f;
    Font* mLockedFont = nullptr;
    std::uint32_t mLockedColor = 0x70604F;
    float mLockedOpacity = 0.4f;
    std::uint32_t mFullLockedColor = 0;
    float mFullLockedOpacity = 0.2f;
    std::uint32_t mSeparatorColor = 0;
    int mSeparatorThickness = 2;
    int mSeparatorSpace = 10;
    std::uint32_t mBackgroundColor = 0x7B6A59;
    std::uint32_t mBackgroundSprite = 0;
    GRect mBackgroundBorders{4, 4, 4, 4};
    GRect mOuterBorders{8, 6, 8, 6};
    GRect mSelectionBorders{4, 2, 4, 2};
    std::string mHorizSubMenuString = " \\/";
    std::string mVertSubMenuString = " >";
    // Derived from the fonts and the items.
    bool mSameDimensions = false;
    int mLineHeight = 0;
    GSize mMaxSize;
};

class Menu;

struct MenuItem {
    enum Type : std::uint32_t {
        kNone = 0,
        kNotify = 1,
        kVexil = 2,
        kSeparator = 3,
        kSubMenu = 4,
    };
    bool IsSelectable() const { return mType != kSeparator; }

    std::string mText;
    std::uint32_t mType = kNone;
    GNotification mNotify;
    std::string mVexil;
    Menu* mPopup = nullptr;
    GRect mExactRect; // the text (a separator: its line), relative to the menu
    GRect mFullRect;  // the highlight
};

class Menu : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    // The name scripts run under.
    static constexpr const char* kScriptName = "Menu Item Vexil";
    static constexpr int kOnScreenMargin = 5;

    Menu(GPoint position, const MenuStyle& style, Menu* parent = nullptr, bool isPopup = false);
    // Copies the look, the backdrop and the items; each sub-menu is copied for the new menu.
    Menu(const Menu& other);
    explicit Menu(LoadPath path);
    ~Menu() override;
    Menu& operator=(const Menu&) = delete;

    // Each returns the new item's index; index -1 appends, another inserts before that item.
    int AddNotifyItem(const char* text, GHandle target, int code, int index = -1);
    int AddScriptItem(const char* text, const char* script, int index = -1);
    int AddTitle(const char* text, int index = -1);
    int AddSeparator(int index = -1);
    int AddSubMenu(const char* text, int index = -1);
    int AttachSubMenu(const char* text, Menu* menu, int index = -1);
    void RemoveItem(int index);
    void RemoveAllItems();
    Menu* GetSubMenu(int index) const;
    void ExecuteItem(int index = -1);

    void Select(int index, bool openSubMenu);
    void ToggleSubMenu(int index, bool selectFirst);
    void Close(bool closeParents, bool fromChild);
    bool IsSubMenuOpen() const;
    void Recalc();

    int GetItemCount() const { return static_cast<int>(mItems.size()); }
    const MenuItem& GetItem(int index) const { return mItems[static_cast<std::size_t>(index)]; }
    int GetSelection() const { return mSelection; }
    Menu* GetPopupParent() const { return mPopupParent; }

    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    bool OnLButtonDown(GPoint point) override;
    bool OnMButtonDown(GPoint point) override;
    bool OnRButtonDown(GPoint point) override;
    bool OnMouseOver(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnPollKeys() override;
    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Show(bool show) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    MenuStyle mSpec;
    BackgroundControl* mBackdrop = nullptr;
    std::vector<MenuItem> mItems;
    int mSelection = -1;
    bool mNeedsRecalc = true;
    GPoint mLastMouseMove{-1, -1};
    Menu* mPopupParent = nullptr;
    bool mIsPopup = false;
    int mRefCount = 0;

private:
    // The items that hold this menu in this run (the saved count is only told).
    int mHolders = 0;
    void MakeBackdrop();
    void ResolveFonts();
    // The item's text and highlight rectangles before layout.
    void MeasureItem(MenuItem& item) const;
    int Insert(MenuItem item, int index);
    // The item lets go of its sub-menu (and the sub-menu dies with its last holder).
    void ReleaseCommand(MenuItem& item);
    void TakeSubMenu(MenuItem& item, Menu* menu);
    int ItemAt(GPoint point) const;
    GRect ScreenRect(const GRect& r) const;
    void InvalidateItem(int index);
    void KeepOnScreen();
    // The pointer's state after a show, activation or move.
    void Resync();
    bool HandleMouseAt(GPoint point, bool dragging);
    bool HandlePress(GPoint point);
    // The point lies on one of the menus whose items opened this one.
    bool InsideOpeners(GPoint point) const;
    /// Offers a pointer event to the open sub-menus first: they lie over everything else.
    template <class Handler> bool OfferToSubMenus(Handler handler);
    /// Runs the item under the pointer unless it is the owner of an open sub-menu.
    void ExecuteItemAt(GPoint point);
    bool IsTopLevel() const { return !mIsPopup && mPopupParent == nullptr; }
    int StepFrom(int from, int direction) const;
    // After a load: a selection, sub-menus and counts that fit the items.
    void CheckLoaded();
    friend struct MenuLoadCheck;
};
