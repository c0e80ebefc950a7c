#pragma once
// A small retained 2-D scene graph: nodes compose sprites into a target surface and only the
// branches that changed are drawn again. Moving a node moves its children; a node is drawn cut
// to the rectangle of its nearest clipping ancestor. A parent owns its children.
#include "engine/core/rect.h"
#include "engine/display/blit_fx.h"

#include <cstdint>
#include <memory>
#include <vector>

class GSurface;

class CompositeNode {
public:
    // Kind 1 draws itself before its children; kind 2 groups and never clips.
    enum : int { kDrawsFirst = 1, kGroup = 2 };
    // Flag bit 0: does not clip its descendants; bit 1: not redrawn merely for a dirty
    // descendant.
    enum : int { kNoClip = 0x1, kNoRedrawForChild = 0x2 };

    CompositeNode(int kind, int flags);
    virtual ~CompositeNode();
    CompositeNode(const CompositeNode&) = delete;
    CompositeNode& operator=(const CompositeNode&) = delete;

    virtual void SetRect(const GRect& rect);
    virtual void SetSourceRect(const GRect& rect);
    virtual void MoveTo(GPoint point);
    virtual void LockUpdates(bool lock);

    // Takes the child over; returns it.
    CompositeNode* AddChild(std::unique_ptr<CompositeNode> child);
    void SetSprite(std::uint32_t sprite);
    // Null resets to the default effect, not in use.
    void SetBlitFx(const GBlitFx* fx);
    void UseBlitFx(bool use);

    // Dirty, not locked, and with a sprite.
    bool IsDirty() const;
    // True when anything was drawn.
    bool Draw(GSurface& target, bool force);

    const GRect& GetRect() const { return mRect; }
    const GRect& GetSourceRect() const { return mSourceRect; }
    CompositeNode* GetParent() const { return mParent; }
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    CompositeNode* GetChild(int i) const { return mChildren[static_cast<std::size_t>(i)].get(); }

private:
    void MarkDirty();
    void MarkBranchDirty();
    bool AnyDescendantDirty() const;
    void DrawSelf(GSurface& target);
    GSurface* GetSpriteSurface() const;

    int mKind;
    int mFlags;
    std::uint32_t mSprite = 0;
    GBlitFx mBlitFx;
    bool mBlitFxUsed = false;
    GRect mRect;
    GRect mSourceRect;
    bool mDirty = true;
    int mLockCount = 0;
    CompositeNode* mParent = nullptr;
    std::vector<std::unique_ptr<CompositeNode>> mChildren;
};
