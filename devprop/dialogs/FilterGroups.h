#pragma once

// The filter controls the filter dialog and the one-key tool's filter page both show, built and shown one
// way: the line filter group (per voltage and current: the filter in force, the list, the typed frequency
// and its apply button) and the frequency filter group, each with its element list; and the command stems
// and failure texts both send and show. What is read, sent and stored, and when, is each window's own.

#include "devprop/dialogs/DialogCommon.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace devprop {

// The raw query stems of the line and frequency filters, voltage or current.
const char* FilterLineStem(bool current);
const char* FilterFreqStem(bool current);
// The boxes' texts when a line or frequency filter cannot be set.
const char* FilterLineFailure(bool current);
const char* FilterFreqFailure(bool current);

struct FilterLineRow {
    bool current;
    QLabel* label = nullptr;
    QComboBox* list = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* apply = nullptr;

    // The fixed filter at row of the list shown in force; the typed frequency closed.
    void ShowFixed(int row);
    // The typed-frequency filter at hertz shown in force, its edit open.
    void ShowTyped(int hertz);
    // The typed frequency's edit and apply button usable.
    void OpenTyped();
    // Nothing chosen or shown, the edit back at its 100 Hz.
    void Clear();
};

struct FilterFreqRow {
    bool current;
    QLabel* label = nullptr;
    QComboBox* list = nullptr;

    void Show(int row);
    void Clear();
};

class FilterGroups {
public:
    // Builds both groups on window into outer; labelWidth is the least width of the values in force, and
    // lineStretch gives the line group's last column the spare width.
    void Build(QWidget* window, QVBoxLayout* outer, int labelWidth, bool lineStretch);
    // The element lists from installed, the filter lists from their tables, the edits at 100 Hz.
    void Fill(const Installed& installed);

    QComboBox* lineElements = nullptr;
    QComboBox* freqElements = nullptr;
    FilterLineRow lines[2] = {{false}, {true}};
    FilterFreqRow freqs[2] = {{false}, {true}};
};

} // namespace devprop
