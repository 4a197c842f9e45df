#include "platform/host/uiservice.h"

#include <algorithm>

#include "kernel/log.h"
#include "platform/host/qtext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QCursor>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"

#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/textfile.h"
#include "platform/win/ownerwindow.h"
#include "platform/host/progressstate.h"

namespace qwt::host {

namespace {


const QString kTitle = QStringLiteral("提示");

// A box of one "确定" button: Qt's own would read "OK" where its translation is missing.
void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, owner);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

// A box without a text tells the user nothing; the caller that asked for one is logged instead.
bool emptyText(const std::string& text, const char* where) {
    if (!trim(text).empty()) return false;
    LogError(std::string("[TUIService.") + where + "]提示文字为空，未显示。");
    return true;
}

// Buttons of a text window; "保存" saves the text and keeps the window open.
class TextWindow : public QDialog {
public:
    TextWindow(QWidget* owner, const QString& title, const QString& text, const QList<ButtonSpec>& buttons)
        : QDialog(owner) {
        setWindowTitle(title.isEmpty() ? kTitle : title);
        auto* lay = new QVBoxLayout(this);
        edit_ = new QPlainTextEdit(this);
        edit_->setReadOnly(true);
        edit_->setPlainText(text);
        lay->addWidget(edit_);
        resize(FittedSize(edit_->fontMetrics(), text));
        auto* row = new QHBoxLayout;
        row->addStretch();
        // Enter closes the window with its answer; it never starts saving the text.
        int defaultAt = -1;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i].caption != QStringLiteral("保存")) defaultAt = i;
        for (int i = 0; i < buttons.size(); ++i) {
            const auto& button = buttons[i];
            auto* b = new QPushButton(button.caption, this);
            b->setObjectName(QStringLiteral("button%1").arg(button.answer));
            b->setAutoDefault(false);
            b->setDefault(i == defaultAt);
            row->addWidget(b);
            const int answer = button.answer;
            if (button.caption == QStringLiteral("保存")) {
                connect(b, &QPushButton::clicked, this, [this] { saveText(); });
            } else {
                connect(b, &QPushButton::clicked, this, [this, answer] { done(answer); });
            }
        }
        lay->addLayout(row);
    }

    // A few short lines get a window to their size; a long text the full window with its scroll bar.
    static QSize FittedSize(const QFontMetrics& fm, const QString& text) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
        const int width = std::clamp(widest + 80, 360, 640);
        const int height = std::clamp(static_cast<int>(lines.size()) * fm.lineSpacing() + 110, 170, 420);
        return {width, height};
    }

private:
    void saveText() {
        QFileDialog dlg(this, QStringLiteral("保存"), QString(), QStringLiteral("文本文件 (*.txt)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
        const QByteArray bytes = edit_->toPlainText().toUtf8();
        if (!SavePrivateFile(dlg.selectedFiles().first().toStdString(),
                              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            showBox(this, QMessageBox::Warning, kTitle, QStringLiteral("保存文件失败！"));
    }

    QPlainTextEdit* edit_;
};

// -1 when closed without a button.
std::int32_t runTextWindow(QWidget* owner, const QString& title, const QString& text, const std::string& buttons) {
    QList<ButtonSpec> list = ParseButtons(buttons);
    if (list.isEmpty()) list << ButtonSpec{1, QStringLiteral("确定")};
    TextWindow w(owner, title, text, list);
    int r = w.exec();
    return r >= 1 ? r : -1;
}

class TQtTextViewer : public ComObject<ITextFileViewer> {
public:
    explicit TQtTextViewer(QWidget* mainWindow) : owner_(mainWindow) {}
    std::int32_t ShowFile(const std::string& fileName, const std::string& buttons, const std::string& title) override {
        QString text;
        std::string why;
        QWidget* over = win::OwnerWindowFor(nullptr, owner_);
        if (!ReadDisplayText(fileName, text, &why)) {
            LogWarning("[提示用户]" + why);
            showBox(over, QMessageBox::Warning, kTitle, q(why));
            return -1;
        }
        return runTextWindow(over, q(title), text, buttons);
    }
    std::int32_t ShowText(const std::string& text, const std::string& buttons, const std::string& title) override {
        return runTextWindow(win::OwnerWindowFor(nullptr, owner_), q(title), q(text), buttons);
    }

private:
    QPointer<QWidget> owner_;  // not owned: the main window
};

class TQtBusyHint : public ComObject<IBusyHint> {
public:
    explicit TQtBusyHint(QWidget* mainWindow) : owner_(mainWindow) {}
    ~TQtBusyHint() override { delete label_.data(); }
    void ShowHint(const std::string& text) override {
        QWidget* over = win::OwnerWindowFor(nullptr, owner_);
        if (label_ && !label_->isVisible() && label_->parentWidget() != over)
            label_->setParent(over, label_->windowFlags());  // the main window may have shown since
        if (!label_) {
            label_ = new QLabel(over, Qt::Tool | Qt::FramelessWindowHint);
            label_->setAttribute(Qt::WA_ShowWithoutActivating);
            label_->setMargin(16);
            label_->setStyleSheet(QStringLiteral("background:#fffbe6;border:1px solid #d9b64c;"));
        }
        label_->setText(q(text));
        label_->adjustSize();
        if (QWidget* parent = label_->parentWidget(); parent && parent->isVisible()) {
            QPoint c = parent->mapToGlobal(parent->rect().center());
            label_->move(c - QPoint(label_->width() / 2, label_->height() / 2));
        }
        label_->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void CloseHint() override {
        if (label_) label_->hide();
    }
    bool IsShowing() override { return label_ && label_->isVisible(); }

private:
    QPointer<QWidget> owner_;  // not owned: the main window
    QPointer<QLabel> label_;  // owned (deleted with the hint)
};

// The work that shows a progress box goes on on this thread and may let no event through until it
// ends: the box is painted before the work goes on, once the window system has put it on the
// screen (waited for at most a second; keys and clicks wait for the work, as before), and its
// pixels reach the screen.
void paintWhenShown(QWidget* box) {
    QWindow* window = box->windowHandle();
    if (!window) return;
    bool late = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&late] { late = true; });
    guard.start(1000);
    while (box->isVisible() && !window->isExposed() && !late)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    if (!box->isVisible() || !window->isExposed()) return;
    box->repaint();
    // The painted pixels wait in the connection's buffer until the event loop runs again: sent now.
    QGuiApplication::sync();
}

// Progress of work the user started. Its box comes only once the work has lasted (the show
// delay) and the pointer has rested a moment, so that a short piece of work shows no box and a box
// never maps under a pointer on its way to a click. Until the work ends no click or key reaches a
// window (they wait and are delivered then, not lost to a box that took them and vanished); only a
// box with a "取消" button takes input, for that button.
class TQtProgressView : public TProgressState {
public:
    TQtProgressView(QWidget* mainWindow, int showDelayMs) : owner_(mainWindow), showDelayMs_(showDelayMs) {}
    ~TQtProgressView() override { delete dialog_.data(); }

protected:
    void Changed() override {
        if (!IsVisible()) {
            running_ = false;
            if (dialog_) dialog_->hide();
            return;
        }
        if (!running_) {
            running_ = true;
            since_.start();
            pointerAt_ = QCursor::pos();
            pointerSince_.start();
        }
        if (dialog_ && dialog_->isVisible()) {
            update();
            // A "取消" offered or withdrawn while the box shows: its modality follows (taken on a
            // new show only).
            const Qt::WindowModality modality = cancelEnabled() ? Qt::ApplicationModal : Qt::NonModal;
            if (dialog_->windowModality() != modality) {
                dialog_->hide();
                dialog_->setWindowModality(modality);
                dialog_->show();
            }
            return;
        }
        if (!due()) return;
        QWidget* over = win::OwnerWindowFor(nullptr, owner_);
        if (dialog_ && dialog_->parentWidget() != over)
            dialog_->setParent(over, dialog_->windowFlags());  // the main window may have shown since
        if (!dialog_) {
            dialog_ = new QProgressDialog(over);
            dialog_->setObjectName(QStringLiteral("ProgressBox"));
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setMinimumDuration(0);
            dialog_->setRange(0, 100);
            QObject::connect(dialog_.data(), &QProgressDialog::canceled, [this] { Cancel(); });
        }
        // Modal only while it offers "取消": otherwise no input is taken while the work runs.
        dialog_->setWindowModality(cancelEnabled() ? Qt::ApplicationModal : Qt::NonModal);
        update();
        if (!dialog_->isVisible()) dialog_->show();
        paintWhenShown(dialog_);
    }
    void Pump() override {
        if (IsVisible() && !(dialog_ && dialog_->isVisible()) && due()) Changed();
        const bool takesInput = dialog_ && dialog_->isVisible() && cancelEnabled();
        QApplication::processEvents(takesInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }

private:
    // The work has lasted and the pointer has not moved for a moment.
    bool due() {
        if (since_.elapsed() < showDelayMs_) return false;
        if (showDelayMs_ <= 0) return true;
        const QPoint at = QCursor::pos();
        if (at != pointerAt_) {
            pointerAt_ = at;
            pointerSince_.restart();
        }
        return pointerSince_.elapsed() >= kPointerRestMs;
    }
    void update() {
        std::string t, c;
        GetText(t);
        GetCaption(c);
        dialog_->setWindowTitle(c.empty() ? QStringLiteral("进度") : q(c));
        // A window with neither text nor button looks hung: it always says what it waits for.
        dialog_->setLabelText(trim(t).empty() ? QStringLiteral("正在处理，请稍候...") : q(t));
        dialog_->setCancelButtonText(cancelEnabled() ? QStringLiteral("取消") : QString());
        dialog_->setValue(GetPercent());
    }

    static constexpr int kPointerRestMs = 250;
    QPointer<QWidget> owner_;  // not owned: the main window
    QPointer<QProgressDialog> dialog_;  // owned (deleted with the view)
    int showDelayMs_;
    bool running_ = false;
    QElapsedTimer since_;         // since the work began to show progress
    QPoint pointerAt_;
    QElapsedTimer pointerSince_;  // since the pointer was last seen moving
};

// Progress of work the user did not start: a line with a bar at the right of the main window's
// status bar. It takes no focus and no click; the windows take theirs while the work runs (it
// lets them through between its steps).
class TQtBackgroundProgress : public TProgressState {
public:
    explicit TQtBackgroundProgress(QWidget* mainWindow) : owner_(mainWindow) {}
    ~TQtBackgroundProgress() override { delete panel_.data(); }

protected:
    void Changed() override {
        if (!IsVisible()) {
            if (panel_) panel_->hide();
            return;
        }
        if (!panel_) {
            QStatusBar* bar = owner_ ? owner_->findChild<QStatusBar*>() : nullptr;
            if (!bar) return;  // no main window shows yet: nothing to show it in
            panel_ = new QWidget(bar);
            panel_->setObjectName(QStringLiteral("BackgroundProgress"));
            panel_->setFocusPolicy(Qt::NoFocus);
            auto* row = new QHBoxLayout(panel_);
            row->setContentsMargins(0, 0, 0, 0);
            label_ = new QLabel(panel_);
            bar_ = new QProgressBar(panel_);
            bar_->setRange(0, 100);
            bar_->setMaximumWidth(160);
            bar_->setMaximumHeight(14);
            row->addWidget(label_);
            row->addWidget(bar_);
            bar->addPermanentWidget(panel_);
        }
        std::string t;
        GetText(t);
        label_->setText(trim(t).empty() ? QStringLiteral("正在处理...") : q(t));
        bar_->setValue(GetPercent());
        panel_->show();
    }
    // Clicks and keys go to their windows between the steps of the work.
    void Pump() override { QApplication::processEvents(); }

private:
    QPointer<QWidget> owner_;  // not owned: the main window
    QPointer<QWidget> panel_;  // owned (deleted with the view); a child of the status bar
    QLabel* label_ = nullptr;  // children of the panel
    QProgressBar* bar_ = nullptr;
};

}  // namespace

QStringList SplitButtons(const std::string& buttons) {
    QStringList out;
    for (const auto& part : q(buttons).split(QLatin1Char(';'), Qt::SkipEmptyParts)) out << part;
    return out;
}

QList<ButtonSpec> ParseButtons(const std::string& buttons) {
    QList<ButtonSpec> out;
    const QStringList pieces = q(buttons).split(QLatin1Char(';'));
    for (int i = 0; i < pieces.size(); ++i)
        if (!pieces[i].isEmpty()) out << ButtonSpec{static_cast<std::int32_t>(i + 1), pieces[i]};
    return out;
}

QString QtFileFilter(const std::string& filter) {
    const QStringList parts = q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    if (out.isEmpty() && !filter.empty()) out << q(filter);
    return out.join(QStringLiteral(";;"));
}

QString SaveStartFolder(const std::string& settingsFolder) {
    const QString named = q(trim(settingsFolder));
    if (!named.isEmpty() && QFileInfo(named).isDir()) return QDir::cleanPath(named);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

SaveTarget ProposedSaveTarget(const std::string& fileName, const QString& startFolder) {
    const QString proposed = q(fileName);
    const QFileInfo info(proposed);
    const int slash = proposed.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && info.absoluteDir().exists() && !info.fileName().isEmpty())
        return {info.absolutePath(), info.fileName()};
    // A name that is not a path: the whole of it, a "/" in it (data such as a company's name)
    // standing as a character of the name, not as a folder that would swallow its first words.
    QString name = proposed;
    name.replace(QLatin1Char('/'), QChar(0xFF0F));
    return {startFolder, name};
}

bool ReadDisplayText(const std::string& fileName, QString& out, std::string* why) {
    try {
        out = q(LoadTextFileAsUtf8(fileName));
        return true;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return false;
    }
}

QWidget* TUIService::dialogOwner() const { return win::OwnerWindowFor(nullptr, owner_.data()); }

// What the user is told, warned of or refused is in the log for whoever supports them (many
// refusals come as a plain notice).
void TUIService::ShowInfo(const std::string& text, std::int32_t) {
    if (emptyText(text, "ShowInfo")) return;
    LogWarning("[提示用户]" + text);
    showBox(dialogOwner(), QMessageBox::Information, kTitle, q(text));
}
void TUIService::ShowWarning(const std::string& text) {
    if (emptyText(text, "ShowWarning")) return;
    LogWarning("[提示用户]" + text);
    showBox(dialogOwner(), QMessageBox::Warning, QStringLiteral("警告"), q(text));
}
void TUIService::ShowError(const std::string& text, std::int32_t) {
    if (emptyText(text, "ShowError")) return;
    LogWarning("[提示用户]" + text);
    showBox(dialogOwner(), QMessageBox::Critical, QStringLiteral("错误"), q(text));
}

bool TUIService::Confirm(const std::string& text, std::int32_t) { return AskYesNo(text) == 1; }

std::int32_t TUIService::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, kTitle, q(text), QMessageBox::NoButton, dialogOwner());
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? 1 : 0;
}

std::int32_t TUIService::MessageDlg(const std::string& title, const std::string& text, const std::string& buttons) {
    const QList<ButtonSpec> shown = ParseButtons(buttons);
    if (shown.isEmpty()) return -1;
    QMessageBox box(QMessageBox::Question, title.empty() ? kTitle : q(title), q(text), QMessageBox::NoButton, dialogOwner());
    QList<QPushButton*> list;
    for (const auto& button : shown) list << box.addButton(button.caption, QMessageBox::ActionRole);
    box.setDefaultButton(list.first());
    // Closing the box counts as the last button, the one that changes nothing by convention.
    box.setEscapeButton(list.last());
    box.exec();
    const auto index = list.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return index < 0 ? shown.last().answer : shown[index].answer;
}

bool TUIService::ConfirmWithCheck(const std::string& text, const std::string& checkCaption,
                                  const std::string& checkWarning, bool& checked) {
    QMessageBox box(QMessageBox::Question, kTitle, q(text), QMessageBox::NoButton, dialogOwner());
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setEscapeButton(no);
    auto* check = new QCheckBox(q(checkCaption));
    box.setCheckBox(check);
    box.exec();
    checked = check->isChecked();
    if (box.clickedButton() != yes) return false;
    if (checked && !checkWarning.empty()) return Confirm(checkWarning, 0);
    return true;
}

bool TUIService::ShowNoticeOnce(const std::string& text, const std::string& checkCaption) {
    QMessageBox box(QMessageBox::Information, kTitle, q(text), QMessageBox::NoButton, dialogOwner());
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    auto* check = new QCheckBox(q(checkCaption));
    box.setCheckBox(check);
    box.exec();
    return check->isChecked();
}

void TUIService::ShowLongNotice(const std::string& title, const std::string& text, const std::string& buttonCaption) {
    runTextWindow(dialogOwner(), q(title), q(text), buttonCaption.empty() ? std::string("确定") : buttonCaption);
}

std::int32_t TUIService::ShowResultText(const std::string& text, const std::string& buttons,
                                        const std::string& title) {
    return runTextWindow(dialogOwner(), q(title), q(text), buttons);
}

namespace {

// Where a file dialog opens when its caller names no folder: the export folder the settings name,
// else the documents folder (never the process's working folder). One rule for every dialog.
QString FileDialogStartFolder() {
    std::string exportFolder;
    try {
        // The folder the settings name for exports (the earlier months' amendment exports).
        if (auto config = GetGlobalUserConfig()) config->ReadString("SysConfig", "AmendBackupPath", "", exportFolder);
    } catch (...) {
        exportFolder.clear();  // no settings yet (before the login): the documents folder
    }
    return SaveStartFolder(exportFolder);
}

}  // namespace

bool TUIService::OpenFileDialog(std::string& fileName, const std::string& title, const std::string& initialDir,
                                const std::string& filter) {
    const QString start = trim(initialDir).empty() ? FileDialogStartFolder() : q(initialDir);
    QFileDialog dlg(dialogOwner(), q(title), start, QtFileFilter(filter));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!fileName.empty()) dlg.selectFile(q(fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    fileName = s(dlg.selectedFiles().first());
    return true;
}

bool TUIService::SaveFileDialog(std::string& fileName, const std::string& title, const std::string& defaultExt,
                                const std::string& filter) {
    const SaveTarget target = ProposedSaveTarget(fileName, FileDialogStartFolder());
    QFileDialog dlg(dialogOwner(), q(title), target.folder, QtFileFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    QString ext = q(defaultExt);
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (!ext.isEmpty()) dlg.setDefaultSuffix(ext);
    if (!target.name.isEmpty()) dlg.selectFile(target.name);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    fileName = s(dlg.selectedFiles().first());
    return true;
}

bool TUIService::SelectDirectory(std::string& folder, const std::string& caption) {
    QFileDialog dlg(dialogOwner(), q(caption), trim(folder).empty() ? FileDialogStartFolder() : q(folder));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    folder = s(dlg.selectedFiles().first());
    return true;
}

void TUIService::GetTextFileViewer(ComPtr<ITextFileViewer>& out) { out = makeCom<TQtTextViewer>(owner_.data()); }
void TUIService::GetBusyHint(ComPtr<IBusyHint>& out) { out = makeCom<TQtBusyHint>(owner_.data()); }
void TUIService::GetProgressView(ComPtr<IProgressView>& out) {
    out = makeCom<TQtProgressView>(owner_.data(), progressShowDelayMs_);
}
void TUIService::GetBackgroundProgressView(ComPtr<IProgressView>& out) {
    out = makeCom<TQtBackgroundProgress>(owner_.data());
}

}  // namespace qwt::host
