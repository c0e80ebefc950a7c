/*
 * Plays a journal through the real program in a forked child and gives callers helpers to ask what
 * the running game shows or sounds. A test's list of moments is split into checkpoints and one
 * callback, which the child runs after each checkpoint that passes. The checks therefore run in
 * the child's copy of memory: variables they change stay unchanged in the parent, which learns the
 * result from the exit code and the printed text. The caption, animation and sound queries read
 * the live game's managers, so they belong inside such a check, once the program has started.
 */
#include "tests/app/playthrough_run.h"

#include "app/screens/caption.h"
#include "app/screens/caption_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/render/anim_ops.h"
#include "platform/os/input_journal.h"
#include "platform/os/message_queue.h"
#include "tq5_paths.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

std::string Journal(const char* name) {
    return std::string(TQ5_SOURCE_DIR) + "/tests/app/journals/" + name;
}

// If the journal can't be read, its own path is returned and nothing is written.
std::string PlayingOnTo(const TempDir& game, const char* journal, std::uint32_t until) {
    std::vector<plat::InputEvent> events;
    plat::JournalScreen screen;
    std::vector<plat::JournalScreenChange> changes;
    std::string error;
    if (!plat::ReadInputJournal(Journal(journal), events, error, &screen, &changes))
        return Journal(journal);
    // The added move repeats the position of the journal's last mouse message, so the pointer
    // doesn't jump; with no mouse message it stays at 0.
    plat::InputEvent still{until, plat::WM_MOUSEMOVE, 0, 0};
    for (const plat::InputEvent& event : events)
        if (event.message >= plat::WM_MOUSEFIRST && event.message <= plat::WM_MOUSELAST)
            still.lParam = event.lParam;
    const std::string path = game / (std::string("playing_on_") + journal);
    plat::InputJournalWriter writer;
    writer.Open(path);
    if (screen.Known())
        writer.WriteScreen(screen);
    auto change = changes.begin();
    for (std::size_t i = 0; i < events.size(); ++i) {
        // A screen change carries the index of the event it precedes, so it is written just before
        // that event. The single forward pass needs the changes sorted by that index.
        for (; change != changes.end() && change->firstEvent == i; ++change)
            writer.WriteScreen(change->screen);
        writer.Write(events[i]);
    }
    // A journal whose last event is already at or after `until` gets no extra move.
    if (events.empty() || events.back().time < until)
        writer.Write(still);
    return path;
}

int RunInChild(const TempDir& game, const std::string& commandLine, const char* journal,
               const std::vector<PlayCheckpoint>& checkpoints, bool quits, const Pictures& pictures,
               const AtCheckpoint& reached, Replayed replayed) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        {
            // The inner block destroys the Playthrough before `_exit`, which runs no destructors.
            const bool byThePlayer = replayed == Replayed::kAsAPlayerDoes;
            const std::uint32_t last = checkpoints.empty() ? 0 : checkpoints.back().at;
            Playthrough play(game, byThePlayer ? PlayingOnTo(game, journal, last) : std::string());
            if (byThePlayer && !play.OnItsOwnClock()) {
                std::printf("the replay of %s runs on the test's clock\n", journal);
                code = 5;
            } else if (play.Start(commandLine) == nullptr) {
                std::printf("the program did not start: %s\n", play.Boxes().c_str());
                code = 1;
            } else if (std::string error; !byThePlayer && !play.Replay(Journal(journal), error)) {
                std::printf("%s\n", error.c_str());
                code = 2;
            }
            for (const PlayCheckpoint& checkpoint : checkpoints) {
                // The first failure ends the run, since later checkpoints build on the story so
                // far.
                if (code != 0)
                    break;
                auto passed = play.Reaches(checkpoint);
                const auto picture = pictures.find(checkpoint.at);
                if (passed && picture != pictures.end())
                    passed = play.LooksLike(picture->second);
                if (passed && reached)
                    passed = reached(play, checkpoint);
                if (!passed) {
                    std::printf("%s\n", passed.message());
                    code = 3;
                }
            }
            // The journal ends with the player's quit.
            const std::uint32_t end = checkpoints.empty() ? 0 : checkpoints.back().at;
            // Eight more seconds are played past the last checkpoint: one at 81700 ms plays to
            // 89700. Without `quits` the outcome of this stretch is ignored.
            if (code == 0 && !quits)
                play.PlayTo(end + 8000);
            if (code == 0 && quits && (play.PlayTo(end + 8000) || play.ExitCode() != 0)) {
                std::printf("the journal's quit did not end the program: %s\n",
                            play.Boxes().c_str());
                code = 4;
            }
        }
        // `_exit` doesn't flush stdio, so the messages are pushed out first. It also keeps the
        // child from returning into the test runner and running the remaining tests a second time.
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and gives -1, which also fails a comparison with
    // 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PlayCheckpoint InRoom(std::uint32_t at, const char* location, const std::vector<std::string>& names,
                      const std::vector<bool>& flags) {
    PlayCheckpoint checkpoint{
        at, kLayerScene, location, "212p", {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"}, {}, 0};
    // A name without a matching entry in `flags` is expected to be false: two names with `{true}`
    // expect true, then false.
    for (std::size_t i = 0; i < names.size(); ++i)
        checkpoint.flags.emplace_back(names[i], i < flags.size() && flags[i]);
    return checkpoint;
}

bool CaptionSays(const std::string& words) {
    for (const auto& caption : GetCaptionMgr()->GetCaptions())
        if (caption->mText.find(words) != std::string::npos)
            return true;
    return false;
}

bool AnimationPlays(const std::string& name) {
    // The callback takes only a `void*`, so the name and the result travel together in this
    // struct.
    struct Search {
        const std::string& name;
        bool found = false;
    } search{name};
    render::ForEachAnimation(
        *GetGameEngine(),
        [](render::GAnimation& animation, void* data) {
            auto& s = *static_cast<Search*>(data);
            if (animation.IsPlaying() && StrEqualNoCase(s.name.c_str(), animation.GetName()))
                s.found = true;
            return !s.found;
        },
        &search);
    return search.found;
}

bool SoundTrackRuns(const std::string& name) {
    for (const auto& track : GetApp()->mSoundTrackMgr->GetRunningTracks())
        if (track->GetName().find(name) != std::string::npos)
            return true;
    return false;
}

int RunMoments(const TempDir& game, const std::string& commandLine, const char* journal,
               const std::vector<Moment>& moments, bool quits) {
    std::vector<PlayCheckpoint> checkpoints;
    for (const Moment& moment : moments)
        checkpoints.push_back(moment.where);
    // The checkpoints pass in order, one each: the next moment's check is the one reached.
    std::size_t next = 0;
    const AtCheckpoint reached = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        // `next` stays in step because RunInChild calls this once per passed checkpoint, in order,
        // and stops at the first failure.
        const Moment& moment = moments[next++];
        // A moment with an empty check asserts only its checkpoint.
        auto held = moment.check ? moment.check() : ::testing::AssertionSuccess();
        if (!held)
            held << " (at " << checkpoint.at << " ms)";
        return held;
    };
    return RunInChild(game, commandLine, journal, checkpoints, quits, {}, reached);
}
