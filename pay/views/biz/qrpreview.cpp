/*
 * Draws a tax item's payment code onto a small card and either shows the card in a dialog or
 * writes it out as PNG. ShowQRCodePreView picks the path: a single item opens the dialog, and
 * closing it as paid asks the manager for the result; otherwise the items are exported under a
 * chosen directory. Both paths go through BulidQRCode, where an empty folder means preview and a
 * given one means save. ComposeQRPicture does the drawing and answers a missing payee or code with
 * a null image, which the two paths treat differently.
 */
#include "pay/views/biz/qrpreview.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "pay/core/rules/bizrules.h"
#include "pay/views/biz/bizservices.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"

namespace qwt::pay::biz {

namespace qr_impl {

// Turns a getter that fills an out parameter into an expression. The item is dereferenced
// unchecked, so callers test it for null first.
std::string text(ISCJYTaxPayItem* item, void (ISCJYTaxPayItem::*get)(std::string&)) {
    std::string t;
    (item->*get)(t);
    return t;
}

// The card the code is drawn on: white, a light frame and a band under the period line.
QImage background() {
    QImage bg(256, 320, QImage::Format_ARGB32);
    bg.fill(Qt::white);
    QPainter p(&bg);
    p.setPen(QColor(0xD8, 0xD3, 0xD1));
    // An outline one pixel wide covers one pixel more than its given size, so 255 by 319 lands
    // exactly on the outermost pixels of the 256 by 320 card.
    p.drawRect(0, 0, 255, 319);
    p.fillRect(1, 1, 254, 30, QColor(0xF5, 0xF7, 0xFA));
    return bg;
}

// The code's picture: the Base64 text decoded through a temporary PNG file, which goes again.
QImage decodeCode(const std::string& base64) {
    // Qt's default decoding skips characters that are not Base64, so damaged text does not fail
    // here but shows up as a null image below.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(base64));
    std::string folder;
    if (auto sub = GetGlobalSubAppInfo()) sub->GetTempPath(folder);
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    MakePrivateFolder(folder);
    std::string name;
    GetBaseFuncs()->NewUniqueName(name);
    const std::string file = (std::filesystem::path(folder) / (name + ".png")).string();
    SavePrivateFile(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QImage code(QString::fromStdString(file));
    // The image is fully loaded by now. Removing the file before the null check clears it on the
    // failing path too, and the error code keeps a failed removal from raising.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (code.isNull()) throw std::runtime_error("二维码图片无法读取。");
    return code;
}

}  // namespace qr_impl

QImage ComposeQRPicture(ISCJYTaxPayItem* item) {
    // A null item stops here, before a getter is called on it.
    auto payee = item ? PayeeOf(qr_impl::text(item, &ISCJYTaxPayItem::GetNSRID)) : ComPtr<INsrItem>();
    if (!payee) return {};
    const std::string picture = qr_impl::text(item, &ISCJYTaxPayItem::GetQRPicture);
    if (picture.empty()) return {};
    QImage card = qr_impl::background();
    const QImage code = qr_impl::decodeCode(picture);
    QPainter p(&card);
    // The code takes rows 32 to 287, between the band and the name line at 290. Fast scaling does
    // not blend neighbouring pixels, so the edges of the code's squares stay sharp.
    p.drawImage(QPoint(0, 32), code.scaled(256, 256, Qt::KeepAspectRatio, Qt::FastTransformation));
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(11);
    p.setFont(font);
    p.setPen(QColor(0x33, 0x33, 0x33));
    const std::string period = qr_impl::text(item, &ISCJYTaxPayItem::GetSKSSQQ) + "至" + qr_impl::text(item, &ISCJYTaxPayItem::GetSKSSQZ);
    std::string zzhm;
    payee->GetZZHM(zzhm);
    // drawText places the baseline, not the top of the text. Adding the ascent makes 10 and 290
    // the top edges: with an ascent of 15 the baselines are 25 and 305.
    const QFontMetrics metrics(font);
    p.drawText(QPoint(40, 10 + metrics.ascent()), QString::fromStdString(period));
    p.drawText(QPoint(10, 290 + metrics.ascent()),
               QString::fromStdString(qr_impl::text(item, &ISCJYTaxPayItem::GetXM) + "(" + zzhm + ")"));
    return card;
}

TfrmQRCodePreView::TfrmQRCodePreView(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("TfrmQRCodePreView"));
    ModuleCode = "frmQRCodePreView";
    lblSysTitle->setText(QStringLiteral("扫码缴税"));
    resize(304, 429);
    imgQRCode = new QLabel(ClientArea());
    imgQRCode->setObjectName(QStringLiteral("imgQRCode"));
    // The same size as the composed card, so the picture appears unscaled; with the two margins of
    // 24 it also makes up the form's width of 304.
    imgQRCode->setFixedSize(256, 320);
    auto* apps = new QHBoxLayout();
    for (const char* name : {"支付宝支付", "云闪付", "微信支付"}) apps->addWidget(new QLabel(QString::fromUtf8(name), ClientArea()));
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(24, 0, 24, 0);
    body->addWidget(imgQRCode);
    body->addLayout(apps);
    btnZFWC = new QPushButton(QStringLiteral("支付完成"), pnl_Bottom);
    btnZFWC->setObjectName(QStringLiteral("btnZFWC"));
    btnWZF = new QPushButton(QStringLiteral("支付未完成"), pnl_Bottom);
    btnWZF->setObjectName(QStringLiteral("btnWZF"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnZFWC);
    bottom->addWidget(btnWZF);
    bottom->addStretch();
    // The two buttons differ just in the dialog result, which ShowQRCodePreView reads to decide
    // whether to ask for the payment result.
    connect(btnZFWC, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnWZF, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

std::string TfrmQRCodePreView::BulidQRCode(ISCJYTaxPayItem* item, const std::string& folder) {
    TraceScope trace("TfrmQRCodePreView.BulidQRCode");
    QImage picture = ComposeQRPicture(item);
    if (picture.isNull()) {
        // A preview without a picture shows its empty frame; an export must not count it as saved.
        if (folder.empty()) return {};
        throw std::runtime_error("纳税人[" + qr_impl::text(item, &ISCJYTaxPayItem::GetXM) + "]的二维码无法生成。");
    }
    // Reached only with a finished picture, so after a failed composition the form keeps the one
    // it had before.
    picture_ = picture;
    imgQRCode->setPixmap(QPixmap::fromImage(picture_));
    if (folder.empty()) return {};
    // ComposeQRPicture hands back the image alone, so the payee is looked up again for the number
    // in the file name.
    auto payee = PayeeOf(qr_impl::text(item, &ISCJYTaxPayItem::GetNSRID));
    if (!payee) throw std::runtime_error("未找到纳税人[" + qr_impl::text(item, &ISCJYTaxPayItem::GetXM) + "]的人员信息。");
    std::string zzhm;
    payee->GetZZHM(zzhm);
    const std::string file = (std::filesystem::path(folder) /
                              QRFileName(qr_impl::text(item, &ISCJYTaxPayItem::GetSKSSQZ),
                                         qr_impl::text(item, &ISCJYTaxPayItem::GetXM), zzhm))
                                 .string();
    // The PNG is encoded in memory first because SavePrivateFile takes the finished bytes.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture_.save(&buffer, "PNG");
    if (!SavePrivateFile(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size()))))
        throw std::runtime_error("二维码图片无法保存：" + file);
    return file;
}

void ShowQRCodePreView(ISCJYTaxPayManager* manager, ISCJYTaxPayItems* items) {
    TraceScope trace("ShowQRCodePreView");
    try {
        // The export uses the same form as a composer without showing it.
        auto preview = std::make_unique<TfrmQRCodePreView>();
        if (items->GetCount() == 1) {
            ComPtr<ISCJYTaxPayItem> item;
            items->GetItem(0, item);
            preview->BulidQRCode(item.get(), "");
            if (preview->ShowModal() == QDialog::Accepted) manager->QueryItemPayResult(item.get(), widgets::NewProgressView().get());
            return;
        }
        auto ui = GetUIService();
        if (!ui->Confirm("是否需要将生成的二维码图片导出到本地?", 0)) return;
        std::string chosen;
        if (!ui->SelectDirectory(chosen, "选择导出二维码的文件夹")) return;
        if (!std::filesystem::is_directory(chosen)) {
            ui->ShowInfo("选择的文件夹目录不存在！", 0);
            return;
        }
        // Taken once, so an export that runs past midnight still ends up under one day.
        const std::string day = formatDateTime("yyyymmdd", today());
        // The first pass takes the items whose BBLB is 1, the second all others: a BBLB of 2 is
        // skipped while kind is 1 and saved while kind is 2. A non-null item is thus written in
        // exactly one pass.
        for (const std::int32_t kind : {1, 2}) {
            for (std::int32_t i = 0; i < items->GetCount(); ++i) {
                ComPtr<ISCJYTaxPayItem> item;
                items->GetItem(i, item);
                if (!item || (item->GetBBLB() == 1) != (kind == 1)) continue;
                // The folder is made only when an item needs it, so a kind without items leaves
                // none behind. The call repeats for further items and relies on an existing folder
                // counting as success.
                const std::string folder = (std::filesystem::path(chosen) / QRFolderName(kind, day)).string();
                if (!MakePrivateFolder(folder)) throw std::runtime_error("二维码图片文件夹无法创建：" + folder);
                preview->BulidQRCode(item.get(), folder);
            }
        }
        ui->ShowInfo("二维码图片文件导出成功！", 0);
    } catch (const std::exception& e) {
        // A picture not made or not saved stops the export before it is called a success.
        viewfw::ReportActionFailure("导出二维码", "ShowQRCodePreView", e);
    }
}

}  // namespace qwt::pay::biz
