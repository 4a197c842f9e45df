"""The month just declared is found in the declaration query (from the home page's "申报记录查询"),
and its details open, listing the payees declared. After the other families' months, the query
lists each family's return under its own name with its persons, income and tax (FAMILY_STEPS)."""
import decimal
import time

from harness import StepFailed, centre


def _s():
    # scenario imports this module at its end: taken when a step runs, not at import.
    import scenario
    return scenario


def query_view(run):
    """The main frame while it shows the declaration query."""
    s = _s()
    return next((w for w in run.stage.windows() if s._ready(run, w) and w.one(name="TFrm_QueryReport")), None)


def open_query(run):
    s = _s()
    # The export before leaves its "导出成功" box open: the person reads it and closes it.
    box = next((w for w in run.stage.windows() if w.cls == "QMessageBox" and w.active), None)
    if box and "成功" in s.message_text(box):
        run.stage.click_to_close(box, box.one(text="确定") or box.one(cls="QPushButton"))
    _home_link(run, "btnQuery01", "申报记录查询")
    run.stage.wait_until("the declaration query", lambda: query_view(run))


def _home_link(run, name, caption):
    """The home page's link of that name, clicked."""
    s = _s()
    s.go_home(run)
    main = s.home(run)
    link = main.one(name=name)
    if not link:
        raise StepFailed("the home page offers no \"%s\"" % caption)
    run.click(main, link)


def _period_text():
    return time.strftime("%Y") + "年01月"


def find_month(run):
    view = run.stage.wait_until("the declaration query", lambda: query_view(run))
    run.click(view, view.one(name="btnSearch"))

    def found():
        s = _s()
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("querying, the program said: %s" % s.message_text(w))
        v = query_view(run)
        if not v:
            return None
        texts = [c.get("text") for _, c in v.cells()]
        return v if _period_text() in texts and "查看明细" in texts else None
    run.stage.wait_until("January's declaration in the query", found, guard=60)


def open_detail(run):
    view = run.stage.wait_until("the declaration query", lambda: query_view(run))
    cells = [c for _, c in view.cells()]
    period = next((c for c in cells if c.get("text") == _period_text()), None)
    detail = next((c for c in cells if c.get("text") == "查看明细" and period
                   and c["rect"][1] > period["rect"][1]), None)
    if not detail:
        raise StepFailed("January's return offers no \"查看明细\": %s" % [c.get("text") for c in cells][:40])
    x, y = centre(detail["rect"])
    run.stage.click_in(view, x, y, "the return's \"查看明细\"")
    names = [p["name"] for p in _s().PAYEES]

    def shown():
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("opening the details, the program said: %s" % _s().message_text(w))
            if w.name == "TFrm_QueryReportMXInfo" or w.one(name="TFrm_QueryReportMXInfo"):
                texts = [c.get("text") for _, c in w.cells()]
                if all(n in texts for n in names):
                    return w
        return None
    run.stage.wait_until("the declared payees in the return's details", shown, guard=60)


STEPS = [
    ("query-open", open_query),
    ("query-find", find_month),
    ("query-detail", open_detail),
]


# Each family's return as the month's walk declared it: (name, persons, income, tax).
RETURNS = [
    ("综合所得预扣预缴表", "3", "35000.00", "600.00"),
    ("非居民代扣代缴表", "2", "40000.00", "4180.00"),
    ("分类所得代扣代缴表", "2", "14000.00", "2640.00"),
    ("限售股转让所得扣缴表", "1", "12500.00", "880.00"),
]


def find_each_family(run):
    """The query, searched again, lists each return under its own name with its figures."""
    open_query(run)
    view = run.stage.wait_until("the declaration query", lambda: query_view(run))
    run.click(view, view.one(name="btnSearch"))

    def rows():
        v = query_view(run)
        found = {}
        for g, c in (v.cells() if v else []):
            found.setdefault((g.get("name"), c["row"]), []).append((c.get("text") or "").strip())
        return list(found.values())

    def listed():
        return all(any(r[r.index(name):r.index(name) + 4] == [name, persons, income, tax] for r in rows()
                       if name in r) for name, persons, income, tax in RETURNS)
    try:
        run.stage.wait_until("each family's return under its own name with its figures", listed, guard=60)
    except StepFailed:
        raise StepFailed("the query lists %s, not %s" % (rows(), RETURNS))


# The persons each family's return declared, as its details list them.
PERSONS = [
    ("非居民代扣代缴表", ("JOHN SMITH", "MARY JONES")),
    ("分类所得代扣代缴表", ("张三", "李四")),
    ("限售股转让所得扣缴表", ("张三",)),
]


def open_each_family_detail(run):
    """Each family's return opens its details ("查看明细" on its own row), titled with the return's
    name and listing the persons it declared; the person reads them and closes them."""
    for name, persons in PERSONS:
        view = run.stage.wait_until("the declaration query", lambda: query_view(run))
        cells = [c for _, c in view.cells()]
        row = next((c for c in cells if (c.get("text") or "").strip() == name), None)
        detail = row and next((c for c in cells if c.get("text") == "查看明细"
                               and abs(c["rect"][1] - row["rect"][1]) < max(4, row["rect"][3] // 2)), None)
        if not detail:
            raise StepFailed("the row of %s offers no \"查看明细\": %s" % (name, [c.get("text") for c in cells][:60]))
        run.stage.click_in(view, *centre(detail["rect"]), what="the \"查看明细\" of %s" % name)

        def shown():
            for w in run.stage.windows():
                if w.cls == "QMessageBox" and w.active:
                    raise StepFailed("opening the details of %s, the program said: %s" % (name, _s().message_text(w)))
                if w.name == "TFrm_QueryReportMXInfo":
                    texts = [c.get("text") for _, c in w.cells()]
                    if "(%s)" % name in w.texts() and all(p in texts for p in persons):
                        return w
            return None
        try:
            dlg = run.stage.wait_until("the details of %s listing %s" % (name, ", ".join(persons)), shown, guard=60)
        except StepFailed:
            dlg = next((w for w in run.stage.windows() if w.name == "TFrm_QueryReportMXInfo"), None)
            raise StepFailed("the details of %s show %s" % (
                name, (dlg.texts()[:10], [c.get("text") for _, c in dlg.cells()][:40]) if dlg else None))
        run.click(dlg, dlg.one(name="btn_Close"))
        run.stage.wait_gone("the details of %s to close" % name, lambda w: w.wid == dlg.wid)


# The payees the per-person query must find on their family's tab, and what their row there shows:
# (name, tab, item, income, tax), all of January: 李四's classified income is the lease, JOHN
# SMITH's non-resident one the labour remuneration.
PERSON_QUERIES = [
    ("李四", "分类所得申报表", "其他财产租赁所得", "4000.00", "640.00"),
    ("JOHN SMITH", "非居民所得申报表", "一般劳务报酬所得", "10000.00", "590.00"),
]


def person_view(run):
    """The main frame while it shows the per-person query with its search panel open."""
    s = _s()
    return next((w for w in run.stage.windows()
                 if s._ready(run, w) and w.one(name="TTFrm_QueryGRSBReport") and w.one(name="edtXM")), None)


def _choose_person(run, name, number):
    """The name combo set as a person does with the keyboard: clicked, then the arrow keys, each
    taken before the next, until it shows the payee; the identity number beside it must then follow."""
    view = run.stage.wait_until("the per-person query", lambda: person_view(run))
    run.click(view, view.one(name="edtXM"))

    def shown():
        v = person_view(run)
        combo = v and v.one(name="edtXM")
        return (combo.get("text") or "").strip() if combo else None
    text, direction = shown(), "Down"
    for _ in range(40):
        if text == name or (text or "").startswith(name + "["):
            break
        before = text
        run.stage.key(direction)
        try:
            text = run.stage.wait_until("the name combo to move on from \"%s\"" % before,
                                        lambda: (lambda t: t if t is not None and t != before else None)(shown()),
                                        guard=5)
        except StepFailed:
            if direction == "Up":
                raise StepFailed("the name combo never showed \"%s\" (it stays at \"%s\")" % (name, before))
            direction = "Up"  # the end of the list: the payee lies above
    else:
        raise StepFailed("the name combo never showed \"%s\"" % name)

    def number_follows():
        v = person_view(run)
        edit = v and v.one(name="edtZZHM")
        return v if edit and (edit.get("text") or "").strip() == number else None
    try:
        run.stage.wait_until("the identity number %s beside %s" % (number, name), number_follows, guard=10)
    except StepFailed:
        v = person_view(run)
        raise StepFailed("choosing %s, the identity number reads \"%s\", not %s" % (
            name, (v.one(name="edtZZHM") or {}).get("text") if v else None, number))


def _tab_rows(view, kind):
    """The rows the tab's grid shows, as {row: its visible cells' texts}."""
    rows = {}
    for g, c in view.cells():
        if g.get("name") == "grid%d" % kind:
            rows.setdefault(c["row"], []).append((c.get("text") or "").strip())
    return rows


def find_each_person(run):
    """"员工申报明细查询" from the home page: for each payee, chosen by name in the search panel and
    searched over the year so far, the family's tab lists a row of January with the item and the
    payee's income, and, the grid scrolled sideways as a person does with the wheel, its tax. The
    screen is judged once it settled: an answer the program gives in a box (such as "未查询到…")
    fails the step with its text."""
    s = _s()
    _home_link(run, "btnQuery02", "员工申报明细查询")
    run.stage.wait_until("the per-person query", lambda: person_view(run))
    from scenario_nonres import NONRES
    numbers = dict({p["name"]: p["id"] for p in s.PAYEES}, **{NONRES["name"]: NONRES["id"]})
    # The tab of each family, as the view numbers its grids.
    kinds = {"综合所得申报表": 1, "分类所得申报表": 2, "限售股所得申报表": 3, "非居民所得申报表": 4}

    def box(windows):
        return next((w for w in windows if w.cls == "QMessageBox"), None)
    for name, tab, item, income, tax in PERSON_QUERIES:
        kind = kinds[tab]
        _choose_person(run, name, numbers[name])
        view = run.stage.wait_until("the per-person query", lambda: person_view(run))
        run.click(view, view.one(name="btnSearch"))
        said = run.stage.wait_settled("the answer for %s" % name, box, lambda ws: person_view(run))
        if said:
            raise StepFailed("searching %s, the program said: %s" % (name, s.message_text(said)))
        view = run.stage.wait_until("the per-person query", lambda: person_view(run))
        button = view.one(cls="QPushButton", text=tab)
        if not button:
            raise StepFailed("the per-person query has no tab \"%s\": %s" % (tab, view.texts()[:30]))
        run.click(view, button)

        def row_of(v):
            return next((r for r, texts in _tab_rows(v, kind).items() if _period_text() in texts
                         and item in texts and s._has_amount(texts, income)), None) if v else None

        def listed(windows):
            v = person_view(run)
            return box(windows) or (v if row_of(v) is not None else None)
        shown = run.stage.wait_settled("%s's row on \"%s\"" % (name, tab), listed, lambda ws: person_view(run))
        if shown and shown.cls == "QMessageBox":
            raise StepFailed("on \"%s\" of %s, the program said: %s" % (tab, name, s.message_text(shown)))
        if not shown:
            v = person_view(run)
            raise StepFailed("\"%s\" of %s lists %s, no row of %s, %s, %s" % (
                tab, name, list(_tab_rows(v, kind).values()) if v else None, _period_text(), item, income))
        row = row_of(shown)
        # The tax lies right of the window: the grid scrolled sideways until the row shows it.
        grid = next(g for g in shown.widgets if g.get("name") == "grid%d" % kind)
        seen = _tab_rows(shown, kind).get(row, [])
        for _ in range(12):
            if s._has_amount(seen, tax):
                break
            x, y = centre(grid["rect"])
            run.stage.expect_on_top(shown, x, y, "the grid of \"%s\"" % tab)
            run.stage.xdo("mousemove", x, y, "click", 7)
            before = seen
            try:
                run.stage.wait_until("the grid of \"%s\" scrolled" % tab, lambda: (
                    lambda v: v if v and _tab_rows(v, kind).get(row, []) != before else None)(person_view(run)),
                    guard=5)
            except StepFailed:
                break  # the grid's right edge: nothing more to show
            shown = person_view(run)
            seen = _tab_rows(shown, kind).get(row, []) if shown else []
        if not s._has_amount(seen, tax):
            raise StepFailed("the row of %s on \"%s\" never shows the tax %s (at its right: %s)" % (
                name, tab, tax, seen))


FAMILY_STEPS = [
    ("query-families", find_each_family),
    ("query-family-details", open_each_family_detail),
    ("query-persons", find_each_person),
]


# Each payment the walk made: (return, amount), all of January, paid today by agreement.
PAYMENTS = [
    ("综合所得预扣预缴表", "600.00"),
    ("非居民代扣代缴表", "4180.00"),
    ("分类所得代扣代缴表", "2640.00"),
    ("限售股转让所得扣缴表", "880.00"),
]


def payment_view(run):
    """The main frame while it shows the payment query."""
    s = _s()
    return next((w for w in run.stage.windows() if s._ready(run, w) and w.one(name="Tfrm_Jsjlcx")), None)


def _late_fees():
    """Each payment's late fee by hand (January's tax was due on 15 February; each deduction took
    the fee of the days up to today): (return, fee), none for a payment made in time."""
    from scenario_pay import _late_fee
    deadline = time.strftime("%Y") + "-02-15"
    fees = [(name, _late_fee(amount, deadline)) for name, amount in PAYMENTS]
    return [(name, fee) for name, fee in fees if decimal.Decimal(fee) > 0]


def find_each_payment(run):
    """"缴税记录查询" from the home page lists, for this month's payment dates, each payment under its
    return's name with January as its period, the amount paid, the day and the kind (tax proper),
    and beside it the late fee the same deduction took, under the same return with the kind
    滞纳金 and its amount."""
    s = _s()
    _home_link(run, "btnQuery04", "缴税记录查询")
    today = time.strftime("%Y-%m-%d")
    fees = _late_fees()

    def rows():
        v = payment_view(run)
        found = {}
        for g, c in (v.cells() if v else []):
            if g.get("name") == "gridPayments":
                found.setdefault(c["row"], []).append((c.get("text") or "").strip())
        return list(found.values())

    def paid(row, name, amount, kind):
        # 税款所属月份, 报表类型, 电子税票号, 缴税金额, 缴税日期, 税款种类 (缴税方式 lies right of the window)
        return (len(row) >= 6 and row[0] == _period_text() and row[1] == name and s._has_amount([row[3]], amount)
                and row[4].startswith(today) and row[5] == kind)

    def listed():
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("querying the payments, the program said: %s" % s.message_text(w))
        shown = rows()
        return (all(any(paid(r, name, amount, "正税") for r in shown) for name, amount in PAYMENTS)
                and all(any(paid(r, name, fee, "滞纳金") for r in shown) for name, fee in fees)
                and sum(1 for r in shown if len(r) >= 6 and r[5] == "滞纳金") == len(fees))
    try:
        run.stage.wait_until("each payment and its late fee under its return's name with its amount", listed,
                             guard=60)
    except StepFailed:
        raise StepFailed("the payment query lists %s, not %s with the late fees %s" % (rows(), PAYMENTS, fees))


PAYMENT_STEPS = [
    ("query-payments", find_each_payment),
]
