// The cursor thread, the painter stack and the cursor's part of a page flip.
#include "engine/display/mouse_painter.h"

#include "engine/core/debug_category.h"
#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/display/surface_dc.h"
#include "platform/display/surface.h"
#include "platform/os/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

// Changed only under the paint lock, so the thread never uses a painter being destroyed.
GMousePainter* gCurrentPainter = nullptr;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

plat::Surface* SpriteSurface(std::uint32_t sprite) {
    Ventrix* engine = GetEngine();
    return engine ? FindSpriteSurface(*engine, sprite) : nullptr;
}

// Copies the source rectangle to the point, cut to both surfaces.
void Copy(plat::Surface* dest, GPoint at, plat::Surface* source, GRect from) {
    if (!dest || !source)
        return;
    const int dx = at.x - from.left, dy = at.y - from.top;
    from.left = std::max({from.left, 0, -dx});
    from.top = std::max({from.top, 0, -dy});
    from.right = std::min({from.right, source->Width(), dest->Width() - dx});
    from.bottom = std::min({from.bottom, source->Height(), dest->Height() - dy});
    if (from.left >= from.right || from.top >= from.bottom)
        return;
    const plat::Rect src{from.left, from.top, from.right, from.bottom};
    const plat::Rect dst{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy};
    dest->Blt(&dst, source, &src, 0, nullptr);
}

GRect Sized(GSize size) {
    return GRect(0, 0, size.cx, size.cy);
}

bool Overlap(const GRect& a, const GRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

GPoint ClientOrigin() {
    Ventrix* engine = GetEngine();
    return engine ? engine->m_ClientOrigin : GPoint();
}

} // namespace

GMousePainter::GMousePainter() {
    GMouse::Get(); // the default painter goes first
    sRuntimeClass.AddInstance(this);
    TakeScreenSize();
    Push();
}

GMousePainter::GMousePainter(DeferPushTag) {
    GMouse::Get();
    sRuntimeClass.AddInstance(this);
    TakeScreenSize();
    // Not on the stack yet: a pop before the push has nothing to undo.
}

GMousePainter::GMousePainter(DefaultTag) {
    // Exists in every run: a save refers to it, a load finds it.
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
    TakeScreenSize();
    Push();
}

void GMousePainter::SetCurrent(GMousePainter* painter) {
    GMouse& mouse = GMouse::Instance();
    std::lock_guard<std::recursive_mutex> guard(mouse.mPaintLock);
    if (painter)
        gCurrentPainter = painter;
}

void GMousePainter::TakeScreenSize() {
    // The screen as it is, not the mode asked for: a fall-back can make it smaller.
    if (GetEngine() != nullptr)
        mSize = GSize(gScreenWidth, gScreenHeight);
}

void GMousePainter::Push() {
    GMouse& mouse = GMouse::Instance();
    std::lock_guard<std::recursive_mutex> guard(mouse.mPaintLock);
    mPrevious = gCurrentPainter;
    gCurrentPainter = this;
}

GMousePainter::~GMousePainter() {
#ifndef NDEBUG
    // By now a derived painter's own part is gone, and the cursor thread may have been calling
    // into it right up to here.
    if (mOverrides && !mPopped) {
        std::fprintf(stderr, "GMousePainter: a painter of a derived class was destroyed before "
                             "it popped itself\n");
        std::abort();
    }
#endif
    sRuntimeClass.RemoveInstance(this);
    Pop();
}

void GMousePainter::Pop() {
    GMouse& mouse = GMouse::Instance();
    // The cursor thread holds the paint lock for the whole of a round, from taking the current
    // painter to its last call: this waits for a round under way.
    std::lock_guard<std::recursive_mutex> guard(mouse.mPaintLock);
    if (mPopped)
        return;
    mPopped = true;
    if (gCurrentPainter == this) {
        gCurrentPainter = mPrevious;
        return;
    }
    // Not the newest: unlink it so no painter keeps pointing at it.
    for (GMousePainter* p = gCurrentPainter; p; p = p->mPrevious)
        if (p->mPrevious == this) {
            p->mPrevious = mPrevious;
            break;
        }
}

GMousePainter* GMousePainter::GetCurrent() {
    GMouse::Get();
    GMousePainter* painter = gCurrentPainter;
#ifndef NDEBUG
    if (painter != nullptr && !painter->mOverrides.load(std::memory_order_relaxed) &&
        typeid(*painter) != typeid(GMousePainter))
        painter->mOverrides = true;
#endif
    return painter;
}

GRect GMousePainter::GetRect(GPoint p) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return GRect(p.x - mHotSpot.x, p.y - mHotSpot.y, p.x - mHotSpot.x + mSize.cx,
                 p.y - mHotSpot.y + mSize.cy);
}

void GMousePainter::Paint(std::uint32_t target, GPoint position) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    Ventrix* engine = GetEngine();
    if (!engine || !mSprite)
        return;
    const GRect rect = GetRect(position);
    const GRect source = Sized(mSize);
    engine->BlitSprite(target, mSprite, GPoint(rect.left, rect.top), &source, &mBlitFx);
}

void GMousePainter::SetSprite(std::uint32_t sprite) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mSprite = sprite;
    if (Ventrix* engine = GetEngine())
        mSize = engine->GetSpriteSize(sprite);
}

void GMousePainter::SetBlitFx(const GBlitFx* fx) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mBlitFx = fx ? *fx : GBlitFx{};
}

void GMousePainter::SetHotSpot(GPoint hotSpot) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mHotSpot = hotSpot;
}

GMouse& GMouse::Instance() {
    static GMouse mouse;
    return mouse;
}

GMouse& GMouse::Get() {
    GMouse& mouse = Instance();
    static GMousePainter defaultPainter{GMousePainter::DefaultTag{}};
    return mouse;
}

GMouse::~GMouse() {
    StopThread();
}

void GMouse::CreateSurfaces(GSize area, int periodMs) {
    // The paint lock first, wherever both are taken: a present holds it while its painter may
    // show or hide the cursor (the mouse lock), so the other order could deadlock.
    std::lock_guard<std::recursive_mutex> paint(mPaintLock);
    std::lock_guard<std::recursive_mutex> guard(mMouseLock);
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    ReleaseSurfaces();
    mStop = false;
    mActive = true;
    mArea = GSize(std::max(1, area.cx), std::max(1, area.cy));
    mUnder = engine->CreateSprite("(MouseUnder)", mArea.cx, mArea.cy, kKindScreen);
    mWork = engine->CreateSprite("(MouseWork)", 2 * mArea.cx, 2 * mArea.cy, kKindScreen);
    engine->GetSprite(mUnder)->SetLockTracked(false);
    engine->GetSprite(mWork)->SetLockTracked(false);
    mUnderSurface = SpriteSurface(mUnder);
    mWorkSurface = SpriteSurface(mWork);
    mLastRect = mSavedRect = GRect();
    mPeriod = periodMs;
    if (mPeriod > 0)
        StartThread();
}

void GMouse::ReleaseSurfaces() {
    // Held while the thread is joined: the thread only ever tries the paint lock, so it ends
    // its round instead of waiting for it.
    std::lock_guard<std::recursive_mutex> paint(mPaintLock);
    std::lock_guard<std::recursive_mutex> guard(mMouseLock);
    if (!mActive)
        return;
    mActive = false;
    StopThread();
    // The cursor the thread left on the primary goes with the surfaces that remember it.
    const GPoint origin = ClientOrigin();
    if (mLastRect.IsValid() && !mPaused)
        Copy(GetDisplayState().mPrimary.get(),
             GPoint(mLastRect.left + origin.x, mLastRect.top + origin.y), mUnderSurface,
             Sized(mLastRect.GetSize()));
    if (Ventrix* engine = GetEngine())
        for (std::uint32_t sprite : {mUnder, mWork})
            if (GSprite* s = engine->GetSprite(sprite)) {
                engine->UnlockSprite(sprite);
                engine->m_Sprites.Delete(s);
            }
    mUnder = mWork = 0;
    mUnderSurface = mWorkSurface = nullptr;
    mLastRect = mSavedRect = GRect();
    mPaused = false; // a flip that was under way ends with the surfaces
}

void GMouse::StartThread() {
    {
        std::lock_guard<std::mutex> wait(mWaitLock);
        mStop = false;
    }
    mTimer.ClearWake();
    mNextTick = NowMs();
    // The thread looks painters' sprites up while this thread makes and deletes sprites.
    if (Ventrix* engine = GetEngine())
        engine->m_Sprites.SetGuarded(true);
    mThread = std::thread([this] { ThreadMain(); });
}

void GMouse::StopThread() {
    if (!mThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> wait(mWaitLock);
        mStop = true;
    }
    mTimer.Wake();
    mThread.join();
}

bool GMouse::Stopping() {
    std::lock_guard<std::mutex> wait(mWaitLock);
    return mStop;
}

void GMouse::ThreadMain() {
    while (!Stopping()) {
        Ventrix* engine = GetEngine();
        const bool disabled =
            engine && (engine->m_DebugCategories & DebugCategoryBit(kDebugDisableAsyncMouse));
        // A flip has just drawn the cursor: the thread waits out the rest of its period. Each
        // flip moves the tick on in the timer itself, so while frames come the thread sleeps
        // through them instead of waking at every tick they moved.
        const std::int64_t next = mNextTick;
        if (!disabled && next - NowMs() > 0) {
            mTimer.SetDeadline(next);
            mTimer.Wait();
            continue;
        }
        if (!disabled)
            Move(false);
        const std::int64_t now = NowMs();
        mNextTick = now + mPeriod;
        mTimer.SetDeadline(now + std::max(1, mPeriod));
        mTimer.Wait();
    }
}

void GMouse::SetCount(int count) {
    std::lock_guard<std::recursive_mutex> paint(mPaintLock);
    std::lock_guard<std::recursive_mutex> guard(mMouseLock);
    const bool was = mShowCount > 0;
    mShowCount = count;
    const bool is = mShowCount > 0;
    if (was != is)
        if (GMousePainter* painter = GMousePainter::GetCurrent())
            painter->OnVisibilityChanged(is);
}

void GMouse::SetShowCount(int count) {
    SetCount(count);
}

void GMouse::ShowCursor(bool show) {
    std::lock_guard<std::recursive_mutex> paint(mPaintLock);
    std::lock_guard<std::recursive_mutex> guard(mMouseLock);
    SetCount(mShowCount + (show ? 1 : -1));
}

void GMouse::SetCursorVisible(bool visible) {
    SetCount(visible ? 1 : 0);
}

GRect GMouse::GetCursorRect(GPoint position) {
    std::lock_guard<std::recursive_mutex> guard(mPaintLock);
    GMousePainter* painter = GMousePainter::GetCurrent();
    if (mShowCount <= 0 || !painter)
        return GRect();
    GRect rect = painter->GetRect(position);
    if (mActive) {
        rect.right = std::min(rect.right, rect.left + mArea.cx);
        rect.bottom = std::min(rect.bottom, rect.top + mArea.cy);
    }
    return rect.IsValid() ? rect : GRect();
}

void GMouse::PaintCursor(std::uint32_t target, GPoint position) {
    PaintCursorOnto(target, nullptr, position);
}

void GMouse::PaintCursorOnto(std::uint32_t target, plat::Surface* targetSurface, GPoint position) {
    std::lock_guard<std::recursive_mutex> guard(mPaintLock);
    GMousePainter* painter = GMousePainter::GetCurrent();
    if (mShowCount <= 0 || !painter)
        return;
    // Composed in the right half of the work buffer (the left half may hold a saved
    // background), so a cursor larger than the saved area is cut to it.
    plat::Surface* work = mWorkSurface;
    const GRect rect = GetCursorRect(position);
    if (mActive && work && target != mWork) {
        const GSize size = rect.GetSize();
        const GPoint at(rect.left, rect.top);
        Copy(work, GPoint(mArea.cx, 0), targetSurface ? targetSurface : SpriteSurface(target),
             rect);
        painter->Paint(mWork, GPoint(position.x - at.x + mArea.cx, position.y - at.y));
        // Any other target is looked up again: the painter may have let its surface go.
        Copy(targetSurface ? targetSurface : SpriteSurface(target), at, work,
             GRect(mArea.cx, 0, mArea.cx + size.cx, size.cy));
        return;
    }
    painter->Paint(target, position);
}

void GMouse::Tick() {
    Move(true);
}

void GMouse::Move(bool mayWait) {
    // The thread only tries its locks: whoever holds one may be stopping the thread, and a
    // thread that waited for it would never be joined. A busy lock costs it one period's move.
    using Lock = std::unique_lock<std::recursive_mutex>;
    const auto take = [mayWait](Lock& lock, std::recursive_mutex& mutex) {
        lock = mayWait ? Lock(mutex) : Lock(mutex, std::try_to_lock);
        return lock.owns_lock();
    };
    Lock paint;
    if (!take(paint, mPaintLock))
        return;
    GMousePainter* painter = GMousePainter::GetCurrent();
    plat::Surface* primary = GetDisplayState().mPrimary.get();
    plat::Surface* under = mUnderSurface;
    plat::Surface* work = mWorkSurface;
    if (mPaused || !mActive || !painter || !primary || !under || !work)
        return;
    Lock painterLock;
    if (!take(painterLock, painter->GetLock()))
        return;
    // The primary's lock for the whole move: drawing contexts on the primary take it too, so
    // a move never interleaves with them.
    Lock primaryLock;
    if (GSurface* primarySurface = GSurfaceDC::GetPrimarySurface())
        if (!take(primaryLock, primarySurface->GetMutex()))
            return;
    const bool visible = mShowCount > 0;
    if (visible)
        painter->OnBeforeThreadPaint();
    const GPoint pos = GetMousePos();
    const GRect rect = visible ? GetCursorRect(pos) : GRect();
    const GPoint origin = ClientOrigin();
    const GRect old = mLastRect;
    // A cursor cut to the scratch size would paint past its rectangle in the composed union;
    // it takes the plain path, whose copy back is only the rectangle.
    const bool cut = visible && !(painter->GetRect(pos) == rect);
    if (!cut && rect.IsValid() && old.IsValid() && Overlap(rect, old)) {
        GRect all = rect;
        all.left = std::min(rect.left, old.left);
        all.top = std::min(rect.top, old.top);
        all.right = std::max(rect.right, old.right);
        all.bottom = std::max(rect.bottom, old.bottom);
        GRect onScreen = all;
        onScreen.Offset(origin.x, origin.y);
        Copy(work, GPoint(), primary, onScreen);
        Copy(work, GPoint(old.left - all.left, old.top - all.top), under, Sized(old.GetSize()));
        GRect saved = rect;
        saved.Offset(-all.left, -all.top);
        Copy(under, GPoint(), work, saved);
        painter->Paint(mWork, GPoint(pos.x - all.left, pos.y - all.top));
        Copy(primary, GPoint(onScreen.left, onScreen.top), work, Sized(all.GetSize()));
        mLastRect = rect;
        return;
    }
    if (old.IsValid())
        Copy(primary, GPoint(old.left + origin.x, old.top + origin.y), under, Sized(old.GetSize()));
    mLastRect = GRect();
    if (!rect.IsValid())
        return;
    GRect onScreen = rect;
    onScreen.Offset(origin.x, origin.y);
    Copy(under, GPoint(), primary, onScreen);
    Copy(work, GPoint(), primary, onScreen);
    painter->Paint(mWork, GPoint(pos.x - rect.left, pos.y - rect.top));
    Copy(primary, GPoint(onScreen.left, onScreen.top), work, Sized(rect.GetSize()));
    mLastRect = rect;
}

void GMouse::BeginPresent() {
    std::lock_guard<std::recursive_mutex> paint(mPaintLock);
    Ventrix* engine = GetEngine();
    GMousePainter* painter = GMousePainter::GetCurrent();
    if (!mActive || !engine || !painter)
        return;
    mPaused = true;
    std::lock_guard<std::recursive_mutex> painterLock(painter->GetLock());
    const GDisplayState& d = GetDisplayState();
    plat::Surface* under = mUnderSurface;
    plat::Surface* work = mWorkSurface;
    if (engine->GetScreenBufferCount() >= 2) {
        mSavedRect = mLastRect;
        Copy(work, GPoint(), under, Sized(mLastRect.GetSize()));
    } else {
        mSavedRect = GRect();
    }
    if (mShowCount <= 0) {
        mLastRect = GRect();
        return;
    }
    painter->OnBeforePresentPaint();
    const GPoint pos = GetMousePos();
    mLastRect = GetCursorRect(pos);
    Copy(under, GPoint(), d.mScreen.get(), mLastRect);
    // The screen sprite is looked up once for the paint: screen sprites are never purged, and
    // the display is not made anew while this thread presents.
    PaintCursorOnto(d.mScreenSprite, SpriteSurface(d.mScreenSprite), pos);
}

void GMouse::EndPresent() {
    std::lock_guard<std::recursive_mutex> paint(mPaintLock);
    Ventrix* engine = GetEngine();
    if (!mActive || !engine)
        return;
    const GDisplayState& d = GetDisplayState();
    const int buffers = engine->GetScreenBufferCount();
    const GRect rect = buffers < 2 ? mLastRect : mSavedRect;
    plat::Surface* from = (buffers < 2 ? mUnderSurface : mWorkSurface);
    plat::Surface* to = buffers >= 3 && d.mScreen2 ? d.mScreen2.get() : d.mScreen.get();
    if (rect.IsValid())
        Copy(to, GPoint(rect.left, rect.top), from, Sized(rect.GetSize()));
    const std::int64_t next = NowMs() + mPeriod;
    mNextTick = next;
    // The thread's sleep ends a period after this flip, not at the tick it went to sleep for.
    if (mThread.joinable())
        mTimer.SetDeadline(next);
    mPaused = false;
}

GPoint GMouse::GetMousePos() const {
    return GPoint(mX.load(), mY.load());
}

void GMouse::SetMousePos(GPoint point) {
    OnMouseMove(point);
    const GPoint origin = ClientOrigin();
    plat::SetCursorPos(point.x + origin.x, point.y + origin.y);
}

void GMouse::OnMouseMove(GPoint point) {
    mX.store(point.x);
    mY.store(point.y);
}
