#pragma once

// The waveform view's channel pane: a table of the channels in two groups, 功率卡 (U and I of every
// available element) and 电机卡 (Speed and Torque of every motor card, when there are any), where the user
// shows or hides each channel or a whole group and chooses its colour and screen. Every change goes
// straight into the view's channel table and redraws the display.

#include <QTableWidget>

#include <vector>

class QComboBox;

namespace tracepane {

class CWaveformInvokeView;
struct WaveformChannel;

class WaveformCtrlView final : public QTableWidget {
public:
    enum Column : int { kShown, kCaption, kColour, kScreen, kColumns };
    struct RowKey {
        int type = 0;  // 0 the power group, 1 the motor group, 4 a power channel, 5 a motor channel
        int index = 0; // element or card, 0-based
        int kind = 0;  // U/Speed 0, I/Torque 1
    };

    explicit WaveformCtrlView(CWaveformInvokeView* view);

    // All rows again (the device arrived, a run started).
    void Build();
    // The screen lists of every channel row (screen count changed, automatic assignment).
    void RebuildScreenLists();
    // Every colour cell from its channel.
    void RefreshColours();

    // The edits as the user makes them (also the tests' way in).
    void Check(int row, bool on);
    void ChooseScreen(int row, int screen);
    void ChooseColour(int row, unsigned colour);

    // The row of a channel (type 4 or 5), -1 when it is not listed.
    int RowOf(int type, int index, int kind) const;
    const RowKey& Key(int row) const { return m_keys[static_cast<std::size_t>(row)]; }
    QComboBox* ScreenList(int row) const;

private:
    WaveformChannel* ChannelOf(int row) const;
    void AddGroup(const QString& caption, int type);
    void AddChannel(const QString& caption, int type, int index, int kind);
    void FillScreens(int row);

    CWaveformInvokeView* m_view;
    std::vector<RowKey> m_keys;
    bool m_filling = false;
};

} // namespace tracepane
