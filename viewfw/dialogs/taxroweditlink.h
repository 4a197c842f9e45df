#pragma once
// The cell editor of the item lists' grids, whatever family the rows are of: an edit opens only on
// a column bound to a column of the item manager (read-only unless that column is editable;
// numbers with the decimals the family gives its column kinds); ending it writes the value into a
// copy of the row's record, which recalculates, is checked and saved at once through the manager,
// which decides whether the row is inserted or updated. Only a saved copy goes back into the row:
// a refused value keeps the editor open with the text typed. Enter and Tab move to the next
// editable cell.
#include <functional>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "viewfw/controls/propertyeditlink.h"

namespace qwt::grid {
class TVSTTree;
}

namespace qwt::viewfw {

// What a family's manager does for the cell editor.
class TaxRowEditFamily {
public:
    virtual ~TaxRowEditFamily() = default;
    virtual ComPtr<IColumnInfos> Columns() = 0;
    // The decimals a column's number entry takes: -1 for free text.
    virtual int DecimalsOf(std::int32_t columnType, const std::string& property) = 0;
    // A working copy of the row's record; none when the row holds no record of the family.
    virtual ComPtr<IInterface> CopyOfRow(IInterface* row) = 0;
    // The typed text into the copy for the grid column (its caption, its property); a refused text
    // raises with the message for the user.
    virtual void WriteText(IInterface* copy, const std::string& caption, const std::string& property,
                           const std::string& text) = 0;
    virtual bool Recalculate(IInterface* copy) = 0;
    // The manager's check, its messages shown: false when the value must not be saved.
    virtual bool Check(IInterface* copy, const std::string& caption) = 0;
    // Saves the copy as the manager decides (a new row or its stored row); false after showing why not.
    virtual bool Save(IInterface* copy) = 0;
    virtual void CopyBack(IInterface* row, IInterface* copy) = 0;
};

// The part of a family's TaxRowEditFamily that reads alike over every family's item manager
// (Manager) and record (Item): the manager initialised when first used, its columns, the
// recalculation, the save and the copy back. The family tells a refusal of its manager (Failed).
template <class Manager, class Item>
class TTaxRowEditFamilyOf : public TaxRowEditFamily {
public:
    explicit TTaxRowEditFamilyOf(ComPtr<Manager> manager) : manager_(std::move(manager)) {
        if (manager_ && !manager_->IsInitialized()) manager_->Init();
    }
    ComPtr<IColumnInfos> Columns() override {
        ComPtr<IColumnInfos> infos;
        if (manager_) manager_->GetColumnInfos(infos);
        return infos;
    }
    bool Recalculate(IInterface* copy) override { return queryAs<Item>(copy)->CalcTax("") == 0; }
    bool Save(IInterface* copy) override {
        return manager_->SaveEditedObject(queryAs<Item>(copy).get()) == 0 || Failed();
    }
    void CopyBack(IInterface* row, IInterface* copy) override {
        queryAs<Item>(row)->CopyFrom(queryAs<Item>(copy).get());
    }

protected:
    // The manager's error told the agent; always false.
    virtual bool Failed() = 0;

    ComPtr<Manager> manager_;
};

class TTaxRowEditLink : public kit::TPropertyEditLink {
public:
    using DblClickHandler = std::function<void(kit::EditNode node)>;
    using SavedHandler = std::function<void(bool saved)>;

    TTaxRowEditLink(std::shared_ptr<TaxRowEditFamily> family, DblClickHandler onDblClick, SavedHandler onSaved);
    ~TTaxRowEditLink() override;

    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    bool EndEdit() override;

    const std::string& EditedProperty() const { return property_; }

private:
    bool KeepOpen();

    std::shared_ptr<TaxRowEditFamily> family_;
    DblClickHandler onDblClick_;
    SavedHandler onSaved_;
    std::string property_;
    grid::TVSTTree* tree_ = nullptr;  // the tree being edited; it outlives the edit
};

}  // namespace qwt::viewfw
