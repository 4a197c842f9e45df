"""The newcomer pays the month it declared. From the home page "税款缴纳" opens the payment of the
mode a new company starts in, the third-party payment, with its upgrade notice; the newcomer
switches back to payment by three-party agreement and lands on it (the switch's notice comes
first), checks the month's batch, chooses the company's agreement and deducts; opened once
more, the payment says the month is paid.

Belongs after the step "income-export" of scenario.STEPS, which takes PAY_STEPS in one line.
The scenario's helpers are imported when a step runs, so that scenario.py may import this file.
"""
import datetime
import decimal

from harness import StepFailed, centre

PAY_TILE = "TPayTaxCell"
THIRD_VIEW = "TfrmPayTaxThirdMainView"
AGREEMENT_VIEW = "Tfrm_PayTaxK7SKJNMain"
SWITCH_NOTICE = "您刚才切换了缴税方式"
PAID = "缴款已经完成"


def _box(run):
    return next((w for w in run.stage.windows() if w.cls == "QMessageBox" and w.active), None)


def _close_box(run, box):
    button = box.one(cls="QPushButton") or box.widgets[-1]
    run.stage.click_to_close(box, button)


def _view_or_box(run, view_name, what, ready=None):
    """("view", main) once the main frame shows the view (and ready says so); ("box", box) for a
    message box in front."""
    from scenario import _ready

    def look():
        box = _box(run)
        if box:
            return "box", box
        for w in run.stage.windows():
            if _ready(run, w) and w.one(name=view_name) and (ready is None or ready(w)):
                return "view", w
        return None
    return run.stage.wait_until(what, look)


def _open_tile(run):
    from scenario import go_home, home

    go_home(run)
    main = home(run)
    tile = main.one(pred=lambda w: w.get("class", "").endswith(PAY_TILE))
    if not tile:
        raise StepFailed("the home page has no \"税款缴纳\" tile")
    run.click(main, tile)


def _dialog(run, name, what):
    def look():
        for w in run.stage.windows():
            if w.name == name:
                return w
        box = _box(run)
        if box:
            from scenario import message_text
            raise StepFailed("waiting for %s, the program said: %s" % (what, message_text(box)))
        return None
    return run.stage.wait_until(what, look)


def open_payment(run):
    """The third-party payment of a new company, past its upgrade notice ("立即体验")."""
    from scenario import message_text

    # The export before leaves its "导出成功!" for the person to close.
    box = _box(run)
    if box and "成功" in message_text(box):
        _close_box(run, box)
    _open_tile(run)
    notice = _dialog(run, "TfrmPayTaxUpgradeTips", "the payment upgrade notice")
    run.click(notice, notice.one(name="btnConfirm"))
    run.stage.wait_gone("the upgrade notice to close", lambda w: w.name == "TfrmPayTaxUpgradeTips")
    # The arrears of the third-party payment; what the servers say of them is read and closed.
    for _ in range(3):
        kind, w = _view_or_box(run, THIRD_VIEW, "the third-party payment view")
        if kind == "view":
            return
        text = message_text(w)
        if any(k in text for k in ("错误", "异常", "程序内部")):
            raise StepFailed("opening the payment, the program said: %s" % text)
        _close_box(run, w)
    raise StepFailed("the third-party payment view did not show")


def switch_to_agreement(run):
    """"切换缴税功能", "立即切换": the view closes and the agreement payment opens by itself, after the
    notice of the switch; "税款缴纳" opens it from then on."""
    from scenario import message_text, _ready

    main = run.stage.wait_until("the third-party payment view", lambda: next(
        (w for w in run.stage.windows() if _ready(run, w) and w.one(name=THIRD_VIEW)), None))
    run.click(main, main.one(name="btnChange"))
    confirm = _dialog(run, "TfrmPayTaxModelChangeTips", "the switch confirmation")
    run.click(confirm, confirm.one(name="btnOk"))
    kind, box = _view_or_box(run, AGREEMENT_VIEW, "the notice of the switch")
    if kind != "box" or SWITCH_NOTICE not in message_text(box):
        raise StepFailed("no notice of the payment-mode switch came before the agreement payment")
    _close_box(run, box)
    kind, _ = _view_or_box(run, AGREEMENT_VIEW, "the agreement payment the switch lands on")
    if kind != "view":
        raise StepFailed("the switch did not land on the agreement payment")


def _batch_rows(main):
    return [c for w, c in main.cells() if w.get("name") == "gridBatches"]


def _batches(main):
    """The batch list's rows, each its cells' texts."""
    rows = {}
    for c in _batch_rows(main):
        rows.setdefault(c["row"], []).append(c["text"].strip())
    return [rows[k] for k in sorted(rows)]


def _late_fee(amount, deadline):
    """The late fee by hand: 0.05 % of the tax a day, for each day past the deadline up to today."""
    days = max(0, (datetime.date.today() - datetime.date.fromisoformat(deadline)).days)
    cents = (decimal.Decimal(amount) * decimal.Decimal("0.0005") * days).quantize(
        decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP)
    return str(cents)


def _owes(row, name, amount):
    """The row is of that return: its 欠税金额 (two columns right of the name) is the amount, its
    滞纳金 what the deadline beside it makes of it."""
    from scenario import _has_amount
    if name not in row:
        return False
    i = row.index(name)
    if len(row) <= i + 4 or not _has_amount([row[i + 2]], amount):
        return False
    try:
        fee = _late_fee(amount, row[i + 4])
    except ValueError:
        return False
    return _has_amount([row[i + 3]], fee)


def _month_searched(w, period):
    """The span searched is the month declared (January unless told), from and to."""
    from scenario_query import _period_text
    period = period or _period_text()
    return all((w.one(name=n) or {}).get("text", "").strip() == period for n in ("cbxSdyfQ", "cbxSdyfZ"))


def agreement_view(run, returns, period=None):
    """The agreement payment once it lists the month's batches of those returns (name and what it
    owes; January's unless a period "yyyy年MM月" is told); the switch's notice, repeated within half
    an hour of the switch, read and closed."""
    from scenario import message_text

    def listed(w):
        rows = _batches(w)
        return _month_searched(w, period) and all(any(_owes(r, name, amount) for r in rows)
                                                   for name, amount in returns)
    for _ in range(3):
        try:
            kind, w = _view_or_box(run, AGREEMENT_VIEW, "the month's batch in the agreement payment", ready=listed)
        except StepFailed:
            v = next((v for v in run.stage.windows() if v.one(name="gridBatches")), None)
            raise StepFailed("the agreement payment lists %s for %s, not %s" % (
                _batches(v) if v else None, [(v.one(name=n) or {}).get("text") for n in ("cbxSdyfQ", "cbxSdyfZ")]
                if v else None, list(returns)))
        if kind == "view":
            return w
        if SWITCH_NOTICE not in message_text(w):
            raise StepFailed("opening the agreement payment, the program said: %s" % message_text(w))
        _close_box(run, w)
    raise StepFailed("the agreement payment did not show the batches of %s" % ", ".join(n for n, _ in returns))


def _deduct(run, main):
    """"立即缴款" for the batch checked, the company's agreement, "确认扣款", to "成功"."""
    from scenario import message_text

    run.click(main, main.one(name="btnTaxPay"))
    dialog = _dialog(run, "Tfrm_PayTaxChoose", "the agreement dialog")
    agreement = next((c for w, c in dialog.cells() if w.get("name") == "gridAgreements"
                      and c["text"].strip().startswith("SFXY")), None)
    if not agreement:
        raise StepFailed("the agreement dialog lists no agreement: %s" % dialog.texts())
    run.stage.click_in(dialog, *centre(agreement["rect"]), what="the agreement")
    run.click(dialog, dialog.one(name="btnOK"))
    box = run.stage.wait_until("the deduction's result", lambda: _box(run))
    text = message_text(box)
    if "成功" not in text:
        raise StepFailed("the deduction said: %s" % text)
    _close_box(run, box)
    run.stage.wait_gone("the agreement dialog to close", lambda w: w.name == "Tfrm_PayTaxChoose")


def pay_by_agreement(run, returns=(("综合所得预扣预缴表", "600.00"),)):
    """January's batches of those returns, each with what it owes, paid one at a time (one payment
    takes one batch): the first row, which the list checks, deducted until none of them is left."""
    from scenario import _ready

    main = agreement_view(run, returns)
    names = [name for name, _ in returns]
    for _ in range(len(returns)):
        rows = [r for r in _batches(main) if any(n in r for n in names)]
        if not rows:
            return
        first = next(n for n in names if n in rows[0])
        _deduct(run, main)
        main = run.stage.wait_until("%s gone from the batches to pay" % first, lambda: next(
            (w for w in run.stage.windows() if _ready(run, w) and w.one(name=AGREEMENT_VIEW)
             and w.one(name="gridBatches") is not None and not any(first in r for r in _batches(w))), None))
    left = [r for r in _batches(main) if any(n in r for n in names)]
    if left:
        raise StepFailed("batches left to pay after paying each: %s" % left)


def check_paid(run):
    """"税款缴纳" once more: the month is paid."""
    from scenario import message_text

    _open_tile(run)
    for _ in range(2):
        box = run.stage.wait_until("the payment's state of the month", lambda: _box(run))
        text = message_text(box)
        _close_box(run, box)
        if PAID in text:
            return
        if SWITCH_NOTICE not in text:
            break
    raise StepFailed("the payment did not say the month is paid: %s" % text)


# The other families' returns of January and what each owes: the non-resident wage and labour
# (3,590.00 + 590.00), the classified interest and lease (2,000.00 + 640.00), the restricted-share
# transfer (880.00).
FAMILY_RETURNS = (("非居民代扣代缴表", "4180.00"), ("分类所得代扣代缴表", "2640.00"), ("限售股转让所得扣缴表", "880.00"))


def pay_families(run):
    """After the non-resident, classified and restricted-share returns: "税款缴纳" lists January's
    batch of each with what it owes; each is paid the same way, to the deduction's "成功"."""
    _open_tile(run)
    pay_by_agreement(run, FAMILY_RETURNS)


# After the other families' months (scenario.py chains it after the query of each family).
FAMILY_PAY_STEPS = [
    ("pay-families", pay_families),
    ("pay-families-check", check_paid),
]

PAY_STEPS = [
    ("pay-open", open_payment),
    ("pay-switch", switch_to_agreement),
    ("pay-deduct", pay_by_agreement),
    ("pay-check", check_paid),
]
