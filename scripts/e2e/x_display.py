"""A private X display and what a person does on it: look, click, close.

The display is an Xvfb of our own (it picks a free display number itself).
Pointer clicks go through XTEST (xdotool); the window's pixels are read
straight from the server (XGetImage), fast enough to picture screens that last
a fraction of a second; closing a window sends WM_DELETE_WINDOW, as a window
manager's close button does.
"""

from __future__ import annotations

import ctypes
import os
import select
import struct
import subprocess
import threading
import time
import zlib
from dataclasses import dataclass

SCREEN_SIZE = (1280, 1024)

# The page's primary colour, the fill of its one button.
PRIMARY_RGB = (1, 158, 225)
# The action bar and the footer sit in this band at the bottom of the window.
ACTION_BAND_HEIGHT = 170
# Anything primary-coloured and smaller than this is a mark, not a button.
MIN_BUTTON_SIZE = (60, 28)


class DisplayError(RuntimeError):
    pass


@dataclass(frozen=True)
class Window:
    wid: int
    width: int
    height: int


class XDisplay:
    """An Xvfb server for the life of a `with` block."""

    def __init__(self, log_path: str):
        self._log_path = log_path
        self._server: subprocess.Popen | None = None
        self._xlib: _Xlib | None = None
        self._xlib_lock = threading.Lock()
        self.name = ""

    def __enter__(self) -> XDisplay:
        read_end, write_end = os.pipe()
        log = open(self._log_path, "ab")
        try:
            self._server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24",
                 "-nolisten", "tcp"],
                pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        finally:
            os.close(write_end)
            log.close()
        try:
            number = _read_line(read_end, timeout=20)
        finally:
            os.close(read_end)
        if not number:
            self.__exit__(None, None, None)
            raise DisplayError(f"Xvfb did not start (see {self._log_path})")
        self.name = ":" + number
        return self

    def __exit__(self, *exc) -> None:
        with self._xlib_lock:
            if self._xlib is not None:
                self._xlib.close()
                self._xlib = None
        if self._server is not None and self._server.poll() is None:
            self._server.terminate()
            try:
                self._server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._server.kill()
                self._server.wait()
        self._server = None

    def env(self) -> dict[str, str]:
        return {"DISPLAY": self.name}

    def _run(self, *args: str, timeout: float = 10) -> subprocess.CompletedProcess:
        return subprocess.run(args, env={**os.environ, "DISPLAY": self.name}, capture_output=True, text=True,
                              timeout=timeout)

    def find_window(self, title: str) -> Window | None:
        """The largest visible top-level window with exactly this title."""
        best = None
        for window in self._windows_named(title):
            if best is None or window.width * window.height > best.width * best.height:
                best = window
        return best

    def shown(self, window: Window, title: str) -> bool:
        """Whether the window is still on screen under this title."""
        return any(w.wid == window.wid for w in self._windows_named(title))

    def find_dialog(self, title: str, role: str) -> Window | None:
        """A visible window with exactly this title and window role (WM_WINDOW_ROLE)."""
        for window in self._windows_named(title):
            with self._xlib_lock:
                if self._xlib is None:
                    self._xlib = _Xlib(self.name)
                if self._xlib.window_role(window.wid) == role:
                    return window
        return None

    def _windows_named(self, title: str) -> list[Window]:
        found = self._run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$")
        windows = []
        for wid in (int(w) for w in found.stdout.split()):
            geometry = self._run("xdotool", "getwindowgeometry", "--shell", str(wid))
            values = dict(line.split("=", 1) for line in geometry.stdout.split() if "=" in line)
            if "WIDTH" in values:
                windows.append(Window(wid, int(values["WIDTH"]), int(values["HEIGHT"])))
        return windows

    def grab(self, window: Window) -> Image | None:
        """What the window shows now (None when it cannot be read)."""
        with self._xlib_lock:
            if self._xlib is None:
                self._xlib = _Xlib(self.name)
            return self._xlib.grab(window)

    def screenshot(self, window: Window, path: str) -> bool:
        image = self.grab(window)
        if image is None:
            return False
        image.save_png(path)
        return True

    def screenshot_over(self, window: Window, path: str) -> bool:
        """What the screen shows where the window is, with whatever lies over it (a dialog)."""
        geometry = self._run("xdotool", "getwindowgeometry", "--shell", str(window.wid))
        values = dict(line.split("=", 1) for line in geometry.stdout.split() if "=" in line)
        if "X" not in values:
            return False
        with self._xlib_lock:
            if self._xlib is None:
                self._xlib = _Xlib(self.name)
            image = self._xlib.grab(self._xlib.root_area(int(values["X"]), int(values["Y"]), window.width,
                                                         window.height))
        if image is None:
            return False
        image.save_png(path)
        return True

    def find_button(self, window: Window) -> tuple[int, int] | None:
        """Where the primary button of the action bar is, in window coordinates."""
        image = self.grab(window)
        return None if image is None else image.find_button()

    def click(self, window: Window, x: int, y: int) -> None:
        """Point at (x, y) of the window, click, and take the hand off it."""
        self._run("xdotool", "mousemove", "--sync", "--window", str(window.wid), str(x), str(y),
                  "click", "1", "mousemove", "--sync", "1", "1")

    def press_keys(self, window: Window, *keys: str) -> None:
        """Gives the window the keyboard focus and presses the keys one after the other
        (X key names: Return, Escape, shift+Tab), as on a keyboard (XTEST)."""
        self._run("xdotool", "windowfocus", "--sync", str(window.wid), "key", "--delay", "50", *keys)

    def close_window(self, window: Window) -> None:
        """Ask the window to close, as a window manager's close button does."""
        with self._xlib_lock:
            if self._xlib is None:
                self._xlib = _Xlib(self.name)
            self._xlib.send_delete_window(window.wid)


@dataclass(frozen=True)
class _Area:
    """A rectangle of a window (the screen's root window): x, y from its corner."""

    wid: int
    width: int
    height: int
    x: int
    y: int


@dataclass(frozen=True)
class Image:
    width: int
    height: int
    rgb: bytes  # rows top to bottom, three bytes a pixel

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        at = 3 * (y * self.width + x)
        return self.rgb[at], self.rgb[at + 1], self.rgb[at + 2]

    def find_button(self) -> tuple[int, int] | None:
        """The centre of the box of primary-coloured pixels in the action band,
        when that box is button-sized."""
        top = max(0, self.height - ACTION_BAND_HEIGHT)
        r0, g0, b0 = PRIMARY_RGB
        xs, ys = [], []
        row_bytes = 3 * self.width
        for y in range(top, self.height):
            row = self.rgb[y * row_bytes:(y + 1) * row_bytes]
            for x in range(0, self.width, 2):
                r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
                if abs(r - r0) <= 12 and abs(g - g0) <= 12 and abs(b - b0) <= 12:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        width, height = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        if width < MIN_BUTTON_SIZE[0] or height < MIN_BUTTON_SIZE[1] or width > self.width // 2:
            return None
        return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2

    def longest_primary_run(self) -> int:
        """The widest horizontal run of primary-coloured pixels between the header (whose
        banner is blue) and the action band."""
        bottom = max(0, self.height - ACTION_BAND_HEIGHT)
        r0, g0, b0 = PRIMARY_RGB
        row_bytes = 3 * self.width
        longest = 0
        for y in range(self.height // 3, bottom):
            row = self.rgb[y * row_bytes:(y + 1) * row_bytes]
            run = 0
            for x in range(self.width):
                r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
                if abs(r - r0) <= 12 and abs(g - g0) <= 12 and abs(b - b0) <= 12:
                    run += 1
                    longest = max(longest, run)
                else:
                    run = 0
        return longest

    def save_png(self, path: str) -> None:
        stride = 3 * self.width
        raw = b"".join(b"\x00" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(kind: bytes, data: bytes) -> bytes:
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 3))
                      + chunk(b"IEND", b""))


def _read_line(fd: int, timeout: float) -> str:
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            break
        chunk = os.read(fd, 64)
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace").strip()


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


_LOST_DISPLAYS: set[int] = set()  # connections whose server went away under a call


@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)
def _IO_ERROR_HANDLER(display):
    _LOST_DISPLAYS.add(display)
    return 0


@ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
def _IO_ERROR_EXIT_HANDLER(display, data):
    pass


class _Xlib:
    """One connection to the display for reading windows and sending them messages."""

    _ZPIXMAP = 2
    _CLIENT_MESSAGE = 33

    def __init__(self, display_name: str):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_XEvent)]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x = x
        # A window gone meanwhile is an error event; Xlib's default handler would end this process.
        self._error_handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(ctypes.cast(self._error_handler, ctypes.c_void_p))
        self._display = x.XOpenDisplay(display_name.encode())
        if not self._display:
            raise DisplayError(f"cannot open display {display_name}")
        # A server gone under a call is an I/O error, whose default handlers print a line and
        # exit the whole process with status 1. With these, the call fails and the connection
        # stays dead (a grab answers None). The first handler is the process's, the second the
        # connection's.
        x.XSetIOErrorHandler.restype = ctypes.c_void_p
        x.XSetIOErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetIOErrorHandler(ctypes.cast(_IO_ERROR_HANDLER, ctypes.c_void_p))
        x.XSetIOErrorExitHandler.restype = None
        x.XSetIOErrorExitHandler.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        x.XSetIOErrorExitHandler(self._display, ctypes.cast(_IO_ERROR_EXIT_HANDLER, ctypes.c_void_p), None)

    @property
    def lost(self) -> bool:
        return self._display in _LOST_DISPLAYS

    def close(self) -> None:
        self._x.XCloseDisplay(self._display)

    def root_area(self, x: int, y: int, width: int, height: int) -> _Area:
        """A part of the screen, to grab as a window is grabbed."""
        return _Area(self._x.XDefaultRootWindow(self._display), width, height, x, y)

    def grab(self, window: Window | _Area) -> Image | None:
        if self.lost:
            return None
        x, y = (window.x, window.y) if isinstance(window, _Area) else (0, 0)
        pointer = self._x.XGetImage(self._display, window.wid, x, y, window.width, window.height,
                                    ctypes.c_ulong(-1).value, self._ZPIXMAP)
        if not pointer:
            return None
        try:
            xi = pointer.contents
            if xi.bits_per_pixel != 32 or xi.byte_order != 0 or xi.red_mask != 0xFF0000:
                raise DisplayError(f"unexpected pixel layout ({xi.bits_per_pixel} bits, order {xi.byte_order})")
            stride, width, height = xi.bytes_per_line, xi.width, xi.height
            data = ctypes.string_at(xi.data, stride * height)
        finally:
            self._x.XDestroyImage(pointer)
        if stride != 4 * width:
            data = b"".join(data[y * stride:y * stride + 4 * width] for y in range(height))
        rgb = bytearray(3 * width * height)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]  # BGRX to RGB
        return Image(width, height, bytes(rgb))

    def window_role(self, wid: int) -> str | None:
        """The window's WM_WINDOW_ROLE, None when it has none (or is gone)."""
        if self.lost:
            return None
        x = self._x
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        atom = x.XInternAtom(self._display, b"WM_WINDOW_ROLE", 0)
        status = x.XGetWindowProperty(self._display, wid, atom, 0, 1024, 0, 0, ctypes.byref(actual_type),
                                      ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(after),
                                      ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value != 8:
                return None
            return ctypes.string_at(data.value, count.value).decode(errors="replace")
        finally:
            x.XFree(data)

    def send_delete_window(self, wid: int) -> None:
        event = _XEvent()
        event.client.type = self._CLIENT_MESSAGE
        event.client.window = wid
        event.client.message_type = self._x.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = self._x.XInternAtom(self._display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        self._x.XSendEvent(self._display, wid, 0, 0, ctypes.byref(event))
        self._x.XFlush(self._display)
