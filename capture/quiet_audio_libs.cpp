#include "capture/quiet_audio_libs.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace {

extern "C" void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
extern "C" void IgnoreJackMessage(const char*) {}

} // namespace

void QuietAudioLibraries() {
    snd_lib_error_set_handler(IgnoreAlsaMessage);
    jack_set_error_function(IgnoreJackMessage);
    jack_set_info_function(IgnoreJackMessage);
}
