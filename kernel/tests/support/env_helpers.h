#pragma once
// Pieces the test environments of several folders share: a temporary folder removed when the
// process ends, a cheap copy of the program folder, one-statement SQL, the text of an object's
// last error and service registration.
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/servicefactory.h"

namespace qwt::test {

// A fresh folder "/tmp/<prefix>XXXXXX" (no trailing slash), removed with its content at exit.
// Throws std::runtime_error when it cannot be made.
std::string MakeTempFolder(const std::string& prefix);

// Copies the program folder from into to (made when missing), leaving out the top-level entries
// named in skip. The programs and libraries in it (ELF files, nine tenths of its bytes and never
// written by what runs there) are hard links to the build's where the two folders share a file
// system, so that a test process's copy costs a megabyte of disk instead of hundreds; every other
// file is a copy of its own, which the test may change. Throws std::filesystem::filesystem_error.
void CopyProgramFolder(const std::string& from, const std::string& to, const std::vector<std::string>& skip = {});

// Runs one statement; false when it failed.
bool Exec(IDBMechanism* db, const std::string& sql);
// The first column of the first row ("" for no row, "<error>" when the query failed).
std::string QueryText(IDBMechanism* db, const std::string& sql);

// The message of the last error of anything with GetErrorInfo ("" when there is none).
template <class T>
std::string ErrorText(T* obj) {
    ComPtr<IErrorInfo> e;
    obj->GetErrorInfo(e);
    std::string s;
    if (e) e->GetErrorMsg(s);
    return s;
}

// Registers obj as the service of interface I and keeps a reference for the process.
template <class I, class T>
void RegisterByIid(IServiceFactory* factory, const ComPtr<T>& obj, std::vector<ComPtr<IInterface>>& keep) {
    IInterface* identity = static_cast<IInterface*>(static_cast<I*>(obj.get()));
    factory->RegisterService(I::IID, identity);
    keep.emplace_back(identity);
}

// The cells of a workbook's active sheet, opened through the excel service; none when it cannot be read.
inline ComPtr<IExcelCells> OpenWorkbookCells(IExcelService* excel, const std::string& file) {
    ComPtr<IExcelSheet> sheet;
    ComPtr<IExcelCells> cells;
    if (excel && excel->Open(file)) excel->GetActiveSheet(sheet);
    if (sheet) sheet->GetCells(cells);
    return cells;
}

}  // namespace qwt::test
