#pragma once
// Why an archive that is present cannot serve a directory: for the message a start-up ends
// with, so the player learns that the file is damaged rather than missing.

#include <cstdint>
#include <string>

// Empty when `directory`/`fileName` does not exist or serves the directory `directoryId`;
// otherwise a sentence naming the file and its fault.
std::string DescribeArchiveFault(const std::string& directory, const std::string& fileName,
                                 uint32_t directoryId);

// Empty unless `directory`/`fileName` exists and is no plain file: then "'<path>' is a folder"
// (or "... is no plain file"), since "missing" would send the player looking for a file that
// seems to be there.
std::string DescribeNonFile(const std::string& directory, const std::string& fileName);
