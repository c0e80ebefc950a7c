// Building a stage from a 500-line scene file and the three action files it names, and tearing
// it down again, beside inih parsing the same bytes and building the same nouns, actions and
// objects in plain containers, with the default actions a stage gives every inventory item. The
// scene geometry and the model files are not there, so the build's own reading, nouns, actions and
// objects are what is measured.
#include "app/actions/action_data.h"
#include "app/actions/action_host.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actors/time_blocks.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "bench/ratio_reporter.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/simple_file_mgr.h"
#include "platform/os/process_paths.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <ini.h>

#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// What a build made, printed beside each side's time so that both are seen to make the same:
// its nouns, its actions (of them the inventory's defaults) and its model objects.
void CountBuild(benchmark::State& state, std::size_t nouns, std::size_t actions,
                std::size_t defaults, std::size_t models) {
    state.counters["nouns"] = static_cast<double>(nouns);
    state.counters["actions"] = static_cast<double>(actions);
    state.counters["defaults"] = static_cast<double>(defaults);
    state.counters["models"] = static_cast<double>(models);
}

void BM_StageBuild(benchmark::State& state) {
    Files f;
    SetActionHost(&f.actions);
    std::size_t objects = 0;
    for (auto _ : state) {
        Stage stage(f.location, f.timeBlock);
        objects += stage.mNouns != nullptr ? stage.mNouns->GetCount() : 0;
    }
    {
        Stage stage(f.location, f.timeBlock);
        std::size_t actions = 0, defaults = 0, models = 0;
        if (stage.mActions != nullptr)
            for (const NVCAction& a : stage.mActions->GetActions()) {
                ++actions;
                defaults += a.mBody.isDefault ? 1 : 0;
            }
        if (stage.GetScene() != nullptr && stage.GetScene()->GetSceneData() != nullptr)
            stage.GetScene()->GetSceneData()->ForEachObject([&](ModelObject&) { ++models; });
        CountBuild(state, stage.mNouns != nullptr ? stage.mNouns->GetCount() : 0, actions, defaults,
                   models);
    }
    SetActionHost(nullptr);
    benchmark::DoNotOptimize(objects);
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

// What the peer builds from the same files, in plain containers: the place's settings, its
// objects, cameras, positions, regions, triggers and groups, its actions, the set of its nouns
// and an index from each noun to its actions.
struct PeerStage {
    struct Object {
        std::string name;
        int noun = -1, type = 0;
        bool hidden = false;
    };
    struct Camera {
        std::string name;
        float angle[2] = {}, pos[3] = {};
        int noun = -1;
        bool isDefault = false;
    };
    struct Position {
        std::string name, camera;
        float pos[3] = {}, heading = 0;
    };
    struct Area {
        std::string name;
        int noun = -1, rect[4] = {};
    };
    struct Action {
        int noun = -1, verb = -1, when = -1;
        std::string target, script;
    };
    std::unordered_map<std::string, std::string> general;
    std::vector<Object> objects;
    std::vector<Camera> cameras, inspects;
    std::vector<Position> positions;
    std::vector<Area> regions, triggers;
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::vector<Action> actions;
    std::unordered_set<int> nouns;
    std::unordered_map<int, std::vector<std::size_t>> index;
};

// The names the peer looks up, made once as a game's tables are.
struct PeerTables {
    PeerTables() {
        for (int i = 0; i < NounTable::kCount; ++i)
            nouns.emplace(NounTable::GetName(i), i);
        int v = 0;
        for (const char* verb : {"OPEN", "CLOSE", "PUSH", "READ", "TALK", "USE", "LOOK", "TAKE"})
            verbs.emplace(verb, v++);
        cases.emplace("ALL", 0);
    }
    std::unordered_map<std::string, int> nouns, verbs, cases;
};

int Find(const std::unordered_map<std::string, int>& table, std::string_view name) {
    const auto found = table.find(std::string(name));
    return found != table.end() ? found->second : -1;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A line's comma-separated fields (commas inside braces belong to the field), each split at
// its first '=' into a key and a value; a field without one is all key.
struct Field {
    std::string_view key, value;
};
std::vector<Field> Fields(std::string_view line) {
    std::vector<Field> fields;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : ',';
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (c != ',' || depth > 0)
            continue;
        const std::string_view field = line.substr(start, i - start);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            fields.push_back({Trim(field), {}});
        else
            fields.push_back({Trim(field.substr(0, equals)), Trim(field.substr(equals + 1))});
        start = i + 1;
    }
    return fields;
}

// The numbers of "{a, b, c}" into out, at most n of them.
template <typename T> void Numbers(std::string_view text, T* out, int n) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < n && p < end; ++i) {
        while (p < end && (*p == '{' || *p == ' ' || *p == ','))
            ++p;
        const auto [next, error] = std::from_chars(p, end, out[i]);
        if (error != std::errc())
            return;
        p = next;
    }
}

struct PeerParse {
    const PeerTables& tables;
    PeerStage& stage;
    std::string line;
};

int BuildEntry(void* user, const char* section, const char* name, const char* value) {
    auto& parse = *static_cast<PeerParse*>(user);
    PeerStage& stage = parse.stage;
    const PeerTables& tables = parse.tables;
    const std::string_view part(section);
    if (part == "GENERAL") {
        stage.general.emplace(name, value);
        return 1;
    }
    parse.line.assign(name).append(" = ").append(value);
    const std::vector<Field> fields = Fields(parse.line);
    auto noun = [&](std::string_view text) {
        const int id = Find(tables.nouns, text);
        stage.nouns.insert(id);
        return id;
    };
    if (part == "MODELS") {
        PeerStage::Object& o = stage.objects.emplace_back();
        for (const Field& f : fields) {
            if (f.key == "model")
                o.name = f.value;
            else if (f.key == "noun")
                o.noun = noun(f.value);
            else if (f.key == "type")
                o.type = f.value == "scene" ? 0 : f.value == "hittest" ? 1 : 2;
            else if (f.key == "hidden")
                o.hidden = true;
        }
    } else if (part == "ROOM_CAMERAS" || part == "INSPECT_CAMERAS") {
        PeerStage::Camera& c =
            (part == "ROOM_CAMERAS" ? stage.cameras : stage.inspects).emplace_back();
        for (const Field& f : fields) {
            if (f.key == "angle")
                Numbers(f.value, c.angle, 2);
            else if (f.key == "pos")
                Numbers(f.value, c.pos, 3);
            else if (f.key == "noun")
                c.noun = noun(f.value);
            else if (f.key == "default")
                c.isDefault = true;
            else if (f.value.empty())
                c.name = f.key;
        }
    } else if (part == "POSITIONS") {
        PeerStage::Position& p = stage.positions.emplace_back();
        p.name = fields.front().key;
        for (const Field& f : fields) {
            if (f.key == "pos")
                Numbers(f.value, p.pos, 3);
            else if (f.key == "heading")
                Numbers(f.value, &p.heading, 1);
            else if (f.key == "camera")
                p.camera = f.value;
        }
    } else if (part == "REGIONS" || part == "TRIGGERS") {
        PeerStage::Area& a = (part == "REGIONS" ? stage.regions : stage.triggers).emplace_back();
        for (const Field& f : fields) {
            if (f.key == "rect")
                Numbers(f.value, a.rect, 4);
            else if (f.key == "noun")
                a.noun = noun(f.value);
            else if (f.value.empty())
                a.name = f.key;
        }
    } else if (part == "GROUPS") {
        auto& group = stage.groups.emplace_back(std::string(fields.front().value),
                                                std::vector<std::string>());
        for (std::size_t i = 1; i < fields.size(); ++i)
            group.second.emplace_back(fields[i].key);
    } else if (part.empty() && fields.size() >= 3) {
        // An action file's line: noun, verb, case, then its settings.
        PeerStage::Action& a = stage.actions.emplace_back();
        a.noun = noun(fields[0].key);
        a.verb = Find(tables.verbs, fields[1].key);
        a.when = Find(tables.cases, fields[2].key);
        for (std::size_t i = 3; i < fields.size(); ++i) {
            if (fields[i].key == "target")
                a.target = fields[i].value;
            else if (fields[i].key == "script")
                a.script = fields[i].value;
        }
        stage.index[a.noun].push_back(stage.actions.size() - 1);
    }
    return 1;
}

// The actions every stage gives the inventory's items (picking up, inspecting, and so on),
// as one build of ours makes them: the peer makes the same rows at each build, as ours does.
std::vector<PeerStage::Action> InventoryDefaults(Files& f) {
    SetActionHost(&f.actions);
    std::vector<PeerStage::Action> rows;
    {
        Stage stage(f.location, f.timeBlock);
        if (stage.mActions != nullptr)
            for (const NVCAction& a : stage.mActions->GetActions())
                if (a.mBody.isDefault)
                    rows.push_back({a.mNoun, a.mVerb, a.mCase, a.mBody.egoTarget, a.mBody.action});
    }
    SetActionHost(nullptr);
    return rows;
}

// inih reading the same files through the file system, as the stage does, and building the
// same nouns, actions and objects from them, the inventory's default actions with them (then
// dropping them, as the stage is torn down).
// One build of the peer: the defaults, then the scene file and the action files.
bool BuildPeer(const PeerTables& tables, const std::vector<PeerStage::Action>& defaults,
               PeerStage& stage) {
    PeerParse parse{tables, stage, {}};
    for (const PeerStage::Action& row : defaults) {
        stage.nouns.insert(row.noun);
        stage.actions.push_back(row);
        stage.index[row.noun].push_back(stage.actions.size() - 1);
    }
    if (ini_parse("cse.sif", &BuildEntry, &parse) < 0)
        return false;
    for (int i = 0; i < kNvcFiles; ++i)
        ini_parse(("bench" + std::to_string(i) + ".nvc").c_str(), &BuildEntry, &parse);
    return true;
}

void BM_InihParse(benchmark::State& state) {
    Files f;
    const PeerTables tables;
    const std::vector<PeerStage::Action> defaults = InventoryDefaults(f);
    std::size_t objects = 0;
    for (auto _ : state) {
        PeerStage stage;
        if (!BuildPeer(tables, defaults, stage))
            state.SkipWithError("cse.sif is not there");
        objects += stage.nouns.size() + stage.objects.size() + stage.actions.size();
    }
    PeerStage last;
    BuildPeer(tables, defaults, last);
    CountBuild(state, last.nouns.size(), last.actions.size(), defaults.size(), last.objects.size());
    benchmark::DoNotOptimize(objects);
    state.SetBytesProcessed(state.iterations() * f.Bytes());
}

BENCHMARK(BM_StageBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InihParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_StageBuild", "BM_InihParse"}});
}
