# What with-pulse-server.sh and with-pipewire-server.sh share: stopping by
# PID, waiting for the server, the test sinks and sources, and what they
# export. Sourced, not run.
#
# The test sources, as a desktop would list them:
#   quiet.monitor  "Monitor of Quiet Speakers"  the default source; silence
#   mic            a virtual microphone (not a monitor) with a long UTF-8
#                  description that 32 bytes cut inside a character
#   tone.monitor   "Monitor of Tone Speakers"   a steady tone of SFFT_TONE_HZ

tone_desc="Tone Speakers"
quiet_desc="Quiet Speakers"
mic_desc="Test Microphones — Mikrofon Düsseldorf"

# True while the process PID runs. One that has exited but that its parent
# has not reaped yet (a zombie) has ended: PulseAudio's daemon belongs to
# init, which may reap it only seconds later, and `kill -0` still finds it
# until then.
running() { # pid
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

stop_pid() { # pid: SIGCONT in case a test froze it, TERM, then KILL after 5 s
    local pid=$1
    [ -n "$pid" ] || return 0
    running "$pid" || return 0
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        running "$pid" || return 0
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
}

wait_for_server() { # name: until pactl gets an answer, at most 10 s
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "$1 did not come up" >&2
    return 1
}

# Runs pactl with the given arguments and prints its output; retried for up
# to 5 s, as a server just started may refuse requests until its session
# manager has caught up (PipeWire's default source lives in WirePlumber's
# metadata, for one).
pactl_settled() {
    local out
    for _ in $(seq 50); do
        if out=$(pactl "$@" 2>"$work/pactl.err"); then
            [ -z "$out" ] || printf '%s\n' "$out"
            return 0
        fi
        sleep 0.1
    done
    echo "pactl $*: $(cat "$work/pactl.err")" >&2
    return 1
}

# Loads the two null sinks at the analyser's own format (so that PulseAudio
# need not convert) and sets tone_module to the tone sink's module, which a
# test unloads to pull the source away. Each server loads the microphone in
# its own way and sets mic_module.
load_test_sinks() {
    tone_module=$(pactl_settled load-module module-null-sink sink_name=tone format=s16le \
        rate=8000 channels=1 "sink_properties=\"device.description='$tone_desc'\"")
    pactl_settled load-module module-null-sink sink_name=quiet format=s16le rate=8000 channels=1 \
        "sink_properties=\"device.description='$quiet_desc'\"" >/dev/null
}

# A newly loaded source that is not a monitor becomes the default: the
# quiet monitor is made the default after all are loaded.
make_quiet_the_default() {
    for _ in $(seq 50); do
        if pactl set-default-source quiet.monitor 2>/dev/null &&
            [ "$(pactl get-default-source 2>/dev/null)" = quiet.monitor ]; then
            return 0
        fi
        sleep 0.1
    done
    echo "quiet.monitor did not become the default source" >&2
    return 1
}

# Plays the tone from a generated one-second loop (a whole number of
# periods, so the loop has no seam) into the tone sink, for a server without
# module-sine. Sets gen_pid and play_pid.
play_tone_with_pacat() {
    mkfifo "$work/tone.fifo"
    perl -e '
        my ($hz) = @ARGV;
        my $second = pack("s<*", map { int(16000 * sin(2 * 3.14159265358979 * $hz * $_ / 8000)) } 0 .. 7999);
        $| = 1;
        print $second while 1;' "$tone_hz" >"$work/tone.fifo" &
    gen_pid=$!
    pacat -d tone --raw --format=s16le --rate=8000 --channels=1 <"$work/tone.fifo" \
        >/dev/null 2>&1 &
    play_pid=$!
}

# Without a client holding it at low latency a null sink runs at 2 s latency
# and the first data arrives up to 2 s late. Sets keep_pid.
#
# A null sink loaded with no client has already rendered 2 s ahead, and
# renders again only when those have played: the keep-alive's latency
# counts from then on. Suspending and resuming the sink once the keep-alive
# records restarts its clock at that latency, so that data flows at once
# rather than 2 s later. Should the keep-alive not be connected in time,
# the data comes as late as it would have anyway: wait_for_tone_data waits
# for it either way.
keep_tone_sink_at_low_latency() {
    parec -d tone.monitor --raw --latency-msec=20 >/dev/null 2>&1 &
    keep_pid=$!
    for _ in $(seq 100); do
        [ -z "$(pactl list short source-outputs 2>/dev/null)" ] || break
        sleep 0.02
    done
    pactl suspend-sink tone 1 && pactl suspend-sink tone 0
}

# A fresh server delivers its first capture data a good while after it
# starts; the tests' bounded waits must not count that. Extra parec
# arguments go before the others.
wait_for_tone_data() {
    if ! timeout 15 bash -c \
        'parec "$@" -d tone.monitor --raw 2>/dev/null | head -c 1600 >/dev/null' parec "$@"; then
        echo "no data from the tone sink's monitor" >&2
        return 1
    fi
}

export_test_environment() { # server name, PID the client talks to
    export SFFT_SERVER=$1 SFFT_PULSE_PID=$2 SFFT_TONE_HZ=$tone_hz
    export SFFT_TONE_SOURCE=tone.monitor SFFT_TONE_SOURCE_DESC="Monitor of $tone_desc"
    export SFFT_QUIET_SOURCE=quiet.monitor SFFT_QUIET_SOURCE_DESC="Monitor of $quiet_desc"
    export SFFT_MIC_SOURCE=mic SFFT_MIC_SOURCE_DESC="$mic_desc"
    export SFFT_TONE_MODULE=$tone_module SFFT_MIC_MODULE=$mic_module
}
