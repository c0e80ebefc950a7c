/*
 * Tells which disc volumes are present and turns changes into arrival and removal events. The
 * system version merges the optical volumes of the mount table with the configured directories
 * into one map from root to label, and a poll compares a new map with the one kept from before.
 * Its queries answer from that kept map, so they change only when events are polled. The scripted
 * version queues events as discs are inserted or removed, and its schedule advances with the
 * number of waits.
 */
#include "platform/os/removable_media.h"

#include "platform/os/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace plat {

bool RemovableMedia::IsOnDrive(const std::string& path) {
    for (const auto& drive : ListDrives()) {
        const auto& root = drive.root;
        // The prefix must end at a component border: root "/media/cd" covers "/media/cd/a" but not
        // "/media/cdrom/a". A root that ends in "/" already supplies the border.
        if (!root.empty() && path.compare(0, root.size(), root) == 0 &&
            (path.size() == root.size() || path[root.size()] == '/' || root.back() == '/')) {
            return true;
        }
    }
    return false;
}

namespace {

// Octal escapes of /proc/self/mountinfo ("\040" for a blank).
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash with fewer than three characters after it is copied as it is.
        if (text[i] == '\\' && i + 3 < text.size()) {
            // Base 8 turns "040" into 32, a blank; the three digits are then skipped along with
            // the backslash.
            out += char(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

class SystemRemovableMedia : public RemovableMedia {
public:
    SystemRemovableMedia() {
        // Opened before the first scan, so that a mount made between the two is still signalled on
        // this descriptor. The scans read through a stream of their own.
        mFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (const char* configured = std::getenv("TQ5_DISCS")) {
            std::stringstream list(configured);
            std::string item;
            while (std::getline(list, item, ';')) {
                // Splits at the first "=", so the directory itself may contain one. An entry
                // without "=" or with nothing before it is ignored, and a directory listed twice
                // keeps the later label.
                const auto eq = item.find('=');
                if (eq != std::string::npos && eq > 0) {
                    mConfigured[item.substr(eq + 1)] = item.substr(0, eq);
                }
            }
        }
        // The order matters: Scan starts from a copy of mMounted. Discs present now go straight
        // into mKnown, so they are listed by ListDrives but bring no arrival event.
        mMounted = ScanMounts();
        mKnown = Scan();
    }
    ~SystemRemovableMedia() override {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }

    std::vector<DiscDriveInfo> ListDrives() override {
        std::vector<DiscDriveInfo> drives;
        for (const auto& [root, label] : mKnown) {
            (void)label;
            // The mount point serves as both id and root, so the id of an event is also the path
            // of the disc's files.
            drives.push_back({root, root});
        }
        return drives;
    }

    bool GetVolumeLabel(const std::string& id, std::string& label) override {
        // Looks in the map of the last poll without touching the disc; `label` is left alone when
        // the id is unknown.
        auto it = mKnown.find(id);
        if (it == mKnown.end()) {
            return false;
        }
        label = it->second;
        return true;
    }

    std::vector<MediaEvent> PollEvents() override {
        std::vector<MediaEvent> events;
        // This runs every frame: the mount table is read again only after the kernel said it
        // changed. Configured directories come and go without mounts, so they are looked at
        // each time, with one access() each.
        const bool mountsChanged = mFd < 0 || MountsChanged();
        if (mountsChanged)
            mMounted = ScanMounts();
        else if (mConfigured.empty())
            return events;
        // Only the roots are compared, not the labels. Removals are reported before arrivals, and
        // mKnown is replaced last because both loops need the old map.
        auto now = Scan();
        for (const auto& [root, label] : mKnown) {
            (void)label;
            if (!now.count(root)) {
                events.push_back({root, false});
            }
        }
        for (const auto& [root, label] : now) {
            (void)label;
            if (!mKnown.count(root)) {
                events.push_back({root, true});
            }
        }
        mKnown = std::move(now);
        return events;
    }

    void WaitForChange(int timeoutMs) override {
        // Without a descriptor there is nothing to watch, so the full time is slept; PollEvents
        // then rescans the mount table at each call.
        if (mFd < 0) {
            plat::Sleep(uint32_t(timeoutMs));
            return;
        }
        pollfd p{mFd, POLLPRI, 0};
        ::poll(&p, 1, timeoutMs);
    }

    void Sleep(int ms) override { plat::Sleep(uint32_t(ms)); }

private:
    // True once after each change of the mount table; reading the table to its end lets the
    // kernel signal the next change.
    bool MountsChanged() {
        pollfd p{mFd, POLLPRI, 0};
        // The zero timeout makes this a mere question, so a frame is not held up by it.
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLPRI | POLLERR)))
            return false;
        char buffer[4096];
        ::lseek(mFd, 0, SEEK_SET);
        while (::read(mFd, buffer, sizeof buffer) > 0) {
        }
        return true;
    }

    // Mount point -> label, for optical volumes and configured directories.
    std::map<std::string, std::string> Scan() {
        // Configured directories are laid over the mounts, so one that is also an optical mount
        // gets its configured label. A directory that cannot be read counts as a disc that is not
        // inserted.
        std::map<std::string, std::string> found = mMounted;
        for (const auto& [root, label] : mConfigured) {
            if (::access(root.c_str(), R_OK) == 0) {
                found[root] = label;
            }
        }
        return found;
    }

    static std::map<std::string, std::string> ScanMounts() {
        std::ifstream info("/proc/self/mountinfo");
        std::stringstream text;
        text << info.rdbuf();
        return ParseOpticalMounts(text.str());
    }

    int mFd = -1;
    std::map<std::string, std::string> mConfigured; // root -> label
    std::map<std::string, std::string> mMounted;    // the mount table's part, as last read
    std::map<std::string, std::string> mKnown;
};

} // namespace

// Works on text alone, which lets it run on a made-up mount table. In "36 25 11:0 / /media/DISC1
// ro shared:1 - iso9660 /dev/sr0 ro" field 4 is the mount point and the field after "-" the type,
// giving "/media/DISC1" with the label "DISC1".
std::map<std::string, std::string> ParseOpticalMounts(std::string_view mountInfo) {
    std::map<std::string, std::string> found;
    std::istringstream info{std::string(mountInfo)};
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part) {
            parts.push_back(part);
        }
        // The number of optional fields before the "-" varies from line to line, so the type has
        // to be found from the separator and not by a fixed index.
        size_t dash = 0;
        while (dash < parts.size() && parts[dash] != "-") {
            ++dash;
        }
        // Skips lines too short to have a mount point and those where no "-" was found or nothing
        // follows it.
        if (parts.size() < 5 || dash + 1 >= parts.size()) {
            continue;
        }
        const std::string& type = parts[dash + 1];
        if (type == "iso9660" || type == "udf") {
            // Unescaping comes after the split at blanks, so a mount point with a blank in it
            // stays one field until here.
            const std::string mount = Unescape(parts[4]);
            const auto slash = mount.find_last_of('/');
            found[mount] = slash == std::string::npos ? mount : mount.substr(slash + 1);
        }
    }
    return found;
}

std::unique_ptr<RemovableMedia> MakeSystemRemovableMedia() {
    return std::make_unique<SystemRemovableMedia>();
}

// The first drive with the id wins. The pointer refers into mDrives, so it must not be kept across
// an AddDrive, which may move the elements.
FakeRemovableMedia::Drive* FakeRemovableMedia::Find(const std::string& id) {
    for (auto& d : mDrives) {
        if (d.id == id) {
            return &d;
        }
    }
    return nullptr;
}

void FakeRemovableMedia::AddDrive(const std::string& id, const std::string& root) {
    mDrives.push_back({id, root, "", false});
}

void FakeRemovableMedia::Insert(const std::string& id, const std::string& label) {
    if (auto* d = Find(id)) {
        d->label = label;
        d->hasDisc = true;
    }
    // The event is queued even for an id that was not added, though GetVolumeLabel then still
    // answers false.
    mEvents.push_back({id, true});
}

void FakeRemovableMedia::Remove(const std::string& id) {
    if (auto* d = Find(id)) {
        // The old label stays stored, but GetVolumeLabel refuses it while hasDisc is false.
        d->hasDisc = false;
    }
    mEvents.push_back({id, false});
}

void FakeRemovableMedia::ScheduleInsert(int afterWaits, const std::string& id,
                                        const std::string& label) {
    // Stored as an absolute wait number: after 3 waits, afterWaits 2 gives 5, and the disc arrives
    // in the fifth WaitForChange.
    mScheduled.push_back({mWaits + afterWaits, id, label, true});
}

void FakeRemovableMedia::ScheduleRemove(int afterWaits, const std::string& id) {
    mScheduled.push_back({mWaits + afterWaits, id, "", false});
}

std::vector<DiscDriveInfo> FakeRemovableMedia::ListDrives() {
    std::vector<DiscDriveInfo> drives;
    for (const auto& d : mDrives) {
        drives.push_back({d.id, d.root});
    }
    return drives;
}

bool FakeRemovableMedia::GetVolumeLabel(const std::string& id, std::string& label) {
    auto* d = Find(id);
    if (!d || !d->hasDisc) {
        return false;
    }
    label = d->label;
    return true;
}

std::vector<MediaEvent> FakeRemovableMedia::PollEvents() {
    auto events = std::move(mEvents);
    // A moved-from vector has no specified content, so it is cleared before new events are added.
    mEvents.clear();
    return events;
}

void FakeRemovableMedia::WaitForChange(int) {
    ++mWaits;
    for (auto it = mScheduled.begin(); it != mScheduled.end();) {
        if (it->atWait <= mWaits) {
            // Copied because erase destroys the element. Insert and Remove leave mScheduled alone,
            // so the iterator stays valid, and entries due at the same wait run in the order they
            // were scheduled.
            const auto s = *it;
            it = mScheduled.erase(it);
            s.insert ? Insert(s.id, s.label) : Remove(s.id);
        } else {
            ++it;
        }
    }
}

} // namespace plat
