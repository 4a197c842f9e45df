#pragma once
// The import mapping dialog "导入规则设置": before a spreadsheet is imported it decides which sheet
// column feeds which system column. A sheet whose header row is the template's first row maps by
// its captions without a dialog; a header this user mapped before is offered with that mapping;
// any other is matched automatically (IExcelDataEncode). The dialog shows one row per system
// column with the sheet column chosen for it, lets the user choose another from the sheet's header
// captions, refuses "下一步" while a required column has none, and remembers the mapping under the
// header's hash for the next import of the same layout.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/excelcolumns.h"
#include "viewfw/baseforms.h"
#include "viewfw/dialogs/excelroleeditlink.h"
#include "viewfw/dialogs/importmapping.h"

class QLabel;

namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::viewfw {

// What the dialog works with; FromHost gives the host's.
struct TImportRoleServices {
    ComPtr<IExcelService> excel;          // the dialog's own workbook
    ComPtr<IExcelService> templateExcel;  // reads the template's first row
    TImportRuleStore store;
    // A new encoder for the automatic match.
    std::function<ComPtr<IExcelDataEncode>()> newEncoder;
    // The match dictionary's file ("DOZAInfoDict.xml" in the sub-application's configuration folder).
    std::string dictFile;

    // Raises "创建Excel访问接口失败！" when no spreadsheet service can be had.
    static TImportRoleServices FromHost();
};

// The mapping grid's rows: "序号", "标准模板数据列" ("*" before a required column),
// "Excel数据列" ("<空>" when none) and "内容举例"; only "Excel数据列" is edited, by the text of a
// header caption. Never throws into the view.
class TImportRoleModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colIndex = 0, colCaption, colExcel, colSample, colCount };
    // The value-setting method: stores the chosen text into the record of Row; false when the
    // column is not "Excel数据列".
    using ValueSetter = std::function<bool(int row, int column, const std::string& text)>;

    TImportRoleModel(TExcelColumnMapping& list, ValueSetter setter, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The list was replaced or refilled.
    void Refresh();
    // A row's node is its mapping record; none outside the list.
    kit::EditNode NodeOf(int row) const;
    int RowOf(kit::EditNode node) const;  // -1 when the node is no record of the list

private:
    TExcelColumnMapping& list_;  // the caller's
    ValueSetter setter_;
};

// The cells' look: the dialog's font and, on "Excel数据列", a drop-down arrow at the right.
class TExcelRoleCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The mapping grid: its cells are edited through an edit link, whose value goes back through the
// value-setting method every node carries.
class TImportRoleGrid : public QTableView, public IExcelRoleEditHost {
    Q_OBJECT
public:
    using LinkFactory = std::function<std::unique_ptr<TExcelRoleVstEditLink>(int row, int column)>;
    explicit TImportRoleGrid(QWidget* parent = nullptr);
    ~TImportRoleGrid() override;

    void SetRoleModel(TImportRoleModel* model);  // not owned (the form's child)
    void SetValueSetter(TExcelRoleValueSetter setter) { setter_ = std::move(setter); }
    void SetOnCreateEditor(LinkFactory factory) { createEditor_ = std::move(factory); }

    // Ends a running edit first; false when the factory gives no link or it refuses the cell.
    bool EditCell(int row, int column);
    bool IsEditing() const { return static_cast<bool>(link_); }
    TExcelRoleVstEditLink* EditLink() const { return link_.get(); }
    // Ends a running edit; true when none ran or it ended.
    bool EndEdit();

    // IExcelRoleEditHost
    QWidget* EditorParent() override { return viewport(); }
    QString CellText(kit::EditNode node, int column) override;
    void SetCellText(kit::EditNode node, int column, const QString& text) override;
    void ColumnEdges(int column, int& left, int& right) override;
    Qt::Alignment ColumnAlignment(int) override { return Qt::AlignCenter; }
    void EndEditNode() override { EndEdit(); }
    void CancelEditNode() override;
    void PostKeyDown(int key) override;
    void InvalidateNode(kit::EditNode node) override;
    void FocusGrid() override { setFocus(); }
    TExcelRoleValueSetter NodeValueSetter(kit::EditNode node) override;

private:
    TImportRoleModel* model_ = nullptr;  // the form's
    TExcelRoleValueSetter setter_;
    LinkFactory createEditor_;
    std::unique_ptr<TExcelRoleVstEditLink> link_;  // the running edit's
};

class TfrmImportExcelRole : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmImportExcelRole(TImportRoleServices services, QWidget* parent = nullptr);
    ~TfrmImportExcelRole() override;

    // Reads the sheet and builds MappingList (the caller's; kept by reference while the dialog
    // lives): from the template's captions, from the remembered mapping or by the automatic match.
    // False with ErrorText for the caller when the header or data rows are missing; false when the
    // automatic match failed (a warning was shown).
    bool InitConfigForm(const std::string& fileName, const std::string& key, IColumnInfos* columnInfos,
                        TExcelColumnMapping& mappingList, std::string& errorText, IProgressView* progress,
                        const std::string& templateFile);
    bool IsTemplate() const { return isTemplate_; }
    const TImportSheet& Sheet() const { return sheet_; }
    TImportRoleModel* Model() const { return model_; }

    // The value-setting method of the "Excel数据列" cells.
    bool SetValue(int row, int column, const std::string& text);
    // "<空>" and the sheet's header captions.
    QStringList ChoiceList() const;
    void btnNextClick();
    void btnReSetClick();
    void RefreshGrid();

    QLabel* lblCaption = nullptr;  // children of the form
    QLabel* lblMissing = nullptr;
    TImportRoleGrid* VSTDataView = nullptr;
    kit::TQWTSpeedButton* btnReSet = nullptr;
    kit::TQWTSpeedButton* btnNext = nullptr;

protected:
    void FormShow() override;

private:
    bool loadRemembered();
    bool matchAutomatically();
    void replaceList(TExcelColumnMapping list);

    TImportRoleServices services_;
    TImportSheet sheet_;
    ComPtr<IExcelDataEncode> encoder_;  // made by the first automatic match, kept for the next
    TExcelColumnMapping* mappingList_ = nullptr;  // the caller's
    TImportRoleModel* model_ = nullptr;           // child of the form
    IColumnInfos* columnInfos_ = nullptr;         // the caller's, for the dialog's life
    IProgressView* progress_ = nullptr;           // the caller's; may be none
    std::string fileName_, key_, templateFile_;
    bool isTemplate_ = false;
};

// Decides the mapping of FileName's columns (see above). False when the rows are not found
// (ErrorText for the caller to show), when the automatic match failed or the dialog was
// cancelled; true without a dialog for the template.
bool GetExcelRoleText(const std::string& fileName, const std::string& key, IColumnInfos* columnInfos,
                      TExcelColumnMapping& mappingList, std::string& errorText, IProgressView* progress,
                      const std::string& templateFile);
// The same with the given services.
bool GetExcelRoleText(TImportRoleServices services, const std::string& fileName, const std::string& key,
                      IColumnInfos* columnInfos, TExcelColumnMapping& mappingList, std::string& errorText,
                      IProgressView* progress, const std::string& templateFile);

}  // namespace qwt::viewfw
