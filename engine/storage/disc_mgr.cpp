/*
 * Keeps a list of drives with the disc number read from each volume label, and updates it from the
 * platform's media events. Outside a prompt, Tick takes those events and keeps the current disc
 * spinning with small timed reads. For a prompt the calls go StartPrompt, WaitForDisc, EndPrompt:
 * meanwhile Tick leaves the events to the wait loop, and a quit met there is held until EndPrompt
 * posts it again. A successful wait is what sets the current disc, so there are no keep-alive
 * reads before one.
 */
#include "engine/storage/disc_mgr.h"

#include "engine/core/ventrix.h"
#include "platform/os/file.h"
#include "platform/os/message_queue.h"
#include "platform/os/removable_media.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {
const char* const kLabelPrefix = "TQ5"; // only its length counts
constexpr int kWaitSliceMs = 100;
constexpr int64_t kKeepAliveStride = 0x200000; // between two keep-alive reads
} // namespace

void GDiscPrompter::ShowPrompt(int disc, const char* description) {
    if (Ventrix* engine = GetEngine()) {
        engine->ShowMessage("Insert CD %d (for %s)", disc, description ? description : "");
    }
}

// The drives are listed here but not identified: each counts as having no disc until IdentifyAll
// or an arrival event reads its label.
GDiscMgr::GDiscMgr(std::unique_ptr<plat::RemovableMedia> media)
    : mpMedia(media ? std::move(media) : plat::MakeSystemRemovableMedia()),
      mpPrompter(std::make_unique<GDiscPrompter>()),
      mKeepAliveReadSize(static_cast<int64_t>(plat::AllocationGranularity())) {
    ScanDrives();
}

GDiscMgr::~GDiscMgr() = default;

// Null brings back the base prompter, so mpPrompter is never null and its callers need no check.
void GDiscMgr::SetPrompter(std::unique_ptr<GDiscPrompter> prompter) {
    mpPrompter = prompter ? std::move(prompter) : std::make_unique<GDiscPrompter>();
}

// Only adds drives. One that is gone stays in the list, so an id is never entered twice. Adding
// may move the elements, so a pointer from FindDrive must not be kept across a scan.
void GDiscMgr::ScanDrives() {
    for (const auto& drive : mpMedia->ListDrives()) {
        bool known = false;
        for (const auto& d : mDrives) {
            known = known || d.mLetter == drive.id;
        }
        if (!known) {
            mDrives.push_back({drive.id, 0, 1});
        }
    }
}

// The prefix is skipped, not compared, and reading stops at the first character that is no digit:
// "TQ52" and "ABC2x" both give 2, while "TQ5" alone gives 0.
int GDiscMgr::DiscNumberFromLabel(const std::string& label) {
    const size_t prefix = std::char_traits<char>::length(kLabelPrefix);
    if (label.size() <= prefix) {
        return 0;
    }
    // Read without overflow: a label of many digits names no disc.
    const long number = std::strtol(label.c_str() + prefix, nullptr, 10);
    return number > 0 && number <= std::numeric_limits<int>::max() ? static_cast<int>(number) : 0;
}

void GDiscMgr::IdentifyDisc(GDiscDrive& drive) {
    // Cleared first, so a label that cannot be read leaves no number from the disc before.
    drive.mDisc = 0;
    drive.mState = 1;
    std::string label;
    if (mpMedia->GetVolumeLabel(drive.mLetter, label)) {
        if (const int disc = DiscNumberFromLabel(label)) {
            drive.mDisc = disc;
            drive.mState = 2;
        }
    }
}

void GDiscMgr::IdentifyAll() {
    for (auto& d : mDrives) {
        IdentifyDisc(d);
    }
}

GDiscDrive* GDiscMgr::FindDrive(int disc) {
    // 0 marks a drive without a game disc, so a search for 0 would otherwise find an empty drive.
    // Tick relies on this while no current disc is set.
    if (disc <= 0) {
        return nullptr;
    }
    for (auto& d : mDrives) {
        if (d.mDisc == disc) {
            return &d;
        }
    }
    return nullptr;
}

void GDiscMgr::ListDrivesWithDisc(std::vector<std::string>& out) const {
    for (const auto& d : mDrives) {
        if (d.mDisc != 0) {
            out.push_back(d.mLetter);
        }
    }
}

void GDiscMgr::ListDrives(std::vector<std::string>& out) const {
    for (const auto& d : mDrives) {
        out.push_back(d.mLetter);
    }
}

// Asks the platform again instead of using mDrives, which holds no roots. The result is empty when
// the drive is not listed now.
std::string GDiscMgr::GetDriveRoot(const std::string& letter) const {
    for (const auto& drive : mpMedia->ListDrives()) {
        if (drive.id == letter) {
            return drive.root;
        }
    }
    return {};
}

bool GDiscMgr::IsOnDiscDrive(const std::string& path) const {
    return mpMedia->IsOnDrive(path);
}

void GDiscMgr::PollMedia() {
    for (const auto& event : mpMedia->PollEvents()) {
        if (event.arrived) {
            // On Linux a drive exists only while something is mounted there.
            ScanDrives();
            // Ignores an id that is not in mDrives, so the scan has to come first.
            OnMediaArrived(event.id);
        } else {
            OnMediaRemoved(event.id);
        }
    }
}

void GDiscMgr::Post(const GNotification& n) {
    Ventrix* engine = GetEngine();
    if (engine && n.IsValid()) {
        engine->PostNotify(n);
    }
}

void GDiscMgr::OnMediaArrived(const std::string& letter) {
    for (auto& d : mDrives) {
        if (d.mLetter != letter) {
            continue;
        }
        IdentifyDisc(d);
        // The wanted disc gets no signal during a prompt, as WaitForDisc finds it by itself. Any
        // other disc counts as wrong, also one without a number (0).
        if (!mbPrompting && d.mDisc > 0) {
            Post(mInserted);
        } else if (mbPrompting && d.mDisc != mWantedDisc) {
            // Off, a pause, then on: a signal still on from an earlier wrong disc is thus given
            // anew. The pause holds up the calling thread for its length.
            mpPrompter->SignalWrongDisc(false);
            mpMedia->Sleep(250);
            mpPrompter->SignalWrongDisc(true);
        }
        return;
    }
}

void GDiscMgr::OnMediaRemoved(const std::string& letter) {
    for (auto& d : mDrives) {
        if (d.mLetter == letter) {
            // Must come before the number is cleared, as the test needs the disc that was there.
            if (!mbPrompting && d.mDisc > 0) {
                Post(mRemoved);
            }
            d.mDisc = 0;
            d.mState = 1;
            return;
        }
    }
}

void GDiscMgr::StartPrompt(int disc, const char* description, bool cancelAllowed) {
    // Set before the prompter is called, so that a Tick running while the prompt is shown already
    // leaves the media events alone.
    mbPrompting = true;
    mWantedDisc = disc;
    mpPrompter->SetFlags(cancelAllowed ? 1 : 0);
    mpPrompter->ShowPrompt(disc, description);
    mpPrompter->BeginPrompt();
}

// Handles at most one message a turn and sleeps only when none is pending, so input is not held up
// by the wait. Labels are read again each turn, so a disc is found even without an event, and one
// already in its drive ends the wait before any sleep. For a disc of 0 or less only a quit ends
// it.
int GDiscMgr::WaitForDisc(int disc) {
    IdentifyAll();
    for (;;) {
        plat::MSG msg;
        if (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
            if (msg.message == plat::WM_QUIT) {
                // The quit is given back to the main loop when the prompt ends.
                mbQuitSeen = true;
                mQuitCode = int(msg.wParam);
                return kWaitQuit;
            }
            plat::TranslateMessage(&msg);
            plat::DispatchMessage(&msg);
        }
        PollMedia();
        IdentifyAll();
        if (FindDrive(disc)) {
            mCurrentDisc = disc;
            // The offsets belong to the previous disc's probe file, so reading starts again at the
            // front.
            mKeepAliveBase = 0;
            mKeepAliveOffset = 0;
            return kWaitFound;
        }
        if (plat::PendingMessageCount() == 0) {
            // A replayed journal's clock moves with the wait instead of the wall's, so the
            // player's later input (a close, a key) comes as it came when it was recorded.
            mpMedia->WaitForChange(plat::PassStillFrame() ? 0 : kWaitSliceMs);
        }
    }
}

void GDiscMgr::EndPrompt() {
    mbPrompting = false;
    mpPrompter->EndPrompt();
    mpPrompter->AfterPrompt();
    // The flag is cleared before posting, so one quit is given back once, with its own exit code.
    if (mbQuitSeen) {
        mbQuitSeen = false;
        plat::PostQuitMessage(mQuitCode);
    }
}

void InstallDiscService() {
    SetDiscServiceMaker(
        []() -> std::unique_ptr<GDiscService> { return std::make_unique<GDiscMgr>(); });
}

void GDiscMgr::Tick(int now) {
    if (mSuspended > 0)
        return;
    if (!mbPrompting)
        PollMedia();
    if (mbPrompting || !mbKeepAliveEnabled || now - mLastKeepAlive < mKeepAlivePeriod) {
        return;
    }
    // The time is noted only when the disc is in a drive, so a disc that comes back after a long
    // absence is read at the next Tick. It is noted before the read, so a failed open also waits a
    // full period.
    if (GDiscDrive* drive = FindDrive(mCurrentDisc)) {
        mLastKeepAlive = now;
        KeepAlive(*drive);
    }
}

void GDiscMgr::KeepAlive(const GDiscDrive& drive) {
    plat::File file;
    if (!file.Open(GetDriveRoot(drive.mLetter) + mProbePath, plat::OpenMode::ReadExisting)) {
        return;
    }
    // Two words at the current place are enough to make the drive seek and spin.
    std::uint32_t words[2];
    if (file.Seek(mKeepAliveOffset, plat::SeekFrom::Begin) == mKeepAliveOffset) {
        (void)file.Read(words, sizeof words);
    }
    // Big strides across the file; each pass starts one read size further in. A pass that
    // would start beyond the last read begins again at the front, so every read stays
    // inside the file.
    const int64_t last = file.Size() - mKeepAliveReadSize;
    // With a read size of 65536 and a file of 5242880 bytes, last is 5177344. The first pass reads
    // at 0, 2097152 and 4194304; 6291456 is too far, so the next pass starts at 65536.
    mKeepAliveOffset += kKeepAliveStride;
    if (mKeepAliveOffset >= last) {
        mKeepAliveBase += mKeepAliveReadSize;
        // A base of a whole stride would only repeat places already read. In a file no larger than
        // the read size, last is 0 or less and the offset stays 0.
        if (mKeepAliveBase >= last || mKeepAliveBase >= kKeepAliveStride) {
            mKeepAliveBase = 0;
        }
        mKeepAliveOffset = mKeepAliveBase;
    }
}
