#pragma once

#include "app/shell/services/ServicesExport.h"

// A text handed out by a configuration store. The receiver frees it only through release, so the memory
// goes back to the library that allocated it.
struct ConfigString {
    char* text; // NUL-terminated
    int length; // characters before the NUL
    void (*release)(ConfigString* self);
};

// Named groups ("displays") of named text settings, kept for the terminal displays and some report and
// test views. Every read carries its default, so a missing file, display or setting is never an error.
// Names and values are 8-bit NUL-terminated texts; a display handle is a non-zero int given out by
// GetDisplay. The slot order is fixed: stores cross library boundaries. A store is used from one thread at
// a time.
class DisplayConfiger {
public:
    virtual ~DisplayConfiger() = default;
    // The handle of the first display of that name; a new empty display when there is none (0 for a null
    // name).
    virtual int GetDisplay(const char* name) = 0;
    virtual bool HasSetting(int handle, const char* name) = 0;
    // True exactly when the value read as a decimal integer is 1.
    virtual bool GetBool(int handle, const char* name, bool def) = 0;
    // The first character (NUL for an empty value).
    virtual char GetChar(int handle, const char* name, char def) = 0;
    // Leading blanks skipped, reading stops at the first other character, 0 without digits.
    virtual int GetInt(int handle, const char* name, int def) = 0;
    virtual double GetDouble(int handle, const char* name, double def) = 0;
    // A new ConfigString with the value, or with def when the setting is missing, or null when it is
    // missing and def is null.
    virtual ConfigString* GetString(int handle, const char* name, const char* def) = 0;
    // Setters: false (nothing changed) for an unknown handle or a null name.
    virtual bool SetBool(int handle, const char* name, bool value) = 0;
    virtual bool SetChar(int handle, const char* name, char value) = 0;
    virtual bool SetInt(int handle, const char* name, int value) = 0;
    virtual bool SetDouble(int handle, const char* name, double value) = 0;
    virtual bool SetString(int handle, const char* name, const char* value) = 0;
    // Writes the file when something changed; false when the write failed (the file is then unchanged).
    virtual bool Save() = 0;
};
