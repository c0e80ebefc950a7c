// Saves of a prop's autoscript from outside, both forms (the first byte picks the form): the
// script is read again from the file the save names and put where the save says it stood, then
// run on a stepped clock under a budget of wake-ups, stopped and halted. Whatever the save
// says, the script stands only on nodes of its own list.
#include "app/actors/actor.h"
#include "app/anim/autoscript.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "fuzz/persist_read.h"
#include "fuzz/run_directory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class FuzzProp : public Actor {
public:
    FuzzProp() : Actor("CRATE", kTypeProp, 0, 0) {}
};

// The scripts the seeds name: a wait between two animations, and one with a choice, a register
// branch and a trigger.
struct Files {
    Files() {
        const std::string& dir = fuzz_support::Directory();
        std::ofstream(dir + "/idle.gas") << "ANIM A T 100 R\nWAIT 4\nANIM B\nLOOP\n";
        std::ofstream(dir + "/choice.gas")
            << "LABEL TOP\nONEOF A 50\nONEOF B\nIF R = 1 TOP\nWAIT 2 3\nSET R 1\nLOOP\n";
        files.AddSearchPathEntry(PathFileMgr::kMainList, dir.c_str(), 0, PathFileMgr::kUnindexed,
                                 false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
    }
    PathFileMgr files;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Files files;
    if (size < 1 || size > 100000)
        return 0;
    std::srand(static_cast<unsigned>(size));
    const bool text = (data[0] & 1) != 0;
    FuzzProp prop;
    AutoScript script(static_cast<AnimProp*>(&prop));
    ReadSavedInstance(data + 1, size - 1, text, "AutoScript", [&](GPersistState& s) {
        // The script's own record, then its base's, as a load reads them.
        AutoScript::PersistMembers(&script, s, AutoScript::sRuntimeClass.m_Version);
        CScript::PersistMembers(static_cast<CScript*>(&script), s,
                                CScript::sRuntimeClass.m_Version);
    });
    int time = 0;
    for (int i = 0; i < 200; ++i) {
        script.OnUpdate(time += 997);
        if (i % 7 == 0)
            script.Notify(1);
    }
    script.Stop(GNotification());
    for (int i = 0; i < 20; ++i)
        script.OnUpdate(time += 997);
    script.Halt();
    return 0;
}
