/*
 * Two modal dialogs through which a company's department number and name are entered. Both turn
 * the input into a key-value text and pass it to branchSave, which saves through the company
 * manager and then refreshes the frame. TFrmAddCompanyBMXX edits the company given to BranchSet,
 * while TfrmSetBMBH asks a bare number for the current company and cannot be left before it is
 * saved. The placeholders are real text in the edits, so focus events swap them in and out and
 * values must be read through TypedText.
 */
#include "shell/login/branchdlgs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/company.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "platform/host/qtext.h"
#include "platform/win/winmsg.h"
#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

using host::q;
using host::s;

namespace {

// Entering clears the placeholder, leaving an empty edit puts it back, in the dialogs' colours.
void branchPlaceholder(QLineEdit* edit, const QString& placeholder, bool entering) {
    if (entering)
        PlaceholderOnEnter(edit, placeholder, false, false, kDeptPlaceholderColor);
    else
        PlaceholderOnExit(edit, placeholder, false, false, kDeptPlaceholderColor);
    // The placeholder is ordinary text of the edit, so only this comparison tells it from a value.
    // A real value gets the text colour back, which the placeholder's colour would otherwise keep.
    if (edit->text() != placeholder) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, QColor(ColorName(kDeptTextColor)));
        edit->setPalette(pal);
    }
}

// Shows the text, or the placeholder in its colour when the text is empty.
void branchShowValue(QLineEdit* edit, const QString& value, const QString& placeholder) {
    edit->setText(value);
    // A value of blanks only, such as "  ", is emptied first, so that the exit step below finds an
    // empty edit and puts the placeholder in.
    if (value.trimmed().isEmpty()) edit->clear();
    branchPlaceholder(edit, placeholder, false);
}

// The key-value text of a department for SaveCompany; the flag in the one encoding "1"/"0".
std::string branchParams(const std::string& bmbh, const std::string& bmmc, bool enabled) {
    auto bf = GetBaseFuncs();
    // The exception ends in the catch of the calling btnSaveClick, which reports it and leaves the
    // dialog open.
    if (!bf) throw std::runtime_error("创建公共函数集组件接口失败！");
    std::string params;
    bf->SetParamByKey(params, "BMBH", bmbh);
    bf->SetParamByKey(params, "BMMC", bmmc);
    bf->SetParamByKey(params, "FBMSBSFQY", enabled ? "1" : "0");
    return params;
}

// SaveCompany, then the frame refresh; the company manager's error text when the save fails.
bool branchSave(IKjywrInfo* company, const std::string& params) {
    auto cm = RequiredCompanyManager();
    // SaveCompany answers 0 for success. On any other result the user is told here, so callers
    // only have to stay open and must not report again.
    if (cm->SaveCompany(company, params) != 0) {
        ShowCompanyError(cm.get());
        return false;
    }
    ShowRegMessage("部门设置成功。");
    // The refresh gets the same text that was saved, and runs only after a successful save.
    cm->RefreshCustomedFrameInfo(company, params);
    return true;
}

// A text wrapped at the design's width, as high as its lines need and h at the least.
QLabel* branchLabel(const QString& text, QWidget* parent, int w, int h = 24) {
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(w);
    label->setMinimumHeight(h);
    label->setWordWrap(true);
    return label;
}

// An edit at the design's width, higher where the font needs it.
void branchEditSize(QWidget* edit, int w) {
    edit->setFixedWidth(w);
    edit->setMinimumHeight(28);
}

// The dialogs' rows: each at its left inset after the gap above it; a null widget is a gap of 10.
void branchRow(QVBoxLayout* column, int gap, int inset, std::initializer_list<QWidget*> widgets) {
    column->addSpacing(gap);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(inset, 0, 0, 0);
    row->setSpacing(0);
    for (QWidget* w : widgets) {
        if (w)
            row->addWidget(w);
        else
            row->addSpacing(10);
    }
    // The stretch takes up the rest of the width, which keeps the widgets together at the left
    // inset.
    row->addStretch();
    column->addLayout(row);
}

// The buttons centred on their row.
void branchButtons(QVBoxLayout* column, int gap, std::initializer_list<QPushButton*> buttons) {
    column->addSpacing(gap);
    auto* row = new QHBoxLayout;
    row->setSpacing(30);
    row->addStretch();
    for (QPushButton* b : buttons) {
        b->setFixedSize(90, 32);
        row->addWidget(b);
    }
    row->addStretch();
    column->addLayout(row);
}

// Spacing is 0 so that the gaps given to branchRow and branchButtons are the only ones between the
// rows; a layout default would add to each of them.
QVBoxLayout* branchColumn(QWidget* client) {
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    return column;
}

}  // namespace

// --- TFrmAddCompanyBMXX ---------------------------------------------------------------------------

const QString TFrmAddCompanyBMXX::kBMBHPlaceholder = QStringLiteral("请输入3位以内数字，如: 1，101");
const QString TFrmAddCompanyBMXX::kBMMCPlaceholder = QStringLiteral("请输入10位以内汉字、数字、字母");

// Builds the rows from top to bottom, then connects the signals. The form serves two kinds of
// showing, told apart by branchSet_ in FormShow, so no company data is filled in here.
TFrmAddCompanyBMXX::TFrmAddCompanyBMXX(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("TFrmAddCompanyBMXX");
    lblSysTitle->setText(QStringLiteral("分部门申报设置"));
    resize(560, 400);
    GrowWithContent(this);
    QWidget* c = ClientArea();
    QVBoxLayout* column = branchColumn(c);
    branchRow(column, 20, 30, {branchLabel(QStringLiteral("本企业已进行「分部门申报功能」备案，请根据需要进行启用："), c, 500)});
    chkSFQYFBM = new QCheckBox(QStringLiteral("启用分部门申报"), c);
    chkSFQYFBM->setObjectName("chkSFQYFBM");
    chkSFQYFBM->setMinimumSize(200, 24);
    chkSFQYFBM->setToolTip(QStringLiteral("适用于每月需分批次进行多次扣缴申报的单位，同一自然人（人员）请勿在同税号的不同部门中重复添加或申报。"));
    branchRow(column, 11, 30, {chkSFQYFBM});
    edtBMBH = new kit::TQWTEdit(c);
    edtBMBH->setObjectName("edtBMBH");
    edtBMMC = new kit::TQWTEdit(c);
    edtBMMC->setObjectName("edtBMMC");
    for (QWidget* edit : {static_cast<QWidget*>(edtBMBH), static_cast<QWidget*>(edtBMMC)}) branchEditSize(edit, 300);
    branchRow(column, 14, 50, {branchLabel(QStringLiteral("部门编号："), c, 90, 28), edtBMBH});
    branchRow(column, 12, 50, {branchLabel(QStringLiteral("部门名称："), c, 90, 28), edtBMMC});
    branchRow(column, 19, 30, {branchLabel(QStringLiteral("1、适用于每月需分部门（批次）进行多次申报的单位。"), c, 500)});
    branchRow(column, 1, 30, {branchLabel(QStringLiteral("2、启用分部门申报功能进行申报后，【部门编号】将禁止修改。"), c, 500)});
    branchRow(column, 1, 30,
              {branchLabel(QStringLiteral("3、同一自然人（人员）请勿在同税号的不同部门中进行重复添加或申报。"), c, 500, 40)});
    btnSave = new QPushButton(QStringLiteral("保存"), c);
    btnSave->setObjectName("btnSave");
    btnCancel = new QPushButton(QStringLiteral("关闭"), c);
    btnCancel->setObjectName("btnCancel");
    branchButtons(column, 15, {btnSave, btnCancel});
    column->addStretch();
    tmrShow = new QTimer(this);
    tmrShow->setObjectName("tmrShow");
    tmrShow->setInterval(1000);

    // The edits' focus events come to eventFilter of this form, which swaps the placeholders.
    edtBMBH->installEventFilter(this);
    edtBMMC->installEventFilter(this);
    connect(chkSFQYFBM, &QCheckBox::toggled, this, [this] { chkChanged(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(tmrShow, &QTimer::timeout, this, [this] { tmrShowTimer(); });
    // The box starts unticked and has sent no toggled signal yet, so its state is applied by hand:
    // edits and save button disabled, both placeholders shown.
    chkChanged();
}

// Runs the dialog modally for one company and answers true only when it was closed by a successful
// save. branchSet_ is up just for the time of the call and makes FormShow load the company instead
// of starting the browser watch.
bool TFrmAddCompanyBMXX::BranchSet(IKjywrInfo* company) {
    TraceScope trace("TFrmAddCompanyBMXX.BranchSet");
    try {
        company_ = company;
        branchSet_ = true;
        // Centres the dialog on the main window. With the main window's centre at (800, 450) and a
        // dialog of 560 by 400, whose own centre is (279, 199), the top left corner goes to (521,
        // 251).
        if (QWidget* main = viewfw::ApplicationMainForm(); main && main != this)
            move(main->geometry().center() - rect().center());
        const int result = ShowModal();
        branchSet_ = false;
        return result == QDialog::Accepted;
    } catch (const std::exception& e) {
        // Lowered on this path too, or a later plain showing would be taken for one with a
        // company.
        branchSet_ = false;
        viewfw::ReportActionFailure("设置分部门信息", "[TFrmAddCompanyBMXX.BranchSet]", e);
        return false;
    }
}

// A showing from BranchSet fills the edits from the company and returns early; any other showing
// starts the timer that watches for the browser window and puts an owned form on top.
void TFrmAddCompanyBMXX::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    if (branchSet_) {
        // The title takes the focus because an edit receiving it would drop its placeholder at
        // once.
        if (pnl_Titile) pnl_Titile->setFocus();
        std::string bmbh, bmmc;
        if (company_) {
            company_->GetBMBH(bmbh);
            company_->GetBMMC(bmmc);
        }
        branchShowValue(edtBMBH, q(bmbh), kBMBHPlaceholder);
        branchShowValue(edtBMMC, q(bmmc), kBMMCPlaceholder);
        chkSFQYFBM->setChecked(true);
        // Called directly because setChecked sends no toggled signal when the box is already
        // ticked, as it can be when the form is used again. The values filled in above survive,
        // since chkChanged clears them only for an unticked box.
        chkChanged();
        return;
    }
    hiddenForBrowser_ = false;
    tmrShow->start();
    // The test of the flag keeps this to one time: after the flag is set, further showings leave
    // the window as it is.
    if (parentWidget() && !(windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Changing the flags re-creates the window: done once the showing has finished.
        QTimer::singleShot(0, this, [this] {
            // Kept from before the flag changes, so that the re-created window comes back at the
            // same place and size.
            const QRect where = geometry();
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            setGeometry(where);
            // Qt hides a window when its flags change, so it has to be shown again.
            show();
        });
    }
}

// Runs once a second after a plain showing, until saving or cancelling stops the timer.
void TFrmAddCompanyBMXX::tmrShowTimer() {
    // Out of the way while the embedded browser's window is up; back once it has gone.
    if (win::FindWindowByClass(kBrowserWindowClass)) {
        if (isVisible()) hide();
        // Remembers that the browser window was seen, so the form is brought back one time after
        // it has gone and not at each tick.
        hiddenForBrowser_ = true;
    } else if (hiddenForBrowser_) {
        hiddenForBrowser_ = false;
        show();
    }
}

// Follows the tick box: without the tick nothing can be typed or saved.
void TFrmAddCompanyBMXX::chkChanged() {
    const bool on = chkSFQYFBM->isChecked();
    edtBMBH->setEnabled(on);
    edtBMMC->setEnabled(on);
    btnSave->setEnabled(on);
    // Unticking discards what was typed. With "101" entered, unticking and ticking again leaves
    // the placeholder, not "101".
    if (!on) {
        branchShowValue(edtBMBH, {}, kBMBHPlaceholder);
        branchShowValue(edtBMMC, {}, kBMMCPlaceholder);
    }
}

bool TFrmAddCompanyBMXX::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool entering = event->type() == QEvent::FocusIn;
        if (watched == edtBMBH) branchPlaceholder(edtBMBH, kBMBHPlaceholder, entering);
        if (watched == edtBMMC) branchPlaceholder(edtBMMC, kBMMCPlaceholder, entering);
    }
    // The event still goes on to the base class, so the edits get their normal focus handling as
    // well.
    return Tfrm_CustomDlgNew::eventFilter(watched, event);
}

// Looks for another valid company record with the same KJYWRBM that files by branch, has the same
// enabled state as the tick box and carries this number. Without a manager, a company or a list
// there is nothing to compare with, and the number counts as free.
bool TFrmAddCompanyBMXX::numberTaken(const QString& number) {
    auto cm = GetDOZACompanyManager();
    if (!cm || !company_) return false;
    ComPtr<IKjywrInfos> all;
    cm->GetValidCompanies(all);
    if (!all) return false;
    std::string kjywrbm;
    company_->GetKJYWRBM(kjywrbm);
    const bool enabled = chkSFQYFBM->isChecked();
    for (int i = 0; i < all->GetCount(); ++i) {
        ComPtr<IKjywrInfo> other;
        all->GetItem(i, other);
        // The record being edited keeps its own number.
        if (!other || other->GetKJYWRID() == company_->GetKJYWRID()) continue;
        std::string bm, bmbh;
        other->GetKJYWRBM(bm);
        other->GetBMBH(bmbh);
        // Numbers are compared as texts, the stored one trimmed: " 101 " equals "101", but "01"
        // and "1" are different numbers.
        if (sameText(bm, kjywrbm) && FilesByBranch(other->GetFBMSBBABZ()) && other->GetFBMSBSFQY() == enabled &&
            sameText(trim(bmbh), s(number)))
            return true;
    }
    return false;
}

void TFrmAddCompanyBMXX::btnSaveClick() {
    TraceScope trace("TFrmAddCompanyBMXX.btnSaveClick");
    try {
        if (!company_) return;
        const QString bmbh = TypedText(edtBMBH, kBMBHPlaceholder);
        const QString bmmc = TypedText(edtBMMC, kBMMCPlaceholder);
        // The number has to be unique only for a company that files by branch; for others the
        // search is skipped.
        if (FilesByBranch(company_->GetFBMSBBABZ()) && numberTaken(bmbh)) {
            RefuseInput(edtBMBH, "当前部门编号已被本企业使用，请输入其他部门编号。");
            return;
        }
        // After a failed save the dialog stays open with the input kept; branchSave has already
        // told the user.
        if (!branchSave(company_.get(), branchParams(s(bmbh), s(bmmc), chkSFQYFBM->isChecked()))) return;
        // The timer must stop before the form closes, because a later tick could show the closed
        // form again once a browser window has come and gone.
        tmrShow->stop();
        accept();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存部门信息", "[TFrmAddCompanyBMXX.btnSaveClick]", e);
    }
}

void TFrmAddCompanyBMXX::btnCancelClick() {
    tmrShow->stop();
    reject();
}

// The title bar's close button takes the cancel path, so the timer is stopped there too.
void TFrmAddCompanyBMXX::sbtn_CloseClick() { btnCancelClick(); }

// --- TfrmSetBMBH -----------------------------------------------------------------------------------

const QString TfrmSetBMBH::kPlaceholder = QStringLiteral("请输入3位以内数字");

// Builds a dialog that only a successful save can end: the close button is hidden here, and
// closeEvent and reject refuse until closeAllowed_ is set.
TfrmSetBMBH::TfrmSetBMBH(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("TfrmSetBMBH");
    lblSysTitle->setText(QStringLiteral("多部门编号管理"));
    if (btn_Close) btn_Close->hide();
    resize(560, 330);
    GrowWithContent(this);
    QWidget* c = ClientArea();
    QVBoxLayout* column = branchColumn(c);
    branchRow(column, 15, 30, {branchLabel(QStringLiteral("温馨提示"), c, 500)});
    branchRow(column, 1, 30, {branchLabel(QStringLiteral("1. 您已开通【多部门申报】功能，请输入当前部门的编号。"), c, 500)});
    branchRow(column, 1, 30, {branchLabel(QStringLiteral("2. 部门编号不可重复，可从【系统设置】菜单的【单位管理】中维护。"), c, 500)});
    branchRow(column, 1, 30,
              {branchLabel(QStringLiteral("3. 一个纳税人在一个税款所属期内，只能由一个部门进行综合所得申报，否则将会造成收入重复累计，"
                                          "产生多算税款情况。"),
                           c, 500, 44)});
    edtBMBH = new kit::TQWTEdit(c);
    edtBMBH->setObjectName("edtBMBH");
    branchEditSize(edtBMBH, 260);
    QLabel* numberCaption = branchLabel(QStringLiteral("部门编号"), c, 80, 28);
    // The inset of 60, the caption of 80 and the null entry's gap of 10 place the edit 150 from
    // the left.
    branchRow(column, 24, 60, {numberCaption, nullptr, edtBMBH});
    LimitInput(edtBMBH, 3, QStringLiteral("0123456789"));
    branchShowValue(edtBMBH, {}, kPlaceholder);
    edtBMBH->installEventFilter(this);
    btnSave = new QPushButton(QStringLiteral("确定"), c);
    btnSave->setObjectName("btnSave");
    branchButtons(column, 34, {btnSave});
    column->addStretch();
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

void TfrmSetBMBH::closeEvent(QCloseEvent* e) {
    if (!closeAllowed_) {
        e->ignore();
        return;
    }
    Tfrm_CustomDlgNew::closeEvent(e);
}

// Escape reaches a QDialog through reject and not as a close request, so closeEvent alone would
// not hold the dialog open.
void TfrmSetBMBH::reject() {
    if (closeAllowed_) Tfrm_CustomDlgNew::reject();
}

bool TfrmSetBMBH::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtBMBH && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        branchPlaceholder(edtBMBH, kPlaceholder, event->type() == QEvent::FocusIn);
    return Tfrm_CustomDlgNew::eventFilter(watched, event);
}

// Checks the input first, an empty number before a malformed one so that each gets its own
// message, and only then fetches the company. Every failure leaves the dialog open for another
// try.
void TfrmSetBMBH::btnSaveClick() {
    TraceScope trace("TfrmSetBMBH.btnSaveClick");
    try {
        const QString bmbh = TypedText(edtBMBH, kPlaceholder);
        if (bmbh.isEmpty()) {
            RefuseInput(edtBMBH, "部门编号不能为空。");
            return;
        }
        if (!IsDepartmentNumber(bmbh)) {
            RefuseInput(edtBMBH, "部门编号只能为三位以内的数字");
            return;
        }
        ComPtr<IKjywrInfo> company = GetGlobalKjywrInfo();
        if (!company) throw std::runtime_error("当前扣缴义务人信息不存在。");
        // The number also serves as the department's name, and the flag is always on: "12" is
        // saved as BMBH "12", BMMC "12" and FBMSBSFQY "1".
        if (!branchSave(company.get(), branchParams(s(bmbh), s(bmbh), true))) return;
        // Set before accept, so that a close passing through closeEvent is no longer refused.
        closeAllowed_ = true;
        accept();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存部门编号", "[TfrmSetBMBH.btnSaveClick]", e);
    }
}

// --- Entry points ----------------------------------------------------------------------------------

void ShowSetBMBH() {
    TraceScope trace("ShowSetBMBH");
    try {
        QPointer<TfrmSetBMBH> dlg = new TfrmSetBMBH(nullptr);
        dlg->ShowModal();
        // If the dialog was destroyed during its modal loop, the QPointer is null and the delete
        // does nothing.
        delete dlg.data();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开部门编号设置", "[ShowSetBMBH]", e);
    }
}

namespace {

// Offers the department dialog behind the IDKDJBranchSetter interface. One form serves successive
// companies, which works because FormShow fills both edits afresh for each call.
class TBranchSetter : public ComObject<IDKDJBranchSetter> {
public:
    bool BranchSet(IKjywrInfo* company) override {
        if (!form_) form_ = new TFrmAddCompanyBMXX();  // made once, hidden between uses
        return form_->BranchSet(company);
    }

private:
    // Turns null by itself when the form is destroyed elsewhere; the next BranchSet then makes a
    // new one.
    QPointer<TFrmAddCompanyBMXX> form_;
};

}  // namespace

// Each call gives a setter of its own, which makes its form only at the first BranchSet.
ComPtr<IDKDJBranchSetter> CreateBranchSetter() { return makeCom<TBranchSetter>(); }

}  // namespace qwt::shell::login
