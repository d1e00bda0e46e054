/*
 * Passes whenever the test program builds and runs, as its body checks nothing.
 */
#include <gtest/gtest.h>
TEST(QwSim, Builds) {}
