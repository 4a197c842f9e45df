// The wire forms: form bodies, multipart answers, header values, and the answer object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/http/multipart.h"
#include "platform/hostsvc/http/objects.h"

namespace qwt::http {
namespace {

// Builds a 281-byte payload: all 256 byte values, 22 bytes of fake framing and three NULs. A
// parser or encoder that stops at a NUL, or cuts at any line starting with two dashes, changes it.
std::string binaryBytes() {
    std::string b;
    for (int i = 0; i < 256; ++i) b += static_cast<char>(i);
    b += "\r\n--\r\n\r\n--boundary--\r\n";  // looks like framing, must survive
    // The count constructor is needed because a literal of NULs would be taken as an empty C
    // string and append nothing.
    b += std::string(3, '\0');
    return b;
}

// The unnamed stream is destroyed at the end of its statement, so the bytes are flushed and the
// file closed before the path is returned. Binary mode keeps line endings as given.
std::string tempFile(const qwt::test::TempFolder& dir, const std::string& name, const std::string& bytes) {
    const auto p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

TEST(Multipart, EncodedFormParsesBackInOrderWithBinaryFile) {
    const qwt::test::TempFolder dir("qwt_http_mp_");
    const std::string file = tempFile(dir, "data.zip", binaryBytes());
    // A part carries either a value in the second slot or a file path in the third. The second
    // value holds a CRLF, which must not end the part early.
    std::vector<FormPart> parts{{"HAS_BODY", "1", {}}, {"ZYXX", "中文\r\n摘要", {}}, {"DATA", {}, file},
                                {"ACTION_CODE", "J001", {}}};
    std::string body, type;
    ASSERT_TRUE(EncodeForm(parts, body, type));
    // The boundary is read back from the type EncodeForm produced, so the test does not depend on
    // how it is chosen.
    const std::string boundary = MultipartBoundary(type);
    ASSERT_FALSE(boundary.empty());
    std::vector<ReceivedPart> back;
    ASSERT_TRUE(ParseMultipart(body, boundary, back));
    // This check must stop the test on failure, because the lines below index four parts.
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].name, "HAS_BODY");
    EXPECT_EQ(back[1].body, "中文\r\n摘要");
    EXPECT_EQ(back[2].name, "DATA");
    EXPECT_TRUE(back[2].hasFileName);
    EXPECT_EQ(back[2].contentType, "application/octet-stream");
    EXPECT_EQ(back[2].body, binaryBytes());
    EXPECT_EQ(back[3].body, "J001");
}

TEST(Multipart, MissingFileFailsTheForm) {
    std::vector<FormPart> parts{{"DATA", {}, "/nonexistent/qwt/file.zip"}};
    std::string body, type, failed;
    // The optional fourth argument receives the path that could not be read; the round-trip test
    // above leaves it out.
    EXPECT_FALSE(EncodeForm(parts, body, type, &failed));
    EXPECT_EQ(failed, "/nonexistent/qwt/file.zip");
}

TEST(Multipart, BoundaryOfContentTypes) {
    // The type matches in any case, quotes may protect a space or semicolon, and blanks after an
    // unquoted value are dropped. A type that is not multipart gives an empty boundary even when
    // it has the parameter.
    struct Case {
        const char* type;
        const char* boundary;
    } cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data; charset=UTF-8; boundary=\"a b;c\"", "a b;c"},
        {"multipart/mixed;boundary=xyz ; other=1", "xyz"},
        {"application/json; boundary=abc", ""},
        {"multipart/form-data", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MultipartBoundary(c.type), c.boundary) << c.type;
}

TEST(Multipart, DamagedBodiesAreRefused) {
    std::string flood;  // more tiny parts than any answer holds
    // Each round is a delimiter line, an empty header block and an empty body, whose CRLF belongs
    // to the next delimiter. The framing is therefore complete, down to the closing delimiter
    // added after the loop.
    for (int i = 0; i < 10001; ++i) flood += "--b\r\n\r\n\r\n";
    flood += "--b--\r\n";
    const std::string bodies[] = {
        "",
        "no boundary at all",
        "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue",         // no closing delimiter
        "--b\r\nContent-Disposition: form-data; name=\"a\"",                       // headers never end
        "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n--bX",     // wrong delimiter
        "--b",                                                                     // nothing after it
        flood,
    };
    for (const auto& b : bodies) {
        std::vector<ReceivedPart> parts;
        // Only the first 80 bytes go into the failure message, since the flood is about 90 KB.
        EXPECT_FALSE(ParseMultipart(b, "b", parts)) << b.substr(0, 80);
    }
}

TEST(Multipart, PreambleAndEmptyPartsAreRead) {
    // The first part's headers are followed directly by the CRLF of the next delimiter, so its
    // body is empty. That delimiter is padded with two blanks, and text stands before the first
    // and after the last delimiter.
    std::string body =
        "preamble\r\n--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n--b  \r\n"
        "Content-Disposition: form-data; name=\"y\"; filename=\"f.bin\"\r\n\r\nzz\r\n--b--\r\nepilogue";
    std::vector<ReceivedPart> parts;
    ASSERT_TRUE(ParseMultipart(body, "b", parts));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "x");
    EXPECT_EQ(parts[0].body, "");
    EXPECT_EQ(parts[1].fileName, "f.bin");
    EXPECT_EQ(parts[1].body, "zz");
}

TEST(HeaderValue, EncodingKeepsPlainTextAndEscapesTheRest) {
    // A value is kept or escaped as a whole: the space survives in the second case, but becomes
    // %20 in the fourth, where CR, LF and a colon force escaping. A bare percent sign is escaped
    // too, or decoding would be ambiguous.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"good-token", "good-token"},
        {"91110000MA01 X", "91110000MA01 X"},
        {"北京", "%E5%8C%97%E4%BA%AC"},
        {"a\r\nX-Evil: 1", "a%0D%0AX-Evil%3A%201"},
        {"50%", "50%25"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeHeaderValue(c.in), c.out) << c.in;
        EXPECT_EQ(DecodeHeaderValue(EncodeHeaderValue(c.in)), c.in) << c.in;
    }
    EXPECT_TRUE(IsValidHeaderName("X-Client-Info"));
    EXPECT_FALSE(IsValidHeaderName("Bad Name"));
    EXPECT_FALSE(IsValidHeaderName("a:b"));
    EXPECT_FALSE(IsValidHeaderName(""));
}

// The framework builds a new fixture for each test, so every test starts with its own unassigned
// answer object.
class ResponseTest : public ::testing::Test {
protected:
    ComPtr<TQXHttpResponse> r = makeCom<TQXHttpResponse>();
};

TEST_F(ResponseTest, MultipartAnswerGivesFieldsAndBinaryData) {
    const std::string data = binaryBytes();
    // The payload contains dashes after a CRLF but never the QQ boundary, so it has to come
    // through as one part.
    std::string body = "--QQ\r\nContent-Disposition: form-data; name=\"HAS_BODY\"\r\n\r\n1\r\n"
                       "--QQ\r\nContent-Disposition: form-data; name=\"ZYXX\"\r\nContent-Type: text/plain; "
                       "charset=UTF-8\r\n\r\n处理成功\r\n"
                       "--QQ\r\nContent-Disposition: form-data; name=\"DATA\"; filename=\"r.zip\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" +
                       data + "\r\n--QQ--\r\n";
    ASSERT_TRUE(r->Assign(200, "multipart/form-data; boundary=QQ", body));
    // The same string is reused for all reads, so a getter that finds nothing must empty it rather
    // than leave the previous value.
    std::string v;
    r->GetFieldValue("HAS_BODY", v);
    EXPECT_EQ(v, "1");
    r->GetFieldValue("ZYXX", v);
    EXPECT_EQ(v, "处理成功");
    r->GetFieldValue("DATA", v);
    EXPECT_EQ(v, "");  // the file part is data, not a field
    r->GetFieldValue("MISSING", v);
    EXPECT_EQ(v, "");
    r->GetData(v);
    EXPECT_EQ(v, data);
    EXPECT_EQ(r->GetStatusCode(), 200);

    const qwt::test::TempFolder dir("qwt_http_mp_");
    // The target already exists, so saving has to replace its content; appending would fail the
    // comparison below.
    const std::string out = tempFile(dir, "saved.bin", "old content that is longer than nothing");
    ASSERT_TRUE(r->SaveDataToFile(out));
    std::ifstream in(out, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, data);
}

TEST_F(ResponseTest, PlainAnswerIsAllDataAndDamagedAnswerLeavesNothing) {
    // An answer that is not multipart is kept whole as data, and its JSON keys do not become
    // fields.
    ASSERT_TRUE(r->Assign(200, "application/json", "{\"a\":1}"));
    std::string v;
    r->GetData(v);
    EXPECT_EQ(v, "{\"a\":1}");
    r->GetFieldValue("a", v);
    EXPECT_EQ(v, "");

    // The closing delimiter is missing. The field that was readable must not appear, and the data
    // of the earlier JSON answer must be gone as well.
    EXPECT_FALSE(r->Assign(200, "multipart/form-data; boundary=QQ",
                           "--QQ\r\nContent-Disposition: form-data; name=\"HAS_BODY\"\r\n\r\n1"));
    r->GetFieldValue("HAS_BODY", v);
    EXPECT_EQ(v, "");
    r->GetData(v);
    EXPECT_EQ(v, "");
    const qwt::test::TempFolder dir("qwt_http_mp_");
    // The helper has just created this file, so the path is writable and the refusal comes from
    // the empty answer.
    EXPECT_FALSE(r->SaveDataToFile(tempFile(dir, "never.bin", "")));  // no data: false
    r->Clear();
    EXPECT_EQ(r->GetStatusCode(), 0);
}

TEST(CustomHeader, NamesIgnoreCaseAndEmptyRemoves) {
    auto h = makeCom<TCustomerReqHeader>();
    h->SetHeaderValue("sfpz", "1");
    h->SetHeaderValue("X-A", "a");
    // This replaces the value stored under the lower-case spelling instead of adding an entry.
    h->SetHeaderValue("SFPZ", "2");
    std::string v;
    h->GetHeaderValue("Sfpz", v);
    EXPECT_EQ(v, "2");
    h->SetHeaderValue("sfpz", "");
    h->GetHeaderValue("sfpz", v);
    EXPECT_EQ(v, "");
    // Only X-A is left: three sets made two entries, and the empty value removed one.
    ASSERT_EQ(h->Entries().size(), 1u);
    h->Clear();
    EXPECT_TRUE(h->Entries().empty());
}

TEST(RequestForm, AddFileRefusesMissingFilesAndResetEmpties) {
    auto f = makeCom<TMultiPartFormDataEncoder>();
    f->AddField("A", "1");
    // The file is checked when it is added, and a refused one leaves no part behind, so the count
    // stays at 1.
    EXPECT_FALSE(f->AddFile("DATA", "/nonexistent/qwt.zip"));
    EXPECT_EQ(f->GetFieldCount(), 1);
    f->Reset();
    EXPECT_EQ(f->GetFieldCount(), 0);
}

}  // namespace
}  // namespace qwt::http
