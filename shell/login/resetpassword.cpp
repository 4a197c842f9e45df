/*
 * Lets a user set a new login password after proving an identity, in a three-page modal dialog:
 * identity, new password, success. Shortly after showing, a timer reads how many persons are
 * stored, and that count decides whether the first page checks up to three persons or, with none
 * stored, the operator's own name and mobile number. The next button drives everything: it moves
 * on only when the check of the current page passes, and the password is saved only from the
 * second page. Loading may change the current company id, so the function that opens the dialog
 * restores the earlier id afterwards. Typed passwords are wiped on success, on close and on
 * destruction.
 */
#include "shell/login/resetpassword.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <QStringList>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "platform/host/anchorage.h"
#include "shell/base/shellservices.h"
#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"
#include "shell/login/loginviewer.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::shell::login {

namespace reset_detail {

// Sits at index 0 of every type list, so a selection counts as a real type only from index 1
// upwards.
constexpr const char* kRstChooseText = "－请选择－";

// A failure is reported to the user here and turned into an empty pointer, so callers test the
// result and carry on without type names.
ComPtr<IBaseCodeDict> RstTypeDict() {
    try {
        return GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载证件类型", "[TfrmResetPassword]", e);
    }
    return {};
}

// The operator service's part that reads the persons and the company.
ComPtr<IOfflineLogin> RstLogin() {
    auto czy = shell::GetCZYManager();
    return czy ? czy.as<IOfflineLogin>() : ComPtr<IOfflineLogin>();
}

}  // namespace reset_detail

using namespace reset_detail;
using namespace loginviewer_detail;

// Builds all three pages and the buttons once; later steps only show, hide or switch them. No data
// is read here: that waits for the timer started in FormShow.
TfrmResetPassword::TfrmResetPassword(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    setObjectName(QStringLiteral("frmResetPassword"));
    lblSysTitle->setText(QStringLiteral("重置登录密码"));
    QWidget* client = ClientArea();
    pgcStep = new QStackedWidget(client);
    pgcStep->setObjectName(QStringLiteral("pgcStep"));
    pgcStep->setMinimumHeight(240);
    tsStep1 = new QWidget;
    tsStep1->setObjectName(QStringLiteral("tsStep1"));
    tsStep2 = new QWidget;
    tsStep2->setObjectName(QStringLiteral("tsStep2"));
    tsStep3 = new QWidget;
    tsStep3->setObjectName(QStringLiteral("tsStep3"));
    // The pages were created without a parent; adding them to the stack gives it their ownership.
    pgcStep->addWidget(tsStep1);
    pgcStep->addWidget(tsStep2);
    pgcStep->addWidget(tsStep3);

    // Step 1: the heads line up with the three columns of the person rows; hiding the type
    // column (operator mode) moves the number column into its place.
    QVBoxLayout* column = LvColumn(tsStep1, 0, 10, 0);
    lblStep1 = new QLabel(QStringLiteral("请先输入当前系统中已存在的人员信息，以完成身份验证："), tsStep1);
    lblStep1->setContentsMargins(20, 0, 0, 0);
    LvAddRow(column, 0, lblStep1, 22);
    auto* heads = new QHBoxLayout;
    heads->setContentsMargins(20, 0, 20, 0);
    heads->setSpacing(10);
    auto* lblXMHead = new QLabel(QStringLiteral("姓名"), tsStep1);
    lblZZLXHead = new QLabel(QStringLiteral("证件类型"), tsStep1);
    lblZZHMHead = new QLabel(QStringLiteral("证件号码"), tsStep1);
    // Shared by the heads and the row cells so that the columns match. They add up to 500; two
    // gaps of 10 and the row's side margins of 10 each give the 540 fixed for a row. Changing one
    // width means changing that 540 too.
    const int widths[] = {140, 170, 190};
    QLabel* headLabels[] = {lblXMHead, lblZZLXHead, lblZZHMHead};
    for (int i = 0; i < 3; ++i) {
        headLabels[i]->setFixedWidth(widths[i]);
        headLabels[i]->setMinimumHeight(20);
        heads->addWidget(headLabels[i]);
    }
    heads->addStretch();
    LvAddRow(column, 8, heads);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        pnlNsr[i] = new QWidget(tsStep1);
        pnlNsr[i]->setObjectName(QStringLiteral("pnlNsr") + n);
        pnlNsr[i]->setFixedWidth(540);
        pnlNsr[i]->setMinimumHeight(40);
        auto* row = new QHBoxLayout(pnlNsr[i]);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(10);
        edtXM[i] = new kit::TQWTEdit(pnlNsr[i]);
        edtXM[i]->setObjectName(QStringLiteral("edtXM") + n);
        cboZZLX[i] = new kit::TQWTComboBox(pnlNsr[i]);
        cboZZLX[i]->setObjectName(QStringLiteral("cboZZLX") + n);
        edtZZHM[i] = new kit::TQWTEdit(pnlNsr[i]);
        edtZZHM[i]->setObjectName(QStringLiteral("edtZZHM") + n);
        QWidget* cells[] = {edtXM[i], cboZZLX[i], edtZZHM[i]};
        for (int k = 0; k < 3; ++k) {
            cells[k]->setFixedWidth(widths[k]);
            cells[k]->setMinimumHeight(30);
            row->addWidget(cells[k]);
        }
        row->addStretch();
        auto* inset = new QHBoxLayout;
        // This 10 plus the row's own left margin of 10 equals the left margin of 20 on the heads,
        // which keeps the first column under its head.
        inset->setContentsMargins(10, 0, 0, 0);
        inset->addWidget(pnlNsr[i]);
        inset->addStretch();
        LvAddRow(column, i == 0 ? 6 : 4, inset);
    }
    column->addStretch();

    // Step 2: each edit with its rule note below it.
    column = LvColumn(tsStep2, 20, 30, 20);
    lblXMM = new QLabel(QStringLiteral("请输入登录密码："), tsStep2);
    edtXMM = new kit::TQWTEdit(tsStep2);
    edtXMM->setObjectName(QStringLiteral("edtXMM"));
    lblQRMM = new QLabel(QStringLiteral("请确认登录密码："), tsStep2);
    edtQRMM = new kit::TQWTEdit(tsStep2);
    edtQRMM->setObjectName(QStringLiteral("edtQRMM"));
    const std::pair<QLabel*, kit::TQWTEdit*> entries[] = {{lblXMM, edtXMM}, {lblQRMM, edtQRMM}};
    for (const auto& [label, edit] : entries) {
        // Matches the upper limit named in the note below the edit; the remaining password rules
        // are left to CheckPasswordRule when saving.
        edit->SetMaxLength(20);
        edit->SetFieldName(label->text());
        edit->setEchoMode(QLineEdit::Password);
        label->setMinimumWidth(140);
        edit->setFixedWidth(200);
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit)}) w->setMinimumHeight(30);
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(label);
        line->addWidget(edit);
        line->addStretch();
        LvAddRow(column, label == lblXMM ? 0 : 8, line);
        auto* note = new QLabel(QStringLiteral("（密码8-20位，由字母、数字和符号中的至少两种组成。）"), tsStep2);
        note->setFixedWidth(380);  // wrapped there when a larger font needs two lines
        note->setMinimumHeight(22);
        note->setWordWrap(true);
        auto* noteLine = new QHBoxLayout;
        // The same 140 as the label's minimum width, with no spacing in the line above, so the
        // note starts under the edit.
        noteLine->setContentsMargins(140, 0, 0, 0);
        noteLine->addWidget(note);
        noteLine->addStretch();
        LvAddRow(column, 0, noteLine);
    }
    column->addStretch();

    column = LvColumn(tsStep3, 20, 60, 20);
    LvAddRow(column, 0, new QLabel(QStringLiteral("新密码设置成功！"), tsStep3), 30);
    LvAddRow(column, 10, new QLabel(QStringLiteral("现在您可使用新密码重新登录系统"), tsStep3), 30);
    column->addStretch();

    // The buttons at the bottom right; "确定" takes the place of the other two when they go.
    btnNext = LvNewButton(client, "btnNext", QStringLiteral("下一步"));
    btnCancle = LvNewButton(client, "btnCancle", QStringLiteral("取消"));
    btnOk = LvNewButton(client, "btnOk", QStringLiteral("确定"));
    // Hidden until SaveNewPassword succeeds, which swaps it in for the other two buttons.
    btnOk->hide();
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 20, 0);
    buttons->setSpacing(10);
    buttons->addStretch();
    for (QWidget* b : {static_cast<QWidget*>(btnNext), static_cast<QWidget*>(btnCancle), static_cast<QWidget*>(btnOk)}) {
        b->setFixedSize(100, 34);
        buttons->addWidget(b);
    }
    column = RoomyColumn(client, QSize(560, 300));  // a larger font may take more
    column->addWidget(pgcStep);
    LvAddRow(column, 10, buttons);
    column->addStretch();
    connect(btnNext, &kit::TQWTSpeedButton::clicked, this, &TfrmResetPassword::btnNextClick);
    connect(btnCancle, &kit::TQWTSpeedButton::clicked, this, &TfrmResetPassword::btnCancleClick);
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, &TfrmResetPassword::btnOkClick);

    tmrLoadData = new QTimer(this);
    tmrLoadData->setObjectName(QStringLiteral("tmrLoadData"));
    tmrLoadData->setInterval(5);
    // One load per start: FormShow starts the timer, and the load then runs from the event loop
    // instead of inside the show handler.
    tmrLoadData->setSingleShot(true);
    connect(tmrLoadData, &QTimer::timeout, this, &TfrmResetPassword::LoadPersons);
    adjustSize();
}

// Covers a dialog that is deleted without passing through FormClose.
TfrmResetPassword::~TfrmResetPassword() { wipePasswords(); }

void TfrmResetPassword::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    pgcStep->setCurrentWidget(tsStep1);
    btnOk->hide();
    tmrLoadData->start();
}

void TfrmResetPassword::FormClose() {
    wipePasswords();
    Tfrm_CustomDlgNew::FormClose();
}

void TfrmResetPassword::wipePasswords() {
    if (edtXMM) WipePasswordEdit(edtXMM);
    if (edtQRMM) WipePasswordEdit(edtQRMM);
}

// Counts rows not explicitly hidden. Unlike isVisible, isHidden does not depend on whether the
// dialog or the first page is on screen, so the count also holds while another page is current.
int TfrmResetPassword::VisibleRows() const {
    int n = 0;
    for (QWidget* p : pnlNsr)
        if (!p->isHidden()) ++n;
    return n;
}

// Chooses the mode of the first page from the number of stored persons. A missing service counts
// as a failed query: the rows then stay with empty type lists, and VerifyPerson refuses them for
// lack of a type.
void TfrmResetPassword::LoadPersons() {
    tmrLoadData->stop();
    SplashStatus("正在加载数据");
    auto login = RstLogin();
    persons_ = login ? login->LoadResetPersons() : -1;
    if (persons_ < 0) {
        persons_ = 0;
        LvShowInfoText("查询纳税人信息失败。");
        LogError("[TfrmResetPassword.tmrLoadDataTimer]查询纳税人信息失败。");
        StopSplashStatus();
        return;
    }
    // At most three persons are asked for: with 5 stored all three rows stay, with 2 stored the
    // third is hidden. Rows left showing must all be matched in btnNextClick.
    const int rows = std::min(persons_, 3);
    if (rows == 0) {
        enterOperatorMode();
    } else {
        for (int i = rows; i < 3; ++i) pnlNsr[i]->hide();
        // When the company query fails the lists stay empty, so no type can be picked and the
        // first page cannot be passed.
        if (LoadValidCompany()) fillTypeLists(rows);
    }
    StopSplashStatus();
}

// With no person stored, the identity check is made against the operator's own stored name and
// mobile number; with neither stored there is nothing to check against and the reset is refused.
void TfrmResetPassword::enterOperatorMode() {
    // Set before anything is read, because btnNextClick uses it to choose VerifyOperator over the
    // person check. The first row is reused, its number edit now taking the mobile number.
    operatorMode_ = true;
    pnlNsr[1]->hide();
    pnlNsr[2]->hide();
    cboZZLX[0]->hide();
    lblZZLXHead->hide();
    lblZZHMHead->setText(QStringLiteral("手机号码"));
    lblStep1->setText(QStringLiteral("请输入本机操作员登记的姓名和手机号码，以完成身份验证："));
    std::string xm, sj;
    if (auto czy = shell::GetCZYManager()) {
        czy->GetXM(xm);
        czy->GetSJ(sj);
    }
    if (trim(xm).empty() && trim(sj).empty()) {
        // Kept beside the disabled button because btnNextClick tests it too, so a direct call of
        // that method is refused as well.
        refused_ = true;
        btnNext->setEnabled(false);
        LvShowInfoText("系统中没有可用于验证身份的人员信息，无法重置登录密码。请使用在线登录，登录成功之后在【系统设置-登录密码设置】中修改。");
    }
}

// Makes the company found by the service the current one. A negative answer, or no service, is a
// failure; 0 means found, with id and code filled; other answers mean none and still return true,
// so loading goes on.
bool TfrmResetPassword::LoadValidCompany() {
    auto login = RstLogin();
    std::int32_t id = 0;
    std::string code;
    const std::int32_t found = login ? login->GetValidCompany(id, code) : -1;
    if (found < 0) {
        LvShowInfoText("查询扣缴义务人信息失败。");
        LogError("[TfrmResetPassword.tmrLoadDataTimer]查询扣缴义务人信息失败。");
        return false;
    }
    // No valid company: nothing to switch to; the type lists are still filled.
    if (found == 0) {
        SwitchCompanyContext(code.c_str(), "UseCache=0");
        // Replaces the current company id for the rest of the dialog; ShowResetPassword puts the
        // previous one back.
        if (auto agent = GetGlobalKjywrInfo()) agent->SetKJYWRID(id);
    }
    return true;
}

// Gives each row still in use the same list, with the choose entry first. Without a dictionary
// that entry is the only one, so no type can be chosen.
void TfrmResetPassword::fillTypeLists(int rows) {
    QStringList items{QString::fromUtf8(kRstChooseText)};
    if (auto dict = RstTypeDict()) {
        std::string names;
        dict->GetNamesText(names);
        // A run of line breaks counts as one separator: "A\r\nB\r\n" gives A and B, which land at
        // indexes 1 and 2 behind the choose entry.
        for (const QString& line : QString::fromStdString(names).split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                                       Qt::SkipEmptyParts))
            items << line;
    }
    for (int i = 0; i < rows; ++i) {
        cboZZLX[i]->clear();
        cboZZLX[i]->addItems(items);
        cboZZLX[i]->setCurrentIndex(0);
    }
}

// Expects trimmed texts. A zzlx of 0 stands for no chosen type and is refused like an empty field,
// before the service is asked.
bool TfrmResetPassword::VerifyPerson(const std::string& name, int zzlx, const std::string& number) {
    if (name.empty() || zzlx == 0 || number.empty()) {
        LvShowInfoText("姓名、证件类型、证件号码不能为空！");
        return false;
    }
    auto login = RstLogin();
    // Only an answer of 0 is a match; a missing service falls through to the refusal below.
    if (login && login->MatchResetPerson(zzlx, name, number) == 0) return true;
    std::string typeName;
    // Looked up only for the message; if there is no dictionary the name stays empty and the
    // refusal is shown all the same.
    if (auto dict = RstTypeDict()) dict->GetNameByCode(std::to_string(zzlx), typeName);
    // The typed identity number stays out of the log: shown only.
    LogInfo("[TfrmResetPassword.VerifyPerson]输入的人员在系统中不存在。");
    if (auto ui = GetUIService())
        ui->ShowInfo("姓名：" + name + " 证件类型：" + typeName + " 证件号码：" + number + "\n\r" + "在系统中不存在，请重新输入！", 0);
    return false;
}

// Compares the typed values with the operator's stored ones, read afresh on each call. Both must
// be equal after trimming, including one that is not stored: with a name stored but no mobile
// number, the name must match and the mobile edit must be left empty.
bool TfrmResetPassword::VerifyOperator(const std::string& name, const std::string& mobile) {
    std::string xm, sj;
    if (auto czy = shell::GetCZYManager()) {
        czy->GetXM(xm);
        czy->GetSJ(sj);
    }
    xm = trim(xm);
    sj = trim(sj);
    // With nothing stored, two empty inputs would equal two empty values and pass the comparison
    // below; this test prevents that.
    if (xm.empty() && sj.empty()) return false;
    // Only a field that has a stored counterpart is demanded here.
    if ((!xm.empty() && name.empty()) || (!sj.empty() && mobile.empty())) {
        LvShowInfoText("姓名、手机号码不能为空！");
        return false;
    }
    if (name != xm || mobile != sj) {
        LvShowInfoText("输入的姓名或手机号码与本机操作员信息不一致，请重新输入！");
        return false;
    }
    return true;
}

// The single way forward through the pages. On the first page a failed check returns with the page
// unchanged; on the second the move to the last page is made by SaveNewPassword.
void TfrmResetPassword::btnNextClick() {
    if (viewfw::RefuseTypedText(this)) return;  // the page's fields, a password never set cut
    if (pgcStep->currentWidget() == tsStep1) {
        if (refused_) return;
        if (operatorMode_) {
            if (!VerifyOperator(trim(edtXM[0]->text().toStdString()), trim(edtZZHM[0]->text().toStdString())))
                return;
            pgcStep->setCurrentWidget(tsStep2);
            return;
        }
        // Done before the first row is checked, so each press checks all the rows again from the
        // start.
        if (auto login = RstLogin()) login->ClearResetMatches();
        auto dict = RstTypeDict();
        for (int i = 0; i < 3; ++i) {
            // Rows hidden by LoadPersons have no person to match and would otherwise be refused as
            // empty.
            if (pnlNsr[i]->isHidden()) continue;
            std::string code;  // the first entry "－请选择－" names no type
            if (dict && cboZZLX[i]->currentIndex() > 0)
                dict->GetCodeByName(cboZZLX[i]->currentText().toStdString(), code);
            // The first row that fails ends the loop, so one message is shown per press. A row
            // left on the choose entry has an empty code, for which 0 is passed as the default,
            // and VerifyPerson refuses 0.
            if (!VerifyPerson(trim(edtXM[i]->text().toStdString()), LvTextToInt(code, 0),
                              trim(edtZZHM[i]->text().toStdString())))
                return;
        }
        pgcStep->setCurrentWidget(tsStep2);
        return;
    }
    if (pgcStep->currentWidget() == tsStep2) SaveNewPassword();
}

// Checks run from the cheapest to the save itself, and each failure leaves the second page open
// for another try. Spaces around the password are trimmed before the comparison and are not part
// of what is saved.
bool TfrmResetPassword::SaveNewPassword() {
    const std::string first = trim(edtXMM->text().toStdString());
    const std::string second = trim(edtQRMM->text().toStdString());
    // Only both edits empty gets the request to enter a password, built from the label without its
    // colon; a single empty one falls to the mismatch message below.
    if (first.empty() && second.empty()) {
        QString text = lblXMM->text();
        text.remove(QStringLiteral("："));
        LvShowInfoText((text + QStringLiteral("。")).toStdString());
        edtXMM->setFocus();
        return false;
    }
    if (first != second) {
        LvShowInfoText("两次输入的密码不一致。");
        edtXMM->setFocus();
        return false;
    }
    auto czy = shell::GetCZYManager();
    if (!czy) return false;
    // The service's own error text is shown for a broken rule, so the user learns which one;
    // nothing has been saved at this point.
    if (czy->CheckPasswordRule(first) != 0) {
        LvShowInfoText(LvOperatorError(czy.get()));
        return false;
    }
    if (czy->SavePassword(first) != 0) {
        LvShowInfoText("密码保存失败。");
        // The user sees a general message, while the service's error text goes to the log.
        LogError("[TfrmResetPassword.SaveNewPassword]" + LvOperatorError(czy.get()));
        return false;
    }
    // The edits live on in the hidden page until the dialog goes, so they are emptied as soon as
    // the password is stored.
    wipePasswords();
    btnNext->hide();
    btnCancle->hide();
    btnOk->show();
    pgcStep->setCurrentWidget(tsStep3);
    return true;
}

// Runs the dialog modally and returns when it is closed, whether or not a password was saved.
void ShowResetPassword(QWidget* loginWindow) {
    std::int32_t keptId = 0;
    auto agent = GetGlobalKjywrInfo();
    // Must be read before the dialog runs, since LoadValidCompany may overwrite it.
    if (agent) keptId = agent->GetKJYWRID();
    auto* dialog = new TfrmResetPassword(loginWindow);
    try {
        dialog->ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开重置登录密码", "[ShowResetPassword]", e);
    }
    // Reached after a reported exception as well, so the login window finds the company id it had
    // before.
    if (agent) agent->SetKJYWRID(keptId);
    // The login window is the parent and would otherwise keep each closed dialog until it is
    // destroyed itself.
    delete dialog;
}

}  // namespace qwt::shell::login
