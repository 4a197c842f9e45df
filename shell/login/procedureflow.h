#pragma once
// The step strip at the top of the registration wizard: numbered markers joined by a line, the
// steps done and the current one in the accent colours, each step's title below its marker.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include "kernel/com/com.h"

namespace qwt::shell::login {

// The strip's fixed sizes: side margin, least step width, line thickness, marker diameter and the
// gap between a marker and its title.
struct TFlowMetrics {
    int margin = 50;
    int stepWidth = 100;
    int lineWidth = 6;
    int marker = 30;
    int titleGap = 25;
};

// The four colours, as red, green, blue: steps done, steps to come, the current step, the line.
struct TFlowColors {
    QColor done{255, 232, 207};
    QColor todo{207, 207, 207};
    QColor current{255, 132, 0};
    QColor line{225, 225, 225};
};

struct IProcedureFlow : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D40}");
    virtual int StepCount() = 0;
    virtual QStringList Titles() = 0;
    virtual TFlowMetrics Metrics() = 0;
    virtual QPoint Origin() = 0;  // where the first marker's row starts
    virtual TFlowColors Colors() = 0;
    virtual int TextFlags() = 0;  // how texts sit in their boxes
    virtual QFont NumberFont() = 0;
    virtual QFont TitleFont() = 0;
    virtual QPen Pen() = 0;
    // Draws the strip for step (from 1) into a picture of that size.
    virtual void LocateFlow(QPainter* painter, int step, const QSize& size) = 0;

protected:
    ~IProcedureFlow() = default;
};

class TProcedureFlow : public ComObject<IProcedureFlow> {
public:
    TProcedureFlow(int stepCount, QStringList titles);

    int StepCount() override { return stepCount_; }
    QStringList Titles() override { return titles_; }
    TFlowMetrics Metrics() override { return {}; }
    QPoint Origin() override { return {40, 20}; }
    TFlowColors Colors() override { return {}; }
    int TextFlags() override { return Qt::AlignCenter; }
    QFont NumberFont() override { return numberFont_; }
    QFont TitleFont() override { return titleFont_; }
    QPen Pen() override { return pen_; }
    void LocateFlow(QPainter* painter, int step, const QSize& size) override;

private:
    int stepCount_;
    QStringList titles_;
    QFont numberFont_;
    QFont titleFont_;
    QPen pen_;
};

}  // namespace qwt::shell::login
