// The UI probe: what a dump shows of a window, what it keeps back, and the socket it answers on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <unistd.h>

#include <memory>
#include <utility>

#include "platform/uiprobe/uiprobe.h"

namespace {

// Creates the one QApplication on the first call and hands back the same one afterwards, so both
// tests share it. argc and argv are static because QApplication keeps references to them for as
// long as it lives. The application is never deleted, so a probe server parented to it outlives
// the test that installed it.
QApplication& probeApp() {
    static int argc = 1;
    static char name[] = "uiprobe_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Returns the first widget entry with that object name. A missing widget gives an empty object,
// which is how the tests check that something was left out.
QJsonObject findWidget(const QJsonObject& window, const QString& name) {
    for (const QJsonValue& v : window.value("widgets").toArray())
        if (v.toObject().value("name").toString() == name) return v.toObject();
    return {};
}

QJsonObject findWindow(const QJsonObject& dump, const QString& title) {
    for (const QJsonValue& v : dump.value("windows").toArray())
        if (v.toObject().value("title").toString() == title) return v.toObject();
    return {};
}

// A painted control that declares its caption and the second text under it as properties.
class StepButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text)
    Q_PROPERTY(QString TextEx READ TextEx)
public:
    // The dump has no branch for this class, so its texts can only come out through the declared
    // properties: Text as the caption, TextEx as the second text when it is not empty.
    StepButton(QString text, QString textEx) : text_(std::move(text)), textEx_(std::move(textEx)) {}
    QString Text() const { return text_; }
    QString TextEx() const { return textEx_; }

private:
    QString text_, textEx_;
};

// Builds a visible dialog with one control for each case the dump treats differently: label,
// password edit, disabled button, painted controls with and without a second text, hidden button,
// and a long grid.
class UiProbe : public ::testing::Test {
protected:
    void SetUp() override {
        // The application must exist before the first widget is constructed, so the dialog is made
        // here and not as a plain member.
        probeApp();
        holder = std::make_unique<QDialog>();
        QDialog& dlg = *holder;
        dlg.setWindowTitle(QStringLiteral("登记"));
        auto* layout = new QVBoxLayout(&dlg);
        auto* label = new QLabel(QStringLiteral("纳税人识别号"));
        label->setObjectName("lblCode");
        // Adding to the layout makes the dialog the parent of the control, so deleting the dialog
        // also deletes the controls.
        layout->addWidget(label);
        auto* edit = new QLineEdit;
        edit->setObjectName("edtPassword");
        edit->setEchoMode(QLineEdit::Password);
        edit->setPlaceholderText(QStringLiteral("请输入密码"));
        edit->setText("Secret@1");
        layout->addWidget(edit);
        auto* ok = new QPushButton(QStringLiteral("下一步"));
        ok->setObjectName("btnNext");
        ok->setEnabled(false);
        layout->addWidget(ok);
        auto* step = new StepButton(QStringLiteral("2 税款计算"), QStringLiteral("(请重新计税)"));
        step->setObjectName("btnStep");
        layout->addWidget(step);
        auto* plainStep = new StepButton(QStringLiteral("3 附表填写"), QString());
        plainStep->setObjectName("btnPlainStep");
        layout->addWidget(plainStep);
        auto* hidden = new QPushButton(QStringLiteral("隐藏"));
        hidden->setObjectName("btnHidden");
        // An explicit hide() survives the dialog's later show(), which would otherwise make this
        // child visible together with its siblings.
        hidden->hide();
        layout->addWidget(hidden);
        model.setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("证件号码")});
        // 500 rows of two columns are 1000 cells, far more than fit the viewport, so a dump that
        // ignored the visible area would be noticed.
        for (int i = 0; i < 500; ++i)
            model.appendRow({new QStandardItem(QStringLiteral("张%1").arg(i)), new QStandardItem(QString::number(i))});
        auto* tree = new QTreeView;
        tree->setObjectName("grid");
        // setModel does not take ownership; the model stays a member of the fixture.
        tree->setModel(&model);
        tree->setMinimumHeight(120);
        layout->addWidget(tree);
        // Moved away from the screen origin so that window-local and screen coordinates differ;
        // otherwise a rectangle that was never mapped could still pass.
        dlg.move(40, 30);
        dlg.show();
        // Positions are only meaningful once the window is on the screen. A fatal failure in SetUp
        // makes googletest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    std::unique_ptr<QDialog> holder;  // made once the application exists
    QStandardItemModel model;
};

TEST_F(UiProbe, DumpShowsWindowWidgetsAndVisibleCellsButNoPassword) {
    // Calls the dump directly, without the socket, and parses the text back as a client would.
    const QJsonObject dump = QJsonDocument::fromJson(qwt::uiprobe::DumpWindows().toUtf8()).object();
    EXPECT_EQ(dump.value("pid").toInteger(), ::getpid());
    const QJsonObject win = findWindow(dump, QStringLiteral("登记"));
    ASSERT_FALSE(win.isEmpty());
    EXPECT_EQ(win.value("class").toString(), "QDialog");
    const QJsonArray rect = win.value("rect").toArray();
    // Asserted before the elements are indexed. The order is x, y, width, height, so rect[2] below
    // is the width.
    ASSERT_EQ(rect.size(), 4);
    EXPECT_EQ(rect[2].toInt(), holder->width());

    EXPECT_EQ(findWidget(win, "lblCode").value("text").toString(), QStringLiteral("纳税人识别号"));
    const QJsonObject next = findWidget(win, "btnNext");
    EXPECT_EQ(next.value("text").toString(), QStringLiteral("下一步"));
    EXPECT_FALSE(next.value("enabled").toBool());
    // The expected position is worked out from the live button, so the test does not depend on
    // layout metrics or on where the window ended up.
    const QPoint at = holder->findChild<QPushButton*>("btnNext")->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(next.value("rect").toArray()[0].toInt(), at.x());
    EXPECT_EQ(next.value("rect").toArray()[1].toInt(), at.y());
    EXPECT_TRUE(findWidget(win, "btnHidden").isEmpty()) << "hidden widgets are left out";
    // A painted control's caption, and its second text only where it shows one.
    EXPECT_EQ(findWidget(win, "btnStep").value("text").toString(), QStringLiteral("2 税款计算"));
    EXPECT_EQ(findWidget(win, "btnStep").value("textEx").toString(), QStringLiteral("(请重新计税)"));
    // An empty TextEx leaves the key out altogether instead of writing an empty string.
    EXPECT_FALSE(findWidget(win, "btnPlainStep").contains("textEx"));

    const QJsonObject pwd = findWidget(win, "edtPassword");
    EXPECT_TRUE(pwd.value("password").toBool());
    EXPECT_EQ(pwd.value("placeholder").toString(), QStringLiteral("请输入密码"));
    // Searches the whole serialized dump, so the password may not turn up under any other key or
    // widget either.
    EXPECT_FALSE(QJsonDocument(dump).toJson().contains("Secret@1"));

    // Only the rows in the viewport, not all 500, and the header's captions.
    const QJsonArray cells = findWidget(win, "grid").value("cells").toArray();
    ASSERT_FALSE(cells.isEmpty());
    // A loose bound: far below the 1000 cells of the model, yet roomy enough for different fonts
    // and row heights.
    EXPECT_LT(cells.size(), 200);
    EXPECT_EQ(cells[0].toObject().value("text").toString(), QStringLiteral("张0"));
    // The tree's header is a child widget with its own entry, so its captions are looked for in
    // the sections of all widgets and not under "grid".
    bool header = false;
    for (const QJsonValue& v : win.value("widgets").toArray())
        for (const QJsonValue& s : v.toObject().value("sections").toArray())
            header = header || s.toObject().value("text").toString() == QStringLiteral("证件号码");
    EXPECT_TRUE(header);
}

TEST_F(UiProbe, SocketAnswersDumpAndAtAndRefusesOtherRequests) {
    QTemporaryDir dir;
    const QString base = dir.path() + "/p";
    // installUiProbe reads the variable when it is called, so it has to be set first. The socket
    // name is this base plus a dot and the process id.
    qputenv("QWT_UI_PROBE", base.toLocal8Bit());
    qwt::uiprobe::installUiProbe();
    const QString path = base + QStringLiteral(".%1").arg(::getpid());
    // Opens a new connection for each request, because the server closes a connection after its
    // answer. Failures come back as plain text, which does not parse as JSON and so fails the
    // checks that follow.
    auto ask = [&](const QByteArray& request) {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(30000)) return QByteArray("no connection");
        s.write(request);
        s.flush();
        QByteArray got;
        // The server runs in this thread: pump events until the answer line is whole.
        const bool answered = QTest::qWaitFor([&] {
            got += s.readAll();
            // A closed connection also ends the wait, so a request dropped without an answer does
            // not use up the 30 seconds.
            return got.endsWith('\n') || s.state() == QLocalSocket::UnconnectedState;
        }, 30000);
        got += s.readAll();
        if (!answered) got += "(no answer)";
        return got;
    };
    const QJsonObject dump = QJsonDocument::fromJson(ask("dump\n")).object();
    EXPECT_FALSE(findWindow(dump, QStringLiteral("登记")).isEmpty());
    // "at X Y" names what a click there reaches: the button, not the dialog under it.
    const QPoint centre = holder->findChild<QPushButton*>("btnNext")->rect().center();
    const QPoint global = holder->findChild<QPushButton*>("btnNext")->mapToGlobal(centre);
    const QJsonObject at =
        QJsonDocument::fromJson(ask(QStringLiteral("at %1 %2\n").arg(global.x()).arg(global.y()).toUtf8())).object();
    EXPECT_EQ(at.value("name").toString(), "btnNext");
    // With a window named, the answer comes from that window even where another one lies over it.
    QDialog cover;
    cover.setWindowTitle(QStringLiteral("遮挡"));
    // Same geometry as the dialog, so the point asked for lies inside both windows and only the
    // window id can decide between them.
    cover.setGeometry(holder->geometry());
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    const QJsonObject within = QJsonDocument::fromJson(ask(QStringLiteral("at %1 %2 %3\n")
                                                               .arg(global.x())
                                                               .arg(global.y())
                                                               .arg(holder->internalWinId())
                                                               .toUtf8()))
                                   .object();
    EXPECT_EQ(within.value("name").toString(), "btnNext");
    // A request outside the two known ones gets an error answer and nothing is clicked.
    EXPECT_TRUE(ask("click 10 10\n").contains("unknown request"));
    qunsetenv("QWT_UI_PROBE");
}

}  // namespace

#include "uiprobe_test.moc"
