/*
 * Shows a book of six pages whose thirteen signs are finished one after another as a story
 * variable counts up. Layer message 1032 reads the variable, builds a plate for each sign and
 * opens the page of the sign in work; 1033 takes the page down and deletes the plates. ShowPage
 * makes the page's two plates, its picture and the backdrop children of the layer, and RemovePage
 * takes out the same set, so mCurrentPage has to match what is shown. The arrow keys turn pages,
 * and a click with Ctrl runs an action on a sign.
 */
#include "app/screens/lsr_layer.h"

#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/screens/caption_mgr.h"
#include "app/ui/exit_button.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/stage/plate.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cstdio>

namespace {
GRuntimeClass* const kLsrLayerBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
constexpr int kCtrl = 16;
constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kVerbInspectUndo = 109;
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;

// Positions are for a 640 x 480 picture, and mOrigin is added when plates are built. The size
// matters only for signs not reached yet, which get a bare rectangle and no sprite.
struct Sign {
    const char* code;
    int page; // from 1
    GPoint pos;
    GSize size;
    const char* noun;
};
// Game content: the signs in their order, where each stands on its page.
constexpr Sign kSigns[LSRLayer::kSignCount] = {{"Aqu", 1, {150, 110}, {305, 142}, "LSR_AQUARIUS"},
                                               {"Pis", 1, {150, 250}, {307, 178}, "LSR_PISCES"},
                                               {"Ari", 2, {165, 51}, {294, 174}, "LSR_ARIES"},
                                               {"Tau", 2, {157, 235}, {308, 183}, "LSR_TAURUS"},
                                               {"Gem", 3, {170, 45}, {299, 232}, "LSR_GEMINI"},
                                               {"Can", 3, {170, 180}, {299, 97}, "LSR_CANCER"},
                                               {"Leo", 3, {154, 277}, {311, 149}, "LSR_LEO"},
                                               {"Vir", 4, {170, 45}, {292, 176}, "LSR_VIRGO"},
                                               {"Lib", 4, {155, 221}, {309, 209}, "LSR_LIBRA"},
                                               {"Sco", 5, {172, 45}, {294, 191}, "LSR_SCORPIO"},
                                               {"Oph", 5, {155, 238}, {312, 190}, "LSR_OPHIUCHUS"},
                                               {"Sag", 6, {149, 42}, {323, 166}, "LSR_SAGITTARIUS"},
                                               {"Cap", 6, {135, 207}, {340, 221}, "LSR_CAPRICORN"}};
// The two signs each page shows (sign 5 is built but on no page).
constexpr int kPages[LSRLayer::kPageCount][2] = {{0, 1}, {2, 3}, {4, 6}, {7, 8}, {9, 10}, {11, 12}};

void* MakeLSRLayer() {
    return new LSRLayer(BroadcastTarget::LoadPath{});
}

// Without an app or flag manager the state is 0, which shows the first sign in work.
int LSRState() {
    App* app = GetApp();
    return app != nullptr && app->mFlagMgr != nullptr
               ? app->mFlagMgr->GetIntVariable(LSRLayer::kStateVariable)
               : 0;
}
} // namespace

GRuntimeClass LSRLayer::sRuntimeClass("LSRLayer", 2, sizeof(LSRLayer), GRuntimeClass::kDefaultOrder,
                                      &MakeLSRLayer, &LSRLayer::PersistMembers, nullptr, 2,
                                      kLsrLayerBases, &DeleteInstance<LSRLayer>);

// Builds no plates: they depend on the story state and are made when the layer comes to the top.
LSRLayer::LSRLayer()
    : Layer(GetScreenRect()), mOrigin(OriginFor(GetScreenRect())),
      mBackdrop(GetScreenRect(), 0, 1.0f) {
    sRuntimeClass.AddInstance(this);
    mBackdrop.SetRect(GetScreenRect());
    mBackdrop.Show(true);
    JoinRCBarPopper(*this);
    if (CaptionMgr* captions = GetCaptionMgr())
        AddChild(captions, false);
    mHasExit = LoadExitButton(mExit, this, "lsrexit");
    mExit.MoveTo(GetExitButtonPos(GetScreenRect()));
    AddChildBack(&mExit, true);
    Show(true);
}

LSRLayer::LSRLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}), mBackdrop(path), mPicture(path),
      mExit(path) {
    sRuntimeClass.AddInstance(this);
}

LSRLayer::~LSRLayer() {
    DeletePlates();
    sRuntimeClass.RemoveInstance(this);
}

// Centres the 640 x 480 book on a wider screen: 1024 x 768 gives ((1024 - 640) / 2, (768 - 480) /
// 2) = (192, 144). Screens up to 640 wide use the corner.
GPoint LSRLayer::OriginFor(const GRect& screen) {
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    if (width <= kDesignWidth)
        return GPoint(0, 0);
    return GPoint((width - kDesignWidth) / 2, (height - kDesignHeight) / 2);
}

GPoint LSRLayer::GetExitButtonPos(const GRect& screen) {
    return GPoint(5, screen.bottom - screen.top - 35);
}

// Pages count from 0 here, and a number out of range is clamped so that the table is not read past
// its ends. Page 2 gives signs 4 and 6.
void LSRLayer::PageSigns(int page, int& first, int& second) {
    page = std::clamp(page, 0, kPageCount - 1);
    first = kPages[page][0];
    second = kPages[page][1];
}

// Gives 6 page pictures and 13 x 2 sign pictures, 32 names such as "lsr_pg1_Aqu_fin". ShowPage and
// OnLayerMessage1032 put the same names together on their own, so a change of pattern has to be
// made in all three places.
std::vector<std::string> LSRLayer::PictureNames() {
    std::vector<std::string> names;
    for (int page = 1; page <= kPageCount; ++page)
        names.push_back("lsr_pg" + std::to_string(page) + "_base");
    for (const Sign& sign : kSigns)
        for (const char* state : {"fin", "lit"})
            names.push_back("lsr_pg" + std::to_string(sign.page) + "_" + sign.code + "_" + state);
    return names;
}

// The state is the number of finished signs: 4 means signs 0 to 3 are done and sign 4 is in work.
// From 13 on, allFinished is set and the last index, 12, comes back; a negative state gives 0. The
// out pointer may be null.
int LSRLayer::SignInWork(int state, bool* allFinished) {
    if (allFinished != nullptr)
        *allFinished = state >= kSignCount;
    return std::clamp(state, 0, kSignCount - 1);
}

// The layer owns these plates. Each leaves the children before it is deleted, so no pointer to it
// stays in the list.
void LSRLayer::DeletePlates() {
    for (Plate* plate : mLSR) {
        RemoveChild(plate);
        delete plate;
    }
    mLSR.clear();
}

// A negative page means none is shown. The size check covers an mLSR left empty by a load that
// turned the saved plates down.
void LSRLayer::RemovePage() {
    if (mCurrentPage < 0)
        return;
    RemoveChild(&mBackdrop);
    RemoveChild(&mPicture);
    int first = 0, second = 0;
    PageSigns(mCurrentPage, first, second);
    for (int sign : {first, second})
        if (static_cast<std::size_t>(sign) < mLSR.size())
            RemoveChild(mLSR[static_cast<std::size_t>(sign)]);
}

void LSRLayer::OnLayerMessage1032(ParentControl* previous, ParentControl* top) {
    Layer::OnLayerMessage1032(previous, top);
    // The page comes down first, while its plates still exist. Then mCurrentPage is set to -1, so
    // that the RemovePage inside ShowPage does not act on the old page.
    RemovePage();
    DeletePlates();
    mCurrentPage = -1;
    const int state = LSRState();
    bool allFinished = false;
    const int current = SignInWork(state, &allFinished);
    if (state < 0 || state >= kSignCount)
        Report(kStreamSeriousError, 0, "LSRState %d is outside 0..12: the book shows %s.\n", state,
               allFinished ? "every sign finished" : "the first sign");
    for (int i = 0; i < kSignCount; ++i) {
        const Sign& sign = kSigns[i];
        const GPoint pos(sign.pos.x + mOrigin.x, sign.pos.y + mOrigin.y);
        const int noun = NounTable::GetId(sign.noun);
        Plate* plate = nullptr;
        // With state 4, signs 0 to 3 are finished, 4 is lit and 5 to 12 become hot spots. When all
        // are finished current is 12, so each sign gets a sprite and none is lit.
        const bool finished = i < current || allFinished;
        if (i <= current) {
            SpritePlateSpec desc;
            char name[40];
            // State 6 gives "lsr_pg3_Leo_lit" for the sign in work.
            std::snprintf(name, sizeof name, "lsr_pg%d_%s_%s", sign.page, sign.code,
                          finished ? "fin" : "lit");
            desc.name = name;
            desc.noun = noun;
            desc.pos = pos;
            desc.hidden = true;
            plate = new Plate(desc);
        } else {
            HotSpotPlateSpec desc;
            desc.noun = noun;
            desc.rect = GRect(pos.x, pos.y, pos.x + sign.size.cx, pos.y + sign.size.cy);
            desc.disabled = true;
            plate = new Plate(desc);
        }
        // Pushed in table order, so that an index into mLSR is the sign's index; kPages and the
        // lookups by page rely on this.
        mLSR.push_back(plate);
        plate->Show(true);
    }
    // The sign table counts pages from 1 and ShowPage from 0: sign 6 stands on page 3, so page 2
    // is opened.
    ShowPage(kSigns[current].page - 1);
}

void LSRLayer::OnLayerMessage1033(ParentControl*, ParentControl*) {
    // Has to come before the two lines below, as it needs both the page number and the plates.
    RemovePage();
    mCurrentPage = -1;
    DeletePlates();
}

void LSRLayer::ShowPage(int page) {
    page = std::clamp(page, 0, kPageCount - 1);
    RemovePage();
    mPicture.MoveTo(GPoint(mOrigin.x, mOrigin.y + 40));
    if (Ventrix* engine = GetEngine()) {
        char name[24];
        std::snprintf(name, sizeof name, "lsr_pg%d_base", page + 1);
        mPicture.SetSprite(GPoint(mOrigin.x, mOrigin.y + 40), engine->LoadSprite(name, true, 0));
    }
    if (!mPicture.IsVisible())
        mPicture.Show(true);
    // Set only now, because RemovePage above needed the number of the page shown before.
    mCurrentPage = page;
    int first = 0, second = 0;
    PageSigns(page, first, second);
    // Each call adds behind the last, so the plates lie over the picture and the picture over the
    // backdrop, with the exit button in front of them all.
    for (int sign : {first, second})
        if (static_cast<std::size_t>(sign) < mLSR.size())
            AddChildBack(mLSR[static_cast<std::size_t>(sign)], true);
    AddChildBack(&mPicture, true);
    AddChildBack(&mBackdrop, true);
}

void LSRLayer::TurnPage(bool left) {
    // A loaded book knows its page by the plates it shows (the page itself is not saved).
    for (int page = 0; mCurrentPage < 0 && page < kPageCount; ++page)
        if (static_cast<std::size_t>(kPages[page][0]) < mLSR.size() &&
            HasChild(mLSR[static_cast<std::size_t>(kPages[page][0])]))
            mCurrentPage = page;
    // There is no wrap-around: the first page has nothing to its left and the last nothing to its
    // right. If no page could be found, mCurrentPage is still -1 and neither branch runs.
    if (left && mCurrentPage > 0)
        ShowPage(mCurrentPage - 1);
    else if (!left && mCurrentPage >= 0 && mCurrentPage < kPageCount - 1)
        ShowPage(mCurrentPage + 1);
}

void LSRLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    mExit.MoveTo(GetExitButtonPos(GetScreenRect()));
    mOrigin = OriginFor(GetScreenRect());
}

// The children see the key first. The arrows turn the page but still return false, so the key
// counts as not handled.
bool LSRLayer::OnKeyDown(int key, int flags) {
    if (DispatchAll([&](EventHandler* h) { return h->OnKeyDown(key, flags); }))
        return true;
    if (key == kKeyEscape && !mHasExit) {
        Notify(kExitCode);
        return true;
    }
    if (key == kKeyLeft || key == kKeyRight)
        TurnPage(key == kKeyLeft);
    return false;
}

// Looks only at the two signs of the shown page, since the plates of the other pages also exist
// and may cover the same spot.
bool LSRLayer::OnClick(GPoint point, int flags) {
    if ((flags & kCtrl) != 0 && mCurrentPage >= 0) {
        int first = 0, second = 0;
        PageSigns(mCurrentPage, first, second);
        for (int sign : {first, second}) {
            if (static_cast<std::size_t>(sign) >= mLSR.size())
                continue;
            Plate* plate = mLSR[static_cast<std::size_t>(sign)];
            if (!plate->ContainsPoint(point))
                continue;
            ActionMgr* actions = GetActionMgr();
            NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
            NounObject* object = nouns != nullptr ? nouns->GetObject(plate->mNoun) : nullptr;
            if (object != nullptr && object->HasValidCase(kVerbInspectUndo)) {
                actions->ExecuteAction(plate->mNoun, kVerbInspectUndo, object, true, false);
                return true;
            }
            // The first plate under the point decides; without a valid case the click goes on to
            // the base class.
            break;
        }
    }
    return Layer::OnClick(point, flags);
}

void LSRLayer::Notify(int code) {
    if (code != kExitCode)
        return;
    if (LayerMgr* layers = GetLayerMgr())
        layers->CloseLayer(kLayerLSR);
}

// mCurrentPage is not saved, so after a load it stays negative until TurnPage works it out or the
// book is built again.
bool LSRLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<LSRLayer*>(object);
    bool ok = PersistPoint(s, "mOrigin", layer->mOrigin, GPoint());
    ok = PersistSequence(s, "mLSR", layer->mLSR) && ok;
    if (s.IsSaving())
        return ok;
    // The plates are the book's own: those this load made are claimed; a saved book out of
    // shape (other than the thirteen signs) is built again when it comes to the top.
    GPersistLoader* loader = s.GetLoader();
    std::deque<Plate*> claimed;
    // Plates that cannot be claimed are left alone, neither kept nor deleted, because another
    // owner may hold them.
    for (Plate* plate : layer->mLSR)
        if (plate != nullptr && loader != nullptr && loader->Claim(plate))
            claimed.push_back(plate);
    layer->mLSR.clear();
    // The count must be exact because a plate's index is its sign. With any other number the
    // claimed plates are deleted, as claiming made this layer responsible for them, and mLSR stays
    // empty; the result of the load is not changed by this.
    if (claimed.size() == kSignCount)
        layer->mLSR = std::move(claimed);
    else
        for (Plate* plate : claimed)
            delete plate;
    return ok;
}
