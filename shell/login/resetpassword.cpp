#include "shell/login/resetpassword.h"

#include <QRegularExpression>
#include <QStringList>

#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/db.h"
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

namespace qwt::shell::login {

namespace reset_detail {

constexpr const char* kRstPersonsSql = "select xm,zzhm,zzlx from QWT_NSRJCXXZB ";
constexpr const char* kRstCompanySql = " select KJYWRID,KJYWRBM from KJYWRXXB where YXBZ = 1 limit 0,1 ";
constexpr const char* kRstChooseText = "－请选择－";
// The reset dialog reads at most this many persons; three rows are asked for.
constexpr int kRstMaxPersons = 100000;

ComPtr<IBaseCodeDict> RstTypeDict() {
    try {
        return GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmResetPassword]") + e.what());
    }
    return {};
}

ComPtr<IDBQuery> RstNewQuery() {
    ComPtr<IDBQuery> q;
    if (auto db = GetGlobalDBMechanism()) db->NewQuery(0, q);
    return q;
}

std::string RstFieldText(IDBRecord* rec, int index) {
    std::string out;
    ComPtr<IDBValue> v;
    if (rec && rec->GetValueByIndex(index, v) && v) v->AsText(out);
    return out;
}

}  // namespace reset_detail

using namespace reset_detail;
using namespace loginviewer_detail;

TfrmResetPassword::TfrmResetPassword(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    setObjectName(QStringLiteral("frmResetPassword"));
    lblSysTitle->setText(QStringLiteral("重置登录密码"));
    QWidget* client = ClientArea();
    client->setFixedSize(560, 300);
    pgcStep = new QStackedWidget(client);
    pgcStep->setObjectName(QStringLiteral("pgcStep"));
    pgcStep->setGeometry(0, 0, 560, 240);
    tsStep1 = new QWidget;
    tsStep1->setObjectName(QStringLiteral("tsStep1"));
    tsStep2 = new QWidget;
    tsStep2->setObjectName(QStringLiteral("tsStep2"));
    tsStep3 = new QWidget;
    tsStep3->setObjectName(QStringLiteral("tsStep3"));
    pgcStep->addWidget(tsStep1);
    pgcStep->addWidget(tsStep2);
    pgcStep->addWidget(tsStep3);

    lblStep1 = new QLabel(QStringLiteral("请先输入当前系统中已存在的人员信息，以完成身份验证："), tsStep1);
    lblStep1->setGeometry(20, 10, 520, 22);
    (new QLabel(QStringLiteral("姓名"), tsStep1))->setGeometry(20, 40, 140, 20);
    lblZZLXHead = new QLabel(QStringLiteral("证件类型"), tsStep1);
    lblZZLXHead->setGeometry(170, 40, 170, 20);
    lblZZHMHead = new QLabel(QStringLiteral("证件号码"), tsStep1);
    lblZZHMHead->setGeometry(350, 40, 190, 20);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        pnlNsr[i] = new QWidget(tsStep1);
        pnlNsr[i]->setObjectName(QStringLiteral("pnlNsr") + n);
        pnlNsr[i]->setGeometry(10, 66 + i * 44, 540, 40);
        edtXM[i] = new kit::TQWTEdit(pnlNsr[i]);
        edtXM[i]->setObjectName(QStringLiteral("edtXM") + n);
        edtXM[i]->setGeometry(10, 5, 140, 30);
        cboZZLX[i] = new kit::TQWTComboBox(pnlNsr[i]);
        cboZZLX[i]->setObjectName(QStringLiteral("cboZZLX") + n);
        cboZZLX[i]->setGeometry(160, 5, 170, 30);
        edtZZHM[i] = new kit::TQWTEdit(pnlNsr[i]);
        edtZZHM[i]->setObjectName(QStringLiteral("edtZZHM") + n);
        edtZZHM[i]->setGeometry(340, 5, 190, 30);
    }

    lblXMM = new QLabel(QStringLiteral("请输入登录密码："), tsStep2);
    lblXMM->setGeometry(20, 30, 140, 30);
    edtXMM = new kit::TQWTEdit(tsStep2);
    edtXMM->setObjectName(QStringLiteral("edtXMM"));
    edtXMM->setGeometry(160, 30, 200, 30);
    lblQRMM = new QLabel(QStringLiteral("请确认登录密码："), tsStep2);
    lblQRMM->setGeometry(20, 90, 140, 30);
    edtQRMM = new kit::TQWTEdit(tsStep2);
    edtQRMM->setObjectName(QStringLiteral("edtQRMM"));
    edtQRMM->setGeometry(160, 90, 200, 30);
    for (kit::TQWTEdit* e : {edtXMM, edtQRMM}) {
        e->setMaxLength(20);
        e->setEchoMode(QLineEdit::Password);
    }
    for (int y : {60, 120})
        (new QLabel(QStringLiteral("（密码8-20位，由字母、数字和符号中的至少两种组成。）"), tsStep2))
            ->setGeometry(160, y, 380, 22);

    (new QLabel(QStringLiteral("新密码设置成功！"), tsStep3))->setGeometry(20, 60, 520, 30);
    (new QLabel(QStringLiteral("现在您可使用新密码重新登录系统"), tsStep3))->setGeometry(20, 100, 520, 30);

    btnNext = LvNewButton(client, "btnNext", QStringLiteral("下一步"), QRect(330, 250, 100, 34));
    btnCancle = LvNewButton(client, "btnCancle", QStringLiteral("取消"), QRect(440, 250, 100, 34));
    btnOk = LvNewButton(client, "btnOk", QStringLiteral("确定"), QRect(440, 200, 100, 34));
    btnOk->hide();
    connect(btnNext, &kit::TQWTSpeedButton::clicked, this, &TfrmResetPassword::btnNextClick);
    connect(btnCancle, &kit::TQWTSpeedButton::clicked, this, &TfrmResetPassword::btnCancleClick);
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, &TfrmResetPassword::btnOkClick);

    tmrLoadData = new QTimer(this);
    tmrLoadData->setObjectName(QStringLiteral("tmrLoadData"));
    tmrLoadData->setInterval(5);
    tmrLoadData->setSingleShot(true);
    connect(tmrLoadData, &QTimer::timeout, this, &TfrmResetPassword::LoadPersons);
    adjustSize();
}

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

int TfrmResetPassword::VisibleRows() const {
    int n = 0;
    for (QWidget* p : pnlNsr)
        if (!p->isHidden()) ++n;
    return n;
}

void TfrmResetPassword::LoadPersons() {
    tmrLoadData->stop();
    SplashStatus("正在加载数据");
    try {
        persons_.clear();
        auto q = RstNewQuery();
        std::string error;
        if (!q || !OpenQuery(q.get(), kRstPersonsSql, {}, error)) {
            LvShowInfoText("查询纳税人信息失败。");
            LogError(std::string("[TfrmResetPassword.tmrLoadDataTimer]") + kRstPersonsSql);
            StopSplashStatus();
            return;
        }
        while (!q->Eof() && static_cast<int>(persons_.size()) < kRstMaxPersons) {
            ComPtr<IDBRecord> rec;
            q->GetRecord(rec);
            RNsrInfo info;
            info.XM = RstFieldText(rec.get(), 0);
            info.ZZHM = RstFieldText(rec.get(), 1);
            info.ZZLX = LvTextToInt(RstFieldText(rec.get(), 2), 0);
            persons_.push_back(std::move(info));
            if (!q->Next()) break;
        }
        q->Close();
        const int rows = static_cast<int>(std::min<std::size_t>(persons_.size(), 3));
        if (rows == 0) {
            enterOperatorMode();
        } else {
            for (int i = rows; i < 3; ++i) pnlNsr[i]->hide();
            if (LoadValidCompany()) fillTypeLists(rows);
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmResetPassword.tmrLoadDataTimer]") + e.what());
    }
    StopSplashStatus();
}

// With no person stored, the identity check is made against the operator's own stored name and
// mobile number; with neither stored there is nothing to check against and the reset is refused.
void TfrmResetPassword::enterOperatorMode() {
    operatorMode_ = true;
    pnlNsr[1]->hide();
    pnlNsr[2]->hide();
    cboZZLX[0]->hide();
    lblZZLXHead->hide();
    lblZZHMHead->setText(QStringLiteral("手机号码"));
    lblZZHMHead->setGeometry(170, 40, 190, 20);
    edtZZHM[0]->setGeometry(160, 5, 190, 30);
    lblStep1->setText(QStringLiteral("请输入本机操作员登记的姓名和手机号码，以完成身份验证："));
    std::string xm, sj;
    if (auto czy = shell::GetCZYManager()) {
        czy->GetXM(xm);
        czy->GetSJ(sj);
    }
    if (trim(xm).empty() && trim(sj).empty()) {
        refused_ = true;
        btnNext->setEnabled(false);
        LvShowInfoText("系统中没有可用于验证身份的人员信息，无法重置登录密码。请使用在线登录，登录成功之后在【系统设置-登录密码设置】中修改。");
    }
}

bool TfrmResetPassword::LoadValidCompany() {
    try {
        auto q = RstNewQuery();
        std::string error;
        if (!q || !OpenQuery(q.get(), kRstCompanySql, {}, error)) {
            LvShowInfoText("查询扣缴义务人信息失败。");
            LogError(std::string("[TfrmResetPassword.tmrLoadDataTimer]") + kRstCompanySql);
            return false;
        }
        // No valid company: nothing to switch to; the type lists are still filled.
        if (!q->Eof()) {
            ComPtr<IDBRecord> rec;
            q->GetRecord(rec);
            const int id = LvTextToInt(RstFieldText(rec.get(), 0), 0);
            const std::string code = RstFieldText(rec.get(), 1);
            q->Close();
            SwitchCompanyContext(code.c_str(), "UseCache=0");
            if (auto agent = GetGlobalKjywrInfo()) agent->SetKJYWRID(id);
        } else {
            q->Close();
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmResetPassword.tmrLoadDataTimer]") + e.what());
    }
    return false;
}

void TfrmResetPassword::fillTypeLists(int rows) {
    QStringList items{QString::fromUtf8(kRstChooseText)};
    if (auto dict = RstTypeDict()) {
        std::string names;
        dict->GetNamesText(names);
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

bool TfrmResetPassword::VerifyPerson(const std::string& name, int zzlx, const std::string& number) {
    if (name.empty() || zzlx == 0 || number.empty()) {
        LvShowInfoText("姓名、证件类型、证件号码不能为空！");
        return false;
    }
    for (auto& p : persons_) {
        if (!p.matched && p.ZZLX == zzlx && p.XM == name && p.ZZHM == number) {
            p.matched = true;
            return true;
        }
    }
    std::string typeName;
    if (auto dict = RstTypeDict()) dict->GetNameByCode(std::to_string(zzlx), typeName);
    // The typed identity number stays out of the log: shown only.
    LogInfo("[TfrmResetPassword.VerifyPerson]输入的人员在系统中不存在。");
    if (auto ui = GetUIService())
        ui->ShowInfo("姓名：" + name + " 证件类型：" + typeName + " 证件号码：" + number + "\n\r" + "在系统中不存在，请重新输入！", 0);
    return false;
}

bool TfrmResetPassword::VerifyOperator(const std::string& name, const std::string& mobile) {
    std::string xm, sj;
    if (auto czy = shell::GetCZYManager()) {
        czy->GetXM(xm);
        czy->GetSJ(sj);
    }
    xm = trim(xm);
    sj = trim(sj);
    if (xm.empty() && sj.empty()) return false;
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

void TfrmResetPassword::btnNextClick() {
    if (pgcStep->currentWidget() == tsStep1) {
        if (refused_) return;
        if (operatorMode_) {
            if (!VerifyOperator(trim(edtXM[0]->text().toStdString()), trim(edtZZHM[0]->text().toStdString())))
                return;
            pgcStep->setCurrentWidget(tsStep2);
            return;
        }
        for (auto& p : persons_) p.matched = false;
        auto dict = RstTypeDict();
        for (int i = 0; i < 3; ++i) {
            if (pnlNsr[i]->isHidden()) continue;
            std::string code;  // the first entry "－请选择－" names no type
            if (dict && cboZZLX[i]->currentIndex() > 0)
                dict->GetCodeByName(cboZZLX[i]->currentText().toStdString(), code);
            if (!VerifyPerson(trim(edtXM[i]->text().toStdString()), LvTextToInt(code, 0),
                              trim(edtZZHM[i]->text().toStdString())))
                return;
        }
        pgcStep->setCurrentWidget(tsStep2);
        return;
    }
    if (pgcStep->currentWidget() == tsStep2) SaveNewPassword();
}

bool TfrmResetPassword::SaveNewPassword() {
    const std::string first = trim(edtXMM->text().toStdString());
    const std::string second = trim(edtQRMM->text().toStdString());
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
    if (czy->CheckPasswordRule(first) != 0) {
        LvShowInfoText(LvOperatorError(czy.get()));
        return false;
    }
    if (czy->SavePassword(first) != 0) {
        LvShowInfoText("密码保存失败。");
        LogError("[TfrmResetPassword.SaveNewPassword]" + LvOperatorError(czy.get()));
        return false;
    }
    wipePasswords();
    btnNext->hide();
    btnCancle->hide();
    btnOk->move(btnOk->x(), btnNext->y());
    btnOk->show();
    pgcStep->setCurrentWidget(tsStep3);
    return true;
}

void ShowResetPassword(QWidget* loginWindow) {
    std::int32_t keptId = 0;
    auto agent = GetGlobalKjywrInfo();
    if (agent) keptId = agent->GetKJYWRID();
    auto* dialog = new TfrmResetPassword(loginWindow);
    try {
        dialog->ShowModal();
    } catch (const std::exception& e) {
        LogError(std::string("[ShowResetPassword]") + e.what());
    }
    if (agent) agent->SetKJYWRID(keptId);
    delete dialog;
}

}  // namespace qwt::shell::login
