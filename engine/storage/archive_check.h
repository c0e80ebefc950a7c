#pragma once
// Why an archive that is present cannot serve a directory: for the message a start-up ends
// with, so the player learns that the file is damaged rather than missing.

#include <cstdint>
#include <string>

// Empty when `directory`/`fileName` does not exist or serves the directory `directoryId`;
// otherwise a sentence naming the file and its fault.
std::string DescribeArchiveFault(const std::string& directory, const std::string& fileName,
                                 uint32_t directoryId);
