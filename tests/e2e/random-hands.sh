#!/usr/bin/env bash
# Random hands: a seeded random sequence of user actions goes to the real
# window through the X server for a while, as a person at the desk would
# send them: transform sizes from 64 to 65536 (where one pass holds the
# window for 8 s), window types, both check boxes, the colour maps, clearing
# the waterfall, both scroll bars by arrows, page clicks and thumb drags,
# Pause and Cont. in a random rhythm (several clicks within one pass too),
# mouse moves, presses and drags of every button over both pictures, and
# keyboard focus moves with keys; a few of them, and the device list, before
# Start.
#
# Then the window is put back to a state that draws the tone (size 1024,
# spectrum mode, running, gain and threshold at their design positions,
# the first colour map), the waterfall is cleared, and a screenshot must
# show the tone at its place. Finally a window-manager close (while running
# or, by the seed's choice, while paused) must end the program within the
# close limit of e2e-lib.sh (5 s in the sanitizer build, whose leak check at
# exit alone takes 1-2.7 s on a busy machine) with status 0, and its output
# must hold no sanitizer report and no warning of the toolkit's about
# painting or widgets.
#
# The seed is printed; SFFT_SEED=<n> replays the same actions (the program's
# own timing still varies). SFFT_HANDS_SECONDS sets how long the hands work
# (60 s by default). Every action is logged to OUT-DIR/random-hands.log, the
# program's output kept in OUT-DIR/random-hands-program.log.
#
# Runs under with-pulse-server.sh (its tone in SFFT_TONE_HZ).
# Usage: random-hands.sh PROGRAM SHOT-CHECK CLOSE-WINDOW OUT-DIR
set -euo pipefail

program=$1 shot_check=$2 close_window=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-hands.XXXXXX")
actions=$out/random-hands.log
xvfb_pid="" app_pid=""

source "$(dirname "$0")/e2e-lib.sh"
e2e_clean_up_on_exit "$work" "$out" random-hands
# On failure the last actions and the seed to replay them; always the
# program's output.
e2e_report() {
    if [ "$1" -ne 0 ]; then
        echo "--- last actions ---" >&2
        tail -n 15 "$actions" >&2 || true
        echo "seed ${seed:-}: replay with SFFT_SEED=${seed:-}" >&2
    fi
    [ -f "$work/app.log" ] && cp "$work/app.log" "$out/random-hands-program.log"
}
e2e_start_xvfb "$work"

seed=${SFFT_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
hands_seconds=${SFFT_HANDS_SECONDS:-60}
echo "random hands: seed $seed (replay with SFFT_SEED=$seed), ${hands_seconds} s"
RANDOM=$seed
: >"$actions"

# ---------------------------------------------------------------------------
# Random numbers without subshells: a $(...) would draw from a copy of the
# generator and leave the sequence in this shell unchanged.
r=0
roll() { r=$((RANDOM % $1)); }         # 0 .. n-1
roll_in() { r=$(($1 + RANDOM % ($2 - $1 + 1))); } # lo .. hi

# Sleeps ms milliseconds and counts them towards the hands' time, which is
# what ends the sequence: the same seed gives the same actions however fast
# the program answers.
planned_ms=0
wait_ms() {
    planned_ms=$((planned_ms + $1))
    sleep "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"
}

note() { echo "$((planned_ms / 1000)).$(printf '%03d' $((planned_ms % 1000))) $*" >>"$actions"; }

# ---------------------------------------------------------------------------
# The window's controls, in client pixels (with no window manager the
# client area sits at the window's origin).
fft_row_y() { r=$((127 + 12 * $1)); } # FFTSize rows: "64" .. "65536", 12 px each
wind_row_y() { r=$((55 + 12 * $1)); } # WindType rows: None .. BlackHarris
readonly kPause="600 371" kWFCo="600 420" kClrWf="600 468"
readonly kDoFFT="456 504" kSubtrAv="609 504" kShowPa="8 9" kShowPal="16 404"
readonly kGainY=296 kThreshY=336 # the scroll bars' middle rows
# Scroll bar parts along x: arrows, the groove's ends for page clicks, and
# the thumb's centre at position 1 and at position 20.
readonly kArrowLeft=574 kArrowRight=642 kPageLeft=584 kPageRight=632
readonly kThumbAtMin=594 kThumbAtMax=621
readonly kAway="200 300" # bare window between the two pictures
# Inner drawing areas of the two pictures.
readonly kDisplayX0=34 kDisplayX1=543 kDisplayY0=10 kDisplayY1=278
readonly kWfallX0=34 kWfallX1=544 kWfallY0=322 kWfallY1=485

click_at() { # x y [button]
    xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"
}

# ---------------------------------------------------------------------------
# What the driver knows of the window: whether it is paused (every Pause
# click toggles it), whether DoFFT is checked, the colour map, and which
# control has the keyboard focus (a click on a control gives it the focus,
# Tab moves along the focus order; Start and DeviceBox are hidden once
# Start is pressed, and the focus then moves on to Display).
paused=0 dofft=1 pa=0
focus_order=(Display WindType FFTSize Pause Wfall DoFFT SubtrAv ClrWf WFCo ShowPa ShowPal WFGain
    WFThresh)
focus=0
focus_on() { # control name
    local i
    for i in "${!focus_order[@]}"; do
        if [ "${focus_order[$i]}" = "$1" ]; then
            focus=$i
        fi
    done
}

press_pause() {
    click_at $kPause
    paused=$((1 - paused))
    focus_on Pause
}

# ---------------------------------------------------------------------------
# The actions. Each one draws its own details from the generator.

act_fft_size() {
    local row
    roll 10
    if [ "$r" -lt 3 ]; then row=0; elif [ "$r" -lt 6 ]; then row=10; else roll 11; row=$r; fi
    fft_row_y "$row"
    note "FFTSize row $row"
    click_at 590 "$r"
    focus_on FFTSize
}

act_window_type() {
    local row
    roll 4
    row=$r
    wind_row_y "$row"
    note "WindType row $row"
    click_at 590 "$r"
    focus_on WindType
}

act_dofft() {
    note "DoFFT"
    click_at $kDoFFT
    dofft=$((1 - dofft))
    focus_on DoFFT
}

act_subtrav() {
    note "SubtrAv"
    click_at $kSubtrAv
    focus_on SubtrAv
}

act_wfco() {
    note "Change Pallette"
    click_at $kWFCo
    pa=$(((pa + 1) % 3))
    focus_on WFCo
}

act_clrwf() {
    note "Clear W'Fall"
    click_at $kClrWf
    focus_on ClrWf
}

# One to three clicks on Pause with short gaps: at large sizes they land in
# one pass, at small ones in several.
act_pause() {
    local clicks i
    roll_in 1 3
    clicks=$r
    note "Pause x$clicks"
    for ((i = 0; i < clicks; i++)); do
        if [ "$i" -gt 0 ]; then
            roll 300
            wait_ms "$r"
        fi
        press_pause
    done
}

pick_bar() { # sets bar_y and bar_name
    roll 2
    if [ "$r" -eq 0 ]; then bar_y=$kGainY bar_name=WFGain; else bar_y=$kThreshY bar_name=WFThresh; fi
}

act_scroll_arrow() {
    local x times
    pick_bar
    roll 2
    x=$((r == 0 ? kArrowLeft : kArrowRight))
    roll_in 1 5
    times=$r
    note "$bar_name arrow at $x x$times"
    xdotool mousemove --window "$wid" "$x" "$bar_y" click --repeat "$times" --delay 30 1
    focus_on "$bar_name"
}

act_scroll_page() {
    local x times
    pick_bar
    roll 2
    x=$((r == 0 ? kPageLeft : kPageRight))
    roll_in 1 3
    times=$r
    note "$bar_name page at $x x$times"
    xdotool mousemove --window "$wid" "$x" "$bar_y" click --repeat "$times" --delay 40 1
    focus_on "$bar_name"
}

# The thumb is first sent to one end with the arrows, so that the driver
# knows where to take hold of it; then it is dragged in a few steps to a
# random place (perhaps beyond the bar) and let go.
act_scroll_drag() {
    local end thumb target steps i
    pick_bar
    roll 2
    end=$r
    if [ "$end" -eq 0 ]; then
        xdotool mousemove --window "$wid" $kArrowLeft "$bar_y" click --repeat 20 --delay 5 1
        thumb=$kThumbAtMin
    else
        xdotool mousemove --window "$wid" $kArrowRight "$bar_y" click --repeat 20 --delay 5 1
        thumb=$kThumbAtMax
    fi
    roll_in 560 660
    target=$r
    roll_in 1 4
    steps=$r
    note "$bar_name drag from $thumb to $target in $steps steps"
    xdotool mousemove --window "$wid" "$thumb" "$bar_y" mousedown 1
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove --window "$wid" $((thumb + (target - thumb) * i / steps)) "$bar_y"
        roll 80
        wait_ms "$r"
    done
    xdotool mouseup 1
    focus_on "$bar_name"
}

pick_picture_point() { # sets px, py and picture
    roll 2
    if [ "$r" -eq 0 ]; then
        picture=Display
        roll_in $kDisplayX0 $kDisplayX1
        px=$r
        roll_in $kDisplayY0 $kDisplayY1
        py=$r
    else
        picture=Wfall
        roll_in $kWfallX0 $kWfallX1
        px=$r
        roll_in $kWfallY0 $kWfallY1
        py=$r
    fi
}

act_mouse_moves() {
    local moves i
    roll_in 1 8
    moves=$r
    note "mouse moves x$moves"
    for ((i = 0; i < moves; i++)); do
        pick_picture_point
        xdotool mousemove --window "$wid" "$px" "$py"
        roll 60
        wait_ms "$r"
    done
}

# Left, middle and right presses (some held and dragged, across both
# pictures and beyond), and the wheel's four directions.
act_mouse_press() {
    local button i
    roll 7
    button=$((r + 1))
    pick_picture_point
    if [ "$button" -le 3 ]; then
        focus_on "$picture" # a press takes the focus; the wheel does not
        roll 3
        if [ "$r" -eq 0 ]; then
            note "$picture drag with button $button from $px,$py"
            xdotool mousemove --window "$wid" "$px" "$py" mousedown "$button"
            roll_in 1 5
            local moves=$r
            for ((i = 0; i < moves; i++)); do
                roll_in 0 672
                local x=$r
                roll_in 0 557
                xdotool mousemove --window "$wid" "$x" "$r"
                roll 60
                wait_ms "$r"
            done
            xdotool mouseup "$button"
            return
        fi
    fi
    note "$picture button $button at $px,$py"
    click_at "$px" "$py" "$button"
}

# Keys that every control takes or ignores harmlessly. Left out: the menu
# key (it would open the text box's context menu, which takes the next
# click) and any shortcut of a window manager.
keys=(space space Return Up Down Left Right Home End Prior Next BackSpace Delete Escape 6 1 a x
    ctrl+a shift+Left shift+Right)

focus_step() { # +1 or -1 along the focus order
    focus=$(((focus + ${#focus_order[@]} + $1) % ${#focus_order[@]}))
}

# Tab and Shift+Tab move the focus along the focus order; then a few keys go
# to whichever control holds it. Space clicks a button or toggles a check
# box, which the driver must follow for Pause, DoFFT and Change Pallette;
# on a button or check box the arrow keys move the focus on (right and down)
# or back (left and up), as Tab and Shift+Tab do.
act_focus_keys() {
    local tabs presses key i
    roll_in 0 4
    tabs=$r
    for ((i = 0; i < tabs; i++)); do
        roll 4
        if [ "$r" -eq 0 ]; then
            xdotool key shift+Tab
            focus_step -1
        else
            xdotool key Tab
            focus_step 1
        fi
    done
    roll_in 1 3
    presses=$r
    for ((i = 0; i < presses; i++)); do
        roll ${#keys[@]}
        key=${keys[$r]}
        note "key $key on ${focus_order[$focus]} (after $tabs tabs)"
        xdotool key "$key"
        case ${focus_order[$focus]}:$key in
        Pause:space) paused=$((1 - paused)) ;;
        DoFFT:space) dofft=$((1 - dofft)) ;;
        WFCo:space) pa=$(((pa + 1) % 3)) ;;
        Pause:* | DoFFT:* | SubtrAv:* | ClrWf:* | WFCo:*)
            case $key in
            Left | Up | shift+Left) focus_step -1 ;;
            Right | Down | shift+Right) focus_step 1 ;;
            esac
            ;;
        esac
        roll 100
        wait_ms "$r"
    done
}

act_small_controls() {
    roll 2
    if [ "$r" -eq 0 ]; then
        note "ShowPa click"
        click_at $kShowPa
        focus_on ShowPa
    else
        note "ShowPal click"
        click_at $kShowPal
        focus_on ShowPal
    fi
}

# Before Start only: the device list, by its text field and by its
# drop-down. Whatever it ends at names a device that records the tone (an
# edited text means the default input).
device_keys=(Down Up End Home BackSpace a space)
act_device_box() {
    local presses i
    roll 2
    if [ "$r" -eq 0 ]; then
        roll_in 1 4
        presses=$r
        note "DeviceBox text field, $presses keys"
        click_at 520 540
        for ((i = 0; i < presses; i++)); do
            roll ${#device_keys[@]}
            xdotool key "${device_keys[$r]}"
        done
    else
        note "DeviceBox drop-down"
        click_at 662 540
        wait_ms 300
        # Keys go to the open list; Return picks an entry and closes it, as
        # Escape closes it without one. Either way it is closed before Start,
        # which a click would otherwise only close.
        roll 2
        xdotool key Down
        if [ "$r" -eq 0 ]; then xdotool key Return; else xdotool key Escape; fi
    fi
}

act_idle() {
    roll_in 500 2000
    note "idle $r ms"
    wait_ms "$r"
}

# Weighted choice of one action.
weighted=(
    12 act_fft_size 6 act_window_type 5 act_dofft 4 act_subtrav 5 act_wfco 4 act_clrwf
    10 act_pause 7 act_scroll_arrow 6 act_scroll_page 5 act_scroll_drag 12 act_mouse_moves
    10 act_mouse_press 10 act_focus_keys 2 act_small_controls 2 act_idle
)
total_weight=0
for ((i = 0; i < ${#weighted[@]}; i += 2)); do
    total_weight=$((total_weight + weighted[i]))
done

one_action() { # [an action to leave out]
    local pick i
    while :; do
        roll $total_weight
        pick=$r
        for ((i = 0; i < ${#weighted[@]}; i += 2)); do
            if [ "$pick" -lt "${weighted[i]}" ]; then
                if [ "${weighted[i + 1]}" != "${1:-}" ]; then
                    "${weighted[i + 1]}"
                    return
                fi
                break
            fi
            pick=$((pick - weighted[i]))
        done
    done
}

# Between actions: often at once, otherwise a short random wait.
between_actions() {
    roll 5
    if [ "$r" -eq 0 ]; then return; fi
    roll 600
    wait_ms "$r"
}

alive() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the random actions"
    if xdotool search --name '^(Woops|Ack!)$' >/dev/null 2>&1; then
        fail "a message box came up during the random actions"
    fi
}

# A few actions on the idle window, before Start.
before_start() {
    local n j
    roll_in 2 8
    n=$r
    note "before Start: $n actions"
    for ((j = 0; j < n; j++)); do
        # Keys with the focus on Start could press it early; the hands keep
        # to the mouse here, and to the device list's own keys.
        roll 4
        if [ "$r" -eq 0 ]; then
            act_device_box
        else
            one_action act_focus_keys
        fi
        between_actions
    done
    # Start itself takes the focus when it is pressed; hiding it passes the
    # focus on to the next control in the focus order.
    focus_on Display
    note "Start"
}

# ---------------------------------------------------------------------------

e2e_start_recording "$program" "$work/app.log" before_start # sets app_pid, wid, wx, wy
started=$SECONDS

deadline_ms=$((hands_seconds * 1000))
count=0
while [ "$planned_ms" -lt "$deadline_ms" ]; do
    one_action
    between_actions
    count=$((count + 1))
    alive
done
echo "random hands: $count actions in $((SECONDS - started)) s"

# ---------------------------------------------------------------------------
# Back to a state that draws the tone.
note "restore: paused=$paused dofft=$dofft pa=$pa"
if [ "$paused" -eq 1 ]; then
    press_pause
fi
fft_row_y 4
click_at 590 "$r" # "1024"
if [ "$dofft" -eq 0 ]; then
    act_dofft
fi
xdotool mousemove --window "$wid" $kArrowLeft $kGainY click --repeat 20 --delay 5 1
xdotool mousemove --window "$wid" $kArrowLeft $kThreshY click --repeat 20 --delay 5 1
xdotool mousemove --window "$wid" $kArrowRight $kThreshY click --repeat 9 --delay 30 1
while [ "$pa" -ne 0 ]; do
    act_wfco
done
xdotool mousemove --window "$wid" $kAway
# The program may be inside a pass of 65536 samples (8.2 s) before it takes
# these clicks; then the size change's cleared block is drawn.
sleep 10
alive
click_at $kClrWf
xdotool mousemove --window "$wid" $kAway
sleep 3

# The tone at its place in the plot and in the new waterfall rows. A slow
# sanitizer build on a busy machine may need a few more blocks.
checked=0
for attempt in 1 2 3 4 5; do
    alive
    import -window root "$out/random-hands.png"
    if "$shot_check" "$out/random-hands.png" "$wx" "$wy" "$SFFT_TONE_HZ" 1024; then
        checked=1
        break
    fi
    sleep 2
done
[ "$checked" -eq 1 ] || fail "the tone is not where it should be after the random actions"

# A window-manager close ends the program at once, with status 0: from the
# run loop's pump, or (by the seed's choice) from the Pause handler's.
roll 2
if [ "$r" -eq 0 ]; then
    note "close while paused"
    press_pause
    sleep 1
else
    note "close while running"
fi
started=$EPOCHREALTIME
"$close_window" "$wid"
# It waits up to 15 s so that a late end shows how late.
e2e_wait_gone "$app_pid" 15 || fail "the program did not end within 15 s of the window's close"
close_ms=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
status=0
wait "$app_pid" || status=$?
app_pid=""
echo "random hands: the program ended $close_ms ms after the close (limit $e2e_close_limit_ms ms), with status $status"
[ "$close_ms" -le "$e2e_close_limit_ms" ] ||
    fail "the program ended $close_ms ms after the window's close (limit $e2e_close_limit_ms ms)"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
e2e_sanitizer_reports "$work/app.log" || fail "the sanitizers reported the faults above"
# The toolkit's complaints about painting and widgets are faults a person at
# the window would never see.
if grep -E '^(QWidget|QPainter|QObject|QBackingStore|QImage)[A-Za-z]*::|Recursive repaint' \
    "$work/app.log"; then
    fail "the toolkit warned about the program's use of it (above)"
fi
echo "PASS: random hands, seed $seed"
