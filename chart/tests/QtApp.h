#pragma once
// One QApplication per test program, on the offscreen platform unless the caller chose another.
namespace chart::test {
void ensureApp();
} // namespace chart::test
