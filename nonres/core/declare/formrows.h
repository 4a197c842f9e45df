#pragma once
// What the family's return document and its two workbooks (the hall package and the standard
// form) read of the month's stored return rows: the columns of a row, the query over them, the
// payee of a row and the refusal of a row without a valid rate.
#include <string>

#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/com/com.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"

namespace qwt::nonres {

// A column of the row: NULL or missing reads as 0, empty or true.
Currency FormRowAmount(IDBRecord* row, const char* column);
std::string FormRowText(IDBRecord* row, const char* column);
bool FormRowNull(IDBRecord* row, const char* column);
// A text of an object's getter; empty without the object.
template <class Object>
std::string FormTextOf(Object* object, void (Object::*getter)(std::string&)) {
    std::string out;
    if (object) (object->*getter)(out);
    return out;
}
// A text of the payee; empty without one.
std::string FormPayeeText(INsrItem* payee, void (INsrItem::*getter)(std::string&));

// The month's rows of sql with values bound, open on a new query of the declaration database;
// none after the database failure was set in error and logged with tag.
ComPtr<IDBQuery> OpenFormRows(const char* sql, const BoundValues& values, const std::string& tag, IErrorInfo* error);

// The payees of the rows: the staff register's loaded list and the placeholder ids of the
// other income, which stand for no payee.
class FormPayees {
public:
    FormPayees();
    // The payee of nsrid: none for a placeholder id of the other income (otherIncome); false
    // after the missing payee was set in error and logged with tag.
    bool Find(const std::string& nsrid, bool otherIncome, const std::string& tag, IErrorInfo* error,
              ComPtr<INsrItem>& out);
    // The register's payee of nsrid; none without one.
    ComPtr<INsrItem> Registered(const std::string& nsrid) const { return PayeeIn(loaded_.get(), nsrid); }

private:
    ComPtr<INsrItems> loaded_;
    std::string placeholders_[3];
};

// Refuses a row whose rate is not valid: the payee and the rate text logged, the user's message
// set in error.
void RefuseFormRate(INsrItem* payee, const std::string& rate, IErrorInfo* error);

}  // namespace qwt::nonres
