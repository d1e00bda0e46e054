#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace report {

// Writes an OLE compound file (version 3, 512-byte sectors) that holds one stream of the given name under
// the root storage. Streams shorter than 4096 bytes are padded with zeros to that size, so that the file
// needs no mini stream. The file is written beside `path` and renamed over it when complete.
bool WriteCompoundFile(const std::string& path, const std::u16string& streamName,
                       const std::vector<std::uint8_t>& stream, std::string* why = nullptr);

} // namespace report
