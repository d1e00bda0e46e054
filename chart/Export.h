#pragma once

// Plotsmith builds with hidden visibility; its few exported entry points carry this mark.
#define PLOTSMITH_API __attribute__((visibility("default")))
