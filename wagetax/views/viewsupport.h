#pragma once
// Small helpers the views of this library share: the declaration manager of the month, the error
// text of a manager, an information box, the key=value writer, the factory's new lists and the
// controls and grid column settings the paged views build alike.
#include <string>

#include "kernel/com/com.h"
#include "kernel/getters.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rendezvous.h"
#include "viewfw/dialogs/pagedlist.h"

class QLabel;
class QWidget;

namespace qwt::grid {
class TVSTColumn;
class TVSTColumns;
}  // namespace qwt::grid
namespace qwt::kit {
class TQWTEdit;
class TQWTSpeedButton;
class TQXDKDJHintMgr;
}  // namespace qwt::kit
class QObject;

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
// Opens the folder that holds file in the desktop's file manager through the desktop's opener:
// a file address, never a command line. False when the desktop could not open it.
bool OpenContainingFolder(const std::string& file);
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

using viewfw::paged::NewFactoryObject;

// The paged list views' columns, controls and pager, shared with the other families' views.
using viewfw::paged::ApplyPageSize;
using viewfw::paged::CapPageSizeEdit;
using viewfw::paged::NewButton;
using viewfw::paged::NewLabel;
using viewfw::paged::NewPagerBar;
using viewfw::paged::NewSearchEdit;
using viewfw::paged::PagerBar;
using viewfw::paged::ResetToCheckColumn;
using viewfw::paged::SetColumnByType;
using viewfw::paged::SetColumnFooter;
using viewfw::paged::SetColumnFromInfo;
using viewfw::paged::ShowPagerState;

}  // namespace qwt::wagetax::views::support
