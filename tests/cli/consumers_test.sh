#!/usr/bin/env bash
# The desktop thumbnail consumers run the installed tool: GNOME's thumbnail factory (as file
# managers use it, through python3-gi) and XFCE's tumbler (over a private D-Bus session bus).
#
# The tool is installed into a prefix under /usr/local, because GNOME's factory runs thumbnailers in
# a bubblewrap sandbox that mounts only /usr (and a few system directories), so a tool installed
# elsewhere is not found inside it; the test checks that too, with a second prefix outside /usr.
# Needs root (or a writable /usr/local); exits 77 with the reason when it cannot run here.
# Arguments: BUILD_DIR TEST_DATA_DIR
set -euo pipefail
build="$1" data="$2"
here="$(cd "$(dirname "$0")" && pwd)"
skip() { echo "consumers test: SKIPPED: $*"; exit 77; }
fail() { echo "consumers test: FAILED: $*" >&2; exit 1; }

python=/usr/bin/python3  # the distribution's, which has python3-gi
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2>/dev/null | head -n 1 || true)
[ -x "$python" ] || skip "no /usr/bin/python3"
"$python" -c 'import gi; gi.require_version("GnomeDesktop", "3.0"); gi.require_version("GdkPixbuf", "2.0")' 2>/dev/null \
  || skip "python3-gi with gir1.2-gnomedesktop-3.0 is not installed"
[ -n "$tumblerd" ] || skip "tumbler is not installed"
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
[ -w /usr/local ] || skip "/usr/local is not writable (run as root)"

prefix=/usr/local/framelift-consumers-test.$$
work=$(mktemp -d /tmp/framelift-consumers.XXXXXX)
bus_pid=""
tumbler_pid=""
cleanup() {
  [ -n "$tumbler_pid" ] && kill "$tumbler_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$prefix" "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install"; }
outside="$work/outside-usr"
cmake --install "$build" --prefix "$outside" >>"$work/install.log" || { cat "$work/install.log" >&2; fail "install"; }
entry="$prefix/share/thumbnailers/framelift.thumbnailer"
echo "consumers test: entry $(grep '^Exec=' "$entry")"

# A desktop user's session of our own: nothing of the machine's user leaks in or is touched.
export HOME="$work/home"
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME/videos" "$XDG_CONFIG_HOME/tumbler" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
inputs=()
for name in m1_cif_1pic.m1v me_fields_ipbb.m2v m2_ps.mpg first_m2_1080_30.m2v; do
  cp "$data/corpus/$name" "$HOME/videos/${name%.*}.mpg"
  inputs+=("$HOME/videos/${name%.*}.mpg")
done

sandbox="no"
if command -v bwrap >/dev/null && bwrap --ro-bind / / true 2>/dev/null; then sandbox="yes"; fi
echo "consumers test: bubblewrap usable here: $sandbox"

# GNOME: framelift's entry first in XDG_DATA_DIRS, the tool first in PATH.
echo "consumers test: GNOME thumbnail factory, tool in $prefix"
XDG_DATA_DIRS="$prefix/share:/usr/share" PATH="$prefix/bin:$PATH" \
  "$python" "$here/consumers.py" gnome "$entry" normal large -- "${inputs[@]}" || fail "GNOME thumbnail factory"
echo "consumers test: GNOME thumbnail factory, tool in $outside (outside /usr)"
if [ "$sandbox" = yes ]; then
  XDG_DATA_DIRS="$outside/share:/usr/share" PATH="$outside/bin:$PATH" \
    "$python" "$here/consumers.py" gnome-refused "$outside/share/thumbnailers/framelift.thumbnailer" -- "${inputs[0]}" \
    || fail "GNOME thumbnail factory ran a tool outside /usr: is the sandbox in effect?"
else
  echo "  bubblewrap cannot run here, so the sandbox's reach is not checked"
fi

# tumbler: its own plugins for video (GStreamer, ffmpegthumbnailer) would be asked before a
# thumbnailer entry; they are turned off so that the entry is what tumbler runs.
printf '[GstThumbnailer]\nDisabled=true\n[FfmpegThumbnailer]\nDisabled=true\n' >"$XDG_CONFIG_HOME/tumbler/tumbler.rc"
address_file="$work/bus.address"
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$address_file" 4>"$work/bus.pid" 2>/dev/null \
  || fail "cannot start a D-Bus session bus"
bus_pid=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address_file")
echo "consumers test: tumbler, tool in $prefix"
export XDG_DATA_DIRS="$prefix/share:/usr/share" PATH="$prefix/bin:$PATH"
"$tumblerd" >"$work/tumblerd.log" 2>&1 &
tumbler_pid=$!
"$python" "$here/consumers.py" tumbler "$entry" normal large -- "${inputs[@]}" \
  || { cat "$work/tumblerd.log" >&2; fail "tumbler"; }
echo "consumers test: ok"
