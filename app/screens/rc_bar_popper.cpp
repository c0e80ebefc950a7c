// The right-click bar's popper and the status line.
#include "app/screens/rc_bar_popper.h"

#include "app/actions/locations.h"
#include "app/actors/time_blocks.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/ui/control_persist.h"
#include "app/ui/fading_text_control.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/parent_control.h"
#include "engine/core/timer.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"

#include <cstdio>

namespace {
RCBarPopper* gCurrent = nullptr;

// Before the controls it may hold.
constexpr int kPopperOrder = 200;
GRuntimeClass* const kPopperBases[] = {&EventHandler::sRuntimeClass, &GNotifyTarget::sRuntimeClass};

constexpr const char* kStatusFont = "f_status_fade";
constexpr GPoint kStatusOrigin{5, 5};

// Whether the format is safe to fill with two ints: at most two conversions, each a plain
// decimal one with optional flags and width, "%%" allowed.
bool IsScoreFormat(const std::string& format) {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string_view("-+ 0#").find(format[i]) != std::string::npos)
            ++i;
        int width = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            width = width * 10 + (format[i] - '0');
            if (width > 64)
                return false;
            ++i;
        }
        if (i >= format.size() || (format[i] != 'd' && format[i] != 'i'))
            return false;
        if (++conversions > 2)
            return false;
    }
    return true;
}
} // namespace

GRuntimeClass RCBarPopper::sRuntimeClass("RCBarPopper", RCBarPopper::kVersionWithLayout,
                                         sizeof(RCBarPopper), kPopperOrder, nullptr,
                                         &RCBarPopper::PersistMembers, &RCBarPopper::PersistCurrent,
                                         2, kPopperBases);

std::string FormatScoreText(const std::string& format, int score, int maxScore) {
    const char* used = IsScoreFormat(format) ? format.c_str() : "%d/%d";
    const int length = std::snprintf(nullptr, 0, used, score, maxScore);
    if (length < 0)
        return std::string();
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), used, score, maxScore);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

RCBarPopper::RCBarPopper() {
    sRuntimeClass.AddInstance(this);
    // Core with its base parts: a load finds the whole popper again by any of its records.
    for (const void* part : {static_cast<const void*>(static_cast<EventHandler*>(this)),
                             static_cast<const void*>(static_cast<GNotifyTarget*>(this))})
        for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next)
            if (GInstanceRecord* record = cls->FindInstance(part))
                record->mKind = kInstanceCore;
    gCurrent = this;
    ListenToScore();
    mpTimer = std::make_unique<Timer>();
    // The line shows again after a load, which keeps the popper's own timer.
    KeepOutOfSaves(mpTimer.get());
    mpTimer->mPeriod = kStatusHoldMs;
    mpTimer->mNotify = GNotification(this, kStatusTimer);
}

RCBarPopper::~RCBarPopper() {
    mpRCBar.reset();
    HideStatus();
    mpTimer->Stop();
    if (gCurrent == this)
        gCurrent = nullptr;
    sRuntimeClass.RemoveInstance(this);
}

bool RCBarPopper::PersistMembers(void* object, GPersistState& s, int version) {
    auto* popper = static_cast<RCBarPopper*>(object);
    const bool loading = !s.IsSaving();
    bool ok = true;
    if (!loading || version >= kVersionWithLayout) {
        // The layout's record, which a load reads from the file again.
        ok = popper->mLayout.Persist(s, "mSpec");
    } else {
        // Older saves hold no layout: the next bar reads the file as it is now.
        popper->mLayout = RCBarDataHolder();
    }
    ok = PersistInt(s, "mStatusState", popper->mStatusState, kStatusNone) && ok;
    ok = PersistOwned(s, "mpRCBar", popper->mpRCBar) && ok;
    ok = PersistOwned(s, "mpStatus", popper->mpStatus) && ok;
    // The timer stays out of saves (it is written as none): the popper keeps its own, unless
    // a save holds one, which it then takes.
    Timer* timer = popper->mpTimer.get();
    ok = PersistPointer(s, "mpTimer", timer) && ok;
    if (GPersistLoader* loader = s.GetLoader(); loader != nullptr && timer != nullptr &&
                                                timer != popper->mpTimer.get() &&
                                                loader->Claim(timer)) {
        popper->mpTimer.reset(timer);
        KeepOutOfSaves(timer);
        timer->mNotify = GNotification(popper, kStatusTimer);
    }
    ok = PersistPointer(s, "mStatusLayer", popper->mStatusLayer) && ok;
    if (!loading)
        return ok;
    // A state the line does not have, or a line without its layer, is no line.
    if (popper->mpStatus == nullptr || popper->mStatusLayer == nullptr ||
        popper->mStatusState < kStatusNone || popper->mStatusState > kStatusFading)
        popper->HideStatus();
    return ok;
}

bool RCBarPopper::PersistCurrent(GPersistState& s, int) {
    RCBarPopper* current = gCurrent;
    const bool ok = PersistPointer(s, "mpCurrentRCBarPopper", current);
    // The popper lives for the whole run: a save without one leaves it.
    if (!s.IsSaving() && current != nullptr)
        gCurrent = current;
    return ok;
}

bool RCBarPopper::Exists() {
    return gCurrent != nullptr;
}

RCBarPopper* RCBarPopper::Get() {
    return gCurrent;
}

bool RCBarPopper::OnRightClick(GPoint point, int) {
    if (!mLayout)
        mLayout = ReadRCBarLayout();
    mpRCBar.reset();
    mpRCBar = std::make_unique<RCBar>(mLayout, point);
    return true;
}

void RCBarPopper::CloseBar() {
    mpRCBar.reset();
}

void RCBarPopper::ListenToScore() {
    App* app = GetApp();
    if (app != nullptr && app->mScoreMgr != nullptr)
        app->mScoreMgr->SetScoreListener(GetHandle());
}

void RCBarPopper::PrepareForSave() {
    mpRCBar.reset();
    HideStatus();
    mpTimer->Stop();
}

void RCBarPopper::OnActivate(int time) {
    EventHandler::OnActivate(time);
    ListenToScore();
    GNotification(this, kShowStatus).Send();
}

void RCBarPopper::OnDeactivate(int time) {
    EventHandler::OnDeactivate(time);
    // The bar goes when the notification comes, not here: its own button may be what closed
    // the layer, and the bar is still inside that button's notification. It hides itself at
    // once on the same deactivation.
    if (mpRCBar != nullptr)
        GNotification(this, kDeleteBar).Send();
    HideStatus();
    mpTimer->Stop();
}

void RCBarPopper::OnStateMessage(int state) {
    EventHandler::OnStateMessage(state);
    if (state != StageMgr::kStateChanged)
        return;
    // A warp (the stairs, a script, the console) leaves the layer active, so no activation
    // names the place arrived at: the line shows it as an arrival through a door does. The
    // pointer resting at the top keeps the line shown, brought up to date.
    if (mStatusState == kStatusShown && mpStatus != nullptr)
        mpStatus->SetText(StatusText());
    else if (IsActive())
        GNotification(this, kShowStatus).Send();
}

void RCBarPopper::StartCountdown() {
    mpTimer->AttachToTopLayer();
    mpTimer->Start();
    mStatusState = kStatusCounting;
}

bool RCBarPopper::OnMouseMove(GPoint point, GPoint, int) {
    if (point.y <= kStatusEdge) {
        switch (mStatusState) {
        case kStatusNone:
            ShowStatus();
            break;
        case kStatusCounting:
            mpTimer->Stop();
            mStatusState = kStatusShown;
            break;
        case kStatusFading:
            if (mpStatus != nullptr)
                mpStatus->StopFade();
            HideStatus();
            ShowStatus();
            break;
        default:
            break;
        }
    } else if (mStatusState == kStatusShown) {
        StartCountdown();
    }
    return false;
}

std::string RCBarPopper::StatusText() {
    RCBarGame& game = GetRCBarGame();
    const std::string place =
        game.GetString(std::string("loc_") + GetLocationCode(game.GetLocation()));
    const std::string dayTime =
        game.GetString(std::string("day") + GetTimeBlockCode(game.GetTimeBlock()));
    const std::string score =
        FormatScoreText(game.GetString("ScoreText"), game.GetScore(), game.GetMaxScore());
    return place + ", " + dayTime + ", " + score;
}

void RCBarPopper::ShowStatus() {
    RCBarGame& game = GetRCBarGame();
    if (game.GetCurrentLayerType() == kLayerMovie)
        return;
    if (mpStatus != nullptr)
        HideStatus();
    ParentControl* layer = UIHooks().GetCurrentLayer();
    if (layer == nullptr)
        return;
    // Without its own font the line takes the default one; without either there is no line.
    auto present = [](const std::string& font) {
        return gFileMgr != nullptr && gFileMgr->Exists((font + ".fon").c_str());
    };
    const char* font = present(kStatusFont)             ? kStatusFont
                       : present(FontMgr::kDefaultFont) ? FontMgr::kDefaultFont
                                                        : nullptr;
    if (font == nullptr)
        return;
    mpStatus = std::make_unique<FadingTextControl>();
    KeepOutOfSaves(mpStatus.get());
    mpStatus->SetFontByName(font);
    mpStatus->SetText(StatusText());
    mpStatus->MoveTo(kStatusOrigin);
    layer->AddChild(mpStatus.get());
    mStatusLayer = layer;
    mpStatus->Show(true);
    mStatusState = kStatusShown;
    if (mpRCBar != nullptr)
        mpRCBar->UpdateTexts();
}

void RCBarPopper::HideStatus() {
    if (mpStatus != nullptr) {
        // The layer may be gone already (a load deletes the layers it does not keep).
        if (mStatusLayer != nullptr && G_RUNTIME_CLASS(ParentControl)->FindInstance(mStatusLayer))
            mStatusLayer->RemoveChild(mpStatus.get());
        mpStatus->Show(false);
        mpStatus.reset();
    }
    mStatusLayer = nullptr;
    mStatusState = kStatusNone;
}

void RCBarPopper::Notify(int code) {
    switch (code) {
    case kDeleteBar:
        mpRCBar.reset();
        break;
    case kHideStatus:
        HideStatus();
        break;
    case kStatusTimer:
        mpTimer->Stop();
        if (mpStatus != nullptr) {
            const GNotification done(this, kHideStatus);
            mpStatus->StartFade(kStatusFadeMs, &done);
            mStatusState = kStatusFading;
        } else {
            mStatusState = kStatusNone;
        }
        break;
    case kShowStatus:
        ShowStatus();
        if (mStatusState == kStatusShown)
            StartCountdown();
        break;
    case kCinematicsMessage: {
        RCBarGame& game = GetRCBarGame();
        if (!mLayout)
            mLayout = ReadRCBarLayout();
        game.ShowMessage(game.IsCinematicsOn() ? mLayout->mCinematicEnableText
                                               : mLayout->mCinematicDisableText);
        break;
    }
    default:
        break;
    }
}

void JoinRCBarPopper(ParentControl& layer) {
    RCBarPopper* popper = RCBarPopper::Get();
    if (popper == nullptr)
        return;
    TDeferredPtrList<EventHandler>& handlers = layer.GetEventHandlers();
    for (int i = 0; i < handlers.GetCount(); ++i)
        if (handlers.GetAt(i) == popper)
            return;
    layer.AddEventHandler(popper);
}
