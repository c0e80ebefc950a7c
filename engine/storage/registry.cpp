#include "engine/storage/registry.h"

#include "engine/core/debug_category.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"
#include "platform/os/file.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"
#include "platform/os/settings_hive.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

GRuntimeClass Registry::sRuntimeClass("Registry", 1, sizeof(Registry), GRuntimeClass::kDefaultOrder,
                                      nullptr, nullptr, nullptr, 0, nullptr);

namespace {

std::string KeyPath(const std::string& section) {
    return std::string(Registry::kKeyRoot) + "\\" + section;
}

std::unique_ptr<plat::SettingsHive> OpenHive(const std::string& path, bool writable) {
    auto hive = std::make_unique<plat::SettingsHive>();
    if (!path.empty()) {
        const bool read = hive->Open(path, writable);
        if (!read)
            Report(kStreamSeriousError, 0, "%s: settings cannot be read\n", path.c_str());
        for (const std::string& problem : hive->GetProblems())
            Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
        // Settings that were not read, or a settings file moved away, are news to the player,
        // not only to the log: the last problem says what became of the file.
        if ((!read || !hive->GetSetAside().empty()) && !hive->GetProblems().empty())
            std::fprintf(stderr, "tq5: %s\n", hive->GetProblems().back().c_str());
    }
    return hive;
}

// A text value of a hive up to its first NUL; empty for anything else.
std::string HiveText(const plat::SettingsHive& hive, const std::string& section,
                     const std::string& key) {
    const plat::HiveValue value = hive.Query(KeyPath(section), key);
    if (value.type != plat::HiveValueType::String)
        return std::string();
    return value.text.substr(0, value.text.find('\0'));
}

bool HiveNumber(const plat::SettingsHive& hive, const std::string& section, const std::string& key,
                uint32_t& out) {
    const plat::HiveValue value = hive.Query(KeyPath(section), key);
    if (value.type != plat::HiveValueType::DWord)
        return false;
    out = value.dword;
    return true;
}

} // namespace

Registry::Registry()
    : Registry(OpenHive(plat::UserSettingsHivePath(), true),
               OpenHive(plat::MachineSettingsHivePath(), false),
               plat::CurrentDirectory() + "/" + kIniName) {}

Registry::Registry(std::unique_ptr<plat::SettingsHive> user,
                   std::unique_ptr<plat::SettingsHive> machine, const std::string& iniPath)
    : mUnsaved(std::make_unique<plat::SettingsHive>()),
      mUser(user ? std::move(user) : std::make_unique<plat::SettingsHive>()),
      mMachine(machine ? std::move(machine) : std::make_unique<plat::SettingsHive>()),
      mIni(std::make_unique<ConfigFile>(iniPath.c_str(), nullptr)) {
    sRuntimeClass.AddInstance(this);
    // The ini is read again at every start: a save game never holds it.
    KeepOutOfSaves(mIni.get());
    // A missing ini is an empty one; one that is there but cannot be read is said so, since
    // the player who wrote it would otherwise never learn why it does nothing.
    if (!mIni->Parse(true) && !iniPath.empty()) {
        struct stat st;
        const std::string native = plat::NativePath(iniPath);
        const bool there = ::stat(native.c_str(), &st) == 0;
        const bool emptyFile =
            there && S_ISREG(st.st_mode) && st.st_size == 0 && ::access(native.c_str(), R_OK) == 0;
        if (there && !emptyFile)
            Report(kStreamSeriousError, 0, "%s: settings cannot be read\n", iniPath.c_str());
    }
}

Registry::~Registry() {
    sRuntimeClass.RemoveInstance(this);
}

std::string Registry::GetStringSetting(const std::string& section, const std::string& key,
                                       const std::string& def) const {
    for (const plat::SettingsHive* hive : {mUnsaved.get(), mUser.get(), mMachine.get()}) {
        std::string text = HiveText(*hive, section, key);
        if (!text.empty())
            return text;
    }
    // A section the ini lacks leaves its unnamed section current, on purpose: keys written
    // before the first header answer for every section.
    mIni->SetSection(section);
    std::string text;
    return mIni->FindString(key, text) ? text : def;
}

int Registry::GetIntSetting(const std::string& section, const std::string& key, int def) const {
    for (const plat::SettingsHive* hive : {mUnsaved.get(), mUser.get(), mMachine.get()}) {
        uint32_t value = 0;
        if (HiveNumber(*hive, section, key, value))
            return static_cast<int32_t>(value);
    }
    mIni->SetSection(section);
    return mIni->GetInt(key, def);
}

bool Registry::GetBoolSetting(const std::string& section, const std::string& key, bool def) const {
    for (const plat::SettingsHive* hive : {mUnsaved.get(), mUser.get(), mMachine.get()}) {
        uint32_t value = 0;
        if (HiveNumber(*hive, section, key, value))
            return value != 0;
    }
    mIni->SetSection(section);
    return mIni->GetBool(key, def);
}

void Registry::WriteStringSetting(const std::string& section, const std::string& key,
                                  const std::string& text) {
    NoteWrite(mUser->SetString(KeyPath(section), key, text), key);
    if (mWriteFailed)
        mUnsaved->SetString(KeyPath(section), key, text);
}

void Registry::WriteIntSetting(const std::string& section, const std::string& key, int value) {
    NoteWrite(mUser->SetDWord(KeyPath(section), key, static_cast<uint32_t>(value)), key);
    if (mWriteFailed)
        mUnsaved->SetDWord(KeyPath(section), key, static_cast<uint32_t>(value));
}

void Registry::WriteBoolSetting(const std::string& section, const std::string& key, bool flag) {
    NoteWrite(mUser->SetDWord(KeyPath(section), key, flag ? 1u : 0u), key);
    if (mWriteFailed)
        mUnsaved->SetDWord(KeyPath(section), key, flag ? 1u : 0u);
}

void Registry::NoteWrite(bool written, const std::string& key) {
    // A full disc or a file that may not be replaced loses the setting (the run count, a key
    // binding): said once a run, with the reason, since every later write fails the same way.
    if (written || mWriteFailed)
        return;
    mWriteFailed = true;
    const int error = plat::LastError();
    char text[1024];
    std::snprintf(text, sizeof text, "%s: settings cannot be written (%s): \"%s\" is not kept",
                  mUser->GetPath().empty() ? "settings" : mUser->GetPath().c_str(),
                  error != 0 ? std::strerror(error) : "refused", key.c_str());
    Report(kStreamSeriousError, 0, "%s\n", text);
    // The player's choices are lost at the end of the run: said where a failed save is too,
    // not only in the log.
    std::fprintf(stderr, "tq5: %s\n", text);
}

std::string Registry::GetEngineSubkey(const std::string& section) const {
    const Ventrix* engine = GetEngine();
    return section + "\\" + (engine && engine->m_SoftwareRenderer ? "Software" : "Hardware");
}

uint32_t Registry::GetDebugFlags(uint32_t defaultMask) const {
    uint32_t flags = 0;
    for (int i = 0; i < GetDebugCategoryCount(); ++i) {
        const uint32_t bit = DebugCategoryBit(i);
        if (GetBoolSetting("Debug", std::string("Ventrix ") + GetDebugCategoryName(i),
                           (defaultMask & bit) != 0))
            flags |= bit;
    }
    if (GetBoolSetting("Debug", "Ventrix All", false))
        flags = 0xFFFF;
    return flags;
}
