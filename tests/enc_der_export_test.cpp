// Writing keys as DER and PEM, checked against OpenSSL on every curve: the short SubjectPublicKeyInfo and
// the SEC 1 structure are byte-identical to OpenSSL's, the long form has the template sizes and OpenSSL
// reads it as explicit parameters of the right curve, and everything written loads back here and there.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/x509.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "ecc/EccExplicitParams.h"
#include "ecc/ecckey.h"
#include "support/Asn1.h"
#include "support/DerBuild.h"
#include "support/OsslKey.h"
#include "support/PublicKey.h"
#include "support/ToolRunner.h"

using namespace ecckey;
using namespace ecckey_test;
namespace der = ecckey_test::der;

namespace {

int explicitSize(const CurveInfo &c) {
    std::string n = c.name;
    if (n == "secp256r1")
        return 335;
    if (n == "secp384r1")
        return 464;
    if (n == "secp521r1")
        return 608;
    if (n == "secp256k1")
        return 248;
    return 0;
}

// A key whose d takes the full length of the order, so that OpenSSL's padded scalar and our minimal one
// are the same bytes.
PkeyPtr fullLengthKey(const CurveInfo &c, TestPrng &prng) {
    for (;;) {
        PkeyPtr k = osslRandomKey(c, prng);
        BnPtr d = osslPrivScalar(k.get());
        if (BN_num_bytes(d.get()) == c.byteLen)
            return k;
    }
}

bool reload(EccKey &key, const DataBuffer &der, LogRecorder &log) {
    DataBuffer copy = der;
    return key.loadEccDer(copy, log);
}

class DerExportCurve : public ::testing::TestWithParam<CurveInfo> {
  protected:
    void SetUp() override {
        TestPrng prng(curveSeed(GetParam(), 1));
        m_pkey = fullLengthKey(GetParam(), prng);
        setEccKeyFrom(m_pkey.get(), GetParam(), m_key);
    }
    PkeyPtr m_pkey;
    EccKey m_key;
};

TEST_P(DerExportCurve, ShortSpkiIsOpenSslsBytes) {
    const CurveInfo &c = GetParam();
    DataBuffer out;
    LogRecorder log;
    ASSERT_TRUE(m_key.toPublicKeyDer_shortFmt(out, log));
    EXPECT_TRUE(out.isSensitive());
    EXPECT_TRUE(log.hasContext("toPublicKeyDer_shortFmt"));
    EXPECT_EQ(toBytes(out), osslEncode(m_pkey.get(), false, "DER", "SubjectPublicKeyInfo", false));

    EccKey back;
    ASSERT_TRUE(reload(back, out, log));
    EXPECT_TRUE(sameKey(back, m_pkey.get(), c, false));
}

TEST_P(DerExportCurve, LongSpkiHasTheTemplateSizeAndOpenSslReadsIt) {
    const CurveInfo &c = GetParam();
    DataBuffer out;
    LogRecorder log;
    ASSERT_TRUE(m_key.toPublicKeyDer_longFmt(out, log));
    EXPECT_TRUE(out.isSensitive());
    EXPECT_TRUE(log.hasContext("toPublicKeyDer"));

    if (explicitSize(c) == 0) {
        // No explicit form: the short form is written.
        EXPECT_EQ(toBytes(out), osslEncode(m_pkey.get(), false, "DER", "SubjectPublicKeyInfo", false));
        return;
    }
    EXPECT_EQ((int)out.getSize(), explicitSize(c));
    PkeyPtr theirs = osslDecode(toBytes(out), false);
    ASSERT_TRUE(theirs) << "OpenSSL refused our long-form SubjectPublicKeyInfo";
    EXPECT_FALSE(osslHasNamedGroup(theirs.get()));
    EXPECT_TRUE(osslGroupIs(theirs.get(), c));
    EXPECT_EQ(osslPubPoint(theirs.get()), osslPubPoint(m_pkey.get()));

    EccKey back;
    ASSERT_TRUE(reload(back, out, log)) << log.toText();
    EXPECT_TRUE(sameKey(back, m_pkey.get(), c, false));
}

// With EMIT_ECC_PKCS1_PUBKEY the SEC 1 output is OpenSSL's own; without it, OpenSSL's with the public key
// left out.
TEST_P(DerExportCurve, Sec1IsOpenSslsBytes) {
    const CurveInfo &c = GetParam();
    DataBuffer out;
    LogRecorder log;
    ASSERT_TRUE(m_key.toEccPkcs1PrivateKeyDer(out, log));
    EXPECT_TRUE(out.isSensitive());
    EXPECT_TRUE(log.hasContext("toEccPkcs1PrivateKeyDer"));
    EXPECT_EQ(osslSequenceLength(toBytes(out)), 3);
    EVP_PKEY_set_int_param(m_pkey.get(), OSSL_PKEY_PARAM_EC_INCLUDE_PUBLIC, 0);
    EXPECT_EQ(toBytes(out), osslEncode(m_pkey.get(), true, "DER", "type-specific", false));
    EVP_PKEY_set_int_param(m_pkey.get(), OSSL_PKEY_PARAM_EC_INCLUDE_PUBLIC, 1);

    PkeyPtr theirs = osslDecode(toBytes(out), true);
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(sameKey(m_key, theirs.get(), c, true));
    EccKey back;
    ASSERT_TRUE(reload(back, out, log));
    EXPECT_TRUE(sameKey(back, m_pkey.get(), c, true));

    LogRecorder withPub;
    withPub.m_options.setString("FOO,EMIT_ECC_PKCS1_PUBKEY,BAR");
    ASSERT_TRUE(m_key.toEccPkcs1PrivateKeyDer(out, withPub));
    EXPECT_EQ(osslSequenceLength(toBytes(out)), 4);
    EXPECT_EQ(toBytes(out), osslEncode(m_pkey.get(), true, "DER", "type-specific", false));
    EccKey back2;
    LogRecorder log2;
    ASSERT_TRUE(reload(back2, out, log2));
    EXPECT_TRUE(sameKey(back2, m_pkey.get(), c, true));
}

TEST_P(DerExportCurve, Pkcs8LoadsInOpenSsl) {
    const CurveInfo &c = GetParam();
    for (bool withPub : {false, true}) {
        SCOPED_TRACE(withPub ? "with public key" : "without public key");
        DataBuffer out;
        LogRecorder log;
        if (withPub)
            log.m_options.setString("EMIT_ECC_PKCS1_PUBKEY");
        ASSERT_TRUE(m_key.toEccPkcs8PrivateKeyDer(out, log));
        EXPECT_TRUE(out.isSensitive());
        EXPECT_TRUE(log.hasContext("toEccPkcs8PrivateKeyDer"));
        EXPECT_EQ(osslSequenceLength(toBytes(out)), 3);

        const unsigned char *p = out.getData2();
        PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, (long)out.getSize());
        ASSERT_NE(p8, nullptr);
        EVP_PKEY *theirs = EVP_PKCS82PKEY(p8);
        PKCS8_PRIV_KEY_INFO_free(p8);
        ASSERT_NE(theirs, nullptr);
        EXPECT_TRUE(sameKey(m_key, theirs, c, true));
        EVP_PKEY_free(theirs);

        EccKey back;
        ASSERT_TRUE(reload(back, out, log));
        EXPECT_TRUE(sameKey(back, m_pkey.get(), c, true));
    }
}

TEST_P(DerExportCurve, Pkcs11FormHoldsVersionAndScalarOnly) {
    DataBuffer out;
    LogRecorder log;
    ASSERT_TRUE(m_key.toEccPkcs1PrivateKeyDer_forPkcs11(out, log));
    EXPECT_TRUE(out.isSensitive());
    EXPECT_TRUE(log.hasContext("toEccPkcs1PrivateKeyDer_forPkcs11"));
    BnPtr d = osslPrivScalar(m_pkey.get());
    Bytes dBytes((size_t)BN_num_bytes(d.get()));
    BN_bn2bin(d.get(), dBytes.data());
    EXPECT_EQ(toBytes(out), der::seq({der::integer(1), der::octets(dBytes)}));
}

TEST_P(DerExportCurve, PemWritersLoadInOpenSsl) {
    const CurveInfo &c = GetParam();
    for (bool shortFormat : {true, false}) {
        StringBuffer pem("keep:");
        LogRecorder log;
        ASSERT_TRUE(m_key.toEccPublicKeyPem(shortFormat, pem, log));
        EXPECT_TRUE(log.hasContext("toEccPublicKeyPem"));
        std::string text = pem.getString();
        ASSERT_EQ(text.rfind("keep:-----BEGIN PUBLIC KEY-----\n", 0), 0u) << text;  // appended to out
        PkeyPtr theirs = osslDecode(toBytes(text.substr(5)), false);
        ASSERT_TRUE(theirs);
        EXPECT_TRUE(osslGroupIs(theirs.get(), c));
        EXPECT_EQ(osslHasNamedGroup(theirs.get()), shortFormat || explicitSize(c) == 0);
        EXPECT_EQ(osslPubPoint(theirs.get()), osslPubPoint(m_pkey.get()));
    }
    for (bool pkcs1 : {true, false}) {
        StringBuffer pem;
        LogRecorder log;
        ASSERT_TRUE(m_key.toEccPrivateKeyPem(pkcs1, pem, log));
        EXPECT_TRUE(log.hasContext("toEccPrivateKeyPem"));
        std::string text = pem.getString();
        ASSERT_EQ(text.rfind("-----BEGIN EC PRIVATE KEY-----\n", 0), 0u) << text;
        EXPECT_NE(text.find("\n-----END EC PRIVATE KEY-----\n"), std::string::npos);
        // OpenSSL 3 reads SEC 1 and PKCS #8 alike under this label.
        PkeyPtr theirs = osslDecode(toBytes(text), true);
        ASSERT_TRUE(theirs) << (pkcs1 ? "SEC 1" : "PKCS #8");
        EXPECT_TRUE(sameKey(m_key, theirs.get(), c, true));

        StringBuffer label;
        DataBuffer der;
        ASSERT_TRUE(_tvPublicKey::pemToDer(text.c_str(), label, der, log));
        EccKey back;
        ASSERT_TRUE(back.loadEccDer(der, log));
        EXPECT_TRUE(sameKey(back, m_pkey.get(), c, true));
    }
}

// d is written at its minimal length, not padded to the curve size; OpenSSL reads it either way.
TEST_P(DerExportCurve, SmallScalarIsWrittenMinimal) {
    const CurveInfo &c = GetParam();
    BnPtr d(BN_new());
    BN_set_word(d.get(), 0x1234);
    PkeyPtr pkey = osslKeyFromScalar(c, d.get());
    EccKey key;
    setEccKeyFrom(pkey.get(), c, key);
    DataBuffer out;
    LogRecorder log;
    ASSERT_TRUE(key.toEccPkcs1PrivateKeyDer(out, log));
    Bytes expected = der::seq({der::integer(1), der::octets({0x12, 0x34}), der::ctx(0, {der::oid(c.oid)})});
    EXPECT_EQ(toBytes(out), expected);
    PkeyPtr theirs = osslDecode(toBytes(out), true);
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(sameKey(key, theirs.get(), c, true));
}

TEST_P(DerExportCurve, PublicKeyHasNoPrivateForms) {
    EccKey pub;
    PkeyPtr pubOnly = osslPublicOnly(m_pkey.get());
    setEccKeyFrom(pubOnly.get(), GetParam(), pub);
    DataBuffer out;
    out.append("old", 3);
    {
        LogRecorder log;
        EXPECT_FALSE(pub.toEccPkcs8PrivateKeyDer(out, log));
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"Not a private key."}));
        EXPECT_EQ(out.getSize(), 0u);
    }
    {
        LogRecorder log;
        EXPECT_FALSE(pub.toEccPkcs1PrivateKeyDer(out, log));
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"k is empty"}));
    }
    {
        LogRecorder log;
        EXPECT_FALSE(pub.toEccPkcs1PrivateKeyDer_forPkcs11(out, log));
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"k is empty"}));
    }
    {
        StringBuffer pem;
        LogRecorder log;
        EXPECT_FALSE(pub.toEccPrivateKeyPem(false, pem, log));
        EXPECT_EQ(pem.getSize(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(AllCurves, DerExportCurve, ::testing::ValuesIn(allCurves()), curveParamName);

// The key's PKCS #8 attributes follow the private key, where OpenSSL finds them.
TEST(DerExport, Pkcs8CarriesTheKeysAttributes) {
    const CurveInfo &c = curveInfo("secp384r1");
    TestPrng prng(testSeed() ^ 0x8);
    PkeyPtr pkey = osslRandomKey(c, prng);
    EccKey key;
    setEccKeyFrom(pkey.get(), c, key);

    // [0] IMPLICIT SET { Attribute { OID friendlyName-ish, SET { UTF8String "k" } } }
    Bytes attr = der::seq({der::oid("1.2.840.113549.1.9.20"), der::tlv(0x31, der::tlv(0x1E, {0, 'k'}))});
    Bytes attrs = der::tlv(0xA0, attr);
    LogRecorder log;
    unsigned consumed = 0;
    _tvAsn1 *node = _tvAsn1::DecodeToAsn(attrs.data(), (unsigned)attrs.size(), consumed, log);
    ASSERT_NE(node, nullptr);
    key.setPkcs8Attributes(node);

    DataBuffer out;
    ASSERT_TRUE(key.toEccPkcs8PrivateKeyDer(out, log));
    EXPECT_EQ(osslSequenceLength(toBytes(out)), 4);
    const unsigned char *p = out.getData2();
    PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, (long)out.getSize());
    ASSERT_NE(p8, nullptr);
    EXPECT_EQ(sk_X509_ATTRIBUTE_num(PKCS8_pkey_get0_attrs(p8)), 1);
    EVP_PKEY *theirs = EVP_PKCS82PKEY(p8);
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_NE(theirs, nullptr);
    EXPECT_TRUE(sameKey(key, theirs, c, true));
    EVP_PKEY_free(theirs);
}

// The checked-in templates hold the SEC 2 parameters of their curves (compared with the catalogue and
// with OpenSSL's explicit encoding), in the widths the long form has always used.
TEST(DerExport, TemplatesHoldTheCurveParameters) {
    struct Row {
        const char *curve;
        int size;
        unsigned aLen;
        unsigned bLen;
        bool seed;
    };
    const Row rows[] = {{"secp256r1", 335, 32, 32, true},
                        {"secp384r1", 464, 48, 48, true},
                        {"secp521r1", 608, 66, 65, true},
                        {"secp256k1", 248, 1, 1, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.curve);
        const CurveInfo &c = curveInfo(r.curve);
        const char *tmpl = explicitSpkiTemplate(r.curve);
        ASSERT_NE(tmpl, nullptr);
        DataBuffer db;
        ASSERT_TRUE(db.appendEncoded(tmpl, "base64"));
        ASSERT_EQ((int)db.getSize(), r.size);

        // OpenSSL reads the template as an explicit-parameter key on exactly this curve.
        PkeyPtr pkey = osslDecode(toBytes(db), false);
        ASSERT_TRUE(pkey);
        EXPECT_TRUE(osslGroupIs(pkey.get(), c));
        EXPECT_FALSE(osslHasNamedGroup(pkey.get()));

        EccCurve curve;
        LogNull quiet;
        ASSERT_TRUE(curve.loadCurveByName(r.curve, quiet));
        auto hexInt = [](const char *h) {
            BIGNUM *bn = nullptr;
            BN_hex2bn(&bn, h);
            return BnPtr(bn);
        };
        // Walk the template: SEQ { SEQ { OID, SEQ params }, BIT STRING }.
        LogRecorder log;
        unsigned consumed = 0;
        _tvAsn1 *root = _tvAsn1::DecodeToAsn(db.getData2(), db.getSize(), consumed, log);
        ASSERT_NE(root, nullptr);
        RefCountedObjectOwner owner(root);
        _tvAsn1 *params = root->getAsnPart(0)->getAsnPart(1);
        ASSERT_NE(params, nullptr);
        ASSERT_EQ(params->numAsnParts(), 6);
        EXPECT_EQ(params->getAsnPart(0)->asnIntValue(), 1);
        EXPECT_EQ(params->getAsnPart(5)->asnIntValue(), 1);
        auto contentBn = [](_tvAsn1 *n) {
            DataBuffer b;
            n->getAsnContent(b);
            return BnPtr(BN_bin2bn(b.getData2(), (int)b.getSize(), nullptr));
        };
        EXPECT_EQ(BN_cmp(contentBn(params->getAsnPart(1)->getAsnPart(1)).get(),
                         hexInt(curve.m_p.getString()).get()),
                  0);
        _tvAsn1 *ab = params->getAsnPart(2);
        DataBuffer a, b;
        ab->getAsnPart(0)->getAsnContent(a);
        ab->getAsnPart(1)->getAsnContent(b);
        EXPECT_EQ(a.getSize(), r.aLen);
        EXPECT_EQ(b.getSize(), r.bLen);
        EXPECT_EQ(BN_cmp(contentBn(ab->getAsnPart(1)).get(), hexInt(curve.m_b.getString()).get()), 0);
        EXPECT_EQ(ab->numAsnParts(), r.seed ? 3 : 2);
        std::string gHex = std::string("04") + curve.m_Gx.getString() + curve.m_Gy.getString();
        DataBuffer g;
        params->getAsnPart(3)->getAsnContent(g);
        BnPtr gx = hexInt(curve.m_Gx.getString());
        BnPtr gy = hexInt(curve.m_Gy.getString());
        Bytes gWant(1 + 2 * c.byteLen);
        gWant[0] = 4;
        BN_bn2binpad(gx.get(), gWant.data() + 1, c.byteLen);
        BN_bn2binpad(gy.get(), gWant.data() + 1 + c.byteLen, c.byteLen);
        EXPECT_EQ(toBytes(g), gWant);
        EXPECT_EQ(BN_cmp(contentBn(params->getAsnPart(4)).get(), hexInt(curve.m_order.getString()).get()), 0);
        if (r.seed) {
            // The seed is OpenSSL's (SEC 2's) seed for the curve.
            Bytes theirs = osslEncode(pkey.get(), false, "DER", "SubjectPublicKeyInfo", true);
            DataBuffer seed;
            ab->getAsnPart(2)->getAsnContent(seed);
            Bytes seedBytes = toBytes(seed);
            EXPECT_EQ(seedBytes.size(), 21u);  // unused-bits byte and 20 bytes
            EXPECT_NE(std::search(theirs.begin(), theirs.end(), seedBytes.begin(), seedBytes.end()),
                      theirs.end());
        }
    }
    EXPECT_EQ(explicitSpkiTemplate("brainpoolp256r1"), nullptr);
    EXPECT_EQ(explicitSpkiTemplate("secp224r1"), nullptr);
}

// The checked-in base64 is what the generator script builds today from OpenSSL's SEC 2 parameters.
TEST(DerExport, TemplatesMatchTheirGenerator) {
    if (!haveTool("python3") || !haveTool("openssl"))
        GTEST_SKIP() << "python3 or openssl not installed: template generator not rerun";
    std::string out;
    ASSERT_EQ(runCommand("python3 " + shellQuote(interopDir() + "/make_explicit_templates.py"), out, false),
              0)
        << out;
    std::istringstream lines(out);
    std::string line, curve, text;
    std::map<std::string, std::string> generated;
    while (std::getline(lines, line)) {
        if (line.rfind("// ", 0) == 0) {
            curve = line.substr(3, line.find(':') - 3);
        } else if (!line.empty()) {
            size_t a = line.find('"'), b = line.rfind('"');
            ASSERT_NE(a, b) << line;
            generated[curve] += line.substr(a + 1, b - a - 1);
        }
    }
    ASSERT_EQ(generated.size(), 4u);
    for (const auto &g : generated) {
        const char *tmpl = explicitSpkiTemplate(g.first.c_str());
        ASSERT_NE(tmpl, nullptr) << g.first;
        EXPECT_EQ(g.second, tmpl) << g.first;
    }
}

TEST(DerExport, UnexportablePointFailsThePublicForms) {
    for (const char *name : {"secp256r1", "brainpoolp256r1"}) {
        EccKey key;
        LogNull quiet;
        ASSERT_TRUE(key.m_curve.loadCurveByName(name, quiet));
        Bytes huge(300, 0x42);
        ASSERT_TRUE(TovarMp::mpint_from_bytes(key.m_pubPoint.m_y, huge.data(), (unsigned)huge.size()));
        TovarMp::mp_set(key.m_pubPoint.m_x, 7);
        DataBuffer out;
        LogRecorder log;
        EXPECT_FALSE(key.toPublicKeyDer_shortFmt(out, log)) << name;
        EXPECT_FALSE(key.toPublicKeyDer_longFmt(out, log)) << name;
        StringBuffer pem;
        EXPECT_FALSE(key.toEccPublicKeyPem(true, pem, log)) << name;
        EXPECT_EQ(pem.getSize(), 0u);
        EXPECT_TRUE(log.errors().empty()) << log.errorText();  // these writers have no message of their own
    }
}

TEST(DerExport, LongFormForABrainpoolKeyIsTheShortForm) {
    const CurveInfo &c = curveInfo("brainpoolp256r1");
    TestPrng prng(testSeed() ^ 0xB);
    PkeyPtr pkey = osslRandomKey(c, prng);
    EccKey key;
    setEccKeyFrom(pkey.get(), c, key);
    DataBuffer longDer, shortDer;
    LogRecorder log;
    ASSERT_TRUE(key.toPublicKeyDer_longFmt(longDer, log));
    ASSERT_TRUE(key.toPublicKeyDer_shortFmt(shortDer, log));
    EXPECT_TRUE(longDer.equals(shortDer));
    EXPECT_EQ(longDer.getSize(), 92u);
}

}  // namespace
