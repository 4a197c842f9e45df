// Windows planted for the newcomer run's look at open windows (look.py, planted_test.py): one that
// paints as it should, one of another depth (a translucent window's visual) that paints as it
// should, one that never paints, one painted flat black and one painted without its texts. Each is
// a dialog with a label and a button; the UI probe describes them like the program's own, so the
// look judges them the same way. Each takes a sixth of the screen, none over another.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/uiprobe/uiprobe.h"

namespace {

// Swallows the events named: what a window or widget never receives, it never paints.
class Swallow : public QObject {
public:
    Swallow(QObject* parent, QList<QEvent::Type> types) : QObject(parent), types_(std::move(types)) {}
    bool eventFilter(QObject*, QEvent* e) override { return types_.contains(e->type()); }

private:
    QList<QEvent::Type> types_;
};

// A dialog that paints its own background and a frame round its edge, never its children.
class FrameOnly : public QDialog {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(240, 240, 240));
        p.setPen(QColor(40, 40, 40));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
};

// A translucent window (an X visual of depth 32) painted opaque, with its texts.
class Translucent : public QDialog {
public:
    Translucent() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(245, 247, 250)); }
};

void fill(QDialog* d, const QString& name, int place) {
    d->setObjectName(name);
    d->setWindowTitle(name);
    auto* layout = new QVBoxLayout(d);
    auto* label = new QLabel(QStringLiteral("请核对本月的申报数据后再发送申报"), d);
    QFont font = label->font();
    font.setPointSize(14);
    label->setFont(font);
    layout->addWidget(label);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new QPushButton(QStringLiteral("确定"), d));
    layout->addLayout(row);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = screen.width() / 3, h = screen.height() / 2;
    d->setGeometry(screen.x() + (place % 3) * w + 40, screen.y() + (place / 3) * h + 60, w - 100, h - 160);
}

// Swallows the paint events of every child: the labels and buttons show nothing of their own.
void silenceChildren(QDialog* d) {
    for (QWidget* child : d->findChildren<QWidget*>())
        child->installEventFilter(new Swallow(child, {QEvent::Paint}));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qwt::uiprobe::installUiProbe();

    QDialog painted;
    fill(&painted, QStringLiteral("painted"), 0);

    // Never painted: neither its native window's exposures nor the widget's update requests reach
    // Qt's painting, so the screen keeps what it showed there before.
    QDialog never;
    fill(&never, QStringLiteral("never"), 1);
    never.setAttribute(Qt::WA_NoSystemBackground);
    never.winId();
    never.windowHandle()->installEventFilter(new Swallow(&never, {QEvent::Expose, QEvent::UpdateRequest}));
    never.installEventFilter(new Swallow(&never, {QEvent::UpdateRequest, QEvent::UpdateLater, QEvent::Paint}));

    QDialog black;
    fill(&black, QStringLiteral("black"), 2);
    QPalette dark = black.palette();
    dark.setColor(QPalette::Window, Qt::black);
    black.setPalette(dark);
    black.setAutoFillBackground(true);
    silenceChildren(&black);

    FrameOnly textless;
    fill(&textless, QStringLiteral("textless"), 3);
    silenceChildren(&textless);

    Translucent translucent;
    fill(&translucent, QStringLiteral("translucent"), 4);

    for (QDialog* d : std::initializer_list<QDialog*>{&painted, &never, &black, &textless, &translucent}) d->show();
    return app.exec();
}
