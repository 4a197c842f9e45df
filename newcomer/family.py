"""What the months declared in three steps have in common (the non-resident and the classified-income
families): the family's main view in the frame, an item's "填写" in step 1's grid, the item's list
and record dialog, step 3's return listed as declarable, and "发送申报" with its feedback to
"申报成功". A family brings its names (a Desk); the steps here are the same for each.

The scenario's helpers are imported when a step runs, so that scenario.py may import the family
scenarios that import this file.
"""
from harness import StepFailed, centre

FAILED_WORDS = ("失败", "错误", "异常", "不能", "无法", "不允许", "未通过", "非法")


class Desk:
    """The names one family's month is told by: the main view, the grid of step 3's return, its send
    and feedback buttons and the message area that shows the servers' feedback."""

    def __init__(self, view, entries, send, feedback, memo, what, panel=None):
        self.view = view
        self.entries = entries
        self.send = send
        self.feedback = feedback
        self.memo = memo
        self.what = what
        # Where step 3 docks more than one return, each in a panel of its own with the same button
        # names: the panel this return's buttons and message area lie in.
        self.panel = panel

    def part(self, w, name, **kw):
        """The widget of that name of this return: inside its panel where it has one."""
        if not self.panel:
            return w.one(name=name, **kw)
        panel = w.one(name=self.panel)
        if not panel:
            return None
        inside = _s()._inside
        return next((x for x in w.find(name=name, **kw) if inside(x["rect"], panel["rect"])), None)

    def texts(self, w):
        """The texts this return shows: the whole view's, or its panel's."""
        if not self.panel:
            return w.texts()
        panel = w.one(name=self.panel)
        inside = _s()._inside
        return [_s()._plain(x.get("text", "")) for x in w.widgets
                if panel and x.get("text") and inside(x["rect"], panel["rect"])]


def _s():
    import scenario
    return scenario


def box(run):
    """A message box of the program, focused or not: a person clicks whatever box stands in front."""
    return next((w for w in run.stage.windows() if w.cls == "QMessageBox"), None)


def choose_in_combo(run, kw, name, wanted, what):
    """A combo set the way a person does with the keyboard: focused (its list opened by the click
    closed again with Escape), then the arrow keys until it shows the wanted entry."""
    win, combo = run.widget(what, kw, name=name)
    run.click(win, combo)
    run.stage.key("Escape")
    run.stage.key("Home")
    for _ in range(40):
        _, combo = run.widget(what, kw, name=name)
        if (combo.get("text") or "").strip() == wanted:
            return
        run.stage.key("Down")
    raise StepFailed("%s never showed \"%s\"" % (what, wanted))


def desk_view(run, desk, need=None):
    """The main frame while it shows the family's main view, no item list over it (and need holds)."""
    s = _s()
    for w in run.stage.windows():
        if w.cls == "QMessageBox":
            raise StepFailed("the program said: %s" % s.message_text(w))
        if s._ready(run, w) and w.one(name=desk.view) and not w.one(name="btn_Add") and (need is None or need(w)):
            return w
    return None


def fill_cell(view, caption):
    """The operation cell ("填写  清除数据") of the item's row in step 1's grid."""
    cells = [c for g, c in view.cells() if g.get("name") == "VSTFLSDGrid"]
    # A tree numbers rows under their parent: a row is told by where it shows. A category and its
    # item may share the caption; only the item's row offers "填写".
    ys = [c["rect"][1] for c in cells if c["text"].strip() == caption]
    return next((c for c in cells if c["rect"][1] in ys and c["text"].strip().startswith("填写")), None)


def open_desk(run, desk, tile, caption):
    """From the home page, the family's tile opens its main view at step 1, the item listed."""
    s = _s()
    s.go_home(run)
    s.open_tile(run, tile, lambda: desk_view(run, desk, lambda w: fill_cell(w, caption)), desk.what)


def list_view(run, windows=None):
    """The main frame while it shows an item's list (in that description of the windows)."""
    s = _s()
    for w in run.stage.windows() if windows is None else windows:
        if w.cls == "QMessageBox":
            raise StepFailed("the program said: %s" % s.message_text(w))
        if s._ready(run, w) and w.one(name="btn_Add", enabled=True) and w.one(name="lblYINGKJSE"):
            return w
    return None


def fill_item(run, desk, caption, dialog, payee, record):
    """The item's "填写" opens its list, "添加" its record dialog: the payee chosen by the document
    number the search offers, the income item and the income typed, the withholding shown; saved,
    the dialog closed, the list shows the payee and the withholding. record holds the combo's name
    ("item_combo", none where the item has one kind only) and entry ("item"), "income" and "tax";
    payee "name", "id" and "doctype"."""
    s = _s()
    view = run.stage.wait_until("the item's 填写", lambda: desk_view(run, desk, lambda w: fill_cell(w, caption)))
    cell = fill_cell(view, caption)
    x, y = cell["rect"][0] + 12, cell["rect"][1] + cell["rect"][3] // 2
    run.stage.click_in(view, x, y, "the item's \"填写\"")

    def list_or_wizard():
        # One description for both: a box that comes between two would read as unexpected.
        windows = run.stage.windows()
        b = next((w for w in windows if w.cls == "QMessageBox"), None)
        return "wizard" if b and "向导吗" in s.message_text(b) else list_view(run, windows)
    if run.stage.wait_until("the item's list", list_or_wizard) == "wizard":
        # A month's first wages may be imported by a wizard; they are typed here.
        run.answer("向导吗", "否")
    lst = run.stage.wait_until("the item's list", lambda: list_view(run))
    run.click(lst, lst.one(name="btn_Add"))
    dlg = run.front("the record dialog", **dialog)
    run.click(dlg, dlg.one(name="edtZZHM"))
    run.stage.type(payee["id"])
    pop, hit = run.stage.wait_until("%s offered for the number" % payee["name"], lambda: next(
        ((w, c) for w in run.stage.windows() if w.cls.endswith(s.SEARCH_POP) for _, c in w.cells()
         if payee["id"] in c["text"]), None))
    run.stage.click_in(pop, *centre(hit["rect"]), what=payee["name"])
    run.widget("the payee's document type on the dialog", dialog, name="edtEdtZZLX",
               pred=lambda w: w.get("text") == payee["doctype"])
    if record.get("item_combo"):
        choose_in_combo(run, dialog, record["item_combo"], record["item"], "the income item")
    dlg, sre = run.widget("the income", dialog, name="edtEdtSRE")
    run.click(dlg, sre)
    run.stage.key("ctrl+a", "BackSpace")
    run.stage.type(record["income"])
    run.stage.key("Tab")
    run.widget("the withholding of %s" % record["tax"], dialog, name="edtEdtYingKJSE",
               pred=lambda w: s._has_amount([w.get("text") or ""], record["tax"]))
    save_record(run, dialog)
    wait_listed(run, payee["name"], record["tax"])


def save_record(run, dialog):
    """"保存": a message is read (a failure ends the step) and closed; a dialog that stays open on a
    fresh record after the save is closed by the person."""
    s = _s()
    run.click_named("the dialog's save button", dialog, name="btnSave")
    answer = run.stage.wait_until("the save's answer", lambda: box(run) or (
        None if any(w.name == dialog["name"] for w in run.stage.windows()) else "closed"))
    if answer != "closed":
        text = s.message_text(answer)
        if any(k in text for k in FAILED_WORDS):
            raise StepFailed("saving the record, the program said: %s" % text)
        run.stage.click_to_close(answer, answer.one(text="确定") or answer.one(cls="QPushButton"))
    if any(w.name == dialog["name"] for w in run.stage.windows()):
        run.click_named("the dialog's close button", dialog, name="btnCancel")
        run.stage.wait_gone("the record dialog to close", lambda w: w.name == dialog["name"])


def wait_listed(run, name, tax, need=None):
    """The item's list (where need holds) shows the payee, its withholding total the tax."""
    s = _s()

    def listed():
        v = list_view(run)
        if not v or (need and not need(v)):
            return None
        texts = [c["text"] for _, c in v.cells()]
        total = v.one(name="lblYINGKJSE")
        return name in texts and total and s._has_amount([total.get("text") or ""], tax) and v
    run.stage.wait_until("the list showing %s withheld %s" % (name, tax), listed)


def back_to_desk(run, desk):
    """From the item's list back to the main view through "返回"."""
    lst = run.stage.wait_until("the item's list", lambda: list_view(run))
    run.click(lst, lst.one(name="btnBack"))
    return run.stage.wait_until(desk.what, lambda: desk_view(run, desk))


def expect_declarable(run, desk, tax):
    """Step 3 lists the return with the withholding, declarable ("是"), and offers the send."""
    view = run.stage.wait_until(desk.what, lambda: desk_view(run, desk))
    run.click(view, view.one(name="btnSBBBS"))

    def cells(w):
        return [c for g, c in w.cells() if g.get("name") == desk.entries]

    def withheld(w):
        return any(_s()._has_amount([c["text"]], tax) for c in cells(w)) and desk.part(w, desk.send, enabled=True)
    view = run.stage.wait_until("the return listed with %s withheld and \"发送申报\" offered" % tax,
                                lambda: desk_view(run, desk, withheld), guard=60)
    # The last column ("是否可申报") may lie right of the window: the person scrolls the grid
    # sideways with the wheel until it shows.
    grid = view.one(name=desk.entries)
    for _ in range(12):
        if any(c["text"].strip() == "是" for c in cells(view)):
            return
        x, y = centre(grid["rect"])
        run.stage.expect_on_top(view, x, y, "the return's grid")
        run.stage.xdo("mousemove", x, y, "click", 7)
        view = run.stage.wait_until(desk.what, lambda: desk_view(run, desk))
    raise StepFailed("the return is not declarable (no \"是\"): %s" % [c["text"] for c in cells(view)])


def send_window(run):
    """The window a send puts in front, as (kind, window): the feedback wait ("wait"), a message
    ("box"), the declaration password ("password"); None while there is none."""
    for w in run.stage.windows():
        if w.name == "frm_FeedbackWaiting":
            return "wait", w
        if w.cls == "QMessageBox":
            return "box", w
        if w.active and any(x.get("password") for x in w.widgets):
            return "password", w
    return None


def answer_send_window(run, kind, w):
    """The feedback fetched at once ("立即获取"), or the declaration password typed."""
    if kind == "wait":
        run.click(w, w.one(name="btnFeedback"))
        return
    pwd = next(x for x in w.widgets if x.get("password"))
    run.click(w, pwd)
    run.stage.type(_s().DECLARE_PASSWORD)
    run.stage.key("Return")


def _success_shown(run, desk):
    v = next((w for w in run.stage.windows() if _s()._ready(run, w) and w.one(name=desk.view)), None)
    return v and any("申报成功" in _s()._plain(t) for t in desk.texts(v))


def declare(run, desk):
    """"发送申报" and what follows it: the questions and the password answered, the feedback waited
    for or asked for ("获取反馈") until the view says "申报成功"; the message area then holds the
    servers' feedback. A message box is answered whether or not it has the focus."""
    s = _s()
    view = run.stage.wait_until("the declaration panel", lambda: desk_view(run, desk, lambda w: desk.part(w, desk.send)))
    run.click(view, desk.part(view, desk.send))
    said_success = False

    def next_thing():
        got = send_window(run)
        if got:
            return got
        if said_success or _success_shown(run, desk):
            return "done", None
        return None
    for _ in range(10):
        kind, w = run.stage.wait_until("the declaration's answer", next_thing, guard=120)
        if kind == "done":
            _expect_feedback_in_memo(run, desk)
            return
        if kind in ("wait", "password"):
            answer_send_window(run, kind, w)
        else:
            text = s.message_text(w)
            if any(k in text for k in FAILED_WORDS):
                raise StepFailed("declaring, the program said: %s" % text)
            said_success = said_success or "申报成功" in text
            # A question to pay now is for later; anything else is read and acknowledged.
            button = (w.one(text="否") or w.one(text="取消")) if "缴款" in text or "缴税" in text else None
            button = button or w.one(text="确定") or w.one(text="是") or w.one(cls="QPushButton")
            if "暂未获取" in text:
                run.stage.click_to_close(w, button)
                view = run.stage.wait_until("获取反馈", lambda: desk_view(run, desk, lambda v: desk.part(v, desk.feedback)))
                run.click(view, desk.part(view, desk.feedback))
                continue
            run.click(w, button)
        run.stage.wait_gone("the window to close", lambda x: x.wid == w.wid)
    raise StepFailed("no \"申报成功\" after the send and its feedback")


def _expect_feedback_in_memo(run, desk):
    """The message area holds the servers' feedback as they wrote it: "申报成功" and no character
    lost to a wrong decoding (U+FFFD)."""
    def memo():
        v = next((w for w in run.stage.windows() if _s()._ready(run, w) and w.one(name=desk.view)), None)
        m = v and desk.part(v, desk.memo)
        return m and "申报成功" in (m.get("text") or "") and m
    try:
        m = run.stage.wait_until("the feedback in the message area", memo, guard=30)
    except StepFailed:
        v = next((w for w in run.stage.windows() if desk.part(w, desk.memo)), None)
        raise StepFailed("the message area lacks the feedback \"申报成功\": %r"
                         % ((desk.part(v, desk.memo) or {}).get("text") if v else None))
    if "\ufffd" in m.get("text", ""):
        raise StepFailed("the message area shows the feedback garbled: %r" % m.get("text"))
