/*
 * Gives the views a checked route to the declaration objects, plus thin wrappers over the desktop,
 * the UI service, the parameter writer and the button factory. The functions keep no state of
 * their own, and each call fetches the service it needs again.
 */
#include "wagetax/views/viewsupport.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/dicts_match.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstcolumns.h"
#include "viewfw/viewservices.h"

namespace qwt::wagetax::views::support {

ComPtr<IYKYJDeclareManager> DeclareManager() {
    ComPtr<IYKYJDeclareManager> declare;
    // A missing category manager and a missing declaration manager both leave declare null, so the
    // one test below covers both cases.
    if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(declare);
    if (!declare) throw std::runtime_error("申报管理接口不可用");
    return declare;
}

// A missing manager raises from DeclareManager, while a missing record comes back as a null
// pointer, so callers have two cases to handle.
ComPtr<IQWT_DeclareInfo> DeclareInfo() {
    ComPtr<IQWT_DeclareInfo> info;
    DeclareManager()->GetDeclareInfo(info);
    return info;
}

bool OpenContainingFolder(const std::string& file) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(file), ec);
    // If the absolute path can't be worked out, the path as given is used. With /home/u as the
    // working directory, out/a.txt opens /home/u/out.
    folder = (ec ? std::filesystem::path(file) : folder).parent_path();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void ShowInfo(const std::string& text) {
    if (auto ui = GetUIService()) ui->ShowInfo(text, 0);
}

// params is taken by value, so the caller's own text stays as it was and only the returned copy
// carries the change.
std::string SetParam(std::string params, const std::string& key, const std::string& value) {
    GetBaseFuncs()->SetParamByKey(params, key, value);
    return params;
}

kit::TQWTSpeedButton* NamedButton(QWidget* parent, const char* name, const char* caption, int width) {
    auto* button = viewfw::NewDialogButton(parent, caption, {width, 30});
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

std::string ErrorText(IErrorInfo* info) {
    std::string text;
    if (info) info->GetErrorMsg(text);
    return text;
}

}  // namespace qwt::wagetax::views::support
