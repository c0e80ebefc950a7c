// Composition nodes.
#include "engine/display/composite_node.h"

#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws a tree of sprites onto a surface, redrawing what changed. Setters that alter a node mark
// it dirty; Draw then walks the tree, painting a node before or after its children according to
// its kind, and a repaint carries over to whatever lies on top. DrawSelf finds the sprite's
// surface through the engine, cuts it to an ancestor's rectangle and blits it. A lock count above
// zero stops a node's own drawing.
bool SameBits(const GBlitFx& a, const GBlitFx& b) {
    // Bits rather than float equality, so a NaN opacity equals itself and does not cause a redraw
    // on each call.
    return std::memcmp(&a.mFunction, &b.mFunction, sizeof a.mFunction) == 0 &&
           std::memcmp(&a.mSrcOpacity, &b.mSrcOpacity, sizeof a.mSrcOpacity) == 0 &&
           std::memcmp(&a.mDstOpacity, &b.mDstOpacity, sizeof a.mDstOpacity) == 0 &&
           a.mAlphaChannel == b.mAlphaChannel && a.mReserved == b.mReserved;
}

} // namespace

CompositeNode::CompositeNode(int kind, int flags) : mKind(kind), mFlags(flags) {}

CompositeNode::~CompositeNode() = default;

CompositeNode* CompositeNode::AddChild(std::unique_ptr<CompositeNode> child) {
    if (!child)
        return nullptr;
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

// Changes under a lock are not noted; LockUpdates marks the whole branch when the lock ends.
void CompositeNode::MarkDirty() {
    if (mLockCount == 0)
        mDirty = true;
}

void CompositeNode::MarkBranchDirty() {
    mDirty = true;
    for (const auto& child : mChildren)
        child->MarkBranchDirty();
}

void CompositeNode::SetSprite(std::uint32_t sprite) {
    if (sprite == mSprite)
        return;
    mSprite = sprite;
    MarkDirty();
}

void CompositeNode::SetBlitFx(const GBlitFx* fx) {
    if (!fx) {
        const bool wasUsed = mBlitFxUsed;
        mBlitFx = GBlitFx{};
        mBlitFxUsed = false;
        if (wasUsed && mSprite)
            MarkDirty();
        return;
    }
    if (mBlitFxUsed && SameBits(*fx, mBlitFx))
        return;
    mBlitFx = *fx;
    mBlitFxUsed = true;
    MarkDirty();
}

void CompositeNode::UseBlitFx(bool use) {
    // A default effect has function 0, for which DrawSelf passes no effect, so ignoring the
    // request changes no pixels.
    if (SameBits(mBlitFx, GBlitFx{}) && !mBlitFxUsed) {
        SetBlitFx(nullptr);
        return;
    }
    if (use != mBlitFxUsed) {
        mBlitFxUsed = use;
        MarkDirty();
    }
}

// Resets the source even when the rectangle is unchanged, so SetSourceRect must come after this
// call.
void CompositeNode::SetRect(const GRect& rect) {
    // The source is the whole of the new rectangle's size.
    mSourceRect = GRect(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    if (rect == mRect)
        return;
    mRect = rect;
    MarkDirty();
}

void CompositeNode::SetSourceRect(const GRect& rect) {
    if (rect == mSourceRect)
        return;
    mSourceRect = rect;
    MarkDirty();
}

// Children hold target coordinates, so they shift by the same step: moving a node from x 10 to 15
// takes a child at 12 to 17.
void CompositeNode::MoveTo(GPoint point) {
    const int dx = point.x - mRect.left, dy = point.y - mRect.top;
    for (const auto& child : mChildren)
        child->MoveTo(GPoint(child->mRect.left + dx, child->mRect.top + dy));
    if (dx == 0 && dy == 0)
        return;
    mRect.Offset(dx, dy);
    MarkDirty();
}

// Locks nest; only the first lock and last unlock mark the branch. Surplus unlocks stop at zero.
void CompositeNode::LockUpdates(bool lock) {
    const bool was = mLockCount != 0;
    mLockCount += lock ? 1 : -1;
    if (mLockCount < 0)
        mLockCount = 0;
    if (was != (mLockCount != 0))
        MarkBranchDirty();
}

bool CompositeNode::IsDirty() const {
    return mDirty && mLockCount == 0 && mSprite != 0;
}

bool CompositeNode::AnyDescendantDirty() const {
    for (const auto& child : mChildren)
        if (child->IsDirty() || child->AnyDescendantDirty())
            return true;
    return false;
}

GSurface* CompositeNode::GetSpriteSurface() const {
    Ventrix* engine = GetEngine();
    GSprite* sprite = engine ? engine->GetSprite(mSprite) : nullptr;
    return sprite ? sprite->GetSurface() : nullptr;
}

bool CompositeNode::Draw(GSurface& target, bool force) {
    const bool canDraw = mSprite != 0 && mLockCount == 0;
    bool drewSelf = false;
    if (mKind == kDrawsFirst && canDraw &&
        (force || mDirty || (!(mFlags & kNoRedrawForChild) && AnyDescendantDirty()))) {
        // A sprite that is the target itself is not blitted onto itself, but counts as drawn so
        // that its children are repainted.
        if (GetSpriteSurface() != &target)
            DrawSelf(target);
        mDirty = false;
        drewSelf = true;
    }
    // A node drawn after its children lies over them: when it changes, they are drawn again
    // first, or its see-through parts would keep showing its old picture (lids shut for good).
    const bool coversChanged = mKind != kDrawsFirst && canDraw && mDirty;
    bool childDrew = false;
    // Draw stands left of the ||, so each child is drawn even after one has answered true.
    for (const auto& child : mChildren)
        childDrew = child->Draw(target, force || drewSelf || coversChanged) || childDrew;
    if (mKind != kDrawsFirst && canDraw && (force || mDirty || childDrew)) {
        DrawSelf(target);
        drewSelf = true;
    }
    return drewSelf || childDrew;
}

void CompositeNode::DrawSelf(GSurface& target) {
    mDirty = false;
    GSurface* source = GetSpriteSurface();
    if (!source)
        return;
    const GBlitFx* fx = mBlitFxUsed && mBlitFx.mFunction != 0 ? &mBlitFx : nullptr;
    const CompositeNode* clipper = mParent;
    // Only the nearest clipping ancestor counts; groups and kNoClip nodes are passed over.
    while (clipper && (clipper->mKind == kGroup || (clipper->mFlags & kNoClip)))
        clipper = clipper->mParent;
    if (!clipper) {
        target.Blit(*source, mRect.left, mRect.top, &mSourceRect, fx);
        return;
    }
    const GRect& clip = clipper->mRect;
    const GRect cut(std::max(mRect.left, clip.left), std::max(mRect.top, clip.top),
                    std::min(mRect.right, clip.right), std::min(mRect.bottom, clip.bottom));
    if (!cut.IsValid())
        return;
    // Moves the source by as much as was cut off: a node at (0,0) clipped to (10,5) starts reading
    // 10 right and 5 down.
    GRect from(mSourceRect.left + cut.left - mRect.left, mSourceRect.top + cut.top - mRect.top, 0,
               0);
    from.right = std::min(mSourceRect.right, from.left + cut.right - cut.left);
    from.bottom = std::min(mSourceRect.bottom, from.top + cut.bottom - cut.top);
    if (from.IsValid())
        target.Blit(*source, cut.left, cut.top, &from, fx);
}
