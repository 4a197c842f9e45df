/*
 * Follows the focus through a form's text controls to remember an input method for each and bring
 * it back. A scan hooks the controls with an event filter; focus out stores the active profile in
 * cache_, and focus in looks it up and starts a short timer that sets it. IsUsableValue guards
 * both ways, and since SelectProfile returns an empty string here, nothing passes it on leaving.
 */
#include "viewfw/controls/imeautoset.h"

#include <QEvent>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <filesystem>

#include "kernel/win/winshim.h"

namespace qwt::kit {

bool LoadTextServices() { return false; }
bool TextServicesAvailable() { return false; }
std::string SelectProfile(const std::string&) { return {}; }
std::string GetActiveProfile() { return SelectProfile({}); }
bool SetActiveProfile(const std::string& guid) { return SelectProfile(guid) == "SET_OK"; }

namespace {
// Text input controls stand in for the controls that publish an input-method name.
bool takesText(QWidget* w) {
    // A combo box counts only if it is editable at the time of the scan.
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || (qobject_cast<QComboBox*>(w) && static_cast<QComboBox*>(w)->isEditable());
}
}  // namespace

TIMEAutoSet::TIMEAutoSet(QWidget* form) : QObject(form), form_(form) {
    // The list holds plain void pointers, so the cast back to std::string is what makes the delete
    // valid.
    cache_.OnRemove = [](void* data) { delete static_cast<std::string*>(data); };
    scanTimer_.setSingleShot(true);
    scanTimer_.setInterval(500);
    profileTimer_.setSingleShot(true);
    profileTimer_.setInterval(350);
    connect(&scanTimer_, &QTimer::timeout, this, &TIMEAutoSet::ScanNow);
    connect(&profileTimer_, &QTimer::timeout, this, [this] {
        if (!pendingProfile_.empty()) SetActiveProfile(pendingProfile_);
        pendingProfile_.clear();
    });
    LoadTextServices();
    if (form) form->installEventFilter(this);
}

TIMEAutoSet::~TIMEAutoSet() {
    // Controls that died earlier have already left the list through their destroyed signal, so the
    // pointers still in it can be used.
    for (int i = 0; i < hooked_.GetCount(); ++i)
        if (auto* w = static_cast<QObject*>(hooked_.GetItem(i)->Payload)) w->removeEventFilter(this);
    hooked_.Clear();
}

void TIMEAutoSet::Rescan() {
    // While this is false, children added to the form do not push the pending scan further back.
    scanned_ = false;
    scanTimer_.start();
}

void TIMEAutoSet::ScanNow() {
    scanTimer_.stop();
    if (!form_) return;
    // Searches all levels below the form; hook skips controls it already knows, so scanning again
    // is harmless.
    for (auto* child : form_->findChildren<QWidget*>()) hook(child);
    scanned_ = true;
}

std::string TIMEAutoSet::ConfigPath() const {
    // The parent folder of the folder that holds this library.
    std::filesystem::path lib = win::GetModuleFileName(reinterpret_cast<const void*>(&LoadTextServices));
    // A library at /opt/app/bin/libkit.so gives /opt/app/InputIME.cfg.
    return (lib.parent_path().parent_path() / "InputIME.cfg").string();
}

bool TIMEAutoSet::IsUsableValue(const std::string& value) {
    if (value.empty() || value == "0") return false;
    if (value.front() == '{') return true;
    return false;  // no keyboard layout here is an input-method editor
}

void TIMEAutoSet::hook(QWidget* control) {
    if (!control || !takesText(control)) return;
    TOrderListEntry* e = nullptr;
    const auto key = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(control));
    if (hooked_.Find(key, e)) return;
    hooked_.Add(control, key);
    control->installEventFilter(this);
    // Captures the key and not the control, which is already being destroyed. A stale entry would
    // also make a new control at the same address look hooked.
    connect(control, &QObject::destroyed, this, [this, key] { hooked_.Remove(key); });
}

std::string TIMEAutoSet::cacheKey(QWidget* control) const {
    const char* formClass = form_ ? form_->metaObject()->className() : "";
    // Controls with the same class and object name share one value across all forms of a class.
    return std::string(formClass) + "_" + control->objectName().toStdString() + "_" +
           control->metaObject()->className();
}

std::string TIMEAutoSet::readValue(QWidget* control) {
    TStrOrderListNode* n = nullptr;
    if (cache_.Find(cacheKey(control), n)) return *static_cast<std::string*>(n->Data);
    return {};
}

void TIMEAutoSet::enterControl(QWidget* control) {
    const std::string v = readValue(control);
    if (!IsUsableValue(v)) return;
    if (v.front() == '{') {
        pendingProfile_ = v;
        // Starting again restarts the 350 ms, so tabbing quickly through several fields with
        // stored values switches once, to the last.
        profileTimer_.start();
    }
}

void TIMEAutoSet::exitControl(QWidget* control) {
    std::string v = GetActiveProfile();
    if (!IsUsableValue(v)) return;  // nothing is stored for a plain layout
    auto* stored = new std::string(v);
    // A successful Add hands the string to the cache; if the key exists, the old string is
    // overwritten in place and the new one freed.
    if (!cache_.Add(cacheKey(control), stored)) {
        TStrOrderListNode* n = nullptr;
        cache_.Find(cacheKey(control), n);
        *static_cast<std::string*>(n->Data) = v;
        delete stored;
    }
}

bool TIMEAutoSet::eventFilter(QObject* watched, QEvent* event) {
    // Qt reports a child before its constructor has finished, so the type test must wait; the
    // restarted timer also gathers a burst of new children into one scan.
    if (watched == form_ && event->type() == QEvent::ChildAdded && scanned_) scanTimer_.start();
    if (auto* w = qobject_cast<QWidget*>(watched); w && w != form_) {
        if (event->type() == QEvent::FocusIn) enterControl(w);
        if (event->type() == QEvent::FocusOut) exitControl(w);
    }
    // The base filter lets the event through, so the control still handles its own focus change.
    return QObject::eventFilter(watched, event);
}

}  // namespace qwt::kit
