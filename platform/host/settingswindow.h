#pragma once
// The host's system settings (function "01010-01-09"): a window whose menu on the left opens each
// settings page of the main view library into the control on the right. The caller's parameter
// text may hide entries by their menu codes ("NoVisibleMenus", "|M9302-01-01-00-00|...").
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace qwt::host {

struct SettingsEntry {
    std::string menuCode;  // "M9302-02-01-00-00"
    QString group;         // the menu's heading ("基础信息")
    QString title;         // the entry ("单位信息")
    // Fills the page control with the entry's page (a page export of the main view library), or
    // opens a dialog of its own and leaves the control as it is (dialog true).
    std::function<void(QWidget* pageHost)> open;
    bool dialog = false;
};

// The menu codes "NoVisibleMenus" of a parameter text names.
std::vector<std::string> HiddenMenuCodes(const std::string& params);

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(const std::vector<SettingsEntry>& entries, const std::string& params, QWidget* parent);

    // Opens the entry of that title (false when there is none or it is hidden).
    bool openEntry(const QString& title);
    QWidget* pageHost() const { return pageHost_; }
    QTreeWidget* menu() const { return menu_; }
    // The titles the menu shows, in order.
    QStringList entryTitles() const;

private:
    void openItem(QTreeWidgetItem* item);
    void closePage();

    std::vector<SettingsEntry> entries_;  // the shown ones
    std::vector<QTreeWidgetItem*> items_;  // each entry's item in the menu (owned by it)
    QTreeWidget* menu_;                   // children of the window
    QLabel* heading_;
    QWidget* pageHost_;
};

}  // namespace qwt::host
