// music: the module player layer. Plays one tracker module (MOD, XM, IT) at a time from a memory
// image, through libopenmpt for decoding and SDL 1.2 audio (44100 Hz, signed 16-bit stereo) for
// output. The SDL audio callback is the mixing thread: it decodes frame by frame and raises each
// one-time position sync on the first sample of its row. The fade-out runs on a short-lived
// thread of its own. The same mixing code can run without a sound device (MusicOpenOffline plus
// MusicRender), for tools and tests.
// Needs: libopenmpt, SDL 1.2 (audio), base (clock).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Output format of the layer.
#define MUSIC_RATE 44100
#define MUSIC_CHANNELS 2

// The last volume set through MusicSetVolume, 0..100, initially 100. The fade-out does not change
// it. Written on the main thread, read by the fade thread.
extern std::atomic<int32_t> musicVolume;

// 1 from the start of a fade-out until its last step, otherwise 0. Set by MusicStartFadeOut on the
// main thread, cleared by the fade thread.
extern std::atomic<uint8_t> fadeBusy;

// Checks that libopenmpt's API is the one the program was built against, then opens the default
// sound device at 44100 Hz, 16-bit stereo through SDL audio; the device then runs, silent until a
// module plays. False when the library does not match or no device opens; the layer stays closed.
bool MusicInit();

// Opens the layer without a sound device: everything works as after MusicInit, but nothing mixes
// until MusicRender pulls samples. False only when the library does not match.
bool MusicOpenOffline();

// Stops and frees the loaded module, waits for a running fade thread, and closes the sound device.
// Safe to call when the layer is not open.
void MusicShutdown();

// Loads a module from a whole image in memory, `size` bytes at `image`, to loop for ever. The
// previous module, if any, is freed first. The image must stay valid while the module is loaded.
// True on success; false for anything the player rejects (not a MOD, XM or IT, damaged, shorter
// than its header declares, a null image, the layer not open), and then no module is loaded.
// Does not start playback.
bool MusicLoad(const void* image, size_t size);

// Frees the loaded module and its pending syncs; nothing happens when none is loaded.
void MusicUnload();

// Starts (or restarts after MusicStop) playback of the loaded module from where it is. False when
// no module is loaded.
bool MusicPlay();

// Stops playback; the position stays where it was. Nothing happens when nothing plays.
void MusicStop();

// True while a module is loaded and playing.
bool MusicIsPlaying();

// Clamps `volume` to 0..100, remembers it in musicVolume and sets the output gain to it (linear:
// 100 leaves the decoder's samples unchanged, 0 is silence).
void MusicSetVolume(int volume);

// musicVolume: the last volume set through MusicSetVolume, not the output gain of a fade.
int MusicGetVolume();

// The output gain now applied, 0..100: the last MusicSetVolume, or the step a fade-out reached.
int MusicGetGain();

// Sets a one-time sync on the loaded module: when the audio that starts pattern row `row` of order
// `order` is mixed, the mixing thread writes 1 into *flag (its only write outside the layer), and
// the sync is spent, so it never fires again even when the module loops. It fires on the row's
// first sample, so its flag is up by the end of the block that holds it.
// False when no module is loaded, when flag is null, or order or row lie outside 0..65535.
bool MusicSetSync(int order, int row, std::atomic<uint8_t>* flag);

// The frame, counted as MusicFramesMixed counts, on which the row of the latest sync fired on
// `flag` started, into *frame; exact even when the flag is read blocks later. False (and *frame
// untouched) when no sync set with this flag has fired since the module was loaded.
bool MusicSyncFrame(const std::atomic<uint8_t>* flag, uint64_t* frame);

// Starts the fade-out thread: it sets the output gain from musicVolume down to 0 one step every
// 40 ms, sleeps 100 ms, stops the module, sleeps 100 ms and clears fadeBusy. Its steps and its
// stop apply only to the module loaded when the fade began, never to one loaded later.
// False when a fade is already running, or when the thread cannot be created (then fadeBusy
// stays clear); true otherwise.
bool MusicStartFadeOut();

// fadeBusy as a truth value.
bool MusicIsFading();

// Mixes the next `frames` stereo frames into `out` (interleaved left, right) with the same code as
// the audio callback, raising syncs as it goes; silence where nothing plays. Meant for a layer
// opened with MusicOpenOffline; with a device open the callback would compete for the module.
// Returns `frames` (0 when the layer is not open).
size_t MusicRender(int16_t* out, size_t frames);

// Number of stereo frames mixed since the module was loaded: the output position of the tune, for
// timing syncs. 0 when no module is loaded.
uint64_t MusicFramesMixed();

// The frame, counted as MusicFramesMixed counts, on which the row now playing started.
uint64_t MusicRowStartFrame();
