// No secret in freed memory. This program replaces free() for the whole process: while a test watches,
// every block is searched for the secret's bytes just before it goes back to the allocator. It is a
// program of its own so that the replacement touches no other test, and it is not built with the
// sanitizers, which replace free() themselves.
//
// Inputs live in static arrays or in wiped buffers, so that only the code under test can put a copy of
// the secret on the heap.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>

#include "support/Asn1.h"
#include "support/AsnItem.h"
#include "support/DataBuffer.h"
#include "support/JsonObject.h"
#include "support/KeyBase.h"
#include "support/LogBase.h"
#include "support/PublicKey.h"
#include "support/SshMessage.h"
#include "support/StringBuffer.h"
#include "support/TovarMp.h"
#include "support/Xml.h"

namespace {

using FreeFn = void (*)(void *);
FreeFn g_realFree = nullptr;
bool g_resolving = false;

const void *g_needles[4];
std::size_t g_needleLens[4];
int g_numNeedles = 0;
int g_hits = 0;

}  // namespace

extern "C" void free(void *p) {
    if (!p)
        return;
    if (!g_realFree) {
        if (g_resolving)
            return;  // a block freed by the look-up itself is left alone
        g_resolving = true;
        g_realFree = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
        g_resolving = false;
        if (!g_realFree)
            return;
    }
    const std::size_t size = malloc_usable_size(p);
    for (int i = 0; i < g_numNeedles; ++i)
        if (memmem(p, size, g_needles[i], g_needleLens[i]))
            ++g_hits;
    g_realFree(p);
}

namespace {

using namespace ecckey;

// Watches freed blocks for the given byte strings for its lifetime.
class FreedMemoryWatch {
  public:
    void watch(const void *needle, std::size_t len) {
        g_needles[g_numNeedles] = needle;
        g_needleLens[g_numNeedles++] = len;
    }
    void watch(const char *text) { watch(text, std::strlen(text)); }
    int hits() const { return g_hits; }
    ~FreedMemoryWatch() {
        g_numNeedles = 0;
        g_hits = 0;
    }
};

// A 32-byte scalar, and texts of it.
const unsigned char kScalar[32] = {0xd1, 0x5e, 0xa5, 0xe0, 0x9b, 0x3c, 0x77, 0x14, 0x62, 0xc8, 0x0f,
                                   0x4e, 0x9a, 0x21, 0x5b, 0xe3, 0x6d, 0x88, 0x31, 0xf7, 0x0c, 0x92,
                                   0x4b, 0xaa, 0x17, 0xe6, 0x58, 0x3d, 0xc0, 0x29, 0x84, 0x71};
const char kScalarBase64Url[] = "0V6l4Js8dxRiyA9OmiFb422IMfcMkkuqF-ZYPcAphHE";
const char kJwk[] =
    "{\"kty\":\"EC\",\"crv\":\"P-256\",\"d\":\"0V6l4Js8dxRiyA9OmiFb422IMfcMkkuqF-ZYPcAphHE\"}";
// SEQUENCE { INTEGER 1, OCTET STRING scalar, [0] { OID P-256 } }, and its PEM.
const unsigned char kSec1[] = {0x30, 0x31, 0x02, 0x01, 0x01, 0x04, 0x20, 0xd1, 0x5e, 0xa5, 0xe0, 0x9b, 0x3c,
                               0x77, 0x14, 0x62, 0xc8, 0x0f, 0x4e, 0x9a, 0x21, 0x5b, 0xe3, 0x6d, 0x88, 0x31,
                               0xf7, 0x0c, 0x92, 0x4b, 0xaa, 0x17, 0xe6, 0x58, 0x3d, 0xc0, 0x29, 0x84, 0x71,
                               0xa0, 0x0a, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};
const char kSec1Base64[] = "MDECAQEEINFepeCbPHcUYsgPTpohW+NtiDH3DJJLqhfmWD3AKYRxoAoGCCqGSM49AwEH";
const char kSec1Pem[] =
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MDECAQEEINFepeCbPHcUYsgPTpohW+NtiDH3DJJLqhfmWD3AKYRxoAoGCCqGSM49\n"
    "AwEH\n"
    "-----END EC PRIVATE KEY-----\n";
const char kXml[] =
    "<ECCKeyValue curve=\"secp256r1\">MDECAQEEINFepeCbPHcUYsgPTpohW+NtiDH3DJJLqhfmWD3AKYRxoAoGCCqGSM49AwEH"
    "</ECCKeyValue>";

TEST(FreedMemory, TheProbeSeesWhatAnOrdinaryBufferLeavesBehind) {
    FreedMemoryWatch watch;
    watch.watch(kScalar, sizeof kScalar);
    {
        DataBuffer plain;
        plain.append(kScalar, sizeof kScalar);
    }
    EXPECT_GT(watch.hits(), 0);
}

TEST(FreedMemory, SensitiveBuffersWipeOnGrowthAndDestruction) {
    FreedMemoryWatch watch;
    watch.watch(kScalar, sizeof kScalar);
    {
        DataBuffer secret;
        secret.setSensitive();
        secret.append(kScalar, sizeof kScalar);
        for (int i = 0; i < 10; ++i)
            secret.append(secret);  // each doubling gives up the old block
        StringBuffer text;
        text.append(reinterpret_cast<const char *>(kScalar), sizeof kScalar);
        text.append(text);
    }
    EXPECT_EQ(0, watch.hits());
}

TEST(FreedMemory, JwkScalarLeavesNoCopy) {
    FreedMemoryWatch watch;
    watch.watch(kScalar, sizeof kScalar);
    watch.watch(kScalarBase64Url);
    {
        struct Key : KeyBase {
        } key;
        ClsJsonObject json;
        LogNull log;
        ASSERT_TRUE(json.load(kJwk, log));
        mp_int d;
        ASSERT_TRUE(key.jwkContentToMpInt(json, "d", d, log));
        StringBuffer back;
        ASSERT_TRUE(TovarMp::mpint_to_base64url(d, back, log));
        EXPECT_TRUE(back.equals(kScalarBase64Url));
    }
    EXPECT_EQ(0, watch.hits());
}

TEST(FreedMemory, PemAndXmlTextsLeaveNoCopy) {
    FreedMemoryWatch watch;
    watch.watch(kScalar, sizeof kScalar);
    watch.watch(kSec1Base64);
    {
        LogNull log;
        StringBuffer label;
        DataBuffer der;
        ASSERT_TRUE(_tvPublicKey::pemToDer(kSec1Pem, label, der, log));
        StringBuffer pem;
        ASSERT_TRUE(_tvPublicKey::derToPem("EC PRIVATE KEY", der, pem, log));
        EXPECT_TRUE(pem.equals(kSec1Pem));

        ClsXml xml;
        ASSERT_TRUE(xml.loadXml(kXml, log));
        StringBuffer content;
        ASSERT_TRUE(xml.get_Content(content));
        EXPECT_TRUE(content.equals(kSec1Base64));
    }
    EXPECT_EQ(0, watch.hits());
}

TEST(FreedMemory, DecodedAndEncodedKeyTreesLeaveNoCopy) {
    FreedMemoryWatch watch;
    watch.watch(kScalar, sizeof kScalar);
    {
        LogRecorder log;
        unsigned consumed = 0;
        _tvAsn1 *root = _tvAsn1::DecodeToAsn(kSec1, sizeof kSec1, consumed, log);
        ASSERT_NE(nullptr, root);
        RefCountedObjectOwner owner(root);
        DataBuffer scalar, der;
        scalar.setSensitive();
        der.setSensitive();
        ASSERT_TRUE(root->getAsnPart(1)->getAsnContent(scalar));
        ASSERT_TRUE(root->EncodeToDer(der, false, log));
        EXPECT_TRUE(der.equals(kSec1, sizeof kSec1));
        DataBuffer input;
        input.setSensitive();
        input.append(kSec1, sizeof kSec1);
        _tvDer::logDerAsXml(input, log);
    }
    EXPECT_EQ(0, watch.hits());
}

TEST(FreedMemory, SshBlobsAndIntegersLeaveNoCopy) {
    FreedMemoryWatch watch;
    watch.watch(kScalar, sizeof kScalar);
    {
        LogNull log;
        DataBuffer blob;
        blob.setSensitive();
        DataBuffer scalar;
        scalar.setSensitive();
        scalar.append(kScalar, sizeof kScalar);
        SshMessage::pack_db(scalar, blob);
        unsigned offset = 0;
        DataBuffer read;
        ASSERT_TRUE(SshMessage::parseBinaryString(blob, offset, read, log));
        mp_int d;
        offset = 0;
        const unsigned char positive = 0;
        DataBuffer mpint;
        mpint.setSensitive();
        mpint.appendUint32_be(33);
        mpint.append(&positive, 1);
        mpint.append(kScalar, sizeof kScalar);
        ASSERT_TRUE(SshMessage::parseMpInt(mpint, offset, d, log));
        DataBuffer out;
        out.setSensitive();
        ASSERT_TRUE(TovarMp::mpint_to_db(d, out));
        ASSERT_TRUE(TovarMp::unsigned_mpint_to_db(d, out));
        StringBuffer hex;
        ASSERT_TRUE(TovarMp::mpint_to_hex_zero_extended(d, 32, hex));
        mp_int copy(d);
    }
    EXPECT_EQ(0, watch.hits());
}

}  // namespace
