#pragma once

// The viewer's numbered texts (50023 to 50274): the string resources of this library, the texts that
// this version has no language module for. A shared library, so that every part of a process reads one
// copy. Any thread.
namespace remote::text {

// Copies every text into the process's table; the first Message does it too. Idempotent.
ORVIX_EXPORT void LoadMessageTexts();
// The text of that number, whole; "" for a number without a text. Valid for the life of the process.
ORVIX_EXPORT const char* Message(int id);

} // namespace remote::text
