"""The newcomer opens "系统设置" from the host's tool bar: the settings window lists the settings
pages, each entry opens its page (the update notes a window of their own, closed again), and
"算税方式" is switched to "离线算税" and back to "在线算税", each told "保存成功，算税方式发生变化…".

Belongs after the payment steps of scenario.STEPS (the company is logged in online, its January
declared). The scenario's helpers are imported when a step runs, so that scenario.py may import
this file.
"""
from harness import StepFailed, centre

SETTINGS = "Tfrm_SystemSetting"
# Each entry of the menu and the page it opens (the update notes: a window of their own).
PAGES = [
    ("单位信息", "Tfrm_CompanyInfo"),
    ("税务信息", "Tfrm_TaxInfoMgr"),
    ("办税人员", "Tfrm_TaxDeclarerInfoMgr"),
    ("申报方式", "Tfrm_DeclareModeSet"),
    ("缴税方式", "Tfrm_PayTaxModelSet"),
    ("申报安全", "Tfrm_DeclareSecuritySet"),
    ("算税方式", "Tfrm_TaxBaseSource"),
    ("登录密码设置", "Tfrm_LogPwdMgr"),
    ("专项附加扣除下载", "TFrm_ZXFJKCDownload"),
    ("更正备份", "Tfrm_AmendBackup"),
]
UPDATE_NOTES = ("更新信息", "TfrmUpdateInfo")
SOURCE_CHANGED = "保存成功，算税方式发生变化"


def _settings(run, ready=None):
    """The settings window in front, with nothing over it (and ready says so)."""
    from scenario import message_text

    def look():
        for w in run.stage.windows():
            if w.cls == "QMessageBox" and w.active:
                raise StepFailed("in the settings, the program said: %s" % message_text(w))
        return next((w for w in run.stage.windows() if w.name == SETTINGS and w.active
                     and (ready is None or ready(w))), None)
    return run.stage.wait_until("the settings window", look)


def _entry(window, title):
    return next((c for w, c in window.cells() if w.get("name") == "SettingsMenu" and c["text"].strip() == title), None)


def open_settings(run):
    """"系统设置" of the frame's tool bar: the settings window with every settings page's entry."""
    from scenario import front_main

    main = front_main(run)
    button = main.one(name="actSystemSetting")
    if not button:
        raise StepFailed("the main frame's tool bar has no \"系统设置\": %s" % main.texts()[:12])
    run.click(main, button)
    window = _settings(run, ready=lambda w: w.one(name=PAGES[0][1]))
    missing = [t for t, _ in PAGES + [UPDATE_NOTES] if not _entry(window, t)]
    if missing:
        raise StepFailed("the settings window lacks %s" % ", ".join(missing))


def open_each_page(run):
    """Each entry once: its page shows in the window; the update notes open and are closed."""
    for title, page in PAGES[1:] + PAGES[:1]:
        window = _settings(run)
        run.stage.click_in(window, *centre(_entry(window, title)["rect"]), what=title)
        _settings(run, ready=lambda w, page=page: w.one(name=page))
    window = _settings(run)
    run.stage.click_in(window, *centre(_entry(window, UPDATE_NOTES[0])["rect"]), what=UPDATE_NOTES[0])
    notes = run.stage.wait_window("the update notes", lambda w: w.name == UPDATE_NOTES[1] and w.active)
    close = notes.one(cls="QPushButton", text="关闭") or notes.one(cls="QPushButton")
    if close:
        run.stage.click_to_close(notes, close, "the update notes to close")
    else:
        run.stage.key("Escape")
        run.stage.wait_gone("the update notes to close", lambda w: w.name == UPDATE_NOTES[1])


def _choose_source(run, option):
    """"算税方式": the option chosen and "确定": the change is told and the option stays chosen."""
    window = _settings(run)
    run.stage.click_in(window, *centre(_entry(window, "算税方式")["rect"]), what="算税方式")
    window = _settings(run, ready=lambda w: w.one(name="Tfrm_TaxBaseSource"))
    radio = window.one(cls="QRadioButton", text=option)
    if not radio:
        raise StepFailed("the calculation page offers no \"%s\"" % option)
    # On its circle, as a person clicks an option (the button's rect may run on past its text).
    x, y, _, h = radio["rect"]
    run.stage.click_in(window, x + 8, y + h // 2, what=option)
    window = _settings(run, ready=lambda w: (w.one(cls="QRadioButton", text=option) or {}).get("checked"))
    run.click(window, window.one(cls="QPushButton", text="确定"))
    run.answer(SOURCE_CHANGED, "确定")
    window = _settings(run)
    if not (window.one(cls="QRadioButton", text=option) or {}).get("checked", True):
        raise StepFailed("after \"确定\" the calculation page no longer shows \"%s\" chosen" % option)


def switch_source(run):
    """"离线算税", then back to "在线算税"."""
    _choose_source(run, "离线算税")
    _choose_source(run, "在线算税")


def close_settings(run):
    """The window's close: the frame is in front again."""
    from scenario import front_main

    _settings(run)
    run.stage.key("Escape")
    run.stage.wait_gone("the settings window to close", lambda w: w.name == SETTINGS)
    front_main(run)


STEPS = [
    ("settings-open", open_settings),
    ("settings-pages", open_each_page),
    ("settings-source", switch_source),
    ("settings-close", close_settings),
]


# ------------------------------------------------------------------------------------------------
# February under each calculation source (after the year's February calculation, scenario_year.py)

RECALC_DONE = "重新计算完成"


def _recalc(run):
    """"重新计算" of the calculation view, its questions answered as the year's walk answers them,
    to its "重新计算完成。"; the view afterwards."""
    from scenario import message_text
    import scenario_year as year

    calc = year._calc_view(run)
    run.click(calc, calc.one(name="pcntrl_ReCalc"))
    for _ in range(6):
        box = run.stage.wait_window("the recalculation's result", lambda w: w.cls == "QMessageBox" and w.active)
        text = message_text(box)
        if any(k in text for k in ("错误", "异常", "失败", "未获取到")):
            raise StepFailed("recalculating, the program said: %s" % text)
        button = box.one(text="取消") if "专项附加扣除" in text else None
        run.stage.click_to_close(box, button or box.one(text="确定") or box.one(text="是") or box.one(cls="QPushButton"))
        if RECALC_DONE in text:
            return year._calc_view(run)
    raise StepFailed("the recalculation never said it was done")


def _february_under(run, option):
    """"算税方式" set to the option from the host's 系统设置, then February calculated again: the
    details of the checked payees show the tax worked out by hand."""
    import scenario_year as year

    open_settings(run)
    _choose_source(run, option)
    close_settings(run)
    calc = _recalc(run)
    for name in year.CHECKED:
        year.check_by_hand(run, calc, name, 2)


def february_offline(run):
    """Offline: February from the months the program itself keeps."""
    _february_under(run, "离线算税")


def february_online(run):
    """Back online: February from what the servers keep, the same figures."""
    _february_under(run, "在线算税")


FEBRUARY_STEPS = [
    ("feb-calc-offline", february_offline),
    ("feb-calc-online", february_online),
]
