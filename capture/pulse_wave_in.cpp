#include "capture/pulse_wave_in.h"

#include "capture/device_name.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t kSampleRate = 8000;

// Fragments of at least 32 ms: PipeWire runs its graph in quanta of 1024
// frames at 48 kHz (21 ms), and a client that asks for less pulls the whole
// graph down to a smaller quantum; at 8 ms that glitched, in this stream and
// in other recorders. Blocks shorter than this complete several at a time
// from one fragment, which the block filler's carry keeps whole.
constexpr std::uint32_t kMinFragmentBytes = 512;
// Fragments of at most 128 ms, so that no block, however long, completes
// more than that after its last sample was recorded.
constexpr std::uint32_t kMaxFragmentBytes = 2048;

// Holds libpulse's lock for the life of the object.
class MainloopLock {
  public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) {
        pa_threaded_mainloop_lock(mainloop_);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop_); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

  private:
    pa_threaded_mainloop* mainloop_;
};

// A timer on libpulse's thread that wakes a waiting caller once `bound` has
// passed, so that no wait for the server lasts longer. Made and destroyed
// with the mainloop's lock held.
class Deadline {
  public:
    Deadline(pa_threaded_mainloop* mainloop, pa_context* context, std::chrono::milliseconds bound)
        : mainloop_(mainloop) {
        const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(bound).count();
        event_ = pa_context_rttime_new(context, pa_rtclock_now() + static_cast<pa_usec_t>(usec),
                                       OnTime, this);
        // Without a timer no wait could be bounded: count the time as gone.
        passed_ = event_ == nullptr;
    }
    ~Deadline() {
        if (event_ != nullptr) {
            pa_threaded_mainloop_get_api(mainloop_)->time_free(event_);
        }
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    bool Passed() const { return passed_; }

  private:
    static void OnTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* deadline = static_cast<Deadline*>(self);
        deadline->passed_ = true;
        pa_threaded_mainloop_signal(deadline->mainloop_, 0);
    }

    pa_threaded_mainloop* mainloop_;
    pa_time_event* event_ = nullptr;
    bool passed_ = false;
};

// A state change of the context or a stream: whoever waits looks again.
void WakeWaiter(pa_context*, void* mainloop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
}
void WakeWaiterOfStream(pa_stream*, void* mainloop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
}

// What the listing callbacks gather at connect, on libpulse's thread.
struct Listing {
    pa_threaded_mainloop* mainloop = nullptr;
    std::string defaultSource;
    bool haveServerInfo = false;
    struct Entry {
        std::string name, description;
        bool monitor;
        std::uint16_t channels;
    };
    std::vector<Entry> sources;
    bool haveSources = false;
    bool listFailed = false;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* listing) {
    auto* l = static_cast<Listing*>(listing);
    if (info != nullptr && info->default_source_name != nullptr) {
        l->defaultSource = info->default_source_name;
    }
    l->haveServerInfo = true;
    pa_threaded_mainloop_signal(l->mainloop, 0);
}

void OnSourceInfo(pa_context*, const pa_source_info* info, int last, void* listing) {
    auto* l = static_cast<Listing*>(listing);
    if (last != 0) {
        l->listFailed = last < 0;
        l->haveSources = true;
        pa_threaded_mainloop_signal(l->mainloop, 0);
        return;
    }
    l->sources.push_back({info->name, info->description != nullptr ? info->description : info->name,
                          info->monitor_of_sink != PA_INVALID_INDEX, info->sample_spec.channels});
}

// Copies count samples, or writes count zeros where the server left a hole.
void CopyOrSilence(const std::int16_t* from, std::size_t count, std::int16_t* to) {
    if (from != nullptr) {
        std::memcpy(to, from, count * sizeof(std::int16_t));
    } else {
        std::fill_n(to, count, std::int16_t{0});
    }
}

// Whether the server records the stream from the source named `chosen`.
bool OnSource(pa_stream* stream, const std::string& chosen) {
    const char* source = pa_stream_get_device_name(stream);
    return source != nullptr && chosen == source;
}

bool IsOurFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 1 && f.nSamplesPerSec == kSampleRate &&
           f.wBitsPerSample == 16 && f.nBlockAlign == 2;
}

// Disconnects and drops a record stream; the caller holds the lock.
void DropStream(pa_stream* stream) {
    // A disconnect runs the state callback on this thread: clear it first.
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

// The teardowns run on a thread of BoundedTeardown's; they take nothing but
// libpulse's own objects (and what a callback may still touch), so they can
// outlive the backend.
void EndRecordStream(pa_threaded_mainloop* mainloop, pa_stream* stream) {
    MainloopLock lock(mainloop);
    DropStream(stream);
}

void EndConnection(pa_threaded_mainloop* mainloop, pa_context* context) {
    if (context != nullptr) {
        MainloopLock lock(mainloop);
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    // Stopping joins libpulse's thread, which needs the lock: never stop
    // while holding it.
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}

} // namespace

PulseWaveIn::PulseWaveIn() {
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ != nullptr) {
        context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Soundcard FFT");
    }
}

PulseWaveIn::~PulseWaveIn() {
    if (open_) {
        EndStream(*open_);
        open_.reset();
    }
    // Freeing libpulse under a stuck teardown would wait as long as it does.
    if (mainloop_ == nullptr || teardown_.Pending()) {
        return;
    }
    teardown_.Run([mainloop = mainloop_, context = context_] { EndConnection(mainloop, context); });
}

std::unique_ptr<PulseWaveIn> PulseWaveIn::Connect(std::chrono::milliseconds bound,
                                                  PulseConnectResult* why) {
    std::unique_ptr<PulseWaveIn> backend(new PulseWaveIn());
    const PulseConnectResult result = backend->ConnectAndList(bound);
    if (why != nullptr) {
        *why = result;
    }
    if (result != PulseConnectResult::Connected) {
        backend.reset();
    }
    return backend;
}

PulseConnectResult PulseWaveIn::ConnectAndList(std::chrono::milliseconds bound) {
    if (context_ == nullptr || pa_threaded_mainloop_start(mainloop_) < 0) {
        return PulseConnectResult::NoServer;
    }
    Listing listing;
    listing.mainloop = mainloop_;
    pa_operation* serverInfo = nullptr;
    pa_operation* sourceList = nullptr;
    PulseConnectResult result = PulseConnectResult::NoAnswer;
    {
        MainloopLock lock(mainloop_);
        Deadline deadline(mainloop_, context_, bound);
        pa_context_set_state_callback(context_, WakeWaiter, mainloop_);
        // A frozen server accepts the socket and then never answers, and
        // libpulse's own timeout is 30 s: the deadline ends the wait.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            result = PulseConnectResult::NoServer;
        } else {
            for (;;) {
                const pa_context_state_t state = pa_context_get_state(context_);
                if (!PA_CONTEXT_IS_GOOD(state)) {
                    result = PulseConnectResult::NoServer;
                    break;
                }
                if (state == PA_CONTEXT_READY && serverInfo == nullptr) {
                    serverInfo = pa_context_get_server_info(context_, OnServerInfo, &listing);
                    sourceList = pa_context_get_source_info_list(context_, OnSourceInfo, &listing);
                    if (serverInfo == nullptr || sourceList == nullptr) {
                        result = PulseConnectResult::NoServer;
                        break;
                    }
                }
                if (listing.haveServerInfo && listing.haveSources) {
                    result = listing.listFailed ? PulseConnectResult::NoServer
                                                : PulseConnectResult::Connected;
                    break;
                }
                if (deadline.Passed()) {
                    result = PulseConnectResult::NoAnswer;
                    break;
                }
                pa_threaded_mainloop_wait(mainloop_);
            }
        }
        // Unanswered requests must not call back into this frame later.
        for (pa_operation* op : {serverInfo, sourceList}) {
            if (op != nullptr) {
                if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
                    pa_operation_cancel(op);
                }
                pa_operation_unref(op);
            }
        }
    }
    if (result != PulseConnectResult::Connected) {
        return result;
    }

    // The default source first, then the other sources that are not
    // monitors, then the monitors, each group in the server's order.
    auto rank = [&](const Listing::Entry& e) {
        return e.name == listing.defaultSource ? 0 : e.monitor ? 2 : 1;
    };
    std::stable_sort(
        listing.sources.begin(), listing.sources.end(),
        [&](const Listing::Entry& a, const Listing::Entry& b) { return rank(a) < rank(b); });
    for (const Listing::Entry& e : listing.sources) {
        sources_.push_back({e.name, e.description, e.monitor, e.channels});
    }
    return result;
}

std::uint32_t PulseWaveIn::FragmentBytes(std::uint32_t blockBytes) {
    // A quarter of the block, whole frames: a block then completes at most a
    // quarter of its length after its last sample was recorded.
    const std::uint32_t quarter = blockBytes / 4 / 2 * 2;
    return std::clamp(quarter, kMinFragmentBytes, kMaxFragmentBytes);
}

const PulseWaveIn::Source* PulseWaveIn::SourceFor(std::uint32_t deviceId) const {
    // Entry 0 is the server's default source whenever it names one.
    if (deviceId == WAVE_MAPPER) {
        deviceId = 0;
    }
    return deviceId < sources_.size() ? &sources_[deviceId] : nullptr;
}

PulseWaveIn::OpenDevice* PulseWaveIn::Find(HWAVEIN handle) {
    return handle != 0 && open_ && open_->handle == handle ? open_.get() : nullptr;
}

std::uint32_t PulseWaveIn::waveInGetNumDevs() {
    return static_cast<std::uint32_t>(sources_.size());
}

MMRESULT PulseWaveIn::waveInGetDevCapsA(std::uint32_t deviceId, WAVEINCAPSA* caps,
                                        std::uint32_t capsSize) {
    if (caps == nullptr || capsSize < sizeof(WAVEINCAPSA)) {
        return MMSYSERR_INVALPARAM;
    }
    const Source* source = SourceFor(deviceId);
    if (source == nullptr) {
        return MMSYSERR_BADDEVICEID;
    }
    *caps = WAVEINCAPSA{};
    FitDeviceName(source->description, caps->szPname);
    caps->wChannels = source->channels;
    caps->dwFormats = WAVE_FORMAT_1M16;
    return MMSYSERR_NOERROR;
}

std::string PulseWaveIn::FullDeviceName(std::uint32_t deviceId) {
    const Source* source = SourceFor(deviceId);
    return source != nullptr ? source->description : std::string();
}

// The stream's read callback, on libpulse's thread. Everything readable is
// gathered into one chunk before it is handed over: a peek can be a few
// bytes long, and the rest of the chunk that completes a block must reach
// the block filler in one piece to be carried into the next block.
void PulseWaveIn::OnReadable(pa_stream* stream, std::size_t, void* recording) {
    Recording& r = *static_cast<Recording*>(recording);
    std::size_t staged = 0;
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        if (r.elsewhere) {
            pa_stream_drop(stream);
            continue;
        }
        // Null data with a length is a hole in the recording: silence.
        const auto* from = static_cast<const std::int16_t*>(data);
        std::size_t samples = bytes / sizeof(std::int16_t);
        while (samples > 0) {
            const std::size_t n = std::min(samples, r.staging.size() - staged);
            CopyOrSilence(from, n, r.staging.data() + staged);
            staged += n;
            samples -= n;
            if (from != nullptr) {
                from += n;
            }
            if (staged == r.staging.size()) {
                r.filler.Deliver(r.staging.data(), staged);
                staged = 0;
            }
        }
        pa_stream_drop(stream);
    }
    if (staged > 0) {
        r.filler.Deliver(r.staging.data(), staged);
    }
}

// The server moved the stream, on libpulse's thread. PipeWire 1.4 moves
// even a stream that may not move when the desktop changes its target (it
// fails it instead when the stream also may not fall back); whatever the
// server, input from any other source is not what the user chose.
void PulseWaveIn::OnMoved(pa_stream* stream, void* recording) {
    Recording& r = *static_cast<Recording*>(recording);
    if (!OnSource(stream, r.source)) {
        r.elsewhere = true;
    }
}

MMRESULT PulseWaveIn::waveInOpen(HWAVEIN* handle, std::uint32_t deviceId,
                                 const WAVEFORMATEX* format, std::uintptr_t, std::uintptr_t,
                                 std::uint32_t openFlags) {
    if (handle == nullptr || format == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *handle = 0;
    if (openFlags != CALLBACK_NULL) {
        return MMSYSERR_INVALFLAG;
    }
    if (!IsOurFormat(*format)) {
        return WAVERR_BADFORMAT;
    }
    if (open_ || teardown_.Pending()) {
        return MMSYSERR_ALLOCATED;
    }
    const Source* source = SourceFor(deviceId);
    if (source == nullptr) {
        return MMSYSERR_BADDEVICEID;
    }
    auto device = std::make_unique<OpenDevice>();
    device->recording = std::make_shared<Recording>();
    device->recording->source = source->name;
    device->fragmentBytes = kMinFragmentBytes;

    MainloopLock lock(mainloop_);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        return MMSYSERR_ERROR; // the server went away after listing
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, kSampleRate, 1};
    // PipeWire 1.4 connects a stream whose source is missing to another
    // source instead of failing it, unless the stream says it must not.
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, "node.dont-fallback", "true");
    pa_stream* stream = pa_stream_new_with_proplist(context_, "Soundcard FFT input", &sampleFormat,
                                                    nullptr, properties);
    pa_proplist_free(properties);
    if (stream == nullptr) {
        return MMSYSERR_ERROR;
    }
    pa_stream_set_state_callback(stream, WakeWaiterOfStream, mainloop_);
    pa_stream_set_read_callback(stream, OnReadable, device->recording.get());
    pa_stream_set_moved_callback(stream, OnMoved, device->recording.get());
    // Fragments until the first block says how long blocks are.
    const std::uint32_t serverChooses = std::numeric_limits<std::uint32_t>::max();
    const pa_buffer_attr attr{serverChooses, serverChooses, serverChooses, serverChooses,
                              device->fragmentBytes};
    // DONT_MOVE: the user chose this source, so the stream fails rather than
    // follow the server to another when it goes. ADJUST_LATENCY: without
    // it PulseAudio delivers in 2 s bursts whatever the fragment size.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    bool ready = false;
    if (pa_stream_connect_record(stream, source->name.c_str(), &attr, flags) == 0) {
        Deadline deadline(mainloop_, context_, kOpenBound);
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            ready = state == PA_STREAM_READY;
            if (ready || !PA_STREAM_IS_GOOD(state) || deadline.Passed()) {
                break;
            }
            pa_threaded_mainloop_wait(mainloop_);
        }
    }
    // Recording any other source would show the user input they did not
    // choose, with nothing to tell them.
    if (!ready || !OnSource(stream, source->name)) {
        DropStream(stream);
        return MMSYSERR_ERROR;
    }
    device->stream = stream;
    lastHandle_ = lastHandle_ == std::numeric_limits<HWAVEIN>::max() ? 1 : lastHandle_ + 1;
    device->handle = lastHandle_;
    open_ = std::move(device);
    *handle = open_->handle;
    return MMSYSERR_NOERROR;
}

// The stream records from the open on; until a header is queued its input
// goes nowhere, which is what a device that has not started does.
MMRESULT PulseWaveIn::waveInStart(HWAVEIN handle) {
    OpenDevice* device = Find(handle);
    if (device == nullptr || device->stream == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveIn::waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header,
                                          std::uint32_t headerSize) {
    if (Find(handle) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    return BlockFiller::Prepare(header, headerSize);
}

MMRESULT PulseWaveIn::waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, std::uint32_t headerSize) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    const MMRESULT result = device->recording->filler.Add(header, headerSize);
    if (result == MMSYSERR_NOERROR) {
        AskForFragments(*device, FragmentBytes(header->dwBufferLength));
    }
    return result;
}

// Block sizes change only when the user picks another size, so this takes
// libpulse's lock once per change, not per block. The request is sent and
// not waited for: the stream records on meanwhile and loses nothing.
void PulseWaveIn::AskForFragments(OpenDevice& device, std::uint32_t fragmentBytes) {
    if (device.stream == nullptr || fragmentBytes == device.fragmentBytes) {
        return;
    }
    device.fragmentBytes = fragmentBytes;
    const std::uint32_t serverChooses = std::numeric_limits<std::uint32_t>::max();
    const pa_buffer_attr attr{serverChooses, serverChooses, serverChooses, serverChooses,
                              fragmentBytes};
    MainloopLock lock(mainloop_);
    if (pa_operation* op = pa_stream_set_buffer_attr(device.stream, &attr, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
}

MMRESULT PulseWaveIn::waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header,
                                            std::uint32_t headerSize) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    return device->recording->filler.Unprepare(header, headerSize);
}

MMRESULT PulseWaveIn::waveInReset(HWAVEIN handle) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    EndStream(*device);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveIn::waveInClose(HWAVEIN handle) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    EndStream(*device);
    open_.reset();
    return MMSYSERR_NOERROR;
}

// A reset ends the stream rather than pausing it: this program never starts
// a device again, and one bounded teardown is simpler than two.
void PulseWaveIn::EndStream(OpenDevice& device) {
    // First cut the stream off from the buffers, so that nothing is written
    // after this returns even if the teardown outlives its bound.
    device.recording->filler.Stop();
    if (device.stream == nullptr) {
        return;
    }
    pa_stream* stream = device.stream;
    device.stream = nullptr;
    // libpulse has never been seen to block here, dead or frozen server
    // alike; the bound keeps the window free should it ever do. The job
    // holds the recording: the read callback may run until it is cleared.
    teardown_.Run([mainloop = mainloop_, stream, recording = device.recording] {
        EndRecordStream(mainloop, stream);
    });
}
