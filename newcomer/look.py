"""Looking at a window as a person does: the pixels the screen shows in its client area (not the
window manager's frame with its title bar) must be a painted window, not one flat colour, and they
must show the ink of at least one of the window's own texts where the UI probe says that text is.
When the screen as it was just before the window was mapped is known (the window's `before`, a
Screen), the pixels must be the window's own: its client area must not be what the screen showed
there before, and the ink of its text must not be ink that lay there before.

A window that never painted shows what the screen held before (the root's pattern, another
window, the main window's text); one painted flat shows a single colour; one painted without its
texts shows its background where its labels should be. Each fails here. The window is read from the
X server once per look (xserver.py) and only its client area (sampled) and its texts' rectangles
are counted, so a look costs a few tens of milliseconds.
"""
import re
import struct
from collections import Counter

# Nearly one flat colour: at most this share of the client area differs from its commonest colour.
# A sparse message box (one line of text, one button) differs in a few per cent.
FLAT_SHARE = 0.003
# Two colours this close (largest channel difference) count as the same paint (dithering, bevels).
SAME = 12
# Ink: a pixel this far from the commonest colour of its text's rectangle.
INK = 64
# A text's rectangle shows its text with at least this many ink pixels, and ink in at most this
# share of it: text is strokes on a background, while a pattern of alternating pixels (what an
# unpainted window shows of the screen's root) is ink in half the area.
INK_PIXELS = 3
INK_SHARE = 0.42
# The border of a control (frame, bevel) is not its text.
INSET = 2
# The flat colour of a large area is judged on about this many pixels, every step-th pixel of every
# step-th row: text and frames span more than a few pixels.
AREA_SAMPLE = 50000
# Enough texts to find one that shows; a window with more needs none beyond these.
MAX_TEXTS = 40


class Screen:
    """The pixels of the whole screen, or of one window where it shows on the screen, read once
    from the X server (xserver.Connection.image)."""

    def __init__(self, image, left=0, top=0):
        # Where the grab's first pixel lies on the screen: a window's grab starts at its corner.
        self.left, self.top = left, top
        if image.bits not in (24, 32):
            raise ValueError("the screen has %d bits per pixel; the look reads 24 or 32" % image.bits)
        # A pixel takes 4 bytes at 32 bits, 3 at 24, whatever the padding of the line.
        self.width, self.height, self.line, self.size = image.width, image.height, image.line, image.bits // 8
        self.fmt = "<" if image.order == "little" else ">"
        self.pixels = image.pixels

    @classmethod
    def grab(cls, x, window=None):
        """The screen, or the pixels the screen shows of one window (window: wid and the screen
        rectangle of its client area), through the connection x. A window is read on its own: the
        root's image leaves black where a window of another depth (a translucent one) shows. A
        window reaching past the screen's edge cannot be read on its own; the root's image stands
        in. A window the X server does not map raises OSError."""
        if window is not None:
            image = x.image(window[0])
            if image is not None:
                return cls(image, window[1][0], window[1][1])
            # A window the program still lists while the X server no longer (or not yet) maps it
            # (a box the program hid before it answered the probe again) shows nothing to judge.
            if not x.viewable(window[0]):
                raise OSError("the X server does not show the window (it is not mapped)")
        image = x.image()
        if image is None:
            raise OSError("the X server gave no picture of the screen")
        return cls(image)

    def row(self, y, x0, x1, step=1):
        """The colours (0xRRGGBB) of every step-th pixel of the screen's row y from x0 to x1, or
        None when they are not all inside the grab."""
        gy, gx0, gx1 = y - self.top, x0 - self.left, x1 - self.left
        if not 0 <= gy < self.height or gx0 < 0 or gx1 > self.width or gx1 <= gx0:
            return None
        size = self.size
        start = gy * self.line + size * gx0
        n = (gx1 - gx0 + step - 1) // step
        if size == 4:
            words = struct.unpack_from("%s%s" % (self.fmt, ("I%dx" % (4 * (step - 1))) * (n - 1) + "I"),
                                       self.pixels, start)
            return [w & 0xFFFFFF for w in words]
        order = "little" if self.fmt == "<" else "big"
        return [int.from_bytes(self.pixels[start + size * step * i:start + size * step * i + size], order) & 0xFFFFFF
                for i in range(n)]

    def colours(self, rect, step=1):
        """The colours of the rectangle of the screen (clipped to the grab) counted: Counter of
        0xRRGGBB. With a step, every step-th pixel of every step-th row (a large area's share)."""
        x0, y0 = max(0, rect[0] - self.left), max(0, rect[1] - self.top)
        x1, y1 = min(self.width, rect[0] - self.left + rect[2]), min(self.height, rect[1] - self.top + rect[3])
        if x1 <= x0 or y1 <= y0:
            return Counter()
        size, pixels, line = self.size, self.pixels, self.line
        n = (x1 - x0 + step - 1) // step
        # A row is counted once however often it repeats (a window's background repeats it), and a
        # pixel as its bytes: the few distinct ones are turned into colours at the end.
        rows = Counter(pixels[y * line + size * x0:y * line + size * x1] for y in range(y0, y1, step))
        unpack = struct.Struct(("%ds%dx" % (size, size * (step - 1))) * (n - 1) + "%ds" % size).unpack_from
        counts = Counter()
        for row, times in rows.items():
            if row == row[:size] * (len(row) // size):
                counts[row[:size]] += times * n
                continue
            found = Counter(unpack(row))
            for raw, k in found.items():
                counts[raw] += k * times
        order = "little" if self.fmt == "<" else "big"
        colours = Counter()
        for raw, k in counts.items():
            colours[int.from_bytes(raw, order) & 0xFFFFFF] += k
        return colours


def _distance(a, b):
    return max(abs((a >> s & 0xFF) - (b >> s & 0xFF)) for s in (0, 8, 16))


def _far_from_commonest(counts, limit):
    """(pixels, pixels farther than limit from the commonest colour)."""
    total = sum(counts.values())
    if not total:
        return 0, 0
    top = counts.most_common(1)[0][0]
    return total, sum(k for c, k in counts.items() if _distance(c, top) > limit)


def _plain(text):
    text = re.sub(r"<[^>]*>", "", text or "")
    return text.replace("&nbsp;", " ").replace("&amp;", "&").strip()


def text_rects(window):
    """(text, rectangle) of what the window's widgets write: captions and texts (never a password
    edit), the visible cells of its lists and grids, the sections of its headers, its tabs."""
    out = []
    for w in window.widgets:
        if w.get("password"):
            continue
        if _plain(w.get("text")) and w.get("rect"):
            out.append((_plain(w["text"]), w["rect"]))
        for key in ("cells", "sections", "tabs"):
            for item in w.get(key, []):
                if _plain(item.get("text")) and item.get("rect"):
                    out.append((_plain(item["text"]), item["rect"]))
    return out[:MAX_TEXTS]


def _inside(rect, area):
    """The rectangle cut to the area."""
    x0, y0 = max(rect[0], area[0]), max(rect[1], area[1])
    x1, y1 = min(rect[0] + rect[2], area[0] + area[2]), min(rect[1] + rect[3], area[1] + area[3])
    return [x0, y0, max(0, x1 - x0), max(0, y1 - y0)]


def _changed(screen, before, rect, step=1, ink_of=None):
    """(pixels compared, pixels that differ from what the before screen showed at the same place),
    over every step-th pixel of every step-th row of the rectangle. With ink_of (a colour), only the
    pixels that far from it count: the ink of a text on its background."""
    compared = changed = 0
    for y in range(rect[1], rect[1] + rect[3], step):
        now = screen.row(y, rect[0], rect[0] + rect[2], step)
        then = before.row(y, rect[0], rect[0] + rect[2], step)
        if now is None or then is None:
            continue
        if ink_of is None:
            compared += len(now)
            if now != then:
                changed += sum(1 for a, b in zip(now, then) if _distance(a, b) > SAME)
            continue
        for a, b in zip(now, then):
            if _distance(a, ink_of) > INK:
                compared += 1
                if _distance(a, b) > SAME:
                    changed += 1
    return compared, changed


def judge(screen, window):
    """None when the window's client area on the screen is painted with its texts; else why not.
    The screen as it was before the window was mapped, when known, is the window's `before`."""
    area = _inside(window.rect, [screen.left, screen.top, screen.width, screen.height])
    if area[2] < 2 or area[3] < 2:
        return None  # nothing of it on the screen to look at
    step = max(1, int((area[2] * area[3] / AREA_SAMPLE) ** 0.5))
    total, off = _far_from_commonest(screen.colours(area, step), SAME)
    if off <= total * FLAT_SHARE:
        return "one flat colour (%.2f %% of its client area differs from its commonest colour)" % (
            100.0 * off / total)
    before = getattr(window, "before", None)
    if before is not None:
        # A window that never painted shows what lay there: nearly every pixel as it was.
        compared, changed = _changed(screen, before, area, step)
        if compared and changed <= compared * FLAT_SHARE:
            return ("what the screen showed there before it was mapped (%.2f %% of its client area "
                    "differs), not pixels of its own" % (100.0 * changed / compared))
    texts = text_rects(window)
    if not texts:
        return None
    seen_ink = False
    for text, rect in texts:
        r = _inside([rect[0] + INSET, rect[1] + INSET, rect[2] - 2 * INSET, rect[3] - 2 * INSET], area)
        if r[2] < 2 or r[3] < 2:
            continue
        counts = screen.colours(r)
        n, ink = _far_from_commonest(counts, INK)
        if ink < INK_PIXELS or ink > n * INK_SHARE:
            continue
        if before is None:
            return None
        # The ink must be the window's own: text that lay there before (another window's, showing
        # through one that never painted its label) is not.
        seen_ink = True
        _, own = _changed(screen, before, r, ink_of=counts.most_common(1)[0][0])
        if own >= INK_PIXELS:
            return None
    if seen_ink:
        return "none of its texts shows ink of its own: the ink where its texts are lay there before (%s)" % (
            ", ".join("\"%s\"" % t[:12] for t, _ in texts[:6]))
    return "none of its texts shows where its widgets are (%s)" % ", ".join(
        "\"%s\"" % t[:12] for t, _ in texts[:6])
