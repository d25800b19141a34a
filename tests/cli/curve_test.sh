#!/bin/bash
# Every ecckey subcommand on one curve against openssl, ssh-keygen and node: each format written and read
# back, keys crossing both ways, signatures both ways for every digest, ECDH and SSH fingerprints.
# usage: curve_test.sh ECCKEY WORKDIR CURVE   (CURVE as openssl names it too: P-256, secp256k1, ...)
. "$(dirname "$0")/lib.sh"
CURVE=$3
# L: bytes of a coordinate. NAMED: who names the curve in an SSH line and a JWK (OpenSSH and node, node
# only, or nobody: the Brainpool curves have neither name, so ecckey refuses the SSH line).
case $CURVE in
P-256) L=32 BITS=256 NAMED=openssh ;;
P-521) L=66 BITS=528 NAMED=openssh ;;
secp256k1) L=32 BITS=256 NAMED=node ;;
brainpoolP256r1) L=32 BITS=256 NAMED=none ;;
*) fail "no table entry for $CURVE" ;;
esac

# gen writes PKCS #8 PEM by default, 0600; convert takes it to each private format and back, byte for byte.
ok gen "$CURVE" -o k.pem
expect_secret_mode k.pem
expect_eq "$(head -n 1 k.pem)" "-----BEGIN PRIVATE KEY-----" "gen's default format"
ok gen "$CURVE" --format raw-hex
[[ $OUT == "curve: "*"private: "*"public: 04"* ]] || fail "gen --format raw-hex to standard output: $OUT"
for f in pem sec1-pem der sec1-der jwk xml raw-hex; do
    ok convert k.pem --format "$f" -o "k.$f"
    expect_secret_mode "k.$f"
    ok convert "k.$f" --format pem -o back.pem
    same_file k.pem back.pem "private $f round trip"
done
expect_eq "$(head -c 12 k.xml)" "<ECCKeyValue" "xml layout"

# pub: every public format reads back to the same SubjectPublicKeyInfo and converts to itself.
ok pub k.pem --format der -o p.der
for f in pem der spki-explicit jwk xml xmldsig ssh raw-hex; do
    if [ "$f" = ssh ] && [ "$NAMED" = none ]; then
        fails_with 2 "the SSH public-key blob has no name for" pub k.pem --format ssh
        continue
    fi
    ok pub k.pem --format "$f" -o "p.$f"
    [ "$(stat -c %a "p.$f")" = "$(stat -c %a p.der)" ] || fail "public p.$f has a mode of its own"
    ok pub "p.$f" --format der -o back.der
    same_file p.der back.der "public $f round trip"
    ok convert "p.$f" --format "$f" -o "again.$f"
    same_file "p.$f" "again.$f" "public $f converts to itself"
done
ok pub k.jwk
expect_eq "$OUT" "$(cat p.pem)" "pub writes PEM to standard output by default"
run pub - --format raw-hex <k.xml
expect_eq "$OUT" "$(cat p.raw-hex)" "a key from standard input"

# openssl reads what ecckey writes; ecckey reads what openssl writes, ecparam's EC PARAMETERS block too.
for f in pem sec1-pem der sec1-der; do
    openssl pkey -in "k.$f" -pubout -outform DER | cmp -s - p.der || fail "openssl on k.$f"
done
openssl pkey -pubin -in p.pem -outform DER | cmp -s - p.der || fail "openssl on p.pem"
openssl ecparam -name "$CURVE" -genkey -out o.pem || fail "openssl ecparam"
openssl pkey -in o.pem -pubout -outform DER -out o.pub.der
ok pub o.pem --format der -o from.der
same_file o.pub.der from.der "ecckey on openssl ecparam -genkey"
for args in pkey "pkey -outform DER" "ec -outform DER" "pkey -pubout"; do
    openssl $args -in o.pem -out o.x 2>/dev/null || fail "openssl $args"
    ok pub o.x --format der -o from.der
    same_file o.pub.der from.der "ecckey on openssl $args"
done

# sign and verify both ways with openssl, every digest the curve takes (secp256k1 needs 32 bytes or more).
printf 'a message signed on %s\n' "$CURVE" >msg
printf 'another message\n' >msg2
DIGESTS="sha1 sha224 sha256 sha384 sha512"
[ "$CURVE" = secp256k1 ] && DIGESTS="sha256 sha384 sha512"
for d in $DIGESTS; do
    ok sign k.pem --in msg --digest "$d" -o "s.$d"
    openssl dgst "-$d" -verify p.pem -signature "s.$d" msg >/dev/null || fail "openssl rejects the $d signature"
    openssl dgst "-$d" -sign o.pem -out "os.$d" msg || fail "openssl dgst -sign $d"
    ok verify o.pub.der --sig "os.$d" --in msg --digest "$d"
    expect_eq "$OUT" valid "openssl's $d signature"
done
fails_with 1 "" verify o.pub.der --sig os.sha256 --in msg2
# The raw and SSH forms, and a hexadecimal signature (sign without -o) over a given hash.
for form in raw ssh; do
    ok sign k.sec1-der --in msg --sig-format "$form" -o "s.$form"
    ok verify p.xml --sig "s.$form" --in msg
    fails_with 1 "" verify p.xmldsig --sig "s.$form" --in msg2
done
expect_eq "$(stat -c %s s.raw)" $((2 * L)) "raw signature size"
HASH=$(openssl dgst -sha256 -binary msg | hex_of)
ok sign k.jwk --hash "$HASH"
echo "$OUT" >s.hex
ok verify p.raw-hex --sig s.hex --in msg
ok verify k.pem --sig s.sha256 --hash "$HASH"

# ecdh agrees with openssl's and from the other side; with -o the secret's bytes go to a 0600 file.
ok ecdh k.pem o.pem
SECRET=$OUT
expect_eq "${#SECRET}" $((2 * L)) "secret length"
expect_eq "$(openssl pkeyutl -derive -inkey o.pem -peerkey p.pem | hex_of)" "$SECRET" "openssl ecdh"
ok ecdh o.pem p.raw-hex -o secret.bin
expect_secret_mode secret.bin
expect_eq "$(hex_of <secret.bin)" "$SECRET" "ecdh -o"

# fingerprint: the MD5 line and OpenSSH's SHA256 form of the SSH blob, checked by ssh-keygen where it can.
ok fingerprint k.pem
MD5LINE=$OUT
[[ $MD5LINE =~ ^ecdsa-sha2-[a-z0-9]+\ $BITS\ ([0-9a-f]{2}:){15}[0-9a-f]{2}$ ]] || fail "fingerprint: $MD5LINE"
ok fingerprint p.xmldsig
expect_eq "$OUT" "$MD5LINE" "fingerprint of the public key"
ok fingerprint k.pem --sha256
SHA=$OUT
[[ $SHA =~ ^SHA256:[A-Za-z0-9+/]{43}$ ]] || fail "sha256 fingerprint: $SHA"
[ "$NAMED" = none ] && exit 0
expect_eq "$SHA" "SHA256:$(cut -d' ' -f2 p.ssh | base64 -d | openssl dgst -sha256 -binary | base64 | tr -d =)" \
    "sha256 fingerprint of the ssh line's blob"
# node reads the private JWK (d, x and y) and gives back PKCS #8 holding the same key.
node -e 'const c = require("crypto"), fs = require("fs");
    const key = c.createPrivateKey({key: JSON.parse(fs.readFileSync(process.argv[1])), format: "jwk"});
    process.stdout.write(key.export({type: "pkcs8", format: "pem"}));' k.jwk >node.pem || fail "node on k.jwk"
ok convert node.pem --format jwk -o node.jwk
same_file k.jwk node.jwk "node's reading of the JWK"
[ "$NAMED" = openssh ] || exit 0
expect_eq "$(ssh-keygen -lf p.ssh | cut -d' ' -f2)" "$SHA" "ssh-keygen SHA256 fingerprint"
expect_eq "$(ssh-keygen -E md5 -lf p.ssh | cut -d' ' -f2)" "MD5:${MD5LINE##* }" "ssh-keygen MD5 fingerprint"
expect_eq "$(ssh-keygen -i -m PKCS8 -f p.pem | cut -d' ' -f1,2)" "$(cat p.ssh)" "ssh-keygen's line for p.pem"
# A key made by ssh-keygen: its private PEM and its public line.
ssh-keygen -q -t ecdsa -b "${CURVE#P-}" -m PEM -N '' -C test -f sk || fail "ssh-keygen"
for f in sk sk.pub; do
    ok pub "$f" --format ssh
    expect_eq "$OUT" "$(cut -d' ' -f1,2 sk.pub)" "ecckey on ssh-keygen's $f"
done
