#!/usr/bin/python3
# Drives the desktop thumbnail consumers with the installed framelift entry and checks what they
# make. Run by consumers_test.sh, which installs the tool, sets up HOME, XDG_* and a private D-Bus
# session bus; see there.
#
#   consumers.py gnome ENTRY SIZE... -- INPUT...      GNOME's DesktopThumbnailFactory
#   consumers.py gnome-refused ENTRY -- INPUT...      the factory must fail every input
#   consumers.py tumbler ENTRY FLAVOR... -- INPUT...  XFCE's tumbler over D-Bus
#
# Each thumbnail is checked for its size (the picture's display aspect size fitted in the flavour's
# square), and for its content: its PSNR against the tool's own full-size picture, made with the
# entry's Exec arguments less --size and scaled to the thumbnail's size by gdk-pixbuf, must reach
# kMinPsnr. Prints one line per thumbnail; exits 1 if any check fails.
import hashlib
import math
import os
import shlex
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

kMinPsnr = 30.0
kFlavours = {"normal": 128, "large": 256}
failures = []


def fail(message):
    failures.append(message)
    print("  FAILED: " + message)


def exec_arguments(entry):
    with open(entry) as f:
        for line in f:
            if line.startswith("Exec="):
                return shlex.split(line[len("Exec="):].strip())
    raise SystemExit("consumers: no Exec line in " + entry)


def tool_picture(entry, size, path, output):
    """Runs the entry's command line as a consumer would, at SIZE, or at full size (SIZE None)."""
    args = exec_arguments(entry)
    command = []
    skip = False
    for i, arg in enumerate(args):
        if skip:
            skip = False
            continue
        if arg == "--size" and size is None:
            skip = True
            continue
        # Without a size, the preset's largest: the same picture at its full size.
        command.append(arg.replace("%s", str(size) if size is not None else "16384").replace("%i", path).replace("%u", Gio.File.new_for_path(path).get_uri()).replace("%o", output).replace("%%", "%"))
    subprocess.run(command, check=True)


def rgb_pixels(pixbuf):
    """The pixbuf's RGB samples, rows without padding, alpha dropped."""
    data = pixbuf.get_pixels()
    channels = pixbuf.get_n_channels()
    stride = pixbuf.get_rowstride()
    width = pixbuf.get_width()
    out = bytearray()
    for y in range(pixbuf.get_height()):
        row = data[y * stride:y * stride + width * channels]
        if channels == 3:
            out += row
        else:
            for x in range(width):
                out += row[x * channels:x * channels + 3]
    return bytes(out)


def psnr(a, b):
    if len(a) != len(b) or not a:
        return -1.0
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    return float("inf") if total == 0 else 10 * math.log10(255.0 * 255.0 * len(a) / total)


def display_size(path):
    info = subprocess.run(["framelift", "--info", path], check=True, capture_output=True, text=True).stdout
    for line in info.splitlines():
        line = line.strip()
        if line.startswith("display aspect size:"):
            w, h = line.split(":")[1].strip().split("x")
            return int(w), int(h)
    raise SystemExit("consumers: no display aspect size for " + path)


def fit(size, limit):
    w, h = size
    if w <= limit and h <= limit:
        return w, h
    if w >= h:
        return limit, max(1, (h * limit + w // 2) // w)
    return max(1, (w * limit + h // 2) // h), limit


def check(what, path, thumbnail, entry, limit, scratch):
    """thumbnail: a GdkPixbuf. Checks size and content against the tool's full-size picture."""
    name = os.path.basename(path)
    expected = fit(display_size(path), limit)
    got = (thumbnail.get_width(), thumbnail.get_height())
    full_path = os.path.join(scratch, "full.png")
    tool_picture(entry, None, path, full_path)
    full = GdkPixbuf.Pixbuf.new_from_file(full_path)
    reference = full.scale_simple(got[0], got[1], GdkPixbuf.InterpType.HYPER)
    quality = psnr(rgb_pixels(thumbnail), rgb_pixels(reference))
    own_path = os.path.join(scratch, "own.png")
    tool_picture(entry, limit, path, own_path)
    identical = rgb_pixels(GdkPixbuf.Pixbuf.new_from_file(own_path)) == rgb_pixels(thumbnail)
    print("  %s %s: %dx%d (display %dx%d), %.1f dB against the full-size picture, %s the tool's own thumbnail" %
          (what, name, got[0], got[1], *display_size(path), quality, "identical to" if identical else "differs from"))
    if got != expected:
        fail("%s %s: %dx%d, expected %dx%d" % (what, name, got[0], got[1], *expected))
    if quality < kMinPsnr:
        fail("%s %s: %.1f dB, below %.0f dB" % (what, name, quality, kMinPsnr))


def gnome_factory(size_name):
    gi.require_version("GnomeDesktop", "3.0")
    from gi.repository import GnomeDesktop
    size = {"normal": GnomeDesktop.DesktopThumbnailSize.NORMAL, "large": GnomeDesktop.DesktopThumbnailSize.LARGE}
    return GnomeDesktop.DesktopThumbnailFactory.new(size[size_name])


def run_gnome(entry, sizes, inputs, scratch):
    for size_name in sizes:
        factory = gnome_factory(size_name)
        for path in inputs:
            uri = Gio.File.new_for_path(path).get_uri()
            mtime = int(os.stat(path).st_mtime)
            if not factory.can_thumbnail(uri, "video/mpeg", mtime):
                fail("GNOME %s: cannot thumbnail %s (is the entry found through XDG_DATA_DIRS?)" % (size_name, path))
                continue
            start = time.monotonic()
            try:
                pixbuf = factory.generate_thumbnail(uri, "video/mpeg")
            except GLib.Error as error:
                fail("GNOME %s %s: %s" % (size_name, os.path.basename(path), error.message))
                continue
            seconds = time.monotonic() - start
            factory.save_thumbnail(pixbuf, uri, mtime)
            saved = os.path.join(os.environ["XDG_CACHE_HOME"], "thumbnails", size_name,
                                 hashlib.md5(uri.encode()).hexdigest() + ".png")
            if not os.path.exists(saved):
                fail("GNOME %s %s: save_thumbnail wrote no %s" % (size_name, os.path.basename(path), saved))
                continue
            check("GNOME %s (%.2f s)" % (size_name, seconds), path, GdkPixbuf.Pixbuf.new_from_file(saved), entry,
                  kFlavours[size_name], scratch)


def run_gnome_refused(inputs):
    """With the tool out of the sandbox's reach, the factory finds the entry but every run fails."""
    factory = gnome_factory("normal")
    for path in inputs:
        uri = Gio.File.new_for_path(path).get_uri()
        try:
            factory.generate_thumbnail(uri, "video/mpeg")
            fail("GNOME: %s thumbnailed by a tool outside the sandbox's reach" % os.path.basename(path))
        except GLib.Error as error:
            print("  GNOME refused %s as expected: %s" % (os.path.basename(path), error.message))


def run_tumbler(entry, flavours, inputs, scratch):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for _ in range(100):  # tumblerd was just started: wait for it to own its name
        owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                              GLib.Variant("(s)", ("org.freedesktop.thumbnails.Thumbnailer1",)),
                              GLib.VariantType.new("(b)"), Gio.DBusCallFlags.NONE, 1000, None).unpack()[0]
        if owned:
            break
        time.sleep(0.1)
    else:
        fail("tumbler: tumblerd did not take its D-Bus name")
        return
    loop = GLib.MainLoop()
    outcome = {}  # uri: "ready" or the error message
    pending = set()

    def on_signal(connection, sender, path, interface, name, parameters, data):
        values = parameters.unpack()
        if name == "Ready":
            for uri in values[1]:
                outcome[uri] = "ready"
        elif name == "Error":
            for uri in values[1]:
                outcome[uri] = values[3]
        elif name == "Finished":
            pending.discard(values[0])
            if not pending:
                loop.quit()

    bus.signal_subscribe(None, "org.freedesktop.thumbnails.Thumbnailer1", None,
                         "/org/freedesktop/thumbnails/Thumbnailer1", None, Gio.DBusSignalFlags.NONE, on_signal, None)
    uris = [Gio.File.new_for_path(p).get_uri() for p in inputs]
    for flavour in flavours:
        outcome.clear()
        start = time.monotonic()
        reply = bus.call_sync("org.freedesktop.thumbnails.Thumbnailer1", "/org/freedesktop/thumbnails/Thumbnailer1",
                              "org.freedesktop.thumbnails.Thumbnailer1", "Queue",
                              GLib.Variant("(asasssu)", (uris, ["video/mpeg"] * len(uris), flavour, "default", 0)),
                              GLib.VariantType.new("(u)"), Gio.DBusCallFlags.NONE, 30000, None)
        pending.add(reply.unpack()[0])
        timer = GLib.timeout_add_seconds(60, loop.quit)
        loop.run()
        GLib.source_remove(timer)
        seconds = time.monotonic() - start
        print("  tumbler %s: %d inputs in %.2f s" % (flavour, len(inputs), seconds))
        for path, uri in zip(inputs, uris):
            name = os.path.basename(path)
            if outcome.get(uri) != "ready":
                fail("tumbler %s %s: %s" % (flavour, name, outcome.get(uri, "no Ready or Error signal")))
                continue
            saved = os.path.join(os.environ["XDG_CACHE_HOME"], "thumbnails", flavour,
                                 hashlib.md5(uri.encode()).hexdigest() + ".png")
            if not os.path.exists(saved):
                fail("tumbler %s %s: Ready but no %s" % (flavour, name, saved))
                continue
            check("tumbler " + flavour, path, GdkPixbuf.Pixbuf.new_from_file(saved), entry, kFlavours[flavour], scratch)


def main():
    mode, entry = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    split = rest.index("--")
    choices, inputs = rest[:split], rest[split + 1:]
    with tempfile.TemporaryDirectory() as scratch:
        if mode == "gnome":
            run_gnome(entry, choices, inputs, scratch)
        elif mode == "gnome-refused":
            run_gnome_refused(inputs)
        elif mode == "tumbler":
            run_tumbler(entry, choices, inputs, scratch)
        else:
            raise SystemExit("consumers: unknown mode " + mode)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
