/*
 * Turns a grid line's index into a position among the enabled entries and stores the entry found
 * there as the line's data. The income grid is filled from the top down: a child line and the
 * child count both read the category back from data set earlier on the top line. The schedule grid
 * is flat. The entries are gathered anew on each call, so an index keeps its meaning only while
 * the enabled set stays the same.
 */
#pragma once
// The templates of familydesk.h that place a family's category and report rows on grid lines.
#include <vector>

#include "viewfw/grid/vsttree.h"

namespace qwt::viewfw {

template <class Category, class Report, class Reports, class Categories>
void InitCategoryNode(grid::TVSTNode* node, Categories* list) {
    if (node->Level() == 0) {
        const auto enabled = family::EnabledEntries<Category>(list);
        if (node->Index() >= static_cast<int>(enabled.size())) return;
        Category* c = enabled[static_cast<std::size_t>(node->Index())].get();
        ComPtr<Reports> rows;
        c->GetReportItems(rows);
        if (rows && rows->GetCount() < 2) {
            ComPtr<Report> first;
            rows->GetItem(0, first);
            node->SetData(first.get());
        } else {
            // The category itself becomes the data, since the child branch below and
            // CategoryChildCount query it back from this line.
            node->SetData(c);
            node->SetHasChildren(true);
        }
    } else if (auto* parent = node->Parent(); parent && parent->Data()) {
        auto c = queryAs<Category>(parent->Data());
        ComPtr<Reports> rows;
        if (c) c->GetReportItems(rows);
        const auto enabled = family::EnabledEntries<Report>(rows.get());
        if (node->Index() < static_cast<int>(enabled.size()))
            node->SetData(enabled[static_cast<std::size_t>(node->Index())].get());
    }
}

template <class Category, class Report, class Reports>
int CategoryChildCount(grid::TVSTNode* node) {
    auto c = node->Data() ? queryAs<Category>(node->Data()) : ComPtr<Category>();
    ComPtr<Reports> rows;
    if (c) c->GetReportItems(rows);
    // A line without data, or whose data does not answer as a Category, counts 0 children.
    return c ? static_cast<int>(family::EnabledEntries<Report>(rows.get()).size()) : 0;
}

template <class Category, class Report, class Reports, class Categories>
std::vector<ComPtr<Report>> EnabledScheduleReports(Categories* list) {
    std::vector<ComPtr<Report>> out;
    for (const auto& category : family::EnabledEntries<Category>(list)) {
        ComPtr<Reports> rows;
        category->GetReportItems(rows);
        // With 2 enabled reports in the first category and 3 in the second, index 3 is the second
        // category's second report.
        for (auto& row : family::EnabledEntries<Report>(rows.get())) out.push_back(std::move(row));
    }
    return out;
}

template <class Category, class Report, class Reports, class Categories>
void InitScheduleNode(grid::TVSTNode* node, Categories* list) {
    const auto reports = EnabledScheduleReports<Category, Report, Reports>(list);
    if (node->Index() < static_cast<int>(reports.size()))
        node->SetData(reports[static_cast<std::size_t>(node->Index())].get());
}

}  // namespace qwt::viewfw
