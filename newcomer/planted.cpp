// Windows planted for the newcomer run's look at open windows (look.py, planted_test.py): over a
// main window written full of text, once it is clicked, dialogs: one that paints as it should, one
// of another depth (a translucent window's visual) that paints as it should, one that never paints
// (so the main window's text shows through it), one painted flat black and one painted without its
// texts. Each is a dialog with a label and a button; the UI probe describes them like the
// program's own, so the look judges them the same way. Each takes a sixth of the screen, none over
// another. Started with "closing", the click opens instead two dialogs that never paint and close
// by themselves, one after a second, one after eight. Started with "late", the click shows a progress
// box (not modal, as a background one is) for two seconds, and a hint 50 ms after it closed; with
// "quiet", the same box and no hint.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <utility>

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

// The main window: lines of text from edge to edge, as a register shows its rows. What a click on
// it does is given.
class Sheet : public QWidget {
public:
    explicit Sheet(std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setObjectName(QStringLiteral("sheet"));
        setWindowTitle(QStringLiteral("sheet"));
        setWindowFlag(Qt::FramelessWindowHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(20, 20, 20));
        const int line = fontMetrics().height() + 2;
        const QString row = QStringLiteral("张三 110101199001011234 工资薪金所得 35,000.00 已扣缴税额 600.00 ");
        for (int y = line, n = 0; y < height(); y += line, ++n)
            p.drawText(4 - (n % 7) * 9, y, row.repeated(6));
    }
    void mousePressEvent(QMouseEvent*) override {
        if (onClick_) std::exchange(onClick_, nullptr)();
    }

private:
    std::function<void()> onClick_;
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

// Never painted: neither its native window's exposures nor the widget's update requests reach
// Qt's painting, so the screen keeps what it showed there before.
void neverPaint(QDialog* d) {
    d->setAttribute(Qt::WA_NoSystemBackground);
    d->winId();
    d->windowHandle()->installEventFilter(new Swallow(d, {QEvent::Expose, QEvent::UpdateRequest}));
    d->installEventFilter(new Swallow(d, {QEvent::UpdateRequest, QEvent::UpdateLater, QEvent::Paint}));
}

int closing() {
    QDialog soon, late;
    fill(&soon, QStringLiteral("soon"), 0);
    fill(&late, QStringLiteral("late"), 1);
    neverPaint(&soon);
    neverPaint(&late);
    Sheet sheet([&] {
        soon.show();
        late.show();
        QTimer::singleShot(1000, &soon, &QDialog::close);
        QTimer::singleShot(8000, &late, &QDialog::close);
    });
    sheet.show();
    return QApplication::exec();
}

int late(bool hint) {
    QProgressDialog progress(QStringLiteral("正在加载数据，请稍候..."), QString(), 0, 0);
    progress.setObjectName(QStringLiteral("progress"));
    progress.setWindowModality(Qt::NonModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.close();
    QDialog shown;
    fill(&shown, QStringLiteral("hint"), 2);
    Sheet sheet([&] {
        progress.show();
        QTimer::singleShot(2000, &progress, [&] {
            progress.close();
            if (hint) QTimer::singleShot(50, &shown, &QDialog::show);
        });
    });
    sheet.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qwt::uiprobe::installUiProbe();
    if (argc > 1 && QByteArray(argv[1]) == "closing") return closing();
    if (argc > 1 && QByteArray(argv[1]) == "late") return late(true);
    if (argc > 1 && QByteArray(argv[1]) == "quiet") return late(false);

    QDialog painted;
    fill(&painted, QStringLiteral("painted"), 0);

    QDialog never;
    fill(&never, QStringLiteral("never"), 1);
    neverPaint(&never);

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

    Sheet sheet([&] {
        for (QDialog* d : std::initializer_list<QDialog*>{&painted, &never, &black, &textless, &translucent})
            d->show();
    });
    sheet.show();
    return app.exec();
}
