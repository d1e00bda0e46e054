#pragma once

#include <cstdint>

// The one catalogue of the analysers' measurement functions: every value a view, report or record file
// shows is named by a row of it (function number 0 to 150), an element or sigma group, and for harmonic
// functions an order. FuncItem reads it; it is plain constant data, safe from any thread.

// How the number text of a function is produced (see FuncItem::GetDataFormat).
enum DATA_FORMAT : int32_t {
    DATA_FORMAT_3DEC = 0,       // "%.3lf"
    DATA_FORMAT_4DEC = 1,       // "%.4lf"
    DATA_FORMAT_5DEC = 2,       // "%.5lf"
    DATA_FORMAT_SI = 3,         // SI prefix, then "%.4lf"
    DATA_FORMAT_4DEC_LIMIT = 4, // "%.4lf" with the digit limit
    DATA_FORMAT_VRANGE = 5,     // digits and prefix chosen by the voltage range
    DATA_FORMAT_CRANGE = 6,     // ... by the current range
    DATA_FORMAT_PRANGE = 7,     // ... by the power range
};

// Which element numbers a function accepts.
enum ELEMENT_TYPE : int32_t {
    ELEMENT_NONE = 0,       // not tied to an element
    ELEMENT_ANY = 1,        // input element or sigma group
    ELEMENT_INPUT_ONLY = 2, // input element only
    ELEMENT_GROUP_ONLY = 3, // sigma group only
};

// One row of the catalogue. The texts are static wide literals.
struct FuncCatalogueRow {
    const wchar_t* name;    // caption shown in lists and tables
    const wchar_t* funName; // name with "()" for functions that take a harmonic order
    const wchar_t* unit;    // SI unit symbol, possibly empty
    const wchar_t* alias;   // SCPI keyword of the function
    int32_t flag;           // carried as listed; nothing reads it
    DATA_FORMAT format;     // formatting kind
    int32_t hasOrder;       // 1 when the function takes a harmonic order
    ELEMENT_TYPE element;   // element kind accepted
};

constexpr int kFuncCatalogueSize = 151;

// Row of function number index, or nullptr outside 0 .. 150.
ORVIX_EXPORT const FuncCatalogueRow* GetFuncCatalogueRow(int index);
