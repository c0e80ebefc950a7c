/*
 * Builds a small help panel in the middle of the screen, with a text, a list of sounds to try, a
 * note field, a close button and, if its art loads, an animated lamp. A new layer makes these
 * controls in Build; a loaded one skips Build and gets them from PersistMembers. The layer owns
 * the controls and also adds them as its children. The controls report through Notify, where one
 * code closes the layer and the others are turned into a row of the sound list.
 */
#include "app/screens/game_help_layer.h"

#include "app/anim/anim_sequence.h"
#include "app/ui/button.h"
#include "app/ui/control_persist.h"
#include "app/ui/cycler_control.h"
#include "app/ui/edit_box.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/list_box.h"
#include "app/ui/text_box.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/display/surface.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/persist_state.h"

#include <iterator>
#include <string>

namespace {
GRuntimeClass* const kBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};

// Runs parallel to kSoundTitles: row 2 shows "Drip" and plays "drip.wav". Add, remove or reorder
// entries in both arrays together.
constexpr const char* kSoundFiles[] = {"chime.wav", "click.wav", "drip.wav", "hum.wav", "tone.wav"};
constexpr const char* kSoundTitles[] = {"Chime", "Click", "Drip", "Hum", "Tone"};
constexpr const char* kTextFont = "f_arial_t12";
constexpr const char* kHeadingFont = "f_arial_t16";
constexpr const char* kHelpText =
    "Click a sound in the list to hear it. Type a note in the field below: Home, End, the "
    "arrows and Ctrl with C, X and V edit it. Escape or the close button goes back to the game.";
constexpr int kKeyEscape = 27;
constexpr int kSoundType = 1; // effects
constexpr float kLoudness = 100.0f;
constexpr int kSoundPriority = 10;
// Colours are 0x00BBGGRR: a slate panel with a lighter rim, darker wells for the list and
// the note.
constexpr std::uint32_t kRim = 0xB89888;
constexpr std::uint32_t kPanel = 0x553A2A;
constexpr std::uint32_t kWell = 0x2A1E16;
// The demo's signal lamp: three cels, one a second.
constexpr const char* kLampStrip = "lamp";
constexpr int kLampCels = 3;
constexpr int kLampRate = 1;

// Works out the panel from the middle of the screen: a screen from (0, 0) to (800, 600) has its
// centre at (400, 300), and half the panel goes to each side. The halves are whole numbers, so an
// odd width or height would come out one pixel short.
GRect CentredPanel() {
    const GRect screen = GetScreenRect();
    const GPoint centre((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
    return GRect(centre.x - GameHelpLayer::kWidth / 2, centre.y - GameHelpLayer::kHeight / 2,
                 centre.x + GameHelpLayer::kWidth / 2, centre.y + GameHelpLayer::kHeight / 2);
}

// The named font where its description exists, else the default font: a font that cannot be
// found would stop the game.
Font* NamedFont(const char* name) {
    FontMgr* fonts = GetFontMgr();
    if (fonts == nullptr)
        return nullptr;
    const std::string file = std::string(name) + ".fon";
    // "f_arial_t12" is looked for as "f_arial_t12.fon". Without a file manager that cannot be
    // checked, and the name is passed on as it is.
    return fonts->GetFont(gFileMgr == nullptr || gFileMgr->Exists(file.c_str()) ? name : nullptr);
}

// The list box takes font names, not fonts, so this gives the name of the font that NamedFont
// settled on. The requested name comes back only when there is no font at all.
const char* FontName(const char* name) {
    Font* font = NamedFont(name);
    return font != nullptr ? font->GetName().c_str() : name;
}

void* MakeGameHelpLayer() {
    return new GameHelpLayer(BroadcastTarget::LoadPath{});
}
} // namespace

// The 2 is the number of entries in kBases and has to change with it.
GRuntimeClass GameHelpLayer::sRuntimeClass("GameHelpLayer", 1, sizeof(GameHelpLayer),
                                           GRuntimeClass::kDefaultOrder, &MakeGameHelpLayer,
                                           &GameHelpLayer::PersistMembers, nullptr, 2, kBases);

GameHelpLayer::GameHelpLayer() : Layer(CentredPanel()) {
    sRuntimeClass.AddInstance(this);
    Build();
    // An open screen takes the player's input.
    Show(true);
}

// Does not call Build: controls made here would only be replaced by those that PersistMembers
// restores.
GameHelpLayer::GameHelpLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

GameHelpLayer::~GameHelpLayer() {
    sRuntimeClass.RemoveInstance(this);
}

// Returns null for an index outside the table, negative ones included, so Notify can pass in
// whatever is left of a code.
const char* GameHelpLayer::SoundName(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kSoundFiles)) ? kSoundFiles[index]
                                                                          : nullptr;
}

// Two sets of coordinates are in use: the fills on the panel's sprite count from its own corner,
// while the child controls are placed on the screen and so add r.left and r.top.
void GameHelpLayer::Build() {
    const GRect r = mRect;
    if (Ventrix* engine = GetEngine()) {
        mPanel.SetSize("GameHelpLayer", kWidth, kHeight, kKindScreen);
        const std::uint32_t panel = mPanel.GetHandle();
        // The whole sprite gets the rim colour first; the inner fill then covers all but a
        // two-pixel border. In the other order the rim would hide the panel.
        engine->FillSprite(panel, kRim, nullptr, 1.0f);
        const GRect inner(2, 2, kWidth - 2, kHeight - 2);
        engine->FillSprite(panel, kPanel, &inner, 1.0f);
        // The well behind the note field, which reaches two pixels beyond it: it starts at (18,
        // 252) where the field starts at (20, 254), and ends at 270 where the field ends at 268.
        // Move both together.
        const GRect field(18, 252, 382, 270);
        engine->FillSprite(panel, kWell, &field, 1.0f);
        SetSprite(GPoint(r.left, r.top), panel);
    }

    mHeading = std::make_unique<TextBox>();
    mHeading->SetText("Help", GRect(r.left + 20, r.top + 10, r.right - 20, r.top + 30),
                      NamedFont(kHeadingFont));
    mHeading->Show(true);
    AddChild(mHeading.get());

    mHelp = std::make_unique<TextBox>();
    mHelp->SetCenter(false);
    mHelp->SetText(kHelpText, GRect(r.left + 20, r.top + 36, r.right - 20, r.top + 96),
                   NamedFont(kTextFont));
    mHelp->Show(true);
    AddChild(mHelp.get());

    mSounds = std::make_unique<ListBox>(GRect(r.left + 20, r.top + 104, r.left + 220, r.top + 222));
    mSounds->SetFontStr(FontName(kTextFont));
    mSounds->SetBoldFontStr(FontName(kHeadingFont));
    mSounds->SetDisabledFontStr(FontName(kTextFont));
    mSounds->SetTopMargin(4);
    // The base of the list's codes; Notify subtracts it again to get the row.
    mSounds->SetListBoxId(kSoundCodes);
    mSounds->SetBackgroundColor(kWell);
    mSounds->mTitleFontStr = FontName(kTextFont);
    // The title bar is given the same target and code as the close button below, so both lead to
    // the same branch of Notify.
    mSounds->SetTitleBar(this, true, "Sounds", kCloseCode);
    for (const char* title : kSoundTitles)
        mSounds->AddText(title, nullptr, ListBox::kPlain);
    mSounds->Show(true);
    AddChild(mSounds.get());

    mNote = std::make_unique<SingleLineEditBox>(
        GRect(r.left + 20, r.top + 254, r.right - 20, r.top + 268));
    mNote->SetFont(NamedFont(kTextFont));
    mNote->SetMaxChars(60);
    mNote->SetCaretColor(0xFFFFFF);
    mNote->Show(true);
    // On top, so that typing and its edit keys reach the field before the list's scroll keys.
    AddChild(mNote.get());

    mClose = std::make_unique<Button>();
    ButtonSpec close;
    close.mOrigin = GPoint(r.right - 22, r.top + 8);
    close.mUp = "closewin_up";
    close.mDown = "closewin_down";
    close.mHover = "closewin_hover";
    close.mClickSound = "click.wav";
    close.mNotifyCode = kCloseCode;
    mClose->LoadSpec(close, this);
    mClose->SetToolTipText("Back to the game (Esc)");
    AddChild(mClose.get());

    Ventrix* engine = GetEngine();
    // The lamp is optional: if its strip does not load, mLamp stays null and the rest of the panel
    // is unaffected.
    if (engine != nullptr && engine->TryLoadSprite(kLampStrip, 0) != 0) {
        const StripSequence lamp(kLampStrip, kLampCels, kLampRate);
        mLamp = std::make_unique<CyclerControl>(GPoint(r.left + 260, r.top + 140), lamp,
                                                CyclerControl::kForward);
        mLamp->Show(true);
        mLamp->Loop();
        AddChild(mLamp.get());
    }
}

bool GameHelpLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* help = static_cast<GameHelpLayer*>(object);
    bool ok = help->mPanel.Persist(s, "mPanel");
    // The call stands before "&& ok" so that every control is still processed after an earlier one
    // has failed, while the failure is kept in the result.
    ok = PersistOwned(s, "mHeading", help->mHeading) && ok;
    ok = PersistOwned(s, "mHelp", help->mHelp) && ok;
    ok = PersistOwned(s, "mSounds", help->mSounds) && ok;
    ok = PersistOwned(s, "mNote", help->mNote) && ok;
    ok = PersistOwned(s, "mClose", help->mClose) && ok;
    ok = PersistOwned(s, "mLamp", help->mLamp) && ok;
    return ok;
}

bool GameHelpLayer::OnKeyDown(int key, int flags) {
    // Only a plain Escape closes the layer; with any flag set it goes to the base class like the
    // other keys.
    if (key == kKeyEscape && flags == 0) {
        Notify(kCloseCode);
        return true;
    }
    return Layer::OnKeyDown(key, flags);
}

void GameHelpLayer::Notify(int code) {
    if (code == kCloseCode) {
        if (LayerMgr* layers = GetLayerMgr())
            layers->CloseLayer(kLayerGameHelp);
        return;
    }
    // With kSoundCodes + 2 the index is 2 and "drip.wav" plays; with kSoundCodes - 1 it is -1,
    // SoundName gives null and nothing plays.
    const char* sound = SoundName(code - kSoundCodes);
    Ventrix* engine = GetEngine();
    if (sound != nullptr && engine != nullptr && engine->m_SoundMgr)
        engine->m_SoundMgr->PlaySound(kSoundType, sound, kLoudness, false, kSoundPriority, nullptr);
}
