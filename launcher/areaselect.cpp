#include "launcher/areaselect.h"

#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <future>
#include <map>
#include <stdexcept>

#include "launcher/controls/mosselimage.h"
#include "launcher/core/regionfiles.h"
#include "launcher/msgdlg.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/wideedit.h"
#include "viewfw/imagebuttons/imagebuttons.h"

namespace qwt::launcher {

namespace areaselect_detail {

constexpr TColor kSearchBorder = 0xD7A471;
constexpr TColor kOptionColor = 0x333333;
constexpr TColor kOptionHotColor = 0xFA8542;
constexpr TColor kHighlight = 0x0066CC;
constexpr TColor kHallFrame = 0x8E8E8E;
constexpr int kMaxHallName = 100;  // characters of the hall's name
const char* const kWithholdingName = "扣缴单位版";
const char* const kHallName = "办税大厅版";

// Read as PNG and nothing else: left to guess, the reader loads every image-format plug-in of
// the system before it takes its own PNG reader, which delayed this first window.
QImage readArt(const char* name) {
    QImageReader reader(QStringLiteral(":/launcher/%1.png").arg(QLatin1String(name)), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The region dialog's own pictures, which PrefetchAreaArt decodes ahead.
const char* const kAreaArt[] = {"area_background", "area_arrow", "area_enter", "area_enter_over",
                                "area_enter_down", "area_close", "area_close_over"};
using ArtSet = std::map<std::string, QImage>;

std::future<ArtSet>& prefetchedArt() {
    static std::future<ArtSet> art;
    return art;
}

QImage art(const char* name) {
    static ArtSet ready;
    if (prefetchedArt().valid()) ready = prefetchedArt().get();
    if (const auto it = ready.find(name); it != ready.end()) return it->second;
    return readArt(name);
}

QString colorCss(TColor c) { return kit::ToQColor(c).name(); }

void setTextColor(QLabel* l, TColor c) { l->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(c))); }

void centreOnScreen(QWidget* w) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.left() + (r.width() - w->width()) / 2, r.top() + (r.height() - w->height()) / 2);
    }
}

}  // namespace areaselect_detail

using namespace areaselect_detail;

// ---------------------------------------------------------------------------------------------
// TfrmDTMCView

TfrmDTMCView::TfrmDTMCView(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("特别提示"));
    setFixedSize(532, 294);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    kit::SetDefaultFont(this);

    auto* title = new QLabel(QStringLiteral("特别提示"), this);
    title->setObjectName(QStringLiteral("lblHallTitle"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(16);
    title->setFont(tf);
    title->setMinimumHeight(24);

    const QString hl = QStringLiteral("<span style=\"color:%1\">%2</span>");
    auto* notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("lblHallNotice"));
    notice->setTextFormat(Qt::RichText);
    notice->setWordWrap(true);
    notice->setText(QStringLiteral("您当前选择安装的是") + hl.arg(colorCss(kHighlight), QStringLiteral("【办税大厅版】")) +
                    QStringLiteral("，该版本仅限在办税大厅安装，该版本每次使用退出后，会") +
                    hl.arg(colorCss(kHighlight), QStringLiteral("自动清除")) +
                    QStringLiteral("系统中的数据。如确认版本选择正确，请输入大厅名称后，点击【确定】，否则请点击【取消】。"));
    notice->setMinimumHeight(100);

    auto* caption = new QLabel(QStringLiteral("办税大厅名称："), this);
    caption->setObjectName(QStringLiteral("lblHallName"));
    caption->setMinimumSize(110, 28);
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    edtName_->setFixedHeight(28);

    auto* ok = new QPushButton(QStringLiteral("确认"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {ok, cancel}) b->setMinimumSize(80, 30);

    // One column 24 in from the sides, with the design's gaps between its rows.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addSpacing(14);
    column->addWidget(notice);
    column->addSpacing(20);
    auto* name = new QHBoxLayout;
    name->setSpacing(0);
    name->addWidget(caption);
    name->addWidget(edtName_);
    column->addLayout(name);
    column->addSpacing(36);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    column->addStretch();
    connect(ok, &QPushButton::clicked, this, &TfrmDTMCView::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    centreOnScreen(this);
}

// The line edit holds no limit of its own: it would cut the name typed or pasted.
void TfrmDTMCView::Confirm() {
    if (edtName_->text().trimmed().isEmpty()) {
        ShowMessage(0, QStringLiteral("请输入办税服务厅名称。"));
        return;
    }
    if (const QString refusal = kit::LengthRefusal(edtName_->text(), QStringLiteral("办税大厅名称"), kMaxHallName);
        !refusal.isEmpty()) {
        ShowMessage(0, refusal);
        edtName_->setFocus();
        return;
    }
    accept();
}

int TfrmDTMCView::ShowMessage(int kind, const QString& text) { return ShowMsgDlg(kind, text, {}, this); }

// A grey line keeps the white box apart from the white region dialog beneath it.
void TfrmDTMCView::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(kit::ToQColor(kHallFrame));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmDTMCView::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    raise();
    activateWindow();
    edtName_->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Tfrm_AreaSelect

Tfrm_AreaSelect::Tfrm_AreaSelect(const std::string& programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(programFolder) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("选择地区和版本"));
    setFixedSize(598, 453);
    kit::SetDefaultFont(this);

    imgBackground_ = new TMosselImage(this);
    imgBackground_->setObjectName(QStringLiteral("imgBackground"));
    imgBackground_->SetPicture(art("area_background"));
    connect(imgBackground_, &TXPCustomImage::MouseDown, this, [this](Qt::MouseButton b, QPoint pos) {
        HideEditionPanel();
        search_->Popup()->hide();
        // The top 70 pixels move the window as its caption would.
        if (b == Qt::LeftButton && pos.y() < 70) drag_.Begin(QCursor::pos());
    });
    connect(imgBackground_, &TXPCustomImage::MouseMove, this, [this](QPoint) { drag_.Follow(QCursor::pos()); });
    connect(imgBackground_, &TXPCustomImage::MouseUp, this, [this](Qt::MouseButton, QPoint) { drag_.End(); });

    lblTitle_ = makeLabel("lblTitle", QStringLiteral("请选择地区和版本"));
    lblTitle_->setMinimumHeight(26);
    QFont tf = lblTitle_->font();
    tf.setPixelSize(18);
    lblTitle_->setFont(tf);
    setTextColor(lblTitle_, kit::clWhite);

    // A caption 50 wide, its value 220 wide and the drop arrow (16 x 24) at the value's right.
    const auto arrow = [this](const char* name) {
        auto* image = new TMosselImage(this);
        image->setObjectName(QString::fromLatin1(name));
        image->SetPicture(art("area_arrow"));
        image->SetCenter(true);
        image->setFixedSize(16, 24);
        return image;
    };
    lblEditionCaption_ = makeLabel("lblEditionCaption", QStringLiteral("版本："));
    lblEdition_ = makeLabel("lblEdition", QString::fromUtf8(kWithholdingName));
    imgEditionArrow_ = arrow("imgEditionArrow");
    lblAreaCaption_ = makeLabel("lblAreaCaption", QStringLiteral("地区："));
    lblArea_ = makeLabel("lblArea", QStringLiteral("请选择地区"));
    imgAreaArrow_ = arrow("imgAreaArrow");
    for (QLabel* caption : {lblEditionCaption_, lblAreaCaption_}) caption->setMinimumWidth(50);
    for (QLabel* value : {lblEdition_, lblArea_}) value->setMinimumWidth(220);

    lblTip1_ = makeLabel("lblTip1", QStringLiteral("提示：请选择本单位主管税务机关所在的地区。"));
    lblTip2_ = makeLabel("lblTip2", QStringLiteral("办税大厅版仅限办税大厅安装，每次退出后清除数据。"));
    for (QLabel* l : {lblTip1_, lblTip2_}) setTextColor(l, 0x999999);

    btnEnter_ = new TMosselImageButton(this);
    btnEnter_->setObjectName(QStringLiteral("btnEnter"));
    btnEnter_->SetPicNormal(art("area_enter"));
    btnEnter_->PicMouseOver()->SetPicture(art("area_enter_over"));
    btnEnter_->PicMouseDown()->SetPicture(art("area_enter_down"));
    btnEnter_->SetCaption(QStringLiteral("进入系统"));
    btnEnter_->SetFontColor(kit::clWhite);
    btnEnter_->setCursor(Qt::PointingHandCursor);
    connect(btnEnter_, &TXPCustomImage::Click, this, &Tfrm_AreaSelect::Enter);

    btnClose_ = new kit::TPNGImageButtonEx(this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->SetPngImg(art("area_close"));
    btnClose_->SetPngOver(art("area_close_over"));
    connect(btnClose_, &kit::TVornGraphicControl::Click, this, &QDialog::reject);

    // The edition options drop below the edition label.
    pnlEdition_ = new QWidget(this);
    pnlEdition_->setAutoFillBackground(true);
    pnlEdition_->setStyleSheet(QStringLiteral("QWidget#pnlEdition { background: white; border: 1px solid %1; }")
                                   .arg(colorCss(kSearchBorder)));
    pnlEdition_->setObjectName(QStringLiteral("pnlEdition"));
    auto* options = new QVBoxLayout(pnlEdition_);
    options->setContentsMargins(8, 4, 8, 4);
    options->setSpacing(0);
    lblOption1_ = makeOption("lblOption1", QStringLiteral("扣缴单位版(供扣缴义务人在自己的设备上安装)"));
    lblOption2_ = makeOption("lblOption2", QStringLiteral("办税大厅版(仅限办税大厅安装，带数据清除功能)"));
    options->addWidget(lblOption1_);
    options->addWidget(lblOption2_);
    pnlEdition_->hide();

    search_ = new kit::TIntelligentSearch(this);
    search_->setObjectName(QStringLiteral("searchArea"));
    search_->SetBorderColor(kSearchBorder);
    search_->hide();
    const auto& regions = RegionTable();
    if (regions.empty()) throw std::runtime_error("行政区划未初始化。");
    for (int i = 0; i < static_cast<int>(regions.size()); ++i)
        search_->AddItemWithKey(QString::fromStdString(regions[static_cast<std::size_t>(i)].name),
                                QString::fromStdString(regions[static_cast<std::size_t>(i)].initials), i);
    connect(search_, &kit::TIntelligentSearch::completeSelect, this,
            [this](kit::TIntelligentSearch*, const QVariant& data) {
                bool ok = false;
                const int i = data.toInt(&ok);
                const auto& table = RegionTable();
                if (!data.isValid() || !ok || i < 0 || i >= static_cast<int>(table.size())) {
                    areaCode_.clear();
                    lblArea_->setText(QStringLiteral("请选择地区"));
                    return;
                }
                areaCode_ = table[static_cast<std::size_t>(i)].code;
                lblArea_->setText(QString::fromStdString(table[static_cast<std::size_t>(i)].name).trimmed());
            });
    search_->installEventFilter(this);
    // The region list drops down inside this dialog, not as a window of its own: a parentless
    // window is blocked by the running dialog (no click or key reaches it), a window manager may
    // stack it behind the dialog or place it before it knows where the dialog is, and a display
    // without a compositor shows a second borderless window black. The search box, which owns
    // and deletes the pop-up, gets it back before the dialog's children go.
    kit::TFrmIntelligentSearchPop* pop = search_->Popup();
    pop->setParent(this, Qt::Widget);
    pop->hide();
    pop->Edit()->installEventFilter(this);
    pop->installEventFilter(this);

    connect(imgAreaArrow_, &TXPCustomImage::Click, this, &Tfrm_AreaSelect::OpenAreaSearch);
    connect(imgEditionArrow_, &TXPCustomImage::Click, this, &Tfrm_AreaSelect::OpenEditionPanel);
    for (QLabel* l : {lblTitle_, lblAreaCaption_, lblEditionCaption_, lblTip1_, lblTip2_, lblArea_, lblEdition_})
        l->installEventFilter(this);
    layOut();
    btnEnter_->raise();
    btnClose_->raise();
    centreOnScreen(this);
}

// Everything lies on the background picture: one cell holds the picture and, over it, the title
// band, the rows of the choice and the enter button.
void Tfrm_AreaSelect::layOut() {
    auto* title = new QVBoxLayout;
    title->addSpacing(12);
    title->addWidget(lblTitle_);
    auto* band = new QHBoxLayout;
    band->setContentsMargins(30, 10, 10, 0);
    band->addLayout(title);
    band->addStretch(1);
    band->addWidget(btnClose_, 0, Qt::AlignTop);

    // Columns: caption, value, arrow, the search box's overhang past the arrow, the rest of the
    // edition list's width, room for longer tips. The
    // search box opens below the region row and pushes the tips down; the edition list drops
    // over the rows below the edition row.
    auto* rows = new QGridLayout;
    rows->setContentsMargins(150, 0, 10, 0);
    rows->setSpacing(0);
    rows->setColumnMinimumWidth(3, 8);
    rows->setColumnMinimumWidth(4, 400 - 294);
    rows->setColumnStretch(5, 1);
    rows->addWidget(lblEditionCaption_, 0, 0);
    rows->addWidget(lblEdition_, 0, 1);
    rows->addWidget(imgEditionArrow_, 0, 2);
    rows->setRowMinimumHeight(1, 26);
    rows->addWidget(lblAreaCaption_, 2, 0);
    rows->addWidget(lblArea_, 2, 1);
    rows->addWidget(imgAreaArrow_, 2, 2);
    rows->addWidget(search_, 3, 0, 1, 4);
    rows->setRowMinimumHeight(4, 11);
    rows->addWidget(lblTip1_, 5, 0, 1, 6);
    rows->setRowMinimumHeight(6, 4);
    rows->addWidget(lblTip2_, 7, 0, 1, 6);
    rows->addWidget(pnlEdition_, 1, 0, 5, 5, Qt::AlignTop);

    // The picture buttons keep their pictures' sizes.
    for (QWidget* button : {static_cast<QWidget*>(btnEnter_), static_cast<QWidget*>(btnClose_)})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* enter = new QHBoxLayout;
    enter->addStretch(1);
    enter->addWidget(btnEnter_);
    enter->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 63);
    column->setSpacing(0);
    column->addLayout(band);
    column->addSpacing(92);
    column->addLayout(rows);
    column->addStretch(1);
    column->addLayout(enter);

    auto* cell = new QGridLayout(this);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(imgBackground_, 0, 0);
    cell->addLayout(column, 0, 0);
}

Tfrm_AreaSelect::~Tfrm_AreaSelect() {
    kit::TFrmIntelligentSearchPop* pop = search_->Popup();
    pop->removeEventFilter(this);
    pop->Edit()->removeEventFilter(this);
    pop->setParent(search_, Qt::Widget);
}

QLabel* Tfrm_AreaSelect::makeLabel(const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumHeight(22);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QLabel* Tfrm_AreaSelect::makeOption(const char* name, const QString& text) {
    auto* l = new QLabel(text, pnlEdition_);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumHeight(28);
    l->setCursor(Qt::PointingHandCursor);
    setTextColor(l, kOptionColor);
    l->installEventFilter(this);
    return l;
}

void Tfrm_AreaSelect::SetChoice(const std::string& areaCode, const std::string& editionCode) {
    areaCode_ = areaCode;
    editionCode_ = editionCode;
    if (!areaCode_.empty()) {
        lblArea_->setText(QString::fromStdString(RegionName(areaCode_)));
        lblArea_->setEnabled(false);
        imgAreaArrow_->hide();
    }
    if (editionCode_ == "1" || editionCode_ == "2") {
        lblEdition_->setText(QString::fromUtf8(editionCode_ == "1" ? kWithholdingName : kHallName));
        lblEdition_->setEnabled(false);
        imgEditionArrow_->hide();
    } else {
        lblEdition_->setText(QString::fromUtf8(kWithholdingName));
        editionCode_ = "1";
    }
}

void Tfrm_AreaSelect::OpenAreaSearch() {
    if (!lblArea_->isEnabled()) return;
    if (pnlEdition_->isVisible()) pnlEdition_->hide();
    if (search_->isVisible()) return;
    search_->show();
    search_->raise();
    search_->setFocus();
}

void Tfrm_AreaSelect::OpenEditionPanel() {
    if (!lblEdition_->isEnabled()) return;
    pnlEdition_->show();
    pnlEdition_->raise();
}

void Tfrm_AreaSelect::HideEditionPanel() { pnlEdition_->hide(); }

void Tfrm_AreaSelect::ChooseEdition(int edition) {
    lblEdition_->setText(QString::fromUtf8(edition == 2 ? kHallName : kWithholdingName));
    editionCode_ = edition == 2 ? "2" : "1";
    pnlEdition_->hide();
}

void Tfrm_AreaSelect::Enter() {
    if (areaCode_.empty()) {
        ShowMessage(0, QStringLiteral("温馨提示：尊敬的纳税人，请您先选择地区后再进入系统。"));
        return;
    }
    // An edition decided by an earlier start has its files in place already.
    if (!lblEdition_->isEnabled()) {
        accept();
        return;
    }
    if (editionCode_ == "1") {
        RemoveEditionMarker(programFolder_);
        accept();
        return;
    }
    if (AskHallName() != QDialog::Accepted) return;
    if (InstallHallTool(programFolder_)) {
        accept();
        return;
    }
    ShowMessage(0, QStringLiteral("初始化环境失败。"));
}

int Tfrm_AreaSelect::AskHallName() {
    TfrmDTMCView dlg(this);
    const int result = dlg.exec();
    activateWindow();
    return result;
}

int Tfrm_AreaSelect::ShowMessage(int kind, const QString& text) { return ShowMsgDlg(kind, text, {}, this); }

// On top and holding the keyboard (without a window manager the keys would go to whatever window
// is under the mouse); an open region has its search box ready for typing. The box takes the
// focus once showing is done: the dialog hands its focus widget a Tab focus while it shows, and a
// Tab into the box would drop the list over the enter button.
void Tfrm_AreaSelect::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    raise();
    activateWindow();
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && lblArea_->isEnabled() && areaCode_.empty()) OpenAreaSearch();
    });
}

// Enter goes on as the enter button does; Escape closes as the close button does.
void Tfrm_AreaSelect::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        Enter();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Tfrm_AreaSelect::searchBoxKey(QKeyEvent* e) {
    const QString typed = e->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
    if (!printable && e->key() != Qt::Key_Down && e->key() != Qt::Key_F4) return false;
    kit::TFrmIntelligentSearchPop* pop = search_->Popup();
    const bool wasOpen = pop->isVisible();
    if (!wasOpen) search_->DropDown();
    if (printable && pop->isVisible()) {
        if (wasOpen) pop->Edit()->insert(typed);
        else pop->Edit()->setText(typed);  // what was typed replaces the last choice
    }
    return true;
}

bool Tfrm_AreaSelect::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    if (watched == search_) {
        if (t == QEvent::MouseButtonPress) HideEditionPanel();
        if (t == QEvent::KeyPress) return searchBoxKey(static_cast<QKeyEvent*>(e));
        return false;
    }
    if (watched == search_->Popup()) {
        // The pop-up places itself in screen coordinates; inside the dialog it covers the box.
        if (t == QEvent::Show) search_->Popup()->move(search_->pos());
        // The keyboard comes back to the box from the closed pop-up.
        if (t == QEvent::Hide && isVisible()) search_->setFocus();
        return false;
    }
    if (watched == search_->Popup()->Edit()) {
        // Enter after typing takes the first match when none is marked.
        if (t == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            kit::TFrmIntelligentSearchPop* pop = search_->Popup();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && pop->SelectedIndex() < 0) pop->SetSelectedIndex(0);
        }
        return false;
    }
    if (watched == lblOption1_ || watched == lblOption2_) {
        auto* l = static_cast<QLabel*>(watched);
        if (t == QEvent::Enter) setTextColor(l, kOptionHotColor);
        else if (t == QEvent::Leave) setTextColor(l, kOptionColor);
        else if (t == QEvent::MouseButtonPress) ChooseEdition(watched == lblOption2_ ? 2 : 1);
        return false;
    }
    if (t != QEvent::MouseButtonPress) return false;
    search_->Popup()->hide();  // a click beside the open list closes it
    if (watched == lblArea_) OpenAreaSearch();
    else if (watched == lblEdition_) OpenEditionPanel();
    else HideEditionPanel();  // the title, the captions and the tips
    return false;
}

void PrefetchAreaArt() {
    if (prefetchedArt().valid()) return;
    prefetchedArt() = std::async(std::launch::async, [] {
        ArtSet out;
        for (const char* name : kAreaArt) out.emplace(name, readArt(name));
        return out;
    });
}

bool AskRegionAndEdition(const std::string& programFolder, std::string& areaCode, std::string& editionCode) {
    Tfrm_AreaSelect dlg(programFolder);
    dlg.SetChoice(areaCode, editionCode);
    if (dlg.exec() != QDialog::Accepted) return false;
    if (areaCode.empty()) areaCode = dlg.AreaCode();
    if (editionCode != "1" && editionCode != "2") editionCode = dlg.EditionCode();
    return true;
}

}  // namespace qwt::launcher
