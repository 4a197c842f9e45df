/*
 * Shows a dialog that splits a day count and an income total into domestic and foreign parts. The
 * constructor builds a header of labels filled by ShowHead, two read-only totals and four editable
 * parts. When one of the four loses focus, the event filter queues edtJNTSExit, so the totals
 * follow the edit's own formatting. SetVerifyHints puts error entries on the four by matching
 * their extra tags, and ClearVerifyHints removes them; clear before showing a new result, because
 * setting does not reset older hints.
 */
#include "viewfw/dialogs/sredetailsform.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/json.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace sredetails_form {

constexpr kit::TColor kReadOnlyColor = 16118512;

// The tag serves twice: as the extra tag that SetVerifyHints compares with a property name, and
// after "edt" as the object name. It must not be null, since its first character is read.
kit::TQWTEdit* NewAmountEdit(QWidget* parent, const char* tag, bool readOnly) {
    auto* edit = new kit::TQWTEdit(parent);
    edit->SetInputStyle(kit::TInputStyle::IsFloat);
    edit->SetDecimalLength(2);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->SetMaxLength(12);
    edit->setFixedSize(160, 34);
    edit->SetValue(0);
    edit->setReadOnly(readOnly);
    if (readOnly) edit->SetUnfocusedColor(kReadOnlyColor);
    edit->SetExtraTag(QString::fromLatin1(tag));
    // With an empty tag the edit stays unnamed, and the caller names it, as the constructor does
    // for the two totals.
    if (*tag) edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(tag));
    return edit;
}

}  // namespace sredetails_form

using sredetails_form::NewAmountEdit;

TfrmSREDetailsForm::TfrmSREDetailsForm(QWidget* parent) : Tfrm_CustomedDlg(parent) {
    resize(798, 464);
    lblSysTitle->setText(QStringLiteral("境内外所得明细填写"));
    auto* area = new QVBoxLayout(ClientArea());
    auto* header = new QGridLayout();
    const char* captions[6] = {"工号：", "姓名：", "证件类型：", "证件号码：", "所得期间起：", "所得期间止："};
    // Addresses of the label members, so that one loop can create each label and store it in its
    // member. The order must match the captions.
    QLabel** values[6] = {&lblGH, &lblXM, &lblZZLX, &lblZZHM, &lblQSRQ, &lblZZRQ};
    for (int i = 0; i < 6; ++i) {
        // Three caption and value pairs to a row: i = 4 gives row 1 and column 2 for the caption,
        // and column 3 for its value.
        header->addWidget(new QLabel(QString::fromUtf8(captions[i]), ClientArea()), i / 3, (i % 3) * 2);
        *values[i] = new QLabel(ClientArea());
        header->addWidget(*values[i], i / 3, (i % 3) * 2 + 1);
    }
    area->addLayout(header);

    // The totals are read-only and carry no tag, so they are named by hand here.
    edtTS = NewAmountEdit(ClientArea(), "", true);
    edtTS->setObjectName(QStringLiteral("edtTS"));
    edtTS->SetFieldName(QStringLiteral("收入所属工作期间公历天数"));
    edtJNTS = NewAmountEdit(ClientArea(), "JNTS", false);
    edtJWTS = NewAmountEdit(ClientArea(), "JWTS", false);
    edtSRE = NewAmountEdit(ClientArea(), "", true);
    edtSRE->setObjectName(QStringLiteral("edtSRE"));
    edtSRE->SetFieldName(QStringLiteral("收入总额"));
    edtJNZF = NewAmountEdit(ClientArea(), "JNZF", false);
    edtJWZF = NewAmountEdit(ClientArea(), "JWZF", false);
    auto* body = new QGridLayout();
    auto bold = [this](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), ClientArea());
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto plain = [this](const char* text) { return new QLabel(QString::fromUtf8(text), ClientArea()); };
    // Rows 0 and 2 hold the totals, rows 1 and 3 their parts. The parts start one column further
    // right, after the "其中" label, which is why the editable fields are in columns 2 and 5.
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
    // The read-only totals are left out, as they are not typed into and need no recalculation when
    // focus leaves them.
    for (auto* edit : {edtJNTS, edtJWTS, edtJNZF, edtJWZF}) edit->installEventFilter(this);
    // What the four take is read as typed, or refused naming the field (the text kept).
    edtJNTS->SetCheckedField(QStringLiteral("境内工作天数"));
    edtJWTS->SetCheckedField(QStringLiteral("境外工作天数"));
    edtJNZF->SetCheckedField(QStringLiteral("境内支付"));
    edtJWZF->SetCheckedField(QStringLiteral("境外支付"));

    btnSave = NewDialogButton(pnl_Bottom, "确定", {76, 35});
    btnCancel = NewDialogButton(pnl_Bottom, "取消", {76, 35}, kit::TModalButtonKind::mbkClose);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    // A stretch on the left alone pushes both buttons to the right edge.
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, [this] { btnCancelClick(); });
}

TfrmSREDetailsForm::~TfrmSREDetailsForm() = default;

bool TfrmSREDetailsForm::eventFilter(QObject* watched, QEvent* e) {
    // Leaving any of the four edits leads to the same handler, so one routine serves days and
    // amounts alike.
    if (e->type() == QEvent::FocusOut &&
        (watched == edtJNTS || watched == edtJWTS || watched == edtJNZF || watched == edtJWZF)) {
        // The edit formats its own value first; the totals follow after it.
        QMetaObject::invokeMethod(this, [this] { edtJNTSExit(); }, Qt::QueuedConnection);
    }
    // The event is passed on, not consumed, so the edit still gets its focus handling.
    return Tfrm_CustomedDlg::eventFilter(watched, e);
}

void TfrmSREDetailsForm::ShowHead(const std::string& gh, const std::string& xm, const std::string& zzlxName,
                                  const std::string& zzhm, const std::string& qsrq, const std::string& zzrq) {
    // The texts are shown as given, so the caller supplies the document type's name and dates
    // already formatted for display.
    lblGH->setText(QString::fromStdString(gh));
    lblXM->setText(QString::fromStdString(xm));
    lblZZLX->setText(QString::fromStdString(zzlxName));
    lblZZHM->setText(QString::fromStdString(zzhm));
    lblQSRQ->setText(QString::fromStdString(qsrq));
    lblZZRQ->setText(QString::fromStdString(zzrq));
}

void TfrmSREDetailsForm::ClearVerifyHints() {
    // Covers the same four edits that SetVerifyHints can mark, so the two lists must be kept in
    // step.
    for (auto* edit : {edtJNTS, edtJWTS, edtJNZF, edtJWZF}) edit->SetCustomedHintText({});
}

bool TfrmSREDetailsForm::SetVerifyHints(const std::string& errorJson) {
    try {
        const std::string& text = errorJson;
        if (text.empty()) {
            GetUIService()->ShowInfo("错误信息不明确，请确认！", 0);
            LogError("后台无有效的组织错误信息");
            // Empty text is told to the user and logged but returns true, whereas text that is not
            // a list returns false through the catch below.
            return true;
        }
        bool tooDeep = false;
        const auto entries = ParseBoundedJson<nlohmann::json>(text, &tooDeep);
        if (!entries.is_array()) throw std::runtime_error(JsonRefusedText("校验信息不是有效的列表", tooDeep));
        // Starts true, so an empty list or one with hints alone passes.
        bool passed = true;
        for (const auto& entry : entries) {
            if (!entry.is_object()) continue;
            // A hint does not hold the save back; only errors do.
            if (entry.value("Type", std::string()) == "Hint") continue;
            const std::string prop = entry.value("PropName", std::string());
            for (auto* edit : {edtJNTS, edtJWTS, edtJNZF, edtJWZF}) {
                // The comparison is exact, including case. An error entry with PropName "JNTS"
                // marks edtJNTS and makes the result false; the loop then goes on, so several
                // fields can be marked in one call.
                if (edit->ExtraTag().toStdString() != prop) continue;
                // If two entries name the same field, the text of the later one is set last.
                edit->SetCustomedHintText(QString::fromStdString(entry.value("ErrorMsg", std::string())));
                passed = false;
            }
        }
        return passed;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("校验", "TfrmSREDetailsEdit.DoSetVerifyInfos", e);
        return false;
    }
}

}  // namespace qwt::viewfw
