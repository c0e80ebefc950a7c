// Building a stage from a 500-line scene file and the three action files it names, and tearing
// it down again, beside inih parsing the same bytes. The scene geometry and the model files
// are not there, so the build's own reading, nouns, actions and objects are what is measured.
#include "app/actions/action_host.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/time_blocks.h"
#include "app/world/stage.h"
#include "bench/ratio_reporter.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/simple_file_mgr.h"
#include "platform/os/process_paths.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <ini.h>

#include <string>
#include <vector>

namespace {

constexpr int kSifLines = 500;
constexpr int kNvcFiles = 3;
constexpr int kNvcLines = 100;

std::string Noun(int i) {
    return NounTable::GetName(1 + i % 1300);
}

// A location's scene file: every section a stage reads, filled to 500 lines.
std::string SifText() {
    std::vector<std::string> lines{"[GENERAL]",
                                   "scene = bench_nothing",
                                   "floor = FLOOR",
                                   "camera, fov = 60",
                                   "globalLight, pos = {300, 400, 160}",
                                   "[MODELS]"};
    const char* const types[] = {"scene", "hittest", "noclick", "scene"};
    for (int i = 0; i < 150; ++i)
        lines.push_back("model = m" + std::to_string(i) + ", noun = " + Noun(i) +
                        ", type = " + types[i % 4] + (i % 7 == 0 ? ", hidden" : ""));
    lines.push_back("[ROOM_CAMERAS]");
    for (int i = 0; i < 6; ++i)
        lines.push_back("c" + std::to_string(i) + ", angle = {" + std::to_string(i * 30) +
                        ", 35}, pos = {256, 388, -232}" + (i == 0 ? ", default" : ""));
    lines.push_back("[INSPECT_CAMERAS]");
    for (int i = 0; i < 40; ++i)
        lines.push_back("noun = " + Noun(i) + ", angle = {20, 20}, pos = {200, 120, 60}");
    lines.push_back("[POSITIONS]");
    for (int i = 0; i < 120; ++i)
        lines.push_back("p" + std::to_string(i) + ", pos = {" + std::to_string(i * 4) +
                        ", 0, 40}, heading = " + std::to_string(i % 360) + ", camera = c0");
    lines.push_back("[REGIONS]");
    for (int i = 0; i < 60; ++i)
        lines.push_back("r" + std::to_string(i) + ", rect = {" + std::to_string(i) + ", " +
                        std::to_string(i) + ", " + std::to_string(i + 50) + ", " +
                        std::to_string(i + 50) + "}");
    lines.push_back("[TRIGGERS]");
    for (int i = 0; i < 60; ++i)
        lines.push_back("noun = " + Noun(200 + i) + ", rect = {0, 0, 10, 10}");
    lines.push_back("[ACTIONS]");
    for (int i = 0; i < kNvcFiles; ++i)
        lines.push_back("bench" + std::to_string(i) + ".nvc");
    lines.push_back("[GROUPS]");
    while (lines.size() < kSifLines)
        lines.push_back("label = g" + std::to_string(lines.size()) + ", m1, m2, m3");
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string NvcText(int file) {
    const char* const verbs[] = {"OPEN", "CLOSE", "PUSH", "READ", "TALK", "USE"};
    std::string text;
    for (int i = 0; i < kNvcLines; ++i)
        text += Noun(file * kNvcLines + i) + ", " + verbs[i % 6] +
                ", ALL, target = p1, script = {SetFlag(\"CrateOpened\");}\n";
    return text;
}

// The files in a temporary folder that is the current folder while the benchmark runs.
struct Files {
    Files() : old(plat::CurrentDirectory()) {
        InstallGameVocabulary();
        FindLocationByCode("cse", location);
        FindTimeBlockByCode("212p", timeBlock);
        texts.push_back(SifText());
        dir.Write("cse.sif", texts.back());
        for (int i = 0; i < kNvcFiles; ++i) {
            texts.push_back(NvcText(i));
            dir.Write("bench" + std::to_string(i) + ".nvc", texts.back());
        }
        plat::ChangeDirectory(dir.Path());
        saved = gFileMgr;
        gFileMgr = &files;
    }
    ~Files() {
        gFileMgr = saved;
        plat::ChangeDirectory(old);
    }
    std::int64_t Bytes() const {
        std::int64_t bytes = 0;
        for (const std::string& text : texts)
            bytes += static_cast<std::int64_t>(text.size());
        return bytes;
    }

    HeadlessSession session;
    TestEngine engine;
    ActionHost actions;
    TempDir dir;
    std::string old;
    GSimpleFileMgr files;
    GFileMgr* saved = nullptr;
    std::vector<std::string> texts;
    int location = 0, timeBlock = 0;
};

void BM_StageBuild(benchmark::State& state) {
    Files f;
    SetActionHost(&f.actions);
    std::size_t objects = 0;
    for (auto _ : state) {
        Stage stage(f.location, f.timeBlock);
        objects += stage.mNouns != nullptr ? stage.mNouns->GetCount() : 0;
    }
    SetActionHost(nullptr);
    benchmark::DoNotOptimize(objects);
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

int CountEntry(void* user, const char*, const char*, const char*) {
    ++*static_cast<int*>(user);
    return 1;
}

// Reads the files through the file system too, as the stage does.
void BM_InihParse(benchmark::State& state) {
    Files f;
    int entries = 0;
    for (auto _ : state) {
        if (ini_parse("cse.sif", &CountEntry, &entries) < 0)
            state.SkipWithError("cse.sif is not there");
        for (int i = 0; i < kNvcFiles; ++i)
            ini_parse(("bench" + std::to_string(i) + ".nvc").c_str(), &CountEntry, &entries);
    }
    benchmark::DoNotOptimize(entries);
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

BENCHMARK(BM_StageBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InihParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_StageBuild", "BM_InihParse"}});
}
