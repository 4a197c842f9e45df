#pragma once
// The typed binding of an income family's category configuration document: Root > RepType > RepCategory >
// Report. Each collection node counts and indexes only its children of its item tag (others are
// not items); attributes read as the document holds them, TYPE as a whole number. The binding
// holds no business logic; the category manager walks it by counts and indexes.
#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

namespace qwt {

// A node of the document; the document outlives every node taken from it.
class TXMLNode {
public:
    explicit TXMLNode(pugi::xml_node node) : node_(node) {}
    pugi::xml_node node() const { return node_; }

protected:
    std::string text(const char* name) const { return node_.attribute(name).as_string(); }
    void setText(const char* name, const std::string& value);
    pugi::xml_node node_;
};

// A node whose items are its children with one tag, in document order.
template <class Child>
class TXMLCollection : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    int GetCount() const {
        int n = 0;
        for (pugi::xml_node c = node_.child(Child::Tag); c; c = c.next_sibling(Child::Tag)) ++n;
        return n;
    }
    // The item at index (from 0); raises std::out_of_range outside the items.
    Child GetItem(int index) const {
        int i = 0;
        for (pugi::xml_node c = node_.child(Child::Tag); c; c = c.next_sibling(Child::Tag))
            if (i++ == index) return Child(c);
        throw std::out_of_range("配置节点序号越界：" + std::to_string(index));
    }
    Child Add() { return Child(node_.append_child(Child::Tag)); }
    Child Insert(int index) {
        if (index >= GetCount()) return Add();
        return Child(node_.insert_child_before(Child::Tag, GetItem(index).node()));
    }
    void Delete(int index) { node_.remove_child(GetItem(index).node()); }
    void Clear() {
        while (GetCount() > 0) Delete(0);
    }
};

class TXMLReportType : public TXMLNode {
public:
    static constexpr const char* Tag = "Report";
    using TXMLNode::TXMLNode;
    std::string GetCLASS() const { return text("CLASS"); }
    std::string GetCAPTION() const { return text("CAPTION"); }
    std::string GetENABLE() const { return text("ENABLE"); }
    std::string GetNbFuncCode() const { return text("NbFuncCode"); }
    void SetCLASS(const std::string& v) { setText("CLASS", v); }
    void SetCAPTION(const std::string& v) { setText("CAPTION", v); }
    void SetENABLE(const std::string& v) { setText("ENABLE", v); }
    void SetNbFuncCode(const std::string& v) { setText("NbFuncCode", v); }
};

class TXMLRepCategoryType : public TXMLCollection<TXMLReportType> {
public:
    static constexpr const char* Tag = "RepCategory";
    using TXMLCollection::TXMLCollection;
    std::string GetCODE() const { return text("CODE"); }
    std::string GetCAPTION() const { return text("CAPTION"); }
    void SetCODE(const std::string& v) { setText("CODE", v); }
    void SetCAPTION(const std::string& v) { setText("CAPTION", v); }
};

class TXMLRepType : public TXMLCollection<TXMLRepCategoryType> {
public:
    static constexpr const char* Tag = "RepType";
    using TXMLCollection::TXMLCollection;
    // Raises std::invalid_argument when TYPE is missing or no whole number.
    int GetTYPE() const;
    std::string GetCAPTION() const { return text("CAPTION"); }
    void SetTYPE(int v) { setText("TYPE", std::to_string(v)); }
    void SetCAPTION(const std::string& v) { setText("CAPTION", v); }
};

class TXMLRootType : public TXMLCollection<TXMLRepType> {
public:
    static constexpr const char* Tag = "Root";
    using TXMLCollection::TXMLCollection;
    std::string GetUniqueID() const { return text("UniqueID"); }
    void SetUniqueID(const std::string& v) { setText("UniqueID", v); }
};

// The loaded document and its root.
struct CategoryConfigDocument {
    std::unique_ptr<pugi::xml_document> document;
    TXMLRootType root{pugi::xml_node()};
};

// Loads the document from the file; raises std::runtime_error when the file cannot be read, is
// not well-formed XML, or its document element is not Root.
CategoryConfigDocument LoadRoot(const std::string& fileName);
// The same from the document's text.
CategoryConfigDocument LoadRootText(const std::string& xml);

}  // namespace qwt
