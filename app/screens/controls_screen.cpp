/*
 * Lets the player give commands other keys, on a panel whose rows come from two layout files.
 * OnActivate builds the rows and OnDeactivate deletes them, so they exist while the screen is
 * active or straight after a load. A click on a cap leads through OnClick to SelectKey, which sets
 * mSelected; from then on OnKeyDown offers each key to IsKeyAllowed and hands an accepted one to
 * BindKey. mSelected is -1 when no row waits, and the forced or hidden pointer follows it. Row i
 * is the same index in mButtons, mButtonText and mUIKeyMap, which must change together.
 */
#include "app/screens/controls_screen.h"

#include "app/screens/help_keys.h"
#include "app/screens/help_text.h"
#include "app/ui/appearance_util.h"
#include "app/ui/button.h"
#include "app/ui/control_persist.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/text_control.h"
#include "app/world/base/game_enums.h"
#include "app/world/game/ui_translator.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/display/hide_cursor.h"
#include "engine/storage/config_file.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/registry.h"

#include <algorithm>
#include <string>

namespace {
GRuntimeClass* const kControlsScreenBases[] = {&Layer::sRuntimeClass,
                                               &GNotifyTarget::sRuntimeClass};
void* Make() {
    return new ConfigControlsLayer(BroadcastTarget::LoadPath{});
}

constexpr const char* kControlsFile = "ConfigScreen";
constexpr const char* kKeyboardFile = "Keyboard";
constexpr int kOrder = 500;
constexpr int kKeyEscape = 27;
constexpr int kMargin = 5;

// Keys that are neither a letter nor a digit but may be bound: Backspace, Tab, Enter, Shift,
// Control, Alt, Escape, Space, F1 to F10 and F12.
bool IsBindableKey(int key) {
    if (IsCharacterKey(key))
        return true;
    switch (key) {
    case 8:
    case 9:
    case 13:
    case 16:
    case 17:
    case 18:
    case 27:
    case 32:
    case 123:
        return true;
    default:
        // Codes 112 to 121 are F1 to F10. F11, code 122, falls between this range and the 123
        // listed above and is refused.
        return key >= 112 && key <= 121;
    }
}

// Gives the name back only if its sprite loads, so a button's look is never told to use a picture
// that is not there.
const char* Present(const char* name) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && engine->TryLoadSprite(name, 0) != 0 ? name : nullptr;
}

// The cap for a key shown as one character is small, for a key shown by name large.
void LoadCap(Button& button, int key, GPoint origin, const GNotifyTarget* target) {
    const bool small = IsCharacterKey(key);
    ButtonSpec look;
    look.mOrigin = origin;
    look.mUp = Present(small ? "smbuttonup" : "lgbuttonup");
    look.mDown = Present(small ? "smbuttondwn" : "lgbuttondwn");
    // The hover picture equals the up picture, so pointing at a cap does not change it. The notify
    // code carries no meaning either: the layer's Notify is empty and clicks are matched to caps
    // in OnClick.
    look.mHover = look.mUp;
    look.mNotifyCode = 0;
    button.LoadSpec(look, target);
}

// The distance from one line to the next: a glyph height of 12 with 2 extra gives 14. A missing
// font counts as 0, which lets the layout go on without one.
int LineStep(const Font* font) {
    return font != nullptr ? font->GetGlyphHeight() + font->GetLineExtra() : 0;
}

UITranslator* Keys() {
    InterfaceMgr* ui = GetInterfaceMgr();
    return ui != nullptr ? ui->GetUITranslator() : nullptr;
}
} // namespace

GRuntimeClass ConfigControlsLayer::sRuntimeClass("ConfigControlsLayer", 7,
                                                 sizeof(ConfigControlsLayer), kOrder, &Make,
                                                 &ConfigControlsLayer::PersistMembers, nullptr, 2,
                                                 kControlsScreenBases,
                                                 &DeleteInstance<ConfigControlsLayer>);

ConfigControlsLayer::ConfigControlsLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    mTitle = std::make_unique<TextControl>();
    AddChild(mTitle.get());
    // If a layout cannot be opened, the layer keeps the full screen as its rectangle and an empty
    // title, and BuildRows later makes no rows.
    if (OpenLayouts()) {
        BuildAppearance();
        const ConfigFile& file = *mControlsConfig;
        SetRect(CentredPanel(file.GetSize("Size", GSize(320, 240)), kMaxPanelSize));
        mpKeyFont = LayoutFont(file.GetString("KeyFont", "f_arial_t12"));
        mpDescFont = LayoutFont(file.GetString("DescFont", "f_arial_t12"));
        mTitle->SetFont(mpDescFont);
        mTitle->SetText(file.GetString("Title", "ConfigScreen"));
        // The title takes one line of the description font inside the margin: with the panel's top
        // at 100 and a line step of 14 it reaches from 105 to 119.
        mTitle->SetRect(GRect(mRect.left + kMargin, mRect.top + kMargin, mRect.right - kMargin,
                              mRect.top + kMargin + LineStep(mpDescFont)));
        mTitle->SetCentering(true, kCenterAbsoluteCenter);
        mTitle->Show(true);
    }
    mSelected = -1;
    Show(true);
}

ConfigControlsLayer::ConfigControlsLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

ConfigControlsLayer::~ConfigControlsLayer() {
    mHideCursor.reset();
    mShowCursor.reset();
    // The mouse capture may still point at this layer if it is destroyed while waiting for a key,
    // so it is given back before the object is gone.
    if (InterfaceMgr* ui = GetInterfaceMgr())
        ui->ReleaseMouseCaptureOf(this);
    ClearRows();
    // The title is owned by a unique_ptr, which frees it after this body; it has to leave the
    // child list before that.
    if (mTitle != nullptr)
        RemoveChild(mTitle.get());
    sRuntimeClass.RemoveInstance(this);
}

// Both files are needed, one for the rows and one for the key names. If the first fails, the
// second is not tried.
bool ConfigControlsLayer::OpenLayouts() {
    return OpenLayout(mControlsConfig, "Keyboard Configuration", kControlsFile) &&
           OpenLayout(mKeyTextConfig, "Keyboard Text", kKeyboardFile);
}

void ConfigControlsLayer::BuildAppearance() {
    // Dereferences mControlsConfig, so it may be called only once the layouts are open.
    mpAppearance = MakePanelFrame(this, *mControlsConfig);
}

// Makes the rows afresh from the layout and the current bindings. mTextControls also holds the
// instructions at index 0, so the description of row i is at i + 1, unlike the caps, their texts
// and the commands, which all use i.
void ConfigControlsLayer::BuildRows() {
    ClearRows();
    if (mControlsConfig == nullptr || mKeyTextConfig == nullptr)
        return;
    ConfigFile& file = *mControlsConfig;
    file.SetSection("");
    const GPoint origin(mRect.left, mRect.top);
    auto* instructions = new GameHelpText();
    // The instructions start two lines and a margin below the panel's top, 33 pixels for a line
    // step of 14. Their width is the panel's less both margins, 310 for a panel 320 wide, and at
    // least 1 for a very narrow one.
    instructions->SetText(
        file.GetString("Instructions", ""),
        GPoint(mRect.left + kMargin, mRect.top + 2 * LineStep(mpDescFont) + kMargin),
        std::max(mRect.right - mRect.left - 2 * kMargin, 1), mpDescFont);
    mTextControls.push_back(instructions);
    instructions->Show(true);
    AddChildBack(instructions);

    for (const auto& [name, keys] : file.GetSections()) {
        if (name.empty())
            continue;
        file.SetSection(name);
        // A command the game does not know makes no row.
        const int type = ReadUIKeyType(file, kControlsFile);
        if (type < 0)
            continue;
        const GPoint descPos = file.GetPoint("DescPos", GPoint());
        auto* description = new GameHelpText();
        // A missing DescWidth reads as 0 and is raised to 1; a width above kMaxPanelSize is cut to
        // it, so a bad layout value cannot ask for a huge text area.
        description->SetText(file.GetString("DescText", ""),
                             PanelPlace(origin, descPos, kMaxPanelSize),
                             std::clamp(file.GetInt("DescWidth", 0), 1, kMaxPanelSize), mpDescFont);
        mTextControls.push_back(description);
        description->Show(true);
        AddChildBack(description);

        // The command is stored only after unknown ones have been skipped, together with one cap
        // and one text further down. A skip placed after this line would shift the following rows
        // against each other.
        mUIKeyMap.push_back(type);
        const int key = BoundKey(type);
        const GPoint keyPos = file.GetPoint("KeyPos", GPoint());
        auto* cap = new Button();
        LoadCap(*cap, key, PanelPlace(origin, keyPos, kMaxPanelSize), this);
        mButtons.push_back(cap);
        auto* text = new TextControl();
        text->SetFont(mpKeyFont);
        text->SetText(KeyDisplayText(key, *mKeyTextConfig));
        // The text takes the cap's rectangle, which is known only after LoadCap has chosen the
        // small or large picture.
        text->SetRect(cap->GetRect());
        text->SetCentering(true, kCenterAbsoluteCenter);
        text->Show(true);
        mButtonText.push_back(text);
        // The text is drawn over its cap.
        AddChildBack(text);
        AddChildBack(cap);
    }
    file.SetSection("");
}

// Deletes the row controls, which the vectors own through plain pointers, and takes each out of
// the child list first. mSelected is left as it is; OnActivate compares it with the rows it has
// rebuilt.
void ConfigControlsLayer::ClearRows() {
    for (GameHelpText* text : mTextControls) {
        RemoveChild(text);
        delete text;
    }
    for (TextControl* text : mButtonText) {
        RemoveChild(text);
        delete text;
    }
    for (Button* cap : mButtons) {
        RemoveChild(cap);
        delete cap;
    }
    mTextControls.clear();
    mButtonText.clear();
    mButtons.clear();
    mUIKeyMap.clear();
}

void ConfigControlsLayer::SelectKey(int row) {
    if (row < 0 || row >= static_cast<int>(mButtonText.size()))
        return;
    mSelected = row;
    mButtonText[static_cast<std::size_t>(row)]->SetBlink(true, kBlinkRate);
    // The token that forces the pointer on has to go before the hider is made, so that the two do
    // not hold the pointer at the same time. The capture then brings mouse input to this layer
    // until a key is bound.
    mShowCursor.reset();
    HideCursorWhileWaiting();
    if (InterfaceMgr* ui = GetInterfaceMgr())
        ui->SetMouseCapture(this);
}

void ConfigControlsLayer::HideCursorWhileWaiting() {
    mHideCursor = std::make_unique<HideCursor>(true);
    mHideCursor->SetSaved(true);
}

// Refuses a key that another command holds, apart from the shared defaults below, and any key
// IsBindableKey does not accept. The selected command is passed over in the search, so pressing
// its present key again is allowed.
bool ConfigControlsLayer::IsKeyAllowed(int key) const {
    if (mSelected < 0 || mSelected >= static_cast<int>(mUIKeyMap.size()))
        return false;
    const int selected = mUIKeyMap[static_cast<std::size_t>(mSelected)];
    const int selectedDefault = Registry::GetDefaultKeyBinding(selected);
    for (int type = 0; type < UIKeyType_Count; ++type) {
        if (type == selected || BoundKey(type) != key)
            continue;
        // Several commands share a key by default (Escape backs out and skips): one of them
        // may take that key back while the others still hold it as their default.
        const bool sharedDefault =
            key == selectedDefault && key == Registry::GetDefaultKeyBinding(type);
        if (!sharedDefault)
            return false;
    }
    return IsBindableKey(key);
}

// The row must be a valid index in all three row vectors. OnKeyDown calls this only after
// IsKeyAllowed has checked mSelected against mUIKeyMap.
void ConfigControlsLayer::BindKey(int row, int key) {
    const auto i = static_cast<std::size_t>(row);
    Button& cap = *mButtons[i];
    // The cap is loaded again at its old corner because its size depends on the key: going from A
    // to Space changes the small picture for the large one. The text's rectangle is therefore set
    // again below.
    LoadCap(cap, key, GPoint(cap.GetRect().left, cap.GetRect().top), this);
    TextControl& text = *mButtonText[i];
    // A loaded screen whose layouts are gone still binds; it only has no text for the key.
    text.SetText(mKeyTextConfig != nullptr ? KeyDisplayText(key, *mKeyTextConfig) : std::string());
    text.SetRect(cap.GetRect());
    text.SetCentering(true, kCenterAbsoluteCenter);
    text.SetBlink(false, 0);
    // A text that happens to be hidden when its blinking is stopped would otherwise stay hidden.
    if (!text.IsVisible())
        text.Show(true);
    if (UITranslator* keys = Keys())
        keys->SetKey(mUIKeyMap[i], key);
    // Undoes SelectKey in reverse: the hider goes and the capture is released before the pointer
    // is forced on again, and clearing mSelected ends the waiting.
    mHideCursor.reset();
    if (InterfaceMgr* ui = GetInterfaceMgr())
        ui->ReleaseMouseCaptureOf(this);
    mShowCursor = ForceShowCursor::MakeSaved();
    mSelected = -1;
    Invalidate();
}

void ConfigControlsLayer::Close() {
    if (LayerMgr* layers = GetLayerMgr())
        layers->CloseLayer(kLayerConfigControls);
}

void ConfigControlsLayer::OnActivate(int time) {
    Layer::OnActivate(time);
    // Saved with the layer, as the message box saves its own: the count to give back when the
    // screen closes after a load is the one the screen found.
    if (mSelected < 0 && !mShowCursor)
        mShowCursor = ForceShowCursor::MakeSaved();
    BuildRows();
    // A selection brought by a load may lie beyond the rows just built if the layout gives fewer
    // of them; it is dropped before it is used as an index.
    if (mSelected >= static_cast<int>(mButtonText.size()))
        mSelected = -1;
    // The rows are new controls that do not blink yet, so a row still waiting has to be set
    // blinking again.
    if (mSelected >= 0)
        mButtonText[static_cast<std::size_t>(mSelected)]->SetBlink(true, kBlinkRate);
}

void ConfigControlsLayer::OnDeactivate(int time) {
    Layer::OnDeactivate(time);
    mShowCursor.reset();
    ClearRows();
}

// While a key is awaited, presses are swallowed here and reach no child.
bool ConfigControlsLayer::OnLButtonDown(GPoint point) {
    if (mSelected < 0)
        Layer::OnLButtonDown(point);
    return true;
}

// Every key counts as handled, so none gets past this screen. Escape closes it only when no row is
// waiting; during a wait it is a candidate like any other key. A refused key leaves the row
// waiting for the next one.
bool ConfigControlsLayer::OnKeyDown(int key, int flags) {
    if (mSelected < 0) {
        if (key == kKeyEscape)
            Close();
        else
            Layer::OnKeyDown(key, flags);
        return true;
    }
    if (IsKeyAllowed(key))
        BindKey(mSelected, key);
    return true;
}

bool ConfigControlsLayer::OnClick(GPoint point, int) {
    if (mSelected >= 0)
        return true;
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        if (mButtons[i]->ContainsPoint(point)) {
            SelectKey(static_cast<int>(i));
            return true;
        }
    }
    // A click outside the panel closes the screen; one inside the panel that hits no cap does
    // nothing.
    if (!ContainsPointPlain(point))
        Close();
    return true;
}

void ConfigControlsLayer::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    // The frame is drawn before the base layer draws the children, so it lies beneath the texts
    // and caps.
    if (mpAppearance != nullptr)
        mpAppearance->Draw(target, clip);
    Layer::Draw(target, clip);
}

void ConfigControlsLayer::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    Layer::OnRectChanged(oldRect, newRect);
    // Moving the panel keeps the frame as it is; only a new size makes it be built again.
    if (mpAppearance != nullptr && oldRect.GetSize() != newRect.GetSize())
        mpAppearance->Rebuild();
}

// Writes or reads the members, then, on a load only, repairs what the save may have left
// inconsistent: null controls, a missing title, rows that do not match, the frame and the pointer
// tokens.
bool ConfigControlsLayer::PersistMembers(void* object, GPersistState& s, int version) {
    auto* layer = static_cast<ConfigControlsLayer*>(object);
    bool ok = PersistSequence(s, "mTextControls", layer->mTextControls);
    ok = PersistSequence(s, "mButtons", layer->mButtons) && ok;
    ok = PersistSequence(s, "mButtonText", layer->mButtonText) && ok;
    ok = PersistOwned(s, "mTitle", layer->mTitle) && ok;
    ok = PersistFont(s, "mpKeyFont", layer->mpKeyFont) && ok;
    ok = PersistFont(s, "mpDescFont", layer->mpDescFont) && ok;
    // A save without the member waits for no key.
    ok = PersistInt(s, "mSelected", layer->mSelected, -1) && ok;
    ok = PersistSequence(s, "mUIKeyMap", layer->mUIKeyMap) && ok;
    ok = PersistOwned(s, "mKeyTextConfig", layer->mKeyTextConfig) && ok;
    ok = PersistOwned(s, "mControlsConfig", layer->mControlsConfig) && ok;
    ok = PersistOwned(s, "mHideCursor", layer->mHideCursor) && ok;
    // Version 6 did not save the pointer the screen forces on.
    if (s.IsSaving() || version >= 7)
        ok = PersistOwned(s, "mShowCursor", layer->mShowCursor) && ok;
    if (s.IsSaving())
        return ok;
    // OnClick and ClearRows use the entries without testing them for null. The erasing comes
    // before the rows are counted, so a lost control shows up as a length that does not match.
    std::erase(layer->mTextControls, nullptr);
    std::erase(layer->mButtons, nullptr);
    std::erase(layer->mButtonText, nullptr);
    if (layer->mTitle == nullptr) {
        layer->mTitle = std::make_unique<TextControl>();
        layer->AddChild(layer->mTitle.get());
    }
    // Rows pair a cap, its text and a command; a save that does not pair them keeps none
    // waiting.
    const std::size_t rows = layer->mButtons.size();
    // Three caps with three texts and three known commands are paired; three caps with two texts
    // are not, nor is a command outside 0 to UIKeyType_Count - 1, which would be no valid key
    // type.
    const bool paired = layer->mButtonText.size() == rows && layer->mUIKeyMap.size() == rows &&
                        std::all_of(layer->mUIKeyMap.begin(), layer->mUIKeyMap.end(),
                                    [](int type) { return type >= 0 && type < UIKeyType_Count; });
    if (!paired || layer->mSelected >= static_cast<int>(rows) || layer->mSelected < -1)
        layer->mSelected = -1;
    // Gives each cap an entry, three caps getting {0, 0, 0}, so that an index valid in mButtons is
    // also valid in mUIKeyMap until BuildRows replaces the rows.
    if (!paired)
        layer->mUIKeyMap.assign(rows, 0);
    // The layouts are read again from the game's files by their own loads; the frame is made
    // from them.
    if ((layer->mControlsConfig != nullptr && layer->mKeyTextConfig != nullptr) ||
        layer->OpenLayouts())
        layer->BuildAppearance();
    // The saved hider holds the pointer hidden while a key is awaited, and only then.
    if (layer->mSelected < 0)
        layer->mHideCursor.reset();
    else if (layer->mHideCursor == nullptr)
        layer->HideCursorWhileWaiting();
    // The pointer is forced on only while the screen is active and no row waits. Otherwise a token
    // from the save is dropped; BindKey or OnActivate makes a new one when it is due.
    if (layer->mSelected < 0 && layer->IsActive()) {
        if (layer->mShowCursor == nullptr)
            layer->mShowCursor = ForceShowCursor::MakeSaved();
    } else {
        layer->mShowCursor.reset();
    }
    return ok;
}
