/*
 * Puts a button in a layer's corner and turns a click on it into a press of the pause key. Make
 * builds the button and hands it to the caller. PauseKeyActs is asked afresh for each draw and
 * each hit test, so picture and clicks agree; OnUpdate compares its answer with the last one to
 * know when a redraw is due.
 */
#include "app/screens/pause_button.h"

#include "app/screens/movie_layer.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/ui_translator.h"
#include "engine/core/ventrix.h"

namespace {
GRuntimeClass* const kPauseButtonBases[] = {&Button::sRuntimeClass};

// Also while the pause screen holds the movie: the button is under the movie then too.
bool FullScreenMovieShows(LayerMgr& layers) {
    // The stack is checked first, so a movie layer that exists but is not open does not count.
    if (!layers.IsLayerInStack(kLayerMovie))
        return false;
    auto* movie = dynamic_cast<MovieLayer*>(layers.GetLayer(kLayerMovie, false));
    return movie != nullptr && movie->mbFullScreen && movie->GetMovie() != nullptr;
}

// The button shows only where the pause key acts: over the game view, a movie in a window and
// the pause screen. Elsewhere (the time-block card, the inventory, a question) it would lie
// over the screen's own picture and do nothing.
bool PauseKeyActs() {
    App* app = GetApp();
    LayerMgr* layers = app != nullptr ? app->mLayerMgr : nullptr;
    if (layers == nullptr || FullScreenMovieShows(*layers))
        return false;
    // A movie layer on top gets this far only if it is not showing a full-screen movie, which the
    // test above has ruled out.
    const int top = layers->GetCurrentLayerType();
    return top == kLayerScene || top == kLayerPause || top == kLayerMovie;
}
} // namespace

// The null pointers stand where PauseLayer passes its maker and its persist function; this class
// has neither.
GRuntimeClass PauseButton::sRuntimeClass("PauseButton", 1, sizeof(PauseButton),
                                         GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                         kPauseButtonBases);

PauseButton::PauseButton() {
    sRuntimeClass.AddInstance(this);
}

PauseButton::PauseButton(BroadcastTarget::LoadPath path) : Button(path) {
    sRuntimeClass.AddInstance(this);
}

PauseButton::~PauseButton() {
    sRuntimeClass.RemoveInstance(this);
}

std::unique_ptr<PauseButton> PauseButton::Make(Layer& layer) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return nullptr;
    // Only this picture is required: without it nothing has been built or added yet.
    const std::uint32_t up = engine->TryLoadSprite("b_pause_up", 0);
    if (up == 0)
        return nullptr;
    auto button = std::make_unique<PauseButton>();
    const GSize size = engine->GetSpriteSize(up);
    const GRect& area = layer.GetRect();
    // The button is its own target, so the click comes back to Notify below with kClickCode.
    const GNotification click(button.get(), kClickCode);
    // With a right edge of 800 and a picture 32 wide, the left edge is 800 - 32 - 8 = 760.
    button->Setup(GPoint(area.right - size.cx - kMargin, area.top + kMargin), up,
                  engine->TryLoadSprite("b_pause_down", 0),
                  engine->TryLoadSprite("b_pause_hover", 0), 0, "click.wav", nullptr, &click);
    button->SetToolTipText("Pause the game (P)");
    button->Show(true);
    // The layer gets a plain pointer; the caller owns the button through the returned unique_ptr.
    layer.AddChild(button.get());
    return button;
}

void PauseButton::Draw(std::uint32_t target, const GRegion* clip) {
    if (PauseKeyActs())
        Button::Draw(target, clip);
}

Control* PauseButton::FindControlAt(GPoint point) {
    return PauseKeyActs() ? Button::FindControlAt(point) : nullptr;
}

// mShows starts false, so the first update at which the button may show also redraws it.
void PauseButton::OnUpdate(int time) {
    Button::OnUpdate(time);
    const bool shows = PauseKeyActs();
    if (shows != mShows) {
        mShows = shows;
        Invalidate();
    }
}

// The base class goes first; MoveTo then has the last word on the position.
void PauseButton::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    Button::OnScreenChange(oldScreen, oldDesign, newDesign);
    const GRect screen = GetScreenRect();
    MoveTo(GPoint(screen.right - mRect.GetSize().cx - kMargin, screen.top + kMargin));
}

void PauseButton::Notify(int code) {
    if (code != kClickCode) {
        Button::Notify(code);
        return;
    }
    // The key is looked up at each click, so the button uses whatever key the translator gives for
    // pause. Without an interface manager or translator the click does nothing.
    InterfaceMgr* ui = GetInterfaceMgr();
    UITranslator* keys = ui != nullptr ? ui->GetUITranslator() : nullptr;
    if (keys != nullptr)
        keys->OnKeyDown(keys->GetKey(UIKeyType_Pause), 0);
}
