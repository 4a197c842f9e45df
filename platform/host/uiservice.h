#pragma once
// IUIService over Qt: message boxes, questions with buttons, file dialogs, the text viewer, the
// busy hint and the progress window. Boxes open over the main frame while it shows, else over the
// modal window in front (the login window); every button caption is Chinese.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/uiservice.h"

namespace qwt::host {

// "a;b;;c;" -> {"a","b","c"}.
QStringList SplitButtons(const std::string& buttons);
// The buttons to show with the answer each gives: its 1-based place among the pieces, empty
// pieces counted but not shown. ";确定;" -> {(2, "确定")}.
struct ButtonSpec {
    std::int32_t answer;
    QString caption;
};
QList<ButtonSpec> ParseButtons(const std::string& buttons);
// "描述|*.xls;*.xlsx|其它|*.txt" -> "描述 (*.xls *.xlsx);;其它 (*.txt)".
QString QtFileFilter(const std::string& filter);
// The folder a save dialog starts in: the export folder the settings name when it is there, else
// the user's documents folder, else the home folder; never the process's working folder.
QString SaveStartFolder(const std::string& settingsFolder);
// Where a save dialog starts and the name it proposes: a bare name goes into the start folder
// whole; a name with a folder that exists keeps it.
struct SaveTarget {
    QString folder;
    QString name;
};
SaveTarget ProposedSaveTarget(const std::string& fileName, const QString& startFolder);
// A text file as shown (LoadTextFileAsUtf8: UTF-8 when it is valid UTF-8, else GBK). False, with
// the Chinese reason in why, when it is unreadable or too large to show.
bool ReadDisplayText(const std::string& fileName, QString& out, std::string* why = nullptr);

class TUIService : public ComObject<IUIService> {
public:
    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* owner() const { return owner_.data(); }
    // The window a box opens over now: the main frame while it shows, else the modal window in
    // front, else none.
    QWidget* dialogOwner() const;

    void ShowInfo(const std::string& text, std::int32_t flags) override;
    void ShowWarning(const std::string& text) override;
    void ShowError(const std::string& text, std::int32_t flags = 0) override;
    bool Confirm(const std::string& text, std::int32_t flags) override;
    std::int32_t AskYesNo(const std::string& text) override;
    std::int32_t MessageDlg(const std::string& title, const std::string& text, const std::string& buttons) override;
    bool ConfirmWithCheck(const std::string& text, const std::string& checkCaption, const std::string& checkWarning,
                          bool& checked) override;
    bool ShowNoticeOnce(const std::string& text, const std::string& checkCaption) override;
    void ShowLongNotice(const std::string& title, const std::string& text, const std::string& buttonCaption) override;
    std::int32_t ShowResultText(const std::string& text, const std::string& buttons, const std::string& title) override;
    bool OpenFileDialog(std::string& fileName, const std::string& title, const std::string& initialDir,
                        const std::string& filter) override;
    bool SaveFileDialog(std::string& fileName, const std::string& title, const std::string& defaultExt,
                        const std::string& filter) override;
    bool SelectDirectory(std::string& folder, const std::string& caption) override;
    void GetTextFileViewer(ComPtr<ITextFileViewer>& out) override;
    void GetBusyHint(ComPtr<IBusyHint>& out) override;
    // The progress of work the user started: its box shows once the work has lasted this long.
    void GetProgressView(ComPtr<IProgressView>& out) override;
    // Without a box: a line in the main frame's status bar.
    void GetBackgroundProgressView(ComPtr<IProgressView>& out) override;
    void setProgressShowDelay(int ms) { progressShowDelayMs_ = ms; }

private:
    QPointer<QWidget> owner_;  // not owned: the main frame
    int progressShowDelayMs_ = 500;
};

}  // namespace qwt::host
