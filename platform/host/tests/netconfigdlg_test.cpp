#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>
#include <future>
#include <thread>

#include "kernel/intf/platformmanager.h"
#include "platform/host/netconfigdlg.h"
#include "platform/host/uiservice.h"
#include "platform/hostsvc/base/tplatformmanager.h"

using namespace qwt;

// The dialog shows the stored proxy, saves what the user changed, and keeps a refused one open
// with the manager's reason.
TEST(NetConfigDialog, ShowsSavesAndRefusesThroughThePlatformManager) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Common")));
    QFile ini(dir.filePath(QStringLiteral("Common/Platform.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Proxy]\r\nEnabled=0\r\nKind=1\r\nHost=old.proxy\r\nPort=1080\r\n");
    ini.close();
    auto pm = makeCom<hostsvc::TPlatformManager>(dir.path().toStdString() + "/");

    host::NetConfigDialog dlg(pm.get(), nullptr);
    EXPECT_FALSE(dlg.enabled->isChecked());
    EXPECT_EQ(dlg.kind->currentIndex(), 1);
    EXPECT_EQ(dlg.host->text(), QStringLiteral("old.proxy"));
    EXPECT_EQ(dlg.port->value(), 1080);
    EXPECT_FALSE(dlg.host->isEnabled());
    EXPECT_EQ(dlg.password->echoMode(), QLineEdit::Password);

    dlg.enabled->setChecked(true);
    EXPECT_TRUE(dlg.host->isEnabled());
    dlg.port->setValue(0);
    EXPECT_FALSE(dlg.save());
    EXPECT_EQ(dlg.message->text(), QStringLiteral("代理服务器端口必须在1到65535之间。"));

    dlg.kind->setCurrentIndex(0);
    dlg.port->setValue(3128);
    // A text past its field is refused naming it, and kept whole for correction.
    const QString tooLong = QStringLiteral("用").repeated(129);
    dlg.user->setText(tooLong);
    EXPECT_FALSE(dlg.save());
    EXPECT_EQ(dlg.message->text(), QStringLiteral("【用户名】：内容过长：最多128个字符，已填写129个。"));
    EXPECT_EQ(dlg.user->text(), tooLong);

    dlg.user->setText(QStringLiteral("u"));
    dlg.password->setText(QStringLiteral("口令1"));
    ASSERT_TRUE(dlg.save()) << dlg.message->text().toStdString();
    ComPtr<IProxySetting> proxy;
    ASSERT_TRUE(pm->GetProxySetting("", 0, proxy));
    EXPECT_TRUE(proxy->GetEnabled());
    EXPECT_EQ(proxy->GetKind(), 0);
    EXPECT_EQ(proxy->GetPort(), 3128);
    std::string s;
    proxy->GetPassword(s);
    EXPECT_EQ(s, "口令1");
}

// The wait window of the platform manager's wait messages, installed over a UI service.
class WaitMessageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pm = makeCom<hostsvc::TPlatformManager>(dir.path().toStdString() + "/");
        ui = makeCom<host::TUIService>();
        host::InstallWaitMessageWindow(pm.get(), static_cast<IUIService*>(ui.get()));
    }
    bool shown() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible() && label->text() == text) return true;
        return false;
    }
    QTemporaryDir dir;
    ComPtr<hostsvc::TPlatformManager> pm;
    ComPtr<host::TUIService> ui;
    const QString text = QStringLiteral("正在进行系统更新，请务强制关闭软件！");
};

// The database re-key of the first start tells its wait through the platform manager: in the host
// it is a window with the text, shown until the wait is hidden.
TEST_F(WaitMessageWindow, ShowsTheManagersWaitUntilItIsHidden) {
    ASSERT_FALSE(shown());
    pm->ShowWaitMessage(text.toStdString());
    EXPECT_TRUE(shown()) << "shown at once, before the work that follows holds the thread";
    pm->HideWaitMessage();
    EXPECT_FALSE(shown());
}

// The start re-keys the database on its worker thread: the wait told from there is shown on the
// main thread while it waits for the worker, and taken down when the re-key ends.
TEST_F(WaitMessageWindow, AWaitToldFromAWorkerThreadIsShownOnTheMainThread) {
    std::promise<void> release;
    std::thread worker([this, ended = release.get_future()]() mutable {
        pm->ShowWaitMessage(text.toStdString());
        ended.wait();  // the re-key goes on until the test has looked
        pm->HideWaitMessage();
    });
    const bool seen = QTest::qWaitFor([this] { return shown(); }, 10000);
    release.set_value();
    worker.join();
    EXPECT_TRUE(seen) << "the worker's wait reached no window";
    EXPECT_TRUE(QTest::qWaitFor([this] { return !shown(); }, 10000)) << "the window stayed after the re-key";
}
