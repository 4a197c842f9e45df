#pragma once
// Small helpers the main view and its choice views share: the declaration manager of the month,
// the error text of a manager, an information box and the key=value writer.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"

class QWidget;
namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::wagetax::views::support {

// The function code the host knows the main view by; the fill views go back to it.
inline constexpr const char* kPrevFuncCode = "M9300-06-01-00-00";

// The category manager's declaration manager; raises when there is none.
ComPtr<IYKYJDeclareManager> DeclareManager();
// The month's declaration record (none when the manager has none).
ComPtr<IQWT_DeclareInfo> DeclareInfo();
// An information box of the host's UI service.
void ShowInfo(const std::string& text);
// The parameter text with key set to value, by the host's base functions.
std::string SetParam(std::string params, const std::string& key, const std::string& value);

std::string ErrorText(IErrorInfo* info);
// A dialog bar's button (30 pixels high) under an object name, with the hand cursor.
kit::TQWTSpeedButton* NamedButton(QWidget* parent, const char* name, const char* caption, int width);
// The message of a manager's last error.
template <class M>
std::string ErrorOf(M* manager) {
    ComPtr<IErrorInfo> info;
    if (manager) manager->GetErrorInfo(info);
    return ErrorText(info.get());
}

}  // namespace qwt::wagetax::views::support
