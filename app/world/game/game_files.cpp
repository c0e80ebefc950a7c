// The game engine's files, discs and settings: the composite file manager with its
// children, the settings store, the disc map and the game's text configuration.
#include "app/world/base/game_texts.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_file_checks.h"

#include "engine/core/data_line_report.h"
#include "engine/core/file_origin.h"
#include "engine/core/report_mgr.h"
#include "engine/core/runtime_class.h"
#include "engine/core/system_info.h"
#include "engine/core/text_parsers.h"
#include "engine/storage/archive_check.h"
#include "engine/storage/archive_error.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/file_system.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/registry.h"
#include "engine/storage/static_config.h"
#include "engine/storage/vorn_file_mgr.h"
#include "engine/storage/vorn_format.h"
#include "platform/os/atomic_file.h"
#include "platform/os/dialog.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string ProgramDirectory() {
    const std::string program = plat::ExecutablePath();
    const std::size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

void AppendFailures(std::string& all, const std::string& more) {
    if (more.empty())
        return;
    if (!all.empty())
        all += ';';
    all += more;
}

std::string Joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!text.empty())
            text += ';';
        text += part;
    }
    return text;
}

} // namespace

GDiscMgr* GameEngine::GetDiscMgr() const {
    return dynamic_cast<GDiscMgr*>(m_CDMgr.get());
}

void GameEngine::SetUpFileMgrs() {
    const std::string programDirectory = ProgramDirectory();
    // A disc is read slowly and cannot take saves: the game is played from an install.
    if (IsOnDiscDrive(programDirectory.c_str(), nullptr))
        Error("%s", kRunFromDiscText);
    // Every file opened from here on, the settings' own files aside, goes through the
    // composite.
    mFileMgr = std::make_unique<FileMgr>();
    SetFileMgr(mFileMgr.get());
    std::string failures;

    const std::string custom = mRegistry->GetCustomPaths();
    if (!custom.empty()) {
        mCustomPathMgr = std::make_unique<PathFileMgr>();
        mFileMgr->AppendFileMgr(mCustomPathMgr.get());
        AppendFailures(failures, mCustomPathMgr->SetSearchPath(PathFileMgr::kFrontList,
                                                               custom.c_str(), false));
        mCustomPathMgr->RebuildSearchPaths();
    }

    GDiscMgr* discMgr = GetDiscMgr();
    mVornFileMgr = std::make_unique<VornFileMgr>(discMgr, mRegistry->GetFastSpinDown());
    mFileMgr->AppendFileMgr(mVornFileMgr.get());
    VornFileMgr::GameHooks hooks;
    hooks.currentDisc = [this] { return mCurrentDisc; };
    hooks.discDescription = [this](int disc) {
        return GetText("Disc " + std::to_string(disc) + " Description");
    };
    hooks.refreshDiscRoot = [this] { RefreshCDRoots(); };
    hooks.checkDiscFiles = [this](int disc, std::string& name) {
        return CheckDiscFiles(disc, name);
    };
    mVornFileMgr->SetGameHooks(std::move(hooks));
    std::string archivePaths = programDirectory + "\\*;" + plat::CurrentDirectory();
    const std::string vornDefaults = mRegistry->GetVornDefaultPaths();
    if (!vornDefaults.empty())
        archivePaths += ";" + vornDefaults;
    // What the scan finds wrong with an archive (cut short, damaged) goes into the message
    // start-up stops with, so the player learns which file it is.
    std::string archiveProblems;
    SetStorageReportSink([&archiveProblems](bool, const std::string& text) {
        if (archiveProblems.size() < 2000)
            archiveProblems += text + "\n";
    });
    mVornFileMgr->AddSearchDirectories(failures, archivePaths.c_str(), -1);
    const std::string removable = mRegistry->GetRemovablePaths();
    if (!removable.empty())
        mVornFileMgr->AddRemovablePaths(failures, removable.c_str());
    mVornFileMgr->Rescan();
    SetStorageReportSink(nullptr);

    mDefaultPathMgr = std::make_unique<PathFileMgr>();
    mFileMgr->AppendFileMgr(mDefaultPathMgr.get());
    const std::string loose =
        Joined({".", programDirectory, archivePaths, mRegistry->GetDefaultPaths()});
    AppendFailures(failures,
                   mDefaultPathMgr->SetSearchPath(PathFileMgr::kMainList, loose.c_str(), false));
    mDefaultPathMgr->RebuildSearchPaths();

    mRemovablePathMgr = std::make_unique<PathFileMgr>();
    mFileMgr->AppendFileMgr(mRemovablePathMgr.get());
    RefreshCDRoots();

    ReportInvalidPaths(failures);

    // Messages about a file name the archive it lies in, or where it was looked for.
    SetFileOriginHook([this](const char* name) {
        std::string where = mVornFileMgr ? mVornFileMgr->DescribeOrigin(name) : std::string();
        if (where.compare(0, 3, "in ") == 0 || where.compare(0, 3, "at ") == 0)
            return where;
        char path[300] = "";
        if (mFileMgr && mFileMgr->FindFile(name, path, sizeof path) && path[0] != '\0')
            return "at " + std::string(path);
        return where.empty() ? where : where + " or the game's folders";
    });

    std::string missing;
    const bool installed = mVornFileMgr->ValidateInstall(&missing);
    std::uint32_t core = 0;
    StringToFourCC(kCoreArchiveId, core, true);
    if (!installed || !mVornFileMgr->IsDirectoryAvailable(core)) {
        if (!missing.empty())
            LogError("Missing archives: %s", missing.c_str());
        std::string detail = archiveProblems;
        // A core archive that is there but cannot serve the core directory is damaged, not
        // missing: say what is wrong with it.
        for (const std::string& place : {programDirectory, plat::CurrentDirectory()}) {
            const std::string notFile = DescribeNonFile(place, kCoreArchiveFile);
            if (!notFile.empty() && detail.find(notFile) == std::string::npos)
                detail += "Not a file: " + notFile + "\n";
            const std::string fault = DescribeArchiveFault(place, kCoreArchiveFile, core);
            if (!fault.empty() && detail.find(fault) == std::string::npos)
                detail += "Damaged: " + fault + "\n";
        }
        if (!missing.empty())
            detail += "Missing: " + missing + "\n";
        if (detail.empty())
            detail = std::string("Missing: ") + kCoreArchiveFile +
                     " (looked beside the program and in " + plat::CurrentDirectory() + ")\n";
        Error("%s\n\n%s", kMissingDataText, detail.c_str());
    }

    bool pointer = false;
    for (const char* file : kPointerCursorFiles)
        pointer = pointer || mFileMgr->Exists(file);
    if (!pointer)
        Error("%s\n\nMissing: %s%s", kMissingDataText, kPointerCursorFiles[0],
              FileOriginNote(kPointerCursorFiles[0]).c_str());

    if (discMgr != nullptr) {
        const int spinDown = mRegistry->GetCDSpinDownTime();
        discMgr->SetKeepAlive(spinDown != 0, spinDown);
    }
}

void GameEngine::TearDownFileMgrs() {
    SetFileOriginHook(nullptr);
    if (mFileMgr && gFileMgr == mFileMgr.get())
        SetFileMgr(nullptr);
    mStaticConfig.reset();
    mStrings.reset();
    mDiscMap.reset();
    mFileMgr.reset();
    mRemovablePathMgr.reset();
    mDefaultPathMgr.reset();
    mVornFileMgr.reset();
    mCustomPathMgr.reset();
}

void GameEngine::Notify(int code) {
    if (code != 0 && code != 1)
        return;
    if (mVornFileMgr) {
        if (code == 0) {
            mVornFileMgr->RescanNow();
        } else if (const GSystemInfo* info = GetSystemInfo();
                   info != nullptr && info->m_OsFamily == 4) {
            mVornFileMgr->OnMediaChanged();
            SetCurrentDisc(mCurrentDisc, true);
        }
    }
    RefreshCDRoots();
}

bool GameEngine::ReportInvalidPaths(const std::string& failures) {
    if (failures.empty())
        return false;
    std::string list = failures;
    std::replace(list.begin(), list.end(), ';', '\n');
    MessageBox(("The following resource paths are invalid:\n\n" + list + "\n").c_str(),
               "Resource Manager Error", plat::MB_ICONHAND);
    return true;
}

std::string GameEngine::AddSearchPath(const char* text, bool primary) {
    std::unique_ptr<PathFileMgr>& mgr = primary ? mCustomPathMgr : mDefaultPathMgr;
    if (!mgr) {
        mgr = std::make_unique<PathFileMgr>();
        if (mFileMgr)
            mFileMgr->AddFileMgr(0, mgr.get());
    }
    return mgr->SetSearchPath(PathFileMgr::kFrontList, text != nullptr ? text : "", true);
}

void GameEngine::RefreshCDRoots() {
    if (!mRemovablePathMgr)
        return;
    mRemovablePathMgr->ClearSearchPaths();
    if (GDiscMgr* discMgr = GetDiscMgr()) {
        std::vector<std::string> drives;
        discMgr->ListDrivesWithDisc(drives);
        for (const std::string& drive : drives) {
            const std::string root = discMgr->GetDriveRoot(drive);
            if (!root.empty())
                mRemovablePathMgr->AddSearchPathEntry(PathFileMgr::kMainList, root.c_str(), 2,
                                                      PathFileMgr::kIndexed, false);
        }
    }
    mRemovablePathMgr->RebuildSearchPaths();
    mRemovablePathMgr->BuildIndexNow();
}

void GameEngine::SetCurrentDisc(int disc, bool flag) {
    mCurrentDisc = disc;
    if (mVornFileMgr)
        mVornFileMgr->VerifyDisc(disc, flag);
}

bool GameEngine::CheckDiscFiles(int disc, std::string& name) {
    if (!mDiscMap)
        return true;
    const std::string section = "Disc" + std::to_string(disc);
    if (!mDiscMap->HasSection(section))
        return true;
    mDiscMap->SetSection(section);
    GConfigFile::KeyIter it;
    for (const char* file = mDiscMap->GetFirstKey(it); file != nullptr;
         file = mDiscMap->GetNextKey(it)) {
        if (mCustomPathMgr && mCustomPathMgr->Exists(file))
            continue;
        const bool loose = mDefaultPathMgr && mDefaultPathMgr->Exists(file);
        const bool onDisc = mRemovablePathMgr && mRemovablePathMgr->Exists(file);
        if (!loose && !onDisc) {
            name = file;
            return false;
        }
    }
    return true;
}

std::string GameEngine::GetText(const std::string& key) const {
    return GetString("", key.c_str());
}

void GameEngine::LoadGameFiles() {
    mRegistry = std::make_unique<Registry>();
    // Saves killed before their rename leave their temporaries beside the files they were to
    // replace; one copy of the program runs at a time, so none of them is being written now.
    std::string writable = plat::FindWritableDirectory();
    std::string saves = plat::NativePath(mRegistry->GetSaveGameDirectory());
    while (saves.size() > 1 && saves.back() == '/')
        saves.pop_back();
    if (!writable.empty())
        plat::RemoveStaleTemporariesIn(writable);
    if (!saves.empty() && saves != writable)
        plat::RemoveStaleTemporariesIn(saves);
    SetUpFileMgrs();
    // A language the game has no texts for would show none at all: English stands in, and the
    // player who chose it is told why.
    mLanguage = mRegistry->GetLanguage();
    std::string texts = std::string("strings") + mLanguage + ".txt";
    if (mLanguage != 'E' && !mFileMgr->Exists(texts.c_str())) {
        char text[600];
        std::snprintf(
            text, sizeof text,
            "%s%s: no texts for the \"Language\" setting \"%s\": English is used", texts.c_str(),
            FileOriginNote(texts.c_str()).c_str(),
            PrintableExcerpt(mRegistry->GetStringSetting("App", "Language", ""), 40).c_str());
        Report(kStreamSeriousError, 0, "%s\n", text);
        std::fprintf(stderr, "tq5: %s\n", text);
        mLanguage = 'E';
        texts = "stringsE.txt";
    }
    // Read as every other descriptive file of the game: a translator's comment after a value
    // never reaches the screen. A missing file leaves every text empty.
    mStrings = std::make_unique<ConfigFile>(texts.c_str());
    mStrings->Parse(true);
    ReportEmptyStrings(*mStrings, texts.c_str());
    mDiscMap = std::make_unique<GConfigFile>("discmap.cfg");
    if (mDiscMap->Load())
        ReportDiscMapDamage(*mDiscMap);
    else
        mDiscMap.reset();
    mStaticConfig = std::make_unique<StaticConfig>();
    // A game description there with neither a section nor a value in it (empty or damaged)
    // leaves every value at the game's default: said, since nothing else would show it.
    bool described = false;
    for (const auto& section : mStaticConfig->GetSections())
        described = described || !section.first.empty() || !section.second.empty();
    if (!described && mFileMgr->Exists("game.cfg"))
        Report(kStreamSeriousError, 0,
               "game.cfg%s: no setting in it (the file is empty or damaged), defaults used\n",
               FoundFileNote("game.cfg").c_str());
    // The game's files and settings live for the whole run.
    KeepAsCore(mReportMgr.get());
    KeepAsCore(mRegistry.get());
    KeepAsCore(mFileMgr.get());
    KeepAsCore(mCustomPathMgr.get());
    KeepAsCore(mVornFileMgr.get());
    KeepAsCore(mDefaultPathMgr.get());
    KeepAsCore(mRemovablePathMgr.get());
    KeepAsCore(mDiscMap.get());
    KeepAsCore(mStrings.get());
    KeepAsCore(mStaticConfig.get());
}
