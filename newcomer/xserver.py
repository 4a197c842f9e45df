"""One connection to the X server, kept for the whole walk: its pictures of windows, where they are,
which one holds the keyboard and how they stack. The walk looks at the screen before every input
and at every window while it is open; a tool program for each look (xwd, xwininfo) cost it most of
its processor time. The requests are the ones those tools make, through the X library (libX11).
"""
import ctypes
import ctypes.util
import os
import struct
import zlib

ZPIXMAP = 2
IS_VIEWABLE = 2
ALL_PLANES = ctypes.c_ulong(-1)


class _XImage(ctypes.Structure):
    pass


_DESTROY = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))


class _ImageFuncs(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p), ("destroy_image", _DESTROY), ("get_pixel", ctypes.c_void_p),
                ("put_pixel", ctypes.c_void_p), ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]


_XImage._fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                    ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                    ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                    ("f", _ImageFuncs)]


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class _ErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(_ErrorEvent))
_IO_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)

_lib = None
# The one connection whose requests are under way: a window that went away between two requests
# answers with an error, which the library hands to this process-wide handler.
_errors = []
_live = []  # the open connections


def _on_error(display, event):
    _errors.append(event.contents.error_code)
    return 0


def _on_io_error(display):
    # The library ends the process when this returns: the walk's own programs are stopped first.
    print("newcomer: the connection to the X server was lost", flush=True)
    for conn in list(_live):
        conn.dpy = None  # closing a lost connection would come back here
        if conn.on_lost:
            try:
                conn.on_lost()
            except Exception:  # noqa: BLE001 - ending anyway
                pass
    return 0


_error_handler = _ERROR_HANDLER(_on_error)
_io_error_handler = _IO_ERROR_HANDLER(_on_io_error)


def _x11():
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Attributes)]
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        lib.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_ClassHint)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XSetErrorHandler(_error_handler)
        lib.XSetIOErrorHandler(_io_error_handler)
        _lib = lib
    return _lib


class Image:
    """The pixels of a window as the X server holds them: rows of `line` bytes, `bits` bits a pixel
    (0xRRGGBB in its low three bytes, in the byte order `order`)."""

    def __init__(self, pixels, width, height, line, bits, order):
        self.pixels, self.width, self.height, self.line, self.bits, self.order = (
            pixels, width, height, line, bits, order)


class Connection:
    def __init__(self, display, on_lost=None):
        self.lib = _x11()
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise OSError("the X display %s cannot be opened" % display)
        self.root = self.lib.XDefaultRootWindow(self.dpy)
        self.on_lost = on_lost
        _live.append(self)

    def close(self):
        if self in _live:
            _live.remove(self)
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def _request(self, call):
        """call()'s value, or None when the server answered with an error (a window gone or not
        mapped)."""
        del _errors[:]
        value = call()
        if _errors:
            del _errors[:]
            return None
        return value

    def attributes(self, wid):
        a = _Attributes()
        ok = self._request(lambda: self.lib.XGetWindowAttributes(self.dpy, wid, ctypes.byref(a)))
        return a if ok else None

    def viewable(self, wid):
        a = self.attributes(wid)
        return a is not None and a.map_state == IS_VIEWABLE

    def image(self, wid=None):
        """The window's pixels (the root's without one), or None when the server cannot give them
        (a window not mapped, or one reaching past the screen's edge)."""
        wid = wid or self.root
        a = self.attributes(wid)
        if a is None or a.width <= 0 or a.height <= 0:
            return None
        img = self._request(lambda: self.lib.XGetImage(self.dpy, wid, 0, 0, a.width, a.height, ALL_PLANES,
                                                       ZPIXMAP))
        if not img:
            return None
        try:
            i = img.contents
            pixels = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            return Image(pixels, i.width, i.height, i.bytes_per_line, i.bits_per_pixel,
                         "little" if i.byte_order == 0 else "big")
        finally:
            img.contents.f.destroy_image(img)

    def origin(self, wid):
        """Where the window's outer corner lies on the screen, or None when it is gone."""
        a = self.attributes(wid)
        if a is None:
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        ok = self._request(lambda: self.lib.XTranslateCoordinates(
            self.dpy, wid, self.root, -a.border_width, -a.border_width, ctypes.byref(x), ctypes.byref(y),
            ctypes.byref(child)))
        return (x.value, y.value) if ok else None

    def _tree(self, wid):
        """(parent, children from the bottom of the stack up), or None when the window is gone."""
        root, parent, children, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        ok = self._request(lambda: self.lib.XQueryTree(self.dpy, wid, ctypes.byref(root), ctypes.byref(parent),
                                                       ctypes.byref(children), ctypes.byref(n)))
        if not ok:
            return None
        try:
            return parent.value, [children[i] for i in range(n.value)]
        finally:
            if children:
                self.lib.XFree(children)

    def top_of(self, wid):
        """The child of the root that holds the window: its window-manager frame, or itself."""
        current = wid
        for _ in range(16):
            tree = self._tree(current)
            if tree is None or tree[0] in (0, self.root):
                return current
            current = tree[0]
        return current

    def top_level_at(self, x, y):
        """The highest mapped child of the root whose rectangle holds the point, or 0."""
        tree = self._tree(self.root)
        for wid in reversed(tree[1] if tree else []):
            a = self.attributes(wid)
            if (a is not None and a.map_state == IS_VIEWABLE and a.x <= x < a.x + a.width
                    and a.y <= y < a.y + a.height):
                return wid
        return 0

    def _has_class(self, wid):
        hint = _ClassHint()
        ok = self._request(lambda: self.lib.XGetClassHint(self.dpy, wid, ctypes.byref(hint)))
        for field in (hint.res_name, hint.res_class):
            if field:
                self.lib.XFree(field)
        return bool(ok)

    def focus(self):
        """The client window that has the keyboard (0 for none): the focused window, or the nearest
        window above it that names its program (WM_CLASS), as xdotool's getwindowfocus says."""
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        self.lib.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
        current = focus.value
        if current in (0, 1):  # None, PointerRoot
            return 0
        for _ in range(16):
            if self._has_class(current):
                return current
            tree = self._tree(current)
            if tree is None or tree[0] in (0, self.root):
                break
            current = tree[0]
        return focus.value


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(image, path, rect=None):
    """The image, or the rectangle (x, y, width, height) of it, as an RGB PNG file of its own (0600),
    for the person who reads the run."""
    x0, y0, w, h = rect or (0, 0, image.width, image.height)
    size = image.bits // 8
    data = b"".join(image.pixels[y * image.line + x0 * size:y * image.line + (x0 + w) * size]
                    for y in range(y0, y0 + h))
    # 0xRRGGBB in the low three bytes: red first in big-endian order, last in little-endian.
    red, green, blue = (2, 1, 0) if image.order == "little" else (size - 3, size - 2, size - 1)
    rgb = bytearray(w * h * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[red::size], data[green::size], data[blue::size]
    line = w * 3
    raw = b"".join(b"\0" + rgb[i:i + line] for i in range(0, len(rgb), line))
    png = (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
           + _chunk(b"IDAT", zlib.compress(raw, 1)) + _chunk(b"IEND", b""))
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(png)
