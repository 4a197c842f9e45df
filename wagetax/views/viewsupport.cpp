#include "wagetax/views/viewsupport.h"

#include <QLabel>
#include <stdexcept>

#include "kernel/getters.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstcolumns.h"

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

std::string ErrorText(IErrorInfo* info) {
    std::string text;
    if (info) info->GetErrorMsg(text);
    return text;
}

void SetColumnByType(grid::TVSTColumn* column, std::int32_t type, bool twelveAsText) {
    if (type == 12 && twelveAsText) type = 0;
    switch (type) {
        case 0:
            column->Alignment = 0;
            column->SortType = column->PropName == "GH" ? 2 : 1;
            column->DisplayType = 0;
            break;
        case 1:
        case 2:
        case 3:
            column->Alignment = 1;
            column->SortType = 0;
            column->DisplayType = 1;
            break;
        case 6:
        case 7:
        case 8:
            column->Alignment = 1;
            column->SortType = 0;
            column->DisplayType = 2;
            break;
        case 10:
            column->Alignment = 1;
            column->SortType = 2;
            column->DisplayType = 1;
            break;
        case 11:
            column->Alignment = 0;
            column->SortType = 1;
            column->DisplayType = 3;
            break;
        default: break;
    }
}

QLabel* NewLabel(QWidget* parent, const char* text, bool bold, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    if (name) label->setObjectName(QString::fromUtf8(name));
    return label;
}

kit::TQWTSpeedButton* NewButton(QWidget* parent, const char* caption, int width, const char* name) {
    auto* b = viewfw::NewDialogButton(parent, caption, {width, 28});
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

kit::TQWTEdit* NewSearchEdit(QWidget* parent, const char* name) {
    auto* e = new kit::TQWTEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setFixedSize(204, 34);
    e->setMaxLength(40);
    return e;
}

}  // namespace qwt::wagetax::views::support
