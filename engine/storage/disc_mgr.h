#pragma once
// The disc manager: knows the disc drives and which numbered game disc sits in each (by the
// volume label: the number after its first three characters), follows arrivals and removals,
// and runs the wait for a disc behind a replaceable prompter.

#include "engine/core/disc_service.h"
#include "engine/core/notify.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class RemovableMedia;
}

struct GDiscDrive {
    std::string mLetter; // the drive's id
    int mDisc = 0;       // 0: none, or not a game disc
    int mState = 1;      // 1 unknown, 2 identified
};

// Shows the insert-disc prompt. The game's insert-disc screen replaces it; until then the
// base class shows "Insert CD %d (for %s)" in a message box.
class GDiscPrompter {
public:
    virtual ~GDiscPrompter() = default;
    virtual void SetFlags(int flags) { mFlags = flags; }
    virtual void Hide() {}
    virtual void Show() {}
    virtual void ShowPrompt(int disc, const char* description);
    virtual void AfterPrompt() {}
    virtual void BeginPrompt() {}
    virtual void EndPrompt() {}
    virtual void SignalWrongDisc(bool on) { (void)on; }

protected:
    int mFlags = 0;
};

class GDiscMgr : public GDiscService {
public:
    static constexpr int kWaitFound = 1;
    static constexpr int kWaitQuit = 2;

    // Null: the system's drives.
    explicit GDiscMgr(std::unique_ptr<plat::RemovableMedia> media = nullptr);
    ~GDiscMgr() override;
    GDiscMgr(const GDiscMgr&) = delete;
    GDiscMgr& operator=(const GDiscMgr&) = delete;

    void SetPrompter(std::unique_ptr<GDiscPrompter> prompter);
    GDiscPrompter& GetPrompter() { return *mpPrompter; }

    void ScanDrives();
    void IdentifyDisc(GDiscDrive& drive);
    void IdentifyAll();
    GDiscDrive* FindDrive(int disc);
    void ListDrivesWithDisc(std::vector<std::string>& out) const;
    void ListDrives(std::vector<std::string>& out) const;
    // The directory holding the files of a drive's disc.
    std::string GetDriveRoot(const std::string& letter) const;
    // Whether a native path lies on one of the drives (at or below its directory).
    bool IsOnDiscDrive(const std::string& path) const;

    // Delivers the media events of the platform, on the main thread.
    void PollMedia();
    void OnMediaArrived(const std::string& letter);
    void OnMediaRemoved(const std::string& letter);

    void StartPrompt(int disc, const char* description, bool cancelAllowed);
    // kWaitFound when the disc is in a drive, kWaitQuit when the player quit. Blocks on media
    // changes between message checks instead of spinning.
    int WaitForDisc(int disc);
    void EndPrompt();
    bool IsPrompting() const { return mbPrompting; }
    int GetCurrentDisc() const { return mCurrentDisc; }

    void SetNotifications(const GNotification& inserted, const GNotification& removed) {
        mInserted = inserted;
        mRemoved = removed;
    }
    // Once a frame: delivers media changes (unless a prompt is waiting for them itself) and
    // keeps the current disc spinning.
    void Tick(int now) override;
    // While suspended (the display is being built again) ticks neither poll the drives nor keep
    // the disc spinning. Nested; each Suspend wants its Resume.
    void Suspend() { ++mSuspended; }
    void Resume() { mSuspended = mSuspended > 0 ? mSuspended - 1 : 0; }
    bool IsSuspended() const { return mSuspended > 0; }
    void SetKeepAlive(bool enabled, int periodMs) {
        mbKeepAliveEnabled = enabled;
        mKeepAlivePeriod = periodMs;
    }

    // The disc number of a volume label: the decimal number after the first three characters,
    // 0 when there is none or it does not fit an int.
    static int DiscNumberFromLabel(const std::string& label);

    // Where the next keep-alive read of the probe file starts.
    int64_t GetKeepAliveOffset() const { return mKeepAliveOffset; }

private:
    void Post(const GNotification& n);
    // Reads a little of the disc's probe file, each time at another place.
    void KeepAlive(const GDiscDrive& drive);

    std::unique_ptr<plat::RemovableMedia> mpMedia;
    std::unique_ptr<GDiscPrompter> mpPrompter;
    std::vector<GDiscDrive> mDrives;
    int mKeepAlivePeriod = 3000;
    int mLastKeepAlive = 0;
    bool mbKeepAliveEnabled = false;
    int mSuspended = 0;
    bool mbPrompting = false;
    bool mbQuitSeen = false;
    int mQuitCode = 0;
    int mWantedDisc = 0;
    int mCurrentDisc = 0;
    std::string mProbePath = "/data/common.vrn";
    int64_t mKeepAliveReadSize;
    int64_t mKeepAliveBase = 0;
    int64_t mKeepAliveOffset = 0;
    GNotification mInserted;
    GNotification mRemoved;
};

// Lets the engine make a disc manager over the system's drives at start-up.
void InstallDiscService();
