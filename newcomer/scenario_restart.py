"""The newcomer closes the program and starts it again, as a person does the next morning: the main
window closed with the window manager's close key (whatever it asks answered to leave), every
program of the folder ended; "startgate" again, this time straight at the login; logged in, the
staff register lists every payee added the day before, and January's classified-income month shows
its two items and the restricted-share transfer filled with their withholding.

Runs last: scenario.py chains it after the payment query.
"""
import family
import scenario_classinc as ci
from harness import StepFailed

LEAVE = ("我要退出", "是", "确定")


def _s():
    import scenario
    return scenario


def _program_left(run):
    """True once no program of the folder but the stand-in runs; a question on the way is answered
    to leave."""
    taxsim = {p.pid for name, p in run.stage.procs if name == "qwt-taxsim"}
    if not set(run.stage.program_pids()) - taxsim:
        return True
    box = next((w for w in run.stage.windows() if w.cls == "QMessageBox"), None)
    if box:
        button = next((b for b in (box.one(text=t) for t in LEAVE) if b), None)
        if not button:
            raise StepFailed("closing, the program asked: %s" % _s().message_text(box))
        run.click(box, button)
        run.stage.wait_gone("the question to close", lambda w: w.wid == box.wid)
    return False


def restart(run):
    s = _s()
    s.go_home(run)
    main = s.home(run)
    run.stage.xdo("windowactivate", "--sync", main.wid)
    frame = run.stage.top_of(main.wid)
    run.stage.wait_until("the main window to take the keys", lambda: run.stage.x_focus() and run.stage.top_of(
        run.stage.x_focus()) == frame)
    run.stage.key("alt+F4")
    run.stage.wait_until("the program to end", lambda: _program_left(run))
    run.stage.launch("startgate")
    s.log_in(run)


def check_data(run):
    """The staff register and January's classified-income month as they were left."""
    s = _s()
    s.open_staff(run)
    nr = __import__("scenario_nonres")
    names = [p["name"] for p in s.PAYEES] + [nr.NONRES["name"], nr.EMPLOYEE["name"]]

    def listed():
        v = s.staff_view(run)
        shown = {c["text"] for _, c in v.cells()} if v else set()
        return all(n in shown for n in names)
    run.stage.wait_until("the staff register listing %s" % ", ".join(names), listed)
    s.go_home(run)
    s.choose_january(run)
    family.open_desk(run, ci.CI_DESK, ci.CI_TILE, ci.INTEREST_ITEM)
    xsg = __import__("scenario_xsg")
    run.stage.wait_until("January's classified items filled with %s and %s, the transfer with %s" % (
        ci.INTEREST_RECORD["tax"], ci.LEASE_RECORD["tax"], xsg.XSG_TAX), lambda: family.desk_view(
            run, ci.CI_DESK, lambda w: (ci.item_filled(w, ci.INTEREST_ITEM, ci.INTEREST_RECORD["tax"])
                                        and ci.item_filled(w, ci.LEASE_ITEM, ci.LEASE_RECORD["tax"])
                                        and ci.item_filled(w, xsg.XSG_ITEM, xsg.XSG_TAX))))


STEPS = [
    ("restart", restart),
    ("restart-data", check_data),
]
