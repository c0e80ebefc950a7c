// Whole save games damaged the way a disk or a player damages them: the input is a recipe of
// byte flips and a cut, applied to a text or a binary save of a small graph that the target
// writes once with the engine's own save procedure. A load that fails must leave the running
// graph as it was and never have released it; a load may only give the game up (the integer
// it throws) after its checks passed, and hands its loader over, which then frees everything
// the load made.
#include "engine/savegame/save_game.h"
#include "engine/display/display_state.h"
#include "engine/storage/persist_graph.h"
#include "fuzz/run_directory.h"
#include "platform/display/display_device.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The running game: a ring of nodes that a release empties.
class ProbeHost : public SaveGameHost {
public:
    persist_fixture::Graph graph;
    PCore core;
    int releases = 0;
    // The loads given up, kept as the game keeps them until it lets go of what they made.
    std::vector<std::unique_ptr<GPersistLoader>> givenUp;
    void ReleaseGame() override {
        ++releases;
        graph.nodes.clear();
    }
    void KeepGivenUpLoad(std::unique_ptr<GPersistLoader> loader) override {
        givenUp.push_back(std::move(loader));
    }
    void ShowMessage(const std::string&) override {}
    void Linger(int) override {}
};

std::vector<int> Snapshot(const persist_fixture::Graph& graph) {
    std::vector<int> values;
    for (const auto& node : graph.nodes)
        values.push_back(node->mValue * 1000 + (node->mNext ? node->mNext->mValue : -1));
    return values;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Deletes what a load made: the running graph was released before, so every node, shared
// object and holder still registered is the load's (a damaged value can leave some unowned).
template <class T> std::vector<T*> Registered() {
    std::vector<T*> objects;
    for (const auto& [address, record] : T::sRuntimeClass.GetInstances())
        objects.push_back(static_cast<T*>(const_cast<void*>(address)));
    return objects;
}

bool AnyLoadedLeft() {
    return !Registered<PNode>().empty() || !Registered<PLeaf>().empty() ||
           !Registered<PShared>().empty() || !Registered<SRepRttiBase>().empty();
}

// Frees what the given-up loads made the way the game does once nothing of the game holds it
// any more, the last given up first; nothing of theirs may be left behind.
void ReleaseGivenUpLoads(ProbeHost& host) {
    for (auto it = host.givenUp.rbegin(); it != host.givenUp.rend(); ++it)
        (*it)->ReleaseAllMade();
    host.givenUp.clear();
    if (AnyLoadedLeft())
        std::abort(); // a given-up load left an object its loader did not free
}

void DeleteLoaded() {
    const std::vector<PNode*> nodes = Registered<PNode>();
    for (PNode* node : nodes)
        node->mShared = nullptr;
    for (PNode* node : nodes)
        delete node;
    for (SRepRttiBase* holder : Registered<SRepRttiBase>())
        delete holder;
    for (PShared* shared : Registered<PShared>())
        delete shared;
    for (PLeaf* leaf : Registered<PLeaf>())
        delete leaf;
}

struct World {
    TestEngine* engine;
    ProbeHost host;
    std::string path;
    std::string saves[2]; // binary, text
};

World& TheWorld() {
    static World* world = [] {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        auto* w = new World{new TestEngine, {}, fuzz_support::Directory() + "/slot.tq5", {}};
        persist_fixture::Build(w->host.graph, 4, &w->host.core, nullptr);
        for (int text = 0; text < 2; ++text) {
            SaveJournal journal;
            if (!SaveGame(w->host, journal, w->path, "probe", text == 0, 0))
                std::abort();
            w->saves[text] = ReadFile(w->path);
        }
        return w;
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    if (size < 2 || size > 4096)
        return 0;
    std::string bytes = world.saves[data[0] & 1];
    // A cut of up to 255 bytes, then flips of (offset as a fraction of the file, mask).
    const std::size_t cut = std::min<std::size_t>(data[1], bytes.size());
    bytes.resize(bytes.size() - cut);
    for (std::size_t i = 2; i + 2 < size && !bytes.empty(); i += 3) {
        const std::size_t at = ((std::size_t(data[i]) << 8 | data[i + 1]) * bytes.size()) >> 16;
        bytes[at] = static_cast<char>(bytes[at] ^ (data[i + 2] | 1));
    }
    {
        std::ofstream out(world.path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ProbeHost& host = world.host;
    if (host.graph.nodes.size() != 4)
        persist_fixture::Build(host.graph, 4, &host.core, nullptr);
    const std::vector<int> before = Snapshot(host.graph);
    host.releases = 0;
    SaveJournal journal;
    bool loaded = false;
    try {
        loaded = LoadGame(host, journal, world.path);
    } catch (int) {
        // The checks passed and a value then broke the load: the game is given up, as
        // the save procedure says, and its loader handed over. The running graph was
        // released and holds nothing of the load, so the loader frees all it made; the graph
        // is rebuilt for the next input.
        if (host.givenUp.empty())
            std::abort(); // given up without handing its loader over
        ReleaseGivenUpLoads(host);
        persist_fixture::Build(host.graph, 4, &host.core, nullptr);
        return 0;
    }
    if (!loaded && (host.releases != 0 || Snapshot(host.graph) != before || !host.givenUp.empty()))
        std::abort(); // a refused load touched the running game
    if (loaded) {
        DeleteLoaded();
        persist_fixture::Build(host.graph, 4, &host.core, nullptr);
    }
    world.engine->m_Sprites.Clear();
    return 0;
}
