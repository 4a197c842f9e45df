#pragma once
// The user's column sets of the grids: which columns show, in which order and width, which are
// totalled, and the sort, kept per edition section, company and grid name in the user's settings.
#include <mutex>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/operator.h"

namespace qwt::appsvc {

class TColumnSetItem : public ComObject<IColumnSetItem> {
public:
    void GetCaption(std::string& out) override { out = caption; }
    void SetCaption(const std::string& value) override { caption = value; }
    void GetFieldName(std::string& out) override { out = fieldName; }
    void SetFieldName(const std::string& value) override { fieldName = value; }
    std::int32_t GetXH() override { return xh; }
    void SetXH(std::int32_t value) override { xh = value; }
    bool GetIsVisible() override { return visible; }
    void SetIsVisible(bool value) override { visible = value; }
    bool GetIsExport() override { return isExport; }
    void SetIsExport(bool value) override { isExport = value; }
    std::int32_t GetIsSum() override { return isSum; }
    void SetIsSum(std::int32_t value) override { isSum = value; }
    bool GetIsFix() override { return fix; }
    void SetIsFix(bool value) override { fix = value; }
    bool GetbMust() override { return must; }
    void SetbMust(bool value) override { must = value; }
    std::int32_t GetSortOrder() override { return sortOrder; }
    void SetSortOrder(std::int32_t value) override { sortOrder = value; }
    std::int32_t GetWidth() override { return width; }
    void SetWidth(std::int32_t value) override { width = value; }

    std::string caption, fieldName;
    std::int32_t xh = 0, isSum = -1, sortOrder = 0, width = 0;
    bool visible = true, isExport = true, fix = false, must = false;
};

class TColumnSetItems : public ComObject<IColumnSetItems> {
public:
    std::int32_t GetCount() override;
    void GetItem(std::int32_t index, ComPtr<IColumnSetItem>& out) override;
    void FindItem(const std::string& fieldName, ComPtr<IColumnSetItem>& out) override;
    void Add(IColumnSetItem* item) override;
    void ClearSortOrder() override;
    void GetSort(std::int32_t& order, std::string& fieldName) override;

private:
    std::mutex mutex_;
    std::vector<ComPtr<IColumnSetItem>> items_;
};

class TColumnSetManager : public ComObject<IColumnSetManager> {
public:
    void GetColumnSetItems(const std::string& gridName, IColumnInfos* columns, ComPtr<IColumnSetItems>& out) override;
    std::int32_t SaveColumnSetItems(const std::string& gridName, IColumnSetItems* items) override;
    void ApplyColumnSet(const std::string& gridName, IColumnInfos* columns) override;
    void LoadColumnSet(const std::string& gridName, IColumnInfos* columns) override;
    void GetDefaultColumnSetItems(IColumnInfos* columns, ComPtr<IColumnSetItems>& out) override;
    void GetSortColumn(std::int32_t& order, std::string& fieldName) override;
    void GetCurrentItems(ComPtr<IColumnSetItems>& out) override;

protected:
    // The stored text of a grid's set; tests give their own store.
    virtual std::string readSetting(const std::string& gridName);
    virtual void writeSetting(const std::string& gridName, const std::string& text);

private:
    // One item per column with a property name (grid rules for the total mark); no stored settings.
    ComPtr<TColumnSetItems> build(const std::string& gridName, IColumnInfos* columns);
    // The stored settings of the grid laid over the items.
    void applyStored(const std::string& gridName, TColumnSetItems* items);

    std::mutex mutex_;
    ComPtr<IColumnSetItems> current_;
};

}  // namespace qwt::appsvc
