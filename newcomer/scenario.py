"""The newcomer's steps, in order. Each step does what a person would do on the screen and waits
for what a person would wait for; where to click comes from the probe's description of the windows.
A message box nobody expected ends the step with its text.
"""
import os
import re

import notices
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
    # January: the wage less the basic deduction of 5,000.00 at 3 %.
    {"name": "张三", "id": "110101199003074514", "mobile": "13800000001", "wage": "12000.00", "tax": "210.00"},
    {"name": "李四", "id": "110101198805126078", "mobile": "13800000002", "wage": "8000.00", "tax": "90.00"},
    # Imported: a woman, so that the sex the program takes from the number is not the others'.
    {"name": "王芳", "id": "110101199208152029", "mobile": "13800000003", "wage": "15000.00", "tax": "300.00"},
]
IMPORTED = PAYEES[2]


def sex_and_birth(number):
    """What an 18-digit resident identity number says of its holder: the sex (the 17th digit, odd
    for a man) and the birth date (digits 7 to 14)."""
    return ("男" if int(number[16]) % 2 else "女"), "%s-%s-%s" % (number[6:10], number[10:12], number[12:14])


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
            # The keyboard's window is the X server's to say: Qt may not count a window active
            # that the window manager focused while a box of it was closing, yet keys reach it.
            focused = self.stage.x_focus()
            return next((w for w in windows if _matches(w, **kw) and (w.active or w.wid == focused)), None)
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
        name = edit.get("name")
        if name:
            # The keys that empty it go where the caret is: the person sees it in the edit first,
            # or they would empty the field before.
            self.widget("%s to take the keys" % what, window_kw, name=name, pred=lambda w: w.get("focus"))
        self.stage.key("ctrl+a", "BackSpace")
        if name and not edit.get("password"):
            # Some edits show their hint as text and only turn into password edits on focus.
            _, edit = self.widget(what, window_kw, name=name)
        if edit.get("password") or not name:
            self.stage.type(text)
            return

        def read_back():
            for w in self.stage.windows():
                if _matches(w, **window_kw):
                    found = w.one(name=name)
                    if found:
                        return found.get("text")
            return None
        self.stage.type_checked(text, read_back, what)

    def answer(self, text_part, button):
        """Answers the message box that says text_part with the button of that caption."""
        # In front first, as a person sees it before answering: a box answered while the window
        # manager still maps it leaves the focus nowhere.
        box = self.stage.wait_window("a message saying \"%s\" (in front)" % text_part,
                                     lambda w: w.cls == "QMessageBox" and w.active and text_part in message_text(w))
        b = box.one(text=button)
        if not b:
            raise StepFailed("the message \"%s\" has no button \"%s\": %s" % (message_text(box), button, box.texts()))
        self.stage.click_to_close(box, b)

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


def _inside(rect, outer):
    x, y = centre(rect)
    return outer[0] <= x < outer[0] + outer[2] and outer[1] <= y < outer[1] + outer[3]


def search_pop(run):
    """(window, edit, cells) of a search box's pop-up on show: a window of its own, or a child
    dropped down inside a dialog."""
    for w in run.stage.windows():
        if w.cls.endswith(SEARCH_POP):
            area = w.rect
        else:
            pop = w.one(pred=lambda x: x.get("class", "").endswith(SEARCH_POP))
            if not pop:
                continue
            area = pop["rect"]
        edit = next((x for x in w.widgets if "Edit" in x.get("class", "") and _inside(x["rect"], area)), None)
        cells = [c for _, c in w.cells() if _inside(c["rect"], area)]
        return w, edit, cells
    return None


def choose_region(run):
    dlg = run.front("the region dialog", **AREA)
    area = dlg.one(text="请选择地区")
    if not area:
        raise StepFailed("the region dialog shows no \"请选择地区\" label: %s" % dlg.texts())
    run.click(dlg, area)
    # The search box drops below the label; a click on it opens the pop-up with its edit.
    dlg, box = run.widget("the region search box", AREA, cls="qwt::kit::TIntelligentSearch")
    run.click(dlg, box)
    win, edit, _ = run.stage.wait_until("the region search pop-up", lambda: search_pop(run))
    if edit is None:
        raise StepFailed("the search pop-up has no edit")
    # The pop-up must show on the screen before anyone can type into it.
    run.stage.expect_on_top(win, *centre(edit["rect"]), what="the pop-up's edit")
    run.stage.wait_until("the pop-up's edit to take the keys", lambda: (lambda p: p and p[1] and p[1].get("focus"))(
        search_pop(run)))
    run.stage.type_checked(REGION_TYPED, lambda: (lambda p: p and p[1] and p[1].get("text"))(search_pop(run)),
                           "the region search")

    def listed():
        p = search_pop(run)
        if p and p[1] and p[1].get("text") == REGION_TYPED and p[2] and p[2][0]["text"].strip() == REGION_NAME:
            return p[0], p[2][0]
        return None
    win, cell = run.stage.wait_until("\"%s\" first in the pop-up after typing \"%s\"" % (REGION_NAME, REGION_TYPED),
                                     listed)
    run.stage.click_in(win, *centre(cell["rect"]), what="\"%s\"" % REGION_NAME)
    run.stage.wait_until("the search pop-up to close", lambda: not search_pop(run))
    run.widget("the chosen region on the dialog", AREA, text=REGION_NAME)


def enter_system(run):
    run.click_named("the enter button", AREA, cls="qwt::launcher::TMosselImageButton")
    run.stage.wait_gone("the region dialog to close", lambda w: w.title == AREA["title"])
    # The host starts; on a new installation it opens at the registration wizard.
    run.front("the registration wizard", **WIZARD)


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


def wizard_step(page, what, fields, closes=False):
    """A step through one wizard page: the page must be on show, its edits get their texts, and
    the next button leads on (after the last page, the wizard closes)."""
    def step(run):
        if wizard_page(run) != page:
            raise StepFailed("the wizard does not show %s" % what)
        for name, text, label in fields:
            run.type_into(label, WIZARD, text, name=name)
        left = wizard_next(run, page)
        if closes and left != "closed":
            raise StepFailed("the wizard stayed open after %s" % what)
    return step


wizard_company = wizard_step("TFrameBaseInfo_STD", "the company page", [
    ("edtNSRSBH", TAXPAYER_NUMBER, "the taxpayer number"),
    ("edtQRNSRSBH", TAXPAYER_NUMBER, "the taxpayer number again")])
wizard_tax_info = wizard_step("TframeTaxInfo", "the tax information", [])
wizard_handler = wizard_step("TframeTaxorCollect", "the tax handler page", [
    ("edt_XM", HANDLER_NAME, "the handler's name"),
    ("edt_SJ", HANDLER_MOBILE, "the handler's mobile")])
wizard_backup = wizard_step("TframeDBBackup", "the backup page", [], closes=True)


# ------------------------------------------------------------------------------------------------
# The login

LOGIN = dict(cls="Tfrm_LoginViewer")


def acknowledge_notices(run):
    """The notices a person reads and acknowledges when they come up: the security notice (tick
    "我已知晓", then 确定)."""
    tips = next((w for w in run.stage.windows() if w.name == "frm_SecurityTips"), None)
    if not tips:
        return False
    kw = dict(name="frm_SecurityTips")
    run.click_named("the notice's \"我已知晓\"", kw, name="chkZx")
    run.widget("\"我已知晓\" ticked", kw, name="chkZx", pred=lambda w: w.get("checked"))
    run.click_named("the notice's 确定", kw, name="btnOk")
    run.stage.wait_gone("the security notice to close", lambda w: w.name == "frm_SecurityTips")
    return True


def log_in(run):
    run.stage.wait_until("the login window or a notice over it", lambda: any(
        w.cls.endswith(LOGIN["cls"]) or w.name == "frm_SecurityTips" for w in run.stage.windows()))
    acknowledge_notices(run)
    run.front("the login window", **LOGIN)
    run.type_into("the account", LOGIN, ACCOUNT, name="edtAccount")
    run.type_into("the password", LOGIN, PASSWORD, name="edtPassword")
    run.click_named("the login button", LOGIN, name="btnStatic")
    run.stage.wait_gone("the login window to close", lambda w: w.cls.endswith("Tfrm_LoginViewer"))
    home(run)


def home(run):
    """The main frame with the home page, in front."""
    return run.stage.wait_until("the home page in front", lambda: next(
        (w for w in run.stage.windows() if _ready(run, w) and w.one(name="frm_QWTHomePage")), None))


# ------------------------------------------------------------------------------------------------
# The home page and its month

MAIN = dict(name="Tfrm_MainFrame")


def front_main(run):
    """The main frame (the window that holds the home page or a view), in front."""
    def look():
        windows = run.stage.windows()
        for w in windows:
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("the program said: %s" % message_text(w))
        return next((w for w in windows if _ready(run, w)), None)
    return run.stage.wait_until("the main frame in front", look)


def choose_january(run):
    """The income month on the home page set to January of this year, through its month picker."""
    choose_month(run, 1)


MONTH_NAMES = "一二三四五六七八九十"


def choose_month(run, month):
    """The income month on the home page set to that month of this year, through its month picker."""
    main = home(run)
    arrow = main.one(name="imgSDYF")
    if not arrow:
        raise StepFailed("the home page has no month picker")
    run.click(main, arrow)
    captions = (str(month), "%d月" % month, "%02d月" % month, (MONTH_NAMES[month - 1] if month <= 10 else "") + "月")
    _, cell = run.widget("month %d in the month picker" % month, MAIN,
                         pred=lambda w: _plain(w.get("text")) in captions)
    main = front_main(run)

    def month_cell():
        return next((w.one(pred=lambda x: _plain(x.get("text")) in captions) for w in run.stage.windows()
                     if _matches(w, **MAIN)), None)

    def shown():
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("choosing month %d, the program said: %s" % (month, message_text(w)))
        return any(_matches(w, **MAIN) and w.one(name="dtSDYF", pred=lambda x: re.search(
            r"(^|\D)0?%d(\D|$)" % month, (x.get("text") or "")[4:]) is not None) for w in run.stage.windows())
    run.stage.click_until("the home page's month to read %d" % month, lambda: run.click(main, cell), shown,
                          month_cell)


def _plain(text):
    return re.sub(r"<[^>]*>", "", text or "").strip()


# ------------------------------------------------------------------------------------------------
# The staff register

STAFF_TILE = "TNaturalPersonCell"


def open_tile(run, tile_class, view_check, what):
    main = home(run)
    tile = main.one(pred=lambda w: w.get("class", "").endswith(tile_class))
    if not tile:
        raise StepFailed("the home page has no %s tile" % what)
    # A click the program did not take while the tile still shows (seen after the second start) is
    # made once more, as a person clicks again, and said as a finding.
    def tile_shown():
        return any(w.one(pred=lambda x: x.get("class", "").endswith(tile_class)) for w in run.stage.windows())
    return run.stage.click_until(what + " open", lambda: run.click(main, tile), view_check, tile_shown)


def staff_view(run):
    """The window in front while it shows the staff collection screen."""
    for w in run.stage.windows():
        if w.cls == "QMessageBox" and w.active:
            raise StepFailed("the program said: %s" % message_text(w))
        if _ready(run, w) and w.one(name="Tfrm_PayeeCollect") and w.one(name="btnAdd", enabled=True):
            return w
    return None


def _button(window, caption):
    """A visible, enabled control showing the caption."""
    for w in window.widgets:
        if _plain(w.get("text")) == caption and w.get("enabled"):
            return w
    return None


def click_button(run, window_check, caption):
    win = run.stage.wait_until("the button \"%s\"" % caption, lambda: (lambda w: w and _button(w, caption) and w)(
        window_check()))
    run.click(win, _button(win, caption))
    return win


def open_staff(run):
    open_tile(run, STAFF_TILE, lambda: staff_view(run), "the staff collection screen")


def staff_action(run, name, what):
    """Clicks one of the staff screen's buttons (by its object name)."""
    view = run.stage.wait_until("the staff screen", lambda: staff_view(run))
    run.click(view, view.one(name=name))
    return view


def expect_message(run, what, must_contain):
    """The message an action ends with: it must say must_contain; the person closes it."""
    def look():
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                return w
        return None
    box = run.stage.wait_until("the message after %s" % what, look)
    text = message_text(box)
    if must_contain not in text:
        raise StepFailed("after %s the program said: %s" % (what, text))
    run.stage.click_to_close(box, box.one(text="确定") or box.one(cls="QPushButton"))
    return text


def add_payee(run, payee):
    view = staff_action(run, "btnAdd", "添加")
    editor = run.front("the payee editor", name="Tfrm_PayeeEdit")
    kw = dict(name="Tfrm_PayeeEdit")
    run.type_into("the name", kw, payee["name"], name="edtXM")
    run.type_into("the identity number", kw, payee["id"], name="edtZZHM")
    run.type_into("the mobile number", kw, payee["mobile"], name="edtLXDH")
    # The editor offers today as the hiring date; these payees were hired in January.
    hired = editor.one(name="dtRZSGRQ")
    if hired and (hired.get("text") or "").strip() != "2026-01-01":
        run.click(editor, hired)
        run.stage.key("ctrl+a")
        run.stage.type("2026-01-01")
        run.widget("the hiring date to read 2026-01-01", kw, name="dtRZSGRQ",
                   pred=lambda w: w.get("text") == "2026-01-01")
    run.click_named("the editor's save button", kw, name="btnSave")

    def saved():
        windows = run.stage.windows()
        for w in windows:
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("saving %s, the program said: %s" % (payee["name"], message_text(w)))
        if any(w.name == "Tfrm_PayeeEdit" for w in windows):
            return None
        v = staff_view(run)
        return v and any(c["text"] == payee["name"] for _, c in v.cells())
    run.stage.wait_until("%s in the register" % payee["name"], saved)


def add_two_payees(run):
    for p in PAYEES[:2]:
        add_payee(run, p)


def payee_workbook(run):
    """The workbook the person fills in beside the program: one payee, the register's columns."""
    import openpyxl
    folder = os.path.join(run.stage.home, "Documents")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "新员工.xlsx")
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(["工号", "姓名", "证件类型", "证件号码", "国籍(地区)", "性别", "出生日期", "人员状态",
               "任职受雇从业类型", "任职受雇从业日期", "离职日期", "手机号码", "是否残疾", "是否孤老", "是否烈属",
               "是否扣除减除费用"])
    p = IMPORTED
    # 性别 and 出生日期 left empty: the program takes them from the identity number.
    ws.append(["003", p["name"], "居民身份证", p["id"], "中国", "", "", "正常", "雇员", "2026-01-01",
               "", p["mobile"], "否", "否", "否", "是"])
    wb.save(path)
    return path


def choose_file(run, path):
    """Types the path into the file dialog in front and accepts it."""
    dlg = run.stage.wait_until("the file dialog", lambda: next(
        (w for w in run.stage.windows() if w.active and w.cls == "QFileDialog"), None))
    edit = dlg.one(name="fileNameEdit")
    if not edit:
        raise StepFailed("the file dialog has no file name edit")
    run.click(dlg, edit)
    run.stage.key("ctrl+a", "BackSpace")
    run.stage.type(path)
    run.stage.key("Return")
    run.stage.wait_gone("the file dialog to close", lambda w: w.wid == dlg.wid)


def import_payee(run):
    path = payee_workbook(run)
    staff_action(run, "btnImport", "导入")
    choose_file(run, path)
    expect_message(run, "the import", "成功1人，失败0人")
    run.stage.wait_until("%s in the register" % IMPORTED["name"], lambda: (lambda v: v and any(
        c["text"] == IMPORTED["name"] for _, c in v.cells()))(staff_view(run)))
    # The register lists the sex and the birth date the number gives, which the workbook left out.
    sex, birth = sex_and_birth(IMPORTED["id"])
    wanted = {"性别": sex, "出生日期": birth}
    got = {}

    def listed():
        got.clear()
        got.update(row_by_header(staff_view(run), IMPORTED["name"], wanted))
        return got == wanted
    try:
        run.stage.wait_until("the register's row of %s to show %s" % (IMPORTED["name"], wanted), listed, guard=10)
    except StepFailed:
        raise StepFailed("the register's row of the imported %s (%s) shows %s, not %s"
                         % (IMPORTED["name"], IMPORTED["id"], got, wanted))


def row_by_header(window, key, captions):
    """{caption: text} of the cells, under the header sections of those captions, of the grid row
    holding a cell that reads key; a caption with no section or no cell on show is left out."""
    if not window:
        return {}
    headers = [w for w in window.widgets if w.get("sections")]
    for grid in window.widgets:
        cells = grid.get("cells") or []
        hit = next((c for c in cells if (c.get("text") or "").strip() == key), None)
        if not hit:
            continue
        row = [c for c in cells if c["row"] == hit["row"]]
        gx, gy, gw, gh = grid["rect"]
        # The grid's own header: inside its rectangle, else the nearest one above it that spans it.
        own = [h for h in headers if _inside(h["rect"], grid["rect"])] or sorted(
            (h for h in headers if h["rect"][1] < gy + gh and h["rect"][0] < gx + gw
             and h["rect"][0] + h["rect"][2] > gx), key=lambda h: abs(gy - h["rect"][1]))[:1]
        out = {}
        for h in own:
            for s in h["sections"]:
                caption = _plain(s.get("text")).lstrip("*")
                if caption not in captions or caption in out:
                    continue
                x = s["rect"][0] + s["rect"][2] // 2
                cell = next((c for c in row if c["rect"][0] <= x < c["rect"][0] + c["rect"][2]), None)
                if cell is not None:
                    out[caption] = (cell.get("text") or "").strip()
        return out
    return {}


def report_payees(run):
    staff_action(run, "btnReport", "报送")
    expect_message(run, "the report", "已报送%d人" % len(PAYEES))
    staff_action(run, "btnFeedback", "获取反馈")
    expect_message(run, "the feedback", "报送成功%d人，报送失败0人" % len(PAYEES))


# ------------------------------------------------------------------------------------------------
# Comprehensive income

def income_view(run):
    for w in run.stage.windows():
        if w.cls == "QMessageBox" and w.active:
            raise StepFailed("the program said: %s" % message_text(w))
        if w.one(name="btnTXBB") and not w.one(name="btnBack") and not _modal_over(run):
            return w
    return None


def back_to_income(run):
    """From the fill view back to the steps of comprehensive income, through "返回"."""
    fill = next((w for w in run.stage.windows() if w.one(name="btnBack", enabled=True)), None)
    if fill:
        run.click(fill, fill.one(name="btnBack"))
    return run.stage.wait_until("comprehensive income", lambda: income_view(run))


def go_home(run):
    """Back to the home page through the frame's "首页"."""
    main = front_main(run)
    if main.one(name="frm_QWTHomePage"):
        return
    button = main.one(cls="QToolButton", text="首页")
    if not button:
        raise StepFailed("the main frame has no \"首页\": %s" % main.texts()[:10])
    run.click(main, button)
    home(run)


def open_income(run):
    go_home(run)
    choose_january(run)
    open_tile(run, "TIntegratedDeclareCell", lambda: income_view(run), "comprehensive income")


def _ready(run, w):
    """The main frame with nothing modal over it: what a person's click reaches. The window manager
    may leave it without the focus after a box closes; the click gives it back."""
    return w.name == MAIN["name"] and not _modal_over(run)


def _modal_over(run):
    """A modal window on show: the main frame behind it takes no clicks. After a modal box closes
    the window manager may leave the main frame without the focus; a person's click gives it."""
    return any(w.modal for w in run.stage.windows())


def acknowledge_deduction_hint(run):
    """The hint to download the special deductions first, which a person reads, ticks "本月不再提示"
    on and closes; it comes when the fill view opens."""
    # The hint can come a moment after the fill view shows ready: "no hint" only on a settled screen.
    hint = run.stage.wait_settled(
        "the deduction hint", lambda ws: next((w for w in ws if w.cls.endswith("Tfrm_ZxfjkcHint")), None),
        lambda ws: not any(w.modal for w in ws) and any(w.name == MAIN["name"] and w.one(name="btn_Add") for w in ws))
    if hint is None:
        return
    kw = dict(cls="Tfrm_ZxfjkcHint")
    run.click_named("\"本月不再提示\"", kw, name="chk1")
    run.widget("\"本月不再提示\" ticked", kw, name="chk1", pred=lambda w: w.get("checked"))
    run.click_named("the hint's 确定", kw, name="btnSave", text="确定")
    run.stage.wait_gone("the deduction hint to close", lambda w: w.cls.endswith("Tfrm_ZxfjkcHint"))


def fill_wages(run):
    view = run.stage.wait_until("comprehensive income", lambda: income_view(run))
    cell = next((c for _, c in view.cells() if c["text"].strip() in ("正常工资薪金", "正常工资薪金所得")), None)
    if not cell:
        raise StepFailed("the income items list no 正常工资薪金")
    run.stage.click_in(view, *centre(cell["rect"]), what="正常工资薪金")
    acknowledge_deduction_hint(run)

    # The question can follow the fill view's loading: "no question" only on a settled screen.
    question = run.stage.wait_settled(
        "the import wizard's question", lambda ws: next((w for w in ws if w.cls == "QMessageBox" and
                                                         "导入正常工资薪金数据向导" in message_text(w)), None),
        lambda ws: not any(w.modal for w in ws) and any(w.one(name="btn_Add") for w in ws))
    if question:
        # The wages are entered by hand here, not through the import wizard.
        run.answer("导入正常工资薪金数据向导", "否")
    open_wage_editor(run)
    for p in PAYEES:
        add_wage(run, p)
    close_wage_editor(run)


EDITOR = dict(name="TFrm_YJYKReportEdit")


def open_wage_editor(run):
    fill = run.stage.wait_until("the wage fill view", lambda: not _modal_over(run) and next(
        (w for w in run.stage.windows() if w.one(name="btn_Add", enabled=True)), None))
    run.click(fill, fill.one(name="btn_Add"))
    run.front("the wage editor", **EDITOR)


def add_wage(run, payee):
    """One payee's wage in the editor, which stays open, empty, for the next payee once saved."""
    editor = run.front("the wage editor", **EDITOR)
    run.click(editor, editor.one(name="edtZZHM"))
    run.stage.type(payee["id"])
    pop, cell = run.stage.wait_until("%s offered for the number" % payee["name"], lambda: next(
        ((w, c) for w in run.stage.windows() if w.cls.endswith(SEARCH_POP) for _, c in w.cells()
         if payee["id"] in c["text"]), None))
    run.stage.click_in(pop, *centre(cell["rect"]), what=payee["name"])
    editor = run.front("the wage editor", **EDITOR)
    sre = editor.one(name="edtSRE_GZXJ") or editor.one(name="edtSRE")
    run.click(editor, sre)
    run.stage.key("ctrl+a", "BackSpace")
    run.stage.type(payee["wage"])
    run.click(editor, editor.one(name="btnSave"))
    run.answer("新增成功", "确定")
    run.widget("the wage editor emptied for the next payee", EDITOR, name="edtZZHM",
               pred=lambda w: not w.get("text"))


def close_wage_editor(run):
    run.click_named("the editor's 取消", EDITOR, name="btnCancel")
    run.stage.wait_gone("the wage editor to close", lambda w: w.name == EDITOR["name"])

    def listed():
        fill = next((w for w in run.stage.windows() if w.one(name="btn_Add")), None)
        names = {c["text"] for _, c in fill.cells()} if fill else set()
        return all(p["name"] in names for p in PAYEES)
    run.stage.wait_until("the fill view listing the three payees", listed)


def calculate(run):
    view = back_to_income(run)
    run.click(view, view.one(name="btnTaxCalc"))

    def calculated():
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("calculating, the program said: %s" % message_text(w))
            if _ready(run, w) and (w.one(name="pcntrl_ReCalc") or w.one(name="btnReCalc")):
                names = {c["text"] for _, c in w.cells()}
                if all(p["name"] in names for p in PAYEES):
                    return w
        return None
    run.found["calc"] = run.stage.wait_until("the calculation listing the three payees", calculated)


def check_calculation(run):
    """Each payee's row of the calculation shows the wage and the tax a person works out by hand."""
    calc = run.found.get("calc") or run.stage.wait_until("the calculation view", lambda: next(
        (w for w in run.stage.windows() if _ready(run, w) and (w.one(name="pcntrl_ReCalc") or w.one(name="btnReCalc"))), None))
    rows = {}
    for grid, c in calc.cells():
        rows.setdefault((id(grid), c["row"]), []).append(c["text"].strip())
    for p in PAYEES:
        row = next((texts for texts in rows.values() if p["name"] in texts), None)
        if row is None:
            raise StepFailed("the calculation has no row of %s" % p["name"])
        # The income shows in the first columns; the tax, further right, is checked in the export.
        if not _has_amount(row, p["wage"]):
            raise StepFailed("the calculation's row of %s lacks the wage %s: %s" % (p["name"], p["wage"], row))


def _has_amount(texts, amount):
    wanted = float(amount)
    for t in texts:
        try:
            if abs(float(str(t).replace(",", "")) - wanted) < 0.005:
                return True
        except ValueError:
            pass
    return False


def declare(run):
    view = run.stage.wait_until("comprehensive income", lambda: income_view(run))
    run.click(view, view.one(name="btnSBBBS"))
    declare_view = run.stage.wait_until("the declaration view", lambda: next(
        (w for w in run.stage.windows() if _ready(run, w) and w.one(name="SJDC")), None))
    button = _declare_button(declare_view, "发送申报")
    if not button:
        raise StepFailed("the declaration view offers no \"发送申报\"")
    run.click(declare_view, button)
    _answer_declare_questions(run)

    # The send's answer, then the feedback, which the person asks for again while the servers are
    # still processing.
    for _ in range(6):
        state = run.stage.wait_until("the declaration's answer", lambda: _declare_state(run), guard=120)
        if state[0] == "success":
            return
        if state[0] == "message":
            box = state[1]
            run.stage.click_to_close(box, box.one(cls="QPushButton") or box.widgets[-1])
            continue
        view = state[1]
        feedback = _declare_button(view, "获取反馈")
        if not feedback:
            raise StepFailed("the declaration is still processing and no \"获取反馈\" is offered")
        run.click(view, feedback)
        run.stage.wait_until("the feedback's answer", lambda: _declare_state(run, busy_is_answer=False), guard=120)
    raise StepFailed("no \"申报成功\" after asking for the feedback five times")


def _declare_state(run, busy_is_answer=True):
    """("success", view) once the view says 申报成功; ("message", box) for a message that is no
    failure; ("busy", view) while the servers process; None while waiting. A failure ends the step."""
    for w in run.stage.windows():
        if w.cls == "QMessageBox" and w.active:
            text = message_text(w)
            if any(k in text for k in ("失败", "错误", "异常", "不能", "无法", "不允许", "未通过")):
                raise StepFailed("declaring, the program said: %s" % text)
            return "message", w
    view = next((w for w in run.stage.windows() if _ready(run, w) and w.one(name="SJDC")), None)
    if not view:
        return None
    texts = [_plain(x.get("text")) for x in view.widgets] + [c["text"] for _, c in view.cells()]
    if any("申报成功" in t for t in texts):
        return "success", view
    if any("申报失败" in t for t in texts):
        raise StepFailed("the declaration failed: %s" % [t for t in texts if "申报失败" in t])
    if busy_is_answer and any("处理中" in t for t in texts):
        return "busy", view
    return None


def _declare_button(view, caption):
    """The declaration view's action button of that caption. The kit's speed buttons paint their
    captions; while they do not declare them, the row tells them apart: right of the export
    drop-down come "获取反馈" (when offered) and then "发送申报"."""
    found = _button(view, caption)
    if found:
        return found
    export = view.one(name="SJDC")
    if not export:
        return None
    ey = export["rect"][1] + export["rect"][3] // 2
    row = sorted((w for w in view.widgets if w.get("class", "").endswith("TQWTSpeedButton") and w.get("enabled")
                  and abs(w["rect"][1] + w["rect"][3] // 2 - ey) <= 4 and w["rect"][0] > export["rect"][0]),
                 key=lambda w: w["rect"][0])
    if caption == "获取反馈":
        return row[0] if len(row) >= 2 else None
    if caption == "发送申报":
        return row[1] if len(row) >= 2 else (row[0] if row else None)
    return None


def _answer_declare_questions(run):
    """The questions before a send (是/确定), and the declaration password when asked."""
    def look():
        for w in run.stage.windows():
            if w.active and w.cls == "QMessageBox":
                return w
            if w.active and any(x.get("password") for x in w.widgets):
                return w
            if _ready(run, w) and w.one(name="SJDC"):
                return "view"
        return None
    for _ in range(6):
        got = run.stage.wait_until("the send to go out", look)
        if got == "view":
            return
        if got.cls == "QMessageBox":
            text = message_text(got)
            if any(k in text for k in ("失败", "错误", "异常", "不能", "无法")):
                raise StepFailed("sending, the program said: %s" % text)
            button = got.one(text="是") or got.one(text="确定") or got.one(cls="QPushButton")
            run.click(got, button)
        else:
            pwd = next(x for x in got.widgets if x.get("password"))
            run.click(got, pwd)
            run.stage.type(DECLARE_PASSWORD)
            run.stage.key("Return")
        run.stage.wait_gone("the question to close", lambda w: w.wid == got.wid)


def export_details(run):
    view = run.stage.wait_until("comprehensive income", lambda: income_view(run))
    run.click(view, view.one(name="btnTaxCalc"))

    def calc_or_note():
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and "已申报" in message_text(w):
                return "note"
            if _ready(run, w) and w.one(name="btnExport", enabled=True):
                return w
        return None
    # A declared month opens for viewing only, and says so first.
    if run.stage.wait_until("the calculation view", calc_or_note) == "note":
        run.answer("已申报", "确定")
    calc = run.stage.wait_until("the calculation view", lambda: next(
        (w for w in run.stage.windows() if _ready(run, w) and w.one(name="btnExport", enabled=True)), None))
    run.click(calc, calc.one(name="btnExport"))
    folder = os.path.join(run.stage.home, "Documents")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "一月计算明细.xlsx")
    choose_file(run, path)
    run.stage.wait_until("the exported workbook", lambda: os.path.exists(path) and os.path.getsize(path) > 0)
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True)
    rows = [[c for c in row if c is not None] for ws in wb.worksheets for row in ws.iter_rows(values_only=True)]
    for p in PAYEES:
        row = next((r for r in rows if p["name"] in [str(c) for c in r]), None)
        if row is None:
            raise StepFailed("the exported calculation details have no row of %s (%s)" % (p["name"], path))
        for what, amount in (("wage", p["wage"]), ("tax", p["tax"])):
            if not _has_amount(row, amount):
                raise StepFailed("the exported row of %s lacks the %s %s: %s (%s)" % (p["name"], what, amount, row, path))


STEPS = [
    ("start", start_program),
    ("region", choose_region),
    ("enter", enter_system),
    ("wizard-company", wizard_company),
    ("wizard-taxinfo", wizard_tax_info),
    ("wizard-handler", wizard_handler),
    ("wizard-backup", wizard_backup),
    ("login", log_in),
    ("notices", notices.open_notices),
    ("staff-open", open_staff),
    ("staff-add", add_two_payees),
    ("staff-import", import_payee),
    ("staff-report", report_payees),
    ("income-open", open_income),
    ("income-fill", fill_wages),
    ("income-calc", calculate),
    ("income-check", check_calculation),
    ("income-declare", declare),
    ("income-export", export_details),
    *__import__("scenario_pay").PAY_STEPS,
    # The system settings from the host's tool bar (scenario_settings.py).
    *__import__("scenario_settings").STEPS,
]

# The declaration query finds the month declared and opens its details (scenario_query.py).
STEPS += __import__("scenario_query").STEPS

# A non-resident labour month to "申报成功" (scenario_nonres.py).
STEPS += __import__("scenario_nonres").STEPS

# A classified-income month (an interest item) to "申报成功" (scenario_classinc.py).
STEPS += __import__("scenario_classinc").STEPS

# A restricted-share transfer in the same declaration, to its own "申报成功" (scenario_xsg.py).
STEPS += __import__("scenario_xsg").STEPS

# The query lists each family's return under its own name (scenario_query.py).
STEPS += __import__("scenario_query").FAMILY_STEPS

# Their payment (scenario_pay.py).
STEPS += __import__("scenario_pay").FAMILY_PAY_STEPS

# The payment query lists each payment (scenario_query.py).
STEPS += __import__("scenario_query").PAYMENT_STEPS

# The clerk's year: January amended, February imported, calculated and declared, a non-resident
# return of February invalidated (scenario_year.py).
STEPS += __import__("scenario_year").STEPS

# The program closed and started again finds what the walk left (scenario_restart.py), the clerk's
# year too.
STEPS += __import__("scenario_restart").STEPS
STEPS += __import__("scenario_year").RESTART_STEPS
