// Saving and loading the game file.
#include "engine/savegame/save_game.h"

#include "engine/core/main_window.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/hide_cursor.h"
#include "engine/savegame/save_game_header.h"
#include "engine/savegame/save_packing.h"
#include "engine/storage/binary_persist.h"
#include "engine/storage/compression.h"
#include "engine/storage/engine_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/text_persist.h"
#include "platform/os/atomic_file.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/native_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Larger files are not saves of this game.
constexpr std::int64_t kMaxSaveBytes = std::int64_t(1) << 30;
constexpr std::size_t kMinSaveBytes = 20;
// Objects that inflate to more than this are not a save of this game either.
constexpr std::size_t kMaxObjectBytes = std::size_t(1) << 28;
// The closing line of a text save, after the objects.
constexpr char kTextEnd[] = "\r\n[PersistEndDelimiter]\r\n";
constexpr std::string_view kTextEndName = "[PersistEndDelimiter]";
// How long the finished progress screen stays up.
constexpr int kLingerMs = 250;

const char* ModeName(int mode) {
    switch (mode) {
    case 1:
        return "Production";
    case 2:
        return "Debug";
    case 3:
        return "Release";
    default:
        return "Unknown";
    }
}

void CopyHeaderToJournal(const GPersistHeader& header, SaveJournal& journal) {
    journal.mExecutableBuild = static_cast<int>(header.mExecutableBuild);
    journal.mExecutableMode = header.mExecutableMode;
    journal.mTimestamp = header.mTimestamp;
}

// Collects the warnings of a save or load and passes progress on to the game's screen.
class SaveProgress : public GPersistProgress {
public:
    // The game's progress screen from now on (null for none).
    void SetScreen(GPersistProgress* screen) { mScreen = screen; }
    void OnProgress(float fraction) override {
        if (mScreen)
            mScreen->OnProgress(fraction);
    }
    void OnMessage(const char* text) override {
        ++mWarnings;
        mText += text ? text : "";
        mText += "\n";
        if (mScreen)
            mScreen->OnMessage(text);
    }
    int mWarnings = 0;
    std::string mText;

private:
    GPersistProgress* mScreen = nullptr;
};

void ReportWarnings(SaveGameHost& host, const SaveProgress& progress, bool saving,
                    const std::string& path, bool binary) {
    if (progress.mWarnings <= 0)
        return;
    const char* doing = saving ? "saving" : "loading";
    Report(kStreamSeriousError, 0, "While %s file '%s' in %s mode %d warnings were logged:\n\n",
           doing, path.c_str(), binary ? "binary" : "text", progress.mWarnings);
    ReportText(kStreamSeriousError, 0, progress.mText.c_str());
    ReportText(kStreamSeriousError, 0, "\n");
    char text[1024];
    std::snprintf(text, sizeof text,
                  "While %s file '%s', %d warnings were logged. System may be unstable.\n\n"
                  "Warnings have been logged to the error file.",
                  doing, path.c_str(), progress.mWarnings);
    host.ShowMessage(text);
}

// The whole file, or empty when it cannot be read.
std::string ReadWholeFile(const std::string& path) {
    plat::File file;
    if (!file.Open(plat::NativePath(path), plat::OpenMode::ReadExisting)) {
        // Only a name that is not there is "not found": a device, a FIFO or a folder in its
        // place is there and is no save, and a file that may not be read is a read error.
        const int error = plat::LastError();
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG)
            throw GPersistState::kFileNotFound;
        if (error == EINVAL || error == EISDIR)
            throw GPersistState::kUnrecognizedFormat;
        throw GPersistState::kReadError;
    }
    const std::int64_t size = file.Size();
    if (size < 0 || size > kMaxSaveBytes)
        throw GPersistState::kUnrecognizedFormat;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && file.Read(bytes.data(), bytes.size()) != size)
        throw GPersistState::kReadError;
    return bytes;
}

// True when the compressed objects from `offset` on form one complete zlib stream whose
// checksum holds, so a damaged save is refused before the game is touched.
bool CompressedDataIsWhole(const std::string& bytes, std::size_t offset) {
    if (offset >= bytes.size())
        return false;
    ZDecompressor inflater;
    if (inflater.Init() < 0)
        return false;
    std::vector<unsigned char> scratch(1 << 16);
    std::size_t position = offset;
    while (!inflater.IsFinished()) {
        int consumed = 0;
        const int left = static_cast<int>(std::min<std::size_t>(bytes.size() - position, 1 << 16));
        const int produced = inflater.Process(scratch.data(), static_cast<int>(scratch.size()),
                                              bytes.data() + position, left, consumed);
        if (produced < 0 || (produced == 0 && consumed == 0))
            break;
        position += static_cast<std::size_t>(consumed);
    }
    const bool whole = inflater.IsFinished();
    inflater.End();
    return whole;
}

// True when a text save ends with its closing line (trailing blanks aside).
bool EndsWithClosingLine(const std::string& bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n' || bytes[end - 1] == ' ' ||
                       bytes[end - 1] == '\t'))
        --end;
    const std::string_view text = std::string_view(bytes).substr(0, end);
    return text.ends_with(kTextEndName) && text.size() > kTextEndName.size() &&
           text[text.size() - kTextEndName.size() - 1] == '\n';
}

[[noreturn]] void Refuse(const std::string& why) {
    Report(kStreamSeriousError, 0, "Save refused before loading: %s\n", why.c_str());
    throw GPersistState::kCorruption;
}

// Refuses a save whose structure does not check out, before anything of the running game is
// released: a binary save must hold its recorded size and one whole zlib stream of objects,
// which is inflated here once into `unpacked` (the header's bytes, then the objects), and its
// maps are read once ahead; a text save must end with its closing line and is walked once by
// name. Values are data and are not judged.
void CheckWholeSave(const std::string& bytes, bool binary, const SaveGameHeader& header,
                    std::size_t dataOffset, const GPersistLoader& loader, GPersistState& reader,
                    std::string& unpacked) {
    std::string why;
    if (!binary) {
        if (!EndsWithClosingLine(bytes))
            Refuse("it does not end with its closing line (cut short?)");
        if (!loader.CheckStructure(reader, why))
            Refuse(why);
        return;
    }
    if (header.mFileSize != bytes.size() || dataOffset >= bytes.size())
        throw GPersistState::kCorruption;
    if (header.mCompressed) {
        unpacked.assign(bytes, 0, dataOffset);
        if (!InflateWhole(bytes.data() + dataOffset, bytes.size() - dataOffset, kMaxObjectBytes,
                          unpacked))
            throw GPersistState::kCorruption;
    } else if (CompressedDataIsWhole(bytes, dataOffset)) {
        // Our binary saves are always compressed; objects that form a whole zlib stream in a
        // save that says they are not compressed are a save whose flag was altered.
        throw GPersistState::kCorruption;
    }
    // The maps from a stream of their own: the real reader stays where the header left it.
    const std::string& objects = header.mCompressed ? unpacked : bytes;
    GMemoryInputStream again(objects.data(), static_cast<std::int32_t>(objects.size()));
    again.Seek(static_cast<std::int32_t>(dataOffset), 0);
    GBinaryPersistReader maps(nullptr, again);
    if (!loader.CheckStructure(maps, why))
        Refuse(why);
}

// Engine time stands still while a save or load runs.
class FrozenTime {
public:
    FrozenTime() : mEngine(GetEngine()) {
        if (mEngine)
            mEngine->FreezeTime();
    }
    ~FrozenTime() {
        if (mEngine && GetEngine() == mEngine)
            mEngine->ThawTime();
    }
    FrozenTime(const FrozenTime&) = delete;
    FrozenTime& operator=(const FrozenTime&) = delete;

private:
    Ventrix* mEngine;
};

} // namespace

EngineSaveHost::EngineSaveHost() {
    if (Ventrix* engine = GetEngine())
        mPersistEngine = std::make_unique<GVentrixPersistEngine>(*engine);
}

EngineSaveHost::~EngineSaveHost() = default;

void EngineSaveHost::Broadcast(int message, int value1, int value2) {
    SendUIMessage(RefHolder<UIMessage>(new UIDataMessage(message, value1, value2)));
}

void SaveGameHost::ReleaseGame() {
    if (Ventrix* engine = GetEngine())
        engine->ReleaseResources();
}

void SaveGameHost::KeepGivenUpLoad(std::unique_ptr<GPersistLoader>) {}

void SaveGameHost::ShowMessage(const std::string& text) {
    if (Ventrix* engine = GetEngine())
        engine->MessageBox(text.c_str(), nullptr, 0);
}

std::string SaveJournal::Print() const {
    if (mName.empty())
        return "<No recorded journal data>\n";
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Name:                 %s\n"
                  "Executable Build:     %d\n"
                  "Executable Mode:      %s\n"
                  "Timestamp:            %s\n"
                  "Warnings Encountered: %d\n"
                  "Final Success:        %d\n",
                  mName.c_str(), mExecutableBuild, ModeName(mExecutableMode),
                  FormatDateTime(mTimestamp).c_str(), mWarnings, mSuccess ? 1 : 0);
    return text;
}

std::string SaveFailureText(bool saving, int code, const std::string& path) {
    // The game's own wording of the unrecognised format names the game.
    const char* reason = code == GPersistState::kUnrecognizedFormat
                             ? "Unrecognized format (not a Tobiah Brannoc 3 save file)"
                             : GPersistState::GetXText(code);
    std::string text = std::string("An error occurred while ") + (saving ? "saving" : "loading") +
                       " the game: '" + reason + "'";
    if (!path.empty())
        text += "\n\nFile: " + plat::NativePath(path);
    return text;
}

std::string BuildSavePath(const std::string& name, const std::string& saveDir) {
    std::string path = name;
    if (path.find('.') == std::string::npos)
        path += ".tq5";
    if (path.find_first_of("\\:/") == std::string::npos && !saveDir.empty()) {
        const char last = saveDir.back();
        const bool separated = last == ':' || last == '\\' || last == '/';
        path = saveDir + (separated ? "" : "\\") + path;
    }
    return path;
}

bool ReadSaveHeader(const std::string& path, SaveGameHeader& header) {
    try {
        const std::string bytes = ReadWholeFile(path);
        GMemoryInputStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return header.Probe(SaveGameHeader::kProductId, stream);
    } catch (...) {
        return false;
    }
}

bool IsSaveFile(const std::string& path) {
    try {
        SaveGameHeader header;
        return ReadSaveHeader(path, header);
    } catch (...) {
        return false;
    }
}

namespace {

// What a save and a load share: the journal, the game's preparation, the hidden cursor and the
// frozen clock for the whole run, the start and end broadcasts and the progress screen; `before`
// runs after the start broadcast, while the game is still on the screen, and the body once the
// progress screen covers it. A failure of either becomes the failure message. Returns the
// failure code, -1 for none.
template <class Before, class Body>
int RunSaveOrLoad(SaveGameHost& host, SaveJournal& journal, const std::string& path, bool saving,
                  Before&& before, Body&& body) {
    journal = SaveJournal{};
    journal.mName = path;
    host.PrepareForSaveOrLoad();
    const HideCursor hideCursor;
    const FrozenTime frozen;
    host.Broadcast(saving ? kMsgSaveStarting : kMsgLoadStarting);
    SaveProgress progress;
    int code = -1;
    try {
        before();
        progress.SetScreen(host.BeginProgress(saving));
        body(progress);
        journal.mWarnings = progress.mWarnings;
        journal.mSuccess = true;
        // The finished progress screen stays up a moment, so the player sees it complete.
        host.Linger(kLingerMs);
    } catch (GPersistState::X x) {
        code = x;
    } catch (...) {
        code = GPersistState::kUnknownError;
    }
    host.EndProgress();
    if (code >= 0 && progress.mWarnings > 0) {
        // What went wrong before the failure goes to the error log for whoever looks into it.
        Report(kStreamSeriousError, 0, "%s '%s' failed after %d warnings:\n\n",
               saving ? "Saving" : "Loading", path.c_str(), progress.mWarnings);
        ReportText(kStreamSeriousError, 0, progress.mText.c_str());
    }
    if (code >= 0) {
        // The player sees it; whoever looks into the run later finds it in the error log.
        const std::string text = SaveFailureText(saving, code, path);
        Report(kStreamSeriousError, 0, "%s\n", text.c_str());
        host.ShowMessage(text);
    }
    return code;
}

} // namespace

void SaveGameHost::Linger(int ms) {
    plat::Sleep(static_cast<std::uint32_t>(ms));
}

bool SaveGame(SaveGameHost& host, SaveJournal& journal, const std::string& name,
              const std::string& description, bool binary, int timeBlockOverride) {
    const std::string path = BuildSavePath(name, host.GetSaveDirectory());
    std::unique_ptr<SaveGameHeader> taken;
    auto takeHeader = [&] {
        // The place, the score and the thumbnail are taken of the game as the player left it,
        // before the progress screen covers it.
        taken = std::make_unique<SaveGameHeader>();
        SaveGameHeader& header = *taken;
        header.StampTime();
        host.CaptureGameState(header);
        header.CaptureThumbnail();
        header.mUserDescription = description;
        if (timeBlockOverride != 0)
            header.mTimeBlock = timeBlockOverride;
        CopyHeaderToJournal(header, journal);
    };
    RunSaveOrLoad(host, journal, path, true, takeHeader, [&](SaveProgress& progress) {
        SaveGameHeader& header = *taken;
        GStringOutputStream file;
        GSaveDeflateStream deflate(&file);
        GPersistSaver saver(host.GetPersistEngine());
        std::unique_ptr<GPersistState> writer;
        if (binary)
            writer = std::make_unique<GBinaryPersistWriter>(&saver, deflate);
        else
            writer = std::make_unique<GTextPersistWriter>(&saver, deflate);
        writer->SetProgress(&progress);
        progress.ReportSavePhase(1, 0.0f);
        saver.BuildMaps(*writer);
        progress.ReportSavePhase(2, 0.0f);
        saver.WriteHeader(*writer, header);
        // The saver stamps the header as it writes it: the journal names the time the file
        // holds.
        CopyHeaderToJournal(header, journal);
        if (!binary) {
            auto& text = static_cast<GTextPersistWriter&>(*writer);
            text.Flush();
            static const char kDelimiter[] = "\r\n\r\n[PersistHeaderDelimiter]\r\n\r\n";
            file.Write(kDelimiter, sizeof kDelimiter - 1, 1);
        }
        header.mDataOffset = static_cast<std::uint32_t>(file.Tell());
        progress.ReportSavePhase(3, 0.0f);
        const bool compress = binary && header.mCompressed;
        if (compress)
            deflate.BeginCompression();
        saver.WriteObjects(*writer);
        if (!binary) {
            // The text form records no length: its last line shows that nothing was cut off.
            static_cast<GTextPersistWriter&>(*writer).Flush();
            file.Write(kTextEnd, sizeof kTextEnd - 1, 1);
        }
        if (compress && !deflate.EndCompression())
            throw GPersistState::kWriteError;
        progress.ReportSavePhase(4, 0.0f);
        if (binary) {
            // The header is rewritten in place with the size; its data offset is recorded now.
            const std::int32_t end = file.Tell();
            saver.RewriteHeader(*writer, header, static_cast<std::uint32_t>(end), 0);
            file.Seek(end, 0);
        }
        writer.reset();
        // The file is replaced only by a complete save, whose bytes are on the disk before its
        // name moves: a crash leaves the old save or the new one whole. The directory is not
        // flushed as well (a third of the save's wait for the disk): a power cut in the
        // seconds after a save may bring the previous save back, whole, never a torn one.
        if (!plat::WriteFileAtomically(plat::NativePath(path), file.GetData(),
                                       plat::NameSync::Later)) {
            // A disc that fills while the save is written made the file but could not hold it.
            const int error = plat::LastError();
            throw error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO
                ? GPersistState::kWriteError
                : GPersistState::kCannotCreateFile;
        }
        ReportWarnings(host, progress, true, path, binary);
        progress.ReportSavePhase(5, 0.0f);
    });
    host.Broadcast(kMsgSaveFinished);
    return journal.mSuccess;
}

bool LoadGame(SaveGameHost& host, SaveJournal& journal, const std::string& name) {
    const std::string path = BuildSavePath(name, host.GetSaveDirectory());
    bool replacing = false;
    const int code = RunSaveOrLoad(
        host, journal, path, false, [] {},
        [&](SaveProgress& progress) {
            progress.ReportLoadPhase(1, 0.0f);
            const std::string bytes = ReadWholeFile(path);
            if (bytes.size() < kMinSaveBytes)
                throw GPersistState::kUnrecognizedFormat;
            const bool binary = bytes.compare(4, 4, "Save") == 0;
            // A text save is read straight from memory; a binary one moves on to its inflated
            // objects after the header.
            GMemoryInputStream text(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            GSaveInputStream file(bytes);
            // Outlives a failed load: the game frees what it made once it lets go of it.
            auto loader = std::make_unique<GPersistLoader>(host.GetPersistEngine());
            std::unique_ptr<GPersistState> reader;
            if (binary)
                reader = std::make_unique<GBinaryPersistReader>(loader.get(), file);
            else
                reader = std::make_unique<GTextPersistReader>(loader.get(), text);
            reader->SetProgress(&progress);
            progress.ReportLoadPhase(2, 0.0f);
            SaveGameHeader header;
            header.Persist(*reader, true);
            if (header.mProductId != SaveGameHeader::kProductId ||
                header.mSaveId != GPersistHeader::kSaveId)
                throw GPersistState::kUnrecognizedFormat;
            CopyHeaderToJournal(header, journal);
            // Everything is checked before the running game is given up.
            std::string unpacked;
            const std::int32_t dataOffset = binary ? file.Tell() : text.Tell();
            CheckWholeSave(bytes, binary, header, static_cast<std::size_t>(dataOffset), *loader,
                           *reader, unpacked);
            if (binary && header.mCompressed)
                file.SwitchTo(unpacked);
            Ventrix* engine = GetEngine();
            replacing = true;
            if (engine)
                engine->m_Ready = false;
            progress.ReportLoadPhase(3, 0.0f);
            // The old game's objects post nothing to the loaded ones, which may carry their
            // handles: from here until the saved objects are read, the queue takes no posts.
            struct QueueHold {
                Ventrix* engine;
                explicit QueueHold(Ventrix* e) : engine(e) {
                    if (engine)
                        engine->m_NotifyQueue.Hold(true);
                }
                ~QueueHold() {
                    if (engine)
                        engine->m_NotifyQueue.Hold(false);
                }
            };
            auto hold = std::make_unique<QueueHold>(engine);
            host.ReleaseGame();
            progress.ReportLoadPhase(4, 0.0f);
            bool read = false;
            try {
                read = loader->ReadMaps(*reader);
                if (read) {
                    progress.ReportLoadPhase(5, 0.0f);
                    read = loader->ReadObjects(*reader);
                }
                hold.reset();
            } catch (...) {
                // The reads freed what nothing of the game took; the rest goes when the game lets
                // go of it. The reader points at the loader: it goes first.
                reader.reset();
                host.KeepGivenUpLoad(std::move(loader));
                throw;
            }
            if (!read) {
                loader->ReleaseMade();
                reader.reset();
                host.KeepGivenUpLoad(std::move(loader));
                throw GPersistState::kCorruption;
            }
            if (engine)
                engine->m_Ready = true;
            host.OnGameLoaded();
            // The screen as it is, not the mode asked for: after a fall-back they differ.
            if (engine &&
                (header.mScreenWidth != gScreenWidth || header.mScreenHeight != gScreenHeight))
                host.Broadcast(kMsgScreenChange, header.mScreenWidth, header.mScreenHeight);
            progress.ReportLoadPhase(6, 0.0f);
            host.ResumeAfterLoad();
            ReportWarnings(host, progress, false, path, binary);
            progress.ReportLoadPhase(7, 0.0f);
            host.Broadcast(kMsgLoadFinished);
        });
    if (code >= 0 && replacing)
        throw kGameStateLost;
    if (code >= 0)
        host.Broadcast(kMsgLoadFinished);
    return journal.mSuccess;
}
