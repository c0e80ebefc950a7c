/*
 * Runs the close-up examination of one object: the player loads a brush with powder, strokes over
 * the picture until prints fade in, lifts one with tape and puts it on the card. The tool in hand,
 * changed through SetPrintState, decides what a click, a drag or a pointer move means. SetItem
 * picks the object's row, and that row supplies the pictures, places, lines and outcome for the
 * later steps, so it has to run before any dusting. Spoken lines and talks report back as codes to
 * Notify, which closes the screen, starts the talk or passes its answer on.
 */
#include "app/screens/fingerprint_layer.h"

#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/screens/caption_mgr.h"
#include "app/ui/exit_button.h"
#include "app/screens/fingerprint_items.h"
#include "app/screens/lsr_layer.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/ui_seams.h"
#include "app/world/base/world_roots.h"
#include "app/world/game/app.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/hide_cursor.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
GRuntimeClass* const kFingerprintLayerBases[] = {&Layer::sRuntimeClass,
                                                 &GNotifyTarget::sRuntimeClass};
constexpr int kKeyEscape = 27;
constexpr int kVerbFingerprintKit = 69;
constexpr int kVerbTalk = 303;
// Start size of the bars until PlaceBars knows the margins; without a side margin they stay this
// small and hidden.
constexpr GRect kDot(0, 0, 1, 1);
const GPoint kBrushPos(128, 345);
const GPoint kExitPos(5, 445);
// The hit rectangles in the design area: brush, tape, powder, card, the whole kit.
constexpr GRect kBrushRect(128, 344, 299, 419);
constexpr GRect kTapeRect(268, 205, 385, 342);
// Powder and tape share the edge x = 268, so a click at exactly 268 picks up neither.
constexpr GRect kPowderRect(158, 242, 268, 330);
constexpr GRect kCardRect(11, 207, 128, 385);
// The objects' pictures start at x = 400 or further right, outside this rectangle, so a click on
// the object does not put the powdered brush away.
constexpr GRect kInterfaceRect(0, 0, 386, 477);
// What the tool sprite shows in each state (none without a tool).
constexpr const char* kToolLooks[] = {nullptr, "c_fpbrush", "c_fpbrush_wdust", "c_fptape_nofp",
                                      "c_fptape_fp"};

void* MakeFingerprintLayer() {
    return new FingerprintLayer(BroadcastTarget::LoadPath{});
}

GRect Shifted(const GRect& r, GPoint by) {
    return GRect(r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y);
}

GPoint Plus(GPoint a, GPoint b) {
    return GPoint(a.x + b.x, a.y + b.y);
}

// Edges excluded: a click on the border of two tools is neither's.
bool InsideStrict(const GRect& r, GPoint p) {
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

// A null name, a missing flag manager and an unknown flag all read as not set: a print without a
// hiding flag is therefore shown.
bool FlagSet(const char* name) {
    int flag = 0;
    FlagMgr* flags = GetFlagMgr();
    return name != nullptr && flags != nullptr && FlagTable::Lookup(name, flag) &&
           flags->IsGameFlagSet(flag);
}

// Gives 0 when there is no engine or no name.
std::uint32_t Sprite(const char* name) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && name != nullptr ? engine->LoadSprite(name, true, 0) : 0;
}

// The tools are drawn over the kit and the object: their colour key lets those show round them.
std::uint32_t KeyedSprite(const char* name) {
    const std::uint32_t sprite = Sprite(name);
    // A sprite other than 0 also proves that the engine exists, so GetEngine() needs no second
    // check.
    if (sprite != 0)
        GetEngine()->SetSpriteTransparent(sprite, true);
    return sprite;
}

// What EgoTakeInvItem does, then the kit becomes the item in hand.
void GiveItem(const std::string& item) {
    // Any result but 0 counts as a failure; the item in hand then stays what it was.
    App* app = GetApp();
    if (app == nullptr || app->mGenerics == nullptr ||
        app->mGenerics->EgoTakeInvItem(item.c_str()) != 0) {
        Report(kStreamSeriousError, 0, "The fingerprint card could not give the item '%s'.\n",
               item.c_str());
        return;
    }
    // The item is already given here, so a failed lookup costs the player just the change of the
    // item in hand.
    int kit = 0;
    if (InvItemTable::Lookup("fingerprint_kit", kit) && GetFlagMgr() != nullptr)
        GetFlagMgr()->SetEgoActiveInvItem(kit);
}

// A whole step of brushing, so fifty steps make exactly 1.0 and twenty-five exactly 0.5.
float Step(float value, float delta) {
    // Rounding to whole steps keeps float error from adding up. The tests for more than 0.5 depend
    // on it: stroke 25 gives 0.5 and fails, stroke 26 gives 0.52 and passes.
    const float steps = std::round((value + delta) / FingerprintLayer::kStrokeLevel);
    return std::clamp(steps * FingerprintLayer::kStrokeLevel, 0.0f, 1.0f);
}
} // namespace

const char* const FingerprintLayer::kPictures[] = {
    "fp_base", "fp_brush", "c_fpbrush", "c_fpbrush_wdust", "c_fptape_nofp", "c_fptape_fp", nullptr};

// The 2 is the number of entries in kFingerprintLayerBases and has to change with that array.
GRuntimeClass FingerprintLayer::sRuntimeClass("FingerprintLayer", 4, sizeof(FingerprintLayer),
                                              GRuntimeClass::kDefaultOrder, &MakeFingerprintLayer,
                                              &FingerprintLayer::PersistMembers, nullptr, 2,
                                              kFingerprintLayerBases,
                                              &DeleteInstance<FingerprintLayer>);

// Builds the kit without an object: mObject and the prints get their sprites later from SetItem.
// The order of adding matters, as the prints have to lie over the object and the tool over both.
FingerprintLayer::FingerprintLayer()
    : Layer(GetScreenRect()),
      mOrigin(LSRLayer::OriginFor(GetScreenRect())), mBars{ColorControl(kDot, 0, 1.0f),
                                                           ColorControl(kDot, 0, 1.0f),
                                                           ColorControl(kDot, 0, 1.0f),
                                                           ColorControl(kDot, 0, 1.0f)} {
    sRuntimeClass.AddInstance(this);
    for (ColorControl& bar : mBars) {
        bar.SetRect(kDot);
        AddChildBack(&bar, true);
    }
    PlaceBars();
    mKit.SetSprite(mOrigin, Sprite("fp_base"));
    mKit.Show(true);
    AddChildBack(&mKit, false);
    mBrush.SetSprite(Plus(mOrigin, kBrushPos), KeyedSprite("fp_brush"));
    AddChild(&mBrush, true);
    mBrush.Show(true);
    AddChild(&mObject, true);
    for (SpriteControl& print : mPrints)
        AddChild(&print, true);
    AddChild(&mTool, true);
    if (CaptionMgr* captions = GetCaptionMgr())
        AddChild(captions, false);
    JoinRCBarPopper(*this);
    // Remembered because Escape closes the screen just when no exit button could be loaded.
    mHasExit = LoadExitButton(mExit, this, "fingerprintexit", kCloseCode);
    if (mHasExit) {
        AddChild(&mExit, true);
        mExit.MoveTo(Plus(mOrigin, kExitPos));
    }
    Show(true);
    SetHitRects();
}

// Used by MakeFingerprintLayer. It builds the controls through their own load constructors and,
// unlike the default constructor, adds no children, loads no pictures and places nothing.
FingerprintLayer::FingerprintLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}), mKit(path), mBrush(path), mTool(path),
      mObject(path), mPrints{SpriteControl(path), SpriteControl(path), SpriteControl(path),
                             SpriteControl(path), SpriteControl(path), SpriteControl(path),
                             SpriteControl(path)},
      mBars{ColorControl(path), ColorControl(path), ColorControl(path), ColorControl(path)},
      mExit(path) {
    sRuntimeClass.AddInstance(this);
}

FingerprintLayer::~FingerprintLayer() {
    sRuntimeClass.RemoveInstance(this);
}

// True means that the kit is open and shows the object. The noun is checked before the layer is
// opened, so an unknown one does not bring up an empty kit.
bool FingerprintLayer::Examine(const char* noun) {
    LayerMgr* layers = GetLayerMgr();
    auto* kit = layers != nullptr
                    ? dynamic_cast<FingerprintLayer*>(layers->GetLayer(kLayerFingerprint, true))
                    : nullptr;
    if (kit == nullptr)
        return false;
    int id = 0;
    if (noun == nullptr || !NounTable::Lookup(noun, id) ||
        FingerprintItemTable::FindItemRow(id) < 0) {
        Report(kStreamSeriousError, 0, "The fingerprint kit has no object '%s'.\n",
               noun != nullptr ? noun : "");
        // A kit still open from an earlier object is closed too, rather than left showing the
        // wrong one.
        if (layers->IsLayerInStack(kLayerFingerprint))
            kit->Notify(kCloseCode);
        return false;
    }
    // A kit already on top is not opened again; it just changes to the new object.
    if (!layers->IsLayerOnTop(kLayerFingerprint) && !layers->OpenLayer(kLayerFingerprint, 1))
        return false;
    return kit->SetItem(noun);
}

// Null when printItem is no valid row. SetItem and ShowPrint use the result unchecked because
// SetItem has stored a valid row by then.
const FingerprintItem* FingerprintLayer::Row() const {
    return FingerprintItemTable::Get(printItem);
}

// How far a print is uncovered, from 0 to 1; an index outside the controls reads as 0.
float FingerprintLayer::GetLevel(int print) const {
    return print >= 0 && print < kPrintControls ? blitFx[print].mSrcOpacity : 0.0f;
}

// Covers the margins around the design area. With an 800 by 600 screen and an origin of (80, 60),
// the top and bottom bars are 800 by 60 at y = 0 and 540, the side bars 80 by 480 at x = 0 and
// 720.
void FingerprintLayer::PlaceBars() {
    const GRect screen = GetScreenRect();
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    // No margin at the sides means nothing to cover.
    if (mOrigin.x <= 0) {
        for (ColorControl& bar : mBars)
            bar.Show(false);
        return;
    }
    const GSize across(width, mOrigin.y);
    // The height leaves out the top and bottom bars, so the side bars fit between them without
    // overlap.
    const GSize side(mOrigin.x, height - 2 * mOrigin.y);
    mBars[0].SetRect(GRect(GPoint(0, 0), across));
    mBars[1].SetRect(GRect(GPoint(0, height - mOrigin.y), across));
    mBars[2].SetRect(GRect(GPoint(0, mOrigin.y), side));
    mBars[3].SetRect(GRect(GPoint(width - mOrigin.x, mOrigin.y), side));
    for (ColorControl& bar : mBars)
        bar.Show(true);
}

// Clicks are compared in screen coordinates, so this has to run again whenever mOrigin changes.
// With an origin of (80, 60) the powder's x range of 158 to 268 becomes 238 to 348.
void FingerprintLayer::SetHitRects() {
    BrushRect = Shifted(kBrushRect, mOrigin);
    TapeRect = Shifted(kTapeRect, mOrigin);
    PowderRect = Shifted(kPowderRect, mOrigin);
    CardRect = Shifted(kCardRect, mOrigin);
    InterfaceRect = Shifted(kInterfaceRect, mOrigin);
}

void FingerprintLayer::Layout() {
    // The origin comes first, since all the placing below reads it.
    mOrigin = LSRLayer::OriginFor(GetScreenRect());
    PlaceBars();
    mKit.MoveTo(mOrigin);
    mBrush.MoveTo(Plus(mOrigin, kBrushPos));
    mExit.MoveTo(Plus(mOrigin, kExitPos));
    SetHitRects();
}

void FingerprintLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign,
                                      const GRect& newDesign) {
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    Layout();
}

void FingerprintLayer::ShowPrint(int i, GPoint pos) {
    const FingerprintItem* row = Row();
    // Print 0 of "fp_crate" loads "fp_crate_p1", with "fp_crate_p1a" as its alpha channel.
    const std::string name = std::string(row->picture) + "_p" + std::to_string(i + 1);
    SpriteControl& print = mPrints[i];
    print.SetSprite(Plus(mOrigin, pos), Sprite(name.c_str()));
    GBlitFx& fx = blitFx[i];
    // The slot may still hold the levels brushed up on an earlier object; a fresh effect makes the
    // new print start uncovered by no stroke at all.
    fx = GBlitFx();
    fx.mFunction = kBlitAdd;
    // Source at 0 and destination at 1 leave the print unseen at first; Dust then moves the two in
    // opposite directions.
    fx.mSrcOpacity = 0.0f;
    fx.mDstOpacity = 1.0f;
    if (Ventrix* engine = GetEngine())
        fx.mAlphaChannel = engine->LoadBitmap8((name + "a").c_str(), true);
    // blitFx keeps the levels that the other methods test, while the control draws from its own
    // mBlitFx, so a change has to be written to both.
    print.mBlitFx = fx;
    print.mUseBlitFx = true;
    print.Show(true);
}

bool FingerprintLayer::SetItem(const char* noun) {
    // Hides all the slots, not just those about to be used: going from three parchment prints to
    // the crate's single one would otherwise leave two behind.
    for (SpriteControl& print : mPrints)
        print.Show(false);
    int id = 0;
    const int row =
        noun != nullptr && NounTable::Lookup(noun, id) ? FingerprintItemTable::FindItemRow(id) : -1;
    // Lets the new object make its own remark.
    fAlreadyWarned = false;
    if (row < 0) {
        Report(kStreamSeriousError, 0, "The fingerprint kit has no object '%s'.\n",
               noun != nullptr ? noun : "");
        Notify(kCloseCode);
        return false;
    }
    printItem = row;
    const FingerprintItem& item = *Row();
    mObject.SetSprite(Plus(mOrigin, item.picturePos), Sprite(item.picture));
    mObject.Show(true);
    // Keeps the count within the print controls, as numPrints bounds the loops over them.
    numPrints = std::clamp(item.printCount, 0, kPrintControls);
    // A hidden print keeps its slot: with the first parchment print labelled, the second still
    // uses index 1, picture "_p2" and label number 2.
    for (int i = 0; i < numPrints; ++i)
        if (!FlagSet(item.printHiddenBy[i]))
            ShowPrint(i, item.prints[i]);
    SetPrintState(kNoTool);
    return true;
}

void FingerprintLayer::SetPrintState(int state) {
    // The state is the index into kToolLooks, so a value out of range has to be brought back
    // first.
    printState = std::clamp(state, static_cast<int>(kNoTool), static_cast<int>(kTapeWithPrint));
    if (printState == kNoTool) {
        // Letting go of the HideCursor object ends this screen's hold on the pointer, which takes
        // over from the tool sprite again.
        pHideCursor.reset();
        mBrush.Show(true);
        SetCursorByName("c_point");
        mTool.Show(false);
        return;
    }
    // A tool in hand stands for the pointer (also when a load or a script puts it there).
    if (printState == kCleanBrush || printState == kEmptyTape || pHideCursor == nullptr)
        pHideCursor = std::make_unique<HideCursor>();
    // The brush cannot lie in the kit and be in hand at once. Taking the tape leaves it where it
    // is.
    if (printState == kCleanBrush || printState == kPowderedBrush)
        mBrush.Show(false);
    mTool.SetSprite(cursorLocation, KeyedSprite(kToolLooks[printState]));
    mTool.Show(true);
}

void FingerprintLayer::OnDeactivate(int time) {
    Layer::OnDeactivate(time);
    // Drops the tool so the pointer does not stay hidden while this layer is inactive. A print on
    // the tape is not lost: lifting leaves it visible on the object, so it can be lifted again.
    SetPrintState(kNoTool);
}

void FingerprintLayer::OnUpdate(int time) {
    Layer::OnUpdate(time);
    cursorLocation = CurrentMousePos();
    // While the mouse position is unknown the tool stays where it was.
    if (!(cursorLocation == kUnsetPoint))
        mTool.MoveTo(cursorLocation);
}

void FingerprintLayer::OnLayerMessage1031(ParentControl*, ParentControl*) {
    printUncovered = false;
}

bool FingerprintLayer::OnKeyDown(int key, int flags) {
    // The children get the key first; Escape is looked at here just when none of them took it.
    if (DispatchAll([&](EventHandler* h) { return h->OnKeyDown(key, flags); }))
        return true;
    if (key == kKeyEscape && !mHasExit) {
        Notify(kCloseCode);
        return true;
    }
    return false;
}

bool FingerprintLayer::OnMouseMove(GPoint point, GPoint movement, int flags) {
    // With a tool in hand the tool sprite stands for the pointer, so its shape is left alone.
    if (printState != kNoTool)
        return Layer::OnMouseMove(point, movement, flags);
    const bool overBrush = mBrush.IsVisible() && mBrush.ContainsPoint(point);
    SetCursorByName(overBrush ? "c_zoom" : "c_point");
    return overBrush || Layer::OnMouseMove(point, movement, flags);
}

bool FingerprintLayer::OnDrag(GPoint point, GPoint movement, int flags) {
    // Just the powdered brush leaves dust, and each drag message with it counts as one stroke.
    if (printState != kPowderedBrush)
        return Layer::OnDrag(point, movement, flags);
    Dust(point);
    return true;
}

// A click that changes the tool normally ends here; one that means nothing to the tool goes on to
// Layer::OnClick, so that the children can still have it.
bool FingerprintLayer::OnClick(GPoint point, int flags) {
    switch (printState) {
    case kNoTool:
        if (mBrush.IsVisible() && mBrush.ContainsPoint(point)) {
            SetPrintState(kCleanBrush);
            return true;
        }
        if (InsideStrict(TapeRect, point)) {
            SetPrintState(kEmptyTape);
            return true;
        }
        break;
    case kCleanBrush:
        // The clean brush takes any click: on the powder it is loaded, anywhere else it goes back,
        // even when the click lands on another control.
        SetPrintState(InsideStrict(PowderRect, point) ? kPowderedBrush : kNoTool);
        return true;
    case kPowderedBrush:
        if (InsideStrict(InterfaceRect, point)) {
            SetPrintState(kNoTool);
            return true;
        }
        break;
    case kEmptyTape:
        if (InsideStrict(TapeRect, point)) {
            SetPrintState(kNoTool);
            return true;
        }
        // The click goes on to the base class whether or not a print was lifted.
        LiftPrint(point);
        break;
    case kTapeWithPrint:
        if (InsideStrict(CardRect, point)) {
            // The tool is put back first because ApplyToCard may close the screen; whichPrint
            // still tells it which print was on the tape.
            SetPrintState(kNoTool);
            ApplyToCard();
            return true;
        }
        break;
    default:
        break;
    }
    return Layer::OnClick(point, flags);
}

void FingerprintLayer::Dust(GPoint point) {
    const FingerprintItem* row = Row();
    // Counts strokes anywhere, on the object or beside it.
    ++noPrintCounter;
    if (row != nullptr && noPrintCounter > kStrokesBeforeRemark && !fAlreadyWarned &&
        row->printCount == 0 && row->noPrintLine != nullptr) {
        // Set before the line is started, so the strokes that follow do not start it again.
        fAlreadyWarned = true;
        if (row->noPrintCountsUse && GetFlagMgr() != nullptr)
            GetFlagMgr()->IncNounVerbCount(NounTable::GetId(row->object), kVerbFingerprintKit);
        // The close code arrives when the line ends, which keeps the screen open while it is
        // spoken.
        PlayLine(row->noPrintLine, kCloseCode, 1);
    }
    // Where prints overlap, one stroke uncovers all of them under the point.
    for (int i = 0; i < numPrints; ++i) {
        SpriteControl& print = mPrints[i];
        if (!print.IsVisible() || !print.ContainsPoint(point))
            continue;
        GBlitFx& fx = blitFx[i];
        // After ten strokes the source stands at 0.2 and the destination at 0.8.
        if (fx.mSrcOpacity < 1.0f)
            fx.mSrcOpacity = Step(fx.mSrcOpacity, kStrokeLevel);
        if (fx.mDstOpacity > 0.0f)
            fx.mDstOpacity = Step(fx.mDstOpacity, -kStrokeLevel);
        print.mBlitFx = fx;
        print.Invalidate();
        // First true on stroke 26, the same point from which LiftPrint accepts the print.
        if (!fAlreadyWarned && fx.mSrcOpacity > 0.5f && row != nullptr)
            FirstPrintReaction(*row, i);
    }
}

// A shared line is held back by fAlreadyWarned, once per examination. Lines of single prints leave
// that flag alone, so the second print can still speak after the first.
void FingerprintLayer::FirstPrintReaction(const FingerprintItem& row, int print) {
    if (row.printLines[print] == nullptr) {
        if (row.firstPrintLine != nullptr) {
            fAlreadyWarned = true;
            PlayLine(row.firstPrintLine, -1, 1);
        }
        return;
    }
    // Each print's own line, once in the game: a flag that cannot be set would repeat it on
    // every stroke, so without one the line is not said.
    int said = 0;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || row.printLineSaid[print] == nullptr ||
        !FlagTable::Lookup(row.printLineSaid[print], said) || flags->IsGameFlagSet(said))
        return;
    // Marked as said before it plays, since the next stroke comes here again while the line is
    // running.
    flags->SetGameFlagOn(said);
    PlayLine(row.printLines[print], -1, 1);
}

void FingerprintLayer::LiftPrint(GPoint point) {
    Ventrix* engine = GetEngine();
    const GSize tape =
        engine != nullptr ? engine->GetSpriteSize(Sprite(kToolLooks[kEmptyTape])) : GSize();
    // The tape hangs from the pointer by its top left corner, and its middle is what has to touch
    // the print: a 60 by 40 tape clicked at (100, 100) tests (130, 120).
    const GPoint centre(point.x + tape.cx / 2, point.y + tape.cy / 2);
    for (int i = 0; i < numPrints; ++i) {
        // The search goes on after a hit, so of several overlapping prints the one with the
        // highest index is taken.
        if (mPrints[i].IsVisible() && mPrints[i].ContainsPoint(centre) &&
            blitFx[i].mSrcOpacity > 0.5f) {
            SetPrintState(kTapeWithPrint);
            whichPrint = i;
        }
    }
}

// Rows with an askCode are settled by a talk; for the others everything is done here. The flags
// come before the score and the line, and closing comes last.
void FingerprintLayer::ApplyToCard() {
    const FingerprintItem* row = Row();
    if (row == nullptr)
        return;
    const FingerprintOutcome& outcome = row->outcome;
    FlagMgr* flags = GetFlagMgr();
    if (outcome.askCode != 0) {
        // Whose print it is was settled in an earlier talk: the card gives the match at once.
        if (AnswerVar(outcome) > 0) {
            GiveMatch(*row);
            if (outcome.end != FingerprintOutcome::kStayOpen)
                Close();
            return;
        }
        // Nothing is given yet: the end of the line sends askCode to Notify, that starts the talk,
        // and the talk's code leads to Answer.
        PlayLine(outcome.line, outcome.askCode, 1);
        return;
    }
    bool allLabelled = false;
    if (outcome.labelPrefix != nullptr) {
        // Numbers count from 1: index 1 with "UNKNOWN_PRINT_" gives "UNKNOWN_PRINT_2".
        GiveItem(outcome.labelPrefix + std::to_string(whichPrint + 1));
        int flag = 0;
        const char* label = whichPrint < kPrintControls ? row->printHiddenBy[whichPrint] : nullptr;
        if (flags != nullptr && label != nullptr && FlagTable::Lookup(label, flag))
            flags->SetGameFlagOn(flag);
        // Hides the print at once; the flag set above keeps it hidden when SetItem next shows this
        // object.
        mPrints[whichPrint].Show(false);
        allLabelled = true;
        // Has to follow the setting of the flag, or the print just labelled would be missing from
        // the count.
        for (int i = 0; i < numPrints; ++i)
            allLabelled = allLabelled && FlagSet(row->printHiddenBy[i]);
    } else if (outcome.item != nullptr || row->printItem != nullptr) {
        // The outcome's own item goes before the row's. The crate names none there, so it gives
        // "CRATE_PRINT".
        GiveItem(outcome.item != nullptr ? outcome.item : row->printItem);
    }
    for (const char* name : outcome.flags) {
        int flag = 0;
        if (flags != nullptr && name != nullptr && FlagTable::Lookup(name, flag))
            flags->SetGameFlagOn(flag);
    }
    App* app = GetApp();
    if (outcome.scoreEvent != nullptr && app != nullptr && app->mScoreMgr != nullptr)
        app->mScoreMgr->AwardByName(outcome.scoreEvent);
    int count = 1;
    int counter = 0;
    if (outcome.lineCounter != nullptr && flags != nullptr &&
        GameVarTable::Lookup(outcome.lineCounter, counter)) {
        flags->SetIntVariable(counter, flags->GetIntVariable(counter) + 1);
        // The count is passed on with the line, so the third time sends 3; from 255 on it stays at
        // 255.
        count = std::clamp(flags->GetIntVariable(counter), 1, 255);
    }
    // Once all prints are labelled the screen closes even for a row that says kStayOpen. A row
    // that closes after its line but has none closes now, as no line's end would come to do it.
    if (allLabelled || outcome.end == FingerprintOutcome::kCloseNow ||
        (outcome.end == FingerprintOutcome::kCloseAfterLine && outcome.line == nullptr)) {
        // No code is asked for, because the close follows right below.
        if (outcome.line != nullptr)
            PlayLine(outcome.line, -1, count);
        Close();
        return;
    }
    if (outcome.line != nullptr)
        PlayLine(outcome.line, outcome.end == FingerprintOutcome::kCloseAfterLine ? kCloseCode : -1,
                 count);
}

void FingerprintLayer::PlayLine(const char* key, int notifyCode, int count) {
    ActionMgr* actions = GetActionMgr();
    // Gives, for example, wait StartDialogue("cse0000005", 1). The key goes in unescaped, so it
    // must not contain a quotation mark.
    const std::string text =
        std::string("wait StartDialogue(\"") + key + "\", " + std::to_string(count) + ")";
    GNotification notify;
    // A negative code means that nobody waits for the end of the line, and no notification is
    // passed.
    if (notifyCode >= 0)
        notify = GNotification(this, notifyCode);
    if (actions != nullptr && actions->CanStartAction()) {
        actions->ExecuteVexilCommand(text, false, notifyCode >= 0 ? &notify : nullptr);
        return;
    }
    // The answer to whose print it is arrives while the talk's action is finishing, which
    // refuses a new action: the line then runs as a plain script.
    App* app = GetApp();
    if (actions != nullptr && app != nullptr && app->mVexilEngine != nullptr &&
        app->mVexilEngine->RunCommand("Fingerprint", text.c_str(),
                                      notifyCode >= 0 ? &notify : nullptr, nullptr))
        return;
    // Nothing can say the line: what waits on it goes on at once.
    if (actions == nullptr && notifyCode >= 0)
        Notify(notifyCode);
}

// Falls back to 0 when the variable cannot be read, which ApplyToCard takes as not yet matched, so
// it asks.
int FingerprintLayer::AnswerVar(const FingerprintOutcome& outcome) const {
    int var = 0;
    FlagMgr* flags = GetFlagMgr();
    return flags != nullptr && outcome.answerVar != nullptr &&
                   GameVarTable::Lookup(outcome.answerVar, var)
               ? flags->GetIntVariable(var)
               : 0;
}

// The print matched to its owner: the print item with the kit in hand, the score, and the talk
// remembered so the next card does not ask again.
void FingerprintLayer::GiveMatch(const FingerprintItem& row) {
    const FingerprintOutcome& outcome = row.outcome;
    if (row.printItem != nullptr)
        GiveItem(row.printItem);
    App* app = GetApp();
    if (outcome.scoreEvent != nullptr && app != nullptr && app->mScoreMgr != nullptr)
        app->mScoreMgr->AwardByName(outcome.scoreEvent);
    int var = 0;
    if (FlagMgr* flags = GetFlagMgr(); flags != nullptr && outcome.answerVar != nullptr &&
                                       GameVarTable::Lookup(outcome.answerVar, var))
        flags->SetIntVariable(var, 1);
}

// For the magazine, 1001 gives "MAGAZINE_PRINT" and any other answer "LABELLED_PRINT". The
// variable is set just on a match, so after a wrong answer the next card asks again.
void FingerprintLayer::Answer(int code) {
    const FingerprintItem* row = Row();
    if (row == nullptr || row->outcome.askCode == 0)
        return;
    const FingerprintOutcome& outcome = row->outcome;
    // With a closing line the screen waits for that line's end; without one it is closed at the
    // bottom of this method.
    const bool lineCloses =
        outcome.end == FingerprintOutcome::kCloseAfterLine && outcome.answerLine != nullptr;
    if (outcome.answerLine != nullptr)
        PlayLine(outcome.answerLine, lineCloses ? kCloseCode : -1, 1);
    if (code == FingerprintOutcome::kMatchAnswer)
        GiveMatch(*row);
    else if (outcome.labelItem != nullptr)
        GiveItem(outcome.labelItem);
    if (outcome.end != FingerprintOutcome::kStayOpen && !lineCloses)
        Close();
}

// Running this twice changes nothing more, which matters because Close calls it before the layer
// is taken off the stack.
void FingerprintLayer::EndExamination() {
    SetPrintState(kNoTool);
    fAlreadyWarned = false;
    noPrintCounter = 0;
}

void FingerprintLayer::Pop() {
    // Asked before the base call, since afterwards this layer is no longer the top one.
    if (IsTopLayer())
        EndExamination();
    Layer::Pop();
}

void FingerprintLayer::PopNoResume() {
    if (IsTopLayer())
        EndExamination();
    Layer::PopNoResume();
}

void FingerprintLayer::Close() {
    EndExamination();
    // The exit button and the end of a line can both ask for the close; the second request finds
    // the layer gone from the stack and does nothing.
    if (LayerMgr* layers = GetLayerMgr();
        layers != nullptr && layers->IsLayerInStack(kLayerFingerprint))
        layers->CloseLayer(kLayerFingerprint);
}

// Meeting point for the exit button, the ends of lines and the talk's answers. Codes outside the
// groups tested here are ignored.
void FingerprintLayer::Notify(int code) {
    if (code == kCloseCode) {
        Close();
        return;
    }
    if (code == kAskFolderCode || code == kAskPaperCode) {
        ActionMgr* actions = GetActionMgr();
        NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
        NounObject* object =
            nouns != nullptr
                ? nouns->FindObjectByName(code == kAskFolderCode ? "manilla_folder" : "lbypaper")
                : nullptr;
        // If the folder or paper is not among the current nouns, no talk starts and the kit stays
        // open.
        if (object != nullptr)
            actions->ExecuteAction(object->GetNoun(), kVerbTalk, object, false, false);
    }
    if (code >= kFirstAnswerCode && code <= kLastAnswerCode)
        Answer(code);
}
