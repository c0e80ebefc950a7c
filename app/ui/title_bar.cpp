/*
 * Lays a title and a close button over one strip. Setup stores the parent and the target, places
 * both children and hands this bar to the button, whose code then comes back through Notify. There
 * it either hides the parent or travels on to the target.
 */
#include "app/ui/title_bar.h"

namespace {
GRuntimeClass* const kTitleBarBases[] = {&ParentControl::sRuntimeClass,
                                         &GNotifyTarget::sRuntimeClass};
} // namespace

static void* MakeTitleBar() {
    return new TitleBar(BroadcastTarget::LoadPath{});
}

GRuntimeClass TitleBar::sRuntimeClass("TitleBar", 1, sizeof(TitleBar), GRuntimeClass::kDefaultOrder,
                                      &MakeTitleBar, &TitleBar::PersistMembers, nullptr, 2,
                                      kTitleBarBases, &DeleteInstance<TitleBar>);

TitleBar::TitleBar() {
    sRuntimeClass.AddInstance(this);
}

TitleBar::TitleBar(BroadcastTarget::LoadPath path)
    : ParentControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}), mCloseButton(path),
      mTitle(path) {
    sRuntimeClass.AddInstance(this);
}

TitleBar::~TitleBar() {
    sRuntimeClass.RemoveInstance(this);
}

void TitleBar::Setup(const std::string& text, const GRect& rect, Font* font, Control* parent,
                     int closeCode, GNotifyTarget* target) {
    parentControl = parent;
    mpTarget.Set(target);
    SetRect(rect);

    mTitle.SetText(text, rect, font);
    mTitle.MoveTo(GPoint(rect.left, rect.top + 1));
    // Both children are members added by address, so they live and die with the bar and must not
    // be deleted separately.
    AddChild(&mTitle);
    mTitle.Show(true);

    ButtonSpec close;
    close.mOrigin = GPoint(rect.left, rect.top);
    close.mUp = "closewin_up";
    close.mDown = "closewin_down";
    close.mHover = "closewin_hover";
    close.mNotifyCode = closeCode;
    mCloseButton.LoadSpec(close, this);
    AddChildBack(&mCloseButton);
    // The height is read only after LoadSpec has set the button up, so the spec's origin is
    // provisional. In a strip 30 high, a button of 20 sits 5 below the top.
    const int height = mCloseButton.GetRect().GetSize().cy;
    mCloseButton.MoveTo(GPoint(rect.left + 2, rect.top + (rect.GetSize().cy - height) / 2));
    if (!mCloseButton.IsVisible())
        mCloseButton.Show(true);
    Show(true);
}

void TitleBar::SetTitle(const std::string& text) {
    mTitle.SetText(text);
    Invalidate();
}

void TitleBar::Notify(int code) {
    if (code == 0) {
        // Without a parent, code 0 does nothing; it is not passed to the target.
        if (parentControl != nullptr)
            parentControl->Hide();
        return;
    }
    mpTarget.Post(code);
}
