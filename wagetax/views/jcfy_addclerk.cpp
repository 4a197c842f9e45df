/*
 * Lets the user pick one payee from the payee list and record that payee as entitled to the
 * full-year 60,000 yuan deduction. Showing the dialog fills two search boxes, one by name and one
 * by document number, from the same payees, and a choice in either sets the selected payee that
 * the confirm step works on. Confirming checks the payee against the eligibility rules, asks the
 * user, saves through the deduction manager and then tells the opener through its callback. After
 * a successful save the selection is cleared, so further payees can be added before the dialog is
 * closed.
 */
#include "wagetax/views/jcfy_addclerk.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/jcfy_support.h"
#include "wagetax/views/sredetailsedit.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace jcfyaddclerk_detail {

QLabel* RedStar(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("*"), parent);
    label->setStyleSheet(QStringLiteral("color: red"));
    return label;
}

// Turns the out-parameter getters of the payee interface into a return value, so that they can be
// used inside expressions. The payee must not be null.
std::string TextOf(INsrItem* payee, void (INsrItem::*getter)(std::string&)) {
    std::string value;
    (payee->*getter)(value);
    return value;
}

}  // namespace jcfyaddclerk_detail

namespace jad = jcfyaddclerk_detail;

Tfrm_JcfyAddClerk::Tfrm_JcfyAddClerk(QWidget* owner, Jcfy6wSavedFn onItemSaved)
    : viewfw::Tfrm_CustomedDlg(owner), onItemSaved_(std::move(onItemSaved)) {
    resize(560, 360);
    lblSysTitle->setText(QStringLiteral("新增人员"));
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(40, 10, 40, 0);
    auto* pnlTip = new QWidget(ClientArea());
    pnlTip->setObjectName(QStringLiteral("pnlTip"));
    auto* tip = new QVBoxLayout(pnlTip);
    tip->setContentsMargins(0, 0, 0, 0);
    tip->addWidget(new QLabel(QStringLiteral("请按照政策规定，如实添加符合自1月份起直接按照全年6万元计算扣除"), pnlTip));
    auto* second = new QLabel(
        QStringLiteral("条件的居民个人。申报时税务机关将提供<span style=\"color:red\">校验服务</span>，对于错误添加纳税"),
        pnlTip);
    second->setTextFormat(Qt::RichText);
    tip->addWidget(second);
    tip->addWidget(new QLabel(QStringLiteral("人的，将影响扣缴申报业务的办理。"), pnlTip));
    area->addWidget(pnlTip);

    auto* fields = new QGridLayout();
    igsName = new kit::TIntelligentSearch(ClientArea());
    igsName->setObjectName(QStringLiteral("igsName"));
    igsName->SetShowMaxCount(1000);
    edtZJLX = new QLineEdit(ClientArea());
    edtZJLX->setObjectName(QStringLiteral("edtZJLX"));
    edtZJLX->setReadOnly(true);
    edtZJLX->setEnabled(false);
    igsZJHM = new kit::TIntelligentSearch(ClientArea());
    igsZJHM->setObjectName(QStringLiteral("igsZJHM"));
    igsZJHM->SetShowMaxCount(1000);
    const char* captions[] = {"姓名：", "证件类型：", "证件号码："};
    QWidget* editors[] = {igsName, edtZJLX, igsZJHM};
    // The two arrays run in parallel: caption and editor of the same index share a row, so a new
    // field needs an entry in both and a higher row count.
    for (int row = 0; row < 3; ++row) {
        fields->addWidget(jad::RedStar(ClientArea()), row, 0);
        fields->addWidget(new QLabel(QString::fromUtf8(captions[row]), ClientArea()), row, 1);
        fields->addWidget(editors[row], row, 2);
    }
    area->addLayout(fields);
    area->addStretch(1);

    btnConfirm = support::NamedButton(pnl_Bottom, "btnConfirm", "确定", 72);
    btnCancel = support::NamedButton(pnl_Bottom, "btnCancel", "取消", 72);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnConfirm);
    bottom->addWidget(btnCancel);
    connect(btnConfirm, &kit::TQWTSpeedButton::clicked, this, &Tfrm_JcfyAddClerk::btnConfirmClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &Tfrm_JcfyAddClerk::btnCancelClick);
    // One handler serves both boxes because their entries carry the same kind of data, a position
    // in payees_.
    for (auto* box : {igsName, igsZJHM})
        connect(box, &kit::TIntelligentSearch::completeSelect, this,
                [this](kit::TIntelligentSearch*, const QVariant& data) { OnCompleteSelect(data); });
}

void Tfrm_JcfyAddClerk::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    LoadPayees();
}

// Refills both boxes and payees_ together, because each box entry refers to its payee only by
// position. An exception is reported and ends the loading, while the prompt texts are still set
// afterwards.
void Tfrm_JcfyAddClerk::LoadPayees() {
    igsName->ClearItems();
    igsZJHM->ClearItems();
    payees_.clear();
    try {
        ComPtr<INsrItems> list;
        if (auto payees = GetTaxNsrManager()) {
            if (!payees->IsInitialized()) payees->Init("", 0);
            payees->GetNormalNsrItems(list);
        }
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            list->GetItem(i, payee);
            if (!payee) continue;
            const std::string xm = jad::TextOf(payee.get(), &INsrItem::GetXM);
            const std::string gh = jad::TextOf(payee.get(), &INsrItem::GetGH);
            const QString key = QString::fromStdString(jad::TextOf(payee.get(), &INsrItem::GetXM_PY));
            // Taken before the push, so it equals the index the payee is about to get. Null
            // entries are skipped without using a position: with the second of three entries null,
            // the others get 0 and 1.
            const QVariant place(static_cast<int>(payees_.size()));
            payees_.push_back(payee);
            // A payee without a name is left out of the name box but can still be found by
            // document number.
            if (!xm.empty())
                igsName->AddItemWithKey(QString::fromStdString(gh.empty() ? xm : Format("%s[%s]", xm, gh)), key, place);
            igsZJHM->AddItemWithKey(
                QString::fromStdString(Format("%s[%s]", jad::TextOf(payee.get(), &INsrItem::GetZZHM), xm)), key, place);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "Tfrm_JcfyAddClerk.LoadPayees", e);
    }
    igsName->SetDefaultText(QStringLiteral("请输入姓名"));
    igsZJHM->SetDefaultText(QStringLiteral("请输入证件号码"));
}

void Tfrm_JcfyAddClerk::OnCompleteSelect(const QVariant& data) {
    bool ok = false;
    const int place = data.toInt(&ok);
    // Data that is not a valid position leaves the earlier selection as it was.
    if (!ok || place < 0 || place >= static_cast<int>(payees_.size())) return;
    selected_ = payees_[static_cast<std::size_t>(place)];
    if (!selected_) return;
    igsName->SetText(QString::fromStdString(jad::TextOf(selected_.get(), &INsrItem::GetXM)));
    edtZJLX->setText(QString::fromStdString(jcfy::DocTypeName(jad::TextOf(selected_.get(), &INsrItem::GetZZLX))));
    igsZJHM->SetText(QString::fromStdString(jad::TextOf(selected_.get(), &INsrItem::GetZZHM)));
}

// Answers the message of the first rule the payee breaks, or an empty text when the payee may be
// added.
std::string Tfrm_JcfyAddClerk::Refusal(INsrItem* payee) const {
    std::int32_t no = 0;
    if (auto yesNo = viewfw::GetSIFUCodeDict()) no = yesNo->StrToSFInt("否");
    if (payee->GetSFKCJCFY() == no)
        return "添加失败，人员信息采集中“是否扣除减除费用”为“否”的纳税人不允许添加。";
    // This code is used when the dictionary is not available.
    std::string other = "29";
    if (auto kinds = viewfw::GetRZSGCYLXCodeDict()) kinds->GetOtherEmploymentCode(other);
    if (std::to_string(payee->GetRZSGLX()) == other)
        return "添加失败，人员信息采集中“任职受雇从业类型”为“其他”的纳税人不允许添加。";
    const std::string year = jcfy::TaxYear();
    const std::string january = year + "01";
    // Year and month are compared as yyyyMM text, which sorts like the dates. With the tax year
    // 2024 the bound is 202401: a start on 31 January 2024 passes, one on 1 February gives 202402
    // and is refused.
    if (formatDateTime("yyyyMM", payee->GetRZSGRQ()) > january)
        return Format("添加失败，人员信息采集中“任职受雇从业日期”晚于%s年1月的纳税人不允许添加。", year);
    const TDateTime left = payee->GetLZRQ();
    // A date value of zero or less counts as no leaving date. For 2024, leaving in December 2023
    // gives 202312 and is refused, while leaving in January 2024 passes.
    if (left.value > 0 && formatDateTime("yyyyMM", left) < january)
        return Format("添加失败，人员信息采集中“离职日期”小于%s年1月的纳税人不允许添加。", year);
    return {};
}

void Tfrm_JcfyAddClerk::ClearSelection() {
    selected_ = nullptr;
    igsName->SetText({});
    edtZJLX->clear();
    igsZJHM->SetText({});
}

void Tfrm_JcfyAddClerk::btnConfirmClick() {
    try {
        if (!selected_) {
            support::ShowInfo("请先确定要新增的人员信息。");
            return;
        }
        if (const std::string refusal = Refusal(selected_.get()); !refusal.empty()) {
            support::ShowInfo(refusal);
            return;
        }
        const std::string name = jad::TextOf(selected_.get(), &INsrItem::GetXM);
        if (!GetUIService()->Confirm(Format("是否确认【%s】要扣除6万累计减除费用？", name), 0)) return;
        auto manager = YKYJ_KC6WManager();
        if (!manager) return;
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        ComPtr<IQWT_YKYJ_Jcfy6wItems> list, failed;
        manager->NewJcfy6wItem(item);
        manager->NewJcfy6wItems(list);
        const std::string nsrid = jad::TextOf(selected_.get(), &INsrItem::GetNSRID);
        item->SetNSRID(nsrid);
        item->SetSFKC(1);
        list->AddItem(item.get());
        auto view = jcfy::ProgressView();
        // A non-zero answer means the save as a whole failed and the reason is read from the
        // manager. Refusals of single payees come back in the failed list instead, so both have to
        // be checked.
        if (manager->SaveDatas(list.get(), failed, view.get()) != 0) {
            std::string text = jcfy::ErrorOf(manager.get());
            // The answer for a closed year is replaced by a text that names the tax year and sends
            // the user to the tax office.
            if (jcfy::IsClosedYearAnswer(text)) {
                const std::string year = jcfy::TaxYear();
                text = Format("%s年2月1日起，该渠道不再支持添加【%s】年度需要扣除6万减除费用的纳税人，如需添加，请联系主管"
                              "税务机关办理。",
                              year, year);
            }
            support::ShowInfo(text);
            return;
        }
        // The tax authority may refuse the payee although the exchange succeeded: that is no addition.
        ComPtr<IQWT_YKYJ_Jcfy6wItem> refused;
        if (failed) failed->FindByNsrid(nsrid, refused);
        if (refused) {
            jcfy::ShowRefusedSummary(list->GetCount(), failed.get());
            return;
        }
        // Set before the callback runs, so the opener still learns of the addition if the callback
        // throws. It is not reset here, so a later failed attempt does not undo it.
        AddedFlag = true;
        if (onItemSaved_) onItemSaved_(item.get());
        ClearSelection();
        support::ShowInfo("添加成功。");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("确认", "Tfrm_JcfyAddClerk.btnConfirmClick", e);
    }
}

// Answers true when at least one payee was added while the dialog was open. An exception that
// reaches this point is reported and answered with false.
bool ShowJcfyAddClerk(QWidget* owner, Jcfy6wSavedFn onItemSaved) {
    TraceScope trace("ShowJcfyAddClerk");
    try {
        Tfrm_JcfyAddClerk dlg(owner, std::move(onItemSaved));
        dlg.ShowModal();
        return dlg.AddedFlag;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowJcfyAddClerk", e);
        return false;
    }
}

}  // namespace qwt::wagetax::views
