/*
 * Builds a small popup from which a month is picked, and reports the choice through one callback.
 * Clicks on a month label, the default-month line and a period text received by WM_COPYDATA all
 * end in DoSelect, which passes the year label and the month label, or two nulls for the default
 * month. The shown year lives in the text of lblNF itself, so paging and selection read and write
 * it there. While open, an application-wide event filter watches for presses outside the parent
 * panel.
 */
#include "shell/home/monthpicker.h"

#include <QApplication>
#include <QDate>
#include <QMouseEvent>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/rtl/text.h"

namespace qwt::shell::home {

namespace picker_impl {

const QColor kMonthColor(0x8D, 0xAB, 0xE3);
const QColor kMonthHover(0xFF, 0x66, 0x00);

// Runs in the constructor's initializer, so a null parent throws before the QWidget base is built.
QWidget* RequireParent(QWidget* parent) {
    if (!parent) throw std::invalid_argument("AParent can not nil!");
    return parent;
}

// Month 10 gives "lbl10YF", month 11 "lblYF11". The constructor names the labels by this and
// SelectPeriodText looks them up by it, so both depend on the same form.
std::string MonthLabelName(int month) {
    return month <= 10 ? "lbl" + std::to_string(month) + "YF" : "lblYF" + std::to_string(month);
}

}  // namespace picker_impl

std::string MappedCurrentMonth() {
    std::string month = QDate::currentDate().toString("yyyyMM").toStdString();
    if (auto funcs = GetGlobalBaseFuncs()) {
        std::string mapped;
        funcs->MapMonth(month, mapped);
        if (!mapped.empty()) month = mapped;
    }
    return month;
}

// Characters after the sixth are ignored: "20240315" is cut to "202403" and gives 1 March 2024.
QDate FirstDayOfMonth(const std::string& month) {
    return QDate::fromString(QString::fromStdString(month.substr(0, 6)) + "01", "yyyyMMdd");
}

using namespace picker_impl;

TFrmRQ::TFrmRQ(QWidget* parentPanel) : QWidget(RequireParent(parentPanel)) {
    setObjectName("FrmRQ");
    setFixedSize(153, 145);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    move(0, 0);

    pnl2 = new QWidget(this);
    pnl2->setObjectName("pnl2");
    pnl2->setGeometry(0, 0, 153, 26);
    pnl2->setAutoFillBackground(true);
    QPalette bar = pnl2->palette();
    bar.setColor(QPalette::Window, QColor(0x41, 0x8B, 0xCA));
    pnl2->setPalette(bar);
    btnPagePre = new QToolButton(pnl2);
    btnPagePre->setObjectName("btnPagePre");
    btnPagePre->setArrowType(Qt::LeftArrow);
    btnPagePre->setGeometry(30, 8, 9, 9);
    btnPageNext = new QToolButton(pnl2);
    btnPageNext->setObjectName("btnPageNext");
    btnPageNext->setArrowType(Qt::RightArrow);
    btnPageNext->setGeometry(114, 8, 9, 9);
    lblNF = new QLabel(pnl2);
    lblNF->setObjectName("lblNF");
    lblNF->setAlignment(Qt::AlignCenter);
    lblNF->setGeometry(45, 3, 63, 20);
    connect(btnPagePre, &QToolButton::clicked, this, [this] { btnPagePreClick(); });
    connect(btnPageNext, &QToolButton::clicked, this, [this] { btnPageNextClick(); });

    QFont monthFont(QString::fromUtf8("宋体"));
    monthFont.setPixelSize(16);
    for (int m = 1; m <= 12; ++m) {
        auto* l = new TLinkLabel(this, kMonthColor, kMonthHover);
        l->setObjectName(QString::fromStdString(MonthLabelName(m)));
        l->setText(QString(" %1 ").arg(m));
        l->setFont(monthFont);
        l->setAlignment(Qt::AlignCenter);
        // Three rows of four: month 7 has row 1 and column 2, so its label sits at 78, 62.
        const int row = (m - 1) / 4, col = (m - 1) % 4;
        l->setGeometry(4 + col * 37, 32 + row * 30, 34, 24);
        connect(l, &TLinkLabel::clicked, this, [this, l] { DoSelect(lblNF, l); });
        monthLabels[static_cast<std::size_t>(m - 1)] = l;
    }
    lblDQSJ = new TLinkLabel(this, QColor(0x33, 0x33, 0x33), QColor(0x00, 0x00, 0xFF));
    lblDQSJ->setObjectName("lblDQSJ");
    lblDQSJ->setAlignment(Qt::AlignCenter);
    lblDQSJ->setGeometry(0, 122, 153, 20);
    connect(lblDQSJ, &TLinkLabel::clicked, this, [this] { lblDQSJClick(); });
    FormShow();
    show();
}

TFrmRQ::~TFrmRQ() {
    if (hooked_) qApp->removeEventFilter(this);
}

// The caption line shows the mapped month but the year label the calendar year, and the two may
// differ.
void TFrmRQ::FormShow() {
    const QDate first = FirstDayOfMonth(MappedCurrentMonth());
    lblDQSJ->setText(QString::fromUtf8("当月") + first.toString(QString::fromUtf8("yyyy年MM月")));
    lblNF->setText(QString::number(QDate::currentDate().year()));
}

void TFrmRQ::btnPagePreClick() { lblNF->setText(QString::number(lblNF->text().toInt() - 1)); }

void TFrmRQ::btnPageNextClick() { lblNF->setText(QString::number(lblNF->text().toInt() + 1)); }

void TFrmRQ::lblDQSJClick() {
    lblNF->setText(QString::number(QDate::currentDate().year()));
    DoSelect(nullptr, nullptr);
}

void TFrmRQ::DoSelect(QLabel* year, QLabel* month) {
    if (onSelect_) onSelect_(year, month);
}

// A past year stays as paged to; a year after the current one is set back.
void TFrmRQ::ResetYearIfAhead() {
    if (QDate::currentDate().year() < lblNF->text().toInt())
        lblNF->setText(QString::number(QDate::currentDate().year()));
}

void TFrmRQ::SetPopupVisible(bool visible) {
    if (auto* panel = parentWidget()) panel->setVisible(visible);
    // hooked_ records whether the filter is installed, since eventFilter and the destructor go by
    // that flag when removing it.
    if (visible && !hooked_) {
        qApp->installEventFilter(this);
        hooked_ = true;
    }
    visible_ = visible;
}

// While open, a press outside the panel closes the picker and puts the hook back.
bool TFrmRQ::eventFilter(QObject* watched, QEvent* e) {
    if (hooked_ && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        QWidget* panel = parentWidget();
        // An application-wide filter also sees the press at the QWindow before it reaches the
        // widget; isWidgetType leaves those out.
        if (me->button() == Qt::LeftButton && panel && watched->isWidgetType()) {
            const QPoint global = me->globalPosition().toPoint();
            const QRect area(panel->mapToGlobal(QPoint(0, 0)), panel->size());
            if (!area.contains(global)) {
                panel->hide();
                visible_ = false;
                qApp->removeEventFilter(this);
                hooked_ = false;
                ResetYearIfAhead();
            }
        }
    }
    // The press is not swallowed, so the widget under it still gets its click.
    return QWidget::eventFilter(watched, e);
}

void TFrmRQ::leaveEvent(QEvent* e) {
    if (OnMouseLeave) OnMouseLeave();
    QWidget::leaveEvent(e);
}

bool TFrmRQ::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto& m = static_cast<win::WinMessageEvent&>(*e);
        if (m.message == win::msg::WM_COPYDATA && m.lparam) {
            const auto* cd = reinterpret_cast<const win::CopyData*>(m.lparam);
            // Other numbers select nothing but are still marked as handled.
            if (cd->number == 0) SelectPeriodText(cd->text());
            m.handled = true;
            return true;
        }
    }
    return QWidget::event(e);
}

// Takes year and month from the front of the text: "201903" shows 2019 and selects the label
// "lbl3YF". Years before "2019" and months past "12" are refused by text comparison, and a month
// that does not parse becomes 1.
void TFrmRQ::SelectPeriodText(const std::string& text) {
    try {
        if (u8Length(text) < 4 || !isValidUtf8(text)) return;
        const std::string year = text.substr(0, 4);
        if (year < "2019") return;
        const std::string month = text.size() >= 6 ? text.substr(4, 2) : text.substr(4);
        if (month > "12") return;
        long long number = 0;
        if (!tryParseInt(month, number)) number = 1;
        // Set before DoSelect, because the callback receives lblNF and can read the year from it.
        lblNF->setText(QString::fromStdString(year));
        auto* label = findChild<QLabel*>(QString::fromStdString(MonthLabelName(static_cast<int>(number))));
        if (label) DoSelect(lblNF, label);
    } catch (...) {
        // A text the picker cannot read selects nothing.
    }
}

}  // namespace qwt::shell::home
