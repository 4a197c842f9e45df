#pragma once
// Remembers, per form class and input control, the input method last used there ("InputIME.cfg",
// an INI file in the parent folder of the library's folder) and switches back to it when the
// control gets the focus. This desktop has no text-services profiles or IME keyboard layouts to
// switch, so the current method is always unusable: nothing is stored and nothing is switched,
// while the hooks, the scan timers and the file stay in place for a platform that has them.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <string>

#include "viewfw/controls/orderlist.h"

class QWidget;

namespace qwt::kit {

// Text-service functions; on this platform none are available.
bool LoadTextServices();
bool TextServicesAvailable();
std::string SelectProfile(const std::string& guid);
std::string GetActiveProfile();
bool SetActiveProfile(const std::string& guid);

class TIMEAutoSet : public QObject {
    Q_OBJECT
public:
    explicit TIMEAutoSet(QWidget* form);
    ~TIMEAutoSet() override;

    // Forgets the first scan and hooks the form's controls 500 ms later.
    void Rescan();
    // The scan itself (the timer's job), callable directly.
    void ScanNow();
    int HookedCount() const { return hooked_.GetCount(); }
    std::string ConfigPath() const;
    // A value is usable when it is a profile GUID, or a layout number of an input-method editor.
    static bool IsUsableValue(const std::string& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hook(QWidget* control);
    void enterControl(QWidget* control);
    void exitControl(QWidget* control);
    std::string cacheKey(QWidget* control) const;
    std::string readValue(QWidget* control);

    QPointer<QWidget> form_;    // not owned: the form owns this object
    TOrderList hooked_;         // keyed by the control's address; payload the control
    TStrOrderList cache_;       // remembered values; data: std::string, owned through OnRemove
    QTimer scanTimer_;
    QTimer profileTimer_;
    std::string pendingProfile_;
    bool scanned_ = false;
};

}  // namespace qwt::kit
