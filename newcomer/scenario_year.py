"""The newcomer goes on into the clerk's year after the first month's walk.

January's comprehensive return is amended: "更正申报" on the declaration step, one wage changed in
the income list (李四 8,000.00 becomes 9,000.00), step 2 then says "(请重新计税)"; the calculation is
run again ("重新计算") and the payee's detail shows the new tax; the amended return is sent to its
own "申报成功", and the declaration query lists it with its figures and counts it alone in the month
(not the original and the amendment added).

February's wages come from a workbook through "导入 ▸ 导入数据": the result panel is left with "取消"
once and the workbook imported again in the same run of the program, this time submitted. The month
is calculated on January's cumulative figures as the servers keep them (the amended ones), and two
payees' tax is checked against the law's cumulative brackets, worked out here from what the walk
entered; the return is sent to "申报成功".

A February non-resident return is then sent and invalidated from the declaration query ("作废"):
the query no longer counts it in the month, and the agreement payment no longer offers its batch,
which it listed before.

Runs after the payment query (scenario.py chains it before the second start).
"""
import decimal
import os
import time

import family
import scenario_nonres as nr
import scenario_pay as pay
from harness import StepFailed, centre

D = decimal.Decimal
CENT = D("0.01")

# The law's cumulative withholding table: (upper bound of the cumulative taxable income, rate in
# percent, quick deduction); and the basic deduction of a month.
BRACKETS = [(D(36000), 3, D(0)), (D(144000), 10, D(2520)), (D(300000), 20, D(16920)), (D(420000), 25, D(31920)),
            (D(660000), 30, D(52920)), (D(960000), 35, D(85920)), (None, 45, D(181920))]
BASIC = D(5000)

# January's amendment: one wage changed.
AMENDED_NAME = "李四"
AMENDED_WAGE = "9000.00"

# February's workbook: the wage, the basic pension contribution (a special deduction) and the
# cumulative elderly support of the year so far, for each payee.
FEBRUARY = [
    {"name": "张三", "wage": "40000.00", "pension": "800.00", "elderly": "4000.00"},
    {"name": "李四", "wage": "9000.00", "pension": "720.00", "elderly": "2000.00"},
    {"name": "王芳", "wage": "15000.00", "pension": "0.00", "elderly": "0.00"},
]
# A row the import refuses, between the others: a person the register does not know. The result
# panel lists it among "信息有误" and, over its number, says why.
STRANGER = {"name": "赵六", "id": "110101198501061236", "wage": "6000.00", "pension": "0.00", "elderly": "0.00"}
STRANGER_REASON = "当前企业没有证件号码为[%s]的人员信息，请检查。" % STRANGER["id"]
WORKBOOK_COLUMNS = ("姓名", "证件类型", "证件号码", "本期收入", "基本养老保险费", "累计赡养老人")
# Whose February tax is checked by hand: the first crosses into the 10 % bracket.
CHECKED = ("张三", "李四")

COMPREHENSIVE = "综合所得预扣预缴表"
NONRESIDENT = "非居民代扣代缴表"


def _s():
    import scenario
    return scenario


def _q():
    import scenario_query
    return scenario_query


# ------------------------------------------------------------------------------------------------
# The tax by hand


def cumulative_tax(taxable):
    """The cumulative tax of a cumulative taxable income, by the law's table."""
    if taxable <= 0:
        return D(0)
    for top, rate, quick in BRACKETS:
        if top is None or taxable <= top:
            return (taxable * rate / 100 - quick).quantize(CENT, rounding=decimal.ROUND_HALF_UP)
    raise AssertionError("unreachable")


def january_wages():
    """Each payee's January wage as the amendment left it."""
    return {p["name"]: D(AMENDED_WAGE if p["name"] == AMENDED_NAME else p["wage"]) for p in _s().PAYEES}


def by_hand(name, month):
    """What a payee's calculation of January (month 1, as amended) or February (month 2) shows, worked
    out by hand: the income before the month, the cumulative taxable income, the cumulative tax, the
    tax of earlier months and the tax of the month."""
    jan = january_wages()[name]
    feb = next(p for p in FEBRUARY if p["name"] == name)
    incomes = [jan] + ([D(feb["wage"])] if month == 2 else [])
    special = D(feb["pension"]) if month == 2 else D(0)
    elderly = D(feb["elderly"]) if month == 2 else D(0)
    taxable = max(D(0), sum(incomes) - BASIC * month - special - elderly)
    tax = cumulative_tax(taxable)
    paid = cumulative_tax(max(D(0), jan - BASIC)) if month == 2 else D(0)
    return {"before": sum(incomes[:-1], D(0)), "taxable": taxable, "tax": tax, "paid": paid, "due": tax - paid}


def _money(d):
    return "%.2f" % d


def return_figures(month):
    """(persons, income, tax) of the month's comprehensive return, by hand."""
    names = [p["name"] for p in _s().PAYEES]
    if month == 1:
        wages = january_wages()
        return str(len(names)), _money(sum(wages.values())), _money(sum(by_hand(n, 1)["due"] for n in names))
    return (str(len(names)), _money(sum(D(p["wage"]) for p in FEBRUARY)),
            _money(sum(by_hand(n, 2)["due"] for n in names)))


# ------------------------------------------------------------------------------------------------
# The comprehensive-income main view and its steps


def main_view(run, need=None, quiet=False):
    """The main frame while it shows the comprehensive-income main view (and need holds); a message
    in front ends the step unless quiet."""
    s = _s()
    for w in run.stage.windows():
        if w.cls == "QMessageBox" and w.active and not quiet:
            raise StepFailed("the program said: %s" % s.message_text(w))
    for w in run.stage.windows():
        if s._ready(run, w) and w.one(name="btnTaxCalc") and (need is None or need(w)):
            return w
    return None


def main_view_waited(run):
    """The main view once nothing modal is over it: the progress box of its own loading may still be
    up when the view has come, and a person waits for it before reaching for a step."""
    return run.stage.wait_until("the comprehensive-income main view with nothing over it", lambda: main_view(run))


def open_month(run, month):
    """The home page's month set and comprehensive income opened at its first step."""
    s = _s()
    s.go_home(run)
    s.choose_month(run, month)
    s.open_tile(run, "TIntegratedDeclareCell", lambda: s.income_view(run), "comprehensive income")


def step_hint(view):
    """The second text under step 2 ("2 税款计算") of the main view."""
    step = view.one(name="btnTaxCalc")
    return (step or {}).get("textEx", "")


def declare_desk(run, need=None):
    """The main view showing step 4, the declaration (and need holds)."""
    return main_view(run, lambda w: w.one(name="SJDC") and w.one(name="lblStatus") and (need is None or need(w)))


def _label(w, name):
    return _s()._plain((w.one(name=name) or {}).get("text"))


def _answer_box(run, what, yes=("是", "确定")):
    """The message box in front, read: a failure ends the step; else it is answered."""
    s = _s()
    box = run.stage.wait_until(what, lambda: next((w for w in run.stage.windows() if w.cls == "QMessageBox"), None))
    text = s.message_text(box)
    if any(k in text for k in family.FAILED_WORDS):
        raise StepFailed("%s, the program said: %s" % (what, text))
    button = next((b for b in (box.one(text=t) for t in yes) if b), None) or box.one(cls="QPushButton")
    run.stage.click_to_close(box, button)
    return text


# ------------------------------------------------------------------------------------------------
# January amended


def amend_start(run):
    """January's declared return: "更正申报" on step 4, confirmed; the step then shows a correction
    waiting to be sent."""
    open_month(run, 1)
    view = main_view_waited(run)
    run.click(view, view.one(name="btnSBBBS"))
    desk = run.stage.wait_until("January's return declared, offering \"更正申报\"", lambda: declare_desk(
        run, lambda w: _label(w, "lblSBLX") == "正常申报" and _label(w, "lblStatus").startswith("申报成功")
        and _s()._button(w, "更正申报")))
    run.click(desk, _s()._button(desk, "更正申报"))
    run.answer("是否确认要进行更正申报", "是")
    # The servers' answer to the start is read and closed.
    while True:
        got = run.stage.wait_until("the correction to start", lambda: next(
            (w for w in run.stage.windows() if w.cls == "QMessageBox"), None) or declare_desk(
            run, lambda w: _label(w, "lblSBLX") == "更正申报" and _s()._button(w, "发送申报")))
        if got.cls != "QMessageBox":
            break
        _answer_box(run, "starting the correction", yes=("确定", "关闭"))
    memo = (got.one(name="mmoInfo") or {}).get("text", "")
    if "更正操作执行成功" not in memo:
        raise StepFailed("the message area does not say the correction started: %r" % memo)


def _fill_view(run, need=None, windows=None):
    """The main frame while it shows the wage list (and need holds), in that description of the
    windows or a new one."""
    s = _s()
    windows = run.stage.windows() if windows is None else windows
    for w in windows:
        if w.cls == "QMessageBox" and w.active:
            raise StepFailed("the program said: %s" % s.message_text(w))
    return next((w for w in windows if s._ready(run, w) and w.one(name="btn_Add", enabled=True)
                 and w.one(name="btnBack") and (need is None or need(w))), None)


def _row_texts(w, name, outside=None):
    """The texts of the row of the grid showing that name (in a grid outside that rectangle), or None."""
    rows = {}
    for g, c in w.cells():
        if outside and _s()._inside(c["rect"], outside):
            continue
        rows.setdefault((g.get("name"), id(g), c["row"]), []).append((c.get("text") or "").strip())
    return next((r for r in rows.values() if name in r), None)


def open_wages(run):
    """From the main view, step 1 and "正常工资薪金": the wage list of the month."""
    click_wage_item(run)
    _s().acknowledge_deduction_hint(run)


def click_wage_item(run, opened=None):
    """From the main view, step 1 and a click on "正常工资薪金"; with opened, the click is made again
    once if what it opens (opened()) does not come while the item is still offered."""
    s = _s()
    view = main_view_waited(run)
    run.click(view, view.one(name="btnTXBB"))
    def item(w):
        """The wage item's cell in step 1's list of income items."""
        chooser = w.one(pred=lambda x: x.get("class", "").endswith("Tfrm_SelectSDXM"))
        return chooser and next((c for _, c in w.cells() if c["text"].strip() in ("正常工资薪金", "正常工资薪金所得")
                                 and s._inside(c["rect"], chooser["rect"])), None)
    view = run.stage.wait_until("the income items of step 1", lambda: main_view(run, item))
    cell = item(view)
    click = lambda: run.stage.click_in(view, *centre(cell["rect"]), what="正常工资薪金")
    if opened is None:
        click()
        return
    run.stage.click_until("正常工资薪金 to open", click, opened,
                          lambda: not opened() and main_view(run, item) is not None)


def amend_wage(run):
    """Step 1's wage list: a double click on 李四 opens the record, the wage is typed anew and saved;
    back at the main view, step 2 asks for the tax to be calculated again."""
    s = _s()
    open_wages(run)
    lst = run.stage.wait_until("the wage list showing %s" % AMENDED_NAME,
                               lambda: _fill_view(run, lambda w: _row_texts(w, AMENDED_NAME)))
    cell = next(c for _, c in lst.cells() if c["text"].strip() == AMENDED_NAME)
    x, y = centre(cell["rect"])
    run.stage.expect_on_top(lst, x, y, AMENDED_NAME)
    run.stage.click(x, y, double=True)
    editor = run.front("the wage record", **s.EDITOR)
    sre = editor.one(name="edtSRE_GZXJ") or editor.one(name="edtSRE")
    run.click(editor, sre)
    run.stage.key("ctrl+a", "BackSpace")
    run.stage.type(AMENDED_WAGE)
    run.click_named("the record's save button", s.EDITOR, name="btnSave")
    run.answer("修改成功", "确定")
    if any(w.name == s.EDITOR["name"] for w in run.stage.windows()):
        run.click_named("the record's 取消", s.EDITOR, name="btnCancel")
        run.stage.wait_gone("the wage record to close", lambda w: w.name == s.EDITOR["name"])
    lst = run.stage.wait_until("the wage list showing %s with %s" % (AMENDED_NAME, AMENDED_WAGE), lambda: _fill_view(
        run, lambda w: s._has_amount(_row_texts(w, AMENDED_NAME) or [], AMENDED_WAGE)))
    run.click(lst, lst.one(name="btnBack"))
    try:
        run.stage.wait_until("step 2 to say \"(请重新计税)\"", lambda: main_view(
            run, lambda w: s.income_view(run) and step_hint(w) == "(请重新计税)"))
    except StepFailed:
        v = main_view(run)
        raise StepFailed("after the wage changed, step 2 says %r, not \"(请重新计税)\"" % (step_hint(v) if v else None))


def _calc_view(run, need=None, quiet=False):
    return main_view(run, lambda w: w.one(name="pcntrl_ReCalc") and (need is None or need(w)), quiet)


def _answer_calc_questions(run, done):
    """Waits until done(view) holds on the calculation view; the questions on the way (the special
    deductions left unfilled: go on calculating; the choice of the basic deduction: not updated)
    are answered as a clerk who entered what the month needs."""
    s = _s()

    def look():
        for w in run.stage.windows():
            if w.cls == "QMessageBox":
                return w
            if w.name == "Tfrm_ReCalcJcfy":
                return w
        return _calc_view(run, done, quiet=True)
    for _ in range(6):
        got = run.stage.wait_until("the calculation", look, guard=120)
        if got.cls == "QMessageBox":
            text = s.message_text(got)
            # Without the months before as the servers keep them the cumulative tax is wrong.
            if any(k in text for k in family.FAILED_WORDS + ("未获取到",)):
                raise StepFailed("calculating, the program said: %s" % text)
            button = got.one(text="取消") if "专项附加扣除" in text else None
            run.stage.click_to_close(got, button or got.one(text="确定") or got.one(text="是") or got.one(cls="QPushButton"))
        elif got.name == "Tfrm_ReCalcJcfy":
            kw = dict(name="Tfrm_ReCalcJcfy")
            run.click_named("\"不更新累计扣除的减除费用\"", kw, name="rbRemain")
            run.widget("\"不更新累计扣除的减除费用\" chosen", kw, name="rbRemain", pred=lambda w: w.get("checked"))
            run.click_named("the choice's 确定", kw, name="btnConfirm")
            run.stage.wait_gone("the choice to close", lambda w: w.name == "Tfrm_ReCalcJcfy")
        else:
            return got
    raise StepFailed("the calculation kept asking")


def _detail(run, view, name):
    """The wage detail of a payee's row of the calculation (a double click on the name), read: the
    dialog's amounts by caption and the income grid's first row; the person closes it."""
    cell = next((c for _, c in view.cells() if c["text"].strip() == name), None)
    if not cell:
        raise StepFailed("the calculation has no row of %s" % name)
    x, y = centre(cell["rect"])
    run.stage.expect_on_top(view, x, y, name)
    run.stage.click(x, y, double=True)
    s = _s()

    def shown():
        for w in run.stage.windows():
            if w.cls == "QMessageBox":
                raise StepFailed("opening the detail of %s, the program said: %s" % (name, s.message_text(w)))
            if w.name == "Tfrm_CalcItem_GZXJMX" and any(x.get("name") == "姓名：" and x.get("text") == name
                                                        for x in w.widgets):
                return w
        return None
    dlg = run.stage.wait_until("the wage detail of %s" % name, shown)
    amounts = {x.get("name"): (x.get("text") or "").strip() for x in dlg.widgets if x.get("name", "").endswith("：")}
    amounts["上期累计收入"] = _column(dlg, "上期累计收入")
    run.click(dlg, dlg.one(name="btn_Close"))
    run.stage.wait_gone("the wage detail to close", lambda w: w.wid == dlg.wid)
    return amounts


def _column(w, caption):
    """The first row's text in the column of that caption, in the grid whose header shows it."""
    for header in w.widgets:
        section = next((x for x in header.get("sections", []) if x.get("text") == caption), None)
        if not section:
            continue
        hx, hy = centre(header["rect"])
        for grid in w.widgets:
            r = grid.get("rect", [0, 0, 0, 0])
            if grid is header or not grid.get("cells") or not (r[0] <= hx < r[0] + r[2] and r[1] <= hy < r[1] + r[3]):
                continue
            cell = next((c for c in grid["cells"] if c["row"] == 0 and c["col"] == section["index"]), None)
            if cell:
                return (cell.get("text") or "").strip()
    return None


def check_by_hand(run, view, name, month):
    """A payee's detail against the tax worked out by hand."""
    s = _s()
    want = by_hand(name, month)
    amounts = _detail(run, view, name)
    # The income before the month is what the servers keep of the months declared.
    checks = [("上期累计收入", want["before"]), ("累计应纳税所得额：", want["taxable"]), ("累计应纳税额：", want["tax"]),
              ("已缴税额：", want["paid"]), ("应补(退)税额：", want["due"])]
    wrong = [(caption, amounts.get(caption), _money(amount)) for caption, amount in checks
             if not s._has_amount([amounts.get(caption) or ""], _money(amount))]
    if wrong:
        raise StepFailed("the calculation of %s in month %d shows %s" % (
            name, month, "; ".join("%s %r, by hand %s" % w for w in wrong)))


def amend_calc(run):
    """Step 2: the calculation run again with "重新计算"; the changed payee's detail shows the tax
    of the new wage, and step 2 no longer asks for a calculation."""
    s = _s()
    view = main_view_waited(run)
    run.click(view, view.one(name="btnTaxCalc"))
    calc = _answer_calc_questions(run, lambda w: s._has_amount(_row_texts(w, AMENDED_NAME) or [], AMENDED_WAGE))
    run.click(calc, calc.one(name="pcntrl_ReCalc"))
    calc = _answer_calc_questions(run, lambda w: not step_hint(w) and s._has_amount(
        _row_texts(w, AMENDED_NAME) or [], AMENDED_WAGE))
    check_by_hand(run, calc, AMENDED_NAME, 1)


def _settled_desk(run, kind, quiet=1.0):
    """The desk of that return kind once its status and buttons have stayed as they are for
    quiet seconds."""
    seen = {"snap": None, "since": 0.0}

    def look():
        v = declare_desk(run, lambda w: _label(w, "lblSBLX") == kind)
        if not v:
            seen["snap"] = None
            return None
        snap = (_label(v, "lblStatus"), tuple(sorted(
            (str(x.get("text")), tuple(x.get("rect") or ())) for x in v.widgets if "Button" in str(x.get("class")))))
        now = time.monotonic()
        if snap != seen["snap"]:
            seen["snap"], seen["since"] = snap, now
            return None
        return v if now - seen["since"] >= quiet else None
    return run.stage.wait_until("the %s's desk to settle" % kind, look)


def send_return(run, kind):
    """Step 4's "发送申报" and what follows: the questions and the password answered, the feedback
    waited for or asked for ("立即获取", "获取反馈"), until the status of a return of that type reads
    "申报成功"."""
    s = _s()
    view = main_view_waited(run)
    run.click(view, view.one(name="btnSBBBS"))
    desk = run.stage.wait_until("the return to send", lambda: declare_desk(
        run, lambda w: _label(w, "lblSBLX") == kind and s._button(w, "发送申报")))
    run.click(desk, s._button(desk, "发送申报"))

    def next_thing():
        got = family.send_window(run)
        if got:
            return got
        findings = next((w for w in run.stage.windows() if w.one(text="继续申报", enabled=True)), None)
        if findings:
            return "findings", findings
        v = declare_desk(run, lambda w: _label(w, "lblSBLX") == kind)
        if not v:
            return None
        status = _label(v, "lblStatus")
        if status.startswith("申报成功"):
            return "done", v
        if status.startswith("申报失败"):
            raise StepFailed("the %s was refused: %s (%r)" % (kind, status, (v.one(name="mmoInfo") or {}).get("text")))
        feedback = s._button(v, "获取反馈")
        return ("feedback", v) if feedback and ("处理中" in status or "待反馈" in status) else None
    waited = 0
    for _ in range(12):
        try:
            what, w = run.stage.wait_until("the declaration's answer", next_thing, guard=20)
        except StepFailed:
            # Nothing came of the click (a progress box of the view's refresh took it): the person
            # sees the return still waiting to be sent and clicks "发送申报" again.
            waited += 1
            v = declare_desk(run, lambda x: _label(x, "lblStatus") == "待申报" and s._button(x, "发送申报"))
            if waited > 6 or not v:
                if waited > 6:
                    raise
                continue
            # Said, so that a second send the program should not have offered is named in the log.
            run.stage.finding("the %s's send showed nothing for 20 s and the desk reads %r / %r; clicking "
                              "\"发送申报\" again" % (kind, _label(v, "lblSBLX"), _label(v, "lblStatus")),
                              lost_click=True)
            run.click(v, s._button(v, "发送申报"))
            continue
        if what == "done":
            return
        if what in ("wait", "password"):
            family.answer_send_window(run, what, w)
        elif what == "findings":
            # The whole-staff check's warnings: only the non-resident employee, whose wage goes in
            # the non-resident return, may be named as having no wage here.
            text = " ".join(w.texts())
            others = [p["name"] for p in s.PAYEES if p["name"] in text]
            if nr.EMPLOYEE["name"] not in text or others:
                raise StepFailed("before the send the check found: %s" % text)
            run.click(w, w.one(text="继续申报", enabled=True))
        elif what == "feedback":
            # The desk may fetch the answer by itself as the send's box closes and then lay its
            # buttons out anew ("更正申报" where "获取反馈" stood): a person waits for the desk to
            # settle before reaching for the button, and clicks it only while it still waits.
            w = _settled_desk(run, kind)
            before = _label(w, "lblStatus")
            if not (s._button(w, "获取反馈") and ("处理中" in before or "待反馈" in before)):
                continue
            run.click(w, s._button(w, "获取反馈"))
            # The feedback's answer: a message, or the status moved on.
            try:
                run.stage.wait_until("the feedback's answer", lambda: any(
                    x.cls == "QMessageBox" or x.name == "frm_FeedbackWaiting" for x in run.stage.windows()) or (
                    lambda v: v and _label(v, "lblStatus") != before)(declare_desk(run)), guard=60)
            except StepFailed:
                pass
            continue
        else:
            text = s.message_text(w)
            if any(k in text for k in family.FAILED_WORDS):
                raise StepFailed("declaring, the program said: %s" % text)
            # A question to pay now is for later.
            button = (w.one(text="否") or w.one(text="取消")) if "缴款" in text or "缴税" in text else None
            run.click(w, button or w.one(text="确定") or w.one(text="是") or w.one(cls="QPushButton"))
        run.stage.wait_gone("the window to close", lambda x: x.wid == w.wid)
    v = declare_desk(run)
    raise StepFailed("the %s shows %s, not 申报成功" % (kind, _label(v, "lblStatus") if v else None))


def amend_send(run):
    send_return(run, "更正申报")


def _query_rows(run):
    """The declaration query's rows, each its cells' texts; a period row's first cell is the month."""
    v = _q().query_view(run)
    rows = {}
    for g, c in (v.cells() if v else []):
        rows.setdefault((id(g), c["rect"][1]), []).append((c.get("text") or "").strip())
    return [rows[k] for k in sorted(rows, key=lambda k: k[1])]


def _period(month):
    return time.strftime("%Y") + "年%02d月" % month


def _returns_of(rows, month):
    """The return rows listed under the month's period row, by name."""
    out, inside = {}, False
    for r in rows:
        if r and r[0].endswith("月") and r[0][:4].isdigit():
            inside = r[0] == _period(month)
            continue
        if inside and r:
            out.setdefault(r[0], []).append(r)
    return out


def _search(run, what, listed):
    """The query searched ("查询"), until listed(rows) holds; the rows then."""
    q = _q()
    view = run.stage.wait_until("the declaration query", lambda: q.query_view(run))
    run.click(view, view.one(name="btnSearch"))
    try:
        run.stage.wait_until(what, lambda: listed(_query_rows(run)), guard=60)
    except StepFailed:
        raise StepFailed("the query lists %s, not %s" % (_query_rows(run), what))
    return _query_rows(run)


def amend_query(run):
    """The query lists January's comprehensive return once, with the amended figures, and the
    month's line adds up the standing returns only."""
    q = _q()
    q.open_query(run)
    persons, income, tax = return_figures(1)
    families = [r for r in q.RETURNS if r[0] != COMPREHENSIVE]
    month_total = (str(int(persons) + sum(int(r[1]) for r in families)),
                   _money(D(income) + sum(D(r[2]) for r in families)), _money(D(tax) + sum(D(r[3]) for r in families)))

    def listed(rows):
        # Both returns stay listed; the month counts the amendment, which replaced the original.
        jan = _returns_of(rows, 1).get(COMPREHENSIVE, [])
        amended = [r for r in jan if len(r) > 7 and r[4] == "更正申报"]
        line = next((r for r in rows if r and r[0] == _period(1)), None)
        return (len(amended) == 1 and amended[0][1:4] == [persons, income, tax] and amended[0][7] == "申报成功"
                and line and line[1:4] == list(month_total))
    _search(run, "January's amended comprehensive return (%s / %s / %s, 申报成功) and the month counting it alone "
                 "(%s)" % (persons, income, tax, " / ".join(month_total)), listed)


# ------------------------------------------------------------------------------------------------
# February


def february_workbook(run):
    """The workbook of February's wages the clerk fills in beside the program, by the template's
    column names."""
    import openpyxl
    folder = os.path.join(run.stage.home, "Documents")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "二月工资.xlsx")
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(list(WORKBOOK_COLUMNS))
    ids = {p["name"]: p["id"] for p in _s().PAYEES}
    ids[STRANGER["name"]] = STRANGER["id"]
    for p in FEBRUARY[:1] + [STRANGER] + FEBRUARY[1:]:
        ws.append([p["name"], "居民身份证", ids[p["name"]], float(p["wage"]), float(p["pension"]), float(p["elderly"])])
    wb.save(path)
    return path


def _result_panel(run, need=None):
    """(main frame, panel) while the import's result panel shows in the wage list."""
    s = _s()
    for w in run.stage.windows():
        if w.cls == "QMessageBox" and w.active:
            raise StepFailed("the program said: %s" % s.message_text(w))
        panel = s._ready(run, w) and w.one(name="frmShowExcelContent")
        if panel and (need is None or need(w, panel)):
            return w, panel
    return None


def _panel_button(w, panel, caption):
    inside = _s()._inside
    return next((x for x in w.widgets if _s()._plain(x.get("text")) == caption and x.get("enabled")
                 and inside(x["rect"], panel["rect"])), None)


def _click_panel(run, caption):
    """Clicks a button of the import's result panel once the panel offers it enabled: the counts can
    show a moment before the buttons are laid out and turned on."""
    w, panel = run.stage.wait_until("the result panel's \"%s\"" % caption,
                                    lambda: _result_panel(run, lambda v, p: _panel_button(v, p, caption)))
    run.click(w, _panel_button(w, panel, caption))


def _host_alive(run, what):
    """Raises when the host program is no longer running: the wait for what would only run out."""
    taxsim = {p.pid for name, p in run.stage.procs if name == "qwt-taxsim"}
    if set(run.stage.program_pids()) - taxsim:
        return True
    raise StepFailed("the program ended while waiting for %s (see the logs in %s)" % (what, run.stage.shots))


def _choose_import(run, path):
    """The import's mode dialog ("标准模板导入", "导入") and the workbook chosen; the result panel then
    reads the workbook's rows as right."""
    dlg = run.stage.wait_until("the import's choice", lambda: _host_alive(run, "the import's choice") and next(
        (w for w in run.stage.windows() if w.cls.endswith("TFrm_ImportConfig")), None))
    radio = next((x for x in dlg.widgets if _s()._plain(x.get("text")) == "标准模板导入"), None)
    if not radio:
        raise StepFailed("the import offers no \"标准模板导入\": %s" % dlg.texts())
    if not radio.get("checked"):
        run.click(dlg, radio)
    ok = next((x for x in dlg.widgets if _s()._plain(x.get("text")) == "导入" and x.get("enabled")), None)
    run.click(dlg, ok)
    run.stage.wait_gone("the import's choice to close", lambda w: w.wid == dlg.wid)
    _s().choose_file(run, path)
    role = run.stage.wait_until("the column match or the result panel", lambda: _host_alive(
        run, "the import's result panel") and (next((w for w in run.stage.windows() if w.cls.endswith(
            "TfrmImportExcelRole")), None) or _result_panel(run)))
    if not isinstance(role, tuple):
        _match_columns(run, role)
    counts = "共读取【%d】条信息,其中【%d】信息正确,【1】条信息有误。" % (len(FEBRUARY) + 1, len(FEBRUARY))
    try:
        return run.stage.wait_until("the result panel reading %s" % counts, lambda: _host_alive(
            run, "the import's result panel") and _result_panel(
            run, lambda w, p: any(_s()._plain(x.get("text")) == counts for x in w.widgets)), guard=60)
    except StepFailed:
        _host_alive(run, "the import's result panel")
        got = _result_panel(run)
        raise StepFailed("the import's result panel says %s" % (
            [x.get("text") for x in got[0].widgets if x.get("name") == "lblCounts"] if got else None))


def _grid_rows(w, panel):
    """The names the result panel's grid on show lists: the grids below its tabs (the wage list's
    own grid lies under the panel too, from higher up), their cells reading a name of the workbook."""
    names = {p["name"] for p in FEBRUARY} | {STRANGER["name"]}
    tabs = [x["rect"] for x in w.widgets if x.get("name") in ("pnlFail1", "pnlSucc1")
            and _s()._inside(x["rect"], panel["rect"])]
    if not tabs:
        return set()
    below = max(r[1] + r[3] for r in tabs)
    return {(c.get("text") or "").strip() for g in w.widgets if "cells" in g and g["rect"][1] >= below - 2
            and _s()._inside(g["rect"], panel["rect"]) for c in g["cells"]} & names


def _balloon(run):
    """(window, text) of the balloon a grid shows over a refused cell, once on show."""
    for w in run.stage.windows():
        if w.title == "ControlMsgHint" and w.rect[2] > 0 and w.rect[3] > 0:
            x, y = centre(w.rect)
            got = run.stage.probe.widget_at(w.pid, x - w.offset[0], y - w.offset[1], w.wid)
            return w, got.get("text", "")
    return None


def read_refusal(run):
    """The panel opens on "信息有误": its grid lists the stranger's row alone, and the balloon over
    the row's identity number says why the row was refused, as a clerk pointing at it reads it."""
    w, panel = run.stage.wait_until("the refused row in the \"信息有误\" grid", lambda: _result_panel(
        run, lambda v, p: _grid_rows(v, p) == {STRANGER["name"]}))
    cell = next((c for _, c in w.cells() if _s()._inside(c["rect"], panel["rect"])
                 and (c.get("text") or "").strip() == STRANGER["id"]), None)
    if not cell:
        raise StepFailed("the refused row shows no identity number %s: %s" % (STRANGER["id"], _row_texts(
            w, STRANGER["name"])))
    x, y = centre(cell["rect"])
    run.stage.look_before_input()
    # The pointer comes to the cell from beside it, so that the grid sees it move there.
    run.stage.xdo("mousemove", x - 6, y)
    run.stage.xdo("mousemove", x, y)
    shown = run.stage.wait_until("the balloon over the refused number", lambda: _balloon(run))
    if shown[1] != STRANGER_REASON:
        raise StepFailed("over the refused number the balloon says %r, not %r" % (shown[1], STRANGER_REASON))
    # The pointer leaves the grid, and the balloon with it.
    run.stage.xdo("mousemove", x, panel["rect"][1] + 5)


def _match_columns(run, dlg):
    """The column match ("导入规则设置") a workbook of the clerk's own gets: each of the template's
    columns on show is matched to the workbook's column of the same name, or to none ("<空>") where the
    workbook has none; "下一步"."""
    rows = {}
    for _, c in dlg.cells():
        rows.setdefault(c["row"], {})[c["col"]] = (c.get("text") or "").strip()
    wrong = []
    for r in rows.values():
        standard, chosen = r.get(1, "").lstrip("*"), r.get(2, "")
        if (chosen != standard) if standard in WORKBOOK_COLUMNS else (chosen != "<空>"):
            wrong.append((standard, chosen))
    if not rows or wrong:
        raise StepFailed("the column match shows %s" % (wrong or "no columns"))
    run.click(dlg, next(x for x in dlg.widgets if _s()._plain(x.get("text")) == "下一步" and x.get("enabled")))
    run.stage.wait_gone("the column match to close", lambda w: w.wid == dlg.wid)


def _import_menu(run):
    """"导入 ▸ 导入数据" of the wage list: the drop-down's first entry."""
    lst = run.stage.wait_until("the wage list", lambda: _fill_view(run))
    pop = lst.one(name="pc_Import") or next((x for x in lst.widgets if _s()._plain(x.get("text")) == "导入"), None)
    if not pop:
        raise StepFailed("the wage list offers no \"导入\"")
    run.click(lst, pop)
    menu = run.stage.wait_until("the import drop-down", lambda: next(
        (w for w in run.stage.windows() if w.cls.endswith("TFrmPopMenuControl")), None))
    # Its rows (26 pixels each below a 10-pixel margin): "导入数据", "模板下载".
    run.stage.click_in(menu, menu.rect[0] + 40, menu.rect[1] + 10 + 13, "\"导入数据\"")


def february_import(run):
    """February's wage list: the import wizard offered for the empty month takes the workbook; the
    result panel is left with "取消"; "导入 ▸ 导入数据" imports it again, "提交数据" saves the three
    payees, and "完成" closes the panel."""
    s = _s()
    path = february_workbook(run)
    open_month(run, 2)
    open_wages(run)

    # The wizard's question can follow the list's loading: "no wizard" only on a settled screen.
    wizard = run.stage.wait_settled(
        "the data wizard's question", lambda ws: next((w for w in ws if w.cls == "QMessageBox" and
                                                       "数据向导" in s.message_text(w)), None),
        lambda ws: _fill_view(run, windows=ws))
    if wizard:
        run.answer("数据向导", "是")
    else:
        _import_menu(run)
    _choose_import(run, path)
    read_refusal(run)
    _click_panel(run, "取消")
    run.stage.wait_until("the result panel to close", lambda: _fill_view(run) and not _result_panel(run))
    _import_menu(run)
    w, panel = _choose_import(run, path)
    # The panel opens on the refused row; the correct ones are submitted from their own tab.
    tab = w.one(name="pnlSucc1")
    if not tab:
        raise StepFailed("the result panel has no \"信息正确\" tab")
    run.click(w, tab)
    w, panel = run.stage.wait_until("the \"信息正确\" tab offering \"提交数据\"", lambda: _result_panel(
        run, lambda v, p: _panel_button(v, p, "提交数据") and _grid_rows(v, p) == {x["name"] for x in FEBRUARY}))
    run.click(w, _panel_button(w, panel, "提交数据"))

    def stored():
        """The panel once the rows are stored ("完成" offered, or "提交数据" off); a message on the way
        read and closed."""
        box = next((x for x in run.stage.windows() if x.cls == "QMessageBox"), None)
        if box:
            _answer_box(run, "submitting the workbook's rows", yes=("确定", "关闭"))
            return None
        return _result_panel(run, lambda v, p: _panel_button(v, p, "完成") or (
            _panel_button(v, p, "取消") and not _panel_button(v, p, "提交数据")))
    w, panel = run.stage.wait_until("the rows stored", stored)
    if _panel_button(w, panel, "完成"):
        # "完成" leads back to the refused row, which stays for the clerk to mend; "取消" then closes.
        run.click(w, _panel_button(w, panel, "完成"))
        w, panel = run.stage.wait_until("the panel back at the refused row", lambda: _result_panel(
            run, lambda v, p: not _panel_button(v, p, "完成") and _panel_button(v, p, "取消")
            and _grid_rows(v, p) == {STRANGER["name"]}))
    run.click(w, _panel_button(w, panel, "取消"))
    run.stage.wait_until("the wage list showing February's wages", lambda: _fill_view(run, lambda v: all(
        s._has_amount(_row_texts(v, p["name"]) or [], p["wage"]) for p in FEBRUARY)) and not _result_panel(run))


def february_calc(run):
    """Back at the main view, step 2 calculates February on January's cumulative figures; two
    payees' details show the tax worked out by hand."""
    s = _s()
    lst = run.stage.wait_until("the wage list", lambda: _fill_view(run))
    run.click(lst, lst.one(name="btnBack"))
    view = run.stage.wait_until("the main view", lambda: main_view(run, lambda w: s.income_view(run)))
    run.click(view, view.one(name="btnTaxCalc"))
    calc = _answer_calc_questions(run, lambda w: all(_row_texts(w, p["name"]) for p in FEBRUARY))
    for name in CHECKED:
        check_by_hand(run, calc, name, 2)


def february_send(run):
    send_return(run, "正常申报")


# ------------------------------------------------------------------------------------------------
# A February non-resident return, sent and invalidated


def february_nonresident(run):
    """February's non-resident labour income of JOHN SMITH, sent to "申报成功" as January's was."""
    s = _s()
    s.go_home(run)
    s.choose_month(run, 2)
    family.open_desk(run, nr.NR_DESK, nr.NR_TILE, nr.LABOUR_ITEM)
    family.fill_item(run, nr.NR_DESK, nr.LABOUR_ITEM, nr.LABOUR_DIALOG, nr.NONRES, nr.LABOUR_RECORD)
    family.back_to_desk(run, nr.NR_DESK)
    family.expect_declarable(run, nr.NR_DESK, nr.NONRES["tax"])
    family.declare(run, nr.NR_DESK)


def _february_batches(run, returns, absent=()):
    """"税款缴纳" for February: the batches of those returns listed with what each owes, none of
    the absent ones."""
    pay._open_tile(run)
    main = pay.agreement_view(run, returns, _period(2))
    left = [r for r in pay._batches(main) if any(n in r for n in absent)]
    if left:
        raise StepFailed("the payment still offers %s" % left)


def february_batches(run):
    """Before the invalidation the payment offers February's batch of both returns."""
    _february_batches(run, ((COMPREHENSIVE, return_figures(2)[2]), (NONRESIDENT, nr.NONRES["tax"])))


def invalidate(run):
    """The declaration query: February's non-resident return chosen, "作废", confirmed; "作废成功。";
    the query, searched again, counts the comprehensive return alone in February's line (listing the
    invalidated one, if at all, as "申报成功,作废成功"), and the payment no longer offers its batch."""
    q = _q()
    q.open_query(run)
    _search(run, "February's non-resident return", lambda rows: NONRESIDENT in _returns_of(rows, 2))
    view = q.query_view(run)
    # The row's name cell below February's line.
    period = next(c for _, c in view.cells() if (c.get("text") or "").strip() == _period(2))
    cell = next((c for _, c in sorted(view.cells(), key=lambda gc: gc[1]["rect"][1])
                 if (c.get("text") or "").strip() == NONRESIDENT and c["rect"][1] > period["rect"][1]), None)
    run.stage.click_in(view, *centre(cell["rect"]), what="February's %s" % NONRESIDENT)
    run.click_named("the query's \"作废\"", dict(name=view.name), name="btnInvalid")
    run.answer("您确定要进行作废申报吗", "是")
    text = _answer_box(run, "invalidating", yes=("确定",))
    if "作废成功" not in text:
        raise StepFailed("invalidating, the program said: %s" % text)
    persons, income, tax = return_figures(2)

    def follows(rows):
        # The invalidated return is listed as invalidated or no longer listed; the month counts the
        # comprehensive one alone.
        feb = _returns_of(rows, 2)
        line = next((r for r in rows if r and r[0] == _period(2)), None)
        return (all(len(r) > 7 and r[7] == "申报成功,作废成功" for r in feb.get(NONRESIDENT, []))
                and [r[1:4] for r in feb.get(COMPREHENSIVE, [])] == [[persons, income, tax]]
                and line and line[1:4] == [persons, income, tax])
    _search(run, "February's %s invalidated (申报成功,作废成功, or gone) and the month counting its comprehensive "
                 "return alone (%s / %s / %s)" % (NONRESIDENT, persons, income, tax), follows)
    _february_batches(run, ((COMPREHENSIVE, tax),), absent=(NONRESIDENT,))


STEPS = [
    ("amend-start", amend_start),
    ("amend-wage", amend_wage),
    ("amend-calc", amend_calc),
    ("amend-send", amend_send),
    ("amend-query", amend_query),
    ("feb-import", february_import),
    ("feb-calc", february_calc),
    # February again under each calculation source, chosen in 系统设置 (scenario_settings.py).
    *__import__("scenario_settings").FEBRUARY_STEPS,
    ("feb-send", february_send),
    ("feb-nonresident", february_nonresident),
    ("feb-batches", february_batches),
    ("invalidate", invalidate),
]


def check_after_restart(run):
    """After the second start: January's comprehensive return stands as the amended one, declared;
    February's as a normal one, declared, with the wages imported."""
    s = _s()
    for month, kind in ((1, "更正申报"), (2, "正常申报")):
        open_month(run, month)
        view = main_view_waited(run)
        run.click(view, view.one(name="btnSBBBS"))
        try:
            run.stage.wait_until("month %d's return declared as %s" % (month, kind), lambda: declare_desk(
                run, lambda w: _label(w, "lblSBLX") == kind and _label(w, "lblStatus").startswith("申报成功")))
        except StepFailed:
            v = declare_desk(run)
            raise StepFailed("after the second start month %d's return shows %s / %s, not %s / 申报成功" % (
                month, _label(v, "lblSBLX") if v else None, _label(v, "lblStatus") if v else None, kind))
    # A declared month's list opens for viewing only, and says so first.
    click_wage_item(run, lambda: next((w for w in run.stage.windows() if w.cls == "QMessageBox"
                                       and "数据已经申报" in s.message_text(w)), None))
    run.answer("数据已经申报", "确定")

    def listed():
        return next((w for w in run.stage.windows() if s._ready(run, w) and w.one(name="btnBack") and all(
            s._has_amount(_row_texts(w, p["name"]) or [], p["wage"]) for p in FEBRUARY)), None)
    run.stage.wait_until("February's wage list with the wages imported", listed)


RESTART_STEPS = [
    ("restart-year", check_after_restart),
]
