#include "shell/login/procedureflow.h"

#include <QFontMetrics>
#include <algorithm>

#include "kernel/log.h"

namespace qwt::shell::login {

TProcedureFlow::TProcedureFlow(int stepCount, QStringList titles)
    : stepCount_(std::max(stepCount, 1)), titles_(std::move(titles)) {
    numberFont_ = QFont(QStringLiteral("微软雅黑"));
    numberFont_.setPointSize(36);
    titleFont_ = QFont(QStringLiteral("微软雅黑"));
    titleFont_.setPointSize(16);
    pen_ = QPen(Colors().line);
    pen_.setWidth(1);
}

void TProcedureFlow::LocateFlow(QPainter* painter, int step, const QSize& size) {
    if (!painter) return;
    try {
        const TFlowMetrics m = Metrics();
        const TFlowColors c = Colors();
        const QPoint origin = Origin();
        // Markers spread evenly between the margins; a narrow picture keeps the least step width.
        const int usable = std::max(size.width() - 2 * m.margin, m.stepWidth * (stepCount_ - 1));
        const int pitch = stepCount_ > 1 ? usable / (stepCount_ - 1) : 0;
        const int y = origin.y() + m.marker / 2;
        auto centreOf = [&](int i) { return QPoint(m.margin + i * pitch, y); };

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The line behind the markers, coloured up to the current step.
        for (int i = 0; i + 1 < stepCount_; ++i) {
            const QColor colour = i + 1 < step ? c.done : c.line;
            painter->fillRect(QRect(centreOf(i).x(), y - m.lineWidth / 2, pitch, m.lineWidth), colour);
        }
        QFont number = numberFont_;
        number.setPixelSize(m.marker * 3 / 5);  // the points are the design size; the marker sets the fit
        QFont title = titleFont_;
        title.setPixelSize(std::max(12, m.titleGap / 2));
        for (int i = 0; i < stepCount_; ++i) {
            const QPoint centre = centreOf(i);
            const QColor fill = i + 1 == step ? c.current : (i + 1 < step ? c.done : c.todo);
            const QRect marker(centre.x() - m.marker / 2, centre.y() - m.marker / 2, m.marker, m.marker);
            painter->setPen(pen_);  // the marker's 1-pixel outline
            painter->setBrush(fill);
            painter->drawEllipse(marker);
            painter->setPen(i + 1 == step ? QColor(Qt::white) : QColor(Qt::black));
            painter->setFont(number);
            painter->drawText(marker, TextFlags(), QString::number(i + 1));
            if (i < titles_.size()) {
                painter->setFont(title);
                painter->setPen(i + 1 == step ? c.current : QColor(Qt::black));
                // Centred under its marker; a title under the first or last marker moves in rather
                // than run off the picture, and keeps the room from the edge that the first title
                // has ("设置数据自动备份" otherwise touched the wizard's border).
                // Measured on the picture itself: the screen's metrics can be narrower than what the
                // picture draws, and "设置数据自动备份" then ran off its right edge.
                constexpr int kEdgeRoom = 12;
                const int textWidth =
                    painter->boundingRect(QRect(0, 0, size.width(), m.titleGap), Qt::AlignLeft | Qt::TextSingleLine,
                                          titles_[i]).width() + 2;
                QRect box(centre.x() - textWidth / 2, marker.bottom() + m.titleGap / 3, textWidth, m.titleGap);
                const int room = std::min(kEdgeRoom, std::max(0, (size.width() - box.width()) / 2));
                box.moveLeft(std::max(room, std::min(box.left(), size.width() - room - box.width())));
                painter->drawText(box, TextFlags(), titles_[i]);
            }
        }
        painter->restore();
    } catch (const std::exception& e) {
        // Painting: a box here would only trigger another paint; the log keeps it.
        LogError(std::string("[TProcedureFlow.LocateFlow]") + e.what());
    }
}

}  // namespace qwt::shell::login
