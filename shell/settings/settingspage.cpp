/*
 * Builds the frame the settings pages share: a tool bar on top and a body that takes the remaining
 * height.
 */
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shell/settings/settingspages.h"

namespace qwt::shell::settings {

SettingsPage::SettingsPage(SettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar_ = new QWidget(this);
    toolBar_->setObjectName("pnlToolBar");
    toolBar_->setLayout(new QHBoxLayout);
    toolBar_->layout()->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(toolBar_);
    body_ = new QWidget(this);
    layout->addWidget(body_, 1);
}

QToolButton* SettingsPage::addToolButton(const QString& caption) {
    auto* button = new QToolButton(toolBar_);
    button->setText(caption);
    static_cast<QHBoxLayout*>(toolBar_->layout())->insertWidget(toolBar_->layout()->count(), button);
    return button;
}

void SettingsPage::showInfo(const std::string& text) const {
    if (services_.ui) services_.ui->ShowInfo(text, 0);
}

// Without a UI service the answer is false, so a question that cannot be asked counts as refused.
bool SettingsPage::confirm(const std::string& text) const {
    return services_.ui && services_.ui->Confirm(text, 0);
}

// FormShow waits for the first show because a virtual call from the base constructor would not
// reach the derived page's override. Hiding and showing the page again does not repeat it.
void SettingsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    // Set before FormShow, so a show event raised inside it cannot start it a second time.
    shown_ = true;
    FormShow();
}

}  // namespace qwt::shell::settings
