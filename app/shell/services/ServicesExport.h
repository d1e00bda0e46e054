#pragma once

// The shell's services are one shared library, because they hold process-wide state (the language
// document, the name tables) that every plug-in must share; its few entry points carry this mark.
#define ORVIX_SERVICES_EXPORT __attribute__((visibility("default")))
