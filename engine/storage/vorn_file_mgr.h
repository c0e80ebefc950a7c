#pragma once
// The file manager that serves files out of Vorn archives: it registers the archives of its
// search directories and of the game discs, ranks the copies of each directory, and opens a
// name by searching the ranked directories, asking for a disc when the data is on one that
// is not in a drive.

#include "engine/storage/file_mgr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DataSource;
class EntryReader;
class EntryRegion;
class GDiscMgr;
class Regex;
class VornArchive;
struct VornDirectoryRef;

class VornFileMgr : public GFileMgr {
public:
    // What the manager asks of the game.
    struct GameHooks {
        std::function<int()> currentDisc;                     // the game's current disc
        std::function<std::string(int disc)> discDescription; // "Disc N Description"
        std::function<void()> refreshDiscRoot;                // after each disc wait
        // Whether the files listed for a disc are there; the description comes in as
        // "<Verification>" and goes out as the first missing file.
        std::function<bool(int disc, std::string& description)> checkDiscFiles;
        // The game's sound tracks stop while the player changes discs, and go on after.
        std::function<void()> pauseSoundTracks;
        std::function<void()> resumeSoundTracks;
    };

    explicit VornFileMgr(GDiscMgr* discMgr = nullptr, bool fastSpinDown = false);
    ~VornFileMgr() override;

    void Open(uint32_t& file, const char* name, int32_t mode) override;
    int32_t CloseRegion(uint32_t region) override;
    int32_t Close(uint32_t file) override;
    int32_t Read(uint32_t file, void* buffer, int32_t size, int32_t count) override;
    int32_t Write(uint32_t file, const void* buffer, int32_t size, int32_t count) override;
    int32_t ReadLine(uint32_t file, char* buffer, int32_t bufferSize) override;
    int32_t Seek(uint32_t file, int32_t offset, int32_t origin) override;
    int32_t Tell(uint32_t file) override;
    int32_t GetRegionSize(uint32_t region) override;
    int32_t GetSize(uint32_t file) override;
    void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) override;
    const void* GetRegionData(uint32_t region, int32_t* length) override;
    int32_t TouchRegion(uint32_t region, int32_t offset, int32_t length) override;
    int32_t LockRegion(uint32_t region) override;
    int32_t UnlockRegion(uint32_t region) override;
    int32_t GetRegionLockCount(uint32_t region) override;
    bool FindFile(const char* name, char* path, int32_t length) override;
    bool Exists(const char* name) override;
    bool IsAvailable(const char* name) override;
    GRuntimeClass* GetRuntimeClass() const override;

    static GRuntimeClass sRuntimeClass;

    void AddSearchDirectories(std::string& failures, const char* list, int priority);
    void AddRemovablePaths(std::string& failures, const char* list);
    void Rescan();
    bool ValidateInstall(std::string* missing = nullptr);
    bool IsDirectoryAvailable(uint32_t directoryId);
    void FindFiles(const std::function<bool(const std::string&)>& matches,
                   std::vector<std::string>& out);
    // The names that the compiled expression matches anywhere.
    void FindFiles(Regex& expression, std::vector<std::string>& out);
    void VerifyDisc(int disc, bool keepOpenEntries);
    void OnMediaChanged();
    void RescanNow() { Rescan(); }
    void SetCopyStoredEntries(bool on);
    void SetPreload(bool on);
    void SetPromptEnabled(bool on);
    void SetGameHooks(GameHooks hooks);

    // Address-space relief for data views: closes an open archive of that name.
    // For messages about a file: "in <archive>" for the archive that serves `name` without
    // asking for a disc, else "not in <archives>" for those whose directories were looked
    // through; empty when no archive is open.
    std::string DescribeOrigin(const char* name);

    bool ReleaseArchive(const std::string& fileName);
    bool HasOpenFixedArchive(const std::string& fileName);

private:
    struct Listed;
    struct DiscRequest;
    enum Answer { kNotHere = 0, kStop = 1, kFound = 2 };
    enum Test { kBothAvailable = 0, kDataMissing = 1, kDirectoryMissing = 2 };

    bool Locate(const char* name, int32_t mode, uint32_t* handle, char* path, int32_t length,
                bool noPrompt);
    Answer TryList(std::vector<Listed>& list, Test test, const std::string& name, uint32_t* handle,
                   char* path, int32_t length, bool noPrompt, bool secondary);
    Answer TryDirectory(std::shared_ptr<VornDirectoryRef> ref, const std::string& name,
                        uint32_t* handle, char* path, int32_t length, bool noPrompt,
                        bool& prompted);
    bool DirectoryAvailable(VornDirectoryRef& ref);
    bool DataAvailable(VornDirectoryRef& ref);
    bool PromptForDisc(const DiscRequest& request);
    void CloseRemovableArchives(bool force, std::vector<std::shared_ptr<DataSource>>* closed);
    void RebuildLists();
    bool Insert(const std::shared_ptr<VornDirectoryRef>& ref, int priority);
    bool InsertInto(std::vector<Listed>& list, const std::shared_ptr<VornDirectoryRef>& ref,
                    int priority);
    bool Preferred(VornDirectoryRef& added, VornDirectoryRef& existing);
    void RegisterArchive(const std::string& directory, const std::string& fileName, int priority);
    std::shared_ptr<VornDirectoryRef> FindRef(uint32_t directoryId);
    bool IsReadBy(const DataSource* source) const;
    void DecodeOpenEntries();
    void DropSourceIfUnused(const std::shared_ptr<DataSource>& source);
    std::shared_ptr<EntryReader> Reader(uint32_t file) const;
    std::shared_ptr<EntryRegion> Region(uint32_t region) const;
    bool OnDiscDrive(const std::string& path) const;

    std::vector<std::shared_ptr<EntryReader>> mHandles;
    std::vector<std::shared_ptr<EntryRegion>> mRegions;
    mutable std::recursive_mutex mLock;
    bool mbCopyStoredEntries = false;
    bool mbPreload = false;
    bool mbTouchRegions = false;
    bool mbPromptEnabled = true;
    bool mbDiscChanged = false;
    std::vector<std::string> mRemovablePatterns;
    struct SearchDirectory {
        std::string directory;
        std::string key;
        int priority;
    };
    std::vector<SearchDirectory> mSearchDirectories;
    std::vector<std::shared_ptr<DataSource>> mKeptSources;
    struct Registered {
        std::shared_ptr<VornArchive> archive;
        int priority;
    };
    std::vector<Registered> mRegistry;
    std::vector<Listed> mPrimary;
    std::vector<Listed> mSecondary;
    std::shared_ptr<VornDirectoryRef> mpCurrent;
    GDiscMgr* mpDiscMgr;
    GameHooks mHooks;
};
