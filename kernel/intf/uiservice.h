#pragma once
// The host's user-interface service: message boxes, questions, file and folder dialogs, result
// texts, the text-file viewer, the busy hint and the progress view. Reached through the factory
// as the named service "Default".
//
// Button lists are captions separated by ";" ("保存;不保存;取消"). An answer that names a button is
// its 1-based place among the pieces, empty pieces counted but never shown: ";确定;" shows one
// button, "确定", and pressing it answers 2; a trailing ";" adds nothing.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

// A small non-modal window that tells the user to wait while work runs on the UI thread.
struct IBusyHint : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7DC6C7C8-60E6-431B-9933-294C1BBDB86B}");
    virtual void ShowHint(const std::string& text) = 0;  // shows or replaces the text
    virtual void CloseHint() = 0;
    virtual bool IsShowing() = 0;

protected:
    ~IBusyHint() = default;
};

// A modal window with a read-only text and a row of buttons. Both show operations answer the
// place of the pressed button (counted as for MessageDlg), -1 when the window was closed
// without one (or the file could not be read). A button captioned "保存" saves the shown text
// to a file the user chooses and keeps the window open; the file itself is never deleted by
// the viewer.
struct ITextFileViewer : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{549D2410-C65E-42C6-9C20-BDA2908DD46D}");
    virtual std::int32_t ShowFile(const std::string& fileName, const std::string& buttons,
                                  const std::string& title) = 0;
    virtual std::int32_t ShowText(const std::string& text, const std::string& buttons,
                                  const std::string& title) = 0;

protected:
    ~ITextFileViewer() = default;
};

struct IUIService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{48E1C55B-0026-4FB0-9DCB-174156FD2DF5}");

    // Message boxes. Flags: 0 for the plain box (callers pass 0).
    virtual void ShowInfo(const std::string& text, std::int32_t flags) = 0;
    virtual void ShowWarning(const std::string& text) = 0;
    virtual void ShowError(const std::string& text, std::int32_t flags = 0) = 0;
    // Yes/no question: true for yes.
    virtual bool Confirm(const std::string& text, std::int32_t flags) = 0;
    // Yes/no question: 1 for yes, 0 for no (also when closed).
    virtual std::int32_t AskYesNo(const std::string& text) = 0;
    // Box with the given buttons ("保存;不保存;取消"): the place of the pressed button.
    // Closing the box (Esc, the window's close) answers the last shown button, which by
    // convention is the one that changes nothing; -1 only when the list names no button.
    virtual std::int32_t MessageDlg(const std::string& title, const std::string& text,
                                    const std::string& buttons) = 0;
    // Question with a check box: true for yes; checked tells the box's state. When the box is
    // ticked and checkWarning is not empty, the user must also agree to checkWarning; refusing
    // it answers false.
    virtual bool ConfirmWithCheck(const std::string& text, const std::string& checkCaption,
                                  const std::string& checkWarning, bool& checked) = 0;
    // Notice with a "do not remind me again" box: answers whether the box was ticked.
    virtual bool ShowNoticeOnce(const std::string& text, const std::string& checkCaption) = 0;
    // Scrollable notice with one button.
    virtual void ShowLongNotice(const std::string& title, const std::string& text,
                                const std::string& buttonCaption) = 0;
    // Window with a longer result text and buttons ("保存;关闭"): as ITextFileViewer::ShowText.
    virtual std::int32_t ShowResultText(const std::string& text, const std::string& buttons,
                                        const std::string& title) = 0;

    // File and folder dialogs: true when the user chose; the in/out text is the proposed and
    // then the chosen name. Filters are pairs "描述|*.xls;*.xlsx" joined by "|".
    virtual bool OpenFileDialog(std::string& fileName, const std::string& title, const std::string& initialDir,
                                const std::string& filter) = 0;
    virtual bool SaveFileDialog(std::string& fileName, const std::string& title, const std::string& defaultExt,
                                const std::string& filter) = 0;
    virtual bool SelectDirectory(std::string& folder, const std::string& caption) = 0;

    // Windows the caller drives itself.
    virtual void GetTextFileViewer(ComPtr<ITextFileViewer>& out) = 0;
    virtual void GetBusyHint(ComPtr<IBusyHint>& out) = 0;
    virtual void GetProgressView(ComPtr<IProgressView>& out) = 0;
    // The progress of work the user did not start (a load or a fetch the program begins on its
    // own): shown where it takes no click and blocks no window, never as a modal box.
    virtual void GetBackgroundProgressView(ComPtr<IProgressView>& out) = 0;

protected:
    ~IUIService() = default;
};

}  // namespace qwt
