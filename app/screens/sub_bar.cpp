// The common part of the bars under the right-click bar.
#include "app/screens/sub_bar.h"

#include "app/screens/bar_sliders.h"
#include "app/ui/layer.h"

#include <string>

SubBar::SubBar(RCBarDataHolder layout, std::uint32_t background)
    : ParentControl(GPoint(0, GetScreenRect().bottom), background), mLayout(std::move(layout)) {
    // The bars below hang outside this one's picture and still take their clicks.
    mSparseRects = true;
}

// The buttons are destroyed with the members, before the ParentControl base, so they leave its
// child list first.
SubBar::~SubBar() {
    for (const auto& button : mButtons)
        RemoveChild(button.get());
}

void SubBar::AddButton(std::unique_ptr<Button> button, const ButtonResSpec& look,
                       const char* name) {
    // The look is copied because its origin is relative to the bar: an origin of (20, 5) in a bar
    // at (0, 600) becomes (20, 605). Buttons are appended in call order, which gives GetButton its
    // indexes.
    ButtonResSpec placed = look;
    placed.mOrigin = GPoint(mRect.left + look.mOrigin.x, mRect.top + look.mOrigin.y);
    button->ApplySpec(placed, this);
    button->SetToolTipId((std::string("tb_") + name).c_str());
    AddChildBack(button.get());
    mButtons.push_back(std::move(button));
}

Button* SubBar::GetButton(int index) const {
    return index >= 0 && index < static_cast<int>(mButtons.size()) ? mButtons[index].get()
                                                                   : nullptr;
}

int SubBar::GetHeight() const {
    return SpriteHeight(mSprite);
}

GPoint SubBar::GetBottomLeft() const {
    return GPoint(mRect.left, mRect.top + GetHeight());
}

// Grows the right-click bar without asking whether this bar is already shown, so call it only on a
// hidden bar.
void SubBar::Open() {
    Show(true);
    GrowRCBar(GetHeight());
}

void SubBar::Hide() {
    // A second Hide must not shrink the right-click bar again.
    if (!mVisible)
        return;
    ParentControl::Hide();
    GrowRCBar(-GetHeight());
}

void SliderBar::OnMessage(int id) {
    SubBar::OnMessage(id);
    mSliders.OnMessage(id);
}

void SliderBar::OnDeactivate(int time) {
    SubBar::OnDeactivate(time);
    // The drag ends here without OnSliderReleased; only OnDragEnd calls that.
    mSliders.EndDrag();
}

void SliderBar::OnUpdate(int time) {
    SubBar::OnUpdate(time);
    if (mSliders.IsDragging())
        mSliders.KeepMouseLocked();
}

bool SliderBar::OnClick(GPoint point, int flags) {
    // The buttons get the click first; the thumbs are tried only if none takes it.
    return SubBar::OnClick(point, flags) || mSliders.FindThumb(point) != BarSliders::kNone;
}

bool SliderBar::OnDragStart(GPoint point, GPoint pressPoint, int flags) {
    // Tests where the button went down, since the pointer may have left the thumb by the time the
    // drag starts.
    if (mSliders.FindThumb(pressPoint) != BarSliders::kNone)
        return mSliders.StartDrag(pressPoint);
    return SubBar::OnDragStart(point, pressPoint, flags);
}

bool SliderBar::OnDrag(GPoint point, GPoint movement, int flags) {
    if (!mSliders.IsDragging())
        return SubBar::OnDrag(point, movement, flags);
    const int i = mSliders.GetSelected();
    // The movement is added to the thumb's present left edge: a thumb at 40 moved by 5 is asked to
    // go to 45. MoveSlider answers with the percent that is passed on.
    OnSliderMoved(i, mSliders.MoveSlider(i, mSliders.GetThumb(i).GetRect().left + movement.x));
    return true;
}

bool SliderBar::OnDragEnd(GPoint point, int flags) {
    if (!mSliders.IsDragging())
        return SubBar::OnDragEnd(point, flags);
    // The index is read while the drag is still on, then the drag is ended before the bar hears of
    // the release.
    const int i = mSliders.GetSelected();
    mSliders.EndDrag();
    OnSliderReleased(i);
    return true;
}
