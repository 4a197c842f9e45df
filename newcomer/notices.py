"""The newcomer's look at the message centre, from the home page after the login: "更多>>>" opens
the list of pending notices, a double click on the stand-in's risk hint opens it, its title shows,
"关闭" closes it, and the list's "关闭" gives the place back to the home page.

Belongs after the step "login" of scenario.STEPS, e.g. ("notices", notices.open_notices). The
scenario's helpers are imported when the step runs, so that scenario.py may import this file.
"""
from harness import StepFailed, centre

# What the stand-in has pending for its test company.
RISK_TITLE = "个人所得税扣缴申报风险提示"


def _front_with(run, what, name):
    """The window in front that shows the widget of that name; a message box in front ends the step."""
    from scenario import message_text

    def look():
        focused = run.stage.x_focus()
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("waiting for %s, the program said: %s" % (what, message_text(w)))
            if (w.active or w.wid == focused) and (w.name == name or w.one(name=name)):
                return w
        return None
    return run.stage.wait_until(what, look)


def open_notices(run):
    from scenario import home

    main = home(run)
    # The notices arrive a moment after the login: the home page shows "更多>>>" once they are listed.
    main, more = run.widget("\"更多>>>\" on the home page", dict(name=main.name),
                            name="labMore", pred=lambda w: "更多" in (w.get("text") or ""))
    run.click(main, more)

    def risk_row():
        view = _front_with(run, "the notice list", "TFrm_NoticeList")
        return next(((view, c) for _, c in view.cells() if c["text"].strip() == RISK_TITLE), None)
    view, cell = run.stage.wait_until("the risk hint in the notice list", risk_row)
    x, y = centre(cell["rect"])
    run.stage.expect_on_top(view, x, y, RISK_TITLE)
    run.stage.click(x, y, double=True)

    detail = _front_with(run, "the notice's dialog", "TFrm_NoticeDetail")
    title = detail.one(name="lblTitle")
    if not title or title.get("text", "").strip() != RISK_TITLE:
        raise StepFailed("the notice's dialog shows the title %r, not %r"
                         % (title.get("text") if title else None, RISK_TITLE))
    run.click(detail, detail.one(name="btnClose"))
    run.stage.wait_gone("the notice's dialog to close", lambda w: w.name == "TFrm_NoticeDetail")

    view = _front_with(run, "the notice list", "TFrm_NoticeList")
    run.click(view, view.one(name="btnClose"))
    from scenario import _ready
    run.stage.wait_until("the home page back", lambda: next(
        (w for w in run.stage.windows() if _ready(run, w) and w.one(name="frm_QWTHomePage")
         and not w.one(name="TFrm_NoticeList")), None))
