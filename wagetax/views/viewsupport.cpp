#include "wagetax/views/viewsupport.h"

#include <QWidget>
#include <stdexcept>

#include "kernel/getters.h"
#include "viewfw/dialogs/dlgbutton.h"

namespace qwt::wagetax::views::support {

ComPtr<IYKYJDeclareManager> DeclareManager() {
    ComPtr<IYKYJDeclareManager> declare;
    if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(declare);
    if (!declare) throw std::runtime_error("申报管理接口不可用");
    return declare;
}

ComPtr<IQWT_DeclareInfo> DeclareInfo() {
    ComPtr<IQWT_DeclareInfo> info;
    DeclareManager()->GetDeclareInfo(info);
    return info;
}

void ShowInfo(const std::string& text) {
    if (auto ui = GetUIService()) ui->ShowInfo(text, 0);
}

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
