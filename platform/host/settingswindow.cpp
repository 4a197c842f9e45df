/*
 * Shows a tree of settings entries on the left and the page of the chosen one on the right. The
 * constructor drops the entries hidden by the parameters and gives each remaining tree row its
 * index into entries_. Clicks, activations and openEntry all go through openItem, which uses that
 * index to find the entry and either opens its dialog or replaces the page. entries_ and items_
 * run in parallel, so neither may be reordered or shortened alone.
 */
#include "platform/host/settingswindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "kernel/log.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"
#include "platform/host/qtext.h"

namespace qwt::host {

// Pieces are trimmed and empty ones skipped, so "A| |B" gives A and B; a missing parameter gives
// an empty list and hides nothing.
std::vector<std::string> HiddenMenuCodes(const std::string& params) {
    std::vector<std::string> out;
    const std::string list = shell::GetParamValue(params, "NoVisibleMenus");
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t bar = list.find('|', from);
        const std::string code = trim(list.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (!code.empty()) out.push_back(code);
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return out;
}

SettingsWindow::SettingsWindow(const std::vector<SettingsEntry>& entries, const std::string& params, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Tfrm_SystemSetting"));
    const std::string title = shell::GetParamValue(params, "FunTitle");
    setWindowTitle(title.empty() ? QStringLiteral("系统设置") : q(title));
    // Filtered before the tree is built, as the rows keep indexes into the filtered list.
    const std::vector<std::string> hidden = HiddenMenuCodes(params);
    for (const auto& e : entries)
        if (std::none_of(hidden.begin(), hidden.end(), [&e](const std::string& h) { return sameText(h, e.menuCode); }))
            entries_.push_back(e);

    auto* row = new QHBoxLayout(this);
    menu_ = new QTreeWidget(this);
    menu_->setObjectName(QStringLiteral("SettingsMenu"));
    menu_->setHeaderHidden(true);
    menu_->setRootIsDecorated(false);
    // Measured with the menu's own font, so the width follows the user's font size.
    menu_->setFixedWidth(menu_->fontMetrics().horizontalAdvance(QStringLiteral("专项附加扣除下载")) + 64);
    QTreeWidgetItem* group = nullptr;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        // Only neighbours are compared: entries of one group have to stand together, or the group
        // gets a second heading.
        if (!group || group->text(0) != e.group) {
            group = new QTreeWidgetItem(menu_, QStringList(e.group));
            // Enabled but not selectable. A group row also gets no index, by which openItem knows
            // to ignore it.
            group->setFlags(Qt::ItemIsEnabled);
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
        }
        auto* item = new QTreeWidgetItem(group, QStringList(e.title));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        items_.push_back(item);
    }
    menu_->expandAll();
    row->addWidget(menu_);

    auto* right = new QVBoxLayout;
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("SettingsHeading"));
    QFont big = heading_->font();
    big.setBold(true);
    heading_->setFont(big);
    right->addWidget(heading_);
    pageHost_ = new QWidget(this);
    pageHost_->setObjectName(QStringLiteral("SettingsPageHost"));
    auto* pageLayout = new QVBoxLayout(pageHost_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    right->addWidget(pageHost_, 1);
    row->addLayout(right, 1);
    resize(900, 600);

    connect(menu_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
    // Activation also covers the keyboard, which sends no click.
    connect(menu_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { openItem(item); });
    // The first page shows at once: the window never opens empty.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].dialog) {
            // Entries that open a dialog are passed over, so that none pops up while the window is
            // still being built.
            openItem(items_[i]);
            break;
        }
}

QStringList SettingsWindow::entryTitles() const {
    QStringList out;
    for (const auto& e : entries_) out << e.title;
    return out;
}

// Titles are compared exactly and the first match wins. A title hidden by the parameters is not in
// entries_ and gives false.
bool SettingsWindow::openEntry(const QString& title) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].title == title) {
            openItem(items_[i]);
            return true;
        }
    return false;
}

void SettingsWindow::closePage() {
    // Hidden first (a page asks there whether its changes are to be saved), then gone.
    for (QWidget* page : pageHost_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        page->hide();
        // Deleted only once control is back in the event loop, so a page whose own code led here
        // is not destroyed while that code still runs.
        page->deleteLater();
    }
}

void SettingsWindow::openItem(QTreeWidgetItem* item) {
    // The index check comes before the conversion: a group row's missing value would turn into 0
    // and open the first entry.
    if (!item || !item->data(0, Qt::UserRole).isValid()) return;
    const auto& e = entries_[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())];
    menu_->setCurrentItem(item);
    // An entry without an open function is marked in the menu, and the page before it stays.
    if (!e.open) return;
    if (e.dialog) {
        // A dialog leaves the current page and its heading in place.
        e.open(pageHost_);
        return;
    }
    // Has to run before open: it removes every direct child widget of pageHost_, and would take a
    // new page created there with it.
    closePage();
    heading_->setText(e.title);
    LogInfoFmt("[系统设置]打开%s", s(e.title));
    e.open(pageHost_);
}

}  // namespace qwt::host
