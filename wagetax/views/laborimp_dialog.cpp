/*
 * Asks by radio buttons how a month's labour remuneration is to be brought in and returns the
 * choice as a mode number with a month. ShowLaborPromtImp builds the dialog, prepares it with
 * InitImportForm and reads ImportMode and MonthText back after OK. Each radio handler does three
 * things together: it makes its button the checked one, sets the mode and gives the OK button a
 * fitting caption and width.
 */
#include "wagetax/views/laborimp_dialog.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "kernel/log.h"
#include "viewfw/controls/vornpanel.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

TFrm_AccuLaborImportConfig::TFrm_AccuLaborImportConfig(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    resize(460, 280);
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(40, 10, 30, 0);
    lblTitle = new QLabel(ClientArea());
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    area->addWidget(lblTitle);
    pnlTop = new QWidget(ClientArea());
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    // A child of pnlTop, while the other two radios are children of the client area. Qt groups
    // radios by parent, so it does not uncheck this one along with them; SelectOnly does.
    RBtnLSYF = new kit::TQWTRadioButton(QStringLiteral("  复制历史数据"), pnlTop);
    RBtnLSYF->setObjectName(QStringLiteral("RBtnLSYF"));
    cbxExistsYF = new kit::TQWTComboBox(pnlTop);
    cbxExistsYF->setObjectName(QStringLiteral("cbxExistsYF"));
    lblHistoryNote = new QLabel(QStringLiteral("         暂无历史月份数据无法复制"), pnlTop);
    lblHistoryNote->setObjectName(QStringLiteral("lblHistoryNote"));
    top->addWidget(RBtnLSYF);
    top->addWidget(cbxExistsYF);
    top->addWidget(lblHistoryNote);
    area->addWidget(pnlTop);
    RBtnImport = new kit::TQWTRadioButton(QStringLiteral("  标准模板导入"), ClientArea());
    RBtnImport->setObjectName(QStringLiteral("RBtnImport"));
    RBtn0GZ = new kit::TQWTRadioButton(QStringLiteral("  生成零报酬记录，用户手工修改"), ClientArea());
    RBtn0GZ->setObjectName(QStringLiteral("RBtn0GZ"));
    area->addWidget(RBtnImport);
    area->addWidget(RBtn0GZ);
    area->addStretch(1);

    // The bar's buttons are placed by hand: the OK button grows to the left with its caption.
    pnl_Bottom->setMinimumHeight(50);
    btnBtnClose = support::NamedButton(pnl_Bottom, "btnBtnClose", "取消", 72);
    // Placed from the right edge: in a dialog 460 wide with buttons of 72, cancel stands at 460 -
    // 30 - 72 = 358 and OK at 358 - 72 - 12 = 274.
    btnBtnClose->move(width() - 30 - btnBtnClose->width(), 10);
    btnOk = support::NamedButton(pnl_Bottom, "btnOk", "确定", 72);
    btnOk->move(btnBtnClose->x() - btnOk->width() - 12, 10);

    // clicked is emitted for a click but not for setChecked, so code that selects a radio has to
    // call its handler as well, as InitImportForm does.
    connect(RBtnImport, &QRadioButton::clicked, this, &TFrm_AccuLaborImportConfig::RBtnImportClick);
    connect(RBtn0GZ, &QRadioButton::clicked, this, &TFrm_AccuLaborImportConfig::RBtn0GZClick);
    connect(RBtnLSYF, &QRadioButton::clicked, this, &TFrm_AccuLaborImportConfig::RBtnLSYFClick);
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, &TFrm_AccuLaborImportConfig::btnOKClick);
    connect(btnBtnClose, &kit::TQWTSpeedButton::clicked, this, &TFrm_AccuLaborImportConfig::btnBtnCloseClick);
}

// Has to run before the dialog is shown: it sets the titles, the starting mode and the month that
// is handed back on OK. Without a manager the titles are empty.
void TFrm_AccuLaborImportConfig::InitImportForm(const std::string& month, IQWT_YKYJ_TaxItemManager* manager) {
    TraceScope trace("TFrm_AccuLaborImportConfig.InitImportForm");
    try {
        std::string name;
        if (manager) manager->GetSDXMMC(name);
        setWindowTitle(QString::fromStdString(name));
        lblSysTitle->setText(QString::fromStdString(name));
        lblTitle->setText(QString::fromStdString(name));
        // Hides the history radio with its month list and note, which leaves the user modes 2 and
        // 3.
        pnlTop->hide();
        RBtnImport->setChecked(true);
        RBtnImportClick();
        MonthText = month;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_AccuLaborImportConfig.InitImportForm", e);
    }
}

void TFrm_AccuLaborImportConfig::SelectOnly(kit::TQWTRadioButton* chosen, bool historyNote) {
    for (auto* radio : {RBtnLSYF, RBtnImport, RBtn0GZ}) {
        // The history radio sits in another panel: the buttons are kept exclusive by hand.
        radio->setAutoExclusive(false);
        // Qt refuses to uncheck the checked button of an auto-exclusive group, so the property has
        // to be off while the state is set.
        radio->setChecked(radio == chosen);
        radio->setAutoExclusive(true);
    }
    lblHistoryNote->setVisible(historyNote);
}

void TFrm_AccuLaborImportConfig::RBtnImportClick() {
    SelectOnly(RBtnImport, false);
    ImportMode = 2;
    SetOkCaption(QStringLiteral("导入"));
}

void TFrm_AccuLaborImportConfig::RBtn0GZClick() {
    SelectOnly(RBtn0GZ, false);
    ImportMode = 3;
    SetOkCaption(QStringLiteral("立即生成数据"));
}

// The month comes from the item stored beside the shown entry, reduced to its file name without
// folder and extension: "202012.dat" would give "202012". With nothing selected, MonthText keeps
// the month given to InitImportForm.
void TFrm_AccuLaborImportConfig::RBtnLSYFClick() {
    SelectOnly(RBtnLSYF, true);
    ImportMode = 1;
    const int index = cbxExistsYF->currentIndex();
    if (index >= 0 && index < cbxExistsYF->RelateItems().size())
        MonthText = std::filesystem::path(cbxExistsYF->RelateItems().at(index).toStdString()).stem().string();
    SetOkCaption(QStringLiteral("立即生成数据"));
}

void TFrm_AccuLaborImportConfig::SetOkCaption(const QString& text) {
    btnOk->SetCaption(text);
    // The bar's buttons are made with a fixed size: it is lifted while the width changes.
    btnOk->setMinimumWidth(0);
    btnOk->setMaximumWidth(QWIDGETSIZE_MAX);
    btnOk->SetButtonSize(kit::TQWTSpeedButtonSize::bsCustom);
    // Captions of one or two characters use the preset small size. Longer ones get one font height
    // per character, about the width of a Chinese glyph, plus 24: six characters at 12 pixels give
    // 96.
    if (text.size() < 3) {
        btnOk->SetButtonSize(kit::TQWTSpeedButtonSize::bsSmall);
    } else {
        const int fontHeight = QFontInfo(btnOk->font()).pixelSize();
        btnOk->resize(static_cast<int>(text.size()) * fontHeight + 24, btnOk->height());
    }
    // The width is fixed again before the button is moved, because the new x is worked out from
    // it. The gap of 12 pixels to the cancel button stays, and the growth goes to the left.
    btnOk->setFixedWidth(btnOk->width());
    btnOk->move(btnBtnClose->x() - btnOk->width() - 12, btnOk->y());
}

// month goes in as the proposal and is replaced after OK. On cancel or an exception the result is
// false, mode is 0 and month is unchanged.
bool ShowLaborPromtImp(std::string& month, std::int32_t& mode, const ComPtr<IQWT_YKYJ_TaxItemManager>& manager) {
    TraceScope trace("ShowLaborPromtImp");
    mode = 0;
    try {
        TFrm_AccuLaborImportConfig dlg;
        dlg.InitImportForm(month, manager.get());
        if (dlg.ShowModal() != QDialog::Accepted) return false;
        month = dlg.MonthText;
        mode = dlg.ImportMode;
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowLaborPromtImp", e);
        mode = 0;
        return false;
    }
}

}  // namespace qwt::wagetax::views
