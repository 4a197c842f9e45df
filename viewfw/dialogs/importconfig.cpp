/*
 * Builds the modal dialog in which one of three import modes is picked, and wraps it in
 * ShowPromtImp, which hands the choice back to the caller. InitImportForm has to run before the
 * dialog is shown: it applies the caller's options and picks the starting mode. From then on each
 * click goes through ChooseMode, which keeps the radio buttons, mode_ and the OK caption in step.
 * The OK button closes with result 1, which ShowPromtImp takes as consent before it reads Month
 * and Mode.
 */
#include "viewfw/dialogs/importconfig.h"

#include <QLabel>
#include <memory>
#include <QVBoxLayout>

#include "kernel/log.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace {

// Pixels per character of a button caption: the kit's default font is 14 pixels high.
constexpr int kCaptionCharWidth = 14;

struct ModeOption {
    int mode;
    const char* caption;
};
// imNone has no entry here, so ChooseMode(imNone) would clear the three buttons yet leave mode_
// and the OK caption as they were.
constexpr ModeOption kModeCaptions[] = {
    {imCopyPreMonth, "立即复制数据"}, {imTemplate, "导入"}, {imZeroWage, "立即生成数据"}};

}  // namespace

TFrm_ImportConfig::TFrm_ImportConfig(QWidget* parent) : Tfrm_CustomedDlg(parent) {
    ModuleCode = "frmZCGZXJSDDR";
    resize(565, 253);
    auto* client = ClientArea();
    auto* col = new QVBoxLayout(client);
    col->setContentsMargins(40, 16, 40, 8);
    col->setSpacing(10);
    lblTitle = new QLabel(client);
    lblTitle->setTextFormat(Qt::PlainText);
    col->addWidget(lblTitle);
    auto radio = [&](const char* caption) {
        auto* r = new kit::TQWTRadioButton(QString::fromUtf8(caption), client);
        r->setCursor(Qt::PointingHandCursor);
        r->setAutoExclusive(false);  // the dialog keeps the three apart itself
        col->addWidget(r);
        return r;
    };
    RBtnLSYF = radio("  复制上月当期数据（不包含专项附加扣除数据，用户需手工补充）");
    auto* hintRow = new QHBoxLayout();
    hintRow->setContentsMargins(24, 0, 0, 0);
    imgNoPreMonth = new QLabel(client);
    imgNoPreMonth->setFixedSize(14, 14);
    imgNoPreMonth->setStyleSheet("background:#F48542;border-radius:7px");
    lblNoPreMonth = new QLabel(QStringLiteral("暂无上月数据，无法复制"), client);
    lblNoPreMonth->setStyleSheet("color:#999999");
    hintRow->addWidget(imgNoPreMonth);
    hintRow->addWidget(lblNoPreMonth);
    hintRow->addStretch(1);
    col->addLayout(hintRow);
    RBtnImport = radio("  标准模板导入");
    RBtn0GZ = radio("  生成零工资记录，用户手工修改");
    col->addStretch(1);

    // Placed by hand: the OK button keeps 12 pixels before "取消" whatever its width.
    btnBtnClose = new kit::TQWTSpeedButton(pnl_Bottom);
    btnBtnClose->SetCaption(QStringLiteral("取消"));
    btnBtnClose->SetButtonKind(kit::TModalButtonKind::mbkCancel);
    btnBtnClose->SetButtonSize(kit::TQWTSpeedButtonSize::bsSmall);
    // 565 repeats the width given to resize above, less a right margin of 24; change both
    // together.
    btnBtnClose->move(565 - 24 - btnBtnClose->width(), 12);
    btnOk = new kit::TQWTSpeedButton(pnl_Bottom);
    btnOk->SetButtonKind(kit::TModalButtonKind::mbkOK);
    btnOk->setGeometry(btnBtnClose->x() - 60 - 12, 12, 60, btnBtnClose->height());

    connect(RBtnLSYF, &QAbstractButton::clicked, this, [this] { ChooseMode(imCopyPreMonth); });
    connect(RBtnImport, &QAbstractButton::clicked, this, [this] { ChooseMode(imTemplate); });
    connect(RBtn0GZ, &QAbstractButton::clicked, this, [this] { ChooseMode(imZeroWage); });
    // Only result 1 counts as confirmed in ShowPromtImp; the 2 of the cancel button makes it
    // return false.
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, [this] { done(1); });
    connect(btnBtnClose, &kit::TQWTSpeedButton::clicked, this, [this] { done(2); });
}

TFrm_ImportConfig::~TFrm_ImportConfig() = default;

void TFrm_ImportConfig::InitImportForm(const std::string& month, const TImportConfigOptions& options) {
    TraceScope trace("TFrm_ImportConfig.InitImportForm");
    try {
        const QString name = QString::fromStdString(options.caption);
        setWindowTitle(name);
        if (lblSysTitle) lblSysTitle->setText(name);
        lblTitle->setText(name);
        if (!options.copyCaption.empty()) RBtnLSYF->setText(QString::fromStdString(options.copyCaption));
        RBtnLSYF->setEnabled(options.canCopy);
        imgNoPreMonth->setVisible(!options.canCopy);
        lblNoPreMonth->setVisible(!options.canCopy);
        RBtn0GZ->setVisible(options.offerZero);
        // The template option is neither disabled nor hidden by the lines above, so it can be the
        // start whatever the options say. The call also fills mode_, so OK without a click returns
        // imTemplate.
        ChooseMode(imTemplate);
        month_ = month;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_ImportConfig.InitImportForm", e);
    }
}

void TFrm_ImportConfig::ChooseMode(int mode) {
    // With auto-exclusion off the buttons do not clear each other, so each is set here; clicking
    // the chosen option again leaves it checked. setChecked does not emit clicked, so this does
    // not call itself.
    RBtnLSYF->setChecked(mode == imCopyPreMonth);
    RBtnImport->setChecked(mode == imTemplate);
    RBtn0GZ->setChecked(mode == imZeroWage);
    for (const auto& option : kModeCaptions)
        if (option.mode == mode) {
            mode_ = mode;
            SetOkCaption(QString::fromUtf8(option.caption));
        }
}

// Captions under three characters get the small size; longer ones get 14 pixels a character plus
// 24. "立即复制数据" has 6 characters, so 6 * 14 + 24 = 108 pixels.
void TFrm_ImportConfig::SetOkCaption(const QString& caption) {
    btnOk->SetCaption(caption);
    if (caption.size() < 3) {
        // The button remembers the size it was last given: a widened one must leave it first.
        btnOk->SetButtonSize(kit::TQWTSpeedButtonSize::bsCustom);
        btnOk->SetButtonSize(kit::TQWTSpeedButtonSize::bsSmall);
    } else {
        btnOk->resize(static_cast<int>(caption.size()) * kCaptionCharWidth + 24, btnOk->height());
    }
    // Comes last, since the position depends on the new width: the button grows to the left and
    // its right edge stays put.
    btnOk->move(btnBtnClose->x() - btnOk->width() - 12, btnOk->y());
}

// When the base class returns true nothing is added here. Otherwise the window is registered even
// if the tracker gave no module record.
bool TFrm_ImportConfig::UpdateCurrentModule() {
    if (Tfrm_CustomedDlg::UpdateCurrentModule()) return true;
    auto t = tracker();
    ComPtr<IModuleRecord> rec;
    if (t) t->GetCurrentDialogModule(rec);
    if (rec) {
        ComPtr<IFunctionButton> button;
        rec->AddFunctionButton("BZMBDR", RBtnImport, 5, "标准模板导入按钮", 0, 0, 0, 0, button);
        rec->AddFunctionButton("DRSJ", btnOk, 0, "导入", 0, 0, 0, 0, button);
    }
    if (t) t->RegisterDialogWindow(win::HandleOf(this), ModuleCode, 4, windowTitle().toStdString());
    return false;
}

bool ShowPromtImp(std::string& month, int& mode, const TImportConfigOptions& options) {
    TraceScope trace("ShowPromtImp");
    // Set first, so each way out that returns false leaves imNone; month is written only after a
    // confirmation.
    mode = imNone;
    try {
        auto dialog = std::make_unique<TFrm_ImportConfig>();
        dialog->InitImportForm(month, options);
        if (dialog->ShowModal() != 1) return false;
        month = dialog->Month();
        mode = dialog->Mode();
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowPromtImp", e);
        return false;
    }
}

}  // namespace qwt::viewfw
