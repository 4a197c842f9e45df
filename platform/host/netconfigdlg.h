#pragma once
// The platform manager's windows in the host: the network settings dialog (the proxy of
// "Common/Platform.ini" [Proxy], saved through the platform manager, which checks it and keeps the
// password enciphered) and the wait window of its wait messages.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QLabel;

namespace qwt {
struct IUIService;
}
namespace qwt::hostsvc {
class TPlatformManager;
}

namespace qwt::host {

class NetConfigDialog : public QDialog {
    Q_OBJECT
public:
    NetConfigDialog(hostsvc::TPlatformManager* manager, QWidget* parent);

    // Saves the fields; false leaves the dialog open with the reason shown.
    bool save();

    QCheckBox* enabled = nullptr;
    QComboBox* kind = nullptr;
    QLineEdit* host = nullptr;
    QSpinBox* port = nullptr;
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QLabel* message = nullptr;

private:
    void updateEnabled();
    hostsvc::TPlatformManager* manager_;
};

// Makes the manager's ShowNetConfig open the dialog over the active window.
void InstallNetConfigDialog(hostsvc::TPlatformManager* manager);

// Makes the manager's wait messages ("正在进行系统更新，请务强制关闭软件！" while the database is
// re-keyed at the first start) show in a wait window of the UI service until they are hidden.
void InstallWaitMessageWindow(hostsvc::TPlatformManager* manager, IUIService* ui);

}  // namespace qwt::host
