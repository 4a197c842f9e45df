"""The newcomer declares a non-resident's labour remuneration. In the staff screen a payee with a
foreign passport (employment "其他") is added and reported, as none of the residents fits; from the
home page "非居民所得申报" opens; the labour item's "填写" opens its list, "添加" its dialog, where the
payee, the item 0401 and an income of 10,000.00 give a withholding of 590.00 (20 % off the income,
10 % less 210.00); the list shows it; step 3 lists the return as declarable and "发送申报" ends, after
the feedback, at "申报成功", with the servers' feedback readable in the message area.

Runs after the declaration query (scenario_query.STEPS): scenario.py chains it last. A message box
is answered whether or not it has the focus, as a person clicks whatever box stands in front. The
scenario's helpers are imported when a step runs, so that scenario.py may import this file.
"""
from harness import StepFailed, centre

NONRES = {"name": "JOHN SMITH", "id": "E12345678", "doctype": "外国护照", "country": "美国", "sex": "男",
          "birth": "1985-05-20", "employment": "其他", "income": "10000.00", "tax": "590.00"}
NR_TILE = "TNonResidentDeclareCell"
LABOUR_DIALOG = dict(name="TfrmEditLWBC")
FAILED_WORDS = ("失败", "错误", "异常", "不能", "无法", "不允许", "未通过", "非法")


def _s():
    import scenario
    return scenario


def _box(run):
    """A message box of the program, focused or not."""
    return next((w for w in run.stage.windows() if w.cls == "QMessageBox"), None)


def _choose_in_combo(run, kw, name, wanted, what):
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


def _type_date(run, kw, name, day, what):
    win, edit = run.widget(what, kw, name=name)
    run.click(win, edit)
    if not (edit.get("text") or "").strip():
        # A blank date takes typed digits only once an arrow key has given it a date to edit.
        run.stage.key("Up")
        run.widget("%s to show a date" % what, kw, name=name, pred=lambda w: (w.get("text") or "").strip())
    run.stage.key("ctrl+a")
    run.stage.type(day)
    run.stage.key("Tab")
    _, edit = run.widget(what, kw, name=name)
    shown = edit.get("text") or ""
    if shown[:4].isdigit() and shown[4:] == day[4:] and shown[:4] != day[:4]:
        # The year section keeps only part of a typed year: the person steps it with the arrows.
        run.stage.click_in(win, edit["rect"][0] + 14, edit["rect"][1] + edit["rect"][3] // 2, what + "'s year")
        steps = int(day[:4]) - int(shown[:4])
        run.stage.key(*(["Up" if steps > 0 else "Down"] * abs(steps)))
        run.stage.key("Tab")
        _, edit = run.widget(what, kw, name=name)
    if edit.get("text") != day:
        raise StepFailed("%s reads %s, not %s" % (what, edit.get("text"), day))


def add_nonresident(run):
    """The passport payee through the staff screen's editor, then reported and fed back."""
    s = _s()
    # The return's details the query left open: the person reads them and closes them.
    detail = next((w for w in run.stage.windows() if w.name == "TFrm_QueryReportMXInfo"), None)
    if detail:
        run.click(detail, detail.one(name="btn_Close"))
        run.stage.wait_gone("the return's details to close", lambda w: w.wid == detail.wid)
    s.go_home(run)
    s.open_staff(run)
    p = NONRES
    s.staff_action(run, "btnAdd", "添加")
    kw = dict(name="Tfrm_PayeeEdit")
    run.front("the payee editor", **kw)
    run.type_into("the name", kw, p["name"], name="edtXM")
    _choose_in_combo(run, kw, "cbZZLX", p["doctype"], "the document type")
    run.type_into("the passport number", kw, p["id"], name="edtZZHM")
    _choose_in_combo(run, kw, "cbGJ", p["country"], "the country")
    _choose_in_combo(run, kw, "cbRZSGLX", p["employment"], "the employment type")
    _type_date(run, kw, "dtRZSGRQ", "2026-01-01", "the hiring date")
    _choose_in_combo(run, kw, "cbXB", p["sex"], "the sex")
    _type_date(run, kw, "dtCSNY", p["birth"], "the birth date")
    run.click_named("the editor's save button", kw, name="btnSave")

    def saved():
        windows = run.stage.windows()
        for w in windows:
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("saving %s, the program said: %s" % (p["name"], s.message_text(w)))
        if any(w.name == "Tfrm_PayeeEdit" for w in windows):
            return None
        v = s.staff_view(run)
        return v and any(c["text"] == p["name"] for _, c in v.cells())
    run.stage.wait_until("%s in the register" % p["name"], saved)
    s.staff_action(run, "btnReport", "报送")
    s.expect_message(run, "the report", "已报送1人")
    s.staff_action(run, "btnFeedback", "获取反馈")
    s.expect_message(run, "the feedback", "报送失败0人")


def nr_view(run, need=None):
    """The main frame while it shows the non-resident declaration (and need holds)."""
    s = _s()
    for w in run.stage.windows():
        if w.cls == "QMessageBox":
            raise StepFailed("the program said: %s" % s.message_text(w))
        if s._ready(run, w) and w.one(name="TFrmFJMMgr") and not w.one(name="btn_Add") and (need is None or need(w)):
            return w
    return None


def open_nonresident(run):
    s = _s()
    s.go_home(run)
    s.open_tile(run, NR_TILE, lambda: nr_view(run, lambda w: _labour_fill_cell(w)), "the non-resident declaration")


def _labour_fill_cell(view):
    """The operation cell ("填写  清除数据") of the labour remuneration's row in step 1's grid."""
    cells = [c for g, c in view.cells() if g.get("name") == "VSTFLSDGrid"]
    # A tree numbers rows under their parent: a row is told by where it shows. The category and
    # its item share the caption; only the item's row offers "填写".
    ys = [c["rect"][1] for c in cells if c["text"].strip() == "劳务报酬所得"]
    return next((c for c in cells if c["rect"][1] in ys and c["text"].strip().startswith("填写")), None)


def _list_view(run):
    s = _s()
    for w in run.stage.windows():
        if w.cls == "QMessageBox":
            raise StepFailed("the program said: %s" % s.message_text(w))
        if s._ready(run, w) and w.one(name="btn_Add", enabled=True) and w.one(name="lblYINGKJSE"):
            return w
    return None


def fill_labour(run):
    s = _s()
    view = run.stage.wait_until("the labour item's 填写", lambda: nr_view(run, _labour_fill_cell))
    cell = _labour_fill_cell(view)
    x, y = cell["rect"][0] + 12, cell["rect"][1] + cell["rect"][3] // 2
    run.stage.click_in(view, x, y, "the labour item's \"填写\"")
    lst = run.stage.wait_until("the labour list", lambda: _list_view(run))
    run.click(lst, lst.one(name="btn_Add"))
    dlg = run.front("the labour dialog", **LABOUR_DIALOG)
    p = NONRES
    run.click(dlg, dlg.one(name="edtZZHM"))
    run.stage.type(p["id"])
    pop, cell = run.stage.wait_until("%s offered for the number" % p["name"], lambda: next(
        ((w, c) for w in run.stage.windows() if w.cls.endswith(s.SEARCH_POP) for _, c in w.cells()
         if p["id"] in c["text"]), None))
    run.stage.click_in(pop, *centre(cell["rect"]), what=p["name"])
    run.widget("the payee's document type on the dialog", LABOUR_DIALOG, name="edtEdtZZLX",
               pred=lambda w: w.get("text") == p["doctype"])
    _choose_in_combo(run, LABOUR_DIALOG, "cbbEdtSDXM", "一般劳务报酬所得", "the income item")
    dlg, sre = run.widget("the income", LABOUR_DIALOG, name="edtEdtSRE")
    run.click(dlg, sre)
    run.stage.key("ctrl+a", "BackSpace")
    run.stage.type(p["income"])
    run.stage.key("Tab")
    run.widget("the withholding of %s" % p["tax"], LABOUR_DIALOG, name="edtEdtYingKJSE",
               pred=lambda w: s._has_amount([w.get("text") or ""], p["tax"]))
    run.click_named("the dialog's save button", LABOUR_DIALOG, name="btnSave")
    box = run.stage.wait_until("the save's answer", lambda: _box(run) or (
        None if any(w.name == LABOUR_DIALOG["name"] for w in run.stage.windows()) else "closed"))
    if box != "closed":
        text = s.message_text(box)
        if any(k in text for k in FAILED_WORDS):
            raise StepFailed("saving the labour record, the program said: %s" % text)
        run.click(box, box.one(text="确定") or box.one(cls="QPushButton"))
        run.stage.wait_gone("the message to close", lambda w: w.wid == box.wid)
    if any(w.name == LABOUR_DIALOG["name"] for w in run.stage.windows()):
        run.click_named("the dialog's close button", LABOUR_DIALOG, name="btnCancel")
        run.stage.wait_gone("the labour dialog to close", lambda w: w.name == LABOUR_DIALOG["name"])

    def listed():
        v = _list_view(run)
        if not v:
            return None
        texts = [c["text"] for _, c in v.cells()]
        total = v.one(name="lblYINGKJSE")
        return p["name"] in texts and total and s._has_amount([total.get("text") or ""], p["tax"]) and v
    run.stage.wait_until("the list showing %s withheld %s" % (p["name"], p["tax"]), listed)


def check_return(run):
    """Back from the list to the steps; step 3 lists the return as declarable."""
    lst = run.stage.wait_until("the labour list", lambda: _list_view(run))
    run.click(lst, lst.one(name="btnBack"))
    view = run.stage.wait_until("the non-resident declaration", lambda: nr_view(run))
    run.click(view, view.one(name="btnSBBBS"))

    def declarable(w):
        cells = [c for g, c in w.cells() if g.get("name") == "EntryGrid"]
        return (any(_s()._has_amount([c["text"]], NONRES["tax"]) for c in cells)
                and any(c["text"].strip() == "是" for c in cells) and w.one(name="btnAction0", enabled=True))
    run.stage.wait_until("the return declarable with %s withheld" % NONRES["tax"], lambda: nr_view(run, declarable),
                         guard=60)


def _success_shown(run):
    v = next((w for w in run.stage.windows() if _s()._ready(run, w) and w.one(name="TFrmFJMMgr")), None)
    return v and any("申报成功" in _s()._plain(t) for t in v.texts())


def declare_nonresident(run):
    s = _s()
    view = run.stage.wait_until("the declaration panel", lambda: nr_view(run, lambda w: w.one(name="btnAction0")))
    run.click(view, view.one(name="btnAction0"))
    said_success = False

    def next_thing():
        for w in run.stage.windows():
            if w.name == "frm_FeedbackWaiting":
                return "wait", w
            if w.cls == "QMessageBox":
                return "box", w
            if w.active and any(x.get("password") for x in w.widgets):
                return "password", w
        if said_success or _success_shown(run):
            return "done", None
        return None
    for _ in range(10):
        kind, w = run.stage.wait_until("the declaration's answer", next_thing, guard=120)
        if kind == "done":
            _expect_feedback_in_memo(run)
            return
        if kind == "wait":
            run.click(w, w.one(name="btnFeedback"))
        elif kind == "password":
            pwd = next(x for x in w.widgets if x.get("password"))
            run.click(w, pwd)
            run.stage.type(s.DECLARE_PASSWORD)
            run.stage.key("Return")
        else:
            text = s.message_text(w)
            if any(k in text for k in FAILED_WORDS):
                raise StepFailed("declaring, the program said: %s" % text)
            said_success = said_success or "申报成功" in text
            # A question to pay now is for later; anything else is read and acknowledged.
            button = (w.one(text="否") or w.one(text="取消")) if "缴款" in text or "缴税" in text else None
            button = button or w.one(text="确定") or w.one(text="是") or w.one(cls="QPushButton")
            if "暂未获取" in text:
                run.click(w, button)
                run.stage.wait_gone("the message to close", lambda x: x.wid == w.wid)
                view = run.stage.wait_until("获取反馈", lambda: nr_view(run, lambda v: v.one(name="btnAction1")))
                run.click(view, view.one(name="btnAction1"))
                continue
            run.click(w, button)
        run.stage.wait_gone("the window to close", lambda x: x.wid == w.wid)
    raise StepFailed("no \"申报成功\" after the send and its feedback")


def _expect_feedback_in_memo(run):
    """The message area holds the servers' feedback as they wrote it: "申报成功" and no character
    lost to a wrong decoding (U+FFFD)."""
    def memo():
        v = next((w for w in run.stage.windows() if _s()._ready(run, w) and w.one(name="TFrmFJMMgr")), None)
        m = v and v.one(name="mmoInfo")
        return m and "申报成功" in (m.get("text") or "") and m
    try:
        m = run.stage.wait_until("the feedback in the message area", memo, guard=30)
    except StepFailed:
        v = next((w for w in run.stage.windows() if w.one(name="mmoInfo")), None)
        raise StepFailed("the message area lacks the feedback \"申报成功\": %r"
                         % ((v.one(name="mmoInfo") or {}).get("text") if v else None))
    if "\ufffd" in m.get("text", ""):
        raise StepFailed("the message area shows the feedback garbled: %r" % m.get("text"))


STEPS = [
    ("nr-payee", add_nonresident),
    ("nr-open", open_nonresident),
    ("nr-fill", fill_labour),
    ("nr-check", check_return),
    ("nr-declare", declare_nonresident),
]
