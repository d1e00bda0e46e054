#pragma once

// The math library's function table for the ride-through calculators: Numbra is loaded by absolute path
// from the program folder and kept loaded while the table is in use.

#include "math/MathFunctionTable.h"

#include <memory>
#include <string>

class dll_loader;

namespace lvrt {

class MathTable {
public:
    // Loads the library (a name as compat/module resolves it, below the program folder) and fills the
    // table. When the library or its export is missing the table stays zero and error() names the library.
    explicit MathTable(const std::string& library = "Numbra.dll");
    ~MathTable();
    MathTable(const MathTable&) = delete;
    MathTable& operator=(const MathTable&) = delete;

    bool loaded() const { return m_loaded; }
    const MathFunctionTable& table() const { return m_table; }
    // The message a refused parse shows when the table could not be filled; empty when it was.
    const std::wstring& error() const { return m_error; }

private:
    std::unique_ptr<dll_loader> m_library;
    MathFunctionTable m_table{};
    bool m_loaded = false;
    std::wstring m_error;
};

} // namespace lvrt
