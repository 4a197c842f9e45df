#pragma once
// The equity-transfer schedule's classes of one family: the shared records and manager of this
// folder under the family's identities and class names. Names gives the family's interfaces, its
// class names and its two side records (which may add properties of their own):
//   struct Names {
//       using Transferor, Transferee;                 // the side records
//       using TransferorsFace, TransfereesFace, ItemFace, ItemsFace, ManagerFace;  // the interfaces
//       static constexpr const char* kLine, kLines, kItem, kManager;              // the class names
//   };
// The family derives its manager from GQZRManagerOf<Names> and adds its tables, source and month.
#include "kernel/bo/equity/gqzr_manager.h"
#include "kernel/bo/equity/gqzr_records.h"
#include "kernel/bo/makeas.h"
#include "kernel/com/com.h"

namespace qwt {

template <class Names>
class GQZRLineOf : public TGQZR_MXItem {
public:
    const char* ClassName() const override { return Names::kLine; }
};

template <class Names>
class GQZRLinesOf : public TGQZR_MXItems {
protected:
    ComPtr<IGQZR_MXItem> NewLine() override { return MakeAs<IGQZR_MXItem, GQZRLineOf<Names>>(); }
    ComPtr<IGQZR_MXItems> NewList() override { return MakeAs<IGQZR_MXItems, GQZRLinesOf>(); }
    const char* LogClass() const override { return Names::kLines; }
};

// A list of one side's records (transferors or transferees): Entry made as EntryFace, the list
// itself as ListFace.
template <class ListBase, class Face, class Entry, class EntryFace, class ListFace>
class GQZRSideListOf : public ComImplements<ListBase, Face> {
protected:
    ComPtr<EntryFace> NewEntry() override { return MakeAs<EntryFace, Entry>(); }
    ComPtr<ListFace> NewList() override { return MakeAs<ListFace, GQZRSideListOf>(); }
};

template <class Names>
using GQZRTransferorsOf = GQZRSideListOf<TGQZR_TransferorItems, typename Names::TransferorsFace,
                                         typename Names::Transferor, IGQZR_TransferorItem, IGQZR_TransferorItems>;
template <class Names>
using GQZRTransfereesOf = GQZRSideListOf<TGQZR_TransfereeItems, typename Names::TransfereesFace,
                                         typename Names::Transferee, IGQZR_TransfereeItem, IGQZR_TransfereeItems>;

template <class Names>
class GQZRItemOf : public BusinessObjectOn<TGQZR_Item, typename Names::ItemFace> {
public:
    GQZRItemOf() { this->MakeLists(); }
    const char* ClassName() const override { return Names::kItem; }

protected:
    ComPtr<IGQZR_MXItems> NewDetails() override { return MakeAs<IGQZR_MXItems, GQZRLinesOf<Names>>(); }
    ComPtr<IGQZR_TransferorItems> NewTransferors() override {
        return MakeAs<IGQZR_TransferorItems, GQZRTransferorsOf<Names>>();
    }
    ComPtr<IGQZR_TransfereeItems> NewTransferees() override {
        return MakeAs<IGQZR_TransfereeItems, GQZRTransfereesOf<Names>>();
    }
    ComPtr<IGQZR_Item> NewRecord() override { return MakeAs<IGQZR_Item, GQZRItemOf>(); }
};

template <class Names>
class GQZRItemsOf : public ComImplements<TGQZR_Items, typename Names::ItemsFace> {};

template <class Names>
class GQZRManagerOf : public BusinessObjectOn<TGQZRFB_ManagerBase, typename Names::ManagerFace> {
public:
    const char* ClassName() const override { return Names::kManager; }

protected:
    const char* ManagerClass() const override { return Names::kManager; }
    ComPtr<IGQZR_Item> MakeItem() override { return MakeAs<IGQZR_Item, GQZRItemOf<Names>>(); }
    ComPtr<IGQZR_Items> MakeItems() override { return MakeAs<IGQZR_Items, GQZRItemsOf<Names>>(); }
    ComPtr<IGQZR_MXItem> MakeMXItem() override { return MakeAs<IGQZR_MXItem, GQZRLineOf<Names>>(); }
    ComPtr<IGQZR_MXItems> MakeMXItems() override { return MakeAs<IGQZR_MXItems, GQZRLinesOf<Names>>(); }
    ComPtr<IGQZR_TransferorItem> MakeTransferor() override {
        return MakeAs<IGQZR_TransferorItem, typename Names::Transferor>();
    }
    ComPtr<IGQZR_TransfereeItem> MakeTransferee() override {
        return MakeAs<IGQZR_TransfereeItem, typename Names::Transferee>();
    }
};

}  // namespace qwt
