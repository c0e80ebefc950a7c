/*
 * Stands in for the game's file system and flag state so that scene descriptions can be parsed
 * from text a test supplies. While a SifFolder lives, the process's current folder and the global
 * gFileMgr both point at its own members, so it must exist before anything reads a scene file and
 * must outlive those reads. FakeConditions answers section conditions from plain containers the
 * test fills. DumpSif flattens a SifData into text lines, with Num and Vec fixing how numbers
 * look, so two descriptions can be compared as strings.
 */
#pragma once
// Scene files written into a temporary folder that the file manager reads as the current
// folder, and a dump of what a scene description holds, for golden comparisons.
#include "app/actions/action_data.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "app/world/stage/sif_data.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/simple_file_mgr.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

// Section conditions from a set of flag names and a table of expressions; every expression
// asked for is recorded.
struct FakeConditions : SifConditions {
    bool IsFlagSet(const std::string& name) const override { return flags.count(name) != 0; }
    // An expression missing from values gives false and leaves value untouched. It is recorded
    // before the lookup, so failed and repeated requests appear in asked too, in call order.
    bool EvaluateInt(const std::string& expression, int& value) const override {
        asked.push_back(expression);
        const auto it = values.find(expression);
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    std::set<std::string> flags;
    std::map<std::string, int> values;
    // Mutable because EvaluateInt is const yet has to record.
    mutable std::vector<std::string> asked;
};

// Use one at a time: the destructor sets gFileMgr to null rather than to an earlier manager, so a
// nested fixture would leave the outer one without any.
struct SifFolder {
    SifFolder() : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(mDir.Path());
        InstallGameVocabulary();
        gFileMgr = &mFiles;
    }
    // The body runs before the members are destroyed, so gFileMgr never dangles on mFiles and the
    // process has left the temporary folder before mDir goes.
    ~SifFolder() {
        gFileMgr = nullptr;
        std::filesystem::current_path(mOld);
    }
    SifFolder(const SifFolder&) = delete;
    SifFolder& operator=(const SifFolder&) = delete;

    void Write(const std::string& name, const std::string& text) { mDir.Write(name, text); }

    TempDir mDir;
    std::filesystem::path mOld;
    GSimpleFileMgr mFiles;
};

// The lookup's result is ignored, so an unknown code is not reported here; starting from 0 keeps
// the returned value defined even if nothing is written.
inline int Location(const char* code) {
    int location = 0;
    FindLocationByCode(code, location);
    return location;
}

inline int TimeBlock(const char* code) {
    int block = 0;
    FindTimeBlockByCode(code, block);
    return block;
}

// Six significant digits without trailing zeros: 60.0f gives 60 and 0.1f gives 0.1, hiding float
// noise from the comparison. Values that differ only beyond the sixth digit look equal.
inline std::string Num(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

inline std::string Vec(const GVector3& v) {
    return "(" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + ")";
}

// One line per record, in member order; angles in whole degrees.
inline std::string DumpSif(const SifData& d) {
    auto deg = [](float r) {
        // The int cast truncates toward zero, so the half added takes the sign of r: 1.5708
        // becomes 90.5 and then 90, -0.7854 becomes -45.5 and then -45.
        return Num(static_cast<float>(static_cast<int>(r * 57.29578f + (r < 0 ? -0.5f : 0.5f))));
    };
    std::ostringstream o;
    o << "scene=" << d.mSceneModel << " floor=" << d.mFloorName << " netpath=" << d.mNetPath
      << " clip=" << Num(d.mFrontClip) << "," << Num(d.mBackClip) << " fov=" << deg(d.mDefaultFOV)
      << " type=" << d.mSceneType << " light=" << Vec(d.mGlobalLight) << "\n";
    // An empty name means no boundary, and the line is left out; the ego's line below follows the
    // same rule with its model.
    if (!d.mBoundary.name.empty())
        o << "boundary " << d.mBoundary.name << " " << Num(d.mBoundary.size.x) << "x"
          << Num(d.mBoundary.size.y) << "\n";
    for (const ModelDesc& m : d.mModels)
        o << "model " << m.model << " noun=" << NounTable::GetName(m.noun) << " type=" << m.type
          << " verb=" << VerbTable::GetName(m.verb) << (m.hidden ? " hidden" : "")
          << (m.fixedLight ? " fixed" + Vec(m.fullLight) : "") << (m.shadow ? " shadow" : "")
          << (m.gasFile.empty() ? "" : " gas=" + m.gasFile) << "\n";
    for (const SifActor& a : d.mActors)
        o << "actor " << a.model << " noun=" << NounTable::GetName(a.noun) << " pos=" << a.posLabel
          << "\n";
    if (!d.mEgo.model.empty())
        o << "ego " << d.mEgo.model << " noun=" << NounTable::GetName(d.mEgo.noun) << "\n";
    for (const SifCamera& c : d.mRoomCams)
        o << "room " << c.label << " " << deg(c.angle.x) << "," << deg(c.angle.y) << " "
          << Vec(c.pos) << "\n";
    // Written even when no default camera is named, leaving nothing after the equals sign.
    o << "default=" << d.mDefaultCam << "\n";
    for (const SifCamera& c : d.mCineCams)
        o << "cine " << c.label << " fov=" << deg(c.fov) << "\n";
    for (const SifInspectCamera& c : d.mInspectCams)
        o << "inspect " << c.label << " noun=" << NounTable::GetName(c.noun) << " model=" << c.model
          << "\n";
    for (const SifDialogueCamera& c : d.mDlgCams)
        o << "dialogue " << c.label << " " << c.dialogue << (c.final ? " final" : "") << "\n";
    for (const SifPosition& p : d.mPositions)
        o << "position " << p.label << " " << Vec(p.pos) << " " << deg(p.heading) << " " << p.camera
          << "\n";
    for (const SifRegion& r : d.mRegions)
        o << "region " << r.label << " " << Num(r.rect.left) << "," << Num(r.rect.top) << ","
          << Num(r.rect.right) << "," << Num(r.rect.bottom) << "\n";
    for (const SifTrigger& t : d.mTriggers)
        o << "trigger " << NounTable::GetName(t.noun) << "\n";
    for (const std::string& s : d.mSoundTrks)
        o << "ambient " << s << "\n";
    for (const std::string& s : d.mActionFiles)
        o << "actions " << s << "\n";
    for (const std::string& s : d.mInsetFiles)
        o << "inset " << s << "\n";
    // A group takes one line, its models following the name in list order; an empty group still
    // shows its name.
    for (const auto& [name, g] : d.mGroups) {
        o << "group " << name;
        for (const std::string& m : g.groupModelList)
            o << " " << m;
        o << "\n";
    }
    return o.str();
}
