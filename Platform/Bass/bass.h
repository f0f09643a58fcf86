#pragma once

// Corvane's audio layer: samples decoded from memory, playback channels, file streams and a mixer on
// the default SDL2 output at 44100 Hz stereo. Ogg Vorbis (libvorbisfile) and WAV are understood.
//
// Handles are 32-bit: a kind, a slot and a generation. 0 is never valid, and the handles of freed
// samples, their channels and freed streams are inert like 0 (is-active 0, get-attribute 0).
// When BASS_Init has failed (or was never called) every call quietly fails.
//
// Threads: every call may come from any thread. Sync procedures run on the mixing thread after the
// mixer's lock is released, in the order their events happened; the file procedures of a stream run
// on the calling thread (inside BASS_StreamCreateFileUser, and close inside BASS_StreamFree) and on the
// audio feeder thread.
// BASS_ChannelStop, BASS_ChannelRemoveSync, BASS_SampleFree and BASS_StreamFree wait for a running
// sync procedure of that channel (and a running file procedure of that stream); none runs after they
// return. Do not call them while holding a lock that a sync procedure takes.
//
// Pan is balance: left gain min(1, 1 - pan), right gain min(1, 1 + pan). Slides are linear per output
// frame. Channels are summed in float and clamped to [-1, 1] at the output only.

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef uint32_t DWORD;
    typedef uint64_t QWORD;
    typedef int BOOL;

    typedef DWORD HSAMPLE;
    typedef DWORD HCHANNEL;
    typedef DWORD HSTREAM;
    typedef DWORD HSYNC;

    enum
    {
        BASS_ATTRIB_VOL = 2, // 0 .. 1
        BASS_ATTRIB_PAN = 3, // -1 (left) .. +1 (right)

        BASS_SYNC_END = 2,                    // a channel reached its end; data 0
        BASS_SYNC_SLIDE_MIXTIME = 0x40000005, // an attribute slide reached its target; data the attribute

        BASS_ACTIVE_STOPPED = 0,
        BASS_ACTIVE_PLAYING = 1,
        BASS_ACTIVE_STALLED = 2, // a stream whose decoded data ran out before its end
        BASS_ACTIVE_PAUSED = 3,

        STREAMFILE_BUFFER = 1, // the file system of BASS_StreamCreateFileUser
    };

    typedef void SYNCPROC(HSYNC handle, DWORD channel, DWORD data, void* user);

    typedef void FILECLOSEPROC(void* user);
    typedef QWORD FILELENPROC(void* user);
    typedef DWORD FILEREADPROC(void* buffer, DWORD length, void* user);
    typedef BOOL FILESEEKPROC(QWORD offset, void* user); // offset from the start of the file

    typedef struct BASS_FILEPROCS
    {
        FILECLOSEPROC* close;
        FILELENPROC* length;
        FILEREADPROC* read;
        FILESEEKPROC* seek;
    } BASS_FILEPROCS;

    // Opens the default output (device -1) at 44100 Hz (flags 0, no window, no class) and starts it.
    BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
    // Option 34 is accepted and has no effect.
    BOOL BASS_SetConfig(DWORD option, DWORD value);
    // Resume / pause all output: while paused nothing is mixed and no slide advances.
    BOOL BASS_Start(void);
    BOOL BASS_Pause(void);

    // Decodes a whole Ogg Vorbis or WAV file from memory (mem 1, flags 0) at once; the caller may free
    // its buffer when this returns. max (1 .. 65535) bounds the channels the sample hands out.
    HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags);
    // Frees the sample and all its channels.
    BOOL BASS_SampleFree(HSAMPLE handle);
    // A new stopped channel of the sample (onlynew 1): position 0, volume 1, pan 0, with a handle of its
    // own. A channel stopped with BASS_ChannelStop is handed out again before a new one is made, and
    // when all max channels are out, the one that ended longest ago is; the old handle then turns inert
    // like a freed one. A channel that is to play again is paused rather than stopped.
    HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew);

    // Channel calls take sample channels and streams.
    BOOL BASS_ChannelPlay(DWORD handle, BOOL restart); // restart 1 plays from the start
    BOOL BASS_ChannelPause(DWORD handle);
    BOOL BASS_ChannelStop(DWORD handle);      // a stopped sample channel may be handed out again
    DWORD BASS_ChannelIsActive(DWORD handle); // one of BASS_ACTIVE_*
    // Setting the volume cancels a running volume slide (without its sync).
    BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
    // Slides from the value reached to the target over time milliseconds; a new slide replaces the
    // running one, which then fires nothing.
    BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time);
    // The value reached so far.
    BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
    // type BASS_SYNC_END or BASS_SYNC_SLIDE_MIXTIME, param 0.
    HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
    BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);

    // An Ogg Vorbis stream read through the procedures (system STREAMFILE_BUFFER, flags 0). The headers
    // are read on the calling thread; 0 when the file is not Ogg Vorbis. The file is read front to back,
    // never past the length procedure's size; the seek procedure is only asked for offset 0, when the
    // stream plays again from the start. The user's close procedure is called by BASS_StreamFree.
    HSTREAM BASS_StreamCreateFileUser(DWORD system, DWORD flags, const BASS_FILEPROCS* procs, void* user);
    BOOL BASS_StreamFree(HSTREAM handle);

#ifdef __cplusplus
}
#endif
