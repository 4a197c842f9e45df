#pragma once
// The QR-code preview: one item's code composed into its picture (the tax period above the code,
// the payer below), shown for the agent to pay with a payment app; or the pictures of several
// items saved as PNG files into a day's folder per report type.
#include <QImage>
#include <string>

#include "kernel/intf/bizpay.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPushButton;

namespace qwt::pay::biz {

// The picture of an item: the background (256 x 320), the code's PNG at (0, 32), the period
// "SKSSQQ至SKSSQZ" at (40, 10) and "XM(ZZHM)" at (10, 290). Null when the payee or the code is
// missing; raises when the code is no picture.
QImage ComposeQRPicture(ISCJYTaxPayItem* item);

class TfrmQRCodePreView : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmQRCodePreView(QWidget* parent = nullptr);
    // Composes the item's picture into the preview and, with a folder, saves it there as PNG; the
    // saved file's path (empty without a folder). With a folder, a picture not made, a payee not
    // found or a file not saved raises with its Chinese reason.
    std::string BulidQRCode(ISCJYTaxPayItem* item, const std::string& folder);
    const QImage& Picture() const { return picture_; }

    QLabel* imgQRCode = nullptr;  // children of the form
    QPushButton* btnZFWC = nullptr;
    QPushButton* btnWZF = nullptr;

private:
    QImage picture_;
};

// One item: the preview, and "支付完成" asks for its result. Several: saved into the folder the
// agent picks.
void ShowQRCodePreView(ISCJYTaxPayManager* manager, ISCJYTaxPayItems* items);

}  // namespace qwt::pay::biz
