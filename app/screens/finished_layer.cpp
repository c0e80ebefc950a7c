/*
 * Fills the screen with a single picture, fitted again at construction, on a change of screen and
 * on a load so that PersistMembers has nothing to write, and sends a key or a click to the one
 * helper that quits the program.
 */
#include "app/screens/finished_layer.h"

#include "app/screens/screen_layout.h"
#include "app/world/game/app.h"
#include "engine/storage/persist_state.h"

namespace {
GRuntimeClass* const kFinishedLayerBases[] = {&Layer::sRuntimeClass};
void* Make() {
    return new FinishedLayer(BroadcastTarget::LoadPath{});
}
// Does nothing when there is no app; the handlers still report the input as handled.
void QuitNow() {
    if (App* app = GetApp())
        app->Quit(true, true);
}
} // namespace

GRuntimeClass FinishedLayer::sRuntimeClass("FinishedLayer", 1, sizeof(FinishedLayer),
                                           GRuntimeClass::kDefaultOrder, &Make,
                                           &FinishedLayer::PersistMembers, nullptr, 1,
                                           kFinishedLayerBases, &DeleteInstance<FinishedLayer>);

FinishedLayer::FinishedLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    FitPictureToScreen(*this, kPicture);
    Show(true);
}

// Only registers the instance: the picture is fitted later, when PersistMembers runs for the load.
FinishedLayer::FinishedLayer(LoadPath path) : Layer(path) {
    sRuntimeClass.AddInstance(this);
}

FinishedLayer::~FinishedLayer() {
    sRuntimeClass.RemoveInstance(this);
}

bool FinishedLayer::OnKeyDown(int, int) {
    QuitNow();
    return true;
}

bool FinishedLayer::OnClick(GPoint, int) {
    QuitNow();
    return true;
}

void FinishedLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign,
                                   const GRect& newDesign) {
    // The base class goes first, so that the fit to the new screen is the last change made.
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    FitPictureToScreen(*this, kPicture);
}

bool FinishedLayer::PersistMembers(void* object, GPersistState& s, int) {
    // The picture is the file's, stretched again to the screen of the load.
    if (!s.IsSaving())
        FitPictureToScreen(*static_cast<FinishedLayer*>(object), kPicture);
    return true;
}
