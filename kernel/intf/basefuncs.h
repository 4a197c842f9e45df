#pragma once
// The host's base functions: parameter texts, INI files, file ciphers, zip archives, names,
// months and small conversions. Reached through the factory as the named service "Default".
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/sharedata.h"

namespace qwt {

// An in-memory table for report printing: fields are defined first, then the set is opened and
// rows are appended one by one; a renderer reads it back by row and field (both from 0).
struct IMemDataSet : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6B0F3C41-2E8A-4D57-9C1B-7A54E0D2F813}");

    // Field types.
    static constexpr int kText = 1;   // text of at most `size` characters (longer text is cut)
    static constexpr int kFloat = 6;  // floating-point number (size ignored)

    // False once the set is open, for an empty or repeated name (case ignored) or another type.
    virtual bool AddField(const std::string& name, int type, int size) = 0;
    // False without fields; an open set stays open.
    virtual bool Open() = 0;
    virtual bool IsOpen() = 0;
    // A new empty current row at the end (texts empty, numbers 0); false when not open.
    virtual bool Append() = 0;
    // Set a field of the current row; false without a current row or for an unknown field. A
    // number set into a text field is stored as its shortest text; a text set into a number field
    // must read as a number (an empty text gives 0).
    virtual bool SetFieldText(const std::string& name, const std::string& value) = 0;
    virtual bool SetFieldNumber(const std::string& name, double value) = 0;

    virtual int GetRecordCount() = 0;
    virtual int GetFieldCount() = 0;
    // Position of a field by name (case ignored); -1 when absent.
    virtual int FieldIndex(const std::string& name) = 0;
    virtual void GetFieldName(int field, std::string& out) = 0;  // empty out of range
    virtual int GetFieldType(int field) = 0;                      // -1 out of range
    virtual int GetFieldSize(int field) = 0;                      // 0 out of range
    // A number field reads as its shortest text; empty out of range.
    virtual void GetText(int row, int field, std::string& out) = 0;
    // A text field reads as its number, 0 when it is none or out of range.
    virtual double GetNumber(int row, int field) = 0;

protected:
    ~IMemDataSet() = default;
};

struct IBaseFuncs : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{D5316A9B-D4F8-4416-9E58-8C82FBBF2141}");

    // --- Temporary names and file ciphers -------------------------------------------------
    // A new, unused file name in the program's temporary folder with the given extension
    // (".~tmp"); the file is created empty so that no later call hands out the same name.
    virtual void GetTempFileName(const std::string& ext, std::string& out) = 0;
    // Enciphers / deciphers a whole file with a key text (AES-256-GCM, key = SHA-256 of the
    // key text). The flag (0 configuration and dictionary files, 1 network bodies) selects the
    // same cipher. A wrong key or a damaged file gives false and writes no target.
    virtual bool CommonEncryptFile(const std::string& source, const std::string& target, const std::string& key,
                                   int flag) = 0;
    virtual bool DecryptFile(const std::string& source, const std::string& target, const std::string& key,
                             int flag) = 0;
    // Enciphers a text held in memory into target (the same cipher and flags), the clear text
    // never on disk: target is written 0600 through a synced temporary beside it renamed into
    // place. False, the refusal naming the file in the log, leaves an existing target whole.
    virtual bool EncryptBufferToFile(const std::string& plain, const std::string& target, const std::string& key,
                                     int flag) = 0;
    // Deciphers a whole file into out (the same cipher and flags), nothing written to disk: for the
    // files read whole and at once. False with out empty on a wrong key, a damaged file, and a plain
    // text beyond the cap for such files (the refusal, naming the file, goes to the log).
    virtual bool DecryptToBuffer(const std::string& source, const std::string& key, int flag, std::string& out) = 0;
    // The database connection document: same cipher; 0 on success, nonzero on failure.
    virtual int DecryptDbcFile(const std::string& source, const std::string& target, const std::string& key) = 0;
    // Stored secret texts (48 hex characters) to plain text and back; false when the stored
    // text is not one of ours.
    virtual bool DecodeSecretText(const std::string& stored, std::string& out) = 0;
    virtual bool EncodeSecretText(const std::string& plain, std::string& out) = 0;

    // --- Parameter texts "KEY=value;KEY=value;" (keys compare without case) -------------------
    // Value of the key; empty when absent.
    virtual void GetParamByKey(const std::string& params, const std::string& key, std::string& out) = 0;
    // Replaces the key's value in place, or appends "KEY=value;" when the key is absent.
    virtual void SetParamByKey(std::string& params, const std::string& key, const std::string& value) = 0;
    virtual bool HasParamKey(const std::string& params, const std::string& key) = 0;
    // Cuts every pair of the key, with its ";", out of the text; the rest stays as written.
    virtual void DeleteParamKey(std::string& params, const std::string& key) = 0;

    // --- INI files (stored as GBK; sections and keys compare without case) --------------------
    virtual void ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                               const std::string& defaultValue, std::string& out) = 0;
    // 1 when written, 0 on failure.
    virtual int WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                               const std::string& value) = 0;
    virtual bool IniSectionExists(const std::string& file, const std::string& section) = 0;
    virtual void EraseIniSection(const std::string& file, const std::string& section) = 0;

    // --- Names, stamps, folders --------------------------------------------------------------
    // A text usable in file and folder names, unique within the process and across processes.
    virtual void NewUniqueName(std::string& out) = 0;
    // The current time as "yyyyMMddhhnnsszzz" (usable in file names).
    virtual void GetFileStamp(std::string& out) = 0;
    // The current time as "yyyy-MM-dd hh:mm:ss".
    virtual void GetDateTimeText(std::string& out) = 0;
    // Creates the folder (with parents); mode 1 also removes what an earlier run left in it.
    virtual bool PrepareTempFolder(const std::string& folder, int mode) = 0;
    // Removes the folder with everything in it; mode is accepted and ignored.
    virtual bool DeleteFolder(const std::string& folder, int mode) = 0;
    // True while another process holds the file open for writing (or it cannot be opened).
    virtual bool IsFileInUse(const std::string& file) = 0;
    // Makes way for a new file under fileName: a file already there is renamed within its folder
    // ("NAME.old.EXT", or "NAME.old2.EXT" and so on when that is taken), never replacing another.
    // True when the name is free afterwards, and also when the file there is held open by another
    // program (it stays; IsFileInUse tells the caller). False when it cannot be moved, or the name
    // is empty or a folder. fileName is left as given: it stays the name to write.
    virtual bool RenameExistingFile(std::string& fileName) = 0;

    // --- Zip archives ----------------------------------------------------------------------
    // files: full paths, one per line; each is stored under its own name.
    virtual bool ZipFiles(const std::string& files, const std::string& zipFile) = 0;
    // Unpacks into folder; out: full paths of the unpacked files, one per line. Entries that
    // would land outside the folder, links and archives beyond the size cap fail the whole call.
    virtual bool UnzipFile(const std::string& zipFile, const std::string& folder, std::string& out) = 0;
    // Unpacks an archive held in memory (its bytes), nothing written to disk: out gets the bytes of
    // the file entry named name ("/" as separator), or with name empty of the archive's only file;
    // names gets the archive's file entries, one per line, whenever the archive could be read. The
    // same refusals and size cap as UnzipFile; false with out empty on any of them, on a damaged
    // archive, when name is not in it, or (name empty) when it holds other than one file. files: the
    // number of file entries whenever the archive could be read (0 for an empty one), else -1.
    virtual bool UnzipEntry(const std::string& archive, const std::string& name, std::string& out,
                            std::string& names, int& files) = 0;

    // --- Months and years ------------------------------------------------------------------
    // "yyyyMM" -> the month before it, "yyyyMM"; empty for an invalid month text.
    virtual void GetPreMonth(const std::string& month, std::string& out) = 0;
    // "yyyyMM" -> the first day of that month as a date-time value; 0 when invalid.
    virtual double MonthTextToDate(const std::string& month) = 0;
    // "yyyy" -> the year before it; empty when invalid.
    virtual void GetPreYear(const std::string& year, std::string& out) = 0;

    // --- Numbers and texts -----------------------------------------------------------------
    // Rounds half away from zero to 0..8 places on the value's shortest decimal form, so 2.675
    // gives 2.68 and 1.00005 gives 1.0001 (no binary artefacts).
    virtual double RoundTo(double value, int places) = 0;
    // The text of one member of a JSON object given as its JSON text; empty when missing.
    // Strings come unquoted, numbers and literals as written, objects and arrays as JSON.
    virtual void GetJsonText(const std::string& objectJson, const std::string& member, std::string& out) = 0;
    // Mode 2: every character other than an ASCII letter or digit or a non-ASCII character
    // becomes fill (for keys and file names). Other modes return the text unchanged.
    virtual void ConvertText(const std::string& source, int mode, char fill, std::string& out) = 0;
    // The body to post for a request text: UTF-8 bytes of the text, unchanged.
    virtual void EncodeRequestText(const std::string& request, std::string& out) = 0;
    // Called in pairs around each post; they only count the calls in progress.
    virtual void BeginNetCall() = 0;
    virtual void EndNetCall() = 0;
    // A division name as stored in the division file to its display text (trimmed).
    virtual void ConvertDivisionName(const std::string& stored, std::string& out) = 0;

    // --- Host objects ----------------------------------------------------------------------
    // The host's module tracker; none when the host offers none.
    virtual void GetShareDataInf(ComPtr<IShareDataInf>& out) = 0;

    // --- What the views use ----------------------------------------------------------------
    // A date text ("yyyyMM", "yyyyMMdd", "yyyy-MM-dd", with or without a time) formatted with a
    // date pattern such as "yyyy年MM月"; empty when the text is no date.
    virtual void FormatDateText(const std::string& dateText, const std::string& pattern, std::string& out) = 0;
    // The same texts as a date-time value ("yyyyMM" gives the first day of the month); 0 when
    // the text is no date.
    virtual double DateTextToDate(const std::string& dateText) = 0;
    // "1" for true, "0" for false.
    virtual void BoolToText(bool value, std::string& out) = 0;
    // Grid sorting of two cell texts: below, at or above 0 as the first sorts before, with or
    // after the second. Job numbers: digit runs by value, the rest as text; rates: "3%", "0.03"
    // and "3" as numbers with non-numbers last; texts: by their GBK bytes (pinyin order of the
    // common characters); numbers: by value, with non-numbers last.
    virtual int CompareJobNumbers(const std::string& a, const std::string& b) = 0;
    virtual int CompareRates(const std::string& a, const std::string& b) = 0;
    virtual int CompareTexts(const std::string& a, const std::string& b) = 0;
    virtual int CompareNumbers(const std::string& a, const std::string& b) = 0;
    // Checks a file the user chose before it is written: its folder must exist and the file must
    // not be open in another program. On refusal the user is told why and the answer is false;
    // the caller then stops without a message of its own.
    virtual bool CheckOutputFile(const std::string& fileName) = 0;

    // --- Record identifiers ------------------------------------------------------------------
    // A new identifier for a record, made from its key fields and a check text; only
    // VerifyCheckedId with the same check text accepts it.
    virtual void MakeCheckedId(const std::string& checkText, const std::string& key, std::string& out) = 0;
    virtual bool VerifyCheckedId(const std::string& checkText, const std::string& id) = 0;

    // --- Report printing ---------------------------------------------------------------------
    // A new, empty in-memory data set (no fields, not open).
    virtual void NewMemDataSet(ComPtr<IMemDataSet>& out) = 0;

    // --- Home page -----------------------------------------------------------------------------
    // Added last, with defaults, so that sets made elsewhere need not change.
    // The month the client treats as current for a calendar month ("yyyyMM" both).
    virtual void MapMonth(const std::string& month, std::string& out) { out = month; }
    // The portal's transform of navigation texts before they are recorded.
    virtual void TransformText(const std::string& text, std::string& out) { out = text; }
    // The event recorder: keeps a named event (JSON text) until the next send.
    virtual void RecordEvent(const std::string& name, const std::string& json) {
        (void)name;
        (void)json;
    }
    virtual void SendEvents(std::int32_t flags) { (void)flags; }

protected:
    ~IBaseFuncs() = default;
};

}  // namespace qwt
