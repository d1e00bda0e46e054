#pragma once

#include <cstddef>
#include <string>

// The text of an HTML resource's bytes found already (compat::FindTableResource), read as GetHtmlResource
// (base/FileHelpers.h) reads a module's: UTF-16LE after an FF FE mark, otherwise UTF-8 (a leading EF BB BF
// skipped) up to the first zero byte. Always 1.
ORVIX_EXPORT int HtmlResourceText(const unsigned char* data, size_t size, std::wstring& text);
