#pragma once

namespace remote {

// The RFB Bell: the sound registered for the bell when it can be played, else a tone of 440 Hz for
// 125 ms. This build has no sound output of its own, so the tone always sounds: on an X display it is the
// display's bell at that pitch and length (the user's bell settings are put back at once); elsewhere
// Qt's beep. Window thread.
void RingBell();

} // namespace remote
