// Keeps ALSA's and JACK's diagnostics off stderr.
//
// Initialising PortAudio probes every ALSA PCM and tries to reach a JACK
// server; both libraries print dozens of lines about devices and servers
// that are simply absent. Their message hooks are process-wide, so this is
// called once, before PortAudio is initialised.
#pragma once

void QuietAudioLibraries();
