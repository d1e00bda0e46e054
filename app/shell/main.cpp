/*
 * Hands the command line to RunOrvix and returns its exit code.
 */
#include "app/shell/OrvixApp.h"

int main(int argc, char** argv)
{
    return shell::RunOrvix(argc, argv);
}
