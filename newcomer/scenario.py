"""The newcomer's steps, in order. Each step does what a person would do on the screen and waits
for what a person would wait for; where to click comes from the probe's description of the windows.
A message box nobody expected ends the step with its text.
"""
import os
import re

from harness import StepFailed, centre

# The stand-in's test company and account.
TAXPAYER_NUMBER = "91110000TEST00001X"
ACCOUNT = "test001"
PASSWORD = "Test@1234"
DECLARE_PASSWORD = "Sbmm1234"
REGION_TYPED = "北京"
REGION_NAME = "北京市"
# The tax handler the wizard files.
HANDLER_NAME = "李会计"
HANDLER_MOBILE = "13912345678"

# The payees: two added by hand, one imported from a workbook; the wages of January.
PAYEES = [
    {"name": "张三", "id": "110101199003074514", "mobile": "13800000001", "wage": "12000.00"},
    {"name": "李四", "id": "110101198805126079", "mobile": "13800000002", "wage": "8000.00"},
    {"name": "王五", "id": "11010119920815201X", "mobile": "13800000003", "wage": "15000.00"},
]
IMPORTED = PAYEES[2]


class Run:
    """What the steps share: the stage and what earlier steps found."""

    def __init__(self, stage):
        self.stage = stage
        self.found = {}

    def expected_error(self, line):
        """An [ERROR] line the user caused on purpose; this run causes none."""
        return False

    # -- finding ---------------------------------------------------------------------------------

    def window(self, what, **kw):
        return self.stage.wait_window(what, lambda w: _matches(w, **kw))

    def front(self, what, **kw):
        """Waits until the window is the active one, so that typed keys go to it; an unexpected
        message box in front ends the step with its text."""
        def look():
            windows = self.stage.windows()
            boxes = [w for w in windows if w.cls == "QMessageBox" and w.active]
            if boxes and not _matches(boxes[0], **kw):
                raise StepFailed("waiting for %s, the program said: %s" % (what, message_text(boxes[0])))
            return next((w for w in windows if _matches(w, **kw) and w.active), None)
        return self.stage.wait_until(what + " (in front)", look)

    def widget(self, what, window_kw, **kw):
        """(window, widget): a widget of a window in front."""
        def look():
            for w in self.stage.windows():
                if w.cls == "QMessageBox" and w.active and not _matches(w, **window_kw):
                    raise StepFailed("waiting for %s, the program said: %s" % (what, message_text(w)))
                if _matches(w, **window_kw):
                    found = w.one(**kw)
                    if found:
                        return w, found
            return None
        return self.stage.wait_until(what, look)

    # -- doing -----------------------------------------------------------------------------------

    def click(self, window, widget):
        self.stage.click_widget(window, widget)

    def click_named(self, what, window_kw, enabled=True, **kw):
        win, w = self.widget(what, window_kw, enabled=enabled, **kw)
        self.click(win, w)
        return win, w

    def type_into(self, what, window_kw, text, **kw):
        """Clicks an edit, empties it with the keys a person would use and types the text; the
        edit must then hold it."""
        win, edit = self.widget(what, window_kw, **kw)
        self.click(win, edit)
        self.stage.key("ctrl+a", "BackSpace")
        self.stage.type(text)
        if edit.get("password"):
            return
        name = edit.get("name")
        if name:
            self.widget("%s to read \"%s\"" % (what, text), window_kw, name=name, pred=lambda w: w.get("text") == text)

    def answer(self, text_part, button):
        """Answers the message box that says text_part with the button of that caption."""
        box = self.stage.wait_window("a message saying \"%s\"" % text_part,
                                     lambda w: w.cls == "QMessageBox" and text_part in message_text(w))
        b = box.one(text=button)
        if not b:
            raise StepFailed("the message \"%s\" has no button \"%s\": %s" % (message_text(box), button, box.texts()))
        self.click(box, b)
        self.stage.wait_gone("the message to close", lambda w: w.wid == box.wid)

    def no_message(self):
        for w in self.stage.windows():
            if w.cls == "QMessageBox":
                raise StepFailed("the program said: %s" % message_text(w))


def message_text(box):
    label = box.one(name="qt_msgbox_label")
    return label.get("text", "") if label else " ".join(box.texts())


def _matches(w, title=None, cls=None, name=None, contains=None):
    if title is not None and w.title != title:
        return False
    if cls is not None and not w.cls.endswith(cls):
        return False
    if name is not None and w.name != name:
        return False
    if contains is not None and not any(contains in t for t in w.texts()):
        return False
    return True


# ------------------------------------------------------------------------------------------------
# The region and edition

AREA = dict(title="选择地区和版本")
SEARCH_POP = "TFrmIntelligentSearchPop"


def start_program(run):
    run.stage.launch("startgate")
    run.front("the region dialog", **AREA)


def choose_region(run):
    dlg = run.front("the region dialog", **AREA)
    area = dlg.one(text="请选择地区")
    if not area:
        raise StepFailed("the region dialog shows no \"请选择地区\" label: %s" % dlg.texts())
    run.click(dlg, area)
    # The search box drops below the label; a click on it opens the pop-up with its edit.
    dlg, box = run.widget("the region search box", AREA, cls="qwt::kit::TIntelligentSearch")
    run.click(dlg, box)
    pop = run.stage.wait_window("the region search pop-up", lambda w: w.cls.endswith(SEARCH_POP))
    edit = next((x for x in pop.widgets if "Edit" in x.get("class", "")), None)
    if edit is None:
        raise StepFailed("the search pop-up has no edit: %s" % [x.get("class") for x in pop.widgets])
    # The pop-up must show on the screen over the dialog before anyone can type into it.
    run.stage.expect_on_top(pop, *centre(edit["rect"]), what="the pop-up's edit")
    run.stage.wait_until("the pop-up's edit to take the keys", lambda: any(
        w.cls.endswith(SEARCH_POP) and any(x.get("focus") and "Edit" in x.get("class", "") for x in w.widgets)
        for w in run.stage.windows()))
    run.stage.type(REGION_TYPED)

    def listed():
        for w in run.stage.windows():
            if w.cls.endswith(SEARCH_POP):
                typed = next((x.get("text") for x in w.widgets if "Edit" in x.get("class", "")), None)
                cells = [c for _, c in w.cells()]
                if typed == REGION_TYPED and cells and cells[0]["text"].strip() == REGION_NAME:
                    return w, cells[0]
        return None
    pop, cell = run.stage.wait_until("\"%s\" first in the pop-up after typing \"%s\"" % (REGION_NAME, REGION_TYPED),
                                     listed)
    run.stage.click_in(pop, *centre(cell["rect"]), what="\"%s\"" % REGION_NAME)
    run.stage.wait_gone("the search pop-up to close", lambda w: w.cls.endswith(SEARCH_POP))
    run.widget("the chosen region on the dialog", AREA, text=REGION_NAME)


def enter_system(run):
    run.click_named("the enter button", AREA, cls="qwt::launcher::TMosselImageButton")
    run.stage.wait_gone("the region dialog to close", lambda w: w.title == AREA["title"])


# ------------------------------------------------------------------------------------------------
# The registration wizard

WIZARD = dict(name="TFrmRegisteCompany")


def wizard_page(run):
    """The class of the wizard's page on show."""
    win = run.front("the registration wizard", **WIZARD)
    for w in win.widgets:
        for page in ("TFrameBaseInfo_STD", "TframeTaxInfo", "TframeTaxorCollect", "TframeDBBackup"):
            if w.get("class", "").endswith(page):
                return page
    return None


def wizard_next(run, page):
    """Clicks the next button and waits until the wizard shows another page or closes."""
    run.click_named("the wizard's next button", WIZARD, name="btnNext")

    def moved():
        windows = run.stage.windows()
        for w in windows:
            if w.cls == "QMessageBox":
                raise StepFailed("on the wizard's page %s the program said: %s" % (page, message_text(w)))
        wiz = next((w for w in windows if _matches(w, **WIZARD)), None)
        if wiz is None:
            return "closed"
        shown = next((x.get("class", "") for x in wiz.widgets if x.get("class", "").endswith(
            ("TFrameBaseInfo_STD", "TframeTaxInfo", "TframeTaxorCollect", "TframeDBBackup"))), "")
        return shown and not shown.endswith(page) and shown
    return run.stage.wait_until("the wizard to leave the page %s" % page, moved)


def wizard_company(run):
    if wizard_page(run) != "TFrameBaseInfo_STD":
        raise StepFailed("the wizard does not open at the company page")
    run.type_into("the taxpayer number", WIZARD, TAXPAYER_NUMBER, name="edtNSRSBH")
    run.type_into("the taxpayer number again", WIZARD, TAXPAYER_NUMBER, name="edtQRNSRSBH")
    wizard_next(run, "TFrameBaseInfo_STD")


def wizard_tax_info(run):
    if wizard_page(run) != "TframeTaxInfo":
        raise StepFailed("the wizard's second page is not the tax information")
    wizard_next(run, "TframeTaxInfo")


def wizard_handler(run):
    if wizard_page(run) != "TframeTaxorCollect":
        raise StepFailed("the wizard's third page is not the tax handler")
    run.type_into("the handler's name", WIZARD, HANDLER_NAME, name="edt_XM")
    run.type_into("the handler's mobile", WIZARD, HANDLER_MOBILE, name="edt_SJ")
    wizard_next(run, "TframeTaxorCollect")


def wizard_backup(run):
    if wizard_page(run) != "TframeDBBackup":
        raise StepFailed("the wizard's last page is not the backup")
    if wizard_next(run, "TframeDBBackup") != "closed":
        raise StepFailed("the wizard stayed open after its last page")


# ------------------------------------------------------------------------------------------------
# The login

LOGIN = dict(cls="Tfrm_LoginViewer")


def log_in(run):
    run.front("the login window", **LOGIN)
    run.type_into("the account", LOGIN, ACCOUNT, name="edtAccount")
    run.type_into("the password", LOGIN, PASSWORD, name="edtPassword")
    run.click_named("the login button", LOGIN, name="btnStatic")
    run.stage.wait_gone("the login window to close", lambda w: w.cls.endswith("Tfrm_LoginViewer"))
    home(run)


def home(run):
    """The main frame with the home page, in front."""
    return run.stage.wait_until("the home page in front", lambda: next(
        (w for w in run.stage.windows() if w.active and w.one(name="frm_QWTHomePage")), None))


# ------------------------------------------------------------------------------------------------
# The staff register

STAFF_TILE = "TNaturalPersonCell"


def open_tile(run, tile_class, view_check, what):
    main = home(run)
    tile = main.one(pred=lambda w: w.get("class", "").endswith(tile_class))
    if not tile:
        raise StepFailed("the home page has no %s tile" % what)
    run.click(main, tile)
    return run.stage.wait_until(what + " open", view_check)


def staff_view(run):
    """(main window, whether the staff screen shows)."""
    for w in run.stage.windows():
        if w.active and any(_plain_has(x, "人员信息采集") for x in w.widgets) and w.one(text="添加"):
            return w
    return None


def _plain_has(widget, text):
    return text in (widget.get("text") or "")


def open_staff(run):
    open_tile(run, STAFF_TILE, lambda: staff_view(run), "the staff collection screen")


def add_payee(run, payee):
    view = staff_view(run) or run.stage.wait_until("the staff screen", lambda: staff_view(run))
    run.click(view, view.one(text="添加"))
    editor = run.stage.wait_until("the payee editor", lambda: next(
        (w for w in run.stage.windows() if w.active and w.one(text="保存") and w.wid != view.wid), None))
    kw = dict(name=editor.name) if editor.name else dict(cls=editor.cls)
    fields = [("name", ("姓名",)), ("id", ("证件号码", "身份证件号码")), ("mobile", ("手机号码",))]
    for key, captions in fields:
        edit = _edit_beside(editor, captions)
        if not edit:
            raise StepFailed("the payee editor has no edit for %s" % "/".join(captions))
        run.click(editor, edit)
        run.stage.key("ctrl+a", "BackSpace")
        run.stage.type(payee[key])
    run.click_named("the editor's save button", kw, text="保存")
    run.stage.wait_gone("the payee editor to close", lambda w: w.wid == editor.wid)
    run.no_message()


def _edit_beside(window, captions):
    """The edit right of a label with one of the captions (a person reads the caption first)."""
    for label in window.widgets:
        text = (label.get("text") or "").replace("*", "").replace("：", "").replace(":", "").strip()
        if text not in captions:
            continue
        lx, ly, lw, lh = label["rect"]
        best = None
        for w in window.widgets:
            if "Edit" not in w.get("class", "") and "Combo" not in w.get("class", ""):
                continue
            x, y, ww, hh = w["rect"]
            if x >= lx + lw - 4 and abs((y + hh / 2) - (ly + lh / 2)) < max(hh, lh) and (
                    best is None or x < best["rect"][0]):
                best = w
        if best:
            return best
    return None


def add_two_payees(run):
    for p in PAYEES[:2]:
        add_payee(run, p)


def import_payee(run):
    raise StepFailed("the staff screen's import is not reached yet")


def report_payees(run):
    raise StepFailed("the staff screen's report is not reached yet")


# ------------------------------------------------------------------------------------------------
# Comprehensive income

def open_income(run):
    raise StepFailed("comprehensive income is not reached yet")


def fill_wages(run):
    raise StepFailed("the fill view is not reached yet")


def calculate(run):
    raise StepFailed("the calculation is not reached yet")


def declare(run):
    raise StepFailed("the declaration is not reached yet")


def export_details(run):
    raise StepFailed("the export is not reached yet")


STEPS = [
    ("start", start_program),
    ("region", choose_region),
    ("enter", enter_system),
    ("wizard-company", wizard_company),
    ("wizard-taxinfo", wizard_tax_info),
    ("wizard-handler", wizard_handler),
    ("wizard-backup", wizard_backup),
    ("login", log_in),
    ("staff-open", open_staff),
    ("staff-add", add_two_payees),
    ("staff-import", import_payee),
    ("staff-report", report_payees),
    ("income-open", open_income),
    ("income-fill", fill_wages),
    ("income-calc", calculate),
    ("income-declare", declare),
    ("income-export", export_details),
]

# The last step that passes with the code of today; NEWCOMER_FULL=1 runs on from there.
DEFAULT_LAST = "start"
