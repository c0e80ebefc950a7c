/*
 * Works out, after a failed start, what is wrong with an archive file and puts it into words. The
 * checks go from the outside in: the file itself, whether it opens as an archive, whether it lists
 * the wanted directory, and whether that directory's data archive exists. An empty string means
 * there is nothing to say.
 */
#include "engine/storage/archive_check.h"

#include "engine/storage/vorn_archive.h"
#include "platform/os/native_path.h"

#include <sys/stat.h>

namespace {

std::string IdText(uint32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xFF);
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

} // namespace

std::string DescribeArchiveFault(const std::string& directory, const std::string& fileName,
                                 uint32_t directoryId) {
    struct stat st;
    const std::string native = plat::NativePath(directory + "/" + fileName);
    // A folder or other non-file also ends here with an empty text; DescribeNonFile covers that
    // case.
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    VornArchive archive(directory, fileName);
    const std::string where = "'" + archive.GetFullPath() + "'";
    if (!archive.Ready()) {
        const std::string& error = archive.GetError();
        return (error.empty() ? where + " cannot be read" : error);
    }
    std::string found;
    for (uint32_t indexId : archive.GetIndexIds()) {
        VornDirectoryInfo info;
        if (!archive.GetDirectoryInfo(indexId, info))
            continue;
        if (info.directoryId == directoryId) {
            // No data archive is named, so there is no second file to look for.
            if (info.dataArchive.empty())
                return {};
            const std::string data = plat::NativePath(directory + "/" + info.dataArchive);
            // This tests only that the data archive exists; it is not opened.
            if (::stat(data.c_str(), &st) == 0)
                return {};
            return where + ": its " + IdText(directoryId) + " directory names the data archive '" +
                   info.dataArchive + "', which is not there";
        }
        // Only directories that did not match get here, so the list shows what the archive offers
        // instead.
        found += (found.empty() ? "" : ", ") + IdText(info.directoryId);
    }
    return where + " holds no " + IdText(directoryId) + " directory" +
           (found.empty() ? std::string(" (it holds no directories)")
                          : " (it holds " + found + ")");
}

std::string DescribeNonFile(const std::string& directory, const std::string& fileName) {
    struct stat st;
    const std::string native = plat::NativePath(directory + "/" + fileName);
    // The reverse of the test above: a plain file gives the empty text, as does a missing one.
    if (::stat(native.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return "'" + native + "' is " + (S_ISDIR(st.st_mode) ? "a folder" : "no plain file");
}
