#include "wagetax/views/sredetailsedit.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/json.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace sredetails_detail {

constexpr kit::TColor kReadOnlyColor = 16118512;

// The six amounts of a wage or an equity-incentive record, alike on both.
struct Details {
    ComPtr<IQWT_YKYJ_TaxItemGZXJ> wage;
    ComPtr<IQWT_YKYJ_TaxItemGQJL> equity;
    explicit operator bool() const { return wage || equity; }
    Currency JNTS() const { return wage ? wage->GetJNTS() : equity->GetJNTS(); }
    Currency JWTS() const { return wage ? wage->GetJWTS() : equity->GetJWTS(); }
    Currency JNZF() const { return wage ? wage->GetJNZF() : equity->GetJNZF(); }
    Currency JWZF() const { return wage ? wage->GetJWZF() : equity->GetJWZF(); }
    Currency GZTS() const { return wage ? wage->GetGZTS() : equity->GetGZTS(); }
    Currency SRZE() const { return wage ? wage->GetSRZE() : equity->GetSRZE(); }
    void SetJNTS(Currency v) const { wage ? wage->SetJNTS(v) : equity->SetJNTS(v); }
    void SetJWTS(Currency v) const { wage ? wage->SetJWTS(v) : equity->SetJWTS(v); }
    void SetJNZF(Currency v) const { wage ? wage->SetJNZF(v) : equity->SetJNZF(v); }
    void SetJWZF(Currency v) const { wage ? wage->SetJWZF(v) : equity->SetJWZF(v); }
};

// Only a wage record of the wage item and an equity-incentive record of its item carry the six.
Details DetailsOf(IQWT_YKYJ_TaxItem* record) {
    Details d;
    if (!record) return d;
    std::string sdxm, wageCode = "0101", equityCode = "0109";
    record->GetSDXM(sdxm);
    try {
        auto dict = viewfw::GetSDXMCodeDict();
        dict->Get0101DM(wageCode);
        dict->Get0109DM(equityCode);
    } catch (const std::exception& e) {
        // Without the dictionary the items' usual codes stand.
        LogError(std::string("[TfrmYKYJSREDetailsEdit]") + e.what());
    }
    ComPtr<IQWT_YKYJ_TaxItem> held(record);
    if (sdxm == wageCode) d.wage = held.as<IQWT_YKYJ_TaxItemGZXJ>();
    else if (sdxm == equityCode) d.equity = held.as<IQWT_YKYJ_TaxItemGQJL>();
    return d;
}

kit::TQWTEdit* NewAmountEdit(QWidget* parent, const char* tag, bool readOnly) {
    auto* edit = new kit::TQWTEdit(parent);
    edit->SetInputStyle(kit::TInputStyle::IsFloat);
    edit->SetDecimalLength(2);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setMaxLength(12);
    edit->setFixedSize(160, 34);
    edit->SetValue(0);
    edit->setReadOnly(readOnly);
    if (readOnly) edit->SetUnfocusedColor(kReadOnlyColor);
    edit->SetExtraTag(QString::fromLatin1(tag));
    if (*tag) edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(tag));
    return edit;
}

Currency AmountOf(const kit::TQWTEdit* edit) { return Currency::fromDouble(edit->Value()); }

}  // namespace sredetails_detail

namespace sdd = sredetails_detail;

ComPtr<IQWT_YKYJ_Jcfy6wManager> YKYJ_KC6WManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_YKYJ_Jcfy6wManager>("创建预扣预缴扣除6W管理接口失败！", "[YKYJ_KC6WManager]",
                                                       slot);
}

TfrmYKYJSREDetailsEdit::TfrmYKYJSREDetailsEdit(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record,
                                               QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), manager_(manager), record_(record) {
    resize(798, 464);
    lblSysTitle->setText(QStringLiteral("境内外所得明细填写"));
    auto* area = new QVBoxLayout(ClientArea());
    auto* header = new QGridLayout();
    const char* captions[6] = {"工号：", "姓名：", "证件类型：", "证件号码：", "所得期间起：", "所得期间止："};
    QLabel** values[6] = {&lblGH, &lblXM, &lblZZLX, &lblZZHM, &lblQSRQ, &lblZZRQ};
    for (int i = 0; i < 6; ++i) {
        header->addWidget(new QLabel(QString::fromUtf8(captions[i]), ClientArea()), i / 3, (i % 3) * 2);
        *values[i] = new QLabel(ClientArea());
        header->addWidget(*values[i], i / 3, (i % 3) * 2 + 1);
    }
    area->addLayout(header);

    edtTS = sdd::NewAmountEdit(ClientArea(), "", true);
    edtTS->setObjectName(QStringLiteral("edtTS"));
    edtJNTS = sdd::NewAmountEdit(ClientArea(), "JNTS", false);
    edtJWTS = sdd::NewAmountEdit(ClientArea(), "JWTS", false);
    edtSRE = sdd::NewAmountEdit(ClientArea(), "", true);
    edtSRE->setObjectName(QStringLiteral("edtSRE"));
    edtJNZF = sdd::NewAmountEdit(ClientArea(), "JNZF", false);
    edtJWZF = sdd::NewAmountEdit(ClientArea(), "JWZF", false);
    auto* body = new QGridLayout();
    auto bold = [this](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), ClientArea());
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto plain = [this](const char* text) { return new QLabel(QString::fromUtf8(text), ClientArea()); };
    body->addWidget(bold("收入所属工作期间公历天数："), 0, 0);
    body->addWidget(edtTS, 0, 1);
    body->addWidget(plain("天"), 0, 2);
    body->addWidget(plain("其中："), 1, 0);
    body->addWidget(plain("境内工作天数："), 1, 1);
    body->addWidget(edtJNTS, 1, 2);
    body->addWidget(plain("天"), 1, 3);
    body->addWidget(plain("境外工作天数："), 1, 4);
    body->addWidget(edtJWTS, 1, 5);
    body->addWidget(plain("天"), 1, 6);
    body->addWidget(bold("收入总额："), 2, 0);
    body->addWidget(edtSRE, 2, 1);
    body->addWidget(plain("元"), 2, 2);
    body->addWidget(plain("其中："), 3, 0);
    body->addWidget(plain("境内支付："), 3, 1);
    body->addWidget(edtJNZF, 3, 2);
    body->addWidget(plain("元"), 3, 3);
    body->addWidget(plain("境外支付："), 3, 4);
    body->addWidget(edtJWZF, 3, 5);
    body->addWidget(plain("元"), 3, 6);
    area->addLayout(body);
    area->addStretch(1);
    for (auto* edit : {edtJNTS, edtJWTS, edtJNZF, edtJWZF}) edit->installEventFilter(this);

    btnSave = viewfw::NewDialogButton(pnl_Bottom, "确定", {76, 35});
    btnCancel = viewfw::NewDialogButton(pnl_Bottom, "取消", {76, 35}, kit::TModalButtonKind::mbkClose);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &TfrmYKYJSREDetailsEdit::btnSaveClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TfrmYKYJSREDetailsEdit::btnCancelClick);
}

TfrmYKYJSREDetailsEdit::~TfrmYKYJSREDetailsEdit() = default;

bool TfrmYKYJSREDetailsEdit::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut &&
        (watched == edtJNTS || watched == edtJWTS || watched == edtJNZF || watched == edtJWZF)) {
        // The edit formats its own value first; the totals follow after it.
        QMetaObject::invokeMethod(this, &TfrmYKYJSREDetailsEdit::edtJNTSExit, Qt::QueuedConnection);
    }
    return viewfw::Tfrm_CustomedDlg::eventFilter(watched, e);
}

void TfrmYKYJSREDetailsEdit::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    if (initialized_) return;
    initialized_ = true;
    if (Init()) LoadFields();
}

bool TfrmYKYJSREDetailsEdit::Init() {
    try {
        if (!manager_ || !record_) throw std::runtime_error("所得项目对象不存在");
        std::string sdxm;
        record_->GetSDXM(sdxm);
        ComPtr<IQWT_YKYJ_TaxItem> copy;
        if (manager_->NewTaxItem(copy, sdxm) != 0 || !copy)
            throw std::runtime_error("创建TaxItemManager.NewTaxItem所得项目[" + sdxm + "]对象失败！");
        copy->CopyFrom(record_.get());
        copy_ = copy;
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TfrmYKYJSREDetailsEdit.Init", e);
        return false;
    }
}

void TfrmYKYJSREDetailsEdit::LoadFields() {
    if (!copy_) return;
    std::string gh, xm, zzlx, zzhm, typeName;
    copy_->GetGH(gh);
    copy_->GetXM(xm);
    copy_->GetZZLX(zzlx);
    copy_->GetZZHM(zzhm);
    try {
        viewfw::GetZZLXCodeDict()->GetNameByCode(zzlx, typeName);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TfrmYKYJSREDetailsEdit.LoadFields", e);
    }
    lblGH->setText(QString::fromStdString(gh));
    lblXM->setText(QString::fromStdString(xm));
    lblZZLX->setText(QString::fromStdString(typeName));
    lblZZHM->setText(QString::fromStdString(zzhm));
    lblQSRQ->setText(QString::fromStdString(formatDateTime("yyyy.mm.dd", copy_->GetQSRQ())));
    lblZZRQ->setText(QString::fromStdString(formatDateTime("yyyy.mm.dd", copy_->GetZZRQ())));
    const sdd::Details d = sdd::DetailsOf(copy_.get());
    if (!d) return;
    edtJNZF->SetValue(d.JNZF().toDouble());
    edtJWZF->SetValue(d.JWZF().toDouble());
    edtSRE->SetValue(d.SRZE().toDouble());
    edtJNTS->SetValue(d.JNTS().toDouble());
    edtJWTS->SetValue(d.JWTS().toDouble());
    edtTS->SetValue(d.GZTS().toDouble());
}

void TfrmYKYJSREDetailsEdit::StoreEdits() {
    const sdd::Details d = sdd::DetailsOf(copy_.get());
    if (!d) return;
    d.SetJNZF(sdd::AmountOf(edtJNZF));
    d.SetJWZF(sdd::AmountOf(edtJWZF));
    d.SetJNTS(sdd::AmountOf(edtJNTS));
    d.SetJWTS(sdd::AmountOf(edtJWTS));
}

void TfrmYKYJSREDetailsEdit::edtJNTSExit() {
    try {
        if (!copy_) return;
        StoreEdits();
        copy_->Calc("");
        LoadFields();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("计算", "TfrmYKYJSREDetailsEdit.edtJNTSExit", e);
    }
}

bool TfrmYKYJSREDetailsEdit::DoSetVerifyInfos() {
    try {
        std::string text;
        copy_->GetErrorMsg(text);
        if (text.empty()) {
            GetUIService()->ShowInfo("错误信息不明确，请确认！", 0);
            LogError("后台无有效的组织错误信息");
            return true;
        }
        bool tooDeep = false;
        const auto entries = ParseBoundedJson<nlohmann::json>(text, &tooDeep);
        if (!entries.is_array()) throw std::runtime_error(JsonRefusedText("校验信息不是有效的列表", tooDeep));
        bool passed = true;
        for (const auto& entry : entries) {
            if (!entry.is_object()) continue;
            // A hint does not hold the save back; only errors do.
            if (entry.value("Type", std::string()) == "Hint") continue;
            const std::string prop = entry.value("PropName", std::string());
            for (auto* edit : {edtJNTS, edtJWTS, edtJNZF, edtJWZF}) {
                if (edit->ExtraTag().toStdString() != prop) continue;
                edit->SetCustomedHintText(QString::fromStdString(entry.value("ErrorMsg", std::string())));
                passed = false;
            }
        }
        return passed;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("校验", "TfrmYKYJSREDetailsEdit.DoSetVerifyInfos", e);
        return false;
    }
}

void TfrmYKYJSREDetailsEdit::btnSaveClick() {
    TraceScope trace("TfrmYKYJSREDetailsEdit.btnSaveClick");
    try {
        if (!copy_) throw std::runtime_error("所得项目对象不存在");
        StoreEdits();
        for (auto* edit : {edtJNTS, edtJWTS, edtJNZF, edtJWZF}) edit->SetCustomedHintText({});
        const bool passed = copy_->Verify("") != -1 || DoSetVerifyInfos();
        if (!passed) return;
        record_->CopyFrom(copy_.get());
        GetUIService()->ShowInfo("修改成功！", 0);
        close();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", "TfrmYKYJSREDetailsEdit.btnSaveClick", e);
    }
}

void ShowYKYJSREDetailsEdit(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record) {
    TraceScope trace("ShowYKYJSREDetailsEdit");
    try {
        TfrmYKYJSREDetailsEdit dlg(manager, record);
        dlg.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYKYJSREDetailsEdit", e);
    }
}

}  // namespace qwt::wagetax::views
