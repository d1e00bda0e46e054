#pragma once

#include <cstdint>

// The output rate the kernel holds for the tty, read through its own termios2 declaration (kept in a file
// of its own: <asm/termbits.h> cannot share a file with <termios.h>). 0 when the query fails.
uint32_t KernelOutputRate(int fd);
