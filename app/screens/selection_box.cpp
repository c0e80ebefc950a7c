// The pop-up list of the graphics bars.
#include "app/screens/selection_box.h"

#include "app/ui/layer.h"
#include "app/ui/mouse_trap.h"
#include "app/ui/text_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kHighlightColor = 0xFFFFFF;
constexpr float kHighlightOpacity = 0.5f;
constexpr std::uint32_t kBoxGrey = 0x858585;
// The box keeps this far inside the screen's left and right edges.
constexpr int kEdgeMargin = 2;
// The graphics bars make their lists; a save or load closes the bars first: no factory.
GRuntimeClass* const kSelectionBoxBases[] = {&ParentControl::sRuntimeClass,
                                             &GNotifyTarget::sRuntimeClass};
} // namespace

GRuntimeClass SelectionDisplayBox::sRuntimeClass("SelectionDisplayBox", 2,
                                                 sizeof(SelectionDisplayBox),
                                                 GRuntimeClass::kDefaultOrder, nullptr,
                                                 &SelectionDisplayBox::PersistMembers, nullptr, 2,
                                                 kSelectionBoxBases);

// A null abort leaves mAbortNotify as it was default-made. The trap joins the current layer here,
// while the box itself joins only in AddToLayer, so the trap is the earlier child of the two.
// mLayer is a plain pointer that the destructor uses again, so the layer has to outlive the box.
SelectionDisplayBox::SelectionDisplayBox(GPoint origin, GSize size, const GNotification* abort)
    : mHighlight(GRect(), kHighlightColor, kHighlightOpacity) {
    sRuntimeClass.AddInstance(this);
    if (abort != nullptr)
        mAbortNotify = *abort;
    AddChildBack(&mHighlight);
    const GRect screen = GetScreenRect();
    // The trap spans the whole screen and not just the box; its report comes back through Notify.
    mTrap = std::make_unique<MouseTrap>(this, GPoint(0, 0), screen.GetSize(), this, true);
    mLayer = UIHooks().GetCurrentLayer();
    if (mLayer != nullptr) {
        mLayer->AddChild(mTrap.get());
        mTrap->Show(true);
    }
    FontMgr* fonts = GetFontMgr();
    // Without a font, LineHeight and LineExtra give 0 and the rows get no height.
    mpFont = fonts != nullptr ? fonts->GetFont(kFont) : nullptr;
    mFrame.SetControl(this);
    mFrame.SetFrameSprites("rc_box_corner_tl", "rc_box_corner_br", "rc_box_corner_bl",
                           "rc_box_corner_tr", "rc_box_side", "rc_box_top");
    mFrame.SetColorBackground(kBoxGrey, 1.0f);
    // OnRectChanged rebuilds the frame, so the sprites and colour are set before the size and
    // place change the rectangle.
    SetSize(size);
    MoveTo(origin);
}

// The rows and the highlight are members, destroyed before the ParentControl base. They are taken
// off the child list first, or the base would be left with pointers to dead controls.
SelectionDisplayBox::~SelectionDisplayBox() {
    sRuntimeClass.RemoveInstance(this);
    if (mLayer != nullptr) {
        mLayer->RemoveChild(mTrap.get());
        mLayer->RemoveChild(this);
    }
    for (const auto& row : mText)
        RemoveChild(row.get());
    RemoveChild(&mHighlight);
}

// The height of the text alone, without the gap between lines: a step of 14 with an extra of 2
// gives 12.
int SelectionDisplayBox::LineHeight() const {
    return mpFont != nullptr ? mpFont->GetLineStep() - mpFont->GetLineExtra() : 0;
}

int SelectionDisplayBox::LineExtra() const {
    return mpFont != nullptr ? mpFont->GetLineExtra() : 0;
}

// Gives 0 without an engine or when the sprite can't be loaded; the rows then start right after
// the line gap.
int SelectionDisplayBox::SideWidth() const {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 0;
    const std::uint32_t side = engine->TryLoadSprite("rc_box_side", 0);
    return side != 0 ? engine->GetSpriteSize(side).cx : 0;
}

// Rows touch: each is h + e high and the next starts at its bottom. With h 12, e 2 and s 3, row 1
// of a box whose left, top and right are 100, 50 and 200 is (105, 66, 195, 80).
GRect SelectionDisplayBox::RowRect(const GRect& box, int i) const {
    const int h = LineHeight();
    const int e = LineExtra();
    const int s = SideWidth();
    const int top = box.top + e + i * (h + e);
    return GRect(box.left + e + s, top, box.right - (e + s), top + h + e);
}

// Measures the text, widens the box if the text doesn't fit, then places the row and sets the
// height from the new row count. The item isn't stored until the end, so n is both the number of
// earlier rows and the new row's index.
void SelectionDisplayBox::AddItem(const SelectionItem& item) {
    auto row = std::make_unique<TextControl>();
    row->SetFont(mpFont);
    row->SetText(item.mText);
    const int n = GetRowCount();
    GRect box = mRect;
    GRect r = RowRect(box, n);
    const int textWidth = row->GetRect().GetSize().cx;
    if (r.right - r.left < textWidth) {
        // The box grows to the left first, and what would pass the left margin goes to the right
        // instead. With e 2 and s 3, a box from 100 to 200 has 90 for text; a text of 200 moves
        // the left edge to -10, which becomes a box from 2 to 212, again with 200 inside.
        box.left -= textWidth - (r.right - r.left);
        if (box.left < kEdgeMargin) {
            box.right += kEdgeMargin - box.left;
            box.left = kEdgeMargin;
        }
        // A text wider than the screen is cut rather than pushing the box off its right edge.
        const int rightLimit = GetScreenRect().right - kEdgeMargin;
        if (box.right > rightLimit)
            box.right = std::max(box.left, rightLimit);
        SetRect(box);
        // Only the sides moved, so the earlier rows keep their top and bottom and take the new
        // left and right.
        for (int i = 0; i < n; ++i) {
            const GRect wide = RowRect(box, i);
            GRect old = mText[i]->GetRect();
            mText[i]->SetRect(GRect(wide.left, old.top, wide.right, old.bottom));
            mText[i]->SetCentering(true, 1);
        }
        // The first r was worked out from the narrower box.
        r = RowRect(box, n);
    }
    row->SetRect(r);
    row->SetCentering(true, 1);
    row->Show(true);
    // mItems and mText grow together: GetRowCount counts the first and RowAt uses that count to
    // index the second. The row is added as a child before the move, which empties the local
    // pointer.
    mItems.push_back(item);
    AddChildBack(row.get());
    mText.push_back(std::move(row));
    const int h = LineHeight();
    const int e = LineExtra();
    // One line gap stays free above the rows and one below: two rows with h 12 and e 2 make 2 * 14
    // + 4 = 32. The height given to the constructor lasts only until the first item.
    SetSize(GSize(mRect.right - mRect.left, (n + 1) * (h + e) + 2 * e));
}

void SelectionDisplayBox::AddToLayer() {
    if (mLayer != nullptr)
        mLayer->AddChild(this);
    Show(true);
}

// Gives -1 for a point on the frame or in the margins, so callers test the result before indexing.
int SelectionDisplayBox::RowAt(GPoint point) const {
    for (int i = 0; i < GetRowCount(); ++i)
        if (mText[i]->ContainsPoint(point))
            return i;
    return -1;
}

// A move off the rows hides the highlight and still counts as handled.
bool SelectionDisplayBox::OnMouseOver(GPoint point) {
    const int i = RowAt(point);
    if (i < 0) {
        if (mHighlight.IsVisible())
            mHighlight.Hide();
        return true;
    }
    const GRect row = mText[i]->GetRect();
    const int e = LineExtra();
    // The highlight reaches past the row by the side sprite's width at each end: for a box from
    // 100 to 200 with e 2 it runs from 102 to 198.
    mHighlight.SetRect(GRect(mRect.left + e, row.top, mRect.right - e, row.bottom));
    if (!mHighlight.IsVisible())
        mHighlight.Show(true);
    return true;
}

bool SelectionDisplayBox::OnLButtonUp(GPoint point) {
    const int i = RowAt(point);
    if (i < 0)
        return false;
    // Sent from a local copy, with no member touched afterwards, so a receiver may delete the box
    // in answer to it.
    GNotification chosen = mItems[i].mNotify;
    chosen.Send();
    return true;
}

void SelectionDisplayBox::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    // The frame and its grey ground go first so that the highlight and rows are drawn over them.
    mFrame.Draw(target, clip);
    ParentControl::Draw(target, clip);
}

void SelectionDisplayBox::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    ParentControl::OnRectChanged(oldRect, newRect);
    mFrame.Rebuild();
}

void SelectionDisplayBox::Notify(int code) {
    if (code != MouseTrap::kReportCode)
        return;
    // A local copy again, since the abort's receiver may delete the box.
    GNotification abort = mAbortNotify;
    abort.Send();
}

bool SelectionItem::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kGroup);
    bool ok = PersistStringOrEmpty(s, "mText", mText);
    // The call stands before "&& ok" so that the notification is still read or written when the
    // text has failed.
    ok = mNotify.Persist(s, "mNotify") && ok;
    return ok;
}

// Works on a copy of the items. A load fills the copy, clears the box and passes each item through
// AddItem, which appends to mItems and so must not run over that same vector. The font is restored
// before that, because AddItem measures the text with it.
bool SelectionDisplayBox::PersistMembers(void* object, GPersistState& s, int) {
    auto* box = static_cast<SelectionDisplayBox*>(object);
    std::vector<SelectionItem> items = box->mItems;
    bool ok = PersistSequence(s, "mItems", items);
    ok = PersistFont(s, "mpFont", box->mpFont) && ok;
    ok = box->mAbortNotify.Persist(s, "mAbortNotify") && ok;
    if (s.IsSaving())
        return ok;
    // The rows go and come again in order, each widening the box as it did when added.
    if (box->mHighlight.IsVisible())
        box->mHighlight.Hide();
    for (const auto& row : box->mText)
        box->RemoveChild(row.get());
    box->mText.clear();
    box->mItems.clear();
    // Back to the height of an empty box, the two line gaps; the width is kept and AddItem widens
    // it only where a text needs more.
    box->SetSize(GSize(box->mRect.right - box->mRect.left, 2 * box->LineExtra()));
    for (const SelectionItem& item : items)
        box->AddItem(item);
    return ok;
}
