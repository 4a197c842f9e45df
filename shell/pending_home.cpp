// Stand-ins for the home page's openers until the home page library lands (removed then).
#include <QLabel>

#include "shell/home/homeopeners.h"

namespace qwt::shell::home {

QWidget* NewHomePage(QWidget* owner) {
    auto* page = new QLabel(QStringLiteral("首页"), owner);
    page->setObjectName(QStringLiteral("Tfrm_QWTHomePage"));
    return page;
}

void SetCurrentState(std::int32_t) {}

}  // namespace qwt::shell::home
