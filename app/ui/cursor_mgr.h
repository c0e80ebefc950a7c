#pragma once
// The cursors by name. A cursor named N is described by "N.cur" (a sequence, "Hotspot" and
// "Allow Fading" in its unnamed section); without a readable description it is the bitmap N,
// one frame at the sequence's default rate, its hot spot at the top-left.
#include "app/ui/cursor_spec.h"
#include "engine/core/runtime_class.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GPersistState;
class StaticConfig;

class CursorMgr {
public:
    static constexpr const char* kDefaultCursor = "c_point";
    static constexpr const char* kWaitCursor = "c_wait";

    // The configuration gives "Global Fading" (section "Cursor"), the fading of cursors whose
    // description does not say; none: false.
    explicit CursorMgr(StaticConfig* config = nullptr);
    virtual ~CursorMgr();
    CursorMgr(const CursorMgr&) = delete;
    CursorMgr& operator=(const CursorMgr&) = delete;

    // The cursor of that name (case ignored; null or empty: the default cursor), read the
    // first time it is asked for; with load its frames are loaded too. The manager keeps it.
    CursorSpec* GetCursorSpec(const char* name, bool load);

    // A cursor from the text of its description. Lines and values that do not read leave
    // their defaults and add a problem naming the file and the line.
    static std::unique_ptr<CursorSpec> ReadLook(const std::string& name, std::string_view text,
                                                const std::string& file, bool globalFading,
                                                std::vector<std::string>& problems);
    // The bitmap of that name as a one-frame cursor; without the bitmap, a cursor of no frames.
    static std::unique_ptr<CursorSpec> BitmapLook(const std::string& name, bool globalFading);

    std::vector<std::unique_ptr<CursorSpec>> mCursorSpecs;

    // The application's cursors are a class of their own in saves: the App names them.
    G_DECLARE_RUNTIME_CLASS()
    // Every look the manager keeps ("mCursorSpecs", an owning list), saved with the App. A load
    // gives each saved look's hot spot, fading and sequence to the manager's look of that name
    // (made when the run has no look of that name), so whoever holds one of the manager's looks
    // keeps it; the looks the run read since and the save does not name stay as they are. Without a
    // manager an empty list is saved, and a load reads the list and lets it go.
    static bool PersistLooks(GPersistState& state, CursorMgr* manager);
    // Takes over what the load just read (see above); called once everything is read, before
    // the looks the load made are dropped.
    void TakeSavedLooks();

    // The cache cookie of "Global Fading" (0 until it is read).
    std::uint32_t GetFadingCookie() const { return mFadingCookie; }

private:
    bool GlobalFading();

    StaticConfig* mConfig = nullptr;
    std::uint32_t mFadingCookie = 0;
    // The looks the load in progress read (with their serials), until it ends.
    std::vector<std::pair<CursorSpec*, int>> mSavedLooks;
};
