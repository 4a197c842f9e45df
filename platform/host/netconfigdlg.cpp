/*
 * Lets the user edit the proxy settings kept by the platform manager, and shows the manager's wait
 * messages in a window. The two Install functions hook into the manager as handlers, so the
 * manager decides when the dialog or the hint appears. The dialog loads its fields from the
 * manager once, when constructed, and writes them back in save(), which checks the text lengths
 * first and leaves the rest to the manager. The wait handler may be called from a worker thread;
 * the hint itself is handled on the application's thread.
 */
#include "platform/host/netconfigdlg.h"

#include <QApplication>
#include <memory>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "platform/hostsvc/base/tplatformmanager.h"

namespace qwt::host {

namespace {
// Both directions use UTF-8, so Chinese text survives the trip between the widgets and the
// manager's std::string.
QString netText(const std::string& s) { return QString::fromStdString(s); }
std::string netStd(const QString& s) { return s.toStdString(); }
}  // namespace

NetConfigDialog::NetConfigDialog(hostsvc::TPlatformManager* manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setObjectName(QStringLiteral("NetConfigDialog"));
    setWindowTitle(QStringLiteral("网络设置"));
    setWindowModality(Qt::ApplicationModal);
    enabled = new QCheckBox(QStringLiteral("使用代理服务器"), this);
    kind = new QComboBox(this);
    // The order matters: the list index is the kind number that gets saved, 0 for HTTP and 1 for
    // SOCKS5.
    kind->addItems({QStringLiteral("HTTP"), QStringLiteral("SOCKS5")});
    // The edits hold no limit of their own, which would cut what was typed or pasted: saving
    // refuses a text past its field, naming it.
    host = new QLineEdit(this);
    port = new QSpinBox(this);
    port->setRange(0, 65535);
    user = new QLineEdit(this);
    password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("NetConfigMessage"));
    message->setStyleSheet(QStringLiteral("color:#c00000;"));
    message->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(enabled);
    form->addRow(QStringLiteral("代理类型："), kind);
    form->addRow(QStringLiteral("服务器地址："), host);
    form->addRow(QStringLiteral("端口："), port);
    form->addRow(QStringLiteral("用户名："), user);
    form->addRow(QStringLiteral("口令："), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(message);
    layout->addWidget(buttons);
    // OK runs save() instead of going straight to accept(), so refused input keeps the dialog open
    // with the fields as typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save()) {
            accept();
            return;
        }
        try {
            if (auto ui = GetUIService()) ui->ShowError(netStd(message->text()));
        } catch (const std::exception&) {
            // No UI service (tests): the reason stays shown in the dialog.
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(enabled, &QCheckBox::toggled, this, [this] { updateEnabled(); });

    ComPtr<IProxySetting> proxy;
    if (manager_ && manager_->GetProxySetting("", 0, proxy) && proxy) {
        std::string s;
        enabled->setChecked(proxy->GetEnabled());
        // A stored kind other than 1 shows as HTTP, and the next save writes it back as 0.
        kind->setCurrentIndex(proxy->GetKind() == 1 ? 1 : 0);
        proxy->GetHost(s);
        host->setText(netText(s));
        port->setValue(proxy->GetPort());
        proxy->GetUser(s);
        user->setText(netText(s));
        proxy->GetPassword(s);
        password->setText(netText(s));
    }
    // Needed although toggled is connected: the box starts unchecked, so loading a disabled proxy
    // changes nothing and emits no signal.
    updateEnabled();
}

// Greyed fields keep their text, and save() still checks and stores it, so switching the proxy off
// does not lose its settings.
void NetConfigDialog::updateEnabled() {
    for (QWidget* w : std::initializer_list<QWidget*>{kind, host, port, user, password})
        w->setEnabled(enabled->isChecked());
}

bool NetConfigDialog::save() {
    if (!manager_) return false;
    const std::pair<QLineEdit*, std::pair<const char*, int>> limits[] = {
        {host, {"服务器地址", 253}}, {user, {"用户名", 128}}, {password, {"口令", 128}}};
    for (const auto& [edit, limit] : limits) {
        const auto& [name, most] = limit;
        // size() counts UTF-16 units, not the UTF-8 bytes passed on later: a host of 253 passes,
        // 254 is refused. The first field too long ends the save before the manager is called.
        if (edit->text().size() <= most) continue;
        // The wording of every field's refusal; the text itself is left out, it may be a password.
        message->setText(QStringLiteral("【%1】：内容过长：最多%2个字符，已填写%3个。")
                             .arg(QString::fromUtf8(name))
                             .arg(most)
                             .arg(edit->text().size()));
        edit->setFocus();
        return false;
    }
    hostsvc::TPlatformManager::ProxyConfig p;
    p.enabled = enabled->isChecked();
    p.kind = kind->currentIndex();
    p.host = netStd(host->text());
    p.port = port->value();
    p.user = netStd(user->text());
    p.password = netStd(password->text());
    std::string error;
    if (manager_->SaveProxySetting(p, error)) return true;
    message->setText(netText(error));
    return false;
}

void InstallWaitMessageWindow(hostsvc::TPlatformManager* manager, IUIService* ui) {
    if (!manager || !ui) return;
    // Shared because the handler and each queued call hold their own copy of the lambda, and a
    // later hide must find the hint an earlier show created.
    auto hint = std::make_shared<ComPtr<IBusyHint>>();
    auto show = [hint, service = ComPtr<IUIService>(ui)](bool shown, const std::string& text) {
        if (shown) {
            // A second show while the hint is up reuses it with the new text; after a hide, the
            // next show fetches a new one.
            if (!*hint) service->GetBusyHint(*hint);
            if (*hint) (*hint)->ShowHint(text);  // painted before the work that follows blocks
        } else if (*hint) {
            (*hint)->CloseHint();
            *hint = nullptr;
        }
    };
    manager->SetWaitMessageHandler([show](bool shown, const std::string& text) {
        // A window belongs to the main thread. The start's re-key runs on the start's worker
        // thread: its wait and its end go to the main thread in the order told, which shows the
        // window while it waits for the worker.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // Called directly here, since a queued call would wait for the event loop, which the
        // coming work may block.
        if (QThread::currentThread() == app->thread()) {
            show(shown, text);
            return;
        }
        // The text is captured by value because the caller's string may be gone when the queued
        // call runs.
        QMetaObject::invokeMethod(app, [show, shown, text] { show(shown, text); }, Qt::QueuedConnection);
    });
}

void InstallNetConfigDialog(hostsvc::TPlatformManager* manager) {
    if (!manager) return;
    // Each request builds a new dialog, so it starts from the stored settings; exec() holds the
    // caller until it closes.
    manager->SetNetConfigHandler([manager] {
        NetConfigDialog dlg(manager, QApplication::activeWindow());
        dlg.exec();
    });
}

}  // namespace qwt::host
