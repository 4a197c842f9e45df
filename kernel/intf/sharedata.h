#pragma once
// The host's module tracker: which view and which dialog are current, what they offer (function
// buttons, named values), trace lines, modal-loop notifications, dialog registrations, the busy
// state and the run-state context. Handed out by the base-function set.
//
// Window handles are the platform's handles (std::intptr_t); forms and controls are opaque
// pointers the tracker only keeps and hands back.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"

namespace qwt {

// A named value of a module record ("QWSL" = "12").
struct IModuleItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6587F74A-5E15-4DDE-AF0D-81B97A43C148}");
    virtual void GetCode(std::string& out) = 0;
    virtual void GetValue(std::string& out) = 0;
    virtual void SetValue(const std::string& value) = 0;

protected:
    ~IModuleItem() = default;
};

// A clickable function a view or dialog registered: code, the control, kind (or flag), caption and
// its rectangle inside the view.
struct IFunctionButton : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A1F5F37D-A972-4D9C-81CA-1BBFB0CD19CE}");
    virtual void GetCode(std::string& out) = 0;
    virtual void* GetControl() = 0;
    virtual std::int32_t GetKind() = 0;
    virtual void GetCaption(std::string& out) = 0;
    virtual std::int32_t GetLeft() = 0;
    virtual std::int32_t GetTop() = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual std::int32_t GetHeight() = 0;

protected:
    ~IFunctionButton() = default;
};

// The record of the current view, the current dialog or the run state.
struct IModuleRecord : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{B1D206FE-CC08-4F34-9F04-A8588D22B73A}");
    virtual void GetCode(std::string& out) = 0;  // the module's name ("frmDKDJSY")
    virtual void SetCode(const std::string& code) = 0;
    virtual void GetCaption(std::string& out) = 0;  // its description ("扣缴首页")
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::intptr_t GetWindowHandle() = 0;
    virtual void SetWindowHandle(std::intptr_t handle) = 0;
    virtual void* GetForm() = 0;
    virtual void SetForm(void* form) = 0;
    virtual std::uint8_t GetKind() = 0;  // views pass 5
    virtual void SetKind(std::uint8_t kind) = 0;
    virtual bool GetActive() = 0;
    virtual void SetActive(bool active) = 0;
    virtual std::int32_t GetState() = 0;  // run state: 0 started, 1 home page shown, 3 ending
    virtual void SetState(std::int32_t state) = 0;
    virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) = 0;
    virtual void GetBounds(std::int32_t& left, std::int32_t& top, std::int32_t& width, std::int32_t& height) = 0;
    // Takes the record's current fields as the committed state (count grows by one per call).
    virtual void Commit() = 0;
    virtual std::int32_t GetCommitCount() = 0;
    // Named values: made on first use.
    virtual void GetItem(const std::string& code, ComPtr<IModuleItem>& out) = 0;
    virtual void SetItemValue(const std::string& code, const std::string& value) = 0;
    virtual std::int32_t GetItemCount() = 0;
    // Registers a function; a second registration of the same code replaces the first.
    virtual void AddFunctionButton(const std::string& code, void* control, std::int32_t kind,
                                   const std::string& caption, std::int32_t left, std::int32_t top,
                                   std::int32_t width, std::int32_t height, ComPtr<IFunctionButton>& out) = 0;
    virtual std::int32_t GetButtonCount() = 0;
    virtual void GetButton(std::int32_t index, ComPtr<IFunctionButton>& out) = 0;  // none outside the range
    // Forgets values and buttons (a new module took the record).
    virtual void ClearFunctions() = 0;
    // The record's text list (agreement numbers joined by ","). Added last, with a default, so
    // that records made elsewhere need not change.
    virtual void SetTextList(const std::string& text) { (void)text; }
    virtual void GetTextList(std::string& out) { out.clear(); }

protected:
    ~IModuleRecord() = default;
};

struct IShareDataInf : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{8F9965AD-B605-4CAD-AF54-BEE518843FA5}");
    // When true, callers skip every tracking call.
    virtual bool IsTrackingOff() = 0;
    virtual void GetCurrentViewModule(ComPtr<IModuleRecord>& out) = 0;
    virtual void GetCurrentDialogModule(ComPtr<IModuleRecord>& out) = 0;
    // Publishes the current records; false when that failed.
    virtual bool RefreshCurrentModule(bool force) = 0;
    virtual void WriteTrace(const std::string& line) = 0;
    // Callers notify before a modal loop starts and again after it ended (also on failure).
    virtual void NotifyModalLoop() = 0;
    // End-of-dialog notification after a platform dialog (file, save) closed.
    virtual void NotifyModalEnd() = 0;
    virtual void RegisterDialogWindow(std::intptr_t handle, const std::string& moduleCode, std::int32_t kind,
                                      const std::string& caption) = 0;
    // Busy state: 4 while a long task runs, 5 when it ended.
    virtual void SetBusyState(std::int32_t state) = 0;
    virtual std::int32_t GetBusyState() = 0;
    // Run-state context ("app.area" = "1100") and its publication; false on failure.
    virtual void SetContextValue(const std::string& key, const std::string& value) = 0;
    virtual void GetContextValue(const std::string& key, std::string& out) = 0;
    virtual bool Publish(std::int32_t flags) = 0;
    virtual void GetRunStateModule(ComPtr<IModuleRecord>& out) = 0;
    // The control of that object name inside a form (nullptr when none).
    virtual void* FindControl(void* form, const std::string& name) = 0;
    // Withdraws a dialog window's registration once the dialog is gone. Added last, with a
    // default, so that trackers made elsewhere need not change.
    virtual void UnregisterDialogWindow(std::intptr_t handle) { (void)handle; }

protected:
    ~IShareDataInf() = default;
};

}  // namespace qwt
