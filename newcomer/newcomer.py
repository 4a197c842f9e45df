#!/usr/bin/env python3
"""newcomer.py --app BUILD/app --shots BUILD/newcomer-shots [--keep] [--display :N] [--until STEP]

The newcomer test: a person who has just installed the program starts it on a real X display
(Xvfb, Qt's xcb platform, openbox) from an empty program folder and user folders, and goes from
the region choice through registration, login, the staff register and the wages of January to a
declared month and its exported calculation details. The program is driven only through the X
server (xdotool: pointer moves, clicks, typed keys); where to click comes from the read-only UI
probe (QWT_UI_PROBE). Every window is looked at on the screen as soon as it shows, and before any
click or key it must be painted, with the ink of its own texts (look.py); after every step each
visible window is grabbed from the screen into the shots folder and looked at again, and the window
under the centre of the dialog in front must be that dialog. The program's logs must hold no
[ERROR] line.
"""
import argparse
import os
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import scenario  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--app", required=True, help="the built program folder (build/app)")
    ap.add_argument("--shots", required=True, help="where the grabs and logs of the run go")
    ap.add_argument("--keep", action="store_true", help="keep the run's temporary folder")
    ap.add_argument("--display", help="use this X display (with its own window manager) instead of a new Xvfb")
    ap.add_argument("--until", help="stop after the step of this name")
    args = ap.parse_args()

    steps = scenario.STEPS
    last = args.until
    if last:
        names = [name for name, _ in steps]
        if last not in names:
            ap.error("no step named %s (steps: %s)" % (last, ", ".join(names)))
        steps = steps[:names.index(last) + 1]

    stage = harness.Stage(args.app, args.shots, keep=args.keep or bool(os.environ.get("NEWCOMER_KEEP")),
                          display=args.display)
    run = scenario.Run(stage)
    failed = None
    began = time.monotonic()
    try:
        stage.start()
        print("newcomer: display %s, stand-in port %d, folder %s" % (stage.display, stage.port, stage.root),
              flush=True)
        for name, step in steps:
            print("newcomer: step %s" % name, flush=True)
            try:
                step(run)
                files = stage.grab(name)
                errors = [e for e in stage.error_lines() if not run.expected_error(e)]
                if errors:
                    raise harness.StepFailed("[ERROR] lines in the logs:\n  " + "\n  ".join(errors[:20]))
                print("newcomer:   ok (%d window grab(s))" % len(files), flush=True)
            except Exception as e:  # noqa: BLE001 - every failure names its step
                failed = name
                print("newcomer: step %s FAILED: %s" % (name, e), flush=True)
                try:
                    stage.grab(name + "-FAILED")
                except Exception as g:  # noqa: BLE001 - the failing grab itself may say why
                    print("newcomer: and the grab at the failure: %s" % g, flush=True)
                print("newcomer: the screen at the failure: %s" % stage.last_screen, flush=True)
                if not isinstance(e, harness.StepFailed):
                    traceback.print_exc()
                print("newcomer: windows at the failure:", flush=True)
                try:
                    for w in stage.windows():
                        print("  %r active=%s modal=%s rect=%s texts=%s" % (
                            w, w.active, w.modal, w.rect, [t for t in w.texts() if t][:15]), flush=True)
                except Exception:  # noqa: BLE001
                    pass
                break
    finally:
        stage.stop()
    print("newcomer: the walk took %.0f s; grabs and logs in %s" % (time.monotonic() - began, stage.shots), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
