#!/bin/bash
# End-to-end checks of every ecckey subcommand on one curve, against openssl and ssh-keygen:
# key generation, every format written and read back, keys crossing both ways between openssl and
# ecckey, signatures both ways, ECDH against openssl, fingerprints against ssh-keygen.
#
# usage: curve_test.sh ECCKEY CURVE WORKDIR   (CURVE as both tools name it: P-256, secp256k1, ...)
set -u
ECCKEY=$1
CURVE=$2
W=$3
. "$(dirname "$0")/lib.sh"
start_workdir

# L: bytes of a coordinate; SSH: who reads the curve's SSH line (OpenSSH, only ecckey, or nobody:
# the SSH blob has no name for P-192 and the Brainpool curves).
case $CURVE in
P-256) L=32 BITS=256 SSH=openssh ;;
P-384) L=48 BITS=384 SSH=openssh ;;
P-521) L=66 BITS=528 SSH=openssh ;;
secp256k1) L=32 BITS=256 SSH=ecckey ;;
brainpoolP256r1) L=32 BITS=256 SSH=none ;;
*) fail "no table entry for $CURVE" ;;
esac
PRIVATE_FORMATS="pem sec1-pem der sec1-der jwk xml raw-hex"
PUBLIC_FORMATS="pem der spki-explicit jwk xml xmldsig ssh raw-hex"

# ---- gen: PKCS #8 PEM by default, mode 0600; every private format, each readable again.
ok gen "$CURVE" -o k.pem
expect_eq "$(first_line k.pem)" "-----BEGIN PRIVATE KEY-----" "gen label"
expect_secret_mode k.pem
for f in $PRIVATE_FORMATS; do
    ok gen "$CURVE" --format "$f" -o "g.$f"
    expect_secret_mode "g.$f"
    ok convert "g.$f" --format raw-hex
    case $OUT in "curve: "*"private: "*"public: 04"*) ;; *) fail "gen --format $f: $OUT" ;; esac
done
ok gen "$CURVE"
expect_eq "$(echo "$OUT" | head -n 1)" "-----BEGIN PRIVATE KEY-----" "gen to standard output"

# ---- convert: every private format and back to the same PKCS #8 PEM, byte for byte.
for f in $PRIVATE_FORMATS; do
    ok convert k.pem --format "$f" -o "k.$f"
    expect_secret_mode "k.$f"
    ok convert "k.$f" --format pem -o back.pem
    same_file k.pem back.pem "private $f round trip"
done
expect_eq "$(first_line k.sec1-pem)" "-----BEGIN EC PRIVATE KEY-----" "sec1-pem label"
case $(first_line k.jwk) in '{"kty":"EC","crv":'*'"d":'*) ;; *) fail "jwk: $(cat k.jwk)" ;; esac
case $(first_line k.xml) in '<ECCKeyValue curve='*) ;; *) fail "xml: $(cat k.xml)" ;; esac
expect_eq "$(hex_of k.der | cut -c1-2)" 30 "der starts a SEQUENCE"

# ---- pub: every public format, read back to the same SubjectPublicKeyInfo; public files convert to
# themselves.
ok pub k.pem --format der -o p.der
for f in $PUBLIC_FORMATS; do
    if [ "$f" = ssh ] && [ "$SSH" = none ]; then
        fails_with 2 "the SSH public-key blob has no name for" pub k.pem --format ssh
        continue
    fi
    ok pub k.pem --format "$f" -o "p.$f"
    expect_eq "$(mode_of "p.$f")" "$(mode_of p.der)" "public outputs keep the ordinary mode"
    ok pub "p.$f" --format der -o back.der
    same_file p.der back.der "public $f round trip"
    ok convert "p.$f" --format "$f" -o "again.$f"
    same_file "p.$f" "again.$f" "public $f converts to itself"
done
expect_eq "$(first_line p.pem)" "-----BEGIN PUBLIC KEY-----" "pub label"
ok pub k.jwk
expect_eq "$OUT" "$(cat p.pem)" "pub writes PEM to standard output by default"
run pub - --format raw-hex <k.xml
expect_eq "$OUT" "$(cat p.raw-hex)" "a key from standard input"
fails_with 2 "holds private keys only" pub k.pem --format sec1-pem
fails_with 2 "holds public keys only" convert k.pem --format xmldsig

# ---- openssl reads what ecckey writes.
openssl pkey -in k.pem -pubout -outform DER -out o1.der || fail "openssl pkey k.pem"
same_file p.der o1.der "openssl on PKCS #8 PEM"
openssl pkey -in k.sec1-pem -pubout -outform DER -out o2.der || fail "openssl pkey k.sec1-pem"
same_file p.der o2.der "openssl on SEC 1 PEM"
openssl pkey -inform DER -in k.der -pubout -outform DER -out o3.der || fail "openssl pkey k.der"
same_file p.der o3.der "openssl on PKCS #8 DER"
openssl ec -inform DER -in k.sec1-der -pubout -outform DER -out o4.der 2>/dev/null || fail "openssl ec k.sec1-der"
same_file p.der o4.der "openssl on SEC 1 DER"
openssl pkey -pubin -in p.pem -pubout -outform DER -out o5.der || fail "openssl pkey p.pem"
same_file p.der o5.der "openssl on SubjectPublicKeyInfo PEM"

# ---- ecckey reads what openssl writes.
openssl genpkey -algorithm EC -pkeyopt "ec_paramgen_curve:$CURVE" -out o.pem || fail "openssl genpkey"
openssl pkey -in o.pem -pubout -outform DER -out o.pub.der
openssl pkey -in o.pem -pubout -out o.pub.pem
openssl pkey -in o.pem -outform DER -out o.p8.der
openssl ec -in o.pem -out o.sec1.pem 2>/dev/null
openssl ec -in o.pem -outform DER -out o.sec1.der 2>/dev/null
for f in o.pem o.p8.der o.sec1.pem o.sec1.der o.pub.pem o.pub.der; do
    ok pub "$f" --format der -o from-openssl.der
    same_file o.pub.der from-openssl.der "ecckey on openssl's $f"
done
# `openssl ecparam -genkey` puts an "EC PARAMETERS" block before the key.
openssl ecparam -name "$CURVE" -genkey -out o.param.pem || fail "openssl ecparam"
openssl pkey -in o.param.pem -pubout -outform DER -out o.param.pub.der
ok pub o.param.pem --format der -o from-openssl.der
same_file o.param.pub.der from-openssl.der "ecckey on openssl ecparam -genkey"
# Explicit parameters are recognised for P-256, P-384, P-521 and secp256k1 only.
openssl ec -in o.pem -param_enc explicit -pubout -out o.explicit.pem 2>/dev/null
if [ "$SSH" = none ]; then
    fails_with 2 "Failed to parse AlgorithmIdentifier" pub o.explicit.pem
else
    ok pub o.explicit.pem --format der -o from-openssl.der
    same_file o.pub.der from-openssl.der "ecckey on openssl's explicit parameters"
fi

# ---- sign and verify, both ways with openssl, every digest the curve takes.
printf 'a message signed on %s\n' "$CURVE" >msg
printf 'another message\n' >msg2
DIGESTS="sha1 sha224 sha256 sha384 sha512"
[ "$CURVE" = secp256k1 ] && DIGESTS="sha256 sha384 sha512"  # the secp256k1 signer needs 32 bytes or more
for d in $DIGESTS; do
    ok sign k.pem --in msg --digest "$d" -o "s.$d.der"
    openssl dgst "-$d" -verify p.pem -signature "s.$d.der" msg >/dev/null || fail "openssl rejects the $d signature"
    openssl dgst "-$d" -sign o.pem -out "os.$d.der" msg || fail "openssl dgst -sign $d"
    ok verify o.pub.pem --sig "os.$d.der" --in msg --digest "$d"
    expect_eq "$OUT" valid "openssl's $d signature"
done
fails_with 1 "" verify o.pub.pem --sig os.sha256.der --in msg2
expect_eq "$OUT" invalid "openssl's signature over another message"
ok sign k.pem --in msg --sig-format raw -o s.raw
expect_eq "$(stat -c %s s.raw)" $((2 * L)) "raw signature size"
ok verify p.jwk --sig s.raw --in msg
expect_eq "$OUT" valid "raw signature"
ok sign k.sec1-der --in msg --sig-format ssh -o s.ssh
ok verify p.xml --sig s.ssh --in msg
expect_eq "$OUT" valid "ssh signature"
fails_with 1 "" verify p.xmldsig --sig s.ssh --in msg2
# Without -o the signature is printed in hexadecimal; verify reads that too. --hash signs a given hash.
HASH=$(openssl dgst -sha256 -binary msg | od -An -v -tx1 | tr -d ' \n')
ok sign k.jwk --hash "$HASH"
echo "$OUT" >s.hex
ok verify p.raw-hex --sig s.hex --in msg
expect_eq "$OUT" valid "hexadecimal signature over --hash"
ok verify k.pem --sig s.sha256.der --hash "$HASH"
expect_eq "$OUT" valid "verify with --hash"
printf "$(sed 's/../\\x&/g' s.hex)" >s.bin # the hexadecimal back to bytes
openssl dgst -sha256 -verify p.pem -signature s.bin msg >/dev/null || fail "openssl rejects the signature made over --hash"

# ---- ecdh: both sides agree, and agree with openssl (which also reads the explicit form).
ok ecdh k.pem o.pub.pem
SECRET=$OUT
expect_eq "${#SECRET}" $((2 * L)) "secret length"
ok ecdh o.sec1.pem p.raw-hex
expect_eq "$OUT" "$SECRET" "ecdh from the other side"
expect_eq "$(openssl pkeyutl -derive -inkey o.pem -peerkey p.pem | od -An -v -tx1 | tr -d ' \n')" "$SECRET" "openssl ecdh"
expect_eq "$(openssl pkeyutl -derive -inkey o.pem -peerkey p.spki-explicit | od -An -v -tx1 | tr -d ' \n')" \
    "$SECRET" "openssl ecdh with the explicit form"
ok ecdh k.jwk o.pem -o secret.bin
expect_secret_mode secret.bin
expect_eq "$(hex_of secret.bin)" "$SECRET" "ecdh -o"

# ---- fingerprint: the MD5 line and OpenSSH's SHA256 form, checked against ssh-keygen where it can.
ok fingerprint k.pem
MD5LINE=$OUT
[[ $MD5LINE =~ ^ecdsa-sha2-[a-z0-9]+\ $BITS\ ([0-9a-f]{2}:){15}[0-9a-f]{2}$ ]] || fail "fingerprint line: $MD5LINE"
ok fingerprint p.xmldsig
expect_eq "$OUT" "$MD5LINE" "fingerprint of the public key"
ok fingerprint k.pem --sha256
SHA=$OUT
[[ $SHA =~ ^SHA256:[A-Za-z0-9+/]{43}$ ]] || fail "sha256 fingerprint: $SHA"
if [ "$SSH" != none ]; then
    BLOB_SHA=SHA256:$(cut -d' ' -f2 p.ssh | base64 -d | openssl dgst -sha256 -binary | base64 | tr -d '=')
    expect_eq "$SHA" "$BLOB_SHA" "sha256 fingerprint of the ssh line's blob"
fi
if [ "$SSH" = openssh ]; then
    expect_eq "$(ssh-keygen -lf p.ssh | cut -d' ' -f2)" "$SHA" "ssh-keygen SHA256 fingerprint"
    expect_eq "$(ssh-keygen -E md5 -lf p.ssh | cut -d' ' -f2)" "MD5:${MD5LINE##* }" "ssh-keygen MD5 fingerprint"
    expect_eq "$(ssh-keygen -i -m PKCS8 -f p.pem | cut -d' ' -f1,2)" "$(cat p.ssh)" "ssh-keygen's line for p.pem"
    # A key made by ssh-keygen, private (PEM) and public (.pub line).
    ssh-keygen -q -t ecdsa -b "${CURVE#P-}" -m PEM -N '' -C test -f sk || fail "ssh-keygen"
    ok pub sk --format ssh
    expect_eq "$OUT" "$(cut -d' ' -f1,2 sk.pub)" "ecckey on ssh-keygen's key"
    ok pub sk.pub --format der -o sk.der
    ok pub sk --format der -o sk2.der
    same_file sk.der sk2.der "ssh-keygen's public line"
fi
echo "ecckey on $CURVE: ok"
