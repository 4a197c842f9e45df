"""The newcomer declares a month of classified income. From the home page "分类所得申报" opens at step
1; the interest and dividend item's "填写" opens its list, "增加" its editor, where a payee the staff
steps registered (张三, by the identity number the search offers), the item "其他利息、股息、红利所得"
and an income of 10,000.00 give a withholding of 2,000.00 (20 %); the list shows it. The property
lease item's "填写" then adds a lease of 4,000.00 for 李四 (less 800.00 of costs, 20 %: 640.00). Back in
the main view step 1 shows each item filled with its withholding, step 2 lists the schedules with
their states, step 3 lists the return as declarable with both (2,640.00), and "发送申报" ends, after
the feedback, at "申报成功", with the servers' feedback in the message area.

Runs after the non-resident month: scenario.py chains it last. The month's steps are the
non-resident month's (family.py); only the names differ.
"""
import family
from harness import StepFailed

CI_TILE = "TClassifiedDeclareCell"
CI_DESK = family.Desk(view="TFrmFLSDMgr", entries="VSTFLSDGrid", send="btnSent", feedback="btnFeedback",
                      memo="mmoJyjg", what="the classified-income declaration")
INTEREST_ITEM = "利息股息红利所得"
INTEREST_DIALOG = dict(name="TfrmLGHEdit")
INTEREST_RECORD = {"item_combo": "cbbEdtSDXM", "item": "其他利息、股息、红利所得", "income": "10000.00",
                   "tax": "2000.00"}
LEASE_ITEM = "财产租赁所得"
LEASE_DIALOG = dict(name="TfrmQTCCZLEdit")
LEASE_RECORD = {"item_combo": "cbxEdtSDXM", "item": "其他财产租赁所得", "income": "4000.00", "tax": "640.00"}
# The return's withholding: both items' together.
RETURN_TAX = "2640.00"
SCHEDULES = ("减免事项附报表", "个人所得税公益慈善事业捐赠扣除明细表", "个人股东股权转让信息表")


def _s():
    import scenario
    return scenario


def _payee(n=0):
    return dict(_s().PAYEES[n], doctype="居民身份证")


def open_classinc(run):
    family.open_desk(run, CI_DESK, CI_TILE, INTEREST_ITEM)


def fill_interest(run):
    family.fill_item(run, CI_DESK, INTEREST_ITEM, INTEREST_DIALOG, _payee(), INTEREST_RECORD)


def fill_lease(run):
    family.back_to_desk(run, CI_DESK)
    family.fill_item(run, CI_DESK, LEASE_ITEM, LEASE_DIALOG, _payee(1), LEASE_RECORD)


def item_filled(w, caption, tax):
    cells = [c for g, c in w.cells() if g.get("name") == "VSTFLSDGrid"]
    ys = {c["rect"][1] for c in cells if c["text"].strip() == caption}
    row = [c["text"].strip() for c in cells if c["rect"][1] in ys]
    return "已填写" in row and _s()._has_amount(row, tax)


def check_schedules(run):
    """Back from the list, step 1 shows each item filled with its withholding; step 2 lists every
    schedule with a state the person can read."""
    family.back_to_desk(run, CI_DESK)
    view = run.stage.wait_until("step 1 showing the interest filled with %s and the lease with %s" % (
        INTEREST_RECORD["tax"], LEASE_RECORD["tax"]), lambda: family.desk_view(run, CI_DESK, lambda w: item_filled(
            w, INTEREST_ITEM, INTEREST_RECORD["tax"]) and item_filled(w, LEASE_ITEM, LEASE_RECORD["tax"])))
    run.click(view, view.one(name="btnTXFB"))

    def listed(w):
        cells = [c for g, c in w.cells() if g.get("name") == "VSTFLSDFBGrd"]
        names = {c["text"].strip() for c in cells}
        states = [c["text"].strip() for c in cells if c["text"].strip() in ("已填写", "无需填写", "待完善", "未填写",
                                                                              "部分未填写")]
        return all(n in names for n in SCHEDULES) and len(states) >= len(SCHEDULES)
    try:
        run.stage.wait_until("step 2 listing the schedules", lambda: family.desk_view(run, CI_DESK, listed))
    except StepFailed:
        v = family.desk_view(run, CI_DESK)
        raise StepFailed("step 2 lists: %s" % ([c["text"] for g, c in v.cells() if g.get("name") == "VSTFLSDFBGrd"]
                                               if v else None))


def check_return(run):
    family.expect_declarable(run, CI_DESK, RETURN_TAX)


def declare_classinc(run):
    family.declare(run, CI_DESK)


STEPS = [
    ("ci-open", open_classinc),
    ("ci-fill", fill_interest),
    ("ci-lease", fill_lease),
    ("ci-schedules", check_schedules),
    ("ci-check", check_return),
    ("ci-declare", declare_classinc),
]
