#pragma once
// The quit confirmation: "quit the game?" with yes and no. Yes (Y, Enter) ends the program at
// once and leaves the pointer hidden; no (N, Escape) closes the question when it is on top.
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <memory>
#include <vector>

class Button;
class ForceShowCursor;

class ConfirmQuitLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum : int { kYes = 0, kNo = 1, kQuit = 2 };

    ConfirmQuitLayer();
    explicit ConfirmQuitLayer(BroadcastTarget::LoadPath path);
    ~ConfirmQuitLayer() override;

    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    void Notify(int code) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<ForceShowCursor> mShowCursor;
    std::vector<Button*> mButtons;
};
