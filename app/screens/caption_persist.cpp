// Saved forms of the captions and their manager. The manager is found again by a load (it is
// core), so every layer's saved list names the one manager; the captions are made by the load
// and claimed by the manager, which lets the ones it showed before go.
#include "app/screens/caption_mgr.h"

#include "app/actions/dialogue_mgr.h"
#include "app/ui/control_persist.h"
#include "app/world/game/app.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <vector>

namespace {

// Loaded sizes and places stay where the caption's arithmetic cannot overflow.
constexpr int kMaxExtent = 1 << 20;

// A table of line values; a load keeps what fits the table and zeroes the rest.
bool PersistLineTable(GPersistState& s, const char* name, std::array<int, Caption::kMaxLines>& t) {
    std::vector<int> values(t.begin(), t.end());
    const bool ok = PersistSequence(s, name, values);
    if (!s.IsSaving()) {
        t.fill(0);
        std::copy_n(values.begin(), std::min(values.size(), t.size()), t.begin());
    }
    return ok;
}

} // namespace

bool Caption::PersistStatic(GPersistState& s, int) {
    const bool ok = PersistInt(s, "mNextHandle", mNextHandle, 1);
    // Handle 0 means "no caption".
    if (!s.IsSaving() && mNextHandle <= 0)
        mNextHandle = 1;
    return ok;
}

bool Caption::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<Caption*>(object);
    bool ok = PersistInt(s, "mHandle", c->mHandle, 0);
    ok = PersistString(s, "mText", c->mText, "") && ok;
    ok = PersistFont(s, "mFont", c->mFont) && ok;
    ok = PersistInt(s, "mNumLines", c->mNumLines, 0) && ok;
    // Each value is bounded as it is read: a read that fails further on ends the load there.
    c->mNumLines = std::clamp(c->mNumLines, 0, kMaxLines);
    ok = PersistLineTable(s, "mBreakOffsets", c->mBreakOffsets) && ok;
    ok = PersistLineTable(s, "mXOffsets", c->mXOffsets) && ok;
    ok = PersistInt(s, "mYOffset", c->mYOffset, 0) && ok;
    c->mYOffset = std::clamp(c->mYOffset, 0, kMaxExtent);
    ok = PersistInt(s, "mWidth", c->mWidth, 0) && ok;
    c->mWidth = std::clamp(c->mWidth, 0, kMaxExtent);
    ok = PersistPoint(s, "mLowerLeft", c->mLowerLeft, GPoint()) && ok;
    c->mLowerLeft.x = std::clamp(c->mLowerLeft.x, -kMaxExtent, kMaxExtent);
    c->mLowerLeft.y = std::clamp(c->mLowerLeft.y, -kMaxExtent, kMaxExtent);
    ok = PersistOwned(s, "mpTimer", c->mpTimer) && ok;
    if (!s.IsSaving()) {
        if (c->mFont == nullptr)
            if (FontMgr* fonts = GetFontMgr())
                c->mFont = fonts->GetFont("f_cherryred");
    }
    return ok;
}

bool CaptionMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* mgr = static_cast<CaptionMgr*>(object);
    bool ok = true;
    for (std::size_t i = 0; i < kCaptionColorCount; ++i)
        ok = PersistFont(s, ("m" + std::string(kCaptionColors[i])).c_str(), mgr->mColorFonts[i]) &&
             ok;
    std::vector<Caption*> captions;
    for (const auto& caption : mgr->mCaptions)
        captions.push_back(caption.get());
    ok = PersistSequence(s, "mCaptions", captions) && ok;
    ok = PersistBool(s, "mbUseBackground", mgr->mbUseBackground, false) && ok;
    if (!s.IsSaving())
        mgr->AdoptLoadedCaptions(captions, s);
    return ok;
}

namespace {

// The dialogue manager loads before the captions: its running lines are back by now.
bool IsHeldByRunningLine(int handle) {
    const DialogueMgr* dialogue = GetDialogueMgr();
    return dialogue != nullptr && handle != 0 &&
           std::any_of(dialogue->GetLines().begin(), dialogue->GetLines().end(),
                       [handle](const auto& line) { return line->mCaptionHandle == handle; });
}

} // namespace

void CaptionMgr::AdoptLoadedCaptions(const std::vector<Caption*>& loaded, GPersistState& s) {
    // Only captions this load made, each once: a crafted save cannot give the manager a
    // caption another owner deletes.
    GPersistLoader* loader = s.GetLoader();
    std::deque<std::unique_ptr<Caption>> kept;
    for (Caption* caption : loaded)
        if (caption != nullptr && loader != nullptr && loader->Claim(caption))
            kept.emplace_back(caption);
    // The captions shown before the load go; so does any caption the lists name that the
    // manager does not hold.
    for (const auto& old : mCaptions)
        RemoveChild(old.get());
    mCaptions = std::move(kept);
    std::vector<Control*> strays;
    mChildControls.ForEach([&](Control* child) {
        const bool held = std::any_of(mCaptions.begin(), mCaptions.end(),
                                      [child](const auto& c) { return c.get() == child; });
        if (!held && child != &mBackground && Caption::sRuntimeClass.FindInstance(child) != nullptr)
            strays.push_back(child);
    });
    for (Control* stray : strays)
        RemoveChild(stray);
    for (const auto& caption : mCaptions) {
        caption->mManager = this;
        if (!HasChild(caption.get()))
            AddChild(caption.get(), false);
        Timer* timer = caption->mpTimer.get();
        if (timer == nullptr || timer->mParent != this || !timer->mRunning) {
            // A line that plays on after the load times its caption out when it ends.
            if (!IsHeldByRunningLine(caption->mHandle))
                caption->SetTimeout(kLoadedTimeout, Timer::kGameTime, this);
        } else {
            // The timeout removes this caption and no other.
            timer->mNotify =
                GNotification(static_cast<GNotifyTarget*>(caption.get()), Caption::kTimeoutCode);
            if (!HasBroadcastTarget(timer)) {
                AddBroadcastTarget(timer, false);
                timer->mRegistered = true;
            }
        }
    }
    UpdateEnabled(true);
    UpdateBackground();
}
