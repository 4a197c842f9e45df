#pragma once
// In-place editors for the cells of the grids: a link puts an editor of its kind over a cell,
// loads the cell text into it, handles the navigation keys and writes the edited text back. The
// business-object links also write the value into one named property of the row's object, can
// clear a second property that depends on it, and repaint the row.
//
// The grid framework is not built yet: a grid takes part by implementing IEditLinkHost, the few
// things an editor needs of the grid it edits in.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

class QFont;

namespace qwt::kit {

// A row of the grid, as the grid names it.
using EditNode = const void*;

class IEditLinkHost {
public:
    virtual QWidget* EditorParent() = 0;
    virtual QString CellText(EditNode node, int column) = 0;
    virtual void SetCellText(EditNode node, int column, const QString& text) = 0;
    // The left and right edge of a column, from the grid's header.
    virtual void ColumnEdges(int column, int& left, int& right) = 0;
    virtual Qt::Alignment ColumnAlignment(int column) = 0;
    // The column's caption, which names an amount cell in its refusal (none by default).
    virtual QString ColumnCaption(int) { return {}; }
    // The grid ends the edit (it then calls EndEdit of its link), or cancels it.
    virtual void EndEditNode() = 0;
    virtual void CancelEditNode() = 0;
    // A key the editor hands to the grid, which moves to the neighbouring row.
    virtual void PostKeyDown(int key) = 0;
    virtual void InvalidateNode(EditNode node) = 0;
    virtual void FocusGrid() = 0;

protected:
    ~IEditLinkHost() = default;
};

// What the grid calls on a link while a cell is edited.
class IVTEditLink {
public:
    virtual bool PrepareEdit(IEditLinkHost* host, EditNode node, int column) = 0;
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    virtual bool CancelEdit() = 0;
    virtual QRect GetBounds() const = 0;
    virtual void SetBounds(const QRect& r) = 0;

protected:
    ~IVTEditLink() = default;
};

// Editor kinds: 0 text, 1 amount with two decimals, 2 and 7 date, 3 drop-down list, 4 none,
// 5 Unicode text, 6 search box, 8 month written as its first day, 9 month as its last day.
enum TEditorKind : std::uint8_t {
    ekText = 0, ekAmount = 1, ekPackageDate = 2, ekCombo = 3, ekNone = 4, ekUnicode = 5, ekSearch = 6,
    ekDate = 7, ekMonthFirst = 8, ekMonthLast = 9
};

class TPropertyEditLink : public IVTEditLink {
public:
    using Handler = std::function<void(QWidget* editor, IEditLinkHost* host, EditNode node, int column)>;

    explicit TPropertyEditLink(std::uint8_t kind);
    virtual ~TPropertyEditLink();
    TPropertyEditLink(const TPropertyEditLink&) = delete;
    TPropertyEditLink& operator=(const TPropertyEditLink&) = delete;

    void SetOnAfterEndEdit(Handler h) { onAfterEndEdit_ = std::move(h); }
    void SetOnPrepareEditor(Handler h) { onPrepareEditor_ = std::move(h); }
    void SetOnEndEdit(Handler h) { onEndEdit_ = std::move(h); }

    bool PrepareEdit(IEditLinkHost* host, EditNode node, int column) override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool CancelEdit() override;
    QRect GetBounds() const override;
    void SetBounds(const QRect& r) override;

    std::uint8_t Kind() const { return kind_; }
    QWidget* Editor() const { return editor_; }
    // The text the editor holds, as it is written into the cell. A month text whose year or
    // month is not a number raises std::invalid_argument.
    QString GetEditorText() const;

protected:
    IEditLinkHost* Host() const { return host_; }
    EditNode Node() const { return node_; }
    int Column() const { return column_; }
    bool eventFilterKey(int key, Qt::KeyboardModifiers mods);
    // Puts another editor of the same kind in place of the one made by PrepareEdit.
    void ReplaceEditor(QWidget* editor);

private:
    class KeyFilter;
    void FreeEditor();

    std::uint8_t kind_;
    // Owned; a child of the grid, so it may go with the grid before the link: hence a guarded pointer.
    QPointer<QWidget> editor_;
    KeyFilter* keyFilter_ = nullptr;
    IEditLinkHost* host_ = nullptr;
    EditNode node_ = nullptr;
    int column_ = -1;
    Handler onAfterEndEdit_, onEndEdit_, onPrepareEditor_;
};

// Adds the business object whose property the cell edits.
class TPropertyEditLinkEx : public TPropertyEditLink {
public:
    TPropertyEditLinkEx(std::uint8_t kind, IBusinessObject* object, std::string propName);
    IBusinessObject* BusinessObject() const { return object_.get(); }
    const std::string& PropName() const { return propName_; }

protected:
    // Called after every successful write-back; a subclass may react to it.
    virtual int DoValueWritten(QObject* sender);
    // Stores value under the property when it differs; answers whether it wrote. Conversion
    // failures of the object are swallowed: the cell keeps the edited text, the object its value.
    bool WriteBack(const std::string& value, const std::string& clearProp = {});

private:
    ComPtr<IBusinessObject> object_;
    std::string propName_;
};

class TEditLink : public TPropertyEditLinkEx {
public:
    TEditLink(IBusinessObject* object, std::string propName);
    bool PrepareEdit(IEditLinkHost* host, EditNode node, int column) override;
    bool EndEdit() override;
};

class TCurrencyEditLink : public TEditLink {
public:
    TCurrencyEditLink(IBusinessObject* object, int decimals, std::string propName);
    int Decimals() const { return decimals_; }
    bool PrepareEdit(IEditLinkHost* host, EditNode node, int column) override;

private:
    int decimals_;
};

// The line that heads both lists of a drop-down cell and stands for the empty value.
inline const QString kPlaceholderLine = QStringLiteral("－请选择－");

class TComboBoxEditLink : public TPropertyEditLinkEx {
public:
    // Codes and names one per line, line i of names shown for line i of codes.
    TComboBoxEditLink(IBusinessObject* object, std::string propName, std::string clearPropName, const QString& codes,
                      const QString& names, bool withPlaceholder);
    bool BeginEdit() override;
    bool EndEdit() override;
    const QStringList& Values() const { return values_; }

private:
    std::string clearPropName_;
    QString codes_, names_;
    bool withPlaceholder_;
    QStringList values_;
};

}  // namespace qwt::kit
