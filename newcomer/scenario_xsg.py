"""The newcomer declares a restricted-share transfer. In the classified-income declaration just
declared, step 1's row "限售股转让所得" offers "填写": its list opens, "添加" its editor, where the
payee 张三 is chosen from the month's payees and the transfer typed: 1,000 shares at 12.50 a share
make an income of 12,500.00; a cost of 8,000.00 and 100.00 of fees make 8,100.00 to deduct, which
leaves 4,400.00 taxable at 20 %: 880.00 to withhold (checked to the cent in the editor before the
save, and in the list after it). Step 3 then shows "限售股转让所得扣缴表" below the classified return,
with 880.00; its own "发送申报" and the feedback end at "申报成功" in its own message area. Before
the transfer is typed, the share count typed as -100, 1e20 or 21 digits is refused on saving, the
field named and the text kept; the return then counts the one transfer only.

Runs after the classified-income month (scenario.py chains it there).
"""
import re

import family
from harness import StepFailed
from scenario_classinc import CI_DESK, CI_TILE

XSG_ITEM = "限售股转让所得"
XSG_DIALOG = dict(name="TfrmXSGEdit")
XSG_PANEL = "Tfrm_XSGSent"
XSG_DESK = family.Desk(view="TFrmFLSDMgr", entries=None, send="btnSent", feedback="btnFeedback",
                       memo="mmoJyjg", what="the classified-income declaration", panel=XSG_PANEL)
XSG_TITLE = "限售股转让所得扣缴表"
# What is typed, field by field, in the order of the form.
TYPED = [
    ("edtZQZH", "A123456789", "the securities account"),
    ("edtGPDM", "600001", "the stock code"),
    ("edtGPMC", "北京", "the stock name"),  # characters the region already put on the keyboard
    ("edtMGJSJG", "12.50", "the price a share"),
    ("edtZRGS", "1000", "the shares"),
    ("edtXSGYZ", "8000.00", "the shares' cost"),
    ("edtHLSF", "100.00", "the fees"),
]
# What the editor works out from them, by hand: 1,000 x 12.50; 8,000.00 + 100.00; the difference;
# 20 % of it; nothing relieved.
COMPUTED = [
    ("edtSRE", "12500.00", "the income"),
    ("edtYZSFHJ", "8100.00", "the cost and fees"),
    ("edtYNSSDE", "4400.00", "the taxable income"),
    ("edtYNSE", "880.00", "the tax"),
    ("edtSJYNSE", "880.00", "the tax to withhold"),
]
XSG_TAX = "880.00"
# Share counts a clerk may mistype, each refused on saving with the field named, the text kept.
BAD_SHARES = [
    ("-100", "【转让股数】：[-100]不是正确的数值数据格式：不能为负数。"),
    ("1e20", "【转让股数】：[1e20]不是正确的数值数据格式。"),
    ("123456789012345678901", "【转让股数】：[123456789012345678901]数据过大或者过小：最多9位。"),
]


def _s():
    import scenario
    return scenario


def open_xsg(run):
    """The classified-income declaration's step 1, its restricted-share row offering "填写"."""
    family.open_desk(run, CI_DESK, CI_TILE, XSG_ITEM)


def _open_list(run):
    view = run.stage.wait_until("the restricted-share row's 填写", lambda: family.desk_view(
        run, CI_DESK, lambda w: family.fill_cell(w, XSG_ITEM)))
    cell = family.fill_cell(view, XSG_ITEM)
    run.stage.click_in(view, cell["rect"][0] + 12, cell["rect"][1] + cell["rect"][3] // 2, "the row's \"填写\"")
    return run.stage.wait_until("the restricted-share list", lambda: _xsg_list(run))


def _xsg_list(run):
    lst = family.list_view(run)
    return lst if lst and lst.one(name="frmXSGList") else None


def _type_field(run, name, text, what):
    run.type_into(what, XSG_DIALOG, text, name=name)
    run.stage.key("Tab")


def fill_transfer(run):
    """"添加": the payee chosen, the transfer typed, the tax the editor shows checked field by field;
    saved, the list shows the payee and the withholding."""
    s = _s()
    lst = _open_list(run)
    run.click(lst, lst.one(name="btn_Add"))
    run.front("the restricted-share editor", **XSG_DIALOG)
    payee = s.PAYEES[0]
    family.choose_in_combo(run, XSG_DIALOG, "cbxNsr", "%s（%s）" % (payee["name"], payee["id"]), "the payee")
    run.widget("the payee's number shown", XSG_DIALOG, name="edtZZHM", pred=lambda w: w.get("text") == payee["id"])
    from scenario_nonres import refuse_typed
    refuse_typed(run, XSG_DIALOG, "edtZRGS", "the shares", BAD_SHARES)
    for name, text, what in TYPED:
        _type_field(run, name, text, what)
    for name, amount, what in COMPUTED:
        try:
            run.widget("%s of %s" % (what, amount), XSG_DIALOG, name=name,
                       pred=lambda w, a=amount: s._has_amount([w.get("text") or ""], a))
        except StepFailed:
            _, shown = run.widget(what, XSG_DIALOG, name=name)
            raise StepFailed("the editor shows %s as %r, not %s" % (what, shown.get("text"), amount))
    family.save_record(run, XSG_DIALOG)
    # The payee's row names the document type, as the other lists do, not its code.
    family.wait_listed(run, payee["name"], XSG_TAX, need=lambda v: v.one(name="frmXSGList") and "居民身份证" in [
        c["text"].strip() for _, c in v.cells()])


def check_xsg_return(run):
    """Back at the declaration, step 3 shows the restricted-share return with its tax, to send."""
    family.back_to_desk(run, CI_DESK)
    view = run.stage.wait_until(CI_DESK.what, lambda: family.desk_view(run, CI_DESK))
    run.click(view, view.one(name="btnSBBBS"))

    def shown(w):
        texts = XSG_DESK.texts(w)
        totals = _totals(XSG_DESK.part(w, "lblTotals"))
        return (XSG_TITLE in texts and totals == ("1", "12500.00", XSG_TAX)
                and XSG_DESK.part(w, XSG_DESK.send, enabled=True))
    try:
        run.stage.wait_until("step 3 showing %s with %s withheld" % (XSG_TITLE, XSG_TAX),
                             lambda: family.desk_view(run, CI_DESK, shown), guard=60)
    except StepFailed:
        v = family.desk_view(run, CI_DESK)
        raise StepFailed("step 3's restricted-share panel shows: %s" % (XSG_DESK.texts(v) if v else None))


def _totals(label):
    """(persons, income, tax) as the return's line of totals reads them, separators dropped."""
    m = re.search(r"申报人数：(\d+)\s*收入合计：([\d,.]+)\s*应扣缴税额：([\d,.]+)", (label or {}).get("text", ""))
    return m and (m.group(1), m.group(2).replace(",", ""), m.group(3).replace(",", ""))


def declare_xsg(run):
    family.declare(run, XSG_DESK)


def _home_month(run):
    """The month the home page holds, as its month field reads."""
    s = _s()
    s.go_home(run)
    field = s.home(run).one(name="dtSDYF")
    m = re.search(r"(\d{4})\D?(\d{1,2})", (field or {}).get("text", ""))
    if not m:
        raise StepFailed("the home page's month reads %r" % (field or {}).get("text"))
    return int(m.group(2))


def declared_month_locked(run):
    """Another month's restricted-share list, opened from the home page, takes records (that month
    is not declared); the month just declared, opened the same way after it, says it is declared
    and takes no new record: the lock follows the month shown, not the month the declaration
    manager loaded first or last."""
    s = _s()
    month = _home_month(run)
    s.choose_month(run, month + 1 if month < 12 else month - 1)
    open_xsg(run)
    _open_list(run)
    s.go_home(run)
    s.choose_month(run, month)
    open_xsg(run)
    view = run.stage.wait_until("the restricted-share row's 填写", lambda: family.desk_view(
        run, CI_DESK, lambda w: family.fill_cell(w, XSG_ITEM)))
    cell = family.fill_cell(view, XSG_ITEM)
    run.stage.click_in(view, cell["rect"][0] + 12, cell["rect"][1] + cell["rect"][3] // 2, "the row's \"填写\"")
    run.answer("数据已经申报，不能修改明细数据", "确定")

    def locked():
        for w in run.stage.windows():
            if w.cls == "QMessageBox":
                raise StepFailed("the program said: %s" % s.message_text(w))
            if s._ready(run, w) and w.one(name="frmXSGList") and w.one(name="btn_Add", enabled=False):
                return w
        return None
    run.stage.wait_until("the declared month's restricted-share list, its 添加 not offered", locked)
    s.go_home(run)


STEPS = [
    ("xsg-open", open_xsg),
    ("xsg-fill", fill_transfer),
    ("xsg-check", check_xsg_return),
    ("xsg-declare", declare_xsg),
    ("xsg-declared-month-locked", declared_month_locked),
]
