#pragma once

#include <cstdint>
#include <string>

namespace compat::package {

// What an unpacked package may hold. A template is a few small XML parts; anything far beyond that is a
// damaged or hostile archive (a zip bomb), refused before it fills the disk.
struct UnpackLimits {
    std::uint64_t maxEntries = 4096;
    std::uint64_t maxEntryBytes = 64ull << 20;
    std::uint64_t maxTotalBytes = 256ull << 20;
};

// Unpacks ZIP archives into folders and packs folders into ZIP archives (the PKWARE format of Office
// Open XML packages). Paths are UTF-8 with '/' separators.
class FolderPacker {
public:
    // Extracts every entry of the archive under `folder`, made when missing. Refuses the whole archive
    // (false, with the reason in *why) when an entry's name is absolute, holds a "." or ".." component,
    // a '\' or a NUL, names an entry twice, is encrypted, uses a method other than stored or deflated,
    // fails its CRC, or when the archive goes beyond `limits`. Entries written before a refusal stay;
    // the caller unpacks into a folder of its own and removes it.
    static bool Unpack(const std::string& archive, const std::string& folder, const UnpackLimits& limits = {},
                       std::string* why = nullptr);

    // Whether a pack stores an entry ("name/") for each folder below the packed one. Packages need none;
    // a folder tree sent as an archive does, or its empty folders are lost.
    enum class FolderEntries { Omit, Store };

    // Packs every file under `folder` (deflated, names relative to the folder with '/', folder entries as
    // `folders` says; "[Content_Types].xml" first, the rest in name order) into `archive`. The archive is
    // written beside its target under a temporary name and renamed over it only when complete, so a
    // failed pack leaves an earlier file of that name as it was. The archive's folder is made when missing.
    static bool Pack(const std::string& folder, const std::string& archive, std::string* why = nullptr,
                     FolderEntries folders = FolderEntries::Omit);
};

// Removes the folder and everything in it (symbolic links are removed, never followed). True when the
// folder is gone afterwards.
bool DeleteFolderTree(const std::string& path);

// Makes the folder and every missing folder above it. True when the folder exists afterwards.
bool CreateFolderChain(const std::string& path);

// True when the path names an existing folder.
bool FolderExists(const std::string& path);

// A new, empty folder of a unique name under the system's temporary folder (mkdtemp), readable only by
// this user; empty when none can be made.
std::string MakeUniqueTempFolder(const std::string& stem);

} // namespace compat::package
