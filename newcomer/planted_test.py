#!/usr/bin/env python3
"""planted_test.py PLANTED_PROGRAM

The newcomer run's look at open windows (look.py) fails on a window that never paints (over a
main window full of text, which shows through it), one painted flat black and one painted without
its texts, and passes one that paints as it should: first on made-up screens (the edges of the
criterion), then on real windows of the planted program shown on an Xvfb display of its own with a
window manager, through the same calls the run makes before every click and after every step. A
window that never paints and closes by itself fails the next step once it was seen unpainted for
the bound, and is a note when it closed sooner. A hint that comes 50 ms after the last progress box
closed is found, and without one the walk concludes only on a screen settled for the bound.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import look  # noqa: E402
import xserver  # noqa: E402

PROGRAM = None
GREY, DARK, WHITE, BLACK = 0xF0F0F0, 0x202020, 0xFFFFFF, 0x000000


class FakeScreen(look.Screen):
    """A screen of width x height pixels of one colour that the cases paint on."""

    def __init__(self, width, height, colour):
        self.width, self.height, self.line, self.size, self.fmt = width, height, 4 * width, 4, "<"
        self.left = self.top = 0
        self.buf = bytearray(colour.to_bytes(4, "little") * (width * height))

    @property
    def pixels(self):
        return bytes(self.buf)

    def paint(self, x, y, colour):
        self.buf[4 * (y * self.width + x):4 * (y * self.width + x) + 4] = colour.to_bytes(4, "little")


class FakeWindow:
    def __init__(self, rect, widgets, before=None):
        self.rect, self.widgets, self.before = rect, widgets, before


LABEL = [20, 20, 120, 24]


def _strokes(screen):
    """Strokes of a few glyphs inside the label: a quarter of the label's pixels at most."""
    for x in range(LABEL[0] + 6, LABEL[0] + 100, 10):
        for y in range(LABEL[1] + 5, LABEL[1] + 19):
            screen.paint(x, y, DARK)
            screen.paint(x + 1, y, DARK)


def _dots(screen, n):
    for i in range(n):
        screen.paint(150 + i % 40, 150 + i // 40, DARK)


def _border(screen):
    for x in range(200):
        screen.paint(x, 0, DARK)
        screen.paint(x, 199, DARK)
    for y in range(200):
        screen.paint(0, y, DARK)
        screen.paint(199, y, DARK)


def _weave(screen):
    for y in range(200):
        for x in range(y % 2, 200, 2):
            screen.paint(x, y, BLACK)


class Criterion(unittest.TestCase):
    """The verdicts of look.judge on a 200 x 200 window whose label lies at LABEL."""

    def test_verdicts(self):
        cases = [
            # (what, background, painter, verdict: None or a word of the reason)
            ("a label's text on its background", GREY, _strokes, None),
            ("white text on a black window", BLACK, lambda s: [s.paint(x, y, WHITE) for x in range(30, 50)
                                                               for y in range(26, 38)], None),
            ("one flat colour", GREY, lambda s: None, "flat"),
            ("flat black", BLACK, lambda s: None, "flat"),
            # 0.2 % of the area off its colour: nearly flat still.
            ("a few stray pixels", GREY, lambda s: _dots(s, 80), "flat"),
            # 0.5 %: no longer flat, and the label shows no ink.
            ("stray pixels, none on the label", GREY, lambda s: _dots(s, 200), "texts"),
            ("a painted frame, no texts", GREY, _border, "texts"),
            ("the root's pattern of alternating pixels", WHITE, _weave, "texts"),
        ]
        for what, background, painter, verdict in cases:
            with self.subTest(what):
                screen = FakeScreen(200, 200, background)
                painter(screen)
                why = look.judge(screen, FakeWindow([0, 0, 200, 200], [{"text": "请核对", "rect": LABEL}]))
                if verdict is None:
                    self.assertIsNone(why)
                else:
                    self.assertIn(verdict, why or "passed")

    def test_the_screen_is_read_and_written_as_the_x_server_stores_it(self):
        # 3 or 4 bytes a pixel, lines padded beyond them, either byte order; the grab of a window
        # starts at the window's corner on the screen. The pictures written for the person who
        # reads the run are read back by another program (ImageMagick) pixel for pixel.
        folder = tempfile.mkdtemp(prefix="ncpng")
        self.addCleanup(shutil.rmtree, folder)
        for size, line, order in ((4, 16, "little"), (3, 16, "little"), (4, 20, "big"), (3, 16, "big")):
            with self.subTest(size=size, order=order):
                pixels = b""
                for y in range(2):
                    for x in range(4):
                        colour = 0x102030 if (x, y) == (1, 1) else GREY if y else 0x0A0B0C + x
                        pixels += (colour | 0x55000000).to_bytes(4, order)[(0 if order == "little" else 4 - size):][:size]
                    pixels += b"\0" * (line - 4 * size)
                image = xserver.Image(pixels, 4, 2, line, 8 * size, order)
                screen = look.Screen(image)
                self.assertEqual(screen.colours([0, 1, 4, 1]), {GREY: 3, 0x102030: 1})
                self.assertEqual(screen.colours([1, 1, 1, 1]), {0x102030: 1})
                shifted = look.Screen(image, 100, 50)
                self.assertEqual(shifted.colours([101, 51, 1, 1]), {0x102030: 1})
                self.assertEqual(shifted.colours([0, 1, 102, 52]), {GREY: 1, 0x102030: 1, 0x0A0B0C: 1, 0x0A0B0D: 1})
                self.assertEqual(screen.row(1, 0, 4), [GREY, 0x102030, GREY, GREY])
                self.assertEqual(screen.row(1, 1, 4, 2), [0x102030, GREY])
                self.assertEqual(shifted.row(51, 101, 103), [0x102030, GREY])
                self.assertIsNone(shifted.row(51, 99, 103))
                for rect, want in ((None, [0x0A0B0C, 0x0A0B0D, 0x0A0B0E, 0x0A0B0F, GREY, 0x102030, GREY, GREY]),
                                   ((1, 0, 2, 2), [0x0A0B0D, 0x0A0B0E, 0x102030, GREY])):
                    path = os.path.join(folder, "%d-%s.png" % (size, order))
                    xserver.write_png(image, path, rect)
                    self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)
                    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                                         check=True).stdout
                    self.assertEqual([int.from_bytes(rgb[i:i + 3], "big") for i in range(0, len(rgb), 3)], want)

    def test_verdicts_against_the_screen_before_the_window_was_mapped(self):
        def text_lines(s, shift=0):
            # Another window's lines of text: strokes over the whole area, the label's included.
            for y in range(8, 200, 16):
                for x in range(4 + shift, 196, 7):
                    for dy in range(8):
                        s.paint(x, y + dy, DARK)

        def label_over(painter):
            def paint(s):
                painter(s)
                for x in range(LABEL[0], LABEL[0] + LABEL[2]):
                    for y in range(LABEL[1], LABEL[1] + LABEL[3]):
                        s.paint(x, y, GREY)
                _strokes(s)
            return paint

        def lines_then_dots(s):
            text_lines(s)
            _dots(s, 200)

        cases = [
            # (what, the screen before, the screen now, verdict with the before, verdict without)
            ("a dialog that never painted, over text", text_lines, text_lines, "before", None),
            ("a dialog painted with its label, over text", text_lines, label_over(lambda s: None), None, None),
            ("its label's text where other text lay", text_lines, label_over(text_lines), None, None),
            # The lines a little apart: the ink there is not the ink that lay there.
            ("text moved since", text_lines, lambda s: text_lines(s, 3), None, None),
            # 0.5 % of the area changed, none of it on the label: the ink there is not its own.
            ("a few pixels of its own, none on its texts", text_lines, lines_then_dots, "texts", None),
            ("a dialog painted flat, over text", text_lines, lambda s: None, "flat", "flat"),
        ]
        for what, then, now, verdict, old_verdict in cases:
            with self.subTest(what):
                before, screen = FakeScreen(200, 200, WHITE), FakeScreen(200, 200, WHITE)
                then(before)
                now(screen)
                widgets = [{"text": "请核对", "rect": LABEL}]
                for window, expected in ((FakeWindow([0, 0, 200, 200], widgets, before), verdict),
                                         (FakeWindow([0, 0, 200, 200], widgets), old_verdict)):
                    why = look.judge(screen, window)
                    if expected is None:
                        self.assertIsNone(why, "with the screen before" if window.before else "without it")
                    else:
                        self.assertIn(expected, why or "passed")

    def test_a_password_is_no_text_to_look_for(self):
        screen = FakeScreen(200, 200, GREY)
        _border(screen)
        window = FakeWindow([0, 0, 200, 200], [{"text": "secret", "rect": LABEL, "password": True}])
        self.assertIsNone(look.judge(screen, window))


# Each planted window: named as unpainted or not.
EXPECTED = {"sheet": False, "painted": False, "translucent": False, "never": True, "black": True,
            "textless": True}


def start_planted(case, *args):
    """The planted program on a display of its own, its main window of text seen painted and then
    clicked, as the run clicks: the screen before the click is what its dialogs map over."""
    case.stage = harness.Stage(os.path.dirname(PROGRAM), tempfile.mkdtemp(prefix="ncplanted"))
    case.addClassCleanup(shutil.rmtree, case.stage.shots, ignore_errors=True)
    case.addClassCleanup(case.stage.stop)
    case.stage.start_display()
    env = dict(case.stage.xenv, QT_QPA_PLATFORM="xcb", QWT_UI_PROBE=case.stage.probe.base,
               XDG_RUNTIME_DIR=os.path.join(case.stage.root, "run"))
    p = subprocess.Popen([PROGRAM] + list(args), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
                         start_new_session=True)
    case.stage.procs.append(("nc_planted", p))
    case.stage.wait_until("the planted main window seen painted", lambda: any(
        w.name == "sheet" and case.stage.looks[w.wid]["why"] is None for w in case.stage.windows()))
    # The sixth place of the screen, where no dialog lies.
    case.stage.click(harness.SCREEN[0] * 5 // 6, harness.SCREEN[1] * 3 // 4)


class Planted(unittest.TestCase):
    """The planted program's windows on a display of their own."""

    @classmethod
    def setUpClass(cls):
        start_planted(cls)
        names = set(EXPECTED)
        cls.stage.wait_until("the five planted windows on show", lambda: names <= {
            w.name for w in cls.stage.windows() if w.rect[2] > 0})
        # The painted ones pass the look once they have painted: the look does not fail everything,
        # nor a window of another depth than the screen's.
        cls.stage.wait_until("the painted windows seen painted", lambda: 2 == sum(
            w.name in ("painted", "translucent") and cls.stage.looks[w.wid]["why"] is None
            for w in cls.stage.windows()))

    def setUp(self):
        self.guard = harness.PAINT_GUARD
        harness.PAINT_GUARD = 1.0

    def tearDown(self):
        harness.PAINT_GUARD = self.guard

    def _named(self, message):
        return {name: "'%s'" % name in message for name in EXPECTED}

    def test_input_waits_for_every_window_and_names_each_unpainted(self):
        with self.assertRaises(harness.StepFailed) as failed:
            self.stage.look_before_input()
        message = str(failed.exception)
        self.assertEqual(self._named(message), EXPECTED, message)
        self.assertIn("'black' wid=", message)
        black = message[message.index("'black' wid="):].split(";")[0]
        self.assertIn("flat", black)
        textless = message[message.index("'textless' wid="):].split(";")[0]
        self.assertIn("none of its texts", textless)
        never = message[message.index("'never' wid="):].split(";")[0]
        self.assertIn("what the screen showed there before it was mapped", never)

    def test_the_main_windows_text_shows_through_the_dialog_that_never_painted(self):
        # Judged without the screen before it, the dialog that never painted passes: the main
        # window's text shows where its label is. Only its own pixels tell.
        never = next(w for w in self.stage.windows() if w.name == "never")
        screen = look.Screen.grab(self.stage.x, (never.wid, never.rect))
        self.assertIsNotNone(never.before)
        self.assertIn("before it was mapped", look.judge(screen, never) or "passed")
        never.before = None
        self.assertIsNone(look.judge(screen, never))

    def test_the_x_server_says_whose_window_lies_under_a_point_and_holds_the_keys(self):
        # Each dialog stands in a place of its own over the main window, framed by the window
        # manager: a point at its centre is its frame's, the sixth place of the screen the main
        # window's; the window that holds the keys is one of the program's.
        windows = {w.name: w for w in self.stage.windows() if w.name in EXPECTED}
        sheet_frame = self.stage.top_of(windows["sheet"].wid)
        self.assertNotEqual(sheet_frame, windows["sheet"].wid)
        for name, w in windows.items():
            if name == "sheet":
                continue
            with self.subTest(name):
                frame = self.stage.top_of(w.wid)
                self.assertNotIn(frame, (w.wid, sheet_frame))
                self.assertEqual(self.stage.window_under(*harness.centre(w.rect)), frame)
        self.assertEqual(self.stage.window_under(harness.SCREEN[0] * 5 // 6, harness.SCREEN[1] * 3 // 4),
                         sheet_frame)
        self.assertIn(self.stage.x_focus(), {w.wid for w in windows.values()})

    def test_the_grab_after_a_step_names_each_unpainted(self):
        with self.assertRaises(harness.StepFailed) as failed:
            self.stage.grab("planted")
        paint = [p for p in str(failed.exception).split("; ") if "on the screen (" in p]
        named = self._named(" ".join(paint))
        self.assertEqual(named, EXPECTED, str(failed.exception))


class ClosingByThemselves(unittest.TestCase):
    """Two dialogs that never paint and close by themselves, one within the bound, one after it."""

    @classmethod
    def setUpClass(cls):
        start_planted(cls, "closing")

    def test_the_one_seen_unpainted_past_the_bound_fails_the_next_step(self):
        self.stage.wait_window("the dialog that closes late", lambda w: w.name == "late")
        self.stage.wait_gone("both dialogs closed", lambda w: w.name in ("soon", "late"))
        with self.assertRaises(harness.StepFailed) as failed:
            self.stage.look_before_input()
        message = str(failed.exception)
        self.assertIn("'late'", message)
        self.assertIn("closed by itself", message)
        self.assertNotIn("'soon'", message)
        # Told once: the step after goes on.
        self.stage.look_before_input()
        self.assertTrue(all("'soon'" in note for note in self.stage.notes), self.stage.notes)


def _hint(windows):
    return next((w for w in windows if w.name == "hint" and w.rect[2] > 0), None)


def _sheet_alone(windows):
    """What the walk's "ready" looks like here: the main window on show with nothing modal over it."""
    return not any(w.modal for w in windows) and any(w.name == "sheet" for w in windows)


class LateHint(unittest.TestCase):
    """A hint 50 ms after the last progress box closed: the walk waits for a settled screen."""

    @classmethod
    def setUpClass(cls):
        start_planted(cls, "late")

    def setUp(self):
        self.poll = harness.POLL
        harness.POLL = 0.01

    def tearDown(self):
        harness.POLL = self.poll

    def test_the_hint_after_the_progress_box_is_found(self):
        # Polled fast, the box is seen gone within milliseconds of closing: the hint is still 50 ms
        # away, and a look that concluded on that screen would find no hint.
        self.stage.wait_window("the progress box", lambda w: w.name == "progress")
        self.stage.wait_gone("the progress box to close", lambda w: w.name == "progress")
        found = self.stage.wait_settled("the hint", _hint, _sheet_alone)
        self.assertIsNotNone(found, "concluded there was no hint")
        self.assertEqual(found.name, "hint")


class NoHint(unittest.TestCase):
    """The same progress box and no hint: none, concluded only once the box has gone for the bound."""

    @classmethod
    def setUpClass(cls):
        start_planted(cls, "quiet")

    def test_no_hint_is_concluded_on_a_settled_screen_only(self):
        self.stage.wait_window("the progress box", lambda w: w.name == "progress")
        began = time.monotonic()
        self.assertIsNone(self.stage.wait_settled("the hint", _hint, _sheet_alone))
        # The box shows two seconds from the click: the verdict waits for it and the bound after.
        self.assertGreaterEqual(time.monotonic() - began, harness.SETTLE)
        self.assertFalse(any(w.name == "progress" for w in self.stage.windows()))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
