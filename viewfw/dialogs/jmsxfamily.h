#pragma once
// What a family brings to the relief schedule views (viewfw/dialogs/jmsxmgrbase.h, jmsxedit.h):
// its relief manager seen through the shared relief records (kernel/intf/schedjm.h), its month,
// its orphan rule and its texts. Modes: 0 reduction of tax (JMFS 0), 1 exempt income (JMFS 1).
#include <cstdint>
#include <string>
#include <utility>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/schedjm.h"

namespace qwt::viewfw::sched {

class TJMSXFamily {
public:
    virtual ~TJMSXFamily() = default;

    // The family's texts.
    struct Texts {
        std::string ViewName;      // object name of the list view
        std::string EditorName;    // object name of the editor
        std::string EditorModule;  // the editor's module code
        std::string ManagerFailure;  // raised when no manager can be had
        std::string TemplateName;  // proposed name of the downloaded import template
        std::string TemplateDone;  // told after a template download
        std::string TemplateFailed;  // told when it failed and the manager says nothing
        std::string ExportSuffix;  // the export file name after "<agent>_<month>_"
        std::string ExportTitle;   // the export options' title
    };
    virtual const Texts& Text() const = 0;
    // A list view that is closed tells its caller even when nothing changed.
    virtual bool TellCloseAlways() const { return false; }

    // True when the family's manager could be had (the other calls need it).
    virtual bool Ready() const = 0;
    // The declaration's income month; the answer is whether that month is declared (read-only).
    virtual bool Month(std::string& sdyf) = 0;

    virtual void GetError(ComPtr<IErrorInfo>& out) = 0;
    virtual std::int32_t Init(const std::string& sdyf, const std::string& params) = 0;
    virtual void GetList(int mode, ComPtr<IQWT_JMSummarys>& out) = 0;  // the held list
    virtual ComPtr<IQWT_JMSummarys> NewSummarys() = 0;
    virtual ComPtr<IQWT_JMQueryCondition> NewCondition() = 0;
    virtual void CopyList(IQWT_JMSummarys* target, IQWT_JMSummarys* source) = 0;
    virtual std::int32_t Load(IQWT_JMQueryCondition* condition, ComPtr<IQWT_JMSummarys>& list) = 0;
    // Removes the stored lines the month no longer explains, and tells so; false (told) when that
    // failed.
    virtual bool ClearOrphans() = 0;
    virtual std::int32_t Import(const std::string& file, ComPtr<IQWT_JMSummarys>& list,
                                IProgressView* progress) = 0;
    virtual std::int32_t SaveImported(IQWT_JMSummarys* list, IProgressView* progress) = 0;
    // The parameter text of the reload after an import.
    virtual std::string ReloadParams() const = 0;
    // The template to copy; false (told) when there is none.
    virtual bool TemplateSource(std::string& source) = 0;
    virtual std::int32_t ExportTemplate(const std::string& source, const std::string& target,
                                        IProgressView* progress) = 0;
    virtual std::int32_t Export(IQWT_JMSummarys* js, IQWT_JMSummarys* ms, IExportInfo* info,
                                IProgressView* progress) = 0;

    // The editor's records.
    virtual ComPtr<IQWT_JMSummary> NewSummary() = 0;
    virtual ComPtr<IQWT_JMItem> NewItem() = 0;
    virtual std::int32_t Verify(IQWT_JMSummary* summary) = 0;
    virtual std::int32_t Save(IQWT_JMSummary* summary) = 0;

    // The manager's error message; empty when none.
    std::string ErrorText() {
        ComPtr<IErrorInfo> error;
        GetError(error);
        std::string text;
        if (error) error->GetErrorMsg(text);
        return text;
    }
};

// What every family's adapter does alike over its own relief types (the manager's operations that
// have one shape in every family); a family adds the rest.
template <class Manager, class Item, class Summary, class Summarys>
class TJMSXFamilyOf : public TJMSXFamily {
public:
    explicit TJMSXFamilyOf(ComPtr<Manager> manager) : manager_(std::move(manager)) {}

    bool Ready() const override { return static_cast<bool>(manager_); }
    void GetError(ComPtr<IErrorInfo>& out) override { manager_->GetErrorInfo(out); }
    std::int32_t Init(const std::string& sdyf, const std::string& params) override {
        return manager_->Init(sdyf, params);
    }
    ComPtr<IQWT_JMSummarys> NewSummarys() override {
        ComPtr<Summarys> list;
        manager_->NewJMSummarys(list);
        return list;
    }
    void CopyList(IQWT_JMSummarys* target, IQWT_JMSummarys* source) override {
        if (auto list = Own<Summarys>(target)) list->CopyFrom(source);
    }
    std::int32_t Import(const std::string& file, ComPtr<IQWT_JMSummarys>& list,
                        IProgressView* progress) override {
        ComPtr<Summarys> own = Own<Summarys>(list.get());
        const std::int32_t result = manager_->ImportJMFromFile(file, own, progress);
        list = own;
        return result;
    }
    ComPtr<IQWT_JMSummary> NewSummary() override {
        ComPtr<Summary> summary;
        manager_->NewJMSummary(summary);
        return summary;
    }
    ComPtr<IQWT_JMItem> NewItem() override {
        ComPtr<Item> item;
        manager_->NewJMItem(item);
        return item;
    }
    std::int32_t Verify(IQWT_JMSummary* summary) override {
        return manager_->VerifyJMSummary(Own<Summary>(summary).get());
    }

protected:
    // The family's own face of a shared record; none for none.
    template <class T, class S>
    static ComPtr<T> Own(S* object) {
        return object ? ComPtr<S>(object).template as<T>() : ComPtr<T>();
    }

    ComPtr<Manager> manager_;
};

}  // namespace qwt::viewfw::sched
