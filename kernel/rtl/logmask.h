#pragma once
// What counts as a secret in a log line or a remembered request, kept in one place so that the
// client's logger and the tax-server stand-in hide the same things.
#include <string>
#include <string_view>

namespace qwt {

// True when a key, member, form field or header of this name holds a secret. ASCII case, "_"
// and "-" are ignored and camel case is read as words: passwords ("password", "passwd", any name
// ending in "pwd" such as "userPwd" or "SBMMPWD", the pinyin "mm", "dlmm", "yhmm", "xmm", "ymm"
// and any name ending in "sbmm" such as "ysbmm", "xsbmm", "newsbmm"), any name ending in "token"
// ("accessToken") or "secret", "key" and names whose last word is "key" ("api_key", "aesKey"),
// "Authorization" and "Cookie", and labels ending in "密码" or "口令"; what opens a login as a
// password does: the QR login's code "uuid" (also as a last word, "qrUuid") and its picture "ewm",
// SMS and verification codes (names ending in "smsCode", "verifyCode" or "yzm", such as "sjyzm"),
// names whose last word is "ticket", "sign" or "signature", names ending in "sessionId" or
// "tokenValue", the confirmation "qrmm", the temporary password "lsmm", the payment's numbers
// ("yhzh", "jkzh", "sfxyh", "yzpzxh", "dzsphm") and labels ending in "银行账号". A captcha's
// picture id and typed answer ("captchaId", "capText") are none: the servers take one try per
// captcha, and a supporter follows a failed login by them.
bool isSecretName(std::string_view name);

// The text with every secret masked, for a log:
// - the whole value of a secret name written as key=value, key: value, key：value, "key":"value",
//   the same quoted inside a JSON text (\"key\":\"value\") or URL-encoded (key%3Dvalue,
//   %22key%22%3A%22value%22), "key":{...} or [...] (the whole nested value), <key>value</key>
//   (also with a namespace prefix, attributes or CDATA), and after "密码"/"口令"; a bare value
//   runs over ";", "," and "&" unless another key=value follows them ("pwd=ab;cd" is masked
//   whole), and an Authorization or Cookie value runs to the end of its line; "code" of a URL's
//   query ("?code=", "&code=");
// - the credential after "Bearer", the password of "scheme://user:password@host" (up to the
//   authority's last "@") and a signed web
//   token on its own ("eyJ..." in three parts joined by ".");
// - the body of a PEM private-key block ("-----BEGIN … PRIVATE KEY-----", to its END line or the
//   end of the text), the value after blanks of a command-line option of a secret name
//   ("--file-key K"), the body of a multipart form field of a secret name (name="mm", up to the
//   next boundary line), and all but the last four characters of a document number with letters
//   in it (a passport's) after "zzhm" or "zjhm";
// - identity numbers (18 characters, or 15 digits, with a birth date in place), also glued to
//   other digits, mobile numbers (11 digits from 13 to 19), fixed lines ("010-62345678") and
//   bank-card numbers (16 to 19 digits passing the card check digit or starting with 62), also
//   with letters right before them or written in groups split by spaces or hyphens: the birth
//   date, the middle of a mobile number and all but the last four digits of a card or a fixed
//   line become "*".
// Amounts (digits next to a decimal point), dates, date-time stamps and periods such as 202412
// stay readable.
std::string maskSecrets(std::string_view text);

// The text with every SQL statement replaced by kHiddenSql, for a log: a statement holds the
// tables and, when not bound, the values of a person's records, and a supporter needs the
// operation and the database's error, not the statement. A statement starts at a keyword (SELECT
// ... FROM, INSERT or REPLACE ... INTO, UPDATE ... SET, DELETE FROM, CREATE, ALTER or DROP of a
// table, index, view or trigger, PRAGMA), in any case, and runs over ASCII text and quoted
// literals (which may hold any text) until a character outside ASCII, a closing bracket it did
// not open or the end; "执行SQL【...】异常，原因：no such table: T" keeps its operation and reason.
inline constexpr std::string_view kHiddenSql = "<SQL>";
std::string hideSqlStatements(std::string_view text);

}  // namespace qwt
