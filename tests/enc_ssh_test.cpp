// SSH key-type names, public-key blobs and fingerprints, and the PuTTY/OpenSSH private-blob loader,
// checked against ssh-keygen and puttygen.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "ecc/ecckey.h"
#include "support/Hash.h"
#include "support/OsslKey.h"
#include "support/ToolRunner.h"

using namespace ecckey;
using namespace ecckey_test;

namespace {

void putString(Bytes &out, const Bytes &b) {
    unsigned n = (unsigned)b.size();
    out.push_back((unsigned char)(n >> 24));
    out.push_back((unsigned char)(n >> 16));
    out.push_back((unsigned char)(n >> 8));
    out.push_back((unsigned char)n);
    out.insert(out.end(), b.begin(), b.end());
}

// A cursor over SSH wire data; every read checks the length first.
struct SshReader {
    const Bytes &data;
    size_t pos = 0;
    bool ok = true;
    explicit SshReader(const Bytes &d) : data(d) {}
    unsigned u32() {
        if (!ok || data.size() - pos < 4)
            return ok = false, 0;
        unsigned v = (unsigned)data[pos] << 24 | (unsigned)data[pos + 1] << 16 |
                     (unsigned)data[pos + 2] << 8 | data[pos + 3];
        pos += 4;
        return v;
    }
    Bytes string() {
        unsigned n = u32();
        if (!ok || data.size() - pos < n)
            return ok = false, Bytes{};
        Bytes b(data.begin() + (long)pos, data.begin() + (long)(pos + n));
        pos += n;
        return b;
    }
};

const char *ppkType(const std::string &curve) {
    static const std::pair<const char *, const char *> table[] = {
        {"secp256r1", "ecdsa-sha2-nistp256"},
        {"secp384r1", "ecdsa-sha2-nistp384"},
        {"secp521r1", "ecdsa-sha2-nistp512"},
        {"secp256k1", "ecdsa-sha2-secp256k1"},
        {"secp192r1", "ecdsa-sha2-nistp192"},
        {"secp224r1", "ecdsa-sha2-nistp224"},
        {"brainpoolp160r1", "ecdsa-sha2-brainpoolP160r1"},
        {"brainpoolp192r1", "ecdsa-sha2-brainpoolP192r1"},
        {"brainpoolp224r1", "ecdsa-sha2-brainpoolP224r1"},
        {"brainpoolp256r1", "ecdsa-sha2-brainpoolP256r1"},
        {"brainpoolp320r1", "ecdsa-sha2-brainpoolP320r1"},
        {"brainpoolp384r1", "ecdsa-sha2-brainpoolP384r1"},
        {"brainpoolp512r1", "ecdsa-sha2-brainpoolP512r1"},
    };
    for (const auto &row : table)
        if (curve == row.first)
            return row.second;
    return nullptr;
}

const char *sshCurveId(const std::string &curve) {
    if (curve == "secp224r1")
        return "nistp224";
    if (curve == "secp384r1")
        return "nistp384";
    if (curve == "secp521r1")
        return "nistp521";
    if (curve == "secp256k1")
        return "nistk256";
    return "nistp256";
}

Bytes expectedBlob(const CurveInfo &c, EVP_PKEY *pkey) {
    std::string id = sshCurveId(c.name);
    Bytes blob;
    putString(blob, toBytes("ecdsa-sha2-" + id));
    putString(blob, toBytes(id));
    putString(blob, osslPubPoint(pkey));
    return blob;
}

class SshCurve : public ::testing::TestWithParam<CurveInfo> {
  protected:
    void SetUp() override {
        TestPrng prng(curveSeed(GetParam(), 1));
        m_pkey = osslRandomKey(GetParam(), prng);
        setEccKeyFrom(m_pkey.get(), GetParam(), m_key);
    }
    PkeyPtr m_pkey;
    EccKey m_key;
};

TEST_P(SshCurve, Names) {
    const CurveInfo &c = GetParam();
    StringBuffer out("x:");
    LogRecorder log;
    ASSERT_TRUE(m_key.m_curve.getPpkType(out, log));
    EXPECT_EQ(std::string(out.getString()), std::string("x:") + ppkType(c.name));  // appended
    EXPECT_TRUE(log.hasContext("getPpkType"));
    EXPECT_STREQ(m_key.m_curve.puttyCurveName(), sshCurveId(c.name));
}

TEST_P(SshCurve, PublicKeyBlobLayout) {
    DataBuffer out;
    out.append("stale", 5);
    LogRecorder log;
    ASSERT_TRUE(m_key.puttyPublicKeyBlob(out, log));
    EXPECT_EQ(toBytes(out), expectedBlob(GetParam(), m_pkey.get()));
}

TEST_P(SshCurve, FingerprintDigestHashesTheBlob) {
    Bytes blob = expectedBlob(GetParam(), m_pkey.get());
    for (int alg : {HASH_SHA256, HASH_MD5, HASH_SHA1}) {
        DataBuffer out;
        out.append("stale", 5);
        LogRecorder log;
        ASSERT_TRUE(m_key.calc_fingerprint_digest(alg, out, log));
        DataBuffer want;
        ASSERT_TRUE(_tvHash::doHash(blob.data(), (unsigned)blob.size(), alg, want));
        EXPECT_TRUE(out.equals(want)) << alg;
    }
    // Independently of the library's hash service: SHA-256 through OpenSSL.
    unsigned char md[32];
    unsigned mdLen = 0;
    EVP_Digest(blob.data(), blob.size(), md, &mdLen, EVP_sha256(), nullptr);
    DataBuffer out;
    LogRecorder log;
    ASSERT_TRUE(m_key.calc_fingerprint_digest(HASH_SHA256, out, log));
    EXPECT_TRUE(out.equals(md, mdLen));
}

TEST_P(SshCurve, FingerprintLine) {
    const CurveInfo &c = GetParam();
    Bytes blob = expectedBlob(c, m_pkey.get());
    unsigned char md[16];
    unsigned mdLen = 0;
    EVP_Digest(blob.data(), blob.size(), md, &mdLen, EVP_md5(), nullptr);
    std::string pairs;
    char buf[4];
    for (unsigned i = 0; i < 16; ++i) {
        snprintf(buf, sizeof buf, "%02x", md[i]);
        pairs += (i ? ":" : "") + std::string(buf);
    }
    StringBuffer out("stale");
    LogRecorder log;
    ASSERT_TRUE(m_key.calc_fingerprint(out, log));
    // The bit count is m_byteLen * 8: 528 for P-521.
    EXPECT_EQ(std::string(out.getString()), std::string("ecdsa-sha2-") + sshCurveId(c.name) + " " +
                                                std::to_string(c.byteLen * 8) + " " + pairs);
}

// The public blob's point and the private scalar in either blob form load back to the same key. The curve
// goes by its catalogue name: the blob's identifier is "nistp256" for curves SSH has no name for.
TEST_P(SshCurve, PrivateBlobRoundTrip) {
    const CurveInfo &c = GetParam();
    DataBuffer blob;
    LogRecorder log;
    ASSERT_TRUE(m_key.puttyPublicKeyBlob(blob, log));
    Bytes blobBytes = toBytes(blob);
    SshReader r(blobBytes);
    Bytes keyType = r.string();
    Bytes curveId = r.string();
    Bytes point = r.string();
    ASSERT_TRUE(r.ok);

    DataBuffer dMpint;
    ASSERT_TRUE(TovarMp::unsigned_mpint_to_db(m_key.m_privKey, dMpint));
    Bytes shortForm;
    putString(shortForm, toBytes(dMpint));
    Bytes fourFields;
    putString(fourFields, keyType);
    putString(fourFields, curveId);
    putString(fourFields, point);
    putString(fourFields, toBytes(dMpint));

    // d of 53 bytes or more only fits the four-field form.
    std::vector<Bytes> forms{fourFields};
    if (shortForm.size() < 57)
        forms.push_back(shortForm);
    for (const Bytes &priv : forms) {
        EccKey key;
        DataBuffer pointDb = toDb(point);
        DataBuffer privDb = toDb(priv);
        ASSERT_TRUE(key.loadPrivateFromPuttySsh(c.name, pointDb, privDb, log)) << log.toText();
        EXPECT_TRUE(sameKey(key, m_pkey.get(), c, true));
    }
}

INSTANTIATE_TEST_SUITE_P(AllCurves, SshCurve, ::testing::ValuesIn(allCurves()), curveParamName);

TEST(SshNames, EmptyCurveIsUnsupported) {
    EccKey key;
    StringBuffer out;
    LogRecorder log;
    EXPECT_FALSE(key.m_curve.getPpkType(out, log));
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"Unsupported ecdsa curve."}));
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_STREQ(key.m_curve.puttyCurveName(), "nistp256");
}

// A point that cannot be exported (a coordinate of more than 256 bytes) leaves the two name fields in the
// blob, fails the fingerprints, and leaves the fingerprint line untouched.
TEST(SshBlob, UnexportablePoint) {
    EccKey key;
    LogNull quiet;
    ASSERT_TRUE(key.m_curve.loadCurveByName("secp384r1", quiet));
    Bytes huge(300, 0x42);
    ASSERT_TRUE(TovarMp::mpint_from_bytes(key.m_pubPoint.m_x, huge.data(), (unsigned)huge.size()));
    TovarMp::mp_set(key.m_pubPoint.m_y, 7);

    DataBuffer blob;
    LogRecorder log;
    EXPECT_FALSE(key.puttyPublicKeyBlob(blob, log));
    Bytes names;
    putString(names, toBytes("ecdsa-sha2-nistp384"));
    putString(names, toBytes("nistp384"));
    EXPECT_EQ(toBytes(blob), names);
    EXPECT_TRUE(log.hasContext("puttyPublicKeyBlob"));

    DataBuffer digest;
    digest.append("stale", 5);
    EXPECT_FALSE(key.calc_fingerprint_digest(HASH_SHA256, digest, log));
    EXPECT_EQ(digest.getSize(), 0u);
    StringBuffer line("untouched");
    EXPECT_FALSE(key.calc_fingerprint(line, log));
    EXPECT_STREQ(line.getString(), "untouched");
}

// ---- ssh-keygen ----

class SshKeygen : public ::testing::TestWithParam<const char *> {};

// For the curves OpenSSH knows, our blob is what ssh-keygen derives from OpenSSL's SubjectPublicKeyInfo,
// our fingerprint digest is its MD5 fingerprint, and it reads our private-key PEM (both structures).
TEST_P(SshKeygen, BlobAndFingerprintMatch) {
    if (!haveTool("ssh-keygen"))
        GTEST_SKIP() << "ssh-keygen not installed: OpenSSH interop not checked";
    const CurveInfo &c = curveInfo(GetParam());
    TempDir dir;
    for (int i = 0; i < testIterations(2); ++i) {
        TestPrng prng(curveSeed(c, 10 + i));
        PkeyPtr pkey = osslRandomKey(c, prng);
        EccKey key;
        setEccKeyFrom(pkey.get(), c, key);
        LogRecorder log;

        ASSERT_TRUE(writeFile(dir.file("pub.pem"),
                              osslEncode(pkey.get(), false, "PEM", "SubjectPublicKeyInfo", false)));
        std::string line;
        ASSERT_EQ(runCommand("ssh-keygen -i -m PKCS8 -f " + shellQuote(dir.file("pub.pem")), line, false), 0)
            << line;
        std::istringstream fields(line);
        std::string type, b64;
        fields >> type >> b64;
        EXPECT_EQ(type, std::string("ecdsa-sha2-") + sshCurveId(c.name));
        DataBuffer blob;
        ASSERT_TRUE(key.puttyPublicKeyBlob(blob, log));
        EXPECT_EQ(base64(toBytes(blob)), b64);

        ASSERT_TRUE(writeFile(dir.file("pub.ssh"), line));
        std::string fp;
        ASSERT_EQ(runCommand("ssh-keygen -l -E md5 -f " + shellQuote(dir.file("pub.ssh")), fp, false), 0)
            << fp;
        size_t at = fp.find("MD5:");
        ASSERT_NE(at, std::string::npos) << fp;
        std::string theirPairs = fp.substr(at + 4, 47);
        StringBuffer ours;
        ASSERT_TRUE(key.calc_fingerprint(ours, log));
        std::string oursText = ours.getString();
        EXPECT_EQ(oursText.substr(oursText.size() - 47), theirPairs);
        // ssh-keygen counts the true bits (521); we report m_byteLen * 8.
        EXPECT_EQ(fp.substr(0, fp.find(' ')),
                  std::to_string(std::string(c.name) == "secp521r1" ? 521 : c.byteLen * 8));

        for (bool pkcs1 : {true, false}) {
            StringBuffer pem;
            ASSERT_TRUE(key.toEccPrivateKeyPem(pkcs1, pem, log));
            std::string path = dir.file(pkcs1 ? "sec1.pem" : "pkcs8.pem");
            ASSERT_TRUE(writeFile(path, std::string(pem.getString())));
            std::string derived;
            runCommand("chmod 600 " + shellQuote(path), derived);
            ASSERT_EQ(runCommand("ssh-keygen -y -f " + shellQuote(path), derived, false), 0)
                << (pkcs1 ? "SEC 1" : "PKCS #8") << " under EC PRIVATE KEY: " << derived;
            EXPECT_EQ(derived.substr(0, derived.find_first_of(" \n", derived.find(' ') + 1)),
                      type + " " + b64);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OpenSshCurves, SshKeygen, ::testing::Values("secp256r1", "secp384r1", "secp521r1"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param);
                         });

// ---- Private blobs ----

struct PpkFile {
    std::string keyType;
    Bytes publicBlob;
    Bytes privateBlob;
};

bool readPpk(const std::string &text, PpkFile &ppk) {
    std::istringstream in(text);
    std::string line;
    auto readLines = [&](int n) {
        std::string b64;
        for (int i = 0; i < n && std::getline(in, line); ++i)
            b64 += line;
        return unbase64(b64);
    };
    bool encrypted = true;
    while (std::getline(in, line)) {
        if (line.rfind("PuTTY-User-Key-File-", 0) == 0)
            ppk.keyType = line.substr(line.find(": ") + 2);
        if (line == "Encryption: none")
            encrypted = false;
        if (line.rfind("Public-Lines: ", 0) == 0)
            ppk.publicBlob = readLines(std::stoi(line.substr(14)));
        if (line.rfind("Private-Lines: ", 0) == 0)
            ppk.privateBlob = readLines(std::stoi(line.substr(15)));
    }
    return !encrypted && !ppk.publicBlob.empty() && !ppk.privateBlob.empty();
}

// The curve identifier and point of a public-key blob.
bool splitPublicBlob(const Bytes &blob, std::string &curveId, Bytes &point) {
    SshReader r(blob);
    r.string();
    Bytes id = r.string();
    point = r.string();
    curveId.assign(id.begin(), id.end());
    return r.ok && r.pos == blob.size();
}

class PuttyKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveTool("puttygen"))
            GTEST_SKIP() << "puttygen (putty-tools) not installed: PuTTY interop not checked";
    }
    // Generates a key with puttygen, reads its .ppk and the OpenSSH/PEM export OpenSSL decodes.
    void generate(int bits, PpkFile &ppk, PkeyPtr &exported) {
        std::string out;
        std::string ppkPath = m_dir.file("k" + std::to_string(bits) + ".ppk");
        std::string pemPath = m_dir.file("k" + std::to_string(bits) + ".pem");
        ASSERT_EQ(runCommand("puttygen -t ecdsa -b " + std::to_string(bits) + " -o " + shellQuote(ppkPath) +
                                 " --new-passphrase /dev/null",
                             out),
                  0)
            << out;
        ASSERT_TRUE(readPpk(readTextFile(ppkPath), ppk));
        ASSERT_EQ(runCommand("puttygen " + shellQuote(ppkPath) + " -O private-openssh -o " +
                                 shellQuote(pemPath) + " --old-passphrase /dev/null",
                             out),
                  0)
            << out;
        Bytes pem;
        ASSERT_TRUE(readFile(pemPath, pem));
        exported = osslDecode(pem, true);
        ASSERT_TRUE(exported) << "OpenSSL could not read puttygen's export";
    }
    TempDir m_dir;
};

// A .ppk holds the public blob and, for ECDSA, a private blob that is one mpint: the short form.
TEST_F(PuttyKeys, Nistp256AndNistp384LoadAsPuttygenExportsThem) {
    for (int bits : {256, 384}) {
        SCOPED_TRACE(bits);
        for (int i = 0; i < testIterations(2); ++i) {
            PpkFile ppk;
            PkeyPtr exported;
            generate(bits, ppk, exported);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(ppk.keyType, "ecdsa-sha2-nistp" + std::to_string(bits));
            EXPECT_LT(ppk.privateBlob.size(), 57u);
            std::string curveId;
            Bytes point;
            ASSERT_TRUE(splitPublicBlob(ppk.publicBlob, curveId, point));

            EccKey key;
            LogRecorder log;
            DataBuffer pointDb = toDb(point);
            DataBuffer priv = toDb(ppk.privateBlob);
            ASSERT_TRUE(key.loadPrivateFromPuttySsh(curveId.c_str(), pointDb, priv, log)) << log.toText();
            EXPECT_TRUE(priv.isSensitive());
            EXPECT_TRUE(log.hasContext("loadPrivateFromPuttySsh"));
            EXPECT_TRUE(
                sameKey(key, exported.get(), curveInfo(bits == 256 ? "secp256r1" : "secp384r1"), true));

            // Our public blob for the loaded key is the .ppk's.
            DataBuffer blob;
            ASSERT_TRUE(key.puttyPublicKeyBlob(blob, log));
            EXPECT_EQ(toBytes(blob), ppk.publicBlob);
        }
    }
}

// A nistp521 private blob is an mpint of 66 bytes or more, so it crosses the 57-byte threshold and is read
// as the four-field form: its length and d are taken for the curve name, and the second name is missing.
TEST_F(PuttyKeys, Nistp521PrivateBlobIsRejected) {
    PpkFile ppk;
    PkeyPtr exported;
    generate(521, ppk, exported);
    if (HasFatalFailure())
        return;
    ASSERT_GE(ppk.privateBlob.size(), 57u);
    std::string curveId;
    Bytes point;
    ASSERT_TRUE(splitPublicBlob(ppk.publicBlob, curveId, point));
    EXPECT_EQ(curveId, "nistp521");

    EccKey key;
    LogRecorder log;
    DataBuffer pointDb = toDb(point);
    DataBuffer priv = toDb(ppk.privateBlob);
    EXPECT_FALSE(key.loadPrivateFromPuttySsh(curveId.c_str(), pointDb, priv, log));
    // The mpint's length prefix is read as the length of the curve name and d's bytes as the name, which
    // uses up the blob: the second name is missing.
    SshReader r(ppk.privateBlob);
    Bytes dBytes = r.string();
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.pos, ppk.privateBlob.size());
    std::string logged;
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"no alt curve name"}));
    EXPECT_TRUE(log.dataValue("curveName", logged));
    EXPECT_FALSE(log.dataValue("altCurveName", logged));
}

// The same blob shape, deterministic: 66 bytes of d without (and with) a zero byte.
TEST(PuttyBlobP521, BareMpintOfSixtySixBytes) {
    for (bool withZero : {false, true}) {
        Bytes d(66, 0x5A);
        d[0] = 0x01;
        if (withZero)
            d[30] = 0;
        Bytes blob;
        putString(blob, d);
        TestPrng prng(testSeed() ^ 0x521);
        PkeyPtr pkey = osslRandomKey(curveInfo("secp521r1"), prng);
        EccKey key;
        LogRecorder log;
        DataBuffer pointDb = toDb(osslPubPoint(pkey.get()));
        DataBuffer priv = toDb(blob);
        EXPECT_FALSE(key.loadPrivateFromPuttySsh("nistp521", pointDb, priv, log));
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"no alt curve name"}))
            << "zero byte in d: " << withZero;
    }
}

// The four-field form: keytype, curve, Q and d as they sit inside an unencrypted OpenSSH private key.
class OpenSshPrivate : public ::testing::TestWithParam<int> {};

TEST_P(OpenSshPrivate, PerKeyFieldsLoad) {
    if (!haveTool("ssh-keygen"))
        GTEST_SKIP() << "ssh-keygen not installed: OpenSSH interop not checked";
    int bits = GetParam();
    const CurveInfo &c = curveInfo(bits == 256 ? "secp256r1" : bits == 384 ? "secp384r1" : "secp521r1");
    TempDir dir;
    std::string out;
    std::string path = dir.file("id");
    ASSERT_EQ(
        runCommand(
            "ssh-keygen -q -t ecdsa -b " + std::to_string(bits) + " -N '' -C '' -f " + shellQuote(path), out),
        0)
        << out;
    std::string text = readTextFile(path);
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const std::string end = "-----END OPENSSH PRIVATE KEY-----";
    ASSERT_NE(text.find(begin), std::string::npos);
    Bytes file = unbase64(
        text.substr(text.find(begin) + begin.size(), text.find(end) - text.find(begin) - begin.size()));
    const std::string magic("openssh-key-v1\0", 15);
    ASSERT_GE(file.size(), magic.size());
    ASSERT_EQ(std::string(file.begin(), file.begin() + 15), magic);
    Bytes rest(file.begin() + 15, file.end());
    SshReader r(rest);
    Bytes cipher = r.string();
    r.string();  // kdf name
    r.string();  // kdf options
    unsigned numKeys = r.u32();
    r.string();  // public key
    Bytes privSection = r.string();
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(std::string(cipher.begin(), cipher.end()), "none");
    ASSERT_EQ(numKeys, 1u);

    SshReader p(privSection);
    unsigned check1 = p.u32();
    unsigned check2 = p.u32();
    EXPECT_EQ(check1, check2);
    size_t fieldsStart = p.pos;
    Bytes keyType = p.string();
    Bytes curveName = p.string();
    Bytes point = p.string();
    Bytes dMpint = p.string();
    ASSERT_TRUE(p.ok);
    Bytes fields(privSection.begin() + (long)fieldsStart, privSection.begin() + (long)p.pos);
    ASSERT_GE(fields.size(), 57u);

    EccKey key;
    LogRecorder log;
    DataBuffer pointDb = toDb(point);
    DataBuffer priv = toDb(fields);
    std::string curveText(curveName.begin(), curveName.end());
    ASSERT_TRUE(key.loadPrivateFromPuttySsh(curveText.c_str(), pointDb, priv, log)) << log.toText();
    std::string logged;
    ASSERT_TRUE(log.dataValue("curveName", logged));
    EXPECT_EQ(logged, std::string(keyType.begin(), keyType.end()));
    ASSERT_TRUE(log.dataValue("altCurveName", logged));
    EXPECT_EQ(logged, curveText);

    // ssh-keygen rewrites the same key as PEM, which OpenSSL reads.
    ASSERT_EQ(runCommand("ssh-keygen -q -p -m PEM -N '' -P '' -f " + shellQuote(path), out), 0) << out;
    Bytes pem;
    ASSERT_TRUE(readFile(path, pem));
    PkeyPtr theirs = osslDecode(pem, true);
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(sameKey(key, theirs.get(), c, true));
}

INSTANTIATE_TEST_SUITE_P(OpenSshCurves, OpenSshPrivate, ::testing::Values(256, 384, 521));

// ---- Loader edge cases, on P-256 ----

class PuttyBlob : public ::testing::Test {
  protected:
    void SetUp() override {
        TestPrng prng(testSeed() ^ 0x99);
        m_pkey = osslRandomKey(curveInfo("secp256r1"), prng);
        m_point = osslPubPoint(m_pkey.get());
    }
    bool load(EccKey &key, const Bytes &blob, LogRecorder &log, const char *curve = "nistp256") {
        DataBuffer pointDb = toDb(m_point);
        DataBuffer priv = toDb(blob);
        return key.loadPrivateFromPuttySsh(curve, pointDb, priv, log);
    }
    static Bytes mpint(size_t len, unsigned char first) {
        Bytes b;
        Bytes v(len, 0x11);
        v[0] = first;
        putString(b, v);
        return b;
    }
    Bytes fourFields(const Bytes &d) {
        Bytes b;
        putString(b, toBytes("ecdsa-sha2-nistp256"));
        putString(b, toBytes("nistp256"));
        putString(b, m_point);
        putString(b, d);
        return b;
    }
    PkeyPtr m_pkey;
    Bytes m_point;
};

TEST_F(PuttyBlob, ThresholdIs57Bytes) {
    {
        // 56 bytes: one mpint of 52 bytes, read as d whatever its size.
        EccKey key;
        LogRecorder log;
        ASSERT_TRUE(load(key, mpint(52, 0x01), log)) << log.toText();
        EXPECT_EQ(key.m_keyType, 1);
        EXPECT_EQ(hexOf(key.m_privKey), "1" + std::string(102, '1'));
    }
    {
        // 57 bytes: the four-field form, whose first "string" is the mpint's 53 bytes.
        EccKey key;
        LogRecorder log;
        EXPECT_FALSE(load(key, mpint(53, 0x01), log));
        EXPECT_EQ(log.errors(), (std::vector<std::string>{"no alt curve name"}));
    }
}

TEST_F(PuttyBlob, FourFieldFormTakesTheSeparatePoint) {
    BnPtr d = osslPrivScalar(m_pkey.get());
    Bytes dBytes(33, 0);  // with an mpint's leading zero byte
    BN_bn2binpad(d.get(), dBytes.data() + 1, 32);
    Bytes embedded = m_point;
    embedded[10] ^= 0xFF;  // differs from the point passed separately
    Bytes blob;
    putString(blob, toBytes("ecdsa-sha2-nistp256"));
    putString(blob, toBytes("nistp384"));  // names are logged, never compared
    putString(blob, embedded);
    putString(blob, dBytes);
    EccKey key;
    LogRecorder log;
    ASSERT_TRUE(load(key, blob, log)) << log.toText();
    EXPECT_TRUE(sameKey(key, m_pkey.get(), curveInfo("secp256r1"), true));
}

TEST_F(PuttyBlob, EmptyBlobLoadsAPublicKey) {
    EccKey key;
    LogRecorder log;
    ASSERT_TRUE(load(key, Bytes{}, log));
    EXPECT_EQ(key.m_keyType, 0);
    PkeyPtr pub = osslPublicOnly(m_pkey.get());
    EXPECT_TRUE(sameKey(key, pub.get(), curveInfo("secp256r1"), false));
}

TEST_F(PuttyBlob, Failures) {
    BnPtr d = osslPrivScalar(m_pkey.get());
    Bytes dBytes(32);
    BN_bn2binpad(d.get(), dBytes.data(), 32);
    Bytes full = fourFields(dBytes);
    // Each field's length made impossibly large, so that field cannot be read (the blob stays >= 57 bytes).
    const size_t nameAt = 0, altAt = nameAt + 4 + 19, pointAt = altAt + 4 + 8, dAt = pointAt + 4 + 65;
    auto corrupt = [&](size_t lengthAt) {
        Bytes b = full;
        b[lengthAt] = 0x7F;
        return b;
    };

    struct Case {
        const char *what;
        Bytes blob;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"negative mpint", mpint(8, 0x80), {"Failed to parse private key mp_int"}},
        {"truncated mpint", Bytes{0, 0, 0, 9, 1, 2}, {"Failed to parse private key mp_int"}},
        {"no long curve name", corrupt(nameAt), {"no long curve name"}},
        {"no alt curve name", corrupt(altAt), {"no alt curve name"}},
        {"no embedded point", corrupt(pointAt), {"no embedded ecc point"}},
        {"no private key", corrupt(dAt), {"no private key within ecdsa private key blob"}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        EccKey key;
        LogRecorder log;
        EXPECT_FALSE(load(key, tc.blob, log));
        // SshMessage may explain a short read before the module's own message.
        ASSERT_FALSE(log.errors().empty());
        EXPECT_EQ(log.errors().back(), tc.errors.back()) << log.errorText();
    }
    {
        EccKey key;
        LogRecorder log;
        DataBuffer badPoint = toDb(Bytes{0x02, 1, 2});
        DataBuffer priv = toDb(full);
        EXPECT_FALSE(key.loadPrivateFromPuttySsh("nistp256", badPoint, priv, log));
        EXPECT_EQ(log.errors().back(), "Failed to load ECC point");
    }
    {
        EccKey key;
        LogRecorder log;
        EXPECT_FALSE(load(key, full, log, "nistp999"));
        EXPECT_TRUE(log.hasError("Unsupported ECC curve.."));
    }
}

}  // namespace
