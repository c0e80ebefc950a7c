/*
 * Looks through a disc map and a strings file that are already parsed and reports what is wrong
 * with them. The disc map is walked once, section by section, with faults listed up to a limit and
 * counted beyond it, while the files listed under real discs are added up for a last check. The
 * strings check speaks up just when no section has an entry and the file can still be opened.
 * Neither function returns a result, so the caller carries on either way.
 */
#include "app/world/game/game_file_checks.h"

#include "engine/core/data_line_report.h"
#include "engine/core/report_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/g_config_file.h"

#include <cctype>
#include <string>

namespace {

// Random data makes a line of damage per line of the file: the first few say where, the count
// says how much.
constexpr int kListedLines = 8;

// The match is exact in case and needs at least one digit, with digits to the end: "Disc1" and
// "Disc12" pass, "Disc", "disc1" and "Disc1a" do not.
bool NamesADisc(const std::string& section) {
    if (section.size() < 5 || section.compare(0, 4, "Disc") != 0)
        return false;
    // Damaged files can hold bytes above 127; where char is signed these are negative, and isdigit
    // is undefined for them without the cast.
    for (std::size_t i = 4; i < section.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(section[i])))
            return false;
    return true;
}

} // namespace

void ReportDiscMapDamage(GConfigFile& map) {
    const char* file = map.GetFileName().c_str();
    if (!map.LastLineEnded())
        ReportDataLine(file, static_cast<int>(map.GetLineCount()),
                       "no line end: the file was cut short here, what came after is missing");
    int listed = 0;
    int unlisted = 0;
    int files = 0;
    // Counts every fault but prints the first kListedLines: with 11 faults, 8 are printed and
    // unlisted ends at 3. The text goes through "%s" so that a percent sign from the file is not
    // taken as a format.
    const auto note = [&](int line, const std::string& what) {
        if (listed++ < kListedLines)
            ReportDataLine(file, line, "%s", what.c_str());
        else
            ++unlisted;
    };
    GConfigFile::SectionIter it;
    for (const char* name = map.GetFirstSection(it); name != nullptr;
         name = map.GetNextSection(it)) {
        const GConfigFile::Section& section = *it;
        const bool before = section.line == 0 && section.name.empty();
        const bool disc = NamesADisc(section.name);
        if (!before && !disc)
            note(section.line, "[" + PrintableExcerpt(section.name) +
                                   "] names no disc (\"Disc\" and its number): its files are "
                                   "never asked for");
        for (const GConfigFile::Entry& entry : section.entries) {
            if (entry.IsComment())
                continue;
            // Entries of a section that names no disc are neither counted nor noted one by one, as
            // the section itself was noted above.
            if (disc)
                ++files;
            else if (before)
                note(entry.line, "\"" + PrintableExcerpt(*entry.key) +
                                     "\" lies before the first disc's section, ignored");
        }
    }
    if (unlisted > 0)
        Report(kStreamSeriousError, 0, "%s: %d more damaged lines\n", file, unlisted);
    // Entries outside disc sections do not count, so a map full of misplaced lines ends here as
    // well as an empty one.
    if (files == 0)
        Report(kStreamSeriousError, 0,
               "%s: no disc lists a file (the file is empty or damaged): no disc is asked for\n",
               file);
}

void ReportEmptyStrings(const ConfigFile& strings, const char* name) {
    // One entry in one section is enough to count as text.
    for (const auto& section : strings.GetSections())
        if (!section.second.empty())
            return;
    GFileHandle file;
    if (gFileMgr == nullptr)
        return;
    // Opening the file tells an empty one from one that is not there: a zero handle means the
    // latter, and nothing is reported.
    gFileMgr->Open(file.Get(), name, GFileMgr::kModeRead);
    if (file.Value() == 0)
        return;
    Report(kStreamSeriousError, 0,
           "%s: no text in it (the file is empty or damaged): the game shows no texts\n", name);
}
