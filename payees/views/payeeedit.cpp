/*
 * Builds the dialog that adds or changes one payee and moves values between its controls and a
 * record. The constructor fills work_ with a clone of the given record, which load() then shows,
 * or with a new item from the manager. On save, gather() writes the controls into a further clone,
 * and that one goes to the manager. Success stores it in saved_ and closes the dialog; a refused
 * attempt is dropped, so work_ and the caller's record keep their values.
 */
#include "payees/views/payeeedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/intf/payeecodes.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/viewroutines.h"

namespace qwt::payees::views {

using namespace payeecodes;

namespace edit_detail {  // named: the library's files compile in batches

QString q(const std::string& s) { return QString::fromStdString(s); }

// The name is what the user sees and the code travels as the item's data, so selectCode() and
// codeOf() work by code and do not depend on the order of the list.
QComboBox* codeCombo(QWidget* parent, const char* name, const CodeList& list) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (const auto& [code, text] : list) c->addItem(q(text), q(code));
    // As wide as its longest item ("中华人民共和国外国人工作许可证（A类）"): nothing cut to "…".
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// A code the combo does not have leaves the selection as it was.
void selectCode(QComboBox* c, const std::string& code) {
    const int at = c->findData(q(code));
    if (at >= 0) c->setCurrentIndex(at);
}

// An item without a code, such as the blank one put into cbXB, gives an empty string.
std::string codeOf(const QComboBox* c) { return c->currentData().toString().toStdString(); }

// The kit's date field, typed as a clerk types a date; blank stands for "no date".
kit::TqxMosselDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* d = new kit::TqxMosselDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->SetDateFmt(QStringLiteral("yyyy-mm-dd"));
    d->SetDate(MinDateTime);
    d->SetText(QString());
    return d;
}

// Zero or less puts the field back to the blank state dateEdit() starts it in.
void setDay(kit::TqxMosselDateEdit* d, TDateTime v) {
    if (v.value <= 0) {
        d->SetDate(MinDateTime);
        d->SetText(QString());
        return;
    }
    // The whole part of a TDateTime is the day and the fraction the time, so 45000.75 is set as
    // 45000.
    d->SetDate(TDateTime(std::floor(v.value)));
}

// The text decides first: a blank field means no date, whatever Date() still holds. A value of
// zero or less is turned into MinDateTime too, so callers meet a single form of "no date".
TDateTime dayOf(kit::TqxMosselDateEdit* d) {
    const TDateTime v = d->Text().trimmed().isEmpty() ? MinDateTime : d->Date();
    return v.value <= 0 ? MinDateTime : v;
}

}  // namespace edit_detail

using namespace edit_detail;

// The manager parameter is moved from at once, so the body has to use manager_. Whether record is
// given decides both the title and how work_ is filled at the end.
TFrm_PayeeEdit::TFrm_PayeeEdit(ComPtr<ITaxNsrManager> manager, INsrItem* record, QWidget* parent)
    : QDialog(parent), manager_(std::move(manager)) {
    setObjectName(QStringLiteral("Tfrm_PayeeEdit"));
    setWindowTitle(record ? QStringLiteral("修改人员信息") : QStringLiteral("添加人员信息"));
    setModal(true);

    edtGH = kit::NewPlainEdit(this, "edtGH", 30, QStringLiteral("工号"));
    edtXM = kit::NewPlainEdit(this, "edtXM", 100, QStringLiteral("姓名"));
    cbZZLX = codeCombo(this, "cbZZLX", DocumentTypes());
    edtZZHM = kit::NewPlainEdit(this, "edtZZHM", 30, QStringLiteral("证件号码"));
    cbGJ = codeCombo(this, "cbGJ", Countries());
    cbRZSGLX = codeCombo(this, "cbRZSGLX", EmploymentTypes());
    dtRZSGRQ = dateEdit(this, "dtRZSGRQ");
    cbXB = codeCombo(this, "cbXB", Sexes());
    cbXB->insertItem(0, QString(), QString());  // none: taken from the identity card
    // Qt keeps the same item current when another is inserted above it, so without this line the
    // first listed sex would be preselected instead of the blank.
    cbXB->setCurrentIndex(0);
    dtCSNY = dateEdit(this, "dtCSNY");
    edtLXDH = kit::NewPlainEdit(this, "edtLXDH", 11, QStringLiteral("手机号码"));
    cbNSRZT = codeCombo(this, "cbNSRZT", PayeeStates());
    dtLZRQ = dateEdit(this, "dtLZRQ");
    chkSFKCJCFY = new QCheckBox(QStringLiteral("是否扣除减除费用"), this);
    chkSFKCJCFY->setObjectName(QStringLiteral("chkSFKCJCFY"));
    chkSFKCJCFY->setChecked(true);

    auto* form = new QFormLayout();
    // The label takes its name from the field's, so a field must have its objectName before it
    // comes here; edtGH gets "lbl_edtGH".
    auto row = [&](const char* caption, QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(QStringLiteral("lbl_") + field->objectName());
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row("工号", edtGH);
    row("姓名", edtXM);
    row("证件类型", cbZZLX);
    row("证件号码", edtZZHM);
    row("国籍", cbGJ);
    row("任职受雇从业类型", cbRZSGLX);
    row("任职受雇从业日期", dtRZSGRQ);
    row("性别", cbXB);
    row("出生日期", dtCSNY);
    row("手机号码", edtLXDH);
    row("人员状态", cbNSRZT);
    row("离职日期", dtLZRQ);
    form->addRow(QString(), chkSFKCJCFY);

    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout(this);
    body->addLayout(form);
    body->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TFrm_PayeeEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (record) {
        // Loading comes last because load() writes into controls that must already exist and hold
        // their code lists.
        record->Clone(work_);
        load(work_.get());
    } else {
        // load() is not called for a new payee, so apart from the date set below the controls keep
        // their starting values. Without a manager work_ stays empty, which btnSaveClick()
        // reports.
        if (manager_) manager_->NewNsrItem(work_);
        setDay(dtRZSGRQ, today());
    }
}

// One string serves for the text fields in turn, which relies on each getter overwriting it.
void TFrm_PayeeEdit::load(INsrItem* r) {
    std::string s;
    r->GetGH(s);
    edtGH->setText(q(s));
    r->GetXM(s);
    edtXM->setText(q(s));
    r->GetZZLX(s);
    selectCode(cbZZLX, s);
    r->GetZZHM(s);
    edtZZHM->setText(q(s));
    r->GetGJ(s);
    selectCode(cbGJ, s);
    selectCode(cbRZSGLX, std::to_string(r->GetRZSGLX()));
    setDay(dtRZSGRQ, r->GetRZSGRQ());
    r->GetXB(s);
    selectCode(cbXB, s);
    setDay(dtCSNY, r->GetCSNY());
    r->GetLXDH(s);
    edtLXDH->setText(q(s));
    selectCode(cbNSRZT, std::to_string(r->GetNSRZT()));
    setDay(dtLZRQ, r->GetLZRQ());
    // Just the value 1 ticks the box; gather() writes back 1 or 0.
    chkSFKCJCFY->setChecked(r->GetSFKCJCFY() == 1);
}

void TFrm_PayeeEdit::gather(INsrItem* r) const {
    r->SetGH(edtGH->text().trimmed().toStdString());
    r->SetXM(edtXM->text().trimmed().toStdString());
    r->SetZZLX(codeOf(cbZZLX));
    // Upper case, so that a number typed with a final "x" is stored with "X" and compares equal to
    // the usual form.
    r->SetZZHM(edtZZHM->text().trimmed().toUpper().toStdString());
    r->SetGJ(codeOf(cbGJ));
    // std::stoi throws on an empty or non-numeric code; btnSaveClick() catches that and the editor
    // stays open.
    r->SetRZSGLX(std::stoi(codeOf(cbRZSGLX)));
    r->SetRZSGRQ(dayOf(dtRZSGRQ));
    r->SetXB(codeOf(cbXB));
    r->SetCSNY(dayOf(dtCSNY));
    r->SetLXDH(edtLXDH->text().trimmed().toStdString());
    r->SetNSRZT(std::stoi(codeOf(cbNSRZT)));
    r->SetLZRQ(dayOf(dtLZRQ));
    r->SetSFKCJCFY(chkSFKCJCFY->isChecked() ? 1 : 0);
}

void TFrm_PayeeEdit::btnSaveClick() {
    if (viewfw::RefuseTypedText(this)) return;
    try {
        // Thrown rather than shown here, so that it takes the same logging and message path as
        // other failures below.
        if (!manager_ || !work_) throw std::runtime_error("创建纳税人管理接口失败！");
        // Each try starts from a fresh clone of work_, so nothing of a refused save is carried
        // into the next one.
        ComPtr<INsrItem> attempt;
        work_->Clone(attempt);
        gather(attempt.get());
        if (manager_->SaveCollectedNsrItem(attempt.get()) != 0) {
            ComPtr<IErrorInfo> e;
            manager_->GetErrorInfo(e);
            std::string text;
            if (e) e->GetErrorText(text);
            GetUIService()->ShowError(text.empty() ? std::string("保存失败。") : text);
            return;
        }
        // Set before accept(), because the caller reads Saved() as soon as exec() returns.
        saved_ = attempt;
        accept();
    } catch (const std::exception& e) {
        LogError(std::string("[TFrm_PayeeEdit.btnSaveClick]") + e.what());
        GetUIService()->ShowError(std::string("保存失败：") + e.what());
    }
}

}  // namespace qwt::payees::views
