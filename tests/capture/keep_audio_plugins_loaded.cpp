// ALSA loads its plugins (the PulseAudio one, with libpulse behind it, and
// those it probes while PortAudio lists devices) and unloads them again when
// PortAudio terminates, while they still hold memory. LeakSanitizer then
// reports that memory from an "unknown module" that cannot be told apart
// from ours, nor suppressed by name. Pinned, the plugins stay loaded, their
// memory stays reachable from their own data, and any leak that remains is
// reported with its name.
#include <alsa/asoundlib.h>
#include <dirent.h>
#include <dlfcn.h>

#include <string>

namespace {

int PinAlsaPlugins() {
    Dl_info alsa{};
    if (dladdr(reinterpret_cast<void*>(&snd_lib_error_set_handler), &alsa) == 0 ||
        alsa.dli_fname == nullptr) {
        return 0;
    }
    const std::string libasound = alsa.dli_fname;
    const std::string dir = libasound.substr(0, libasound.rfind('/')) + "/alsa-lib/";
    DIR* plugins = opendir(dir.c_str());
    if (plugins == nullptr) {
        return 0;
    }
    int pinned = 0;
    while (const dirent* entry = readdir(plugins)) {
        const std::string name = entry->d_name;
        // A plugin whose own libraries are missing simply stays unloaded.
        if (name.starts_with("libasound_module_") && name.ends_with(".so") &&
            dlopen((dir + name).c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr) {
            ++pinned;
        }
    }
    closedir(plugins);
    return pinned;
}

[[maybe_unused]] const int kPinnedPlugins = PinAlsaPlugins();

} // namespace
