#pragma once
// TBaseGlobalVar: the base of the configuration objects. Every write of a persisted property is
// collected, shown to the registered listeners and only then applied:
//
//   void TPeriods::SetSDYF(const std::string& v) {
//       if (storeNow()) sdyf_ = v; else changeValue("SDYF", v);
//   }
//
// A write outside BeginUpdate/EndUpdate is a bracket of its own. Errors inside the protocol are
// logged and never reach the caller; subclasses keep their own failures in the error information.
#include <string>
#include <utility>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

class TBaseGlobalVar : public BusinessObject<IBaseGlobalVar> {
    QWT_CLASS_NAME(TBaseGlobalVar)

public:
    // Takes the pending list from the factory's list factory; raises ServiceError when the
    // factory cannot be reached.
    TBaseGlobalVar();
    ~TBaseGlobalVar() override;

    // IBaseGlobalVar (Init stays with the configuration objects)
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    void RegisterChangeNotify(const std::string& name, const ChangeHandler& handler) override;
    void UnregisterChangeNotify(const std::string& name, const ChangeHandler& handler) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void CancelUpdate() override;

    // Inside a bracket: records (name; new text, old text). Outside: a bracket around writing the
    // text to the property by name; a value the property rejects is logged and dropped.
    virtual void SetValue(const std::string& name, const std::string& value);
    // Calls the listeners in registration order; a listener that raises stops the later ones.
    virtual void DoChangeNotify(ComPtr<INamedStringList>& changes);
    // The business-object reset, through the setters and so through the change protocol; logged.
    void Clear() override;
    // Logged and kept in the error information.
    void ReportUnknownProperty(const std::string& message) override;

    bool updating() const { return updating_; }
    bool applying() const { return applying_; }

protected:
    // True while EndUpdate writes the collected values: a persisted setter stores at once.
    bool storeNow() const { return applying_; }
    // The other branch of a persisted setter: hands the value to SetValue as text.
    void changeValue(const char* propName, const std::string& text) { SetValue(propName, text); }
    // Typed form: the value travels in the property's own variant text, so nothing is lost.
    template <class T>
        requires(!std::is_convertible_v<const T&, std::string>)
    void changeValue(const char* propName, const T& value) {
        changeValue(propName, valueText(propName, prop_detail::toValue(value)));
    }
    IErrorInfo* errorInfo() const { return errorInfo_.get(); }

private:
    std::string valueText(const char* propName, const PropValue& value) const;

    ComPtr<IErrorInfo> errorInfo_;
    std::vector<std::pair<std::string, ChangeHandler>> listeners_;  // in registration order
    ComPtr<INamedStringList> pending_;  // name -> (new text, old text)
    bool updating_ = false;
    bool applying_ = false;
};

}  // namespace qwt
