#pragma once

// Fast test of whether two files are identical, by size class of the two (equal) sizes:
//   0                     equal without reading
//   1 .. 512 KiB          compared from a cache of contents kept in the compare object (5 MiB budget),
//                         so a set of small files compared against each other is read once
//   512 KiB .. 100 MiB    compared 64 KiB at a time, the tail (size mod 64 KiB) first
//   above 100 MiB         compared by MD5 digests
//   4 GiB and above       always different (never compared)
// File names compare with letter case, as the file system does. A compare object is used by one thread at
// a time; different objects are independent.
struct FFCObject;

// A compare object with an empty cache; null when memory cannot be had.
ORVIX_EXPORT FFCObject* FH_CreateFFCObject();
// Frees the object and its cache; null is ignored.
ORVIX_EXPORT void FH_FreeFFCObject(FFCObject* object);
// Forgets every cached file (needed after files were rewritten with their size unchanged); null is ignored.
ORVIX_EXPORT void FH_ResetFFCCache(FFCObject* object);
// 1 when both paths name the same file or two files with identical contents, 0 otherwise and on every
// error (a path that cannot be made absolute, a missing file, a read failure).
ORVIX_EXPORT int FH_FastFileCompare(FFCObject* object, const wchar_t* pathA, const wchar_t* pathB);
