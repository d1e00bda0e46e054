#pragma once

#include <cstdint>

// RFB encoding and pseudo-encoding numbers (RFC 6143 and the viewer family's own).
namespace remote::enc {

inline constexpr uint32_t Raw = 0;
inline constexpr uint32_t CopyRect = 1;
inline constexpr uint32_t RRE = 2;
inline constexpr uint32_t CoRRE = 4;
inline constexpr uint32_t Hextile = 5;
inline constexpr uint32_t Zlib = 6;
inline constexpr uint32_t Tight = 7;
inline constexpr uint32_t ZlibHex = 8;
inline constexpr uint32_t Lumen = 9;
inline constexpr uint32_t Lumen2 = 10;
inline constexpr uint32_t ZRLE = 16;
inline constexpr uint32_t ZYWRLE = 17;

inline constexpr uint32_t CompressLevel0 = 0xFFFFFF00;
inline constexpr uint32_t XCursor = 0xFFFFFF10;
inline constexpr uint32_t RichCursor = 0xFFFFFF11;
inline constexpr uint32_t PointerPos = 0xFFFFFF18;
inline constexpr uint32_t LastRect = 0xFFFFFF20;
inline constexpr uint32_t NewFBSize = 0xFFFFFF21;
inline constexpr uint32_t QualityLevel0 = 0xFFFFFFE0;
inline constexpr uint32_t CacheRestore = 0xFFFF0000;
inline constexpr uint32_t CacheSupport = 0xFFFF0001;
inline constexpr uint32_t MaskZlib = 0xFFFF0002;
inline constexpr uint32_t MaskMonoZlib = 0xFFFF0003;
inline constexpr uint32_t MaskMultiZlib = 0xFFFF0004;
inline constexpr uint32_t SolidRect = 0xFFFF0005;
inline constexpr uint32_t MaskSupport = 0xFFFF0006;
inline constexpr uint32_t CacheRestoreZip = 0xFFFF0007;
inline constexpr uint32_t BatchZlib = 0xFFFF0008;
inline constexpr uint32_t BatchLumen = 0xFFFF0009;
inline constexpr uint32_t FamilyPseudo0 = 0xFFFF8000; // 0xFFFF8000 .. 0xFFFF8003, announced only
inline constexpr uint32_t ExtendedClipboard = 0xC0A1E5CE;
inline constexpr uint32_t PluginStreaming = 0xC0A1E5CF;

// Whether this build has a decoder for a real encoding index 0..17. Encodings without one are never
// offered to the server, whatever the options say, so that a server cannot pick one we cannot read.
inline constexpr bool HasDecoder(int index)
{
    return index == 0 || index == 1 || index == 2 || index == 4 || index == 5 || index == 6 || index == 7 ||
           index == 8 || index == 9 || index == 10 || index == 16 || index == 17;
}

} // namespace remote::enc
