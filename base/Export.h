#pragma once

// Every library builds with hidden visibility; the few entry points a library offers carry this mark.
#define ORVIX_EXPORT __attribute__((visibility("default")))
