#pragma once
// The caption strip of a list: its title and a close button whose code 0 hides the list and
// any other code goes to the list's target.
#include "app/ui/button.h"
#include "app/ui/notify_target_ref.h"
#include "app/ui/text_box.h"
#include "engine/core/parent_control.h"

class GPersistState;
class TitleBar : public ParentControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    TitleBar();
    explicit TitleBar(BroadcastTarget::LoadPath path);
    ~TitleBar() override;

    void Setup(const std::string& text, const GRect& rect, Font* font, Control* parent,
               int closeCode, GNotifyTarget* target);
    void SetTitle(const std::string& text);
    void Notify(int code) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    Control* parentControl = nullptr;
    NotifyTargetRef mpTarget;
    Button mCloseButton;
    TextBox mTitle;
};
