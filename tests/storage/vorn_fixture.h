#pragma once
// Helpers for tests that read Vorn archives made by the packer.

#include "engine/storage/entry_reader.h"
#include "engine/storage/vorn_archive.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <memory>
#include <string>

namespace vornfixture {

vornpack::PackEntry Entry(const std::string& name, const std::string& bytes,
                          uint8_t compression = vorn::kCompressNone);
vornpack::PackEntry Loose(const std::string& name, const std::string& directory);
vornpack::PackEntry Hidden(const std::string& name);

// Bytes that compress well, with lines, and `seed`-dependent noise.
std::string SampleText(size_t size, unsigned seed);

// Opens entry `name` of the directory `indexId` the way the archive manager does for a
// stored entry: an entry reader over the data section, decoding by compression.
std::shared_ptr<EntryReader> OpenEntry(const std::shared_ptr<VornArchive>& archive,
                                       uint32_t indexId, const std::string& name,
                                       bool decodeNow = false, bool startDecoding = true);

} // namespace vornfixture
