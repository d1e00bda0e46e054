/*
 * Reads a tty's output speed as a plain number, not a B-constant.
 */
#include "compat/serial/tests/KernelRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

uint32_t KernelOutputRate(int fd)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}
