#pragma once
// Removable media for the disc manager. On Linux a disc is a mounted iso9660 or udf volume,
// or a directory configured as one (TQ5_DISCS="LABEL=/dir;LABEL2=/dir2"); its volume label
// is the mount directory's last component, or the configured label. Arrivals and removals are
// found by watching /proc/self/mountinfo. Tests use FakeRemovableMedia instead.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct DiscDriveInfo {
    std::string id;   // stands in for the drive letter
    std::string root; // where the disc's files are
};

struct MediaEvent {
    std::string id;
    bool arrived = false; // false: removed
};

class RemovableMedia {
public:
    virtual ~RemovableMedia() = default;
    virtual std::vector<DiscDriveInfo> ListDrives() = 0;
    // False when the drive holds no readable disc.
    virtual bool GetVolumeLabel(const std::string& id, std::string& label) = 0;
    // Arrivals and removals since the last call.
    virtual std::vector<MediaEvent> PollEvents() = 0;
    // Blocks until media may have changed or `timeoutMs` passed; never spins.
    virtual void WaitForChange(int timeoutMs) = 0;
    virtual void Sleep(int ms) = 0;
    // Whether `path` lies on one of the drives.
    bool IsOnDrive(const std::string& path);
};

std::unique_ptr<RemovableMedia> MakeSystemRemovableMedia();

// The optical volumes (iso9660, udf) of a mount table in the form of /proc/self/mountinfo:
// mount point -> volume label (the mount point's last component).
std::map<std::string, std::string> ParseOpticalMounts(std::string_view mountInfo);

// A scriptable stand-in: drives are added by the test, discs inserted and removed on demand
// or after a number of waits, sleeps are recorded instead of taken.
class FakeRemovableMedia : public RemovableMedia {
public:
    void AddDrive(const std::string& id, const std::string& root);
    void Insert(const std::string& id, const std::string& label);
    void Remove(const std::string& id);
    // Runs `action` when the wait number `afterWaits` (counted from now, 1 = the next) begins.
    void ScheduleInsert(int afterWaits, const std::string& id, const std::string& label);
    void ScheduleRemove(int afterWaits, const std::string& id);

    std::vector<DiscDriveInfo> ListDrives() override;
    bool GetVolumeLabel(const std::string& id, std::string& label) override;
    std::vector<MediaEvent> PollEvents() override;
    void WaitForChange(int timeoutMs) override;
    void Sleep(int ms) override { mSleeps.push_back(ms); }

    int mWaits = 0;
    std::vector<int> mSleeps;

private:
    struct Drive {
        std::string id, root, label;
        bool hasDisc = false;
    };
    struct Scheduled {
        int atWait;
        std::string id, label;
        bool insert;
    };
    Drive* Find(const std::string& id);
    std::vector<Drive> mDrives;
    std::vector<MediaEvent> mEvents;
    std::vector<Scheduled> mScheduled;
};

} // namespace plat
