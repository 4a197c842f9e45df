// The one list of secrets the logger and the tax-server stand-in mask: the names, the whole
// values behind them, and the number shapes, with amounts, dates and periods left readable.
#include <gtest/gtest.h>

#include "kernel/rtl/logmask.h"

using namespace qwt;

namespace {

struct MaskCase {
    const char* in;
    const char* out;
};

void expectMasked(std::initializer_list<MaskCase> cases) {
    for (const MaskCase& c : cases) EXPECT_EQ(maskSecrets(c.in), c.out) << c.in;
}

}  // namespace

TEST(RtlLogMask, SecretNamesOfTheProgramAndTheirWholeValues) {
    expectMasked({
        // the program's own password and token names
        {"mm=Abc-123&zh=u1", "mm=***&zh=u1"},
        {"{\"ysbmm\":\"Old-1\",\"xsbmm\":\"New-2\",\"nsrsbh\":\"91110000TEST00001X\"}",
         "{\"ysbmm\":\"***\",\"xsbmm\":\"***\",\"nsrsbh\":\"91110000TEST00001X\"}"},
        {"dlmm=a1 yhmm=b2", "dlmm=*** yhmm=***"},
        {"SBMMPWD=Pw-9", "SBMMPWD=***"},
        {"{\"accessToken\":\"eyJ.a.b\",\"userPwd\":\"p\",\"tokenType\":\"jwt\"}",
         "{\"accessToken\":\"***\",\"userPwd\":\"***\",\"tokenType\":\"jwt\"}"},
        {"{\"sbmm\":\"12 34\",\"newsbmm\" : \"5678\"}", "{\"sbmm\":\"***\",\"newsbmm\" : \"***\"}"},
        {"{\"secret\":\"a\\\"b\",\"k\":1}", "{\"secret\":\"***\",\"k\":1}"},
        {"{\"key\":12345}", "{\"key\":***}"},
        {"{\"access_token\":\"t\",\"api_key\":\"k\",\"aesKey\":\"x\"}",
         "{\"access_token\":\"***\",\"api_key\":\"***\",\"aesKey\":\"***\"}"},
        {"<sbmm>888888</sbmm><SBMM>1</SBMM>", "<sbmm>***</sbmm><SBMM>***</SBMM>"},
        {"key='quoted'", "key='***'"},
        {"token=abc", "token=***"},
        {"passwd:xyz", "passwd:***"},
        // headers and nested values: the whole value
        {"Authorization: Bearer eyJhbGciOi.x.y\r\nHost: a", "Authorization: ***\r\nHost: a"},
        {"{\"Authorization\":\"Bearer eyJ.x\"}", "{\"Authorization\":\"***\"}"},
        {"headers {Bearer abc.def}", "headers {Bearer ***}"},
        {"Cookie: SID=abc; path=/", "Cookie: ***"},
        {"{\"token\":{\"value\":\"t-1\",\"exp\":[1,2]},\"n\":1}", "{\"token\":***,\"n\":1}"},
        {"{\"pwd\":[\"a\",\"b\"]}", "{\"pwd\":***}"},
        // Chinese labels
        {"密码=abc123", "密码=***"},
        {"口令：abc123，请妥善保管", "口令：***，请妥善保管"},
        {"登录密码: Pw-1", "登录密码: ***"},
        {"{\"申报密码\":\"Pw-2\"}", "{\"申报密码\":\"***\"}"},
        {"密码错误，请重新输入", "密码错误，请重新输入"},
        // where a bare value ends
        {"pwd=ab;cd", "pwd=***"},
        {"pwd=ab;cd&x=1", "pwd=***&x=1"},
        {"pwd=ab,cd;ef", "pwd=***"},
        {"TOKEN=abc;next=1", "TOKEN=***;next=1"},
        {"a=1&password=p@ss&b=2", "a=1&password=***&b=2"},
        {"pwd = secret value", "pwd = *** value"},
        {"{\"mm\":123456,\"xm\":\"张三\"}", "{\"mm\":***,\"xm\":\"张三\"}"},
        {"(token=abc) next", "(token=***) next"},
        // not secrets
        {"token=", "token="},
        {"tokens=abc monkey=1 login_token_timeout=30 keyboard=2", "tokens=abc monkey=1 login_token_timeout=30 keyboard=2"},
        {"format hh:mm:ss yyyy-mm-dd", "format hh:mm:ss yyyy-mm-dd"},
        {"plain text, nothing here", "plain text, nothing here"},
    });
}

TEST(RtlLogMask, IdentityMobileAndCardNumbers) {
    expectMasked({
        {"110101199003071234", "110101********1234"},
        {"id:11010119900307123X.", "id:110101********123X."},
        {"身份证11010119900307123x号", "身份证110101********123x号"},
        {"zjhm=110101900307123;", "zjhm=110101******123;"},  // 15 digits
        // with letters right before, or split by spaces
        {"A110101199003071234", "A110101********1234"},
        {"sfzh110101199003071234", "sfzh110101********1234"},
        {"110101 19900307 1234", "110101********1234"},
        {"1101 0119 9003 0712 34 done", "110101********1234 done"},
        {"110101 19900307 123X", "110101********123X"},
        // mobile numbers
        {"Tel:13800138000", "Tel:138****8000"},
        {"138 0013 8000", "138****8000"},
        {"+8613800138000", "+86138****8000"},
        {"+86 138 0013 8000", "+86138****8000"},
        // bank cards: the card check digit, or UnionPay's 62
        {"card 4111111111111111", "card ************1111"},
        {"6222 0212 3456 7890 128", "***************0128"},
        {"card=6212261202011584349", "card=***************4349"},
        // shapes that are not these
        {"1101011990131212345", "1101011990131212345"},  // 19 digits holding no birth date
        {"11010119900307123", "11010119900307123"},      // 17 digits
        {"110101199013071234", "110101199013071234"},    // month 13: no birth date
    });
}

namespace {

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Every way a log line writes a name and its value, for the secrets of the logins (the QR code's
// key and picture, SMS codes, tickets, signatures, session ids) and the older ones.
TEST(RtlLogMask, EveryShapeOfASecretNameHidesItsValue) {
    const char* const shapes[] = {
        "K=V",
        "K: V",
        "K：V，下一步",
        "K = V done",
        "{\"K\":\"V\",\"n\":1}",
        "{\"K\" : \"V\"}",
        "{'K': 'V'}",
        "log {\\\"K\\\":\\\"V\\\"}",  // a JSON body quoted inside a JSON text
        "<K>V</K>",
        "<ns:K>V</ns:K>",
        "<K type=\"s\">V</K>",
        "<K><![CDATA[V]]></K>",
        "https://h/p?K=V&t=1",
        "a=1&K=V&b=2",
        "K=V;next=1",
        "(K=V) next",
        "<p K=\"V\"/>",
        "K%3DV%26t%3D1",                 // a URL-encoded form
        "%7B%22K%22%3A%22V%22%7D",       // a URL-encoded JSON body
        "K: V\r\nHost: h",
    };
    for (const char* name : {"uuid", "qrUuid", "ewm", "smsCode", "verify_code", "ticket", "sign", "signature",
                             "sessionId", "JSESSIONID", "qrmm", "sbmm", "accessToken", "password"}) {
        for (const char* shape : shapes) {
            const std::string line = replaced(replaced(shape, "K", name), "V", "Q7w-e9R");
            EXPECT_EQ(maskSecrets(line), replaced(replaced(shape, "K", name), "V", "***")) << line;
        }
    }
}

TEST(RtlLogMask, NumbersGluedOrSplitAndCredentialsWithoutAName) {
    expectMasked({
        // an identity number glued to other digits
        {"1101011990030712345", "110101********12345"},
        {"01101011990030712345", "0110101********12345"},
        {"zjhm11010119900307123499", "zjhm110101********123499"},
        // split by hyphens
        {"110101-19900307-1234", "110101********1234"},
        {"138-0013-8000", "138****8000"},
        {"+86-138-0013-8000", "+86138****8000"},
        // fixed lines
        {"lxdh 010-62345678", "lxdh 010-****5678"},
        {"0755-1234567;", "0755-***4567;"},
        // a password in a URL, a signed token on its own
        {"proxy http://user:Secr3t@proxy.local:8080/", "proxy http://user:***@proxy.local:8080/"},
        {"t eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abcDEF_123-x end", "t *** end"},
        // and what stays
        {"2024-02-29 0755-12 10-1234567 202401-202412", "2024-02-29 0755-12 10-1234567 202401-202412"},
        {"https://h:8080/p?a=1 user@host", "https://h:8080/p?a=1 user@host"},
        {"eyJ.only", "eyJ.only"},
        {"SFXYDJUUID=abc design=1 nonce=2 capText=ab12", "SFXYDJUUID=abc design=1 nonce=2 capText=ab12"},
        {"<uuid>k1</uuid> sent <ns:uuid>k2</ns:uuid> to <x/>", "<uuid>***</uuid> sent <ns:uuid>***</ns:uuid> to <x/>"},
    });
}

TEST(RtlLogMask, VerificationCodesAndThePaymentsNumbers) {
    expectMasked({
        // the SMS code the query manager sends, other verification codes, a temporary password
        {"{\"sjyzm\":\"123456\",\"sjhm\":\"x\"}", "{\"sjyzm\":\"***\",\"sjhm\":\"x\"}"},
        {"yzm=8k2j&x=1", "yzm=***&x=1"},
        {"{\"lsmm\":\"Tmp-1\",\"tokenValue\":\"abc\"}", "{\"lsmm\":\"***\",\"tokenValue\":\"***\"}"},
        // a one-time code in a URL's query; an answer's return code stays
        {"GET https://h/cb?code=Zx81&state=1", "GET https://h/cb?code=***&state=1"},
        {"https://h/cb?a=1&code=Zx81", "https://h/cb?a=1&code=***"},
        {"{\"code\":\"0\",\"msg\":\"ok\"} code=0", "{\"code\":\"0\",\"msg\":\"ok\"} code=0"},
        // a password in a URL's user part that holds "@", or with no user before it
        {"http://u:p@ss@h/x", "http://u:***@h/x"},
        {"http://:Secr3t@h/", "http://:***@h/"},
        // bank accounts that pass no card check, the agreement, the voucher serial, the e-ticket
        {"{\"yhzh\":\"1234567890123456780\"}", "{\"yhzh\":\"***\"}"},
        {"jkzh=11001234567890123456", "jkzh=***"},
        {"银行账号：1100123456789012345，户名：张三", "银行账号：***，户名：张三"},
        {"sfxyh=3301000012345678", "sfxyh=***"},
        {"<yzpzxh>10011234567890123</yzpzxh>", "<yzpzxh>***</yzpzxh>"},
        {"{\"dzsphm\":\"332025000000000001\"}", "{\"dzsphm\":\"***\"}"},
        // left readable on purpose (see isSecretName)
        {"captchaId=c-1 capText=ab12", "captchaId=c-1 capText=ab12"},
    });
}

// The shapes no "name=value" shows: a key file's option on a command line, a PEM private key, a
// passport's number beside its type, and a multipart form's password field.
TEST(RtlLogMask, OptionsKeyBlocksPassportsAndFormFields) {
    expectMasked({
        {"filecipher enc a.db b.db --file-key K3y-Secret --out x", "filecipher enc a.db b.db --file-key *** --out x"},
        {"run --file-key=K3y", "run --file-key=***"},
        {"run --file-name a.txt", "run --file-name a.txt"},
        {"key:\n-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkq\nhkiG9w0B\n-----END PRIVATE KEY-----\nok",
         "key:\n-----BEGIN PRIVATE KEY-----***-----END PRIVATE KEY-----\nok"},
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIEow", "-----BEGIN RSA PRIVATE KEY-----***"},
        {"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----",
         "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----"},
        {"{\"zzlx\":\"414\",\"zzhm\":\"E12345678\"}", "{\"zzlx\":\"414\",\"zzhm\":\"*****5678\"}"},
        {"ZZHM=G1234567X&xm=a", "ZZHM=*****567X&xm=a"},
        {"zjhm=110101900307123;", "zjhm=110101******123;"},  // an identity number keeps its own mask
        {"--b\r\nContent-Disposition: form-data; name=\"mm\"\r\n\r\nAbc-123\r\n--b\r\n"
         "Content-Disposition: form-data; name=\"zh\"\r\n\r\nu1\r\n--b--",
         "--b\r\nContent-Disposition: form-data; name=\"mm\"\r\n\r\n***\r\n--b\r\n"
         "Content-Disposition: form-data; name=\"zh\"\r\n\r\nu1\r\n--b--"},
    });
}

TEST(RtlLogMask, AmountsDatesAndPeriodsStayReadable) {
    expectMasked({
        {"sre=999999.99 ljsre=13800138000.00 se=0.13800138000", "sre=999999.99 ljsre=13800138000.00 se=0.13800138000"},
        {"金额 1,234,567.89 元", "金额 1,234,567.89 元"},
        {"5000 3000 2000 1000", "5000 3000 2000 1000"},
        {"period 202412 skssq=202401-202412 202401 202402 202403", "period 202412 skssq=202401-202412 202401 202402 202403"},
        {"at 2024-02-29 23:59:59.991", "at 2024-02-29 23:59:59.991"},
        {"20240229 20240229235959 20240229235959123 2024022923595912", "20240229 20240229235959 20240229235959123 2024022923595912"},
        {"djxh=10011234567890 serial=10113101000012345678", "djxh=10011234567890 serial=10113101000012345678"},
        {"max 9223372036854775807", "max 9223372036854775807"},
        {"ids 1 138 2", "ids 1 138 2"},
    });
}

TEST(RtlLogMask, SecretNames) {
    for (const char* name : {"mm", "MM", "dlmm", "yhmm", "xmm", "ymm", "sbmm", "ysbmm", "XSBMM", "newsbmm", "SBMMPWD",
                             "password", "newPassword", "passwd", "pwd", "userPwd", "token", "accessToken",
                             "access_token", "sbmmToken", "secret", "clientSecret", "key", "api_key", "aesKey",
                             "Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie", "密码", "登录密码", "口令",
                             "sjyzm", "yzm", "lsmm", "tokenValue", "yhzh", "jkzh", "sfxyh", "yzpzxh", "dzsphm",
                             "银行账号"})
        EXPECT_TRUE(isSecretName(name)) << name;
    for (const char* name : {"", "m", "tokens", "tokenType", "login_token_timeout", "monkey", "keyboard", "keyId",
                             "nsrsbh", "zjhm", "skssq", "yyyymm", "密码错误", "captchaId", "capText", "code"})
        EXPECT_FALSE(isSecretName(name)) << name;
}

// Statements are left out of a log line; the operation and the reason around them stay.
TEST(RtlLogMask, SqlStatementsAreLeftOut) {
    const MaskCase cases[] = {
        {"执行SQL[select a from t where b = ']'] failed", "执行SQL[<SQL>] failed"},
        {"(UPDATE T SET A = 1 WHERE B IN (1, 2))，原因：locked", "(<SQL>)，原因：locked"},
        {"Pragma table_info(QWT_X)", "<SQL>"},
        {"CREATE INDEX I ON T(A);\nnext line", "<SQL>\nnext line"},
        {"insert into T values ('unclosed", "<SQL>"},
        {"Enter TSDXMCodeDict.DoUpdateDict", "Enter TSDXMCodeDict.DoUpdateDict"},
        {"select 1", "select 1"},
        {"drop everything", "drop everything"},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(hideSqlStatements(c.in), c.out) << c.in;
}

// A long text full of keywords that are no statement (a data dump) is written as it is. 100,000
// characters: each keyword's scan to the end costs twice what is left, so the examining budget
// runs out after a few dozen of the 16,000 keywords and the rest is copied unexamined.
TEST(RtlLogMask, LongTextsOfKeywordsStayAsTheyAre) {
    std::string dump;
    while (dump.size() < 100000) dump += "update select drop create ";
    EXPECT_EQ(hideSqlStatements(dump), dump);
    EXPECT_EQ(hideSqlStatements("执行SQL【SELECT A FROM T】" + dump), "执行SQL【<SQL>】" + dump);
}
