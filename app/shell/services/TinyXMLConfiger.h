#pragma once

#include "app/shell/services/DisplayConfiger.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

// The display configuration store over one XML file:
//   <?xml version="1.0" ?>   (with encoding="GBK" when a name or value is not UTF-8)
//   <Displays><Display name="..."><Setting name="...">value</Setting>...</Display>...</Displays>
// The file is read once, when the store is built (tinyxml, encoding detected; a file that does not parse
// so is read again byte for byte, since ANSI text under a declaration without encoding may not parse as
// UTF-8). Save writes a whole new file beside it and renames it over the old one, so a failed save never
// damages what was there.
// Destroying the store discards what was not saved.
class ORVIX_SERVICES_EXPORT TinyXMLConfiger final : public DisplayConfiger {
public:
    // path: UTF-8. A file that is missing, empty or malformed gives an empty store (a later Save writes it).
    explicit TinyXMLConfiger(const std::string& path);
    ~TinyXMLConfiger() override;
    TinyXMLConfiger(const TinyXMLConfiger&) = delete;
    TinyXMLConfiger& operator=(const TinyXMLConfiger&) = delete;

    int GetDisplay(const char* name) override;
    bool HasSetting(int handle, const char* name) override;
    bool GetBool(int handle, const char* name, bool def) override;
    char GetChar(int handle, const char* name, char def) override;
    int GetInt(int handle, const char* name, int def) override;
    double GetDouble(int handle, const char* name, double def) override;
    ConfigString* GetString(int handle, const char* name, const char* def) override;
    bool SetBool(int handle, const char* name, bool value) override;
    bool SetChar(int handle, const char* name, char value) override;
    bool SetInt(int handle, const char* name, int value) override;
    bool SetDouble(int handle, const char* name, double value) override;
    bool SetString(int handle, const char* name, const char* value) override;
    // Nothing to write (no change since loading, or no path): true. Otherwise true only when the new file
    // is in place. The changed mark stays, so every later Save writes again.
    bool Save() override;

    const std::string& Path() const { return m_path; }

private:
    struct DisplayEntry {
        std::string name;
        std::map<std::string, std::string> settings; // ordered by name, byte order
    };

    const std::string* Find(int handle, const char* name) const;
    bool Set(int handle, const char* name, std::string value);
    void Load();
    bool AllUtf8() const;

    std::string m_path;
    bool m_changed = false;
    std::map<int, DisplayEntry> m_displays; // by handle, given out in ascending order
    int m_lastHandle = 0;
    std::mutex m_saveMutex;
};

// A store that refuses every change: reads go to its TinyXMLConfiger, setters and Save answer false.
// GetDisplay may still add an empty display in memory; the file never changes.
class ORVIX_SERVICES_EXPORT ReadOnlyConfiger final : public DisplayConfiger {
public:
    explicit ReadOnlyConfiger(std::unique_ptr<TinyXMLConfiger> store);
    ~ReadOnlyConfiger() override;

    int GetDisplay(const char* name) override;
    bool HasSetting(int handle, const char* name) override;
    bool GetBool(int handle, const char* name, bool def) override;
    char GetChar(int handle, const char* name, char def) override;
    int GetInt(int handle, const char* name, int def) override;
    double GetDouble(int handle, const char* name, double def) override;
    ConfigString* GetString(int handle, const char* name, const char* def) override;
    bool SetBool(int, const char*, bool) override { return false; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char*, int) override { return false; }
    bool SetDouble(int, const char*, double) override { return false; }
    bool SetString(int, const char*, const char*) override { return false; }
    bool Save() override { return false; }

private:
    std::unique_ptr<TinyXMLConfiger> m_store;
};

// A store that forwards everything to its TinyXMLConfiger.
class ORVIX_SERVICES_EXPORT ReadWriteConfiger final : public DisplayConfiger {
public:
    explicit ReadWriteConfiger(std::unique_ptr<TinyXMLConfiger> store);
    ~ReadWriteConfiger() override;

    int GetDisplay(const char* name) override;
    bool HasSetting(int handle, const char* name) override;
    bool GetBool(int handle, const char* name, bool def) override;
    char GetChar(int handle, const char* name, char def) override;
    int GetInt(int handle, const char* name, int def) override;
    double GetDouble(int handle, const char* name, double def) override;
    ConfigString* GetString(int handle, const char* name, const char* def) override;
    bool SetBool(int handle, const char* name, bool value) override;
    bool SetChar(int handle, const char* name, char value) override;
    bool SetInt(int handle, const char* name, int value) override;
    bool SetDouble(int handle, const char* name, double value) override;
    bool SetString(int handle, const char* name, const char* value) override;
    bool Save() override;

private:
    std::unique_ptr<TinyXMLConfiger> m_store;
};

// A device's store over folder/file below the data folder's Config (for example "Current/",
// "display.xml"): the folder and then an empty file are created when missing, so the store always has a
// file to write to. Read-only or read-write as asked.
ORVIX_SERVICES_EXPORT std::unique_ptr<DisplayConfiger>
OpenDisplayStore(const std::string& folder, const std::string& file, bool readOnly);
