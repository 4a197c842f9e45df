/*
 * Swaps the label's text colour as the mouse enters and leaves, and emits clicked when the left
 * button is released over it.
 */
#include "shell/home/homewidgets.h"

#include <QMouseEvent>

namespace qwt::shell::home {

TLinkLabel::TLinkLabel(QWidget* parent, const QColor& normal, const QColor& hover)
    : QLabel(parent), normal_(normal), hover_(hover) {
    SetTextColor(normal_);
}

void TLinkLabel::SetTextColor(const QColor& c) {
    current_ = c;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void TLinkLabel::enterEvent(QEnterEvent* e) {
    SetTextColor(hover_);
    QLabel::enterEvent(e);
}

void TLinkLabel::leaveEvent(QEvent* e) {
    SetTextColor(normal_);
    QLabel::leaveEvent(e);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that was pressed, so a release dragged outside the label
    // must be filtered out here.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

}  // namespace qwt::shell::home
