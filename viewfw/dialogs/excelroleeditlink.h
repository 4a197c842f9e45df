#pragma once
// The in-place editor of the import mapping grid's cells, in three kinds: the kit's text edit
// (plain or numeric), its date edit, and its search box (a list of choices in list mode). The
// edited text goes back through the node's value-setting method when the node has one, else into
// the cell.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "viewfw/controls/propertyeditlink.h"

namespace qwt::viewfw {

// The value-setting method of a grid node: stores Text (ChosenIndex: the search box's chosen
// entry, -1 when none) and answers whether the cell took it.
using TExcelRoleValueSetter =
    std::function<bool(kit::EditNode node, int column, const std::string& text, int chosenIndex)>;

// A grid whose nodes may carry a value-setting method.
class IExcelRoleEditHost : public kit::IEditLinkHost {
public:
    // The node's method; empty when it has none.
    virtual TExcelRoleValueSetter NodeValueSetter(kit::EditNode node) = 0;

protected:
    ~IExcelRoleEditHost() = default;
};

// Editor kinds and input modes of the link.
enum TExcelRoleEditorKind : int { erkText = 0, erkDate = 1, erkSearch = 2 };
enum TExcelRoleInputMode : int { erimText = 0, erimDecimal = 1, erimInteger = 2, erimList = 3 };

class TExcelRoleVstEditLink final : public kit::IVTEditLink {
public:
    // InputMode: for the text edit 1 numbers with Decimals, 2 whole numbers, else text; for the
    // search box 3 the lines of ListText are its choices. MaxLength caps what the text edit takes.
    TExcelRoleVstEditLink(int editorKind, int inputMode, const QString& listText, int maxLength, int decimals);
    ~TExcelRoleVstEditLink();
    TExcelRoleVstEditLink(const TExcelRoleVstEditLink&) = delete;
    TExcelRoleVstEditLink& operator=(const TExcelRoleVstEditLink&) = delete;

    bool BeginEdit() override;
    bool CancelEdit() override;
    bool EndEdit() override;
    QRect GetBounds() const override;
    // Makes the editor of the link's kind over the cell, hidden, holding the cell's text; false
    // for an unknown kind.
    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    // The editor spans the column; the top and height are R's.
    void SetBounds(const QRect& r) override;

    QWidget* Editor() const { return editor_; }
    int EditorKind() const { return kind_; }
    int ChosenIndex() const { return chosenIndex_; }
    QString EditorText() const;

private:
    class LeaveWatch;
    void FreeEditor();

    int kind_, inputMode_;
    QString listText_;
    int maxLength_, decimals_;
    // Owned; a child of the grid, which may delete it first: hence a guarded pointer.
    QPointer<QWidget> editor_;
    LeaveWatch* leaveWatch_ = nullptr;  // owned, with the editor
    kit::IEditLinkHost* host_ = nullptr;
    kit::EditNode node_ = nullptr;
    int column_ = -1;
    int chosenIndex_ = -1;
};

}  // namespace qwt::viewfw
