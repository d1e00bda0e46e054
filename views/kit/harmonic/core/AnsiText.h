#pragma once

// The texts a harmonic test file keeps in fixed fields: GBK (the analysers' PC code page), NUL-terminated,
// cut at a character boundary; and the start-time text both test views write into their headers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace overtonia {

// Writes a UTF-8 text as GBK into out[at .. at + room), at most room - 1 bytes so that a NUL always
// follows; the bytes after the text are left as they are.
void PutAnsiText(std::span<uint8_t> out, size_t at, size_t room, const std::string& utf8);
// The GBK text of in[at .. at + room) up to its first NUL, as UTF-8.
std::string GetAnsiText(std::span<const uint8_t> in, size_t at, size_t room);
// seconds since 1970-01-01 as "%Y - %m - %d %H:%M:%S" in local time; empty when it has no local time.
std::string StartTimeText(int64_t seconds);

} // namespace overtonia
