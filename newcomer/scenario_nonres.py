"""The newcomer declares a non-resident's labour remuneration. In the staff screen a payee with a
foreign passport (employment "其他") is added and reported, as none of the residents fits; from the
home page "非居民所得申报" opens; the labour item's "填写" opens its list, "添加" its dialog, where the
payee, the item 0401 and an income of 10,000.00 give a withholding of 590.00 (20 % off the income,
10 % less 210.00); the list shows it. A second passport payee, an employee ("雇员"), gets January's
wage of 30,000.00 in the regular wage item, the formula left unchosen so that the wage is typed
whole: 3,590.00. Step 3 lists the return as declarable with both (4,180.00) and "发送申报" ends, after
the feedback, at "申报成功", with the servers' feedback readable in the message area. Before that,
the wage's income typed as -100, 1e20 or 21 digits is refused on saving, each time with the field
named and the text left as typed, and nothing is saved.

Runs after the declaration query (scenario_query.STEPS): scenario.py chains it. The month's steps
after the payee are those every family declared in three steps shares (family.py). The scenario's
helpers are imported when a step runs, so that scenario.py may import this file.
"""
import family
from family import choose_in_combo as _choose_in_combo
from harness import StepFailed

NONRES = {"name": "JOHN SMITH", "id": "E12345678", "doctype": "外国护照", "country": "美国", "sex": "男",
          "birth": "1985-05-20", "employment": "其他", "income": "10000.00", "tax": "590.00"}
NR_TILE = "TNonResidentDeclareCell"
NR_DESK = family.Desk(view="TFrmFJMMgr", entries="EntryGrid", send="btnAction0", feedback="btnAction1",
                      memo="mmoInfo", what="the non-resident declaration")
# A non-resident employee: January's wage of 30,000.00 less the 5,000.00 of the month, at the
# monthly table's 20 % less 1,410.00: 3,590.00.
EMPLOYEE = dict(NONRES, name="MARY JONES", id="E87654321", sex="女", birth="1990-03-15", employment="雇员")
WAGE_ITEM = "正常工资薪金"
WAGE_DIALOG = dict(name="TfrmEditWJRZCGZXJ")
# The formula stays unchosen: the wage is typed whole.
WAGE_RECORD = {"item_combo": None, "item": None, "income": "30000.00", "tax": "3590.00"}
# The return's withholding: the labour's and the wage's together.
RETURN_TAX = "4180.00"
LABOUR_ITEM = "劳务报酬所得"
LABOUR_DIALOG = dict(name="TfrmEditLWBC")
LABOUR_RECORD = {"item_combo": "cbbEdtSDXM", "item": "一般劳务报酬所得", "income": NONRES["income"],
                 "tax": NONRES["tax"]}


def _s():
    import scenario
    return scenario


def _type_date(run, kw, name, day, what):
    """Types a date as a clerk does: a click into the field, everything in it selected, the date."""
    win, edit = run.widget(what, kw, name=name)
    run.click(win, edit)
    run.stage.key("ctrl+a")
    run.stage.type(day)
    run.stage.key("Tab")
    _, edit = run.widget(what, kw, name=name)
    if edit.get("text") != day:
        raise StepFailed("%s reads %s, not %s" % (what, edit.get("text"), day))


def add_nonresident(run):
    """The passport payees through the staff screen's editor, each reported and fed back."""
    s = _s()
    # The return's details the query left open: the person reads them and closes them.
    detail = next((w for w in run.stage.windows() if w.name == "TFrm_QueryReportMXInfo"), None)
    if detail:
        run.click(detail, detail.one(name="btn_Close"))
        run.stage.wait_gone("the return's details to close", lambda w: w.wid == detail.wid)
    s.go_home(run)
    s.open_staff(run)
    for p in (NONRES, EMPLOYEE):
        _add_foreigner(run, p)


def _add_foreigner(run, p):
    s = _s()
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


def open_nonresident(run):
    family.open_desk(run, NR_DESK, NR_TILE, LABOUR_ITEM)


def fill_labour(run):
    family.fill_item(run, NR_DESK, LABOUR_ITEM, LABOUR_DIALOG, NONRES, LABOUR_RECORD)


def fill_wage(run):
    family.back_to_desk(run, NR_DESK)
    family.fill_item(run, NR_DESK, WAGE_ITEM, WAGE_DIALOG, EMPLOYEE, WAGE_RECORD)


# Amounts a clerk may mistype into the wage's income, each refused on saving with the field named
# and the text left as typed for correction.
BAD_INCOMES = [
    ("-100", "【收入】：[-100]不是正确的金额数据格式：不能为负数。"),
    ("1e20", "【收入】：[1e20]不是正确的金额数据格式。"),
    ("123456789012345678901", "【收入】：[123456789012345678901]数据过大或者过小：最多12位。"),
]


def refuse_typed(run, dialog, name, what, cases):
    """Types each text into the field and leaves it: the field keeps it as typed; "保存" is refused
    with the message naming the field, and the text is still there to be corrected."""
    s = _s()
    for typed, said in cases:
        run.type_into("%s typed as %s" % (what, typed), dialog, typed, name=name)
        run.stage.key("Tab")
        run.widget("%s left reading %s" % (what, typed), dialog, name=name,
                   pred=lambda w, t=typed: w.get("text") == t)
        run.click_named("the dialog's save button", dialog, name="btnSave")
        text = s.expect_message(run, "saving %s as %s" % (what, typed), said)
        if text != said:
            raise StepFailed("saving %s as %s, the program said %r, not %r" % (what, typed, text, said))
        run.widget("%s kept as %s" % (what, typed), dialog, name=name, pred=lambda w, t=typed: w.get("text") == t)


def refuse_bad_incomes(run):
    """"添加" on the wage list once more: mistyped incomes are each refused by name, and the dialog
    closed without saving leaves the list as it was (step 3's total then counts nothing more)."""
    lst = run.stage.wait_until("the wage list", lambda: family.list_view(run))
    before = lst.texts()
    run.click(lst, lst.one(name="btn_Add"))
    run.front("the record dialog", **WAGE_DIALOG)
    refuse_typed(run, WAGE_DIALOG, "edtEdtSRE", "the income", BAD_INCOMES)
    run.click_named("the dialog's close button", WAGE_DIALOG, name="btnCancel")
    run.answer("尚未保存", "不保存")
    run.stage.wait_gone("the record dialog to close", lambda w: w.name == WAGE_DIALOG["name"])
    lst = run.stage.wait_until("the wage list", lambda: family.list_view(run))
    if lst.texts() != before:
        raise StepFailed("the wage list changed after the refused saves: %s, before %s" % (lst.texts(), before))


def check_return(run):
    """Back from the list to the steps; step 3 lists the return as declarable."""
    family.back_to_desk(run, NR_DESK)
    family.expect_declarable(run, NR_DESK, RETURN_TAX)


def declare_nonresident(run):
    family.declare(run, NR_DESK)


STEPS = [
    ("nr-payee", add_nonresident),
    ("nr-open", open_nonresident),
    ("nr-fill", fill_labour),
    ("nr-wage", fill_wage),
    ("nr-refuse", refuse_bad_incomes),
    ("nr-check", check_return),
    ("nr-declare", declare_nonresident),
]
