#pragma once
// The list factory and its three list kinds. Each list guards itself, because the global values
// are one list that every library, and some worker threads, read and write.
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"

namespace qwt::tollhouse {

// Name -> class reference; names compare exactly. The index maps a name to its first entry.
class TNamedClassList final : public ComObject<INamedClassList> {
public:
    explicit TNamedClassList(int hashSize);

    const ServiceClass* GetClass(int index) override;
    void SetClass(int index, const ServiceClass* cls) override;
    int Add(const std::string& name, const ServiceClass* cls) override;
    int IndexOf(const std::string& name) override;
    void Delete(int index) override;
    int GetCount() override;
    void GetName(int index, std::string& out) override;

private:
    void rebuildIndex();

    std::mutex mutex_;
    std::vector<std::pair<std::string, const ServiceClass*>> entries_;
    std::unordered_map<std::string, int> index_;
};

// Name -> array of texts. Adding a present name replaces its texts, so a value has one entry.
class TNamedStringList final : public ComObject<INamedStringList> {
public:
    explicit TNamedStringList(int hashSize);

    int GetCount() override;
    void GetName(int index, std::string& out) override;
    void GetValueByName(const std::string& name, int valueIndex, std::string& out) override;
    void GetValue(int index, int valueIndex, std::string& out) override;
    int Add(const std::string& name, const std::string* values, int count) override;
    int IndexOf(const std::string& name) override;
    void Clear() override;
    void Delete(const std::string& name) override;
    int GetValueCount(int index) override;

private:
    struct Entry {
        std::string name;
        std::vector<std::string> values;
    };
    int indexOfLocked(const std::string& name) const;
    static void valueAt(const Entry& e, int valueIndex, std::string& out);

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, int> index_;
};

class TStringList final : public ComObject<IStringList> {
public:
    int GetCount() override;
    void GetString(int index, std::string& out) override;
    void SetText(const std::string& text) override;
    int IndexOf(const std::string& s) override;
    bool LoadFromFile(const std::string& fileName) override;
    void SetDelimiter(char delimiter) override;
    void SetDelimitedText(const std::string& text) override;
    int Add(const std::string& s) override;
    void Clear() override;
    void GetText(std::string& out) override;
    void Delete(int index) override;

private:
    std::mutex mutex_;
    std::vector<std::string> items_;
    char delimiter_ = ',';
};

class TListFactory final : public ComObject<IListFactory> {
public:
    void NewNamedClassList(int hashSize, ComPtr<INamedClassList>& out) override;
    void NewNamedStringList(int hashSize, ComPtr<INamedStringList>& out) override;
    void NewStringList(ComPtr<IStringList>& out) override;
};

// Pieces of text split at the delimiter only; a piece that begins with a double quote runs to the
// closing quote, with a doubled quote standing for one.
std::vector<std::string> splitDelimited(const std::string& text, char delimiter);
// The content of a text file as UTF-8: a UTF-8 byte-order mark is dropped, text that is not
// valid UTF-8 is read as GBK (the platform's files).
bool readTextFile(const std::string& fileName, std::string& out);

}  // namespace qwt::tollhouse
