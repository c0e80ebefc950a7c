/*
 * Builds a working flag manager setup that a test steers by setting plain fields. FlagTestWorld
 * owns the parts, and Attach picks the manager they serve. A case question enters through
 * FlagActionHost and goes to that manager's EvaluateCase; a condition that calls an exported
 * function comes back to the same manager for its flags. The script pointer, the action host and
 * the UI hooks are installed for the whole program, so two worlds must not be alive at once.
 */
#pragma once
// A flag manager wired as the game wires it, for tests: a host whose ego, layers and asked
// topics the test sets, the case logic compiled by the engine's script engine (whose one
// export, IsGameFlagSet, reads this flag manager), and the flag manager deciding cases for
// the index.

#include "app/actions/action_host.h"
#include "app/actions/noun_list.h"
#include "app/world/script/script_case_logic.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_export.h"
#include "engine/script/vexil_export_table.h"
#include "tests/support/test_engine.h"

#include <memory>
#include <set>
#include <tuple>

struct TestFlagHost : FlagHost {
    // A topic counts as used only if all four values match an entry, so the same topic with the
    // other toby value is a separate one.
    bool WasTopicUsed(int noun, int verb, int caseId, bool toby) override {
        return used.count({noun, verb, caseId, toby}) != 0;
    }
    int GetEgoNoun() override { return ego; }
    bool IsLayerOnTop(int type) override { return type == topLayer; }
    NounList* GetNounList() override { return nouns; }
    void SelectInventoryItem(int row) override { selected = row; }
    void RefreshInventory() override { ++refreshed; }

    std::set<std::tuple<int, int, int, bool>> used;
    int ego = 507;
    int topLayer = -1;
    NounList* nouns = nullptr;
    int selected = -1;
    int refreshed = 0;
};

// The flag manager answers the index's questions.
struct FlagActionHost : ActionHost {
    explicit FlagActionHost(FlagMgr*& flags) : mFlags(flags) { SetActionHost(this); }
    ~FlagActionHost() override { SetActionHost(nullptr); }
    FlagActionHost(const FlagActionHost&) = delete;
    FlagActionHost& operator=(const FlagActionHost&) = delete;
    bool EvaluateCase(int noun, int verb, int caseId) override {
        return mFlags != nullptr && mFlags->EvaluateCase(noun, verb, caseId);
    }
    // A reference to the world's pointer, not a copy of it, so a later Attach redirects case
    // questions without building a new host.
    FlagMgr*& mFlags;
};

class UIHooksWithLayer : public GUIHooks {
public:
    ParentControl* GetCurrentLayer() override { return layer; }
    ParentControl* layer = nullptr;
};

// The exported functions receive only the call and its arguments, so they find the manager through
// this one shared pointer.
inline FlagMgr*& FlagsSeenByScripts() {
    static FlagMgr* flags = nullptr;
    return flags;
}

inline int ScriptIsGameFlagSet(XVexilCall& call, int flag) {
    FlagMgr* flags = FlagsSeenByScripts();
    call.ReturnInt(flags != nullptr && flags->IsGameFlagSet(flag) ? 1 : 0);
    return 1;
}

inline int ScriptGetFlag(XVexilCall& call, const char* name) {
    FlagMgr* flags = FlagsSeenByScripts();
    int flag = -1;
    // The order of the tests matters: with no manager, a null name or an unknown name, the script
    // gets 0 and the placeholder -1 is never asked about.
    call.ReturnInt(flags != nullptr && name != nullptr && FlagTable::Lookup(name, flag) &&
                           flags->IsGameFlagSet(flag)
                       ? 1
                       : 0);
    return 1;
}

inline std::unique_ptr<XVexilExportTable> FlagExports() {
    static const XVexilExport kIsGameFlagSet("IsGameFlagSet", "",
                                             &XVexilAdapt<&ScriptIsGameFlagSet>, XVexilFlag_Mode, 0,
                                             XVexilType_Int, {XVexilType_Int});
    static const XVexilExport kGetFlag("GetFlag", "", &XVexilAdapt<&ScriptGetFlag>, XVexilFlag_Mode,
                                       0, XVexilType_Int, {XVexilType_String});
    // The list and its entries are static, so the pointers given to each table stay valid after
    // this function returns. The 2 below must equal the number of entries.
    static const XVexilExport* const kList[] = {&kIsGameFlagSet, &kGetFlag};
    return std::make_unique<XVexilExportTable>(2, kList);
}

struct FlagTestWorld {
    FlagTestWorld() {
        hooks.layer = &layer;
        InstallUIHooks(&hooks);
        layer.Activate();
        flags = std::make_unique<FlagMgr>();
        Attach(*flags);
    }
    // The shared pointers are cleared before the manager dies, so a late script call gets 0 and a
    // late case question gets false. The manager then goes before the script engine behind its
    // case logic.
    ~FlagTestWorld() {
        FlagsSeenByScripts() = nullptr;
        current = nullptr;
        flags.reset();
        vexil.reset();
        InstallUIHooks(nullptr);
    }
    FlagTestWorld(const FlagTestWorld&) = delete;
    FlagTestWorld& operator=(const FlagTestWorld&) = delete;

    // Takes no ownership: f must outlive its use here, or another manager must be attached first.
    void Attach(FlagMgr& f) {
        f.SetHost(&host);
        f.SetCaseLogicEngine(&logic);
        FlagsSeenByScripts() = &f;
        current = &f;
    }

    TestEngine engine;
    UIHooksWithLayer hooks;
    ParentControl layer;
    // Member order matters from here on: logic binds to *vexil and actions binds to current, so
    // each must be declared after what it refers to.
    std::unique_ptr<XVexilEngine> vexil = std::make_unique<XVexilEngine>(2, 2, FlagExports());
    ScriptCaseLogic logic{*vexil};
    TestFlagHost host;
    std::unique_ptr<FlagMgr> flags;
    FlagMgr* current = nullptr;
    FlagActionHost actions{current};
};
