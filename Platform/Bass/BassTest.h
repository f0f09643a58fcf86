#pragma once

// The audio layer without a device, for unit tests: the same mixer, run on the calling thread.

namespace bass
{

// Starts the layer with no output device and no feeder thread; false when it is already started.
// Afterwards the BASS_* calls behave as on a device, and Mix renders the output.
bool InitPull();

// Renders frames of interleaved stereo float output on the calling thread: streams are decoded
// inline first, and the sync procedures of what happened are called before it returns.
void Mix(float* stereo, int frames);

// The sample channels and streams alive now, so tests can see that replaying does not pile them up.
int ChannelCount();

// Frees everything (without calling the close procedures of streams left open), closes a device opened by
// BASS_Init and returns the layer to its state before initialisation, so the next test can start it again.
void Reset();

} // namespace bass
