/*
 * Keeps one plate per held item in mPlates and places each by its index, so scrolling moves and
 * hides plates while a change of items builds them anew. Message 1037 takes the faded still and
 * 1038 lets it go; layer messages 1032 and 1034 build and delete the plates. Escape leaves through
 * Notify, which asks the layer manager to close the layer. A load runs in steps: PersistMembers
 * reads the fields, AdoptLoadedPlates checks them and rebuilds what follows from them, and
 * PlaceHighlight sets the child order once the children are read.
 */
#include "app/screens/inventory_layer.h"
#include "app/screens/rc_bar_popper.h"

#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/screens/caption_mgr.h"
#include "app/ui/exit_button.h"
#include "app/ui/control_persist.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/scroll_bar.h"
#include "app/world/base/world_roots.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/stage/plate.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/surface.h"
#include "engine/storage/config_file.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/static_config.h"

#include <algorithm>

namespace {
GRuntimeClass* const kInventoryLayerBases[] = {&Layer::sRuntimeClass, &ScrollTarget::sRuntimeClass,
                                               &GNotifyTarget::sRuntimeClass};
constexpr int kCtrl = 16;
constexpr int kVerbInspect = 108;
constexpr int kKeyEscape = 27;
constexpr int kArrowFirstRepeat = 600;
constexpr int kArrowRepeat = 100;
// Grey, 100 in each of the three low bytes, which is 0x646464. The member's initializer in the
// header holds the same number, so change both together.
constexpr std::uint32_t kDefaultFadeColor = 100 | (100 << 8) | (100 << 16);
constexpr float kDefaultFadeOpacity = 0.3f;
constexpr const char* kHighlightSprite = "inv_Highlight";
// Stands in for a missing or empty entry, so such an item asks for the art "undefined9" and
// "undefined9_op".
constexpr const char* kUnlistedItem = "undefined";

GSize ScreenSize() {
    const GRect screen = GetScreenRect();
    return GSize(screen.right - screen.left, screen.bottom - screen.top);
}

// Called by the runtime class for a load, so it takes the constructor that leaves the members for
// PersistMembers to fill.
void* MakeInventoryLayer() {
    return new InventoryLayer(BroadcastTarget::LoadPath{});
}
} // namespace

// Order 200: loads before the layer manager takes the layers a save holds.
GRuntimeClass InventoryLayer::sRuntimeClass("InventoryLayer", 7, sizeof(InventoryLayer), 200,
                                            &MakeInventoryLayer, &InventoryLayer::PersistMembers,
                                            nullptr, 3, kInventoryLayerBases,
                                            &DeleteInstance<InventoryLayer>);

// Centres the whole grid on the screen. At 640 x 480 there are 5 columns and 3 rows, so the origin
// is ((640 - 500) / 2, (480 - 300) / 2) = (70, 90).
GPoint InventoryLayer::GridOrigin(GSize screen) {
    return GPoint((screen.cx - Columns(screen) * kCellSize) / 2,
                  (screen.cy - ShownRows(screen) * kCellSize) / 2);
}

// Without an engine the control is still made, just with no sprite, so the code after this call
// can use mHighlight without a null check. It starts hidden at the screen's corner until a layout
// finds the active plate.
void InventoryLayer::MakeHighlight() {
    const GRect screen = GetScreenRect();
    mHighlight = std::make_unique<SpriteControl>();
    if (Ventrix* engine = GetEngine()) {
        const std::uint32_t frame = engine->TryLoadSprite(kHighlightSprite, 0);
        // Only the rim shows: the frame's inside is the colour key.
        engine->SetSpriteTransparent(frame, true);
        mHighlight->SetSprite(GPoint(screen.left, screen.top), frame);
    }
    mHighlight->Show(false);
}

// The frame has to be made before the children are added: it is the first child, and RebuildPlates
// uses it as the mark to insert plates against.
InventoryLayer::InventoryLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    const GRect screen = GetScreenRect();
    MakeHighlight();

    // Kept because OnKeyDown takes Escape as the way out only when there is no exit button.
    mHasExit = LoadExitButton(mExit, this, "inventoryexit");

    MakeScrollBar();
    mBackground.SetRect(screen);
    mBackground.Show(true);

    // Topmost first: the captions over everything, then the plates (they go in just before
    // the frame), the frame, the exit button, the scroll bar and the background.
    AddChild(mHighlight.get());
    // AddChild puts a child at the head of the list, so the captions land in front of the frame
    // although they are added after it.
    if (CaptionMgr* captions = GetCaptionMgr())
        AddChild(captions, false);
    AddChildBack(&mExit);
    if (mScrollBar != nullptr)
        AddChildBack(mScrollBar.get());
    AddChildBack(&mBackground);
    JoinRCBarPopper(*this);

    App* app = GetApp();
    if (StaticConfig* config = app != nullptr ? app->mStaticConfig : nullptr) {
        // The config object belongs to the app and has one current section, so the old name is put
        // back for whoever reads from it next.
        const std::string section = config->GetSectionName();
        config->SetSection("InventoryLayer");
        mScreenShotColor = config->GetColor("Screenshot Fade Color", kDefaultFadeColor);
        mScreenShotOpacity = config->GetFloat("Screenshot Fade Opacity", kDefaultFadeOpacity);
        config->SetSection(section);
    }
    OpenSprites();
    Show(true);
}

// Only registers the instance, which PlaceLoadedHighlights later needs to find it. The scroll bar,
// art names and plates come from PersistMembers, and AdoptLoadedPlates makes a frame if none was
// read.
InventoryLayer::InventoryLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

// mPlates holds plain pointers that this layer owns, so they are deleted by hand; the scroll bar
// and the frame go with their unique_ptrs.
InventoryLayer::~InventoryLayer() {
    ClearPlates();
    sRuntimeClass.RemoveInstance(this);
}

void InventoryLayer::OpenSprites() {
    // Copied out of the file's reader: a reader kept alive would be saved with the game.
    ConfigFile file("InventorySprites.txt", "InventorySprites");
    // The map compares keys without case and emplace does not overwrite, so of two keys that
    // differ only in case the first one met is kept.
    file.Parse(true);
    mSprites.clear();
    if (const auto section = file.GetSections().find(""); section != file.GetSections().end())
        for (const auto& [key, value] : section->second)
            mSprites.emplace(key, value);
    // Set even when no section was found, so that a lookup does not read the file again each time.
    mSpritesRead = true;
}

// May leave mScrollBar null, which the users of the bar have to check. The reset deletes the bar
// held so far, so a bar that is still a child must be moved out first, as OnScreenChange does.
void InventoryLayer::MakeScrollBar() {
    mScrollBar.reset();
    Ventrix* engine = GetEngine();
    // Without its arrows' art the inventory shows one page and no bar.
    for (const char* arrow : {"s_slider_uparrow", "s_slider_dwnarrow"})
        if (engine == nullptr || engine->TryLoadSprite(arrow, 0) == 0)
            return;
    const GSize screen = ScreenSize();
    ScrollBarSpec bar;
    bar.mOriginX = screen.cx - kScrollBarWidth;
    bar.mOriginY = 0;
    bar.mWidth = kScrollBarWidth;
    bar.mHeight = screen.cy;
    bar.mButtonWidth = kScrollBarWidth;
    bar.mButtonHeight = kScrollBarWidth;
    for (int i = 0; i < 4; ++i) {
        bar.mUpArrow[i] = "s_slider_uparrow";
        bar.mDownArrow[i] = "s_slider_dwnarrow";
    }
    // The bar's view is counted in rows: 3 for a height of 480. A height of 150 gives 150 / 100 -
    // 1 = 0, which is raised to 1.
    bar.mViewArea = static_cast<unsigned>(std::max(1, ShownRows(screen)));
    mScrollBar = std::make_unique<ScrollBar>(bar, this);
    for (HoldButton* arrow : {&mScrollBar->mUpArrow, &mScrollBar->mDownArrow}) {
        arrow->mInitDelay = kArrowFirstRepeat;
        arrow->mDelay = kArrowRepeat;
    }
    // Stays hidden until UpdateScrollRange finds more rows than fit.
    mScrollBar->Show(false);
}

// The file is read here when the layer came from a save with an empty map, since AdoptLoadedPlates
// then leaves mSpritesRead false.
std::string InventoryLayer::GetItemBaseName(int item) {
    if (!mSpritesRead)
        OpenSprites();
    const auto found = mSprites.find(GetInvItemNounName(item));
    return found != mSprites.end() && !found->second.empty() ? found->second : kUnlistedItem;
}

// The base class has the first say on the key. Escape closes the inventory only if it was not
// taken there and no exit button is present.
bool InventoryLayer::OnKeyDown(int key, int flags) {
    if (Layer::OnKeyDown(key, flags))
        return true;
    if (key != kKeyEscape || mHasExit)
        return false;
    Notify(kExitCode);
    return true;
}

void InventoryLayer::Notify(int code) {
    if (code != kExitCode)
        return;
    if (LayerMgr* layers = GetLayerMgr())
        layers->CloseLayer(kLayerInventory);
}

// 1037 prepares the background and 1038 undoes it; other ids go no further than the base class.
void InventoryLayer::OnMessage(int id) {
    Layer::OnMessage(id);
    Ventrix* engine = GetEngine();
    if (id == 1037) {
        // The captions go on being drawn live over the inventory, so the picture of the game
        // under it leaves them out: one caught in it would stay on screen after its line has
        // ended, under the captions of the lines that follow.
        CaptionMgr* captions = GetCaptionMgr();
        const bool captionsShown = captions != nullptr && captions->IsVisible();
        if (captionsShown)
            captions->Show(false);
        // The game is drawn once more without captions, so that the screen sprite copied below
        // holds a picture free of them.
        if (GameEngine* game = GetGameEngine())
            game->UpdateDisplay(0, false, false);
        // Shown again only if they were visible before, so captions that were already hidden stay
        // hidden.
        if (captionsShown)
            captions->Show(true);
        const GSize screen = ScreenSize();
        mScreenShot.SetSize("InventoryLayer", screen.cx, screen.cy, kKindScreen);
        const std::uint32_t shot = mScreenShot.GetHandle();
        if (engine != nullptr && shot != 0) {
            // The copy comes first and the fade colour goes over it at mScreenShotOpacity; in the
            // other order the copy would cover the fade.
            engine->BlitSprite(shot, GetDisplayState().mScreenSprite, GPoint(0, 0), nullptr,
                               nullptr);
            engine->FillSprite(shot, mScreenShotColor, nullptr, mScreenShotOpacity);
        }
        const GRect rect = GetScreenRect();
        mBackground.SetSprite(GPoint(rect.left, rect.top), shot);
        mBackground.SetRect(rect);
    } else if (id == 1038) {
        // The background drops its sprite before the still is released, so it is not left with the
        // handle of a released picture.
        mBackground.ClearSprite();
        mBackground.SetRect(GetScreenRect());
        mScreenShot.Release();
    }
}

// Building here, and not in the constructor, gives the grid the items held at the moment the layer
// comes up.
void InventoryLayer::OnLayerMessage1032(ParentControl* previous, ParentControl* top) {
    Layer::OnLayerMessage1032(previous, top);
    RebuildPlates();
}

void InventoryLayer::OnLayerMessage1034(ParentControl* popped, ParentControl* below) {
    Layer::OnLayerMessage1034(popped, below);
    ClearPlates();
}

// Each plate leaves the children before it is deleted, or the child list would keep a dangling
// pointer. mCurrentPlate points at one of these plates, so it is cleared with them.
void InventoryLayer::ClearPlates() {
    for (Plate* plate : mPlates) {
        RemoveChild(plate);
        delete plate;
    }
    mPlates.clear();
    mCurrentPlate = nullptr;
}

// Plates are added by rising item number, and that order alone decides their cells. Without a flag
// manager the loop does not run and the grid is empty.
void InventoryLayer::RebuildPlates() {
    ClearPlates();
    FlagMgr* flags = GetFlagMgr();
    // Item 0 means no item. The loop starts at 1, so with 0 nothing matches, mCurrentPlate stays
    // null and the frame is hidden.
    const int active = flags != nullptr ? flags->GetEgoActiveInvItem() : 0;
    for (int item = 1; flags != nullptr && item <= kLastItem; ++item) {
        if (!flags->DoesEgoHaveInvItem(item))
            continue;
        const std::string base = GetItemBaseName(item);
        SpritePlateSpec desc;
        desc.noun = GetInvItemNoun(item);
        desc.name = base + "9";
        desc.alpha = base + "9_op";
        auto* plate = new Plate(desc);
        mPlates.push_back(plate);
        InsertChildBefore(mHighlight.get(), plate, true);
        if (item == active)
            mCurrentPlate = plate;
    }
    LayoutPlates();
    UpdateScrollRange();
}

// Rows are rounded up. With 5 columns and 3 shown rows, 17 plates make (17 + 4) / 5 = 4 rows and a
// range of 1, while 15 plates make 3 rows, a range of 0 and no visible bar.
void InventoryLayer::UpdateScrollRange() {
    const GSize screen = ScreenSize();
    const int columns = std::max(1, Columns(screen));
    const int totalRows = (static_cast<int>(mPlates.size()) + columns - 1) / columns;
    const int range = std::max(0, totalRows - ShownRows(screen));
    if (mScrollBar == nullptr)
        return;
    mScrollBar->SetMaxPosition(static_cast<unsigned>(range));
    // The thumb keeps its place unless fewer items have left it past the new end; then it moves to
    // the last valid row.
    mScrollBar->SetThumbPosition(std::min(range, mScrollBar->GetThumbPosition()), true);
    mScrollBar->Show(range > 0);
}

// Turns an index into row and column and shifts by the scrolled rows. At 640 x 480 with
// mCurrentRow 1, index 7 is row 1, column 2, so the cell is at (70 + 200, 90 + 0) = (270, 90) from
// the screen's corner. Index 4 is in row 0 and returns false, leaving the output point as it was.
bool InventoryLayer::CellOrigin(std::size_t index, GPoint& at) const {
    const GSize screen = ScreenSize();
    const int columns = std::max(1, Columns(screen));
    const GPoint origin = GridOrigin(screen);
    const GRect rect = GetScreenRect();
    const auto row = static_cast<long long>(index / static_cast<std::size_t>(columns));
    const int column = static_cast<int>(index % static_cast<std::size_t>(columns));
    // Compared as long long because mCurrentRow can come from a save: adding the shown rows to a
    // very large int would overflow.
    if (row < mCurrentRow || row >= static_cast<long long>(mCurrentRow) + ShownRows(screen))
        return false;
    at = GPoint(rect.left + origin.x + kCellSize * column,
                rect.top + origin.y + kCellSize * static_cast<int>(row - mCurrentRow));
    return true;
}

// Plates outside the shown rows are hidden but stay in mPlates and among the children, so
// scrolling back needs no rebuild.
void InventoryLayer::LayoutPlates() {
    for (std::size_t i = 0; i < mPlates.size(); ++i) {
        Plate* plate = mPlates[i];
        GPoint at;
        if (CellOrigin(i, at)) {
            plate->MoveWithChildren(at);
            plate->Show(true);
        } else {
            plate->Show(false);
        }
    }
    // The frame shows only while the active plate does, so it vanishes when that row is scrolled
    // away. A plate at (270, 90) puts it at (267, 88); AdoptLoadedPlates uses the same offsets, so
    // keep the two in step.
    if (mCurrentPlate != nullptr && mCurrentPlate->IsVisible()) {
        const GRect& at = mCurrentPlate->GetRect();
        mHighlight->MoveTo(GPoint(at.left - 3, at.top - 2));
        mHighlight->Show(true);
    } else {
        mHighlight->Show(false);
    }
}

// A plate carries a noun and not an item number, so the active item is turned into its noun before
// the search.
void InventoryLayer::SetActiveItem() {
    FlagMgr* flags = GetFlagMgr();
    const int noun = flags != nullptr ? GetInvItemNoun(flags->GetEgoActiveInvItem()) : 0;
    for (Plate* plate : mPlates)
        if (plate->mNoun == noun)
            mCurrentPlate = plate;
    LayoutPlates();
}

// The plates are kept and only moved, shown or hidden. An unchanged row returns early and saves a
// layout.
void InventoryLayer::SetScrollPosition(int row) {
    if (row == mCurrentRow)
        return;
    mCurrentRow = row;
    LayoutPlates();
}

// With the Ctrl flag set, a click on a plate runs the inspect verb on its noun, provided the noun
// has a valid case for it.
bool InventoryLayer::OnClick(GPoint point, int flags) {
    if ((flags & kCtrl) != 0) {
        for (Plate* plate : mPlates) {
            if (!plate->ContainsPoint(point))
                continue;
            ActionMgr* actions = GetActionMgr();
            NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
            NounObject* object = nouns != nullptr ? nouns->GetObject(plate->mNoun) : nullptr;
            if (object != nullptr && object->HasValidCase(kVerbInspect)) {
                actions->ExecuteAction(plate->mNoun, kVerbInspect, object, true);
                return true;
            }
            // The first plate under the point settles the matter; if it cannot be inspected, the
            // click goes on to the base class as an ordinary one.
            break;
        }
    }
    return Layer::OnClick(point, flags);
}

void InventoryLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign,
                                    const GRect& newDesign) {
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    const GRect screen = GetScreenRect();
    SetRect(screen);
    mBackground.SetRect(screen);
    // A scroll bar for the new height, in the old one's place among the children.
    std::unique_ptr<ScrollBar> old = std::move(mScrollBar);
    // The old bar was moved out first because this call would delete it, and it is still needed
    // among the children to mark the new bar's place.
    MakeScrollBar();
    if (old != nullptr) {
        if (mScrollBar != nullptr)
            InsertChildBefore(old.get(), mScrollBar.get(), true);
        // Taken out of the children before it is deleted, so the list keeps no pointer to it.
        RemoveChild(old.get());
        old.reset();
    }
    mExit.MoveTo(GPoint(5, screen.bottom - 35));
    // A wider or narrower screen changes the number of columns, so an old row number would show
    // other items; the grid starts again at the top.
    mCurrentRow = 0;
    if (mScrollBar != nullptr)
        mScrollBar->SetThumbPosition(0, true);
    LayerMgr* layers = GetLayerMgr();
    if (layers != nullptr && layers->IsLayerOnTop(kLayerInventory)) {
        // Pushed again, so that the faded still is taken at the new size.
        layers->CloseLayer(kLayerInventory);
        layers->OpenLayer(kLayerInventory, 1);
    } else if (!mPlates.empty()) {
        // When another layer is on top, the plates are just made again for the new grid.
        RebuildPlates();
    }
}

// The same calls save and load. Each stands before "&& ok", so the remaining fields are still
// handled after one has failed.
bool InventoryLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* inventory = static_cast<InventoryLayer*>(object);
    bool ok = PersistPointer(s, "mCurrentPlate", inventory->mCurrentPlate);
    ok = inventory->mScreenShot.Persist(s, "mScreenShot") && ok;
    ok = PersistHexInt(s, "mScreenShotColor", inventory->mScreenShotColor, kDefaultFadeColor) && ok;
    ok =
        PersistFloat(s, "mScreenShotOpacity", inventory->mScreenShotOpacity, kDefaultFadeOpacity) &&
        ok;
    ok = PersistOwned(s, "mScrollBar", inventory->mScrollBar) && ok;
    ok = PersistOwned(s, "mHighlight", inventory->mHighlight) && ok;
    ok = PersistMap(s, "mSprites", inventory->mSprites) && ok;
    // The list goes through a copy: saving leaves mPlates alone, and loading replaces it only once
    // the sequence has been read.
    std::deque<Plate*> plates = inventory->mPlates;
    ok = PersistSequence(s, "mPlates", plates) && ok;
    ok = PersistInt(s, "mCurrentRow", inventory->mCurrentRow, 0) && ok;
    if (!s.IsSaving()) {
        inventory->mPlates = std::move(plates);
        inventory->AdoptLoadedPlates(s);
    }
    return ok;
}

void InventoryLayer::AdoptLoadedPlates(GPersistState& s) {
    // Only plates this load made and nobody else took: a crafted save must not give this
    // layer a plate another owner deletes.
    GPersistLoader* loader = s.GetLoader();
    // Plates that cannot be claimed are dropped from the list without being deleted, since the
    // right to delete them is not this layer's.
    std::erase_if(mPlates, [&](Plate* plate) {
        return plate == nullptr || loader == nullptr || !loader->Claim(plate);
    });
    // The active plate was read as a separate pointer, so it is kept only if it is one of the
    // plates that passed the check above.
    if (std::find(mPlates.begin(), mPlates.end(), mCurrentPlate) == mPlates.end())
        mCurrentPlate = nullptr;
    // A negative row from a save would push the grid down the screen, so it becomes 0.
    mCurrentRow = std::max(0, mCurrentRow);
    mSpritesRead = !mSprites.empty();
    // The flag itself is not saved; a button with a sprite counts as loaded.
    mHasExit = mExit.mUpSprite != 0;
    if (mScrollBar != nullptr)
        mScrollBar->mParent = this;
    // The frame is no saved object: it is made again, and takes its place among the children
    // once they are read (they load after this layer's members).
    if (mHighlight == nullptr)
        MakeHighlight();
    if (GPersistLoader* loader = s.GetLoader())
        loader->RunAfterRead(&PlaceLoadedHighlights);
    // The plates' own places load after this; the grid says where the frame goes.
    const auto current = std::find(mPlates.begin(), mPlates.end(), mCurrentPlate);
    GPoint at;
    const bool shown = current != mPlates.end() &&
                       CellOrigin(static_cast<std::size_t>(current - mPlates.begin()), at);
    if (shown)
        mHighlight->MoveTo(GPoint(at.x - 3, at.y - 2));
    mHighlight->Show(shown);
}

// Runs after a load. Removing the frame first allows a second call, as it can never be in the list
// twice.
void InventoryLayer::PlaceHighlight() {
    if (mHighlight == nullptr)
        return;
    // Over the exit button, the scroll bar and the background, under the plates: children draw
    // from the last to the first, and the plates go in just before the frame.
    if (HasChild(mHighlight.get()))
        RemoveChild(mHighlight.get());
    // Listed from front to back, so the first one found among the children is the foremost, and
    // the frame goes right in front of it. A missing scroll bar is skipped; if none of the three
    // is a child, the frame goes to the back.
    Control* const below[] = {&mExit, mScrollBar.get(), &mBackground};
    const auto first = std::find_if(std::begin(below), std::end(below), [this](Control* control) {
        return control != nullptr && HasChild(control);
    });
    if (first != std::end(below))
        InsertChildBefore(*first, mHighlight.get(), false);
    else
        AddChildBack(mHighlight.get(), false);
    // A game saved while the captions stood under the plates shows them on top again.
    CaptionMgr* captions = GetCaptionMgr();
    if (captions != nullptr && HasChild(captions) && GetChildren().GetAt(0) != captions) {
        RemoveChild(captions);
        AddChild(captions, false);
    }
}

// Has no object of its own to work on, so it walks what the load created. The destructor
// unregisters an inventory, so the FindInstance test passes over one that was deleted again in the
// meantime.
void InventoryLayer::PlaceLoadedHighlights(GPersistState& s) {
    GPersistLoader* loader = s.GetLoader();
    if (loader == nullptr)
        return;
    for (const auto& [object, cls] : loader->GetCreated())
        if (cls == &sRuntimeClass && sRuntimeClass.FindInstance(object) != nullptr)
            static_cast<InventoryLayer*>(object)->PlaceHighlight();
}
