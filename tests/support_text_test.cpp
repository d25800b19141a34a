// Text formats around keys: PEM armour (against OpenSSL's writer and reader), JSON member access and
// XML tags with the namespace wildcard, each with malformed input.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "support/DataBuffer.h"
#include "support/JsonObject.h"
#include "support/LogBase.h"
#include "support/PublicKey.h"
#include "support/StringBuffer.h"
#include "support/TestPrng.h"
#include "support/Xml.h"

using namespace ecckey;
using Bytes = std::vector<unsigned char>;

namespace {

std::string opensslPem(const char *label, const Bytes &der) {
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio(bio, label, "", der.data(), (long)der.size());
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, (size_t)n);
    BIO_free(bio);
    return pem;
}

// ---- PEM ----

TEST(Pem, WritesWhatOpensslWritesAndReadsItBack) {
    ecckey_test::TestPrng prng(ecckey_test::testSeed());
    for (unsigned len : {1u, 2u, 3u, 47u, 48u, 49u, 96u, 97u, 121u, 500u}) {
        SCOPED_TRACE(len);
        const Bytes der = prng.bytes(len);
        DataBuffer db;
        db.append(der.data(), len);
        StringBuffer pem("leading text\n");
        LogRecorder log;
        ASSERT_TRUE(_tvPublicKey::derToPem("PUBLIC KEY", db, pem, log));
        EXPECT_EQ("leading text\n" + opensslPem("PUBLIC KEY", der), pem.getString());

        StringBuffer label;
        DataBuffer back;
        ASSERT_TRUE(_tvPublicKey::pemToDer(pem.getString(), label, back, log)) << log.errorText();
        EXPECT_STREQ("PUBLIC KEY", label.getString());
        EXPECT_TRUE(back.equals(db));
        EXPECT_TRUE(back.isSensitive());
    }
}

TEST(Pem, OpensslReadsAKeyWeArmoured) {
    EVP_PKEY *key = EVP_EC_gen("prime256v1");
    ASSERT_NE(nullptr, key);
    unsigned char *p = nullptr;
    const int n = i2d_PUBKEY(key, &p);
    DataBuffer der;
    der.append(p, (unsigned)n);
    OPENSSL_free(p);
    StringBuffer pem;
    LogNull log;
    ASSERT_TRUE(_tvPublicKey::derToPem("PUBLIC KEY", der, pem, log));
    BIO *bio = BIO_new_mem_buf(pem.getString(), (int)pem.getSize());
    EVP_PKEY *read = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(1, EVP_PKEY_eq(key, read));
    EVP_PKEY_free(read);
    BIO_free(bio);
    EVP_PKEY_free(key);
}

TEST(Pem, ToleratesCrlfBlanksAndSurroundingText) {
    const char *text =
        "Subject: test key\r\n"
        "-----BEGIN EC PRIVATE KEY-----\r\n"
        "AQID  \r\n"
        "BA==\r\n"
        "-----END EC PRIVATE KEY-----\r\n"
        "-----BEGIN OTHER-----\nBQ==\n-----END OTHER-----\n";
    StringBuffer label;
    DataBuffer der;
    LogRecorder log;
    ASSERT_TRUE(_tvPublicKey::pemToDer(text, label, der, log)) << log.errorText();
    EXPECT_STREQ("EC PRIVATE KEY", label.getString());
    EXPECT_TRUE(der.equals("\x01\x02\x03\x04", 4));
}

TEST(Pem, RefusesMalformedArmour) {
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"no armour at all", "No PEM BEGIN line found."},
        {"text -----BEGIN X-----\nAQ==\n-----END X-----\n", "No PEM BEGIN line found."},
        {"-----BEGIN X-----\nAQ==\n", "PEM END line not found."},
        {"-----BEGIN X-----", "PEM END line not found."},
        {"-----BEGIN X-----\nAQ==\n-----END Y-----\n", "PEM BEGIN and END labels differ."},
        {"-----BEGIN X-----\nAQ==\n-----END X----\n", "Invalid PEM END line."},
        {"-----BEGIN X----\nAQ==\n-----END X-----\n", "Invalid PEM BEGIN line."},
        {"-----BEGIN -----\nAQ==\n-----END -----\n", "Invalid PEM BEGIN line."},
        {"-----BEGIN A  B-----\nAQ==\n-----END A  B-----\n", "Invalid PEM BEGIN line."},
        {"-----BEGIN X-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\nAQ==\n-----END X-----\n",
         "PEM header lines are not supported."},
        {"-----BEGIN X-----\nAQ=\n-----END X-----\n", "Invalid base64 in PEM body."},
        {"-----BEGIN X-----\nA*==\n-----END X-----\n", "Invalid base64 in PEM body."},
        {"-----BEGIN X-----\nAQ==AQ==\n-----END X-----\n", "Invalid base64 in PEM body."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        StringBuffer label("old");
        DataBuffer der;
        der.appendChar(7);
        LogRecorder log;
        EXPECT_FALSE(_tvPublicKey::pemToDer(c.text, label, der, log));
        EXPECT_EQ(std::vector<std::string>{c.error}, log.errors());
        EXPECT_STREQ("old", label.getString());
        EXPECT_TRUE(der.equals("\x07", 1));
    }
    StringBuffer label;
    DataBuffer der;
    LogNull log;
    EXPECT_FALSE(_tvPublicKey::pemToDer(nullptr, label, der, log));
    StringBuffer out;
    EXPECT_FALSE(_tvPublicKey::derToPem("BAD-", der, out, log));
    EXPECT_FALSE(_tvPublicKey::derToPem(nullptr, der, out, log));
    EXPECT_TRUE(out.isEmpty());
}

// ---- JSON ----

const char kJwk[] =
    "{\"kty\":\"EC\",\"crv\":\"P-256\","
    "\"x\":\"f83OJ3D2xF1Bg8vub9tLe1gHMzV76e8Tus9uPHvRVEU\","
    "\"d\":\"jpsQnnGQmL-YBIffH1136cspYG6-0iY7X1fCE9-E9LI\","
    "\"n\":12,\"b\":true,\"nested\":{\"inner\":{\"leaf\":\"v\"},\"list\":[1,\"two\",null]}}";

TEST(Json, MembersAndPathsAsText) {
    ClsJsonObject json;
    LogRecorder log;
    ASSERT_TRUE(json.load(kJwk, log));
    EXPECT_TRUE(json.hasMember("d", log));
    EXPECT_TRUE(json.hasMember("nested", log));
    EXPECT_FALSE(json.hasMember("y", log));
    EXPECT_FALSE(json.hasMember("inner", log));  // members of the top level only

    struct Case {
        const char *path;
        const char *value;
    };
    const Case cases[] = {{"crv", "P-256"},
                          {"d", "jpsQnnGQmL-YBIffH1136cspYG6-0iY7X1fCE9-E9LI"},
                          {"n", "12"},
                          {"b", "true"},
                          {"nested.inner.leaf", "v"},
                          {"nested.list", "[1,\"two\",null]"},
                          {"nested.inner", "{\"leaf\":\"v\"}"}};
    for (const Case &c : cases) {
        StringBuffer out("stale");
        ASSERT_TRUE(json.sbOfPathUtf8(c.path, out, log)) << c.path;
        EXPECT_STREQ(c.value, out.getString()) << c.path;
    }
    StringBuffer out;
    for (const char *absent : {"y", "nested.missing", "crv.deeper", "nested.list.0", "", "."})
        EXPECT_FALSE(json.sbOfPathUtf8(absent, out, log)) << absent;
    EXPECT_TRUE(log.errors().empty());
}

TEST(Json, MalformedTextIsRefusedWithoutThrowingOrQuotingIt) {
    const char *bad[] = {"",
                         "{",
                         "[1,2]",
                         "\"just a string\"",
                         "{\"a\":}",
                         "{\"d\":\"SECRETSECRET\" \"x\":1}",
                         "{\"a\":1}trailing",
                         "{\"a\":\"\xff\xfe\"}",
                         "{\"a\":\"unterminated}",
                         "{'a':1}"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        ClsJsonObject json;
        LogRecorder log;
        EXPECT_FALSE(json.load(text, log));
        ASSERT_EQ(1u, log.errors().size());
        EXPECT_EQ(std::string::npos, log.toText().find("SECRET"));
        EXPECT_FALSE(json.hasMember("a", log));
    }
    ClsJsonObject json;
    LogRecorder log;
    EXPECT_FALSE(json.load(nullptr, log));

    // A failed load also forgets what an earlier one held.
    ASSERT_TRUE(json.load("{\"a\":1}", log));
    EXPECT_FALSE(json.load("{", log));
    EXPECT_FALSE(json.hasMember("a", log));
}

TEST(Json, NestingAndSizeAreBounded) {
    LogRecorder log;
    ClsJsonObject json;
    std::string deep = "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}";
    EXPECT_TRUE(json.load(deep.c_str(), log)) << log.errorText();
    deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(json.load(deep.c_str(), log));
    EXPECT_TRUE(log.hasError("JSON nesting is too deep."));
    // Brackets inside strings do not count.
    const std::string bracketsInText = "{\"a\":\"" + std::string(1000, '[') + "\"}";
    EXPECT_TRUE(json.load(bracketsInText.c_str(), log));
    const std::string huge = "{\"a\":\"" + std::string(2u << 20, 'x') + "\"}";
    EXPECT_FALSE(json.load(huge.c_str(), log));
    EXPECT_TRUE(log.hasError("JSON text is too large."));
}

// ---- XML ----

const char kDsig11[] =
    "<dsig11:ECKeyValue xmlns:dsig11=\"http://www.w3.org/2009/xmldsig11#\">"
    "<dsig11:NamedCurve URI=\"urn:oid:1.2.840.10045.3.1.7\" />"
    "<dsig11:PublicKey>BAEC\nAwQ=</dsig11:PublicKey>"
    "</dsig11:ECKeyValue>";

TEST(Xml, WildcardMatchesTheLocalNameUnderAnyPrefix) {
    ClsXml xml;
    LogRecorder log;
    ASSERT_TRUE(xml.loadXml(kDsig11, log));
    StringBuffer tag;
    ASSERT_TRUE(xml.getTag(tag));
    EXPECT_STREQ("dsig11:ECKeyValue", tag.getString());

    EXPECT_TRUE(xml.hasChildWithTag("*:PublicKey"));
    EXPECT_TRUE(xml.hasChildWithTag("dsig11:PublicKey"));
    EXPECT_FALSE(xml.hasChildWithTag("PublicKey"));  // no wildcard: the name must match exactly
    EXPECT_FALSE(xml.hasChildWithTag("*:Key"));  // the wildcard stands for a prefix, not a part of the name
    EXPECT_FALSE(xml.hasChildWithTag("*:publickey"));

    StringBuffer uri, content;
    ASSERT_TRUE(xml.getChildAttrValue("*:NamedCurve", "URI", uri));
    EXPECT_STREQ("urn:oid:1.2.840.10045.3.1.7", uri.getString());
    EXPECT_FALSE(xml.getChildAttrValue("*:NamedCurve", "uri", uri));
    ASSERT_TRUE(xml.getChildContentUtf8("*:PublicKey", content, false));
    EXPECT_STREQ("BAEC\nAwQ=", content.getString());

    ClsXml plain;
    ASSERT_TRUE(plain.loadXml("<ECKeyValue><PublicKey>AA==</PublicKey></ECKeyValue>", log));
    EXPECT_TRUE(plain.hasChildWithTag("*:PublicKey"));
    EXPECT_TRUE(plain.hasChildWithTag("PublicKey"));
}

TEST(Xml, ContentIsTheElementsOwnText) {
    ClsXml xml;
    LogRecorder log;
    ASSERT_TRUE(
        xml.loadXml("<?xml version=\"1.0\"?>\n<!-- key -->"
                    "<ECCKeyValue "
                    "curve=\"secp256r1\">MHcC<![CDATA[AQEE]]>&amp;<ignored>child</ignored>IA==</ECCKeyValue>",
                    log));
    StringBuffer content("stale"), curve;
    ASSERT_TRUE(xml.get_Content(content));
    EXPECT_STREQ("MHcCAQEE&IA==", content.getString());
    ASSERT_TRUE(xml.getAttrValue("curve", curve));
    EXPECT_STREQ("secp256r1", curve.getString());
    EXPECT_FALSE(xml.getAttrValue("x", curve));
}

TEST(Xml, MalformedDocumentsAreRefused) {
    const char *bad[] = {"", "<a>", "<a></b>", "not xml", "<a x=1/>", "<a><b></a></b>"};
    for (const char *text : bad) {
        ClsXml xml;
        LogRecorder log;
        EXPECT_FALSE(xml.loadXml(text, log)) << text;
        EXPECT_EQ(1u, log.errors().size()) << text;
        StringBuffer out;
        EXPECT_FALSE(xml.get_Content(out));
        EXPECT_FALSE(xml.hasChildWithTag("*:a"));
    }
    ClsXml xml;
    LogRecorder log;
    EXPECT_FALSE(xml.loadXml(nullptr, log));
    StringBuffer out;
    EXPECT_FALSE(xml.getTag(out));
}

}  // namespace
