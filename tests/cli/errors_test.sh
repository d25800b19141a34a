#!/bin/bash
# Exit statuses and error output of the ecckey command: corrupt and inconsistent keys, keys on
# different curves, missing files, refused requests, bad invocations, and -v.
#
# usage: errors_test.sh ECCKEY WORKDIR
set -u
ECCKEY=$1
W=$2
. "$(dirname "$0")/lib.sh"
start_workdir

ok gen P-256 -o k.pem
ok gen P-256 -o k2.pem
ok pub k.pem -o p.pem
ok gen brainpoolP256r1 -o b.pem
ok gen secp256k1 -o k1.pem
printf 'message\n' >msg

# ---- corrupt keys: every error names the file and carries the module's own lines.
ok convert k.pem --format der -o k.der
head -c 40 k.der >truncated.der
fails_with 2 "'truncated.der': cannot load the DER key" pub truncated.der
fails_with 2 "loadEccDer: Failed to decode ECC key ASN.1" pub truncated.der
# A PEM body whose DER no longer starts with a SEQUENCE.
sed '2s/^..../AAAA/' k.pem >corrupt.pem
fails_with 2 "'corrupt.pem': cannot load the key in the PEM block" pub corrupt.pem
fails_with 2 "loadEccDer" sign corrupt.pem --in msg
printf -- '-----BEGIN PRIVATE KEY-----\nME0CAQAw\n' >unterminated.pem
fails_with 2 "cannot read the PEM block" pub unterminated.pem
fails_with 2 "PEM END line not found." pub unterminated.pem
printf 'not a key at all\n' >garbage.txt
fails_with 2 "unrecognised key format" pub garbage.txt
: >empty.pem
fails_with 2 "the key file is empty" pub empty.pem
# A public point off the curve (y replaced by x), and a private line that does not match its public one.
ok pub k.pem --format jwk
X=$(echo "$OUT" | sed 's/.*"x":"\([^"]*\)".*/\1/')
echo "$OUT" | sed "s/\"y\":\"[^\"]*\"/\"y\":\"$X\"/" >offcurve.jwk
fails_with 2 "the public point is not on the curve secp256r1" pub offcurve.jwk
fails_with 2 "not on the curve" ecdh k.pem offcurve.jwk
ok convert k.pem --format raw-hex -o k.hex
ok pub k2.pem --format raw-hex -o p2.hex
{ grep -v '^public' k.hex; grep '^public' p2.hex; } >mismatch.hex
fails_with 2 "does not belong to its private line" pub mismatch.hex
# A malformed raw-hex line is reported by number: it may hold a private scalar.
printf 'curve: P-256\nprivate 00112233445566778899\n' >badline.hex
fails_with 2 "line 2 of the raw-hex key is not curve:, private: or public:" pub badline.hex
case $ERR in *00112233*) fail "the error echoes the key: $ERR" ;; esac
# A public key under a private-key label.
{ echo "-----BEGIN PRIVATE KEY-----"; sed '1d;$d' p.pem; echo "-----END PRIVATE KEY-----"; } >mislabelled.pem
fails_with 2 'the PEM label "PRIVATE KEY" does not match the key it holds' pub mislabelled.pem
fails_with 2 "the JWK is not an EC key" pub <(echo '{"kty":"RSA","n":"AQAB","e":"AQAB"}')

# ---- keys on different curves, and a public key where a private one is needed.
fails_with 2 "sharedSecret: ECC curves are different" ecdh k.pem b.pem
fails_with 2 "the keys are on different curves (secp256r1 and brainpoolp256r1)" ecdh k.pem b.pem
fails_with 2 "sharedSecret: Must be a private key." ecdh p.pem k2.pem
fails_with 2 "'p.pem' holds a public key; signing needs a private key" sign p.pem --in msg

# ---- missing files, wherever a file is named.
fails_with 2 "cannot open 'missing.pem': No such file or directory" pub missing.pem
fails_with 2 "cannot open 'missing.pem': No such file or directory" ecdh k.pem missing.pem
fails_with 2 "cannot open 'missing.txt': No such file or directory" sign k.pem --in missing.txt
fails_with 2 "cannot open 'missing.sig': No such file or directory" verify p.pem --sig missing.sig --in msg
fails_with 2 "cannot create 'no/such/dir/k.pem'" gen P-256 -o no/such/dir/k.pem

# ---- refused requests.
fails_with 2 "Unsupported ECC curve.." gen P-999
fails_with 2 "Failed to load curve by name." gen P-999
fails_with 2 "the ssh format cannot hold a private key" gen P-256 --format ssh
fails_with 2 "eccSignHash/eccSignHashK: secp256k1 must use SHA256" sign k1.pem --in msg --digest sha1
fails_with 2 "the ssh form needs a digest no longer than the curve" sign k.pem --in msg --sig-format ssh --digest sha384
fails_with 2 "unknown digest 'md5'" sign k.pem --in msg --digest md5
fails_with 2 "--hash takes 1 to 64 bytes in hexadecimal" sign k.pem --hash xyz
fails_with 2 "give either --in FILE or --hash HEX" sign k.pem --in msg --hash 00

# ---- signatures: unreadable is an error, wrong is invalid (exit 1), out of range is invalid too.
printf '\001\002\003\004\005\006\007\010\011\012' >junk.sig
fails_with 2 "eccVerifyHash/unpackDsaSig: Unexpected size for R,S signature." verify p.pem --sig junk.sig --in msg
fails_with 2 "cannot verify the signature" verify p.pem --sig junk.sig --in msg
ok sign k.pem --in msg -o s.der
fails_with 1 "" verify k2.pem --sig s.der --in msg
expect_eq "$OUT" invalid "a signature checked with another key"
# r = n (the P-256 order), s = 1.
echo 3026022100FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551020101 >r-is-n.sig
fails_with 1 "" verify p.pem --sig r-is-n.sig --in msg
expect_eq "$OUT" invalid "r equal to the order"
fails_with 1 "" verify k1.pem --sig r-is-n.sig --in msg

# ---- private outputs are 0600 even over an existing file of a wider mode; public ones are not forced.
echo old >existing.pem
chmod 644 existing.pem
ok convert k.pem --format sec1-pem -o existing.pem
expect_secret_mode existing.pem
ok pub k.pem -o public.pem
[ "$(mode_of public.pem)" != 600 ] || [ "$(umask)" = 0077 ] || fail "public output made 0600"
ok gen P-256 -o /dev/null
[ -c /dev/null ] && [ "$(mode_of /dev/null)" = 666 ] || fail "/dev/null was changed"

# ---- bad invocations print the usage text.
fails_with 2 "usage: ecckey <command>" gen
fails_with 2 "gen takes one curve name" gen P-256 P-384
fails_with 2 "unknown format 'pkcs12'" pub k.pem --format pkcs12
fails_with 2 "option --format given twice" pub k.pem --format pem --format der
fails_with 2 "option -o needs a value" pub k.pem -o
fails_with 2 "unknown option --frob" pub k.pem --frob
fails_with 2 "convert needs --format" convert k.pem
fails_with 2 "verify takes one key file and --sig FILE" verify p.pem --in msg

# ---- -v: the whole log tree, on failure and on success.
fails_with 2 "  error: Failed to decode ECC key ASN.1" pub truncated.der -v
run pub k.pem -v --format der -o /dev/null
[ "$RC" = 0 ] || fail "pub -v: exit $RC"
case $ERR in *"loadEccDer:"*"checkKey:"*"toPublicKeyDer_shortFmt:"*) ;; *) fail "pub -v log: $ERR" ;; esac
run pub k.pem --format der -o /dev/null
expect_eq "$ERR" "" "no log without -v"
echo "ecckey errors: ok"
