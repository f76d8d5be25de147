#!/usr/bin/env bash
# Takes the README's pictures of the kiosk as docs/kiosk.md sets it up: the built program in a
# scratch station under Xvfb with matchbox-window-manager, at 1024x768 and 1920x1080, with long
# settings texts. Needs xvfb, matchbox-window-manager, xdotool and imagemagick.
#   scripts/kiosk-screenshots.sh [build/src/app/zelkora] [docs/screenshots]
set -euo pipefail

program=$(realpath "${1:-build/src/app/zelkora}")
mkdir -p "${2:-docs/screenshots}"
out=$(realpath "${2:-docs/screenshots}")
display=:${KIOSK_DISPLAY:-57}
scratch=$(mktemp -d)
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    pids=()
}
trap 'stop; rm -rf "$scratch"' EXIT

shoot() { DISPLAY=$display import -window root -strip "$out/$1"; }
keys() { DISPLAY=$display xdotool "$@"; sleep 1.5; }

# start <width> <height>: a fresh station, the X server, the window manager and the program.
start() {
    local station=$scratch/$1x$2
    mkdir -p "$station"/{home,config/Zelkora,machine,run}
    chmod 700 "$station/run"
    cat >"$station/config/Zelkora/Zelkora.ini" <<'INI'
[Settings]
WelcomeLine1=Welcome to
WelcomeLine2=Brakkenhol Industrial Manufacturing & Logistics International GmbH
INI
    Xvfb "$display" -screen 0 "$1x$2x24" -nolisten tcp >"$station/xvfb.log" 2>&1 &
    pids+=($!)
    sleep 1
    DISPLAY=$display matchbox-window-manager -use_titlebar yes -use_cursor yes \
        >"$station/wm.log" 2>&1 &
    pids+=($!)
    sleep 1
    DISPLAY=$display ZELKORA_HOME=$station/home/ XDG_CONFIG_HOME=$station/config \
        ZELKORA_MACHINE_DIR=$station/machine/ XDG_RUNTIME_DIR=$station/run \
        ZELKORA_CAMERA_SOURCE=test "$program" >"$station/zelkora.log" 2>&1 &
    pids+=($!)
    DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Zelkora$' >/dev/null
    sleep 4
}

start 1024 768
shoot kiosk-home-1024x768.png
# The first day: the offer at the bottom (centred, clear of the lowest button), the built-in password, the new one twice,
# the notice, then the guide's first step with a long company name.
keys mousemove 512 $((768 - 35)) click 1
keys type --delay 40 TRVK
keys key Return
keys type --delay 40 "Front desk 7"
keys key Tab
keys type --delay 40 "Front desk 7"
keys key Return
keys key Return
keys type --delay 20 "Brakkenhol Industrial Manufacturing & Logistics International GmbH"
shoot kiosk-firstday-1024x768.png
stop

start 1920 1080
shoot kiosk-home-1920x1080.png
keys key alt+h
keys key g
shoot kiosk-help-1920x1080.png
stop
echo "Pictures written to $out"
