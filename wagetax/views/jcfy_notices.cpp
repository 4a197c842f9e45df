/*
 * Picks the notice about the 60,000 yuan basic deduction that is due for income month 202101,
 * shows it and does the work behind its button. PromptJcfy6wConfirm reads and sets a mark per
 * agent in the user settings, then calls one of the Show functions, which build their notice on
 * the stack and run it modally through one shared template. Three notices lead on to the
 * confirmation list. The fourth downloads two lists from the tax authority, shows what it finds
 * and saves the second one. The texts are put together line by line from shared blocks, and the
 * number of lines sets the dialog's height.
 */
#include "wagetax/views/jcfy_notices.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/payees.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/vornpanel.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/jcfy_support.h"
#include "wagetax/views/sredetailsedit.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace jcfynotice_detail {

// Ends each of the four notices, through WithNote. The entries are string literals, so vectors can
// hold bare pointers to them for the life of the program.
const char* const kNoteLines[] = {
    "注：后续如需修改确认结果，可通过【更多操作】-【减除费用扣除确认】功能",
    "修改。同时，名单确认后申报表备注栏中将自动填写“上年各月均有申报且全年",
    "收入不超过6万元”字样。",
};

// Shared by Tip1Lines and Tip2EmptyLines; Tip1EmptyLines carries its own wording of the same
// policy. Every entry becomes a label of its own, so a tag such as <b> has to be opened and closed
// within one entry.
const char* const kPolicyLines[] = {
    "根据政策规定，上年度各月（1至12月）均在你单位取得工资薪金且全年不超",
    "过6万元的居民个人，如2021年度仍在你单位任职，则在预扣预缴个人所得税",
    "时，<b>自1月份起将直接按照6万元扣除累计减除费用</b>。对按照累计预扣法预扣预",
    "缴劳务报酬所得个人所得税的居民个人比照上述规定执行。",
};

// Takes the body by value and appends the note to that copy, so the note stands last whatever the
// caller passes.
std::vector<const char*> WithNote(std::vector<const char*> lines) {
    lines.insert(lines.end(), std::begin(kNoteLines), std::end(kNoteLines));
    return lines;
}

// Four policy lines, four lines of its own and the three of the note make 11, which gives a dialog
// 160 + 22 * 11 = 402 pixels high.
std::vector<const char*> Tip1Lines() {
    std::vector<const char*> lines(std::begin(kPolicyLines), std::end(kPolicyLines));
    for (const char* line : {"为方便您办理扣缴算税业务，系统已根据本地扣缴客户端中上年度的综合所得",
                             "申报表信息（不区分申报状态），生成了预计可以享受上述政策的纳税人名单。",
                             "请根据纳税人的实际收入情况和需要，对统计名单中的纳税人是否享受政策进",
                             "行确认，以免影响本月及之后月份申报表的报送。"})
        lines.push_back(line);
    return WithNote(lines);
}

std::vector<const char*> Tip1EmptyLines() {
    return WithNote({
        "根据政策规定：上年度各月（1至12月）均在你单位取得工资薪金且全年收入",
        "不超过6万元的居民个人，如2021年度仍在你单位任职，则在预扣预缴个人所",
        "得税时，<b>自1月份起将直接按照6万元扣除累计减除费用</b>。对按照累计预扣法预",
        "扣预缴劳务报酬所得个人所得税的居民个人比照上述规定执行。",
        "由于系统当前没有完整的上年度各月综合所得申报表信息（含保存后未申报），",
        "系统无法根据本地扣缴客户端上年度的综合所得申报表信息生成预计可以享受",
        "上述政策的纳税人名单。建议您根据掌握的纳税人实际收入情况和需要，手动",
        "填写可以享受的纳税人名单。",
    });
}

// Built like Tip1Lines, but the middle block names the tax authority's data as the source of the
// list instead of the local client's.
std::vector<const char*> Tip2EmptyLines() {
    std::vector<const char*> lines(std::begin(kPolicyLines), std::end(kPolicyLines));
    for (const char* line : {"为方便扣缴单位办理扣缴算税业务，系统已根据<b>税务局端</b>上年度的综合所得申",
                             "报表信息，生成了预计可以享受上述政策的纳税人名单。请根据纳税人的实际",
                             "收入情况和需要，对统计名单中的纳税人是否享受政策进行确认，以免影响本",
                             "月及之后月份申报表的报送。"})
        lines.push_back(line);
    return WithNote(lines);
}

std::vector<const char*> Tip2DiffLines() {
    return WithNote({
        "您之前已经确认了自1月份起累计减除费用需要直接按照6万元计算的纳税人名",
        "单，系统将根据税务局端掌握的上年度综合所得申报表信息，对之前您确认的",
        "名单再次进行核对。如系统判断纳税人不符合政策要求的，您需从名单中进行",
        "剔除。如您认为系统判断错误，<span style=\"color:red\">可联系主管税务机关处理</span>。",
    });
}

// One line per payee with a register record: name, document type and number.
std::string PayeeLines(IQWT_YKYJ_Jcfy6wItems* items) {
    // Each entry begins with its own line break, so the result can be appended straight to a
    // heading. A null or empty list gives an empty text.
    std::string text;
    for (int i = 0; items && i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        items->GetJcfy6wItem(i, item);
        ComPtr<INsrItem> payee;
        if (item) item->GetNsrItem(payee);
        // An item without a register record is left out, so the text can have fewer lines than the
        // count the caller prints in its heading.
        if (!payee) continue;
        std::string xm, zzlx, zzhm;
        payee->GetXM(xm);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        text += "\r\n" + Format("姓名【%s】证件类型【%s】证件号码【%s】", xm, jcfy::DocTypeName(zzlx), zzhm);
    }
    return text;
}

void ShowInViewer(const std::string& text, const char* title) {
    ComPtr<ITextFileViewer> viewer;
    GetUIService()->GetTextFileViewer(viewer);
    if (viewer) viewer->ShowText(text, "保存;关闭", title);
}

// The notice type is named by the caller and the constructor arguments are deduced. The notice
// lives on the stack until ShowModal returns; an exception from building or running it is reported
// under the given name and does not reach the caller.
template <class Notice, class... Args>
void ShowNotice(const char* name, Args... args) {
    TraceScope trace(name);
    try {
        Notice notice(args...);
        notice.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, name, e);
    }
}

}  // namespace jcfynotice_detail

namespace jnd = jcfynotice_detail;

TJcfy6wNotice::TJcfy6wNotice(QWidget* owner, win::WinHandle notifyWindow, const std::vector<const char*>& lines,
                             const char* buttonCaption)
    : viewfw::Tfrm_CustomedDlg(owner), NotifyWindow(notifyWindow), owner_(owner) {
    // 22 pixels are reserved for each line: the seven lines of Tip2DiffLines give 314. A longer
    // text therefore needs no change here as long as each entry fits on one row.
    resize(600, 160 + 22 * static_cast<int>(lines.size()));
    lblSysTitle->setText(QStringLiteral("提示"));
    pnlSysTools->setVisible(false);
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(40, 10, 30, 0);
    area->setSpacing(2);
    for (const char* line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line), ClientArea());
        // Set for every line, so that the bold and red parts are rendered instead of showing their
        // tags.
        label->setTextFormat(Qt::RichText);
        area->addWidget(label);
    }
    area->addStretch(1);
    btnConfirm = support::NamedButton(pnl_Bottom, "btnConfirm", buttonCaption, 96);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnConfirm);
    bottom->addStretch(1);
    // btnConfirmClick is pure virtual in this class. The lambda calls it at click time, when the
    // derived notice is complete, so the override runs.
    connect(btnConfirm, &kit::TQWTSpeedButton::clicked, this, [this] { btnConfirmClick(); });
}

void TJcfy6wNotice::OpenConfirmationList(bool reload) {
    // The notice is finished before the list opens, so the two do not stand over the owner
    // together. The owner is held by a QPointer and is passed as null if it was destroyed in the
    // meantime.
    done(QDialog::Accepted);
    ShowJcfy6wkcqr(NotifyWindow, owner_.data(), reload ? 1 : 0);
}

Tfrm_Jcfy6wTip1::Tfrm_Jcfy6wTip1(QWidget* owner, win::WinHandle notifyWindow)
    : TJcfy6wNotice(owner, notifyWindow, jnd::Tip1Lines(), "立即确认") {}

Tfrm_Jcfy6wTip1Empty::Tfrm_Jcfy6wTip1Empty(QWidget* owner, win::WinHandle notifyWindow)
    : TJcfy6wNotice(owner, notifyWindow, jnd::Tip1EmptyLines(), "立即确认") {}

Tfrm_Jcfy6wTip2Empty::Tfrm_Jcfy6wTip2Empty(QWidget* owner, win::WinHandle notifyWindow)
    : TJcfy6wNotice(owner, notifyWindow, jnd::Tip2EmptyLines(), "立即确认") {}

// Has no owner window: its button does the recheck itself and does not go through
// OpenConfirmationList.
Tfrm_Jcfy6wTip2Diff::Tfrm_Jcfy6wTip2Diff(win::WinHandle notifyWindow)
    : TJcfy6wNotice(nullptr, notifyWindow, jnd::Tip2DiffLines(), "立即核对") {}

// Downloads the payees who no longer qualify, then those who qualify but are not confirmed, and
// saves the latter. The two halves are independent: an error code from the first is shown and the
// second still runs. An exception ends both.
void Tfrm_Jcfy6wTip2Diff::btnConfirmClick() {
    // Comes first, so that a second click cannot start the recheck again while this one is under
    // way.
    btnConfirm->setEnabled(false);
    setResult(QDialog::Accepted);
    // Out of sight while the work runs; it closes when the work is done.
    resize(1, 1);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Ten pixels beyond the screen's width: x is 1930 on a screen 1920 wide. Without a screen x is
    // 10, and the one-pixel size alone keeps the notice out of sight.
    move((screen ? screen->geometry().width() : 0) + 10, y());
    try {
        auto manager = YKYJ_KC6WManager();
        if (manager) {
            auto view = jcfy::ProgressView();
            // Set once a download has succeeded, so that a list left empty by a failure is not
            // taken for agreement with the tax authority further down.
            bool removedOk = false, neededOk = false;
            ComPtr<IQWT_YKYJ_Jcfy6wItems> removed, needed;
            if (manager->DownloadNoKczz(removed, view.get()) != 0) {
                support::ShowInfo(jcfy::ErrorOf(manager.get()));
            } else {
                removedOk = true;
                if (removed && removed->GetCount() > 0)
                    jnd::ShowInViewer(
                        Format("根据税务局端上年度的综合所得申报表信息，以下%d位已确认是否按6万元扣除累计减除费用的纳税人，"
                               "被识别为不符合相关政策，系统已自动从名单中剔除。如您认为系统判断错误，可联系主管税务机关处理。",
                               removed->GetCount()) +
                            "\r\n===================不符合政策名单====================" + jnd::PayeeLines(removed.get()),
                        "不符合政策名单");
            }
            if (manager->DownloadNeedConfirmed(needed, view.get()) != 0) {
                support::ShowInfo(jcfy::ErrorOf(manager.get()));
            } else {
                neededOk = true;
                if (needed && needed->GetCount() > 0) {
                    jnd::ShowInViewer(
                        Format("根据税务局端上年度的综合所得申报表信息，以下%d位纳税人被识别为符合政策，可按6万元扣除累计减除"
                               "费用。系统已默认按6万元扣除累计减除费用，如需调整，可通过【更多操作】-【减除费用扣除确认】"
                               "功能修改。",
                               needed->GetCount()) +
                            "\r\n===================符合政策名单====================" + jnd::PayeeLines(needed.get()),
                        "符合政策但未确认名单");
                    ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
                    // A nonzero result is a failure of the whole call. Zero can still leave single
                    // payees in the failed list, which ShowRefusedSummary reports; it stays silent
                    // when there are none.
                    if (manager->SaveDatas(needed.get(), failed, view.get()) != 0)
                        support::ShowInfo(jcfy::ErrorOf(manager.get()));
                    else
                        jcfy::ShowRefusedSummary(needed->GetCount(), failed.get());
                }
            }
            // Agreement is announced when both downloads succeeded and both lists are null or
            // empty. With nobody removed and three payees to confirm, the viewer above has already
            // told the user and this message is left out.
            if (removedOk && neededOk && (!removed || removed->GetCount() == 0) && (!needed || needed->GetCount() == 0))
                support::ShowInfo(
                    "您之前确认的纳税人名单与税务局端生成的名单一致。请再次根据纳税人的实际收入情况和需要确认是否按照6万元扣除"
                    "累计减除费用，如需调整，可通过【更多操作】-【减除费用扣除确认】功能修改。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("确认", "Tfrm_Jcfy6wTip2Diff.btnConfirmClick", e);
    }
    // Reached after an exception too. Without it the modal notice would stay open off the screen,
    // where the user cannot close it.
    done(QDialog::Accepted);
}

void ShowJcfy6wTip1(win::WinHandle notifyWindow, QWidget* owner) {
    jnd::ShowNotice<Tfrm_Jcfy6wTip1>("ShowJcfy6wTip1", owner, notifyWindow);
}
void ShowJcfy6wTip1Empty(win::WinHandle notifyWindow, QWidget* owner) {
    jnd::ShowNotice<Tfrm_Jcfy6wTip1Empty>("ShowJcfy6wTip1Empty", owner, notifyWindow);
}
void ShowJcfy6wTip2Empty(win::WinHandle notifyWindow, QWidget* owner) {
    jnd::ShowNotice<Tfrm_Jcfy6wTip2Empty>("ShowJcfy6wTip2Empty", owner, notifyWindow);
}
void ShowJcfy6wTip2Diff(win::WinHandle notifyWindow) {
    jnd::ShowNotice<Tfrm_Jcfy6wTip2Diff>("ShowJcfy6wTip2Diff", notifyWindow);
}

// Does nothing for income months other than 202101. The current month then picks the branch, and
// each branch has a settings section of its own, so an agent can get one local notice and later
// one remote notice.
void PromptJcfy6wConfirm(win::WinHandle notifyWindow, const std::string& sdyf, QWidget* fillView) {
    TraceScope trace("PromptJcfy6wConfirm");
    try {
        if (sdyf != "202101") return;
        auto agent = GetGlobalKjywrInfo();
        auto config = GetGlobalUserConfig();
        auto manager = YKYJ_KC6WManager();
        if (!agent || !config || !manager) return;
        const std::string key = std::to_string(agent->GetKJYWRID());
        auto view = jcfy::ProgressView();
        std::string done;
        // Months are "yyyyMM" texts of equal length, so comparing them as text follows time:
        // "202102" is later than "202101", "202012" is not. An empty month counts as not later and
        // takes the local branch.
        if (jcfy::CurrentMonth() > "202101") {
            config->ReadString(kJcfyRemoteSection, key, "0", done);
            if (done == "1") return;
            ComPtr<IQWT_YKYJ_Jcfy6wItems> stored;
            manager->LoadData(stored, view.get());
            // The mark is written before the notice opens, so the notice does not come back even
            // if the user leaves it without confirming.
            config->WriteString(kJcfyRemoteSection, key, "1");
            if (stored && stored->GetCount() > 0) ShowJcfy6wTip2Diff(notifyWindow);
            else ShowJcfy6wTip2Empty(notifyWindow, fillView);
        } else {
            config->ReadString(kJcfyLocalSection, key, "0", done);
            if (done == "1") return;
            bool matched = false;
            // A failed check returns before the mark is written, so the question is asked again at
            // the next call.
            if (manager->PreYearHasMatchedData(matched, view.get()) != 0) {
                support::ShowInfo(jcfy::ErrorOf(manager.get()));
                return;
            }
            config->WriteString(kJcfyLocalSection, key, "1");
            if (matched) ShowJcfy6wTip1(notifyWindow, fillView);
            else ShowJcfy6wTip1Empty(notifyWindow, fillView);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "PromptJcfy6wConfirm", e);
    }
}

}  // namespace qwt::wagetax::views
