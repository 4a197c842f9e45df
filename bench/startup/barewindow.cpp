// The floor of the start-up benchmark: a bare Qt Widgets window with a line of Chinese text (so
// that, like the programs timed, it finds and loads a Chinese font), nothing else.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("请选择地区和版本")));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
